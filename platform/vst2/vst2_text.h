// Number texts for parameter displays. The effect base classes offer them as members (float2string,
// dB2string ...); the free forms here serve hosts and tests too.
#pragma once

#include <cstdint>

namespace sorv::vst2 {

// Every writer puts at most maxChars characters and a terminating zero into text; a null text is ignored.

// The value with as many decimals as fit (at most six): 0.5 gives "0.500000", -6 gives "-6.00000",
// 1234.5 gives "1234.500". A value whose integer part does not fit is written in exponent form.
// Infinities are "oo" and "-oo", not-a-number is "NaN".
void floatToText(float value, char* text, std::int32_t maxChars = 8);

// 20·log10(value), cut toward zero to one decimal and written by floatToText; "-oo" for value <= 0.
void decibelsToText(float value, char* text, std::int32_t maxChars = 8);

// The frequency of a period of the given length in samples; 0 samples give 0.
void samplesToHertzText(float samples, float sampleRate, char* text, std::int32_t maxChars = 8);

// The duration of the given number of samples in milliseconds.
void samplesToMillisecondsText(float samples, float sampleRate, char* text, std::int32_t maxChars = 8);

// The decimal integer; "Huge" (cut to the room) when it does not fit.
void integerToText(std::int32_t value, char* text, std::int32_t maxChars = 8);

// Copies at most room - 1 bytes of source and terminates; the copy helper the effect texts need.
void copyText(char* destination, const char* source, std::int32_t room);

}  // namespace sorv::vst2
