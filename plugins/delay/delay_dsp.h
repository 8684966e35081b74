/*
 * Declares processing stages that work at two speeds: tick() takes in parameter and LFO changes
 * once per control block, and the process, render and mix calls handle the samples in between.
 * StereoTapDelay produces the pre-delay signal, each DelayLine supplies its delayed signal, and
 * FdbkSepMixer combines them and writes the feedback into the lines' rings through pointers it is
 * lent. Algo calls init(), then start(), before any audio, and keeps the order tick, render,
 * feedback, output.
 */
#pragma once
// The signal path of the delay below its root: the four-tap pre-delay, the feedback cross-mix, and the
// delay lines with their filter, distortion and high-shelf stages. Everything here runs on the audio
// thread; parameter notifications from other threads only set flags that the next control tick reads.
#include <atomic>
#include <cstdint>
#include <vector>

#include "plugins/delay/delay_params.h"
#include "plugins/framework/dsp_primitives.h"
#include "plugins/framework/full_lfo_param.h"
#include "plugins/framework/plugin_core.h"

namespace dravelin {

// About 5.8 ms at 44100 Hz. It is both the tick interval and the size of the work buffers, so no
// stage may be asked for more samples at once.
constexpr int kControlBlock = 256;

// Modulated value rules: b the ramped base value, m the oscillator value times the amount.
struct OffsetModifier01 {  // feedback, separation, distortion level
  // Full modulation moves the value by half the range: 0.4 with m = 0.6 gives 0.7. modify() does
  // not clamp; 0.9 with 0.6 gives 1.2, which is why the rule also carries limits.
  static double modify(double b, double m) { return b + 0.5 * m; }
  static constexpr double kMin = 0.0, kMax = 1.0;
};
struct PanModifierRule {
  // The swing shrinks to the room left beside the base: 0.5 reaches 0 to 1 for m from -1 to 1, and
  // a hard-panned base does not move. With both inputs within -1 to 1 the result stays there too.
  static double modify(double b, double m) { return b + m * (1.0 - (b < 0 ? -b : b)); }
  static constexpr double kMin = -1.0, kMax = 1.0;
};
struct ScaleModifierRule {
  // Proportional: m = 1 doubles the base, m = -1 brings it to 0, and a base of 0 stays 0. The
  // limits differ by use, so each derived modifier adds its own.
  static double modify(double b, double m) { return b * (1.0 + m); }
};
struct OctaveModifierRule {  // up to two octaves either way
  static double modify(double b, double m);
};

// Ring sizes: a power of two holding the maximum delay and a control block, at least 44100 frames.
int ring_size_for(int maximum_delay);
int maximum_delay_for(float rate);

class ShelfStage : public mppi::NotifiedInterface, public mppi::NotifierInterface {
 public:
  void init(int line, mppi::PluginInternal& plugin);
  void start();
  void reset();
  void set_sample_freq(float rate);
  void tick();
  void process(float* buffer, int n);
  // Release order makes whatever the notifying thread wrote earlier visible to a reader that sees
  // the flag with acquire.
  void notify(mppi::NotifierInterface*) override { dirty.store(true, std::memory_order_release); }

  // Null until init(), which therefore has to come before the other calls.
  ParamDlyHsCutoff* cutoff_param = nullptr;
  ParamDlyHsLvl* level_param = nullptr;
  mppi::ShelfFilter filter;
  float sample_rate = 44100.0f;
  float cutoff = 4000.0f;
  float level = 1.0f;
  std::atomic<bool> dirty{false};

 private:
  void design();
};

class DistortionStage : public mppi::NotifiedInterface, public mppi::NotifierInterface {
 public:
  struct LvlModifier : OffsetModifier01 {};

  void init(int line, mppi::PluginInternal& plugin);
  void start();
  void reset();
  void set_sample_freq(float rate);
  // The level LFO's period is the one thing recomputed here when the tempo changes.
  void tempo_changed() { level_lfo.recompute_period(); }
  void tick();
  void process(float* buffer, int n);
  void notify(mppi::NotifierInterface*) override { dirty.store(true, std::memory_order_release); }

  ParamDlyDistType* type_param = nullptr;
  mppi::FullLfoParam<LvlModifier> level_lfo;
  std::atomic<bool> dirty{false};
  mppi::RmsDetector in_detector, out_detector;
  float rms_limit = 0.75f;
  // From here to the gain, values and their previous copies start equal and the steps start at 0,
  // so a new object has no ramp under way.
  float type = 0, previous_type = 0, type_step = 0;
  float level = 0, previous_level = 0;
  float drive = 0.25f, previous_drive = 0.25f;
  float od_weight = 4.0f, od_old = 4.0f, od_old_step = 0, od_new = 4.0f, od_new_step = 0;
  float fold_scale = 0.25f, previous_fold_scale = 0.25f;
  float fold_weight = 4.0f, fold_old = 4.0f, fold_old_step = 0, fold_new = 4.0f, fold_new_step = 0;
  float gain = 1.0f, previous_gain = 1.0f;

 private:
  void recompute(bool at_once);
};

// The tanh overdrive curve as 16 cubic segments over -8..8 (constant outside).
float overdrive_shape(float x);

class FilterStage : public mppi::NotifiedInterface, public mppi::NotifierInterface {
 public:
  struct CutoffModifier : OctaveModifierRule {
    // A span of eight octaves, since 10240 / 40 = 256.
    static constexpr double kMin = 40.0, kMax = 10240.0;
  };
  struct ResoModifier : OctaveModifierRule {
    // Four octaves on either side of 1.
    static constexpr double kMin = 1.0 / 16.0, kMax = 16.0;
  };
  struct QModifier : OctaveModifierRule {
    static constexpr double kMin = 0.1, kMax = 10.0;
  };

  void init(int line, mppi::PluginInternal& plugin);
  void start();
  void reset();
  void set_sample_freq(float rate);
  void tempo_changed();
  void tick();
  // Takes no mask and so cannot wrap: source must offer n consecutive samples. Reads that may pass
  // the ring's end belong to interpolating_read().
  void plain_read(float* destination, const float* source, int n);
  // Reads n samples at positions first + k * speed (k = first_k .. first_k + n - 1), interpolating.
  void interpolating_read(float* destination, const float* ring, int n, int mask, double first, double speed,
                          int first_k);
  void notify(mppi::NotifierInterface*) override { dirty.store(true, std::memory_order_release); }

  ParamDlyFiltType* type_param = nullptr;
  mppi::FullLfoParam<CutoffModifier> cutoff_lfo;
  mppi::FullLfoParam<ResoModifier> reso_lfo;
  mppi::FullLfoParam<QModifier> q_lfo;
  mppi::Biquad filter;
  std::atomic<bool> dirty{false};

 private:
  void design();
  bool bypassed() const;
};

// Joins the lines and the pre-delay signal: ring-buffer feedback and output, with every gain ramped over
// the control block that follows a change.
class FdbkSepMixer {
 public:
  void init();
  void start();
  void reset();
  void tick();
  // Uses the pointers set for this segment. It must run before output_mix(), which reuses the
  // buffers holding the pre-delay signal.
  void feedback_write(int n);
  void output_mix(int n);

  void set_feedback(int line, float v) { set(fb_pending[line], fb[line], v); }
  void set_level(int line, float v) { set(level_pending[line], level[line], v); }
  void set_pan(int line, float v) { set(pan_pending[line], pan[line], v); }
  void set_predelay_level(float v) { set(predly_pending, predly, v); }
  void set_separation(float v) { set(sep_pending, sep, v); }
  // The three switch setters mark the gains dirty even when nothing changed, unlike the value
  // setters, which compare first.
  void set_two_lines(bool on) { two_lines = on, dirty = true; }
  void set_sustain_loop(bool on) { sustain = on, dirty = true; }
  void set_output_off(int line, bool off) { output_off[line] = off, dirty = true; }
  // Only the pointer is kept, so the samples must stay valid until the segment has been mixed.
  void set_delayed(int line, const float* p) { delayed[line] = p; }
  void set_write_pointer(int line, float* p) { write[line] = p; }
  void set_output(float* left, float* right) { out_l = left, out_r = right; }

  float F[4] = {}, F_prev[4] = {}, F_step[4] = {}, F_run[4] = {};
  float O[4] = {}, O_prev[4] = {}, O_step[4] = {}, O_run[4] = {};
  float fb[2] = {}, fb_pending[2] = {};
  float level[2] = {}, level_pending[2] = {};
  // Hard left and hard right. The pending pair starts equal, so it causes no recomputation by
  // itself.
  float pan[2] = {-1, 1}, pan_pending[2] = {-1, 1};
  float predly = 0, predly_running = 0, predly_pending = 0, predly_step = 0;
  float sep = 0, sep_pending = 0;
  bool two_lines = false, dirty = false, ramping = false, sustain = false;
  bool output_off[2] = {};

 private:
  // Compares with the value in use, not the last pending one. With 0.5 in use, setting 0.7 and
  // then 0.5 leaves 0.5 pending and dirty still true; this method never clears the flag.
  void set(float& pending, float in_use, float v) {
    pending = v;
    if (v != in_use) dirty = true;
  }
  void recompute();

  const float* delayed[2] = {};
  float* write[2] = {};
  float* out_l = nullptr;
  float* out_r = nullptr;
};

// Algo holds its lines by value, so its header needs this one first; a forward declaration is
// enough for the back pointer.
class Algo;

class DelayLine : public mppi::NotifiedInterface, public mppi::NotifierInterface {
 public:
  struct PanModifier : PanModifierRule {};
  struct TimeModifier : ScaleModifierRule {
    // The scaling rule reaches 0 at m = -1. This lower limit lies above that, whereas a tap's time
    // may go down to 0.
    static constexpr double kMin = 1.0 / 128.0, kMax = 4.0;
  };
  struct FdbkModifier : OffsetModifier01 {};

  void init(int index, Algo* owner, FdbkSepMixer* mixer);
  void start();
  void reset();
  void set_sample_freq(float rate);
  void tempo_changed();
  void tick();
  // Must be at least 1, since Algo::render_lines() repeats until its count is used up. It also has
  // to stop at the ring's end, because the mixer gets a bare write pointer and no ring size to
  // wrap with.
  int longest_segment() const;
  // Points into the vector, so resizing the ring invalidates it; Algo fetches it anew for each
  // segment.
  float* write_pointer() { return ring.data() + write_position; }
  // n may not exceed longest_segment(), nor the 256 samples of a control block.
  const float* render(int n);
  void notify(mppi::NotifierInterface*) override { update_pending.store(true, std::memory_order_release); }

  float work[kControlBlock] = {};
  FilterStage filter;
  DistortionStage distortion;
  ShelfStage shelf;
  ParamDlyLvl* level_param = nullptr;
  mppi::FullLfoParam<PanModifier> pan_lfo;
  mppi::FullLfoParam<TimeModifier> time_lfo;
  mppi::FullLfoParam<FdbkModifier> fdbk_lfo;
  std::vector<float> ring;
  // With a power-of-two size, position & mask wraps without a division: for 65536 frames the mask
  // is 65535, and position 65536 becomes 0.
  int ring_size = 0, ring_mask = 0, write_position = 0;
  float delay_seconds = 0;
  std::atomic<bool> update_pending{false};
  float sample_rate = 44100.0f;
  int maximum_delay = 0, target_delay = 0, current_delay = 0;
  double glide_step = 0, glide_delay = 0;
  int line_index = -1;
  // Borrowed, like owner. Both refer to the Algo that contains this line, so that object must stay
  // at its address.
  FdbkSepMixer* mixer = nullptr;
  Algo* owner = nullptr;
  bool time_change_pending = false;
  int block_position = 0;  // samples rendered since the last tick

 private:
  double default_pan() const;
  void update();
  void allocate();
  void crossfade();
};

class TapUnit : public mppi::NotifiedInterface, public mppi::NotifierInterface {
 public:
  struct TimeModifier : ScaleModifierRule {
    static constexpr double kMin = 0.0, kMax = 4.0;
  };
  struct LvlModifier : ScaleModifierRule {
    static constexpr double kMin = 0.0, kMax = 1.0;
  };
  struct PanModifier : PanModifierRule {};

  void init(int k, mppi::PluginInternal& plugin);
  void start();
  void restart();
  void tick(int n);
  void update_gains(bool forced);
  void set_sample_freq(float rate);
  void notify(mppi::NotifierInterface*) override {
    // Set before the notification goes on, so a listener that looks at the flag at once finds it
    // raised.
    gains_changed.store(true, std::memory_order_release);
    send_notification();
  }

  int tap_index = -1;
  mppi::BeatTimeConv* conv = nullptr;
  mppi::FullLfoParam<TimeModifier> time_lfo;
  mppi::FullLfoParam<LvlModifier> level_lfo;
  mppi::FullLfoParam<PanModifier> pan_lfo;
  double time = 0;
  float level = 0, pan = 0;
  std::atomic<bool> gains_changed{false};
  float sample_rate = 44100.0f;
  int delay = 0, maximum_delay = 0;
  float previous_level = 0, previous_pan = 0;
  int previous_delay = 0;
  float gains[4] = {}, running[4] = {}, steps[4] = {};
  double glide_rate = 0, glide_delay = 0;

 private:
  void take_previous();
};

// Both channels lie side by side, so one ring index serves left and right.
struct StereoFrame {
  float left, right;
};

class StereoTapDelay : public mppi::NotifiedInterface {
 public:
  void init(mppi::PluginInternal& plugin);
  void start();
  void set_sample_freq(float rate);
  void reset();
  void tick(int n);
  void update_tempo();
  // Algo passes its work buffers as the outputs and at most one control block per call.
  void process(float* out_left, float* out_right, const float* in_left, const float* in_right, int n);
  // Needs no action, since a TapUnit marks its own gains as changed before it notifies others.
  void notify(mppi::NotifierInterface*) override {}

  // All four share the one ring below. Their LFOs take the auxiliary indexes 122 to 133, three per
  // tap in the order time, level, pan.
  TapUnit taps[4];
  std::vector<StereoFrame> ring;
  int maximum_delay = 0, size = 0, mask = 0, write_position = 0;
  float sample_rate = 44100.0f;
  int block_position = 0;

 private:
  void size_ring();
  void clear();
};

}  // namespace dravelin
