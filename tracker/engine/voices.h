#pragma once
// The playing state of every track's voices, the note start, drum hits, the play masks, the routing levels
// and the small services through which the editors stop, detach or change what the voices play.
//
// Threads: the note routines run on the mixing thread inside the mix block (audio lock held). The services
// say which lock they take.
#include <array>
#include <cstdint>
#include <span>

#include "tracker/song/song_model.h"

namespace sorv {

inline constexpr int kVoicesPerTrack = 4;
inline constexpr int kVoiceBlocks = kMaxTracks + kDrumTracks;  // 72

// Voice flags.
inline constexpr std::uint8_t kVoiceCut = 1u << 0;
inline constexpr std::uint8_t kVoiceTrigger = 1u << 1;
inline constexpr std::uint8_t kVoiceQuickRamp = 1u << 2;
inline constexpr std::uint8_t kVoiceKeyOff = 1u << 3;
inline constexpr std::uint8_t kVoiceFadeOut = 1u << 4;
inline constexpr std::uint8_t kVoiceReverse = 1u << 5;
inline constexpr std::uint8_t kVoicePitchModulated = 1u << 7;

// InstrumentFlags bits.
inline constexpr std::uint16_t kVoiceOwnRenderer = 1u << 0;
inline constexpr std::uint16_t kVoiceFilterActive = 1u << 1;

// Gains and ramp steps are 32.32 fixed point held in one 64-bit value: the high half is the signed integer
// part the routines multiply by, the low half the fraction.
using Fixed32_32 = std::int64_t;
inline constexpr std::int32_t FixedInteger(Fixed32_32 v) {
  return static_cast<std::int32_t>(v >> 32);
}
inline constexpr Fixed32_32 FixedFromInteger(std::int32_t v) {
  return static_cast<Fixed32_32>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) << 32);
}

struct TVoice {
  std::uint8_t Instrument;  // 1-255; 0 none (drum hits, preview sample, cleared voices)
  std::uint8_t Sample;      // module mode: pool sample; FT2 mode: sample 0-15 of the instrument
  std::uint8_t Panning;     // 0 left, 128 centre, 255 right
  std::uint8_t PanFlags;    // bit 0 left phase-inverted, bit 1 right phase-inverted
  std::uint8_t SampleEntry;
  std::uint8_t SampleVolume;  // 128 = unity
  std::uint8_t Flags;
  std::uint8_t Note;  // 1-96, 97 note-off; a drum voice holds the tick of its hit
  std::int32_t BaseVolume;
  const void* Data;  // nil = silent, not rendered
  const void* RestartData;
  std::uint32_t StepFraction;
  std::uint16_t StepInteger;  // at most 32
  std::uint16_t VolEnvPos;
  std::uint16_t PanEnvPos;
  std::uint16_t PitchEnvPos;
  std::uint16_t FilterEnvPos;
  std::uint8_t Surround;
  std::uint8_t VolColumnMemory;
  double NoteStep;
  double Step;
  double TargetStep;
  std::int32_t Volume;  // 0-32768
  std::uint16_t FadeSpeed;
  std::uint16_t FadeVolume;
  std::uint32_t Position;
  std::uint32_t PositionFraction;
  Fixed32_32 GainLeft;
  Fixed32_32 GainRight;
  std::uint32_t RampLength;
  Fixed32_32 RampStepLeft;
  Fixed32_32 RampStepRight;
  std::uint8_t RampDownLeft;
  std::uint8_t RampDownRight;
  std::uint8_t RetrigCount;
  std::uint8_t FTRetrigCount;
  std::uint8_t FTRetrigInterval;
  std::uint8_t FTRetrigVolume;
  std::uint8_t VibratoWave;
  std::uint8_t VibratoSpeed;
  std::uint16_t VibratoDepth;
  std::uint16_t VibratoPos;
  std::uint16_t AutoVibratoDepth;
  std::uint16_t AutoVibratoPos;
  std::uint8_t TremoloWave;
  std::uint8_t TremoloSpeed;
  std::uint16_t TremoloDepth;
  std::uint16_t TremoloPos;
  std::uint8_t TremorCount;
  std::uint8_t TremorState;
  std::uint8_t TremorOnMemory;
  std::uint8_t TremorOffMemory;
  std::uint8_t TonePortaMemory;
  std::uint8_t PortaMemory;
  std::uint8_t VolSlideMemory;
  std::uint8_t Preview;
  std::uint16_t NativeParamMemory;
  std::uint8_t NewNoteAction;
  std::uint8_t DuplicateCheck;
  std::uint16_t InstrumentFlags;
  std::uint8_t RenderIndex;  // 255 = the ordinary resampler
  std::uint8_t FilterIndex;
  std::uint32_t FilterRampLength;
  double FilterFreq;
  double FilterReso;
  double FilterFreqStep;
  double FilterResoStep;
  double FilterHistory[4];
  double FilterTargetFreq;
  double FilterTargetReso;
  std::uint16_t FilterAttack;
  std::uint16_t FilterDecay;
};

struct TTrackVoices {
  std::uint8_t NextNoteCountdown;  // ticks until the track's next note; 255 = none ahead
  TVoice Voices[kVoicesPerTrack];
};

// The 64 track blocks followed by the 8 drum-track blocks, so that one fill clears every voice.
extern TTrackVoices VoiceBlocks[kVoiceBlocks];
inline constexpr std::span<TTrackVoices, kMaxTracks> TrackVoices{VoiceBlocks, kMaxTracks};
inline constexpr std::span<TTrackVoices, kDrumTracks> DrumVoices{VoiceBlocks + kMaxTracks, kDrumTracks};

// The voice block of track 0-63 or drum track 64-71.
inline TTrackVoices& VoiceBlock(int track) {
  return VoiceBlocks[track];
}

void ClearAllVoices();

// The "Polyphony" switch of the audio options: background voices 1-3 sound only while it is on.
extern bool PolyphonyOn;

// Stores a positive step into StepInteger and StepFraction by truncation, the integer part limited to 32.
// A step of exactly 0 leaves both unchanged.
void SetVoiceStep(TVoice& voice, double step);
// |x| as 32.32 fixed point, truncated; 0 and values too small to have an exponent give 0.
Fixed32_32 StepToFixed(double x);

}  // namespace sorv
