/*
 * Turns signal peaks into gains for the band compressors and the output limiter. Parameter calls
 * recompute a detector's control settings and publish them; takeStaged copies them to the live
 * settings that the per-sample code reads, so a change has no effect on sound until that call. For
 * each sample the level goes through the release envelope, the smoothing filter and the knee
 * curve, in that order. The band compressor uses one detector for both channels, while the limiter
 * runs one per channel and then soft-clips. The limiter's detectors also share a single release
 * factor.
 */
#include "plugins/dynamics/three_band_dynamics.h"

#include <cmath>

#include "plugins/dynamics/key_detector.h"

namespace sorv::dynamics {

std::atomic<float>& limiterReleaseFactor() {
  return adaptationFactor();
}

// ----- band detector -----

BandDetector::BandDetector() {
  // These starting values must be published and taken at once, because takeStaged later touches
  // the filter only when the rate or corner differs from the live copy. The filter is therefore
  // set unconditionally here.
  control.releaseTime = 0.01f;
  control.attackRaw = 0.0f;
  control.threshold = 1.0f;
  control.knee = 1.0f;
  control.ratio = 0.0f;
  control.sampleRate = 44100.0f;
  control.releaseLimit = 441000.0f;
  control.halfRate = 22050.0f;
  applyAttack();
  setParameter(-1, 0.0f);  // the knee of the starting values
  staged.take(live);
  smoothing.setSampleRate(live.sampleRate);
  smoothing.setCutoff(live.attackCorner);
}

void BandDetector::applyAttack() {
  // The constant term keeps the divisor above zero at raw value 0, where the corner is 17000 Hz. A
  // raw value of 0.5 gives about 20 Hz and 1 about 10 Hz, so larger values react more slowly.
  control.attackCorner = 1.0f / (0.1f * control.attackRaw + 1.0f / 17000.0f);
}

void BandDetector::setParameter(std::int32_t id, float x) {
  Settings& s = control;
  switch (id) {
    case kBandThreshold:
      s.threshold = std::pow(1000.0f, x) / 1000.0f;
      break;
    case kBandRatio:
      s.ratio = x;
      break;
    case kBandAttack:
      s.attackRaw = x;
      applyAttack();
      break;
    case kBandRelease:
      s.releaseTime = 0.99f * x + 0.01f;
      break;
    case kBandKnee:
      s.knee = 0.995f * x * x + 0.005f;
      break;
    default:
      break;
  }
  // The knee is the parabola c2·(d − kneeEnd)² + threshold, which meets the unity line at
  // kneeStart and flattens out at the threshold at kneeEnd, so the gain has no step or kink. The
  // 0.005 offset keeps kneeStart below the threshold for knee values up to 1, so c2 never divides
  // by zero. With threshold 1 and knee 1 the knee runs from 0.995 to 1.005 and c2 is about −50.
  s.kneeStart = s.knee * s.threshold - 0.005f;
  s.thresholdCopy = s.threshold;
  s.kneeEnd = 2.0f * s.threshold - s.kneeStart;
  s.c2 = 1.0f / (4.0f * (s.kneeStart - s.threshold));
  s.c1 = -2.0f * s.c2 * s.kneeEnd;
  s.c0 = s.c2 * s.kneeEnd * s.kneeEnd + s.threshold;
  staged.publish(s);
}

void BandDetector::setSampleRate(float rate) {
  control.sampleRate = rate;
  control.halfRate = rate / 2.0f;
  control.releaseLimit = 10.0f * rate;
  applyAttack();
  staged.publish(control);
}

void BandDetector::takeStaged() {
  const float oldRate = live.sampleRate, oldCorner = live.attackCorner;
  if (!staged.take(live)) return;
  // A rate change sets the corner again even if its value in Hz is the same, and the rate goes in
  // first.
  if (live.sampleRate != oldRate) smoothing.setSampleRate(live.sampleRate);
  if (live.attackCorner != oldCorner || live.sampleRate != oldRate) smoothing.setCutoff(live.attackCorner);
}

void BandDetector::reset() {
  smoothing.reset();
  peak = 0.0f;
  env = 0.0f;
  count = 0;
}

float BandDetector::envelope(float x) {
  if (x > env) {
    env = x;
    peak = x;
    count = 0;
    return x;
  }
  // The decay is computed from the held peak and the samples since then, not from the previous
  // level, so a new release time applies to the whole decay at once. At 44100 Hz and 0.01 s,
  // sample 441 stands at 37% of the peak. After ten seconds' worth of samples both count and level
  // freeze.
  if (static_cast<float>(count) <= live.releaseLimit) {
    env = peak * std::exp(-(static_cast<float>(count) / live.sampleRate) / live.releaseTime);
    ++count;
  }
  return env;
}

float BandDetector::kneeGain(float d) const {
  const Settings& s = live;
  float over;
  if (d < s.kneeStart)
    over = 0.0f;
  else if (d <= s.kneeEnd)
    over = d - (s.c2 * d * d + s.c1 * d + s.c0);
  else
    over = d - s.threshold;
  // Ratio 0 leaves the gain at 1, and ratio 1 above the knee gives threshold / d, which holds the
  // output at the threshold. With threshold 0.5, level 1 and ratio 0.5 the gain is 0.5 / 0.75,
  // about 0.67.
  return s.threshold / (s.threshold + over * s.ratio);
}

float BandDetector::gain(float left, float right) {
  const float x = std::fmax(std::fabs(left), std::fabs(right));
  // Only this class's own release serves gain(); the limiter's detectors go through sampleGain.
  return kneeGain(smoothing.process(BandDetector::envelope(x)));
}

// ----- band compressor -----

BandCompressor::BandCompressor() {
  for (std::int32_t id : {kBandThreshold, kBandRatio, kBandAttack, kBandRelease, kBandKnee})
    detector.setParameter(id, 0.5f);
  detector.takeStaged();
}

namespace {
// The ids skip 52, so a slot cannot be had by subtracting 48.
int rawSlot(std::int32_t id) {
  switch (id) {
    case kBandThreshold:
      return 0;
    case kBandRatio:
      return 1;
    case kBandAttack:
      return 2;
    case kBandRelease:
      return 3;
    case kBandKnee:
      return 4;
    case kBandReduction:
      return 5;
    default:
      return -1;
  }
}
}  // namespace

void BandCompressor::setParameter(std::int32_t id, float x) {
  // The reduction must be caught before the slot lookup: its slot is 5, and this class's raw array
  // ends at 4.
  if (id == kBandReduction) {
    reduction.store(x, std::memory_order_relaxed);
    return;
  }
  const int slot = rawSlot(id);
  if (slot < 0) return;
  raw[slot].store(x, std::memory_order_relaxed);
  detector.setParameter(id, x);
}

float BandCompressor::getParameter(std::int32_t id) {
  if (id == kBandReduction) return reduction.load(std::memory_order_relaxed);
  const int slot = rawSlot(id);
  return slot < 0 ? 0.0f : raw[slot].load(std::memory_order_relaxed);
}

void BandCompressor::process(float* const* input, float* const* output, std::int32_t frames) {
  float r = 0.0f;
  const float* inL = input[0];
  const float* inR = input[1];
  float* outL = output[0];
  float* outR = output[1];
  for (std::int32_t i = 0; i < frames; ++i) {
    const float g = detector.gain(inL[i], inR[i]);
    // The block's deepest reduction is reported, so a lowest gain of 0.25 reads as 0.75 and an
    // empty block as 0.
    r = std::fmax(r, 1.0f - g);
    outL[i] = inL[i] * g;
    outR[i] = inR[i] * g;
  }
  setParameter(kBandReduction, r);
}

void BandCompressor::setSampleRate(float rate) {
  fs = rate;
  detector.setSampleRate(rate);
}

void BandCompressor::reset() {
  detector.reset();
}

// ----- output limiter -----

float LimiterDetector::gain(float, float) {
  return 0.0f;
}

float LimiterDetector::envelope(float x) {
  std::atomic<float>& factor = limiterReleaseFactor();
  float f = factor.load(std::memory_order_relaxed);
  if (x > env) {
    env = x;
    peak = x;
    count = 0;
    // A new peak either restores a factor below 1 to exactly 1 or, from 1 upward, derives it from
    // the peak: 2.0 gives 0.6 for a faster release, 0.5 gives 1.2 for a slower one. While a signal
    // climbs, each sample above the envelope counts as a new peak. The factor is shared, so a peak
    // in one channel also alters the release running in the other.
    if (f < 1.0f) {
      f = 1.0f;
    } else {
      f = 1.0f - (x - 1.0f) * 0.4f;
      if (f < 0.01f) f = 0.01f;
    }
    factor.store(f, std::memory_order_relaxed);
    return x;
  }
  if (static_cast<float>(count) <= live.releaseLimit) {
    env = peak * std::exp(-(static_cast<float>(count) / live.sampleRate) / (f * live.releaseTime));
    ++count;
  }
  return env;
}

float LimiterDetector::sampleGain(float x) {
  return kneeGain(smoothing.process(LimiterDetector::envelope(std::fabs(x))));
}

OutputLimiter::OutputLimiter() {
  // These work out to a threshold of about 0.871, a release time of about 15 ms and an attack
  // corner near 16 kHz.
  setParameter(kBandThreshold, 0.98f);
  setParameter(kBandRatio, 0.75f);
  setParameter(kBandAttack, 0.00003f);
  setParameter(kBandRelease, 0.005f);
  setParameter(kBandKnee, 0.9f);
  setSampleRate(44100.0f);
  takeStaged();
}

void OutputLimiter::setParameter(std::int32_t id, float x) {
  const int slot = rawSlot(id);
  if (slot < 0) return;
  raw[slot].store(x, std::memory_order_relaxed);
  if (id == kBandReduction) return;
  detectors[0].setParameter(id, x);
  detectors[1].setParameter(id, x);
}

float OutputLimiter::getParameter(std::int32_t id) {
  const int slot = rawSlot(id);
  return slot < 0 ? 0.0f : raw[slot].load(std::memory_order_relaxed);
}

void OutputLimiter::setSampleRate(float rate) {
  fs = rate;
  detectors[0].setSampleRate(rate);
  detectors[1].setSampleRate(rate);
}

void OutputLimiter::reset() {
  detectors[0].reset();
  detectors[1].reset();
}

float OutputLimiter::softClip(float v) {
  const float m = std::fabs(v);
  if (m < 0.998f) return v;
  // h runs from 0 at 0.998 to 1 at about 1.001. The cubic starts with slope 1 and ends with slope
  // 0, so it joins both the straight part and the flat ceiling smoothly. An input of 0.9995 gives
  // h = 0.5 and comes out as about 0.999375.
  const float h = (m - 0.998f) * 333.33762f;
  const float c = h < 1.0f ? 0.998f + 0.0019999743f * (1.5f - 0.5f * h * h) * h : 0.998f + 0.0019999743f;
  return v > 0.0f ? c : -c;
}

void OutputLimiter::process(float* const* input, float* const* output, std::int32_t frames) {
  for (std::int32_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      const float x = input[c][i];
      output[c][i] = softClip(x * detectors[c].sampleGain(x)) * 0.99999f;
    }
}

}  // namespace sorv::dynamics
