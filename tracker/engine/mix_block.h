#pragma once
// MixBlock renders one block of the song into the open device's output buffer: it cuts the block into spans
// at tick boundaries, lets the player tick, renders and routes every track bus, processes the master and
// converts it into the device format. The player, voices, filters, plug-ins, equaliser and track effects
// are reached through MixCallbacks (mix_hooks.h).
//
// Bus format: interleaved stereo int32 frames. A 16-bit output sample is the bus value >> (12 - OutputGain).
// Floats exchanged with plug-ins and the equaliser use 1.0 = 2^22 on track buses, 2^23 on the master.
#include <array>
#include <atomic>
#include <cstdint>

#include "tracker/engine/engine_globals.h"

namespace sorv {

inline constexpr int kMasterBus = 72;
inline constexpr int kPeakSlots = 74;                   // 72 track buses, then the master's left and right
inline constexpr float kTrackFloatScale = 4194304.0f;   // 2^22
inline constexpr float kMasterFloatScale = 8388608.0f;  // 2^23
inline constexpr std::int32_t kMaxOverloadCredit = 3;

// ---- Positions and working values of the mixer --------------------------------------------------------

extern std::int32_t MasterWritePos;  // restarts at 0 in every block
extern std::int32_t OutputReadPos;
extern std::array<std::int32_t, kMixTracks> TrackBufferPos;      // survive from block to block
extern std::array<std::int32_t, kMixTracks> TrackBufferPrevPos;  // where each track's latest span began
// One flag per cache line: the two mixing threads set the flags of their own tracks at every voice, and
// flags that shared a line would bounce it between the processors.
struct alignas(64) SpanFilledFlag {
  bool Value = false;
  SpanFilledFlag() = default;
  SpanFilledFlag(bool value) : Value(value) {}  // NOLINT: stands for a bool
  operator bool() const { return Value; }       // NOLINT
};
// The span holds valid data: the next writer adds.
extern std::array<SpanFilledFlag, kMixTracks> TrackBufferFilled;
extern std::int32_t SpanFrames;
extern std::int32_t BlockFramesLeft;
extern std::uint16_t MixTrack;
extern std::uint16_t MixVoice;
extern bool DirectMix;
extern std::uint8_t MixTarget;  // 0 master, n track n
extern std::uint8_t MixEffect;
extern bool SpanVoiceRendered;

// A mix call is running. Cleared by the devices when they open or close an output.
extern std::atomic<bool> MixerBusy;

// ---- Meters and counters, read by the display without a lock ------------------------------------------

extern std::array<std::atomic<std::int32_t>, kPeakSlots> TrackPeaks;
// Set once a block's values are in TrackPeaks; the meter display clears it when it has taken them.
extern std::atomic<bool> PeaksTaken;
extern std::atomic<std::uint8_t> ClipCount;  // one per limited output sample, wraps at 256

// ---- CPU-overload guard -------------------------------------------------------------------------------

extern std::uint32_t MixStartTime;  // milliseconds of the engine clock
extern std::uint32_t MixDeadline;
extern std::int32_t OverloadCredit;

// Installed by an extension: may change each contiguous run of master frames just before conversion.
using TOutputHook = void (*)(std::int32_t* frames, std::int32_t count);
extern TOutputHook OutputHook;

// The caller holds AudioLock and has set OutputFrames and OutputPart.
void MixBlock();

// The float bridge of a bus (72 = the master) around plug-ins and equaliser, over the current span.
// TrackToFloat returns false (with both float buffers zeroed) when the span holds only zeros.
bool TrackToFloat(int track, int pair, int frames);
void FloatToTrack(int track, int pair, int frames);
// Before the first voice of MixTrack: passes what other tracks routed into its span on to its target.
void ForwardBusTrack();

// Ring positions and fill flags back to the start, as after allocating the mix memory.
void ResetTrackBufferPositions();

}  // namespace sorv
