// The options dialog's arithmetic: block sizes and the milliseconds shown for them, typed rates, the export
// presets and the notes the key list takes.
#include <gtest/gtest.h>

#include "tracker/services/options/options_rules.h"

namespace sorv {
namespace {

TEST(OptionsRules, BlockBytesAndTheMillisecondsShownAgain) {
  struct Case {
    std::int64_t rate, ms, frame;
    bool doubled;
    std::int64_t bytes;
    bool shown_again;  // the integer arithmetic gives the milliseconds back
  };
  const Case cases[] = {
      {44100, 80, 4, false, 14112, true},  // callback on
      {44100, 80, 4, true, 28224, true},   // callback off, or not a wave out device
      {11025, 2, 1, false, 256, false},    // 22, down to 20, then the 256 floor
      {11025, 2, 1, true, 256, false},    {48000, 20, 4, false, 3840, true},
      {22050, 7, 2, false, 308, false},  // 154 frames of 2 bytes
      {22050, 9, 1, false, 256, false},  // 198, down to 196, then the floor
      {44101, 5, 2, false, 440, false},  // 220.5 frames: the division drops the half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.ms << " ms " << c.frame
                                    << (c.doubled ? " x2" : ""));
    const std::int64_t bytes = OutputBlockBytes(c.rate, c.ms, c.frame, c.doubled);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(bytes % 4, 0);
    if (c.shown_again) {
      EXPECT_EQ(ShownBlockMilliseconds(bytes, c.rate, c.frame, c.doubled), c.ms)
          << "the same value shows again";
    }
  }
}

TEST(OptionsRules, TypedRatesKeepTheStoredOneUnlessTheyFit) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> rate;
  };
  const Case cases[] = {
      {"32000", 32000u},
      {"44 100 Hz", 44100u},
      {"4000", std::nullopt},
      {"4999", std::nullopt},
      {"5000", 5000u},
      {"", std::nullopt},
      {"Hz", std::nullopt},
      {"9999999999", std::nullopt},               // wraps in 32 bits
      {"4294967297", std::nullopt},               // 2^32 + 1 would read as 1
      {"2147483648", std::nullopt},               // past the signed range
      {"99999999999999999999999", std::nullopt},  // past 64 bits
      {"2147483647", 2147483647u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TypedRate(c.text), c.rate);
  }
}

TEST(OptionsRules, AnOutputRateWhoseBlocksPassThirtyTwoBitsDoesNotFit) {
  EXPECT_TRUE(OutputFitsSettings(44100, 80, 4, true, 4));
  EXPECT_TRUE(OutputFitsSettings(2000000, 300, 4, true, 16));  // 38 400 000 bytes in all
  // 2^31 - 1 Hz: the block alone is 600 000 000 x 4 x 2 bytes.
  EXPECT_FALSE(OutputFitsSettings(2147483647u, 300, 4, true, 4));
  // The block fits, the sixteen buffers together do not.
  EXPECT_TRUE(OutputFitsSettings(200000000, 300, 4, false, 1));
  EXPECT_FALSE(OutputFitsSettings(200000000, 300, 4, false, 16));
  // Small blocks, but a second of history in frames passes 32 bits.
  EXPECT_FALSE(OutputFitsSettings(2147483647u, 2, 4, false, 2));
  EXPECT_TRUE(OutputFitsSettings(2000000000u, 2, 4, false, 2));
}

TEST(OptionsRules, ExportPresetsFollowFormatAndRate) {
  struct Case {
    int format;
    std::uint64_t rate;
    int preset;
  };
  const Case cases[] = {{1, 22050, 1}, {3, 44100, 2}, {3, 48000, 3}, {5, 44100, 4}, {5, 48000, 5},
                        {3, 96000, 0}, {2, 44100, 0}, {1, 44100, 0}, {0, 22050, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.rate);
    EXPECT_EQ(ExportPresetFor(c.format, c.rate), c.preset);
    if (c.preset != 0) {
      const auto choice = ExportPresetChoice(c.preset);
      ASSERT_TRUE(choice);
      EXPECT_EQ(choice->format_item, c.format);
    }
  }
  EXPECT_FALSE(ExportPresetChoice(0)) << "(User defined) changes nothing";
  EXPECT_FALSE(ExportPresetChoice(6));
}

TEST(OptionsRules, OnlyNoteValuesNameAFunctionKey) {
  for (const std::uintptr_t value : {std::uintptr_t{0}, std::uintptr_t{97}, std::uintptr_t{255},
                                     std::uintptr_t{0xFFFFFFFF}, ~std::uintptr_t{0}})
    EXPECT_FALSE(AcceptedFunctionKey(value)) << value;
  for (const std::uintptr_t value : {std::uintptr_t{1}, std::uintptr_t{49}, std::uintptr_t{96}})
    EXPECT_TRUE(AcceptedFunctionKey(value)) << value;
  EXPECT_EQ(FunctionKeyText(0), "--");
}

}  // namespace
}  // namespace sorv
