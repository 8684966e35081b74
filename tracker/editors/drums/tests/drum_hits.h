#pragma once
// A drum pattern's cells as text for the tests' tables: "line:row hit/volume".
#include <string>
#include <vector>

#include "tracker/editors/drums/drum_cells.h"

namespace sorv::testing {

// The hits (and volumes of cleared cells) of a drum pattern, "line:row hit/volume".
inline std::vector<std::string> DrumHits(const DrumCells& cells) {
  std::vector<std::string> out;
  for (int l = 0; l < kMaxRows; ++l)
    for (int r = 0; r < kDrumTracks; ++r) {
      const TDrumCell& c = cells[l].Cells[r];
      if (c.Hit != 0 || c.Volume != 0)
        out.push_back(std::to_string(l) + ":" + std::to_string(r) + " " + std::to_string(c.Hit) + "/" +
                      std::to_string(c.Volume));
    }
  return out;
}

inline std::vector<std::string> FloatingDrumHits(const DrumBlockState& s, int length) {
  DrumCells over{};
  for (int l = 0; l < length; ++l)
    for (int r = 0; r < kDrumTracks; ++r)
      if (const TDrumCell* c = FloatingCellOver(s, length, l, r); c != nullptr && IsHit(*c)) over[l].Cells[r] = *c;
  return DrumHits(over);
}

}  // namespace sorv::testing
