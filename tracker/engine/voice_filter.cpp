/*
 * Runs a resonant filter over a track's interleaved stereo span and moves its coefficients tick by
 * tick. AutomateVoiceFilters writes only targets and sweep settings, so it must run before the
 * tick routines to count in the same tick. Those routines scale the target frequency by an
 * envelope or sweep factor, and RampTo spreads the change over the tick's frames. RunVoiceFilter
 * then picks a span routine from the table, and FilterSpan walks the ramp frame by frame. History,
 * coefficients and the rest of the ramp stay in the voice, so several spans can share one tick.
 */
#include "tracker/engine/voice_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "tracker/engine/command_support.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/song/song_model.h"

namespace sorv {

std::array<TVoiceFilterProc, kVoiceFilterRoutines> VoiceFilterProcs{};
std::array<TVoiceTickProc, kVoiceFilterRoutines> VoiceTickProcs{};

namespace {

// NaN becomes 0 and values outside 32 bits stick at the limits, because casting such a double to
// an integer is undefined.
std::int32_t RoundSaturated(double v) {
  if (!(v == v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// Keeps the low 32 bits, so sums on the bus wrap instead of overflowing a signed integer:
// 2147483647 + 1 gives -2147483648.
std::int32_t Wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// One loop per output kind and per direct flag, so that the body carries no test; state stays in locals
// for the whole span and goes back to the voice once.
template <bool kHighPass, bool kDirect>
void FilterSpan(TVoice& voice, std::int32_t* bus, std::int32_t* target, std::int32_t frames) {
  // FilterHistory holds the low-pass output of left and right, then the velocity of left and
  // right. The order must match the write-back below.
  double y[2] = {voice.FilterHistory[0], voice.FilterHistory[1]};
  double v[2] = {voice.FilterHistory[2], voice.FilterHistory[3]};
  double freq = voice.FilterFreq;
  double reso = voice.FilterReso;
  std::uint32_t ramp = voice.FilterRampLength;
  const double freq_step = voice.FilterFreqStep;
  const double reso_step = voice.FilterResoStep;
  for (std::int32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      const std::int32_t x = bus[2 * i + ch];
      // The velocity takes up the distance to the input, scaled by freq, and moves the output;
      // reso is the share of it that survives into the next frame. For a constant input the filter
      // rests at y = x with no velocity left.
      const double t = v[ch] + freq * (x - y[ch]);
      y[ch] += t;
      v[ch] = reso * t;
      const std::int32_t low = RoundSaturated(y[ch]);
      // The high-pass is the input less the low-pass, so both kinds share the same state and
      // coefficients.
      const std::int32_t out = kHighPass ? Wrap(std::int64_t{x} - low) : low;
      bus[2 * i + ch] = out;
      if constexpr (kDirect) target[2 * i + ch] = Wrap(std::int64_t{target[2 * i + ch]} + out);
    }
    // The step comes after the frame is computed, so the first frame still uses the old
    // coefficients. A ramp longer than the span goes on in the next one.
    if (ramp > 0) {
      reso += reso_step;
      freq += freq_step;
      --ramp;
    }
  }
  voice.FilterHistory[0] = y[0];
  voice.FilterHistory[1] = y[1];
  voice.FilterHistory[2] = v[0];
  voice.FilterHistory[3] = v[1];
  voice.FilterFreq = freq;
  voice.FilterReso = reso;
  voice.FilterRampLength = ramp;
}

// Checks the sizes before raw pointers are used; a span holds two values per frame. A target that
// is too short only loses the direct output, while the track is still filtered in place. The state
// is that of voice 0, whichever voices sounded on the bus.
template <bool kHighPass>
void RunFilter(int track, bool direct, std::span<std::int32_t> track_span,
               std::span<std::int32_t> target_span, std::int32_t frames) {
  if (track < 0 || track >= kMaxTracks || frames <= 0) return;
  const auto values = 2 * static_cast<std::size_t>(frames);
  if (track_span.size() < values) return;
  TVoice& voice = VoiceBlock(track).Voices[0];
  if (direct && target_span.size() >= values) {
    FilterSpan<kHighPass, true>(voice, track_span.data(), target_span.data(), frames);
  } else {
    FilterSpan<kHighPass, false>(voice, track_span.data(), nullptr, frames);
  }
}

double TickFrames() {
  return SamplesPerTick * TempoFactor;
}

// Ramps the coefficients to the targets over `frames` frames.
void RampTo(TVoice& voice, double target_freq, double target_reso, double frames) {
  // Written as a negation so that NaN also takes this path. Less than one frame leaves no room for
  // a ramp, so the targets apply at once.
  if (!(frames >= 1.0)) {
    voice.FilterFreq = target_freq;
    voice.FilterReso = target_reso;
    voice.FilterFreqStep = voice.FilterResoStep = 0.0;
    voice.FilterRampLength = 0;
    return;
  }
  // The steps divide by the exact frame count but the length is rounded, so a ramp can end up to
  // half a step off its target. The next ramp starts from the value really reached, which keeps
  // the error from adding up.
  voice.FilterFreqStep = (target_freq - voice.FilterFreq) / frames;
  voice.FilterResoStep = (target_reso - voice.FilterReso) / frames;
  voice.FilterRampLength = static_cast<std::uint32_t>(std::min(std::nearbyint(frames), 4294967295.0));
}

// Squares the envelope value on a 0 to 64 scale: 64 gives 1, 32 gives about 0.25, and 0 gives
// about 0.00000015, so the frequency never reaches 0 by this factor alone.
double EnvelopeFactor(double value) {
  const double r = (value + 0.025) / 64.025;
  return r * r;
}

// Interpolates linearly between the points around pos and holds the end values outside them. With
// points (0, 64) and (10, 0), position 5 gives 64 - 64 * 5 / 10 = 32. Where two points share a
// position, the earlier one counts at that position and the later one starts the next segment.
double EnvelopeValueAt(const TEnvelope& env, int pos) {
  const int count = std::min<int>(env.PointCount, kEnvelopePoints);
  if (count < 2) return env.Points[0].Value;
  for (int k = 0; k < count; ++k) {
    if (pos > env.Points[k].Position) continue;
    if (k == 0) return env.Points[0].Value;
    const TEnvelopePoint& a = env.Points[k - 1];
    const TEnvelopePoint& b = env.Points[k];
    const int span = b.Position - a.Position;
    if (span <= 0) return b.Value;
    return a.Value + (double(b.Value) - a.Value) * (pos - a.Position) / span;
  }
  return env.Points[count - 1].Value;
}

}  // namespace

void InitVoiceFilters() {
  // Slots left null are skipped by RunVoiceFilter and VoiceFilterTick, so clearing must come
  // before the built-in entries are set.
  VoiceFilterProcs.fill(nullptr);
  VoiceTickProcs.fill(nullptr);
  VoiceFilterProcs[0] = VoiceFilterLowPass;
  VoiceFilterProcs[1] = VoiceFilterHighPass;
  VoiceTickProcs[0] = FilterSweepTick;
  VoiceTickProcs[1] = FilterSweepTick;
}

void VoiceFilterLowPass(int track, bool direct, std::span<std::int32_t> track_span,
                        std::span<std::int32_t> target_span, std::int32_t frames) {
  RunFilter<false>(track, direct, track_span, target_span, frames);
}

void VoiceFilterHighPass(int track, bool direct, std::span<std::int32_t> track_span,
                         std::span<std::int32_t> target_span, std::int32_t frames) {
  RunFilter<true>(track, direct, track_span, target_span, frames);
}

double BaseFilterFrequency(double cutoff_hz) {
  if (MixRate <= 0) return 2.0;
  const double ratio = std::min(cutoff_hz / MixRate, 0.25);
  return 2.0 - 2.0 * std::cos(2.0 * std::numbers::pi * ratio);
}

void FilterEnvelopeStart(double envelope_value, TVoice& voice) {
  voice.FilterFreq = voice.FilterTargetFreq * EnvelopeFactor(envelope_value);
  voice.FilterReso = voice.FilterTargetReso;
}

// Moves the position first and evaluates the envelope after that, so a note starting at 0 opens
// with the value at 1 unless 0 is its sustain point.
void FilterEnvelopeTick(const TEnvelope& env, TVoice& voice) {
  const int count = std::min<int>(env.PointCount, kEnvelopePoints);
  auto position_of = [&](int point) {
    return count > 0 ? int{env.Points[std::clamp(point, 0, count - 1)].Position} : 0;
  };
  const bool sustain = (env.Flags & kEnvelopeSustain) != 0;
  const bool loop = (env.Flags & kEnvelopeLoop) != 0;
  const bool key_off = (voice.Flags & kVoiceKeyOff) != 0;
  const int s = position_of(env.SustainPoint);
  const int e = position_of(count - 1);
  const int ls = position_of(env.LoopStart);
  const int le = position_of(env.LoopEnd);
  int pos = voice.FilterEnvPos;
  // Key-off steps past the sustain point here and the ordinary advance below adds another step:
  // from a sustain at 10 with the end at 40, the position goes straight to 12.
  if (pos == s && sustain && key_off && count >= 1 && pos != e) ++pos;
  // The jump is followed by the ordinary advance, so a loop from 4 to 8 evaluates 5, 6, 7, 8 and
  // then 5 again. Key-off with a sustain point switches the loop off.
  if (!(sustain && key_off) && loop && pos >= le) pos = ls;
  if (!(sustain && pos == s) && pos < e) ++pos;
  voice.FilterEnvPos = static_cast<std::uint16_t>(std::clamp(pos, 0, 65535));

  const double y = EnvelopeValueAt(env, voice.FilterEnvPos);
  const double target_freq = voice.FilterTargetFreq * EnvelopeFactor(y);
  const double target_reso = voice.FilterTargetReso;
  // Trigger is only tested here; SetUpRamp clears it when the voice is rendered, so this tick has
  // to run before that. The ramp below then starts at its own target and has zero steps.
  if (voice.Flags & kVoiceTrigger) FilterEnvelopeStart(y, voice);
  RampTo(voice, target_freq, target_reso, TickFrames());
}

// FilterEnvPos serves as a tick counter here. During the attack the factor rises with t / a;
// afterwards it falls with the square root of the time. With a decay of 6 it is 0.5 at the end of
// the attack and 0.25 three ticks later.
void FilterSweepTick(TVoice& voice) {
  const double a = voice.FilterAttack;
  const double b = voice.FilterDecay;
  const int t = voice.FilterEnvPos;
  double factor = 1.0;
  if (t < voice.FilterAttack) {
    if ((voice.FilterAttack & 0xFF) != 0) factor = (t / a + 0.025) / 0.9756097560976;
  } else {
    const double q = 1.0 / ((b * 0.5 + 1.0) * (t - a + 1.0));
    factor = std::max(std::sqrt(q), 0.0001);
  }
  const double target_freq = voice.FilterTargetFreq * factor;
  const double target_reso = voice.FilterTargetReso;
  // The first step is short, so that a new note reaches its opening coefficients at once.
  RampTo(voice, target_freq, target_reso, t == 0 ? 8.0 : TickFrames());
  // The counter stops at 65535, since wrapping to 0 would start the sweep again in a held note.
  voice.FilterEnvPos = static_cast<std::uint16_t>(std::min(t + 1, 65535));
}

void FilterEnvelopeTick(int track, int voice_index) {
  if (track < 0 || track >= kMaxTracks || voice_index < 0 || voice_index >= kVoicesPerTrack) return;
  TVoice& voice = VoiceBlock(track).Voices[voice_index];
  if (voice.Instrument == 0) return;
  FilterEnvelopeTick(InstrumentEnvelopes[voice.Instrument][kFilterEnvelope], voice);
}

void VoiceFilterTick(int track, int voice_index, std::uint8_t filter_index) {
  if (track < 0 || track >= kMaxTracks || voice_index < 0 || voice_index >= kVoicesPerTrack) return;
  if (filter_index >= kVoiceFilterRoutines || VoiceTickProcs[filter_index] == nullptr) return;
  VoiceTickProcs[filter_index](VoiceBlock(track).Voices[voice_index]);
}

// Searches from the back for the last point at or before the row, so the later of two points on
// one row wins. With 6 ticks per line and points (0, 0) and (4, 64), row 1 tick 3 is 9 of 24 ticks
// and gives 24.
std::optional<double> AutomationValueAt(const TAutomationEnvelope& env, int row, int tick) {
  const std::uint32_t count = std::min<std::uint32_t>(env.PointCount, kAutomationPoints);
  if (count == 0) return std::nullopt;
  const TAutomationPoint& last = env.Points[count - 1];
  if (row >= last.Position) return double(last.Value);
  for (std::int64_t k = std::int64_t{count} - 2; k >= 0; --k) {
    const TAutomationPoint& a = env.Points[k];
    if (a.Position > row) continue;
    const TAutomationPoint& b = env.Points[k + 1];
    const auto d = static_cast<std::uint16_t>((row - a.Position) * TicksPerLine + tick);
    auto s = static_cast<std::uint16_t>((b.Position - a.Position) * TicksPerLine);
    // With TicksPerLine at 0 the distance would be 0 ticks and the division would not give a
    // finite value.
    if (s == 0) s = 1;
    return a.Value + (double(b.Value) - a.Value) * d / s;
  }
  return std::nullopt;
}

void AutomateVoiceFilters(int pattern, int row, int tick) {
  if (FT2Mode || pattern < 0 || pattern >= kPatternSlots) return;
  for (int t = 0; t < std::min<int>(TrackCount, kMaxTracks); ++t) {
    TVoice& voice = VoiceBlock(t).Voices[0];
    const TAutomationTarget& record = AutomationTable[pattern][t];
    if (voice.Instrument == 0 || record.Envelopes == nullptr) continue;
    const TAutomationBlock& envelopes = *record.Envelopes;
    // An envelope whose mask bit is clear, or which has no value at this row yet, leaves the
    // voice's present setting alone.
    auto value = [&](int n) -> std::optional<double> {
      if ((record.Mask & (1u << n)) == 0) return std::nullopt;
      return AutomationValueAt(envelopes[n], row, tick);
    };
    if (auto f = value(10)) voice.FilterTargetFreq = BaseFilterFrequency(*f);
    if (auto r = value(11)) voice.FilterTargetReso = FilterResonanceCoefficient(*r);
    // Rounded and limited before the cast, because a double outside the 16-bit range must not be
    // converted.
    if (auto a = value(12))
      voice.FilterAttack = static_cast<std::uint16_t>(std::clamp(std::nearbyint(*a), 0.0, 65535.0));
    if (auto d = value(13))
      voice.FilterDecay = static_cast<std::uint16_t>(std::clamp(std::nearbyint(*d), 0.0, 65535.0));
  }
}

void RunVoiceFilter(const VoiceSpan& span, bool voice_rendered) {
  if (span.Track >= kMaxTracks || span.Frames <= 0) return;
  TVoice& voice = VoiceBlock(span.Track).Voices[0];
  if (voice.Instrument == 0 || (voice.InstrumentFlags & kVoiceFilterActive) == 0) return;
  if (voice.FilterIndex >= kVoiceFilterRoutines) return;
  const TVoiceFilterProc proc = VoiceFilterProcs[voice.FilterIndex];
  if (proc == nullptr) return;
  // Silent input into a filter at rest gives silence, so the work can be saved; with history left
  // the filter still runs and lets its tail ring out. The test covers only the two built-in
  // routines, whose state is known to lie in FilterHistory.
  if (!voice_rendered && voice.FilterIndex <= 1 &&
      std::all_of(std::begin(voice.FilterHistory), std::end(voice.FilterHistory),
                  [](double h) { return h == 0.0; })) {
    return;
  }
  proc(span.Track, span.Direct, span.TrackSpan, span.TargetSpan, span.Frames);
}

}  // namespace sorv
