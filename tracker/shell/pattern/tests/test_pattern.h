#pragma once
// The small song the pattern tests edit: pattern 0 of 64 rows in a buffer the test owns, in either cell mode,
// with the cursor at the top left and every column shown.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tracker/shell/pattern/pattern_edit.h"

namespace sorv::pattern_test {

inline void UseTestPattern(std::vector<std::uint8_t>& buffer, bool ft2, int tracks = 8) {
  FT2Mode = ft2;
  CellBytes = ft2 ? kXMCellBytes : kCellBytes;
  RowBytes = ft2 ? kXMRowBytes : kRowBytes;
  buffer.assign(kPatternBytes, 0);
  PatternData.fill(nullptr);
  PatternData[0] = buffer.data();
  PatternRows[0] = 64;
  CurPattern = 0;
  TrackCount = static_cast<std::uint16_t>(tracks);
  LinesPerBeat = 4;
  CursorRow = CursorTrack = CursorColumn = 0;
  PatternColumnsShown = {true, true, true};
  MarkedTracks.fill(false);
  AnyMarkedTrack = false;
  LastMultiTrack = -1;
}

inline std::uint8_t* Cell(int row, int track, int pattern = 0) {
  return CellOf(PatternData[pattern], row, track);
}

inline void Put(int row, int track, std::initializer_list<int> bytes) {
  int i = 0;
  for (int b : bytes) Cell(row, track)[i++] = static_cast<std::uint8_t>(b);
}

}  // namespace sorv::pattern_test
