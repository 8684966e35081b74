// Three-band compressor throughput at 44 100 Hz stereo, in blocks of 512 frames: "realtime" is how many
// times faster than real time one core runs it, with FIR and with IIR band filters, on a full signal, on a
// tail that decays from full scale to just above the silence threshold (every block is worked), and on a
// fade through the smallest floats into silence.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "plugins/dynamics/three_band_effect.h"

namespace {

using sorv::dynamics::ThreeBandCompressor;

constexpr int kBlock = 512;
constexpr int kRingFrames = 10 * 44100 / kBlock * kBlock;

std::vector<float> makeSignal(int channel, float decadesOverRing) {
  std::vector<float> s(kRingFrames);
  unsigned seed = 77u + channel;
  for (int i = 0; i < kRingFrames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int(seed >> 9) - (1 << 22)) / float(1 << 22);
    const float tone = std::sin(0.031f * i * (channel + 1));
    const float envelope = std::pow(10.0f, -decadesOverRing * float(i) / kRingFrames);
    s[i] = (0.4f * tone + 0.3f * noise) * envelope;
  }
  return s;
}

void Run(benchmark::State& state, int program, float filterSelect, float decadesOverRing) {
  ThreeBandCompressor fx(nullptr);
  fx.setProgram(program);
  fx.setParameter(ThreeBandCompressor::kFilterSelect, filterSelect);
  const std::vector<float> left = makeSignal(0, decadesOverRing), right = makeSignal(1, decadesOverRing);
  std::vector<float> outL(kBlock), outR(kBlock);
  float* out[2] = {outL.data(), outR.data()};
  int position = 0;
  for (auto _ : state) {
    float* in[2] = {const_cast<float*>(left.data()) + position, const_cast<float*>(right.data()) + position};
    fx.processReplacing(in, out, kBlock);
    benchmark::DoNotOptimize(outL.data());
    position += kBlock;
    if (position + kBlock > kRingFrames) position = 0;
  }
  state.counters["realtime"] =
      benchmark::Counter(double(kBlock) / 44100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// "Maximize": all three compressors and the limiter on.
void BM_ThreeBandFir(benchmark::State& s) {
  Run(s, 1, 0.0f, 0.0f);
}
void BM_ThreeBandIir(benchmark::State& s) {
  Run(s, 1, 1.0f, 0.0f);
}
void BM_ThreeBandFirDecayingTail(benchmark::State& s) {
  Run(s, 1, 0.0f, 6.0f);
}
void BM_ThreeBandIirDecayingTail(benchmark::State& s) {
  Run(s, 1, 1.0f, 6.0f);
}
void BM_ThreeBandFirFadeToSilence(benchmark::State& s) {
  Run(s, 1, 0.0f, 45.0f);
}
void BM_ThreeBandIirFadeToSilence(benchmark::State& s) {
  Run(s, 1, 1.0f, 45.0f);
}

BENCHMARK(BM_ThreeBandFir);
BENCHMARK(BM_ThreeBandIir);
BENCHMARK(BM_ThreeBandFirDecayingTail);
BENCHMARK(BM_ThreeBandIirDecayingTail);
BENCHMARK(BM_ThreeBandFirFadeToSilence);
BENCHMARK(BM_ThreeBandIirFadeToSilence);

}  // namespace
