/*
 * Defines the shared mixing state; 882 samples at 44100 Hz make 20 ms ticks.
 */
#include "tracker/engine/mix_inputs.h"

namespace sorv {

std::int32_t MixRate = 44100;
std::uint8_t TicksInSpan = 0;
double SamplesPerTick = 882.0;
double TempoFactor = 1.0;
std::array<bool, 72> TrackBufferFilled{};
bool VolumeRampingOn = true;

}  // namespace sorv
