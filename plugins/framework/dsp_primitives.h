#pragma once
// Small signal-processing classes of the plug-ins: a parameter ramp, the LFO, a ring-buffer block splitter,
// first-order sections, an RMS detector and a two-pole filter. Single-precision samples; state is kept
// between blocks; nothing allocates or locks while running.
#include <cstdint>

namespace mppi {

class ParamRamp {
 public:
  void set_sample_freq(float fs);
  void set_target(float t);
  void tick(int n);
  bool is_running() const { return step != 0.0; }

  float ramp_time = 0.1f;
  float sample_rate = 44100.0f;
  float settled_value = 0.0f;
  float target = 0.0f;
  double current = 0.0;
  double step = 0.0;
};

class Lfo {
 public:
  Lfo();
  void tick(int n);
  void reset();
  void update();
  float get_value() const;

  std::int32_t type = 0;
  float amount = 1.0f;
  float sample_rate = 44100.0f;
  double period = 0.5;
  double phase = 0.0;
  double step = 0.0;
  float random_value = 0.0f;
  std::int32_t noise_counter = 0;
  float noise_gain = 0.0f;
  std::int32_t random_state = 1;
  float noise1 = 0.0f, noise2 = 0.0f;
  float noise_coef = 0.0f;

 private:
  void draw();
};

// The shared sine table's cubic at phase x (0 to 16 is one cycle).
float lfo_sine(double x);

class RingSegmenter {
 public:
  void set_one(int block, int position);
  void set_two(int block, int position1, int position2);
  void set_block(int block);
  void next();

  std::int32_t size = 0;
  std::int32_t positions[16] = {};
  std::int32_t remaining = 0;
  std::int32_t segment = 0;
  std::int32_t nbr_positions = 0;

 private:
  void limit();
};

class ShelfFilter {
 public:
  ShelfFilter();
  void update();
  void process(float* out, const float* in, int n);

  float b0 = 1, b1 = 0, a0 = 1, a1 = 0, x1 = 0, y1 = 0;
  float num0 = 1, num1 = 1, den0 = 1, den1 = 1;
  float sample_rate = 44100, cutoff = 1000, further = 0;
};

class OnePoleLp {
 public:
  OnePoleLp() { update(); }
  void set_sample_freq(float fs) {
    sample_rate = fs;
    update();
  }
  void set_time(float seconds) {
    time = seconds;
    update();
  }
  void update();

  float sample_rate = 44100.0f;
  float time = 0.03f;
  float b = 0, a1 = 0;
  double state1 = 0, state2 = 0;
};

class RmsDetector : public OnePoleLp {
 public:
  float process(const float* in, int n);
  void clear() { state1 = state2 = 0; }
};

class Biquad {
 public:
  Biquad();
  void update();
  void process(float* out, const float* in, int n);
  void clear();

  float b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  float x[2] = {}, y[2] = {};
  std::int32_t newer = 0;
  float B0 = 1, B1 = 2, B2 = 1, A0 = 1, A1 = 2, A2 = 1;
  float sample_rate = 44100, cutoff = 1000;
  std::int32_t type = 2;
  float gain = 1, q = 1;
};

int clear_buffer(float* buffer, int n);

}  // namespace mppi
