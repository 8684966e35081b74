/*
 * Builds the lookup tables from glyph codes, note values and characters to pixel columns, loads
 * the font picture, and draws numbers and short texts with them. A drawing call turns its value
 * into glyph codes, these into font columns, and composes the glyphs in a shared one-line bitmap
 * that is blitted to the target. FillGlyphTables and LoadPatternFont have to run first: without
 * the tables every glyph comes from column 0, and without the font FontPixel gives 0.
 */
#include "tracker/shell/pattern/pattern_font.h"

#include <QColor>
#include <algorithm>

#include "tracker/shell/artwork/artwork.h"

namespace sorv {

std::array<std::uint16_t, kGlyphCodes> GlyphColumns{};
std::array<std::uint8_t, 256> NoteGlyphs{};
std::array<std::uint8_t, 256> OctaveGlyphs{};
std::array<std::uint16_t, 256> CharColumns{};
IndexedImage PatternFontImage;
int PatternFontVariant = 0;

namespace {

// The one-line bitmap every routine composes in before it reaches the target.
IndexedImage& LineBitmap() {
  // One static bitmap serves all callers, so a routine must blit its result before another one
  // composes.
  static IndexedImage line(kLineBitmapWidth, kFontLineHeight);
  return line;
}

// Copies the glyph at font column `column` (width pixels) into the line at x, with the colour bits.
void PutGlyph(IndexedImage& line, int x, int column, int width, std::uint8_t bits) {
  // Font intensities use the low three bits (0 to 7) and the colour bits start at 0x08, so the OR
  // loses neither.
  for (int y = 0; y < kFontLineHeight; ++y) {
    for (int i = 0; i < width; ++i)
      line.SetPixel(x + i, y, static_cast<std::uint8_t>(FontPixel(column + i, y) | bits));
  }
}

// A narrow digit: each pair of font pixels averaged into one.
void PutNarrowGlyph(IndexedImage& line, int x, int column, std::uint8_t bits) {
  for (int y = 0; y < kFontLineHeight; ++y) {
    for (int i = 0; i < kFontGlyphWidth / 2; ++i) {
      // The division rounds down: neighbours 7 and 4 give 5.
      const int v = (FontPixel(column + 2 * i, y) + FontPixel(column + 2 * i + 1, y)) / 2;
      line.SetPixel(x + i, y, static_cast<std::uint8_t>(v | bits));
    }
  }
}

int DrawDigits(IndexedImage& dc, int x, int y, const int* digits, int count, int flags) {
  IndexedImage& line = LineBitmap();
  const std::uint8_t bits = ColorBits(flags);
  const bool narrow = (flags & kDrawNarrow) != 0;
  const int step = narrow ? kFontGlyphWidth / 2 : kFontGlyphWidth;
  for (int i = 0; i < count; ++i) {
    const int column = GlyphColumns[digits[i]];
    if (narrow) {
      PutNarrowGlyph(line, i * step, column, bits);
    } else {
      PutGlyph(line, i * step, column, kFontGlyphWidth, bits);
    }
  }
  // Only the columns just written are copied, so leftovers of a longer text further right never
  // show.
  dc.Blit(x, y, count * step, kFontLineHeight, line, 0, 0, RasterOp::Copy);
  return count * step;
}

}  // namespace

void FillGlyphTables() {
  GlyphColumns[0] = 0;
  for (int code = 1; code <= 12; ++code) GlyphColumns[code] = static_cast<std::uint16_t>(16 * code);
  for (int d = 0; d < 10; ++d) GlyphColumns[kGlyphDigit0 + d] = static_cast<std::uint16_t>(208 + 8 * d);
  // Codes 23 to 34 in order: A to F, the two note-off halves, two codes sharing column 288, the
  // thin dots and G.
  const std::uint16_t fixed[] = {176, 192, 32, 48, 80, 96, 304, 320, 288, 288, 528, 128};
  for (int i = 0; i < 12; ++i) GlyphColumns[kGlyphHexA + i] = fixed[i];
  for (int i = 0; i < 25; ++i) GlyphColumns[kGlyphH + i] = static_cast<std::uint16_t>(328 + 8 * i);
  for (int v = 0; v < 256; ++v) {
    if (v == 0) {
      NoteGlyphs[v] = 0;
      OctaveGlyphs[v] = 0;
    } else if (v <= 96) {
      // Note 49 gives glyph 48 % 12 + 1 = 1 and, below, octave glyph 48 / 12 + 13 = 17, the digit
      // 4.
      NoteGlyphs[v] = static_cast<std::uint8_t>((v - 1) % 12 + 1);
      OctaveGlyphs[v] = static_cast<std::uint8_t>((v - 1) / 12 + kGlyphDigit0);
    } else if (v == 97) {
      NoteGlyphs[v] = kGlyphNoteOffLeft;
      OctaveGlyphs[v] = kGlyphNoteOffRight;
    } else {
      NoteGlyphs[v] = kGlyphQuestionLeft;
      OctaveGlyphs[v] = kGlyphQuestion;
    }
  }
  // Characters without an entry, such as lowercase letters and the space, keep column 0. Digits
  // and letters are copied from GlyphColumns, so that table has to be filled before.
  CharColumns.fill(0);
  for (int c = '0'; c <= '9'; ++c) CharColumns[c] = GlyphColumns[kGlyphDigit0 + c - '0'];
  for (int c = 'A'; c <= 'F'; ++c) CharColumns[c] = GlyphColumns[kGlyphHexA + c - 'A'];
  CharColumns['G'] = GlyphColumns[kGlyphG];
  for (int c = 'H'; c <= 'Z'; ++c) CharColumns[c] = GlyphColumns[kGlyphH + c - 'H'];
  CharColumns['<'] = 488;
  CharColumns['>'] = 480;
  CharColumns['@'] = 536;
  CharColumns['?'] = 544;
}

bool LoadPatternFont(int variant) {
  const QImage png = LoadArtwork("FONTS");
  if (png.width() != kFontWidth || png.height() != kFontLineHeight * kFontVariants) return false;
  IndexedImage font(png.width(), png.height());
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) {
      // Rounds grey 0-255 to 0-7: 128 gives 1023 / 255 = 4, and 255 gives 7.
      font.SetPixel(x, y, static_cast<std::uint8_t>((qGray(png.pixel(x, y)) * 7 + 127) / 255));
    }
  }
  PatternFontImage = font;
  PatternFontVariant = variant >= 0 && variant < kFontVariants ? variant : 0;
  return true;
}

std::uint8_t FontPixel(int x, int y) {
  if (PatternFontImage.Width() != kFontWidth) return 0;
  return PatternFontImage.Pixel(x, PatternFontVariant * kFontLineHeight + y);
}

std::uint8_t ColorBits(int flags) {
  std::uint8_t bits = 0;
  if (flags & 1) bits |= 0x08;
  if (flags & 2) bits |= 0x80;
  if (flags & 4) bits |= 0x20;
  if (flags & 8) bits |= 0x10;
  return bits;
}

int DrawHexNumber(IndexedImage& dc, int x, int y, int value, int flags) {
  // Nibbles above 9 work because A to F follow the digits: 10 gives 13 + 10 = 23, kGlyphHexA.
  const int digits[2] = {kGlyphDigit0 + ((value >> 4) & 15), kGlyphDigit0 + (value & 15)};
  return DrawDigits(dc, x, y, digits, 2, flags);
}

int DrawDecimalNumber(IndexedImage& dc, int x, int y, int value, int flags) {
  // Adding 100 brings negative values into range: -3 becomes 97, while 205 becomes 5 and is drawn
  // as 05.
  const int v = ((value % 100) + 100) % 100;
  if ((flags & kDrawOneDigit) && value >= 0 && value < 10) {
    const int digit[1] = {kGlyphDigit0 + v};
    return DrawDigits(dc, x, y, digit, 1, flags);
  }
  const int digits[2] = {kGlyphDigit0 + v / 10, kGlyphDigit0 + v % 10};
  return DrawDigits(dc, x, y, digits, 2, flags);
}

int DrawText(IndexedImage& dc, int x, int y, std::string_view text, int flags) {
  IndexedImage& line = LineBitmap();
  line.Fill(0);
  const std::uint8_t bits = ColorBits(flags);
  // The cut at 20 characters keeps the text inside the 160-pixel line bitmap.
  const int count = static_cast<int>(std::min<std::size_t>(text.size(), kTextCharacters));
  for (int i = 0; i < count; ++i) {
    PutGlyph(line, i * kFontGlyphWidth, CharColumns[static_cast<unsigned char>(text[i])], kFontGlyphWidth,
             bits);
  }
  dc.Blit(x, y, count * kFontGlyphWidth, kFontLineHeight, line, 0, 0, RasterOp::Copy);
  return count * kFontGlyphWidth;
}

}  // namespace sorv
