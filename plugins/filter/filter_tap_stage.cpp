/*
 * Writes the input, with a tiny random offset, into one ring per channel and plays it back through
 * a bank of filters, each at its own delay. update has to run between pieces, ahead of process: it
 * takes over parameter changes, redesigns filters and settles finished fades, while process feeds
 * the ring, renders, fades and sums. Bands below full sound whole, those from full up to target
 * fade in and those from target up to active fade out, so full <= target <= active must hold. The
 * owner receives the matching gain for the direct signal.
 */
#include "plugins/filter/filter_tap_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/filter/biquad_lanes.h"
#include "plugins/filter/pomraddle_dsp.h"

namespace sklenvoy {
namespace {

// The ring's noise: x' = (1103515245 x + 12345) mod 2^31, and the same step taken four times, (a^4, c (1 + a
// + a^2 + a^3)) mod 2^32 (masking to 31 bits afterwards gives the same numbers).
constexpr std::uint32_t kNoiseMultiplier = 1103515245u, kNoiseIncrement = 12345u;
constexpr std::uint32_t kNoiseMultiplier4 =
    kNoiseMultiplier * kNoiseMultiplier * kNoiseMultiplier * kNoiseMultiplier;
constexpr std::uint32_t kNoiseIncrement4 =
    kNoiseIncrement * (1u + kNoiseMultiplier + kNoiseMultiplier * kNoiseMultiplier +
                       kNoiseMultiplier * kNoiseMultiplier * kNoiseMultiplier);

}  // namespace

// The receiving filter keeps its own history, so a new design can be copied in while it is
// sounding.
void copy_design(mppi::Biquad& to, const mppi::Biquad& from) {
  to.b0 = from.b0, to.b1 = from.b1, to.b2 = from.b2, to.a0 = from.a0, to.a1 = from.a1, to.a2 = from.a2;
  to.B0 = from.B0, to.B1 = from.B1, to.B2 = from.B2, to.A0 = from.A0, to.A1 = from.A1, to.A2 = from.A2;
  to.sample_rate = from.sample_rate, to.cutoff = from.cutoff, to.type = from.type;
  to.gain = from.gain, to.q = from.q;
}

FilterTapStage::FilterTapStage() {
  rings[0].assign(kRingSize, 0.0f);
  rings[1].assign(kRingSize, 0.0f);
}

void FilterTapStage::init(PomraddleDsp& dsp) {
  owner = &dsp;
  // The raw members only borrow the parameters: they stay valid as long as dsp keeps the shared
  // pointers handed to it.
  basic::SharedPtr<mppi::NormalizedParamInterface> e(evolution = new ParamBandDelay);
  basic::SharedPtr<mppi::NormalizedParamInterface> t(tone_param = new ParamHarmBalance);
  evolution->init(0.0, 2);
  tone_param->init(0.5, 2);
  dsp.add_parameter(e);
  dsp.add_parameter(t);
  evolution->notified = this;
  tone_param->notified = this;
  evolution_ramp.ramp_time = 0.1f;
  compute_delays();
  for (auto& side : filters)
    for (mppi::Biquad& f : side) {
      f.type = 3;
      f.gain = 1.0f;
      f.update();
    }
}

void FilterTapStage::notify(mppi::NotifierInterface*) { delay_changed = true; }

void FilterTapStage::reset_params() {
  assign_param(*evolution, 0.0);
  assign_param(*tone_param, 0.5);
}

void FilterTapStage::set_stereo(bool on) {
  // While stereo, every new design is copied to the right side as it is made (update).
  const bool was = stereo;
  stereo = on;
  if (!on || was) return;
  for (int k = 0; k < kMaxBands; ++k) copy_design(filters[1][static_cast<std::size_t>(k)], filters[0][static_cast<std::size_t>(k)]);
}

void FilterTapStage::set_sample_freq(float rate) {
  sample_rate = rate;
  evolution_ramp.set_sample_freq(rate);
  for (auto& side : filters)
    for (mppi::Biquad& f : side) {
      f.sample_rate = rate;
      f.update();
    }
  filters_changed = true;
}

void FilterTapStage::compute_delays() {
  const double x = evolution_ramp.current * 0.001;
  const double fs = sample_rate;
  for (int k = 0; k < kMaxBands; ++k) {
    // At 48000 Hz, +10 ms delays band k by 480k samples, so band 0 plays at once and band 14 after
    // 6720. -10 ms turns the order round: band 0 waits 7200 samples and band 14 waits 480.
    const double d = x < 0 ? (kMaxBands - k) * fs * -x : k * fs * x;
    // Above 96000 Hz the longest delays would not fit the ring: they are held at what it holds.
    delays[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(std::min<std::int64_t>(round_shift(d), kMaxDelay));
  }
}

void FilterTapStage::tone_targets(double t, float& band, double& direct) const {
  const double half_root2 = std::sqrt(2.0) / 2.0;
  // The two gains lie on a quarter circle, their squares adding up to 0.5. Tone 0 gives 0 for the
  // bands and 0.707 for the direct signal; Tone 0.5 gives 0.5 for both.
  band = static_cast<float>(std::sin(t * M_PI / 2.0) * half_root2);
  direct = std::cos(t * M_PI / 2.0) * half_root2;
}

void FilterTapStage::update(int n) {
  previous_tone = tone;
  if (delay_changed) {
    evolution_ramp.set_target(static_cast<float>(evolution->value()));
    tone = tone_param->value();
    if (tone != previous_tone) {
      double direct = 0.0;
      tone_targets(tone, band_gain_target, direct);
      owner->set_direct_target(direct);
      // One 640th of the distance per sample, so ten full pieces finish the ramp; a change in
      // mid-ramp starts from the gain reached so far.
      band_gain_step = (band_gain_target - band_gain) * 0.0015625f;
    }
    delay_changed = false;
  }
  if (filters_changed) {
    for (int k = 0; k < active; ++k) {
      mppi::Biquad& left = filters[0][static_cast<std::size_t>(k)];
      left.update();
      if (stereo) copy_design(filters[1][static_cast<std::size_t>(k)], left);
    }
    filters_changed = false;
  }
  if (evolution_ramp.is_running()) {
    evolution_ramp.tick(n);
    compute_delays();
  }
  for (int k = full; k < target; ++k) {
    // Repeated float additions of 0.0015625 may stop just short of 1, so the test leaves a margin
    // and the exact value is then set.
    if (band_gains[static_cast<std::size_t>(k)] > 0.999f) {
      band_gains[static_cast<std::size_t>(k)] = 1.0f;
      ++full;
    }
  }
  // Runs from the top down because active can only shrink from its end. Clearing the filters lets
  // a band that returns start without its old tail.
  for (int k = active - 1; k >= target; --k) {
    if (band_gains[static_cast<std::size_t>(k)] < 0.001f) {
      band_gains[static_cast<std::size_t>(k)] = 0.0f;
      --active;
      filters[0][static_cast<std::size_t>(k)].clear();
      filters[1][static_cast<std::size_t>(k)].clear();
    }
  }
  // The product turns negative once the gain has passed its target, whichever way it was moving;
  // the gain is then pinned there and the ramp ends.
  if ((band_gain_target - band_gain) * band_gain_step < 0) {
    band_gain = band_gain_target;
    band_gain_step = 0.0f;
  }
}

float FilterTapStage::ring_sample(int channel, int back) const {
  return rings[channel][static_cast<std::size_t>((write_position - back) & (kRingSize - 1))];
}

void FilterTapStage::process(float* const* outputs, const float* const* inputs, int n) {
  const int c = stereo ? 2 : 1;
  // The noise's sign is a coin toss that a branch would mispredict half the time; a two-entry table does not.
  static constexpr float kSigns[2] = {-1e-20f, 1e-20f};
  float offsets[kPiece];
  std::uint32_t seeds[kPiece];
  std::uint32_t seed = noise_seed;
  const int head = std::min(n, 4);
  for (int i = 0; i < head; ++i) seeds[i] = seed = (seed * kNoiseMultiplier + kNoiseIncrement) & 0x7fffffffu;
  // Four steps at once from four samples back: four chains that do not wait for each other.
  for (int i = head; i < n; ++i)
    seeds[i] = (seeds[i - 4] * kNoiseMultiplier4 + kNoiseIncrement4) & 0x7fffffffu;
  // Bit 16 is taken because the lowest bits of such a generator repeat quickly; bit 0 merely
  // alternates. An offset of 1e-20 vanishes when added to 0.5, but it keeps silence from being
  // exactly zero, so the filter tails do not sink into subnormal numbers.
  for (int i = 0; i < n; ++i) offsets[i] = kSigns[(seeds[i] >> 16) & 1u];
  if (n > 0) noise_seed = seeds[n - 1];
  // The samples go in up to the ring's end, the rest from its start.
  const int first = std::min(n, kRingSize - write_position);
  for (int j = 0; j < c; ++j) {
    float* ring = rings[j].data();
    const float* in = inputs[j];
    float* at = ring + write_position;
    for (int i = 0; i < first; ++i) at[i] = in[i] + offsets[i];
    for (int i = first; i < n; ++i) ring[i - first] = in[i] + offsets[i];
  }
  write_position = (write_position + n) & (kRingSize - 1);
  // The ring has been fed by now even if nothing sounds, so bands that come in later find the past
  // input their delays reach back to.
  if (band_gain_step == 0.0f && (active == 0 || std::fabs(band_gain) < 1e-9f)) {
    for (int j = 0; j < c; ++j) std::memset(outputs[j], 0, sizeof(float) * static_cast<std::size_t>(n));
    return;
  }
  if (active == 0) {
    for (int j = 0; j < c; ++j) std::memset(outputs[j], 0, sizeof(float) * static_cast<std::size_t>(n));
    band_gain += band_gain_step * static_cast<float>(n);
    return;
  }
  render_bands(c, n);
  for (int k = 0; k < full; ++k) {
    for (int j = 0; j < c; ++j) {
      const float* band = band_out[k][j];
      float* out = outputs[j];
      // Band 0 overwrites the output and the others add to it, so whatever the buffers held before
      // is gone; mix_band keeps the same rule.
      if (k == 0)
        std::memcpy(out, band, sizeof(float) * static_cast<std::size_t>(n));
      else
        for (int i = 0; i < n; ++i) out[i] += band[i];
    }
  }
  for (int k = full; k < target; ++k) mix_band(outputs, k, c, n, true);
  for (int k = target; k < active; ++k) mix_band(outputs, k, c, n, false);
  if (band_gain == band_gain_target) {
    for (int j = 0; j < c; ++j)
      for (int i = 0; i < n; ++i) outputs[j][i] *= band_gain;
  } else {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < c; ++j) outputs[j][i] *= band_gain;
      band_gain += band_gain_step;
    }
  }
}

void FilterTapStage::render_bands(int c, int n) {
  mppi::Biquad* side_by_side[2 * kMaxBands];
  const float* inputs[2 * kMaxBands];
  float* outputs[2 * kMaxBands];
  int count = 0;
  for (int k = 0; k < active; ++k) {
    // write_position is already past the new piece, hence the - n: with a delay of 0 the band
    // reads the piece just written.
    const int r = (write_position - delays[static_cast<std::size_t>(k)] - n) & (kRingSize - 1);
    const int m = std::min(kRingSize - r, n);
    for (int j = 0; j < c; ++j) {
      mppi::Biquad& f = filters[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
      const float* ring = rings[j].data();
      float* out = band_out[k][j];
      // With r = 131040 and n = 64, 32 samples remain before the ring's end, so the filter takes
      // 32 there and 32 from the start, its state carrying over.
      if (m < n) {
        // The read wraps the ring: two runs, as the filter alone takes them.
        f.process(out, ring + r, m);
        f.process(out + m, ring, n - m);
        continue;
      }
      side_by_side[count] = &f;
      inputs[count] = ring + r;
      outputs[count] = out;
      ++count;
    }
  }
  process_biquads(side_by_side, inputs, outputs, count, n);
}

void FilterTapStage::mix_band(float* const* destination, int k, int c, int n, bool fading_in) {
  float g = band_gains[static_cast<std::size_t>(k)];
  const float s = fading_in ? fade_step : -fade_step;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < c; ++j) {
      if (k == 0)
        destination[j][i] = g * band_out[k][j][i];
      else
        destination[j][i] += g * band_out[k][j][i];
    }
    g += s;
  }
  // Kept for the next piece: 64 samples move a fade by 0.1.
  band_gains[static_cast<std::size_t>(k)] = g;
}

void FilterTapStage::reset() {
  evolution_ramp.set_target(static_cast<float>(evolution->value()));
  // The ramp is settled by hand before compute_delays, which reads current; otherwise the delays
  // would still be those of the old position.
  evolution_ramp.current = evolution_ramp.target;
  evolution_ramp.settled_value = evolution_ramp.target;
  evolution_ramp.step = 0.0;
  compute_delays();
  tone = previous_tone = tone_param->value();
  double direct = 0.0;
  tone_targets(tone, band_gain_target, direct);
  band_gain = band_gain_target;
  band_gain_step = 0.0f;
  owner->set_direct_target(direct);
  owner->jump_direct();
  full = target = active;
  for (int k = 0; k < active; ++k) band_gains[static_cast<std::size_t>(k)] = 1.0f;
  for (auto& side : filters)
    for (mppi::Biquad& f : side) {
      f.clear();
      f.update();
    }
  // write_position may stay where it is, since a ring of zeros reads the same from anywhere.
  std::fill(rings[0].begin(), rings[0].end(), 0.0f);
  std::fill(rings[1].begin(), rings[1].end(), 0.0f);
}

}  // namespace sklenvoy
