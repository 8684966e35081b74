// The effect classes in process: edge cases of their processing, programs and state.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/dynamics/compressor_effect.h"
#include "plugins/dynamics/key_compressor.h"
#include "plugins/dynamics/key_gate.h"
#include "plugins/dynamics/limiter.h"
#include "tools/vst2host/plugin_host.h"

namespace {

using namespace sorv::dynamics;

struct Buffers {
  Buffers(int inputs, std::size_t frames, float fill = 0.0f)
      : in(inputs, std::vector<float>(frames, fill)), out(2, std::vector<float>(frames, 7.0f)) {}
  float** inputs() {
    inPtr.clear();
    for (auto& c : in) inPtr.push_back(c.data());
    return inPtr.data();
  }
  float** outputs() {
    outPtr.clear();
    for (auto& c : out) outPtr.push_back(c.data());
    return outPtr.data();
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> inPtr, outPtr;
};

TEST(KeyGateEffect, EdgeCasesOfTheGainLaw) {
  KeyGate gate(nullptr, Channels::stereo);
  Buffers empty(4, 4);
  gate.setParameter(KeyGate::kReduction, 0.7f);
  gate.processReplacing(empty.inputs(), empty.outputs(), 0);
  EXPECT_EQ(empty.out[0][0], 7.0f);  // nothing written
  EXPECT_EQ(gate.getParameter(KeyGate::kReduction), 0.0f);

  // Range 1: the main passes whatever the key below twice the threshold.
  gate.setParameter(KeyGate::kRange, 1.0f);
  gate.setParameter(KeyGate::kThreshold, 0.5f);
  Buffers b(4, 1000);
  for (std::size_t i = 0; i < 1000; ++i) {
    b.in[0][i] = 0.3f * std::sin(i * 0.1f);
    b.in[2][i] = 0.05f * std::sin(i * 0.37f);  // below 2 · 0.0316
  }
  gate.processReplacing(b.inputs(), b.outputs(), 1000);
  for (std::size_t i = 0; i < 1000; ++i) EXPECT_FLOAT_EQ(b.out[0][i], b.in[0][i]);

  // Range 0, key silent: silence. Ratio 0: never above 1 whatever the key.
  KeyGate closed(nullptr, Channels::mono);
  closed.setParameter(KeyGate::kRange, 0.0f);
  Buffers quiet(2, 600);
  for (std::size_t i = 0; i < 600; ++i) quiet.in[0][i] = 0.5f;
  closed.processReplacing(quiet.inputs(), quiet.outputs(), 600);
  for (float v : quiet.out[0]) EXPECT_EQ(v, 0.0f);
  for (std::size_t i = 0; i < 600; ++i) quiet.in[1][i] = 4.0f * std::sin(i * 0.2f);
  closed.processReplacing(quiet.inputs(), quiet.outputs(), 600);
  for (float v : quiet.out[0]) EXPECT_LE(v, 0.5f);

  // The top threshold: the gain above the knee is 1, not a division by zero.
  KeyGate top(nullptr, Channels::mono);
  top.setParameter(KeyGate::kThreshold, 1.0f);
  top.setParameter(KeyGate::kRatio, 1.0f);
  top.setParameter(KeyGate::kHold, 1.0f);
  Buffers loud(2, 2000);
  for (std::size_t i = 0; i < 2000; ++i) loud.in[0][i] = 0.5f, loud.in[1][i] = i % 2 ? 3.0f : -3.0f;
  top.setParameter(KeyGate::kLowPass, 1.0f);
  top.setParameter(KeyGate::kHighPass, 0.0f);
  top.processReplacing(loud.inputs(), loud.outputs(), 2000);
  EXPECT_FLOAT_EQ(loud.out[0][1999], 0.5f);
  EXPECT_TRUE(std::isfinite(top.getParameter(KeyGate::kReduction)));

  // Reserved parameters store nothing; a new rate re-applies the program and clears the state.
  gate.setParameter(12, 0.7f);
  EXPECT_EQ(gate.getParameter(12), 0.0f);
  gate.setProgram(2);
  gate.setSampleRate(48000.0f);
  EXPECT_NEAR(gate.getDetector().getHoldTime(), 0.15f, 1e-6);
  EXPECT_EQ(gate.getDetector().getEnvelope(), 0.0f);
  EXPECT_NEAR(gate.getKeyFilter(0).lowPassFrequency(), 1117.9, 1);
  gate.setSampleRate(0.0f);  // ignored
  EXPECT_EQ(gate.getSampleRate(), 48000.0f);
}

TEST(KeyCompressorEffect, OutputGainKeyMixAndState) {
  KeyCompressor comp(nullptr, Channels::stereo);
  Buffers empty(4, 4);
  comp.processReplacing(empty.inputs(), empty.outputs(), 0);
  EXPECT_EQ(comp.getParameter(KeyCompressor::kReduction), 0.0f);

  comp.setParameter(KeyCompressor::kOutputGain, 0.0f);
  comp.setParameter(KeyCompressor::kKeyListen, 1.0f);
  Buffers b(4, 256);
  for (std::size_t i = 0; i < 256; ++i)
    b.in[0][i] = 0.9f, b.in[1][i] = -0.9f, b.in[2][i] = 0.8f, b.in[3][i] = -0.1f;
  comp.processReplacing(b.inputs(), b.outputs(), 256);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_FLOAT_EQ(b.out[0][i], 0.8f);  // only the key remains, at full level
    EXPECT_FLOAT_EQ(b.out[1][i], -0.1f);
  }
  EXPECT_GT(comp.getParameter(KeyCompressor::kReduction), 0.3f);

  struct Gain {
    float v, linear;
  } gains[] = {{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.75f, 4}, {1, 16}};
  for (const auto& g : gains) EXPECT_FLOAT_EQ(KeyCompressor_OutputGain(g.v), g.linear) << g.v;

  // The hold time is what its texts show: 500 ms at 1.
  comp.setParameter(KeyCompressor::kHoldTime, 1.0f);
  EXPECT_FLOAT_EQ(comp.getDetector().getHoldTime(), 0.5f);
  char text[64] = {};
  comp.getParameterDisplay(KeyCompressor::kHoldTime, text);
  EXPECT_STREQ(text, "500.0000");

  // A new rate re-applies the current program's values.
  comp.setProgram(5);
  comp.setParameter(KeyCompressor::kThreshold, 0.1f);  // into program 5
  comp.setSampleRate(96000.0f);
  EXPECT_FLOAT_EQ(comp.getParameter(KeyCompressor::kThreshold), 0.1f);
  EXPECT_NEAR(comp.getDetector().getAttackCutoff(), 1 / (0.1f * 0.01f + 0.0000625f), 0.01);
  EXPECT_FLOAT_EQ(comp.getDetector().getKneeFactor(), 1.005f * 0.95f * 0.95f - 0.005f);
}

TEST(LimiterEffect, ProgramsAndGain) {
  ADelay lim(nullptr);
  lim.setParameter(1, 0.5f);
  EXPECT_EQ(lim.getParameter(1), 1.0f);  // the first program is fixed
  lim.setProgram(1);
  char name[64] = "My own";
  lim.setProgramName(name);
  lim.getProgramName(name);
  EXPECT_STREQ(name, "User Preset");
  lim.setParameter(0, 0.0f);  // slope 0: no recovery
  lim.setParameter(1, 1.0f);
  Buffers b(2, 300, 0.1f);
  b.in[0][100] = 4.0f;
  lim.processReplacing(b.inputs(), b.outputs(), 300);
  EXPECT_FLOAT_EQ(lim.getGain(), 0.9999f / 4.0f);
  EXPECT_FLOAT_EQ(b.out[1][299], 0.1f * 0.9999f / 4.0f);
  lim.suspend();
  lim.setProgram(0);
  EXPECT_FLOAT_EQ(lim.getGain(), 0.9999f / 4.0f);  // the gain carries over every change
  Buffers acc(2, 10, 0.5f);
  for (auto& c : acc.out) std::fill(c.begin(), c.end(), 1.0f);
  lim.process(acc.inputs(), acc.outputs(), 10);
  EXPECT_GT(acc.out[0][0], 1.0f);  // process adds
}

TEST(CompressorEffectClass, ProgramsBypassAndThreshold) {
  CompressorEffect comp(nullptr);
  comp.setProgram(2);
  char init[] = "Init";
  comp.setProgramName(init);
  char name[64] = {};
  comp.getProgramName(name);
  EXPECT_STREQ(name, "Init 3");
  char other[] = "Initial";
  comp.setProgramName(other);
  comp.getProgramName(name);
  EXPECT_STREQ(name, "Initial");
  EXPECT_TRUE(comp.getProgramNameIndexed(0, 15, name));
  EXPECT_FALSE(comp.getProgramNameIndexed(0, 16, name));
  EXPECT_EQ(comp.meterInterval(), 3675);
  comp.setSampleRate(48000.0f);
  EXPECT_EQ(comp.meterInterval(), 4000);
  comp.setSampleRate(44100.0f);

  comp.setParameter(CompressorEffect::kBypass, 0.0f);
  comp.setParameter(CompressorEffect::kStereo, 1.0f);
  Buffers b(2, 64);
  for (std::size_t i = 0; i < 64; ++i) b.in[0][i] = 0.7f * std::sin(i * 0.3f), b.in[1][i] = -0.2f;
  comp.processReplacing(b.inputs(), b.outputs(), 64);
  EXPECT_EQ(b.out[0], b.in[0]);
  EXPECT_EQ(b.out[1], b.in[1]);

  // Threshold 0: a constant attenuation by the Ratio value once the ramps have settled.
  CompressorEffect flat(nullptr);
  for (auto [index, v] : {std::pair{0, 0.0f}, {1, 0.4f}, {2, 0.0f}, {3, 0.0f}, {5, 0.125f}})
    flat.setParameter(index, v);
  Buffers c(2, 4000, 0.3f);
  flat.processReplacing(c.inputs(), c.outputs(), 4000);
  EXPECT_NEAR(c.out[0][3999], 0.3 * (1 - std::pow(1 - 0.4, 3)), 1e-3);
  flat.setParameter(6, 0.5f);
  EXPECT_EQ(flat.getParameter(6), 0.0f);
  EXPECT_EQ(flat.getParameter(14), 0.0f);
}

// Every library keeps its own adaptation factor: two instances of one library share it, another library's
// instances do not see it. S < 1 is put back to 1 by the next peak; from S ≥ 1 a peak of 0.5 gives 1.2.
TEST(AdaptationFactor, OnePerLibrary) {
  const std::string dir = SORV_DYNAMICS_VST_DIR;
  struct Instance {
    sorv::vst2host::PluginHost host;
    int inputs = 0;
  };
  auto start = [&](Instance& i, const std::string& library) {
    std::string error;
    ASSERT_TRUE(i.host.load(dir + "/" + library + ".so", error)) << error;
    i.inputs = i.host.effect()->numInputs;
    i.host.open(44100.0f, 512);
    // Duck mode, range 0, threshold 0, no hold, the short release, the key filter off.
    for (auto [index, v] :
         {std::pair{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {5, 0.0f}, {7, 1.0f}, {8, 0.0f}, {10, 1.0f}})
      i.host.setParameter(index, v);
    i.host.setMains(true);
  };
  // The key's envelope 100 samples into its release (t / g with the duck law above the knee).
  auto envelopeAfterPeak = [](Instance& i, float peak) {
    sorv::vst2host::Audio in;
    in.channels.assign(i.inputs, std::vector<float>(200, 0.0f));
    in.channels[0].assign(200, 0.25f);
    in.channels[i.inputs == 4 ? 2 : 1][0] = peak;
    const auto out = i.host.render(in, sorv::vst2host::RenderSettings{});
    return 0.001 / (out.channels[0][101] / 0.25);
  };
  const double shortTau = 0.5 * std::exp(-100 / 44100.0 / 0.003),
               adapted = 0.5 * std::exp(-100 / 44100.0 / 0.0036);
  Instance a, b, stereo;
  start(a, "Ferrolux_mono");
  start(b, "Ferrolux_mono");
  start(stereo, "Ferrolux_ST");
  envelopeAfterPeak(a, 2.0f);                                             // mono library: S = 0.6
  EXPECT_NEAR(envelopeAfterPeak(stereo, 0.5f), adapted, 3e-3 * adapted);  // its own S went 1 → 1.2
  EXPECT_NEAR(envelopeAfterPeak(b, 0.5f), shortTau, 3e-3 * shortTau);     // the shared S went 0.6 → 1
}

}  // namespace
