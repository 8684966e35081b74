#pragma once
// Resampling routines and the table of interpolation modes. A routine renders one voice over one span of
// its track bus (interleaved stereo, two 32-bit values per frame), advancing the play position, the loop
// direction, the gains and the volume ramp frame by frame.
#include <array>
#include <cstdint>
#include <string_view>

#include "tracker/engine/voices.h"
#include "tracker/song/short_string.h"

namespace sorv {

// Sample formats: (bytes per sample - 1) x 2 + (channels - 1).
inline constexpr int kFormat8Mono = 0;
inline constexpr int kFormat8Stereo = 1;
inline constexpr int kFormat16Mono = 2;
inline constexpr int kFormat16Stereo = 3;

inline constexpr std::uint8_t kLoopNone = 0;
inline constexpr std::uint8_t kLoopForward = 1;
inline constexpr std::uint8_t kLoopPingPong = 2;

// What a routine is given for one span. Track points at the span's first frame in the track bus; Target at
// the first frame of the output target's span (used only with AddTarget).
struct TResampleSpan {
  std::int32_t* Track;
  std::int32_t* Target;
  std::uint32_t Frames;
  std::uint32_t LoopStart;
  std::uint32_t LoopEnd;
  std::uint8_t LoopType;
  std::uint32_t FrameCount;
  bool Store;  // the track span holds no valid data yet: store instead of adding
  bool AddTarget;
};

// Returns the number of frames it did not render: 0 when the voice lasted the whole span, otherwise the
// frames after the last one it wrote (the sample ended without a loop; Data is then nil).
using TResampleRoutine = std::uint32_t (*)(TVoice& voice, const TResampleSpan& span);

inline constexpr int kResampleRoutineSlots = 32;
// Routine index bits: the sample format in bits 0-1, a step above 1.0, the second mixing thread.
inline constexpr int kRoutineFastStep = 4;
inline constexpr int kRoutineSecondThread = 16;

using TResampleRoutines = std::array<TResampleRoutine, kResampleRoutineSlots>;

inline constexpr std::int32_t kModeForPlayback = 1 << 0;
inline constexpr std::int32_t kModeForExport = 1 << 1;

struct TInterpolationMode {
  std::int32_t Flags;
  ShortString<32> Name;
  std::uint8_t NamePadding[3];
  TResampleRoutines Routines;
};
static_assert(offsetof(TInterpolationMode, Name) == 4 && offsetof(TInterpolationMode, Routines) == 40);

inline constexpr int kMaxInterpolationModes = 8;

extern std::array<TInterpolationMode, kMaxInterpolationModes> InterpolationModes;
extern std::uint8_t InterpolationModeCount;
extern std::uint8_t InterpolationMode;  // the selected playback mode
extern TResampleRoutines ResampleRoutines;
extern TResampleRoutines PlainResampleRoutines;
// Set at start when the processor has AVX2: the routines then render four frames per vector, else two (SSE2).
// Both give the same values; tests switch it to check each.
extern bool ResampleWithAVX2;

// Fills mode 0 ("No interpolation") with the built-in routines and makes them the active and the plain set.
void InitResampling();
// Under the audio lock: a mode beyond the table falls back to 0; copies the selected mode's routines into
// ResampleRoutines.
void SelectInterpolation();
// An extension's mode, appended while fewer than 8 exist. False when the table is full.
bool AddInterpolationMode(std::int32_t flags, std::string_view name, const TResampleRoutines& routines);

}  // namespace sorv
