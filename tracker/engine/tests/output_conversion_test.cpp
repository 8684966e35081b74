/*
 * Checks how 32-bit bus values become 8-, 16- or 32-bit output, and how many of them are counted
 * as clipped. SelectOutputConversion turns the device format, offline mode, soft clipping and gain
 * into a conversion, and ConvertOutput applies it to a run of stereo frames. One table pins down
 * single frames with exact results, and the later tests check that long, odd and cramped runs
 * agree with that. The soft-clip table has to be built before any of this, which the suite's
 * set-up does once.
 */
#include "tracker/engine/output_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace sorv {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class OutputConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildSoftClipTable(); }
};

TEST_F(OutputConversionTest, SoftClipTableFollowsTheArctangentCurve) {
  struct Case {
    std::int32_t v;
    std::int16_t expected;
  };
  // The values follow 32768 * atan(v / 32768), rounded to the nearest integer: 16384 gives
  // atan(0.5) = 0.46365 and so 15193. The two ends differ because the positive side stops at
  // 32767, reached from 51028, while the negative side can go to -32768, reached from -51032.
  const Case cases[] = {{0, 0},         {100, 100},       {-100, -100},     {16384, 15193},
                        {32767, 25735}, {32768, 25736},   {51027, 32766},   {51028, 32767},
                        {65535, 32767}, {-51031, -32767}, {-51032, -32768}, {-65536, -32768}};
  for (const Case& c : cases) EXPECT_EQ(SoftClip(c.v), c.expected) << c.v;
}

struct Sample {
  std::uint8_t bytes, channels;
  bool offline, soft;
  std::uint8_t gain;
  std::int32_t left, right;
  std::vector<std::int64_t> expected;  // output values of the frame, in the device format
  std::uint32_t clips;
};

// Reads back count values in the device format. The bytes are copied out with memcpy because the
// buffer is only a byte array; 8-bit values stay unsigned, so silence reads as 128.
std::vector<std::int64_t> Decode(const std::vector<std::uint8_t>& out, std::size_t bytes, std::size_t count) {
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes == 4) {
      std::int32_t v;
      std::memcpy(&v, out.data() + 4 * i, 4);
      values.push_back(v);
    } else if (bytes == 2) {
      std::int16_t v;
      std::memcpy(&v, out.data() + 2 * i, 2);
      values.push_back(v);
    } else {
      values.push_back(out[i]);
    }
  }
  return values;
}

TEST_F(OutputConversionTest, EveryFormatLimitsAndCountsAsItsTableSays) {
  // The shift for 16-bit output is 12 minus the gain: gain 4 shifts by 8, gain 0 by 12, so that
  // 4096 becomes 1, and gain 12 not at all. 8-bit output shifts by 8 more.
  constexpr std::int32_t k8 = 1 << 8;    // S = 8 at the default gain
  constexpr std::int32_t k16 = 1 << 16;  // S + 8
  // Live values lose their fraction by rounding down, so -32768 * 256 - 1 becomes -32769 and
  // clips. Offline adds half a step first: 32767 * 256 + 128 reaches 32768 and clips, though the
  // same value passes as 32767 without the rounding. Mono ignores both the offline and the soft
  // switch: 32767 * 256 + 255 beside 0 gives 32767 / 2 = 16383, with no rounding and no curve.
  // Averages round down too, so 3 and -8 give -3.
  const Sample cases[] = {
      // 16-bit stereo, live, hard clipping: the limit stops at 32703.
      {2, 2, false, false, 4, 32703 * k8, 32703 * k8 + 255, {32703, 32703}, 0},
      {2, 2, false, false, 4, 32704 * k8, 0, {32703, 0}, 1},
      {2, 2, false, false, 4, -32768 * k8, -32768 * k8 - 1, {-32768, -32768}, 1},
      {2, 2, false, false, 4, kMax, kMin, {32703, -32768}, 2},
      {2, 2, false, false, 0, 4096, -4096, {1, -1}, 0},
      {2, 2, false, false, 12, 5, -32769, {5, -32768}, 1},
      {2, 2, false, false, 200, 5, 0, {5, 0}, 0},  // a gain beyond 12 counts as 12
      // Offline: the last bit shifted out rounds half up, and the limit is full scale.
      {2, 2, true, false, 4, 32704 * k8, 32767 * k8, {32704, 32767}, 0},
      {2, 2, true, false, 4, 32768 * k8, 32767 * k8 + 128, {32767, 32767}, 2},
      {2, 2, true, false, 4, 3 * k8 + 128, 3 * k8 + 127, {4, 3}, 0},
      {2, 2, true, false, 4, -3 * k8 - 128, -3 * k8 - 129, {-3, -4}, 0},
      {2, 2, true, false, 12, 5, -5, {5, -5}, 0},
      // Soft clipping: only values beyond the table count.
      {2, 2, false, true, 4, 32768 * k8, 32767 * k8, {25736, 25735}, 0},
      {2, 2, false, true, 4, 51028 * k8, -51032 * k8, {32767, -32768}, 0},
      {2, 2, false, true, 4, 65535 * k8 + 255, 65536 * k8, {32767, 32767}, 1},
      {2, 2, false, true, 4, -65536 * k8, -65537 * k8, {-32768, -32768}, 1},
      {2, 2, false, true, 4, 100 * k8, 16384 * k8, {100, 15193}, 0},
      {2, 2, true, true, 4, 100 * k8 + 128, 65535 * k8 + 128, {101, 32767}, 1},
      // 16-bit mono: each channel limited, then averaged.
      {2, 1, false, false, 4, 1000 * k8, -3000 * k8, {-1000}, 0},
      {2, 1, false, false, 4, 40000 * k8, 40000 * k8, {32767}, 2},
      {2, 1, true, true, 4, 32767 * k8 + 255, 0, {16383}, 0},
      // 8-bit: unsigned bytes around 128, never a wrapped value.
      {1, 2, false, false, 4, 200 * k16, -200 * k16, {255, 0}, 2},
      {1, 2, false, false, 4, 0, 5 * k16, {128, 133}, 0},
      {1, 2, false, false, 4, 127 * k16 + 65535, -128 * k16, {255, 0}, 0},
      {3, 2, false, false, 4, 200 * k16, 0, {255, 128}, 1},  // any other size is 8-bit
      {1, 1, false, false, 4, 100 * k16, 50 * k16, {203}, 0},
      {1, 1, false, false, 4, 200 * k16, 0, {191}, 1},
      // 32-bit: the bus itself; mono averages without overflow.
      {4, 2, false, false, 4, kMax, kMin, {kMax, kMin}, 0},
      {4, 1, false, false, 4, kMax, kMax, {kMax}, 0},
      {4, 1, false, false, 4, kMin, kMin, {kMin}, 0},
      {4, 1, false, false, 4, 3, -8, {-3}, 0},
  };
  for (const Sample& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int{c.bytes} << " bytes, " << int{c.channels} << " ch, offline " << c.offline << ", soft "
                 << c.soft << ", gain " << int{c.gain} << ", bus " << c.left << " " << c.right);
    const OutputConversion conv = SelectOutputConversion(c.bytes, c.channels, c.offline, c.soft, c.gain);
    const std::int32_t bus[2] = {c.left, c.right};
    // Mirrors the rule that a size other than 2 or 4 is written as single bytes.
    const std::size_t sample_bytes = c.bytes == 4 || c.bytes == 2 ? c.bytes : 1;
    // The largest frame is 8 bytes, so a marker byte always follows the converted values.
    std::vector<std::uint8_t> out(16, 0xEE);
    EXPECT_EQ(ConvertOutput(conv, bus, 1, out), c.clips);
    EXPECT_EQ(Decode(out, sample_bytes, c.expected.size()), c.expected);
    EXPECT_EQ(out[c.expected.size() * sample_bytes], 0xEE) << "wrote past the frame";
  }
}

// A long run is converted several frames at a time; each frame must come out as it does alone, and the run's
// count must be the sum of the frames' counts.
TEST_F(OutputConversionTest, LongRunsMatchTheFramesConvertedOneByOne) {
  // A fixed seed keeps a failure repeatable.
  std::mt19937 rng(2024);
  std::vector<std::int32_t> bus;
  // Values on and just beside the 16-bit limits at a shift of 8, where a limit or a rounding that
  // differs between grouped and single frames would show.
  const std::int32_t edges[] = {kMax,
                                kMin,
                                0,
                                -1,
                                32767 << 8,
                                32768 << 8,
                                (32767 << 8) + 127,
                                (32767 << 8) + 128,
                                -32768 * 256,
                                -32768 * 256 - 1,
                                -32768 * 256 - 129,
                                32703 << 8,
                                32704 << 8};
  for (const std::int32_t v : edges) bus.push_back(v);
  for (int i = 0; i < 2000; ++i) {
    // A third of the values span the whole 32-bit range, a third lie within 2^24 of zero, which is
    // 65536 after a shift of 8 and so the reach of the soft-clip table, and a third are small.
    const int kind = static_cast<int>(rng() % 3);
    bus.push_back(kind == 0   ? static_cast<std::int32_t>(rng())
                  : kind == 1 ? static_cast<std::int32_t>(rng() % (1u << 25)) - (1 << 24)
                              : static_cast<std::int32_t>(rng() % 20000) - 10000);
  }
  // 13 edges and 2000 random values need one more to fill the last frame. The resulting 1007
  // frames are an odd number, so groups of 2, 4 or 8 leave a remainder to convert.
  if (bus.size() % 2) bus.push_back(1);
  const std::size_t frames = bus.size() / 2;
  struct Form {
    std::uint8_t bytes, channels;
    bool offline, soft;
  };
  const Form forms[] = {{2, 2, false, false}, {2, 2, true, false},  {2, 2, false, true}, {2, 2, true, true},
                        {2, 1, true, false},  {1, 2, false, false}, {4, 2, false, false}};
  for (const Form& f : forms) {
    // Covers both ends of the shift; at gain 12 nothing is shifted out, so offline mode has no bit
    // to round with.
    for (const std::uint8_t gain : {0, 1, 4, 11, 12}) {
      SCOPED_TRACE(::testing::Message() << int{f.bytes} << " bytes, " << int{f.channels} << " ch, offline "
                                        << f.offline << ", soft " << f.soft << ", gain " << int{gain});
      const OutputConversion conv = SelectOutputConversion(f.bytes, f.channels, f.offline, f.soft, gain);
      const std::size_t frame_bytes = OutputBytesPerFrame(conv.format);
      // The extra marker byte is part of the comparison below, so a write past the end of the long
      // run fails it.
      std::vector<std::uint8_t> whole(frames * frame_bytes + 1, 0xEE);
      const std::uint32_t clips = ConvertOutput(conv, bus, frames, whole);
      std::vector<std::uint8_t> alone(frames * frame_bytes + 1, 0xEE);
      std::uint32_t alone_clips = 0;
      for (std::size_t i = 0; i < frames; ++i) {
        alone_clips += ConvertOutput(conv, std::span<const std::int32_t>(bus).subspan(2 * i, 2), 1,
                                     std::span<std::uint8_t>(alone).subspan(i * frame_bytes, frame_bytes));
      }
      EXPECT_EQ(clips, alone_clips);
      EXPECT_EQ(whole, alone);
    }
  }
}

TEST_F(OutputConversionTest, OddRunsConvertEveryFrameAndStopAtTheirEnd) {
  std::vector<std::int32_t> bus;
  for (int i = 0; i < 7; ++i) bus.push_back(i << 8), bus.push_back(-(i << 8));
  const OutputConversion conv = SelectOutputConversion(2, 2, false, false, 4);
  // Room for 8 frames while only 7 are asked for, so byte 28 must keep its marker.
  std::vector<std::uint8_t> out(4 * 8, 0xEE);
  EXPECT_EQ(ConvertOutput(conv, bus, 7, out), 0u);
  const auto values = Decode(out, 2, 16);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(values[2 * i], i);
    EXPECT_EQ(values[2 * i + 1], -i);
  }
  EXPECT_EQ(out[28], 0xEE);

  // A count beyond the output room converts only what fits.
  std::vector<std::uint8_t> small(6, 0xEE);
  ConvertOutput(conv, bus, 7, small);
  EXPECT_EQ(small[4], 0xEE);
}

}  // namespace
}  // namespace sorv
