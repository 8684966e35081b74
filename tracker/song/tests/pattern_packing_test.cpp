/*
 * Checks how module and XM patterns are packed to bytes and unpacked again, with exact expected
 * bytes, random round trips and damaged input. Module cells are packed track by track with runs of
 * equal cells shortened, so unpacking needs the row count; XM cells go row by row without runs, so
 * unpacking needs the track count. Each round trip unpacks into a zeroed buffer and compares all
 * of it, which also catches writes outside the packed area. One test borrows the global pattern
 * tables and puts them back afterwards.
 */
#include "tracker/song/pattern_packing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tracker/song/song_model.h"

namespace sorv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ModuleBuffer() {
  return Bytes(kPatternBytes, 0);
}
Bytes XMBuffer() {
  return Bytes(kXMPatternBytes, 0);
}

// The row stride stays the same however many tracks are packed. A list shorter than a cell sets
// just the leading bytes, so {1} changes the first byte and leaves the rest.
void SetCell(Bytes& buf, int row, int track, std::initializer_list<std::uint8_t> cell) {
  std::copy(cell.begin(), cell.end(), buf.begin() + row * kRowBytes + track * kCellBytes);
}
void SetXMCell(Bytes& buf, int row, int track, std::initializer_list<std::uint8_t> cell) {
  std::copy(cell.begin(), cell.end(), buf.begin() + row * kXMRowBytes + track * kXMCellBytes);
}

// Returns the buffer even when unpacking fails, so that tests can look at the cells written before
// the damage.
Bytes Unpacked(const Bytes& packed, int rows, bool* ok = nullptr) {
  Bytes out = ModuleBuffer();
  const bool good = UnpackPatternCells(packed, rows, out);
  if (ok) *ok = good;
  return out;
}

TEST(PatternPacking, OneTrackOfRepeatedNotes) {
  Bytes buf = ModuleBuffer();
  for (int r = 0; r < 64; ++r) SetCell(buf, r, 0, {kNoteC4, 1, 0, 0, 0, 0, 0});
  const Bytes packed = PackPatternCells(buf, 64, 4);
  // 0xFF starts a run, and the next byte counts the further rows, so 63 stands for 64 rows. In the
  // cell, 0x83 is 0x80 plus bits 0 and 1: the first two bytes follow and the other five are zero.
  const Bytes expect = {0xFF, 63, 0x83, 49,   1,  // track 0: the cell for 64 rows
                        0xFF, 63, 0x80,           // tracks 1 to 3: empty cells
                        0xFF, 63, 0x80, 0xFF, 63, 0x80};
  EXPECT_EQ(packed, expect);
  EXPECT_EQ(Unpacked(packed, 64), buf);
}

TEST(PatternPacking, CellForms) {
  struct Case {
    const char* name;
    std::initializer_list<std::uint8_t> cell;
    Bytes packed;  // the first row's bytes, one row of one track
  };
  // Bit 7 of a cell's first byte marks a mask, whose lower bits say which bytes follow: bytes 1, 4
  // and 6 give 2 + 16 + 64. A note from 0x80 up would be read as a mask, so it needs one itself.
  // When that mask is 0xFF, the run marker, the cell is written as a run of count 0, where the
  // second 0xFF is taken as the mask.
  const Case cases[] = {
      {"full cell as its seven bytes", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
      {"empty cell", {0, 0, 0, 0, 0, 0, 0}, {0x80}},
      {"mask with some bytes", {0, 9, 0, 0, 0x10, 0, 0x20}, {0x80 | 2 | 16 | 64, 9, 0x10, 0x20}},
      {"high note with a zero byte", {0x90, 1, 2, 3, 4, 5, 0}, {0x80 | 63, 0x90, 1, 2, 3, 4, 5}},
      // Seven non-zero bytes starting above 0x7F cannot be a whole cell, and their mask would be 0xFF.
      {"high note, all bytes set", {0xC0, 1, 2, 3, 4, 5, 6}, {0xFF, 0, 0xFF, 0xC0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Bytes buf = ModuleBuffer();
    SetCell(buf, 0, 0, c.cell);
    SetCell(buf, 1, 0, {7, 7, 7, 7, 7, 7, 7});  // keeps the pattern non-empty and ends the run
    Bytes packed = PackPatternCells(buf, 2, 1);
    ASSERT_GE(packed.size(), 7u) << c.name;
    // The second row's cell has seven non-zero bytes and is stored as they are, so dropping seven
    // bytes leaves the form of the first cell. The ASSERT above keeps end() - 7 inside the data.
    EXPECT_EQ(Bytes(packed.begin(), packed.end() - 7), c.packed) << c.name;
    EXPECT_EQ(Unpacked(packed, 2), buf) << c.name;
  }
}

TEST(PatternPacking, EmptyPatternPacksToNothing) {
  Bytes buf = ModuleBuffer();
  EXPECT_TRUE(PackPatternCells(buf, 64, 64).empty());
  // Cells outside the rows and tracks packed do not count.
  SetCell(buf, 64, 0, {1});
  // Track 8 is the first one outside the eight packed below, just as row 64 is the first outside
  // 64 rows.
  SetCell(buf, 0, 8, {1});
  EXPECT_TRUE(PackPatternCells(buf, 64, 8).empty());
}

TEST(PatternPacking, RunsStopAt255AndAtTheTrackEnd) {
  Bytes buf = ModuleBuffer();
  // 256 equal rows are one cell and 255 repeats, the most a count byte can hold. The blank second
  // track starts a run of its own.
  for (int r = 0; r < 256; ++r) SetCell(buf, r, 0, {5, 5, 5, 5, 5, 5, 5});
  const Bytes packed = PackPatternCells(buf, 256, 2);
  const Bytes expect = {0xFF, 255, 5, 5, 5, 5, 5, 5, 5, 0xFF, 255, 0x80};
  EXPECT_EQ(packed, expect);
  EXPECT_EQ(Unpacked(packed, 256), buf);
}

TEST(PatternPacking, RandomPatternsRoundTrip) {
  // A fixed seed gives the same patterns on every run, so a failure can be repeated.
  std::mt19937 rng(20261226);
  for (int iteration = 0; iteration < 200; ++iteration) {
    const int rows = 1 + static_cast<int>(rng() % 256);
    const int tracks = 1 + static_cast<int>(rng() % 64);
    Bytes buf = ModuleBuffer();
    // Runs and sparse cells, so that repeats, masks and whole cells all occur.
    for (int t = 0; t < tracks; ++t) {
      std::uint8_t cell[kCellBytes] = {};
      for (int r = 0; r < rows; ++r) {
        // The cell changes on about one row in four and is otherwise written again, which produces
        // the runs. About a third of its bytes are zero, so masks occur as well.
        if (rng() % 4 == 0) {
          for (std::uint8_t& b : cell) b = (rng() % 3 == 0) ? 0 : static_cast<std::uint8_t>(rng());
        }
        std::memcpy(buf.data() + r * kRowBytes + t * kCellBytes, cell, kCellBytes);
      }
    }
    const Bytes packed = PackPatternCells(buf, rows, tracks);
    bool ok = false;
    const Bytes back = Unpacked(packed, rows, &ok);
    // Small patterns can come out all zero, and those pack to nothing.
    if (packed.empty()) {
      EXPECT_EQ(back, ModuleBuffer());
      continue;
    }
    EXPECT_TRUE(ok);
    ASSERT_EQ(back, buf) << "rows " << rows << " tracks " << tracks;
  }
}

TEST(PatternPacking, DamagedDataStaysInside) {
  struct Case {
    const char* name;
    Bytes packed;
    int rows;
    bool ok;
  };
  Bytes too_many;  // 65 tracks of 256 empty rows
  for (int t = 0; t < 65; ++t) too_many.insert(too_many.end(), {0xFF, 255, 0x80});
  // The count 255 makes 256 cells, which fill 16 tracks of 16 rows. That still fits into 64
  // tracks, so it is accepted.
  Bytes long_run = {0xFF, 255, 0x81, 1};  // one run longer than the track: goes on into the next
  const Case cases[] = {
      {"empty", {}, 64, true},
      {"cut inside a whole cell", {1, 2, 3}, 64, false},
      {"cut inside a masked cell", {0x87, 1, 2}, 64, false},
      {"repeat without its count", {0xFF}, 64, false},
      {"repeat without its cell", {0xFF, 3}, 64, false},
      {"more than 64 tracks", too_many, 256, false},
      {"a run past the track", long_run, 16, true},
      {"rows zero", {0x80}, 0, false},
      {"rows zero, no data", {}, 0, true},
  };
  for (const Case& c : cases) {
    // Starts at the opposite of the expected result, so the check cannot pass on a value that was
    // never written.
    bool ok = !c.ok;
    Unpacked(c.packed, c.rows, &ok);
    EXPECT_EQ(ok, c.ok) << c.name;
  }
  // What came before the damage is kept.
  bool ok = true;
  // Two masked cells fill rows 0 and 1; then 1 and 2 begin a whole cell that lacks five bytes.
  const Bytes partial = Unpacked({0x81, 12, 0x81, 13, 1, 2}, 4, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(partial[0], 12);
  EXPECT_EQ(partial[kRowBytes], 13);
  // A run longer than the track continues in the next track.
  const Bytes run = Unpacked(long_run, 16);
  EXPECT_EQ(run[15 * kRowBytes], 1);
  EXPECT_EQ(run[kCellBytes], 1);
  // A buffer too small is refused.
  Bytes small(100);
  // One blank cell would fit into 100 bytes, but the buffer must have room for a full pattern.
  EXPECT_FALSE(UnpackPatternCells(Bytes{0x80}, 1, small));
}

TEST(PatternPacking, GlobalPatterns) {
  const auto saved_data = PatternData;
  const auto saved_rows = PatternRows;
  const auto saved_tracks = TrackCount;
  PatternBuffer owned = PatternBuffer::Allocate(kPatternBytes);
  // The table only borrows the pointer; owned still frees it. The old tables are put back before
  // that happens, and only EXPECT checks stand in between, so a failure cannot skip the restore.
  PatternData[3] = owned.Get();
  PatternRows[3] = 16;
  TrackCount = 2;
  EXPECT_TRUE(PackPattern(3).empty());  // exists, all zero
  PatternCellAt(PatternData[3], 15, 1)->Note = 12;
  PatternCellAt(PatternData[3], 16, 1)->Note = 99;  // beyond the pattern's rows
  const Bytes packed = PackPattern(3);
  PatternData[4] = nullptr;
  // A slot without a buffer packs to nothing, just like a blank pattern, so the result does not
  // tell the two apart.
  EXPECT_TRUE(PackPattern(4).empty());
  PatternData = saved_data;
  PatternRows = saved_rows;
  TrackCount = saved_tracks;

  const PatternBuffer back = UnpackPattern(packed, 16);
  ASSERT_TRUE(back);
  EXPECT_EQ(PatternCellAt(back.Get(), 15, 1)->Note, 12);
  EXPECT_EQ(PatternCellAt(back.Get(), 16, 1)->Note, 0);
  // No data still yields a full zeroed buffer, not a null one.
  const PatternBuffer none = UnpackPattern({}, 64);
  ASSERT_TRUE(none);
  EXPECT_EQ(Bytes(none.Get(), none.Get() + kPatternBytes), ModuleBuffer());
}

TEST(XMPatternPacking, CellForms) {
  Bytes buf = XMBuffer();
  SetXMCell(buf, 0, 0, {49, 1, 0x40, 0x0C, 0x20});  // whole
  SetXMCell(buf, 0, 1, {0, 0, 0, 0, 0});            // empty
  SetXMCell(buf, 0, 2, {97, 0, 0, 0, 0});           // note off
  SetXMCell(buf, 1, 0, {0xA0, 1, 2, 3, 4});         // a note byte with bit 7 set goes with its mask
  const Bytes packed = PackXMPatternCells(buf, 2, 3);
  // The cells of row 0 come first, then those of row 1. 0x9F is 0x80 plus all five mask bits, and
  // the two blank cells at the end stay separate bytes.
  const Bytes expect = {49, 1, 0x40, 0x0C, 0x20, 0x80, 0x81, 97, 0x9F, 0xA0, 1, 2, 3, 4, 0x80, 0x80};
  EXPECT_EQ(packed, expect);
  Bytes back = XMBuffer();
  EXPECT_TRUE(UnpackXMPatternCells(packed, 3, back));
  EXPECT_EQ(back, buf);
  EXPECT_TRUE(PackXMPatternCells(XMBuffer(), 64, 8).empty());
}

TEST(XMPatternPacking, RandomPatternsRoundTrip) {
  std::mt19937 rng(77);
  for (int iteration = 0; iteration < 200; ++iteration) {
    const int rows = 1 + static_cast<int>(rng() % 256);
    const int tracks = 1 + static_cast<int>(rng() % 64);
    Bytes buf = XMBuffer();
    for (int r = 0; r < rows; ++r) {
      for (int t = 0; t < tracks; ++t) {
        for (int i = 0; i < kXMCellBytes; ++i) {
          if (rng() % 2) buf[r * kXMRowBytes + t * kXMCellBytes + i] = static_cast<std::uint8_t>(rng());
        }
      }
    }
    const Bytes packed = PackXMPatternCells(buf, rows, tracks);
    Bytes back = XMBuffer();
    EXPECT_TRUE(UnpackXMPatternCells(packed, tracks, back));
    ASSERT_EQ(back, buf) << "rows " << rows << " tracks " << tracks;
  }
}

TEST(XMPatternPacking, DamagedDataStaysInside) {
  struct Case {
    const char* name;
    Bytes packed;
    int tracks;
    bool ok;
  };
  // With one track each 0x80 is a row, so 257 of them are one too many. 0xE1 has bits 5 and 6 set
  // besides bit 0, yet only one byte follows it. At 64 tracks, 64 * 256 blank cells fill exactly
  // 256 rows.
  const Case cases[] = {
      {"cut whole cell", {49, 1}, 4, false},
      {"cut masked cell", {0x9F, 1, 2}, 4, false},
      {"257 rows", Bytes(257, 0x80), 1, false},
      {"256 rows", Bytes(256, 0x80), 1, true},
      {"mask bits above 4 ignored", {0xE1, 5}, 1, true},
      {"no tracks", {0x80}, 0, false},
      {"more tracks than 64 read as 64", Bytes(64 * 256, 0x80), 100, true},
  };
  for (const Case& c : cases) {
    Bytes back = XMBuffer();
    EXPECT_EQ(UnpackXMPatternCells(c.packed, c.tracks, back), c.ok) << c.name;
  }
  // Three cells on two tracks stop in the middle of row 1, which is accepted.
  const PatternBuffer two = UnpackXMPattern(Bytes{0x81, 10, 0x81, 11, 0x81, 12}, 2);
  ASSERT_TRUE(two);
  EXPECT_EQ(XMPatternCellAt(two.Get(), 0, 1)->Note, 11);
  EXPECT_EQ(XMPatternCellAt(two.Get(), 1, 0)->Note, 12);  // after the row's last track the next row begins
}

}  // namespace
}  // namespace sorv
