/*
 * Filters one chunk of a bus's two work buffers through a low, a mid and a high band, in place,
 * and can then measure a spectrum of the result. ProcessTrackEQ drives it: it derives one set of
 * coefficients from the gains and the mix rate, readies each channel's history, runs the bands on
 * channels that hold sound, and takes the spectrum last, so that it shows the equalised signal.
 * TrackNeedsFloatPass applies the same activity, rate and display tests beforehand. Filter history
 * lives in the caller's states between chunks, so the chunks of a bus must arrive in playing
 * order.
 */
#include "tracker/engine/track_equaliser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/sample_conversions.h"
#include "tracker/song/song_services.h"

namespace sorv {

std::array<std::array<TEQChannelState, 2>, kTrackSlots> EQStates{};
std::array<std::array<std::int16_t, kSpectrumBins>, kTrackSlots> TrackSpectrum{};

namespace {

EqualiserNeighbours default_neighbours;
// Points at the defaults or at the installed object, which is not owned here and must stay alive
// while it is installed.
EqualiserNeighbours* neighbours = &default_neighbours;

constexpr int kSpectrumFrames = 256;
constexpr double kPi = std::numbers::pi;

// Scratch of the spectrum, one per work-buffer pair so that both mixing threads can take one at once.
struct SpectrumScratch {
  std::array<float, kSpectrumFrames> Mono;
  std::array<float, 2 * kSpectrumFrames> Complex;
};
std::array<SpectrumScratch, 2> spectrum_scratch{};

// The visible range includes both ends, and LastVisibleTrack counts from the first track: with
// first 8 and last 5, buses 8 to 13 qualify. The cheap display tests come before the shell is
// asked.
bool SpectrumWanted(int bus) {
  if (neighbours->TrackDisplayMode() != kTrackDisplayEqualiser) return false;
  const int first = neighbours->FirstTrack();
  if (bus < first || bus > first + neighbours->LastVisibleTrack()) return false;
  return !PeaksTaken.load(std::memory_order_relaxed) && Shell().DisplaySwitch(kDisplaySwitchSpectrum);
}

bool Active(int bus, const TTrackEQ& eq) {
  return TrackEQOn[bus] && (eq.LowGain != 0.0f || eq.MidGain != 0.0f || eq.HighGain != 0.0f);
}

// Only exact zeros count as silence, so a very quiet decay is still filtered. An empty buffer is
// silent too.
bool Silent(std::span<const float> buffer) {
  return std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 0.0f; });
}

// The coefficients of one chunk, shared by both channels.
struct Coefficients {
  float MidK = 0, MidA = 0, MidH = 0;                 // boost
  float MidA1 = 0, MidA2 = 0, MidI = 0, MidG = 0;     // cut
  float HighA = 0, HighB = 0, HighJ = 0, HighJ2 = 0;  // boost a, B; cut J, J2
  float LowJ = 0, LowB = 0;                           // boost or cut
};

// Each band fills either its boost or its cut coefficients; at gain 0 they stay 0 and
// EqualiseChannel skips the band. Every corner is divided by the rate, so the result holds for one
// mix rate only.
Coefficients Design(const TTrackEQ& eq, double rate) {
  Coefficients c;
  const double c2 = double(eq.MidCentre) * eq.MidCentre;
  const double w = eq.MidWidth;
  // The centre acts squared, which gives the low frequencies more of the control's travel: 0 gives
  // 400 Hz, 0.5 gives 1675 Hz and 1 gives 5500 Hz.
  const double f = 400.0 + 5100.0 * c2;
  if (eq.MidGain > 0) {
    const double k = std::tan(kPi * f / rate);
    // The band adds its level above unity, as the two shelves do, so that a small boost stays small.
    c.MidA = DbToLinear(eq.MidGain) - 1.0f;
    c.MidH = static_cast<float>(2.0 * k * (1.0 - 0.66 * w));
    c.MidK = static_cast<float>(k * k);
  } else if (eq.MidGain < 0) {
    // The cut has two corners that move apart as the width grows. At 1675 Hz, width 0 puts both on
    // 1675 Hz; width 1 puts the lower on a quarter, about 419 Hz, and the upper on 5500 Hz,
    // because four times the centre, 6700 Hz, exceeds the cap.
    c.MidA1 = static_cast<float>(2.0 * kPi / rate * ((1.0 - w) * 0.75 + 0.25) * f);
    c.MidA2 = static_cast<float>(2.0 * kPi / rate * std::min(f * (3.0 * w + 1.0), 5500.0));
    c.MidI = static_cast<float>((DbToLinear(-eq.MidGain) - 1.0) * 1.1428);
    c.MidG = DbToLinear(2.0f * eq.MidGain) * 0.5f;
  }
  if (eq.HighGain > 0) {
    // At 44100 Hz this is about 1.496. The one-pole update in HighBoost is stable only while the
    // factor stays below 2, so the lowest permitted rate matters here.
    c.HighA = static_cast<float>(2.0 * kPi * 10500.0 / rate);
    c.HighB = DbToLinear(eq.HighGain) - 1.0f;
  } else if (eq.HighGain < 0) {
    // A deeper cut lowers the corner: about 3000 Hz at -18 dB, 11180 Hz at -6 dB, and just under
    // 22050 Hz as the gain nears 0. At a rate below 44100 that last corner would pass half the
    // rate and the tangent would turn negative.
    const double corner = (DbToLinear(eq.HighGain) - 0.1259) * 21793.8 + 3000.0;
    c.HighJ = static_cast<float>(std::tan(corner * kPi / rate));
    c.HighJ2 = c.HighJ * c.HighJ;
  }
  if (eq.LowGain > 0) {
    c.LowJ = static_cast<float>(2.0 * kPi * 70.0 / rate);
    c.LowB = DbToLinear(eq.LowGain) - 1.0f;
  } else if (eq.LowGain < 0) {
    // Here a deeper cut raises the corner, from about 10 Hz near 0 dB to 452 Hz at -18 dB.
    c.LowJ = static_cast<float>((452.0 - (DbToLinear(eq.LowGain) - 0.1258) * 505.0) * 2.0 * kPi / rate);
  }
  return c;
}

// A band's history starts over when its gain changes between boost, cut and off.
void PrepareState(TEQChannelState& s, const TTrackEQ& eq) {
  if (eq.MidGain > 0 && !(s.LastMidGain > 0)) std::fill(std::begin(s.MidBoost), std::end(s.MidBoost), 0.0f);
  if (eq.MidGain < 0 && s.LastMidGain >= 0) s.MidCutL1 = s.MidCutL2 = s.MidCutH1 = s.MidCutH2 = 0.0f;
  s.LastMidGain = eq.MidGain;
  if (eq.HighGain > 0 && !(s.LastHighGain > 0)) s.HighBoost = 0.0f;
  if (eq.HighGain < 0 && s.LastHighGain >= 0) std::fill(std::begin(s.HighCut), std::end(s.HighCut), 0.0f);
  s.LastHighGain = eq.HighGain;
  if (eq.LowGain > 0 && !(s.LastLowGain > 0)) s.LowBoost = 0.0f;
  if (eq.LowGain < 0 && s.LastLowGain >= 0) s.LowCutBand = s.LowCutLow = 0.0f;
  s.LastLowGain = eq.LowGain;
}

void MidBoost(std::span<float> x, TEQChannelState& s, const Coefficients& c) {
  const float k = c.MidK, h = c.MidH;
  const float norm = 1.0f / (k + h + 1.0f);
  const float b1 = 2.0f * (k - 1.0f), b2 = k + 1.0f - h;
  float y1 = s.MidBoost[0], y2 = s.MidBoost[1], y3 = s.MidBoost[2];
  for (float& v : x) {
    const float y = (v - b1 * y1 - b2 * y2) * norm;
    // The difference between this value and the one two frames back is the band-pass output, so it
    // must be formed before the history shifts. It peaks at 1 at the centre, where the total gain
    // is 1 + MidA: for +6 dB, 1 + 0.995.
    v = v + c.MidA * h * (y - y2);
    y3 = y2;
    y2 = y1;
    y1 = y;
  }
  s.MidBoost[0] = y1;
  s.MidBoost[1] = y2;
  s.MidBoost[2] = y3;
}

// Cuts the band by lifting what surrounds it. The l pair raises the signal below the lower corner,
// the u pair raises it above the upper one, and MidG scales the sum down, leaving the middle
// lowest. Each stage reads its state before updating it.
void MidCut(std::span<float> x, TEQChannelState& s, const Coefficients& c) {
  float l1 = s.MidCutL1, l2 = s.MidCutL2, h1 = s.MidCutH1, h2 = s.MidCutH2;
  for (float& v : x) {
    const float in = v;
    const float t1 = in + c.MidI * l1;
    l1 += (in - l1) * c.MidA1;
    const float t2 = t1 + c.MidI * l2;
    l2 += (t1 - l2) * c.MidA1;
    const float u1 = in + c.MidI * (in - h1);
    h1 += (in - h1) * c.MidA2;
    const float u2 = u1 + c.MidI * (u1 - h2);
    h2 += (u1 - h2) * c.MidA2;
    v = (t2 + u2) * c.MidG;
  }
  s.MidCutL1 = l1;
  s.MidCutL2 = l2;
  s.MidCutH1 = h1;
  s.MidCutH2 = h2;
}

void HighBoost(std::span<float> x, TEQChannelState& s, const Coefficients& c) {
  float st = s.HighBoost;
  for (float& v : x) {
    const float in = v;
    v = in + (in - st) * c.HighB;
    st += (in - st) * c.HighA;
  }
  s.HighBoost = st;
}

void HighCut(std::span<float> x, TEQChannelState& s, const Coefficients& c) {
  const float j = c.HighJ, j2 = c.HighJ2;
  const float norm = 1.0f / (j2 + 2.0f * j + 1.0f);
  const float b1 = 2.0f * (j2 - 1.0f), b2 = j2 + 1.0f - 2.0f * j;
  float y1 = s.HighCut[0], y2 = s.HighCut[1], y3 = s.HighCut[2];
  for (float& v : x) {
    const float y = (v - b1 * y1 - b2 * y2) * norm;
    // For a constant input y settles at v / (4 * j2), so this sum returns v: the lows pass at
    // unity whatever the corner is.
    v = j2 * (y + 2.0f * y1 + y2);
    y3 = y2;
    y2 = y1;
    y1 = y;
  }
  s.HighCut[0] = y1;
  s.HighCut[1] = y2;
  s.HighCut[2] = y3;
}

void LowBoost(std::span<float> x, TEQChannelState& s, const Coefficients& c) {
  float st = s.LowBoost;
  for (float& v : x) {
    const float in = v;
    v = in + c.LowB * st;
    st += (in - st) * c.LowJ;
  }
  s.LowBoost = st;
}

void LowCut(std::span<float> x, TEQChannelState& s, const Coefficients& c) {
  float b = s.LowCutBand, l = s.LowCutLow;
  for (float& v : x) {
    const float hp = v - 2.0f * b - l;
    v = hp;
    // The low state integrates the band value just updated, so these two lines must keep their
    // order. With a constant input the low state grows to the input and the output falls to 0.
    b = hp * c.LowJ + b;
    l = c.LowJ * b + l;
  }
  s.LowCutBand = b;
  s.LowCutLow = l;
}

// The bands work on values scaled by 1/256, and the last scaling undoes that before the 2.0 limit
// applies. The bands run in series, so each one filters the output of the one before.
void EqualiseChannel(std::span<float> x, TEQChannelState& s, const TTrackEQ& eq, const Coefficients& c) {
  ScaleFloat(x, x.size(), 0.00390625f);
  ClampFloat(x, x.size(), 1.0);
  if (eq.MidGain > 0) MidBoost(x, s, c);
  if (eq.MidGain < 0) MidCut(x, s, c);
  if (eq.HighGain > 0) HighBoost(x, s, c);
  if (eq.HighGain < 0) HighCut(x, s, c);
  if (eq.LowGain > 0) LowBoost(x, s, c);
  if (eq.LowGain < 0) LowCut(x, s, c);
  ScaleFloat(x, x.size(), 256.0f);
  ClampFloat(x, x.size(), 2.0);
}

void TakeSpectrum(int bus, int pair, std::span<const float> left, std::span<const float> right) {
  SpectrumScratch& scratch = spectrum_scratch[pair];
  const std::size_t m = std::min<std::size_t>(left.size(), kSpectrumFrames);
  // Clearing first pads a chunk shorter than 256 frames with zeros instead of leftovers from
  // another bus.
  scratch.Mono.fill(0.0f);
  MixToMono(scratch.Mono, left, right, 0.125, m);
  InterleaveFloats(scratch.Complex, scratch.Mono, std::array<float, kSpectrumFrames>{}, kSpectrumFrames);
  FFT(scratch.Complex, kSpectrumFrames, -1);
  // Only the lowest 64 of the 256 bins are kept. At 44100 Hz a bin is about 172 Hz wide, so they
  // reach about 10.9 kHz.
  for (int i = 0; i < kSpectrumBins; ++i) {
    const float re = std::fabs(scratch.Complex[2 * i]);
    TrackSpectrum[bus][i] = static_cast<std::int16_t>(std::lround(std::min(re, 1.0f) * 100.0f));
  }
}

}  // namespace

EqualiserNeighbours& EqualiserPeers() {
  return *neighbours;
}

void InstallEqualiserNeighbours(EqualiserNeighbours* installed) {
  neighbours = installed != nullptr ? installed : &default_neighbours;
}

float DbToLinear(float db) {
  return static_cast<float>(std::pow(10.0, db / 20.0));
}

bool TrackNeedsFloatPass(int bus) {
  if (bus < 0 || bus >= kTrackSlots) return false;
  const bool rate_ok = MixRate >= kMinEqualiserRate;
  const TTrackEQ eq = TrackEQ[bus];
  const bool result = Active(bus, eq) ? rate_ok : rate_ok && SpectrumWanted(bus);
  // An active plug-in needs the float pass at any mix rate, even where the equaliser itself does
  // not run.
  return result || neighbours->BusHasActivePlugin(bus);
}

void ProcessTrackEQ(int bus, TEQChannelState& left_state, TEQChannelState& right_state, int pair, int frames,
                    const TTrackEQ& eq_now) {
  if (MixRate < kMinEqualiserRate || bus < 0 || bus >= kTrackSlots || pair < 0 || pair > 1 || frames <= 0)
    return;
  const TTrackEQ eq = eq_now;
  const bool active = Active(bus, eq);
  const bool spectrum = SpectrumWanted(bus);
  if (!active && !spectrum) return;

  auto n = static_cast<std::size_t>(frames);
  n = std::min({n, WorkBuffers[2 * pair].size(), WorkBuffers[2 * pair + 1].size()});
  const std::span<float> left = WorkBuffers[2 * pair].first(n);
  const std::span<float> right = WorkBuffers[2 * pair + 1].first(n);
  int tested = 0;  // bit 0 left, bit 1 right: tested for silence
  int silent = 0;
  if (active) {
    const Coefficients c = Design(eq, MixRate);
    PrepareState(left_state, eq);
    PrepareState(right_state, eq);
    tested = 3;
    // Silence is tested before filtering, and a silent channel skips its filters, so its history
    // stays frozen until sound returns.
    if (Silent(left))
      silent |= 1;
    else
      EqualiseChannel(left, left_state, eq, c);
    if (Silent(right))
      silent |= 2;
    else
      EqualiseChannel(right, right_state, eq, c);
  }
  if (!spectrum) return;
  if (!(tested & 1) && Silent(left)) silent |= 1;
  if (!(tested & 2) && Silent(right)) silent |= 2;
  // One sounding channel is enough for a spectrum; with both silent the bins are zeroed without a
  // transform.
  if (silent == 3) {
    TrackSpectrum[bus].fill(0);
    return;
  }
  TakeSpectrum(bus, pair, left, right);
}

void FFT(std::span<float> data, int n, int sign) {
  if (n < 1 || (n & (n - 1)) != 0 || data.size() < 2 * static_cast<std::size_t>(n)) return;
  // Puts the values in bit-reversed order, j counting with its bits mirrored. For n = 8, entry 1
  // trades with 4 and 3 with 6; the i < j test keeps a pair from being swapped back.
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(data[2 * i], data[2 * j]);
      std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
  }
  // Merges transforms of half the length, doubling m up to n. Nothing is scaled, so a forward and
  // a backward pass together multiply the data by n.
  for (int m = 2; m <= n; m <<= 1) {
    const double theta = 2.0 * kPi / m;
    const float step_re = static_cast<float>(std::cos(theta));
    const float step_im = static_cast<float>(sign * std::sin(theta));
    float w_re = 1.0f, w_im = 0.0f;
    const int half = m / 2;
    for (int j = 0; j < half; ++j) {
      for (int k = j; k < n; k += m) {
        float& a_re = data[2 * k];
        float& a_im = data[2 * k + 1];
        float& b_re = data[2 * (k + half)];
        float& b_im = data[2 * (k + half) + 1];
        const float t_re = w_re * b_re - w_im * b_im;
        const float t_im = w_re * b_im + w_im * b_re;
        // The b half is written first because it needs the old a values.
        b_re = a_re - t_re;
        b_im = a_im - t_im;
        a_re += t_re;
        a_im += t_im;
      }
      const float next_re = w_re * step_re - w_im * step_im;
      w_im = w_re * step_im + w_im * step_re;
      w_re = next_re;
    }
  }
}

void ClearEQStates() {
  for (auto& bus : EQStates) bus.fill(TEQChannelState{});
}

}  // namespace sorv
