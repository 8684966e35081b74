/*
 * Measures how far a key signal exceeds a threshold, one frame at a time. The larger key magnitude
 * passes through peakHoldRelease(), then the one-pole smoother, then kneeExcess(). The base
 * setThreshold() and CompDetector::setKnee() only store their value, so updateKnee() must follow
 * them; GateDetector::setThreshold() does this itself.
 */
#include "plugins/dynamics/key_detector.h"

#include <cmath>

namespace sorv::dynamics {

std::atomic<float>& adaptationFactor() {
  static std::atomic<float> factor{1.0f};
  return factor;
}

void KeyDetector::setThreshold(float v) {
  threshold = std::pow(1000.0f, v) * 0.001f;
}

void KeyDetector::setHold(float v) {
  holdTime = v;
}

// holdCount can stay as it is: the envelope remains 0 until the first non-zero level, and that
// level clears the count.
void KeyDetector::reset() {
  envelope = 0.0f;
  peak = 0.0f;
  releaseCount = 0;
  smoother.reset();
}

void KeyDetector::storeRate(float fs) {
  sampleRate = fs;
  releaseLimit = 10.0f * fs;
}

// The knee curve is t + kneeA · (x − kneeEnd)², which kneeExcess() subtracts from x. It equals x
// at kneeStart and t at kneeEnd, so the excess joins both straight parts without a step. With the
// gate's knee and t = 1 the corners are 0.3 and 1.7.
void KeyDetector::updateKnee() {
  const float t = threshold;
  const float s = gateKnee ? 0.3f * t : kneeFactor * t + 0.005f;
  kneeStart = s;
  kneeEnd = 2.0f * t - s;
  // A knee that starts at or above the threshold has no width: it is a hard knee (kneeExcess never takes
  // the quadratic), and its coefficients would divide by zero.
  if (s < t) {
    kneeA = 1.0f / (4.0f * (s - t));
    kneeB = -2.0f * kneeA * kneeEnd;
    kneeC = t + kneeA * kneeEnd * kneeEnd;
  } else {
    kneeA = kneeB = 0.0f;
    kneeC = t;
  }
}

float KeyDetector::keyLevel(float a, float b) {
  const float x = std::fabs(a), y = std::fabs(b);
  return x > y ? x : y;
}

float KeyDetector::peakHoldRelease(float x) {
  if (envelope < x) {
    envelope = x;
    peak = x;
    releaseCount = 0;
    holdCount = 0;
    if (shortRelease) {
      std::atomic<float>& factor = adaptationFactor();
      float s = factor.load(std::memory_order_relaxed);
      if (s < 1.0f) {
        s = 1.0f;
      } else {
        // From a factor of 1, a rising level of 2 gives 0.6 and shortens a 3 ms release to 1.8 ms;
        // the next rising sample puts the factor back to 1.
        s = 1.0f - 0.4f * (x - 1.0f);
        if (s < 0.01f) s = 0.01f;
      }
      factor.store(s, std::memory_order_relaxed);
    }
    return x;
  }
  const float period = 1.0f / sampleRate;
  if (static_cast<float>(holdCount) * period < holdTime) {
    ++holdCount;
    return envelope;
  }
  // After ten seconds of release samples the envelope keeps its last value and the exponential is
  // no longer computed.
  if (static_cast<float>(releaseCount) > releaseLimit) return envelope;
  const float tau =
      shortRelease ? adaptationFactor().load(std::memory_order_relaxed) * releaseTime : releaseTime;
  envelope = peak * std::exp(-(static_cast<float>(releaseCount) * period) / tau);
  ++releaseCount;
  return envelope;
}

float KeyDetector::kneeExcess(float x) const {
  if (x < kneeStart) return 0.0f;
  if (x > kneeEnd || kneeStart >= kneeEnd) return x - threshold;
  return x - (kneeA * x * x + kneeB * x + kneeC);
}

// ---- GateDetector

GateDetector::GateDetector() {
  gateKnee = true;
  smoother.setSampleRate(44100.0f);
  smoother.setCutoff(attackCutoff);
  setRelease(0.0f);
  releaseTime = 0.003f;
  setThreshold(0.0f);
}

void GateDetector::setThreshold(float v) {
  KeyDetector::setThreshold(v);
  updateKnee();
}

void GateDetector::setAttack(float v) {
  attackValue = v;
  attackCutoff = 1.0f / (0.1f * v + 0.00005f);
  smoother.setCutoff(attackCutoff);
}

void GateDetector::setRelease(float v) {
  releaseTime = 1.997f * v + 0.003f;
  releaseValue = v;
  shortRelease = v < 1e-7f;
}

void GateDetector::setSampleRate(float fs) {
  storeRate(fs);
  smoother.setSampleRate(fs);
  smoother.setCutoff(attackCutoff);
}

// ---- CompDetector

CompDetector::CompDetector() {
  gateKnee = false;
  // Through setAttack(0) this also replaces the initial attack cut-off of 20000 with this class's
  // 16000.
  setSampleRate(44100.0f);
}

void CompDetector::setKnee(float v) {
  // At v = 1 the factor is 1, so the knee would start 0.005 above the threshold, which makes it a
  // hard knee.
  kneeFactor = 1.005f * v * v - 0.005f;
}

void CompDetector::setAttack(float v) {
  attackValue = v;
  attackCutoff = 1.0f / (0.1f * v + 0.0000625f);
  smoother.setCutoff(attackCutoff);
}

// The hold time follows what both hold texts show: 500 · v milliseconds.
void CompDetector::setHold(float v) {
  holdTime = 0.5f * v;
}

void CompDetector::setRelease(float v) {
  releaseTime = (997.0f * v + 3.0f) * 0.001f;
  releaseValue = v;
  shortRelease = v == 0.0f;
}

void CompDetector::setSampleRate(float fs) {
  storeRate(fs);
  setAttack(attackValue);
  smoother.setSampleRate(fs);
}

}  // namespace sorv::dynamics
