// The pattern font's layout and the number and text routines against the font's glyph columns.
#include <gtest/gtest.h>

#include <QPainter>
#include <string>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/pattern/pattern_font.h"

namespace sorv {
namespace {

// Checks the pattern font's artwork, lookup tables and drawing routines by reading pixels back
// from small indexed images. The fixture fills the glyph tables and loads font 0 before each test,
// because the tables, the loaded image and the chosen variant are shared globals. Expected pixels
// come from FontPixel at a given font column, ORed with colour bits, so the tests pin down which
// column and bits a routine picks, not the artwork itself. A test that changes PatternFontVariant
// has to put it back.
class PatternFont : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    FillGlyphTables();
    ASSERT_TRUE(LoadPatternFont(0));
  }
  // The glyph at font column `column` with the colour bits, as it must appear at (x, 0) of `dc`.
  static void ExpectGlyph(const IndexedImage& dc, int x, int column, std::uint8_t bits,
                          const std::string& what) {
    for (int y = 0; y < kFontLineHeight; ++y) {
      for (int i = 0; i < kFontGlyphWidth; ++i) {
        // Intensities stop at 7, the low three bits, so the colour bits from 0x08 up can be ORed
        // in without disturbing them.
        ASSERT_EQ(dc.Pixel(x + i, y), FontPixel(column + i, y) | bits) << what << " at " << i << "," << y;
      }
    }
  }
};

TEST_F(PatternFont, TheArtworkHoldsSevenVariantsOfIntensitiesUpToSeven) {
  // The variants are stacked vertically: 84 rows are seven variants of 12 lines.
  ASSERT_EQ(PatternFontImage.Width(), 552);
  ASSERT_EQ(PatternFontImage.Height(), 84);
  for (int v = 0; v < kFontVariants; ++v) {
    int lit = 0;
    for (int y = 0; y < kFontLineHeight; ++y) {
      for (int x = 0; x < kFontWidth; ++x) {
        const std::uint8_t p = PatternFontImage.Pixel(x, v * kFontLineHeight + y);
        ASSERT_LE(p, 7);
        lit += p != 0;
      }
    }
    // Every glyph column of the table draws something in every variant.
    EXPECT_GT(lit, 400) << "variant " << v;
    // FontPixel takes no variant argument, so the global selects the strip it reads.
    PatternFontVariant = v;
    for (int code = 1; code < kGlyphCodes; ++code) {
      int sum = 0;
      for (int y = 0; y < kFontLineHeight; ++y) {
        for (int i = 0; i < kFontGlyphWidth; ++i) sum += FontPixel(GlyphColumns[code] + i, y);
      }
      EXPECT_GT(sum, 0) << "variant " << v << " code " << code;
    }
  }
  PatternFontVariant = 0;
}

TEST_F(PatternFont, GlyphTablesPlaceNotesDigitsAndLetters) {
  struct Case {
    int code;
    int column;
  } cases[] = {{0, 0},    {1, 16},   {12, 192}, {13, 208}, {22, 280}, {23, 176},
               {25, 32},  {28, 96},  {29, 304}, {30, 320}, {31, 288}, {32, 288},
               {33, 528}, {34, 128}, {35, 328}, {53, 472}, {54, 480}, {59, 520}};
  // The digit codes 13 to 22 fit a step of eight columns: code 22 is at 208 + 9 * 8 = 280.
  for (const Case& c : cases) EXPECT_EQ(GlyphColumns[c.code], c.column) << "code " << c.code;
  struct Note {
    int value, note, octave;
  } notes[] = {{0, 0, 0}, {1, 1, 13}, {13, 1, 14}, {96, 12, 20}, {97, 29, 30}, {98, 32, 31}, {255, 32, 31}};
  // Notes count from 1 in twelves, and octave codes start at 13, the code of digit 0. Value 13
  // gives note (13 - 1) % 12 + 1 = 1 and octave 13 + 12 / 12 = 14.
  for (const Note& n : notes) {
    EXPECT_EQ(NoteGlyphs[n.value], n.note) << n.value;
    EXPECT_EQ(OctaveGlyphs[n.value], n.octave) << n.value;
  }
}

TEST_F(PatternFont, TextAndNumbersAreTheGlyphColumnsWithTheColourBits) {
  struct Case {
    int flags;
    std::uint8_t bits;
  } flag_cases[] = {{0, 0}, {1, 0x08}, {2, 0x80}, {4, 0x20}, {8, 0x10}, {3, 0x88}, {15, 0xB8}};
  // Each flag adds its own bit: 3 gives 0x08 | 0x80 = 0x88.
  for (const Case& f : flag_cases) {
    IndexedImage dc(200, 12);
    // No drawn pixel can reach 0xFF, as the highest is 0xB8 | 7 = 0xBF, so a leftover 0xFF means
    // untouched.
    dc.Fill(0xFF);
    const std::string text = "AZ09<>@?x";
    EXPECT_EQ(DrawText(dc, 0, 0, text, f.flags), 72);
    const int columns[] = {176, 472, 208, 280, 488, 480, 536, 544, 0};
    for (int i = 0; i < 9; ++i) ExpectGlyph(dc, 8 * i, columns[i], f.bits, "text char " + std::to_string(i));
    EXPECT_EQ(dc.Pixel(72, 0), 0xFF) << "nothing drawn past the text";

    IndexedImage hex(40, 12);
    // Only the low two hex digits are drawn; the 1 of 0x1BF is dropped.
    EXPECT_EQ(DrawHexNumber(hex, 0, 0, 0x1BF, f.flags), 16);
    ExpectGlyph(hex, 0, 192, f.bits, "hex B");
    ExpectGlyph(hex, 8, 96, f.bits, "hex F");

    IndexedImage dec(40, 12);
    // Decimal numbers keep the last two digits, so 257 shows as 57.
    EXPECT_EQ(DrawDecimalNumber(dec, 0, 0, 257, f.flags), 16);
    ExpectGlyph(dec, 0, 208 + 40, f.bits, "decimal 5");
    ExpectGlyph(dec, 8, 208 + 56, f.bits, "decimal 7");
  }
}

TEST_F(PatternFont, DecimalValuesBelowTenMayTakeOnePlace) {
  IndexedImage dc(40, 12);
  dc.Fill(0xFF);
  EXPECT_EQ(DrawDecimalNumber(dc, 0, 0, 7, kDrawOneDigit), 8);
  ExpectGlyph(dc, 0, 208 + 56, 0, "one digit 7");
  EXPECT_EQ(dc.Pixel(8, 0), 0xFF);
  EXPECT_EQ(DrawDecimalNumber(dc, 0, 0, 7, 0), 16);
  ExpectGlyph(dc, 0, 208, 0, "leading 0");
  // The flag only drops a leading zero; 12 still takes both places.
  EXPECT_EQ(DrawDecimalNumber(dc, 0, 0, 12, kDrawOneDigit), 16);
  ExpectGlyph(dc, 8, 208 + 16, 0, "second digit 2");
}

TEST_F(PatternFont, NarrowDigitsAveragePairsOfFontPixels) {
  IndexedImage dc(40, 12);
  // The result is the width drawn, two digits of 4 pixels, and not the end position, which would
  // be 10.
  EXPECT_EQ(DrawHexNumber(dc, 2, 0, 0x3E, kDrawNarrow | kDrawMarked), 8);
  const int columns[] = {208 + 24, 80};
  for (int d = 0; d < 2; ++d) {
    for (int y = 0; y < kFontLineHeight; ++y) {
      for (int i = 0; i < 4; ++i) {
        // The average is truncated before the colour bit goes in: 6 and 7 give 6.
        const int v = (FontPixel(columns[d] + 2 * i, y) + FontPixel(columns[d] + 2 * i + 1, y)) / 2;
        ASSERT_EQ(dc.Pixel(2 + 4 * d + i, y), v | 0x20) << d << " " << i << "," << y;
      }
    }
  }
}

TEST_F(PatternFont, TextStopsAtTwentyCharacters) {
  IndexedImage dc(240, 12);
  dc.Fill(0xFF);
  // Twenty characters of 8 pixels make 160; the last five are ignored.
  EXPECT_EQ(DrawText(dc, 0, 0, std::string(25, '1'), 0), 160);
  EXPECT_EQ(dc.Pixel(160, 5), 0xFF);
}

// The seven variants, four times enlarged, in grey with the colour-bit styles beside: for looking at.
TEST_F(PatternFont, PictureOfTheSevenVariants) {
  const int scale = 3;
  QImage sheet(kFontWidth * scale, kFontLineHeight * kFontVariants * scale, QImage::Format_RGB32);
  for (int y = 0; y < sheet.height(); ++y) {
    for (int x = 0; x < sheet.width(); ++x) {
      // Stretches intensities 0 to 7 over the grey range: 3 becomes 109 and 7 becomes 255.
      const int g = PatternFontImage.Pixel(x / scale, y / scale) * 255 / 7;
      sheet.setPixel(x, y, qRgb(g, g, g));
    }
  }
  EXPECT_FALSE(test::SaveScreenshot(sheet, QStringLiteral("pattern_font_variants")).isEmpty());
}

}  // namespace
}  // namespace sorv
