/*
 * Turns normalized corner settings into coefficients and filters stereo blocks with them. A
 * parameter change passes through bandCorner to a design step that fills control and publishes it
 * through staged; process reads only live, so a new design is not heard until it has been taken.
 * The IIR classes share one biquad cascade and differ in their numerators, while the FIR classes
 * sum the inverse transforms of straight response pieces and then window the sum.
 */
#include "plugins/dynamics/three_band_filters.h"

#include <cmath>
#include <mutex>

#include "plugins/dynamics/denormal.h"
#include "plugins/dynamics/one_pole_filter.h"

namespace sorv::dynamics {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kTailLevel = 1e-7f;

std::mutex windowMutex;
float* sharedWindow = nullptr;
int windowUsers = 0;

bool outside(float v) {
  return v > kTailLevel || v < -kTailLevel;
}

}  // namespace

float bandCorner(float x) {
  return std::pow(19981.0f, std::sqrt(x)) + 19.0f;
}

// ----- Kaiser window -----

float KaiserWindow::besselI0(float x) {
  float sum = 1.0f, term = 1.0f;
  for (int k = 1; k <= 15; ++k) {
    // Each step turns term into (x/2)^k / k! with one factor, so no power or factorial is formed
    // on its own; for x = 2 the terms 1, 1, 0.5 and 0.167 square and sum to about 2.278.
    term *= (x / 2.0f) / static_cast<float>(k);
    sum += term * term;
  }
  return sum;
}

// Counts a user in and returns the shared array, which the caller may read without the lock until
// its own release. The window is 1 at tap 52 and falls to 1/norm at taps 0 and 104, where arg is
// 0.
const float* KaiserWindow::acquire() {
  std::lock_guard<std::mutex> lock(windowMutex);
  if (windowUsers++ == 0) {
    sharedWindow = new float[kFirTaps];
    const float norm = besselI0(kBeta);
    for (int i = 0; i < kFirTaps; ++i) {
      const float r = static_cast<float>(i - kFirCentre) / static_cast<float>(kFirCentre);
      const float arg = 1.0f - r * r;
      sharedWindow[i] = besselI0(kBeta * std::sqrt(arg > 0.0f ? arg : 0.0f)) / norm;
    }
  }
  return sharedWindow;
}

void KaiserWindow::release() {
  std::lock_guard<std::mutex> lock(windowMutex);
  if (windowUsers > 0 && --windowUsers == 0) {
    delete[] sharedWindow;
    sharedWindow = nullptr;
  }
}

int KaiserWindow::users() {
  std::lock_guard<std::mutex> lock(windowMutex);
  return windowUsers;
}

// ----- IIR filters -----

IirLowpass::IirLowpass() : IirLowpass(200.0f) {}

IirLowpass::IirLowpass(float initialCorner) : fc(initialCorner) {
  designSections(false);
  staged.publish(control);
  staged.take(live);
}

// The base constructor has already designed and taken a low-pass, and a virtual call from there
// would not reach this class, so the high-pass is designed here and taken over it.
IirHighpass::IirHighpass() : IirLowpass(10000.0f) {
  designSections(true);
  staged.publish(control);
  staged.take(live);
}

// Only stores the rate. The coefficients follow at the next computeCoefficients, which
// setParameter runs even for an id it does not own.
void IirLowpass::setSampleRate(float rate) {
  fs = rate;
}

void IirLowpass::setParameter(std::int32_t id, float x) {
  if (id == kLowpassCornerId) {
    raw.store(x, std::memory_order_relaxed);
    fc = bandCorner(x);
  }
  computeCoefficients();
}

float IirLowpass::getParameter(std::int32_t id) {
  return id == kLowpassCornerId ? raw.load(std::memory_order_relaxed) : 0.0f;
}

void IirHighpass::setParameter(std::int32_t id, float x) {
  if (id == kHighpassCornerId) {
    raw.store(x, std::memory_order_relaxed);
    fc = bandCorner(x);
  }
  computeCoefficients();
}

float IirHighpass::getParameter(std::int32_t id) {
  return id == kHighpassCornerId ? raw.load(std::memory_order_relaxed) : 0.0f;
}

void IirLowpass::computeCoefficients() {
  designSections(false);
  staged.publish(control);
}

void IirHighpass::computeCoefficients() {
  designSections(true);
  staged.publish(control);
}

// Corners at or above half the rate would put ω at π or beyond and the poles outside the unit circle; they
// are held just below, where the response is already as flat as it gets.
void IirLowpass::designSections(bool highpass) {
  const float w = kTwoPi * stableCutoff(fc, fs) / fs;
  const float c = std::cos(w), s = std::sin(w);
  const float alphas[2] = {s * 0.9242144f, s * 0.38255545f};
  for (int k = 0; k < 2; ++k) {
    Section& q = control.sections[k];
    q.a0 = 1.0f + alphas[k];
    q.a1 = -2.0f * c;
    q.a2 = 1.0f - alphas[k];
    if (highpass) {
      // These sum to 0 with b1, which blocks DC; at half the rate numerator and denominator are
      // both 2 + 2c, a gain of 1.
      q.b0 = q.b2 = (1.0f + c) / 2.0f;
      q.b1 = -(1.0f + c);
    } else {
      // With b1 these sum to 2 - 2c, as do a0, a1 and a2, so DC passes at gain 1.
      q.b0 = q.b2 = (1.0f - c) / 2.0f;
      q.b1 = 1.0f - c;
    }
    q.ra1 = q.a1 / q.a0;
    q.ra2 = q.a2 / q.a0;
    q.rb0 = q.b0 / q.a0;
    q.rb1 = q.b1 / q.a0;
    q.rb2 = q.b2 / q.a0;
  }
}

void IirLowpass::process(float* const* input, float* const* output, std::int32_t frames) {
  processChannel(input[0], output[0], frames, 0);
  processChannel(input[1], output[1], frames, 1);
}

void IirLowpass::processChannel(const float* input, float* output, std::int32_t frames, int channel) {
  // The second section works in place on the first one's output. from[i] is read before output[i]
  // is written, so input and output may also be the same buffer.
  const float* from = input;
  for (int k = 0; k < 2; ++k) {
    const Section& q = live.sections[k];
    float* st = state[k][channel];
    float x1 = st[0], x2 = st[1], y1 = st[2], y2 = st[3];
    for (std::int32_t i = 0; i < frames; ++i) {
      const float x = flushDenormal(from[i]);
      const float y = flushDenormal(q.rb0 * x + q.rb1 * x1 + q.rb2 * x2 - q.ra1 * y1 - q.ra2 * y2);
      output[i] = y;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
    }
    st[0] = x1, st[1] = x2, st[2] = y1, st[3] = y2;
    from = output;
  }
}

void IirLowpass::reset() {
  for (auto& section : state)
    for (auto& channel : section)
      for (float& v : channel) v = 0.0f;
}

bool IirLowpass::hasTail() {
  for (const auto& section : state)
    for (const auto& channel : section)
      for (float v : channel)
        if (outside(v)) return true;
  return false;
}

// ----- FIR filters -----

FirFilter::FirFilter() : window(KaiserWindow::acquire()) {}

FirFilter::~FirFilter() {
  KaiserWindow::release();
}

// The state lines belong to the audio thread; the effect clears them with the rest at the next block.
void FirFilter::setSampleRate(float rate) {
  fs = rate;
  design();
}

// Holds an edge 1 Hz under half the rate: 1.17 * 20000 = 23400 Hz becomes 22049 Hz at a rate of
// 44100.
float FirFilter::clampToNyquist(float f) const {
  const float half = fs / 2.0f;
  return f > half ? half - 1.0f : f;
}

// Overwrites values with the integral from 0 up to f of the response a + b*w times cos(w*n/fs),
// scaled by 1/(π*fs); addSegment subtracts two of these to get one piece. The centre tap, where n
// is 0, has its own formula because the general one would divide by zero.
void FirFilter::addRamp(float* values, float a, float b, float f) {
  const float w = kTwoPi * f;
  for (int i = 0; i < kFirTaps; ++i) {
    const float n = static_cast<float>(i - kFirCentre);
    if (i == kFirCentre) {
      values[i] = w * (b * w + 2.0f * a) / (kTwoPi * fs);
    } else {
      const float x = w * n / fs;
      values[i] = (a + b * w) * std::sin(x) / (kPi * n) - b * fs * (1.0f - std::cos(x)) / (kPi * n * n);
    }
  }
}

// Adds a straight piece of response between two points given in either order. Points at equal
// frequency span nothing and would make the slope divide by zero.
void FirFilter::addSegment(float* coefficients, FirPoint p, FirPoint q) {
  const FirPoint lo = p.f <= q.f ? p : q;
  const FirPoint hi = p.f <= q.f ? q : p;
  if (lo.f == hi.f) return;
  const float b = (hi.gain - lo.gain) / (kTwoPi * hi.f - kTwoPi * lo.f);
  const float a = lo.gain - kTwoPi * lo.f * b;
  float below[kFirTaps], above[kFirTaps];  // owned by this design, so two designs may run at once
  addRamp(below, a, b, lo.f);
  addRamp(above, a, b, hi.f);
  for (int i = 0; i < kFirTaps; ++i) coefficients[i] += above[i] - below[i];
}

void FirFilter::addFlatBelow(float* coefficients, FirPoint p) {
  const float scale = 2.0f * p.gain * p.f / fs;
  for (int i = 0; i < kFirTaps; ++i) {
    const float n = static_cast<float>(i - kFirCentre);
    const float x = kTwoPi * p.f * n / fs;
    coefficients[i] += i == kFirCentre ? scale : scale * std::sin(x) / x;
  }
}

// The full band minus the flat part below p.f. sin(πn)/(πn) is zero at every whole n but 0, so off
// the centre it contributes only rounding.
void FirFilter::addFlatAbove(float* coefficients, FirPoint p) {
  const float share = 2.0f * p.f / fs;
  for (int i = 0; i < kFirTaps; ++i) {
    const float n = static_cast<float>(i - kFirCentre);
    const float x = kTwoPi * p.f * n / fs;
    coefficients[i] += i == kFirCentre ? (1.0f - share) * p.gain
                                       : (std::sin(kPi * n) / (kPi * n) - share * std::sin(x) / x) * p.gain;
  }
}

void FirFilter::finishDesign() {
  // The window is applied in place, so a design may pass here only once after clearing control.h.
  for (int i = 0; i < kFirTaps; ++i) control.h[i] = flushDenormal(control.h[i] * window[i]);
  staged.publish(control);
}

void FirFilter::process(float* const* input, float* const* output, std::int32_t frames) {
  const float* h = live.h;
  for (int c = 0; c < 2; ++c) {
    float* s = line[c];
    const float* in = input[c];
    float* out = output[c];
    for (std::int32_t i = 0; i < frames; ++i) {
      const float x = in[i];
      const float y = h[0] * x + s[0];
      // s[k] holds the part of the output due k + 1 samples later. k must rise, because each step
      // reads the old s[k + 1], and the zero in the last entry ends the chain. After a new design,
      // sums already in the line still carry products of the old taps.
      for (int k = 0; k < kFirTaps - 1; ++k) s[k] = h[k + 1] * x + s[k + 1];
      out[i] = y;
    }
  }
}

void FirFilter::reset() {
  for (auto& channel : line)
    for (float& v : channel) v = 0.0f;
}

bool FirFilter::hasTail() {
  for (const auto& channel : line)
    for (float v : channel)
      if (outside(v)) return true;
  return false;
}

FirLowpass::FirLowpass() {
  design();
  staged.take(live);
}

void FirLowpass::setParameter(std::int32_t id, float x) {
  if (id != kLowpassCornerId) return;
  raw.store(x, std::memory_order_relaxed);
  fc = bandCorner(x);
  design();
}

float FirLowpass::getParameter(std::int32_t id) {
  return id == kLowpassCornerId ? raw.load(std::memory_order_relaxed) : 0.0f;
}

void FirLowpass::design() {
  for (float& v : control.h) v = 0.0f;
  // The slope runs from 0.83 to 1.17 of the corner, so before windowing the gain of 0.5 falls on
  // the corner itself, unless p2 was clamped.
  const FirPoint p1{0.83f * fc, 1.0f}, p2{clampToNyquist(1.17f * fc), 0.0f};
  addFlatBelow(control.h, p1);
  addSegment(control.h, p1, p2);
  finishDesign();
}

void FirHighpass::setParameter(std::int32_t id, float x) {
  if (id != kHighpassCornerId) return;
  raw.store(x, std::memory_order_relaxed);
  fc = bandCorner(x);
  design();
}

float FirHighpass::getParameter(std::int32_t id) {
  return id == kHighpassCornerId ? raw.load(std::memory_order_relaxed) : 0.0f;
}

void FirHighpass::design() {
  for (float& v : control.h) v = 0.0f;
  const FirPoint p1{0.83f * fc, 0.0f}, p2{clampToNyquist(1.17f * fc), 1.0f};
  addSegment(control.h, p1, p2);
  addFlatAbove(control.h, p2);
  finishDesign();
}

// The edges start at about 3983 and 246 Hz, matching the 0.7 and 0.3 that getParameter reports.
FirBandpass::FirBandpass() : fu(bandCorner(0.7f)), fl(bandCorner(0.3f)) {
  design();
  staged.take(live);
}

void FirBandpass::setParameter(std::int32_t id, float x) {
  if (id == kLowpassCornerId) {
    rawUpper.store(x, std::memory_order_relaxed);
    fu = bandCorner(x);
  } else if (id == kHighpassCornerId) {
    rawLower.store(x, std::memory_order_relaxed);
    fl = bandCorner(x);
  } else {
    return;
  }
  design();
}

float FirBandpass::getParameter(std::int32_t id) {
  if (id == kLowpassCornerId) return rawUpper.load(std::memory_order_relaxed);
  if (id == kHighpassCornerId) return rawLower.load(std::memory_order_relaxed);
  return 0.0f;
}

void FirBandpass::design() {
  for (float& v : control.h) v = 0.0f;
  const FirPoint a{0.83f * fl, 0.0f}, b{clampToNyquist(1.17f * fl), 1.0f};
  const FirPoint c{0.83f * fu, 1.0f}, d{clampToNyquist(1.17f * fu), 0.0f};
  if (a.f > d.f) {  // the edges have crossed: a silent band
    // control.h is all zeros at this point, so windowing it would change nothing.
    staged.publish(control);
    return;
  }
  if (c.f > b.f) {
    addSegment(control.h, a, b);
    addSegment(control.h, b, c);
    addSegment(control.h, c, d);
  } else {
    // The edges overlap, so the band becomes a triangle with its tip where the two lines cross. g2
    // is negative, as c lies below d, so g1 - g2 adds the two slopes. With fl and fu both at 1000
    // Hz the lines span 830 to 1170 Hz and cross at 1000 Hz with gain 0.5.
    const float g1 = 1.0f / (b.f - a.f), g2 = 1.0f / (c.f - d.f);
    FirPoint x;
    x.f = (g1 * a.f - g2 * d.f) / (g1 - g2);
    x.gain = (x.f - a.f) * g1;
    addSegment(control.h, a, x);
    addSegment(control.h, x, d);
  }
  finishDesign();
}

}  // namespace sorv::dynamics
