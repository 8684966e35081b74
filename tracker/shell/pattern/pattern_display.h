#pragma once
// TPatternDisplay: the pattern grid. Rows of cells are composed glyph by glyph in a one-line 8-bit bitmap,
// coloured by the palette's colour bits, and put into the view's off-screen 8-bit image; scrolling moves
// pixels inside that image, so nothing on screen is ever copied and no covering window can be picked up.
// The owner paints the image (with the pattern palette) and the track headers and strips over it.
#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/forms/indexed_image.h"
#include "tracker/shell/pattern/pattern_edit.h"

class QPainter;

namespace sorv {

// Display switches the grid reads (DisplaySettings numbers).
inline constexpr int kShowZeroes = 0, kTrackNumbering = 1, kFramework = 2, kHexadecimal = 3, kShowMarks = 7,
                     kSpectrumAnalyzers = 9;

// What the grid reads of the program: switches and the play position. The window fills it in; tests set it.
struct PatternViewState {
  std::array<bool, 16> Switches{};
  bool Playing = false;
  bool Following = false;
  int PlayRow = -1;
  bool FullScreen = false;  // the main window's full-screen layout (the docked header's triangle)
};
extern PatternViewState PatternViewSettings;

// The meters' levels per track (kept by the mixer's meter update; zero until one runs) and the level curve
// that maps a level to a bar (1024 entries, 128 = the full bar).
extern std::array<std::int32_t, kMaxTracks> TrackMeterLevels;
extern std::array<std::uint8_t, 1024> MeterCurve;

// The track header colours of tracks that sound and that are silent (the mixer window sets them).
extern QColor HeaderTextColor;
extern QColor HeaderDimColor;

// The colour scheme the grid draws with (the program settings').
const std::array<std::uint32_t, 32>& PatternSchemeColors();
inline std::uint32_t SchemeColor(int i) {
  return PatternSchemeColors()[i];
}

// The pixel columns of a column's glyph in a cell (from the cell's left edge) with the hidden columns.
int ColumnOffset(int column, bool ft2, const std::array<bool, 3>& shown);
int TrackColumnWidth(bool ft2, const std::array<bool, 3>& shown);
bool IsBlackKey(int note);

class TPatternDisplay {
 public:
  TPatternDisplay(int width, int height, int top_margin);

  void SetSize(int width, int height);
  void UpdateLayout();
  void SetTrackDisplayMode(int mode);

  // Renders one cell of track slot `slot` and pattern row `row` into the line bitmap; unless preview, puts
  // it into the view at (x + 4, y). x is advanced past the cell.
  void DrawCell(int slot, int row, int& x, int y, bool preview);
  void DrawRow(int row);
  void DrawRowNumber(int row, int y);
  void DrawAll();
  void DrawSeparators(int n);
  void ScrollRows(int delta);
  // Greys the glyphs of a column in the line bitmap (the column preview's hidden columns).
  void MarkColumn(int column);

  void StartSelection(int track, int row);
  void ExtendSelection(int start_track, int start_row, int end_track, int end_row);
  void NormalizeSelection();

  // The y of a pattern row in the view, or -1 when it is not shown.
  int RowY(int row) const;
  // The row under a y of the view (may be outside the pattern); INT_MIN outside the row areas.
  int RowAt(int y) const;
  // The track under an x (clamped to the last track), -1 left of the tracks.
  int TrackAt(int x) const;

  // The view's off-screen image, in the pattern palette, and the one-line bitmap.
  IndexedImage View;
  IndexedImage Line;
  // The palette as a colour table of the images.
  void RealizePalette();

  int Width = 0, Height = 0;
  int TrackDisplayMode = 0, TrackDisplayHeight = 0;
  int TopMargin = 0;
  int RowsAbove = 0, RowsBelow = 0;
  int TrackWidth = 0;
  int LastVisibleTrack = 0;
  int UpperTop = 0, UpperBottom = 0, CursorRowY = 0, CursorRowBottom = 0, LowerTop = 0, LowerBottom = 0,
      HeaderHeight = 0;
  int FirstTrack = 0;
  BlockMarks Block;
  // The preview row of the column preview (one cell of every column).
  std::array<std::uint8_t, kCellBytes> PreviewRow{49, 1, 0x50, 0x80, 0, 0x00, 0x00};

 private:
  void PutGlyph(int x, int code, int width = 8);
  void PutHex(int x, int value);
  void FillRows(int y, int count);
  void MoveArea(int top, int bottom, int dy);
};

// The shared grid (made by the pattern window).
extern TPatternDisplay* PatternDisplay;

// The view as a picture: the image in its palette, the track headers and the strips drawn over it.
void PaintPatternView(QPainter& p, const TPatternDisplay& d, bool docked);
// The equaliser handles of a track's strip (x, y in the strip) and its 64-point curve.
struct EQStrip {
  std::array<std::array<int, 2>, 5> Handles{};
  std::array<int, 64> Curve{};
};
EQStrip ComputeEQStrip(const TTrackEQ& eq, int track_width, int strip_height);

}  // namespace sorv

namespace sorv {

// ---- The view's operations that the key map and the windows share ----------------------------------------

// Run after the view's image changed, so that the window showing it repaints (set by the pattern window).
extern std::function<void()> PatternViewChanged;
// The cursor moved to a row: clamped to the pattern, scrolled or redrawn; while stopped the play row follows.
void MoveCursorTo(int row);
// Puts the cursor row back inside the pattern (after the rows shrank).
void ClampCursorRow();
// Redraws what an edit changed.
void ShowPatternChange(const PatternChange& change);
// Scrolls the view sideways so that `track` is shown; true when the first track moved.
bool ScrollTrackIntoView(int track);

}  // namespace sorv
