#pragma once
// A small module for the drum editor's tests: 4 lines per beat, 4 ticks per line, a groove that pushes
// every second line, pattern 0 of 32 lines and pattern 10 of 48, named drum samples 1-8 on the rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker/editors/drums/drum_cells.h"
#include "tracker/editors/drums/tests/drum_hits.h"
#include "tracker/editors/drums/drums_editor.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv::testing {

struct DrumHit {
  int line, row, tick, volume;
};

class DrumsModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ticks_ = TicksPerLine;
    saved_lpb_ = LinesPerBeat;
    saved_groove_ = GrooveTable;
    TicksPerLine = 4;
    LinesPerBeat = 4;
    GrooveTable = {};
    GrooveTable[1] = 2;
    GrooveTable[3] = 1;
    PatternRows[0] = 32;
    PatternRows[10] = 48;
    CurDrumPattern = 0;
    DrumPatternCount = 1;
    for (int r = 0; r < kDrumTracks; ++r) {
      DrumSampleMap[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(r + 1);
      SampleNames[static_cast<std::size_t>(r + 1)] = std::string("drum ") + std::to_string(r + 1);
    }
  }
  void TearDown() override {
    for (auto& p : DrumPatternData) PatternBuffer::Free(p);
    DrumPatternRows = {};
    TicksPerLine = saved_ticks_;
    LinesPerBeat = saved_lpb_;
    GrooveTable = saved_groove_;
    CurDrumPattern = 0;
  }
  DrumCells& Cells(int pattern = 0) { return *AsDrumCells(DrumPatternData[static_cast<std::size_t>(pattern)]); }
  void Put(std::initializer_list<DrumHit> hits, int pattern = 0) {
    for (const DrumHit& h : hits)
      WriteHit(Cells(pattern), h.line, h.row, h.tick, static_cast<std::uint8_t>(h.volume));
  }

 private:
  std::uint16_t saved_ticks_ = 0, saved_lpb_ = 0;
  std::array<std::uint8_t, 32> saved_groove_{};
};

}  // namespace sorv::testing
