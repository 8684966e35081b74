/*
 * Checks the import of S3M modules from single bytes up to a loaded song. The early tests call the
 * converters for effects, notes, volumes and packed patterns directly. The later ones fill in an
 * S3MFileSpec, turn it into file bytes with its Build method and pass those to BuildS3MImport, or
 * write them to a temporary folder and load them with LoadModuleFile. The loaded song lives in
 * globals such as OrderList, PatternData and XMSamples, which the song tests read after the load.
 * Several tests hold fixed byte offsets, so the order in which the writer lays out its blocks is
 * part of what they rely on.
 */
#include "tracker/song/formats/s3m.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "tracker/song/effect_numbers.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/it_s3m_test_support.h"
#include "tracker/song/tests/message_log.h"
#include "tracker/song/tests/midi_test_support.h"
#include "tracker/song/tests/song_fixture.h"
#include "tracker/song/timing.h"

namespace sorv {
namespace {

using test::PatchU16;
using test::PutName;
using test::PutU16;
using test::PutU32;
using test::PutU8;

// ---- A small S3M writer -------------------------------------------------------------------------------

struct S3MSampleSpec {
  std::string Name = "Sample";
  std::uint8_t Flags = 0;
  std::uint8_t Pack = 0;
  std::uint8_t Volume = 64;
  // Counted in frames, and written as given even when it disagrees with Data, so a test can claim
  // more samples than the file holds.
  std::uint32_t Length = 0;
  std::uint32_t LoopBegin = 0, LoopEnd = 0;
  std::uint16_t Rate = 8363;
  std::vector<std::uint8_t> Data;
  bool NoData = false;  // data parapointer 0
  std::string Magic = "SCRS";
};

// One pattern block. Packed holds only the bytes after the two-byte length word, which the writer
// adds itself. With AtZero set no block is written and the pattern's parapointer stays 0, which
// the importer must take as an empty pattern.
struct S3MPatternSpec {
  std::vector<std::uint8_t> Packed;
  bool AtZero = false;
  // Bytes after the packed data that its length does not count.
  std::vector<std::uint8_t> After;
};

// A whole file in its on-disk terms. The defaults give one order followed by the end marker 255,
// no samples and no patterns, so a test sets only the fields it is about.
struct S3MFileSpec {
  std::string Title = "Test S3M";
  std::uint16_t SampleFormat = 2;  // unsigned
  std::uint8_t Speed = 6, Tempo = 125;
  std::vector<std::uint8_t> Orders{0, 255};
  // 255 marks a channel as unused. Starting with all 32 unused means that the track count comes
  // from the pattern data, unless a test sets up a channel here.
  std::array<std::uint8_t, 32> Channels = [] {
    std::array<std::uint8_t, 32> c{};
    c.fill(255);
    return c;
  }();
  std::vector<S3MSampleSpec> Samples;
  std::vector<S3MPatternSpec> Patterns;

  // Writes the 64-byte header, 32 channel bytes, orders, parapointer table, sample records, sample
  // data and then patterns. Offsets are known only once a block is placed, so the table and the
  // records' data pointers are written as zeros first and patched later. Keep the patterns last:
  // the truncation test needs a file whose final byte belongs to something the importer reads.
  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> f;
    PutName(f, Title, 28);
    f.insert(f.end(), {0x1A, 16, 0, 0});
    PutU16(f, static_cast<unsigned>(Orders.size()));
    PutU16(f, static_cast<unsigned>(Samples.size()));
    PutU16(f, static_cast<unsigned>(Patterns.size()));
    PutU16(f, 0);
    PutU16(f, 0x1320);
    PutU16(f, SampleFormat);
    f.insert(f.end(), {'S', 'C', 'R', 'M', 64, Speed, Tempo, 0xB0, 16, 0xFC});
    // Fills the rest of the header with zeros, so the channel bytes start at offset 64 and the
    // orders at 96.
    f.resize(64);
    f.insert(f.end(), Channels.begin(), Channels.end());
    f.insert(f.end(), Orders.begin(), Orders.end());
    const std::size_t table = f.size();
    // Two zero bytes for each sample and pattern, samples first. An entry that is not patched
    // below stays 0.
    f.resize(f.size() + 2 * (Samples.size() + Patterns.size()));
    // Parapointers count units of 16 bytes, so a block can only start on a multiple of 16. A size
    // of 102 becomes (102 + 15) / 16 * 16 = 112, and a size already on a multiple is left as it
    // is.
    const auto align = [&] { f.resize((f.size() + 15) / 16 * 16); };
    std::vector<std::size_t> data_at;
    for (std::size_t i = 0; i < Samples.size(); ++i) {
      const S3MSampleSpec& s = Samples[i];
      align();
      PatchU16(f, table + 2 * i, static_cast<unsigned>(f.size() / 16));
      const std::size_t start = f.size();
      PutU8(f, 1);
      PutName(f, "", 12);
      // Remembers where the three-byte data pointer sits, 13 bytes into the record. The sample
      // data is placed only after the last record, so the value is not known yet.
      data_at.push_back(f.size());
      PutName(f, "", 3);
      PutU32(f, s.Length);
      PutU32(f, s.LoopBegin);
      PutU32(f, s.LoopEnd);
      PutU8(f, s.Volume);
      PutU8(f, 0);
      PutU8(f, s.Pack);
      PutU8(f, s.Flags);
      PutU32(f, s.Rate);
      PutName(f, "", 12);
      PutName(f, s.Name, 28);
      PutName(f, s.Magic, 4);
      f.resize(start + 80);
    }
    for (std::size_t i = 0; i < Samples.size(); ++i) {
      if (Samples[i].NoData) continue;
      align();
      const std::size_t para = f.size() / 16;
      // The 24-bit data pointer is stored with its top byte first, followed by the low 16 bits in
      // little-endian order. It is not a plain three-byte little-endian number.
      f[data_at[i]] = static_cast<std::uint8_t>(para >> 16);
      PatchU16(f, data_at[i] + 1, para & 0xFFFF);
      f.insert(f.end(), Samples[i].Data.begin(), Samples[i].Data.end());
    }
    for (std::size_t p = 0; p < Patterns.size(); ++p) {
      if (Patterns[p].AtZero) continue;
      align();
      PatchU16(f, table + 2 * (Samples.size() + p), static_cast<unsigned>(f.size() / 16));
      // The stored length includes the length word itself, hence the 2. After is left out of it,
      // so those bytes lie in the file but outside the pattern.
      PutU16(f, static_cast<unsigned>(Patterns[p].Packed.size() + 2));
      f.insert(f.end(), Patterns[p].Packed.begin(), Patterns[p].Packed.end());
      f.insert(f.end(), Patterns[p].After.begin(), Patterns[p].After.end());
    }
    return f;
  }
};

S3MPatternSpec PackedPattern(std::vector<std::uint8_t> packed) {
  S3MPatternSpec p;
  p.Packed = std::move(packed);
  return p;
}

S3MImport Build(const S3MFileSpec& draft) {
  // Uses EXPECT because a fatal ASSERT needs a function returning void. After a failed import the
  // caller still gets the struct and goes on with it.
  S3MImport import;
  EXPECT_EQ(BuildS3MImport(draft.Build(), import), ModuleImportError::None);
  return import;
}

// The reference points into the buffer's memory, so the buffer has to outlive it. Rows and tracks
// count from 0.
const TXMPatternCell& Cell(const PatternBuffer& buffer, int row, int track) {
  return *XMPatternCellAt(buffer.Get(), row, track);
}

// Header.Length counts bytes, not frames: a 16-bit sample of 3 frames yields 6 bytes here.
std::vector<std::uint8_t> DataOf(const S3MImportInstrument& ins) {
  return std::vector<std::uint8_t>(ins.Data.Frames(), ins.Data.Frames() + ins.Header.Length);
}

// S3M numbers its commands by letter from 1, so L('A') is 1 and L('Z') is 26. Only capital letters
// give a valid number.
constexpr std::uint8_t L(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

// ---- Conversions --------------------------------------------------------------------------------------

TEST(S3MConversionTest, EffectsBecomeFastTrackerEffects) {
  // One command with its parameter and the effect it must become. An empty Out means that the
  // command is dropped, leaving effect and parameter 0.
  struct Case {
    std::uint8_t Command, Param;
    FTEffect Out;
  };
  // Short name for the table. The high digit of an extended effect's parameter selects the
  // sub-effect, so D5F, a fine slide up by 5, becomes {E, 0xA5}, and DF5, a fine slide down,
  // becomes {E, 0xB5}.
  const std::uint8_t E = kFTExtended;
  const Case cases[] = {
      {0, 0x12, {}},
      {L('A'), 0x06, {kFTSpeedTempo, 0x06}},
      {L('A'), 0x1F, {kFTSpeedTempo, 0x1F}},
      {L('A'), 0x20, {kFTSpeedTempo, 0x1F}},  // F20 would be tempo 32
      {L('A'), 0xFF, {kFTSpeedTempo, 0x1F}},
      {L('A'), 0x00, {}},
      {L('B'), 0x03, {kFTPositionJump, 0x03}},
      {L('C'), 0x10, {kFTPatternBreak, 0x10}},
      {L('D'), 0x05, {kFTVolumeSlide, 0x05}},
      {L('D'), 0x5F, {E, 0xA5}},
      {L('D'), 0xF5, {E, 0xB5}},
      {L('D'), 0x0F, {kFTVolumeSlide, 0x0F}},
      {L('D'), 0xF0, {kFTVolumeSlide, 0xF0}},
      {L('D'), 0xFF, {E, 0xAF}},
      {L('E'), 0x20, {kFTPortamentoDown, 0x20}},
      {L('E'), 0xF3, {E, 0x23}},
      {L('E'), 0x3F, {kFTPortamentoDown, 0x3F}},  // yF is a plain slide of the pitch
      {L('E'), 0xDF, {kFTPortamentoDown, 0xDF}},
      {L('E'), 0xE3, {kFTExtraFinePorta, 0x23}},
      {L('E'), 0xF0, {}},
      {L('E'), 0xE0, {}},
      {L('F'), 0x10, {kFTPortamentoUp, 0x10}},
      {L('F'), 0x2F, {kFTPortamentoUp, 0x2F}},
      {L('F'), 0xF2, {E, 0x12}},
      {L('F'), 0xE2, {kFTExtraFinePorta, 0x12}},
      {L('G'), 0x40, {kFTTonePortamento, 0x40}},
      {L('H'), 0x44, {kFTVibrato, 0x44}},
      {L('I'), 0x31, {kFTTremor, 0x31}},
      {L('J'), 0x37, {kFTArpeggio, 0x37}},
      {L('K'), 0x02, {kFTVibratoVolumeSlide, 0x02}},
      {L('L'), 0x20, {kFTTonePortaVolumeSlide, 0x20}},
      {L('M'), 0x20, {}},
      {L('N'), 0x20, {}},
      {L('O'), 0x80, {kFTSampleOffset, 0x80}},
      {L('P'), 0x0F, {kFTPanningSlide, 0x0F}},
      {L('Q'), 0x23, {E, 0x93}},
      {L('R'), 0x46, {kFTTremolo, 0x46}},
      {L('S'), 0x15, {}},
      {L('S'), 0x21, {E, 0x51}},
      {L('S'), 0x31, {E, 0x41}},
      {L('S'), 0x42, {E, 0x72}},
      {L('S'), 0x63, {}},  // a delay in ticks, which FastTracker has not
      {L('S'), 0x84, {kFTPanning, 0x40}},
      {L('S'), 0xB2, {E, 0x62}},
      {L('S'), 0xC3, {E, 0xC3}},
      {L('S'), 0xD1, {E, 0xD1}},
      {L('S'), 0xE1, {E, 0xE1}},
      {L('T'), 0x80, {kFTSpeedTempo, 0x80}},
      {L('T'), 0x20, {kFTSpeedTempo, 0x20}},
      {L('T'), 0x1F, {}},  // F1F would be speed 31
      {L('T'), 0x01, {}},
      {L('T'), 0x00, {}},
      {L('U'), 0x44, {}},
      {L('V'), 0x20, {kFTGlobalVolume, 0x20}},
      {L('W'), 0x20, {}},
      {L('Z'), 0x20, {}},
      {200, 0x20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.Command) << " " << std::hex << int{c.Param});
    // A fresh memory for each case keeps the rows independent. Otherwise a zero parameter could
    // pick up the value of an earlier row.
    S3MParameterMemory memory;
    const FTEffect got = ConvertS3MEffect(c.Command, c.Param, 0, memory);
    EXPECT_EQ(got.Effect, c.Out.Effect);
    EXPECT_EQ(got.Param, c.Out.Param);
  }
}

// The memory is one slot per channel, holding the last slide command together with its parameter.
// A zero parameter is replaced only when the same command is in the slot. The steps show that a
// D00 which finds E20 there yields 0 and leaves the slot alone, as the E00 after it still gets
// 0x20.
TEST(S3MConversionTest, SlidesWithoutParameterRepeatTheChannelsLastOne) {
  struct Step {
    int Channel;
    std::uint8_t Command, Param;
    FTEffect Out;
  };
  const Step steps[] = {
      {0, L('D'), 0x05, {kFTVolumeSlide, 0x05}},
      {0, L('D'), 0x00, {kFTVolumeSlide, 0x05}},
      {1, L('D'), 0x00, {kFTVolumeSlide, 0x00}},  // each channel has its own memory
      {0, L('H'), 0x44, {kFTVibrato, 0x44}},      // other commands leave it
      {0, L('D'), 0x00, {kFTVolumeSlide, 0x05}},
      {0, L('E'), 0x20, {kFTPortamentoDown, 0x20}},
      {0, L('D'), 0x00, {kFTVolumeSlide, 0x00}},  // the memory holds E now
      {0, L('E'), 0x00, {kFTPortamentoDown, 0x20}},
      {0, L('F'), 0x00, {kFTPortamentoUp, 0x00}},
      {2, L('D'), 0x5F, {kFTExtended, 0xA5}},
      {2, L('D'), 0x00, {kFTExtended, 0xA5}},  // the remembered fine slide stays fine
      {31, L('F'), 0xF1, {kFTExtended, 0x11}},
      {31, L('F'), 0x00, {kFTExtended, 0x11}},
  };
  // Shared by all the steps, unlike in the table test above, so their order matters.
  S3MParameterMemory memory;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    EXPECT_EQ(ConvertS3MEffect(s.Command, s.Param, s.Channel, memory), s.Out);
  }
}

TEST(S3MConversionTest, NotesAndVolumes) {
  // The high digit of an S3M note is the octave and the low digit the semitone, and the result
  // counts from 1: 0x42 gives 4 * 12 + 2 + 1 = 51. 0xFE is the note cut and becomes note off, 97,
  // while 0xFF means no note and becomes 0.
  struct NoteCase {
    std::uint8_t In, Out;
  };
  // Octaves past 7 and semitones past B name no note of the 96.
  const NoteCase notes[] = {{0x42, 51}, {0x00, 1}, {0x40, 49}, {0x7B, 96}, {0xFE, 97},
                            {0xFF, 0},  {0x80, 0}, {0x0C, 0},  {0x9F, 0}};
  for (const NoteCase& c : notes) {
    SCOPED_TRACE(static_cast<int>(c.In));
    EXPECT_EQ(ConvertS3MNote(c.In), c.Out);
  }
  struct VolumeCase {
    std::uint8_t In, Out;
  };
  // Volumes 0 to 64 move up by 16 into the set-volume range of the FastTracker volume column.
  // Larger values move up by 64 and stop at 255: 65 gives 129, 191 gives exactly 255, and 192 is
  // held there.
  const VolumeCase volumes[] = {{0, 16}, {32, 48}, {64, 80}, {65, 129}, {191, 255}, {192, 255}, {255, 255}};
  for (const VolumeCase& c : volumes) {
    SCOPED_TRACE(static_cast<int>(c.In));
    EXPECT_EQ(ConvertS3MVolume(c.In), c.Out);
  }
}

// ---- Patterns -----------------------------------------------------------------------------------------

TEST(S3MPatternTest, CellsOfEachChannel) {
  // The low five bits of each lead byte name the channel. Bit 0x20 announces a note and an
  // instrument, 0x40 a volume, and 0x80 a command with its parameter, in that order. A zero byte
  // ends the row.
  const std::vector<std::uint8_t> packed = {0x20 | 0, 0x42,   3,     // channel 0: note and instrument
                                            0x40 | 1, 40,            // channel 1: volume
                                            0x80 | 2, L('D'), 0x5F,  // channel 2: fine volume slide
                                            0xE0 | 4, 0xFE,   0,    64, L('A'), 3,  // channel 4: everything
                                            0,                                      // end of row 0
                                            0,                                      // row 1 empty
                                            0x80 | 2, L('D'), 0x00, 0};  // row 2: the slide repeats
  // The track count goes in and comes out: unpacking raises it to the highest channel seen plus
  // one. Channel 4 gives 5 here, as rounding up to an even count is left to the whole-file import.
  std::uint16_t tracks = 2;
  S3MParameterMemory memory;
  const PatternBuffer p = UnpackS3MPattern(packed, 64, tracks, memory);
  ASSERT_TRUE(p);
  EXPECT_EQ(tracks, 5);
  EXPECT_EQ(Cell(p, 0, 0).Note, 51);
  EXPECT_EQ(Cell(p, 0, 0).Instrument, 3);
  EXPECT_EQ(Cell(p, 0, 0).Volume, 0);
  EXPECT_EQ(Cell(p, 0, 1).Volume, 56);
  EXPECT_EQ(Cell(p, 0, 2).Effect, kFTExtended);
  EXPECT_EQ(Cell(p, 0, 2).Param, 0xA5);
  EXPECT_EQ(Cell(p, 0, 4).Note, kNoteOff);
  EXPECT_EQ(Cell(p, 0, 4).Volume, 80);
  EXPECT_EQ(Cell(p, 0, 4).Effect, kFTSpeedTempo);
  EXPECT_EQ(Cell(p, 0, 4).Param, 3);
  // The memory passes from row to row, so D00 in row 2 finds the 0x5F of row 0 and converts to the
  // same fine slide.
  EXPECT_EQ(Cell(p, 2, 2).Param, 0xA5);
  EXPECT_EQ(Cell(p, 1, 2).Effect, 0);
}

TEST(S3MPatternTest, StopsAfter64RowsAndAtTheEndOfTheData) {
  // Each zero byte is an empty row, so these 64 bytes fill the pattern. Had the extra row been
  // read, its channel 9 would have raised the track count to 10.
  std::vector<std::uint8_t> rows(64, 0);
  rows.insert(rows.end(), {0x20 | 9, 0x30, 1, 0});  // a 65th row
  std::uint16_t tracks = 2;
  S3MParameterMemory memory;
  UnpackS3MPattern(rows, 64, tracks, memory);
  EXPECT_EQ(tracks, 2);

  const std::vector<std::uint8_t> cell = {0x20 | 3, 0x30, 1, 0x40 | 3};  // the volume byte is missing
  // Cuts the data after each byte in turn. The note appears once lead byte, note and instrument
  // are all there, from a cut of 3 on, and a later incomplete entry does not take it away. 0x30 is
  // 3 * 12 + 0 + 1 = 37. Track 3 has to be readable even at cut 0, when nothing in the data names
  // it.
  for (std::size_t cut = 0; cut <= cell.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::uint16_t t = 2;
    const PatternBuffer p = UnpackS3MPattern(std::span(cell).first(cut), 64, t, memory);
    EXPECT_EQ(Cell(p, 0, 3).Note, cut >= 3 ? 37 : 0);
  }
}

// ---- Whole files --------------------------------------------------------------------------------------

TEST(S3MImportTest, HeaderOrdersAndTracks) {
  S3MFileSpec draft;
  draft.Title = "Header";
  // Zero is no usable speed or tempo. The import has to replace them with 1 tick per line and
  // tempo 125.
  draft.Speed = 0;
  draft.Tempo = 0;
  // 254 is a marker to skip and 255 ends the song, so only the orders 0 and 1 count and the 1
  // after the end marker is ignored.
  draft.Orders = {0, 254, 1, 255, 1};
  draft.Patterns = {PackedPattern({0x20 | 4, 0x40, 1, 0}), S3MPatternSpec{{}, true, {}}};
  const S3MImport import = Build(draft);
  EXPECT_EQ(import.Title, "Header");
  EXPECT_EQ(import.TicksPerLine, 1);
  EXPECT_EQ(import.Tempo, 125);
  EXPECT_EQ(import.SongLength, 2);
  EXPECT_EQ(import.Orders[0], 0);
  EXPECT_EQ(import.Orders[1], 1);
  EXPECT_EQ(import.Orders[2], 0);  // the end marker
  // Channels 0 to 4 give 5 tracks, made even.
  EXPECT_EQ(import.TrackCount, 6);
  ASSERT_EQ(import.Patterns.size(), 2u);
  EXPECT_EQ(Cell(import.Patterns[0], 0, 4).Note, 49);
  // A pattern with parapointer 0 still gets a buffer, so an order that names it has cells to play.
  EXPECT_TRUE(import.Patterns[1]);

  // Every channel the header sets up is a track.
  draft.Channels[0] = 0;
  // A value with the top bit set still counts as set up; only 255 is unused. Channel 10 makes 11
  // tracks, rounded up to 12.
  draft.Channels[10] = 0x80 | 3;
  EXPECT_EQ(Build(draft).TrackCount, 12);
  // There is no end marker here, so the song ends with the list itself.
  draft.Orders = {254, 254, 0};
  const S3MImport skipped = Build(draft);
  EXPECT_EQ(skipped.SongLength, 1);
  EXPECT_EQ(skipped.Orders[0], 0);
}

// A jump names a position of the file's order list; without the skip markers it must land on the same
// pattern.
TEST(S3MImportTest, JumpsFollowTheOrdersWithoutSkipMarkers) {
  S3MFileSpec draft;
  draft.Orders = {0, 254, 1, 254, 2, 255};
  std::vector<std::uint8_t> jumps;
  // Each target loses one for every skip marker that stands before it: 2 has one in front and
  // becomes 1, and 5 has two and becomes 3. A target past the list, 16, is shifted by both markers
  // as well and becomes 14.
  const std::uint8_t targets[] = {0, 2, 3, 4, 5, 16};
  // Gives each target its own channel in row 0, so a single pattern tests them all.
  for (std::uint8_t c = 0; c < std::size(targets); ++c)
    jumps.insert(jumps.end(), {static_cast<std::uint8_t>(0x80 | c), L('B'), targets[c]});
  jumps.push_back(0);
  draft.Patterns = {PackedPattern(jumps), PackedPattern({0}), PackedPattern({0})};
  const S3MImport import = Build(draft);
  ASSERT_EQ(import.SongLength, 3);
  EXPECT_EQ(std::vector<int>(import.Orders.begin(), import.Orders.begin() + 3), (std::vector<int>{0, 1, 2}));
  // 2 is pattern 1; the marker at 3 plays on at 4, pattern 2; 5 and past are after the song's end.
  const int expected[] = {0, 1, 2, 2, 3, 14};
  for (int c = 0; c < static_cast<int>(std::size(expected)); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Cell(import.Patterns[0], 0, c).Effect, kFTPositionJump);
    EXPECT_EQ(Cell(import.Patterns[0], 0, c).Param, expected[c]);
  }
}

// Five records, each with one feature to check: a loop, 16-bit frames, stereo, a foreign record
// type and missing data. The instruments keep the positions of the file, so the unread fourth
// record still takes a slot and the pattern cells' instrument numbers stay right.
TEST(S3MImportTest, InstrumentRecordsAndSampleData) {
  S3MFileSpec draft;
  S3MSampleSpec looped;
  looped.Name = "A name of 28 characters long";
  looped.Volume = 80;  // above 64
  looped.Flags = 0x01;
  looped.Length = 4;
  looped.LoopBegin = 1;
  looped.LoopEnd = 10;  // past the end: kept to the frames
  looped.Rate = 22050;
  looped.Data = {0x80, 0x81, 0x7F, 0x00};
  S3MSampleSpec sixteen;
  sixteen.Flags = 0x04;
  sixteen.Length = 3;  // frames, not bytes
  sixteen.Data = {0x00, 0x80, 0xFF, 0xFF, 0x34, 0x12};
  S3MSampleSpec stereo;
  stereo.Flags = 0x02;
  stereo.Length = 2;
  stereo.Data = {0x90, 0x91, 0x10, 0x11};  // left channel, then right
  S3MSampleSpec adlib;
  adlib.Magic = "SCRI";
  S3MSampleSpec empty;
  empty.NoData = true;
  empty.Length = 100;
  draft.Samples = {looped, sixteen, stereo, adlib, empty};
  const S3MImport import = Build(draft);
  ASSERT_EQ(import.Instruments.size(), 5u);

  const S3MImportInstrument& a = import.Instruments[0];
  EXPECT_TRUE(a.Read);
  EXPECT_TRUE(a.HasData);
  EXPECT_EQ(a.Name, "A name of 28 characters long");
  EXPECT_EQ(a.Header.Volume, 64);
  EXPECT_EQ(a.Header.LoopType, 1);
  // The plus passes the macro a plain value instead of a reference to the header's field.
  EXPECT_EQ(+a.Header.LoopStart, 1u);
  EXPECT_EQ(+a.Header.LoopEnd, 4u);
  EXPECT_EQ(a.Header.Rate, 22050);
  EXPECT_EQ(+a.Header.Frames, 4u);
  // The draft's format is unsigned, so the import flips the top bit of each value: 0x80, the
  // unsigned middle, becomes 0.
  EXPECT_EQ(DataOf(a), (std::vector<std::uint8_t>{0x00, 0x01, 0xFF, 0x80}));

  const S3MImportInstrument& b = import.Instruments[1];
  EXPECT_EQ(b.Header.BytesPerSample, 2);
  EXPECT_EQ(b.Header.BytesPerFrame, 2);
  EXPECT_EQ(+b.Header.Frames, 3u);
  EXPECT_EQ(+b.Header.Length, 6u);
  // For 16-bit data only the high byte of each frame changes: 0x1234 becomes 0x9234, stored as 34
  // 92.
  EXPECT_EQ(DataOf(b), (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0x7F, 0x34, 0x92}));

  const S3MImportInstrument& c = import.Instruments[2];
  EXPECT_EQ(c.Header.Channels, 1);
  EXPECT_EQ(+c.Header.Frames, 2u);
  // Only the left channel is kept. Its 0x90 and 0x91 become 0x10 and 0x11 by the sign flip; the
  // right channel would have come out as 0x90 and 0x91.
  EXPECT_EQ(DataOf(c), (std::vector<std::uint8_t>{0x10, 0x11}));

  EXPECT_FALSE(import.Instruments[3].Read);
  const S3MImportInstrument& e = import.Instruments[4];
  EXPECT_TRUE(e.Read);
  EXPECT_FALSE(e.HasData);
  // The record claimed 100 frames. Without data the header must say 0, so that nothing reads
  // frames which are not there.
  EXPECT_EQ(+e.Header.Frames, 0u);
  EXPECT_EQ(+e.Header.Length, 0u);
  EXPECT_FALSE(e.Data);

  // Signed data as the header says is kept as it is.
  draft.SampleFormat = 1;
  EXPECT_EQ(DataOf(Build(draft).Instruments[0]), looped.Data);
}

TEST(S3MImportTest, PackedSamplesDecodeWithTheITScheme) {
  std::vector<int> values(300);
  // Runs from -100 to 99 and starts again, so the values fit signed 8 bits and the large drop from
  // 99 to -100 is covered too.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i % 200) - 100;
  S3MFileSpec draft;
  S3MSampleSpec packed;
  packed.Pack = 1;
  packed.Length = 300;
  packed.Data = test::CompressITSample(values, false, false);
  draft.Samples = {packed};
  const S3MImport import = Build(draft);
  std::vector<std::uint8_t> expected;
  // The expected bytes are the signed values themselves. Packed data gets no sign flip, although
  // the draft's format says unsigned.
  for (int v : values) expected.push_back(static_cast<std::uint8_t>(v));
  EXPECT_EQ(DataOf(import.Instruments[0]), expected);

  // With no patterns in the draft the sample data ends the file, so one byte less leaves the
  // packed stream incomplete.
  draft.Samples[0].Data.resize(draft.Samples[0].Data.size() - 1);
  S3MImport cut;
  EXPECT_EQ(BuildS3MImport(draft.Build(), cut), ModuleImportError::ReadError);
}

TEST(S3MImportTest, PatternsAreReadWithinTheirOwnLength) {
  S3MFileSpec draft;
  // What follows the packed data (another row with a note) is not part of the pattern.
  draft.Patterns = {S3MPatternSpec{{0x20 | 1, 0x40, 1, 0}, false, {0x20 | 1, 0x41, 1, 0}}};
  const S3MImport import = Build(draft);
  EXPECT_EQ(Cell(import.Patterns[0], 0, 1).Note, 49);
  EXPECT_EQ(Cell(import.Patterns[0], 1, 1).Note, 0);
}

// A valid file with one sample and one pattern, shared by the tests that damage it. They patch and
// cut it at fixed offsets, so changing it means working those out again.
std::vector<std::uint8_t> SmallFile() {
  S3MFileSpec draft;
  S3MSampleSpec s;
  s.Length = 16;
  s.Data.assign(16, 0x80);
  draft.Samples = {s};
  draft.Patterns = {PackedPattern({0x20 | 1, 0x40, 1, 0})};
  return draft.Build();
}

TEST(S3MImportTest, MalformedFilesAreRefused) {
  const std::vector<std::uint8_t> good = SmallFile();
  S3MImport import;
  ASSERT_EQ(BuildS3MImport(good, import), ModuleImportError::None);
  // The small file: header (96), 2 orders, 2 parapointers, the record at 112, data at 192, the pattern at
  // 208.
  ASSERT_EQ(good.size(), 208u + 6);
  // Bytes overwrite the good file starting at offset At. They are little-endian: {0x01, 0x01} at
  // 36 makes 257 patterns, and {0xFF, 0x00} in a parapointer means offset 255 * 16 = 4080, far
  // past the 214 bytes of the file.
  struct Case {
    const char* Name;
    std::size_t At;
    std::vector<std::uint8_t> Bytes;
    ModuleImportError Expected;
  };
  const Case cases[] = {
      {"magic", 44, {'S', 'C', 'R', 'X'}, ModuleImportError::InvalidFormat},
      {"129 instruments", 34, {129, 0}, ModuleImportError::InvalidFormat},
      {"257 patterns", 36, {0x01, 0x01}, ModuleImportError::InvalidFormat},
      {"instrument past the end", 98, {0xFF, 0x00}, ModuleImportError::ReadError},
      {"pattern past the end", 100, {0xFF, 0x00}, ModuleImportError::ReadError},
      {"sample data past the end", 112 + 14, {0xFF, 0x00}, ModuleImportError::ReadError},
      {"sample longer than the file", 112 + 16, {0x00, 0x10}, ModuleImportError::ReadError},
      {"packed length past the end", 208, {0x40, 0x00}, ModuleImportError::ReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> bad = good;
    std::copy(c.Bytes.begin(), c.Bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.At));
    EXPECT_EQ(BuildS3MImport(bad, import), c.Expected);
  }
  // Each shorter prefix has to fail, even one lacking just the last byte, because the pattern's
  // stored length of 6 reaches exactly to the end of the file.
  for (std::size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(BuildS3MImport(std::span(good).first(n), import), ModuleImportError::None);
  }
}

// ---- Into the song, through the loader ----------------------------------------------------------------

using test::MessageLog;

// Adds a temporary folder to the song fixture, since LoadModuleFile takes a path rather than
// bytes.
class S3MSongTest : public testing::SongFixture {
 protected:
  std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = folder_.Path() / name;
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempFolder folder_;
};

TEST_F(S3MSongTest, LoadingAnS3MFileFillsTheSongInFT2Mode) {
  S3MFileSpec draft;
  draft.Title = "Song";
  draft.Tempo = 140;
  draft.Speed = 3;
  draft.Orders = {1, 0, 255};
  S3MSampleSpec s;
  s.Name = "A name of 28 characters long";
  s.Length = 3;
  s.Data = {0x80, 0x90, 0xA0};
  s.Volume = 40;
  draft.Samples = {s, S3MSampleSpec{}};
  draft.Samples[1].NoData = true;
  // The second pattern names channel 2 twice in one row, first with a note and then with a
  // command. Both entries must end up in the same cell.
  draft.Patterns = {S3MPatternSpec{}, PackedPattern({0x20 | 2, 0x40, 1, 0x80 | 2, L('H'), 0x44, 0})};
  const std::filesystem::path path = Write("song.s3m", draft.Build());

  MessageLog log;
  ASSERT_TRUE(LoadModuleFile(path, false));
  EXPECT_TRUE(log.Messages.empty());
  ASSERT_FALSE(log.Status.empty());
  EXPECT_EQ(log.Status.front(), "Reading song.s3m...");
  EXPECT_EQ(SuspendCount, 0);

  EXPECT_TRUE(FT2Mode);
  EXPECT_EQ(ModuleTitle.View(), "Song");
  EXPECT_EQ(TicksPerLine, 3);
  EXPECT_EQ(Tempo, 140.0f);
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 110250.0 / 140);
  EXPECT_EQ(SongLength, 2);
  EXPECT_EQ(OrderList[0], 1);
  EXPECT_EQ(PatternCount, 2);
  EXPECT_EQ(PatternRows[1], 64);
  // Channel 2 is the highest in use, which makes 3 tracks, rounded up to 4.
  EXPECT_EQ(TrackCount, 4);
  const TXMPatternCell& cell = *XMPatternCellAt(PatternData[1], 0, 2);
  EXPECT_EQ(cell.Note, 49);
  EXPECT_EQ(cell.Instrument, 1);
  EXPECT_EQ(cell.Effect, kFTVibrato);
  EXPECT_EQ(cell.Param, 0x44);

  EXPECT_EQ(InstrumentCount, 2);
  ASSERT_TRUE(InstrumentUsed[1]);
  EXPECT_EQ(InstrumentNames[1].View(), "A name of 28 characters long");
  // The sample's name field is shorter than the instrument's and keeps the first 22 of the 28
  // characters.
  EXPECT_EQ(XMSampleNames[1][0].View(), "A name of 28 character");
  EXPECT_EQ(Instruments[1].SampleCount, 1);
  EXPECT_EQ(+XMSamples[1][0].Frames, 3u);
  EXPECT_EQ(XMSamples[1][0].Volume, 40);
  ASSERT_NE(XMSampleData[1][0], nullptr);
  // The second frame, 0x90 in the file, after the sign flip.
  EXPECT_EQ(XMSampleData[1][0][1], 0x10);
  // A record without data leaves its instrument unused but still counts in InstrumentCount.
  EXPECT_FALSE(InstrumentUsed[2]);
  EXPECT_EQ(XMSampleData[2][0], nullptr);
  EXPECT_EQ(LoadedModuleFacts.Instruments, 0);
  EXPECT_EQ(LoadedModuleFacts.Samples, 2);
}

// Speed, tempo and pattern delay as the song's timing reads the converted cells.
TEST_F(S3MSongTest, SpeedTempoAndDelayCommandsTimeTheSong) {
  S3MFileSpec draft;
  draft.Speed = 6;
  draft.Tempo = 125;
  draft.Orders = {0, 1, 2, 3, 255};
  draft.Patterns = {
      PackedPattern({0x80 | 0, L('A'), 0x20, 0}),                          // speed 32: the most, 31
      PackedPattern({0x80 | 0, L('T'), 0x10, 0}),                          // no tempo, no speed
      PackedPattern({0x80 | 0, L('A'), 0x03, 0x80 | 1, L('S'), 0xE1, 0}),  // row 0 twice
      PackedPattern({0x80 | 0, L('T'), 0x40, 0x80 | 1, L('S'), 0x64, 0}),  // tempo 64
  };
  ASSERT_TRUE(LoadModuleFile(Write("timed.s3m", draft.Build()), false));
  // Clears older durations, so the values read below come from this measurement.
  OrderDurations.fill(0);
  MeasureOrderRange(0, SongLength);
  // 110250 / 125 = 882 samples per tick. The first order thus lasts 64 rows * 31 ticks * 882 =
  // 1749888 samples.
  const double tick = 110250.0 / 125;
  // Speed and tempo carry over from order to order. The second keeps speed 31 because its T10
  // converts to nothing, and the third counts 65 rows because its row 0 plays twice. The last
  // keeps speed 3 and counts 64 rows, as S64 is dropped.
  const struct {
    double Ticks, SamplesPerTick;
  } expected[] = {{64 * 31, tick}, {64 * 31, tick}, {65 * 3, tick}, {64 * 3, 110250.0 / 64}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    // The tolerance is one sample per tick, which leaves room for rounding each tick to whole
    // samples.
    EXPECT_NEAR(OrderDurations[i], expected[i].Ticks * expected[i].SamplesPerTick, expected[i].Ticks);
  }
}

// A load must refuse a file before it changes the song. The title, one note and the mode are set
// or known beforehand and compared after each refusal.
TEST_F(S3MSongTest, RefusedFilesLeaveTheSongAlone) {
  ModuleTitle = "Keep me";
  PatternCellAt(PatternData[0], 3, 3)->Note = 30;
  std::vector<std::uint8_t> cut = SmallFile();
  // Offset 200 lies inside the sample data, which runs from 192 to 208, so the pattern is gone as
  // well.
  cut.resize(200);
  std::vector<std::uint8_t> foreign = SmallFile();
  foreign[45] = 'X';
  for (const auto& [name, bytes, message] :
       {std::tuple{"cut.s3m", cut, "Read error on this file!"},
        std::tuple{"foreign.s3m", foreign, "The file format is not valid!"}}) {
    SCOPED_TRACE(name);
    // A new log for each file, so the one expected message cannot come from the file before.
    MessageLog log;
    EXPECT_FALSE(LoadModuleFile(Write(name, bytes), false));
    EXPECT_EQ(log.Messages, (std::vector<std::string>{message}));
    EXPECT_FALSE(FT2Mode);
    EXPECT_EQ(ModuleTitle.View(), "Keep me");
    EXPECT_EQ(PatternCellAt(PatternData[0], 3, 3)->Note, 30);
    EXPECT_EQ(SuspendCount, 0);
  }
}

// Compares whole sample sets with a second decoder. It needs a folder of modules named by an
// environment variable and a build that includes that decoder, and is skipped without either.
TEST_F(S3MSongTest, CorpusSamplesDecodeAsTheReferenceDecodes) {
  const char* root = std::getenv("SORVINAXEL_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  if (!test::ReferenceDecoderBuilt()) GTEST_SKIP() << "the reference decoder is not built";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(root) / "s3m"))
    if (e.path().extension() == ".s3m") files.push_back(e.path());
  // A directory is listed in no fixed order; sorting makes the runs comparable.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(LoadModuleFile(file, false));
    const auto reference = test::ReferenceSamples(file);
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(static_cast<int>(reference->size()), InstrumentCount);
    for (int i = 1; i <= InstrumentCount; ++i) {
      SCOPED_TRACE(i);
      // Instruments count from 1 in the song, the reference's samples from 0.
      const test::ReferenceSample& ref = (*reference)[static_cast<std::size_t>(i - 1)];
      const TXMSampleHeader& h = XMSamples[i][0];
      EXPECT_EQ(+h.Frames, ref.Frames);
      // With different frame counts the byte comparison below could run past the shorter buffer,
      // so the mismatch is reported above and the sample is left there.
      if (h.Frames != ref.Frames || ref.Frames == 0) continue;
      EXPECT_EQ(h.BytesPerSample * 8, ref.Bits);
      ASSERT_NE(XMSampleData[i][0], nullptr);
      // The reference rewrites the frames after a loop's end for its own playback.
      const std::size_t frames = h.LoopType != 0 ? h.LoopEnd : h.Frames;
      const std::size_t bytes = frames * h.BytesPerSample;
      EXPECT_TRUE(std::equal(XMSampleData[i][0], XMSampleData[i][0] + bytes, ref.Data.begin()));
    }
  }
}

}  // namespace
}  // namespace sorv
