// The dynamics plug-ins' processReplacing on 512-frame stereo blocks at 44.1 kHz ("x_realtime": how many
// times real time one core runs), on white noise and on a burst that decays into silence through the
// denormal range: the second must cost no more than about the first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "plugins/dynamics/compressor_effect.h"
#include "plugins/dynamics/key_compressor.h"
#include "plugins/dynamics/key_gate.h"
#include "plugins/dynamics/limiter.h"

namespace {

using namespace sorv::dynamics;

constexpr std::int32_t kBlock = 512;
constexpr std::size_t kSignalFrames = 2 * 44100;

enum class Signal { noise, decay };

std::vector<float> makeSignal(Signal kind, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
  std::vector<float> x(kSignalFrames);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float v = uniform(random);
    if (kind == Signal::noise) {
      x[i] = v;
    } else {
      // 50 ms of noise, then a 10 ms decay that passes the denormal range after about a second.
      const double t = double(i) / 44100.0;
      x[i] = t < 0.05 ? v : static_cast<float>(v * std::exp(-(t - 0.05) / 0.01));
    }
  }
  return x;
}

template <typename Make>
void Run(benchmark::State& state, Make make, int inputs, Signal kind) {
  std::unique_ptr<AudioEffect> effect = make();
  effect->setSampleRate(44100.0f);
  effect->resume();
  std::vector<std::vector<float>> in;
  for (int c = 0; c < inputs; ++c) in.push_back(makeSignal(kind, 100 + c));
  std::vector<std::vector<float>> out(2, std::vector<float>(kBlock));
  std::vector<float*> inPtr(inputs), outPtr = {out[0].data(), out[1].data()};
  std::size_t pos = 0;
  for (auto _ : state) {
    for (int c = 0; c < inputs; ++c) inPtr[c] = in[c].data() + pos;
    effect->processReplacing(inPtr.data(), outPtr.data(), kBlock);
    benchmark::DoNotOptimize(out[0].data());
    pos += kBlock;
    if (pos + kBlock > kSignalFrames) pos = 0;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / 44100.0, benchmark::Counter::kIsRate);
}

void GateStereo(benchmark::State& s, Signal k) {
  Run(
      s, [] { return std::make_unique<KeyGate>(nullptr, Channels::stereo); }, 4, k);
}
void GateMono(benchmark::State& s, Signal k) {
  Run(
      s, [] { return std::make_unique<KeyGate>(nullptr, Channels::mono); }, 2, k);
}
void KeyCompStereo(benchmark::State& s, Signal k) {
  Run(
      s, [] { return std::make_unique<KeyCompressor>(nullptr, Channels::stereo); }, 4, k);
}
void KeyCompMono(benchmark::State& s, Signal k) {
  Run(
      s, [] { return std::make_unique<KeyCompressor>(nullptr, Channels::mono); }, 2, k);
}
void StereoCompressor(benchmark::State& s, Signal k) {
  Run(
      s, [] { return std::make_unique<CompressorEffect>(nullptr); }, 2, k);
}
void Limiter(benchmark::State& s, Signal k) {
  Run(
      s, [] { return std::make_unique<ADelay>(nullptr); }, 2, k);
}

}  // namespace

#define SORV_DYNAMICS_BENCH(fn)                \
  BENCHMARK_CAPTURE(fn, noise, Signal::noise); \
  BENCHMARK_CAPTURE(fn, burst_decay, Signal::decay);

SORV_DYNAMICS_BENCH(GateStereo)
SORV_DYNAMICS_BENCH(GateMono)
SORV_DYNAMICS_BENCH(KeyCompStereo)
SORV_DYNAMICS_BENCH(KeyCompMono)
SORV_DYNAMICS_BENCH(StereoCompressor)
SORV_DYNAMICS_BENCH(Limiter)
