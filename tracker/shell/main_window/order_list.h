#pragma once
// The order-list edits of the main window on the song model: inserting, deleting, moving and copying song
// positions. Every change is made under the audio lock; the window shows the result.
#include <cstdint>
#include <vector>

namespace sorv {

inline constexpr int kMaxSongLength = 256;

// "Ins": the current position's place gets the current pattern and drum pattern, the positions from it on
// move down (with 256 positions the current one is overwritten).
void InsertCurrentPattern();
// The song grows by one behind `at` - 1, i.e. a new position is made at `at` with the current patterns (the
// ones from there move down); with 256 positions `at` is overwritten. False when nothing was inserted.
bool InsertPositionAt(int at);
// "Del": the current position goes away (only with more than one position).
void DeleteCurrentPosition();
// The rows (or the current position when none) go away; the song keeps at least one position.
void DeletePositions(const std::vector<int>& rows);
// A drop of the selected rows before row `drop` (0..song length): copied (limited to the free positions) or
// moved. Answers the rows that now hold the dropped entries.
std::vector<int> DropPositions(const std::vector<int>& selected, int drop, bool copy);
// Adds delta (clamped to 0..255) to the pattern (or drum pattern) of each row, or of the current position.
void StepPositionPatterns(const std::vector<int>& rows, int delta, bool drums);
// The lowest pattern without data; -1 when every pattern has some.
int FirstFreePattern();

}  // namespace sorv
