/*
 * Keeps one parameter and its LFO in step for the DSP. notify and set_phase only leave requests in
 * atomics; tick takes them up, moves the ramp and the oscillator on by n samples and has compute
 * mix the two through the subclass's modify. init must come before the calls that touch the
 * parameters or the converter, since it fills those pointers. reset and start skip the ramp and
 * put the value in force at once.
 */
#include "plugins/framework/full_lfo_param.h"

#include <cmath>

namespace mppi {

void FullLfoCore::init(NormalizedParamInterface* b, PluginInternal& plugin, std::int32_t amount_group,
                       std::int32_t period_group, std::int32_t waveform_group) {
  conv = &plugin.get_time_conv();
  base = b;
  char name[129];
  base->get_name(name, sizeof name);
  amount = new ParamLfoDepth;
  amount->init_named(0.0, amount_group, name);
  period = new ParamLfoPer<1>;
  period->init(1.0, period_group, name, conv);
  waveform = new ParamLfoWf;
  waveform->init_named(0.0, waveform_group, name);
  for (NormalizedParamInterface* p :
       {base, static_cast<NormalizedParamInterface*>(period), static_cast<NormalizedParamInterface*>(amount),
        static_cast<NormalizedParamInterface*>(waveform)}) {
    p->notified = this;
    plugin.add_param(basic::SharedPtr<NormalizedParamInterface>(p));
  }
  plugin.add_lfo(this);
  read_settings();
  ramp.set_sample_freq(oscillator.sample_rate);
  ramp.target = static_cast<float>(base->value());
  jump_ramp();
  compute();
}

void FullLfoCore::read_settings() {
  // Rounds the normalized value to one of ten whole types, 0 to 9: 0.5 gives floor(4.5 + 0.5) = 5.
  oscillator.type = static_cast<std::int32_t>(std::floor(9.0 * waveform->norm() + 0.5));
  oscillator.amount = static_cast<float>(amount->value());
  recompute_period();
}

void FullLfoCore::recompute_period() {
  oscillator.period = conv->beats_to_sec(period->value());
  oscillator.update();
}

void FullLfoCore::set_phase(float phase) {
  requested_phase.store(phase, std::memory_order_relaxed);
  // The release store follows the value, so the tick that takes the flag with acquire sees this
  // phase or a newer one.
  phase_request.store(true, std::memory_order_release);
}

void FullLfoCore::notify(NotifierInterface* source) {
  if (source == base) base_changed.store(true, std::memory_order_release);
  // Raised for the base as well, because this flag makes tick recompute the output even when the
  // amount is 0.
  settings_changed.store(true, std::memory_order_release);
  send_notification();
}

void FullLfoCore::jump_ramp() {
  ramp.current = ramp.target;
  ramp.settled_value = ramp.target;
  ramp.step = 0.0;
}

void FullLfoCore::compute() {
  if (oscillator.amount > 0.0f) {
    modulation = static_cast<double>(oscillator.get_value()) * oscillator.amount;
    modulated = modify(ramp.current, modulation);
  } else {
    modulation = 0.0;
    modulated = ramp.current;
  }
}

void FullLfoCore::tick(int n) {
  if (base_changed.exchange(false, std::memory_order_acq_rel))
    ramp.set_target(static_cast<float>(base->value()));
  if (settings_changed.exchange(false, std::memory_order_acq_rel)) {
    changed = true;
    read_settings();
  }
  if (phase_request.exchange(false, std::memory_order_acq_rel)) {
    changed = true;
    // One cycle is 16 units, so a requested phase of 0.25 becomes 4.
    oscillator.phase = 16.0 * requested_phase.load(std::memory_order_relaxed);
  }
  ramp.tick(n);
  if (oscillator.amount > 0.0f) {
    oscillator.tick(n);
    changed = true;
    send_notification();
  } else if (ramp.current != modulated) {
    // At amount 0 the output follows the ramp alone, so a difference means that the ramp has moved
    // or that modulation has just ended.
    changed = true;
    send_notification();
  }
  if (changed) compute();
  changed = false;
}

void FullLfoCore::start(double base_default) {
  base->assign_value(base_default);
  amount->assign_value(0.0);
  period->assign_value(1.0);
  waveform->assign_value(0.0);
  base_changed.store(false);
  ramp.target = static_cast<float>(base->value());
  read_settings();
  reset();
}

void FullLfoCore::reset() {
  if (base_changed.exchange(false)) ramp.target = static_cast<float>(base->value());
  jump_ramp();
  oscillator.reset();
  if (settings_changed.exchange(false)) read_settings();
  changed = false;
  compute();
  send_notification();
}

void FullLfoCore::set_sample_freq(float rate) {
  oscillator.sample_rate = rate;
  oscillator.update();
  ramp.set_sample_freq(rate);
}

}  // namespace mppi
