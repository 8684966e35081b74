// The signal-processing primitives: measured responses and the edge cases of ramps, oscillators and the
// ring splitter.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/framework/dsp_primitives.h"

namespace {

// Steady-state gain in dB of a filter at a frequency, measured on a sine after the filter has settled.
template <class Filter>
double gainDb(Filter& f, double hz, double fs) {
  const int n = static_cast<int>(fs);  // one second
  std::vector<float> in(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) in[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * M_PI * hz * i / fs));
  // Odd block lengths exercise the pairing across blocks.
  for (int at = 0; at < n; at += 333) f.process(out.data() + at, in.data() + at, std::min(333, n - at));
  // Only the second half of the second is summed, so the start-up transient, or the ringing left
  // by an earlier measurement on the same filter, has died away. Dividing two sums over the same
  // samples cancels the sine's own level.
  double inPow = 0, outPow = 0;
  for (int i = n / 2; i < n; ++i) {
    inPow += static_cast<double>(in[static_cast<std::size_t>(i)]) * in[static_cast<std::size_t>(i)];
    outPow += static_cast<double>(out[static_cast<std::size_t>(i)]) * out[static_cast<std::size_t>(i)];
  }
  return 10 * std::log10(outPow / inPow);
}

TEST(Biquad, ButterworthLowPassIsThreeDbDownAtItsCutoff) {
  struct Case {
    double hz, db, tolerance;
  };
  // A Butterworth response halves the power at the cutoff, 10 log10(1/2) = -3.01 dB. Two octaves
  // up, the ideal second-order curve gives -10 log10(1 + 4^4) = -24.1 dB, and the wider tolerance
  // leaves room for the digital filter's deviation from it.
  for (const Case& c : {Case{1000, -3.01, 0.05}, Case{100, 0.0, 0.05}, Case{4000, -24.3, 0.6}}) {
    mppi::Biquad f;
    f.type = 0;
    f.gain = 0.7071f;
    f.cutoff = 1000;
    f.sample_rate = 44100;
    f.update();
    EXPECT_NEAR(gainDb(f, c.hz, 44100), c.db, c.tolerance) << c.hz;
  }
  mppi::Biquad flat;  // the peak filter of gain 1 passes everything
  flat.update();
  EXPECT_NEAR(gainDb(flat, 3000, 44100), 0.0, 0.01);
  // Cutoff and sample rate stay at their defaults, so the -3.01 dB at 1000 Hz also pins the
  // default cutoff.
  mppi::Biquad high;
  high.type = 1;
  high.gain = 0.7071f;
  high.update();
  EXPECT_NEAR(gainDb(high, 1000, 44100), -3.01, 0.05);
  // One decade below the cutoff a second-order slope is down about 40 dB.
  EXPECT_LT(gainDb(high, 100, 44100), -35);
}

TEST(ParamRamp, EdgeCases) {
  mppi::ParamRamp jump;
  jump.ramp_time = 0;
  jump.set_target(0.7f);
  EXPECT_FALSE(jump.is_running());
  EXPECT_FLOAT_EQ(static_cast<float>(jump.current), 0.7f);

  for (int block : {1, 7, 64, 1000}) {
    mppi::ParamRamp down;
    // With a ramp time of 0 the ramp starts exactly at 1.0; the time set afterwards applies only
    // to the next target.
    down.ramp_time = 0;
    down.set_target(1.0f);
    down.ramp_time = 0.01f;
    down.set_target(0.25f);
    int samples = 0;
    while (down.is_running()) {
      down.tick(block);
      samples += block;
      ASSERT_GE(down.current, 0.25);
    }
    // Exact equality on purpose: the last tick must land on the target, even when the block runs
    // past the ramp's end.
    EXPECT_EQ(down.current, 0.25) << block;
    EXPECT_EQ(down.settled_value, 0.25f);
    // The ramp is 441 samples, but the count grows by whole blocks: blocks of 64 end at 448, one
    // block of 1000 at 1000.
    EXPECT_LT(samples - 441, block + 1);
  }

  mppi::ParamRamp half;
  half.ramp_time = 0.01f;  // 441 samples at 44100
  half.set_target(1.0f);
  half.tick(220);
  half.set_sample_freq(88200);  // the rest, 0.005 s, is now 441 samples
  int rest = 0;
  while (half.is_running()) {
    half.tick(1);
    ++rest;
  }
  // 441 - 220 leaves 221 samples, which double to 442 at twice the rate.
  EXPECT_NEAR(rest, 442, 2);
}

TEST(RingSegmenter, NoSegmentPassesTheEnd) {
  mppi::RingSegmenter r;
  r.size = 100;
  // A run of 30 from positions 90 and 10 in a ring of 100: the first position reaches the end
  // after 10, wraps to 0 while the other moves to 20, and the remaining 20 fit in one segment.
  r.set_two(30, 90, 10);
  EXPECT_EQ(r.segment, 10);
  r.next();
  EXPECT_EQ(r.segment, 20);
  EXPECT_EQ(r.positions[0], 0);
  EXPECT_EQ(r.positions[1], 20);
  r.next();
  EXPECT_EQ(r.remaining, 0);
}

TEST(Lfo, WaveformsAndTheirRates) {
  mppi::Lfo lfo;
  for (int i = 0; i <= 64; ++i) {
    // A cycle is 16 phase units, so these quarter steps cover one whole cycle including its end
    // point.
    const double x = i / 4.0;
    EXPECT_NEAR(mppi::lfo_sine(x), std::sin(x * M_PI / 8), 2e-4) << x;
  }
  struct Case {
    int type;
    double phase;
    float value;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{1, 8, -1}, Case{2, 7.9, 1}, Case{2, 8, -1}, Case{3, 4, -0.5f},
                        Case{5, 4, 0.5f}, Case{4, 0, -1}, Case{6, 0, 1}, Case{11, 3, 0}}) {
    lfo.type = c.type;
    lfo.phase = c.phase;
    EXPECT_NEAR(lfo.get_value(), c.value, 1e-3) << c.type << " " << c.phase;
  }

  mppi::Lfo random;
  random.type = 7;
  random.period = 0.01;  // 441 samples a cycle
  random.update();
  int draws = 0;
  float before = random.get_value();
  // Five cycles are 2205 samples; the extra 100 absorb rounding in the phase and stay well short
  // of a sixth draw at 2646.
  for (int i = 0; i < 441 * 5 + 100; ++i) {
    random.tick(1);
    if (random.get_value() != before) ++draws;
    before = random.get_value();
  }
  EXPECT_EQ(draws, 5);

  for (double period : {0.01, 10.0}) {
    mppi::Lfo noise;
    noise.type = 8;
    noise.period = period;
    noise.update();
    int changes = 0;
    float last = noise.get_value();
    for (int i = 0; i < 256 * 4; ++i) {
      noise.tick(1);
      if (noise.get_value() != last) ++changes;
      last = noise.get_value();
    }
    // This type takes a new value every 256 samples whatever the period, hence 4 changes in 1024
    // samples for both.
    EXPECT_EQ(changes, 4) << period;
  }
}

TEST(RmsDetector, SettlesOnTheLevelOfASine) {
  mppi::RmsDetector rms;
  rms.set_time(0.01f);
  std::vector<float> in(44100);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * i / 44100.0));
  const float level = rms.process(in.data(), static_cast<int>(in.size()));
  EXPECT_NEAR(level, 0.5 / std::sqrt(2.0), 0.02);
  // Without the clear, the sine's level would still be decaying and the result would not be
  // exactly 0.
  rms.clear();
  float zero[4] = {};
  EXPECT_EQ(rms.process(zero, 4), 0.0f);
}

}  // namespace
