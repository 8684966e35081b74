/*
 * Turns the current pattern into pixels and keeps that picture in step with the cursor, the
 * selection and edits. Layout comes first: it splits the view into an upper and a lower block of
 * rows with the cursor row between them, and the drawing and hit-testing code reads those cached
 * coordinates. DrawRow finds the y of a row, then DrawCell composes each cell in the shared Line
 * bitmap and blits it into View, so a cell has to be blitted before the next one is composed.
 * PaintPatternView later lays headers and meter or equaliser strips over the image. The free
 * functions at the end move the cursor or the first track, redraw what is needed and then notify
 * the window through PatternViewChanged.
 */
#include "tracker/shell/pattern/pattern_display.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/forms/colors.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/song/palettes.h"
#include "tracker/song/track_model.h"

namespace sorv {

PatternViewState PatternViewSettings;
std::array<std::int32_t, kMaxTracks> TrackMeterLevels{};
std::array<std::uint8_t, 1024> MeterCurve = [] {
  // Until the meters' own curve is loaded: a straight line to the full bar.
  std::array<std::uint8_t, 1024> c{};
  for (int i = 0; i < 1024; ++i) c[i] = static_cast<std::uint8_t>(i / 8);
  return c;
}();
TPatternDisplay* PatternDisplay = nullptr;
QColor HeaderTextColor(224, 224, 224);
QColor HeaderDimColor(112, 112, 112);

namespace {

// Distances from the first glyph of a cell with all columns shown; the glyphs themselves start 2
// pixels into the cell. They must agree with the positions DrawCell uses: the volume glyphs go at
// 50 = 2 + 48, the module effect at 90 = 2 + 88.
constexpr int kModuleOffsets[13] = {0, 28, 36, 48, 56, 68, 76, 88, 96, 106, 114, 122, 130};
constexpr int kFT2Offsets[8] = {0, 28, 36, 48, 56, 68, 76, 84};
constexpr int kRowHeight = 12;

bool Switch(int n) {
  return PatternViewSettings.Switches[n];
}

// The glyph of an effect symbol: 0-15 a hex digit, 16 on "G", "H" ...; values without a glyph show "?".
int SymbolGlyph(int v) {
  if (v < 16) return kGlyphDigit0 + v;
  const int code = kGlyphG + (v - 16);
  return code <= 59 ? code : kGlyphQuestion;
}
// The letter of an Impulse Tracker command: 1-6 "A"-"F", 7 on "G" ...
int LetterGlyph(int v) {
  // The range test below comes after the subtraction, so 0 or a negative v gives the question mark
  // instead of a glyph before "G".
  if (v >= 1 && v <= 6) return kGlyphHexA + v - 1;
  const int code = kGlyphG + (v - 7);
  return v >= 7 && code <= 59 ? code : kGlyphQuestion;
}

}  // namespace

// Hidden columns close up by 20 pixels each, but just for the columns to their right. With volume
// and panning both hidden, module column 7 moves from 88 to 48, where the volume column would have
// started. Cursor drawing depends on this matching the way DrawCell advances its position.
int ColumnOffset(int column, bool ft2, const std::array<bool, 3>& shown) {
  column = std::clamp(column, 0, ft2 ? 7 : 12);
  int x = ft2 ? kFT2Offsets[column] : kModuleOffsets[column];
  if (column >= 5 && !shown[kVolumeColumns]) x -= 20;
  if (!ft2 && column >= 7 && !shown[kPanningColumns]) x -= 20;
  return x;
}

// With everything shown a module track is 90 + 54 = 144 pixels wide and an FT2 track 98; FT2 cells
// have no panning column, so that flag is ignored for them.
int TrackColumnWidth(bool ft2, const std::array<bool, 3>& shown) {
  if (ft2) return 98 - (shown[kEffectColumns] ? 0 : 28) - (shown[kVolumeColumns] ? 0 : 20);
  return 90 - (shown[kPanningColumns] ? 0 : 20) - (shown[kVolumeColumns] ? 0 : 20) +
         (shown[kEffectColumns] ? 54 : 0);
}

// Notes count from 1, so the subtraction puts the first note of an octave at p = 1. Note 14 gives
// 13 % 12 + 1 = 2, a black key; note 0 gives p = 0 and counts as white.
bool IsBlackKey(int note) {
  const int p = (note - 1) % 12 + 1;
  return p == 2 || p == 4 || p == 7 || p == 9 || p == 11;
}

TPatternDisplay::TPatternDisplay(int width, int height, int top_margin)
    : Line(kLineBitmapWidth, kRowHeight), Width(width), Height(height), TopMargin(top_margin) {
  UpdateLayout();
  RealizePalette();
}

// Only the geometry is recomputed here. When the size differs the view gets a new image with no
// rows in it, so DrawAll has to follow.
void TPatternDisplay::SetSize(int width, int height) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  UpdateLayout();
}

// The strip above the rows is absent in mode 0, a 12 pixel level meter in mode 1 and a 60 pixel
// equaliser curve in mode 2. A taller strip leaves fewer rows, hence the new layout.
void TPatternDisplay::SetTrackDisplayMode(int mode) {
  TrackDisplayMode = std::clamp(mode, 0, 2);
  TrackDisplayHeight = TrackDisplayMode == 0 ? 0 : TrackDisplayMode == 1 ? 12 : 60;
  UpdateLayout();
}

// Has to run again whenever FT2Mode, the shown columns, the track numbering switch or a size
// changes, because TrackWidth and the row coordinates are cached while DrawCell reads the mode and
// the columns directly.
void TPatternDisplay::UpdateLayout() {
  TrackWidth = TrackColumnWidth(FT2Mode, PatternColumnsShown);
  // A slot number counted from FirstTrack, not a track number. With Width 800 and tracks of 144,
  // (800 - 24) / 144 = 5 whole tracks fit, so the value is 4; it never drops below 0, even when no
  // whole track fits.
  LastVisibleTrack = std::max(0, (Width - 24) / TrackWidth - 1);
  const int n = std::max(0, (Height - TrackDisplayHeight) / kRowHeight);
  // The cursor row takes more than one row's height, so room is set aside for it. A height for 21
  // rows gives 10 below and 9 above; one for 20 rows gives 9 on both sides.
  if (n % 2 == 1) {
    RowsBelow = (n - 1) / 2;
    RowsAbove = std::max(0, RowsBelow - 1);
  } else {
    RowsBelow = RowsAbove = std::max(0, (n - 2) / 2);
  }
  HeaderHeight = TrackDisplayHeight + (Switch(kTrackNumbering) ? 16 : 0);
  UpperTop = HeaderHeight + TopMargin;
  // d is the first line under the upper rows. The cursor row fills d + 5 to d + 16, with 5 empty
  // lines on either side, and the lower rows begin at d + 22. The Bottom values are inclusive.
  const int d = UpperTop + kRowHeight * RowsAbove;
  UpperBottom = d - 1;
  CursorRowY = d + 5;
  CursorRowBottom = d + 16;
  LowerTop = d + 22;
  LowerBottom = d + kRowHeight * RowsBelow + 21;
  const int w = Width + 12, h = std::max(LowerBottom + 1, Height + TopMargin + HeaderHeight);
  // The image is replaced only when its size really changes, so its pixels survive other layout
  // updates. A new image needs the colour table set again.
  if (View.Width() != w || View.Height() != h) {
    View = IndexedImage(w, h);
    RealizePalette();
  }
}

// An all-black palette record is taken as not yet built and is created from the colour scheme
// first. Both images get the same table, since blits between them copy colour indices; each entry
// is packed with red in the lowest byte.
void TPatternDisplay::RealizePalette() {
  bool empty = true;
  for (const TPaletteEntry& e : Palettes.Record.Entries)
    empty = empty && e.Red == 0 && e.Green == 0 && e.Blue == 0;
  if (empty) CreatePalettes(PatternSchemeColors(), kThemedButtonFace);
  std::array<std::uint32_t, kIndexedColors> colors{};
  for (int i = 0; i < kIndexedColors; ++i) {
    const TPaletteEntry& e = Palettes.Record.Entries[i];
    colors[i] = e.Red | (e.Green << 8) | (e.Blue << 16);
  }
  if (View.Width() > 0) View.SetColorTable(colors);
  Line.SetColorTable(colors);
}

// Copies a 12-line strip of the font image into Line, taking the font variant from its own band of
// 12 lines. Codes are clamped to the table, but x and width are not checked, so callers must stay
// inside the bitmap. If the font image does not have the expected width, the place is cleared
// instead.
void TPatternDisplay::PutGlyph(int x, int code, int width) {
  const int column = GlyphColumns[std::clamp(code, 0, kGlyphCodes - 1)];
  const bool font = PatternFontImage.Width() == kFontWidth;
  for (int y = 0; y < kRowHeight; ++y) {
    std::uint8_t* d = Line.ScanLine(y) + x;
    if (!font) {
      std::memset(d, 0, width);
      continue;
    }
    std::memcpy(d, PatternFontImage.ScanLine(PatternFontVariant * kRowHeight + y) + column, width);
  }
}

void TPatternDisplay::PutHex(int x, int value) {
  PutGlyph(x, kGlyphDigit0 + ((value >> 4) & 15));
  PutGlyph(x + 8, kGlyphDigit0 + (value & 15));
}

// Works in layers: glyphs first, then bits OR-ed in for marked notes and the cursor, then row and
// selection bits flipped over the whole cell, and last the blit. A preview shows all columns of
// PreviewRow and stops after the glyphs, leaving the result in Line.
void TPatternDisplay::DrawCell(int slot, int row, int& x, int y, bool preview) {
  const bool ft2 = FT2Mode;
  const std::array<bool, 3> shown = preview ? std::array<bool, 3>{true, true, true} : PatternColumnsShown;
  const int width = preview ? TrackColumnWidth(ft2, shown) : TrackWidth;
  // The mask wraps the track number into 0 to 63.
  const int track = (FirstTrack + slot) & 63;
  const std::uint8_t* cell = PreviewRow.data();
  std::uint8_t* data = CurrentPatternData();
  if (!preview) {
    // Leaves without advancing x and without touching the view.
    if (data == nullptr || row < 0 || row >= CurrentPatternRows()) return;
    cell = CellOf(data, row, track);
  }
  for (int ly = 0; ly < kRowHeight; ++ly)
    std::memset(Line.ScanLine(ly), 0, std::min(width + 2, kLineBitmapWidth));
  const bool zeroes = Switch(kShowZeroes);
  // Clears one 8-pixel glyph, used to suppress leading zeroes: instrument 5 loses its first digit,
  // instrument 0 loses both.
  const auto blank = [&](int at) {
    for (int ly = 0; ly < kRowHeight; ++ly) std::memset(Line.ScanLine(ly) + at, 0, 8);
  };
  bool mark = false;
  // Note.
  const std::uint8_t note = cell[0];
  PutGlyph(2, NoteGlyphs[note], 16);
  PutGlyph(18, note == 0 ? kGlyphDots : OctaveGlyphs[note]);
  // Instrument.
  const std::uint8_t instrument = cell[1];
  PutHex(30, instrument);
  if (!zeroes && instrument < 16) blank(30);
  if (!zeroes && instrument == 0) blank(38);
  int at = 50;
  if (!ft2) {
    if (shown[kVolumeColumns]) {
      const std::uint8_t v = cell[2];
      // Module volume byte: 0x10 to 0x9F is a value shown less 0x10, so 0x50 reads "40". 0xA0 to
      // 0xDF is an arrow symbol plus a digit, so 0xB3 shows the big up arrow and 3. Other values
      // are dots.
      if (v < 0x10 || v >= 0xE0) {
        PutGlyph(at, kGlyphDots);
        PutGlyph(at + 8, kGlyphDots);
      } else if (v < 0xA0) {
        PutHex(at, v - 0x10);
      } else {
        static constexpr int kSymbols[4] = {kGlyphBigDown, kGlyphBigUp, kGlyphSmallDown, kGlyphSmallUp};
        PutGlyph(at, kSymbols[(v >> 4) - 0xA]);
        PutGlyph(at + 8, kGlyphDigit0 + (v & 15));
      }
      at += 20;
    }
    if (shown[kPanningColumns]) {
      if (cell[3] == 0) {
        PutGlyph(at, kGlyphDots);
        PutGlyph(at + 8, kGlyphDots);
      } else {
        PutHex(at, cell[3]);
      }
      at += 20;
    }
    if (shown[kEffectColumns]) {
      const int c = cell[4], p1 = cell[5], p2 = cell[6];
      const int places[6] = {at, at + 8, at + 18, at + 26, at + 34, at + 42};
      // Code 0x10 with a non-zero byte 6 is shown as "10", a dot, a command letter and the
      // parameter from byte 5. A code of 0 with either byte set takes the next branch and shows
      // byte 6 as a symbol instead.
      if (c == 0x10 && p2 != 0) {
        PutGlyph(places[0], kGlyphDigit0 + 1);
        PutGlyph(places[1], kGlyphDigit0);
        PutGlyph(places[2], kGlyphDots);
        PutGlyph(places[3], LetterGlyph(p2));
        PutHex(places[4], p1);
        mark = p2 == 7;
      } else if (c == 0 && (p1 != 0 || p2 != 0)) {
        PutGlyph(places[0], kGlyphDots);
        PutGlyph(places[1], kGlyphDigit0);
        PutGlyph(places[2], kGlyphDots);
        PutGlyph(places[3], SymbolGlyph(p2));
        PutHex(places[4], p1);
        mark = p2 == 3 || p2 == 5;
      } else {
        mark = c == 3;
        if (zeroes) {
          PutHex(places[0], c);
          PutHex(places[2], p2);
          PutHex(places[4], p1);
        } else if (c == 0 && p1 == 0 && p2 == 0) {
          for (int s : places) PutGlyph(s, kGlyphDots);
        } else {
          PutHex(places[0], c);
          // With zeroes hidden, only the high digit of the code becomes dots. Code 0x0A with bytes
          // 5 and 6 holding 0x21 and 0 reads dots, "A", "00", "21"; byte 6 stands to the left of
          // byte 5.
          if ((c >> 4) == 0) PutGlyph(places[0], kGlyphDots);
          if (p1 == 0 && p2 == 0) {
            for (int i = 2; i < 6; ++i) PutGlyph(places[i], kGlyphDots);
          } else {
            PutHex(places[2], p2);
            PutHex(places[4], p1);
          }
        }
      }
    }
  } else {
    if (shown[kVolumeColumns]) {
      const std::uint8_t v = cell[2];
      // FT2 volume byte: below 0x10 is empty, 0x10 to 0x5F is a value less 0x10, and from 0x60 the
      // high digit picks one of ten symbols. 0xF4 picks index 9, so it shows "M4" and marks the
      // note.
      if (v < 0x10) {
        PutGlyph(at, kGlyphDots);
        PutGlyph(at + 8, kGlyphDots);
      } else if (v < 0x60) {
        PutHex(at, v - 0x10);
      } else {
        static constexpr int kSymbols[10] = {
            kGlyphBigDown,         kGlyphBigUp,           kGlyphSmallDown,       kGlyphSmallUp,
            kGlyphH + ('S' - 'H'), kGlyphH + ('V' - 'H'), kGlyphH + ('P' - 'H'), kGlyphLeftArrow,
            kGlyphRightArrow,      kGlyphH + ('M' - 'H')};
        PutGlyph(at, kSymbols[(v >> 4) - 6]);
        PutGlyph(at + 8, kGlyphDigit0 + (v & 15));
        mark = (v >> 4) == 0xF;
      }
      at += 20;
    }
    if (shown[kEffectColumns]) {
      PutGlyph(at, SymbolGlyph(cell[3]));
      PutHex(at + 8, cell[4]);
      mark = mark || cell[3] == 3 || cell[3] == 5;
    }
  }
  // Recolours just the note's 24 pixels, and only when the cell holds a real note: an empty note
  // or a note-off keeps its normal colour.
  if (!preview && mark && note != 0 && note != kNoteOff) {
    for (int ly = 0; ly < kRowHeight; ++ly) {
      std::uint8_t* d = Line.ScanLine(ly);
      for (int i = 2; i < 26; ++i) d[i] |= kPixelSecondIntensity;
    }
  }
  if (!preview && row == CursorRow && track == CursorTrack) {
    const int column = CursorColumn % 16;
    const int from = 2 + ColumnOffset(column, ft2, shown);
    // The note and its octave count as a single cursor column, 24 pixels wide; the others are one
    // 8-pixel glyph.
    const int n = column == 0 ? 24 : 8;
    for (int ly = 0; ly < kRowHeight; ++ly) {
      std::uint8_t* d = Line.ScanLine(ly);
      for (int i = from; i < from + n; ++i) d[i] |= kPixelSelection;
    }
  }
  if (!preview) {
    // These bits are XOR-ed, not OR-ed. Inside a selected block the cursor column already carries
    // the selection bit, so the flip removes it there and the cursor still stands out from the
    // rest of the cell.
    std::uint8_t m = 0;
    const bool selected = Block.Contains(track, row);
    if (selected) m = kPixelSelection;
    const PatternViewState& s = PatternViewSettings;
    // The play row is highlighted separately only while the view does not follow playback. Beat
    // marks give way to both the selection and the cursor row, and the max keeps a LinesPerBeat of
    // 0 from dividing by zero.
    if ((s.Playing && !s.Following && row == s.PlayRow) || y == CursorRowY) {
      m |= kPixelCursorRow;
    } else if (Switch(kShowMarks) && !selected && row % std::max<int>(1, LinesPerBeat) == 0) {
      m |= kPixelMarks;
    }
    if (m != 0) {
      for (int ly = 0; ly < kRowHeight; ++ly) {
        std::uint8_t* d = Line.ScanLine(ly);
        for (int i = 0; i < width; ++i) d[i] ^= m;
      }
    }
    // With the framework on, 2 pixels are left out at each side of the cell, so the separator
    // lines between tracks are not overwritten. The cursor row has no separators and is copied at
    // full width.
    if (Switch(kFramework) && y != CursorRowY) {
      View.Blit(x + 6, y, width - 4, kRowHeight, Line, 2, 0, RasterOp::Copy);
    } else {
      View.Blit(x + 4, y, width, kRowHeight, Line, 0, 0, RasterOp::Copy);
    }
  }
  x += width;
}

// Uses the offsets with all columns shown because a preview cell is laid out that way. It changes
// Line alone, so it belongs after the preview DrawCell and before Line is used for another cell.
void TPatternDisplay::MarkColumn(int column) {
  const bool ft2 = FT2Mode;
  const int from = 2 + ColumnOffset(column, ft2, {true, true, true});
  for (int ly = 0; ly < kRowHeight; ++ly) {
    std::uint8_t* d = Line.ScanLine(ly);
    for (int i = from; i < from + 8 && i < kLineBitmapWidth; ++i) d[i] |= kPixelSecondIntensity;
  }
}

// The row just above the cursor lands on the last upper line, and the one just below it on
// LowerTop. The answer depends on CursorRow, so CursorRow must be updated before rows are redrawn.
int TPatternDisplay::RowY(int row) const {
  const int d = row - CursorRow;
  if (d == 0) return CursorRowY;
  if (d < 0 && -d <= RowsAbove) return UpperTop + kRowHeight * (RowsAbove + d);
  if (d > 0 && d <= RowsBelow) return LowerTop + kRowHeight * (d - 1);
  return -1;
}

// The empty lines around the cursor row count as the cursor row, so the bands have no dead zone
// between them.
int TPatternDisplay::RowAt(int y) const {
  if (y < UpperTop || y > LowerBottom) return INT_MIN;
  if (y <= UpperBottom) return CursorRow - RowsAbove + (y - UpperTop) / kRowHeight;
  if (y >= LowerTop) return CursorRow + 1 + (y - LowerTop) / kRowHeight;
  return CursorRow;
}

int TPatternDisplay::TrackAt(int x) const {
  // 30 is where the first glyph starts: 24 for the row numbers, 4 for the blit offset and 2 inside
  // the cell.
  if (x < 30) return -1;
  return std::min((x - 30) / TrackWidth + FirstTrack, std::max<int>(TrackCount, 1) - 1);
}

void TPatternDisplay::FillRows(int y, int count) {
  for (int i = 0; i < count * kRowHeight; ++i) {
    if (y + i < 0 || y + i >= View.Height()) continue;
    std::memset(View.ScanLine(y + i), 0, View.Width());
  }
}

void TPatternDisplay::DrawRowNumber(int row, int y) {
  int flags = 0;
  if (y == CursorRowY) {
    flags = kDrawCursorRow;
  } else if (Switch(kShowMarks) && row % std::max<int>(1, LinesPerBeat) == 0) {
    flags = kDrawMarked;
  }
  const PatternViewState& s = PatternViewSettings;
  // A play row away from the cursor gets the cursor row's flag as well as the selected one.
  if (s.Playing && !s.Following && row == s.PlayRow) flags |= kDrawSelected | kDrawCursorRow;
  if (Switch(kHexadecimal)) {
    DrawHexNumber(View, 8, y, row, flags);
  } else {
    DrawDecimalNumber(View, 8, y, row, flags);
  }
}

void TPatternDisplay::DrawRow(int row) {
  const int y = RowY(row);
  if (y < 0) return;
  FillRows(y, 1);
  // Places beyond either end of the pattern are left blank but keep their separators. n is the
  // distance from the cursor row, negative above it; 0 is skipped because DrawSeparators takes it
  // to mean the whole view.
  if (CurrentPatternData() == nullptr || row < 0 || row >= CurrentPatternRows()) {
    const int n = y == CursorRowY  ? 0
                  : y < CursorRowY ? -(RowsAbove - (y - UpperTop) / kRowHeight)
                                   : (y - LowerTop) / kRowHeight + 1;
    if (n != 0) DrawSeparators(n);
    return;
  }
  DrawRowNumber(row, y);
  int x = 24;
  const int last = std::min<int>(LastVisibleTrack, std::max<int>(TrackCount, 1) - 1 - FirstTrack);
  for (int slot = 0; slot <= last; ++slot) DrawCell(slot, row, x, y, false);
  if (y != CursorRowY)
    DrawSeparators(y < CursorRowY ? -(RowsAbove - (y - UpperTop) / kRowHeight)
                                  : (y - LowerTop) / kRowHeight + 1);
}

void TPatternDisplay::DrawAll() {
  if (View.Width() == 0) return;
  // Clears the row area only; lines above UpperTop belong to the headers and strips painted over
  // the image.
  for (int y = UpperTop; y <= LowerBottom && y < View.Height(); ++y)
    std::memset(View.ScanLine(y), 0, View.Width());
  for (int i = 0; i < RowsAbove; ++i) DrawRow(CursorRow - RowsAbove + i);
  DrawRow(CursorRow);
  for (int i = 1; i <= RowsBelow; ++i) DrawRow(CursorRow + i);
  DrawSeparators(0);
}

// n selects one row by its distance from the cursor row: -1 is the last upper row, 1 the first
// lower row, and 0 draws both blocks in full. There is one line more than there are tracks, to
// close the right edge.
void TPatternDisplay::DrawSeparators(int n) {
  if (!Switch(kFramework)) return;
  const auto line = [&](int from, int to) {
    const int tracks = std::min<int>(LastVisibleTrack, std::max<int>(TrackCount, 1) - 1 - FirstTrack) + 1;
    for (int j = 0; j <= tracks; ++j) {
      const int x = 26 + j * TrackWidth;
      if (x + 1 >= View.Width()) break;
      for (int y = std::max(from, 0); y < to && y < View.Height(); ++y) {
        std::uint8_t* d = View.ScanLine(y);
        d[x] = 2;
        d[x + 1] = 6;
      }
    }
  };
  if (n == 0) {
    line(UpperTop, UpperBottom + 1);
    line(LowerTop, LowerBottom + 1);
  } else if (n < 0) {
    line(UpperBottom + kRowHeight * n + 1, UpperBottom + kRowHeight * n + 1 + kRowHeight);
  } else {
    line(LowerTop + kRowHeight * n - kRowHeight, LowerTop + kRowHeight * n);
  }
}

void TPatternDisplay::MoveArea(int top, int bottom, int dy) {
  // Moves the pixel lines [top, bottom) by dy inside the view; the lines moved out of the area are lost.
  if (dy < 0) {
    for (int y = top - dy; y < bottom; ++y)
      std::memcpy(View.ScanLine(y + dy), View.ScanLine(y), View.Width());
  } else {
    for (int y = bottom - 1 - dy; y >= top; --y)
      std::memcpy(View.ScanLine(y + dy), View.ScanLine(y), View.Width());
  }
}

// Does not clamp the new cursor row; the caller has to. Large jumps redraw everything because no
// row would remain in place to reuse.
void TPatternDisplay::ScrollRows(int delta) {
  if (delta == 0) return;
  const int n = std::abs(delta);
  if (n >= RowsAbove || n >= RowsBelow) {
    CursorRow += delta;
    DrawAll();
    return;
  }
  // CursorRow changes before any drawing, since DrawRow places rows relative to it. Both blocks
  // then shift by the same distance, around the cursor band, which is not moved.
  CursorRow += delta;
  const int upper_end = UpperTop + kRowHeight * RowsAbove;
  const int lower_end = LowerTop + kRowHeight * RowsBelow;
  MoveArea(UpperTop, upper_end, -kRowHeight * delta);
  MoveArea(LowerTop, lower_end, -kRowHeight * delta);
  if (delta > 0) {
    // Each block gains n rows at its lower end. From row 10 to 12 with 9 rows below, rows 10 and
    // 11 enter the upper block and rows 20 and 21 the lower one. The old cursor row is among them,
    // so it loses its highlight.
    for (int i = 0; i < n; ++i) {
      DrawRow(CursorRow - n + i);
      DrawRow(CursorRow + RowsBelow - n + 1 + i);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      DrawRow(CursorRow - RowsAbove + i);
      DrawRow(CursorRow + 1 + i);
    }
  }
  DrawRow(CursorRow);
}

// Needs a pattern with at least one row for the clamp to be valid. The new block is stored before
// the old rows are redrawn, so they come out unselected.
void TPatternDisplay::StartSelection(int track, int row) {
  const int rows = CurrentPatternRows();
  const BlockMarks old = Block;
  Block = {true, track, std::clamp(row, 0, rows - 1), track, std::clamp(row, 0, rows - 1)};
  if (old.Active) {
    for (int r = old.FirstRow(); r <= old.LastRow(); ++r) DrawRow(r);
  }
  DrawRow(Block.StartRow);
}

// The start stays where StartSelection put it; the two start arguments are ignored. Rows of the
// old and the new block are both redrawn, so that rows which left the selection lose their
// highlight as it shrinks.
void TPatternDisplay::ExtendSelection(int, int, int end_track, int end_row) {
  const BlockMarks old = Block;
  Block.EndTrack = std::clamp(end_track, 0, kMaxTracks - 1);
  Block.EndRow = std::clamp(end_row, 0, CurrentPatternRows() - 1);
  Block.Active = true;
  const int first = std::min(old.Active ? old.FirstRow() : Block.FirstRow(), Block.FirstRow());
  const int last = std::max(old.Active ? old.LastRow() : Block.LastRow(), Block.LastRow());
  for (int r = first; r <= last; ++r) DrawRow(r);
}

// Sorts tracks and rows separately, so the block covers the same cells. Afterwards the start is
// the top left corner and no longer the point where the selection began, which matters if it is
// extended again.
void TPatternDisplay::NormalizeSelection() {
  if (Block.StartTrack > Block.EndTrack) std::swap(Block.StartTrack, Block.EndTrack);
  if (Block.StartRow > Block.EndRow) std::swap(Block.StartRow, Block.EndRow);
}

// ---- Painting with the headers and strips
// ------------------------------------------------------------------

EQStrip ComputeEQStrip(const TTrackEQ& eq, int track_width, int strip_height) {
  EQStrip s;
  const double W = track_width - 4;
  const int h = strip_height / 2;
  const double g0 = std::clamp<double>(eq.LowGain, -18, 18), g1 = std::clamp<double>(eq.MidGain, -18, 18),
               g2 = std::clamp<double>(eq.HighGain, -18, 18);
  // F is the middle band's centre, from 0.25 to 0.75 of the width, and C its half width, from 0.32
  // down to 0.08: a larger MidWidth gives a narrower hump. With both at 0.5 and a track of 144,
  // the three middle handles sit at x 42, 70 and 98.
  const double F = 0.5 * std::clamp<double>(eq.MidCentre, 0, 1) + 0.25;
  const double C = (0.8 - 0.6 * std::clamp<double>(eq.MidWidth, 0, 1)) * 0.4;
  s.Handles[0] = {4, h - static_cast<int>(std::lround(1.5 * g0))};
  s.Handles[1] = {static_cast<int>(std::lround((F - C) * W)), h};
  s.Handles[2] = {static_cast<int>(std::lround(W * F)), h - static_cast<int>(std::lround(1.5 * g1))};
  s.Handles[3] = {static_cast<int>(std::lround((F + C) * W)), h};
  s.Handles[4] = {static_cast<int>(W) - 4, h - static_cast<int>(std::lround(1.5 * g2))};
  // A smooth hump that is 0.9 at t = 0 and falls to 0 at t = 1 and t = -1. The low band uses its
  // falling half, the high band its rising half and the middle band both; where bands overlap they
  // add up.
  const auto shape = [](double t) { return 0.45 + 0.45 * std::sin((t + 0.5) * std::numbers::pi); };
  std::array<double, 64> k{};
  for (int i = 0; i <= 24; ++i) k[i] += shape(i / 24.0) * g0 / 18;
  for (int i = 48; i <= 63; ++i) k[i] += shape((64 - i) / 16.0) * g2 / 18;
  const int L = static_cast<int>(std::lround(64 * F)), M = std::max(1, static_cast<int>(std::lround(64 * C)));
  for (int i = std::max(L - M, 0); i <= std::min(L + M, 63); ++i) k[i] += shape(double(i - L) / M) * g1 / 18;
  // 96 stands for half the strip's height when painting. A lone band at gain 18 peaks at 96 * 0.9,
  // rounded to 86.
  for (int i = 0; i < 64; ++i) s.Curve[i] = static_cast<int>(std::lround(96 * k[i]));
  return s;
}

// Draws the image first, since the headers and strips cover its upper lines. It changes nothing in
// the display, so the rows must be up to date beforehand.
void PaintPatternView(QPainter& p, const TPatternDisplay& d, bool docked) {
  p.drawImage(0, 0, d.View.Image());
  const int T = d.UpperTop - d.HeaderHeight;
  const int tracks = std::min<int>(d.LastVisibleTrack, std::max<int>(TrackCount, 1) - 1 - d.FirstTrack) + 1;
  const QColor back = ToQColor(SchemeColor(8));
  if (Switch(kTrackNumbering)) {
    p.fillRect(0, std::max(0, T - 4), d.View.Width(), 20, back);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    if (docked) {
      p.setPen(ToQColor(SchemeColor(0)));
      p.drawText(QRect(8, T - 4, 16, 18), Qt::AlignCenter,
                 PatternViewSettings.FullScreen ? QStringLiteral("▼") : QStringLiteral("▲"));
    }
    for (int slot = 0; slot < tracks; ++slot) {
      const int track = d.FirstTrack + slot;
      QColor c = TrackAudible[track] ? HeaderTextColor : HeaderDimColor;
      // The red component tells the two header colours apart: with the default colours an audible
      // marked track becomes pure red, a silent one a paler red.
      if (MarkedTracks[track]) c = c.red() > 128 ? QColor(255, 0, 0) : QColor(255, c.green(), c.blue());
      p.setPen(c);
      const QString number = QStringLiteral("%1").arg(track, 2, 10, QLatin1Char('0'));
      const QString name = QString::fromStdString(TrackNames[track].Str());
      const QString text =
          name.isEmpty() ? (Language == 0 ? QStringLiteral("Piste ") : QStringLiteral("Track ")) + number
                         : number + QLatin1Char(' ') + name;
      p.drawText(QRect(28 + slot * d.TrackWidth, T - 4, d.TrackWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                 text);
    }
  }
  if (d.TrackDisplayMode == 0) return;
  const int top = d.UpperTop - d.TrackDisplayHeight;
  p.fillRect(0, top, d.View.Width(), d.TrackDisplayHeight, back);
  for (int slot = 0; slot < tracks; ++slot) {
    const int track = d.FirstTrack + slot;
    const int x = 28 + slot * d.TrackWidth;
    // The last frame stretches to the view's right edge, while its bar or curve keeps the normal
    // track width.
    const int w = slot == tracks - 1 ? d.View.Width() - x - 2 : d.TrackWidth - 2;
    p.setPen(ToQColor(SchemeColor(1)));
    p.drawRect(x, top, w - 1, d.TrackDisplayHeight - 1);
    const QColor c4 = ToQColor(SchemeColor(4)), c5 = ToQColor(SchemeColor(5));
    if (d.TrackDisplayMode == 1) {
      // A higher output gain means a smaller shift and thus a longer bar. The clamp keeps the
      // level a valid index into the 1024-entry curve.
      const int shift = 17 - std::min<int>(OutputGain, kMaxOutputGain);
      const int level = std::clamp(TrackMeterLevels[track] >> shift, 0, 1023);
      const double f = MeterCurve[level] / 128.0;
      const int bar = static_cast<int>((d.TrackWidth - 4) * f);
      QLinearGradient g(x + 2, 0, x + 2 + bar, 0);
      g.setColorAt(0, c4);
      // The end colour is blended by the same fraction as the length, so a half bar ends halfway
      // between the two colours rather than squeezing in the full gradient.
      g.setColorAt(1, QColor::fromRgbF(c4.redF() + (c5.redF() - c4.redF()) * f,
                                       c4.greenF() + (c5.greenF() - c4.greenF()) * f,
                                       c4.blueF() + (c5.blueF() - c4.blueF()) * f));
      p.fillRect(x + 2, top + 3, bar, 5, g);
    } else {
      const int sh = d.TrackDisplayHeight;
      const int W = d.TrackWidth - 4, h = sh / 2;
      const EQStrip s = ComputeEQStrip(TrackEQ[track], d.TrackWidth, sh);
      QPolygonF poly;
      for (int i = 0; i < 64; ++i) {
        poly << QPointF(x + 2 + i * W / 63, top + std::clamp(h - s.Curve[i] * h / 96, 0, sh - 1));
      }
      QPolygonF area = poly;
      area << QPointF(x + 2 + W, top + sh - 1) << QPointF(x + 2, top + sh - 1);
      QLinearGradient g(0, top, 0, top + sh);
      g.setColorAt(0, c4);
      g.setColorAt(1, c5);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawPolygon(area);
      p.setBrush(Qt::NoBrush);
      p.setPen(ToQColor(SchemeColor(0)));
      p.drawPolyline(poly);
      for (const auto& hd : s.Handles) {
        // Handles outside the strip are skipped. A wide middle band at the lowest centre gives F -
        // C = 0.25 - 0.32, which lies left of the edge.
        if (hd[0] >= 2 && hd[0] <= W) p.drawRect(x + 2 + hd[0] - 2, top + hd[1] - 2, 4, 4);
      }
    }
  }
}

}  // namespace sorv

namespace sorv {

std::function<void()> PatternViewChanged;

namespace {
void Changed() {
  if (PatternViewChanged) PatternViewChanged();
}
}  // namespace

// Needs at least one pattern row for the clamp. Even when the row stays the same, the play row is
// synchronised while stopped and the window is notified.
void MoveCursorTo(int row) {
  row = std::clamp(row, 0, CurrentPatternRows() - 1);
  if (PatternDisplay != nullptr) {
    if (std::abs(row - CursorRow) >= PatternDisplay->RowsAbove) {
      CursorRow = row;
      PatternDisplay->DrawAll();
    } else if (row != CursorRow) {
      PatternDisplay->ScrollRows(row - CursorRow);
    }
  } else {
    CursorRow = row;
  }
  if (PlayState == 0) PlayRow = static_cast<std::uint16_t>(CursorRow);
  Changed();
}

void ClampCursorRow() {
  if (CursorRow >= CurrentPatternRows()) CursorRow = CurrentPatternRows() - 1;
  if (PatternDisplay != nullptr) PatternDisplay->DrawAll();
  Changed();
}

void ShowPatternChange(const PatternChange& change) {
  if (PatternDisplay == nullptr || !change.Changed()) return;
  if (change.What == PatternChange::Kind::kRow) {
    PatternDisplay->DrawRow(change.Row);
  } else {
    // ClampCursorRow redraws everything and sends the notification itself, so returning here
    // avoids a second one.
    ClampCursorRow();
    return;
  }
  Changed();
}

// Moves the first track no further than needed. With FirstTrack 0 and LastVisibleTrack 4, asking
// for track 10 makes 6 the first, so 10 becomes the last one shown.
bool ScrollTrackIntoView(int track) {
  if (PatternDisplay == nullptr) return false;
  TPatternDisplay& d = *PatternDisplay;
  const int before = d.FirstTrack;
  if (track > d.FirstTrack + d.LastVisibleTrack) d.FirstTrack = track - d.LastVisibleTrack;
  if (track < d.FirstTrack) d.FirstTrack = track;
  if (d.FirstTrack == before) return false;
  d.DrawAll();
  Changed();
  return true;
}

}  // namespace sorv
