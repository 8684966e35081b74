// The filter plug-in's CPU cost per stereo frame at 1, 8 and 16 bands in both routings. Goals: 40 ns per
// frame with one band, 200 ns with 16, for the plug-in's own work.
// - in_process_*: the DSP alone, process_replacing over 512-frame blocks of noise in this process;
// - through_host_*: vst2host child processes (CPU time of a 61 s render minus a 1 s one, the least of three
//   runs each), beside Debian's
//   lsp-plugins-vst para-equalizer-x16-stereo with its 16 bands on;
// - through_host_passthrough: a plug-in that only copies, i.e. what vst2host itself costs around any
//   plug-in (reading and converting the WAV, copying blocks, writing). A through_host figure minus this one
//   is the plug-in's share.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "plugins/filter/pomraddle_dsp.h"
#include "plugins/filter/tests/connected_host.h"
#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

namespace fs = std::filesystem;
// A child's start costs tens of milliseconds of system time and varies by about ten: a minute of audio
// keeps that under a few nanoseconds a frame.
constexpr long kShort = 44100, kLong = 61 * 44100;
constexpr int kRuns = 3;
constexpr const char* kEqualizer = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::string& NoiseFile() {
  static const std::string path = [] {
    sorv::vst2host::Audio a;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    a.channels.assign(2, std::vector<float>(static_cast<std::size_t>(kLong)));
    for (auto& c : a.channels)
      for (float& v : c) v = u(random);
    const std::string p = (fs::temp_directory_path() / ("filter_bench_noise_" + std::to_string(getpid()) + ".wav")).string();
    std::string error;
    sorv::vst2host::writeWav(p, a, error);
    return p;
  }();
  static const struct Remove {
    ~Remove() { fs::remove(path); }
  } remove;
  return path;
}

double RunSeconds(const std::string& plugin, const std::vector<std::string>& params, long frames) {
  std::vector<std::string> args = {SORV_VST2HOST, plugin,     "--rate",   "44100",     "--input",
                                   NoiseFile(),   "--frames", std::to_string(frames), "--output", "/dev/null"};
  for (const std::string& p : params) args.insert(args.end(), {"--param", p});
  const double before = ChildCpuSeconds();
  if (sorv::vst2host::runTool(args).exitCode != 0) return -1;
  return ChildCpuSeconds() - before;
}

void NsPerFrame(benchmark::State& state, std::string plugin, std::vector<std::string> params) {
  if (!fs::exists(plugin)) {
    state.SkipWithError("plug-in missing");
    return;
  }
  double ns = 0;
  for (auto _ : state) {
    // The start of a child (loading libraries, probing for a sound server) varies by more than a second of
    // audio costs: the least of several runs of each length keeps that out.
    double a = 1e9, b = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      const double short_run = RunSeconds(plugin, params, kShort),
                   long_run = RunSeconds(plugin, params, kLong);
      if (short_run < 0 || long_run < 0) {
        state.SkipWithError("vst2host failed");
        return;
      }
      a = std::min(a, short_run);
      b = std::min(b, long_run);
    }
    ns = (b - a) * 1e9 / static_cast<double>(kLong - kShort);
  }
  state.counters["ns_per_frame"] = ns;
}

// Nbr Bands is parameter 2 (1 + 15 x), Dist Routing 4 (0 "Pre", 1 "Post"). Cutoff about 210 Hz at
// spacing 1, so that all 15 band-pass bands stay below the top of the rate; Evolution 0.6 delays them.
std::vector<std::pair<int, float>> FilterSettings(int bands, bool pre) {
  return {
      {2, static_cast<float>((bands - 1) / 15.0)}, {4, pre ? 0.0f : 1.0f}, {6, 0.6f}, {0, 0.3f}, {5, 0.0f}};
}

std::vector<std::string> FilterParams(int bands, bool pre) {
  std::vector<std::string> params;
  for (const auto& [index, value] : FilterSettings(bands, pre)) {
    char text[32];
    std::snprintf(text, sizeof text, "%d=%.9g", index, value);
    params.push_back(text);
  }
  return params;
}

void InProcess(benchmark::State& state, int bands, bool pre) {
  constexpr int kBlock = 512, kBlocks = 64;
  sklenvoy::PomraddleDsp dsp;
  dsp.set_host(new sklenvoy::testing::FakeDspHost);
  if (dsp.init() != 0) {
    state.SkipWithError("init failed");
    return;
  }
  dsp.start();
  dsp.set_sample_freq(44100.0f);
  for (const auto& [index, value] : FilterSettings(bands, pre)) dsp.get_param(index)->assign_norm(value);
  dsp.update_host_info();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(kBlock * kBlocks);
    for (float& v : in[c]) v = u(random);
    out[c].resize(kBlock);
  }
  std::int64_t frames = 0;
  const double before = ThreadCpuSeconds();
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) {
      float* inputs[2] = {in[0].data() + b * kBlock, in[1].data() + b * kBlock};
      float* outputs[2] = {out[0].data(), out[1].data()};
      dsp.process_replacing(outputs, inputs, kBlock, 1);
      benchmark::DoNotOptimize(out[0][0]);
    }
    frames += kBlock * kBlocks;
  }
  state.counters["ns_per_frame"] = (ThreadCpuSeconds() - before) * 1e9 / static_cast<double>(frames);
}

std::vector<std::string> EqualizerBands() {
  std::vector<std::string> params;
  for (int k = 0; k < 16; ++k) params.push_back(std::to_string(13 + 9 * k) + "=0.2");  // "Bell"
  return params;
}

BENCHMARK_CAPTURE(InProcess, in_process_1_band_post, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InProcess, in_process_1_band_pre, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InProcess, in_process_8_bands_post, 8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InProcess, in_process_8_bands_pre, 8, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InProcess, in_process_16_bands_post, 16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InProcess, in_process_16_bands_pre, 16, true)->Unit(benchmark::kMillisecond);

#define THROUGH_HOST(name, ...) \
  BENCHMARK_CAPTURE(NsPerFrame, name, __VA_ARGS__)->Iterations(1)->Unit(benchmark::kMillisecond)
THROUGH_HOST(through_host_passthrough, std::string(SORV_PASSTHROUGH_LIBRARY), std::vector<std::string>{});
THROUGH_HOST(through_host_1_band_post, std::string(SORV_FILTER_LIBRARY), FilterParams(1, false));
THROUGH_HOST(through_host_1_band_pre, std::string(SORV_FILTER_LIBRARY), FilterParams(1, true));
THROUGH_HOST(through_host_8_bands_post, std::string(SORV_FILTER_LIBRARY), FilterParams(8, false));
THROUGH_HOST(through_host_8_bands_pre, std::string(SORV_FILTER_LIBRARY), FilterParams(8, true));
THROUGH_HOST(through_host_16_bands_post, std::string(SORV_FILTER_LIBRARY), FilterParams(16, false));
THROUGH_HOST(through_host_16_bands_pre, std::string(SORV_FILTER_LIBRARY), FilterParams(16, true));
THROUGH_HOST(through_host_para_equalizer_x16_stereo, std::string(kEqualizer), EqualizerBands());

}  // namespace
