// The four-tap stereo pre-delay.
#include <algorithm>
#include <cmath>

#include "plugins/delay/delay_dsp.h"

namespace dravelin {

// Four seconds, rounded up: 176400 samples at 44100 Hz.
int maximum_delay_for(float rate) {
  return static_cast<int>(std::ceil(4.0 * rate));
}

int ring_size_for(int maximum_delay) {
  // The ring must hold the longest delay plus the control block being written, or new input would
  // overwrite samples still to be read. The size is then rounded up to a power of two for masking;
  // at 44100 Hz it is 262144.
  const int n = std::max(maximum_delay + kControlBlock, 44100);
  int size = 1;
  while (size < n) size <<= 1;
  return size;
}

// --- one tap ---

void TapUnit::init(int k, mppi::PluginInternal& plugin) {
  tap_index = k;
  conv = &plugin.get_time_conv();
  auto* t = new ParamTapTime;
  t->conv = conv;
  t->init_numbered(0.0, 5, k);
  auto* l = new ParamTapLvl;
  // By default just the first tap is heard; start() repeats the same levels.
  l->init_numbered(k == 0 ? 1.0 : 0.0, 5, k);
  auto* p = new ParamTapPan;
  p->init_numbered(0.0, 7, k);
  time_lfo.init(t, plugin, 105, 105, 105);
  level_lfo.init(l, plugin, 105, 105, 105);
  pan_lfo.init(p, plugin, 107, 107, 107);
  // A new time takes effect at the next control block; the tap glides or crossfades to it there.
  time_lfo.set_ramp_time(0.0f);
  time_lfo.notified = level_lfo.notified = pan_lfo.notified = this;
}

// Makes the current state the previous one as well, so that process() sees no change and neither
// fades nor glides.
void TapUnit::take_previous() {
  previous_delay = delay;
  previous_level = level;
  previous_pan = pan;
  std::copy(gains, gains + 4, running);
  std::fill(steps, steps + 4, 0.0f);
  glide_rate = 0.0;
}

void TapUnit::start() {
  time_lfo.start(0.0);
  level_lfo.start(tap_index == 0 ? 1.0 : 0.0);
  pan_lfo.start(0.0);
  update_gains(true);
  take_previous();
}

// Resets the LFO blocks without touching the parameter values, unlike start(), which puts the
// defaults back.
void TapUnit::restart() {
  time_lfo.reset();
  level_lfo.reset();
  pan_lfo.reset();
  update_gains(true);
  take_previous();
}

void TapUnit::set_sample_freq(float rate) {
  time_lfo.set_sample_freq(rate);
  level_lfo.set_sample_freq(rate);
  pan_lfo.set_sample_freq(rate);
  sample_rate = rate;
  update_gains(true);
}

void TapUnit::update_gains(bool forced) {
  // The exchange stands first so that a forced update clears the flag too; the other order would
  // skip it and leave the same work for the next tick.
  if (!gains_changed.exchange(false, std::memory_order_acq_rel) && !forced) return;
  time = conv->beats_to_sec(time_lfo.get_modulated());
  level = static_cast<float>(level_lfo.get_modulated());
  pan = static_cast<float>(pan_lfo.get_modulated());
  // Rounded to the nearest sample and held to what the ring can supply: 0.5 s at 44100 Hz is
  // 22050.
  delay = std::min(maximum_delay, static_cast<int>(std::floor(time * sample_rate + 0.5)));
  // The matrix order is left to left, left to right, right to left, right to right. At pan 0.5 and
  // level 1 it is 0.5, 0.5, 0, 1: the left input moves towards the right while the right input
  // stays.
  gains[0] = std::min(1.0f, 1.0f - pan) * level;
  gains[1] = std::max(0.0f, pan) * level;
  gains[2] = std::max(0.0f, -pan) * level;
  gains[3] = std::min(1.0f, 1.0f + pan) * level;
}

// n is the number of frames until the next tick, since the gain steps and the glide are laid out
// to finish after exactly that many.
void TapUnit::tick(int n) {
  previous_delay = delay;
  previous_level = level;
  previous_pan = pan;
  // Restarting from the exact gains also drops any rounding error left by the last ramp.
  std::copy(gains, gains + 4, running);
  time_lfo.tick(n);
  level_lfo.tick(n);
  pan_lfo.tick(n);
  update_gains(false);
  if (level != previous_level || pan != previous_pan)
    for (int c = 0; c < 4; ++c) steps[c] = (gains[c] - running[c]) / static_cast<float>(n);
  else
    std::fill(steps, steps + 4, 0.0f);
  if (delay != previous_delay) {
    glide_delay = previous_delay;
    // The rate is the change of delay per output frame: going from 1000 to 1128 over 256 frames
    // gives 0.5.
    glide_rate = static_cast<double>(delay - previous_delay) / n;
  }
}

// --- the four taps ---

void StereoTapDelay::init(mppi::PluginInternal& plugin) {
  for (int k = 0; k < 4; ++k) taps[k].init(k, plugin);
  size_ring();
}

void StereoTapDelay::size_ring() {
  maximum_delay = maximum_delay_for(sample_rate);
  for (TapUnit& t : taps) {
    t.maximum_delay = maximum_delay;
    t.delay = std::min(t.delay, maximum_delay);
  }
  const int n = ring_size_for(maximum_delay);
  if (n != size) {
    // This can allocate, so it belongs to setup and rate changes, not to the audio path.
    ring.resize(static_cast<std::size_t>(n), StereoFrame{0.0f, 0.0f});
    size = n;
    mask = n - 1;
  }
  // A smaller ring may leave the write position past its end.
  if (write_position >= size) write_position = 0;
}

void StereoTapDelay::clear() {
  std::fill(ring.begin(), ring.end(), StereoFrame{0.0f, 0.0f});
  write_position = 0;
}

void StereoTapDelay::start() {
  block_position = 0;
  for (TapUnit& t : taps) t.start();
  clear();
  for (TapUnit& t : taps) t.restart();
}

void StereoTapDelay::set_sample_freq(float rate) {
  clear();
  for (TapUnit& t : taps) t.restart();
  for (TapUnit& t : taps) t.set_sample_freq(rate);
  sample_rate = rate;
  size_ring();
}

// Empties the ring and ends running fades; the parameters keep their values.
void StereoTapDelay::reset() {
  clear();
  for (TapUnit& t : taps) t.restart();
}

void StereoTapDelay::tick(int n) {
  // The process() calls up to the next tick count from here, and together they should cover n
  // frames.
  block_position = 0;
  for (TapUnit& t : taps) t.tick(n);
}

void StereoTapDelay::update_tempo() {
  for (TapUnit& t : taps) {
    t.time_lfo.recompute_period();
    t.level_lfo.recompute_period();
    t.pan_lfo.recompute_period();
    // Forced because a new tempo alters the delay in samples, although no parameter may have
    // changed.
    t.update_gains(true);
  }
}

void StereoTapDelay::process(float* out_left, float* out_right, const float* in_left, const float* in_right,
                             int n) {
  // The input goes into the ring before any tap reads, so a delay of 0 returns the current frame
  // and the output buffers may be the input buffers.
  for (int i = 0; i < n; ++i)
    ring[static_cast<std::size_t>((write_position + i) & mask)] = {in_left[i], in_right[i]};
  bool first = true;
  // Adds (or writes, for the first tap read) one frame through a gain matrix.
  auto put = [&](int i, float l, float r) {
    if (first) {
      out_left[i] = l;
      out_right[i] = r;
    } else {
      out_left[i] += l;
      out_right[i] += r;
    }
  };
  for (TapUnit& t : taps) {
    const bool unchanged = t.level == t.previous_level && t.pan == t.previous_pan;
    // A tap that is silent and stays so is skipped; one that is just fading to level 0 is still
    // read.
    if (t.level == 0.0f && unchanged) continue;
    float* g = t.running;
    if (t.delay == t.previous_delay) {
      const int r = (write_position - t.delay) & mask;
      for (int i = 0; i < n; ++i) {
        const StereoFrame f = ring[static_cast<std::size_t>((r + i) & mask)];
        put(i, g[0] * f.left + g[2] * f.right, g[1] * f.left + g[3] * f.right);
        if (!unchanged)
          for (int c = 0; c < 4; ++c) g[c] += t.steps[c];
      }
    } else if (std::fabs(1.0 - t.glide_rate) <= 1.25) {
      // Positions are taken from the control block's start, so any split of the block reads the same.
      const double speed = 1.0 - t.glide_rate;
      // Adding size keeps the base from going negative. A delay that grows by 0.5 per frame is
      // read at speed 0.5, and one that shrinks by 0.25 at speed 1.25.
      const double base =
          static_cast<double>(((write_position - block_position) & mask) + size - t.previous_delay);
      for (int i = 0; i < n; ++i) {
        const double p = base + static_cast<double>(block_position + i) * speed;
        const double whole = std::floor(p);
        const auto j = static_cast<std::int64_t>(whole) & mask;
        const float fr = static_cast<float>(p - whole);
        const StereoFrame a = ring[static_cast<std::size_t>(j)],
                          b = ring[static_cast<std::size_t>((j + 1) & mask)];
        const float l = a.left + fr * (b.left - a.left), r = a.right + fr * (b.right - a.right);
        put(i, g[0] * l + g[2] * r, g[1] * l + g[3] * r);
        if (!unchanged)
          for (int c = 0; c < 4; ++c) g[c] += t.steps[c];
      }
      t.glide_delay += n * t.glide_rate;
    } else {
      // Too fast to glide: the old length fades out and the new one in over the control block.
      const int old_read = (write_position - t.previous_delay) & mask;
      const int new_read = (write_position - t.delay) & mask;
      for (int i = 0; i < n; ++i) {
        // The fade position counts from the start of the control block, so it continues over split
        // calls. The old read uses the running gains and the new one the target gains, which lets
        // this fade carry a level or pan change as well.
        const float o = static_cast<float>(block_position + i) / kControlBlock;
        const StereoFrame a = ring[static_cast<std::size_t>((old_read + i) & mask)];
        const StereoFrame b = ring[static_cast<std::size_t>((new_read + i) & mask)];
        const float wo = 1.0f - o;
        put(i, wo * (g[0] * a.left + g[2] * a.right) + o * (t.gains[0] * b.left + t.gains[2] * b.right),
            wo * (g[1] * a.left + g[3] * a.right) + o * (t.gains[1] * b.left + t.gains[3] * b.right));
      }
    }
    first = false;
  }
  // No tap has written the output, so it is cleared here instead of keeping what the buffers held.
  if (first)
    for (int i = 0; i < n; ++i) out_left[i] = out_right[i] = 0.0f;
  write_position = (write_position + n) & mask;
  block_position += n;
}

}  // namespace dravelin
