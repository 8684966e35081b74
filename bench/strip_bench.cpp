// The channel strip's processReplacing on 512-frame stereo blocks at 44.1 kHz ("x_realtime": how many times
// real time one core runs; the goal is 300 or more), with the equaliser boosting and the compressor working,
// on white noise and on a burst that decays into silence through the denormal range: the decay may cost at
// most 1.2 times the noise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "plugins/strip/strip_effect.h"

namespace {

constexpr std::int32_t kBlock = 512;
constexpr std::size_t kSignalFrames = 2 * 44100;

enum class Signal { noise, decay };

std::vector<float> makeSignal(Signal kind, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
  std::vector<float> x(kSignalFrames);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float v = uniform(random);
    const double t = double(i) / 44100.0;
    x[i] = kind == Signal::noise || t < 0.05 ? v : static_cast<float>(v * std::exp(-(t - 0.05) / 0.01));
  }
  return x;
}

void Strip(benchmark::State& state, Signal kind) {
  StripEffect effect(nullptr);
  StripSettings s = StripSettings_Default();
  s.ratio = 4.0f;
  s.threshold = 0.1f;
  s.bandGain[0] = 2.0f;
  s.bandGain[1] = 0.5f;
  s.bandGain[2] = 1.5f;
  effect.setChunk(&s, sizeof s, false);
  effect.setSampleRate(44100.0f);
  effect.resume();
  std::vector<float> in[2] = {makeSignal(kind, 100), makeSignal(kind, 101)};
  std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  float* inPtr[2];
  float* outPtr[2] = {out[0].data(), out[1].data()};
  std::size_t pos = 0;
  for (auto _ : state) {
    inPtr[0] = in[0].data() + pos;
    inPtr[1] = in[1].data() + pos;
    effect.processReplacing(inPtr, outPtr, kBlock);
    benchmark::DoNotOptimize(out[0].data());
    pos += kBlock;
    if (pos + kBlock > kSignalFrames) pos = 0;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / 44100.0, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Strip, noise, Signal::noise);
BENCHMARK_CAPTURE(Strip, burst_decay, Signal::decay);

}  // namespace
