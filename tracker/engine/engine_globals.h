#pragma once
// The engine's shared state: the audio format and output contract that the devices set up and the mixer
// reads, the mix memory laid out by the devices, the player's timing that the mix block follows, and the
// audio options that the settings write for the mixer. Plain globals, as the rest of the program expects;
// everything the mixer reads is changed only under LockAudio.
#include <array>
#include <cstdint>
#include <span>

namespace sorv {

inline constexpr int kMixTracks = 72;  // tracks 0-63 and drum tracks 64-71 have buses
inline constexpr int kOutputBufferSlots = 16;
inline constexpr int kWorkBuffers = 4;

// ---- Audio format -------------------------------------------------------------------------------------

extern std::int32_t MixRate;  // Hz
extern std::uint8_t OutputChannels;
extern std::uint8_t BytesPerSample;
extern std::uint8_t BytesPerFrame;  // OutputChannels x BytesPerSample
extern std::int32_t BufferCount;
extern std::int32_t BlockBytes;
extern std::int32_t BufferBytes;
extern std::int32_t BlockFrames;

// An output is open and running.
extern bool SoundOn;

// ---- What the device hands the mixer before every mix call --------------------------------------------

// Entry OutputPart receives the block in the output format; nullptr when the device takes the master bus
// itself.
extern std::array<std::uint8_t*, kOutputBufferSlots> OutputBuffers;
extern std::uint8_t OutputPart;
extern std::int32_t OutputFrames;

// ---- Mix memory (interleaved stereo, two int32 values a frame) ----------------------------------------

extern std::int32_t* MasterMixBuffer;  // HistoryFrames frames
extern std::int32_t HistoryFrames;
extern std::array<std::int32_t*, kMixTracks> TrackMixBuffers;  // rings of TrackBufferFrames frames
extern std::array<std::int32_t, kMixTracks> TrackBufferFrames;
// A track routed to the master writes into its send buffer instead when its TrackSendOn entry is set.
extern std::array<bool, kMixTracks> TrackSendOn;
extern std::array<std::int32_t*, kMixTracks> TrackSendBuffers;  // addressed at MasterWritePos
// Float scratch: pair 0 (0 left, 1 right) for the classic mix and thread 0, pair 1 for thread 1.
extern std::array<std::span<float>, kWorkBuffers> WorkBuffers;

// ---- Player timing read by the mix block --------------------------------------------------------------

inline constexpr std::uint8_t kPlayStopped = 0;
inline constexpr std::uint8_t kPlaySong = 1;
inline constexpr std::uint8_t kPlayPattern = 2;
inline constexpr std::uint8_t kPlayLoop = 3;
inline constexpr std::uint8_t kPlayOffline = 4;

extern std::uint8_t PlayState;
extern double NextTickPosition;     // running output-sample position of the next tick
extern std::int32_t BlockPosition;  // running output-sample position the mixer has reached
extern std::uint8_t TicksInSpan;
extern double SamplesPerTick;
extern double TempoFactor;  // 1.0 unless a ReWire host sets the pace

// ---- Audio options the mixer reads --------------------------------------------------------------------

inline constexpr std::uint8_t kMaxOutputGain = 12;
extern std::uint8_t OutputGain;  // 0-12, default 4
extern bool SoftClippingOn;
extern bool TrackEffectsOn;

// Option switches the mixer reads (rows of the options dialog's switch list).
inline constexpr int kSwitchStopOnCpuOverhead = 8;
inline constexpr int kSwitchOldRouting = 27;

}  // namespace sorv
