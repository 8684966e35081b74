// Speed of the engine core: the buffer conversions on both paths, the output conversion and a whole block of
// 64 tracks through MixBlock with a constant voice on every track.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/scratch_mix_memory.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/output_conversion.h"
#include "tracker/engine/sample_conversions.h"
#include "tracker/song/song_model.h"

namespace {

using namespace sorv;

// Times the mixer's inner loops on buffers that are allocated before the timed loop, so an
// iteration holds the conversion or mixing call itself. The engine is steered through its globals:
// UseSSE selects the conversion path, and the block benchmark sets rate, tick position, voice
// callback and output buffer before it calls MixBlock. Those globals outlive a benchmark, so the
// path switch, hooks, sound flag and output pointer are set again at the end. Rates count stereo
// frames.
constexpr std::size_t kFrames = 1024;

void BM_IntToFloatStereo(benchmark::State& state) {
  UseSSE = state.range(0) != 0;
  std::vector<std::int32_t> bus(2 * kFrames, 123456);
  std::vector<float> left(kFrames), right(kFrames);
  for (auto _ : state) {
    IntToFloatStereo(left, right, bus, 1.0f / 4194304.0f, kFrames);
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  // The run with argument 0 clears this global, so it is set again for the benchmarks that follow.
  UseSSE = true;
}
BENCHMARK(BM_IntToFloatStereo)->Arg(1)->Arg(0);

void BM_FloatToIntStereo(benchmark::State& state) {
  UseSSE = state.range(0) != 0;
  std::vector<std::int32_t> bus(2 * kFrames);
  std::vector<float> left(kFrames, 0.25f), right(kFrames, -0.5f);
  for (auto _ : state) {
    FloatToIntStereo(bus, left, right, 4194304.0f, kFrames);
    benchmark::DoNotOptimize(bus.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  UseSSE = true;
}
BENCHMARK(BM_FloatToIntStereo)->Arg(1)->Arg(0);

void BM_ConvertOutput(benchmark::State& state) {
  BuildSoftClipTable();
  const auto format = static_cast<OutputFormat>(state.range(0));
  OutputConversion conversion{format, format == OutputFormat::UInt8Stereo ? 16 : 8};
  std::vector<std::int32_t> bus(2 * kFrames);
  // A ramp from -16777216 at i = 0 to 2047 * 40000 - 16777216 = 65102784, which still fits an
  // int32, so the conversion meets both signs and a wide range of levels.
  for (std::size_t i = 0; i < bus.size(); ++i) bus[i] = static_cast<std::int32_t>(i * 40000) - (1 << 24);
  std::vector<std::uint8_t> out(8 * kFrames);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConvertOutput(conversion, bus, kFrames, out));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ConvertOutput)
    ->Arg(static_cast<int>(OutputFormat::Hard16Live))
    ->Arg(static_cast<int>(OutputFormat::Soft16Live))
    ->Arg(static_cast<int>(OutputFormat::UInt8Stereo));

// Gives each track one voice by refusing every voice number but 0. With the track's filled flag
// clear it stores 1000 over whatever the buffer held; with the flag set it adds, so 500 becomes
// 1500.
bool ConstantVoice(const VoiceSpan& s) {
  if (s.Voice != 0) return false;
  const bool store = !TrackBufferFilled[s.Track];
  for (auto& v : s.TrackSpan) v = store ? 1000 : v + 1000;
  TrackBufferFilled[s.Track] = true;
  if (s.Direct) {
    for (auto& v : s.TargetSpan) v += 1000;
  }
  return true;
}

void BM_MixBlock64Tracks(benchmark::State& state) {
  BuildSoftClipTable();
  MixRate = 44100;
  TrackCount = 64;
  ResetMixHooks();
  MixCallbacks.RenderVoice = ConstantVoice;
  // 882 frames at 44100 Hz are a 20 ms tick. The 2205-frame block is 2.5 ticks long, so block ends
  // and tick ends do not always coincide.
  SamplesPerTick = 882.0;
  NextTickPosition = 0.0;
  BlockPosition = 0;
  constexpr std::int32_t kBlock = 2205;
  ScratchMixMemory memory(kBlock);
  std::vector<std::uint8_t> out(4 * kBlock);
  OutputBuffers[0] = out.data();
  OutputPart = 0;
  OutputFrames = kBlock;
  SoundOn = true;
  for (auto _ : state) {
    MixBlock();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  SoundOn = false;
  // The vector behind this pointer dies on return, so the global must not keep it.
  OutputBuffers[0] = nullptr;
  ResetMixHooks();
  TrackCount = 16;
}
BENCHMARK(BM_MixBlock64Tracks);

}  // namespace
