#pragma once
// The track effect unit: the table of effect descriptors (7 built in, the rest filled by extensions), the
// built-in DSP and modulation routines, the derived state they run on, and the services through which the
// editors, the pattern commands, the automation and the module readers change a track's effect.
//
// Threads: the DSP routines run on the mixing threads inside the audio lock; the modulation routines and
// AutomateTrackEffects in the player's tick step under the same lock. SetTrackEffect and SetTrackEffectParam
// run on the user-interface thread and take the audio lock themselves.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tracker/song/track_model.h"

namespace sorv {

inline constexpr int kBuiltInTrackEffects = 7;
inline constexpr int kLFOTracks = 72;  // tracks and drum tracks; the master has no modulation

// Entries of the built-in effects, which are also their Ids.
inline constexpr int kEffectNone = 0;
inline constexpr int kEffectDelay = 1;
inline constexpr int kEffectStereoDelay = 2;
inline constexpr int kEffectFilter = 3;
inline constexpr int kEffectFlange = 4;
inline constexpr int kEffectAnalogFilter = 5;
inline constexpr int kEffectDistortion = 6;

// Descriptor Flags.
inline constexpr std::uint32_t kEffectKeepsDry = 1u << 0;   // the dry signal goes out too; the effect adds
inline constexpr std::uint32_t kEffectModulated = 1u << 8;  // a modulation routine runs at every tick
inline constexpr std::uint32_t kEffectExtensionCall = 1u << 9;  // routines in the extension argument order

// A changed mask of -1 (or 256 and above) asks for a full update.
inline constexpr std::uint32_t kAllTrackEffectParams = 0xFFFFFFFFu;

using TTrackEffectNotify = void (*)(std::int32_t track);
// DSP routine, internal order: the track, the frame in its ring where the span starts, the frame count, the
// ring at that frame and the target bus at the current position (interleaved stereo int32).
using TTrackEffectProc = void (*)(std::int32_t track, std::int32_t position, std::int32_t frames,
                                  std::int32_t* ring, std::int32_t* target);
// The same routine as extensions provide it: (track, frames, position, ring, target).
using TExtTrackEffectProc = void (*)(std::int32_t track, std::int32_t frames, std::int32_t position,
                                     std::int32_t* ring, std::int32_t* target);
// Modulation routine: the track, its settings and the parameters the automation changed at this tick.
using TTrackEffectLFOProc = void (*)(std::int32_t track, TTrackSettings* settings, std::uint32_t changed);

#pragma pack(push, 1)
struct TTrackEffectParam {
  std::uint16_t Default;
  std::uint16_t Min;
  std::int32_t Max;
  char Name[24];  // zero-terminated; empty = the parameter is not used
};
#pragma pack(pop)
static_assert(sizeof(TTrackEffectParam) == 32);

// The descriptor as extensions hand it over. The fields keep the order and the widths of the 324-byte record
// of the extension interface; the three routine addresses are pointer-sized, which makes the record
// kTrackEffectRecordBytes long on this platform.
struct TTrackEffect {
  std::int32_t Id;
  std::uint32_t Flags;
  char Name[32];       // zero-terminated
  char ShortName[12];  // zero-terminated
  std::uint32_t Reserved;
  TTrackEffectNotify OnSelect;
  TTrackEffectNotify OnDeselect;
  TTrackEffectNotify OnEdit;
  TTrackEffectParam Params[kTrackEffectParamCount];
};
inline constexpr std::size_t kTrackEffectRecordBytes32 = 324;  // with 32-bit routine addresses
inline constexpr std::size_t kTrackEffectRecordBytes = sizeof(TTrackEffect);
static_assert(offsetof(TTrackEffect, Flags) == 4);
static_assert(offsetof(TTrackEffect, Name) == 8);
static_assert(offsetof(TTrackEffect, ShortName) == 40);
static_assert(offsetof(TTrackEffect, Reserved) == 52);
static_assert(offsetof(TTrackEffect, OnSelect) == 56);
static_assert(offsetof(TTrackEffect, Params) == 56 + 3 * sizeof(void*));
static_assert(kTrackEffectRecordBytes == kTrackEffectRecordBytes32 + 3 * (sizeof(void*) - 4));
static_assert(kTrackEffectRecordBytes == 336);

// One entry's DSP routine: the built-in form, or an extension's (called when Flags has bit 9).
struct TTrackEffectRoutine {
  TTrackEffectProc Internal = nullptr;
  TExtTrackEffectProc Extension = nullptr;
  bool Empty() const { return Internal == nullptr && Extension == nullptr; }
};

struct TAnalogFilterState {
  double Freq;
  double Reso;
  double FreqStep;
  double ResoStep;
  std::int32_t RampLength;
  double Low[2];       // per channel: the filter's output
  double Velocity[2];  // per channel: its feedback state
};

inline constexpr int kFilterCoefficients = 256;
inline constexpr int kMaxFilterHalfLength = 128;  // the taps then still fit the ring's history of 256 frames
inline constexpr int kDefaultFilterHalfLength = 12;
inline constexpr int kHiQFilterHalfLength = 48;
inline constexpr std::int32_t kFilterUnity = 8192;

extern std::array<TTrackEffect, kTrackEffectSlots> TrackEffects;
extern std::array<TTrackEffectRoutine, kTrackEffectSlots> TrackEffectProcs;
extern std::array<TTrackEffectLFOProc, kTrackEffectSlots> TrackEffectLFOProcs;

extern std::array<std::int32_t, kLFOTracks> TrackEffectLFOCounter;
extern std::array<std::int32_t, kLFOTracks> TrackEffectLFOValue;
extern std::array<std::array<std::int32_t, kFilterCoefficients>, kTrackSlots> TrackFilterCoefficients;
extern std::int32_t FilterHalfLength;  // 12, or 48 with "Hi-Q Filters"
extern std::array<double, kMaxFilterHalfLength> FilterWindow;
extern std::array<TAnalogFilterState, kTrackSlots> AnalogFilterState;
extern std::array<std::uint32_t, kTrackSlots> TrackEffectChangedMask;
extern std::int32_t TrackEffectShownTrack;
extern bool TrackEffectParamGuard;

// What the unit needs of the windows: the track-effects window, the mixer strips and the automation window.
// Every method does nothing by default; the editors install theirs (nullptr puts the default back).
class TrackEffectViews {
 public:
  virtual ~TrackEffectViews() = default;
  // The built-in effects' OnEdit: shows the track-effects window for the track.
  virtual void ShowTrackEffectsWindow(int /*track*/) {}
  // The mixer strip of the track (or the master strip).
  virtual void DrawMixerStrip(int /*track*/) {}
  // Re-shows the track-effects window's parameters, when it shows this track.
  virtual void ShowTrackEffect(int /*track*/) {}
  virtual void RefreshAutomationWindow() {}
};
TrackEffectViews& TrackEffectWindows();
void InstallTrackEffectViews(TrackEffectViews* views);

// ---- Start-up -----------------------------------------------------------------------------------------

// Before the extensions load: the 7 built-in descriptors and their routines, the other entries cleared.
void InitTrackEffects();
// After the extensions: every remembered parameter of tracks 0-71 to its descriptor's default.
void InitTrackEffectParams();
void ResetFilterWindow();

// ---- Services -----------------------------------------------------------------------------------------

// The first entry whose Id is `id` (Id 0 is entry 0), or -1.
int FindTrackEffect(std::int32_t id);
// User-interface thread; takes the audio lock for the switch, refreshes the views after it.
void SetTrackEffect(int track, int effect);
void SetTrackEffectParam(int track, int index, std::uint32_t value);
// The track's Params := the remembered parameters of its current effect.
void RecallTrackEffectParams(int track);
// Recomputes the derived state of the track's effect; `changed` has bit n for parameter n.
void UpdateTrackEffect(int track, std::uint32_t changed);
// The mixer strip, the track-effects window when it shows the track, and the automation window.
void RefreshTrackEffectViews(int track);
// The per-track modulation counters and values to 0 (every stop of playback).
void ClearTrackEffectModulation();

// ---- Per tick (mixing thread, audio lock held) --------------------------------------------------------

// The automation of the pattern being played at (row, tick); what it changes on TrackEffectShownTrack is
// added to TrackEffectParamsChanged, and an effect switch is posted to the track-effects window (0x401).
void AutomateTrackEffects(int pattern, int row, int tick);
// The modulation routine of the track's effect, when it has one.
void ModulateTrackEffect(int track);

// ---- Per span (mixing thread, audio lock held) --------------------------------------------------------

// Runs the effect routine of entry `effect` for the track's span that starts at ring frame `position`; the
// target holds at least 2 x frames values. Does nothing without a routine, a ring or room.
void RunTrackEffectRoutine(int track, int effect, std::int32_t position, std::int32_t frames,
                           std::span<std::int32_t> target);

// The derived numbers of the built-in effects, exposed for their tests.
std::int32_t DelayFrames(int track);
std::int32_t FlangeFrames(int track);
void DesignFilter(int track);

}  // namespace sorv
