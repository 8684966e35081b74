/*
 * Edits a drum pattern together with a floating block of cells that lies over it at a line and a
 * row offset. Lifting moves cells from the pattern into the block, while putting back and merging
 * move them the other way. Copy and cut take the block if it holds a hit and otherwise the whole
 * pattern; paste fills only the block. All state is in the DrumBlockState the caller passes in.
 * The length given must not exceed kMaxRows, because the loops index the arrays with it unchecked.
 */
#include "tracker/editors/drums/drum_cells.h"

#include <algorithm>

namespace sorv {
namespace {

// Serves pattern places and block places alike, since the block's window is as long and as wide as
// the pattern.
bool Covers(int i, int j, int length) {
  return i >= 0 && i < length && j >= 0 && j < kDrumTracks;
}

// Resets the whole cell, unlike ClearCell, which touches only Hit and Volume.
void Clear(TDrumCell& c) {
  c = TDrumCell{};
}

// Moves the block's contents by (lines, rows) inside its array, dropping what leaves the window.
void ShiftContents(DrumBlockState& s, int length, int lines, int rows) {
  if (lines == 0 && rows == 0) return;
  // A second, empty array is filled so that no cell is overwritten before it has been read,
  // whichever way the block moves.
  auto moved = std::make_unique<DrumCells>();
  for (int i = 0; i < length; ++i)
    for (int j = 0; j < kDrumTracks; ++j) {
      const int ti = i + lines;
      const int tj = j + rows;
      if (Covers(ti, tj, length)) (*moved)[ti].Cells[tj] = s.Floating[i].Cells[j];
    }
  s.Floating = *moved;
}

// The window offset that takes in `at` with the least move: `at` lands on the first or last place.
int TakeIn(int offset, int span, int at) {
  if (at < offset) return at;
  // With offset 0 and span 8, at = 9 gives 9 - 8 + 1 = 2, a window of 2 to 9 with 9 in the last
  // place; at = 5 leaves the offset at 0.
  if (at > offset + span - 1) return at - span + 1;
  return offset;
}

}  // namespace

int EditorLinesPerBeat(int lines_per_beat) {
  return std::clamp(lines_per_beat, 1, 32);
}

int EditorTicksPerLine(int ticks_per_line) {
  return std::max(ticks_per_line, 1);
}

int GrooveTick(int line, int lines_per_beat, const std::array<std::uint8_t, 32>& groove) {
  return groove[static_cast<std::size_t>(std::max(line, 0) % EditorLinesPerBeat(lines_per_beat))];
}

// Converts nothing: the buffer must hold all kMaxRows lines, and edits through the result change
// it directly.
DrumCells* AsDrumCells(std::uint8_t* pattern) {
  return reinterpret_cast<DrumCells*>(pattern);
}

bool IsHit(const TDrumCell& c) {
  return (c.Hit & kDrumHitFlag) != 0;
}

void WriteHit(DrumCells& pattern, int line, int row, int tick, std::uint8_t volume) {
  TDrumCell& c = pattern[line].Cells[row];
  // Replaces any earlier tick. A tick of 40 is held to 31 and stored as 0x80 | 31 = 0x9F.
  c.Hit = static_cast<std::uint8_t>(kDrumHitFlag | std::clamp(tick, 0, kDrumTickField));
  c.Volume = volume;
}

void ClearCell(DrumCells& pattern, int line, int row) {
  TDrumCell& c = pattern[line].Cells[row];
  c.Hit = 0;
  c.Volume = 0;
}

std::optional<std::uint8_t> PickVolume(const DrumCells& pattern, int line, int row) {
  const TDrumCell& c = pattern[line].Cells[row];
  if (!IsHit(c)) return std::nullopt;
  return c.Volume;
}

const TDrumCell* FloatingCellOver(const DrumBlockState& s, int length, int line, int row) {
  const int i = line - s.LineOffset;
  const int j = row - s.RowOffset;
  // Both places are tested because the window can hang over the pattern's edge. With RowOffset 3,
  // row 2 is in the pattern but gives j = -1, so no cell lies over it.
  if (!Covers(line, row, length)) return nullptr;
  if (!Covers(i, j, length)) return nullptr;
  return &s.Floating[i].Cells[j];
}

bool FloatingHitOver(const DrumBlockState& s, int length, int line, int row) {
  const TDrumCell* c = FloatingCellOver(s, length, line, row);
  return c != nullptr && IsHit(*c);
}

bool HasFloatingHit(const DrumBlockState& s) {
  return std::any_of(s.Floating.begin(), s.Floating.end(), [](const TDrumRow& r) {
    return std::any_of(std::begin(r.Cells), std::end(r.Cells), [](const TDrumCell& c) { return IsHit(c); });
  });
}

void LiftCell(DrumBlockState& s, DrumCells& pattern, int length, int line, int row) {
  const int line_offset = TakeIn(s.LineOffset, length, line);
  const int row_offset = TakeIn(s.RowOffset, kDrumTracks, row);
  ShiftContents(s, length, s.LineOffset - line_offset, s.RowOffset - row_offset);
  s.LineOffset = line_offset;
  s.RowOffset = row_offset;
  // The place is not checked here and must lie inside the pattern; LiftRectangle clamps its range
  // for that reason.
  TDrumCell& source = pattern[line].Cells[row];
  s.Floating[line - line_offset].Cells[row - row_offset] = source;
  Clear(source);
}

void PutBackCell(DrumBlockState& s, DrumCells& pattern, int length, int line, int row) {
  const int i = line - s.LineOffset;
  const int j = row - s.RowOffset;
  if (!Covers(line, row, length) || !Covers(i, j, length)) return;
  TDrumCell& c = s.Floating[i].Cells[j];
  // An empty floating cell is copied too and blanks the pattern cell, which is why
  // PutBackRectangle tests for a hit first.
  pattern[line].Cells[row] = c;
  Clear(c);
}

void MergeFloatingSelection(DrumBlockState& s, DrumCells& pattern, int length) {
  for (int i = 0; i < length; ++i)
    for (int j = 0; j < kDrumTracks; ++j) {
      const TDrumCell& c = s.Floating[i].Cells[j];
      const int line = i + s.LineOffset;
      const int row = j + s.RowOffset;
      // Hits that lie outside the pattern are lost, because the block is emptied right after the
      // loop.
      if (IsHit(c) && Covers(line, row, length)) pattern[line].Cells[row] = c;
    }
  ClearFloatingSelection(s);
  s.LineOffset = 0;
  s.RowOffset = 0;
}

void ClearFloatingSelection(DrumBlockState& s) {
  s.Floating = DrumCells{};
}

void LiftRectangle(DrumBlockState& s, DrumCells& pattern, int length, int line0, int row0, int line1,
                   int row1) {
  if (line0 > line1) std::swap(line0, line1);
  if (row0 > row1) std::swap(row0, row1);
  // The clamped bounds cut off what lies outside the pattern; a rectangle wholly outside gives no
  // pass at all.
  for (int line = std::max(line0, 0); line <= std::min(line1, length - 1); ++line)
    for (int row = std::max(row0, 0); row <= std::min(row1, kDrumTracks - 1); ++row)
      if (IsHit(pattern[line].Cells[row])) LiftCell(s, pattern, length, line, row);
}

void PutBackRectangle(DrumBlockState& s, DrumCells& pattern, int length, int line0, int row0, int line1,
                      int row1) {
  if (line0 > line1) std::swap(line0, line1);
  if (row0 > row1) std::swap(row0, row1);
  for (int line = std::max(line0, 0); line <= std::min(line1, length - 1); ++line)
    for (int row = std::max(row0, 0); row <= std::min(row1, kDrumTracks - 1); ++row)
      if (FloatingHitOver(s, length, line, row)) PutBackCell(s, pattern, length, line, row);
}

void CopyDrums(DrumBlockState& s, const DrumCells& pattern) {
  s.CopyBuffer = std::make_unique<DrumCells>();
  s.CopyWhole = !HasFloatingHit(s);
  if (s.CopyWhole) {
    *s.CopyBuffer = pattern;
    s.CopyLineOffset = 0;
    s.CopyRowOffset = 0;
  } else {
    *s.CopyBuffer = s.Floating;
    s.CopyLineOffset = s.LineOffset;
    s.CopyRowOffset = s.RowOffset;
  }
}

void CutDrums(DrumBlockState& s, DrumCells& pattern) {
  // Must come first, since it sets the CopyWhole that decides what is cleared.
  CopyDrums(s, pattern);
  if (s.CopyWhole) {
    pattern = DrumCells{};
  } else {
    ClearFloatingSelection(s);
  }
}

bool PasteDrums(DrumBlockState& s, int first_line, int last_line) {
  if (!s.CopyBuffer) return false;
  // Overwrites whatever is still floating, so hits to be kept must be merged beforehand. The
  // buffer stays filled and can be pasted again.
  s.Floating = *s.CopyBuffer;
  if (s.CopyWhole) {
    s.LineOffset = 0;
    s.RowOffset = 0;
  } else {
    s.RowOffset = s.CopyRowOffset;
    s.LineOffset = std::min(std::max(s.CopyLineOffset, first_line), last_line);
  }
  return true;
}

}  // namespace sorv
