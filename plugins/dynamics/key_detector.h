// The key detectors of the side-chain gate and the side-chain compressor: larger key magnitude, peak
// envelope with hold and exponential release, one-pole smoothing from the attack time, the soft-knee
// excess over the threshold and a final law of each user.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugins/dynamics/one_pole_filter.h"

namespace sorv::dynamics {

// The adaptive short release's factor S, one per loaded library (each plug-in library links its own copy),
// read and written by every detector of every instance in it. 1.0 when the library is loaded.
std::atomic<float>& adaptationFactor();

// What both versions share; only the two versions below are made.
class KeyDetector {
 public:
  KeyDetector(const KeyDetector&) = delete;
  KeyDetector& operator=(const KeyDetector&) = delete;

  void setThreshold(float v);
  void setHold(float v);
  void reset();
  void updateKnee();

  static float keyLevel(float a, float b);
  float peakHoldRelease(float x);
  float kneeExcess(float x) const;

  float getThreshold() const { return threshold; }
  float getKneeStart() const { return kneeStart; }
  float getKneeEnd() const { return kneeEnd; }
  float getReleaseTime() const { return releaseTime; }
  float getHoldTime() const { return holdTime; }
  float getAttackCutoff() const { return attackCutoff; }
  float getEnvelope() const { return envelope; }
  const OnePoleFilter& getSmoother() const { return smoother; }

 protected:
  KeyDetector() = default;
  ~KeyDetector() = default;
  float smoothedExcess(float a, float b) {
    return kneeExcess(smoother.process(peakHoldRelease(keyLevel(a, b))));
  }
  void storeRate(float fs);

  float peak = 0.0f;
  std::uint32_t releaseCount = 0;
  std::uint32_t holdCount = 0;
  float envelope = 0.0f;
  float releaseTime = 0.003f;
  float releaseValue = 0.0f;
  bool shortRelease = true;  // the adaptive short release is selected by the release value
  float holdTime = 0.0f;
  float threshold = 0.001f;
  float kneeFactor = 0.0f;
  float kneeStart = 0.0f, kneeEnd = 0.0f;
  float kneeA = 0.0f, kneeB = 0.0f, kneeC = 0.0f;
  float sampleRate = 44100.0f;
  float releaseLimit = 441000.0f;
  OnePoleFilter smoother;
  float attackValue = 0.0f;
  float attackCutoff = 20000.0f;
  bool gateKnee = true;
};

class GateDetector : public KeyDetector {
 public:
  GateDetector();
  void setThreshold(float v);
  void setAttack(float v);
  void setRelease(float v);
  void setSampleRate(float fs);
  // The knee excess r of the smoothed key.
  float processGate(float a, float b) { return smoothedExcess(a, b); }
  // threshold / (r + threshold): 1 for a quiet key, falling as the key's excess grows.
  float processDuck(float a, float b) { return threshold / (smoothedExcess(a, b) + threshold); }
};

class CompDetector : public KeyDetector {
 public:
  CompDetector();
  void setKnee(float v);
  void setAttack(float v);
  void setHold(float v);
  void setRelease(float v);
  void setSampleRate(float fs);
  // threshold / (threshold + r · ratio).
  float process(float a, float b, float ratio) {
    return threshold / (threshold + smoothedExcess(a, b) * ratio);
  }
  float getKneeFactor() const { return kneeFactor; }
};

}  // namespace sorv::dynamics
