#pragma once
// The pattern font and the routines that write numbers and short texts with it: glyphs are copied from the
// 8-bit font into a one-line bitmap, coloured by ORing the palette's colour bits into their pixels, and the
// line is then put into the target bitmap.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/forms/indexed_image.h"

namespace sorv {

inline constexpr int kFontGlyphWidth = 8;
inline constexpr int kFontLineHeight = 12;
inline constexpr int kFontWidth = 552;
inline constexpr int kFontVariants = 7;
inline constexpr int kGlyphCodes = 60;
inline constexpr int kLineBitmapWidth = 160;
inline constexpr int kTextCharacters = 20;

// Glyph codes.
inline constexpr std::uint8_t kGlyphDots = 0;
inline constexpr std::uint8_t kGlyphDigit0 = 13;
inline constexpr std::uint8_t kGlyphHexA = 23;
inline constexpr std::uint8_t kGlyphNoteOffLeft = 29, kGlyphNoteOffRight = 30;
inline constexpr std::uint8_t kGlyphQuestion = 31, kGlyphQuestionLeft = 32;
inline constexpr std::uint8_t kGlyphThinDots = 33;
inline constexpr std::uint8_t kGlyphG = 34, kGlyphH = 35;
inline constexpr std::uint8_t kGlyphBigUp = 54, kGlyphBigDown = 55, kGlyphSmallUp = 56, kGlyphSmallDown = 57,
                              kGlyphLeftArrow = 58, kGlyphRightArrow = 59;

// Pixel columns of the glyph codes in a variant, the note and octave glyph of every note value and the font
// column of every character DrawText knows (filled by FillGlyphTables at start).
extern std::array<std::uint16_t, kGlyphCodes> GlyphColumns;
extern std::array<std::uint8_t, 256> NoteGlyphs;
extern std::array<std::uint8_t, 256> OctaveGlyphs;
extern std::array<std::uint16_t, 256> CharColumns;
void FillGlyphTables();

// The whole font (552 x 84, intensities 0 to 7) and the variant in use.
extern IndexedImage PatternFontImage;
extern int PatternFontVariant;
// Loads the font from the program's artwork and selects a variant (0-6; others become 0); false when the
// artwork is missing or not of the font's size.
bool LoadPatternFont(int variant);
// A font pixel of the variant in use.
std::uint8_t FontPixel(int x, int y);

// Colour flags of the drawing routines.
inline constexpr int kDrawSelected = 1;   // 0x08
inline constexpr int kDrawCursorRow = 2;  // 0x80
inline constexpr int kDrawMarked = 4;     // 0x20
inline constexpr int kDrawSecond = 8;     // 0x10
inline constexpr int kDrawOneDigit = 16;  // decimal values below 10 as one digit
inline constexpr int kDrawNarrow = 128;   // digits of 4 pixels
// The colour bits the flags stand for.
std::uint8_t ColorBits(int flags);

// Two hexadecimal digits of the value's low byte at (x, y) of the target. The width drawn in pixels.
int DrawHexNumber(IndexedImage& dc, int x, int y, int value, int flags);
// The value's last two decimal digits.
int DrawDecimalNumber(IndexedImage& dc, int x, int y, int value, int flags);
// Up to 20 characters of 8 pixels.
int DrawText(IndexedImage& dc, int x, int y, std::string_view text, int flags);

}  // namespace sorv
