// The building blocks of the dynamics plug-ins, in process: the one-pole smoother, the key filter, the key
// detectors and the display texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plugins/dynamics/key_compressor.h"
#include "plugins/dynamics/key_detector.h"
#include "plugins/dynamics/key_filter.h"
#include "plugins/dynamics/key_gate.h"
#include "plugins/dynamics/one_pole_filter.h"

namespace {

using namespace sorv::dynamics;

TEST(OnePoleFilter, CoefficientsFollowTheBilinearDesign) {
  struct Case {
    float rate, cutoff, gain, feedback;
  } cases[] = {
      {44100, 1000, 0.066606f, 0.866788f},
      {44100, 20000, 0.871775f, -0.743550f},
  };
  for (const auto& c : cases) {
    OnePoleFilter f;
    f.setSampleRate(c.rate);
    f.setCutoff(c.cutoff);
    EXPECT_NEAR(f.gainCoefficient(), c.gain, 2e-6) << c.cutoff;
    EXPECT_NEAR(f.feedbackCoefficient(), c.feedback, 2e-6) << c.cutoff;
  }
  OnePoleFilter fresh;
  EXPECT_NEAR(fresh.gainCoefficient(), 0.066606f, 2e-6);
  EXPECT_FLOAT_EQ(fresh.getCutoff(), 1000.0f);
}

TEST(OnePoleFilter, CutoffsAtHalfTheRateStayStable) {
  // 20 kHz at 32 kHz and 16 kHz at exactly half of 32 kHz: held just below 0.49 of the rate.
  for (float cutoff : {16000.0f, 20000.0f, 1e6f}) {
    OnePoleFilter f;
    f.setSampleRate(32000.0f);
    f.setCutoff(cutoff);
    EXPECT_FLOAT_EQ(f.getCutoff(), cutoff);
    EXPECT_LT(std::fabs(f.feedbackCoefficient()), 1.0f) << cutoff;
    float y = f.process(1.0f);
    for (int i = 0; i < 2000; ++i) y = f.process(0.0f);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_EQ(y, 0.0f) << cutoff;
  }
}

TEST(OnePoleFilter, SettlesFlushesAndKeepsStateAcrossChanges) {
  OnePoleFilter f;
  float y = 0;
  for (int i = 0; i < 5000; ++i) y = f.process(0.3f);
  EXPECT_NEAR(y, 0.3f, 1e-6);  // unity at 0 Hz
  for (int i = 0; i < 5000; ++i) y = f.process(i % 2 ? 0.3f : -0.3f);
  EXPECT_NEAR(y, 0.0f, 1e-4);  // the zero at half the rate

  f.reset();
  EXPECT_FLOAT_EQ(f.process(0.5f), 0.5f * f.gainCoefficient());

  OnePoleFilter quiet;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(quiet.process(1e-40f), 0.0f);  // a denormal input counts as 0
  quiet.process(1.0f);
  float tail = 1.0f;
  int n = 0;
  while (tail != 0.0f && n < 100000) tail = quiet.process(0.0f), ++n;
  EXPECT_EQ(tail, 0.0f);
  EXPECT_FALSE(std::signbit(tail));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(quiet.process(0.0f), 0.0f);

  // A new cut-off changes the next sample's coefficients, not the state.
  OnePoleFilter a, b;
  a.process(1.0f);
  b.process(1.0f);
  const float prevOut = a.process(1.0f);
  b.process(1.0f);
  b.setCutoff(5000.0f);
  OnePoleFilter ref;
  ref.setCutoff(5000.0f);
  EXPECT_FLOAT_EQ(b.process(0.0f),
                  (0.0f + 1.0f) * ref.gainCoefficient() + ref.feedbackCoefficient() * prevOut);
}

TEST(KeyFilter, CutoffsSwitchesAndStates) {
  struct Case {
    float v, hertz;
  } cases[] = {{0, 20}, {0.25f, 160}, {0.5f, 1118}, {0.75f, 5321}, {0.9f, 12040}, {1, 20000}};
  for (const auto& c : cases) EXPECT_NEAR(KeyGate_FilterFrequency(c.v), c.hertz, c.hertz * 0.003) << c.v;

  KeyFilter off;
  off.setCutoff(0, 1.0f);
  off.setCutoff(1, 0.0f);
  EXPECT_FALSE(off.lowPassEnabled());
  EXPECT_FALSE(off.highPassEnabled());
  for (float x : {0.25f, -0.7f, 1e-40f, 3.0f}) EXPECT_EQ(off.process(x), x == 1e-40f ? 0.0f : x);

  KeyFilter f;
  f.setCutoff(0, 0.9f);
  f.setCutoff(1, 0.05f);
  EXPECT_TRUE(f.lowPassEnabled());
  EXPECT_TRUE(f.highPassEnabled());
  EXPECT_NEAR(f.lowPassFrequency(), 12040, 12);
  EXPECT_NEAR(f.highPassFrequency(), 28, 0.5);

  // Low-pass alone: unity at 0 Hz. High-pass alone: a constant dies away.
  KeyFilter lowOnly, highOnly;
  lowOnly.setCutoff(1, 0.0f);
  highOnly.setCutoff(0, 1.0f);
  float yl = 0, yh = 0;
  for (int i = 0; i < 20000; ++i) yl = lowOnly.process(1.0f), yh = highOnly.process(1.0f);
  EXPECT_NEAR(yl, 1.0f, 1e-5);
  EXPECT_NEAR(yh, 0.0f, 1e-4);

  // Switching the low-pass off clears its state only; back on, it starts from silence.
  KeyFilter g;
  for (int i = 0; i < 100; ++i) g.process(0.8f);
  g.setCutoff(0, 1.0f);
  g.setCutoff(0, 0.5f);
  KeyFilter h;  // the same history, then only the low-pass state cleared
  for (int i = 0; i < 100; ++i) h.process(0.8f);
  h.clearLowPass();
  h.setCutoff(0, 0.5f);
  for (int i = 0; i < 50; ++i) EXPECT_FLOAT_EQ(g.process(0.3f), h.process(0.3f)) << i;
}

TEST(KeyFilter, StaysStableAboveHalfARate) {
  KeyFilter f;
  f.setSampleRate(32000.0f);
  f.setCutoff(0, 0.99f);  // about 19000 Hz, above 16 kHz
  f.setCutoff(1, 0.999f);
  float y = f.process(1.0f);
  double energy = 0;
  for (int i = 0; i < 20000; ++i) y = f.process(0.0f), energy += double(y) * y;
  EXPECT_TRUE(std::isfinite(energy));
  EXPECT_EQ(y, 0.0f);
}

std::vector<float> envelopeOf(GateDetector& d, const std::vector<float>& key) {
  std::vector<float> out;
  for (float x : key) out.push_back(d.peakHoldRelease(x));
  return out;
}

TEST(KeyDetector, HoldAndReleaseLaws) {
  adaptationFactor().store(1.0f);
  GateDetector d;
  d.setHold(0.0f);
  d.setRelease(0.1f);
  EXPECT_NEAR(d.getReleaseTime(), 0.2027f, 1e-6);
  std::vector<float> key(3000, 0.0f);
  key[0] = 0.5f;
  auto env = envelopeOf(d, key);
  EXPECT_EQ(env[0], 0.5f);
  EXPECT_EQ(env[1], 0.5f);  // first release sample: e^0
  for (int n : {10, 100, 2998}) EXPECT_NEAR(env[n + 1], 0.5 * std::exp(-n / 44100.0 / 0.2027), 2e-6) << n;

  GateDetector held;
  held.setHold(0.1f);
  held.setRelease(0.1f);
  std::vector<float> pulse(6000, 0.0f);
  pulse[0] = 0.5f;
  auto h = envelopeOf(held, pulse);
  int flat = 0;
  while (flat < 6000 && h[flat] == 0.5f) ++flat;
  EXPECT_NEAR(flat, 4410 + 2, 2);  // the peak, about 4410 held samples, the first release sample

  // Ten seconds of release, then the envelope stays until a level above it arrives.
  GateDetector slow;
  slow.setRelease(1.0f);  // τ = 2 s
  slow.peakHoldRelease(1.0f);
  float e = 0;
  for (int i = 0; i < 441002; ++i) e = slow.peakHoldRelease(0.0f);
  const float stop = e;
  EXPECT_NEAR(stop, std::exp(-10.0 / 2.0), 1e-4);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(slow.peakHoldRelease(0.0f), stop);
  EXPECT_EQ(slow.peakHoldRelease(stop), stop);  // equal is no new peak
  EXPECT_EQ(slow.peakHoldRelease(0.5f), 0.5f);
}

TEST(KeyDetector, AdaptiveShortReleaseSharesItsFactor) {
  struct Case {
    float firstPeak, factor;
  } cases[] = {{0.5f, 1.2f}, {1.0f, 1.0f}, {2.0f, 0.6f}, {4.0f, 0.01f}};
  for (const auto& c : cases) {
    adaptationFactor().store(1.0f);
    GateDetector first, second;
    first.setRelease(0.0f);
    second.setRelease(0.0f);
    first.peakHoldRelease(c.firstPeak);
    EXPECT_NEAR(adaptationFactor().load(), c.factor, 1e-6) << c.firstPeak;
    // The other instance releases with τ = S · 3 ms without a peak of its own changing S.
    adaptationFactor().store(c.factor);
    second.peakHoldRelease(0.0f);
    if (c.firstPeak == 0.5f) {
      CompDetector comp;
      comp.setRelease(0.0f);
      comp.peakHoldRelease(0.0f);
    }
  }
  adaptationFactor().store(1.0f);
  GateDetector d;
  d.setRelease(0.0f);
  std::vector<float> key(400, 0.0f);
  key[0] = 0.5f;
  auto env = envelopeOf(d, key);
  EXPECT_FLOAT_EQ(adaptationFactor().load(), 1.2f);
  for (int n : {10, 100, 300}) EXPECT_NEAR(env[n + 1], 0.5 * std::exp(-n / 44100.0 / 0.0036), 2e-6) << n;
  // Below 1 the next peak puts S back to 1 first.
  adaptationFactor().store(0.5f);
  GateDetector e;
  e.setRelease(0.0f);
  e.peakHoldRelease(0.5f);
  EXPECT_EQ(adaptationFactor().load(), 1.0f);
  adaptationFactor().store(1.0f);
}

TEST(KeyDetector, SoftKneeOfBothVersions) {
  GateDetector g;
  g.setThreshold(0.5f);
  const float t = g.getThreshold();
  EXPECT_NEAR(t, 0.0316228f, 1e-6);
  struct Case {
    float level, excess;
  } cases[] = {{0.29f, 0}, {1.0f, 0.175f}, {1.7f, 0.7f}, {2.0f, 1.0f}, {3.0f, 2.0f}};
  for (const auto& c : cases) EXPECT_NEAR(g.kneeExcess(c.level * t), c.excess * t, 1e-6 * t) << c.level;
  // Below the knee: the gate law gives 0 and the duck law 1.
  GateDetector quiet;
  quiet.setThreshold(0.5f);
  quiet.setHold(1.0f);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(quiet.processGate(0.2f * t, -0.25f * t), 0.0f);
  }
  GateDetector duck;
  duck.setThreshold(0.5f);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(duck.processDuck(0.2f * t, 0.0f), 1.0f);

  // Compressor: Knee 1 is a hard knee, a jump of 0.005 at t + 0.005.
  CompDetector c;
  c.setThreshold(0.7f);
  c.setKnee(1.0f);
  c.updateKnee();
  const float tc = c.getThreshold();
  EXPECT_EQ(c.kneeExcess(tc + 0.0049f), 0.0f);
  EXPECT_NEAR(c.kneeExcess(tc + 0.0051f), 0.0051f, 1e-6);
  // A knee that starts exactly at the threshold has no width and gives no NaN.
  CompDetector flat;
  flat.setThreshold(0.0f);  // t = 0.001: with knee factor −0.005 the knee starts at 0.004995
  for (float knee : {0.0f, 0.3f, 1.0f}) {
    flat.setKnee(knee);
    flat.updateKnee();
    for (float x : {0.0f, 0.001f, 0.004995f, 0.005f, 0.5f})
      EXPECT_TRUE(std::isfinite(flat.kneeExcess(x))) << x;
  }
}

std::string display(AudioEffect& e, int index) {
  char text[256] = {};
  e.getParameterDisplay(index, text);
  return text;
}

TEST(DynamicsTexts, GateProgramsAndCompressorDefaults) {
  KeyGate gate(nullptr, Channels::stereo);
  struct Case {
    int program, index;
    const char* text;
  } cases[] = {
      {2, 0, "-30.00dB"},   {2, 2, "150ms"},     {2, 3, "142ms"}, {2, 7, "1117Hz"}, {2, 8, "off"},
      {3, 4, "3.00:1"},     {3, 3, "82ms"},      {3, 7, "off"},   {0, 8, "28Hz"},   {0, 5, "-oodB"},
      {0, 10, "Gate Mode"}, {0, 11, "straight"}, {0, 6, "Off"},   {0, 9, ""},       {0, 12, ""},
  };
  for (const auto& c : cases) {
    gate.setProgram(c.program);
    EXPECT_EQ(display(gate, c.index), c.text) << c.program << "/" << c.index;
  }
  gate.setParameter(3, 0.0f);
  EXPECT_EQ(display(gate, 3), "ShortRel");
  gate.setParameter(11, 1.0f);
  EXPECT_EQ(display(gate, 11), "closs");

  using Converter = void (*)(float, char*);
  struct Editor {
    Converter convert;
    float value;
    const char* text;
  } editor[] = {
      {KeyCompressor_ThresholdText, 0.7f, "-18.0dB"}, {KeyCompressor_RatioText, 0.5f, "2.00:1"},
      {KeyCompressor_AttackText, 0.1f, "10.1msec"},   {KeyCompressor_HoldText, 0.0f, "0msec"},
      {KeyCompressor_ReleaseText, 0.1f, "102msec"},   {KeyCompressor_OutputGainText, 0.5f, "0.0dB"},
      {KeyCompressor_KeyLevelText, 0.0f, "-oodB"},    {KeyCompressor_RatioText, 1.0f, "oo:1"},
      {KeyCompressor_ReleaseText, 0.0f, "ShortRel"},  {KeyCompressor_OutputGainText, 0.25f, "-6.0dB"},
      {KeyCompressor_OutputGainText, 1.0f, "24.0dB"}, {KeyCompressor_HoldText, 1.0f, "500msec"},
      {KeyGate_AttackText, 1.0f, "100.05ms"},         {KeyGate_RangeText, 0.5f, "-6.02dB"},
  };
  for (const auto& e : editor) {
    char text[64] = {};
    e.convert(e.value, text);
    EXPECT_STREQ(text, e.text) << e.value;
  }

  KeyCompressor comp(nullptr, Channels::stereo);
  comp.setParameter(1, 1.0f);
  EXPECT_EQ(display(comp, 1), "  oo  ");
  char name[64] = {};
  comp.getParameterName(10, name);
  EXPECT_STREQ(name, "Reserved");
  comp.setParameter(10, 0.7f);
  EXPECT_EQ(comp.getParameter(10), 0.0f);
}

// The parameter ranges of every effect: what lies outside is ignored, not stored.
TEST(DynamicsTexts, IndicesOutsideTheTablesChangeNothing) {
  KeyGate gate(nullptr, Channels::mono);
  for (int index : {12, 13, 14, -1, 1000}) {
    gate.setParameter(index, 0.7f);
    EXPECT_EQ(gate.getParameter(index), 0.0f) << index;
    EXPECT_EQ(display(gate, index), "") << index;
  }
  gate.setProgram(7);
  gate.setProgram(-2);
  EXPECT_EQ(gate.getProgram(), 0);
  // Long names are cut to the program record.
  char longName[] = "a program name that is far longer than thirty-one characters";
  gate.setProgramName(longName);
  char back[256] = {};
  gate.getProgramName(back);
  EXPECT_EQ(std::string(back), std::string(longName).substr(0, 31));

  KeyCompressor comp(nullptr, Channels::mono);
  comp.setProgramName(longName);
  comp.getProgramName(back);
  EXPECT_EQ(std::string(back), std::string(longName).substr(0, 23));
  comp.setProgram(16);
  EXPECT_EQ(comp.getProgram(), 0);
}

}  // namespace
