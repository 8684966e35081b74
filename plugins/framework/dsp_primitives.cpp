/*
 * Provides sample-rate building blocks: parameter ramps, a low frequency oscillator, the splitting
 * of blocks at ring buffer ends, and first and second order recursive filters. Each object carries
 * its state from one block to the next, so blocks must be passed in signal order. The update
 * methods derive steps and coefficients from the settings, and these stay in force until the next
 * update.
 */
#include "plugins/framework/dsp_primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace mppi {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One sine cycle spans 16 units, with one cubic per unit that matches value and slope at both
// ends, hence 17 nodes. The slopes are central differences over 1/1024 of a unit. Each cubic is
// expanded around zero rather than its own start, so lfo_sine inserts the position within the
// cycle directly.
struct SineTable {
  std::array<std::array<float, 4>, 16> c;
  SineTable() {
    double y[17], d[17];
    for (int k = 0; k <= 16; ++k) {
      y[k] = std::sin(k * kPi / 8);
      d[k] = (std::sin((k + std::ldexp(1.0, -11)) * kPi / 8) - std::sin((k - std::ldexp(1.0, -11)) * kPi / 8)) * 1024;
    }
    for (int i = 0; i < 16; ++i) {
      const double g = i, e = d[i];
      const double f = d[i] + d[i + 1] - 2 * (y[i + 1] - y[i]);
      const double h = 3 * (y[i + 1] - y[i]) - (d[i + 1] + 2 * d[i]);
      c[i] = {static_cast<float>(y[i] - e * g + h * g * g - f * g * g * g),
              static_cast<float>(e + g * (3 * g * f - 2 * h)), static_cast<float>(h - 3 * g * f),
              static_cast<float>(f)};
    }
  }
};

const SineTable& sineTable() {
  static const SineTable table;
  return table;
}

}  // namespace

void ParamRamp::set_sample_freq(float fs) {
  // Keeps the remaining ramp time: going from 48000 to 96000 Hz halves the step per sample.
  step = step * sample_rate / fs;
  sample_rate = fs;
}

void ParamRamp::set_target(float t) {
  if (ramp_time == 0.0f) {
    settled_value = target = t;
    current = t;
    step = 0;
    return;
  }
  target = t;
  // settled_value stays at the ramp's starting point until tick arrives at the target. At 48000 Hz
  // and a ramp time of 0.01, moving from 0 to 1 takes 480 steps of 1/480.
  settled_value = static_cast<float>(current);
  step = (t - current) / (static_cast<double>(sample_rate) * ramp_time);
}

void ParamRamp::tick(int n) {
  if (step == 0.0) return;
  current += n * step;
  // The product is non-negative once the target is reached or passed, whether rising or falling.
  // With step 0.3 towards 1, four samples from 0 give 1.2, which is pulled back to 1.
  if ((current - target) * step >= 0) {
    settled_value = target;
    current = target;
    step = 0;
  }
}

float lfo_sine(double x) {
  const double whole = std::floor(x / 16) * 16;
  const double local = x - whole;
  const int seg = static_cast<int>(std::floor(local)) & 15;
  const auto& c = sineTable().c[static_cast<std::size_t>(seg)];
  return static_cast<float>(c[0] + c[1] * local + c[2] * local * local + c[3] * local * local * local);
}

Lfo::Lfo() {
  // Builds the shared table now instead of at the first lookup.
  sineTable();
  update();
}

void Lfo::update() {
  step = 16.0 / (sample_rate * period);
  if (type == 8 || type == 9) {
    // Noise is drawn once per 256 samples, so its filter is designed for that rate: 187.5 Hz at
    // 48000. The corner is capped below half of it, and noise_gain grows as the corner falls to
    // make up for the level lost. Other types skip this, so switching to 8 or 9 needs an update.
    const double r = sample_rate / 256.0;
    const double fc = std::min(r * 0.4375, 1.0 / period);
    const double d = 2 - std::cos(2 * kPi * fc / r);
    noise_coef = static_cast<float>(std::sqrt(d * d - 1) + 1 - d);
    noise_gain = static_cast<float>(std::sqrt(r / (2 * fc)));
  }
}

// random_state is left alone, so the random sequence continues rather than repeating.
void Lfo::reset() {
  phase = 0;
  random_value = 0;
  noise_counter = 0;
  noise1 = noise2 = 0;
  update();
}

void Lfo::draw() {
  const std::uint32_t s = static_cast<std::uint32_t>(random_state);
  // A linear congruential step in wrapping unsigned arithmetic, masked to 31 bits; state 0 is
  // followed by 12345. The next line maps the state to -1 up to just below 1.
  random_state = static_cast<std::int32_t>((12345u - 1043968403u * s) & 0x7FFFFFFFu);
  random_value = static_cast<float>((random_state - 1073741824.0) * std::ldexp(1.0, -30));
  noise1 += (random_value * noise_gain - noise1) * noise_coef;
  noise2 += (noise1 - noise2) * noise_coef;
}

void Lfo::tick(int n) {
  if (type == 7) {
    phase += n * step;
    if (phase >= 16) {
      phase = std::fmod(phase, 16.0);
      draw();
    }
  } else if (type == 8 || type == 9) {
    noise_counter += n;
    // Leftover samples carry over: a tick of 600 from zero draws twice and keeps 88.
    while (noise_counter >= 256) {
      noise_counter -= 256;
      draw();
    }
  } else {
    phase = std::fmod(phase + n * step, 16.0);
  }
}

float Lfo::get_value() const {
  const double x = phase;
  switch (type) {
    case 0: return lfo_sine(x);
    case 1: return static_cast<float>(std::fabs(x / 4 - 2) - 1);
    case 2: return x < 8 ? 1.0f : -1.0f;
    case 3: return static_cast<float>(x / 8 - 1);
    // Half a sine cycle, climbing from -1 at phase 0 through 0 at 8 towards 1 at 16, then jumping
    // back. Type 6 is the same curve falling.
    case 4: return lfo_sine(std::fmod(x / 2 + 12, 16.0));
    case 5: return static_cast<float>(1 - x / 8);
    case 6: return lfo_sine(std::fmod(x / 2 + 4, 16.0));
    case 7: return random_value;
    case 8: return noise1;
    case 9: return noise2;
    default: return 0.0f;
  }
}

// Cuts the segment so that no position runs past the end of the ring. Positions must lie below
// size, or the segment would become 0 and next could not advance.
void RingSegmenter::limit() {
  for (int i = 0; i < nbr_positions; ++i) segment = std::min(segment, size - positions[i]);
}

void RingSegmenter::set_one(int block, int position) {
  positions[0] = position;
  nbr_positions = 1;
  remaining = segment = block;
  limit();
}

void RingSegmenter::set_two(int block, int position1, int position2) {
  positions[0] = position1;
  positions[1] = position2;
  nbr_positions = 2;
  remaining = segment = block;
  limit();
}

void RingSegmenter::set_block(int block) {
  remaining = segment = block;
  limit();
}

// With size 100, position 90 and a block of 32, the first segment is 10 and the second, from
// position 0, is 22. The test for equality suffices because limit stops a segment exactly at the
// end.
void RingSegmenter::next() {
  remaining -= segment;
  for (int i = 0; i < nbr_positions; ++i) {
    positions[i] += segment;
    if (positions[i] == size) positions[i] = 0;
  }
  segment = remaining;
  limit();
}

ShelfFilter::ShelfFilter() {
  num1 = 0;
  further = 0;
  update();
}

void ShelfFilter::update() {
  // Bilinear transform, with k placing the analog corner exactly at cutoff, which must lie between
  // 0 and half the sample rate.
  const double k = 1.0 / std::tan(kPi * cutoff / sample_rate);
  const double d = den1 * k + den0;
  b0 = static_cast<float>((num1 * k + num0) / d);
  b1 = static_cast<float>((num0 - num1 * k) / d);
  a1 = static_cast<float>((den0 - den1 * k) / d);
}

void ShelfFilter::process(float* out, const float* in, int n) {
  for (int i = 0; i < n; ++i) {
    const float xv = in[i];
    // The tiny constant keeps the feedback from decaying into slow denormal numbers.
    const float yv = b0 * xv + b1 * x1 - a1 * y1 + 1e-20f;
    x1 = xv;
    y1 = yv;
    out[i] = yv;
  }
}

void OnePoleLp::update() {
  // The corner frequency is 1 / time, so 0.01 s gives 100 Hz.
  const double k = 1.0 / std::tan(kPi / (static_cast<double>(sample_rate) * time));
  b = static_cast<float>(1.0 / (k + 1));
  a1 = static_cast<float>(b * (1 - k));
}

float RmsDetector::process(const float* in, int n) {
  // The loop runs on states divided by b, which saves a multiplication per sample. They are stored
  // multiplied back, so the level stays continuous when b changes between blocks.
  double u = state1 / b, w = state2 / b;
  for (int i = 0; i < n; ++i) {
    const double v = static_cast<double>(in[i]) * in[i];
    w = v + u - a1 * w;
    u = v;
  }
  state1 = b * u;
  state2 = b * w;
  return static_cast<float>(std::sqrt(std::max(state2, 0.0)));
}

Biquad::Biquad() { update(); }

void Biquad::update() {
  // Analog prototypes for low pass, high pass, peak and band pass. In all four the response at
  // cutoff has magnitude gain.
  switch (type) {
    case 0: B0 = 1, B1 = 0, B2 = 0, A1 = 1 / gain; break;
    case 1: B0 = 0, B1 = 0, B2 = 1, A1 = 1 / gain; break;
    case 2: B0 = 1, B1 = gain / q, B2 = 1, A1 = 1 / q; break;
    case 3: B0 = 0, B1 = gain / q, B2 = 0, A1 = 1 / q; break;
    default: break;
  }
  A0 = 1;
  A2 = 1;
  const double k = 1.0 / std::tan(kPi * cutoff / sample_rate), k2 = k * k;
  const double d = A2 * k2 + A1 * k + A0;
  b0 = static_cast<float>((B2 * k2 + B1 * k + B0) / d);
  b1 = static_cast<float>(2 * (B0 - B2 * k2) / d);
  b2 = static_cast<float>((B2 * k2 - B1 * k + B0) / d);
  a1 = static_cast<float>(2 * (A0 - A2 * k2) / d);
  a2 = static_cast<float>((A2 * k2 - A1 * k + A0) / d);
}

void Biquad::process(float* out, const float* in, int n) {
  // x[newer] and y[newer] are the last sample, the other slot the one before.
  auto one = [this](float xv, float offset) {
    const int older = 1 - newer;
    const float yv = b0 * xv + b1 * x[newer] + b2 * x[older] - a1 * y[newer] - a2 * y[older] + offset;
    x[older] = xv;
    y[older] = yv;
    newer = older;
    return yv;
  };
  int i = 0;
  // Each call of one flips newer, so a single sample here lets the pairs start with newer at 0.
  // Five samples entered at 1 run as one single and two pairs.
  if (newer == 1 && n > 0) out[i] = one(in[i], 0), ++i;
  for (; i + 1 < n; i += 2) {
    out[i] = one(in[i], 1e-20f);
    out[i + 1] = one(in[i + 1], 0);
  }
  if (i < n) out[i] = one(in[i], 0);
}

void Biquad::clear() {
  x[0] = x[1] = y[0] = y[1] = 0;
  newer = 0;
}

int clear_buffer(float* buffer, int n) {
  if (n > 0) std::memset(buffer, 0, sizeof(float) * static_cast<std::size_t>(n));
  return 0;
}

}  // namespace mppi
