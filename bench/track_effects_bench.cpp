// Track effect and voice filter throughput: how many tracks one core runs in real time at 44 100 Hz
// ("realtime_tracks"), from spans of 441 frames, for each built-in effect and the Hi-Q Filter.
#include <benchmark/benchmark.h>

#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voice_filter.h"
#include "tracker/engine/voices.h"
#include "tracker/song/song_model.h"

namespace {

using namespace sorv;

// Half of the 882-frame tick set below, and 10 ms of audio at 44100 Hz.
constexpr std::int32_t kSpanFrames = 441;
constexpr std::int32_t kRingFrames = 4 * 44100;

// Puts the engine's globals into a fixed state, hangs a ring of test audio on track 0 and times
// the effect routine span by span. Setup stays outside the timed loop, so parameter updates and
// modulation happen once and are not measured.
void RunEffect(benchmark::State& state, int effect, int half_length) {
  MixRate = 44100;
  SamplesPerTick = 882.0;
  TempoFactor = 1.0;
  BlockFrames = 882;
  FilterHalfLength = half_length;
  InitTrackEffects();
  InitTrackEffectParams();
  std::vector<std::int32_t> ring(2 * kRingFrames);
  // The subtraction wraps in unsigned arithmetic and the cast brings the sign back: i = 1 gives
  // 7919 - 32768 = -24849, then -6361344 after the shift.
  for (std::size_t i = 0; i < ring.size(); ++i)
    ring[i] = static_cast<std::int32_t>((i * 7919) % 65536 - 32768) << 8;
  TrackMixBuffers[0] = ring.data();
  TrackBufferFrames[0] = kRingFrames;
  SetTrackEffect(0, effect);
  UpdateTrackEffect(0, kAllTrackEffectParams);
  ModulateTrackEffect(0);
  std::vector<std::int32_t> target(2 * kSpanFrames);
  std::int32_t position = 0;
  for (auto _ : state) {
    RunTrackEffectRoutine(0, effect, position, kSpanFrames, target);
    benchmark::DoNotOptimize(target.data());
    position += kSpanFrames;
    // The ring holds exactly 400 spans, so position restarts at 0 after the span at 175959 and no
    // frames are skipped.
    if (position + kSpanFrames > kRingFrames) position = 0;
  }
  // An iteration stands for 0.01 s of audio; at 5 microseconds each the rate reads 2000 tracks.
  state.counters["realtime_tracks"] = benchmark::Counter(
      double(kSpanFrames) / 44100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  // The ring dies with this function, so the global must not keep pointing into it.
  TrackMixBuffers[0] = nullptr;
  TrackBufferFrames[0] = 0;
}

void BM_Delay(benchmark::State& s) {
  RunEffect(s, kEffectDelay, 12);
}
void BM_StereoDelay(benchmark::State& s) {
  RunEffect(s, kEffectStereoDelay, 12);
}
void BM_Filter(benchmark::State& s) {
  RunEffect(s, kEffectFilter, 12);
}
// Same effect as BM_Filter, with FilterHalfLength four times as large.
void BM_FilterHiQ(benchmark::State& s) {
  RunEffect(s, kEffectFilter, 48);
}
void BM_Flange(benchmark::State& s) {
  RunEffect(s, kEffectFlange, 12);
}
void BM_AnalogFilter(benchmark::State& s) {
  RunEffect(s, kEffectAnalogFilter, 12);
}
void BM_Distortion(benchmark::State& s) {
  RunEffect(s, kEffectDistortion, 12);
}
BENCHMARK(BM_Delay);
BENCHMARK(BM_StereoDelay);
BENCHMARK(BM_Filter);
BENCHMARK(BM_FilterHiQ);
BENCHMARK(BM_Flange);
BENCHMARK(BM_AnalogFilter);
BENCHMARK(BM_Distortion);

void BM_VoiceFilter(benchmark::State& state) {
  MixRate = 44100;
  InitVoiceFilters();
  TVoice& voice = VoiceBlock(0).Voices[0];
  voice.FilterFreq = 0.3;
  voice.FilterReso = 0.7;
  // Filled once with a constant and not refilled between iterations.
  std::vector<std::int32_t> bus(2 * kSpanFrames, 1 << 16);
  for (auto _ : state) {
    VoiceFilterLowPass(0, false, bus, {}, kSpanFrames);
    benchmark::DoNotOptimize(bus.data());
  }
  state.counters["realtime_tracks"] = benchmark::Counter(
      double(kSpanFrames) / 44100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoiceFilter);

}  // namespace
