/*
 * Sets up the mixer's tables, switches the second mixing thread, and measures processor load and
 * song tempo. A mixing pass runs between a meter start and stop, with pause and resume around
 * waits inside it; the pass is recorded by the start that follows it, because its period is not
 * known sooner. The tempo part turns the beat length delivered through MixCallbacks into PlayBPM,
 * passes changes on to the plug-ins and derives TempoFactor from the ReWire host.
 */
#include "tracker/engine/mixer_setup.h"

#include <cmath>

#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/output_conversion.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"

namespace sorv {

std::array<std::recursive_mutex, kTrackLockCount> TrackLocks;
std::array<std::array<std::atomic<float>, kCpuLoadEntries>, kMixThreads> CpuLoadHistory{};
std::array<std::atomic<std::uint16_t>, kMixThreads> CpuLoadIndex{};
float PlayBPM = 0.0f;
bool SMPThreadRunning = false;

namespace {

// Each mixing thread writes its own counts at every pass: one cache line each.
struct alignas(64) LoadCounts {
  std::uint64_t Start = 0;
  std::uint64_t PrevStart = 0;
  std::uint64_t End = 0;
  std::uint64_t PauseStart = 0;
  std::uint64_t Excluded = 0;
};

std::array<LoadCounts, kMixThreads> load_counts{};

bool ValidThread(int thread) {
  return thread >= 0 && thread < kMixThreads;
}

}  // namespace

void InitMixer() {
  MixCallbacks.InitResampling();
  BuildSoftClipTable();
}

// The track locks and the tables live as long as the program; nothing is left to free.
void DoneMixer() {}

void SetSMPMode(bool on) {
  AudioLockGuard lock;
  if (Shell().OptionSwitch(kSwitchNewEngine) && on) {
    // The flag makes repeated calls harmless: a running thread is not started twice, nor a stopped
    // one stopped again.
    if (!SMPThreadRunning) {
      MixCallbacks.StartSMPPlayer();
      SMPThreadRunning = true;
    }
  } else if (SMPThreadRunning) {
    MixCallbacks.StopSMPPlayer();
    SMPThreadRunning = false;
  }
}

void CpuMeterStart(int thread) {
  if (!ValidThread(thread)) return;
  LoadCounts& c = load_counts[thread];
  c.PrevStart = c.Start;
  c.Excluded = 0;
  c.Start = CurrentEngineClock().Counter();
  // The first start after a reset has no earlier pass to rate, so it only notes the time.
  if (c.PrevStart == 0) return;
  // Example: a pass starts at 1000 and stops at 1400 with 100 excluded, so End is 1300; the next
  // start at 2000 records 300 / 1000 = 0.3.
  const std::uint64_t period = c.Start - c.PrevStart;
  const std::uint16_t index = static_cast<std::uint16_t>((CpuLoadIndex[thread].load() + 1) % kCpuLoadEntries);
  // A counter that did not move gives no share to record; the slot keeps 0.
  const float load =
      period == 0
          ? 0.0f
          : static_cast<float>(static_cast<double>(c.End - c.PrevStart) / static_cast<double>(period));
  CpuLoadHistory[thread][index].store(load, std::memory_order_relaxed);
  CpuLoadIndex[thread].store(index, std::memory_order_relaxed);
}

void CpuMeterStop(int thread) {
  if (!ValidThread(thread)) return;
  LoadCounts& c = load_counts[thread];
  c.End = CurrentEngineClock().Counter() - c.Excluded;
}

void CpuMeterPause(int thread) {
  if (!ValidThread(thread)) return;
  load_counts[thread].PauseStart = CurrentEngineClock().Counter();
}

void CpuMeterResume(int thread) {
  if (!ValidThread(thread)) return;
  LoadCounts& c = load_counts[thread];
  // Adds up, so one pass may hold several pauses; CpuMeterStart clears the sum.
  c.Excluded += CurrentEngineClock().Counter() - c.PauseStart;
}

void ResetCpuMeter() {
  load_counts = {};
  for (auto& history : CpuLoadHistory) {
    for (auto& entry : history) entry.store(0.0f, std::memory_order_relaxed);
  }
  for (auto& index : CpuLoadIndex) index.store(0, std::memory_order_relaxed);
}

void UpdateHostTempo() {
  const BeatMeasurement beat = MixCallbacks.MeasureBeat();
  if (beat.Samples != 0.0 && beat.InsidePattern) {
    // A beat of 22050 samples at 44100 Hz gives 120.
    const float bpm = static_cast<float>(MixRate * 60.0 / beat.Samples);
    if (bpm != PlayBPM) {
      PlayBPM = bpm;
      // TempoFactor still holds the ratio from the previous call here; it is renewed below.
      MixCallbacks.UpdatePluginTempo(PlayBPM / TempoFactor);
    }
  }
  double host_tempo = 0.0;
  // Back to 1.0 first, so that tick lengths return to normal once the ReWire host no longer leads.
  TempoFactor = 1.0;
  if (MixCallbacks.ReWireHostTempo(host_tempo)) {
    // A host that reports no tempo (or a beat not measured yet) would stretch ticks to nothing.
    const double ratio = PlayBPM / host_tempo;
    // 120 measured against a host at 60 gives 2.0, ticks twice as long; a host tempo of 0 gives
    // infinity or NaN and is dropped.
    if (std::isfinite(ratio) && ratio > 0.0) TempoFactor = ratio;
  }
}

BeatMeasurement MeasureBeatFrom(std::uint16_t play_row, std::uint8_t ticks_per_row) {
  // Without lines per beat the end row would be 0, which measures (and stores) the whole position.
  if (LinesPerBeat == 0 || LinesPerBeat > 255 || MixRate <= 0) return {};
  MeasureState state;
  state.TicksPerLine = ticks_per_row;
  state.LinesPerBeat = static_cast<std::uint8_t>(LinesPerBeat);
  state.OrderPosition = CurPosition;
  state.SamplesPerTick = static_cast<float>(SamplesPerTick);
  const int end_row = play_row + LinesPerBeat;
  BeatMeasurement beat;
  beat.Samples = MeasureOrderPosition(state, static_cast<std::uint32_t>(MixRate), play_row,
                                      static_cast<std::uint16_t>(end_row), false);
  const std::uint8_t pattern = CurPosition < kOrderSlots ? OrderList[CurPosition] : 0;
  // end_row is exclusive: with 4 lines per beat in a 64-row pattern, row 60 ends at 64 and is
  // inside, row 61 is not.
  beat.InsidePattern = end_row <= PatternRows[pattern];
  return beat;
}

}  // namespace sorv
