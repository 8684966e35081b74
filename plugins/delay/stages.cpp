// The three stages of a delay line's repeats: filter (which also reads the ring), distortion, high shelf.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "plugins/delay/delay_dsp.h"

namespace dravelin {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Hands back a raw owning pointer. The stages either wrap it in a SharedPtr for the plug-in at
// once or pass it to an LFO block's init().
template <class P>
P* make_numbered(double value, std::int32_t group, int number) {
  auto* p = new P;
  p->init_numbered(value, group, number);
  return p;
}

// tanh(u) for u = -8..8 as cubic Hermite segments, coefficients in the absolute variable.
struct OverdriveTable {
  // Segment i covers i - 8 to i - 7, with its four coefficients ordered from the constant term up
  // to the cube.
  std::array<std::array<float, 4>, 16> c;
  OverdriveTable() {
    // The slopes are central differences over 2h = 2^-10, hence the factor 1024.
    const double h = std::ldexp(1.0, -11);
    for (int i = 0; i < 16; ++i) {
      const double g = i - 8;
      const double y0 = std::tanh(g), y1 = std::tanh(g + 1);
      const double d0 = (std::tanh(g + h) - std::tanh(g - h)) * 1024,
                   d1 = (std::tanh(g + 1 + h) - std::tanh(g + 1 - h)) * 1024;
      // In the local variable t = x - g the segment is y0 + d0 * t + e * t^2 + f * t^3, which
      // meets both end values and both end slopes.
      const double f = d0 + d1 - 2 * (y1 - y0);
      const double e = 3 * (y1 - y0) - (d1 + 2 * d0);
      // Multiplying out t = x - g moves the polynomial to x itself, so the lookup needs no
      // subtraction.
      c[static_cast<std::size_t>(i)] = {static_cast<float>(y0 - d0 * g + e * g * g - f * g * g * g),
                                        static_cast<float>(d0 + g * (3 * g * f - 2 * e)),
                                        static_cast<float>(e - 3 * g * f), static_cast<float>(f)};
    }
  }
};

// The table is built on the first call; DistortionStage::init() makes that call so that audio
// processing does not have to.
const OverdriveTable& overdriveTable() {
  static const OverdriveTable table;
  return table;
}

}  // namespace

// A modulation of 1 multiplies by 4 and -1 divides by 4, two octaves either way: 1000 becomes 4000
// or 250.
double OctaveModifierRule::modify(double b, double m) {
  return b * std::pow(4.0, m);
}

float overdrive_shape(float x) {
  static const float kLow = static_cast<float>(std::tanh(-8.0)), kHigh = static_cast<float>(std::tanh(8.0));
  // The two limits also keep the index below within 0..15: x = 8 would give 16. For x = -2.5 the
  // floor is -3 and the segment is 5, which covers -3 to -2.
  if (x <= -8.0f) return kLow;
  if (x >= 8.0f) return kHigh;
  const auto& c = overdriveTable().c[static_cast<std::size_t>(static_cast<int>(std::floor(x)) + 8)];
  return c[0] + x * (c[1] + x * (c[2] + x * c[3]));
}

// --- shelf ---

void ShelfStage::init(int line, mppi::PluginInternal& plugin) {
  // The raw pointers stay in use after the plug-in has been given its SharedPtr, so they are good
  // for as long as the parameters are kept alive there.
  cutoff_param = make_numbered<ParamDlyHsCutoff>(4000.0, 10, line);
  level_param = make_numbered<ParamDlyHsLvl>(1.0, 10, line);
  plugin.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(cutoff_param));
  plugin.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(level_param));
  cutoff_param->notified = this;
  level_param->notified = this;
  // The cutoff is held just under half the sample rate, for instance at 15680 for a rate of 32000.
  cutoff = static_cast<float>(std::min(cutoff_param->value(), 0.49 * sample_rate));
  level = static_cast<float>(level_param->value());
  design();
}

// Sets up a first-order filter from cutoff and level. At level 1 the numerator equals the
// denominator and the response is flat.
void ShelfStage::design() {
  filter.num0 = 1.0f;
  filter.num1 = level;
  filter.den0 = 1.0f;
  filter.den1 = 1.0f;
  filter.sample_rate = sample_rate;
  filter.cutoff = cutoff;
  filter.update();
}

void ShelfStage::start() {
  cutoff_param->assign_value(4000.0);
  level_param->assign_value(1.0);
  reset();
}

// Takes the parameters at once instead of at the next tick, and clears the filter's memory so that
// no earlier sound carries over. The flag is cleared because its changes are now included.
void ShelfStage::reset() {
  cutoff = static_cast<float>(std::min(cutoff_param->value(), 0.49 * sample_rate));
  level = static_cast<float>(level_param->value());
  design();
  filter.x1 = filter.y1 = 0.0f;
  dirty.store(false);
}

void ShelfStage::set_sample_freq(float rate) {
  sample_rate = rate;
  // This limits just the working copy; the parameter itself is read again by reset() or by a tick
  // after a change.
  cutoff = std::min(cutoff, 0.49f * rate);
  design();
}

void ShelfStage::tick() {
  // Reading and clearing the flag is one atomic step. A change that arrives during the redesign
  // raises it again and is picked up by the next tick.
  if (!dirty.exchange(false, std::memory_order_acq_rel)) return;
  cutoff = static_cast<float>(std::min(cutoff_param->value(), 0.49 * sample_rate));
  level = static_cast<float>(level_param->value());
  design();
}

void ShelfStage::process(float* buffer, int n) {
  // Near unity the shelf would hardly be heard, so the buffer is left as it is and the filter is
  // not run.
  if (level < 0.99f) filter.process(buffer, buffer, n);
}

// --- distortion ---

void DistortionStage::init(int line, mppi::PluginInternal& plugin) {
  type_param = make_numbered<ParamDlyDistType>(0.0, 8, line);
  plugin.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(type_param));
  level_lfo.init(make_numbered<ParamDlyDistLvl>(0.0, 8, line), plugin, 108, 108, 108);
  type_param->notified = this;
  level_lfo.notified = this;
  in_detector.set_time(0.05f);
  out_detector.set_time(0.05f);
  // Called for its side effect of building the table.
  overdriveTable();
  type = previous_type = static_cast<float>(type_param->value());
  level = previous_level = static_cast<float>(level_lfo.get_modulated());
  gain = 1.0f;
  recompute(true);
}

// Puts the parameters back to their defaults; the working values follow in reset(), which reads
// them.
void DistortionStage::start() {
  type_param->assign_value(0.0);
  level_lfo.start(0.0);
  reset();
}

// Previous and current values are made equal, so the first block after a reset has neither a
// crossfade nor a gain ramp.
void DistortionStage::reset() {
  in_detector.clear();
  out_detector.clear();
  level_lfo.reset();
  type = previous_type = static_cast<float>(type_param->value());
  level = previous_level = static_cast<float>(level_lfo.get_modulated());
  gain = previous_gain = 1.0f;
  recompute(true);
  dirty.store(false);
}

void DistortionStage::set_sample_freq(float rate) {
  level_lfo.set_sample_freq(rate);
  in_detector.set_sample_freq(rate);
  out_detector.set_sample_freq(rate);
}

void DistortionStage::tick() {
  // The previous values are copied even if nothing has changed. Otherwise process() would see the
  // last block's difference again and repeat its crossfade.
  previous_type = type;
  previous_level = level;
  previous_drive = drive;
  previous_fold_scale = fold_scale;
  // The LFO block notifies this stage, so it runs before the flag is read and its movement can
  // count in the same tick.
  level_lfo.tick(kControlBlock);
  if (!dirty.exchange(false, std::memory_order_acq_rel)) return;
  type = static_cast<float>(type_param->value());
  level = static_cast<float>(level_lfo.get_modulated());
  recompute(false);
}

// A reset takes the weights of the current type and level at once; a tick crossfades to them.
void DistortionStage::recompute(bool at_once) {
  // The drive doubles for each eighth of level: 0.25 at level 0, 1 at level 0.25 and 64 at level
  // 1.
  drive = std::exp2(8.0f * level - 2.0f);
  // The factor 16 / (2 pi) turns radians into a phase of 16 units a cycle, so the folding angle is
  // (4 * level + 0.25) * x radians.
  fold_scale = (4.0f * level + 0.25f) * 16.0f / static_cast<float>(2.0 * kPi);
  if (!at_once && type == previous_type && level == previous_level) return;
  // What was fading in last time is what has to fade out now.
  od_old = od_new;
  fold_old = fold_new;
  // A drive below 1 would also make the sound quieter, so the weight makes up for it. At level 0
  // the drive is 0.25 and the factor 4, and 4 * tanh(0.25 * x) is close to x for small x. The
  // folding weight works the same way.
  od_weight = (1.0f - type) * std::max(1.0f, 1.0f / drive);
  fold_weight = type * std::max(1.0f, 1.0f / (4.0f * level + 0.25f));
  if (at_once) {
    od_new = od_old = od_weight;
    fold_new = fold_old = fold_weight;
    od_new_step = od_old_step = fold_new_step = fold_old_step = 0.0f;
  } else {
    od_new = fold_new = 0.0f;
    od_new_step = od_weight / kControlBlock;
    fold_new_step = fold_weight / kControlBlock;
    od_old_step = od_old / kControlBlock;
    fold_old_step = fold_old / kControlBlock;
  }
  type_step = (type - previous_type) / kControlBlock;
}

// Shapes the buffer, then scales it so that its measured level matches that of the input, up to
// rms_limit. With input 0.2, output 0.5 and a limit above 0.2 the gain is 0.4.
void DistortionStage::process(float* buffer, int n) {
  previous_gain = gain;
  const float a = in_detector.process(buffer, n);
  float b = a;
  // With no distortion now or in the block before, the shaping is skipped and b stays equal to a,
  // so the gain is 1 unless the input exceeds rms_limit.
  if (level != 0.0f || previous_level != 0.0f) {
    // Both shapers run while the type moves or lies between its ends; at a settled end one is
    // enough, as the other's weight is 0.
    const bool both = type != previous_type || (type > 0.0f && type < 1.0f);
    const bool od = both || type == 0.0f, fold = both || type == 1.0f;
    if (level != previous_level) {
      for (int i = 0; i < n; ++i) {
        const float x = buffer[i];
        float y = 0.0f;
        if (od) {
          // Old and new drive are both evaluated and crossfaded. The fade steps are sized for a
          // full control block, and the weights are members, so they carry on over shorter calls.
          y += overdrive_shape(previous_drive * x) * od_old + overdrive_shape(drive * x) * od_new;
          od_old -= od_old_step;
          od_new += od_new_step;
        }
        if (fold) {
          y += mppi::lfo_sine(previous_fold_scale * x) * fold_old + mppi::lfo_sine(fold_scale * x) * fold_new;
          fold_old -= fold_old_step;
          fold_new += fold_new_step;
        }
        buffer[i] = y;
      }
    } else {
      for (int i = 0; i < n; ++i) {
        const float x = buffer[i];
        float y = 0.0f;
        if (od) y += overdrive_shape(drive * x) * od_weight;
        if (fold) y += mppi::lfo_sine(fold_scale * x) * fold_weight;
        buffer[i] = y;
      }
    }
    b = out_detector.process(buffer, n);
  }
  // An output level near zero gives gain 0 rather than a division by almost nothing.
  gain = std::fabs(b) < 1e-9f ? 0.0f : std::min(a, rms_limit) / b;
  // Between two non-zero gains the change is spread over the buffer: sample 0 gets the old gain,
  // and the next call starts from the new one. A change to or from 0 is made at once.
  if (gain != previous_gain && gain != 0.0f && previous_gain != 0.0f) {
    const float step = (gain - previous_gain) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) buffer[i] *= previous_gain + static_cast<float>(i) * step;
  } else if (gain == 0.0f) {
    std::memset(buffer, 0, sizeof(float) * static_cast<std::size_t>(n));
  } else if (gain != 1.0f) {
    for (int i = 0; i < n; ++i) buffer[i] *= gain;
  }
}

// --- filter ---

void FilterStage::init(int line, mppi::PluginInternal& plugin) {
  type_param = make_numbered<ParamDlyFiltType>(2.0, 4, line);
  plugin.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(type_param));
  cutoff_lfo.init(make_numbered<ParamDlyFiltCutoff>(1000.0, 2, line), plugin, 102, 102, 102);
  reso_lfo.init(make_numbered<ParamDlyFiltReso>(1.0, 2, line), plugin, 102, 102, 102);
  q_lfo.init(make_numbered<ParamDlyFiltQ>(1.0, 4, line), plugin, 104, 104, 104);
  type_param->notified = this;
  cutoff_lfo.notified = this;
  reso_lfo.notified = this;
  q_lfo.notified = this;
  // The design reads the type parameter and all three LFO blocks, so it comes after they are set
  // up.
  design();
}

void FilterStage::design() {
  // The type is stored as a continuous value and rounded to the nearest whole number here, so 1.6
  // selects 2.
  filter.type = static_cast<std::int32_t>(std::floor(type_param->value() + 0.5));
  filter.cutoff = static_cast<float>(std::min(cutoff_lfo.get_modulated(), 0.49 * filter.sample_rate));
  filter.gain = static_cast<float>(reso_lfo.get_modulated());
  filter.q = static_cast<float>(q_lfo.get_modulated());
  filter.update();
}

void FilterStage::start() {
  type_param->assign_value(2.0);
  cutoff_lfo.start(1000.0);
  reso_lfo.start(1.0);
  q_lfo.start(1.0);
  reset();
}

void FilterStage::reset() {
  design();
  filter.clear();
  dirty.store(false);
}

// filter.sample_rate has to be set before design(), which derives the cutoff limit from it.
void FilterStage::set_sample_freq(float rate) {
  cutoff_lfo.set_sample_freq(rate);
  reso_lfo.set_sample_freq(rate);
  q_lfo.set_sample_freq(rate);
  filter.sample_rate = rate;
  design();
}

void FilterStage::tempo_changed() {
  cutoff_lfo.recompute_period();
  reso_lfo.recompute_period();
  q_lfo.recompute_period();
}

void FilterStage::tick() {
  // The LFO blocks notify this stage, so they run before the flag is tested and a moved value can
  // reach the filter in the same tick.
  cutoff_lfo.tick(kControlBlock);
  reso_lfo.tick(kControlBlock);
  q_lfo.tick(kControlBlock);
  if (dirty.exchange(false, std::memory_order_acq_rel)) design();
}

// Type 2 with a gain between about 0.95 and 1.05 counts as no filter. The defaults, type 2 and
// gain 1, fall in this case.
bool FilterStage::bypassed() const {
  return filter.type == 2 && std::fabs(filter.gain - 1.0f) <= 0.05f;
}

// Source and destination must not overlap, because the bypassed case uses memcpy.
void FilterStage::plain_read(float* destination, const float* source, int n) {
  if (bypassed())
    std::memcpy(destination, source, sizeof(float) * static_cast<std::size_t>(n));
  else
    filter.process(destination, source, n);
}

// Reads the ring at a fractional speed. The position is computed from first and first_k for each
// sample, so rounding does not build up and a block can be read in several pieces.
void FilterStage::interpolating_read(float* destination, const float* ring, int n, int mask, double first,
                                     double speed, int first_k) {
  for (int i = 0; i < n; ++i) {
    const double p = first + static_cast<double>(first_k + i) * speed;
    const double whole = std::floor(p);
    // The mask wraps the index, which requires a power-of-two ring. With mask 7 and p = 7.25 the
    // result is 0.75 * ring[7] + 0.25 * ring[0].
    const auto j = static_cast<std::int64_t>(whole) & mask;
    const float a = ring[j], b = ring[(j + 1) & mask];
    destination[i] = a + (b - a) * static_cast<float>(p - whole);
  }
  if (!bypassed()) filter.process(destination, destination, n);
}

}  // namespace dravelin
