/*
 * Moves audio from the host through the pre-delay and the delay lines in chunks that never cross a
 * control tick, and turns parameter changes into new settings between those chunks. run() first
 * takes a pending reset, then alternates control_tick(), the pre-delay and render_lines() until
 * the host's frames are used up. notify() and update_host_info() leave atomic flags, which the
 * processing side consumes later. init() must come before start() and any processing, because both
 * use the parameters, LFO slots and lines it sets up.
 */
#include "plugins/delay/algo.h"

#include <cmath>
#include <cstring>

namespace dravelin {

Algo::~Algo() {
  // The host object is owned here once set_host() has been called, so nobody else may delete it.
  delete host;
}

int Algo::init() {
  get_time_conv().set_unit(1);
  if (host) host->notify_init();
  mppi::BeatTimeConv* conv = &get_time_conv();
  flags_param = new ParamFlags;
  flags_param->init_flags(64.0, 1, conv);
  tempo_param = new ParamTempo;
  tempo_param->init_tempo(120.0, 1, conv);
  predelay_param = new ParamDryLvl;
  predelay_param->init_named(1.0, 9, "Predly lvl");
  auto* separation = new ParamFdbkSeparation;
  separation->init_named(0.0, 7, "Fdbk sep.");
  // Registration order fixes the indexes: flags 0, tempo 1, pre-delay level 2. set_all_params()
  // depends on tempo being 1. The table's shared pointers keep the parameters alive; the raw
  // members only refer to them.
  add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(flags_param));
  add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(tempo_param));
  add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(predelay_param));
  fdbk_sep_lfo.init(separation, *this, 107, 107, 107);
  flags_param->notified = tempo_param->notified = predelay_param->notified = this;
  fdbk_sep_lfo.notified = this;
  no_host_tempo.store(!host_tempo_available());
  tempo_param->host_sync.store(host_tempo_available());
  taps.init(*this);
  lines[0].init(0, this, &mixer);
  lines[1].init(1, this, &mixer);
  mixer.init();

  // The LFO blocks in the order of their auxiliary indexes 121 and up.
  int k = 0;
  lfos[k++] = &fdbk_sep_lfo;
  for (TapUnit& t : taps.taps) {
    lfos[k++] = &t.time_lfo;
    lfos[k++] = &t.level_lfo;
    lfos[k++] = &t.pan_lfo;
  }
  for (DelayLine& l : lines) {
    for (mppi::FullLfoCore* b :
         {static_cast<mppi::FullLfoCore*>(&l.pan_lfo), static_cast<mppi::FullLfoCore*>(&l.time_lfo),
          static_cast<mppi::FullLfoCore*>(&l.fdbk_lfo), static_cast<mppi::FullLfoCore*>(&l.filter.cutoff_lfo),
          static_cast<mppi::FullLfoCore*>(&l.filter.reso_lfo),
          static_cast<mppi::FullLfoCore*>(&l.filter.q_lfo),
          static_cast<mppi::FullLfoCore*>(&l.distortion.level_lfo)})
      lfos[k++] = b;
  }
  // Zero makes the first run() begin with a control tick.
  samples_to_tick = 0;
  return load_initial_settings();
}

bool Algo::host_tempo_available() {
  return host && host->get_info_num("can_tempo") != 0;
}

void Algo::start() {
  // 64 has bits 0 to 5 clear, so every switch that apply_params() decodes starts off, the second
  // line included.
  flags_param->assign_value(64.0);
  tempo_param->assign_value(120.0);
  predelay_param->assign_value(1.0);
  fdbk_sep_lfo.start(0.0);
  update_host_info();
  taps.start();
  // The lines' default pans follow the number of lines in use.
  second_line_on = (static_cast<long>(std::floor(flags_param->value() + 0.5)) >> 5) & 1;
  lines[0].start();
  lines[1].start();
  mixer.start();
}

mppi::NormalizedParamInterface* Algo::get_param(int index) {
  return index >= 0 && index < get_nbr_registered() ? registered(index) : nullptr;
}

void Algo::set_sample_freq(float rate) {
  // The negated comparison also rejects NaN; a refused rate leaves the former one in force
  // everywhere.
  if (!(rate > 0.0f) || !std::isfinite(rate)) return;
  sample_rate = rate;
  fdbk_sep_lfo.set_sample_freq(rate);
  taps.set_sample_freq(rate);
  lines[0].set_sample_freq(rate);
  lines[1].set_sample_freq(rate);
}

void Algo::set_aux_param(int index, float value) {
  const int k = index - kNbrParams;
  if (k < 0 || k >= kNbrLfos || !lfos[k]) return;
  // Phase 1 is the same point of the cycle as phase 0, so it is folded back to keep the phase
  // below 1.
  lfos[k]->set_phase(value == 1.0f ? 0.0f : value);
}

double Algo::get_info_num(const char* key) {
  if (!key) return 0.0;
  if (std::strcmp(key, "can_mono") == 0) return 1.0;
  if (std::strcmp(key, "plugin_version") == 0) return 1.42;
  return 0.0;
}

std::string Algo::get_info_str(const char* key) {
  if (!key) return {};
  if (std::strcmp(key, "plugin_name") == 0) return "Dravelin";
  if (std::strcmp(key, "manufacturer") == 0) return "Quor Belle";
  if (std::strcmp(key, "plugin_category") == 0) return "effect";
  return {};
}

void Algo::update_host_info() {
  // The reset is only requested here; the next run() carries it out before it touches any audio.
  reset_request.store(true, std::memory_order_release);
  const bool available = host_tempo_available();
  no_host_tempo.store(!available);
  // The host may ask before init() has created the tempo parameter, hence the null test.
  if (tempo_param) tempo_param->host_sync.store(available);
}

void Algo::set_tempo(float bpm) {
  // A tempo that no doubling or halving brings into 60..240 is not a tempo: the current one stays.
  if (!std::isfinite(bpm) || bpm <= 0.0f) return;
  // Octave errors are folded into range: 40 becomes 80, and 500 goes through 250 to 125. Doubling
  // stops below 120, so the halving loop never undoes it.
  double t = bpm;
  while (t < 60.0) t *= 2.0;
  while (t > 240.0) t *= 0.5;
  get_time_conv().set_tempo(t);
  if (tempo_param) tempo_param->update();
}

void Algo::set_all_params(const mppi::ProgramSlot& program) {
  // A program with fewer values than parameters changes just the leading ones; surplus values are
  // ignored.
  const int n = std::min(program.get_nbr_values(), get_nbr_registered());
  for (int i = 0; i < n; ++i) {
    // Index 1 is the tempo. While the host supplies one, a program must not override it.
    if (i == 1 && !no_host_tempo.load()) continue;
    mppi::NormalizedParamInterface* p = registered(i);
    const float v = program.values[static_cast<std::size_t>(i)];
    if (p->norm() != v) p->assign_norm(v);
  }
}

void Algo::get_all_params(mppi::ProgramSlot& program) {
  // Reads all 121 parameters without a range check, so init() must have registered every one.
  program.values.resize(kNbrParams);
  for (int i = 0; i < kNbrParams; ++i) program.values[static_cast<std::size_t>(i)] = registered(i)->norm();
}

void Algo::notify(mppi::NotifierInterface* source) {
  params_changed.store(true, std::memory_order_release);
  if (source == tempo_param) tempo_changed.store(true, std::memory_order_release);
}

void Algo::apply_params() {
  // Cleared before the values are read, so that a value changed midway raises the flag again for
  // the next tick.
  params_changed.store(false, std::memory_order_release);
  if (tempo_changed.exchange(false, std::memory_order_acq_rel)) {
    fdbk_sep_lfo.recompute_period();
    taps.update_tempo();
    lines[0].tempo_changed();
    if (second_line_on) lines[1].tempo_changed();
    recompute_lfo_periods();
  }
  const long flags = static_cast<long>(std::floor(flags_param->value() + 0.5));
  second_line_on = (flags >> 5) & 1;
  mixer.set_two_lines(second_line_on);
  mixer.set_sustain_loop((flags >> 4) & 1);
  mixer.set_output_off(0, (flags >> 1) & 1);
  mixer.set_output_off(1, flags & 1);
  // As long as bit 3 or bit 2 stays set, its line is reset again on each pass through here.
  if ((flags >> 3) & 1) lines[0].reset();
  if ((flags >> 2) & 1) lines[1].reset();
  mixer.set_predelay_level(static_cast<float>(predelay_param->value()));
  mixer.set_separation(static_cast<float>(fdbk_sep_lfo.get_modulated()));
}

void Algo::do_reset() {
  // Forces the tempo branch of apply_params(), so periods and tempo-based times are recomputed
  // before the stages are reset.
  tempo_changed.store(true);
  apply_params();
  samples_to_tick = 0;
  fdbk_sep_lfo.reset();
  taps.reset();
  lines[0].reset();
  lines[1].reset();
  mixer.reset();
}

void Algo::control_tick() {
  samples_to_tick = kControlBlock;
  // Ticked before apply_params(), which reads the modulated separation.
  fdbk_sep_lfo.tick(kControlBlock);
  if (params_changed.load(std::memory_order_acquire)) apply_params();
  taps.tick(kControlBlock);
  lines[0].tick();
  if (second_line_on) lines[1].tick();
  // Last, because the mixer's setters only store pending values; this way it sees all that this
  // tick has handed over.
  mixer.tick();
}

// The nearest multiple of 1/32768, halves upward.
inline float quantise(float x) {
  // There is no clipping, so 1.5 stays 1.5. Halves go up for negative values too: -1.5 steps
  // become -1 step.
  return std::floor(x * 32768.0f + 0.5f) / 32768.0f;
}

void Algo::render_lines(int count) {
  for (int k = 0; k < count;) {
    int m = std::min(count - k, lines[0].longest_segment());
    if (second_line_on) m = std::min(m, lines[1].longest_segment());
    // These buffers already hold the pre-delay signal, and the mix replaces it in place. The mixer
    // keeps bare pointers, so all of them are set again for each segment.
    mixer.set_output(work_left + k, work_right + k);
    mixer.set_write_pointer(0, lines[0].write_pointer());
    mixer.set_delayed(0, lines[0].render(m));
    if (second_line_on) {
      mixer.set_write_pointer(1, lines[1].write_pointer());
      mixer.set_delayed(1, lines[1].render(m));
    }
    // Must precede output_mix(), which overwrites the pre-delay signal that the feedback still
    // needs.
    mixer.feedback_write(m);
    mixer.output_mix(m);
    for (int i = k; i < k + m; ++i) {
      work_left[i] = quantise(work_left[i]);
      work_right[i] = quantise(work_right[i]);
    }
    k += m;
  }
}

template <bool kAccumulate>
void Algo::run(float** outputs, float** inputs, int frames) {
  if (reset_request.exchange(false, std::memory_order_acq_rel)) do_reset();
  // Without a host, two outputs are assumed. In mono, outputs[1] is never touched and output 0
  // gets the plain sum of both sides, not halved.
  const bool stereo = !host || host->is_output_connected(0, 1);
  int pos = 0;
  // The body runs at least once, so a call with 0 frames still performs a tick that is due.
  do {
    if (samples_to_tick == 0) control_tick();
    // From a fresh tick, 600 frames are split into 256, 256 and 88, leaving 168 samples before the
    // next call's first tick. No chunk exceeds the work buffers.
    const int n = std::min(samples_to_tick, frames - pos);
    taps.process(work_left, work_right, inputs[0] + pos, inputs[1] + pos, n);
    render_lines(n);
    float* left = outputs[0] + pos;
    if (stereo) {
      float* right = outputs[1] + pos;
      for (int i = 0; i < n; ++i) {
        if constexpr (kAccumulate) {
          left[i] += work_left[i];
          right[i] += work_right[i];
        } else {
          left[i] = work_left[i];
          right[i] = work_right[i];
        }
      }
    } else {
      for (int i = 0; i < n; ++i) {
        if constexpr (kAccumulate)
          left[i] += work_right[i] + work_left[i];
        else
          left[i] = work_right[i] + work_left[i];
      }
    }
    samples_to_tick -= n;
    pos += n;
  } while (pos < frames);
}

bool Algo::process_replacing(float** outputs, float** inputs, int frames, int) {
  run<false>(outputs, inputs, frames);
  return false;
}

bool Algo::process(float** outputs, float** inputs, int frames, int) {
  // Adds to what the output buffers already hold, where process_replacing() overwrites it.
  run<true>(outputs, inputs, frames);
  return false;
}

}  // namespace dravelin
