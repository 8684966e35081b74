/*
 * Turns normalized values into plain values, names and texts, and lays modulation over them.
 * update_mod reads the linked source, shapes it with response_curve and stores the result; update
 * then lets a parameter recompute its modulated value, and the listener is told last. The LFO
 * parameters build on this with their own scales and name suffixes. init and set_nbr_voices may
 * replace the storage of the modulation values, so neither may overlap with a read.
 */
#include "plugins/framework/params.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace mppi {
namespace {

std::atomic<std::int32_t> nextModId{0};

constexpr const char* kWaveformNames[] = {"Sine",      "Triangle", "Square",      "Ramp Up",  "Cos Up",
                                          "Ramp Down", "Cos Down", "Random",      "Brown Noise", "Red Noise"};
constexpr int kWaveformDisplayOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

double smooth(double y) { return y * y * (3.0 - 2.0 * y); }
double clamp01(double y) { return y < 0 ? 0 : y > 1 ? 1 : y; }

}  // namespace

void copy_text(char* buffer, int length, const char* text) {
  if (!buffer || length < 1) return;
  const std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// Stores the value without calling update or the listener, so a class that caches a derived value
// must refresh it after init.
void NormalizedParamInterface::init(double v, std::int32_t group) {
  set_raw(v, to_norm(v));
  set_mod(0.0f);
  set_index(group);
}

void ParamNamed::get_name(char* buffer, std::int32_t length) { compose_name(buffer, length, name.c_str()); }

// The buffer is emptied first so that strlen is valid even if write_prefix writes nothing. With
// one byte or less left there is room only for the terminator, and the remaining pieces are
// dropped.
void ParamNamed::compose_name(char* buffer, std::int32_t length, const char* middle) {
  if (!buffer || length < 1) return;
  buffer[0] = '\0';
  write_prefix(buffer, length);
  std::int32_t used = static_cast<std::int32_t>(std::strlen(buffer));
  if (length - used <= 1) return;
  copy_text(buffer + used, length - used, middle);
  used += static_cast<std::int32_t>(std::strlen(buffer + used));
  if (length - used <= 1) return;
  write_suffix(buffer + used, length - used);
}

void ParamNumbered::get_name(char* buffer, std::int32_t length) {
  compose_name(buffer, length, std::to_string(number + 1).c_str());
}

ModBase::ModBase() : id(++nextModId) {}

// Expects x from 0 to 1. Curves 0 to 12 stay within 0 to 1; 13 to 25 are the same shapes within -1
// to 1, so curve 16 at x = 0.25 has e = -0.5 and gives -0.25. An unknown curve gives 0, which
// means no modulation.
double response_curve(int curve, double x) {
  const double e = 2.0 * x - 1.0, a = std::fabs(e);
  const double s = e > 0 ? 1.0 : e < 0 ? -1.0 : 0.0;
  switch (curve) {
    case 0: return x;
    case 1: return 1.0 - (x - 1.0) * (x - 1.0);
    case 2: return 1.0 - std::pow(x - 1.0, 4);
    case 3: return x * x;
    case 4: return std::pow(x, 4);
    case 5: return smooth(x);
    // Flat at 0 up to x = 0.375 and at 1 from x = 0.625, with a smooth rise between them.
    case 6: return smooth(clamp01(4 * x - 1.5));
    case 7: return smooth(clamp01(4 * x));
    case 8: return smooth(clamp01(4 * x - 3));
    case 9: return std::floor(4 * x) * 0.25;
    case 10: return std::floor(16 * x) * 0.0625;
    case 11: return std::floor(x * 32.0 / 3.0) * 0.09375;
    // A sawtooth that restarts every 12 of 128 steps: x = 0.5 is step 64, 64 mod 12 is 4, and the
    // result is 4/12.
    case 12: return std::fmod(std::floor(128 * x), 12.0) / 12.0;
    case 13: return e;
    case 14: return s * (1.0 - (a - 1.0) * (a - 1.0));
    case 15: return s * (1.0 - std::pow(a - 1.0, 4));
    case 16: return s * a * a;
    case 17: return s * std::pow(a, 4);
    case 18: return s * smooth(a);
    case 19: return s * smooth(clamp01(4 * a - 1.5));
    case 20: return s * smooth(clamp01(4 * a));
    case 21: return s * smooth(clamp01(4 * a - 3));
    case 22: return std::floor(4 * x) * 0.5 - 1.0;
    case 23: return std::floor(16 * x) * 0.125 - 1.0;
    case 24: return std::floor(x * 32.0 / 3.0) * 0.1875 - 1.0;
    case 25: return std::fmod(std::floor(128 * x), 12.0) / 6.0 - 1.0;
    default: return 0.0;
  }
}

// get_name runs here to fill dest.name, so whatever the name is built from must be set before this
// call. The storage shrinks to one value, which MultiModParam::init then enlarges again.
void MidiModParam::init(double v, std::int32_t group) {
  NormalizedParamInterface::init(v, group);
  char full[256];
  get_name(full, sizeof full);
  dest.name = full;
  dest.owner = this;
  multi = false;
  if (nbr_values != 1) {
    values = std::make_unique<std::atomic<float>[]>(1);
    nbr_values = 1;
  }
  values[0].store(0.0f);
}

// The stored values are shaped but not yet scaled; get_mod applies the amount when it reads. With
// 4 voices there are 5 elements, and a source naming voice 2 sets element 2 and the shared element
// 4. The values must be in place before update, which may read them through get_mod.
void MidiModParam::update_mod() {
  if (!dest.link) {
    for (std::int32_t i = 0; i < nbr_values; ++i) values[i].store(0.0f);
    set_mod(0.0f);
  } else {
    const ModSource* source = dest.link->source;
    const double x = source ? source->value.load() : 0.0;
    const std::int32_t voice = source ? source->voice.load() : -1;
    const float c = static_cast<float>(response_curve(curve, x));
    indexed = voice >= 0;
    if (multi) {
      if (voice >= 0 && voice < nbr_values) values[voice].store(c);
      values[nbr_values - 1].store(c);
    } else {
      values[0].store(c);
    }
    set_mod(c * amount.load());
  }
  update();
  send_notification();
}

// The link stays, so the next update_mod brings the modulation back.
void MidiModParam::reset_mod() {
  for (std::int32_t i = 0; i < nbr_values; ++i) values[i].store(0.0f);
  set_mod(0.0f);
  update();
  send_notification();
}

float MidiModParam::get_mod(std::int32_t voice) {
  const float a = amount.load(std::memory_order_relaxed);
  if (!multi) return values[0].load(std::memory_order_relaxed) * a;
  if (!indexed || voice < 0 || voice >= nbr_values) return values[nbr_values - 1].load() * a;
  return values[voice].load() * a;
}

void MultiModParam::make_voices(std::int32_t voices) {
  if (voices < 1) voices = 1;
  nbr_values = voices + 1;  // the last element is the shared value
  values = std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(nbr_values));
  for (std::int32_t i = 0; i < nbr_values; ++i) values[i].store(0.0f);
  indexed = false;
  multi = true;
}

void MultiModParam::set_nbr_voices(std::int32_t voices) {
  make_voices(voices);
  set_mod(0.0f);
}

// The voice count is taken first because MidiModParam::init cuts the storage to one value: 8
// voices are read from 9 elements, then built again.
void MultiModParam::init(double v, std::int32_t group) {
  const std::int32_t voices = multi ? nbr_values - 1 : 1;
  MidiModParam::init(v, group);
  make_voices(voices);
}

// Modulation is added on the normalized scale and clamped before conversion, so it can't leave the
// parameter's range: 0.8 plus 0.3 converts as 1. The stored value itself doesn't change.
void MidiAutoParam::update() {
  const float m = get_mod(-1);
  effective.store(static_cast<float>(to_value(static_cast<float>(clamp01(norm() + m)))), std::memory_order_relaxed);
}

double MidiAutoParam::get_value(std::int32_t voice) {
  if (voice < 0) return effective.load(std::memory_order_relaxed);
  return static_cast<float>(to_value(static_cast<float>(clamp01(norm() + get_mod(voice)))));
}

// The name must be set before MidiModParam::init, which copies the full name into dest. The
// closing update fills the effective value, which init leaves as it was.
void LfoParamBase::init_named(double v, std::int32_t group, const char* text) {
  NormalizedParamInterface::init(v, group);
  name = text ? text : "";
  MidiModParam::init(v, group);
  update();
}

// Rounds to the nearest of ten waveforms: n = 0.3 gives floor(3.2), which is 3.
double ParamLfoWf::to_value(float n) { return std::floor(9.0 * n + 0.5); }

void ParamLfoWf::to_text(char* buffer, std::int32_t length, double v) {
  const long i = std::lround(v);
  copy_text(buffer, length, i >= 0 && i <= 9 ? kWaveformNames[kWaveformDisplayOrder[i]] : "");
}

void ParamLfoDepth::to_text(char* buffer, std::int32_t length, double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v * 100.0);
  // Cuts the text to five characters, so 100.00 shows as "100.0" while 12.34 stays whole.
  text[5] = '\0';
  copy_text(buffer, length, text);
}

double ParamLfoDepth::from_text(const char* text, bool* ok) {
  double v = 0;
  if (!text || std::sscanf(text, "%lf", &v) != 1) return 0.0;
  *ok = true;
  return clamp01(v * 0.01);
}

// The qualified call is needed, since this class's own init_named does nothing.
void ParamLfoPer<1>::init(double v, std::int32_t group, const char* text, const BeatTimeConv* converter) {
  conv = converter;
  LfoParamBase::init_named(v, group, text);
}

void ParamLfoPer<1>::get_label(char* buffer, std::int32_t length) {
  copy_text(buffer, length, conv ? conv->get_unit_label() : "");
}

// A logarithmic scale over 14 octaves: 0 gives 1/64 beat, 0.5 gives 2 and 1 gives 256. The inverse
// needs a value above zero.
double ParamLfoPer<1>::to_value(float n) { return std::exp2(14.0 * n - 6.0); }
float ParamLfoPer<1>::to_norm(double v) { return static_cast<float>((std::log2(v) + 6.0) / 14.0); }

void ParamLfoPer<1>::to_text(char* buffer, std::int32_t length, double v) {
  if (!conv) return copy_text(buffer, length, "");
  char text[8];
  conv->to_text(text, conv->beats_to_sec(v), 6);
  copy_text(buffer, length, text);
}

double ParamLfoPer<1>::from_text(const char* text, bool* ok) {
  if (!conv || !text) return 0.0;
  bool read = false;
  const double seconds = conv->from_text(text, &read);
  if (!read) {
    *ok = false;
    return 0.0;
  }
  *ok = true;
  const double beats = conv->sec_to_beats(seconds);
  // Limits the beats to the ends of to_value, so to_norm of the result stays within 0 to 1.
  return beats > 256.0 ? 256.0 : beats < 1.0 / 64.0 ? 1.0 / 64.0 : beats;
}

}  // namespace mppi
