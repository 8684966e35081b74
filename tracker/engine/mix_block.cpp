#include "tracker/engine/mix_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "platform/system/clock.h"
#include "tracker/engine/mix_bus.h"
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
std::array<SpanFilledFlag, kMixTracks> TrackBufferFilled{};
// The working values below are set by thread 0 at every track and voice it renders, while the second
// mixing thread reads SpanFrames all the time: each starts a cache line of its own, so that none of them
// shares one with SpanFrames, whatever order they are laid out in.
alignas(64) std::int32_t SpanFrames = 0;
std::int32_t BlockFramesLeft = 0;
alignas(64) std::uint16_t MixTrack = 0;
alignas(64) std::uint16_t MixVoice = 0;
alignas(64) bool DirectMix = false;
alignas(64) std::uint8_t MixTarget = 0;
alignas(64) std::uint8_t MixEffect = 0;
alignas(64) bool SpanVoiceRendered = false;
std::atomic<bool> MixerBusy{false};
std::array<std::atomic<std::int32_t>, kPeakSlots> TrackPeaks{};
std::atomic<bool> PeaksTaken{false};
std::atomic<std::uint8_t> ClipCount{0};
std::uint32_t MixStartTime = 0;
std::uint32_t MixDeadline = 0;
std::int32_t OverloadCredit = kMaxOverloadCredit;
TOutputHook OutputHook = nullptr;

using namespace mixbus;

namespace {

// Chosen at the block start: the gain shift and the offline rounding hold for the whole block.
OutputConversion block_conversion{};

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

// A track target's span written by something that adds without looking at TrackBufferFilled (the voice
// filter, a track effect) is made empty first, as the new routing has every span when it starts.
void FillTargetSpan(std::uint8_t target, Bus target_span) {
  if (target == 0 || target_span.empty() || TrackBufferFilled[target]) return;
  ClearBus(target_span);
  TrackBufferFilled[target] = true;
}

void MixTrackSpan(int t, bool drum, bool new_routing) {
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
    if (new_routing) FillTargetSpan(MixTarget, span.TargetSpan);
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
    if (new_routing) FillTargetSpan(MixTarget, span.TargetSpan);
    MixCallbacks.RunTrackEffect(effect);
  }
  if (!DirectMix && !float_pass) RouteTrackSpan(t, MixTarget, own, span.TargetSpan, false);

  MixVoice = 0;
  if (!PeaksTaken.load(std::memory_order_relaxed)) RaisePeak(t, Peak(own, 0, 1));
  AdvanceRing(t);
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
    SpanFrames = LimitSpan(std::nearbyint(NextTickPosition) - static_cast<double>(BlockPosition));

    // Every span starts empty. Instead of clearing each track's span first (the new routing) the first
    // writer of a span stores where the others add: every writer looks at TrackBufferFilled, and the voice
    // loop leaves the track's own span filled either way. Silence is then written only where nothing else
    // is.
    TrackBufferFilled.fill(false);

    if (DrumTracksMixed()) {
      for (int t = kFirstDrumTrack; t < kMixTracks; ++t) MixTrackSpan(t, true, !old_routing);
    }
    for (int t = 0; t < MixedTrackCount(); ++t) MixTrackSpan(t, false, !old_routing);

    if (MixCallbacks.TrackNeedsFloatPass(kMasterBus)) FloatPass(kMasterBus);

    MasterWritePos += SpanFrames;
    if (MasterWritePos >= HistoryFrames) MasterWritePos = 0;
    BlockPosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(BlockPosition) +
                                              static_cast<std::uint32_t>(SpanFrames));
    BlockFramesLeft -= SpanFrames;
  }
}

void ConvertBlock() {
  std::uint8_t* out = OutputPart < kOutputBufferSlots ? OutputBuffers[OutputPart] : nullptr;
  if (out == nullptr) return;
  const OutputConversion& conversion = block_conversion;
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

namespace mixbus {

void RaiseMasterMeter(std::int32_t frames) {
  if (frames <= 0 || PeaksTaken.load(std::memory_order_acquire)) return;
  std::int32_t left = std::numeric_limits<std::int32_t>::min();
  std::int32_t right = left;
  ForEachMasterRun(0, frames, [&](std::int32_t pos, std::int32_t run) {
    const std::span<const std::int32_t> values(MasterMixBuffer + 2 * static_cast<std::ptrdiff_t>(pos),
                                               2 * static_cast<std::size_t>(run));
    left = std::max(left, Peak(values, 0, 2));
    right = std::max(right, Peak(values, 1, 2));
  });
  RaisePeak(kMasterBus, left);
  RaisePeak(kMasterBus + 1, right);
  PeaksTaken.store(true, std::memory_order_release);
}

bool BeginBlock() {
  MasterWritePos = 0;
  OutputReadPos = 0;
  BlockFramesLeft = std::max(OutputFrames, 0);
  if (!SoundOn) return false;
  // Without mix memory (freed for a suspension, or never allocated) the device gets silence too.
  if (SuspendCount > 0 || MasterMixBuffer == nullptr || HistoryFrames <= 0) {
    FillSilence();
    return false;
  }
  if (MixerBusy.exchange(true)) {
    PlayState = kPlayStopped;
    return false;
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
  block_conversion = SelectOutputConversion(BytesPerSample, OutputChannels, PlayState == kPlayOffline,
                                            SoftClippingOn, OutputGain);
  return true;
}

void FinishBlock(std::int32_t meter_frames) {
  ConvertBlock();
  RaiseMasterMeter(meter_frames);
  MixerBusy.store(false);
  GuardOverload();
}

std::int32_t LimitSpan(double until_tick) {
  std::int32_t frames = std::min(HistoryFrames - MasterWritePos, BlockFramesLeft);
  // Compared in floating point so that a tick position far away (or not a number) cannot overflow.
  if (until_tick < frames) frames = until_tick < 1.0 ? 1 : static_cast<std::int32_t>(until_tick);
  auto limit_by_ring = [&frames](int t) {
    if (TrackMixBuffers[t] != nullptr) frames = std::min(frames, TrackBufferFrames[t] - TrackBufferPos[t]);
  };
  for (int t = 0; t < MixedTrackCount(); ++t) limit_by_ring(t);
  if (DrumTracksMixed()) {
    for (int t = kFirstDrumTrack; t < kMixTracks; ++t) limit_by_ring(t);
  }
  // The float pass works on the span in one pair of the work buffers.
  std::size_t work = std::numeric_limits<std::size_t>::max();
  for (const auto& buffer : WorkBuffers) {
    if (!buffer.empty()) work = std::min(work, buffer.size());
  }
  if (work < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    frames = std::min(frames, static_cast<std::int32_t>(work));
  }
  return std::max(frames, 1);
}

void RouteTrackSpan(int t, std::uint8_t target, Bus own, Bus target_span, bool target_is_private) {
  // A track without direct mixing is carried on by its float pass or by a track effect that routes it.
  // When it has neither (plug-ins that are all inactive, say), its span goes on as it is; else it would
  // fall silent.
  if (EffectRoutesTrack(t) || target_span.empty()) return;
  if (target == 0 || target_is_private || TrackBufferFilled[target]) {
    AddBus(target_span, own);
  } else {
    StoreBus(target_span, own);
    TrackBufferFilled[target] = true;
  }
}

void FloatToTrackVia(int track, int pair, int frames, Bus private_target) {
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
  if (!private_target.empty()) {
    AddFloatToIntStereo(private_target, left, right, kTrackFloatScale, n);
    return;
  }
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

void ForwardBus(int t, std::uint8_t target, Bus target_span, bool target_is_private) {
  const Bus own = TrackBus(t, SpanFrames);
  if (own.empty()) return;
  if (!TrackBufferFilled[t]) ClearBus(own);
  if (target == 0 || target_is_private) {
    AddBus(target_span, own);
  } else if (!target_span.empty()) {
    if (TrackBufferFilled[target]) {
      AddBus(target_span, own);
    } else {
      StoreBus(target_span, own);
      TrackBufferFilled[target] = true;
    }
  }
}

}  // namespace mixbus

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
  FloatToTrackVia(track, pair, frames, {});
}

void ForwardBusTrack() {
  const int t = MixTrack;
  if (t >= kMixTracks || !DirectMix || SpanFrames <= 0 || !MixCallbacks.TrackReceives(t)) return;
  ForwardBus(t, MixTarget, TargetBus(t, MixTarget, SpanFrames), false);
}

void MixBlock() {
  if (!BeginBlock()) return;
  RenderSpans();
  FinishBlock(OutputFrames);
}

}  // namespace sorv
