/*
 * Applies the pitch, volume, panning, filter and pattern-flow changes that several command sets
 * have in common. The voice functions keep their progress in the TVoice passed in, so one call per
 * tick carries a wave or tremor phase forward. A tempo change takes two steps: the header's tick
 * length is stored first, then TempoChanged derives the player's from it. The pattern functions
 * set the play position one row early, because the player's own advance still follows.
 */
#include "tracker/engine/command_support.h"

#include <numbers>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"
#include "tracker/song/track_model.h"

namespace sorv {

namespace {

std::uint16_t LastRowOfPattern() {
  return static_cast<std::uint16_t>(PlayPatternRows() - 1);
}

bool UsableTickLength(double samples) {
  return std::isfinite(samples) && samples > 0.0;
}

}  // namespace

void SlidePitch(TVoice& voice, double factor) {
  SetStepAndFixed(voice, FixedStep(voice) * factor);
}

void TonePortamento(TVoice& voice, std::uint8_t value) {
  SetStepAndFixed(voice, TowardsTarget(FixedStep(voice), voice.TargetStep, SlideFactor(value)));
}

namespace {

double Cosine256(std::uint16_t position) {
  return std::cos(2.0 * std::numbers::pi * (position & 0xFF) / 256.0);
}

// Only the low byte moves: 0x01FC at speed 2 becomes 0x0104.
std::uint16_t AdvanceLowByte(std::uint16_t position, std::uint8_t speed) {
  return static_cast<std::uint16_t>((position & 0xFF00) | ((position + 4 * speed) & 0xFF));
}

}  // namespace

// The wave is taken around Step but set only on the resampler, so the swings do not add up from
// tick to tick. Depth 16 swings one semitone either way.
void CosineVibrato(TVoice& voice, std::uint8_t speed, std::uint16_t depth) {
  voice.Flags |= kVoicePitchModulated;
  SetVoiceStep(voice, voice.Step * std::exp2(Cosine256(voice.VibratoPos) * depth / 192.0));
  voice.VibratoPos = AdvanceLowByte(voice.VibratoPos, speed);
}

void CosineTremolo(TVoice& voice, std::uint8_t speed, std::uint16_t depth) {
  voice.Volume = ClampVolume(voice.Volume + std::llround(Cosine256(voice.TremoloPos) * depth * 1024.0));
  voice.TremoloPos = AdvanceLowByte(voice.TremoloPos, speed);
}

// A count of 0 flips the phase and loads its length: on 3, off 2 and on_extra 1 give four ticks at
// BaseVolume, then three silent ones. The loaded length must be at least 1, since the decrement
// would turn 0 into 255.
void Tremor(TVoice& voice, std::uint8_t on, std::uint8_t off, int on_extra) {
  if (voice.TremorCount == 0) {
    voice.TremorState = voice.TremorState ? 0 : 1;
    voice.TremorCount = static_cast<std::uint8_t>(voice.TremorState ? on + on_extra : off + 1);
  }
  voice.Volume = voice.TremorState ? voice.BaseVolume : 0;
  --voice.TremorCount;
}

// Each tick starts from TargetStep, so the offsets do not pile up: 0x47 cycles through 0, 4 and 7
// semitones.
void Arpeggio(TVoice& voice, std::uint8_t value, std::uint16_t tick) {
  voice.Flags |= kVoicePitchModulated;
  const int semitones = tick % 3 == 0 ? 0 : tick % 3 == 1 ? value >> 4 : value & 0x0F;
  SetStepAndFixed(voice, voice.TargetStep * std::exp2(semitones / 12.0));
}

void PanningSlide(TVoice& voice, std::uint8_t value) {
  const int x = value >> 4;
  voice.Panning = ClampPanning(x != 0 ? voice.Panning + x : voice.Panning - (value & 0x0F));
}

// Gives 0 at 0 Hz, 2 at a quarter of the mixing rate and 4 at half of it.
double FilterFrequencyCoefficient(double hz) {
  if (MixRate <= 0) return 0.0;
  return 2.0 - 2.0 * std::cos(2.0 * std::numbers::pi * hz / MixRate);
}

double FilterResonanceCoefficient(double resonance) {
  return std::sqrt(std::sqrt((resonance + 2.0) / 138.0));
}

void StopFilterRamps(TVoice& voice) {
  voice.FilterRampLength = 0;
  voice.FilterFreqStep = 0.0;
  voice.FilterResoStep = 0.0;
}

namespace {

// Cutoff and resonance have their own steps but share FilterRampLength. The jump also switches the
// filter on, so a second call straight after it ramps instead.
void RampFilterValue(TVoice& voice, double target, double& current, double& step) {
  const double tick = SamplesPerTick * TempoFactor;
  if ((voice.InstrumentFlags & kVoiceFilterActive) != 0 && UsableTickLength(tick)) {
    step = (target - current) / tick;
    voice.FilterRampLength = static_cast<std::uint32_t>(std::lround(std::min(tick, 4294967295.0)));
    return;
  }
  voice.InstrumentFlags |= kVoiceFilterActive;
  current = target;
  voice.FilterRampLength = 0;
}

}  // namespace

void RampFilterFrequency(TVoice& voice, double target) {
  voice.FilterTargetFreq = target;
  RampFilterValue(voice, target, voice.FilterFreq, voice.FilterFreqStep);
}

void RampFilterResonance(TVoice& voice, double target) {
  voice.FilterTargetReso = target;
  RampFilterValue(voice, target, voice.FilterReso, voice.FilterResoStep);
}

void TempoChanged() {
  const double samples = MixRateSamplesPerTick(ModuleSamplesPerTick, static_cast<std::uint32_t>(MixRate));
  // An unusable result leaves the previous tick length in force.
  if (UsableTickLength(samples)) SamplesPerTick = samples;
  ApplyTempoChange();
  Shell().PostMainWindowMessage(kMessageTempoChanged, 0, 0);
}

bool SetHeaderSamplesPerTick(double samples_per_tick) {
  if (!UsableTickLength(samples_per_tick)) return false;
  ModuleSamplesPerTick = samples_per_tick;
  return true;
}

// The row is parked on the last one so that the next advance leaves the pattern. Order 0 is stored
// as 65535, which one 16-bit increment brings back to 0.
void PositionJump(std::uint8_t order) {
  // An offline render must end: a jump back (or to the same position) would play for ever.
  if (PlayState == kPlayOffline && order <= PlayOrder) return;
  PlayRow = LastRowOfPattern();
  PlayDrumRow = PlayRow;
  PlayOrder = static_cast<std::uint16_t>(order - 1);
}

// The nibbles are decimal digits: 0x32 means row 32, stored as 31 for the coming advance. Zero
// leaves the order to that advance, while other values move it here.
void PatternBreak(std::uint8_t decimal_row) {
  if (decimal_row == 0) {
    PlayRow = LastRowOfPattern();
    return;
  }
  const int row = 10 * (decimal_row >> 4) + (decimal_row & 0x0F);
  PlayRow = static_cast<std::uint16_t>(row - 1);
  PlayDrumRow = PlayRow;
  // Pattern mode repeats its pattern: the break only moves the row there.
  if (PlayState == kPlayPattern) return;
  ++PlayOrder;
  if (PlayState != kPlayOffline && PlayOrder >= SongLength) {
    if (Shell().OptionSwitch(kSwitchDoNotLoopSongs)) {
      PlayState = kPlayStopped;
    } else {
      // A restart position outside the song falls back to the last order, and the max keeps an
      // empty song at order 0.
      PlayOrder = RestartPosition < SongLength ? RestartPosition
                                               : static_cast<std::uint16_t>(std::max<int>(SongLength, 1) - 1);
    }
  }
  PlayPattern = PlayOrder < kOrderSlots ? OrderList[PlayOrder] : 0;
  PlayDrumPattern = PlayOrder < kOrderSlots ? DrumOrderList[PlayOrder] : 0;
}

// With count 2 the first arrival loads 2 and jumps, the second counts down to 1 and jumps, and the
// third reaches 0 and clears the mark, so the section plays three times.
void PatternLoop(std::uint8_t count) {
  if (count == 0) {
    PatternLoopSet = true;
    PatternLoopRow = static_cast<std::uint8_t>(PlayRow);
    return;
  }
  if (!PatternLoopSet) return;
  bool jump = true;
  if (PatternLoopCount == 0) {
    PatternLoopCount = count;
  } else if (--PatternLoopCount == 0) {
    PatternLoopSet = false;
    jump = false;
  }
  if (jump) {
    // The advance at the end of this row lands on the marked row.
    PlayRow = static_cast<std::uint16_t>(PatternLoopRow - 1);
    PlayDrumRow = PlayRow;
  }
}

void StartPatternDelay(std::uint8_t repeats) {
  if (PatternDelay == 0) PatternDelay = static_cast<std::uint8_t>(repeats + 1);
}

std::uint16_t& GlobalVolume() {
  return Tracks[kMasterTrack].Volume;
}

}  // namespace sorv
