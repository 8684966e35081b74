#pragma once
// State of the player, the mix block and the audio options that the voices read. Declared here until the
// mix block's own header carries them.
#include <array>
#include <cstdint>

namespace sorv {

extern std::int32_t MixRate;  // Hz
extern std::uint8_t TicksInSpan;
extern double SamplesPerTick;
extern double TempoFactor;
// Tracks 0-71: the track's current span already holds valid data, so the next writer adds.
extern std::array<bool, 72> TrackBufferFilled;
extern bool VolumeRampingOn;  // "Volume ramping"

}  // namespace sorv
