/*
 * Shapes the key before detection with two biquads in series. setCutoff() and setSampleRate()
 * recompute the coefficients of both bands, and process() runs a sample through the bands that are
 * switched on. Each filter object keeps its own history, so every key channel needs its own.
 */
#include "plugins/dynamics/key_filter.h"

#include <cmath>

#include "plugins/dynamics/denormal.h"
#include "plugins/dynamics/one_pole_filter.h"

namespace sorv::dynamics {

namespace {

// Direct form I: state is x[n-1], x[n-2], y[n-1], y[n-2].
float biquad(const float* c, float* s, float x) {
  const float y = flushDenormal(c[0] * x + c[1] * s[0] + c[2] * s[1] - c[3] * s[2] - c[4] * s[3]);
  s[3] = s[2];
  s[2] = y;
  s[1] = s[0];
  s[0] = x;
  return y;
}

}  // namespace

float KeyGate_FilterFrequency(float v) {
  // The square root spreads out the low end: v = 0.25 gives about 160 Hz and v = 0.5 about 1.1
  // kHz.
  return static_cast<float>(std::pow(19981.0, std::sqrt(static_cast<double>(v))) + 19.0);
}

KeyFilter::KeyFilter() {
  updateCoefficients();
}

void KeyFilter::setSampleRate(float fs) {
  sampleRate = fs;
  updateCoefficients();
}

void KeyFilter::setCutoff(std::int32_t which, float v) {
  if (which == 0) {
    lowPassCutoff = KeyGate_FilterFrequency(v);
    // The top of the range, 20000 Hz, bypasses the low-pass, as 20 Hz at the bottom bypasses the
    // high-pass.
    lowPassOn = lowPassCutoff < 19999.99f ? 1 : 0;
  } else if (which == 1) {
    highPassCutoff = KeyGate_FilterFrequency(v);
    highPassOn = highPassCutoff > 20.01f ? 1 : 0;
  }
  updateCoefficients();
  // A bypassed band forgets its history, so old samples cannot sound when it is switched on again.
  if (!lowPassOn) clearLowPass();
  if (!highPassOn) clearHighPass();
}

void KeyFilter::updateCoefficients() {
  {
    const float w = 6.283f * stableCutoff(lowPassCutoff, sampleRate) / sampleRate;
    const float c = std::cos(w), alpha = std::sin(w) / (2.0f * q), a0 = 1.0f + alpha;
    float* k = lowPassCoefficients;
    k[0] = k[2] = ((1.0f - c) / 2.0f) / a0;
    k[1] = (1.0f - c) / a0;
    k[3] = -2.0f * c / a0;
    k[4] = (1.0f - alpha) / a0;
  }
  {
    const float w = 6.283f * stableCutoff(highPassCutoff, sampleRate) / sampleRate;
    // 0.7072136 is 1 / (2 · 0.707) written out, so a change to q would reach the low-pass alone.
    const float c = std::cos(w), alpha = std::sin(w) * 0.7072136f, a0 = 1.0f + alpha;
    float* k = highPassCoefficients;
    k[0] = k[2] = ((1.0f + c) / 2.0f) / a0;
    k[1] = -(1.0f + c) / a0;
    k[3] = -2.0f * c / a0;
    k[4] = (1.0f - alpha) / a0;
  }
  for (float& k : lowPassCoefficients) k = flushDenormal(k);
  for (float& k : highPassCoefficients) k = flushDenormal(k);
}

void KeyFilter::clearLowPass() {
  for (float& s : lowPassState) s = 0.0f;
}

void KeyFilter::clearHighPass() {
  for (float& s : highPassState) s = 0.0f;
}

float KeyFilter::process(float x) {
  float s = flushDenormal(x);
  if (lowPassOn) s = biquad(lowPassCoefficients, lowPassState, s);
  if (highPassOn) s = biquad(highPassCoefficients, highPassState, flushDenormal(s));
  return s;
}

}  // namespace sorv::dynamics
