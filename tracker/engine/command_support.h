#pragma once
// Small pieces that the three command sets (native, Impulse Tracker letters, FastTracker effects) share:
// parameter memories, pitch and volume slides, sample restarts, the filter ramp and the tempo hand-over.
// Everything runs on the mixing thread inside the mix block.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tracker/engine/voices.h"

namespace sorv {

inline constexpr std::uint32_t kMessageTempoChanged = 0x400;
inline constexpr std::uint32_t kMessageVisualEffect = 0x402;
inline constexpr std::uint32_t kMessageTrackEffectChanged = 0x401;
inline constexpr std::uint32_t kMessageMixerRouting = 0x400;
inline constexpr std::int32_t kFullVolume = 32768;
inline constexpr std::int32_t kVolumeUnit = 512;  // one step of a volume slide: 1/64 of full volume

// A zero value takes what the memory keeps; any other value is kept.
template <typename T>
T Remember(T value, T& memory) {
  if (value == 0) return memory;
  memory = value;
  return value;
}

// The step the resampler uses now, vibrato and arpeggio included.
inline double FixedStep(const TVoice& voice) {
  return voice.StepInteger + voice.StepFraction / 4294967296.0;
}

// Step and the resampler's step together.
inline void SetStepAndFixed(TVoice& voice, double step) {
  voice.Step = step;
  SetVoiceStep(voice, step);
}

// The slide factor of a letter or FastTracker slide value xy: xy/16 semitone, 2^(x/12) x 2^(8y/1536).
inline double SlideFactor(std::uint8_t value) {
  return std::exp2(value / 192.0);
}

// Moves `from` towards the target by the factor, stopping at the target.
inline double TowardsTarget(double from, double target, double factor) {
  if (from < target) return std::min(from * factor, target);
  if (from > target) return std::max(from / factor, target);
  return from;
}

inline std::int32_t ClampVolume(std::int64_t volume, std::int32_t high = kFullVolume) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(volume, 0, high));
}

inline std::uint8_t ClampPanning(int panning) {
  return static_cast<std::uint8_t>(std::clamp(panning, 0, 255));
}

inline bool IsRealNote(std::uint8_t note) {
  const std::uint8_t n = note & 0x7F;
  return n >= kNoteC0 && n <= kLastNote;
}

// The sample starts again from its beginning.
inline void RestartSample(TVoice& voice) {
  voice.Data = voice.RestartData;
  voice.Position = 0;
  voice.PositionFraction = 0;
}

// A restart that also starts the note's envelopes and fade again.
inline void RetriggerSample(TVoice& voice) {
  RestartSample(voice);
  voice.Flags &= static_cast<std::uint8_t>(~kVoiceReverse);
  voice.FadeVolume = static_cast<std::uint16_t>(kFullVolume);
  voice.VolEnvPos = voice.PanEnvPos = voice.PitchEnvPos = voice.FilterEnvPos = 0;
  voice.AutoVibratoDepth = 0;
  voice.AutoVibratoPos = 0;
}

// The slides and modulations that the letters and the FastTracker effects share.
// Pitch: from the resampler's current step, multiplied by the factor.
void SlidePitch(TVoice& voice, double factor);
// From the resampler's current step towards TargetStep by the slide factor of the value.
void TonePortamento(TVoice& voice, std::uint8_t value);
// A cosine over 256 steps of the position's low byte, which advances by 4 x speed; the depth is in 1/192
// octave for the vibrato and 1/32 of full volume for the tremolo.
void CosineVibrato(TVoice& voice, std::uint8_t speed, std::uint16_t depth);
void CosineTremolo(TVoice& voice, std::uint8_t speed, std::uint16_t depth);
// The on phase lasts on + on_extra ticks, the off phase off + 1.
void Tremor(TVoice& voice, std::uint8_t on, std::uint8_t off, int on_extra);
void Arpeggio(TVoice& voice, std::uint8_t value, std::uint16_t tick);
// x not 0: right by x, else left by y.
void PanningSlide(TVoice& voice, std::uint8_t value);

// Filter coefficient of a cutoff frequency in Hz, and of a resonance value.
double FilterFrequencyCoefficient(double hz);
double FilterResonanceCoefficient(double resonance);
// The running filter ramps stop.
void StopFilterRamps(TVoice& voice);
// A new filter target is reached within one tick while the voice filter runs, else at once (and the filter
// is switched on).
void RampFilterFrequency(TVoice& voice, double target);
void RampFilterResonance(TVoice& voice, double target);

// After the header's samples per tick, ticks per row or lines per beat changed: the player's samples per tick
// follows at the mixing rate, tempo-synchronised voices are re-pitched and the main window hears of it.
void TempoChanged();
// The header's samples per tick at 44 100 Hz; refused (false, nothing changed) when it gives no usable tick.
bool SetHeaderSamplesPerTick(double samples_per_tick);

// The pattern commands shared by the letters and the FastTracker effects.
void PositionJump(std::uint8_t order);
void PatternBreak(std::uint8_t decimal_row);
void PatternLoop(std::uint8_t count);
void StartPatternDelay(std::uint8_t repeats);

// The global volume is the master's track volume.
std::uint16_t& GlobalVolume();

}  // namespace sorv
