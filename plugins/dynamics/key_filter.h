// The gate's key filter: a second-order low-pass, then a second-order high-pass, each switchable off.
#pragma once

#include <cstdint>

namespace sorv::dynamics {

// A parameter value 0..1 as a cut-off: 19981^√v + 19 Hz (20 Hz at 0, 20000 Hz at 1).
float KeyGate_FilterFrequency(float v);

class KeyFilter {
 public:
  KeyFilter();

  void setSampleRate(float fs);
  // which 0: low-pass, 1: high-pass; other values only recompute.
  void setCutoff(std::int32_t which, float v);
  void updateCoefficients();
  void clearLowPass();
  void clearHighPass();
  float process(float x);

  float lowPassFrequency() const { return lowPassCutoff; }
  float highPassFrequency() const { return highPassCutoff; }
  bool lowPassEnabled() const { return lowPassOn != 0; }
  bool highPassEnabled() const { return highPassOn != 0; }
  // b0, b1, b2, a1, a2 of a band (0 low-pass, 1 high-pass).
  const float* coefficients(int band) const { return band == 0 ? lowPassCoefficients : highPassCoefficients; }

 private:
  float sampleRate = 44100.0f;
  float lowPassCutoff = 15000.0f;
  float highPassCutoff = 200.0f;
  float q = 0.707f;
  float lowPassState[4] = {};
  float highPassState[4] = {};
  float lowPassCoefficients[5] = {};
  float highPassCoefficients[5] = {};
  std::uint8_t highPassOn = 1;
  std::uint8_t lowPassOn = 1;
};

}  // namespace sorv::dynamics
