#pragma once
// The resonant filter an instrument can switch on: it runs over the whole bus of the track whose voice 0
// plays such an instrument, with coefficients that follow the instrument's filter envelope or a built-in
// attack and decay sweep tick by tick, ramped over each tick so that the sound does not step.
//
// Threads: everything here runs inside the mix block under the audio lock; a track's filter only touches
// that track's voice block.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/voices.h"

namespace sorv {

inline constexpr int kVoiceFilterRoutines = 32;

// Filters the track span in place; with `direct` each output frame is also added into the target span.
using TVoiceFilterProc = void (*)(int track, bool direct, std::span<std::int32_t> track_span,
                                  std::span<std::int32_t> target_span, std::int32_t frames);
using TVoiceTickProc = void (*)(TVoice& voice);

extern std::array<TVoiceFilterProc, kVoiceFilterRoutines> VoiceFilterProcs;
extern std::array<TVoiceTickProc, kVoiceFilterRoutines> VoiceTickProcs;

// Start-up: the low-pass and high-pass routines and their sweep.
void InitVoiceFilters();

void VoiceFilterLowPass(int track, bool direct, std::span<std::int32_t> track_span,
                        std::span<std::int32_t> target_span, std::int32_t frames);
void VoiceFilterHighPass(int track, bool direct, std::span<std::int32_t> track_span,
                         std::span<std::int32_t> target_span, std::int32_t frames);

// The base coefficient of a cutoff in Hz, limited to a quarter of the mixing rate (the resonance's is
// FilterResonanceCoefficient of the commands).
double BaseFilterFrequency(double cutoff_hz);

// Per tick and voice (module mode): the filter envelope's step, or the attack and decay sweep.
void FilterEnvelopeTick(const TEnvelope& envelope, TVoice& voice);
void FilterSweepTick(TVoice& voice);
// The coefficients at once to the envelope value's targets (a voice that starts with Trigger).
void FilterEnvelopeStart(double envelope_value, TVoice& voice);
// The player's per-voice calls: the instrument's filter envelope, or the tick routine of `filter_index`.
void FilterEnvelopeTick(int track, int voice);
void VoiceFilterTick(int track, int voice, std::uint8_t filter_index);

// Once per tick in module mode: envelopes 10 to 13 of the pattern's automation move the cutoff, resonance,
// attack and decay of each track's voice 0.
void AutomateVoiceFilters(int pattern, int row, int tick);
// An automation envelope's value at (row, tick); nothing before its first point or without points.
std::optional<double> AutomationValueAt(const TAutomationEnvelope& envelope, int row, int tick);

// The mix block's hook: the filter of voice 0 over the track span, unless it is off or has died out on a
// span in which no voice sounded.
void RunVoiceFilter(const VoiceSpan& span, bool voice_rendered);

}  // namespace sorv
