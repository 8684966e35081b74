/*
 * Checks the conversions between the interleaved 32-bit integer bus and separate left and right
 * float buffers, plus some helpers on float buffers. ToFloat and ToInt set the global UseSSE
 * before calling the routine, so a test picks the path by argument and can compare both. They
 * return buffers longer than the count and filled with sentinels, which turns a write past the end
 * into a failed comparison. The conversion scales are powers of two, so results are compared
 * exactly.
 */
#include "tracker/engine/sample_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sorv {
namespace {

// Out of reach of real results: full-range integers scaled by 1/4194304 stay within 512 either
// way.
constexpr float kSentinel = -12345.0f;
constexpr std::int32_t kIntSentinel = 0x5A5A5A5A;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class ConversionPaths : public ::testing::Test {
 protected:
  // The helpers leave UseSSE at the path they ran last, which would otherwise carry over into the
  // next test of the process.
  ~ConversionPaths() override { UseSSE = true; }
};

std::vector<std::int32_t> RandomBus(std::size_t frames, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
  std::vector<std::int32_t> bus(2 * frames);
  for (auto& v : bus) v = any(gen);
  return bus;
}

struct FloatPair {
  std::vector<float> left, right;
};

// Converts into buffers one frame longer than asked, so that a write past the count shows up.
FloatPair ToFloat(bool sse, const std::vector<std::int32_t>& bus, std::size_t frames, float scale) {
  UseSSE = sse;
  FloatPair out{std::vector<float>(frames + 1, kSentinel), std::vector<float>(frames + 1, kSentinel)};
  IntToFloatStereo(out.left, out.right, bus, scale, frames);
  return out;
}

std::vector<std::int32_t> ToInt(bool sse, const std::vector<float>& left, const std::vector<float>& right,
                                std::size_t frames, float scale) {
  UseSSE = sse;
  std::vector<std::int32_t> bus(2 * frames + 2, kIntSentinel);
  FloatToIntStereo(bus, left, right, scale, frames);
  return bus;
}

TEST_F(ConversionPaths, IntToFloatGivesTheSameValuesOnBothPathsForEveryFrameCount) {
  for (std::size_t frames : {1u, 2u, 3u, 7u, 8u, 33u}) {
    SCOPED_TRACE(frames);
    // Source and outputs both have room for one frame more than the count, so the count alone must
    // end the conversion.
    const auto bus = RandomBus(frames + 1, static_cast<unsigned>(frames));
    // 1/4194304 is 2 to the power -22, so scaling adds no rounding and equals the division below.
    // Rounding happens only where an integer needs more than a float's 24 bits, and both paths
    // must do it alike.
    const FloatPair sse = ToFloat(true, bus, frames, 1.0f / 4194304.0f);
    const FloatPair fpu = ToFloat(false, bus, frames, 1.0f / 4194304.0f);
    for (std::size_t i = 0; i < frames; ++i) {
      EXPECT_EQ(sse.left[i], fpu.left[i]) << i;
      EXPECT_EQ(sse.right[i], fpu.right[i]) << i;
      EXPECT_EQ(fpu.left[i], static_cast<float>(bus[2 * i]) / 4194304.0f);
      EXPECT_EQ(fpu.right[i], static_cast<float>(bus[2 * i + 1]) / 4194304.0f);
    }
    EXPECT_EQ(sse.left[frames], kSentinel);
    EXPECT_EQ(sse.right[frames], kSentinel);
    EXPECT_EQ(fpu.left[frames], kSentinel);
  }
}

TEST_F(ConversionPaths, OddFrameCountsConvertEveryFrameOnceOnBothPaths) {
  // A frame converted twice or skipped would leave a sentinel or a neighbour's value.
  std::vector<std::int32_t> bus;
  // Ten frames are supplied but five converted. The channels differ in sign, so a swap shows too:
  // frame 3 is 300 and -300.
  for (int i = 0; i < 10; ++i) bus.push_back(i * 100), bus.push_back(-i * 100);
  for (bool sse : {true, false}) {
    SCOPED_TRACE(sse ? "SSE" : "FPU");
    const FloatPair f = ToFloat(sse, bus, 5, 1.0f);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(f.left[i], i * 100.0f);
      EXPECT_EQ(f.right[i], -i * 100.0f);
    }
    const auto back = ToInt(sse, f.left, f.right, 5, 1.0f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(back[i], bus[i]) << i;
    EXPECT_EQ(back[10], kIntSentinel);
    EXPECT_EQ(back[11], kIntSentinel);
  }
}

TEST_F(ConversionPaths, FloatToIntTruncatesOnTheSSEPathAndRoundsOnTheOther) {
  struct Case {
    float value;
    std::int32_t sse, fpu;
  };
  // Halves go to the even neighbour on the rounding path: 2.5 gives 2 and 3.5 gives 4, where
  // truncation gives 2 and 3. The last value is a denormal and becomes 0 either way.
  const Case cases[] = {{2.7f, 2, 3},    {-2.7f, -2, -3}, {2.5f, 2, 2}, {3.5f, 3, 4},
                        {-0.4f, 0, 0},   {0.5f, 0, 0},    {1.0f, 1, 1}, {-65536.0f, -65536, -65536},
                        {1.5e-40f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Three frames: the pair step and the odd last frame both take the value.
    const std::vector<float> v(3, c.value);
    const auto sse = ToInt(true, v, v, 3, 1.0f);
    const auto fpu = ToInt(false, v, v, 3, 1.0f);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(sse[i], c.sse) << i;
      EXPECT_EQ(fpu[i], c.fpu) << i;
    }
  }
}

TEST_F(ConversionPaths, FloatToIntSaturatesHugeValuesAndNaNTheSameWayOnBothPaths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    std::int32_t expected;
  };
  // The SSE conversion instructions by themselves return kMin for NaN and for values out of range,
  // so NaN and positive overflow need extra handling. 2147483648 is one above kMax and must clip;
  // 2147483520 is the next float below it and must pass unchanged.
  const Case cases[] = {{nan, 0},
                        {-nan, 0},
                        {inf, kMax},
                        {-inf, kMin},
                        {3.0e9f, kMax},
                        {-3.0e9f, kMin},
                        {2147483648.0f, kMax},
                        {-2147483648.0f, kMin},
                        {2147483520.0f, 2147483520}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::vector<float> v(3, c.value);
    for (bool sse : {true, false}) {
      const auto bus = ToInt(sse, v, v, 3, 1.0f);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(bus[i], c.expected) << (sse ? "SSE " : "FPU ") << i;
    }
  }
  // A plug-in's full-scale float on the master bus, scaled up, stays in range too.
  const std::vector<float> loud(2, 1000.0f);
  // 1000 x 8388608 is about 8.4e9, far above kMax, so the limit has to apply after scaling.
  EXPECT_EQ(ToInt(true, loud, loud, 2, 8388608.0f)[0], kMax);
  EXPECT_EQ(ToInt(false, loud, loud, 2, 8388608.0f)[0], kMax);
}

TEST_F(ConversionPaths, IntegralValuesSurviveTheRoundTripOnBothPaths) {
  const auto bus = RandomBus(9, 7);
  std::vector<std::int32_t> small(bus.size());
  for (std::size_t i = 0; i < bus.size(); ++i) small[i] = bus[i] >> 8;  // exact in a float
  for (bool sse : {true, false}) {
    // The two scales are exact inverses, so the floats come back as whole numbers and truncation
    // gives the same result as rounding.
    const FloatPair f = ToFloat(sse, small, 9, 1.0f / 4194304.0f);
    const auto back = ToInt(sse, f.left, f.right, 9, 4194304.0f);
    for (std::size_t i = 0; i < small.size(); ++i) EXPECT_EQ(back[i], small[i]) << i;
  }
}

TEST(AddFloatToInt, RoundsToNearestAndWrapsLikeTheBus) {
  std::vector<std::int32_t> target = {10, 20, kMax, kMin, 0, 0};
  const std::vector<float> left = {1.6f, 2.0f, 0.4f};
  const std::vector<float> right = {-1.6f, -1.0f, -0.6f};
  // The first frame adds 2 and -2, giving 12 and 18. In the second, kMax + 2 wraps to kMin + 1 and
  // kMin - 1 to kMax, where FloatToIntStereo would saturate. The third adds 0 and -1.
  AddFloatToIntStereo(target, left, right, 1.0f, 3);
  EXPECT_EQ(target, (std::vector<std::int32_t>{12, 18, kMin + 1, kMax, 0, -1}));

  std::vector<std::int32_t> locked = {10, 20, kMax, kMin, 0, 0};
  AddFloatToIntStereoLocked(locked, left, right, 1.0f, 3);
  EXPECT_EQ(locked, (std::vector<std::int32_t>{12, 18, kMin + 1, kMax, 0, -1}));

  std::vector<std::int32_t> overflow = {kMax, kMin};
  const std::vector<float> one = {1.0f};
  const std::vector<float> minus = {-1.0f};
  AddFloatToIntStereo(overflow, one, minus, 1.0f, 1);
  EXPECT_EQ(overflow, (std::vector<std::int32_t>{kMin, kMax}));
}

TEST(AddFloatToInt, NeverWritesPastTheTarget) {
  std::vector<std::int32_t> target(4, 0);
  const std::vector<float> src(8, 1.0f);
  // The count asks for 8 frames but the span holds one, so the target's size must win and the last
  // two integers stay 0.
  AddFloatToIntStereo(std::span<std::int32_t>(target).first(2), src, src, 1.0f, 8);
  EXPECT_EQ(target, (std::vector<std::int32_t>{1, 1, 0, 0}));
}

TEST(FloatBufferRoutines, ClampFloatClipsToTheLimit) {
  std::vector<float> v = {0.5f, 3.0f, -3.0f, 1.0f, -0.25f};
  ClampFloat(v, v.size(), 1.0);
  EXPECT_EQ(v, (std::vector<float>{0.5f, 1.0f, -1.0f, 1.0f, -0.25f}));
}

TEST(FloatBufferRoutines, CombineBuffers) {
  const std::vector<float> a = {1.0f, 2.0f, 3.0f};
  const std::vector<float> b = {0.5f, -2.0f, 1.0f};

  std::vector<float> mono(3, kSentinel);
  // The factor applies to the sum: (1 + 0.5) x 0.5 = 0.75. A count of 2 leaves the third value
  // alone.
  MixToMono(mono, a, b, 0.5, 2);
  EXPECT_EQ(mono, (std::vector<float>{0.75f, 0.0f, kSentinel}));

  std::vector<float> pairs(6, kSentinel);
  InterleaveFloats(pairs, a, b, 3);
  EXPECT_EQ(pairs, (std::vector<float>{1.0f, 0.5f, 2.0f, -2.0f, 3.0f, 1.0f}));

  std::vector<float> sum = {1.0f, 1.0f, 1.0f};
  AddScaled(sum, a, 3, 2.0);
  EXPECT_EQ(sum, (std::vector<float>{3.0f, 5.0f, 7.0f}));

  std::vector<float> scaled = a;
  ScaleFloat(scaled, 2, -2.0f);
  EXPECT_EQ(scaled, (std::vector<float>{-2.0f, -4.0f, 3.0f}));
}

}  // namespace
}  // namespace sorv
