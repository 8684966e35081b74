// The drum editor's edits on a drum pattern: pen, clear, volume pick, the floating block and the copy buffer.
#include "tracker/editors/drums/drum_cells.h"

#include <gtest/gtest.h>

#include "tracker/editors/drums/tests/drum_hits.h"

#include <string>
#include <vector>

namespace sorv::testing {
namespace {

struct Hit {
  int line, row, tick, volume;
};

// A pattern of 16 lines holding the given hits.
struct DrumFixture {
  DrumCells pattern{};
  DrumBlockState block;
  int length = 16;
  explicit DrumFixture(std::initializer_list<Hit> hits = {}) {
    for (const Hit& h : hits) WriteHit(pattern, h.line, h.row, h.tick, static_cast<std::uint8_t>(h.volume));
  }
};

using Lines = std::vector<std::string>;

TEST(DrumSafeValues, LinesPerBeatAndTicksStayUsable) {
  struct Case {
    int lines_per_beat, expect_lpb, ticks, expect_ticks;
  } cases[] = {{0, 1, 0, 1}, {4, 4, 6, 6}, {32, 32, 1, 1}, {33, 32, 31, 31}, {255, 32, 64, 64}};
  for (const Case& c : cases) {
    EXPECT_EQ(EditorLinesPerBeat(c.lines_per_beat), c.expect_lpb) << c.lines_per_beat;
    EXPECT_EQ(EditorTicksPerLine(c.ticks), c.expect_ticks) << c.ticks;
  }
}

TEST(DrumSafeValues, GrooveTickNeverReadsPastTheTable) {
  std::array<std::uint8_t, 32> groove{};
  for (int i = 0; i < 32; ++i) groove[i] = static_cast<std::uint8_t>(100 + i);
  struct Case {
    int line, lines_per_beat, tick;
  } cases[] = {{0, 4, 100}, {5, 4, 101}, {7, 4, 103}, {9, 0, 100}, {40, 255, 108}, {31, 32, 131}, {63, 40, 131}};
  for (const Case& c : cases)
    EXPECT_EQ(GrooveTick(c.line, c.lines_per_beat, groove), c.tick) << c.line << " lpb " << c.lines_per_beat;
}

TEST(DrumPen, WritesClearsAndPicks) {
  struct Case {
    const char* name;
    int tick, volume;
    std::uint8_t hit;
  } cases[] = {{"tick 0", 0, 128, 0x80}, {"tick 3", 3, 255, 0x83}, {"tick 31", 31, 1, 0x9F},
               // A groove value of 32 or more must not reach bit 5 and above.
               {"tick 32 held", 32, 64, 0x9F}, {"tick 200 held", 200, 64, 0x9F}, {"negative", -1, 9, 0x80}};
  for (const Case& c : cases) {
    DrumFixture f;
    f.pattern[2].Cells[5].Pitch = -7;
    f.pattern[2].Cells[5].Extra = 9;
    WriteHit(f.pattern, 2, 5, c.tick, static_cast<std::uint8_t>(c.volume));
    EXPECT_EQ(f.pattern[2].Cells[5].Hit, c.hit) << c.name;
    EXPECT_EQ(PickVolume(f.pattern, 2, 5), std::optional<std::uint8_t>(c.volume)) << c.name;
    ClearCell(f.pattern, 2, 5);
    EXPECT_EQ(PickVolume(f.pattern, 2, 5), std::nullopt) << c.name;
    // The bytes the editor does not use stay.
    EXPECT_EQ(f.pattern[2].Cells[5].Pitch, -7) << c.name;
    EXPECT_EQ(f.pattern[2].Cells[5].Extra, 9) << c.name;
    EXPECT_EQ(DrumHits(f.pattern), Lines{}) << c.name;
  }
}

TEST(DrumPen, PickOnAHitAtTickZeroWithVolumeZero) {
  DrumFixture f{{4, 1, 0, 0}};
  EXPECT_EQ(PickVolume(f.pattern, 4, 1), std::optional<std::uint8_t>(0));
  EXPECT_EQ(PickVolume(f.pattern, 4, 2), std::nullopt);
}

TEST(DrumBlock, LiftPutBackAndMerge) {
  DrumFixture f{{1, 0, 0, 10}, {3, 2, 1, 20}, {5, 7, 2, 30}};
  LiftCell(f.block, f.pattern, f.length, 3, 2);
  LiftCell(f.block, f.pattern, f.length, 5, 7);
  EXPECT_EQ(DrumHits(f.pattern), Lines{"1:0 128/10"});
  EXPECT_EQ(FloatingDrumHits(f.block, f.length), (Lines{"3:2 129/20", "5:7 130/30"}));
  // Moved one line on and one row up; a put back lands where the hit floats now.
  f.block.LineOffset += 1;
  f.block.RowOffset -= 1;
  PutBackCell(f.block, f.pattern, f.length, 4, 1);
  EXPECT_EQ(DrumHits(f.pattern), (Lines{"1:0 128/10", "4:1 129/20"}));
  MergeFloatingSelection(f.block, f.pattern, f.length);
  EXPECT_EQ(DrumHits(f.pattern), (Lines{"1:0 128/10", "4:1 129/20", "6:6 130/30"}));
  EXPECT_FALSE(HasFloatingHit(f.block));
  EXPECT_EQ(f.block.LineOffset, 0);
  EXPECT_EQ(f.block.RowOffset, 0);
}

TEST(DrumBlock, MergeDropsHitsOffThePatternAndOverwritesCells) {
  struct Case {
    const char* name;
    int line_move, row_move;
    Lines after;
  } cases[] = {
      // An overwritten cell takes the floating cell whole.
      {"over the old hit", 0, -1, {"2:0 129/20"}},
      {"past the last row", 0, 7, {"2:0 128/10"}},
      {"before the first line", -3, 0, {"2:0 128/10"}},
      {"past the length", 14, 0, {"2:0 128/10"}},
      {"inside", 13, -1, {"2:0 128/10", "15:0 129/20"}},
  };
  for (const Case& c : cases) {
    DrumFixture f{{2, 0, 0, 10}, {2, 1, 1, 20}};
    // Keep the other hit in the pattern: lift only row 1.
    LiftCell(f.block, f.pattern, f.length, 2, 1);
    f.block.LineOffset += c.line_move;
    f.block.RowOffset += c.row_move;
    MergeFloatingSelection(f.block, f.pattern, f.length);
    EXPECT_EQ(DrumHits(f.pattern), c.after) << c.name;
  }
}

TEST(DrumBlock, LiftOutsideTheWindowShiftsItAndKeepsTheBlock) {
  // A block moved up past the pattern's start: the window covers lines -10 .. 5 of a 16-line pattern.
  DrumFixture f{{0, 0, 0, 1}, {2, 3, 0, 2}, {12, 6, 1, 3}};
  LiftCell(f.block, f.pattern, f.length, 2, 3);
  f.block.LineOffset = -10;
  f.block.RowOffset = 0;
  // The lifted hit now floats over line -8: off the pattern.
  EXPECT_EQ(FloatingDrumHits(f.block, f.length), Lines{});
  LiftCell(f.block, f.pattern, f.length, 12, 6);
  // The window moved on just far enough for line 12 to be its last line.
  EXPECT_EQ(f.block.LineOffset, 12 - f.length + 1);
  EXPECT_EQ(FloatingDrumHits(f.block, f.length), Lines{"12:6 129/3"});
  MergeFloatingSelection(f.block, f.pattern, f.length);
  EXPECT_EQ(DrumHits(f.pattern), (Lines{"0:0 128/1", "12:6 129/3"}));
}

TEST(DrumBlock, LiftShiftsRowsToo) {
  struct Case {
    int row_offset, lift_row, expect_offset;
    Lines floating;
  } cases[] = {
      // The lifted hit of row 2 was moved to row 5: lifting row 1 takes the window 2 rows back, and the
      // hit stays over row 5.
      {3, 1, 1, {"1:1 128/9", "6:5 128/4"}},
      {3, 7, 3, {"1:7 128/9", "6:5 128/4"}},
      // Moved off the top (over row -2): taking in row 7 pushes it out of the window, so it does not
      // come back over row 2.
      {-4, 7, 0, {"1:7 128/9"}},
  };
  for (const Case& c : cases) {
    DrumFixture f{{1, c.lift_row, 0, 9}, {6, 2, 0, 4}};
    LiftCell(f.block, f.pattern, f.length, 6, 2);
    f.block.RowOffset = c.row_offset;
    LiftCell(f.block, f.pattern, f.length, 1, c.lift_row);
    EXPECT_EQ(f.block.RowOffset, c.expect_offset) << c.row_offset << " " << c.lift_row;
    EXPECT_EQ(FloatingDrumHits(f.block, f.length), c.floating) << c.row_offset << " " << c.lift_row;
  }
}

TEST(DrumBlock, RectangleLiftsAndPutsBackInAnyOrder) {
  DrumFixture f{{0, 0, 0, 1}, {3, 2, 0, 2}, {4, 4, 0, 3}, {9, 5, 0, 4}};
  LiftRectangle(f.block, f.pattern, f.length, 5, 5, 2, 1);
  EXPECT_EQ(DrumHits(f.pattern), (Lines{"0:0 128/1", "9:5 128/4"}));
  EXPECT_EQ(FloatingDrumHits(f.block, f.length), (Lines{"3:2 128/2", "4:4 128/3"}));
  PutBackRectangle(f.block, f.pattern, f.length, 4, 7, 4, 3);
  EXPECT_EQ(DrumHits(f.pattern), (Lines{"0:0 128/1", "4:4 128/3", "9:5 128/4"}));
  EXPECT_EQ(FloatingDrumHits(f.block, f.length), Lines{"3:2 128/2"});
  ClearFloatingSelection(f.block);
  EXPECT_FALSE(HasFloatingHit(f.block));
}

TEST(DrumClipboard, CopyCutPastePlacement) {
  struct Case {
    const char* name;
    bool lift, cut;
    int line_offset, first, last;
    Lines pattern_after, floating_after;
    int expect_line_offset;
  } cases[] = {
      {"whole pattern copy", false, false, 0, 8, 12, {"1:0 128/1", "6:3 128/2"}, {"1:0 128/1", "6:3 128/2"}, 0},
      {"whole pattern cut", false, true, 0, 8, 12, {}, {"1:0 128/1", "6:3 128/2"}, 0},
      // A block copied at line offset 0 comes back into the view starting at line 4.
      {"block raised into view", true, false, 0, 4, 10, {"1:0 128/1"}, {"10:3 128/2"}, 4},
      {"block lowered to the last line", true, false, 9, 0, 5, {"1:0 128/1"}, {"11:3 128/2"}, 5},
      {"block in view", true, true, 2, 0, 15, {"1:0 128/1"}, {"8:3 128/2"}, 2},
  };
  for (const Case& c : cases) {
    DrumFixture f{{1, 0, 0, 1}, {6, 3, 0, 2}};
    EXPECT_FALSE(PasteDrums(f.block, 0, 15)) << c.name;
    if (c.lift) {
      LiftCell(f.block, f.pattern, f.length, 6, 3);
      f.block.LineOffset = c.line_offset;
    }
    if (c.cut) {
      CutDrums(f.block, f.pattern);
    } else {
      CopyDrums(f.block, f.pattern);
    }
    EXPECT_EQ(f.block.CopyWhole, !c.lift) << c.name;
    if (c.lift && !c.cut) ClearFloatingSelection(f.block);
    if (c.lift) {
      EXPECT_FALSE(HasFloatingHit(f.block)) << c.name;
    }
    ASSERT_TRUE(PasteDrums(f.block, c.first, c.last)) << c.name;
    EXPECT_EQ(f.block.LineOffset, c.expect_line_offset) << c.name;
    EXPECT_EQ(DrumHits(f.pattern), c.pattern_after) << c.name;
    EXPECT_EQ(FloatingDrumHits(f.block, f.length), c.floating_after) << c.name;
  }
}

TEST(DrumClipboard, PastedWholePatternDropsOntoItsOwnCells) {
  DrumFixture f{{0, 7, 5, 200}, {15, 0, 2, 3}};
  CopyDrums(f.block, f.pattern);
  DrumFixture other;
  other.block.CopyBuffer = std::move(f.block.CopyBuffer);
  other.block.CopyWhole = true;
  ASSERT_TRUE(PasteDrums(other.block, 4, 8));
  MergeFloatingSelection(other.block, other.pattern, other.length);
  EXPECT_EQ(DrumHits(other.pattern), DrumHits(f.pattern));
}

}  // namespace
}  // namespace sorv::testing
