// First-order low-pass by the bilinear transform with pre-warping; smooths the key detectors' envelope.
#pragma once

namespace sorv::dynamics {

class OnePoleFilter {
 public:
  OnePoleFilter();
  ~OnePoleFilter() = default;

  void setSampleRate(float fs);
  void setCutoff(float fc);
  void reset();
  float process(float x);
  float getCutoff() const { return cutoff; }
  // 2 · fs · tan(π · f / fs), in rad/s.
  float prewarp(float f) const;
  void updateCoefficients();

  float gainCoefficient() const { return gain; }
  float feedbackCoefficient() const { return feedback; }

 private:
  float sampleRate = 44100.0f;
  float cutoff = 1000.0f;
  float prevInput = 0.0f;
  float prevOutput = 0.0f;
  float gain = 0.0f;
  float feedback = 0.0f;
};

// Cut-offs at or above half the rate make the bilinear design unstable (tan passes its pole); the filters
// hold them just below.
inline float stableCutoff(float cutoff, float sampleRate) {
  const float highest = 0.49f * sampleRate;
  return cutoff < highest ? cutoff : highest;
}

}  // namespace sorv::dynamics
