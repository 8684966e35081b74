#pragma once
// Track, mixer, play-switch and automation records that are reset with the song and stored in module files.
// The engine reads and writes them; they live here so that readers, writers and the engine share one
// definition and the song library needs nothing of the engine.
#include <array>
#include <cstddef>
#include <cstdint>

#include "tracker/song/offset_array.h"
#include "tracker/song/short_string.h"

namespace sorv {

inline constexpr int kTrackSlots = 73;  // tracks 0-63, drum tracks 64-71, master 72
inline constexpr int kMasterTrack = 72;
inline constexpr int kFirstDrumTrack = 64;
inline constexpr int kTrackEffectSlots = 64;
inline constexpr int kTrackEffectParamCount = 8;
inline constexpr int kAutomationTargets = 329;  // tracks 0-63, drums 64-71, master 72, plug-in slots 73-328
inline constexpr int kFirstPluginTarget = 73;
inline constexpr int kPluginSlots = 256;
inline constexpr int kAutomationEnvelopesPerTarget = 16;
inline constexpr int kAutomationPoints = 64;

// The settings of one track, drum track or the master. Not stored as a whole by files (they take its fields
// one by one), but extensions receive a pointer to it, so its layout is fixed too.
struct TTrackSettings {
  bool On;
  bool Solo;
  std::uint16_t Volume;       // 32768 = unity
  std::uint32_t EffectFlags;  // the chosen track effect's Flags
  std::uint8_t EffectIndex;   // index into the track effect table
  std::uint8_t Output;        // 0 master, n track n, 64-71 drum tracks
  std::uint8_t SecondOutput;  // output pair of multi-output devices
  std::uint8_t Spare;
  std::uint16_t Params[kTrackEffectParamCount];
};
static_assert(sizeof(TTrackSettings) == 28);
static_assert(offsetof(TTrackSettings, Volume) == 2);
static_assert(offsetof(TTrackSettings, EffectFlags) == 4);
static_assert(offsetof(TTrackSettings, EffectIndex) == 8);
static_assert(offsetof(TTrackSettings, Output) == 9);
static_assert(offsetof(TTrackSettings, SecondOutput) == 10);
static_assert(offsetof(TTrackSettings, Params) == 12);

#pragma pack(push, 1)
// One bus's equaliser, stored byte for byte in the "TREQ" chunk.
struct TTrackEQ {
  float LowGain;  // dB, -18 to 18; 0 = band off
  float MidGain;
  float HighGain;
  float MidCentre;  // 0 to 1
  float MidWidth;   // 0 to 1
};
static_assert(sizeof(TTrackEQ) == 20);
static_assert(offsetof(TTrackEQ, MidGain) == 4);
static_assert(offsetof(TTrackEQ, MidCentre) == 12);
static_assert(offsetof(TTrackEQ, MidWidth) == 16);

struct TAutomationPoint {
  std::uint16_t Position;  // row
  std::uint16_t Value;
};
static_assert(sizeof(TAutomationPoint) == 4);

// One automation envelope, stored byte for byte in module and envelope files.
struct TAutomationEnvelope {
  std::uint32_t PointCount;
  TAutomationPoint Points[kAutomationPoints];
};
static_assert(sizeof(TAutomationEnvelope) == 260);
static_assert(offsetof(TAutomationEnvelope, Points) == 4);
#pragma pack(pop)

// The 16 envelopes of one pattern and target, allocated as one block (4160 bytes).
using TAutomationBlock = std::array<TAutomationEnvelope, kAutomationEnvelopesPerTarget>;
static_assert(sizeof(TAutomationBlock) == 4160);

// What one pattern automates on one target: a mask of the envelopes present (bit e = envelope e) and the
// block that holds them (nil when the target has none in this pattern).
struct TAutomationTarget {
  std::uint32_t Mask;
  TAutomationBlock* Envelopes;
};

// On and Solo switches of an instrument or a sample, edited by the main window.
struct TPlayFlags {
  bool On;
  bool Solo;
};
static_assert(sizeof(TPlayFlags) == 2);

// Filter coefficients derived from an instrument's cutoff and resonance.
struct TInstrumentFilter {
  double Frequency;
  double Resonance;
};

// Tracks and mixer.
extern std::array<ShortString<30>, kTrackSlots> TrackNames;
extern std::array<TTrackSettings, kTrackSlots> Tracks;
extern std::array<TTrackEQ, kTrackSlots> TrackEQ;
extern std::array<bool, kTrackSlots> TrackEQOn;
extern std::array<bool, kTrackSlots> TrackEffectOn;
// The remembered parameters of every effect on every track: [track][effect][parameter].
extern std::uint16_t TrackEffectParams[kTrackSlots][kTrackEffectSlots][kTrackEffectParamCount];

// Play switches and the play masks derived from them.
extern std::array<TPlayFlags, 256> InstrumentPlayFlags;
extern std::array<TPlayFlags, 256> SamplePlayFlags;
extern OffsetArray<std::array<TPlayFlags, 16>, 1, 128> XMSamplePlayFlags;
extern std::array<bool, 256> InstrumentOn;  // entry 0 gates every drum hit
extern std::array<bool, 256> SampleOn;
extern OffsetArray<std::array<bool, 16>, 1, 128> XMSampleOn;

extern std::array<TInstrumentFilter, 256> InstrumentFilters;

// Automation of the song: [pattern][target].
extern TAutomationTarget AutomationTable[256][kAutomationTargets];
// Per pattern and track (targets 0-72): the track effect whose parameters the envelopes drive.
extern std::uint8_t AutomationEffectIndex[256][kTrackSlots];
// Per plug-in slot: the parameter that each of its 16 envelopes drives.
extern std::int32_t AutomationParamMaps[kPluginSlots][kAutomationEnvelopesPerTarget];

}  // namespace sorv
