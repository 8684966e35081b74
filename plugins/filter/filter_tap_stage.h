#pragma once
// The band bank: up to 15 band-pass filters per channel at multiples of spacing x cutoff, each reading the
// input through its own delay (Evolution), summed under the Tone balance. Bands that come or go fade over
// 640 samples. Every operation but notify runs on the audio thread; notify only raises a flag.
#include <array>
#include <cstdint>
#include <vector>

#include "plugins/filter/filter_params.h"
#include "plugins/framework/dsp_primitives.h"
#include "plugins/framework/plugin_core.h"

namespace sklenvoy {

class PomraddleDsp;

class FilterTapStage : public mppi::NotifiedInterface, public mppi::NotifierInterface {
 public:
  static constexpr int kMaxBands = 15;
  static constexpr int kRingSize = 1 << 17;
  static constexpr int kPiece = 64;
  // The longest delay a band may have: a piece must be read behind it without meeting the writer.
  static constexpr int kMaxDelay = kRingSize - kPiece;

  FilterTapStage();

  void init(PomraddleDsp& owner);
  void notify(mppi::NotifierInterface* source) override;
  virtual void reset_params();

  void set_stereo(bool on);
  void set_sample_freq(float rate);
  void set_nbr_active(int n) {
    active = n;
    filters_changed = true;
  }
  int get_nbr_active() const { return active; }
  void set_nbr_full(int n) { full = n; }
  int get_nbr_full() const { return full; }
  void set_nbr_target(int n) { target = n; }
  int get_nbr_target() const { return target; }
  void set_band_freq(float hz, int i) {
    filters[0][static_cast<std::size_t>(i)].cutoff = hz;
    filters_changed = true;
  }
  void set_band_q(float q, int i) {
    filters[0][static_cast<std::size_t>(i)].q = q;
    filters_changed = true;
  }
  void update(int n);
  // outputs and inputs: one channel, or two in stereo mode; n at most 64.
  void process(float* const* outputs, const float* const* inputs, int n);
  void reset();

  // What tests look at.
  int get_band_delay(int k) const { return delays[static_cast<std::size_t>(k)]; }
  float get_band_gain() const { return band_gain; }
  float get_fade_gain(int k) const { return band_gains[static_cast<std::size_t>(k)]; }
  const mppi::Biquad& get_filter(int channel, int k) const {
    return filters[static_cast<std::size_t>(channel)][static_cast<std::size_t>(k)];
  }
  float ring_sample(int channel, int back) const;

 private:
  void compute_delays();
  void tone_targets(double t, float& band, double& direct) const;
  // Every sounding band's filters over their delayed inputs into band_out.
  void render_bands(int c, int n);
  void mix_band(float* const* destination, int k, int c, int n, bool fading_in);

  bool stereo = false;
  float sample_rate = 0.0f;
  bool delay_changed = false;
  bool filters_changed = false;
  mppi::ParamRamp evolution_ramp;
  ParamBandDelay* evolution = nullptr;
  ParamHarmBalance* tone_param = nullptr;
  double previous_tone = -1.0, tone = -1.0;
  float band_gain = -1.0f, band_gain_target = -1.0f, band_gain_step = 0.0f;
  int active = 1, full = 1, target = 1;
  float fade_step = 0.0015625f;
  std::array<float, kMaxBands> band_gains{};
  std::vector<float> rings[2];
  std::int32_t write_position = 0;
  float band_out[kMaxBands][2][kPiece] = {};
  std::array<std::int32_t, kMaxBands> delays{};
  std::array<std::array<mppi::Biquad, kMaxBands>, 2> filters;
  std::uint32_t noise_seed = 0;
  PomraddleDsp* owner = nullptr;
};

// Copies a filter's settings and coefficients, not its state.
void copy_design(mppi::Biquad& to, const mppi::Biquad& from);

}  // namespace sklenvoy
