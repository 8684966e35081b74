/*
 * Holds the table of track effects, their parameters and the integer and floating-point routines
 * that process a track's ring buffer into a mix target. On a tick, AutomateTrackEffects writes
 * envelope values into the track settings and ModulateTrackEffect runs the effect's LFO;
 * RunTrackEffectRoutine then processes spans of audio with the values those left behind. Filter
 * coefficients and distortion gains are derived when a parameter changes, the other built-in
 * effects read their settings as they run. InitTrackEffects has to come before
 * InitTrackEffectParams, which copies the defaults out of the table.
 */
#include "tracker/engine/track_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "tracker/engine/command_support.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

// The effect index selects the matching entry in this table and in the two routine arrays below,
// so the three must be filled alike.
std::array<TTrackEffect, kTrackEffectSlots> TrackEffects{};
std::array<TTrackEffectRoutine, kTrackEffectSlots> TrackEffectProcs{};
std::array<TTrackEffectLFOProc, kTrackEffectSlots> TrackEffectLFOProcs{};
std::array<std::int32_t, kLFOTracks> TrackEffectLFOCounter{};
// Written by the LFO routines once per call and read by the stereo delay and flange routines,
// which hold the value for a whole span.
std::array<std::int32_t, kLFOTracks> TrackEffectLFOValue{};
// For half-length n, entries 0 to n-1 weight pairs of taps and entry n weights the centre. A
// weight of 8192 is unity gain, because FilterFrames shifts right by 6 and then by 7.
std::array<std::array<std::int32_t, kFilterCoefficients>, kTrackSlots> TrackFilterCoefficients{};
std::int32_t FilterHalfLength = kDefaultFilterHalfLength;
std::array<double, kMaxFilterHalfLength> FilterWindow{};
std::array<TAnalogFilterState, kTrackSlots> AnalogFilterState{};
// Bit n is set when automation wrote parameter n. AutomateTrack stores the mask and
// ModulateTrackEffect hands it to the LFO routine.
std::array<std::uint32_t, kTrackSlots> TrackEffectChangedMask{};
std::int32_t TrackEffectShownTrack = 0;
// While this is set, SetTrackEffectParam ignores its calls.
bool TrackEffectParamGuard = false;

namespace {

TrackEffectViews default_views;
// Points at default_views until others are installed and is never null, so calls through it need
// no check.
TrackEffectViews* views = &default_views;

// The half-length each track's coefficients were designed with, so that a change of the option cannot make
// the routine read coefficients that were never computed.
std::array<std::int32_t, kTrackSlots> designed_half_length{};

bool ValidTrack(int track) {
  return track >= 0 && track < kTrackSlots;
}

// ---- The built-in descriptors -------------------------------------------------------------------------

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  // Clearing the whole field first and copying at most N - 1 characters keeps it zero-terminated;
  // longer text is cut.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

struct ParamSpec {
  // The parameter slot to fill. Specs may skip slots, as the analog filter does with slot 0.
  int Index;
  std::uint16_t Default;
  std::uint16_t Min;
  std::int32_t Max;
  std::string_view Name;
};

TTrackEffect Descriptor(std::int32_t id, std::uint32_t flags, std::string_view name,
                        std::string_view short_name, std::initializer_list<ParamSpec> params) {
  // Value-initialised, so parameters without a spec keep a zero range and an empty name.
  TTrackEffect e{};
  e.Id = id;
  e.Flags = flags;
  CopyText(e.Name, name);
  CopyText(e.ShortName, short_name);
  for (const ParamSpec& p : params) {
    TTrackEffectParam& slot = e.Params[p.Index];
    slot.Default = p.Default;
    slot.Min = p.Min;
    slot.Max = p.Max;
    CopyText(slot.Name, p.Name);
  }
  return e;
}

// The position in the table must agree with the kEffect constants, because InitTrackEffects
// installs the routines by those constants. Id and position are equal for the built-in entries.
void BuiltInDescriptors(std::span<TTrackEffect> table) {
  constexpr ParamSpec kDelay{0, 36, 0, 128, "Delay"};
  constexpr ParamSpec kDepth{1, 64, 0, 127, "Depth"};
  constexpr ParamSpec kFeedback{2, 64, 0, 127, "Feedback"};
  constexpr ParamSpec kWave{3, 0, 0, 0, "LFO Waveform"};
  constexpr ParamSpec kPeriod{4, 96, 16, 1024, "LFO Period"};
  constexpr ParamSpec kAmplitude{5, 32, 0, 127, "LFO Amplitude"};
  table[0] = Descriptor(0, 1, "No effect", "No effect", {});
  table[1] = Descriptor(1, 1, "Delay", "Delay", {kDelay, kDepth, kFeedback});
  table[2] = Descriptor(2, 0x101, "Stereo Delay", "St. Delay",
                        {kDelay, kDepth, kFeedback, kWave, kPeriod, kAmplitude});
  table[3] = Descriptor(3, 0, "Filter", "Filter",
                        {{0, 0, 0, 7, "Type"},
                         {1, 4000, 0, 22050, "Cutoff"},
                         {2, 32, 0, 128, "Resonance"},
                         {3, 4000, 0, 11025, "Width"}});
  table[4] = Descriptor(4, 0x101, "Flange", "Flange", {{0, 0, 0, 1024, "Delay"}, kWave, kPeriod, kAmplitude});
  table[5] = Descriptor(5, 0x100, "Analog Filter", "Anlog Flt",
                        {{1, 4000, 100, 11000, "Cutoff"},
                         {2, 32, 0, 128, "Resonance"},
                         kWave,
                         {4, 96, 2, 1024, "LFO Period"},
                         {5, 0, 0, 127, "LFO Amplitude"}});
  // The two unnamed parameters are results of DeriveDistortion, not settings. Their defaults match
  // the defaults above them: level 63 is +3 dB, giving 1.4125 * 256 = 361, and threshold 48 is -12
  // dB, giving 0.2512 * 32768 = 8230.
  table[6] = Descriptor(6, 0, "Distortion", "Distortion",
                        {{0, 63, 0, 84, "Level"},
                         {1, 48, 0, 60, "Thresold"},
                         {2, 16, 0, 128, "Curvature"},
                         {3, 361, 0, 0, ""},
                         {4, 8230, 0, 0, ""}});
}

void ShowTrackEffectsWindow(std::int32_t track) {
  // Reads views at the time of the call, so the OnEdit pointer set by InitTrackEffects also
  // reaches views installed later.
  views->ShowTrackEffectsWindow(track);
}

// ---- 32-bit bus arithmetic: sums and products wrap as the buses do ------------------------------------

std::int32_t Wrap(std::int64_t v) {
  // Keeps the low 32 bits by way of unsigned types, as overflow in signed arithmetic would be
  // undefined. 2147483647 + 1 becomes -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return Wrap(std::int64_t{a} + b);
}
std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return Wrap(std::int64_t{a} * b);
}

// Unlike Wrap this saturates, and NaN becomes 0. The bounds are tested before the cast because
// converting an out-of-range double to an integer is undefined.
std::int32_t RoundToBus(double v) {
  if (!(v == v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// A track's ring, read at any frame distance from the span: distances before the ring's start wrap to its
// end, as the history area in front of the ring would hold them.
struct Ring {
  // Interleaved stereo: two values per frame, hence the factor 2 in Frame.
  std::int32_t* base;
  std::int32_t frames;

  std::int32_t* Frame(std::int64_t frame) const {
    // The division is spent only on frames outside the ring. The remainder keeps the sign of the
    // dividend, so a negative one needs the ring length added: frame -3 of 1000 becomes 997. A
    // ring of zero frames must not get here.
    if (frame < 0 || frame >= frames) {
      frame %= frames;
      if (frame < 0) frame += frames;
    }
    return base + 2 * frame;
  }
};

// A delay longer than the ring less one block would read what the block is about to write.
std::int32_t LimitDelay(std::int64_t d, std::int32_t ring_frames) {
  // With a ring of 8192 frames and a block of 1024 the longest delay is 7168. The outer max keeps
  // the limit from going negative, since clamp needs its bounds in order.
  const std::int64_t limit = std::max<std::int64_t>(std::int64_t{ring_frames} - std::max(BlockFrames, 0), 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, 0, limit));
}

std::int32_t DelayFramesFor(int track, std::int32_t ring_frames) {
  // Parameter 0 counts ticks, so the delay follows the tempo: 36 ticks of 882 samples, at a
  // TempoFactor of 1, are 31752 frames. NaN and out-of-range products are replaced before the
  // conversion to an integer.
  const double d = std::nearbyint(Tracks[track].Params[0] * SamplesPerTick * TempoFactor);
  const double bounded = std::clamp(d == d ? d : 0.0, 0.0, 2147483647.0);
  return LimitDelay(static_cast<std::int64_t>(bounded), ring_frames);
}

std::int32_t FlangeFramesFor(int track, std::int32_t ring_frames) {
  // Tracks from kLFOTracks on have no LFO slot and use the plain delay parameter.
  const std::int64_t lfo = track < kLFOTracks ? TrackEffectLFOValue[track] : 0;
  const std::int64_t samples = std::max<std::int64_t>(Tracks[track].Params[0] + lfo, 0);
  // The parameter counts samples at 44100 Hz and is scaled to the mix rate: 100 becomes 108 at
  // 48000 Hz, the fraction being dropped.
  return LimitDelay(samples * std::max(MixRate, 0) / 44100, ring_frames);
}

// ---- DSP routines -------------------------------------------------------------------------------------

Ring RingOf(int track) {
  return Ring{TrackMixBuffers[track], TrackBufferFrames[track]};
}

// Adds the delayed signal to the target and feeds part of it back into the ring, where later reads
// find it again as the next echo. Depth and feedback are in 128ths, so feedback up to 127 makes
// each echo weaker than the last.
void DelayProc(std::int32_t track, std::int32_t position, std::int32_t frames, std::int32_t*,
               std::int32_t* target) {
  const Ring ring = RingOf(track);
  const std::int32_t d = DelayFramesFor(track, ring.frames);
  const std::int32_t depth = Tracks[track].Params[1];
  const std::int32_t feedback = Tracks[track].Params[2];
  for (std::int32_t i = 0; i < frames; ++i) {
    std::int32_t* x = ring.Frame(std::int64_t{position} + i);
    const std::int32_t* y = ring.Frame(std::int64_t{position} + i - d);
    // Both channels are copied before the ring is written, because with a delay of 0 x and y are
    // the same frame.
    const std::int32_t yl = y[0];
    const std::int32_t yr = y[1];
    target[2 * i] = Add(target[2 * i], Mul(yl, depth) >> 7);
    target[2 * i + 1] = Add(target[2 * i + 1], Mul(yr, depth) >> 7);
    x[0] = Add(x[0], Mul(yl, feedback) >> 7);
    x[1] = Add(x[1], Mul(yr, feedback) >> 7);
  }
}

// Echoes the average of both channels and lets the LFO move it between left and right. The
// feedback stays in stereo and is not affected by the LFO.
void StereoDelayProc(std::int32_t track, std::int32_t position, std::int32_t frames, std::int32_t*,
                     std::int32_t* target) {
  const Ring ring = RingOf(track);
  const std::int32_t d = DelayFramesFor(track, ring.frames);
  const std::int32_t depth = Tracks[track].Params[1];
  const std::int32_t feedback = Tracks[track].Params[2];
  // Depth 64 with v = 0 gives 32 on both sides, and the later shift by 6 makes that one half, the
  // same level as in DelayProc. With v = 127 the left depth falls to 0 and the right rises to 63.
  // The cap at 127 keeps 128 - v positive.
  const std::int32_t v = std::min(track < kLFOTracks ? TrackEffectLFOValue[track] : 0, 127);
  // The two depths are byte values.
  const std::int32_t left_depth = (Mul(depth, 128 - v) >> 8) & 0xFF;
  const std::int32_t right_depth = (Mul(depth, Add(128, v)) >> 8) & 0xFF;
  for (std::int32_t i = 0; i < frames; ++i) {
    std::int32_t* x = ring.Frame(std::int64_t{position} + i);
    const std::int32_t* y = ring.Frame(std::int64_t{position} + i - d);
    const std::int32_t yl = y[0];
    const std::int32_t yr = y[1];
    const std::int32_t m = Add(yl, yr) >> 1;
    target[2 * i] = Add(target[2 * i], Mul(m, left_depth) >> 6);
    target[2 * i + 1] = Add(target[2 * i + 1], Mul(m, right_depth) >> 6);
    x[0] = Add(x[0], Mul(yl, feedback) >> 7);
    x[1] = Add(x[1], Mul(yr, feedback) >> 7);
  }
}

// Tap pairs lie symmetrically around the centre frame p - n: distance n - k on either side. `sample`
// reads channel ch of a ring frame.
template <typename Sample>
void FilterFrames(std::int32_t n, const std::array<std::int32_t, kFilterCoefficients>& c,
                  std::int64_t position, std::int32_t frames, std::int32_t* target, Sample sample) {
  // A symmetric filter of 2n + 1 taps whose output lags the input by n frames. For n = 2 the pairs
  // are (p-4, p) and (p-3, p-1), with the centre at p-2, so one coefficient serves two taps.
  for (std::int32_t i = 0; i < frames; ++i) {
    const std::int64_t p = position + i;
    for (int ch = 0; ch < 2; ++ch) {
      std::int32_t sum = 0;
      for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t pair = Add(sample(p - 2 * n + k, ch), sample(p - k, ch));
        // The shift by 6 before the product leaves headroom in 32 bits, at the cost of the lowest
        // sample bits. The shift by 7 after it completes the division by 8192.
        sum = Add(sum, Mul(pair >> 6, c[k]) >> 7);
      }
      sum = Add(sum, Mul(sample(p - n, ch) >> 6, c[n]) >> 7);
      target[2 * i + ch] = Add(target[2 * i + ch], sum);
    }
  }
}

void FilterProc(std::int32_t track, std::int32_t position, std::int32_t frames, std::int32_t*,
                std::int32_t* target) {
  const Ring ring = RingOf(track);
  // Zero until DesignFilter has run for the track; until then the filter adds nothing to the
  // target.
  const std::int32_t n = designed_half_length[track];
  if (n <= 0) return;
  const std::array<std::int32_t, kFilterCoefficients>& c = TrackFilterCoefficients[track];
  // The oldest tap is 2n frames back, so the first frame of the span decides.
  // RunTrackEffectRoutine has already checked the end of the span against the ring.
  if (position >= 2 * n) {
    // Every tap lies inside the ring: no wrapping needed.
    const std::int32_t* base = ring.base;
    FilterFrames(n, c, position, frames, target, [base](std::int64_t f, int ch) { return base[2 * f + ch]; });
  } else {
    FilterFrames(n, c, position, frames, target,
                 [&ring](std::int64_t f, int ch) { return ring.Frame(f)[ch]; });
  }
}

// Subtracts the delayed signal from the target at full level. The ring is left unchanged, so there
// is no feedback.
void FlangeProc(std::int32_t track, std::int32_t position, std::int32_t frames, std::int32_t*,
                std::int32_t* target) {
  const Ring ring = RingOf(track);
  const std::int32_t d = FlangeFramesFor(track, ring.frames);
  for (std::int32_t i = 0; i < frames; ++i) {
    const std::int32_t* y = ring.Frame(std::int64_t{position} + i - d);
    target[2 * i] = Wrap(std::int64_t{target[2 * i]} - y[0]);
    target[2 * i + 1] = Wrap(std::int64_t{target[2 * i + 1]} - y[1]);
  }
}

// A resonant low-pass: t is the step towards the input plus what remains of the previous step, and
// reso decides how much of it carries over. The ring argument already points at the first frame of
// the span, and the result replaces the input there as well as being added to the target.
void AnalogFilterProc(std::int32_t track, std::int32_t position, std::int32_t frames, std::int32_t* ring,
                      std::int32_t* target) {
  TAnalogFilterState& s = AnalogFilterState[track];
  double freq = s.Freq;
  double reso = s.Reso;
  double low[2] = {s.Low[0], s.Low[1]};
  double velocity[2] = {s.Velocity[0], s.Velocity[1]};
  (void)position;
  for (std::int32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      const double t = (ring[2 * i + ch] - low[ch]) * freq + velocity[ch];
      low[ch] += t;
      velocity[ch] = t * reso;
      // Only the output is rounded; low keeps its fraction, so rounding errors do not build up in
      // the filter.
      const std::int32_t out = RoundToBus(low[ch]);
      ring[2 * i + ch] = out;
      target[2 * i + ch] = Add(target[2 * i + ch], out);
    }
    // Both channels of a frame use the same coefficients. The ramp set by AnalogFilterLFO may span
    // several calls, so its remaining length lives in the state; at 0 the coefficients hold still.
    if (s.RampLength > 0) {
      freq += s.FreqStep;
      reso += s.ResoStep;
      --s.RampLength;
    }
  }
  s.Freq = freq;
  s.Reso = reso;
  std::copy_n(low, 2, s.Low);
  std::copy_n(velocity, 2, s.Velocity);
}

// Compresses the part of the level above the threshold and applies the gain to the magnitude, with
// the sign restored at the end so both half-waves are shaped alike. The ring is only read.
void DistortionProc(std::int32_t track, std::int32_t, std::int32_t frames, std::int32_t* ring,
                    std::int32_t* target) {
  const std::int32_t gain = Tracks[track].Params[3];
  const std::int32_t threshold = Tracks[track].Params[4];
  const std::int32_t curvature = Tracks[track].Params[2];
  for (std::int32_t i = 0; i < 2 * frames; ++i) {
    // Dropping 8 bits makes room for the gain, in which 256 stands for 0 dB and so restores the
    // scale. At threshold 8230, curvature 16 and gain 361, a level of 10000 becomes (1770 * 16 >>
    // 7) + 8230 = 8451, and the output is 3050811.
    const std::int32_t s = ring[i] >> 8;
    std::int32_t a = s < 0 ? -s : s;
    if (a >= threshold) a = Add(Mul(a - threshold, curvature) >> 7, threshold);
    const std::int32_t out = Mul(a, gain);
    target[i] = s < 0 ? Wrap(std::int64_t{target[i]} - out) : Add(target[i], out);
  }
}

// ---- Modulation routines ------------------------------------------------------------------------------

double LFOPhase(int track, std::int32_t period) {
  // Uses the counter before advancing it, so a cleared counter starts at phase 0. Each call
  // advances it by one, so a second call in a tick would double the speed. Callers must pass a
  // period above 0.
  const std::int32_t n = TrackEffectLFOCounter[track];
  TrackEffectLFOCounter[track] = Add(n, 1);
  return 2.0 * std::numbers::pi * n / period;
}

void StereoDelayLFO(std::int32_t track, TTrackSettings* settings, std::uint32_t) {
  if (track < 0 || track >= kLFOTracks) return;
  const double s = std::sin(LFOPhase(track, std::max<std::int32_t>(settings->Params[4], 4)));
  // Swings to both sides of 0: with period 96 and amplitude 32 the value is 32 at count 24 and -32
  // at count 72.
  TrackEffectLFOValue[track] = RoundToBus(s * settings->Params[5]);
}

void FlangeLFO(std::int32_t track, TTrackSettings* settings, std::uint32_t) {
  if (track < 0 || track >= kLFOTracks) return;
  const double s = std::sin(LFOPhase(track, std::max<std::int32_t>(settings->Params[4], 4)));
  // The absolute value only ever lengthens the flange delay and gives two peaks per period.
  TrackEffectLFOValue[track] = RoundToBus(std::fabs(s) * settings->Params[5]);
}

// Computes the coefficients for this tick and sets up a ramp towards them, which AnalogFilterProc
// follows frame by frame. A direct change at the tick would be an audible step.
void AnalogFilterLFO(std::int32_t track, TTrackSettings* settings, std::uint32_t) {
  if (track < 0 || track >= kLFOTracks || MixRate <= 0) return;
  const double sine = std::sin(LFOPhase(track, std::max<std::int32_t>(settings->Params[4], 2)));
  const double s = sine * sine;
  // A quarter of the mix rate is the highest cutoff, 11025 at 44100 Hz. The lowered value is
  // written back into the track settings. The min with 65535 keeps the cast to 16 bits from
  // wrapping.
  const std::uint16_t quarter = static_cast<std::uint16_t>(std::min(MixRate / 4, 65535));
  if (settings->Params[1] > quarter) settings->Params[1] = quarter;
  // The LFO only lowers the cutoff. At amplitude 127 the lowest point is 1/128 of the setting, for
  // example 31.25 Hz for 4000, so it does not reach 0.
  const double cutoff = settings->Params[1] * (1.0 - s * settings->Params[5] / 128.0);
  const double freq = 2.0 - 2.0 * std::cos(2.0 * std::numbers::pi * cutoff / MixRate);
  // Resonance 128 gives the fourth root of 130/138, about 0.985. Staying below 1 lets the
  // carried-over step die away.
  const double reso = std::sqrt(std::sqrt((settings->Params[2] + 2.0) / 138.0));
  TAnalogFilterState& state = AnalogFilterState[track];
  const double tick = SamplesPerTick * TempoFactor;
  // Written as a negation so that NaN is caught too. Without a usable tick length the coefficients
  // are set at once, which also avoids a division by zero below.
  if (!(tick >= 1.0)) {
    state.Freq = freq;
    state.Reso = reso;
    state.RampLength = 0;
    return;
  }
  // The step starts from the value the filter has actually reached, so the error from rounding the
  // ramp length does not add up over ticks.
  state.FreqStep = (freq - state.Freq) / tick;
  state.ResoStep = (reso - state.Reso) / tick;
  state.RampLength = static_cast<std::int32_t>(std::min(std::nearbyint(tick), 2147483647.0));
}

// ---- Derived state ------------------------------------------------------------------------------------

void DeriveDistortion(int track) {
  std::uint16_t* p = Tracks[track].Params;
  // 60 stands for 0 dB, so level 84 is +24 dB. A level beyond the range falls back to 0 dB and not
  // to the maximum.
  if (p[0] > 84) p[0] = 60;
  if (p[1] > 60) p[1] = 60;
  const double level = p[0] - 60.0;
  const double threshold = p[1] - 60.0;
  // Truncation makes very low levels silent: level 0 is -60 dB, which gives 0.256 and so a gain of
  // 0. At threshold 60 the result is 32768, which still fits 16 bits.
  p[3] = static_cast<std::uint16_t>(std::trunc(std::pow(10.0, level / 20.0) * 256.0));
  p[4] = static_cast<std::uint16_t>(std::trunc(std::pow(10.0, threshold / 20.0) * 32768.0));
}

// A band around centre m that would reach below 0 or above the half rate is moved inside.
void ClipBand(double m, double& centre, double& half_width) {
  constexpr double kHalf = 1.0 / 32.0;
  // Frequencies are fractions of the mix rate. The edge inside the range stays where it was and
  // the other moves to the limit: m = 0.01 gives centre and half width 0.020625, a band from 0 to
  // 0.04125.
  centre = m;
  half_width = kHalf;
  if (m < kHalf) {
    centre = half_width = (m + kHalf) / 2.0;
  } else if (m + kHalf > 0.5) {
    centre = (m + 0.5 - kHalf) / 2.0;
    half_width = 0.5 - centre;
  }
}

// Filter and distortion are derived again in full whichever parameter changed. The other built-in
// effects need nothing here, since their routines read the settings when they run.
void ApplyToEffect(int track, std::uint32_t changed) {
  const int effect = Tracks[track].EffectIndex;
  if (effect == kEffectFilter) {
    DesignFilter(track);
  } else if (effect == kEffectDistortion) {
    DeriveDistortion(track);
  } else if (effect >= kBuiltInTrackEffects && effect < kTrackEffectSlots &&
             changed != kAllTrackEffectParams) {
    const TTrackEffectLFOProc lfo = TrackEffectLFOProcs[effect];
    if (lfo != nullptr) lfo(track, &Tracks[track], changed >= 256 ? kAllTrackEffectParams : changed);
  }
}

void SwitchEffect(int track, int effect) {
  TTrackSettings& settings = Tracks[track];
  // Taken before the index is cleared, or the lookup would find entry 0 instead of the effect
  // being left.
  const TTrackEffect& old_entry = TrackEffects[settings.EffectIndex % kTrackEffectSlots];
  // The index is 0 while OnDeselect runs and already the new one when OnSelect runs.
  settings.EffectIndex = 0;
  if (old_entry.OnDeselect != nullptr) old_entry.OnDeselect(track);
  const TTrackEffect& entry = TrackEffects[effect];
  settings.EffectIndex = static_cast<std::uint8_t>(effect);
  if (entry.OnSelect != nullptr) entry.OnSelect(track);
  settings.EffectFlags = entry.Flags;
  // Recalling comes first because the update derives its coefficients and gains from the recalled
  // parameters.
  RecallTrackEffectParams(track);
  UpdateTrackEffect(track, kAllTrackEffectParams);
}

// The value of an automation envelope at (row, tick), interpolated with truncating integer division.
bool AutomationAt(const TAutomationEnvelope& env, int row, int tick, std::uint16_t& value) {
  const std::uint32_t count = std::min<std::uint32_t>(env.PointCount, kAutomationPoints);
  if (count == 0) return false;
  const TAutomationPoint& last = env.Points[count - 1];
  // Past the last point the envelope gives no value, and the parameter keeps what it had. On the
  // row of the last point its value holds for every tick.
  if (row > last.Position) return false;
  if (row == last.Position) {
    value = last.Value;
    return true;
  }
  // Searching from the end finds the latest point at or before the row. A row ahead of the first
  // point falls through to false.
  for (std::int64_t k = std::int64_t{count} - 2; k >= 0; --k) {
    const TAutomationPoint& a = env.Points[k];
    if (a.Position > row) continue;
    const TAutomationPoint& b = env.Points[k + 1];
    // With points (0, 100) and (4, 200), 6 ticks per line, row 1 and tick 3, num is 9 and den is
    // 24, so the value is 100 + 900 / 24 = 137.
    const std::int64_t num = (std::int64_t{row} - a.Position) * TicksPerLine + tick;
    std::int64_t den = (std::int64_t{b.Position} - a.Position) * TicksPerLine;
    // The next point always lies after the row, so den is 0 only when TicksPerLine is 0.
    if (den == 0) den = 1;
    const std::int64_t v = a.Value + (std::int64_t{b.Value} - a.Value) * num / den;
    value = static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
    return true;
  }
  return false;
}

std::uint32_t AutomateTrack(int track, int pattern, int row, int tick) {
  const TAutomationTarget& record = AutomationTable[pattern][track];
  TTrackSettings& settings = Tracks[track];
  // A pattern can switch the effect only on its very first tick, and only if one of the low eight
  // mask bits is set.
  if (row == 0 && tick == 0 && (record.Mask & 0xFFu) != 0) {
    const int effect = AutomationEffectIndex[pattern][track];
    if (effect < kTrackEffectSlots && effect != settings.EffectIndex) {
      SwitchEffect(track, effect);
      Editors().PostTrackEffectsMessage(kMessageTrackEffectChanged, static_cast<std::uintptr_t>(track), 0);
    }
  }
  if (record.Envelopes == nullptr) return 0;
  std::uint32_t mask = 0;
  for (int n = 0; n < kTrackEffectParamCount; ++n) {
    if ((record.Mask & (1u << n)) == 0) continue;
    std::uint16_t value = 0;
    if (!AutomationAt((*record.Envelopes)[n], row, tick, value)) continue;
    // Written to the live settings only. The remembered TrackEffectParams stay as they were, so
    // the next recall brings back the values from before the automation.
    settings.Params[n] = value;
    mask |= 1u << n;
  }
  TrackEffectChangedMask[track] = mask;
  if (mask == 0) return 0;
  // Called once after the loop, so that several automated parameters cost one derivation and it
  // sees all the new values together.
  UpdateTrackEffect(track, mask);
  // Changes on other tracks are not reported, as the mask is meant for the track on show.
  return track == TrackEffectShownTrack ? mask : 0;
}

}  // namespace

TrackEffectViews& TrackEffectWindows() {
  return *views;
}

// The installed object is not owned and must outlive its use; null brings back the defaults.
void InstallTrackEffectViews(TrackEffectViews* installed) {
  views = installed != nullptr ? installed : &default_views;
}

// Clears the tables completely before filling them, so entries added beyond the built-in ones are
// lost and have to be registered again afterwards.
void InitTrackEffects() {
  TrackEffects.fill(TTrackEffect{});
  BuiltInDescriptors(std::span(TrackEffects).first(kBuiltInTrackEffects));
  TrackEffectProcs.fill(TTrackEffectRoutine{});
  TrackEffectLFOProcs.fill(nullptr);
  TrackEffectProcs[kEffectDelay].Internal = DelayProc;
  TrackEffectProcs[kEffectStereoDelay].Internal = StereoDelayProc;
  TrackEffectProcs[kEffectFilter].Internal = FilterProc;
  TrackEffectProcs[kEffectFlange].Internal = FlangeProc;
  TrackEffectProcs[kEffectAnalogFilter].Internal = AnalogFilterProc;
  TrackEffectProcs[kEffectDistortion].Internal = DistortionProc;
  TrackEffectLFOProcs[kEffectStereoDelay] = StereoDelayLFO;
  TrackEffectLFOProcs[kEffectFlange] = FlangeLFO;
  TrackEffectLFOProcs[kEffectAnalogFilter] = AnalogFilterLFO;
  for (int e = 0; e < kBuiltInTrackEffects; ++e) TrackEffects[e].OnEdit = ShowTrackEffectsWindow;
  ResetFilterWindow();
}

void InitTrackEffectParams() {
  for (int t = 0; t < kLFOTracks; ++t) {
    for (int e = 0; e < kTrackEffectSlots; ++e) {
      for (int k = 0; k < kTrackEffectParamCount; ++k)
        TrackEffectParams[t][e][k] = TrackEffects[e].Params[k].Default;
    }
  }
}

void ResetFilterWindow() {
  const int n = std::clamp(FilterHalfLength, 0, kMaxFilterHalfLength);
  // Weights of 1 leave the designed coefficients as they are. Only the first n entries are set, so
  // a larger FilterHalfLength needs another call before DesignFilter uses the new entries.
  std::fill_n(FilterWindow.begin(), n, 1.0);
}

int FindTrackEffect(std::int32_t id) {
  // Id 0 is answered with entry 0 directly, which leaves -1 to mean that an id is unknown.
  if (id == 0) return 0;
  for (int e = 1; e < kTrackEffectSlots; ++e) {
    if (TrackEffects[e].Id == id) return e;
  }
  return -1;
}

void SetTrackEffect(int track, int effect) {
  if (!ValidTrack(track) || effect < 0 || effect >= kTrackEffectSlots) return;
  {
    // The lock covers the whole switch, including the effect's callbacks, and is released before
    // the views are redrawn. Choosing the current effect again changes nothing and redraws
    // nothing.
    AudioLockGuard lock;
    if (Tracks[track].EffectIndex == effect) return;
    SwitchEffect(track, effect);
  }
  RefreshTrackEffectViews(track);
}

void SetTrackEffectParam(int track, int index, std::uint32_t value) {
  if (TrackEffectParamGuard || !ValidTrack(track) || index < 0 || index >= kTrackEffectParamCount) return;
  // Larger values saturate: 70000 is stored as 65535, where a plain cast would give 4464.
  const auto stored = static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 65535));
  AudioLockGuard lock;
  TTrackSettings& settings = Tracks[track];
  settings.Params[index] = stored;
  // The copy remembered per effect lets SwitchEffect restore the value when the track returns to
  // this effect.
  TrackEffectParams[track][settings.EffectIndex % kTrackEffectSlots][index] = stored;
  UpdateTrackEffect(track, 1u << index);
}

void RecallTrackEffectParams(int track) {
  if (!ValidTrack(track)) return;
  TTrackSettings& settings = Tracks[track];
  // Copies the values only; a caller must follow with UpdateTrackEffect to bring derived
  // coefficients and gains into line.
  std::copy_n(TrackEffectParams[track][settings.EffectIndex % kTrackEffectSlots], kTrackEffectParamCount,
              settings.Params);
}

void UpdateTrackEffect(int track, std::uint32_t changed) {
  if (!ValidTrack(track)) return;
  ApplyToEffect(track, changed);
}

void RefreshTrackEffectViews(int track) {
  views->DrawMixerStrip(track);
  views->ShowTrackEffect(track);
  views->RefreshAutomationWindow();
}

void ClearTrackEffectModulation() {
  // The next LFO call starts at phase 0. The analog filter's state is not touched.
  TrackEffectLFOCounter.fill(0);
  TrackEffectLFOValue.fill(0);
}

void AutomateTrackEffects(int pattern, int row, int tick) {
  if (FT2Mode || !TrackEffectsOn || pattern < 0 || pattern >= kPatternSlots) return;
  std::uint32_t shown = 0;
  // The pattern tracks and the drum tracks are separate ranges, and the drum range takes part only
  // while DrumsOn is set.
  for (int t = 0; t < std::min<int>(TrackCount, kMaxTracks); ++t)
    shown |= AutomateTrack(t, pattern, row, tick);
  if (DrumsOn) {
    for (int t = kFirstDrumTrack; t < kFirstDrumTrack + kDrumTracks; ++t) {
      shown |= AutomateTrack(t, pattern, row, tick);
    }
  }
  // Combined with the existing bits, so changes from earlier ticks remain.
  TrackEffectParamsChanged |= shown;
}

void ModulateTrackEffect(int track) {
  if (track < 0 || track >= kLFOTracks) return;
  TTrackSettings& settings = Tracks[track];
  // Tests the flags copied into the track when the effect was selected; a later change in the
  // table does not show here.
  if ((settings.EffectFlags & kEffectModulated) == 0) return;
  const TTrackEffectLFOProc lfo = TrackEffectLFOProcs[settings.EffectIndex % kTrackEffectSlots];
  if (lfo != nullptr) lfo(track, &settings, TrackEffectChangedMask[track]);
}

void RunTrackEffectRoutine(int track, int effect, std::int32_t position, std::int32_t frames,
                           std::span<std::int32_t> target) {
  if (track < 0 || track >= kMixTracks || effect <= 0 || effect >= kTrackEffectSlots || frames <= 0) return;
  const TTrackEffectRoutine& routine = TrackEffectProcs[effect];
  if (routine.Empty()) return;
  std::int32_t* ring = TrackMixBuffers[track];
  const std::int32_t ring_frames = TrackBufferFrames[track];
  // The span has to lie in the ring in one piece, because routines may walk the pointer without
  // wrapping. The 64-bit sum cannot overflow.
  if (ring == nullptr || position < 0 || ring_frames <= 0 || std::int64_t{position} + frames > ring_frames)
    return;
  if (target.size() < 2 * static_cast<std::size_t>(frames)) return;
  std::int32_t* at = ring + 2 * static_cast<std::ptrdiff_t>(position);
  // The flag prefers the extension even where an internal routine exists; with no extension set,
  // nothing runs. The extension takes frames before position, the reverse of the internal order.
  if ((Tracks[track].EffectFlags & kEffectExtensionCall) != 0 || routine.Internal == nullptr) {
    if (routine.Extension != nullptr) routine.Extension(track, frames, position, at, target.data());
    return;
  }
  routine.Internal(track, position, frames, at, target.data());
}

std::int32_t DelayFrames(int track) {
  if (track < 0 || track >= kMixTracks) return 0;
  // Shares its calculation with DelayProc, so the result is the limited distance the routine
  // really uses.
  return DelayFramesFor(track, TrackBufferFrames[track]);
}

std::int32_t FlangeFrames(int track) {
  if (track < 0 || track >= kMixTracks) return 0;
  return FlangeFramesFor(track, TrackBufferFrames[track]);
}

void DesignFilter(int track) {
  if (!ValidTrack(track) || MixRate <= 0) return;
  const std::uint16_t* p = Tracks[track].Params;
  const int n = std::clamp(FilterHalfLength, 1, kMaxFilterHalfLength);
  // Frequencies become fractions of the mix rate, at most one half. Resonance 64 gives a band gain
  // of 1.
  const double f = std::min(p[1] / double(MixRate), 0.5);
  const double w = std::min(p[3] / double(MixRate), 0.5);
  const double g = p[2] / 64.0;
  constexpr double kPi = std::numbers::pi;

  double centre = 0.0;
  double half = 0.0;
  std::array<double, kMaxFilterHalfLength> values{};
  double middle = 0.0;
  switch (p[0]) {
    case 0:
    case 1: {
      // Type 0 is a low-pass and type 1 is the input minus that low-pass, hence the 8192 at the
      // centre. Cutoff 4000 at 44100 Hz gives a type 0 centre of 1486. The index i runs from -n to
      // -1, so the division never meets 0.
      const double sign = p[0] == 0 ? 1.0 : -1.0;
      for (int k = 0; k < n; ++k) {
        const double i = k - n;
        values[k] = sign * 8192.0 * std::sin(2.0 * kPi * f * i) / (kPi * i);
      }
      middle = p[0] == 0 ? 16384.0 * f : 8192.0 - 16384.0 * f;
      break;
    }
    case 2:
    case 3:
    case 5: {
      ClipBand(f, centre, half);
      // Type 2 passes the band alone, type 3 takes it away from the input and type 5 adds it. With
      // g = 0.5 and half = 1/32 the centre weights are 512, 7680 and 8704.
      const double sign = p[0] == 3 ? -1.0 : 1.0;
      for (int k = 0; k < n; ++k) {
        const double i = k - n;
        values[k] = sign * g * 16384.0 * std::cos(2.0 * kPi * centre * i) * std::sin(2.0 * kPi * half * i) /
                    (kPi * i);
      }
      middle = p[0] == 2   ? 32768.0 * g * half
               : p[0] == 3 ? 8192.0 - 32768.0 * g * half
                           : 8192.0 + 32768.0 * g * half;
      break;
    }
    case 4:
    case 6: {
      // Two bands of equal width: ClipBand places the lower one and the upper lies w above the
      // placed centre. Type 4 subtracts them and type 6 adds them.
      ClipBand(f - w / 2.0, centre, half);
      const double sign = p[0] == 4 ? -1.0 : 1.0;
      for (int k = 0; k < n; ++k) {
        const double i = k - n;
        values[k] = sign * g * 16384.0 *
                    (std::cos(2.0 * kPi * centre * i) + std::cos(2.0 * kPi * (centre + w) * i)) *
                    std::sin(2.0 * kPi * half * i) / (kPi * i);
      }
      middle = p[0] == 4 ? 8192.0 - 32768.0 * g * half : 8192.0 + 32768.0 * g * half;
      break;
    }
    case 7: {
      // Splits the band at its centre, adding the upper half to the input and subtracting the
      // lower. The two cancel at the centre tap, which leaves the plain 8192 of the input.
      ClipBand(f, centre, half);
      for (int k = 0; k < n; ++k) {
        const double i = k - n;
        values[k] = g * 16384.0 * std::sin(kPi * half * i) *
                    (std::cos(2.0 * kPi * (centre + half / 2.0) * i) -
                     std::cos(2.0 * kPi * (centre - half / 2.0) * i)) /
                    (kPi * i);
      }
      middle = 8192.0;
      break;
    }
    default:
      return;  // an unknown type keeps the coefficients it had
  }
  std::array<std::int32_t, kFilterCoefficients>& c = TrackFilterCoefficients[track];
  for (int k = 0; k < n; ++k) c[k] = RoundToBus(values[k] * FilterWindow[k]);
  c[n] = RoundToBus(middle);
  // Stored with the coefficients so FilterProc reads exactly as many as were computed. A new
  // FilterHalfLength reaches a track only when its filter is designed again.
  designed_half_length[track] = n;
}

}  // namespace sorv
