#include "tracker/engine/mix_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "tracker/engine/engine_clock.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/output_conversion.h"
#include "tracker/engine/sample_conversions.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

std::int32_t MasterWritePos = 0;
std::int32_t OutputReadPos = 0;
std::array<std::int32_t, kMixTracks> TrackBufferPos{};
std::array<std::int32_t, kMixTracks> TrackBufferPrevPos{};
std::array<bool, kMixTracks> TrackBufferFilled{};
std::int32_t SpanFrames = 0;
std::int32_t BlockFramesLeft = 0;
std::uint16_t MixTrack = 0;
std::uint16_t MixVoice = 0;
bool DirectMix = false;
std::uint8_t MixTarget = 0;
std::uint8_t MixEffect = 0;
bool SpanVoiceRendered = false;
std::atomic<bool> MixerBusy{false};
std::array<std::atomic<std::int32_t>, kPeakSlots> TrackPeaks{};
std::atomic<bool> PeaksTaken{false};
std::atomic<std::uint8_t> ClipCount{0};
std::uint32_t MixStartTime = 0;
std::uint32_t MixDeadline = 0;
std::int32_t OverloadCredit = kMaxOverloadCredit;
TOutputHook OutputHook = nullptr;

namespace {

using Bus = std::span<std::int32_t>;

// Bus overflow is not checked: sums wrap, without the undefined behaviour of a signed overflow.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void AddBus(Bus target, std::span<const std::int32_t> source) {
  const std::size_t n = std::min(target.size(), source.size());
  for (std::size_t i = 0; i < n; ++i) target[i] = WrappingAdd(target[i], source[i]);
}

void StoreBus(Bus target, std::span<const std::int32_t> source) {
  std::copy_n(source.begin(), std::min(target.size(), source.size()), target.begin());
}

void ClearBus(Bus bus) {
  std::fill(bus.begin(), bus.end(), 0);
}

bool DrumTracksMixed() {
  return !FT2Mode && DrumsOn;
}

int MixedTrackCount() {
  return std::min<int>(TrackCount, kMaxTracks);
}

// `frames` frames of track t's ring at its current position; empty when the track has no bus or the span
// would leave the ring.
Bus TrackBus(int t, std::int32_t frames) {
  if (t < 0 || t >= kMixTracks || TrackMixBuffers[t] == nullptr || frames <= 0) return {};
  const std::int32_t pos = TrackBufferPos[t];
  if (pos < 0 || pos + frames > TrackBufferFrames[t]) return {};
  return Bus(TrackMixBuffers[t] + 2 * static_cast<std::ptrdiff_t>(pos), 2 * static_cast<std::size_t>(frames));
}

Bus MasterBus(std::int32_t frames) {
  if (MasterMixBuffer == nullptr || frames <= 0 || MasterWritePos + frames > HistoryFrames) return {};
  return Bus(MasterMixBuffer + 2 * static_cast<std::ptrdiff_t>(MasterWritePos),
             2 * static_cast<std::size_t>(frames));
}

// Where a track routed to the master goes: its send buffer while that is on, else the master itself.
Bus MasterSideBus(int t, std::int32_t frames) {
  if (t >= 0 && t < kMixTracks && TrackSendOn[t] && TrackSendBuffers[t] != nullptr && frames > 0) {
    return Bus(TrackSendBuffers[t] + 2 * static_cast<std::ptrdiff_t>(MasterWritePos),
               2 * static_cast<std::size_t>(frames));
  }
  return MasterBus(frames);
}

std::uint8_t OutputTarget(int t) {
  return FT2Mode ? 0 : Tracks[t].Output;
}

Bus TargetBus(int t, std::uint8_t target, std::int32_t frames) {
  return target == 0 ? MasterSideBus(t, frames) : TrackBus(target, frames);
}

// A track effect that routes the track itself: on, and without the flag that leaves the dry signal to the
// mixer.
bool EffectRoutesTrack(int t) {
  return TrackEffectsOn && TrackEffectOn[t] && Tracks[t].EffectIndex != 0 &&
         (Tracks[t].EffectFlags & 1u) == 0;
}

std::int32_t Peak(std::span<const std::int32_t> values, std::size_t start, std::size_t stride) {
  std::int32_t peak = std::numeric_limits<std::int32_t>::min();
  for (std::size_t i = start; i < values.size(); i += stride) peak = std::max(peak, values[i]);
  return peak;
}

void RaisePeak(int slot, std::int32_t value) {
  if (value > TrackPeaks[slot].load(std::memory_order_relaxed)) {
    TrackPeaks[slot].store(value, std::memory_order_relaxed);
  }
}

void AdvanceRing(int t) {
  TrackBufferPrevPos[t] = TrackBufferPos[t];
  TrackBufferPos[t] += SpanFrames;
  if (TrackBufferPos[t] >= TrackBufferFrames[t]) TrackBufferPos[t] = 0;
}

// Calls fn(first frame, frame count) for the runs of `frames` master frames from `pos`, wrapping at the end
// of the ring.
template <typename Fn>
void ForEachMasterRun(std::int32_t pos, std::int32_t frames, Fn fn) {
  while (frames > 0) {
    if (pos >= HistoryFrames) pos = 0;
    const std::int32_t run = std::min(frames, HistoryFrames - pos);
    fn(pos, run);
    frames -= run;
    pos += run;
  }
}

void FillSilence() {
  std::uint8_t* out = OutputPart < kOutputBufferSlots ? OutputBuffers[OutputPart] : nullptr;
  if (out == nullptr || OutputFrames <= 0) return;
  std::memset(out, 0, static_cast<std::size_t>(OutputFrames) * BytesPerSample * OutputChannels);
}

void FloatPass(int t) {
  TrackToFloat(t, 0, SpanFrames);
  MixCallbacks.ProcessTrackPlugins(t, false, 0);
  MixCallbacks.ProcessTrackEQ(t, 0, SpanFrames);
  FloatToTrack(t, 0, SpanFrames);
}

void MixTrackSpan(int t, bool drum) {
  MixTrack = static_cast<std::uint16_t>(t);
  const Bus own = TrackBus(t, SpanFrames);
  if (own.empty()) return;
  if (!MixCallbacks.TrackAudible(t)) {
    ClearBus(own);
    AdvanceRing(t);
    return;
  }
  if (!drum) SpanVoiceRendered = false;

  const bool effect_on = TrackEffectsOn && TrackEffectOn[t];
  DirectMix = FT2Mode || !effect_on || (Tracks[t].EffectFlags & 1u) != 0;
  if (MixCallbacks.PluginsPerTrack(t) > 0) DirectMix = false;
  const bool float_pass = MixCallbacks.TrackNeedsFloatPass(t);
  if (float_pass) DirectMix = false;

  MixTarget = OutputTarget(t);
  MixEffect = Tracks[t].EffectIndex;

  VoiceSpan span;
  span.Track = static_cast<std::uint16_t>(t);
  span.Target = MixTarget;
  span.Direct = DirectMix;
  span.TrackSpan = own;
  span.TargetSpan = TargetBus(t, MixTarget, SpanFrames);
  span.Frames = SpanFrames;

  const int voices = !MixCallbacks.PolyphonyOn() ? 1 : drum ? 2 : 4;
  for (int v = 0; v < voices; ++v) {
    MixVoice = static_cast<std::uint16_t>(v);
    if (v == 0) ForwardBusTrack();
    span.Voice = MixVoice;
    if (MixCallbacks.RenderVoice(span)) {
      SpanVoiceRendered = true;
      if (!drum) MixCallbacks.AdvanceVoiceEnvelopes(t, v);
    } else if (!TrackBufferFilled[t]) {
      TrackBufferFilled[t] = true;
      ClearBus(own);
    }
  }

  if (!drum) {
    span.Voice = 0;
    MixCallbacks.RunVoiceFilter(span, SpanVoiceRendered);
  }
  if (float_pass) FloatPass(t);
  if (TrackEffectsOn && MixEffect != 0 && TrackEffectOn[t] && !span.TargetSpan.empty()) {
    TrackEffectSpan effect;
    effect.Track = static_cast<std::uint16_t>(t);
    effect.Effect = MixEffect;
    effect.RingPosition = TrackBufferPos[t];
    effect.Frames = SpanFrames;
    effect.TrackSpan = own;
    effect.TargetSpan = span.TargetSpan;
    MixCallbacks.RunTrackEffect(effect);
  }

  MixVoice = 0;
  if (!PeaksTaken.load(std::memory_order_relaxed)) RaisePeak(t, Peak(own, 0, 1));
  AdvanceRing(t);
}

// The frames the next span may take: up to the next tick, the end of the master ring, the end of the block
// and the end of every track ring; at least one.
std::int32_t NextSpanFrames() {
  std::int32_t frames = std::min(HistoryFrames - MasterWritePos, BlockFramesLeft);
  // Compared in floating point so that a tick position far away (or not a number) cannot overflow.
  const double until_tick = std::nearbyint(NextTickPosition) - static_cast<double>(BlockPosition);
  if (until_tick < frames) frames = until_tick < 1.0 ? 1 : static_cast<std::int32_t>(until_tick);
  auto limit_by_ring = [&frames](int t) {
    if (TrackMixBuffers[t] != nullptr) frames = std::min(frames, TrackBufferFrames[t] - TrackBufferPos[t]);
  };
  for (int t = 0; t < MixedTrackCount(); ++t) limit_by_ring(t);
  if (DrumTracksMixed()) {
    for (int t = kFirstDrumTrack; t < kMixTracks; ++t) limit_by_ring(t);
  }
  // The float pass works on the span in pair 0 of the work buffers.
  const std::size_t work = std::min(WorkBuffers[0].size(), WorkBuffers[1].size());
  if (work > 0 && work < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    frames = std::min(frames, static_cast<std::int32_t>(work));
  }
  return std::max(frames, 1);
}

// Ring positions that a changed ring size left behind start over instead of writing past the ring.
void RepairRingPositions() {
  for (int t = 0; t < kMixTracks; ++t) {
    if (TrackBufferPos[t] < 0 || TrackBufferPos[t] >= TrackBufferFrames[t]) TrackBufferPos[t] = 0;
  }
}

void RenderSpans() {
  const bool old_routing = Shell().OptionSwitch(kSwitchOldRouting);
  while (BlockFramesLeft > 0) {
    TicksInSpan = 0;
    if (std::nearbyint(NextTickPosition) <= static_cast<double>(BlockPosition)) {
      if (!MixCallbacks.PlayerTick()) return;
    }
    SpanFrames = NextSpanFrames();

    for (int t = 0; t < kMixTracks; ++t) {
      if (old_routing) {
        TrackBufferFilled[t] = false;
      } else if (TrackMixBuffers[t] != nullptr) {
        TrackBufferFilled[t] = true;
        ClearBus(TrackBus(t, SpanFrames));
      }
    }

    if (DrumTracksMixed()) {
      for (int t = kFirstDrumTrack; t < kMixTracks; ++t) MixTrackSpan(t, true);
    }
    for (int t = 0; t < MixedTrackCount(); ++t) MixTrackSpan(t, false);

    if (MixCallbacks.TrackNeedsFloatPass(kMasterBus)) FloatPass(kMasterBus);

    MasterWritePos += SpanFrames;
    if (MasterWritePos >= HistoryFrames) MasterWritePos = 0;
    BlockPosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(BlockPosition) +
                                              static_cast<std::uint32_t>(SpanFrames));
    BlockFramesLeft -= SpanFrames;
  }
}

void ConvertBlock(const OutputConversion& conversion) {
  std::uint8_t* out = OutputPart < kOutputBufferSlots ? OutputBuffers[OutputPart] : nullptr;
  if (out == nullptr) return;
  const std::size_t frame_bytes = OutputBytesPerFrame(conversion.format);
  std::uint32_t clips = 0;
  ForEachMasterRun(OutputReadPos, OutputFrames, [&](std::int32_t pos, std::int32_t run) {
    std::int32_t* frames = MasterMixBuffer + 2 * static_cast<std::ptrdiff_t>(pos);
    if (OutputHook != nullptr) OutputHook(frames, run);
    const std::size_t n = static_cast<std::size_t>(run);
    clips += ConvertOutput(conversion, std::span<const std::int32_t>(frames, 2 * n), n,
                           std::span<std::uint8_t>(out, n * frame_bytes));
    out += n * frame_bytes;
  });
  if (clips != 0) {
    ClipCount.store(static_cast<std::uint8_t>(ClipCount.load(std::memory_order_relaxed) + clips),
                    std::memory_order_relaxed);
  }
}

void RaiseMasterMeter() {
  if (PeaksTaken.load(std::memory_order_acquire)) return;
  std::int32_t left = std::numeric_limits<std::int32_t>::min();
  std::int32_t right = left;
  ForEachMasterRun(OutputReadPos, OutputFrames, [&](std::int32_t pos, std::int32_t run) {
    const std::span<const std::int32_t> frames(MasterMixBuffer + 2 * static_cast<std::ptrdiff_t>(pos),
                                               2 * static_cast<std::size_t>(run));
    left = std::max(left, Peak(frames, 0, 2));
    right = std::max(right, Peak(frames, 1, 2));
  });
  RaisePeak(kMasterBus, left);
  RaisePeak(kMasterBus + 1, right);
  PeaksTaken.store(true, std::memory_order_release);
}

void GuardOverload() {
  if (PlayState == kPlayOffline || !Shell().OptionSwitch(kSwitchStopOnCpuOverhead)) return;
  const auto late = static_cast<std::int32_t>(CurrentEngineClock().Milliseconds() - MixDeadline);
  if (late <= -10) {
    OverloadCredit = std::min(OverloadCredit + 1, kMaxOverloadCredit);
  } else if (late >= 10) {
    if (--OverloadCredit > 0) return;
    OverloadCredit = kMaxOverloadCredit;
    if (PlayState == kPlayStopped) MixCallbacks.PostMainWindowMessage(kMessageStopSound);
    PlayState = kPlayStopped;
    MixCallbacks.ClearAllVoices();
  }
}

}  // namespace

void ResetTrackBufferPositions() {
  TrackBufferPos.fill(0);
  TrackBufferPrevPos.fill(0);
  TrackBufferFilled.fill(false);
  OutputReadPos = 0;
  MasterWritePos = 0;
}

bool TrackToFloat(int track, int pair, int frames) {
  if (pair < 0 || 2 * pair + 1 >= kWorkBuffers) return false;
  const std::span<float> left = WorkBuffers[2 * pair];
  const std::span<float> right = WorkBuffers[2 * pair + 1];
  const Bus bus = track == kMasterBus ? MasterBus(frames) : TrackBus(track, frames);
  const bool silent = std::all_of(bus.begin(), bus.end(), [](std::int32_t v) { return v == 0; });
  if (silent) {
    const std::size_t n = std::max(frames, 0);
    std::fill_n(left.begin(), std::min(n, left.size()), 0.0f);
    std::fill_n(right.begin(), std::min(n, right.size()), 0.0f);
    return false;
  }
  const float scale = track == kMasterBus ? 1.0f / kMasterFloatScale : 1.0f / kTrackFloatScale;
  IntToFloatStereo(left, right, bus, scale, static_cast<std::size_t>(frames));
  return true;
}

void FloatToTrack(int track, int pair, int frames) {
  if (pair < 0 || 2 * pair + 1 >= kWorkBuffers || frames <= 0) return;
  const std::span<const float> left = WorkBuffers[2 * pair];
  const std::span<const float> right = WorkBuffers[2 * pair + 1];
  const auto n = static_cast<std::size_t>(frames);
  if (track == kMasterBus) {
    FloatToIntStereo(MasterBus(frames), left, right, kMasterFloatScale, n);
    return;
  }
  if (track < 0 || track >= kMixTracks) return;
  FloatToIntStereo(TrackBus(track, frames), left, right, kTrackFloatScale, n);
  TrackBufferFilled[track] = true;
  if (EffectRoutesTrack(track)) return;
  const std::uint8_t target = OutputTarget(track);
  const Bus target_bus = TargetBus(track, target, frames);
  if (target == 0) {
    // The master may be written by both mixing threads at once.
    AddFloatToIntStereoLocked(target_bus, left, right, kTrackFloatScale, n);
  } else if (!target_bus.empty()) {
    if (TrackBufferFilled[target]) {
      AddFloatToIntStereo(target_bus, left, right, kTrackFloatScale, n);
    } else {
      FloatToIntStereo(target_bus, left, right, kTrackFloatScale, n);
      TrackBufferFilled[target] = true;
    }
  }
}

void ForwardBusTrack() {
  const int t = MixTrack;
  if (t >= kMixTracks || !DirectMix || SpanFrames <= 0 || !MixCallbacks.TrackReceives(t)) return;
  const Bus own = TrackBus(t, SpanFrames);
  if (own.empty()) return;
  if (!TrackBufferFilled[t]) ClearBus(own);
  const Bus target = TargetBus(t, MixTarget, SpanFrames);
  if (MixTarget == 0) {
    AddBus(target, own);
  } else if (!target.empty()) {
    if (TrackBufferFilled[MixTarget]) {
      AddBus(target, own);
    } else {
      StoreBus(target, own);
      TrackBufferFilled[MixTarget] = true;
    }
  }
}

void MixBlock() {
  MasterWritePos = 0;
  OutputReadPos = 0;
  BlockFramesLeft = std::max(OutputFrames, 0);
  if (!SoundOn) return;
  // Without mix memory (freed for a suspension, or never allocated) the device gets silence too.
  if (SuspendCount > 0 || MasterMixBuffer == nullptr || HistoryFrames <= 0) {
    FillSilence();
    return;
  }
  if (MixerBusy.exchange(true)) {
    PlayState = kPlayStopped;
    return;
  }

  MixStartTime = CurrentEngineClock().Milliseconds();
  const std::int64_t block_ms = MixRate > 0 ? std::int64_t{BlockFramesLeft} * 1000 / MixRate : 0;
  MixDeadline = MixStartTime + static_cast<std::uint32_t>(block_ms);

  ForEachMasterRun(MasterWritePos, BlockFramesLeft, [](std::int32_t pos, std::int32_t run) {
    const auto offset = 2 * static_cast<std::ptrdiff_t>(pos);
    const auto count = 2 * static_cast<std::size_t>(run);
    std::fill_n(MasterMixBuffer + offset, count, 0);
    for (int t = 0; t < kMixTracks; ++t) {
      if (TrackSendBuffers[t] != nullptr) std::fill_n(TrackSendBuffers[t] + offset, count, 0);
    }
  });
  RepairRingPositions();
  TrackBufferPrevPos = TrackBufferPos;
  const OutputConversion conversion = SelectOutputConversion(
      BytesPerSample, OutputChannels, PlayState == kPlayOffline, SoftClippingOn, OutputGain);

  RenderSpans();

  ConvertBlock(conversion);
  RaiseMasterMeter();
  MixerBusy.store(false);
  GuardOverload();
}

}  // namespace sorv
