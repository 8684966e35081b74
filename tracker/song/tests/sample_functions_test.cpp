// The built-in sample functions: their computations on small samples, the questions they ask, and the table
// through which the sample-process menu reaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tracker/song/sample_functions.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/tests/sample_file_fixture.h"

namespace sorv::testing {
namespace {

class SampleFunctionsTest : public SampleFileFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it creates the fresh song; the current instrument and
    // sample chosen afterwards are what the functions work on.
    SampleFileFixture::SetUp();
    InitSampleProcesses();
    CurInstrument = 1;
    CurSample = 0;
  }
  // Runs entry `index` on pool sample 0 over the given selection.
  void Apply(int index, std::uint32_t start = 0, std::uint32_t end = 0) {
    // With both bounds at 0 the whole sample is processed. In FT2 mode the same call works on the
    // current sample of the current instrument.
    RunSampleProcess(index, start, end);
  }
};

std::vector<int> Values16(const std::vector<std::uint8_t>& bytes) {
  std::vector<int> out;
  // An odd last byte is dropped. The cast to 16 bits restores the sign: 00 C0 becomes -16384 and
  // not 49152.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  return out;
}

// Does the same as Words, but takes a vector, so the tests can pass values they build in loops or
// keep in tables.
std::vector<std::uint8_t> Bytes16(const std::vector<int>& values) {
  std::vector<std::uint8_t> out;
  for (int v : values) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

TEST_F(SampleFunctionsTest, Normalize) {
  struct Case {
    const char* What;
    std::vector<int> In;
    std::uint32_t Start, End;
    std::vector<int> Out;
  };
  // The gain is 32767 / peak with rounding: for peak 16384, 100 becomes 199.99 and so 200. In the
  // selection case the peak is 4000, taken from frames 1 and 2 alone, so 2000 becomes 16383.5 and
  // is stored as 16384, while the 8000 outside neither counts nor changes.
  const Case cases[] = {
      {"peak 16384 doubles", {16384, -8192, 100, 0}, 0, 0, {32767, -16384, 200, 0}},
      {"holding -32768 stays", {-32768, 100, 5, 0}, 0, 0, {-32768, 100, 5, 0}},
      {"selection, end included", {1000, 2000, 4000, 8000}, 1, 2, {1000, 16384, 32767, 8000}},
      {"silence stays", {0, 0, 0}, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    PutPoolSample(0, Bytes16(c.In), 2, 1, 44100);
    Apply(kNormalizeProcess, c.Start, c.End);
    EXPECT_EQ(Values16(PoolSampleData(0)), c.Out) << c.What;
  }
  PutPoolSample(0, {64, 0xE0, 0}, 1, 1, 8000);  // 64, -32: 8-bit peak 64 scales by 127/64
  Apply(kNormalizeProcess);
  // -32 x 127 / 64 is -63.5, stored as -64, which is 0xC0.
  EXPECT_EQ(PoolSampleData(0), (std::vector<std::uint8_t>{127, 0xC0, 0}));
}

TEST_F(SampleFunctionsTest, ReverseSwapsWholeFramesOfTheSelection) {
  std::vector<std::uint8_t> mono(30);
  for (int i = 0; i < 30; ++i) mono[i] = static_cast<std::uint8_t>(i);
  PutPoolSample(0, mono, 1, 1, 8000);
  // Here the end is excluded, unlike in Normalize: bytes 10 to 19 are swapped and byte 20 stays.
  Apply(kReverseProcess, 10, 20);
  const std::vector<std::uint8_t> got = PoolSampleData(0);
  EXPECT_EQ(got[10], 19);
  EXPECT_EQ(got[11], 18);
  EXPECT_EQ(got[19], 10);
  EXPECT_EQ(got[9], 9);
  EXPECT_EQ(got[20], 20);

  // The two channels have opposite signs, so a reversal by single values instead of frames would
  // swap left and right and be noticed.
  PutPoolSample(0, Bytes16({1, -1, 2, -2, 3, -3}), 2, 2, 8000);
  Apply(kReverseProcess);
  EXPECT_EQ(Values16(PoolSampleData(0)), (std::vector<int>{3, -3, 2, -2, 1, -1}));
  Apply(kReverseProcess, 1, 2);  // one frame stays as it is
  EXPECT_EQ(Values16(PoolSampleData(0)), (std::vector<int>{3, -3, 2, -2, 1, -1}));
}

TEST_F(SampleFunctionsTest, Fades) {
  // With 100 frames the gain at frame i is (101 - i) / 101. The value 10100 is 100 x 101, which
  // makes the results exact: 100 x 51 = 5100 at frame 50.
  PutPoolSample(0, Bytes16(std::vector<int>(100, 10100)), 2, 1, 8000);
  Apply(kFadeOutProcess);
  std::vector<int> v = Values16(PoolSampleData(0));
  EXPECT_EQ(v[0], 10100);
  EXPECT_EQ(v[99], 200);  // 10100 x 2/101
  EXPECT_EQ(v[50], 5100);

  // Three stereo frames, so both values of a frame share one gain and the last frame does not
  // reach full volume.
  PutPoolSample(0, Bytes16({1000, -1000, 1000, -1000, 1000, -1000}), 2, 2, 8000);
  Apply(kFadeInProcess);
  v = Values16(PoolSampleData(0));
  EXPECT_EQ(v, (std::vector<int>{0, 0, 250, -250, 500, -500}));  // n = 4: gains 0, 1/4, 2/4
}

TEST_F(SampleFunctionsTest, ResampleRatesAndLoops) {
  struct Case {
    const char* What;
    std::uint32_t Rate;
    std::optional<std::string> Answer;
    bool FT2;
    std::uint32_t NewRate;  // 0: nothing happens
  };
  // The answer is limited to at least 5000, at most 96000 in module mode or 65535 in FT2 mode,
  // where the rate has 16 bits, and at most 16 times the old rate: 4000 x 16 = 64000. Spaces
  // around the number are accepted.
  const Case cases[] = {
      {"halving", 44100, "22050", false, 22050},
      {"below 5000", 44100, "1000", false, 5000},
      {"module bound", 44100, "200000", false, 96000},
      {"FT2 bound", 44100, "70000", true, 65535},
      {"at most 16 times", 4000, "96000", false, 64000},
      {"not a number keeps the rate", 44100, "fast", false, 0},
      {"cancelled", 44100, std::nullopt, false, 0},
      {"the same rate", 22050, " 22050 ", false, 0},
  };
  for (const Case& c : cases) {
    FT2Mode = c.FT2;
    std::vector<std::uint8_t> data(2000, 3);
    if (c.FT2) {
      // Instrument 1, sample 0 must match the current instrument and sample set in SetUp, or the
      // function would work on another slot.
      PutXMSample(1, 0, data, 2, 1, static_cast<std::uint16_t>(c.Rate));
      XMSamples[1][0].LoopStart = 100;
      XMSamples[1][0].LoopEnd = 800;
    } else {
      PutPoolSample(0, data, 2, 1, c.Rate);
      Samples[0].LoopStart = 100;
      Samples[0].LoopEnd = 800;
    }
    views.InputAnswer = c.Answer;
    views.Questions.clear();
    Apply(kResampleProcess);
    // The question is asked exactly once even if the answer then changes nothing, and it offers
    // the present rate as its preset.
    ASSERT_EQ(views.Questions.size(), 1u) << c.What;
    EXPECT_EQ(views.Questions[0], "Resample|Enter the new frequency:|" + std::to_string(c.Rate)) << c.What;
    const SampleShape s = StageSample(1, 0, c.FT2)->Shape();
    if (c.NewRate == 0) {
      EXPECT_EQ(s.Rate, c.Rate) << c.What;
      EXPECT_EQ(s.Frames, 1000u) << c.What;
      continue;
    }
    // The ratio of old to new rate scales everything: 44100 to 22050 gives 2, so 1000 frames
    // become 500 + 1 and the loop 100 to 800 becomes 50 to 400.
    const double q = static_cast<double>(c.Rate) / c.NewRate;
    EXPECT_EQ(s.Rate, c.NewRate) << c.What;
    EXPECT_EQ(s.Frames, static_cast<std::uint32_t>(std::llround(1000 / q)) + 1) << c.What;
    EXPECT_EQ(s.Length, s.Frames * 2) << c.What;
    EXPECT_EQ(s.LoopStart, static_cast<std::uint32_t>(std::llround(100 / q))) << c.What;
    EXPECT_EQ(s.LoopEnd, static_cast<std::uint32_t>(std::llround(800 / q))) << c.What;
  }
  FT2Mode = false;
  EXPECT_EQ(+Samples[0].Frames, 1000u);  // the last case left the module sample at its 1000 frames
}

TEST_F(SampleFunctionsTest, ResampleValues) {
  // Upsampling interpolates linearly between neighbours.
  PutPoolSample(0, Bytes16({0, 1000, 2000, 3000}), 2, 1, 11025);
  views.InputAnswer = "22050";
  Apply(kResampleProcess);
  // Four frames at double rate give 8 + 1 = 9. Past the last source frame the interpolation runs
  // towards silence, hence 1500 and then 0 after the 3000.
  EXPECT_EQ(Values16(PoolSampleData(0)), (std::vector<int>{0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0}));
  // Downsampling averages: a constant stays constant, stereo channels apart.
  std::vector<int> stereo;
  for (int i = 0; i < 8; ++i) stereo.insert(stereo.end(), {1200, -600});
  PutPoolSample(0, Bytes16(stereo), 2, 2, 44100);
  views.InputAnswer = "22050";
  Apply(kResampleProcess);
  const std::vector<int> v = Values16(PoolSampleData(0));
  // 8 frames at half rate give 4 + 1 = 5 frames, or 10 values. The loop below checks the first
  // four and leaves out the extra one at the end.
  ASSERT_EQ(v.size(), 10u);
  for (std::size_t f = 0; f < 4; ++f) {
    EXPECT_EQ(v[2 * f], 1200) << f;
    EXPECT_EQ(v[2 * f + 1], -600) << f;
  }
}

TEST_F(SampleFunctionsTest, DelayMovesOneChannel) {
  std::vector<int> values;
  // Each frame holds its own number plus 1, positive on the left and negative on the right, so a
  // value tells which frame and channel it came from and is not mistaken for inserted silence.
  for (int f = 0; f < 1000; ++f) values.insert(values.end(), {f + 1, -(f + 1)});
  struct Case {
    const char* What;
    std::optional<DelayAnswer> Answer;
    std::uint32_t Frames;
  };
  const Case cases[] = {
      {"right by 441", DelayAnswer{"441", true}, 1441},
      {"left by 10", DelayAnswer{"10", false}, 1010},
      {"at most 44100", DelayAnswer{"50000", false}, 1000 + 44100},
      {"not a number", DelayAnswer{"x", false}, 1000},
      {"zero", DelayAnswer{"0", true}, 1000},
      {"cancelled", std::nullopt, 1000},
  };
  for (const Case& c : cases) {
    PutPoolSample(0, Bytes16(values), 2, 2, 44100);
    views.DelayReply = c.Answer;
    views.Questions.clear();
    Apply(kDelayProcess);
    EXPECT_EQ(views.Questions, std::vector<std::string>{"Delay"}) << c.What;
    EXPECT_EQ(+Samples[0].Frames, c.Frames) << c.What;
    EXPECT_EQ(+Samples[0].Length, c.Frames * 4) << c.What;
    if (c.Frames == 1000) continue;
    const std::vector<int> v = Values16(PoolSampleData(0));
    const std::size_t n = c.Frames - 1000;
    // The moved channel gets n silent frames at the front and the kept one n at the end. With the
    // left moved by 10, left frame 10 holds 1, the old first value, and right frame 1009 is 0.
    const std::size_t moved = c.Answer->RightChannel ? 1 : 0;
    const std::size_t kept = 1 - moved;
    // Checks the edges: the first frame, the last silent and first sounding frame of the moved
    // channel, the last original frame and the last new one.
    for (std::size_t f : {std::size_t{0}, n - 1, n, std::size_t{999}, std::size_t{c.Frames - 1}}) {
      const int original_kept = f < 1000 ? values[2 * f + kept] : 0;
      const int original_moved = f >= n ? values[2 * (f - n) + moved] : 0;
      EXPECT_EQ(v[2 * f + kept], original_kept) << c.What << " frame " << f;
      EXPECT_EQ(v[2 * f + moved], original_moved) << c.What << " frame " << f;
    }
  }
}

TEST_F(SampleFunctionsTest, QuestionsInFrench) {
  Language = kLanguageFrench;
  PutPoolSample(0, Bytes16({1, 2, 3, 4}), 2, 2, 44100);
  // No answers are set, so both dialogs count as cancelled and just their texts are recorded.
  Apply(kResampleProcess);
  Apply(kDelayProcess);
  EXPECT_EQ(views.Questions,
            (std::vector<std::string>{"Rééchantilloner|Entrez la nouvelle fréquence :|44100", "Délai"}));
}

TEST_F(SampleFunctionsTest, MenuTableAndEmptySamples) {
  for (int i = 0; i < kBuiltInSampleProcesses; ++i) EXPECT_TRUE(SampleProcessOffered(i, 2)) << i;
  // The delay needs two channels to shift against each other, so it is the one built-in entry that
  // is not offered for mono.
  for (int i = 0; i < kDelayProcess; ++i) EXPECT_TRUE(SampleProcessOffered(i, 1)) << i;
  EXPECT_FALSE(SampleProcessOffered(kDelayProcess, 1));
  EXPECT_FALSE(SampleProcessOffered(kBuiltInSampleProcesses, 2));
  EXPECT_FALSE(SampleProcessOffered(-1, 2));
  // Empty data or no data block: nothing happens, nothing is asked.
  for (int i = 0; i < kBuiltInSampleProcesses; ++i) Apply(i);
  // The loop above ran before any sample was put in, so slot 0 has no data block. The functions
  // must notice this before asking anything.
  EXPECT_TRUE(views.Questions.empty());
  EXPECT_EQ(SampleData[0], nullptr);
  // In FT2 mode the current instrument's sample is the one worked on.
  FT2Mode = true;
  CurInstrument = 3;
  CurSample = 2;
  PutXMSample(3, 2, {1, 2, 3}, 1, 1, 8000);
  Apply(kReverseProcess);
  EXPECT_EQ(XMSampleBytes(3, 2), (std::vector<std::uint8_t>{3, 2, 1}));
  FT2Mode = false;
}

TEST(DoubleToFixed32, Values) {
  // The upper 32 bits are the whole part and the lower 32 the fraction: 19.75 has 19 above and
  // 0.75 x 2^32 = 0xC0000000 below. The fraction is cut off and not rounded, since 2/3 would
  // otherwise end in AB. Negative values give 0.
  const std::pair<double, std::uint64_t> cases[] = {
      {0.0, 0},
      {1.0, std::uint64_t{1} << 32},
      {0.0625, std::uint64_t{1} << 28},
      {0.5, std::uint64_t{1} << 31},
      {1.5, std::uint64_t{3} << 31},
      {19.75, (std::uint64_t{19} << 32) | 0xC0000000u},
      {2.0 / 3.0, 0xAAAAAAAAu},
      {-1.0, 0},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(DoubleToFixed32(x), want) << x;
}

}  // namespace
}  // namespace sorv::testing
