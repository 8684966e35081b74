/*
 * Filters the input through a direct low-pass and a bank of further bands, with a saturation curve
 * either on the direct path alone or on the whole sum. Audio is cut into pieces of at most kPiece
 * samples, and a control step runs each time that many have been counted. Parameter changes only
 * raise a flag; the next control step turns them into ramp targets, moves the ramps and redesigns
 * the filters that depend on them. The constructor fills the curve table that all instances share,
 * and init() must create the parameters before anything reads them.
 */
#include "plugins/filter/pomraddle_dsp.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/filter/biquad_lanes.h"

#include "plugins/framework/midi_mgr.h"

namespace sklenvoy {
namespace {

// The nearest integer, halves to the even neighbour, whatever the caller's rounding mode.
int nearest_even(float x) {
  // Floor rather than truncation keeps negative input right. 2.5 stays at 2 because 2 is even,
  // while 3.5 goes up to 4.
  float r = std::floor(x);
  const float d = x - r;
  if (d > 0.5f || (d == 0.5f && std::fmod(r, 2.0f) != 0.0f)) r += 1.0f;
  return static_cast<int>(r);
}

ShaperTable& table_storage() {
  static ShaperTable table;
  return table;
}
bool table_built = false;

// With the outer factor 2/pi this makes the curve's slope exactly 1 at zero, so quiet signals pass
// almost unchanged, while its limits are -1 and 1.
constexpr double kCurveScale = M_PI / 2.0;

// The highest frequency the direct low-pass is designed for: at and above half the rate its design would
// be unstable.
constexpr double kHighestDesign = 0.475;

}  // namespace

// Fits 64 cubics, one per unit interval from -32 to 32, each matching the curve's value and slope
// at both ends, so neighbours join without a kink.
void build_shaper_table(ShaperTable& table) {
  auto F = [](double x) { return (2.0 / M_PI) * std::atan(kCurveScale * x); };
  const double h = 1.0 / 2048.0;
  // A central difference: dividing by 2h, with h = 1/2048, is multiplying by 1024.
  auto D = [&](double x) { return (F(x + h) - F(x - h)) * 1024.0; };
  for (int k = -32; k < 32; ++k) {
    const double p0 = F(k), p1 = F(k + 1), m0 = D(k), m1 = D(k + 1), d = p1 - p0;
    // In t = y - k the cubic is p0 + m0 t + B t^2 + A t^3; at t = 1 it sums to p0 + d = p1.
    const double A = m0 + m1 - 2 * d, B = 3 * d - 2 * m0 - m1;
    float* c = table.c[k + 32];
    // The cubic is expanded into powers of y itself, so evaluation needs no subtraction of k. For
    // k = 0 the four reduce to A, B, m0 and p0.
    c[3] = static_cast<float>(A);
    c[2] = static_cast<float>(B - 3 * A * k);
    c[1] = static_cast<float>((3 * A * k - 2 * B) * k + m0);
    c[0] = static_cast<float>(((B - A * k) * k - m0) * k + p0);
  }
  // Beyond the table the curve is held at its end values, about -0.987 and 0.987.
  table.low = static_cast<float>(F(-32));
  table.high = static_cast<float>(F(32));
}

const ShaperTable& shaper_table() { return table_storage(); }

// Adding 31.5 and rounding picks segment floor(y) + 32: y = 0.3 gives 31.8, so index 32, the cubic
// from 0 to 1. A whole y is a tie that may pick the segment on either side, which is harmless
// because both meet there.
float shape(float y) {
  const ShaperTable& t = table_storage();
  if (y <= -32.0f) return t.low;
  if (y >= 32.0f) return t.high;
  // Just below 32 the sum rounds to 63.5 and would pick a 65th segment: the last one covers up to 32.
  const float* c = t.c[std::min(nearest_even(y + 31.5f), 63)];
  return ((c[3] * y + c[2]) * y + c[1]) * y + c[0];
}

// The exact curve that the table approximates, computed in double and narrowed at the end.
float atan_curve(float y) { return static_cast<float>((2.0 / M_PI) * std::atan(kCurveScale * y)); }

namespace {

// shape() for four samples. The segment index is the nearest integer to y + 31.5 with halves to the even
// neighbour, found without the rounding mode: truncation, then up by one past the half. The sum is held to
// the table first (as shape() holds the index; NaN goes to 0 and stays NaN through the polynomial).
__m128 shape4(__m128 y) {
  const ShaperTable& t = table_storage();
  // Operand order matters: _mm_max_ps returns its second operand when one is NaN, so NaN becomes 0
  // here and the index stays valid. At the upper limit of 63 the fraction is 0, so rounding can't
  // reach 64.
  const __m128 x =
      _mm_min_ps(_mm_max_ps(_mm_add_ps(y, _mm_set1_ps(31.5f)), _mm_setzero_ps()), _mm_set1_ps(63.0f));
  // The value is never negative here, so truncation equals floor.
  __m128i i = _mm_cvttps_epi32(x);
  const __m128 d = _mm_sub_ps(x, _mm_cvtepi32_ps(i));
  const __m128i odd = _mm_and_si128(i, _mm_set1_epi32(1));
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 up =
      _mm_or_ps(_mm_cmpgt_ps(d, half),
                _mm_and_ps(_mm_cmpeq_ps(d, half), _mm_castsi128_ps(_mm_cmpeq_epi32(odd, _mm_set1_epi32(1)))));
  i = _mm_sub_epi32(i, _mm_castps_si128(up));  // a true mask is -1
  alignas(16) std::int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index), i);
  __m128 c0 = _mm_loadu_ps(t.c[index[0]]), c1 = _mm_loadu_ps(t.c[index[1]]), c2 = _mm_loadu_ps(t.c[index[2]]),
         c3 = _mm_loadu_ps(t.c[index[3]]);
  // Each register was loaded with one sample's four coefficients; after the transpose each holds
  // one power's coefficient for all four samples.
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  __m128 v = _mm_add_ps(_mm_mul_ps(c3, y), c2);
  v = _mm_add_ps(_mm_mul_ps(v, y), c1);
  v = _mm_add_ps(_mm_mul_ps(v, y), c0);
  // The polynomial's result is meaningless outside the table, so those lanes are replaced by the
  // end values. NaN fails both comparisons and passes through.
  const __m128 low = _mm_cmple_ps(y, _mm_set1_ps(-32.0f)), high = _mm_cmpge_ps(y, _mm_set1_ps(32.0f));
  v = _mm_or_ps(_mm_andnot_ps(_mm_or_ps(low, high), v),
                _mm_or_ps(_mm_and_ps(low, _mm_set1_ps(t.low)), _mm_and_ps(high, _mm_set1_ps(t.high))));
  return v;
}

// Takes a where the mask is set and b elsewhere. The masks must be all ones or all zeros per lane,
// as comparisons give them.
__m128d select(__m128d mask, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// atan in double precision, two at a time: the argument reduced to |x| <= 0.66 through pi/2 - atan(1/x) and
// pi/4 + atan((x - 1)/(x + 1)), then a rational approximation good to about one unit in the last place.
[[gnu::always_inline]] inline __m128d atan2d(__m128d x) {
  const __m128d sign_bit = _mm_set1_pd(-0.0);
  // atan is odd, so the work is done on the magnitude and the sign bit is put back at the end,
  // which also keeps negative zero.
  const __m128d sign = _mm_and_pd(x, sign_bit), a = _mm_andnot_pd(sign_bit, x);
  const __m128d one = _mm_set1_pd(1.0);
  // This bound is 1 + sqrt(2), the tangent of 3 pi/8. At it, 1/x and (x - 1)/(x + 1) are both
  // about 0.414, well inside the reduced range.
  const __m128d big = _mm_cmpgt_pd(a, _mm_set1_pd(2.41421356237309504880));
  const __m128d mid = _mm_andnot_pd(big, _mm_cmpgt_pd(a, _mm_set1_pd(0.66)));
  // Choosing numerator and denominator first lets one division serve all three ranges. For x = 3
  // it gives -1/3, for x = 1 it gives 0, and for x = 0.5 it gives 0.5 itself.
  const __m128d numerator = select(big, _mm_set1_pd(-1.0), select(mid, _mm_sub_pd(a, one), a));
  const __m128d denominator = select(big, a, select(mid, _mm_add_pd(a, one), one));
  const __m128d r = _mm_div_pd(numerator, denominator);
  // The part of pi/2 that a double can't hold; half of it belongs to pi/4. It is added to the
  // small term before the large base, where it would be rounded away.
  constexpr double kMoreBits = 6.123233995736765886130e-17;
  const __m128d base =
      select(big, _mm_set1_pd(M_PI / 2), select(mid, _mm_set1_pd(M_PI / 4), _mm_setzero_pd()));
  const __m128d more =
      select(big, _mm_set1_pd(kMoreBits), select(mid, _mm_set1_pd(0.5 * kMoreBits), _mm_setzero_pd()));
  const __m128d z = _mm_mul_pd(r, r);
  auto horner = [&](__m128d h, double c) { return _mm_add_pd(_mm_mul_pd(h, z), _mm_set1_pd(c)); };
  __m128d p = _mm_set1_pd(-8.750608600031904122785e-1);
  p = horner(p, -1.615753718733365076637e1);
  p = horner(p, -7.500855792314704667340e1);
  p = horner(p, -1.228866684490136173410e2);
  p = horner(p, -6.485021904942025371773e1);
  // The leading coefficient of q is 1, so its evaluation starts with a plain addition.
  __m128d q = _mm_add_pd(z, _mm_set1_pd(2.485846490142306297962e1));
  q = horner(q, 1.650270098316988542046e2);
  q = horner(q, 4.328810604912902668951e2);
  q = horner(q, 4.853903996359136964868e2);
  q = horner(q, 1.945506571482613964425e2);
  // The result has the form r + r z p(z)/q(z), so for small arguments the correction vanishes and
  // r itself remains.
  __m128d v = _mm_div_pd(_mm_mul_pd(z, p), q);
  v = _mm_add_pd(_mm_mul_pd(r, v), r);
  v = _mm_add_pd(base, _mm_add_pd(v, more));
  return _mm_or_pd(v, sign);
}

// Widens two samples at a time to double; the movehl brings the upper pair down, and the movelh
// joins the two narrowed halves in order.
__m128 atan4(__m128 y) {
  const __m128d scale = _mm_set1_pd(kCurveScale), out_scale = _mm_set1_pd(2.0 / M_PI);
  const __m128d low = _mm_mul_pd(out_scale, atan2d(_mm_mul_pd(scale, _mm_cvtps_pd(y))));
  const __m128d high = _mm_mul_pd(out_scale, atan2d(_mm_mul_pd(scale, _mm_cvtps_pd(_mm_movehl_ps(y, y)))));
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// Every sample goes through the same four-lane code, the last few too, so that how a host cuts its blocks
// never changes a value.
template <typename Curve>
void curve_block(float* out, const float* in, float gain, int n, Curve curve) {
  const __m128 g = _mm_set1_ps(gain);
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, curve(_mm_mul_ps(_mm_loadu_ps(in + i), g)));
  if (i == n) return;
  // For n = 10 two full groups leave 2 samples. The spare lanes are zero and only the 2 results
  // are copied back, so nothing beyond n is read or written.
  alignas(16) float rest[4] = {};
  std::memcpy(rest, in + i, sizeof(float) * static_cast<std::size_t>(n - i));
  _mm_store_ps(rest, curve(_mm_mul_ps(_mm_load_ps(rest), g)));
  std::memcpy(out + i, rest, sizeof(float) * static_cast<std::size_t>(n - i));
}

}  // namespace

void shape_block(float* out, const float* in, float gain, int n) {
  curve_block(out, in, gain, n, [](__m128 y) { return shape4(y); });
}

void atan_block(float* out, const float* in, float gain, int n) {
  curve_block(out, in, gain, n, [](__m128 y) { return atan4(y); });
}

PomraddleDsp::PomraddleDsp() {
  // These rates are placeholders until set_sample_freq() supplies the real one.
  for (mppi::ParamRamp* r : {&cutoff_ramp, &resonance_ramp, &spacing_ramp, &gain_ramp}) {
    r->ramp_time = 0.1f;
    r->sample_rate = 44100.0f;
  }
  if (!table_built) {
    build_shaper_table(table_storage());
    table_built = true;
  }
}

// The host is owned here and goes with the processor.
PomraddleDsp::~PomraddleDsp() { delete host; }

int PomraddleDsp::init() {
  if (host) host->notify_init();
  // The raw members are shortcuts for the audio code, while the shared pointers carry ownership
  // into add_param(). The order of adding fixes the parameter indices that start() and stored
  // programs rely on.
  cutoff = new ParamCutFreq;
  basic::SharedPtr<mppi::NormalizedParamInterface> p0(cutoff);
  resonance = new ParamReso;
  basic::SharedPtr<mppi::NormalizedParamInterface> p1(resonance);
  band_count = new ParamNbrBand;
  basic::SharedPtr<mppi::NormalizedParamInterface> p2(band_count);
  gain = new ParamDistoGain;
  basic::SharedPtr<mppi::NormalizedParamInterface> p3(gain);
  routing = new ParamDistoRouting;
  basic::SharedPtr<mppi::NormalizedParamInterface> p4(routing);
  spacing = new ParamHarmFactor;
  basic::SharedPtr<mppi::NormalizedParamInterface> p5(spacing);
  cutoff->init(1000.0, 2);
  resonance->init(1.0, 2);
  band_count->init(1.0, 2);
  gain->init(1.0, 2);
  routing->init(1.0, 2);
  spacing->init(2.0, 2);
  for (auto* p : {&p0, &p1, &p2, &p3, &p4, &p5}) {
    add_param(*p);
    (*p)->notified = this;
  }
  direct_filters[0].type = direct_filters[1].type = 0;
  bank.init(*this);
  // Without a host or a MIDI manager the bindings are skipped and initialisation goes on.
  if (mppi::MidiMgr* midi = host ? host->get_midi_mgr() : nullptr) {
    midi->set_key_path(get_info_str("plugin_name"));
    midi->reset_map();
    for (int i = 0; i < get_lfo_count(); ++i) midi->bind_param(8 + i, 99, 8 + i);
  }
  return load_initial_settings();
}

// Returns to the defaults, listed in the order init() adds the parameters, and takes them up at
// once instead of ramping.
void PomraddleDsp::start() {
  static constexpr double kDefaults[6] = {1000.0, 1.0, 1.0, 1.0, 1.0, 2.0};
  for (int i = 0; i < 6; ++i) assign_param(*get_param(i), kDefaults[i]);
  params_changed = true;
  bank.reset_params();
  update_host_info();
}

double PomraddleDsp::get_info_num(const char* key) {
  if (!key) return 0.0;
  if (std::strcmp(key, "can_mono") == 0) return 1.0;
  if (std::strcmp(key, "plugin_version") == 0) return 1.4;
  return 0.0;
}

std::string PomraddleDsp::get_info_str(const char* key) {
  if (!key) return {};
  if (std::strcmp(key, "plugin_name") == 0) return "Sklenvoy";
  if (std::strcmp(key, "manufacturer") == 0) return "Quor Belle";
  if (std::strcmp(key, "plugin_category") == 0) return "effect";
  return {};
}

// Only raises a flag, so any number of changes between two control steps costs one update.
void PomraddleDsp::notify(mppi::NotifierInterface*) { params_changed = true; }

void PomraddleDsp::set_sample_freq(float rate) {
  sample_rate = rate;
  bank.set_sample_freq(rate);
  direct_filters[0].sample_rate = direct_filters[1].sample_rate = rate;
  for (mppi::ParamRamp* r : {&cutoff_ramp, &resonance_ramp, &spacing_ramp, &gain_ramp}) r->set_sample_freq(rate);
}

// The cutoff is held to 0.475 of the rate: at 44100 Hz, 22000 becomes 20947.5. Only the left
// filter is designed; the right takes a copy, so both channels share one response.
void PomraddleDsp::design_direct() {
  mppi::Biquad& left = direct_filters[0];
  const double highest = kHighestDesign * static_cast<double>(left.sample_rate);
  left.cutoff = static_cast<float>(std::min(cutoff_ramp.current, highest));
  left.gain = static_cast<float>(resonance_ramp.current);
  left.update();
  copy_design(direct_filters[1], left);
}

// Bands sit at whole multiples of spacing times cutoff, with a Q that grows by 1 per band. A
// cutoff of 1000 and a spacing of 2 give 2000, 4000 and 6000 Hz with Q 1, 2 and 3.
void PomraddleDsp::set_band_layout(int active, int full, int target) {
  bank.set_nbr_active(active);
  bank.set_nbr_full(full);
  bank.set_nbr_target(target);
  const double step = spacing_ramp.current * cutoff_ramp.current;
  for (int i = 0; i < active; ++i) {
    bank.set_band_freq(static_cast<float>((i + 1) * step), i);
    bank.set_band_q(static_cast<float>(i + 1), i);
  }
}

void PomraddleDsp::update_host_info() {
  params_changed = false;
  // Setting the current and settled values to the target, with no step, leaves the ramp nothing to
  // run.
  auto jump = [](mppi::ParamRamp& r, double v) {
    r.set_target(static_cast<float>(v));
    r.current = r.settled_value = r.target;
    r.step = 0.0;
  };
  jump(cutoff_ramp, cutoff->value());
  jump(resonance_ramp, resonance->value());
  jump(spacing_ramp, spacing->value());
  jump(gain_ramp, gain->value());
  design_direct();
  previous_band_count = current_band_count = static_cast<int>(band_count->value());
  // The direct low-pass counts as the first band, so a band count of 1 asks the bank for none.
  const int want = static_cast<int>(band_count->value() - 1.0);
  // The number of bands that fit below 0.475 of the rate: at 44100 Hz with a step of 2000 Hz,
  // 20947.5 / 2000 gives 10.
  const int reach = static_cast<int>(0.475 * sample_rate / (cutoff->value() * spacing->value()));
  const int n = std::max(0, std::min(want, reach));
  set_band_layout(n, n, n);
  bank.reset();
}

// Uses the ramps' current values, not their targets, so the limit follows where the bands are now.
void PomraddleDsp::update_bands() {
  const int want = static_cast<int>(band_count->value() - 1.0);
  const int reach =
      std::max(0, static_cast<int>(0.475 * sample_rate / (spacing_ramp.current * cutoff_ramp.current)));
  // Bands no longer wanted stay active and new ones don't count as full yet. From 3 active and
  // full, wanting 5 gives active 5, full 3, target 5; wanting 1 gives active 3, full 1, target 1,
  // provided all are in reach.
  const int active = std::min(reach, std::max(want, bank.get_nbr_active()));
  const int full = std::min(reach, std::min(want, bank.get_nbr_full()));
  set_band_layout(active, full, std::min(want, reach));
}

void PomraddleDsp::set_all_params(const mppi::ProgramSlot& program) {
  for (int i = 0; i < kNbrParams; ++i) {
    const float v = program.get_value(i);
    mppi::NormalizedParamInterface* p = get_param(i);
    // An unchanged value is skipped, so it causes no notification. For the rest, the listener is
    // told only after the parameter has updated itself.
    if (p->norm() == v) continue;
    p->set_raw(p->to_value(v), v);
    p->pre_update();
    p->update();
    if (p->notified) p->notified->notify(p);
  }
}

void PomraddleDsp::get_all_params(mppi::ProgramSlot& program) {
  program.resize_values(kNbrParams);
  for (int i = 0; i < kNbrParams; ++i) program.set_value(i, get_param(i)->norm());
}

void PomraddleDsp::set_direct_target(double t) {
  direct_gain_target = t;
  // The factor is 1/640 and the step is added once per sample, so a change takes 640 samples
  // whatever its size.
  direct_gain_step = (t - direct_gain) * 0.0015625;
}

void PomraddleDsp::jump_direct() {
  direct_gain = direct_gain_target;
  direct_gain_step = 0.0;
}

// Without a host both right channels count as unconnected and the processing is mono.
void PomraddleDsp::refresh_connections() {
  right_in = host && host->is_input_connected(0, 1);
  right_out = host && host->is_output_connected(0, 1);
  bank.set_stereo(right_out);
}

void PomraddleDsp::control_step() {
  refresh_connections();
  if (params_changed) {
    cutoff_ramp.set_target(static_cast<float>(cutoff->value()));
    resonance_ramp.set_target(static_cast<float>(resonance->value()));
    spacing_ramp.set_target(static_cast<float>(spacing->value()));
    gain_ramp.set_target(static_cast<float>(gain->value()));
    params_changed = false;
  }
  // Read before the tick: a ramp that finishes in this step still has its final value designed
  // into the filters.
  const bool cutoff_ran = cutoff_ramp.is_running(), resonance_ran = resonance_ramp.is_running(),
             spacing_ran = spacing_ramp.is_running();
  for (mppi::ParamRamp* r : {&cutoff_ramp, &resonance_ramp, &spacing_ramp, &gain_ramp}) r->tick(kPiece);
  previous_band_count = current_band_count;
  current_band_count = static_cast<int>(band_count->value());
  if (cutoff_ran || resonance_ran) design_direct();
  if (spacing_ran || cutoff_ran || current_band_count != previous_band_count) update_bands();
  bank.update(kPiece);
  // Once the gain has passed its target, the remaining distance and the step have opposite signs.
  // With target 1, gain 1.0004 and a positive step the product is negative, so the gain snaps to
  // 1.
  if ((direct_gain_target - direct_gain) * direct_gain_step < 0) {
    direct_gain = direct_gain_target;
    direct_gain_step = 0.0;
  }
}

void PomraddleDsp::mix_direct_mono(float* destination, const float* source, int n) {
  double g = direct_gain;
  // With no active band the destination is overwritten, so whatever it held before can't leak into
  // the output.
  const bool add = bank.get_nbr_active() > 0;
  // Decided once per call, so the gain may run slightly past its target; the next control step
  // corrects that.
  const bool ramp = direct_gain != direct_gain_target;
  for (int i = 0; i < n; ++i) {
    const float v = static_cast<float>(g * source[i]);
    destination[i] = add ? destination[i] + v : v;
    if (ramp) g += direct_gain_step;
  }
  direct_gain = g;
}

void PomraddleDsp::mix_direct_stereo(float* const* destination, float* const* source, int n) {
  double g = direct_gain;
  const bool add = bank.get_nbr_active() > 0;
  const bool ramp = direct_gain != direct_gain_target;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < 2; ++j) {
      const float v = static_cast<float>(g * source[j][i]);
      destination[j][i] = add ? destination[j][i] + v : v;
    }
    // The gain moves after both channels have used it, so left and right stay equally loud during
    // a ramp.
    if (ramp) g += direct_gain_step;
  }
  direct_gain = g;
}

// Leaves its result in the direct buffers; a null right input filters the left channel alone.
void PomraddleDsp::filter_direct(const float* in0, const float* in1, int n) {
  mppi::Biquad* filters[2] = {&direct_filters[0], &direct_filters[1]};
  const float* inputs[2] = {in0, in1};
  float* outputs[2] = {direct[0], direct[1]};
  process_biquads(filters, inputs, outputs, in1 ? 2 : 1, n);
}

// Returns true when both results are filled separately, and false when only the first one counts
// and the caller must use it for both sides.
bool PomraddleDsp::render_piece(float* const* results, const float* in0, const float* in1, int n, bool exact_post) {
  const float g = static_cast<float>(gain_ramp.current);
  float* direct_pair[2] = {direct[0], direct[1]};
  float* mix_pair[2] = {mix[0], mix[1]};
  const float* in_pair[2] = {in0, in1};
  // Below 0.5 the curve shapes only the direct path and the bands are added undistorted; otherwise
  // it shapes the sum of both.
  const bool pre = routing->value() < 0.5;
  if (pre) {
    if (!right_in) {
      // The direct path reads its input before the bank writes to the results, so it is unaffected
      // if the two share memory.
      filter_direct(in0, nullptr, n);
      shape_block(direct[0], direct[0], g, n);
      bank.process(results, in_pair, n);
      mix_direct_mono(results[0], direct[0], n);
      return false;
    }
    if (right_out) {
      filter_direct(in0, in1, n);
      for (int j = 0; j < 2; ++j) atan_block(direct[j], direct[j], g, n);
      bank.process(results, in_pair, n);
      mix_direct_stereo(results, direct_pair, n);
      return true;
    }
    // Two inputs with one output are averaged, so identical channels keep their level: 0.8 and 0.8
    // give 0.8.
    for (int i = 0; i < n; ++i) mono[i] = (in0[i] + in1[i]) * 0.5f;
    const float* mono_in[2] = {mono, nullptr};
    filter_direct(mono, nullptr, n);
    shape_block(direct[0], direct[0], g, n);
    bank.process(results, mono_in, n);
    mix_direct_mono(results[0], direct[0], n);
    return false;
  }
  // This choice covers single-channel results only; the two-channel branch takes the exact curve
  // either way.
  auto post_curve = exact_post ? atan_block : shape_block;
  if (!right_in) {
    bank.process(mix_pair, in_pair, n);
    filter_direct(in0, nullptr, n);
    mix_direct_mono(mix[0], direct[0], n);
    post_curve(results[0], mix[0], g, n);
    return false;
  }
  if (right_out) {
    bank.process(mix_pair, in_pair, n);
    filter_direct(in0, in1, n);
    mix_direct_stereo(mix_pair, direct_pair, n);
    for (int j = 0; j < 2; ++j) atan_block(results[j], mix[j], g, n);
    return true;
  }
  for (int i = 0; i < n; ++i) mono[i] = (in0[i] + in1[i]) * 0.5f;
  const float* mono_in[2] = {mono, nullptr};
  bank.process(mix_pair, mono_in, n);
  filter_direct(mono, nullptr, n);
  mix_direct_mono(mix[0], direct[0], n);
  post_curve(results[0], mix[0], g, n);
  return false;
}

bool PomraddleDsp::process_replacing(float** outputs, float** inputs, int frames, int flags) {
  refresh_connections();
  for (int offset = 0; offset < frames;) {
    const int n = std::min(frames - offset, kPiece);
    // The counter carries over between calls, so control steps keep their spacing however the host
    // cuts its blocks. It starts below kPiece and grows by at most kPiece, so one subtraction is
    // enough.
    control_counter += n;
    if (control_counter >= kPiece) {
      control_step();
      control_counter -= kPiece;
    }
    // Taken after the control step, which may have changed whether the right output is connected.
    float* out[2] = {outputs[0] + offset, right_out ? outputs[1] + offset : nullptr};
    // Without a right output, anything rendered for that side lands in a scratch buffer.
    float* results[2] = {out[0], out[1] ? out[1] : accumulated[1]};
    const bool both = render_piece(results, inputs[0] + offset, inputs[1] + offset, n, false);
    if (!both && right_out) std::memcpy(out[1], out[0], sizeof(float) * static_cast<std::size_t>(n));
    offset += n;
  }
  return flags != 0;
}

bool PomraddleDsp::process(float** outputs, float** inputs, int frames, int flags) {
  refresh_connections();
  for (int offset = 0; offset < frames;) {
    const int n = std::min(frames - offset, kPiece);
    control_counter += n;
    if (control_counter >= kPiece) {
      control_step();
      control_counter -= kPiece;
    }
    // This variant adds to what the outputs already hold, so the piece is rendered into separate
    // buffers first.
    float* results[2] = {accumulated[0], accumulated[1]};
    const bool both = render_piece(results, inputs[0] + offset, inputs[1] + offset, n, true);
    for (int i = 0; i < n; ++i) outputs[0][offset + i] += accumulated[0][i];
    if (right_out) {
      // A single-channel result is added to both outputs.
      const float* right = both ? accumulated[1] : accumulated[0];
      for (int i = 0; i < n; ++i) outputs[1][offset + i] += right[i];
    }
    offset += n;
  }
  return flags != 0;
}

}  // namespace sklenvoy
