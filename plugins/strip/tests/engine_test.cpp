// The strip engine on real signals: compressor levels and step responses, equaliser responses against the
// bilinear design, routings, bypass, block fades and meter frames.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "plugins/strip/meter_engine.h"

namespace {

// Feeds sines, noise, impulses and constant signals to the meter engine and compares the result
// with levels and responses worked out independently. The Engine wrapper creates an engine, sets
// its rate and resets it; tests give it a settings record and run a signal through in blocks. Many
// checks start at sample 64, where the fade-in after a reset has ended, or later where an envelope
// must settle. Other tests call the compressor design and the detector step directly, without
// audio blocks.
constexpr double kPi = 3.14159265358979323846;
// The engine works on an 18-bit scale: samples are multiplied by 2^18 - 1 on the way in and
// divided by 2^18 on the way out. An untouched sample therefore comes back very slightly smaller:
// 0.5 becomes about 0.499998.
constexpr float kScale = 262143.0f;
constexpr float kInverse = 1.0f / 262144.0f;

std::vector<float> sine(double amplitude, double hz, std::size_t frames, double rate = 44100.0) {
  std::vector<float> v(frames);
  for (std::size_t i = 0; i < frames; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / rate));
  return v;
}

// The fixed seed repeats the same signal on each run, so a failure can be reproduced.
std::vector<float> noise(std::size_t frames, float amplitude, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  std::vector<float> v(frames);
  for (float& x : v) x = d(generator);
  return v;
}

// Levels are relative to an amplitude of 1. The start index skips the settling part; a silent rest
// gives minus infinity.
double peakDb(const std::vector<float>& v, std::size_t from) {
  float p = 0;
  for (std::size_t i = from; i < v.size(); ++i) p = std::max(p, std::fabs(v[i]));
  return 20 * std::log10(p);
}

// The mean square in decibels, hence 10 and not 20 times the logarithm. The start index must lie
// below the size, or the division is by zero.
double rmsDb(const std::vector<float>& v, std::size_t from) {
  double s = 0;
  for (std::size_t i = from; i < v.size(); ++i) s += double(v[i]) * v[i];
  return 10 * std::log10(s / (v.size() - from));
}

// One engine at 44100 Hz, reset as after a resume.
struct Engine {
  // The rate is set before the reset, and both before the first block.
  Engine() {
    engine = MeterEngine_Create();
    MeterEngine_SetSampleRate(engine, 44100.0f, 2);
    MeterEngine_Reset(engine);
  }
  ~Engine() { MeterEngine_Release(&engine); }
  void set(const StripSettings& s) { MeterEngine_SetSettings(engine, &s); }
  // Runs the signal through as one channel, with null second pointers. The last block takes what
  // is left: 20000 samples in blocks of 512 end with one of 32. The 7s in the output make an
  // unwritten sample stand out.
  std::vector<float> mono(const std::vector<float>& in, std::size_t block = 512) {
    std::vector<float> out(in.size(), 7.0f);
    for (std::size_t at = 0; at < in.size(); at += block) {
      const auto n = static_cast<std::int32_t>(std::min(block, in.size() - at));
      MeterEngine_ProcessReplacing(&engine, in.data() + at, nullptr, out.data() + at, nullptr, n);
    }
    return out;
  }
  MeterEngine* engine = nullptr;
};

// Starts from the defaults and changes the compressor alone. The record stores the threshold as a
// linear factor, so -6 dB becomes about 0.501.
StripSettings compressing(double thresholdDb, float ratio, int makeUp = 0) {
  StripSettings s = StripSettings_Default();
  s.threshold = static_cast<float>(std::pow(10.0, thresholdDb / 20));
  s.ratio = ratio;
  s.autoMakeUp = makeUp;
  return s;
}

// What the engine gives a sample it passes untouched: the 18-bit scale in and out.
float passed(float x) {
  // Scale first and divide afterwards, in float: the bit-exact comparisons depend on rounding in
  // the same two steps.
  return (x * kScale) * kInverse;
}

TEST(StripCompressor, SteppedSineLevels) {
  struct Case {
    double levelDb;
    int makeUp;
    double expectDb;
    double tolerance;
  } cases[] = {
      {0.0, 0, -4.515, 0.3},                           // Td · (1 − 1/R)
      {0.0, 1, 0.0, 0.3},       {-3.0, 0, -5.3, 0.6},  // on the straight part, in linear amplitude
      {-10.0, 0, -10.25, 0.05},                        // in the knee: x + L·M·(x − Y)²
      {-16.0, 0, -16.0, 0.01},                         // below it
  };
  for (const Case& c : cases) {
    // A new engine for each case, so no envelope carries over from the level before.
    Engine e;
    e.set(compressing(-6.0, 4.0f, c.makeUp));
    // The period is not a whole number of samples, so over many periods the samples come close to
    // the true crest of the sine.
    const auto in = sine(std::pow(10.0, c.levelDb / 20), 1002.27, 44100);
    const auto out = e.mono(in);
    // The second half of the signal is measured, when the envelope has settled.
    EXPECT_NEAR(peakDb(out, 22050), c.expectDb, c.tolerance) << c.levelDb << " dB, make-up " << c.makeUp;
  }
}

TEST(StripCompressor, BelowTheKneeStartIsUntouched) {
  Engine e;
  e.set(compressing(-6.0, 4.0f));
  // 0.4 is the knee start of the default preset and 0.5011872 is -6 dB. Their product, about
  // 0.2005, is where the knee begins, and 0.98 keeps the tone just below it.
  const auto in = sine(0.4 * 0.5011872 * 0.98, 441.0, 20000);
  const auto out = e.mono(in);
  for (std::size_t i = 64; i < in.size(); ++i) ASSERT_EQ(out[i], passed(in[i])) << i;
}

TEST(StripCompressor, RatioOneIsUnityAtEveryLevel) {
  // The list has levels on both sides of the -20 dB threshold, so the detector does act in some
  // cases while the ratio of 1 must still give no change.
  for (double db : {-40.0, -12.0, -6.0, -1.0, 0.0}) {
    Engine e;
    e.set(compressing(-20.0, 1.0f));
    const auto in = sine(std::pow(10.0, db / 20), 1002.27, 20000);
    const auto out = e.mono(in);
    for (std::size_t i = 64; i < in.size(); ++i)
      ASSERT_NEAR(out[i], passed(in[i]), 1e-5 * std::fabs(in[i]) + 1e-9) << db << " dB at " << i;
  }
}

TEST(StripCompressor, SwitchedOffKeepsGainOneAndMeters) {
  Engine e;
  // Threshold, ratio and make-up are all set to values that would clearly alter a full-scale tone
  // if the switch were ignored.
  StripSettings s = compressing(-20.0, 8.0f, 1);
  s.compressorOn = 0;
  e.set(s);
  const auto in = sine(1.0, 1002.27, 8820);
  const auto out = e.mono(in, 100);
  for (std::size_t i = 64; i < in.size(); ++i) ASSERT_EQ(out[i], passed(in[i])) << i;
  MeterReading r{};
  ASSERT_GT(MeterEngine_ReadMeters(e.engine, 0, &r), 0);
  // The input peak is reported on the engine's 18-bit scale, while the output peak below is on the
  // scale of 1.
  EXPECT_GT(r.inputPeak, 0.99f * kScale);
  EXPECT_EQ(r.minGain, 1.0f);
  EXPECT_NEAR(r.outputPeak, 1.0f, 1e-3);
}

MeterCoefficients designAt(int preset) {
  StripSettings s = compressing(-6.0, 4.0f);
  s.compressorPreset = preset;
  MeterCoefficients c{};
  float makeUp = 0;
  MeterEngine_DesignCompressor(&s, 44100.0f, &c, &makeUp);
  return c;
}

TEST(StripCompressor, PresetRowsAndTheirFactors) {
  // Presets 0 to 2 have rows of their own. The values 7 and -3 lie outside them and must both end
  // in the same fallback row.
  struct Row {
    int preset;
    float attack, release, knee;
  } rows[] = {{0, 0.005f, 1.0f, 0.5f},
              {1, 0.005f, 0.15f, 0.4f},
              {2, 0.01f, 0.08f, 0.3f},
              {7, 0.01f, 0.06f, 0.5f},
              {-3, 0.01f, 0.06f, 0.5f}};
  for (const Row& r : rows) {
    StripSettings s = compressing(-6.0, 4.0f);
    s.compressorPreset = r.preset;
    MeterCoefficients c{};
    float makeUp = 0;
    // The design call also writes attack, release and knee start back into the record, which is
    // why they are read from s afterwards.
    MeterEngine_DesignCompressor(&s, 44100.0f, &c, &makeUp);
    EXPECT_EQ(s.attackTime, r.attack) << r.preset;
    EXPECT_EQ(s.releaseTime, r.release) << r.preset;
    EXPECT_EQ(s.kneeStart, r.knee) << r.preset;
    // The detector steps once per two frames, so 5 ms is 44100 · 0.005 / 2 = 110.25 steps. The
    // factor applied that many times must give 16, which makes it about 1.0255 per step.
    EXPECT_NEAR(std::pow(double(c.attackFactor), 44100.0 * r.attack * 0.5), 16.0, 1e-2) << r.preset;
    // In the same way the envelope falls to a quarter over the release time: 0.15 s is 3307.5
    // steps, or about 0.99958 per step.
    EXPECT_NEAR(std::pow(double(c.releaseFactor), 44100.0 * r.release * 0.5), 0.25, 1e-3) << r.preset;
    // The cast cuts off the fraction. For a knee start of 0.4 the product is about 52553.09, so
    // 52553 is expected.
    EXPECT_EQ(c.kneeStartLevel, static_cast<std::int32_t>(0.5011872 * r.knee * 262143.0)) << r.preset;
  }
}

TEST(StripCompressor, StepResponseOfTheEnvelope) {
  const MeterCoefficients c = designAt(1);
  CompressorState s;
  const float silent[1] = {0.0f}, loud[1] = {kScale};
  // Silence comes first, so that the rise starts from the envelope's resting value.
  for (int i = 0; i < 200; ++i) MeterEngine_DetectorStep(c, s, silent, 1);
  // Rising: two frames per step, 5 ms = 110.25 steps; the envelope may not grow more than 16 times.
  std::vector<float> rise;
  for (int i = 0; i < 2 * 2000; ++i) {
    MeterEngine_DetectorStep(c, s, loud, 1);
    // The phase is back at 0 after each second frame, so one value is kept per completed step.
    if (s.phase == 0) rise.push_back(s.envelope);
  }
  // Looks at pairs 110 steps apart, just under one attack time, and allows a sliver for rounding.
  for (std::size_t k = 0; k + 110 < rise.size(); ++k)
    ASSERT_LE(rise[k + 110], 16.0f * rise[k] * 1.0001f) << k;
  EXPECT_LT(rise[20], 0.01f * kScale);
  // Near the top the envelope may sit one release step below full scale, so the limit is lowered
  // by that factor.
  EXPECT_GT(rise.back(), 0.99f * kScale * c.releaseFactor);
  // Falling: by a factor 4 per 0.15 s = 3307.5 steps.
  std::vector<float> fall;
  for (int i = 0; i < 2 * 8000; ++i) {
    MeterEngine_DetectorStep(c, s, silent, 1);
    if (s.phase == 0) fall.push_back(s.envelope);
  }
  // 3307 steps is half a step short of the release time, which gives about 0.25005, within the
  // tolerance. The next check spans two release times, and a quarter of a quarter is 0.0625.
  EXPECT_NEAR(fall[100 + 3307] / fall[100], 0.25, 0.0003);
  EXPECT_NEAR(fall[1000 + 2 * 3307] / fall[1000], 0.0625, 0.0001);
}

// ---- equaliser

// The bilinear peaking design in double precision, run as a plain direct form.
struct Reference {
  double b0, b1, b2, a1, a2;
  Reference(double f, double width, double g, double fs) {
    const double K = std::tan(kPi * f / fs), A = K / (width / 4), K2 = K * K;
    // A boost puts the gain in the numerator and a cut puts it in the denominator, so a cut by g
    // is the exact inverse of a boost by 1/g. Dividing everything by D makes the leading feedback
    // coefficient 1.
    const double D = g >= 1 ? K2 + A + 1 : K2 + A / g + 1;
    b0 = (g >= 1 ? K2 + g * A + 1 : K2 + A + 1) / D;
    b2 = (g >= 1 ? K2 - g * A + 1 : K2 - A + 1) / D;
    a2 = (g >= 1 ? K2 - A + 1 : K2 - A / g + 1) / D;
    b1 = a1 = 2 * (K2 - 1) / D;
  }
  double db(double f, double fs) const {
    // This is the delay of one sample at frequency f, so the powers of z below match the delays in
    // the difference equation.
    const std::complex<double> z = std::polar(1.0, -2 * kPi * f / fs);
    return 20 * std::log10(std::abs((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z)));
  }
};

TEST(StripEqualiser, ImpulseResponseFollowsTheBilinearDesign) {
  for (double gainDb : {6.0, -6.0, 14.0}) {
    Engine e;
    StripSettings s = StripSettings_Default();
    // With the compressor off, the equaliser is the one stage that shapes the impulse.
    s.compressorOn = 0;
    s.bandGain[1] = static_cast<float>(std::pow(10.0, gainDb / 20));
    e.set(s);
    std::vector<float> in(4096, 0.0f);
    // Placed after the 64-sample fade-in, which would otherwise scale the response.
    in[200] = 0.01f;
    const auto out = e.mono(in);
    const Reference r(1000.0, 3.0, std::pow(10.0, gainDb / 20), 44100.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t n = 200; n < in.size(); ++n) {
      const double x = n == 200 ? 0.01 : 0.0;
      const double y = r.b0 * x + r.b1 * x1 + r.b2 * x2 - r.a1 * y1 - r.a2 * y2;
      // The older value is moved on first; the other way round, both delays would hold the same
      // sample.
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      ASSERT_NEAR(out[n], y, 2e-6) << gainDb << " dB at " << n;
    }
    // These side limits are meant for 6 dB; a boost of 14 dB spreads further from the centre and
    // would need wider ones.
    if (std::fabs(gainDb) == 6.0) {
      EXPECT_NEAR(r.db(1000, 44100), gainDb, 0.01);
      EXPECT_NEAR(r.db(50, 44100), 0.0, 0.25);
      EXPECT_NEAR(r.db(14000, 44100), 0.0, 0.5);
    }
    // And on a sine: the level at the centre is the gain.
    Engine tone;
    tone.set(s);
    const auto toneIn = sine(0.1, 1000.0, 22050);
    EXPECT_NEAR(rmsDb(tone.mono(toneIn), 11025) - rmsDb(toneIn, 11025), gainDb, 0.05) << gainDb;
  }
}

TEST(StripEqualiser, FlatGainsAreSampleExactAndSwitchedBandsStayFlat) {
  // Three ways to a flat response: gains of 1, a raised gain on a band whose active flag is
  // cleared, and raised gains with the whole equaliser bypassed. Each must return the samples
  // exactly.
  StripSettings flat = StripSettings_Default();
  flat.compressorOn = 0;
  StripSettings cleared = flat;
  cleared.bandGain[1] = 4.0f;
  cleared.bandFlags[1] &= ~kStripBandActive;
  StripSettings off = flat;
  for (float& g : off.bandGain) g = 3.0f;
  off.eqBypass = 1;
  const auto in = noise(30000, 0.9f, 5);
  for (const StripSettings& s : {flat, cleared, off}) {
    Engine e;
    e.set(s);
    // Blocks of 333 frames end on odd counts, in the middle of the detector's two-frame step.
    const auto out = e.mono(in, 333);
    for (std::size_t i = 64; i < in.size(); ++i) ASSERT_EQ(out[i], passed(in[i])) << i;
  }
}

TEST(StripEqualiser, DenormalInputLeavesExactZeros) {
  Engine e;
  StripSettings s = StripSettings_Default();
  s.bandGain[0] = 8.0f;
  s.bandGain[2] = 0.125f;
  e.set(s);
  // Loud noise first, so the filters have real history that must decay to nothing.
  e.mono(noise(4096, 0.5f, 9));
  // A thousand times the smallest denormal is still denormal. The output and the filter history
  // must reach exact zero and not linger at such tiny values.
  std::vector<float> tiny(44100, std::numeric_limits<float>::denorm_min() * 1000);
  for (std::size_t i = 0; i < tiny.size(); i += 2) tiny[i] = -tiny[i];
  const auto out = e.mono(tiny);
  for (std::size_t i = 22050; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(e.engine->historyA[i], 0.0f) << i;
}

TEST(StripEngine, ThreeRoutings) {
  // +12 dB at 1 kHz, threshold -10 dB (knee from -18 dB), ratio 8, a 1 kHz tone at -20 dB.
  auto level = [](int beforeEq, int detectorOnly) {
    Engine e;
    StripSettings s = compressing(-10.0, 8.0f);
    // 3.981072 is +12 dB.
    s.bandGain[1] = 3.981072f;
    s.detectorBeforeEq = beforeEq;
    s.eqInDetectorOnly = detectorOnly;
    e.set(s);
    return peakDb(e.mono(sine(0.1, 1000.0, 44100)), 22050);
  };
  const double normal = level(0, 0), postEq = level(1, 0), sideChain = level(0, 1), both = level(1, 1);
  // With the detector ahead of the equaliser it hears -20 dB, below the knee, so the output is
  // just -20 + 12 = -8 dB.
  EXPECT_NEAR(postEq, -8.0, 0.05);             // the detector hears -20 dB: no gain change
  EXPECT_LT(normal, -8.5);                     // it hears -8 dB and compresses
  // The gain reduction is that of the normal routing, but the audio lacks the 12 dB boost.
  EXPECT_NEAR(sideChain, normal - 12.0, 0.2);  // the same gain on the unfiltered signal
  // When both words are set, the detector-only routing wins.
  EXPECT_EQ(both, sideChain);
}

TEST(StripEngine, BypassPassesWithMetersRunning) {
  Engine e;
  StripSettings s = compressing(-30.0, 8.0f, 1);
  // Gains, threshold and a band are all set far from neutral, so a stage that still ran would show
  // at once.
  s.inputGain = 5.0f;
  s.outputGain = 0.1f;
  s.bandGain[0] = 6.0f;
  s.flags = 0x00010001u;
  e.set(s);
  // Loud: the default record's ratio of 1 leaves the gain within 1e-5 of 1.
  const auto in = noise(22050, 1.0f, 3);
  const auto out = e.mono(in, 100);
  for (std::size_t i = 64; i < in.size(); ++i)
    ASSERT_NEAR(out[i], in[i] * (262143.0 / 262144.0), 1e-5 * std::fabs(in[i]) + 1e-7) << i;
  // Quiet, below the default knee: bit for bit.
  const auto quiet = noise(22050, 0.15f, 4);
  const auto quietOut = e.mono(quiet, 100);
  // The first half is skipped, because the envelope must first fall from the loud noise to below
  // the knee.
  for (std::size_t i = 11025; i < quiet.size(); ++i) ASSERT_EQ(quietOut[i], passed(quiet[i])) << i;
  MeterReading r{};
  // 44100 frames in blocks of 100 have passed, and a frame is published about each twentieth of a
  // second, which makes roughly 20.
  EXPECT_GE(MeterEngine_ReadMeters(e.engine, 0, &r), 18);
  EXPECT_NEAR(r.inputPeak, 0.15f * kScale, 0.01f * kScale);  // the newest frame is of the quiet noise
  EXPECT_EQ(r.minGain, 1.0f);
  StripSettings back{};
  MeterEngine_GetSettings(e.engine, &back);
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);  // the current record is left as it was
}

TEST(StripEngine, ChunkWordsOutsideTheirRangesAreBounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    // The NaN is a parameter because a lambda that captures cannot become a plain function
    // pointer.
    void (*apply)(StripSettings&, float);
  } cases[] = {
      {"threshold 0 dB", [](StripSettings& s, float) { s.threshold = 1.0f; }},
      {"threshold +6 dB", [](StripSettings& s, float) { s.threshold = 2.0f; }},
      {"ratio 0.5", [](StripSettings& s, float) { s.ratio = 0.5f; }},
      {"ratio NaN", [](StripSettings& s, float n) { s.ratio = n; }},
      {"zero gain", [](StripSettings& s, float) { s.bandGain[1] = 0.0f; }},
      {"zero width", [](StripSettings& s, float) { s.bandWidth[0] = 0.0f; }},
      {"frequency above fs/2", [](StripSettings& s, float) { s.bandFrequency[2] = 30000.0f; }},
      {"frequency NaN", [](StripSettings& s, float n) { s.bandFrequency[1] = n; }},
      {"threshold NaN", [](StripSettings& s, float n) { s.threshold = n; }},
  };
  const auto in = noise(44100, 1.0f, 11);
  for (const Case& c : cases) {
    Engine e;
    StripSettings s = compressing(-6.0, 4.0f);
    c.apply(s, nan);
    e.set(s);
    const auto out = e.mono(in);
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_TRUE(std::isfinite(out[i]) && std::fabs(out[i]) < 4.0f) << c.what << " at " << i;
    StripSettings back{};
    MeterEngine_GetSettings(e.engine, &back);
    // The bounds apply to what the engine computes with, not to what it stores. Bytes 176 to 187
    // are left out of the comparison: 176 + 12 + 92 = 280.
    EXPECT_EQ(std::memcmp(&back, &s, 176), 0) << c.what;
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&back) + 188, reinterpret_cast<char*>(&s) + 188, 92), 0)
        << c.what;
  }
}

// ---- blocks and meter frames

TEST(StripEngine, FadeInAfterResume) {
  Engine e;
  // A constant input makes the output follow the fade's gain directly: zero at first, rising at
  // each sample, full from sample 64.
  const std::vector<float> in(256, 0.5f);
  const auto out = e.mono(in, 256);
  EXPECT_EQ(out[0], 0.0f);
  for (int i = 1; i <= 64; ++i) ASSERT_GT(out[i], out[i - 1]) << i;
  for (int i = 64; i < 256; ++i) ASSERT_EQ(out[i], passed(0.5f)) << i;
}

TEST(StripEngine, MeterFramesOfBlocks) {
  Engine e;
  const std::vector<float> in(100, 0.25f);
  std::vector<float> out(100);
  // 22 blocks are 2200 frames, still less than a meter frame, so the count must stay 0.
  for (int block = 1; block <= 22; ++block) {
    MeterEngine_ProcessReplacing(&e.engine, in.data(), nullptr, out.data(), nullptr, 100);
    ASSERT_EQ(MeterEngine_ReadMeters(e.engine, 0, nullptr), 0) << block;
  }
  MeterEngine_ProcessReplacing(&e.engine, in.data(), nullptr, out.data(), nullptr, 100);
  MeterReading r{};
  EXPECT_EQ(MeterEngine_ReadMeters(e.engine, 0, &r), 1);
  EXPECT_EQ(r.samples, 2300);
  // A meter frame is 44100 / 20 = 2205 frames long. After 2300 the surplus of 95 carries over into
  // the next one.
  EXPECT_EQ(MeterEngine_FramePosition(e.engine), 95);
  EXPECT_NEAR(r.inputPeak, 0.25f * kScale, 1.0f);
  // Reading the current frame again copies nothing.
  MeterReading unchanged{-1, -1, -1, -1};
  // The second argument is the count the reader has already seen. As it is still 1, the reading
  // must keep its -1 marks.
  EXPECT_EQ(MeterEngine_ReadMeters(e.engine, 1, &unchanged), 1);
  EXPECT_EQ(unchanged.samples, -1);
  // One long block publishes one frame.
  const std::vector<float> big(10000, 0.25f);
  std::vector<float> bigOut(10000);
  MeterEngine_ProcessReplacing(&e.engine, big.data(), nullptr, bigOut.data(), nullptr, 10000);
  EXPECT_EQ(MeterEngine_ReadMeters(e.engine, 1, &r), 2);
  // The reading counts the samples since the last published frame, so the whole block is in it and
  // the carried 95 are not.
  EXPECT_EQ(r.samples, 10000);
}

TEST(StripEngine, FrameLengthIsSetBeforeTheFirstResume) {
  MeterEngine* engine = MeterEngine_Create();
  const std::vector<float> in(3000, 0.25f);
  std::vector<float> out(3000);
  // No rate has been set and no reset made, yet 3000 frames must already complete a meter frame.
  MeterEngine_ProcessReplacing(&engine, in.data(), nullptr, out.data(), nullptr, 3000);
  EXPECT_EQ(MeterEngine_ReadMeters(engine, 0, nullptr), 1);
  MeterEngine_Release(&engine);
  EXPECT_EQ(engine, nullptr);
}

TEST(StripEngine, ReleaseWaitsForTheRunningBlock) {
  MeterEngine* engine = MeterEngine_Create();
  MeterEngine_SetSampleRate(engine, 44100.0f, 2);
  MeterEngine_Reset(engine);
  // About 45 seconds of audio in one call, so that the release falls within the running block.
  const std::size_t n = 2000000;
  std::vector<float> in(n, 0.25f), out(n, 7.0f);
  // The audio thread gets a pointer variable of its own, because the release below sets engine to
  // null.
  MeterEngine* blockReference = engine;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    MeterEngine_ProcessReplacing(&blockReference, in.data(), nullptr, out.data(), nullptr,
                                 static_cast<std::int32_t>(n));
    done = true;
  });
  while (!MeterEngine_BlockRunning(engine) && !done) std::this_thread::yield();
  // This must not return until the block is done. The last sample is read before the join, so the
  // wait can come from nowhere else.
  MeterEngine_Release(&engine);
  EXPECT_EQ(engine, nullptr);
  // The block was not cut short: its last sample was written before the engine went.
  EXPECT_EQ(out[n - 1], passed(0.25f));
  audio.join();
}

}  // namespace
