// Pattern (.vqp), instrument (.vqi) and envelope (.vqe) files: their bytes, loading back, and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tracker/song/envelope_tables.h"
#include "tracker/song/formats/vqe.h"
#include "tracker/song/formats/vqi.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/pattern_packing.h"
#include "tracker/song/tests/sample_file_fixture.h"

namespace sorv::testing {
namespace {

using PieceFilesTest = SampleFileFixture;

// Writes the magic and then each word as 16 bits, low byte first, so Head("VQP2", {0, 4, 64})
// gives ten bytes: the four letters, 0 0, 4 0 and 64 0.
std::vector<std::uint8_t> Head(std::string_view magic, std::initializer_list<int> words) {
  std::vector<std::uint8_t> out(magic.begin(), magic.end());
  for (int w : words) {
    out.push_back(static_cast<std::uint8_t>(w));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return out;
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// The 32-bit counterpart of the words in Head: 2048 becomes 0, 8, 0, 0. Shifts rather than a
// memory copy keep the expected bytes independent of the machine's byte order.
std::vector<std::uint8_t> U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Frees what the slot held before the new buffer goes in, so a slot can be set up more than once.
// After Release the raw pointer in PatternData is what keeps hold of the memory.
void NewPattern(int p, int rows) {
  PatternBuffer::Free(PatternData[p]);
  PatternData[p] = PatternBuffer::Allocate(kPatternBytes).Release();
  PatternRows[p] = static_cast<std::uint16_t>(rows);
}

// ---- Pattern files ------------------------------------------------------------------------------------

TEST_F(PieceFilesTest, ModulePatternGoldenBytesAndLoadIntoMoreTracks) {
  // TrackCount decides both the track word in the header and how many tracks are packed, so it has
  // to be set before packing and saving. The two cells sit in opposite corners of the 64 by 4
  // area, which makes a lost last row or track visible.
  TrackCount = 4;
  NewPattern(3, 64);
  *PatternCellAt(PatternData[3], 0, 0) = {49, 1, 80, 0, 0, 0, 0};
  *PatternCellAt(PatternData[3], 63, 3) = {97, 0, 0, 0, 16, 2, 3};
  const std::vector<std::uint8_t> packed = PackPattern(3);
  // Magic, kind, tracks and rows take ten bytes; the packed length follows as 32 bits, and the
  // packed cells start at offset 14.
  std::vector<std::uint8_t> expected = Head("VQP2", {0, 4, 64});
  Append(expected, U32(static_cast<std::uint32_t>(packed.size())));
  Append(expected, packed);
  // The 99 does not show up in the expected bytes: the track word of a module pattern comes from
  // TrackCount, here 4.
  ASSERT_TRUE(SavePatternFile(File("p.vqp"), 3, 99, kModulePatternKind));
  EXPECT_EQ(ReadBytes(File("p.vqp")), expected);

  // The target differs from the file on purpose: 32 rows, and a filled cell on track 10, which a
  // four-track file says nothing about. Loading has to blank that cell too, not just overwrite the
  // tracks it brings.
  TrackCount = 16;
  NewPattern(7, 32);
  *PatternCellAt(PatternData[7], 5, 10) = {1, 1, 1, 1, 1, 1, 1};
  views.Calls.clear();
  host.Calls.clear();
  ASSERT_TRUE(LoadPatternFile(File("p.vqp"), 7, 16, kModulePatternKind));
  EXPECT_EQ(PatternRows[7], 64);
  // Compares the whole buffer rather than 64 rows of four tracks, so leftovers anywhere in it fail
  // the test.
  EXPECT_EQ(std::memcmp(PatternData[7], PatternData[3], kPatternBytes), 0);
  EXPECT_EQ(PatternCellAt(PatternData[7], 5, 10)->Note, 0);
  EXPECT_EQ(views.Calls, std::vector<std::string>{"ClampCursorRow"});
  EXPECT_EQ(host.Calls.front(), "SetStatusText(Reading p.vqp...)");
  EXPECT_EQ(host.Calls.back(), "RestoreStatusText");
}

TEST_F(PieceFilesTest, EmptyPatternIsStoredWithoutDataAndLoadsEmpty) {
  NewPattern(0, 64);
  // A blank pattern packs to no bytes, so the length is 0 and the file ends after its 14-byte
  // header. The row word still matters, since nothing else tells the loader that there are 64
  // rows.
  std::vector<std::uint8_t> expected = Head("VQP2", {0, 16, 64});
  Append(expected, U32(0));
  EXPECT_EQ(BuildPatternFile(0, kModulePatternKind), expected);
  expected[0] = 'v';  // the magic compares without letter case
  expected[2] = 'p';
  WriteBytes(File("e.vqp"), expected);
  // Starting from 16 rows and a filled cell makes a load that takes length 0 as "nothing to do"
  // fail both checks below.
  NewPattern(1, 16);
  *PatternCellAt(PatternData[1], 0, 0) = {5, 5, 5, 5, 5, 5, 5};
  ASSERT_TRUE(LoadPatternFile(File("e.vqp"), 1, 16, kModulePatternKind));
  EXPECT_EQ(PatternRows[1], 64);
  EXPECT_EQ(PatternCellAt(PatternData[1], 0, 0)->Note, 0);
}

TEST_F(PieceFilesTest, XMPatternRoundTrip) {
  PatternData[2] = PatternBuffer::Allocate(kXMPatternBytes).Release();
  PatternRows[2] = 10;
  *XMPatternCellAt(PatternData[2], 9, 15) = {12, 3, 0x40, 0x0F, 0x06};
  // The only filled cell is on the last row and on the last of the 16 tracks named in the header.
  // The 0 passed as third argument does not end up there.
  ASSERT_TRUE(SavePatternFile(File("x.vqp"), 2, 0, kXMPatternKind));
  const std::vector<std::uint8_t> bytes = ReadBytes(File("x.vqp"));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10), Head("VQP2", {1, 16, 10}));
  // The test puts no buffer in slot 4, so loading has to supply one, with zeros wherever the file
  // has no cells, for the full comparison to hold.
  ASSERT_TRUE(LoadPatternFile(File("x.vqp"), 4, 0, kXMPatternKind));
  EXPECT_EQ(PatternRows[4], 10);
  EXPECT_EQ(std::memcmp(PatternData[4], PatternData[2], kXMPatternBytes), 0);
}

TEST_F(PieceFilesTest, DrumPatternOf64RowsStores2048BytesAndLoadsAFullBuffer) {
  DrumPatternData[1] = PatternBuffer::Allocate(kDrumPatternBytes).Release();
  DrumPatternRows[1] = 64;
  // Eight cells of four bytes make a 32-byte row, so 64 rows take 64 * 32 = 2048 bytes. Drum rows
  // are stored as they lie in memory, without packing, and this cell fills the last four bytes of
  // the block.
  DrumRowAt(DrumPatternData[1], 63)->Cells[7] = {0x80, 64, 3, 1};
  DrumRowAt(DrumPatternData[1], 64)->Cells[0] = {0x80, 1, 1, 1};  // beyond the rows: not stored
  ASSERT_TRUE(SavePatternFile(File("d.vqp"), 1, 0, kDrumPatternKind));
  const std::vector<std::uint8_t> bytes = ReadBytes(File("d.vqp"));
  ASSERT_EQ(bytes.size(), 14u + 2048u);
  // Kind 2, 16 tracks, 64 rows, then the length 2048 = 0x0800 with its low byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 14),
            (std::vector<std::uint8_t>{'V', 'Q', 'P', '2', 2, 0, 16, 0, 64, 0, 0, 8, 0, 0}));
  DrumPatternData[5] = PatternBuffer::Allocate(kDrumPatternBytes).Release();
  // With 0xAA everywhere, the zero check below proves that the loader clears what follows the 2048
  // bytes it read. On an already blank buffer that check would pass by itself.
  std::memset(DrumPatternData[5], 0xAA, kDrumPatternBytes);
  services.Clear();
  ASSERT_TRUE(LoadPatternFile(File("d.vqp"), 5, 0, kDrumPatternKind));
  EXPECT_EQ(DrumPatternRows[5], 64);
  EXPECT_EQ(std::memcmp(DrumPatternData[5], DrumPatternData[1], 2048), 0);
  for (std::size_t i = 2048; i < kDrumPatternBytes; ++i) ASSERT_EQ(DrumPatternData[5][i], 0) << i;
  EXPECT_EQ(services.Count("Editors.cdpatttChange()"), 1);
}

TEST_F(PieceFilesTest, PatternFilesThatDoNotFitAreRefused) {
  NewPattern(0, 64);
  *PatternCellAt(PatternData[0], 0, 0) = {1, 2, 3, 4, 5, 6, 7};
  const std::vector<std::uint8_t> good = BuildPatternFile(0, kModulePatternKind);
  // Changes one byte of the valid file. The header offsets are 0 for the magic, 4 kind, 6 tracks,
  // 8 rows and 10 length.
  auto with = [&](std::size_t at, std::uint8_t value) { return WithByte(good, at, value); };
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    std::uint8_t Kind;
    const char* Message;
  };
  // Files that end too early give the read error; a bad magic, a value out of range or a kind
  // other than the one asked for gives the format error. The track limit is 64. The cut header
  // keeps nine bytes and so ends inside the row word.
  const Case cases[] = {
      {"three bytes", {'V', 'Q', 'P'}, kModulePatternKind, "Read error on this file!"},
      {"wrong magic", with(1, 'X'), kModulePatternKind, "The file format is not valid!"},
      {"a drum pattern as a pattern", with(4, 2), kModulePatternKind, "The file format is not valid!"},
      {"a pattern as a drum pattern", good, kDrumPatternKind, "The file format is not valid!"},
      {"a pattern of the other mode", good, kXMPatternKind, "The file format is not valid!"},
      {"no rows", with(8, 0), kModulePatternKind, "The file format is not valid!"},
      {"257 rows", with(9, 1), kModulePatternKind, "The file format is not valid!"},
      {"65 tracks", with(6, 65), kModulePatternKind, "The file format is not valid!"},
      {"data cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), kModulePatternKind,
       "Read error on this file!"},
      {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 9), kModulePatternKind,
       "Read error on this file!"},
  };
  // Slot 9 is set up once, before the loop, so harm done by one case would also show in the cases
  // after it. The drum row count is there for the case that asks for a drum pattern.
  NewPattern(9, 20);
  *PatternCellAt(PatternData[9], 1, 1) = {9, 9, 9, 9, 9, 9, 9};
  DrumPatternRows[9] = 12;
  for (const Case& c : cases) {
    host.Messages.clear();
    WriteBytes(File("bad.vqp"), c.Bytes);
    EXPECT_FALSE(LoadPatternFile(File("bad.vqp"), 9, 16, c.Kind)) << c.What;
    // Each refusal shows exactly one message. This is an ASSERT because the next line reads
    // Messages[0].
    ASSERT_EQ(host.Messages.size(), 1u) << c.What;
    EXPECT_EQ(host.Messages[0].first, c.Message) << c.What;
    EXPECT_EQ(PatternRows[9], 20) << c.What;
    EXPECT_EQ(DrumPatternRows[9], 12) << c.What;
    EXPECT_EQ(PatternCellAt(PatternData[9], 1, 1)->Note, 9) << c.What;
  }
}

// ---- Instrument files ---------------------------------------------------------------------------------

void BuildInstrument(int i) {
  InstrumentNames[i] = "Strings";
  Instruments[i].Fadeout = 300;
  Instruments[i].NoteMap[10] = 2;
  // These are the last two of the record's 140 bytes. The FT2 form stores only 138, so they tell
  // whether the tail was written or left alone.
  Instruments[i].SynthSpare[14] = 0x5A;
  Instruments[i].SynthSpare[15] = 0xA5;
  Instruments[i].SampleCount = 3;
  // The first two entries share pool sample 5. The file holds a copy of the sample for each entry,
  // and loading turns the shared sample into two separate ones.
  InstrumentSamples[i][0] = {5, 200, -3, {1, 2, 3, 4, 5}};
  InstrumentSamples[i][1] = {5, 100, 0, {}};
  InstrumentSamples[i][2] = {9, 50, 7, {}};
  for (int e = 0; e < kEnvelopeKinds; ++e) {
    TEnvelope& env = InstrumentEnvelopes[i][e];
    env.Flags = kEnvelopeOn;
    // Every kind gets its own count and values, so mixed-up envelopes are noticed. Kind 3 has 2 +
    // 3 = 5 points, and its point 4 has the value 3 * 8 + 4 = 28.
    env.PointCount = static_cast<std::uint8_t>(2 + e);
    for (int p = 0; p < env.PointCount; ++p)
      env.Points[p] = {static_cast<std::uint16_t>(p * 10), static_cast<std::uint16_t>(e * 8 + p)};
  }
  PutPoolSample(5, {1, 2, 3, 4, 5, 6}, 1, 1, 22050);
  SampleNames[5] = "five";
  PutPoolSample(9, Words({-1, 1000}), 2, 1, 44100);
  SampleNames[9] = "nine";
  Samples[9].Flags = kSampleOnDisk;
}

TEST_F(PieceFilesTest, InstrumentFileLayout) {
  BuildInstrument(4);
  const std::vector<std::uint8_t> file = BuildInstrumentFile(4, kVQIModuleMode);
  // The header takes 42 bytes (magic 4, mode 2, name 32, length 4). The 140-byte record, four
  // 8-byte envelope heads and four 64-byte point arrays bring the entries to 470. The samples then
  // start at 470 + 24 = 494 and the data at 494 + 3 * 68 = 698, for 714 bytes in all.
  const std::size_t entries_at = 42 + 140 + 4 * 8 + 4 * 64;
  const std::size_t samples_at = entries_at + 3 * 8;
  const std::size_t data_at = samples_at + 3 * (32 + 4 + 32);
  ASSERT_EQ(file.size(), data_at + 6 + 6 + 4);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 6), Head("QI21", {0}));
  EXPECT_EQ(std::string(file.begin() + 6, file.begin() + 13), "Strings");
  EXPECT_EQ(file[13], 0);
  // The length covers the record and the envelopes: 140 + 32 + 256 = 428.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 38, file.begin() + 42), U32(428));
  EXPECT_EQ(std::memcmp(file.data() + 42, &Instruments[4], 140), 0);
  // All four heads come before the first point array. Head 1 is therefore 8 bytes into the
  // envelope block, and its points are 32 + 64 bytes into it.
  EXPECT_EQ(std::memcmp(file.data() + 42 + 140 + 8, &InstrumentEnvelopes[4][1], 8), 0);
  EXPECT_EQ(std::memcmp(file.data() + 42 + 140 + 32 + 64, InstrumentEnvelopes[4][1].Points, 64), 0);
  EXPECT_EQ(std::memcmp(file.data() + entries_at, InstrumentSamples[4].data(), 24), 0);
  EXPECT_EQ(std::string(file.begin() + samples_at, file.begin() + samples_at + 4), "five");
  // A sample takes 68 bytes here: its name in 32, the header size as a 32-bit number, and the 32
  // header bytes. The third sample, "nine", thus begins at 2 * 68 = 136.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + samples_at + 32, file.begin() + samples_at + 36),
            U32(32));
  EXPECT_EQ(std::memcmp(file.data() + samples_at + 36, &Samples[5], 32), 0);
  EXPECT_EQ(std::string(file.begin() + samples_at + 136, file.begin() + samples_at + 140), "nine");
  // The data of all samples follows the last sample header, in entry order, so the six bytes of
  // sample 5 appear twice. The words -1 and 1000 end the file as FF FF and E8 03.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + data_at, file.end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF, 0xE8, 0x03}));

  const std::vector<std::uint8_t> ft2 = BuildInstrumentFile(4, kVQIFT2Mode);
  // The record shrinks from 140 to 138 bytes, and the length field drops with it from 428 to 426.
  EXPECT_EQ(ft2.size(), file.size() - 2);
  EXPECT_EQ(std::vector<std::uint8_t>(ft2.begin() + 38, ft2.begin() + 42), U32(426));
}

TEST_F(PieceFilesTest, InstrumentLoadTakesFreePoolSamples) {
  BuildInstrument(4);
  ASSERT_TRUE(SaveInstrumentFile(File("i.vqi"), 4, kVQIModuleMode));
  // Both headers are copied before the reset, which empties the pool they are in.
  const TSampleHeader five = Samples[5];
  TSampleHeader nine = Samples[9];
  // In an empty pool the three samples land in slots 0, 1 and 2. The sample numbers 5, 5 and 9
  // stored in the entries must therefore be rewritten on loading.
  ResetModule(kResetAll);
  views.Calls.clear();
  ASSERT_TRUE(LoadInstrumentFile(File("i.vqi"), 2, kVQIModuleMode));
  EXPECT_EQ(InstrumentNames[2].View(), "Strings");
  EXPECT_TRUE(InstrumentUsed[2]);
  // The unary plus hands the check a promoted copy of the field, so byte-sized fields are printed
  // as numbers and not as characters.
  EXPECT_EQ(+Instruments[2].Fadeout, 300);
  EXPECT_EQ(+Instruments[2].SampleCount, 3);
  EXPECT_EQ(+InstrumentSamples[2][0].Sample, 0);
  EXPECT_EQ(+InstrumentSamples[2][1].Sample, 1);
  EXPECT_EQ(+InstrumentSamples[2][2].Sample, 2);
  EXPECT_EQ(+InstrumentSamples[2][0].Volume, 200);
  EXPECT_EQ(+InstrumentSamples[2][0].Settings[4], 5);
  EXPECT_EQ(std::memcmp(&Samples[0], &five, 32), 0);
  EXPECT_EQ(std::memcmp(&Samples[1], &five, 32), 0);
  nine.Flags = 0;  // the data now comes from the instrument file, not from a file on disk
  EXPECT_EQ(std::memcmp(&Samples[2], &nine, 32), 0);
  EXPECT_EQ(PoolSampleData(1), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(PoolSampleData(2), Words({-1, 1000}));
  EXPECT_EQ(SampleNames[2].View(), "nine");
  EXPECT_EQ(+InstrumentEnvelopes[2][3].PointCount, 5);
  EXPECT_EQ(+InstrumentEnvelopes[2][3].Points[4].Value, 28);
  EXPECT_EQ(views.Calls, std::vector<std::string>{"inbrtChange"});
}

TEST_F(PieceFilesTest, OlderInstrumentFilesAndFT2Mode) {
  BuildInstrument(4);
  // In FT2 mode the record ends at 42 + 138 = 180. The older form is cut from this file: heads 0
  // and 1 (16 bytes at 180), point arrays 0 and 1 (128 bytes at 212), then everything from 468,
  // where the entries start. The length field still says 426, and the load has to succeed with it.
  std::vector<std::uint8_t> file = BuildInstrumentFile(4, kVQIFT2Mode);
  // An older file: two envelopes only.
  std::vector<std::uint8_t> old(file.begin(), file.begin() + 42 + 138);
  old[0] = 'V', old[1] = 'Q', old[2] = 'I', old[3] = '2';
  Append(old, std::vector<std::uint8_t>(file.begin() + 180, file.begin() + 180 + 16));
  Append(old, std::vector<std::uint8_t>(file.begin() + 180 + 32, file.begin() + 180 + 32 + 128));
  Append(old, std::vector<std::uint8_t>(file.begin() + 180 + 32 + 256, file.end()));
  WriteBytes(File("old.vqi"), old);

  // Marks the places the older file has no data for: envelope kinds 2 and 3 and the last two
  // record bytes. They must survive, so the loader may not blank the whole instrument first.
  InstrumentEnvelopes[6][2].PointCount = 9;
  InstrumentEnvelopes[6][3].Points[0].Value = 77;
  Instruments[6].SynthSpare[14] = 1;
  Instruments[6].SynthSpare[15] = 2;
  // The argument asks for module mode, but the file was written in FT2 mode. The record size has
  // to come from the file: taking 140 bytes instead of 138 would shift everything after the record
  // by two.
  ASSERT_TRUE(LoadInstrumentFile(File("old.vqi"), 6, kVQIModuleMode));
  EXPECT_EQ(+InstrumentEnvelopes[6][0].PointCount, 2);
  EXPECT_EQ(+InstrumentEnvelopes[6][1].Points[2].Value, 10);
  EXPECT_EQ(+InstrumentEnvelopes[6][2].PointCount, 9);
  EXPECT_EQ(+InstrumentEnvelopes[6][3].Points[0].Value, 77);
  // Mode 1: a 138-byte record, its last two bytes kept.
  EXPECT_EQ(+Instruments[6].SynthSpare[14], 1);
  EXPECT_EQ(+Instruments[6].SynthSpare[15], 2);
  EXPECT_EQ(+Instruments[6].Fadeout, 300);

  // In FT2 mode nothing is read and nothing is shown.
  host.Calls.clear();
  // Both logs still hold calls from the load above, so they are emptied before being checked.
  views.Calls.clear();
  EXPECT_FALSE(LoadInstrumentFile(File("old.vqi"), 8, kVQIFT2Mode));
  EXPECT_FALSE(InstrumentUsed[8]);
  EXPECT_TRUE(host.Calls.empty());
  EXPECT_TRUE(views.Calls.empty());
}

TEST_F(PieceFilesTest, DamagedInstrumentFilesChangeNothing) {
  BuildInstrument(4);
  const std::vector<std::uint8_t> good = BuildInstrumentFile(4, kVQIModuleMode);
  // The same offset as in the layout test, 494, where the first sample's name begins.
  const std::size_t samples_at = 42 + 140 + 32 + 256 + 24;
  auto with = [&](std::size_t at, std::uint8_t value) { return WithByte(good, at, value); };
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    const char* Message;
  };
  // Byte 42 opens the record and holds the entry count, limited to 64. Byte 183 is the point count
  // of envelope 0, after its flags, limited to 16. In the first sample, offset 32 is the low byte
  // of the header size, normally 32, and 36 + 9 is the channel count in its header.
  const Case cases[] = {
      {"three bytes", {'Q', 'I', '2'}, "Read error on this file!"},
      {"wrong magic", with(0, 'X'), "The file format is not valid!"},
      {"65 entries", with(42, 65), "The file format is not valid!"},
      {"17 envelope points", with(42 + 140 + 1, 17), "The file format is not valid!"},
      {"header size 31", with(samples_at + 32, 31), "The file format is not valid!"},
      {"three channels", with(samples_at + 36 + 9, 3), "The file format is not valid!"},
      {"data cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "Read error on this file!"},
      {"cut in the record", std::vector<std::uint8_t>(good.begin(), good.begin() + 100),
       "Read error on this file!"},
  };
  // Fills slot 0, which makes slot 1 the first free one. The file cut at its end breaks off in the
  // last of three samples, so a loader that stored samples while still reading would already have
  // filled slot 1.
  PutPoolSample(0, {42}, 1, 1, 8000);
  InstrumentNames[2] = "before";
  for (const Case& c : cases) {
    host.Messages.clear();
    WriteBytes(File("bad.vqi"), c.Bytes);
    EXPECT_FALSE(LoadInstrumentFile(File("bad.vqi"), 2, kVQIModuleMode)) << c.What;
    ASSERT_EQ(host.Messages.size(), 1u) << c.What;
    EXPECT_EQ(host.Messages[0].first, c.Message) << c.What;
    EXPECT_EQ(InstrumentNames[2].View(), "before") << c.What;
    EXPECT_FALSE(InstrumentUsed[2]) << c.What;
    EXPECT_EQ(+Instruments[2].SampleCount, 0) << c.What;
    EXPECT_EQ(PoolSampleData(0), std::vector<std::uint8_t>{42}) << c.What;
    EXPECT_EQ(PoolSampleData(1), std::vector<std::uint8_t>{}) << c.What;
  }
}

// ---- Envelope files -----------------------------------------------------------------------------------

TEST_F(PieceFilesTest, AutomationEnvelopeGoldenBytes) {
  // Release hands the block over to AutomationTable. The mask has one bit for each envelope
  // number, so envelope 12 needs bit 12.
  AutomationBlock block = AutomationBlock::Allocate();
  (*block.Get())[12].PointCount = 2;
  (*block.Get())[12].Points[1] = {0x0102, 0x0304};
  AutomationTable[5][80].Envelopes = block.Release();
  AutomationTable[5][80].Mask = 1u << 12;
  views.View = {300, 10, 200};
  ASSERT_TRUE(SaveEnvelopeFile(File("a.vqe"), 5, 80, 12));
  std::vector<std::uint8_t> expected = Head("VQE2", {0});
  Append(expected, U32(2));
  // Point 0 is blank; point 1 has position 0x0102 and value 0x0304, low bytes first. The 32-bit
  // count and 64 points of four bytes make 4 + 256 = 260 bytes, and the resize fills the unused
  // points with zeros.
  Append(expected, {0, 0, 0, 0, 2, 1, 4, 3});
  expected.resize(6 + 260, 0);
  // The three view numbers close the file as two 32-bit words: 300 in the upper half of the first,
  // then 10 in the lower and 200 in the upper half of the second.
  Append(expected, U32(300u << 16));
  Append(expected, U32(10u + (200u << 16)));
  EXPECT_EQ(ReadBytes(File("a.vqe")), expected);

  // The target has no block yet, so loading allocates one. The envelope moves from number 12 to
  // 15, and the mask bit follows the new number.
  ASSERT_TRUE(LoadEnvelopeFile(File("a.vqe"), 7, 3, 15));
  ASSERT_NE(AutomationTable[7][3].Envelopes, nullptr);
  EXPECT_EQ(AutomationTable[7][3].Mask, 1u << 15);
  EXPECT_EQ(
      std::memcmp(&(*AutomationTable[7][3].Envelopes)[15], &(*AutomationTable[5][80].Envelopes)[12], 260), 0);
  // The log is not cleared after saving, so this also shows that saving makes no view call.
  EXPECT_EQ(views.Calls, std::vector<std::string>{"DrawEnvelope(1,0,0)"});
}

TEST_F(PieceFilesTest, InstrumentEnvelopeGoldenBytesAndCrossLoads) {
  TEnvelope& env = InstrumentEnvelopes[3][1];
  env = {kEnvelopeOn | kEnvelopeLoop, 3, 1, 0, 2, {0, 0, 0}, {}};
  env.Points[0] = {0, 32};
  env.Points[1] = {10, 64};
  env.Points[2] = {20, 0};
  ASSERT_TRUE(SaveEnvelopeFile(File("i.vqe"), 3, 1, kInstrumentEnvelopeNumber));
  std::vector<std::uint8_t> expected = Head("VQE2", {1});
  // Eight head bytes come first, then each point as position and value: 10 and 64 become 10 0 64
  // 0. All 16 point places are stored whatever the count, which gives 6 + 8 + 64 = 78 bytes before
  // the view words.
  Append(expected, {5, 3, 1, 0, 2, 0, 0, 0, 0, 0, 32, 0, 10, 0, 64, 0, 20, 0, 0, 0});
  expected.resize(78, 0);
  Append(expected, {0, 0, 0x40, 0x01, 0, 0, 0x40, 0});
  EXPECT_EQ(ReadBytes(File("i.vqe")), expected);

  // Into another instrument's volume envelope.
  views.Calls.clear();
  ASSERT_TRUE(LoadEnvelopeFile(File("i.vqe"), 9, 0, kInstrumentEnvelopeNumber));
  EXPECT_EQ(std::memcmp(&InstrumentEnvelopes[9][0], &env, sizeof env), 0);
  EXPECT_EQ(views.Calls, std::vector<std::string>{"ShowEnvelopeSettings(1)"});
  // Loading also refreshes the instrument's lookup table: the point at position 10 with value 64
  // appears in entry 10 as 64 * 256 = 16384.
  EXPECT_EQ(EnvelopeTables[9].Volume[10], 64 * 256);

  // Into an automation envelope: the point count and the first 16 points.
  AutomationBlock block = AutomationBlock::Allocate();
  (*block.Get())[2].PointCount = 40;
  (*block.Get())[2].Points[20] = {500, 9};
  AutomationTable[1][72].Envelopes = block.Release();
  ASSERT_TRUE(LoadEnvelopeFile(File("i.vqe"), 1, 72, 2));
  const TAutomationEnvelope& a = (*AutomationTable[1][72].Envelopes)[2];
  EXPECT_EQ(+a.PointCount, 3u);
  EXPECT_EQ(+a.Points[1].Value, 64);
  // Point 20 lies past the 16 points an instrument envelope can bring, so it stays in memory
  // although the new count of 3 no longer reaches it.
  EXPECT_EQ(+a.Points[20].Position, 500);
  EXPECT_EQ(AutomationTable[1][72].Mask, 1u << 2);

  // An automation envelope file into an instrument envelope changes nothing.
  AutomationTable[0][0].Envelopes = AutomationBlock::Allocate().Release();
  (*AutomationTable[0][0].Envelopes)[0].PointCount = 7;
  ASSERT_TRUE(SaveEnvelopeFile(File("a.vqe"), 0, 0, 0));
  const TEnvelope before = InstrumentEnvelopes[9][0];
  // The result is true although nothing is stored: the file is valid and only its kind does not
  // suit the target. Callers cannot take success as proof of a change.
  ASSERT_TRUE(LoadEnvelopeFile(File("a.vqe"), 9, 0, kInstrumentEnvelopeNumber));
  EXPECT_EQ(std::memcmp(&InstrumentEnvelopes[9][0], &before, sizeof before), 0);
}

TEST_F(PieceFilesTest, UnknownEnvelopeNumbers) {
  // Number 20 names no envelope, so saving succeeds but writes just the magic. Such a file gives a
  // read error when loaded into a real envelope, as the "no kind" case below shows.
  ASSERT_TRUE(SaveEnvelopeFile(File("n.vqe"), 0, 0, 20));
  EXPECT_EQ(ReadBytes(File("n.vqe")), (std::vector<std::uint8_t>{'V', 'Q', 'E', '2'}));
  InstrumentEnvelopes[1][0].Points[0].Value = 1;
  ASSERT_TRUE(SaveEnvelopeFile(File("i.vqe"), 1, 0, kInstrumentEnvelopeNumber));
  views.Calls.clear();
  // A valid file with a target number that does not exist also counts as success, but no block is
  // allocated and no view is told.
  EXPECT_TRUE(LoadEnvelopeFile(File("i.vqe"), 0, 0, 20));
  EXPECT_EQ(AutomationTable[0][0].Envelopes, nullptr);
  EXPECT_TRUE(views.Calls.empty());
}

TEST_F(PieceFilesTest, DamagedEnvelopeFilesAreRefused) {
  ASSERT_TRUE(SaveEnvelopeFile(File("i.vqe"), 1, 0, kInstrumentEnvelopeNumber));
  std::vector<std::uint8_t> many_points = ReadBytes(File("i.vqe"));
  // Offset 6 holds the envelope flags and offset 7 the point count, whose limit is 16.
  many_points[7] = 17;
  AutomationTable[0][0].Envelopes = AutomationBlock::Allocate().Release();
  ASSERT_TRUE(SaveEnvelopeFile(File("a.vqe"), 0, 0, 0));
  std::vector<std::uint8_t> automation = ReadBytes(File("a.vqe"));
  std::vector<std::uint8_t> too_many = automation;
  // In an automation file offset 6 is the low byte of the 32-bit count, so this makes 65 points
  // where 64 is the limit.
  too_many[6] = 65;
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    int Envelope;
    const char* Message;
  };
  const Case cases[] = {
      {"three bytes", {'V', 'Q', 'E'}, 0, "Read error on this file!"},
      {"wrong magic", {'V', 'Q', 'E', '3', 0, 0}, 0, "The file format is not valid!"},
      {"no kind", {'V', 'Q', 'E', '2'}, 0, "Read error on this file!"},
      {"17 instrument points", many_points, kInstrumentEnvelopeNumber, "The file format is not valid!"},
      {"65 automation points", too_many, 1, "The file format is not valid!"},
      {"cut automation envelope", std::vector<std::uint8_t>(automation.begin(), automation.begin() + 100), 1,
       "Read error on this file!"},
  };
  for (const Case& c : cases) {
    host.Messages.clear();
    WriteBytes(File("bad.vqe"), c.Bytes);
    EXPECT_FALSE(LoadEnvelopeFile(File("bad.vqe"), 4, 2, c.Envelope)) << c.What;
    ASSERT_EQ(host.Messages.size(), 1u) << c.What;
    EXPECT_EQ(host.Messages[0].first, c.Message) << c.What;
    // A refused file must not leave even a blank block behind, so the file has to be checked
    // before anything is allocated in the table.
    EXPECT_EQ(AutomationTable[4][2].Envelopes, nullptr) << c.What;
    EXPECT_EQ(+InstrumentEnvelopes[4][2].PointCount, 0) << c.What;
  }
}

TEST_F(PieceFilesTest, WritersReportFailures) {
  // The folder "missing" is never created, so opening the file fails in all three writers. Each
  // must return false and show one message.
  const auto missing = folder.Path() / "missing" / "x";
  EXPECT_FALSE(SavePatternFile(missing, 0, 0, kModulePatternKind));
  EXPECT_FALSE(SaveInstrumentFile(missing, 1, kVQIModuleMode));
  EXPECT_FALSE(SaveEnvelopeFile(missing, 1, 0, kInstrumentEnvelopeNumber));
  EXPECT_EQ(host.Messages.size(), 3u);
  for (const auto& [text, icon] : host.Messages) EXPECT_EQ(text, "Write error on this file!");
}

}  // namespace
}  // namespace sorv::testing
