// Voice rendering throughput per interpolation mode and sample format: how many voices one core renders in
// real time at 44 100 Hz ("realtime_voices"), from spans of 441 frames (one tick at 125 beats per minute
// and speed 6 is 882 frames; a block often holds two spans). The modes are the built-in one and those of the
// DEFAULT.vqx built beside the program.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/voice_render.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/extension_host.h"
#include "tracker/song/song_model.h"

namespace {

using namespace sorv;

constexpr std::uint32_t kSpanFrames = 441;
constexpr std::uint32_t kSampleFrames = 20000;

void SetUpSong(int format, std::vector<std::uint8_t>& data) {
  FT2Mode = false;
  BuildSampleHeaderPointers(false);
  for (auto& t : Tracks) t.Volume = 32768;
  const std::uint8_t bytes = (format & 2) ? 2 : 1;
  const std::uint8_t channels = (format & 1) ? 2 : 1;
  data.assign(64 + std::size_t{kSampleFrames} * bytes * channels, 0);
  for (std::size_t i = 32; i + 32 < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37);
  Samples[0] = TSampleHeader{kSampleFrames * bytes * channels,
                             44100,
                             bytes,
                             channels,
                             0,
                             1,
                             1000,
                             kSampleFrames,
                             32768,
                             0,
                             49,
                             21168,
                             kSampleFrames,
                             static_cast<std::uint16_t>(bytes * channels)};
  SampleData[0] = data.data() + 32;
}

// state.range(0): mode, range(1): format, range(2): 1 = a tick before every span (gains and ramp redone).
void BM_RenderVoice(benchmark::State& state) {
  InterpolationMode = static_cast<std::uint8_t>(state.range(0));
  SelectInterpolation();
  std::vector<std::uint8_t> data;
  SetUpSong(static_cast<int>(state.range(1)), data);
  TicksInSpan = static_cast<std::uint8_t>(state.range(2));
  SamplesPerTick = 882.0;
  std::vector<std::int32_t> track(kSpanFrames * 2), target(kSpanFrames * 2);
  TVoice v{};
  v.Data = SampleData[0];
  v.Panning = 100;
  v.SampleVolume = 128;
  v.Volume = 30000;
  v.FadeVolume = 32768;
  v.RenderIndex = 255;
  v.Step = 1.37;
  SetVoiceStep(v, v.Step);
  v.Flags = kVoiceTrigger;
  for (auto _ : state) {
    TrackBufferFilled[0] = true;
    if (v.Data == nullptr) v.Data = SampleData[0];
    RenderVoice(v, 0, 0, 0, false, false, track, target, kSpanFrames);
    benchmark::DoNotOptimize(track.data());
  }
  const double frames = static_cast<double>(state.iterations()) * kSpanFrames;
  state.counters["realtime_voices"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  SampleData[0] = nullptr;
}

void RegisterAll() {
  InitResampling();
  // Without DEFAULT.vqx only the built-in mode is measured.
  LoadExtensions({SORV_DEFAULT_EXTENSION_DIR});
  static const char* const kFormats[] = {"8bit_mono", "8bit_stereo", "16bit_mono", "16bit_stereo"};
  for (int mode = 0; mode < InterpolationModeCount; ++mode) {
    for (int format = 0; format < 4; ++format) {
      for (int tick = 0; tick < 2; ++tick) {
        const std::string name = "RenderVoice/" + std::string(InterpolationModes[mode].Name.View()) + "/" +
                                 kFormats[format] + (tick ? "/tick_every_span" : "/no_tick");
        benchmark::RegisterBenchmark(name.c_str(), BM_RenderVoice)->Args({mode, format, tick});
      }
    }
  }
}

}  // namespace

// Its own main: the extensions are loaded once the program's globals exist.
int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sorv::UnloadExtensions();
  return 0;
}
