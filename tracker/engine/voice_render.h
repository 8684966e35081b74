#pragma once
// Rendering of one voice into its track bus for one render span, with its gains, pan law, volume ramp and
// auto-vibrato, and the per-tick advance of its envelopes and fade-out.
#include <cstdint>
#include <span>

#include "tracker/engine/voices.h"

namespace sorv {

// Renders `frames` frames of the voice of track 0-71 (voice_index 0-3) into track_span and, with `direct`,
// into target_span as well (the output target's span: master or send buffer for target 0, else the target
// track's ring). Both spans are interleaved stereo and at least 2 x frames long. Marks the track span, and a
// track target's span, as filled (TrackBufferFilled).
void RenderVoice(TVoice& voice, int track, int voice_index, std::uint8_t output_target, bool direct,
                 bool second_thread, std::span<std::int32_t> track_span, std::span<std::int32_t> target_span,
                 std::uint32_t frames);

// After a rendered voice of a track: the fade-out, panning envelope and volume envelope of one tick, when a
// tick ran since the last span and the voice has an instrument.
void AdvanceVoiceEnvelopes(TVoice& voice);

// At the start of a tick, before the voice is rendered: drops a voice whose fade-out ran out during the last
// tick and returns true; false (touching nothing) for any other voice or between ticks.
bool EndFadedOutVoice(TVoice& voice);

// The "Volume ramping" audio option: without it a change of volume or panning jumps.
extern bool VolumeRampingOn;

// The bounds a routine gets for the voice's sample: the sample's format and frames, the loop repaired as the
// span needs it (never written back). False when the voice has no sample header.
struct TVoiceSampleBounds {
  int Format;
  std::uint32_t FrameCount;
  std::uint8_t LoopType;
  std::uint32_t LoopStart;
  std::uint32_t LoopEnd;
  bool NoInterpolation;
};
bool VoiceSampleBounds(const TVoice& voice, TVoiceSampleBounds& bounds);

}  // namespace sorv
