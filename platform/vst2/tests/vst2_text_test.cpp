/*
 * Checks the helpers that turn numbers into short display texts, mostly with tables of input and
 * exact output. For the number functions the room counts characters without the terminator; for
 * copyText it is the whole buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/vst2/vst2_text.h"

namespace {

using sorv::vst2::decibelsToText;
using sorv::vst2::floatToText;
using sorv::vst2::integerToText;

struct FloatCase {
  float value;
  int room;
  const char* text;
};

// Decimals fill the room, but six at most: 1234.5 in 8 characters gets three, and 0.5 in 12 still
// gets six. If the whole part does not fit, the exponent form is used. Minus zero loses its sign.
TEST(Vst2Text, FloatFillsTheRoomWithDecimals) {
  const FloatCase cases[] = {
      {0.5f, 8, "0.500000"},
      {-6.0f, 8, "-6.00000"},
      {1234.5f, 8, "1234.500"},
      {0.0f, 8, "0.000000"},
      {-0.0f, 8, "0.000000"},
      {12345678.0f, 8, "12345678"},
      {9.9999999f, 8, "10.00000"},
      {123456789.0f, 8, "1.23e+08"},
      {-123456789.0f, 8, "-1.2e+08"},
      {0.25f, 4, "0.25"},
      {7.0f, 1, "7"},
      {0.5f, 12, "0.500000"},
  };
  for (const auto& c : cases) {
    char text[32];
    // Filled with x, so a missing terminator shows up as trailing letters.
    std::memset(text, 'x', sizeof text);
    floatToText(c.value, text, c.room);
    EXPECT_STREQ(text, c.text) << c.value << " in " << c.room;
    EXPECT_LE(static_cast<int>(std::strlen(text)), c.room);
  }
}

TEST(Vst2Text, FloatOfNonFiniteValues) {
  char text[16];
  floatToText(std::numeric_limits<float>::infinity(), text);
  EXPECT_STREQ(text, "oo");
  floatToText(-std::numeric_limits<float>::infinity(), text);
  EXPECT_STREQ(text, "-oo");
  floatToText(std::numeric_limits<float>::quiet_NaN(), text);
  EXPECT_STREQ(text, "NaN");
}

// The value is cut first and then padded: -6.0206 becomes -6.0 and prints as -6.00000. Gains of
// zero or less have no logarithm and give -oo.
TEST(Vst2Text, DecibelsAreCutTowardZeroToOneDecimal) {
  struct Case {
    float gain;
    const char* text;
  } cases[] = {
      {1.0f, "0.000000"},     // unity
      {0.5f, "-6.00000"},     // -6.0206 cut, not rounded to -6.1
      {2.0f, "6.000000"},     // 6.0206
      {0.9999f, "0.000000"},  // -0.00087 cuts to 0
      {0.3f, "-10.4000"},     // -10.457 cut
      {0.0f, "-oo"},         {-1.0f, "-oo"},
  };
  for (const auto& c : cases) {
    char text[16];
    decibelsToText(c.gain, text);
    EXPECT_STREQ(text, c.text) << c.gain;
  }
}

// -1234567 just fits the default 8 characters, while 123456789 needs 9. The word itself is cut too
// when the room is 2.
TEST(Vst2Text, IntegersThatDoNotFitSayHuge) {
  char text[16];
  integerToText(1234, text);
  EXPECT_STREQ(text, "1234");
  integerToText(-1234567, text);
  EXPECT_STREQ(text, "-1234567");
  integerToText(123456789, text);
  EXPECT_STREQ(text, "Huge");
  integerToText(123456789, text, 2);
  EXPECT_STREQ(text, "Hu");
}

TEST(Vst2Text, CopyTextCutsAndTerminates) {
  char text[8];
  std::memset(text, 'x', sizeof text);
  sorv::vst2::copyText(text, "a long program name", 8);
  // Seven characters and the terminator make up the 8 bytes.
  EXPECT_STREQ(text, "a long ");
  sorv::vst2::copyText(text, nullptr, 8);
  EXPECT_STREQ(text, "");
  sorv::vst2::copyText(nullptr, "ignored", 8);  // must not crash
}

}  // namespace
