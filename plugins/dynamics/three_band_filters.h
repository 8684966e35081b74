// The band-split filters of the three-band compressor: fourth-order IIR low- and high-passes (two biquad
// sections, no latency) and 105-tap linear-phase FIR filters designed from straight-line responses under a
// Kaiser window (52 samples of latency). Each filter runs two channels with one set of coefficients.
//
// Threads: setSampleRate, setParameter and getParameter are the control side; they design into a staged
// copy. takeStaged, process, reset and hasTail are the audio side; takeStaged at the start of a block
// brings in the newest design.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugins/dynamics/three_band_staged.h"

namespace sorv::dynamics {

constexpr int kFirTaps = 105;
constexpr int kFirCentre = 52;
constexpr std::int32_t kLowpassCornerId = 35;   // a low-pass corner, the band-pass's upper edge
constexpr std::int32_t kHighpassCornerId = 10;  // a high-pass corner, the band-pass's lower edge

// 19981^√x + 19 Hz: 20 Hz at 0, 1118 Hz at 0.5, 20 kHz at 1.
float bandCorner(float x);

// The process-wide window of every FIR design, built for the first living FIR filter and freed after the
// last; construction and destruction on two threads at once are guarded.
class KaiserWindow {
 public:
  static constexpr float kBeta = 5.10226f;
  static const float* acquire();
  static void release();
  static int users();
  // 1 + Σ_{k=1..15} ((x/2)^k / k!)², in single precision.
  static float besselI0(float x);
};

class IirLowpass {
 public:
  struct Section {
    float a0, a1, a2, b0, b1, b2;
    float ra1, ra2, rb0, rb1, rb2;  // the ratios to a0
  };
  struct Design {
    Section sections[2];
  };

  IirLowpass();
  virtual ~IirLowpass() = default;
  IirLowpass(const IirLowpass&) = delete;
  IirLowpass& operator=(const IirLowpass&) = delete;

  virtual void setSampleRate(float rate);
  virtual void setParameter(std::int32_t id, float x);
  virtual float getParameter(std::int32_t id);
  virtual void process(float* const* input, float* const* output, std::int32_t frames);
  virtual void reset();
  virtual bool hasTail();
  virtual void computeCoefficients();
  virtual void processChannel(const float* input, float* output, std::int32_t frames, int channel);

  void takeStaged() { staged.take(live); }
  const Design& design() const { return control; }
  float corner() const { return fc; }

 protected:
  explicit IirLowpass(float initialCorner);
  void designSections(bool highpass);

  float fs = 44100.0f;
  float fc;
  std::atomic<float> raw{0.0f};
  Design control{};  // the control side's newest design
  Design live{};     // the design the audio thread runs
  StagedValue<Design> staged;
  float state[2][2][4] = {};  // section, channel: x1, x2, y1, y2
};

class IirHighpass : public IirLowpass {
 public:
  IirHighpass();
  ~IirHighpass() override = default;
  void setParameter(std::int32_t id, float x) override;
  float getParameter(std::int32_t id) override;
  void computeCoefficients() override;
};

struct FirPoint {
  float f, gain;
};

class FirFilter {
 public:
  struct Taps {
    float h[kFirTaps];
  };

  virtual ~FirFilter();
  FirFilter(const FirFilter&) = delete;
  FirFilter& operator=(const FirFilter&) = delete;

  virtual void setSampleRate(float rate);
  virtual void setParameter(std::int32_t id, float x) = 0;
  virtual float getParameter(std::int32_t id) = 0;
  virtual void process(float* const* input, float* const* output, std::int32_t frames);
  virtual void reset();
  virtual bool hasTail();
  virtual void addRamp(float* values, float a, float b, float f);
  virtual void addSegment(float* coefficients, FirPoint p, FirPoint q);
  virtual void addFlatBelow(float* coefficients, FirPoint p);
  virtual void addFlatAbove(float* coefficients, FirPoint p);
  virtual void design() = 0;

  void takeStaged() { staged.take(live); }
  const Taps& coefficients() const { return control; }
  float sampleRate() const { return fs; }

 protected:
  FirFilter();
  // Windows the control side's coefficients, flushes denormals and stages them.
  void finishDesign();
  float clampToNyquist(float f) const;

  float fs = 44100.0f;
  Taps control{};
  Taps live{};
  StagedValue<Taps> staged;
  float line[2][kFirTaps] = {};  // the last entry stays 0
  const float* window;
};

class FirLowpass : public FirFilter {
 public:
  FirLowpass();
  void setParameter(std::int32_t id, float x) override;
  float getParameter(std::int32_t id) override;
  void design() override;
  float corner() const { return fc; }

 protected:
  float fc = 1118.0f;
  std::atomic<float> raw{0.5f};
};

class FirHighpass : public FirLowpass {
 public:
  FirHighpass() = default;
  void setParameter(std::int32_t id, float x) override;
  float getParameter(std::int32_t id) override;
  void design() override;
};

class FirBandpass : public FirFilter {
 public:
  FirBandpass();
  void setParameter(std::int32_t id, float x) override;
  float getParameter(std::int32_t id) override;
  void design() override;
  float upperEdge() const { return fu; }
  float lowerEdge() const { return fl; }

 private:
  float fu, fl;
  std::atomic<float> rawUpper{0.7f}, rawLower{0.3f};
};

}  // namespace sorv::dynamics
