#pragma once
// The edits of the drum pattern editor as functions on a drum pattern: the pen's hit and clear, the volume
// pick, the floating block (lift, put back, merge, clear, move) and the internal copy buffer. The window's
// mouse and key handlers call these; the tests reach them without a window.
//
// A drum pattern is 256 lines of 8 cells (TDrumCell). A cell with bit 7 of Hit set holds a hit that sounds
// at tick (Hit & 31) of its line with Volume.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tracker/song/song_model.h"

namespace sorv {

inline constexpr std::uint8_t kDrumHitFlag = 0x80;
inline constexpr int kDrumTickField = 31;

// Lines per beat and ticks per line as the editor may divide by them and index GrooveTable with them: a
// module can hold 0 (no beat, no ticks) or a lines-per-beat above the table's 32 entries.
int EditorLinesPerBeat(int lines_per_beat);
int EditorTicksPerLine(int ticks_per_line);
// The tick a new hit gets in `line` from the groove table.
int GrooveTick(int line, int lines_per_beat, const std::array<std::uint8_t, 32>& groove);

// One drum pattern's 256 lines of cells.
using DrumCells = std::array<TDrumRow, kMaxRows>;
DrumCells* AsDrumCells(std::uint8_t* pattern);

bool IsHit(const TDrumCell& c);
// The pen: a hit at `tick` (held to 0-31, so that it never sets the flag's neighbours) with `volume`.
void WriteHit(DrumCells& pattern, int line, int row, int tick, std::uint8_t volume);
// Clears the hit and volume bytes; the other two are the cell's own.
void ClearCell(DrumCells& pattern, int line, int row);
// The volume of the cell's hit, none on an empty cell.
std::optional<std::uint8_t> PickVolume(const DrumCells& pattern, int line, int row);

// The editor's floating block and copy buffer. Floating cell (i, j) lies over pattern line i + LineOffset,
// row j + RowOffset; only cells over the pattern (line below its length, row 0-7) count.
struct DrumBlockState {
  DrumCells Floating{};
  int LineOffset = 0;
  int RowOffset = 0;
  std::unique_ptr<DrumCells> CopyBuffer;
  int CopyLineOffset = 0;
  int CopyRowOffset = 0;
  bool CopyWhole = false;
};

// The floating cell over pattern (line, row), nullptr when the block does not cover it.
const TDrumCell* FloatingCellOver(const DrumBlockState& s, int length, int line, int row);
bool FloatingHitOver(const DrumBlockState& s, int length, int line, int row);
bool HasFloatingHit(const DrumBlockState& s);

// Moves the pattern cell into the block. A cell outside the block's window (the pattern's length in lines,
// 8 rows) first shifts the window just enough to take it in; the block's hits keep their places over the
// pattern, and those that leave the window are dropped.
void LiftCell(DrumBlockState& s, DrumCells& pattern, int length, int line, int row);
// Moves the block's cell over (line, row) back into the pattern.
void PutBackCell(DrumBlockState& s, DrumCells& pattern, int length, int line, int row);
// Every floating hit over the pattern overwrites its cell; the block is emptied and its offsets are 0.
void MergeFloatingSelection(DrumBlockState& s, DrumCells& pattern, int length);
// Deletes the lifted hits.
void ClearFloatingSelection(DrumBlockState& s);
// Lifts every pattern hit (or, with `put_back`, puts back every floating hit) in the rectangle of lines
// line0..line1 and rows row0..row1, in any order.
void LiftRectangle(DrumBlockState& s, DrumCells& pattern, int length, int line0, int row0, int line1, int row1);
void PutBackRectangle(DrumBlockState& s, DrumCells& pattern, int length, int line0, int row0, int line1,
                      int row1);

// Copy: the block when it holds a hit, else the whole pattern. Cut: copy, then clear what was copied.
void CopyDrums(DrumBlockState& s, const DrumCells& pattern);
void CutDrums(DrumBlockState& s, DrumCells& pattern);
// The copy becomes the floating block: a whole pattern at its own place, a block at its row offset and its
// line offset brought into the view (first_line .. last_line). False when nothing was copied.
bool PasteDrums(DrumBlockState& s, int first_line, int last_line);

}  // namespace sorv
