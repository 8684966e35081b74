/*
 * Turns numbers into short texts for fields of limited width. The unit converters reduce their
 * input to one float and hand it to floatToText, which tries ever shorter formats until one fits.
 * The writers end in putText and copyText, where the cut and the terminating zero are made. No
 * state is kept between calls.
 */
#include "platform/vst2/vst2_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorv::vst2 {
namespace {

// A negative limit counts as 0, so a text still gets its terminating zero.
void putText(char* text, const char* source, std::int32_t maxChars) {
  if (maxChars < 0) maxChars = 0;
  copyText(text, source, maxChars + 1);
}

}  // namespace

void copyText(char* destination, const char* source, std::int32_t room) {
  if (!destination || room <= 0) return;
  if (!source) source = "";
  std::size_t n = std::strlen(source);
  if (n > static_cast<std::size_t>(room - 1)) n = static_cast<std::size_t>(room - 1);
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}

void floatToText(float value, char* text, std::int32_t maxChars) {
  if (!text) return;
  if (std::isnan(value)) return putText(text, "NaN", maxChars);
  if (std::isinf(value)) return putText(text, value > 0 ? "oo" : "-oo", maxChars);
  if (value == 0.0f) value = 0.0f;  // no "-0.00000"
  char buffer[64];
  const double v = value;
  // At a limit of 8, 1234.5 is tried with 11, 10 and 9 characters before "1234.500" fits.
  for (int decimals = 6; decimals >= 0; --decimals) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    if (static_cast<std::int32_t>(std::strlen(buffer)) <= maxChars) return putText(text, buffer, maxChars);
  }
  // 123456792 has nine digits, so at a limit of 8 it becomes "1.23e+08".
  for (int decimals = 3; decimals >= 0; --decimals) {
    std::snprintf(buffer, sizeof buffer, "%.*e", decimals, v);
    if (static_cast<std::int32_t>(std::strlen(buffer)) <= maxChars) return putText(text, buffer, maxChars);
  }
  putText(text, buffer, maxChars);
}

void decibelsToText(float value, char* text, std::int32_t maxChars) {
  if (!text) return;
  // Written as a negated test so that not-a-number gives "-oo" too.
  if (!(value > 0.0f)) return putText(text, "-oo", maxChars);
  const float db = 20.0f * std::log10(value);
  floatToText(std::trunc(db * 10.0f) / 10.0f, text, maxChars);
}

void samplesToHertzText(float samples, float sampleRate, char* text, std::int32_t maxChars) {
  floatToText(samples == 0.0f ? 0.0f : sampleRate / samples, text, maxChars);
}

void samplesToMillisecondsText(float samples, float sampleRate, char* text, std::int32_t maxChars) {
  floatToText(sampleRate == 0.0f ? 0.0f : samples * 1000.0f / sampleRate, text, maxChars);
}

void integerToText(std::int32_t value, char* text, std::int32_t maxChars) {
  if (!text) return;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
  putText(text, static_cast<std::int32_t>(std::strlen(buffer)) <= maxChars ? buffer : "Huge", maxChars);
}

}  // namespace sorv::vst2
