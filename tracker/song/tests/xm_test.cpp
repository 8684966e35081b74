// XM module reading and writing: small files built here for each behaviour, and the shared corpus (when
// SORVINAXEL_CORPUS names it) against the reference player's facts, loads and renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/midi_test_support.h"
#include "tracker/song/tests/xm_test_support.h"

namespace sorv {
namespace {

using test::BuildXM;
using test::PackXMCells;
using test::RecordingHost;
using test::XMCell;
using test::XMFileDraft;
using test::XMInstrumentDraft;
using test::XMSampleDraft;

// The end value must still fit the sample width: Ramp(30, 2000, -30000) ends at 28000 and Ramp(40,
// 3, -60) at 57.
std::vector<int> Ramp(int count, int step, int start = 0) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(start + i * step);
  return values;
}

// Two patterns, three instruments: a 16-bit looped sample with envelopes, an empty named instrument, and
// an instrument with two 8-bit samples.
XMFileDraft SmallSong() {
  // Many tests below check these numbers or patch bytes at offsets that follow from them, so a
  // change here has to be carried through to them.
  XMFileDraft draft;
  // The trailing spaces are there to be trimmed: the load test expects the title without them.
  draft.Title = "Small song   ";
  draft.Channels = 4;
  draft.SongLength = 3;
  draft.Restart = 1;
  draft.Tempo = 5;
  draft.Bpm = 140;
  draft.Orders = {0, 1, 0};
  // Cells list row, track, note, instrument, volume, effect and parameter. The first cell has no
  // zero byte and so takes the unmasked packing; the other two go through the mask.
  draft.Patterns.push_back(
      {32, PackXMCells(32, 4, {{0, 0, 49, 1, 0x40, 0x0F, 0x06}, {5, 2, 97}, {31, 3, 0, 3, 0, 0x0C, 0x20}})});
  draft.Patterns.push_back({64, PackXMCells(64, 4, {{63, 1, 60, 3}})});

  XMInstrumentDraft lead;
  lead.Name = "Lead";
  XMSampleDraft s;
  s.Values = Ramp(30, 2000, -30000);
  s.Sixteen = true;
  // Loop values are in frames, so this loop covers frames 4 up to, but not including, 14.
  s.LoopStart = 4;
  s.LoopLength = 10;
  s.LoopType = 1;
  s.Volume = 48;
  s.FineTune = -16;
  s.Panning = 200;
  s.RelativeNote = 12;
  s.Name = "lead sample ";
  lead.Samples.push_back(s);
  lead.Volume.Points = {{0, 64}, {10, 32}, {20, 0}};
  lead.Volume.Sustain = 1;
  lead.Volume.Type = 3;
  lead.Panning.Points = {{0, 32}, {4, 40}};
  lead.Panning.Type = 1;
  lead.Vibrato = {1, 2, 3, 4};
  lead.Fadeout = 0x400;
  draft.Instruments.push_back(lead);

  // Without samples this instrument is written as a bare 33-byte header, so the reader has to find
  // the next one without a body in between.
  XMInstrumentDraft empty;
  empty.Name = "Nothing here";
  draft.Instruments.push_back(empty);

  XMInstrumentDraft drums;
  drums.Name = "Drums";
  XMSampleDraft kick;
  // Five bytes are fewer than one 8-byte group of spare bytes, which the spare-byte test depends
  // on.
  kick.Values = {0, 100, -100, 50, 5};
  kick.Name = "kick";
  XMSampleDraft snare;
  snare.Values = Ramp(40, 3, -60);
  snare.LoopType = 2;
  snare.LoopStart = 10;
  snare.LoopLength = 20;
  snare.Name = "snare";
  drums.Samples = {kick, snare};
  // Notes from index 48 upward play the second sample, the lower ones the first.
  std::fill(drums.NoteMap.begin() + 48, drums.NoteMap.end(), 1);
  draft.Instruments.push_back(drums);
  return draft;
}

// Each test starts from and leaves behind a reset song in module mode, because the loader and the
// writer work on global variables that would otherwise carry over from test to test.
class XMTest : public test::FileWorkTest {
 protected:
  XMTest() : FileWorkTest("song.xm") {}
  void SetUp() override {
    test::ResetSongForTest(false);
    // A marker title: a refused load must leave it in place, and several tests check for it to
    // show that the old song was kept.
    ModuleTitle = "previous";
    ModuleStartOffset = 0;
    QuietFileWork = false;
  }
  void TearDown() override { test::ResetSongForTest(false); }

  // Goes through a real file on disk, so the path, the status text and the host calls are
  // exercised along with the parser.
  bool Load(const std::vector<std::uint8_t>& bytes) { return LoadXMModule(Write(bytes)); }
};

// The sample is held as bytes, so the value is copied out instead of being read through a cast
// pointer. Instruments count from 1, samples and frames from 0.
std::int16_t Sample16(int instrument, int sample, int frame) {
  std::int16_t v;
  std::memcpy(&v, XMSampleData[instrument][sample] + 2 * frame, 2);
  return v;
}

// ---- Reading --------------------------------------------------------------------------------------------

TEST_F(XMTest, LoadsHeaderPatternsInstrumentsAndSamples) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  EXPECT_TRUE(host_.Messages.empty());
  EXPECT_EQ(host_.StatusTexts, (std::vector<std::string>{"Reading song.xm..."}));
  // The host's restore call must come exactly once per load; the missing-file test expects the
  // same on failure.
  EXPECT_EQ(host_.Restores, 1);
  EXPECT_TRUE(FT2Mode);
  EXPECT_EQ(ModuleTitle.Str(), "Small song");
  EXPECT_EQ(TrackCount, 4);
  EXPECT_EQ(SongLength, 3);
  EXPECT_EQ(RestartPosition, 1);
  EXPECT_EQ(PatternCount, 2);
  EXPECT_EQ(InstrumentCount, 3);
  EXPECT_EQ(TicksPerLine, 5);
  EXPECT_FLOAT_EQ(Tempo, 140.0f);
  // 110250 is 2.5 times 44100, so 140 BPM gives 787.5 output samples per tick.
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 110250.0 / 140);
  EXPECT_EQ(OrderList[0], 0);
  EXPECT_EQ(OrderList[1], 1);
  // The unary plus turns a small field into an int, so a failure prints a number and not a
  // character, and gtest gets a copy instead of a reference to the field.
  EXPECT_EQ(+LoadedModuleFacts.Patterns, 2);
  EXPECT_EQ(+LoadedModuleFacts.Instruments, 3);
  EXPECT_EQ(+LoadedModuleFacts.Samples, 3);

  ASSERT_NE(PatternData[0], nullptr);
  EXPECT_EQ(PatternRows[0], 32);
  EXPECT_EQ(PatternRows[1], 64);
  const TXMPatternCell* full = XMPatternCellAt(PatternData[0], 0, 0);
  EXPECT_EQ(full->Note, 49);
  EXPECT_EQ(full->Instrument, 1);
  EXPECT_EQ(full->Volume, 0x40);
  EXPECT_EQ(full->Effect, 0x0F);
  EXPECT_EQ(full->Param, 0x06);
  EXPECT_EQ(XMPatternCellAt(PatternData[0], 5, 2)->Note, 97);
  EXPECT_EQ(XMPatternCellAt(PatternData[0], 31, 3)->Effect, 0x0C);
  EXPECT_EQ(XMPatternCellAt(PatternData[0], 31, 3)->Param, 0x20);
  EXPECT_EQ(XMPatternCellAt(PatternData[1], 63, 1)->Note, 60);
  // A cell that the draft does not mention must come out as zeros, not as leftovers of a
  // neighbour.
  EXPECT_EQ(XMPatternCellAt(PatternData[0], 1, 0)->Note, 0);

  EXPECT_EQ(InstrumentNames[1].Str(), "Lead");
  EXPECT_TRUE(InstrumentUsed[1]);
  EXPECT_EQ(+Instruments[1].SampleCount, 1);
  EXPECT_EQ(+Instruments[1].VibratoType, 1);
  EXPECT_EQ(+Instruments[1].VibratoRate, 4);
  EXPECT_EQ(+Instruments[1].Fadeout, 0x400);
  const TEnvelope& volume = InstrumentEnvelopes[1][kVolumeEnvelope];
  EXPECT_EQ(+volume.PointCount, 3);
  EXPECT_EQ(+volume.SustainPoint, 1);
  EXPECT_EQ(+volume.Flags, 3);
  EXPECT_EQ(+volume.Points[1].Position, 10);
  EXPECT_EQ(+volume.Points[1].Value, 32);
  EXPECT_EQ(+InstrumentEnvelopes[1][kPanningEnvelope].Points[1].Value, 40);

  const TXMSampleHeader& lead = XMSamples[1][0];
  // The file gives bytes and the header keeps both units: 60 bytes are 30 frames. The loop, stored
  // as 8 and 20 bytes, comes back as frames 4 to 14.
  EXPECT_EQ(+lead.Length, 60u);
  EXPECT_EQ(+lead.Frames, 30u);
  EXPECT_EQ(+lead.BytesPerSample, 2);
  EXPECT_EQ(+lead.BytesPerFrame, 2);
  EXPECT_EQ(+lead.Channels, 1);
  // An XM sample header has no rate field, so loaded samples get the fixed base rate 8363 and
  // carry their tuning in the relative note and finetune.
  EXPECT_EQ(+lead.Rate, 8363);
  EXPECT_EQ(+lead.LoopStart, 4u);
  EXPECT_EQ(+lead.LoopEnd, 14u);
  EXPECT_EQ(+lead.LoopType, 1);
  EXPECT_EQ(+lead.Volume, 48);
  EXPECT_EQ(+lead.FineTune, -16);
  EXPECT_EQ(+lead.Panning, 200);
  EXPECT_EQ(+lead.RelativeNote, 12);
  EXPECT_EQ(XMSampleNames[1][0].Str(), "lead sample");
  ASSERT_NE(XMSampleData[1][0], nullptr);
  EXPECT_EQ(Sample16(1, 0, 0), -30000);
  // Delta decoding is a running sum, so a mistake in an earlier frame would also show in this last
  // one, which should be 28000.
  EXPECT_EQ(Sample16(1, 0, 29), -30000 + 29 * 2000);

  EXPECT_EQ(InstrumentNames[2].Str(), "Nothing here");
  EXPECT_FALSE(InstrumentUsed[2]);
  EXPECT_EQ(+Instruments[2].SampleCount, 0);

  EXPECT_EQ(+Instruments[3].SampleCount, 2);
  // Indexes 47 and 48 are the two sides of the split in the draft's note map.
  EXPECT_EQ(+Instruments[3].NoteMap[47], 0);
  EXPECT_EQ(+Instruments[3].NoteMap[48], 1);
  EXPECT_EQ(+XMSamples[3][1].LoopType, 2);
  EXPECT_EQ(+XMSamples[3][1].LoopEnd, 30u);
  EXPECT_EQ(static_cast<std::int8_t>(XMSampleData[3][0][2]), -100);
  EXPECT_EQ(static_cast<std::int8_t>(XMSampleData[3][1][39]), -60 + 39 * 3);
}

TEST_F(XMTest, SpareBytesRepeatTheLastBytesInReverseGroups) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  const std::uint8_t* lead = XMSampleData[1][0];
  const std::size_t n = XMSamples[1][0].Length;
  // Three groups of 8 follow the sample, each in forward order but taken from further back. With
  // 60 bytes, positions 60-67 repeat 52-59, 68-75 repeat 44-51 and 76-83 repeat 36-43.
  for (std::size_t b = 0; b < 8; ++b) {
    EXPECT_EQ(lead[n + b], lead[n - 8 + b]);
    EXPECT_EQ(lead[n + 8 + b], lead[n - 16 + b]);
    EXPECT_EQ(lead[n + 16 + b], lead[n - 24 + b]);
  }
  // A 5-byte sample takes the bytes before its start from the zeroed margin.
  const std::uint8_t* kick = XMSampleData[3][0];
  // The group starts at 5 - 8 = -3: three zeros from the margin, then the sample's own five bytes,
  // of which the first is also 0.
  const std::array<std::uint8_t, 8> first_group = {0, 0, 0, 0, 100, 0x9C, 50, 5};
  for (std::size_t b = 0; b < 8; ++b) EXPECT_EQ(kick[5 + b], first_group[b]) << b;
  // The second and third groups lie wholly before the sample's start, so they hold only margin
  // zeros.
  for (std::size_t b = 8; b < 24; ++b) EXPECT_EQ(kick[5 + b], 0) << b;
}

TEST_F(XMTest, IdTextIsComparedWithoutLetterCase) {
  XMFileDraft draft = SmallSong();
  draft.Id = "extended module: ";
  EXPECT_TRUE(Load(BuildXM(draft)));
  EXPECT_EQ(ModuleTitle.Str(), "Small song");
}

TEST_F(XMTest, EnvelopePointCountsStayWithinTheSongsEnvelope) {
  struct Case {
    std::uint8_t field;
    int kept;
  };
  // The file stores 12 points, yet a count up to 16 is kept as it stands and anything higher is
  // cut to 16.
  for (const Case& c : {Case{3, 3}, Case{16, 16}, Case{17, 16}, Case{255, 16}}) {
    XMFileDraft draft = SmallSong();
    draft.Instruments[0].Volume.CountField = c.field;
    draft.Instruments[0].Panning.CountField = c.field;
    ASSERT_TRUE(Load(BuildXM(draft))) << +c.field;
    EXPECT_EQ(+InstrumentEnvelopes[1][kVolumeEnvelope].PointCount, c.kept) << +c.field;
    EXPECT_EQ(+InstrumentEnvelopes[1][kPanningEnvelope].PointCount, c.kept) << +c.field;
    // Index 12 is the first point beyond the file's table. It must be zero and not filled from the
    // bytes that follow the table in the file.
    EXPECT_EQ(+InstrumentEnvelopes[1][kVolumeEnvelope].Points[12].Position, 0) << +c.field;
  }
}

TEST_F(XMTest, AuthorIdComesOnlyFromOurTrackerName) {
  struct Case {
    std::string tracker;
    std::uint32_t author;
  };
  // The three cases carry the same id bytes, so only the name in front of them can decide whether
  // the id is taken.
  const Case cases[] = {{"Sorvinaxel 2.0", 0x12345678u}, {"FastTracker v2.00", 0}, {"OtherTracker 2.0", 0}};
  for (const Case& c : cases) {
    XMFileDraft draft = SmallSong();
    std::array<std::uint8_t, 20> bytes{};
    std::memcpy(bytes.data(), c.tracker.data(), c.tracker.size());
    // The id sits at bytes 15 to 18 of the 20-byte tracker field, lowest byte first. The 14-letter
    // name and a zero byte fit in front of it; the longer names lose their last letters to it.
    bytes[15] = 0x78;
    bytes[16] = 0x56;
    bytes[17] = 0x34;
    bytes[18] = 0x12;
    draft.TrackerBytes = bytes;
    ASSERT_TRUE(Load(BuildXM(draft))) << c.tracker;
    EXPECT_EQ(AuthorId, c.author) << c.tracker;
  }
}

TEST_F(XMTest, TempoFieldsUseTheirLowByteAndDefaults) {
  struct Case {
    std::uint16_t tempo, bpm;
    int ticks;
    double samples_per_tick;
  };
  // Zero falls back to 6 ticks and 125 BPM, which is 110250 / 125 = 882 samples. In the last case
  // 0x0104 counts as 4 and 0x017D as 0x7D, again 125.
  const Case cases[] = {{0, 0, 6, 882.0}, {3, 150, 3, 735.0}, {0x0104, 0x017D, 4, 882.0}};
  for (const Case& c : cases) {
    XMFileDraft draft = SmallSong();
    draft.Tempo = c.tempo;
    draft.Bpm = c.bpm;
    ASSERT_TRUE(Load(BuildXM(draft)));
    EXPECT_EQ(TicksPerLine, c.ticks);
    EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, c.samples_per_tick);
    EXPECT_FLOAT_EQ(Tempo, static_cast<float>(110250.0 / c.samples_per_tick));
  }
}

TEST_F(XMTest, OrderNamingAnUnstoredPatternGetsAnEmptyPattern) {
  XMFileDraft draft = SmallSong();
  // The file stores patterns 0 and 1 only. Pattern 5 is played, so it must get a buffer, while
  // pattern 4, which no order names, must stay null.
  draft.Orders = {0, 1, 5};
  ASSERT_TRUE(Load(BuildXM(draft)));
  ASSERT_NE(PatternData[5], nullptr);
  EXPECT_EQ(PatternRows[5], 256);
  EXPECT_TRUE(
      std::all_of(PatternData[5], PatternData[5] + kXMPatternBytes, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(PatternData[4], nullptr);
}

TEST_F(XMTest, InstrumentWithSeventeenSamplesLoadsWithoutSamples) {
  XMFileDraft draft = SmallSong();
  // 17 is one above the limit, so the builder writes neither body nor samples. HeaderSize still
  // pads the header to 263 bytes, and the reader has to skip all of them to reach the next
  // instrument.
  draft.Instruments[0].SampleCountField = 17;
  draft.Instruments[0].HeaderSize = 263;
  ASSERT_TRUE(Load(BuildXM(draft)));
  EXPECT_EQ(+Instruments[1].SampleCount, 0);
  EXPECT_FALSE(InstrumentUsed[1]);
  EXPECT_EQ(XMSampleData[1][0], nullptr);
  EXPECT_EQ(InstrumentNames[1].Str(), "Lead");
  // The next instrument starts right after the header.
  EXPECT_EQ(InstrumentNames[2].Str(), "Nothing here");
  // The third instrument can only be right if the reader stayed in step through the two before it.
  EXPECT_EQ(+Instruments[3].SampleCount, 2);
  EXPECT_EQ(static_cast<std::int8_t>(XMSampleData[3][0][1]), 100);
}

TEST_F(XMTest, HeaderSizesOfTheFileAreFollowed) {
  struct Case {
    std::string name;
    std::function<void(XMFileDraft&)> change;
  };
  const Case cases[] = {
      {"longer instrument header", [](XMFileDraft& s) { s.Instruments[0].HeaderSize = 300; }},
      {"longer sample headers", [](XMFileDraft& s) { s.Instruments[2].SampleHeaderSize = 48; }},
      {"Sk@le Tracker ignores the sample header size",
       [](XMFileDraft& s) {
         s.Tracker = "Sk@le Tracker";
         for (auto& ins : s.Instruments) ins.SampleHeaderSize = 40;
       }},
  };
  for (const Case& c : cases) {
    XMFileDraft draft = SmallSong();
    c.change(draft);
    ASSERT_TRUE(Load(BuildXM(draft))) << c.name;
    // These checks read data stored after the changed headers, so a reader that assumed the usual
    // sizes would get the wrong bytes.
    EXPECT_EQ(Sample16(1, 0, 29), -30000 + 29 * 2000) << c.name;
    EXPECT_EQ(XMSampleNames[3][1].Str(), "snare") << c.name;
    EXPECT_EQ(static_cast<std::int8_t>(XMSampleData[3][1][39]), -60 + 39 * 3) << c.name;
  }

  // A file of Sk@le Tracker whose headers are 40 bytes although the field says otherwise.
  XMFileDraft skale = SmallSong();
  // Written in capitals to show that the tracker name is matched without letter case.
  skale.Tracker = "SK@LE TRACKER";
  std::vector<std::uint8_t> bytes = BuildXM(skale);
  // The first instrument's sample-header size field sits 29 bytes into its header.
  std::size_t at = 60 + 276;
  // A pattern record has a 9-byte header with the packed size in bytes 7 and 8, low byte first.
  // Adding both steps over the record.
  for (int p = 0; p < 2; ++p) at += 9 + (bytes[at + 7] | bytes[at + 8] << 8);
  // 40 fits in the lowest byte, so clearing it makes the whole field 0 while the headers in the
  // file remain 40 bytes long.
  bytes[at + 29] = 0;
  ASSERT_TRUE(Load(bytes));
  EXPECT_EQ(XMSampleNames[1][0].Str(), "lead sample");
}

TEST_F(XMTest, ModuleInsideAPackageIsReadFromTheStartOffset) {
  std::vector<std::uint8_t> bytes(100, 0xEE);
  const std::vector<std::uint8_t> module = BuildXM(SmallSong());
  bytes.insert(bytes.end(), module.begin(), module.end());
  // The filler in front is not an XM header, so the load can only succeed if reading begins at
  // byte 100.
  ModuleStartOffset = 100;
  EXPECT_TRUE(Load(bytes));
  EXPECT_EQ(ModuleTitle.Str(), "Small song");
  // Five bytes past the end of the file: this has to end in the message for a wrong format and not
  // in a read outside the buffer.
  ModuleStartOffset = bytes.size() + 5;
  EXPECT_FALSE(Load(bytes));
  EXPECT_TRUE(host_.Showed("The file format is not valid!"));
}

TEST_F(XMTest, OtherFilesAreRefusedAsNotValid) {
  std::vector<std::uint8_t> wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_FALSE(Load(wave));
  ASSERT_EQ(host_.Messages.size(), 1u);
  EXPECT_EQ(host_.Messages[0].Text, "The file format is not valid!");
  // A foreign file gives a warning with its own text, unlike the read error that a damaged XM file
  // gets.
  EXPECT_EQ(host_.Messages[0].Icon, MessageIcon::Warning);
  EXPECT_EQ(ModuleTitle.Str(), "previous");
  EXPECT_FALSE(FT2Mode);
}

TEST_F(XMTest, MissingFileIsReportedWithTheSystemText) {
  EXPECT_FALSE(LoadXMModule(folder_.Path() / "missing.xm"));
  ASSERT_EQ(host_.Messages.size(), 1u);
  EXPECT_EQ(host_.Messages[0].Icon, MessageIcon::Error);
  // The wording comes from the operating system, so only its presence is checked.
  EXPECT_FALSE(host_.Messages[0].Text.empty());
  EXPECT_EQ(host_.Restores, 1);
}

TEST_F(XMTest, MalformedFilesAreRefusedAndTheSongIsKept) {
  struct Case {
    std::string name;
    std::function<void(XMFileDraft&)> change;
    std::function<void(std::vector<std::uint8_t>&)> edit;
  };
  // Fillers for the half a case does not use: a case changes either the draft before it is built
  // or the finished bytes.
  const auto none = [](XMFileDraft&) {};
  const auto keep = [](std::vector<std::uint8_t>&) {};
  // Channels of 0x100 must be refused whether the whole value or only its low byte, 0, is looked
  // at. The huge sizes would wrap or turn negative in careless 32-bit sums, so bounds have to be
  // checked before positions are added. The last case ends 20 bytes after the header, inside the
  // first pattern.
  const Case cases[] = {
      {"no channels", [](XMFileDraft& s) { s.Channels = 0x100; }, keep},
      {"65 channels", [](XMFileDraft& s) { s.Channels = 65; }, keep},
      {"257 patterns", [](XMFileDraft& s) { s.PatternCountField = 257; }, keep},
      {"129 instruments", [](XMFileDraft& s) { s.InstrumentCountField = 129; }, keep},
      {"pattern of 0 rows", [](XMFileDraft& s) { s.Patterns[1].Rows = 0; }, keep},
      {"pattern of 257 rows", [](XMFileDraft& s) { s.Patterns[1].Rows = 257; }, keep},
      {"header size below its own field", [](XMFileDraft& s) { s.HeaderSizeField = 3; }, keep},
      {"header size beyond the file", [](XMFileDraft& s) { s.HeaderSizeField = 0x7FFFFFFF; }, keep},
      {"instrument header too short for its fields", [](XMFileDraft& s) { s.Instruments[1].HeaderSize = 20; },
       keep},
      {"instrument header beyond the file",
       [](XMFileDraft& s) { s.Instruments[2].HeaderSizeField = 0x10000000; }, keep},
      {"sample longer than the file",
       [](XMFileDraft& s) { s.Instruments[2].Samples[1].LengthField = 0xFFFFFFF0; }, keep},
      {"sample headers beyond the file",
       [](XMFileDraft& s) { s.Instruments[2].SampleHeaderSizeField = 0x40000000; }, keep},
      {"sample data cut short", none, [](std::vector<std::uint8_t>& b) { b.pop_back(); }},
      {"cut inside the pattern data", none, [](std::vector<std::uint8_t>& b) { b.resize(60 + 276 + 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a message from an earlier case would satisfy the check below.
    host_.Messages.clear();
    XMFileDraft draft = SmallSong();
    c.change(draft);
    std::vector<std::uint8_t> bytes = BuildXM(draft);
    c.edit(bytes);
    EXPECT_FALSE(Load(bytes));
    EXPECT_TRUE(host_.Showed("Read error on this file!"));
    // No case in this loop loads, so the marker from SetUp must survive all of them.
    EXPECT_EQ(ModuleTitle.Str(), "previous");
    EXPECT_FALSE(FT2Mode);
  }
}

TEST_F(XMTest, EveryCutOfAFileIsRefusedSafely) {
  const std::vector<std::uint8_t> bytes = BuildXM(SmallSong());
  // Tries each shorter length from 0 up to one byte less than the file. Even the last byte counts,
  // as it belongs to the last sample's data. Reading from memory avoids a disk write per length.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_FALSE(ReadXMModule(cut)) << size;
    ASSERT_FALSE(FT2Mode) << size;
  }
  // The full file loads, so the refusals above came from the missing bytes and not from the
  // content.
  EXPECT_TRUE(ReadXMModule(bytes));
}

// ---- Writing --------------------------------------------------------------------------------------------

// What an XM file keeps of the song, to compare a song before saving and after loading it back.
struct XMSongSnapshot {
  std::string Title;
  std::uint32_t Author = 0;
  int Tracks = 0, Length = 0, Restart = 0, Ticks = 0;
  float Bpm = 0;
  std::array<std::uint8_t, kOrderSlots> Orders{};
  std::vector<std::vector<std::uint8_t>> Patterns;
  std::vector<std::vector<std::uint8_t>> InstrumentRecords;
  std::vector<std::vector<std::uint8_t>> SampleBytes;

  // Copies values out of the globals, so the result stays valid when the next load replaces the
  // song. Pass the same pattern count to both snapshots of a comparison, or the pattern lists
  // differ in length.
  static XMSongSnapshot Take(int pattern_count) {
    XMSongSnapshot s;
    s.Title = ModuleTitle.Str();
    s.Author = AuthorId;
    s.Tracks = TrackCount;
    s.Length = SongLength;
    s.Restart = RestartPosition;
    s.Ticks = TicksPerLine;
    s.Bpm = Tempo;
    s.Orders = OrderList;
    for (int p = 0; p < pattern_count; ++p) {
      // 256 rows become 0 here, which stays distinct because loaded patterns have 1 to 256 rows.
      // The count comes first, so a null pattern still records its length.
      std::vector<std::uint8_t> rows(1, static_cast<std::uint8_t>(PatternRows[p]));
      if (PatternData[p] != nullptr)
        for (int r = 0; r < PatternRows[p]; ++r)
          rows.insert(rows.end(), PatternData[p] + r * kXMRowBytes,
                      PatternData[p] + r * kXMRowBytes + TrackCount * kXMCellBytes);
      s.Patterns.push_back(rows);
    }
    for (int i = 1; i <= kXMInstrumentSlots; ++i) {
      std::vector<std::uint8_t> record;
      const auto append = [&record](const void* p, std::size_t n) {
        record.insert(record.end(), static_cast<const std::uint8_t*>(p),
                      static_cast<const std::uint8_t*>(p) + n);
      };
      append(InstrumentNames[i].View().data(), InstrumentNames[i].View().size());
      const TInstrument& ins = Instruments[i];
      // Stops before NewNoteActions: the fields from there on are left out of the comparison.
      append(&ins, offsetof(TInstrument, NewNoteActions));
      for (int e = 0; e < 2; ++e) {
        const TEnvelope& env = InstrumentEnvelopes[i][e];
        // Takes the first five bytes of the envelope and then 12 points, as many as the file's
        // table can hold.
        append(&env, 5);
        append(env.Points, 12 * sizeof(TEnvelopePoint));
      }
      for (int k = 0; k < std::min<int>(ins.SampleCount, 16); ++k) {
        const TXMSampleHeader& h = XMSamples[i][k];
        append(&h, sizeof(h));
        append(XMSampleNames[i][k].View().data(), XMSampleNames[i][k].View().size());
        const std::uint8_t* data = XMSampleData[i][k];
        s.SampleBytes.push_back(data == nullptr ? std::vector<std::uint8_t>()
                                                : std::vector<std::uint8_t>(data, data + h.Length + 24));
      }
      s.InstrumentRecords.push_back(record);
    }
    return s;
  }
  // Compares each member in turn, so a member added to the snapshot is covered without further
  // code.
  bool operator==(const XMSongSnapshot&) const = default;
};

std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned first; as an int, a value of 0x80 or more would be shifted
  // into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST_F(XMTest, SavedSongLoadsBackTheSame) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  // Set after loading, so the value can reach the second load only through the saved file.
  AuthorId = 0xCAFEF00D;
  const XMSongSnapshot before = XMSongSnapshot::Take(2);
  const std::filesystem::path path = folder_.Path() / "saved.xm";
  ASSERT_TRUE(SaveXMModule(path));
  EXPECT_TRUE(host_.Questions.empty());
  EXPECT_TRUE(host_.Messages.empty());
  ASSERT_EQ(host_.StatusTexts.back(), "Saving as saved.xm...");

  const std::vector<std::uint8_t> bytes = ReadBack(path);
  // Fixed offsets: 17 bytes of id, 20 of title and one marker byte put the tracker name at 38, the
  // version at 58 and the header size at 60.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
  // Reads up to the first zero byte, so it also proves that the name is terminated before the
  // author id at byte 53.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[38])), "Sorvinaxel 2.0");
  EXPECT_EQ(U32At(bytes, 38 + 15), 0xCAFEF00Du);
  EXPECT_EQ(bytes[57], 0);
  EXPECT_EQ(U16At(bytes, 58), 0x0104);
  EXPECT_EQ(U32At(bytes, 60), 276u);
  EXPECT_EQ(U16At(bytes, 68), 4);
  EXPECT_EQ(U16At(bytes, 70), 2);  // 1 + the highest order entry
  EXPECT_EQ(U16At(bytes, 72), 3);
  EXPECT_EQ(U16At(bytes, 74), 1);
  EXPECT_EQ(U16At(bytes, 76), 5);
  EXPECT_EQ(U16At(bytes, 78), 140);

  ASSERT_TRUE(LoadXMModule(path));
  EXPECT_EQ(XMSongSnapshot::Take(2), before);
  EXPECT_EQ(AuthorId, 0xCAFEF00Du);
}

TEST_F(XMTest, PatternCountCoversThePlayedAndTheStoredPatterns) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  const std::filesystem::path path = folder_.Path() / "count.xm";
  // Entries past the song length are filler (files put 255 there) and store nothing.
  OrderList[10] = 255;
  ASSERT_TRUE(SaveXMModule(path));
  EXPECT_EQ(U16At(ReadBack(path), 70), 2);
  // A pattern that no order plays yet is kept.
  PatternData[6] = PatternBuffer::Allocate(kXMPatternBytes).Release();
  XMPatternCellAt(PatternData[6], 3, 1)->Note = 30;
  ASSERT_TRUE(SaveXMModule(path));
  // Pattern 6 is the highest one stored, so the count is 7 and covers the gaps at 2 to 5 as well.
  EXPECT_EQ(U16At(ReadBack(path), 70), 7);
  ASSERT_TRUE(LoadXMModule(path));
  EXPECT_EQ(XMPatternCellAt(PatternData[6], 3, 1)->Note, 30);
  // The filler entry is written back unchanged although it does not raise the pattern count.
  EXPECT_EQ(OrderList[10], 255);
}

TEST_F(XMTest, InstrumentRecordsAreSizedByTheirSamples) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  // A name alone is enough to be saved, so the count rises to 7 and the unused slots 4 to 6 are
  // written as empty records.
  InstrumentNames[7] = "named only";
  const std::filesystem::path path = folder_.Path() / "saved.xm";
  ASSERT_TRUE(SaveXMModule(path));
  const std::vector<std::uint8_t> bytes = ReadBack(path);
  EXPECT_EQ(U16At(bytes, 72), 7);
  // Walk the records: patterns, then instruments 1 (263 + samples), 2 (33), 3, 4-6 (33), 7 (33).
  std::size_t at = 60 + 276;
  for (int p = 0; p < 2; ++p) at += 9 + U16At(bytes, at + 7);
  std::vector<std::uint32_t> sizes;
  for (int i = 1; i <= 7; ++i) {
    const std::uint32_t size = U32At(bytes, at);
    sizes.push_back(size);
    // The sample count follows the size (4), the name (22) and a type byte (1), hence offset 27;
    // the sample header size comes after it at 29.
    const int samples = U16At(bytes, at + 27);
    EXPECT_EQ(U32At(bytes, at + 29), 40u);
    at += size;
    std::uint32_t data = 0;
    // Each 40-byte sample header begins with its data length. The lengths are summed first,
    // because the data starts only after the last header.
    for (int k = 0; k < samples; ++k, at += 40) data += U32At(bytes, at);
    at += data;
  }
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{263, 33, 263, 33, 33, 33, 33}));
  // Ending exactly at the file size shows that the sizes add up and that nothing trails the last
  // record.
  EXPECT_EQ(at, bytes.size());
  ASSERT_TRUE(LoadXMModule(path));
  EXPECT_EQ(InstrumentNames[7].Str(), "named only");
}

TEST_F(XMTest, PitchShiftForARate) {
  struct Case {
    std::uint32_t rate;
    int finetune;
    int notes, fine;
  };
  // A note is 128 finetune steps. 22050 / 8363 is 16.78 semitones, so 17 notes less 28 steps. The
  // result is a change to add to the old finetune: 8558 Hz is 51 steps up, and from 100 that makes
  // 151, or one note and 23, so the change is 1 note and -77.
  const Case cases[] = {{22050, 0, 17, -28}, {44100, 0, 29, -28}, {8363, 5, 0, 0},   {16726, 0, 12, 0},
                        {8558, 0, 0, 51},    {8558, 100, 1, -77}, {8172, 0, 0, -51}, {8172, -100, -1, 77}};
  for (const Case& c : cases) {
    const XMPitchShift shift = XMPitchShiftForRate(c.rate, c.finetune);
    EXPECT_EQ(+shift.Notes, c.notes) << c.rate << " " << c.finetune;
    EXPECT_EQ(+shift.FineTune, c.fine) << c.rate << " " << c.finetune;
  }
}

// Makes sample 0 of instrument 1 a stereo 8-bit sample of 4 frames.
void MakeStereoSample(std::uint32_t rate) {
  TXMSampleHeader& h = XMSamples[1][0];
  // The old block has to be freed while the pointer still names it, because the pointer is
  // overwritten below.
  SampleBlock::Free(XMSampleData[1][0]);
  SampleBlock block = SampleBlock::Allocate(8);
  // Left and right values alternate. The pairs are picked for the mixing test, the last one to
  // show how negative odd values round.
  const std::int8_t frames[8] = {100, 50, -100, -50, 20, 20, -1, -1};
  std::memcpy(block.Frames(), frames, 8);
  XMSampleData[1][0] = block.Release();
  h.Length = 8;
  h.Frames = 4;
  h.Channels = 2;
  h.BytesPerSample = 1;
  h.BytesPerFrame = 2;
  // The loop is in frames and so has the same meaning for stereo and mono data.
  h.LoopStart = 1;
  h.LoopEnd = 3;
  h.Rate = static_cast<std::uint16_t>(rate);
  h.FineTune = 0;
  h.RelativeNote = 0;
}

TEST_F(XMTest, ConversionQuestionIsAskedForWhatTheFormatCannotHold) {
  struct Case {
    std::string name;
    std::function<void()> change;
    bool asked;
  };
  // Each case changes one thing. The stereo sample keeps the rate 8363 so that the rate cannot
  // cause the question, and the last case edits a slot beyond the instrument's two samples, which
  // must be ignored.
  const Case cases[] = {
      {"nothing to convert", [] {}, false},
      {"odd track count", [] { TrackCount = 5; }, true},
      {"33 tracks", [] { TrackCount = 33; }, true},
      {"stereo sample", [] { MakeStereoSample(8363); }, true},
      {"other rate", [] { XMSamples[3][1].Rate = 16000; }, true},
      {"volume above 64", [] { XMSamples[3][0].Volume = 65; }, true},
      {"beyond the sample count", [] { XMSamples[3][2].Rate = 16000; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh load per case, because the changes are made to the global song and would add up.
    ASSERT_TRUE(Load(BuildXM(SmallSong())));
    c.change();
    host_.Questions.clear();
    const std::filesystem::path path = folder_.Path() / "asked.xm";
    // The cases without a question do write this file, so it must be gone before a refused save
    // can be checked by its absence.
    std::filesystem::remove(path);
    EXPECT_EQ(SaveXMModule(path), !c.asked);  // the queue answers No
    ASSERT_EQ(host_.Questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(host_.Questions[0], Text(TextKey::XMConversionQuestion));
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

TEST_F(XMTest, AcceptedConversionChangesTheSongAndTheFile) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  // Six is even and below 33, so the track count needs no conversion and must come back as it is.
  TrackCount = 6;
  MakeStereoSample(22050);
  XMSamples[3][0].Volume = 80;
  host_.Answers = {true};
  const std::filesystem::path path = folder_.Path() / "converted.xm";
  ASSERT_TRUE(SaveXMModule(path));

  const TXMSampleHeader& h = XMSamples[1][0];
  EXPECT_EQ(+h.Channels, 1);
  EXPECT_EQ(+h.BytesPerFrame, 1);
  // Eight stereo bytes become four mono ones. The number of frames does not change, which is why
  // the loop can stay at 1 to 3.
  EXPECT_EQ(+h.Length, 4u);
  EXPECT_EQ(+h.Rate, 8363);
  // The rate drops from 22050 to 8363 and the pitch moves into the tuning: 17 notes up and 28
  // steps down.
  EXPECT_EQ(+h.RelativeNote, 17);
  EXPECT_EQ(+h.FineTune, -28);
  EXPECT_EQ(+XMSamples[3][0].Volume, 64);
  // Each half is shifted before the sum: (-1, -1) gives -2.
  const std::int8_t mixed[4] = {75, -75, 20, -2};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(static_cast<std::int8_t>(XMSampleData[1][0][f]), mixed[f]) << f;

  // The checks above looked at the song in memory; from here on the saved file has to show the
  // same result.
  ASSERT_TRUE(LoadXMModule(path));
  EXPECT_EQ(TrackCount, 6);
  EXPECT_EQ(+XMSamples[1][0].Frames, 4u);
  EXPECT_EQ(+XMSamples[1][0].LoopStart, 1u);
  EXPECT_EQ(+XMSamples[1][0].LoopEnd, 3u);
  EXPECT_EQ(+XMSamples[1][0].RelativeNote, 17);
  EXPECT_EQ(+XMSamples[1][0].FineTune, -28);
  for (int f = 0; f < 4; ++f) EXPECT_EQ(static_cast<std::int8_t>(XMSampleData[1][0][f]), mixed[f]) << f;
}

TEST_F(XMTest, DecliningTheConversionLeavesSongAndFileAlone) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  // No answer is queued, so the host declines when the writer asks.
  MakeStereoSample(22050);
  const std::filesystem::path path = Write({'o', 'l', 'd'}, "kept.xm");
  const TXMSampleHeader before = XMSamples[1][0];
  // Cleared after the load, so the empty list at the end shows that the saving text does not
  // appear before the question is answered.
  host_.StatusTexts.clear();
  EXPECT_FALSE(SaveXMModule(path));
  EXPECT_EQ(std::memcmp(&before, &XMSamples[1][0], sizeof before), 0);
  EXPECT_EQ(ReadBack(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(host_.StatusTexts.empty());
}

TEST_F(XMTest, FailedSavesReportAndKeepTheOldFile) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  EXPECT_FALSE(SaveXMModule(folder_.Path() / "no such folder" / "x.xm"));
  ASSERT_EQ(host_.Messages.size(), 1u);
  EXPECT_EQ(host_.Messages[0].Icon, MessageIcon::Error);

  // 64 tracks of full cells pack beyond the 16-bit size field.
  host_.Messages.clear();
  // 64 tracks times 256 rows times 5 bytes is 81920, more than the 65535 that the size field can
  // hold.
  TrackCount = 64;
  PatternRows[0] = 256;
  // With no zero byte in a cell, the packing cannot save anything.
  for (std::size_t b = 0; b < kXMPatternBytes; ++b) PatternData[0][b] = 0x11;
  // More than 32 tracks raises the conversion question; without a Yes the save would stop there
  // and never reach the size check.
  host_.Answers = {true};
  const std::filesystem::path path = Write({'o', 'l', 'd'}, "kept.xm");
  EXPECT_FALSE(SaveXMModule(path));
  EXPECT_TRUE(host_.Showed("Error while saving!"));
  // The failure is found while saving, yet the existing file must not have been truncated or
  // partly replaced.
  EXPECT_EQ(ReadBack(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(XMTest, ModuleModeSongIsNotWrittenAsXM) {
  // SetUp leaves FT2Mode off and nothing is loaded here, so this song is not in the layout that
  // the writer handles.
  const std::filesystem::path path = folder_.Path() / "module.xm";
  EXPECT_FALSE(SaveXMModule(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(host_.Messages.empty());
}

TEST_F(XMTest, QuietSavesLeaveTheStatusBarAlone) {
  ASSERT_TRUE(Load(BuildXM(SmallSong())));
  host_.StatusTexts.clear();
  // A global switch, so it is turned off again below and also in SetUp, in case a test ends early.
  QuietFileWork = true;
  EXPECT_TRUE(SaveXMModule(folder_.Path() / "quiet.xm"));
  QuietFileWork = false;
  EXPECT_TRUE(host_.StatusTexts.empty());
}

TEST_F(XMTest, DispatcherReadsAndWritesXM) {
  // Mixed letter case, so the lookup by extension must not depend on it.
  const ModuleFormat* format = FindModuleFormat("SONG.Xm");
  ASSERT_NE(format, nullptr);
  ASSERT_NE(format->Load, nullptr);
  ASSERT_NE(format->Save, nullptr);
  ASSERT_TRUE(LoadModuleFile(Write(BuildXM(SmallSong())), false));
  EXPECT_EQ(ModuleTitle.Str(), "Small song");
  EXPECT_TRUE(format->Save(folder_.Path() / "again.xm"));
}

// ---- The shared corpus and the reference player -----------------------------------------------------------

struct CorpusFact {
  std::string File;
  int Channels = 0, Orders = 0, Patterns = 0, Instruments = 0, Samples = 0;
};

class XMCorpusTest : public XMTest {
 protected:
  void SetUp() override {
    // The base set-up runs before a possible skip, because TearDown runs for skipped tests too.
    XMTest::SetUp();
    const char* dir = std::getenv("SORVINAXEL_CORPUS");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
    root_ = dir;
    std::ifstream in(root_ / "facts-openmpt.tsv");
    ASSERT_TRUE(in);
    std::string line;
    // The first line holds the column titles and is dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      std::stringstream fields(line);
      std::string field;
      while (std::getline(fields, field, '\t')) f.push_back(field);
      // Column 0 is the file name and columns 4 to 8 hold the counts. Shorter rows and other
      // formats are passed over, but a count that is not a number makes stoi throw.
      if (f.size() < 9 || !f[0].ends_with(".xm")) continue;
      facts_.push_back(
          {f[0], std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7]), std::stoi(f[8])});
    }
    // With no facts the loops in the tests would run zero times and pass without checking
    // anything.
    ASSERT_FALSE(facts_.empty());
  }

  std::filesystem::path root_;
  std::vector<CorpusFact> facts_;
};

// Returns an empty string if the command cannot be started. The exit status is not passed on, so
// callers judge by the output or by the file produced.
std::string RunCapture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

std::string Quoted(const std::filesystem::path& p) {
  std::string q = "'";
  // Inside single quotes only the quote itself is special to the shell: it closes the string, adds
  // an escaped quote and opens it again, so a'b becomes 'a'\''b'.
  for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The counts that the reference player lists for a file.
std::map<std::string, int> ReferenceCounts(const std::filesystem::path& file) {
  std::map<std::string, int> counts;
  std::stringstream out(RunCapture("openmpt123 --info " + Quoted(file) + " 2>&1"));
  std::string line;
  while (std::getline(out, line)) {
    for (const char* key : {"Channels", "Orders", "Patterns", "Instruments", "Samples"}) {
      // Only lines that begin with one of the names count. A name that is not listed stays out of
      // the map, and the callers' at() then throws instead of comparing with 0.
      if (!line.starts_with(key)) continue;
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) counts[key] = std::atoi(line.c_str() + colon + 1);
    }
  }
  return counts;
}

// The 16-bit render of a file by the reference player, made in its own folder.
std::vector<std::int16_t> ReferenceRender(const std::filesystem::path& file) {
  // The player puts the result beside its input as the file name plus ".wav", so the input must
  // lie in a writable folder. The caller passes copies in the test folder.
  RunCapture("openmpt123 --quiet --render --force --output-type wav --no-float --dither 0 " + Quoted(file) +
             " 2>&1");
  std::vector<std::uint8_t> wav;
  std::string error;
  if (!ReadWholeFile(file.string() + ".wav", wav, error)) return {};
  ByteReader in(wav);
  // Skips the 12 bytes of RIFF id, size and WAVE id, which leaves the reader at the first chunk.
  in.Skip(12);
  while (in.Ok() && !in.AtEnd()) {
    const std::string id(reinterpret_cast<const char*>(in.View(4).data()), 4);
    const std::uint32_t size = in.U32LE();
    std::span<const std::uint8_t> body = in.View(size);
    // One check covers the reads above it, so a chunk running past the end leaves the loop and
    // gives an empty result.
    if (in.Failed()) break;
    if (id == "data") {
      std::vector<std::int16_t> samples(body.size() / 2);
      std::memcpy(samples.data(), body.data(), samples.size() * 2);
      return samples;
    }
  }
  return {};
}

TEST_F(XMCorpusTest, EveryModuleLoadsWithTheListedCounts) {
  for (const CorpusFact& fact : facts_) {
    SCOPED_TRACE(fact.File);
    ASSERT_TRUE(LoadXMModule(root_ / fact.File));
    EXPECT_TRUE(host_.Messages.empty());
    EXPECT_EQ(TrackCount, fact.Channels);
    EXPECT_EQ(SongLength, fact.Orders);
    EXPECT_EQ(PatternCount, fact.Patterns);
    EXPECT_EQ(InstrumentCount, fact.Instruments);
    EXPECT_EQ(+LoadedModuleFacts.Samples, fact.Samples);
    for (int p = 0; p < PatternCount; ++p) EXPECT_NE(PatternData[p], nullptr) << p;
  }
}

TEST_F(XMCorpusTest, SavedModulesLoadBackTheSame) {
  for (const CorpusFact& fact : facts_) {
    SCOPED_TRACE(fact.File);
    ASSERT_TRUE(LoadXMModule(root_ / fact.File));
    // Kept from before the save, so both snapshots cover the same patterns even if the reload came
    // up with another count.
    const int patterns = PatternCount;
    const XMSongSnapshot before = XMSongSnapshot::Take(patterns);
    const std::filesystem::path saved = folder_.Path() / "saved.xm";
    ASSERT_TRUE(SaveXMModule(saved));
    // These modules are expected to need no conversion; a question would get a No and the save
    // would fail.
    EXPECT_TRUE(host_.Questions.empty());
    ASSERT_TRUE(LoadXMModule(saved));
    EXPECT_TRUE(XMSongSnapshot::Take(patterns) == before);
  }
}

TEST_F(XMCorpusTest, ReferencePlayerReadsSavedModulesWithTheSameCounts) {
  if (test::FindProgram("openmpt123").empty()) GTEST_SKIP() << "openmpt123 is not installed";
  for (const CorpusFact& fact : facts_) {
    SCOPED_TRACE(fact.File);
    ASSERT_TRUE(LoadXMModule(root_ / fact.File));
    // Each module is saved under its own name, without the corpus subfolder.
    const std::filesystem::path saved = folder_.Path() / std::filesystem::path(fact.File).filename();
    ASSERT_TRUE(SaveXMModule(saved));
    const std::map<std::string, int> counts = ReferenceCounts(saved);
    EXPECT_EQ(counts.at("Channels"), fact.Channels);
    EXPECT_EQ(counts.at("Orders"), fact.Orders);
    EXPECT_EQ(counts.at("Patterns"), fact.Patterns);
    EXPECT_EQ(counts.at("Instruments"), fact.Instruments);
    EXPECT_EQ(counts.at("Samples"), fact.Samples);
  }
}

// The reference player picks its playback quirks by the tracker name, so the original is rendered with the
// tracker name that the writer puts in (nothing else changed). The format keeps only the linear frequency
// table: modules with the Amiga table are left out.
TEST_F(XMCorpusTest, ReferencePlayerRendersSavedModulesLikeTheOriginals) {
  if (test::FindProgram("openmpt123").empty()) GTEST_SKIP() << "openmpt123 is not installed";
  int compared = 0;
  for (const CorpusFact& fact : facts_) {
    SCOPED_TRACE(fact.File);
    std::vector<std::uint8_t> original = ReadBack(root_ / fact.File);
    // Bit 0 of the flags at offset 74 marks the linear frequency table.
    if ((U16At(original, 74) & 1) == 0) continue;
    ASSERT_TRUE(LoadXMModule(root_ / fact.File));
    const std::filesystem::path saved = folder_.Path() / std::filesystem::path(fact.File).filename();
    ASSERT_TRUE(SaveXMModule(saved));
    const std::vector<std::uint8_t> written = ReadBack(saved);
    // Replaces the whole 20-byte tracker field, including the author id at its end.
    std::copy(written.begin() + 38, written.begin() + 58, original.begin() + 38);
    // The prefix keeps this copy and its render apart from the saved module, which lies in the
    // same folder under the plain name.
    const std::filesystem::path reference = Write(original, "reference-" + saved.filename().string());

    const std::vector<std::int16_t> expected = ReferenceRender(reference);
    const std::vector<std::int16_t> actual = ReferenceRender(saved);
    ASSERT_FALSE(expected.empty());
    // The lengths must match before the loop, which uses one index for both renders.
    ASSERT_EQ(actual.size(), expected.size());
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
      worst = std::max(worst, std::abs(actual[i] - expected[i]));
    // One step of a 16-bit sample is allowed as rounding difference.
    EXPECT_LE(worst, 1);
    ++compared;
  }
  // Modules with the Amiga table are skipped above, so this fails if nothing was compared at all.
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace sorv
