// Voices per core of the synthesizer: voice-seconds rendered per CPU second for 12 held notes at 44100 Hz,
// the default sound and a heavy one (spread, LP24, chorus), next to Debian's amsynth and ZynAddSubFX VST
// plug-ins (test packages) playing the same notes. Every plug-in runs in the test host vst2host; the cost of
// starting it is taken out by rendering two lengths and timing the difference.
// Goal: 1000 voices per core with the default sound, 300 with the heavy one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/synth/synth_plugin.h"
#include "tools/vst2host/run_tool.h"

namespace {

namespace fs = std::filesystem;
constexpr int kNotes = 12;
constexpr double kShort = 1.0, kLong = 11.0;

std::intptr_t Callback(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds of one vst2host run rendering `seconds` of 12 held notes.
double RunSeconds(const std::string& plugin, const std::string& chunk, double seconds) {
  std::vector<std::string> args = {SORV_VST2HOST, plugin, "--rate", "44100", "--frames",
                                   std::to_string(static_cast<long>(seconds * 44100)), "--output", "/dev/null"};
  if (!chunk.empty()) args.insert(args.end(), {"--chunk-in", chunk, "--preset"});
  for (int i = 0; i < kNotes; ++i) args.insert(args.end(), {"--note", std::to_string(48 + 2 * i) + ":100:0:0"});
  const double before = ChildCpuSeconds();
  const auto result = sorv::vst2host::runTool(args);
  if (result.exitCode != 0) return -1;
  return ChildCpuSeconds() - before;
}

std::string HeavyChunk() {
  sorv::synth::SynthPlugin p(Callback);
  p.program.Param(0, 91)->SetValue(1000);  // "Spread" 10 cents
  p.program.Param(0, 89)->SetValue(1);      // "Fil Type" LP24
  p.waves[0].Param(0, 1)->SetValue(2);
  p.waves[1].Param(0, 3)->SetValue(2);
  for (auto& v : p.voices) v.filter.Param(0, 2)->SetValue(2);
  p.voices[0].filter.Param(0, 3)->SetValue(3000);
  p.program.Param(0, 81)->SetValue(0);
  void* data = nullptr;
  const std::int32_t size = p.getChunk(&data, true);
  const std::string path = (fs::temp_directory_path() / ("synth_bench_heavy_" + std::to_string(getpid()))).string();
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), size);
  return path;
}

void VoicesPerCore(benchmark::State& state, const std::string& plugin, bool heavy) {
  if (!fs::exists(plugin)) {
    state.SkipWithError((plugin + " is not installed").c_str());
    return;
  }
  const std::string chunk = heavy ? HeavyChunk() : "";
  double voices = 0;
  for (auto _ : state) {
    const double a = RunSeconds(plugin, chunk, kShort), b = RunSeconds(plugin, chunk, kLong);
    if (a < 0 || b < 0 || b <= a) {
      state.SkipWithError("vst2host failed");
      break;
    }
    voices = kNotes * (kLong - kShort) / (b - a);
    state.SetIterationTime(b - a);
  }
  state.counters["voices_per_core"] = voices;
  if (!chunk.empty()) fs::remove(chunk);
}

}  // namespace

BENCHMARK_CAPTURE(VoicesPerCore, Brenwick_default, std::string(SORV_SYNTH_LIBRARY), false)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VoicesPerCore, Brenwick_heavy, std::string(SORV_SYNTH_LIBRARY), true)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VoicesPerCore, amsynth, std::string("/usr/lib/vst/amsynth_vst.so"), false)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VoicesPerCore, ZynAddSubFX, std::string("/usr/lib/vst/ZynAddSubFX.so"), false)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
