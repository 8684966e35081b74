/*
 * Runs a first-order low-pass one sample at a time, keeping the last input and output between
 * calls. The setters recompute both coefficients at once but leave that history alone, while reset
 * clears the history and keeps the coefficients.
 */
#include "plugins/dynamics/one_pole_filter.h"

#include <cmath>

#include "plugins/dynamics/denormal.h"

namespace sorv::dynamics {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

OnePoleFilter::OnePoleFilter() {
  updateCoefficients();
}

void OnePoleFilter::setSampleRate(float fs) {
  sampleRate = fs;
  updateCoefficients();
}

void OnePoleFilter::setCutoff(float fc) {
  cutoff = fc;
  updateCoefficients();
}

void OnePoleFilter::reset() {
  prevInput = 0.0f;
  prevOutput = 0.0f;
}

float OnePoleFilter::prewarp(float f) const {
  return 2.0f * sampleRate * std::tan(kPi * f / sampleRate);
}

void OnePoleFilter::updateCoefficients() {
  const float fc = stableCutoff(cutoff, sampleRate);
  const float t = 1.0f / sampleRate;
  const float wa = 2.0f * std::tan(0.5f * (fc * kTwoPi) * t) / t;
  const float b = wa * kPi;
  const float a = sampleRate * kTwoPi;
  // 2 · gain equals 1 - feedback, so a constant input settles at its own value.
  gain = b / (a + b);
  feedback = (a - b) / (a + b);
}

float OnePoleFilter::process(float x) {
  x = flushDenormal(x);
  const float y = flushDenormal((x + prevInput) * gain + feedback * prevOutput);
  prevOutput = y;
  prevInput = x;
  return y;
}

}  // namespace sorv::dynamics
