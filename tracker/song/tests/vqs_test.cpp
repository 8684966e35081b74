// The native sample file: its bytes, the header conversions between the two modes, previews and refusals.
#include <gtest/gtest.h>

#include <vector>

#include "tracker/song/formats/vqs.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/tests/sample_file_fixture.h"

namespace sorv::testing {
namespace {

using VqsTest = SampleFileFixture;

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Least significant byte first, so 22050 (0x5622) becomes 22 56 00 00 in the expected bytes.
std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Fixed-width text field: zeros fill the rest up to width, and a text longer than width would be
// cut by the resize.
std::vector<std::uint8_t> Padded(std::string_view text, std::size_t width) {
  std::vector<std::uint8_t> out(text.begin(), text.end());
  out.resize(width, 0);
  return out;
}

// Spells out the module-mode layout. Magic, kind byte and a zero take offsets 0 to 5, the name 6
// to 37, the header size 38 to 41, the 32-byte header 42 to 73, and the coded data follows. The
// malformed-file test below patches bytes at these same offsets. In the data each byte is the
// difference from the one before, modulo 256: 1, 3, 0xFE, 0x10 become 1, 2, 0xFB, 0x12.
TEST_F(VqsTest, ModuleModeGoldenBytes) {
  PutPoolSample(4, {1, 3, 0xFE, 0x10}, 1, 1, 22050);
  Samples[4].Volume = 0x4000;
  Samples[4].Panning = -3;
  Samples[4].BaseNote = 50;
  Samples[4].LoopType = 1;
  Samples[4].LoopStart = 1;
  Samples[4].LoopEnd = 3;
  Samples[4].SamplesPerBeat = 0x1234;
  Samples[4].Flags = kSampleNoInterpolation;
  SampleNames[4] = "Snare";
  const std::vector<std::uint8_t> expected = Concat({
      {'V', 'Q', 'S', '2', 0, 0},
      Padded("Snare", 32),
      Le32(32),
      Le32(4),
      Le32(22050),
      {1, 1, kSampleNoInterpolation, 1},
      Le32(1),
      Le32(3),
      {0x00, 0x40, 0xFD, 50},
      {0x34, 0x12},
      Le32(4),
      {1, 0},
      {1, 2, 0xFB, 0x12},  // delta code
  });
  ASSERT_EQ(BuildVQSFile(0, 4, false), expected);

  ASSERT_TRUE(SaveSampleFile(File("snare.vqs"), 0, 4, false));
  EXPECT_EQ(ReadBytes(File("snare.vqs")), expected);
  // The target gets a flag different from the saved one, so the header comparison below can tell
  // which of the two survives the load.
  Samples[9].Flags = kSampleSynchronised;
  ASSERT_TRUE(LoadSampleFile(File("snare.vqs"), 0, 9, 0, false));
  EXPECT_EQ(PoolSampleData(9), (std::vector<std::uint8_t>{1, 3, 0xFE, 0x10}));
  TSampleHeader want = Samples[4];
  want.Flags = kSampleSynchronised;  // the flags stay those of the target
  // Compares all bytes of the header at once, so a field that the load forgets shows up even
  // without its own check.
  EXPECT_EQ(std::memcmp(&Samples[9], &want, sizeof want), 0);
  EXPECT_EQ(SampleNames[9].View(), "Snare");
  EXPECT_NE(SampleFileTimes[9], 0);
}

// The FT2 header is 28 bytes instead of 32 and keeps the rate in 16 bits: 8363 is 0x20AB, stored
// as AB 20. Negative fields are two's complement bytes, so fine tune -5 is 0xFB and relative note
// -12 is 0xF4.
TEST_F(VqsTest, FT2ModeGoldenBytesAndStereoBlocks) {
  PutXMSample(2, 5, Words({10, 20, 30, 40}), 2, 2, 8363);
  TXMSampleHeader& h = XMSamples[2][5];
  h.Volume = 64;
  h.FineTune = -5;
  h.Panning = 128;
  h.RelativeNote = -12;
  XMSampleNames[2][5] = "Pad";
  // The coded stereo data comes from PackSampleData, so the comparison pins the header fields and
  // where the data sits, while the coding itself is taken from that function.
  const std::vector<std::uint8_t> coded = PackSampleData(Words({10, 20, 30, 40}), 2, 2);
  const std::vector<std::uint8_t> expected = Concat({
      {'V', 'Q', 'S', '2', 1, 0},
      Padded("Pad", 32),
      Le32(28),
      Le32(8),
      Le32(0),
      Le32(0),
      {64, 0xFB, 0, 128, 0xF4, 0},
      {0xAB, 0x20},
      Le32(2),
      {2, 2, 4, 0},
      coded,
  });
  ASSERT_EQ(BuildVQSFile(2, 5, true), expected);
  WriteBytes(File("pad.vqs"), expected);

  // Into FT2 mode: byte for byte.
  ASSERT_TRUE(LoadSampleFile(File("pad.vqs"), 7, 0, 0, true));
  EXPECT_EQ(std::memcmp(&XMSamples[7][0], &h, sizeof h), 0);
  EXPECT_EQ(XMSampleBytes(7, 0), Words({10, 20, 30, 40}));

  // Into module mode: volume 64 gives 32768, relative note -12 base note 61, panning 128 gives 0.
  ASSERT_TRUE(LoadSampleFile(File("pad.vqs"), 0, 3, 0, false));
  const TSampleHeader& p = Samples[3];
  // The unary plus makes a temporary of the field: EXPECT_EQ then binds no reference to the header
  // member, and byte-sized values print as numbers instead of characters.
  EXPECT_EQ(+p.Volume, 32768);
  EXPECT_EQ(+p.BaseNote, 61);
  EXPECT_EQ(+p.Panning, 0);
  EXPECT_EQ(+p.Rate, 8363u);
  EXPECT_EQ(+p.SamplesPerBeat, 21168);
  EXPECT_EQ(+p.Frames, 2u);
  EXPECT_EQ(+p.BytesPerFrame, 4);
  EXPECT_EQ(PoolSampleData(3), Words({10, 20, 30, 40}));
  EXPECT_EQ(SampleNames[3].View(), "Pad");
}

// Going to FT2 mode adds 128 to the panning, so -127 gives 1 and 127 gives 255. The exception is
// -128, which gives the centre value 128 and not 0. The note conversion is 49 minus the base note,
// here 49 - 37 = 12.
TEST_F(VqsTest, ModuleHeaderIntoFT2Mode) {
  struct Case {
    std::int8_t Panning;
    std::uint8_t Want;
  };
  for (const Case c : {Case{-128, 128}, Case{0, 128}, Case{-127, 1}, Case{127, 255}}) {
    // A rate of 70000 does not fit the 16-bit FT2 field; only the low 16 bits remain, 70000 -
    // 65536 = 4464.
    PutPoolSample(1, {1, 2}, 1, 1, 70000);
    Samples[1].Panning = c.Panning;
    Samples[1].Volume = 32768;
    Samples[1].BaseNote = 37;
    SampleNames[1] = "a name longer than twenty-two characters";
    ASSERT_TRUE(SaveSampleFile(File("m.vqs"), 0, 1, false));
    // A stale fine tune in the target: the module header has none to offer, so the load has to
    // write 0 over it.
    XMSamples[1][0].FineTune = 9;
    ASSERT_TRUE(LoadSampleFile(File("m.vqs"), 1, 0, 0, true));
    const TXMSampleHeader& x = XMSamples[1][0];
    EXPECT_EQ(+x.Panning, c.Want) << int{c.Panning};
    EXPECT_EQ(+x.Volume, 64);
    EXPECT_EQ(+x.FineTune, 0);
    EXPECT_EQ(+x.RelativeNote, 12);
    EXPECT_EQ(+x.Rate, 70000 & 0xFFFF);
    // FT2 sample names keep 22 characters, so the longer name ends in the middle of a word.
    EXPECT_EQ(XMSampleNames[1][0].View(), "a name longer than twe");
  }
}

// Plain subtraction would give 0 - 128 = -128, the value that the FT2 conversion above turns into
// centre. Stopping at -127 keeps a hard left sample on the left.
TEST_F(VqsTest, FT2PanningZeroGivesModulePanningMinus127) {
  PutXMSample(1, 0, {1, 2}, 1, 1, 8000);
  XMSamples[1][0].Panning = 0;
  ASSERT_TRUE(SaveSampleFile(File("p.vqs"), 1, 0, true));
  ASSERT_TRUE(LoadSampleFile(File("p.vqs"), 0, 0, 0, false));
  EXPECT_EQ(+Samples[0].Panning, -127);
}

TEST_F(VqsTest, PreviewOfStereoReadsTheStartOfBothChannelBlocks) {
  std::vector<std::uint8_t> data(40000);
  // Builds 10000 frames of 16-bit stereo, low byte first. The first channel climbs by 3 per frame
  // and the second falls by 1, so a value taken from the wrong channel or frame does not match.
  for (std::size_t i = 0; i < data.size(); i += 2) {
    const int frame = static_cast<int>(i / 4);
    const int v = (i / 2) % 2 == 0 ? frame * 3 : -frame;
    data[i] = static_cast<std::uint8_t>(v);
    data[i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  PutPoolSample(0, data, 2, 2, 44100);
  SampleNames[0] = "stereo";
  ASSERT_TRUE(SaveSampleFile(File("s.vqs"), 0, 0, false));
  SampleNames[1] = "keep";
  SampleFileTimes[1] = 0;
  // The fourth argument limits how many bytes are loaded; the other tests pass 0 and get the whole
  // sample. With 4 bytes per frame, 1000 bytes are 250 frames, to be taken from the start of each
  // channel. A preview leaves the target's name alone but still sets its file time.
  ASSERT_TRUE(LoadSampleFile(File("s.vqs"), 0, 1, 1000, false));
  EXPECT_EQ(+Samples[1].Length, 1000u);
  EXPECT_EQ(+Samples[1].Frames, 250u);
  EXPECT_EQ(PoolSampleData(1), std::vector<std::uint8_t>(data.begin(), data.begin() + 1000));
  EXPECT_EQ(SampleNames[1].View(), "keep");
  EXPECT_NE(SampleFileTimes[1], 0);
}

// The stored name is empty, so the load falls back to the file name and changes its case from
// BELL.VQS to Bell.vqs. The old name "x" must not stay.
TEST_F(VqsTest, EmptyNameTakesTheFileName) {
  PutPoolSample(0, {1}, 1, 1, 8000);
  ASSERT_TRUE(SaveSampleFile(File("BELL.VQS"), 0, 0, false));
  SampleNames[2] = "x";
  ASSERT_TRUE(LoadSampleFile(File("BELL.VQS"), 0, 2, 0, false));
  EXPECT_EQ(SampleNames[2].View(), "Bell.vqs");
}

// The header claims 500 bytes but no data block was put in. The image must then end right after
// the 32-byte header, and loading it must leave a target that had data with zero length and
// frames.
TEST_F(VqsTest, SampleWithoutDataIsStoredEmpty) {
  Samples[0].Length = 500;
  Samples[0].BytesPerSample = 1;
  Samples[0].Channels = 1;
  Samples[0].BytesPerFrame = 1;
  Samples[0].Frames = 500;
  const std::optional<std::vector<std::uint8_t>> image = BuildVQSFile(0, 0, false);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), kVQSHeaderOffset + 32);
  PutPoolSample(1, {9, 9}, 1, 1, 8000);
  WriteBytes(File("e.vqs"), *image);
  ASSERT_TRUE(LoadSampleFile(File("e.vqs"), 0, 1, 0, false));
  EXPECT_EQ(+Samples[1].Length, 0u);
  EXPECT_EQ(+Samples[1].Frames, 0u);
}

TEST_F(VqsTest, MalformedFilesAreRefusedAndTheSampleKept) {
  PutPoolSample(0, Words({1, 2, 3, 4}), 2, 2, 44100);
  SampleNames[0] = "source";
  std::vector<std::uint8_t> good = *BuildVQSFile(0, 0, false);
  // Each call returns an image with a single byte changed, so a refusal can be traced to that one
  // field.
  auto with = [&](std::size_t at, std::uint8_t value) { return WithByte(good, at, value); };
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Bytes;
    const char* Message;
  };
  // A file that ends too early gives the read error, even when it is too short for the magic;
  // impossible header values give the format error. Inside the header at 42, offset 8 is the
  // sample width, 9 the channel count and 26 the frame count. The good image has 2 frames of 4
  // bytes, so 200 frames cannot fit its 8 bytes of data.
  const Case cases[] = {
      {"three bytes", {'V', 'Q', 'S'}, "Read error on this file!"},
      {"wrong magic", with(3, '3'), "The file format is not valid!"},
      {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 50),
       "Read error on this file!"},
      {"cut in the data", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
       "Read error on this file!"},
      {"unknown kind", with(4, 2), "The file format is not valid!"},
      {"header size 33", with(38, 33), "The file format is not valid!"},
      {"kind and size differ", with(38, 28), "The file format is not valid!"},
      {"three channels", with(42 + 9, 3), "The file format is not valid!"},
      {"frames beyond the length", with(42 + 26, 200), "The file format is not valid!"},
      {"width 3", with(42 + 8, 3), "The file format is not valid!"},
  };
  PutPoolSample(5, {7, 7, 7}, 1, 1, 1000);
  SampleNames[5] = "kept";
  // Header, data and name are compared after each refusal, so a load that changes the target
  // before it has checked the file would fail here.
  const TSampleHeader before = Samples[5];
  for (const Case& c : cases) {
    // Cleared for each case, so the size check proves exactly one message per refused file.
    host.Messages.clear();
    WriteBytes(File("bad.vqs"), c.Bytes);
    EXPECT_FALSE(LoadSampleFile(File("bad.vqs"), 0, 5, 0, false)) << c.What;
    ASSERT_EQ(host.Messages.size(), 1u) << c.What;
    EXPECT_EQ(host.Messages[0].first, c.Message) << c.What;
    EXPECT_EQ(std::memcmp(&Samples[5], &before, sizeof before), 0) << c.What;
    EXPECT_EQ(PoolSampleData(5), (std::vector<std::uint8_t>{7, 7, 7})) << c.What;
    EXPECT_EQ(SampleNames[5].View(), "kept") << c.What;
  }
  // The magic compares without letter case.
  WriteBytes(File("lower.vqs"), with(0, 'v'));
  EXPECT_TRUE(LoadSampleFile(File("lower.vqs"), 0, 5, 0, false));
}

// The parent folder does not exist, so the file cannot be created; the save must return false and
// also tell the user.
TEST_F(VqsTest, WriteFailureIsReported) {
  PutPoolSample(0, {1, 2}, 1, 1, 8000);
  EXPECT_FALSE(SaveSampleFile(folder.Path() / "no-such-folder" / "x.vqs", 0, 0, false));
  EXPECT_TRUE(host.HasMessage("Write error on this file!"));
}

}  // namespace
}  // namespace sorv::testing
