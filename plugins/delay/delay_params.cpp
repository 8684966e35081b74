/*
 * Converts the delay's parameters between normalized, plain and text form. Small helpers do the
 * shared work of cutting numbers to the display width and of reading decibels or scaled numbers,
 * and the parameter methods add their own curves and limits. Typed text is limited in plain units,
 * after any scaling. Refused text returns 0 and leaves *ok as it was, so a caller has to set it to
 * false beforehand. The flags and tempo parameters also pass their values on to the time
 * converter.
 */
#include "plugins/delay/delay_params.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/framework/sys.h"

namespace dravelin {
namespace {

// snprintf of a number, cut to max_chars characters.
void formatCut(char* b, std::int32_t n, const char* format, double v, int max_chars) {
  // max_chars must stay below the 64 characters of this buffer. The cut drops digits without
  // rounding: 440.19 printed with "%f" and cut to 5 gives "440.1".
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  text[max_chars] = '\0';
  mppi::copy_text(b, n, text);
}

void decibelText(char* b, std::int32_t n, double v) {
  // Gains down here, -100 dB and less, show as silence, which also keeps zero away from the
  // logarithm.
  if (v <= 0.00001)
    mppi::copy_text(b, n, "-oo");
  else
    formatCut(b, n, "%.1f", 20.0 * std::log10(v), 5);
}

bool readNumber(const char* text, double& v) {
  // Reads the leading number and ignores what follows, so "12 dB" gives 12.
  return text && std::sscanf(text, "%lf", &v) == 1;
}

// The text is a part of `word`, ignoring case (the empty text is a part of every word).
bool partOf(const char* text, const char* word) {
  return text && basic::find_no_case(text, word) >= 0;
}

// "-oo" or a part of it gives 0; otherwise decibels, at most `max_gain`.
double decibelEntry(const char* text, bool* ok, double max_gain) {
  // Tested before the number, so "", "-" and "o" all mean silence, while "-6" goes on to be read
  // as decibels.
  if (partOf(text, "-oo")) {
    *ok = true;
    return 0.0;
  }
  double d = 0;
  if (!readNumber(text, d)) return 0.0;
  *ok = true;
  // "6" gives a gain of about 1.995; "20" would give 10 and is held at max_gain.
  return std::min(std::pow(10.0, d / 20.0), max_gain);
}

double clampTo(double v, double low, double high) {
  return v < low ? low : v > high ? high : v;
}

// A number times `scale`, limited to low..high; anything else is refused.
double numberEntry(const char* text, bool* ok, double scale, double low, double high) {
  double v = 0;
  if (!readNumber(text, v)) return 0.0;
  *ok = true;
  // Scaling comes before the limits, so low and high are plain values: "150" with scale 0.01
  // becomes 1.5 and, with a high of 1.0, ends as 1.0.
  return clampTo(v * scale, low, high);
}

}  // namespace

// --- gain and pan ---

template <class Base>
double GainParam<Base>::to_value(float x) {
  // Subtracting 1 makes position 0 exact silence, which a pure exponential could not reach.
  // Position 0.5 gives 4 * 15 / 255, about 0.235 or -12.6 dB; position 1 gives 4.
  return 4.0 * (std::pow(256.0, static_cast<double>(x)) - 1.0) / 255.0;
}
template <class Base>
float GainParam<Base>::to_norm(double v) {
  return static_cast<float>(std::log(1.0 + 255.0 * v / 4.0) / std::log(256.0));
}
template <class Base>
void GainParam<Base>::to_text(char* b, std::int32_t n, double v) {
  decibelText(b, n, v);
}
template <class Base>
double GainParam<Base>::from_text(const char* text, bool* ok) {
  return decibelEntry(text, ok, 4.0);
}

template <class Base>
void PanParam<Base>::to_text(char* b, std::int32_t n, double v) {
  // Anything beyond this limit rounds to at least 1, so "L 0" and "R 0" do not appear. A pan of
  // -0.25 shows as "L 25".
  if (std::fabs(v) <= 0.005) return mppi::copy_text(b, n, "Mid");
  char text[32];
  std::snprintf(text, sizeof text, v > 0 ? "R %d" : "L %d",
                static_cast<int>(std::floor(std::fabs(v) * 100.0 + 0.5)));
  mppi::copy_text(b, n, text);
}

// Accepts a part of "mid", including the empty text, or a side letter followed by a number: "L 25"
// gives -0.25. A number without a letter is refused, and so is a letter without a number right
// after it.
template <class Base>
double PanParam<Base>::from_text(const char* text, bool* ok) {
  if (!text) return 0.0;
  if (partOf(text, "mid")) {
    *ok = true;
    return 0.0;
  }
  // The later of the letters l and r decides the side; the number follows it.
  const char* letter = nullptr;
  for (const char* c = text; *c; ++c)
    if (std::tolower(static_cast<unsigned char>(*c)) == 'l' ||
        std::tolower(static_cast<unsigned char>(*c)) == 'r')
      letter = c;
  double v = 0;
  if (!letter || !readNumber(letter + 1, v)) return 0.0;
  *ok = true;
  return clampTo(std::tolower(static_cast<unsigned char>(*letter)) == 'l' ? -0.01 * v : 0.01 * v, -1.0, 1.0);
}

// The template bodies live in this source file, so each base in use needs its instantiation here;
// a new one without it fails to link.
template class GainParam<FixedNameParam>;
template class GainParam<ParamTapMixin>;
template class GainParam<ParamDlyMixin>;
template class PanParam<ParamTapMixin>;
template class PanParam<ParamDlyMixin>;

// --- global ---

double ParamFlags::to_value(float x) {
  // The remainder keeps the result in 0..255. Position 0.375 gives 96, while position 1.0 reaches
  // 256 and wraps to 0, which clears all flags.
  return static_cast<double>(static_cast<long>(std::floor(256.0 * x + 0.5)) % 256);
}

void ParamFlags::update() {
  // Bit 6 picks the converter's unit, so a value of 64 or 96 selects unit 1 and 32 selects unit 0.
  if (conv) conv->set_unit((static_cast<long>(std::floor(value() + 0.5)) >> 6) & 1);
}

void ParamFlags::to_text(char* b, std::int32_t n, double v) {
  static const char* const kOn[] = {"F2", "F1", "M2", "M1", "SL", "2", "BT"};
  static const char* const kOff[] = {nullptr, nullptr, nullptr, nullptr, nullptr, "1", "MS"};
  const long bits = static_cast<long>(v);
  std::string text;
  // Runs from bit 6 down; bit 7 is not shown. Bits without an off text are skipped when clear, so
  // 0 reads "MS 1" and 96 reads "BT 2".
  for (int bit = 6; bit >= 0; --bit) {
    const char* t = (bits >> bit) & 1 ? kOn[bit] : kOff[bit];
    if (!t) continue;
    if (!text.empty()) text += ' ';
    text += t;
  }
  mppi::copy_text(b, n, text.c_str());
}

// The direction depends on host_sync. When off, the parameter's value sets the converter's tempo;
// when on, the converter's tempo replaces the value, so an edit does not last. Differences up to
// 0.0001 BPM are ignored, which avoids needless notifications.
void ParamTempo::update() {
  if (!conv) return;
  if (!host_sync.load(std::memory_order_relaxed)) {
    conv->set_tempo(value());
    return;
  }
  const double t = conv->get_tempo();
  if (std::fabs(value() - t) > 0.0001) {
    set_raw(t, to_norm(t));
    send_notification();
  }
}

void ParamTempo::to_text(char* b, std::int32_t n, double v) {
  formatCut(b, n, "%.3f", v, 7);
}

double ParamTempo::from_text(const char* text, bool* ok) {
  return numberEntry(text, ok, 1.0, 60.0, 240.0);
}

void ParamFdbkSeparation::to_text(char* b, std::int32_t n, double v) {
  formatCut(b, n, "%.2f", 100.0 * v, 6);
}

double ParamFdbkSeparation::from_text(const char* text, bool* ok) {
  return numberEntry(text, ok, 0.01, 0.0, 1.0);
}

// --- times ---

template <class Base>
void BeatTimeParam<Base>::to_text(char* b, std::int32_t n, double v) {
  if (!conv) return mppi::copy_text(b, n, "");
  char text[8];
  conv->to_text(text, conv->beats_to_sec(v), 5);
  mppi::copy_text(b, n, text);
}

// Uses its own flag for the converter's answer, so *ok is touched only on success. The result is
// limited in beats, whatever unit was typed.
template <class Base>
double BeatTimeParam<Base>::from_text(const char* text, bool* ok) {
  if (!conv || !text) return 0.0;
  bool read = false;
  const double seconds = conv->from_text(text, &read);
  if (!read) return 0.0;
  *ok = true;
  return clampTo(conv->sec_to_beats(seconds), min_beats(), 4.0);
}

template class BeatTimeParam<ParamDlyMixin>;
template class BeatTimeParam<ParamTapMixin>;

double ParamDlyTime::to_value(float x) {
  // Covers nine octaves, from 1/128 beat at 0 to 4 beats at 1, so each ninth of the range doubles
  // the time. The inverse needs a value above zero.
  return std::exp2(9.0 * x - 7.0);
}
float ParamDlyTime::to_norm(double v) {
  return static_cast<float>((std::log2(v) + 7.0) / 9.0);
}

double ParamTapTime::to_value(float x) {
  // An offset exponential that reaches exactly 0 beats, unlike the delay time's curve. Position
  // 0.5 gives 4 * 7 / 63, about 0.44 beats.
  return 4.0 * (std::pow(64.0, static_cast<double>(x)) - 1.0) / 63.0;
}
float ParamTapTime::to_norm(double v) {
  return static_cast<float>(std::log2(1.0 + 63.0 * v / 4.0) / 6.0);
}

// --- line ---

void PercentParam::to_text(char* b, std::int32_t n, double v) {
  formatCut(b, n, "%.1f", 100.0 * v, 5);
}

double PercentParam::from_text(const char* text, bool* ok) {
  return numberEntry(text, ok, 0.01, 0.0, 1.0);
}

void ParamDlyDistType::to_text(char* b, std::int32_t n, double v) {
  mppi::copy_text(b, n, std::floor(v + 0.5) >= 1.0 ? "Puncher" : "Ovrdrv");
}

void FrequencyParam::to_text(char* b, std::int32_t n, double v) {
  // 440 shows as "440.0" and 40 as "40.00", while 10240 fits as five whole digits.
  if (v >= 999.5)
    formatCut(b, n, "%.0f", std::floor(v + 0.5), 5);
  else
    formatCut(b, n, "%f", v, 5);
}

double FrequencyParam::from_text(const char* text, bool* ok) {
  return numberEntry(text, ok, 1.0, low(), high());
}

double ParamDlyHsCutoff::to_value(float x) {
  // Two decades: 200 Hz at 0, 2000 at 0.5 and 20000 at 1.
  return 200.0 * std::pow(10.0, 2.0 * x);
}
float ParamDlyHsCutoff::to_norm(double v) {
  return static_cast<float>(std::log10(v / 200.0) / 2.0);
}

void ParamDlyHsLvl::to_text(char* b, std::int32_t n, double v) {
  decibelText(b, n, v);
}
double ParamDlyHsLvl::from_text(const char* text, bool* ok) {
  return decibelEntry(text, ok, 1.0);
}

double ParamDlyFiltType::to_value(float x) {
  // Rounds to the nearest of four types: 0.5 gives floor(2.0), type 2, the resonator.
  return clampTo(std::floor(3.0 * x + 0.5), 0.0, 3.0);
}

void ParamDlyFiltType::to_text(char* b, std::int32_t n, double v) {
  static const char* const kNames[] = {"Low-pass", "High-pass", "Resonator", "Band-pass"};
  const long i = std::lround(v);
  mppi::copy_text(b, n, i >= 0 && i <= 3 ? kNames[i] : "");
}

double ParamDlyFiltCutoff::to_value(float x) {
  // Eight octaves above 40 Hz, so 0.5 gives 640 Hz and 1 gives 10240 Hz.
  return 40.0 * std::exp2(8.0 * x);
}
float ParamDlyFiltCutoff::to_norm(double v) {
  return static_cast<float>(std::log2(v / 40.0) / 8.0);
}

double ParamDlyFiltReso::to_value(float x) {
  // Symmetric around 0.5, which gives a gain of 1 or 0 dB; the ends are 1/16 and 16, about -24.1
  // and +24.1 dB. Zero is out of reach, so the text needs no silence case.
  return std::pow(256.0, static_cast<double>(x) - 0.5);
}
float ParamDlyFiltReso::to_norm(double v) {
  return static_cast<float>(std::log2(v) / 8.0 + 0.5);
}
void ParamDlyFiltReso::to_text(char* b, std::int32_t n, double v) {
  formatCut(b, n, "%.1f", 20.0 * std::log10(v), 5);
}
double ParamDlyFiltReso::from_text(const char* text, bool* ok) {
  double d = 0;
  if (!readNumber(text, d)) return 0.0;
  *ok = true;
  return clampTo(std::pow(10.0, d / 20.0), 1.0 / 16.0, 16.0);
}

double ParamDlyFiltQ::to_value(float x) {
  // Runs from 0.1 through 1 at 0.5 to 10, the same limits that typed values get.
  return std::pow(10.0, 2.0 * x - 1.0);
}
float ParamDlyFiltQ::to_norm(double v) {
  return static_cast<float>((std::log10(v) + 1.0) / 2.0);
}
void ParamDlyFiltQ::to_text(char* b, std::int32_t n, double v) {
  formatCut(b, n, "%.2f", v, 5);
}
double ParamDlyFiltQ::from_text(const char* text, bool* ok) {
  return numberEntry(text, ok, 1.0, 0.1, 10.0);
}

}  // namespace dravelin
