// One band of the three-band compressor: its filter of the selected kind, its compressor, its output gain
// and its peak meters. The effect owns a high, a mid and a low band and runs each in place on its own copy
// of the input. Parameter ids are the effect's parameter indices.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugins/dynamics/three_band_dynamics.h"
#include "plugins/dynamics/three_band_filters.h"

namespace sorv::dynamics {

// A switch parameter's stored value: 0 below one half, else 1.
inline float switchValue(float x) {
  return x < 0.5f ? 0.0f : 1.0f;
}

// The largest magnitude of a block, clamped to 1 as the meters are (0 for an empty block).
float clampedPeak(const float* v, std::int32_t frames);

class BandChannel {
 public:
  virtual ~BandChannel() = default;
  BandChannel(const BandChannel&) = delete;
  BandChannel& operator=(const BandChannel&) = delete;

  virtual void setSampleRate(float rate) = 0;
  virtual void setParameter(std::int32_t id, float value) = 0;
  virtual float getParameter(std::int32_t id) = 0;
  virtual void process(float* const* input, float* const* output, std::int32_t frames) = 0;
  virtual void reset() = 0;
  virtual bool hasTail() = 0;

  // Audio side, at the start of a block: the newest filter designs and detector settings, and the filter
  // kind, which therefore never changes within a block.
  virtual void takeStaged() = 0;
  bool usesIir() const { return liveKind == 1; }
  const BandCompressor& getCompressor() const { return compressor; }

 protected:
  // The ids of one band's roles; the mid band's order of meters differs from the others'.
  struct Ids {
    std::int32_t compOn, output, thres, ratio, attack, rel, knee, meterIo, reduct, leftMeter, rightMeter;
  };
  explicit BandChannel(const Ids& ids);

  // The roles every band shares; false for an id that is not one of them.
  bool setCommon(std::int32_t id, float x);
  bool getCommon(std::int32_t id, float& value);
  virtual void filter(float* const* input, float* const* output, std::int32_t frames) = 0;
  void run(float* const* input, float* const* output, std::int32_t frames);
  void meter(float* const* output, std::int32_t frames);

  Ids ids;
  std::atomic<std::uint8_t> kind{0};  // 1: IIR filters, 0: FIR filters
  std::uint8_t liveKind = 0;          // the kind the audio thread runs
  BandCompressor compressor;
  std::atomic<float> compOn{1.0f};
  std::atomic<float> outputRaw{1.0f / 3.0f};
  std::atomic<float> outputGain{1.0f};
  std::atomic<float> meterIo{0.0f};
  std::atomic<float> leftMeter{0.0f}, rightMeter{0.0f};
};

// A band of one IIR and one FIR filter of the same kind: the high band (high-passes) and the low band.
template <class Iir, class Fir>
class EdgeBand : public BandChannel {
 public:
  void setSampleRate(float rate) override;
  void setParameter(std::int32_t id, float value) override;
  float getParameter(std::int32_t id) override;
  void process(float* const* input, float* const* output, std::int32_t frames) override {
    run(input, output, frames);
  }
  void reset() override;
  bool hasTail() override { return iir.hasTail() || fir.hasTail(); }
  void takeStaged() override;
  const Iir& getIir() const { return iir; }
  const Fir& getFir() const { return fir; }

 protected:
  EdgeBand(const Ids& ids, std::int32_t cornerId);
  void filter(float* const* input, float* const* output, std::int32_t frames) override;

  std::int32_t cornerId;
  Iir iir;
  Fir fir;
};

class HighBand : public EdgeBand<IirHighpass, FirHighpass> {
 public:
  HighBand();
};

class LowBand : public EdgeBand<IirLowpass, FirLowpass> {
 public:
  LowBand();
};

class MidBand : public BandChannel {
 public:
  MidBand();
  void setSampleRate(float rate) override;
  void setParameter(std::int32_t id, float value) override;
  float getParameter(std::int32_t id) override;
  void process(float* const* input, float* const* output, std::int32_t frames) override {
    run(input, output, frames);
  }
  void reset() override;
  bool hasTail() override { return iirUpper.hasTail() || iirLower.hasTail() || fir.hasTail(); }
  void takeStaged() override;
  const IirLowpass& getIirUpper() const { return iirUpper; }
  const IirHighpass& getIirLower() const { return iirLower; }
  const FirBandpass& getFir() const { return fir; }

 protected:
  void filter(float* const* input, float* const* output, std::int32_t frames) override;

 private:
  IirLowpass iirUpper;
  IirHighpass iirLower;
  FirBandpass fir;
};

}  // namespace sorv::dynamics
