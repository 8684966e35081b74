/*
 * Feeds small byte arrays to the MIDI reader and compares the results with values worked out by
 * hand, from the bottom layer up: variable-length numbers, the events of one track, the division
 * field, then the chunks of a whole file. Walk drains a MidiEventWalker into a vector, so the
 * event tests can index the events and ask afterwards whether the track broke off. The tests share
 * nothing but the constant case table.
 */
#include "tracker/song/formats/midi_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorv {
namespace {

struct VarLenCase {
  std::uint64_t value;
  std::vector<std::uint8_t> bytes;
};

// Each byte carries seven bits, highest group first, with the top bit set on all but the last.
// 0x2000 splits into the groups 0x40 and 0x00, hence 0xC0 0x00. The values sit on both sides of
// each change in length, such as 0x3FFF and 0x4000.
const VarLenCase kVarLenCases[] = {
    {0, {0x00}},
    {0x40, {0x40}},
    {0x7F, {0x7F}},
    {0x80, {0x81, 0x00}},
    {0x2000, {0xC0, 0x00}},
    {0x3FFF, {0xFF, 0x7F}},
    {0x4000, {0x81, 0x80, 0x00}},
    {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
    {0x200000, {0x81, 0x80, 0x80, 0x00}},
    {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
    {(std::uint64_t{1} << 35) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
};

TEST(MidiFileTest, VariableLengthNumbersWriteAndReadBack) {
  for (const VarLenCase& c : kVarLenCases) {
    SCOPED_TRACE(c.value);
    ByteWriter out;
    WriteVarLen(out, c.value);
    EXPECT_EQ(out.Data(), c.bytes);
    ByteReader in(c.bytes);
    std::uint32_t read = 0;
    // Files carry at most four bytes; longer numbers are refused.
    if (c.bytes.size() <= 4) {
      ASSERT_TRUE(ReadVarLen(in, read));
      EXPECT_EQ(read, c.value);
      EXPECT_TRUE(in.AtEnd());
    } else {
      // Four groups hold 28 bits, so 0x10000000 is the smallest value refused. The refusal must
      // leave the position where the number began.
      EXPECT_FALSE(ReadVarLen(in, read));
      EXPECT_EQ(in.Position(), 0u);
    }
  }
}

TEST(MidiFileTest, VariableLengthNumberCutShortFails) {
  // Both bytes have the top bit set, so the number promises a further byte that the data does not
  // hold.
  const std::vector<std::uint8_t> bytes = {0x81, 0x80};
  ByteReader in(bytes);
  std::uint32_t value = 0;
  EXPECT_FALSE(ReadVarLen(in, value));
  EXPECT_TRUE(in.Failed());
}

std::vector<MidiEvent> Walk(const std::vector<std::uint8_t>& track, bool* truncated = nullptr) {
  MidiEventWalker walker(track);
  std::vector<MidiEvent> events;
  MidiEvent event;
  while (walker.Next(event)) events.push_back(event);
  // The flag is read after Next has returned false, when the walker has met either the end or the
  // damage.
  if (truncated != nullptr) *truncated = walker.Truncated();
  return events;
}

TEST(MidiFileTest, WalkerAppliesRunningStatusAndPassesOverSystemEvents) {
  const std::vector<std::uint8_t> track = {
      0x00, 0x91, 60,   100,             // note on, channel 1
      0x05, 62,   90,                    // running status
      0x00, 0xF0, 0x03, 1,    2,   3,    // system exclusive
      0x00, 0x40, 0,                     // running status survives it
      0x00, 0xFF, 0x03, 0x02, 'h', 'i',  // track name
      0x00, 0xC2, 7,                     // one data byte
      0x00, 0x20,                        // running program change
      0x00, 0xFF, 0x2F, 0x00,            // end of track
      0x00, 0x90, 1,    1,               // never read
  };
  // Starts as the opposite of the expected value, so the check below fails if Walk never writes
  // it.
  bool truncated = true;
  const std::vector<MidiEvent> events = Walk(track, &truncated);
  EXPECT_FALSE(truncated);
  // The count includes the end-of-track event but not the note placed behind it.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_TRUE(events[0].IsNoteOn());
  EXPECT_EQ(events[0].Channel(), 1);
  EXPECT_EQ(events[1].Delta, 5u);
  EXPECT_EQ(events[1].Status, 0x91);
  EXPECT_EQ(events[1].Data1, 62);
  EXPECT_EQ(events[2].Status, kMidiSysEx);
  EXPECT_EQ(events[2].Payload.size(), 3u);
  EXPECT_EQ(events[3].Status, 0x91);
  // A note on with velocity 0 counts as a note off, while its status byte stays 0x91.
  EXPECT_TRUE(events[3].IsNoteOff());
  EXPECT_EQ(events[4].MetaType, kMetaTrackName);
  EXPECT_EQ(std::string(events[4].Payload.begin(), events[4].Payload.end()), "hi");
  EXPECT_EQ(events[5].Kind(), kMidiProgramChange);
  EXPECT_EQ(events[6].Kind(), kMidiProgramChange);
  EXPECT_EQ(events[6].Data1, 0x20);
  EXPECT_EQ(events[7].MetaType, kMetaEndOfTrack);
}

TEST(MidiFileTest, WalkerStopsAtEventsCutShort) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> track;
    std::size_t events;
  };
  // The last number counts the events completed before the damage. In the second case a whole note
  // comes first, then a text that announces 16 bytes and has one.
  const Case cases[] = {
      {"note cut short", {0x00, 0x90, 60}, 0},
      {"meta size past the end", {0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 0x10, 'a'}, 1},
      {"meta without type", {0x00, 0xFF}, 0},
      {"delta without end", {0x80, 0x80}, 0},
      {"sysex size too long", {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool truncated = false;
    EXPECT_EQ(Walk(c.track, &truncated).size(), c.events);
    EXPECT_TRUE(truncated);
  }
}

TEST(MidiFileTest, DataByteWithoutRunningStatusIsAnUnknownEvent) {
  // Nothing has set a status yet: the byte stays and is read as the next delta.
  const std::vector<std::uint8_t> track = {0x00, 0x05, 0x90, 60, 100};
  const std::vector<MidiEvent> events = Walk(track);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Status, 0);
  EXPECT_EQ(events[1].Delta, 5u);
  EXPECT_TRUE(events[1].IsNoteOn());
}

TEST(MidiFileTest, DivisionsGiveTheImportGrid) {
  struct Case {
    std::uint16_t division;
    std::uint64_t numerator;
    std::uint64_t denominator;
  };
  // A row is time * numerator / denominator: 8/96 makes 12 pulses a row. With the top bit set, the
  // high byte is a negative frame rate: 0xE7 is -25, and 100/6000 makes 60 units a row. 0/0 marks
  // a division that gives no grid.
  const Case cases[] = {
      {96, 8, 96},
      {480, 8, 480},
      {0, 0, 0},
      {0xE728, 100, 6 * 25 * 40},  // 25 frames of 40 units
      {0xE200, 0, 0},              // no units per frame
      {0x8010, 100, 6 * 128 * 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.division);
    const MidiRowScale scale = RowScaleForDivision(c.division);
    EXPECT_EQ(scale.Numerator, c.numerator);
    EXPECT_EQ(scale.Denominator, c.denominator);
  }
}

TEST(MidiFileTest, ChunksOfOtherKindsArePassedOverWhole) {
  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 1, 0, 3, 0, 96, 0xAA, 0xBB};
  // The body spells the start of a chunk name, so a reader that searched for "MTrk" instead of
  // skipping by size could lose its place. The chunk still uses up one of the three announced
  // tracks and leaves it empty.
  const std::vector<std::uint8_t> alien = {'X', 'F', 'I', 'H', 0, 0, 0, 2, 'M', 'T'};
  const std::vector<std::uint8_t> track = {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
  const std::vector<std::uint8_t> empty = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
  file.insert(file.end(), alien.begin(), alien.end());
  file.insert(file.end(), track.begin(), track.end());
  file.insert(file.end(), empty.begin(), empty.end());
  MidiFileImage image;
  ASSERT_EQ(ReadMidiFileImage(file, image), MidiFileError::None);
  ASSERT_EQ(image.Tracks.size(), 3u);
  EXPECT_TRUE(image.Tracks[0].empty());
  EXPECT_EQ(image.Tracks[1].size(), 4u);
  EXPECT_TRUE(image.Tracks[2].empty());
}

TEST(MidiFileTest, HeaderAnnouncingMoreTracksThanTheFileHolds) {
  const std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 1,    0,   5,  0,
                                          96,  'M', 'T', 'r', 'k', 0, 0, 0, 1, 0x00, 'M', 'T'};
  MidiFileImage image;
  ASSERT_EQ(ReadMidiFileImage(file, image), MidiFileError::None);
  // The stray "MT" is too short for a chunk header. Reading ends there without an error, and the
  // tracks not found stay empty.
  ASSERT_EQ(image.Tracks.size(), 5u);
  EXPECT_EQ(image.Tracks[0].size(), 1u);
  EXPECT_TRUE(image.Tracks[1].empty());
}

}  // namespace
}  // namespace sorv
