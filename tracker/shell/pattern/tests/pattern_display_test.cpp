// The pattern grid against its pixel layout: row and cursor-row positions for odd and even heights, the
// cells' glyphs and colour bits, the cursor mark over every column with columns hidden, scrolling that
// moves pixels, and pictures of the view for a look.
#include <gtest/gtest.h>

#include <QPainter>
#include <string>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/shell/pattern/tests/test_pattern.h"
#include "tracker/song/palettes.h"

namespace sorv {
namespace {

// Fixture for the grid tests. A display reads the pattern, the cursor and the view settings from
// globals, so a test sets those first and only then builds or draws a TPatternDisplay.
class PatternGrid : public ::testing::Test {
 protected:
  // The glyph tables and the font must be loaded before a test compares pixels. If the font fails
  // to load, the fatal assertion stops SetUp and the test body does not run.
  void SetUp() override {
    test::OffscreenApp();
    FillGlyphTables();
    ASSERT_TRUE(LoadPatternFont(0));
    UseMode(false);
  }
  // PatternData is global and outlives the fixture, while buffer_ is destroyed with it, so the
  // pointers are cleared here before they can dangle.
  void TearDown() override { PatternData.fill(nullptr); }
  // Tests call this again in the middle of a loop to change mode. It resets the view settings, so
  // switches have to be set after it, and it puts the cursor back on row 16.
  void UseMode(bool ft2) {
    pattern_test::UseTestPattern(buffer_, ft2);
    CursorRow = 16;
    PatternViewSettings = {};
  }
  static std::uint8_t* Cell(int row, int track) { return pattern_test::Cell(row, track); }
  static void Put(int row, int track, std::initializer_list<int> bytes) {
    pattern_test::Put(row, track, bytes);
  }
  // The font glyph `code` (width pixels) must be at (x, y) of the view, whatever colour bits lie on it.
  static void ExpectGlyph(const TPatternDisplay& d, int x, int y, int code, int width,
                          const std::string& what) {
    // A view pixel keeps its font colour in the low three bits and flags such as selection above
    // them. Masking with 7 lets the same check work on marked, selected and plain cells.
    const int column = GlyphColumns[code];
    for (int ly = 0; ly < 12; ++ly) {
      for (int i = 0; i < width; ++i) {
        ASSERT_EQ(d.View.Pixel(x + i, y + ly) & 7, FontPixel(column + i, ly))
            << what << " at " << i << "," << ly;
      }
    }
  }
  // Checks one digit cell, 8 by 12 pixels. Flag bits may still be set there; only the font colour
  // has to be 0.
  static void ExpectBlank(const TPatternDisplay& d, int x, int y, const std::string& what) {
    for (int ly = 0; ly < 12; ++ly)
      for (int i = 0; i < 8; ++i) ASSERT_EQ(d.View.Pixel(x + i, y + ly) & 7, 0) << what;
  }
  std::vector<std::uint8_t> buffer_;
};

TEST_F(PatternGrid, VerticalLayoutForOddAndEvenHeights) {
  struct Case {
    int height, mode;
    bool numbering;
    // Positions are pixel lines and bottoms are inclusive. In the first case four upper rows of 12
    // lines fill 6 to 53, five lines stay blank, the cursor row takes 59 to 70, five more are
    // blank, and four lower rows fill 76 to 123.
    int above, below, upper_top, cursor_y, lower_top, lower_bottom;
  };
  // Track numbering moves every position down by 16 lines, for example the upper top from 6 to 22.
  // Mode 1 moves them 12 further, which at height 132 costs one of the five lower rows.
  const Case cases[] = {
      // 10 rows fit: 4 above, 4 below.
      {120, 0, false, 4, 4, 6, 59, 76, 123},
      // 11 rows fit: one more below than above.
      {132, 0, false, 4, 5, 6, 59, 76, 135},
      {132, 0, true, 4, 5, 22, 75, 92, 151},
      {132, 1, true, 4, 4, 34, 87, 104, 151},
      {180, 2, true, 4, 4, 82, 135, 152, 199},
  };
  for (const Case& c : cases) {
    PatternViewSettings.Switches[kTrackNumbering] = c.numbering;
    TPatternDisplay d(600, c.height, 6);
    d.SetTrackDisplayMode(c.mode);
    EXPECT_EQ(d.RowsAbove, c.above) << c.height;
    EXPECT_EQ(d.RowsBelow, c.below) << c.height;
    EXPECT_EQ(d.UpperTop, c.upper_top) << c.height;
    EXPECT_EQ(d.CursorRowY, c.cursor_y) << c.height;
    // The bottom is the last line inside the area, so subtracting 6 from the cursor row's top
    // leaves five blank lines between them.
    EXPECT_EQ(d.UpperBottom, c.cursor_y - 6) << c.height;
    EXPECT_EQ(d.CursorRowBottom, c.cursor_y + 11) << c.height;
    EXPECT_EQ(d.LowerTop, c.lower_top) << c.height;
    EXPECT_EQ(d.LowerBottom, c.lower_bottom) << c.height;
    // The drawn rows sit where the layout says: row numbers at x 8.
    d.DrawAll();
    // i is the distance from the cursor row. With the cursor on 16 the rows run from 12 to at most
    // 21, so two decimal digits cover each row number.
    for (int i = -c.above; i <= c.below; ++i) {
      const int row = CursorRow + i;
      const int y = i < 0    ? c.upper_top + 12 * (c.above + i)
                    : i == 0 ? c.cursor_y
                             : c.lower_top + 12 * (i - 1);
      EXPECT_EQ(d.RowY(row), y);
      // Asks with the last of the row's 12 lines, where an off-by-one in the hit test would return
      // the next row.
      EXPECT_EQ(d.RowAt(y + 11), row);
      ExpectGlyph(d, 8, y, kGlyphDigit0 + row / 10, 8, "tens of row " + std::to_string(row));
      ExpectGlyph(d, 16, y, kGlyphDigit0 + row % 10, 8, "units of row " + std::to_string(row));
    }
    // The gaps around the cursor row and the row past the areas are background.
    for (int x = 0; x < d.View.Width(); ++x) {
      // The whole pixel is compared without a mask, so a stray cursor-row or marks bit in the gap
      // fails too.
      EXPECT_EQ(d.View.Pixel(x, c.cursor_y - 1), 0);
      EXPECT_EQ(d.View.Pixel(x, c.cursor_y + 12), 0);
    }
    // Only the cursor row carries the cursor-row background bit.
    EXPECT_NE(d.View.Pixel(30, c.cursor_y) & kPixelCursorRow, 0);
    EXPECT_EQ(d.View.Pixel(30, c.upper_top) & kPixelCursorRow, 0);
  }
}

TEST_F(PatternGrid, SlotsStartAtTheirTrackWidthAndSeparatorsSitBetween) {
  struct Case {
    bool ft2;
    std::array<bool, 3> shown;
    int width;
  };
  // Note and instrument alone take 50 pixels. In module mode the volume adds 20, giving 70, and
  // panning with the effect adds 74, giving 144; hiding just the volume leaves 124. FT2 mode has
  // no panning column and a shorter effect, so its full width is 98.
  const Case cases[] = {{false, {true, true, true}, 144},  {false, {false, true, true}, 124},
                        {false, {true, false, false}, 70}, {false, {false, false, false}, 50},
                        {true, {true, true, true}, 98},    {true, {false, true, false}, 50}};
  for (const Case& c : cases) {
    UseMode(c.ft2);
    PatternColumnsShown = c.shown;
    PatternViewSettings.Switches[kFramework] = true;
    // Each track gets a different note, so the glyph found in a slot also proves which track was
    // drawn there.
    for (int t = 0; t < 8; ++t) Put(20, t, {1 + t, 0});
    // The first slot's left edge is at x 28, so this width leaves 6 pixels after the fourth slot.
    // A fifth does not fit, which makes track 3 the last visible one.
    TPatternDisplay d(24 + 4 * c.width + 10, 200, 6);
    EXPECT_EQ(d.TrackWidth, c.width);
    EXPECT_EQ(d.LastVisibleTrack, 3);
    d.DrawAll();
    const int y = d.RowY(20);
    for (int slot = 0; slot < 4; ++slot) {
      ExpectGlyph(d, 30 + slot * c.width, y, NoteGlyphs[1 + slot], 16,
                  "note of slot " + std::to_string(slot));
      EXPECT_EQ(d.TrackAt(30 + slot * c.width), slot);
      // The separator takes the two pixels just left of the slot's edge, x 26 and 27 for slot 0,
      // and repeats one track width further for each slot.
      EXPECT_EQ(d.View.Pixel(26 + slot * c.width, y), 2) << "separator " << slot;
      EXPECT_EQ(d.View.Pixel(27 + slot * c.width, y), 6) << "separator " << slot;
    }
    EXPECT_EQ(d.TrackAt(29), -1);
  }
}

// The glyph a column shows for the test cell below.
struct ColumnGlyph {
  // A note has width 24 because it is a 16-pixel note glyph followed by an 8-pixel octave glyph.
  // In the cell content cases width 0 marks a gap instead of a glyph.
  int code, width;
};

// Takes a picture of the cell without the cursor, then moves the cursor through its visible
// columns and compares. The mark must flip the selection bit on the column's own glyph and leave
// the rest of the cell as it was.
TEST_F(PatternGrid, CursorMarkCoversExactlyItsColumnsGlyph) {
  for (bool ft2 : {false, true}) {
    for (int hidden = 0; hidden < 8; ++hidden) {
      UseMode(ft2);
      // Bits 0, 1 and 2 of the counter hide volume, panning and effect, so the loop goes through
      // every combination. For example, 5 hides volume and effect.
      PatternColumnsShown = {(hidden & 1) == 0, (hidden & 2) == 0, (hidden & 4) == 0};
      if (ft2 && (hidden & 2)) continue;  // FT2 mode has no panning column
      // Module: note C-4, instrument 0x1A, volume 0x3B (value 0x2B), panning 0x4C, command 0x5D, words
      // 0x7E6F.
      if (ft2) {
        Put(16, 2, {49, 0x1A, 0x3B, 0x0C, 0x7E});
      } else {
        // The last two bytes hold the parameter word low byte first, while the grid shows the high
        // byte first: 0x6F, 0x7E appears as 7E6F.
        Put(16, 2, {49, 0x1A, 0x3B, 0x4C, 0x5D, 0x6F, 0x7E});
      }
      const std::vector<ColumnGlyph> module = {
          {NoteGlyphs[49], 24},   {kGlyphDigit0 + 1, 8}, {kGlyphDigit0 + 10, 8}, {kGlyphDigit0 + 2, 8},
          {kGlyphDigit0 + 11, 8}, {kGlyphDigit0 + 4, 8}, {kGlyphDigit0 + 12, 8}, {kGlyphDigit0 + 5, 8},
          {kGlyphDigit0 + 13, 8}, {kGlyphDigit0 + 7, 8}, {kGlyphDigit0 + 14, 8}, {kGlyphDigit0 + 6, 8},
          {kGlyphDigit0 + 15, 8}};
      const std::vector<ColumnGlyph> xm = {
          {NoteGlyphs[49], 24},   {kGlyphDigit0 + 1, 8},  {kGlyphDigit0 + 10, 8}, {kGlyphDigit0 + 2, 8},
          {kGlyphDigit0 + 11, 8}, {kGlyphDigit0 + 12, 8}, {kGlyphDigit0 + 7, 8},  {kGlyphDigit0 + 14, 8}};
      const auto& glyphs = ft2 ? xm : module;
      TPatternDisplay d(800, 200, 6);
      // The reference picture is taken with the cursor in another track but on the same row, so
      // the row background bit is equal in both pictures and cancels out in the comparison.
      CursorTrack = 0;
      d.DrawAll();
      const int y = d.CursorRowY;
      const int left = 28 + 2 * d.TrackWidth;
      std::vector<std::uint8_t> plain;
      for (int ly = 0; ly < 12; ++ly)
        for (int x = 0; x < d.TrackWidth; ++x) plain.push_back(d.View.Pixel(left + x, y + ly));
      for (int column = 0; column < ColumnCount(ft2); ++column) {
        // Fields 0 and 1, note and instrument, cannot be hidden. A hidden column has no pixels to
        // mark, so it is skipped.
        const int field = ColumnField(column, ft2);
        if ((field == 2 && !PatternColumnsShown[0]) || (field == 3 && !PatternColumnsShown[1]) ||
            (field >= 4 && !PatternColumnsShown[2]))
          continue;
        CursorTrack = 2;
        CursorColumn = column;
        // Just the cursor row is redrawn. Since the whole cell is compared afterwards, a mark left
        // over from the previous column would be caught.
        d.DrawRow(CursorRow);
        const std::string what = std::string(ft2 ? "FT2" : "module") + " hidden " + std::to_string(hidden) +
                                 " column " + std::to_string(column);
        // The text begins 2 pixels inside the slot. For the first instrument digit the offset is
        // 28, so its mark covers pixels 30 to 37 of the cell.
        const int from = 2 + ColumnOffset(column, ft2, PatternColumnsShown);
        if (column == 0) {
          ExpectGlyph(d, left + from, y, NoteGlyphs[49], 16, what);
          ExpectGlyph(d, left + from + 16, y, OctaveGlyphs[49], 8, what);
        } else {
          ExpectGlyph(d, left + from, y, glyphs[column].code, glyphs[column].width, what);
        }
        for (int ly = 0; ly < 12; ++ly) {
          for (int x = 0; x < d.TrackWidth; ++x) {
            const bool in = x >= from && x < from + glyphs[column].width;
            // XOR leaves exactly the bits that changed, so this also catches a cursor mark that
            // alters the glyph's colour.
            const int diff = d.View.Pixel(left + x, y + ly) ^ plain[ly * d.TrackWidth + x];
            ASSERT_EQ(diff, in ? kPixelSelection : 0) << what << " at " << x << "," << ly;
          }
        }
      }
    }
  }
}

TEST_F(PatternGrid, CellContents) {
  struct Case {
    const char* what;
    bool ft2, zeroes;
    std::vector<int> cell;
    int offset;  // from the note's x
    std::vector<ColumnGlyph> glyphs;
  };
  const int D = kGlyphDigit0;
  // Byte 6 is shown according to the command. Under command 16 it is a letter counted from 1, so 2
  // gives B; under command 0 it is an effect number where 35 gives Z. Values past the glyphs, 33
  // and 42 here, show a question mark.
  const Case cases[] = {
      {"note-off bar", false, false, {97}, 0, {{kGlyphNoteOffLeft, 16}, {kGlyphNoteOffRight, 8}}},
      {"note 98 shows ???", false, false, {98}, 0, {{kGlyphQuestionLeft, 16}, {kGlyphQuestion, 8}}},
      {"empty note", false, false, {0}, 0, {{kGlyphDots, 16}, {kGlyphDots, 8}}},
      {"six dots for no effect", false, false, {0}, 88, {{kGlyphDots, 8}, {kGlyphDots, 8}}},
      {"show zeroes: 000000", false, true, {0}, 88, {{D, 8}, {D, 8}, {0, 0}, {D, 8}, {D, 8}, {D, 8}, {D, 8}}},
      {"command 16 letter",
       false,
       false,
       {0, 0, 0, 0, 16, 0x42, 2},
       88,
       {{D + 1, 8}, {D, 8}, {0, 0}, {kGlyphDots, 8}, {kGlyphHexA + 1, 8}, {D + 4, 8}, {D + 2, 8}}},
      {"FastTracker letter Z",
       false,
       false,
       {0, 0, 0, 0, 0, 0x10, 35},
       88,
       {{kGlyphDots, 8}, {D, 8}, {0, 0}, {kGlyphDots, 8}, {kGlyphH + 18, 8}, {D + 1, 8}, {D, 8}}},
      {"FastTracker value past the glyphs",
       false,
       false,
       {0, 0, 0, 0, 0, 0x10, 42},
       88,
       {{kGlyphDots, 8}, {D, 8}, {0, 0}, {kGlyphDots, 8}, {kGlyphQuestion, 8}}},
      {"command 16 value past the glyphs",
       false,
       false,
       {0, 0, 0, 0, 16, 0, 33},
       88,
       {{D + 1, 8}, {D, 8}, {0, 0}, {kGlyphDots, 8}, {kGlyphQuestion, 8}}},
      {"module volume slide symbol", false, false, {0, 0, 0xB5}, 48, {{kGlyphBigUp, 8}, {D + 5, 8}}},
      {"FT2 volume M", true, false, {0, 0, 0xF3}, 48, {{kGlyphH + ('M' - 'H'), 8}, {D + 3, 8}}},
      {"FT2 effect past the glyphs",
       true,
       false,
       {0, 0, 0, 50, 0x12},
       68,
       {{kGlyphQuestion, 8}, {D + 1, 8}, {D + 2, 8}}},
  };
  for (const Case& c : cases) {
    UseMode(c.ft2);
    // Set after UseMode, which has just reset the settings.
    PatternViewSettings.Switches[kShowZeroes] = c.zeroes;
    int i = 0;
    for (int b : c.cell) Cell(20, 1)[i++] = static_cast<std::uint8_t>(b);
    TPatternDisplay d(800, 200, 6);
    d.DrawAll();
    // Track 1's note starts at 30 plus one track width. With all module columns shown, the effect
    // of track 1 is therefore at 30 + 144 + 88 = 262.
    int x = 30 + d.TrackWidth + c.offset;
    for (const ColumnGlyph& g : c.glyphs) {
      // Stands for the 2-pixel gap between the command's two digits and its parameter.
      if (g.width == 0) {
        x += 2;
        continue;
      }
      ExpectGlyph(d, x, d.RowY(20), g.code, g.width, c.what);
      x += g.width;
    }
  }
}

// Leading zeros of the instrument are left blank: 0x05 shows a single 5 and instrument 0 shows
// nothing. The two digits sit at x 58 and 66, 28 and 36 pixels after the note.
TEST_F(PatternGrid, InstrumentZeroSuppression) {
  Put(20, 0, {49, 0x05});
  Put(21, 0, {49, 0});
  TPatternDisplay d(800, 200, 6);
  d.DrawAll();
  ExpectBlank(d, 58, d.RowY(20), "high digit of 05");
  ExpectGlyph(d, 66, d.RowY(20), kGlyphDigit0 + 5, 8, "low digit of 05");
  ExpectBlank(d, 58, d.RowY(21), "instrument 0");
  ExpectBlank(d, 66, d.RowY(21), "instrument 0");
}

TEST_F(PatternGrid, BlockMarksAndToneMarksSetTheirBits) {
  PatternViewSettings.Switches[kShowMarks] = true;
  Put(20, 1, {49, 1, 0, 0, 3, 0, 0});  // tone portamento
  TPatternDisplay d(800, 200, 6);
  d.StartSelection(1, 12);
  d.ExtendSelection(1, 12, 2, 13);
  d.DrawAll();
  const int w = d.TrackWidth;
  // The block spans tracks 1 to 2 and rows 12 to 13. Two samples lie in opposite corners, and the
  // next two lie just outside, one track to the right and one row below.
  EXPECT_NE(d.View.Pixel(28 + w + 5, d.RowY(12)) & kPixelSelection, 0);
  EXPECT_NE(d.View.Pixel(28 + 2 * w + 5, d.RowY(13)) & kPixelSelection, 0);
  EXPECT_EQ(d.View.Pixel(28 + 3 * w + 5, d.RowY(13)) & kPixelSelection, 0);
  EXPECT_EQ(d.View.Pixel(28 + w + 5, d.RowY(14)) & kPixelSelection, 0);
  // Beat rows outside the block carry the marks bit; inside the block they do not.
  EXPECT_NE(d.View.Pixel(28 + 5, d.RowY(12)) & kPixelMarks, 0);
  EXPECT_EQ(d.View.Pixel(28 + w + 5, d.RowY(12)) & kPixelMarks, 0);
  // Row 13 is not a beat row, so it stays unmarked even outside the block.
  EXPECT_EQ(d.View.Pixel(28 + 5, d.RowY(13)) & kPixelMarks, 0);
  // The tone-portamento note is in the second ramp, the instrument is not.
  for (int x = 2; x < 26; ++x) EXPECT_NE(d.View.Pixel(28 + w + x, d.RowY(20)) & kPixelSecondIntensity, 0);
  // Pixel 30 of the cell is where the instrument begins, 4 pixels after the note ends.
  EXPECT_EQ(d.View.Pixel(28 + w + 30, d.RowY(20)) & kPixelSecondIntensity, 0);
}

TEST_F(PatternGrid, ScrollingMovesPixelsToTheSamePictureAsARedraw) {
  // Each row has its own note and volume, and the filled track shifts with the row, so pixels
  // moved to a wrong row cannot match by chance.
  for (int r = 0; r < 64; ++r) Put(r, r % 8, {1 + r, 1 + r % 5, 0x20 + r});
  PatternViewSettings.Switches[kFramework] = true;
  PatternViewSettings.Switches[kShowMarks] = true;
  // The small steps go both ways and can reuse rows already drawn. At 300 pixels about 25 rows
  // fit, so a step of 40 leaves none of the old ones in view.
  for (int delta : {1, -1, 3, -2, 1, 1, 40}) {
    TPatternDisplay scrolled(700, 300, 6);
    CursorRow = 10;
    scrolled.DrawAll();
    scrolled.ScrollRows(delta);
    const int row = CursorRow;
    // The reference is drawn at the row the scroll left in the global CursorRow. Drawing must not
    // move that cursor, which the next check confirms.
    TPatternDisplay drawn(700, 300, 6);
    drawn.DrawAll();
    EXPECT_EQ(CursorRow, row);
    ASSERT_TRUE(scrolled.View.Image() == drawn.View.Image()) << "delta " << delta;
  }
}

TEST_F(PatternGrid, ColumnPreviewDrawsEveryColumnAndGreysHiddenOnes) {
  PatternColumnsShown = {false, true, false};
  TPatternDisplay d(800, 200, 6);
  int x = 0;
  // x is advanced past the drawn cell. The preview draws hidden columns as well, so it comes back
  // as the full 144; a cell with only panning added would end at 70.
  d.DrawCell(0, 0, x, 0, true);
  EXPECT_EQ(x, 144);
  d.MarkColumn(3);
  // The hidden volume at offset 48 gets the second ramp, and the shown panning at offset 68 does
  // not.
  EXPECT_NE(d.Line.Pixel(2 + 48, 5) & kPixelSecondIntensity, 0);
  EXPECT_EQ(d.Line.Pixel(2 + 68, 5) & kPixelSecondIntensity, 0);
}

TEST_F(PatternGrid, EqualiserHandlesFollowGainsCentreAndWidth) {
  const TTrackEQ flat{0, 0, 0, 0.5f, 0.5f};
  const EQStrip f = ComputeEQStrip(flat, 144, 60);
  EXPECT_EQ(f.Handles[0], (std::array<int, 2>{4, 30}));
  EXPECT_EQ(f.Handles[2], (std::array<int, 2>{70, 30}));
  EXPECT_EQ(f.Handles[4], (std::array<int, 2>{136, 30}));
  for (int v : f.Curve) EXPECT_EQ(v, 0);
  const TTrackEQ up{18, -18, 0, 0.5f, 0.5f};
  const EQStrip u = ComputeEQStrip(up, 144, 60);
  // Gains move a handle 1.5 pixels per unit from the middle line at 30, so 18 gives 27 pixels up
  // and -18 gives 27 down. Smaller y is higher in the strip, while the curve is positive upwards.
  EXPECT_EQ(u.Handles[0][1], 30 - 27);
  EXPECT_EQ(u.Handles[2][1], 30 + 27);
  EXPECT_GT(u.Curve[0], 80);
  EXPECT_LT(u.Curve[32], -80);
}

// Pictures of the grid in both modes with the features a user looks for.
TEST_F(PatternGrid, Pictures) {
  for (bool ft2 : {false, true}) {
    UseMode(ft2);
    CreatePalettes(PatternSchemeColors(), kThemedButtonFace);
    for (int s : {kTrackNumbering, kFramework, kShowMarks}) PatternViewSettings.Switches[s] = true;
    TrackCount = 6;
    TrackNames[1] = "Bass";
    MarkedTracks[2] = true;
    TrackAudible.fill(true);
    TrackAudible[3] = false;
    // The modulo keeps the notes within 1 to 96, clear of the note-off value 97.
    for (int r = 0; r < 64; r += 2) {
      if (ft2) {
        Put(r, 0, {1 + (r * 5) % 96, 1, 0x30 + r % 32, r % 16, r});
      } else {
        // Every fourth row uses command 0 with an effect number in byte 6; the other filled rows
        // use command 16 with letter value 4.
        Put(r, 0,
            {1 + (r * 5) % 96, 1, 0x30 + r % 32, 0x80, r % 4 == 0 ? 0 : 16, r, r % 4 == 0 ? 1 + r % 20 : 4});
      }
    }
    Put(14, 1, {97});
    Put(15, 1, {120});
    if (ft2) {
      Put(17, 2, {49, 2, 0, 3, 0x20});
    } else {
      Put(17, 2, {49, 2, 0, 0, 3, 0x20, 0});
    }
    CursorRow = 16;
    CursorTrack = 1;
    CursorColumn = 1;
    TPatternDisplay d(900, 330, 6);
    d.SetTrackDisplayMode(ft2 ? 2 : 1);
    TrackMeterLevels.fill(0);
    TrackMeterLevels[0] = 600 << 13;
    TrackEQ[1] = {12, -6, 9, 0.4f, 0.5f};
    d.StartSelection(2, 18);
    d.ExtendSelection(2, 18, 3, 22);
    d.DrawAll();
    // A new QImage has undefined pixels, so anything the paint call left untouched would appear as
    // noise in the picture.
    QImage picture(d.View.Width(), d.View.Height(), QImage::Format_RGB32);
    QPainter p(&picture);
    PaintPatternView(p, d, false);
    // The painter stays in scope until the end of the loop body, so it is ended by hand before the
    // image is read for saving.
    p.end();
    const QString path = test::SaveScreenshot(picture, ft2 ? "pattern_grid_ft2" : "pattern_grid_module");
    EXPECT_FALSE(path.isEmpty());
    // The hidden-column version of the same.
    PatternColumnsShown = {false, !ft2, true};
    // The column widths changed after the display was built, so its layout has to be worked out
    // again before drawing.
    d.UpdateLayout();
    d.DrawAll();
    QImage narrow(d.View.Width(), d.View.Height(), QImage::Format_RGB32);
    QPainter q(&narrow);
    PaintPatternView(q, d, true);
    q.end();
    test::SaveScreenshot(narrow, ft2 ? "pattern_grid_ft2_hidden" : "pattern_grid_module_hidden");
    // The marks are global and would otherwise carry over into later tests.
    MarkedTracks.fill(false);
  }
}

}  // namespace
}  // namespace sorv
