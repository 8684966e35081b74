#pragma once
// An LFO block: one modulated parameter with its period, amount and waveform parameters, a ramp that moves
// the modulated value towards each new setting, and the oscillator. The owner's Modifier combines the
// ramped value b and the modulation m (oscillator value times amount) into the value the DSP uses.
//
// Parameter changes arrive on any thread and only set flags; everything else runs on the audio thread at
// the owner's control tick.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "plugins/framework/dsp_primitives.h"
#include "plugins/framework/params.h"
#include "plugins/framework/plugin_core.h"

namespace mppi {

class FullLfoCore : public FullLfoParamBase, public NotifiedInterface, public NotifierInterface {
 public:
  // Registers the base parameter (the DSP's list owns it), then period, amount and waveform, and the block
  // itself in the DSP's LFO list.
  void init(NormalizedParamInterface* base, PluginInternal& plugin, std::int32_t amount_group,
            std::int32_t period_group, std::int32_t waveform_group);
  void set_phase(float phase) override;
  void recompute_period() override;
  void notify(NotifierInterface* source) override;

  // One control block of n samples.
  void tick(int n);
  // The base to its default, the LFO to amount 0, period 1 beat, "Sine"; then reset.
  void start(double base_default);
  void reset();
  void set_sample_freq(float rate);
  // 0 makes the base value take effect at the next tick instead of ramping to it.
  void set_ramp_time(float seconds) { ramp.ramp_time = seconds; }

  double get_modulated() const { return modulated; }
  double get_modulation() const { return modulation; }
  NormalizedParamInterface* get_base() const { return base; }
  ParamLfoPer<1>* get_period_param() const { return period; }
  ParamLfoDepth* get_amount_param() const { return amount; }
  ParamLfoWf* get_waveform_param() const { return waveform; }
  const Lfo& get_oscillator() const { return oscillator; }

 protected:
  virtual double modify(double b, double m) const = 0;

 private:
  void read_settings();
  void jump_ramp();
  void compute();

  const BeatTimeConv* conv = nullptr;
  NormalizedParamInterface* base = nullptr;
  ParamLfoDepth* amount = nullptr;
  ParamLfoPer<1>* period = nullptr;
  ParamLfoWf* waveform = nullptr;
  Lfo oscillator;
  ParamRamp ramp;
  double modulated = 0.0;
  double modulation = 0.0;
  bool changed = false;
  std::atomic<bool> settings_changed{false};
  std::atomic<bool> base_changed{false};
  std::atomic<bool> phase_request{false};
  std::atomic<float> requested_phase{0.0f};
};

// Modifier: a type with `static double modify(double b, double m)` and the limits kMin and kMax.
template <class Modifier, int kKind = 1, class Amp = FullLfoParamBase::DefaultAmpModifier>
class FullLfoParam : public FullLfoCore {
 protected:
  double modify(double b, double m) const override {
    return std::clamp(Modifier::modify(b, m), Modifier::kMin, Modifier::kMax);
  }
};

}  // namespace mppi
