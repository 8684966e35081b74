// One delay line: its ring buffer, its delay time changes (glide or crossfade) and its repeat path.
#include <algorithm>
#include <cmath>

#include "plugins/delay/algo.h"
#include "plugins/delay/delay_dsp.h"

namespace dravelin {

double DelayLine::default_pan() const {
  if (!owner || !owner->is_second_line_on()) return 0.0;
  return line_index == 0 ? -1.0 : 1.0;
}

void DelayLine::init(int index, Algo* o, FdbkSepMixer* m) {
  line_index = index;
  owner = o;
  mixer = m;
  mppi::PluginInternal& plugin = *owner;
  level_param = new ParamDlyLvl;
  level_param->init_numbered(1.0, 6, index);
  auto* pan = new ParamDlyPan;
  pan->init_numbered(default_pan(), 6, index);
  auto* time = new ParamDlyTime;
  time->conv = &plugin.get_time_conv();
  time->init_numbered(0.75, 3, index);
  auto* fdbk = new ParamDlyFdbk;
  fdbk->init_numbered(0.5, 3, index);
  plugin.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(level_param));
  pan_lfo.init(pan, plugin, 106, 106, 106);
  time_lfo.init(time, plugin, 103, 103, 103);
  fdbk_lfo.init(fdbk, plugin, 103, 103, 103);
  // A new time is carried out within the next control block, as a glide or a crossfade.
  time_lfo.set_ramp_time(0.0f);
  level_param->notified = this;
  pan_lfo.notified = time_lfo.notified = fdbk_lfo.notified = this;
  filter.init(index, plugin);
  distortion.init(index, plugin);
  shelf.init(index, plugin);
  allocate();
  // Needs the maximum that allocate() has just set. The first delay time then counts as already
  // reached, so the line starts without a glide or crossfade.
  update();
  current_delay = target_delay;
  time_change_pending = false;
}

// Wrapping with ring_mask works only while ring_size_for() gives a power of two. Samples within
// the new size stay; added ones are zero.
void DelayLine::allocate() {
  maximum_delay = maximum_delay_for(sample_rate);
  const int size = ring_size_for(maximum_delay);
  ring.resize(static_cast<std::size_t>(size), 0.0f);
  ring_size = size;
  ring_mask = size - 1;
  if (write_position >= ring_size) write_position = 0;
}

void DelayLine::start() {
  level_param->assign_value(1.0);
  pan_lfo.start(default_pan());
  time_lfo.start(0.75);
  fdbk_lfo.start(0.5);
  filter.start();
  distortion.start();
  shelf.start();
  update();
  reset();
}

// update() runs before current_delay is set, so a time change still under way takes effect at once
// instead of gliding over the cleared ring.
void DelayLine::reset() {
  pan_lfo.reset();
  time_lfo.reset();
  fdbk_lfo.reset();
  update();
  update_pending.store(false);
  current_delay = target_delay;
  time_change_pending = false;
  std::fill(ring.begin(), ring.end(), 0.0f);
  write_position = 0;
  block_position = 0;
  filter.reset();
  distortion.reset();
  shelf.reset();
}

void DelayLine::set_sample_freq(float rate) {
  reset();
  pan_lfo.set_sample_freq(rate);
  time_lfo.set_sample_freq(rate);
  fdbk_lfo.set_sample_freq(rate);
  filter.set_sample_freq(rate);
  distortion.set_sample_freq(rate);
  shelf.set_sample_freq(rate);
  sample_rate = rate;
  allocate();
}

void DelayLine::tempo_changed() {
  pan_lfo.recompute_period();
  time_lfo.recompute_period();
  fdbk_lfo.recompute_period();
  filter.tempo_changed();
  distortion.tempo_changed();
  update();
}

void DelayLine::update() {
  mixer->set_level(line_index, static_cast<float>(level_param->value()));
  mixer->set_pan(line_index, static_cast<float>(pan_lfo.get_modulated()));
  mixer->set_feedback(line_index, static_cast<float>(fdbk_lfo.get_modulated()));
  delay_seconds = static_cast<float>(owner->get_time_conv().beats_to_sec(time_lfo.get_modulated()));
  // Rounds to whole samples: 0.375 s at 44100 Hz is 16537.5 and becomes 16538. The lower limit of
  // one control block is applied last.
  target_delay = std::min(
      maximum_delay, static_cast<int>(std::floor(static_cast<double>(delay_seconds) * sample_rate + 0.5)));
  target_delay = std::max(target_delay, kControlBlock);
  if (target_delay != current_delay) {
    time_change_pending = true;
    glide_delay = current_delay;
    glide_step = static_cast<double>(target_delay - current_delay) / kControlBlock;
  }
}

// The last change ends here, so current_delay must take the old target before update() sets a new
// one. The exchange clears the request before acting on it, so one arriving during update() waits
// for the next tick.
void DelayLine::tick() {
  current_delay = target_delay;
  block_position = 0;
  pan_lfo.tick(kControlBlock);
  time_lfo.tick(kControlBlock);
  fdbk_lfo.tick(kControlBlock);
  filter.tick();
  distortion.tick();
  shelf.tick();
  if (update_pending.exchange(false, std::memory_order_acq_rel)) update();
}

// The longest run that can be read and written without wrapping and without reading samples not
// yet written. With a ring of 1024, write position 1000 and delay 100, the limits are 24, 124 and
// 100, so 24. During a change the old delay sets limits too.
int DelayLine::longest_segment() const {
  const int s = ring_size, k = ring_mask, w = write_position, t = target_delay, c = current_delay;
  int m = std::min({s - w, s - (k & (w - t)), t});
  if (c != t) m = std::min({m, s - (k & (w - c)), c});
  return m;
}

// Blends the sound around the old read position into the ring around the new one: full old sound
// at the centre, none one control block away. The ranges may overlap, so the direction makes sure
// each source sample is read before it is overwritten.
void DelayLine::crossfade() {
  const int k = ring_mask;
  const int e = k & (write_position - target_delay), o = k & (write_position - current_delay);
  const bool growing = target_delay > current_delay;
  for (int j = 0; j < 2 * kControlBlock; ++j) {
    const int p = growing ? k & (e - kControlBlock + j) : k & (e + kControlBlock - j);
    const int q = growing ? k & (o - kControlBlock + j) : k & (o + kControlBlock - j);
    const float own = static_cast<float>(std::abs(kControlBlock - j)) / kControlBlock;
    ring[static_cast<std::size_t>(p)] =
        ring[static_cast<std::size_t>(p)] * own + ring[static_cast<std::size_t>(q)] * (1.0f - own);
  }
}

// n must not exceed longest_segment(), as plain reads run straight through memory. The result lies
// in work and lasts until the next call. write_position moves on by n, though nothing is stored in
// the ring here.
const float* DelayLine::render(int n) {
  const int k = ring_mask;
  if (current_delay == target_delay) {
    filter.plain_read(work, ring.data() + (k & (write_position - target_delay)), n);
  } else if (std::fabs(1.0 - glide_step) <= 2.0) {
    // The read position moves at 1 - glide step per sample, counted from the control block's start.
    const int start = k & (write_position - block_position);
    // After p samples of the block the delay is current_delay + p * glide_step, which meets the
    // target at the block's end. Adding ring_size keeps the start position from going negative.
    filter.interpolating_read(work, ring.data(), n, k, static_cast<double>(start + ring_size - current_delay),
                              1.0 - glide_step, block_position);
    glide_delay += n * glide_step;
  } else {
    if (time_change_pending) {
      crossfade();
      time_change_pending = false;
    }
    filter.plain_read(work, ring.data() + (k & (write_position - target_delay)), n);
  }
  distortion.process(work, n);
  shelf.process(work, n);
  write_position = k & (write_position + n);
  block_position += n;
  return work;
}

}  // namespace dravelin
