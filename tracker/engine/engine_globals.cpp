/*
 * Defines the engine's shared state with its starting values: a stopped player, no output open,
 * and null or empty mix memory until a device provides it.
 */
#include "tracker/engine/engine_globals.h"

namespace sorv {

std::int32_t MixRate = 44100;
std::uint8_t OutputChannels = 2;
std::uint8_t BytesPerSample = 2;
std::uint8_t BytesPerFrame = 4;
std::int32_t BufferCount = 4;
// 8820 bytes at 4 bytes a frame are 2205 frames, or 50 ms at 44100 Hz. BufferBytes and BlockFrames
// below are derived from it when an output opens.
std::int32_t BlockBytes = 8820;
std::int32_t BufferBytes = 0;
std::int32_t BlockFrames = 0;
bool SoundOn = false;

std::array<std::uint8_t*, kOutputBufferSlots> OutputBuffers{};
std::uint8_t OutputPart = 0;
std::int32_t OutputFrames = 0;

std::int32_t* MasterMixBuffer = nullptr;
std::int32_t HistoryFrames = 0;
std::array<std::int32_t*, kMixTracks> TrackMixBuffers{};
std::array<std::int32_t, kMixTracks> TrackBufferFrames{};
std::array<bool, kMixTracks> TrackSendOn{};
std::array<std::int32_t*, kMixTracks> TrackSendBuffers{};
std::array<std::span<float>, kWorkBuffers> WorkBuffers{};

std::uint8_t PlayState = kPlayStopped;
double NextTickPosition = 0.0;
std::int32_t BlockPosition = 0;
std::uint8_t TicksInSpan = 0;
double SamplesPerTick = 0.0;
double TempoFactor = 1.0;

std::uint8_t OutputGain = 4;
bool SoftClippingOn = false;
bool TrackEffectsOn = true;

}  // namespace sorv
