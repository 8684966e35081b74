// The delay's DSP on 512-frame stereo blocks at 44.1 kHz with both lines, the distortion, filter and shelf
// of each line working and every LFO at amount 1. "x_realtime" is seconds of audio per CPU second; the goal
// is at least 100 on one core.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "plugins/delay/algo.h"

namespace {

constexpr int kBlock = 512;
constexpr std::size_t kSignalFrames = 2 * 44100;

void DelayAllStagesAndLfos(benchmark::State& state) {
  dravelin::Algo dsp;
  dsp.init();
  dsp.start();
  dsp.set_sample_freq(44100.0f);
  auto set = [&dsp](const std::string& name, double value) {
    for (int i = 0; i < dsp.get_nbr_param(); ++i) {
      char text[64];
      dsp.get_param(i)->get_name(text, sizeof text);
      if (name == text) dsp.get_param(i)->assign_value(value);
    }
  };
  set("Flags", 96);
  for (const char* line : {"D1", "D2"}) {
    const std::string p = line;
    set(p + " disto lvl", 0.4);
    set(p + " disto type", 0.5);
    set(p + " filt type", 0);
    set(p + " filt cutoff", 2000);
    set(p + " filt reso", 2);
    set(p + " HS level", 0.5);
  }
  for (int i = 0; i < dsp.get_nbr_param(); ++i) {
    char text[64];
    dsp.get_param(i)->get_name(text, sizeof text);
    if (std::string(text).find("LFO Amt") != std::string::npos) dsp.get_param(i)->assign_value(1.0);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> inL(kSignalFrames), inR(kSignalFrames);
  for (std::size_t i = 0; i < kSignalFrames; ++i) inL[i] = uniform(random), inR[i] = uniform(random);
  std::vector<float> outL(kBlock), outR(kBlock);
  float* out[2] = {outL.data(), outR.data()};
  std::size_t pos = 0;
  for (auto _ : state) {
    float* in[2] = {inL.data() + pos, inR.data() + pos};
    dsp.process_replacing(out, in, kBlock, 0);
    benchmark::DoNotOptimize(outL.data());
    pos += kBlock;
    if (pos + kBlock > kSignalFrames) pos = 0;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlock / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(DelayAllStagesAndLfos);

}  // namespace
