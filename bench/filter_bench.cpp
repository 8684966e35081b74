// The filter plug-in's CPU cost per stereo frame at 1, 8 and 16 bands in both routings, beside Debian's
// lsp-plugins-vst para-equalizer-x16-stereo with its 16 bands on, all through vst2host child processes in
// one run. Goals: 40 ns per frame with one band, 200 ns with 16.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

namespace fs = std::filesystem;
constexpr long kShort = 44100, kLong = 11 * 44100;
constexpr const char* kEqualizer = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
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
    const double a = RunSeconds(plugin, params, kShort), b = RunSeconds(plugin, params, kLong);
    if (a < 0 || b < 0) {
      state.SkipWithError("vst2host failed");
      return;
    }
    ns = (b - a) * 1e9 / static_cast<double>(kLong - kShort);
  }
  state.counters["ns_per_frame"] = ns;
}

// Nbr Bands is parameter 2 (1 + 15 x), Dist Routing 4 (0 "Pre", 1 "Post").
std::vector<std::string> FilterParams(int bands, bool pre) {
  char text[32];
  std::snprintf(text, sizeof text, "2=%.9g", (bands - 1) / 15.0);
  // Cutoff about 210 Hz at spacing 1, so that all 15 band-pass bands stay below the top of the rate.
  return {text, pre ? "4=0" : "4=1", "6=0.6", "0=0.3", "5=0"};
}

std::vector<std::string> EqualizerBands() {
  std::vector<std::string> params;
  for (int k = 0; k < 16; ++k) params.push_back(std::to_string(13 + 9 * k) + "=0.2");  // "Bell"
  return params;
}

BENCHMARK_CAPTURE(NsPerFrame, filter_1_band_post, std::string(SORV_FILTER_LIBRARY), FilterParams(1, false))
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NsPerFrame, filter_1_band_pre, std::string(SORV_FILTER_LIBRARY), FilterParams(1, true))
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NsPerFrame, filter_8_bands_post, std::string(SORV_FILTER_LIBRARY), FilterParams(8, false))
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NsPerFrame, filter_8_bands_pre, std::string(SORV_FILTER_LIBRARY), FilterParams(8, true))
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NsPerFrame, filter_16_bands_post, std::string(SORV_FILTER_LIBRARY), FilterParams(16, false))
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NsPerFrame, filter_16_bands_pre, std::string(SORV_FILTER_LIBRARY), FilterParams(16, true))
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NsPerFrame, para_equalizer_x16_stereo, std::string(kEqualizer), EqualizerBands())
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
