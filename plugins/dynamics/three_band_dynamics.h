// The three-band compressor's dynamics: the stereo-linked band compressor with its peak detector (instant
// attack of the held peak, exponential release from it, one-pole smoothing, soft knee in linear amplitude),
// and the fixed output limiter whose per-channel detectors adapt their release to each new peak.
//
// Threads: setParameter, getParameter and setSampleRate are the control side; the detector's settings
// are staged and taken over by takeStaged at the start of a block. gain, process and reset are the audio
// side. The reduction reading is an atomic value either side may write.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugins/dynamics/one_pole_filter.h"
#include "plugins/dynamics/three_band_staged.h"

namespace sorv::dynamics {

enum BandDynamicsId : std::int32_t {
  kBandThreshold = 48,
  kBandRatio = 49,
  kBandAttack = 50,
  kBandRelease = 51,
  kBandKnee = 53,
  kBandReduction = 54,
};

// The release factor F of the output limiters, one per library (shared with the key detectors there).
std::atomic<float>& limiterReleaseFactor();

class BandDetector {
 public:
  struct Settings {
    float releaseTime;  // τ in seconds
    float attackRaw;
    float threshold, knee, ratio;  // T, K, R
    float kneeStart, thresholdCopy, kneeEnd, c2, c1, c0;
    float sampleRate, releaseLimit, halfRate;
    float attackCorner;  // fa in Hz
  };

  BandDetector();
  virtual ~BandDetector() = default;
  BandDetector(const BandDetector&) = delete;
  BandDetector& operator=(const BandDetector&) = delete;

  virtual float gain(float left, float right);
  virtual void setParameter(std::int32_t id, float x);
  virtual void reset();
  virtual void setSampleRate(float rate);
  virtual float envelope(float level);

  void takeStaged();
  const Settings& settings() const { return control; }  // control side
  const Settings& running() const { return live; }      // audio side
  float heldPeak() const { return peak; }
  float level() const { return env; }
  std::uint32_t sinceLastPeak() const { return count; }
  const OnePoleFilter& smoother() const { return smoothing; }

 protected:
  float kneeGain(float d) const;
  void applyAttack();

  float peak = 0.0f;
  float env = 0.0f;
  std::uint32_t count = 0;
  Settings control{};
  Settings live{};
  StagedValue<Settings> staged;
  OnePoleFilter smoothing;
};

class BandCompressor {
 public:
  BandCompressor();
  virtual ~BandCompressor() = default;
  BandCompressor(const BandCompressor&) = delete;
  BandCompressor& operator=(const BandCompressor&) = delete;

  virtual void setParameter(std::int32_t id, float x);
  virtual float getParameter(std::int32_t id);
  virtual void process(float* const* input, float* const* output, std::int32_t frames);
  virtual void setSampleRate(float rate);
  virtual void reset();

  void takeStaged() { detector.takeStaged(); }
  const BandDetector& getDetector() const { return detector; }

 private:
  BandDetector detector;
  std::atomic<float> raw[5] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};  // ids 48, 49, 50, 51, 53
  std::atomic<float> reduction{0.0f};
  float fs = 44100.0f;
};

class LimiterDetector : public BandDetector {
 public:
  float gain(float left, float right) override;
  float envelope(float level) override;
  float sampleGain(float x);
};

class OutputLimiter {
 public:
  OutputLimiter();
  virtual ~OutputLimiter() = default;
  OutputLimiter(const OutputLimiter&) = delete;
  OutputLimiter& operator=(const OutputLimiter&) = delete;

  virtual void process(float* const* input, float* const* output, std::int32_t frames);
  virtual void setParameter(std::int32_t id, float x);
  virtual float getParameter(std::int32_t id);
  virtual void setSampleRate(float rate);
  virtual void reset();

  void takeStaged() {
    detectors[0].takeStaged();
    detectors[1].takeStaged();
  }
  const LimiterDetector& getDetector(int channel) const { return detectors[channel]; }

  // Largest magnitude the soft clip lets out: 0.99999 · (0.998 + 0.0019999743).
  static float softClip(float v);

 private:
  LimiterDetector detectors[2];
  std::atomic<float> raw[6] = {};  // ids 48, 49, 50, 51, 53, 54
  float fs = 44100.0f;
};

}  // namespace sorv::dynamics
