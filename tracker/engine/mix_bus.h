#pragma once
// Bus helpers shared by the classic and the multiprocessor mix block; not for use outside the mixer.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <span>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv::mixbus {

using Bus = std::span<std::int32_t>;

// Bus overflow is not checked: sums wrap, without the undefined behaviour of a signed overflow.
inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline void AddBus(Bus target, std::span<const std::int32_t> source) {
  const std::size_t n = std::min(target.size(), source.size());
  for (std::size_t i = 0; i < n; ++i) target[i] = WrappingAdd(target[i], source[i]);
}

inline void StoreBus(Bus target, std::span<const std::int32_t> source) {
  std::copy_n(source.begin(), std::min(target.size(), source.size()), target.begin());
}

inline void ClearBus(Bus bus) {
  std::fill(bus.begin(), bus.end(), 0);
}

inline bool DrumTracksMixed() {
  return !FT2Mode && DrumsOn;
}

inline int MixedTrackCount() {
  return std::min<int>(TrackCount, kMaxTracks);
}

// `frames` frames of track t's ring at its current position; empty when the track has no bus or the span
// would leave the ring.
inline Bus TrackBus(int t, std::int32_t frames) {
  if (t < 0 || t >= kMixTracks || TrackMixBuffers[t] == nullptr || frames <= 0) return {};
  const std::int32_t pos = TrackBufferPos[t];
  if (pos < 0 || pos + frames > TrackBufferFrames[t]) return {};
  return Bus(TrackMixBuffers[t] + 2 * static_cast<std::ptrdiff_t>(pos), 2 * static_cast<std::size_t>(frames));
}

inline Bus MasterBus(std::int32_t frames) {
  if (MasterMixBuffer == nullptr || frames <= 0 || MasterWritePos + frames > HistoryFrames) return {};
  return Bus(MasterMixBuffer + 2 * static_cast<std::ptrdiff_t>(MasterWritePos),
             2 * static_cast<std::size_t>(frames));
}

// Where a track routed to the master goes: its send buffer while that is on, else the master itself.
inline Bus MasterSideBus(int t, std::int32_t frames) {
  if (t >= 0 && t < kMixTracks && TrackSendOn[t] && TrackSendBuffers[t] != nullptr && frames > 0) {
    return Bus(TrackSendBuffers[t] + 2 * static_cast<std::ptrdiff_t>(MasterWritePos),
               2 * static_cast<std::size_t>(frames));
  }
  return MasterBus(frames);
}

inline std::uint8_t OutputTarget(int t) {
  return FT2Mode ? 0 : Tracks[t].Output;
}

inline Bus TargetBus(int t, std::uint8_t target, std::int32_t frames) {
  return target == 0 ? MasterSideBus(t, frames) : TrackBus(target, frames);
}

// A track effect that routes the track itself: on, and without the flag that leaves the dry signal to the
// mixer.
inline bool EffectRoutesTrack(int t) {
  return TrackEffectsOn && TrackEffectOn[t] && Tracks[t].EffectIndex != 0 &&
         (Tracks[t].EffectFlags & 1u) == 0;
}

inline std::int32_t Peak(std::span<const std::int32_t> values, std::size_t start, std::size_t stride) {
  std::int32_t peak = std::numeric_limits<std::int32_t>::min();
  for (std::size_t i = start; i < values.size(); i += stride) peak = std::max(peak, values[i]);
  return peak;
}

inline void RaisePeak(int slot, std::int32_t value) {
  if (value > TrackPeaks[slot].load(std::memory_order_relaxed)) {
    TrackPeaks[slot].store(value, std::memory_order_relaxed);
  }
}

inline void AdvanceRing(int t) {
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

// The block start both mix blocks share, up to the clearing of the master and send buffers. False when
// the call ends there (no sound, suspended, or another call running).
bool BeginBlock();
// Conversion into the device format, the master meter over `meter_frames` frames from 0 (nothing when 0),
// the busy flag and the overload guard.
void FinishBlock(std::int32_t meter_frames);
// The frames the next span may take from `until_tick`: no further than the end of the master ring, the
// block, every track ring and the work buffers; at least one.
std::int32_t LimitSpan(double until_tick);
// Raises the master meter to the peaks of `frames` master frames from 0 and sets PeaksTaken, unless the
// display has not taken the last values yet.
void RaiseMasterMeter(std::int32_t frames);
// The track's span back to its target when neither the float pass nor a routing track effect did it.
void RouteTrackSpan(int t, std::uint8_t target, Bus own, Bus target_span, bool target_is_private);
// FloatToTrack, sending a track's share into `target_span` instead when it is given (the private scratch
// of a mixing thread, added into).
void FloatToTrackVia(int track, int pair, int frames, Bus private_target);
// ForwardBusTrack with explicit working values.
void ForwardBus(int t, std::uint8_t target, Bus target_span, bool target_is_private);

}  // namespace sorv::mixbus
