// The rack's own cost: four cmt "identity_audio" filters (one instance per channel, so eight plug-in runs
// that only copy), 48 kHz stereo, 128-frame blocks through RackEffect::processReplacing. "core_percent" is
// the share of one core the rack takes in real time; the goal is below 1.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/dshow/filters.h"
#include "plugins/rack/rack_effect.h"
#include "plugins/rack/rack_module.h"

namespace {

std::intptr_t Host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

void RackFourIdentities(benchmark::State& state) {
  // Keep the context file and settings out of the user's folders.
  const auto dir = std::filesystem::temp_directory_path() / "sorv-rack-bench";
  std::filesystem::create_directories(dir);
  ::setenv("SORVINAXEL_REGISTRY_DIR", dir.c_str(), 1);
  ::setenv("SORVINAXEL_USER_DIR", dir.c_str(), 1);
  RackEffect rack(&Host);
  rack.setSampleRate(48000.0f);
  const int identity = FilterCatalog_FindByClsid(dshow::LadspaClsid(1098, "identity_audio"));
  if (identity < 0) {
    state.SkipWithError("cmt identity_audio is not installed");
    return;
  }
  for (int slot = 0; slot < 4; ++slot)
    if (RackEngine_LoadFilter(rack.engine(), identity, slot, 0, 0, 0) != 0) {
      state.SkipWithError("the filter does not load");
      return;
    }
  rack.resume();
  constexpr int kFrames = 128;
  std::vector<float> l(kFrames, 0.25f), r(kFrames, -0.25f), ol(kFrames), orr(kFrames);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  for (auto _ : state) {
    rack.processReplacing(in, out, kFrames);
    benchmark::DoNotOptimize(ol.data());
  }
  rack.suspend();
  state.counters["core_percent"] = benchmark::Counter(
      kFrames / (48000.0 * 100.0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RackFourIdentities);

}  // namespace
