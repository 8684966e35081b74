/*
 * Turns times in seconds into short text and back, in the unit the converter holds: 0 for seconds,
 * 1 for beats, 2 for milliseconds. Beats depend on the tempo and are written as a whole number
 * with a simple fraction chosen to fit the space given. Reading accepts the same notation, lets a
 * unit in the text override the stored one, and reports bad input through ok with a result of 0.
 */
#include "plugins/framework/time_conv.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/framework/sys.h"

namespace mppi {
namespace {

constexpr int kDenominators[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20, 24, 32, 48, 64, 96, 128, 192, 256};

void copyAtMost(char* buffer, const std::string& text, int max_chars) {
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(max_chars, 0)));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int powerOfTenMinusOne(int digits) {
  if (digits < 0) return -1;
  int v = 1;
  for (int i = 0; i < digits; ++i) v *= 10;
  return v - 1;
}

}  // namespace

const char* BeatTimeConv::get_unit_label() const {
  static const char* const kLabels[] = {"s", "beat", "ms"};
  const int u = get_unit();
  return u >= 0 && u <= 2 ? kLabels[u] : "s";
}

void BeatTimeConv::to_text(char* buffer, double seconds, int max_chars) const {
  const int u = get_unit();
  if (u == 1) {
    format_beats(buffer, seconds * get_tempo() / 60.0, max_chars);
    return;
  }
  const double v = u == 2 ? seconds * 1000.0 : seconds;
  char text[64];
  std::snprintf(text, sizeof text, "%g", v * 1.00001);
  copyAtMost(buffer, text, max_chars);
}

void BeatTimeConv::format_beats(char* buffer, double b, int max_chars) const {
  const double x = b * 1.00001;
  const double wholeD = std::floor(x);
  const int whole = static_cast<int>(wholeD);
  const double frac = x - wholeD;
  std::string head;
  int used = 0;
  if (whole > 0) {
    head = std::to_string(whole);
    used = static_cast<int>(head.size()) + 1;
  }
  // used already counts the space after the whole number, and the 1 is for the slash. For 1.5
  // beats in 8 characters room is 5, so numerators may reach 99 and denominators 999.
  const int room = max_chars - used - 1;
  const int numDigits = std::min(room / 2, 4);
  const int denDigits = std::min(room - room / 2, 4);
  const int maxNum = powerOfTenMinusOne(numDigits), maxDen = powerOfTenMinusOne(denDigits);
  std::string text;
  if (numDigits > 0) {
    double bestErr = 1.0;
    int bestNum = 0, bestDen = 1;
    for (int d : kDenominators) {
      const int n = static_cast<int>(std::floor(d * frac + 0.5));
      // A short numerator may give one digit to the denominator: with five characters and no whole
      // part, 12/16 and 1/128 both fit.
      const bool fits = (n <= maxNum && d <= maxDen) || (10 * n <= maxNum && d <= 10 * maxDen + 9);
      if (!fits) break;
      const double err = std::fabs(frac - static_cast<double>(n) / d);
      // On equal errors the earlier, smaller denominator stays, so 2/4 does not replace 1/2.
      if (err < bestErr) {
        if (maxNum > 9 && d >= 16 && n > 8) break;
        bestErr = err;
        bestNum = n;
        bestDen = d;
      }
    }
    if (whole == 0 && bestNum == 0) {
      text = "0";
    } else if (bestNum == bestDen) {
      text = std::to_string(whole + 1);
    } else if (bestNum > 0) {
      text = (head.empty() ? "" : head + " ") + std::to_string(bestNum) + "/" + std::to_string(bestDen);
    } else {
      text = head;
    }
  } else {
    text = used > max_chars ? "" : head;
  }
  copyAtMost(buffer, text, max_chars);
}

double BeatTimeConv::from_text(const char* text, bool* ok) const {
  *ok = true;
  int u = get_unit();
  // "ms" must be looked for first because it contains "s"; otherwise "250 ms" would be read as 250
  // seconds.
  if (basic::find_no_case("ms", text) >= 0)
    u = 2;
  else if (basic::find_no_case("s", text) >= 0)
    u = 0;
  if (u == 1) return parse_beats(text, ok);
  double v = 0;
  if (std::sscanf(text, "%lf", &v) != 1) {
    *ok = false;
    return 0;
  }
  if (v < 0) {
    *ok = false;
    return 0;
  }
  return u == 2 ? v * 0.001 : v;
}

// Only ever clears ok, so the caller must set it to true first, as from_text does. The count of
// fields read decides the form: "3/4" fills three, "1 3/4" fills five and gives 1.75 beats, or
// 0.875 s at 120 bpm.
double BeatTimeConv::parse_beats(const char* text, bool* ok) const {
  double a = 0, b = 0, c = 0;
  char s1[16] = {}, s2[16] = {};
  const int k = std::sscanf(text, "%lf%15[/ ]%lf%15[/ ]%lf", &a, s1, &b, s2, &c);
  if (a < 0 || b < 0 || c < 0) *ok = false;
  if (k <= 0) *ok = false;
  double beats = a;
  if (k == 3 || k == 4) {
    if (std::fabs(b) < 1e-9) *ok = false;
    else beats = a / b;
  } else if (k == 5) {
    if (std::fabs(c) < 1e-9) *ok = false;
    else beats = a + b / c;
  }
  return *ok ? beats * 60.0 / get_tempo() : 0.0;
}

}  // namespace mppi
