// The plug-in host's own cost: a plug-in on each of 8 tracks run through the slots (ProcessTrackPlugins:
// input fan-out, buffers, output gains) against the same plug-ins' processing alone, called as the test
// host vst2host calls it. Goal: the host's share of the slot run under 10 %.
// The plug-in is SORV_BENCH_PLUGIN, else Debian's 3BandEQ (dpf-plugins-vst).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/vst2host/plugin_host.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/song/song_model.h"

namespace {

using namespace sorv;

// Runs the same plug-in file on eight tracks in two ways and reports both as frames per second, so
// the gap between the rates is the cost of the slots. The first benchmark prepares the engine's
// globals, loads one plug-in per track and lets ProcessTrackPlugins drive it; the second opens
// eight separate hosts and calls processReplacing directly. Both use the same signal generator and
// block size, which must stay equal for the comparison to hold.
constexpr int kTracks = 8;
constexpr int kFrames = 512;

std::string BenchPlugin() {
  const char* chosen = std::getenv("SORV_BENCH_PLUGIN");
  return chosen != nullptr ? chosen : "/usr/lib/vst/3BandEQ-vst.so";
}

// Writes a sawtooth between -0.1 and 0.099 whose step grows with the track number, and its inverse
// on the right. For track 0, i = 1 gives 0.003 - 0.1 = -0.097, and i = 67 wraps to 201 % 200 = 1,
// or -0.099. Both vectors must already hold kFrames values.
void FillSignal(std::vector<float>& left, std::vector<float>& right, int track) {
  for (int i = 0; i < kFrames; ++i) {
    left[i] = 0.001f * static_cast<float>((i * (track + 3)) % 200) - 0.1f;
    right[i] = -left[i];
  }
}

void BM_SlotsEightTracks(benchmark::State& state) {
  const std::string plugin = BenchPlugin();
  if (!std::filesystem::exists(plugin)) {
    state.SkipWithError(("missing " + plugin).c_str());
    return;
  }
  InitPluginSlots();
  MixRate = 44100;
  BytesPerFrame = 4;
  BufferBytes = 4 * kFrames;
  SoundOn = true;
  for (auto& track : Tracks) track.Volume = 32768;
  for (int t = 0; t < kTracks; ++t) {
    TVSTPlugin* loaded = LoadPlugin(plugin, nullptr, 0, 0);
    // A failed load can also show up as a non-null dummy, so the null test alone is not enough.
    if (loaded == nullptr || loaded->IsDummy()) {
      state.SkipWithError("the plug-in did not open");
      return;
    }
    SetPluginOutput(loaded->SlotIndex, t);
  }
  ResizePluginBuffers();
  std::vector<float> left(kFrames), right(kFrames);
  WorkBuffers[0] = left;
  WorkBuffers[1] = right;
  SpanFrames = kFrames;
  for (auto _ : state) {
    for (int t = 0; t < kTracks; ++t) {
      // The refill is inside the timed loop, as it is in the other benchmark, so it weighs on both
      // figures.
      FillSignal(left, right, t);
      ProcessTrackPlugins(t, false, 0);
    }
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * kTracks * kFrames);
  ClosePlugin(nullptr, true);
  // Clears the global entries set from left and right before those vectors are destroyed.
  WorkBuffers.fill({});
  SoundOn = false;
}
BENCHMARK(BM_SlotsEightTracks);

void BM_PluginsAloneEightTracks(benchmark::State& state) {
  const std::string plugin = BenchPlugin();
  std::vector<std::unique_ptr<vst2host::PluginHost>> hosts;
  for (int t = 0; t < kTracks; ++t) {
    auto host = std::make_unique<vst2host::PluginHost>();
    std::string error;
    if (!host->load(plugin, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    host->open(44100.0f, kFrames);
    host->setMains(true);
    hosts.push_back(std::move(host));
  }
  // The first host's counts serve for all eight, since each loaded the same file.
  const int inputs = hosts[0]->effect()->numInputs, outputs = hosts[0]->effect()->numOutputs;
  std::vector<std::vector<float>> buffers(static_cast<std::size_t>(inputs + outputs),
                                          std::vector<float>(kFrames));
  std::vector<float*> pointers;
  // Inputs come first and outputs follow, so with two of each the output list starts at pointers +
  // 2. The buffers must not be resized after this, or the pointers dangle.
  for (auto& b : buffers) pointers.push_back(b.data());
  for (auto _ : state) {
    for (int t = 0; t < kTracks; ++t) {
      // With fewer than two inputs there is no pair to fill, and any input stays at zero.
      if (inputs >= 2) FillSignal(buffers[0], buffers[1], t);
      AEffect* e = hosts[static_cast<std::size_t>(t)]->effect();
      e->processReplacing(e, pointers.data(), pointers.data() + inputs, kFrames);
    }
    benchmark::DoNotOptimize(pointers[static_cast<std::size_t>(inputs)]);
  }
  state.SetItemsProcessed(state.iterations() * kTracks * kFrames);
}
BENCHMARK(BM_PluginsAloneEightTracks);

}  // namespace
