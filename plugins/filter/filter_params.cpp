/*
 * Converts each filter parameter between its normalized position, its plain value and its text.
 * to_value and to_norm undo each other, apart from rounding and the stepped parameters; to_text
 * prints a plain value, and from_text reads one back, clamped to the parameter's range. from_text
 * sets *ok only on success and otherwise leaves it alone, so the caller must clear it first.
 */
#include "plugins/filter/filter_params.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugins/framework/sys.h"

namespace sklenvoy {
namespace {

void copy_sized(char* buffer, std::int32_t length, const char* text, std::int32_t room) {
  mppi::copy_text(buffer, std::min(length, room), text);
}

// "%f" cut to its first five characters: 440.0, 40.00, -50.0.
void five_digits(char* buffer, std::int32_t length, double v) {
  // "%f" can print over 300 digits for a very large double, hence the size. Finite values give at
  // least eight characters, so the cut at index 5 falls inside the text.
  char text[512];
  std::snprintf(text, sizeof text, "%f", v);
  text[5] = '\0';
  copy_sized(buffer, length, text, 16);
}

bool parse_number(const char* text, double& v) { return text && std::sscanf(text, "%lf", &v) == 1; }

// Reads a leading number and ignores what follows it, so "440 Hz" gives 440. Text without a number
// returns 0.0, which may lie outside the range; only *ok tells the two apart.
double parse_clamped(const char* text, bool* ok, double lower, double upper) {
  double v = 0.0;
  if (!parse_number(text, v)) return 0.0;
  *ok = true;
  return std::clamp(v, lower, upper);
}

constexpr const char* kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};

}  // namespace

// Rounds to the nearest whole number with halves going up. 2v + 0.5 is rounded half to even and
// then halved downwards: 2.5 gives 5.5, then 6, then 3; 2.3 gives 5.1, then 5, then 2; -2.5 gives
// -4.5, then -4, then -2.
std::int64_t round_shift(double v) {
  const double x = 2.0 * v + 0.5;
  double r = std::floor(x);
  const double d = x - r;
  if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return static_cast<std::int64_t>(r) >> 1;
}

void FilterParam::get_name(char* buffer, std::int32_t length) { basic::strncpy_0(buffer, name_, length); }
void FilterParam::get_label(char* buffer, std::int32_t length) { basic::strncpy_0(buffer, label_, length); }

// Takes a plain value, not a normalized one. The listener is notified last, after both update
// steps have run on the new value.
void assign_param(mppi::NormalizedParamInterface& p, double value) {
  p.set_raw(value, p.to_norm(value));
  p.pre_update();
  p.update();
  if (p.notified) p.notified->notify(&p);
}

// --- Cutoff Freq ---

double ParamCutFreq::to_value(float n) { return 40.0 * std::exp2(8.0 * n); }
float ParamCutFreq::to_norm(double v) { return static_cast<float>(std::log2(v / 40.0) / 8.0); }
double ParamCutFreq::hz_to_norm(double hz) { return std::log2(hz / 40.0) / 8.0; }
double ParamCutFreq::note_to_hz(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }
int ParamCutFreq::hz_to_semitone(double hz) { return static_cast<int>(round_shift(12.0 * std::log2(hz / 440.0))); }

void ParamCutFreq::to_text(char* buffer, std::int32_t length, double v) {
  char text[64];
  if (note_snap) {
    const int m = hz_to_semitone(v) + 69;
    // The second modulo keeps the index within 0 to 11 for negative notes as well. For 440 Hz, m
    // is 69, so the name is 9 and the octave 5, printed as "A 5"; parse_note counts octaves the
    // same way.
    const int name = ((m % 12) + 12) % 12;
    const int octave = (m - name) / 12;
    std::snprintf(text, sizeof text, "%s%d", kNoteNames[name], octave);
    copy_sized(buffer, length, text, 16);
  } else if (v < 999.5) {
    five_digits(buffer, length, v);
  } else {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(round_shift(v)));
    copy_sized(buffer, length, text, 16);
  }
}

// Takes the first letter from A to G and the first run of digits, wherever they stand. "C#4" gives
// note 1 and octave 4, so 1 + 48 = 49, about 138.6 Hz. -1 marks failure and cannot be mistaken for
// a result, as those are at least 40.
double ParamCutFreq::parse_note(const char* text) {
  if (!text) return -1.0;
  // At most 15 characters are read, so the zero-filled digits[16] below always keeps a terminator.
  const std::size_t n = strnlen(text, 15);
  int note = -1, octave = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c >= 'A' && c <= 'G') {
      static constexpr int kNotes[7] = {9, 11, 0, 2, 4, 5, 7};
      note = kNotes[c - 'A'];
      break;
    }
  }
  if (std::memchr(text, '#', n)) note += 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    char digits[16] = {};
    std::memcpy(digits, text + i, n - i);
    int read = -1;
    if (std::sscanf(digits, "%d", &read) == 1) octave = read <= 11 ? read : -1;
    break;
  }
  if (note == -1 || octave == -1) return -1.0;
  return std::clamp(440.0 * std::exp2((note + 12 * octave - 69) / 12.0), 40.0, 10240.0);
}

double ParamCutFreq::from_text(const char* text, bool* ok) {
  if (note_snap) {
    const double hz = parse_note(text);
    if (hz < 0.0) return -1.0;
    *ok = true;
    return hz;
  }
  return parse_clamped(text, ok, 40.0, 10240.0);
}

// --- Resonance, Dist Gain, Band Spacing, Evolution, Tone ---

double ParamReso::to_value(float n) { return std::pow(10.0, 2.0 * n); }
float ParamReso::to_norm(double v) { return static_cast<float>(std::log10(v) / 2.0); }
void ParamReso::to_text(char* buffer, std::int32_t length, double v) { five_digits(buffer, length, v); }
double ParamReso::from_text(const char* text, bool* ok) { return parse_clamped(text, ok, 1.0, 100.0); }

double ParamDistoGain::to_value(float n) { return std::pow(10.0, static_cast<double>(n)); }
float ParamDistoGain::to_norm(double v) { return static_cast<float>(std::log10(v)); }
void ParamDistoGain::to_text(char* buffer, std::int32_t length, double v) { five_digits(buffer, length, v); }
double ParamDistoGain::from_text(const char* text, bool* ok) { return parse_clamped(text, ok, 1.0, 10.0); }

double ParamHarmFactor::to_value(float n) { return 1.0 + 4.0 * n; }
float ParamHarmFactor::to_norm(double v) { return static_cast<float>((v - 1.0) / 4.0); }
void ParamHarmFactor::to_text(char* buffer, std::int32_t length, double v) { five_digits(buffer, length, v); }
double ParamHarmFactor::from_text(const char* text, bool* ok) { return parse_clamped(text, ok, 1.0, 5.0); }

// The cube gives fine control around the middle: 0.5 gives 0, 0.75 gives 6.25 and 1 gives 50.
double ParamBandDelay::to_value(float n) {
  const double c = 2.0 * n - 1.0;
  return 50.0 * c * c * c;
}
float ParamBandDelay::to_norm(double v) {
  if (v == 0.0) return 0.5f;
  if (v > 0.0) return static_cast<float>((std::cbrt(v / 50.0) + 1.0) / 2.0);
  // Mirrors the positive branch about 0.5: -6.25 gives 1 - 0.75 = 0.25.
  return static_cast<float>(1.0 - (std::cbrt(-v / 50.0) + 1.0) / 2.0);
}
void ParamBandDelay::to_text(char* buffer, std::int32_t length, double v) { five_digits(buffer, length, v); }
double ParamBandDelay::from_text(const char* text, bool* ok) { return parse_clamped(text, ok, -50.0, 50.0); }

void ParamHarmBalance::to_text(char* buffer, std::int32_t length, double v) { five_digits(buffer, length, v); }
double ParamHarmBalance::from_text(const char* text, bool* ok) { return parse_clamped(text, ok, 0.0, 1.0); }

// --- Nbr Bands, Dist Routing ---

double ParamNbrBand::to_value(float n) { return std::floor(15.0 * n + 0.5) + 1.0; }
float ParamNbrBand::to_norm(double v) { return static_cast<float>((v - 1.0) / 15.0); }
void ParamNbrBand::to_text(char* buffer, std::int32_t length, double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(round_shift(v)));
  text[2] = '\0';
  copy_sized(buffer, length, text, 3);
}
double ParamNbrBand::from_text(const char* text, bool* ok) {
  const double v = parse_clamped(text, ok, 1.0, 16.0);
  // Rounding after the clamp cannot leave 1 to 16; a failed parse stays 0.
  return std::floor(v + 0.5);
}

double ParamDistoRouting::to_value(float n) { return std::floor(n + 0.5); }
float ParamDistoRouting::to_norm(double v) { return static_cast<float>(std::floor(v + 0.5)); }
void ParamDistoRouting::to_text(char* buffer, std::int32_t length, double v) {
  basic::strncpy_0(buffer, round_shift(v) == 0 ? "Pre" : "Post", length);
}
double ParamDistoRouting::from_text(const char* text, bool* ok) {
  if (!text) return 0.0;
  if (basic::find_no_case("pre", text) >= 0) {
    *ok = true;
    return 0.0;
  }
  if (basic::find_no_case("post", text) >= 0) {
    *ok = true;
    return 1.0;
  }
  // The same value as for "pre", but with *ok untouched.
  return 0.0;
}

}  // namespace sklenvoy
