/*
 * Checks how long order positions last, in samples, and how tempo, ticks per line and samples per
 * tick convert into each other. The SongTiming fixture swaps small test patterns into the song
 * globals, and Put writes commands into their cells. MeasureOrderPosition then walks the rows with
 * a MeasureState that carries speed, loop and order position from one call to the next, while
 * MeasureOrderRange and CurrentBPM are checked against the globals. The tempo conversions at the
 * end take all their input as arguments and need no fixture.
 */
#include "tracker/song/timing.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "tracker/song/effect_numbers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Puts a few patterns into the song globals for one test and puts everything back afterwards.
class SongTiming : public ::testing::Test {
 protected:
  // The defaults give round numbers to reckon with: 882 samples per tick is 125 BPM at 44100 Hz,
  // as 44100 * 2.5 / 125 = 882. With 6 ticks a row lasts 5292 samples, and 64 rows last 338688.
  void SetUp() override {
    saved_data_ = PatternData;
    saved_rows_ = PatternRows;
    saved_orders_ = OrderList;
    saved_durations_ = OrderDurations;
    saved_ft2_ = FT2Mode;
    saved_tracks_ = TrackCount;
    saved_ticks_ = TicksPerLine;
    saved_lines_ = LinesPerBeat;
    saved_spt_ = ModuleSamplesPerTick;
    saved_position_ = CurPosition;
    saved_measured_ = MeasuredTempo;
    // With all patterns gone, an order entry leads to data only if the test has added that
    // pattern.
    PatternData.fill(nullptr);
    PatternRows.fill(64);
    OrderList.fill(0);
    // 0xDEAD marks a duration nobody has written, so a test can tell an untouched slot from one
    // measured as 0.
    OrderDurations.fill(0xDEAD);
    FT2Mode = false;
    TrackCount = 4;
    TicksPerLine = 6;
    LinesPerBeat = 4;
    ModuleSamplesPerTick = 882.0;
    CurPosition = 0;
  }
  void TearDown() override {
    // The old pointers go back before buffers_ is destroyed with the fixture, so the globals are
    // not left pointing at freed memory.
    PatternData = saved_data_;
    PatternRows = saved_rows_;
    OrderList = saved_orders_;
    OrderDurations = saved_durations_;
    FT2Mode = saved_ft2_;
    TrackCount = saved_tracks_;
    TicksPerLine = saved_ticks_;
    LinesPerBeat = saved_lines_;
    ModuleSamplesPerTick = saved_spt_;
    CurPosition = saved_position_;
    MeasuredTempo = saved_measured_;
  }

  // Adds a zeroed pattern, which holds no commands, and returns its bytes for Put. The buffer has
  // the full pattern size whatever the row count, so either cell layout fits.
  std::uint8_t* AddPattern(int number, int rows) {
    buffers_.emplace_back(kPatternBytes, 0);
    PatternData[number] = buffers_.back().data();
    PatternRows[number] = static_cast<std::uint16_t>(rows);
    return PatternData[number];
  }

  // Owns the pattern bytes that PatternData points to. When the outer vector grows, the inner ones
  // are moved and keep their storage, so earlier pointers stay valid.
  std::vector<std::vector<std::uint8_t>> buffers_;

 private:
  std::array<std::uint8_t*, kPatternSlots> saved_data_{};
  std::array<std::uint16_t, kPatternSlots> saved_rows_{};
  std::array<std::uint8_t, kOrderSlots> saved_orders_{};
  std::array<std::uint32_t, kOrderSlots> saved_durations_{};
  bool saved_ft2_ = false;
  std::uint16_t saved_tracks_ = 0, saved_ticks_ = 0, saved_lines_ = 0, saved_position_ = 0;
  double saved_spt_ = 0;
  float saved_measured_ = 0;
};

// One command in a module-mode cell or an FT2-mode cell.
struct Cmd {
  int row;
  int track;
  std::uint8_t command;  // module mode: the cell's command byte; FT2 mode: unused
  std::uint8_t param1;   // module mode: byte 5; FT2 mode: the effect parameter
  std::uint8_t param2;   // module mode: byte 6; FT2 mode: the effect number
};

// Works in both modes: a module cell gets the value in byte 5 and the effect in byte 6, while an
// FT2 cell takes the same two fields and ignores the command byte.
Cmd FT(int row, int track, std::uint8_t effect, std::uint8_t value) {
  return {row, track, kCmdFastTracker, value, effect};
}
Cmd IT(int row, int track, char letter, std::uint8_t value) {
  return {row, track, kCmdImpulseTracker, value, ITLetter(letter)};
}
// The low byte packs lines per beat in its high nibble and ticks in its low nibble; the high byte
// is the tempo. A zero in any of the three leaves that setting as it was.
Cmd Native15(int row, int track, std::uint8_t lo, std::uint8_t hi) {
  return {row, track, kCmdSetTempoLpbTicks, lo, hi};
}

// The flag must match FT2Mode at the time of measuring, because the two modes place their cells 7
// and 5 bytes apart.
void Put(std::uint8_t* pattern, const Cmd& c, bool ft2) {
  if (ft2) {
    TXMPatternCell* cell = XMPatternCellAt(pattern, c.row, c.track);
    cell->Effect = c.param2;
    cell->Param = c.param1;
  } else {
    TPatternCell* cell = PatternCellAt(pattern, c.row, c.track);
    cell->Command = c.command;
    cell->Param1 = c.param1;
    cell->Param2 = c.param2;
  }
}

constexpr double kRow = 6 * 882.0;  // one row at 6 ticks of 882 samples

struct PositionCase {
  const char* name;
  bool ft2;
  int rows;
  std::vector<Cmd> cmds;
  std::uint16_t position;  // of the measured order position (its pattern is pattern 0)
  // Measuring starts at this row, counted from 0. A start at or past the end gives 0 samples.
  std::uint16_t first_row;
  // The row after the last one measured; 0 means the end of the pattern, and larger values are cut
  // to its length.
  std::uint16_t end_row;
  // When set, the result is a number of rows, repeats included, and not samples.
  bool count_rows;
  // Some rows start at 441 so that a tempo command has to bring it to 882 to reach the expected
  // length.
  float start_spt;
  double expect;
  // The position after the call: the next one, or the target of a forward jump.
  std::uint16_t expect_next_position;
};

// Breaks and jumps take effect after their row, so B on row 10 gives 11 rows. A loop count is the
// number of extra passes: E60 on row 4 and E62 on row 7 play four rows twice more, 64 + 8 = 72.
// EE2 repeats its row twice, 64 + 2 = 66. The first S6 stretches its row to 6 + 3 = 9 ticks and
// the second on that row adds nothing.
TEST_F(SongTiming, MeasuresOnePositionTable) {
  // Command 15 keeps the tempo by working out samples per tick again as 2646000 / (ticks * lines *
  // BPM), where 2646000 is 60 * 44100. Going from 6 to 3 ticks doubles 882 to 1764, so the length
  // stays 338688. Going from 4 to 8 lines halves it to 441, and the length halves too. With 0x23
  // and 250 it is 3 ticks, 2 lines and 1764 samples.
  const PositionCase cases[] = {
      {"plain 64 rows", false, 64, {}, 0, 0, 0, false, 882, 338688, 1},
      {"F 7D sets 882 samples per tick",
       false,
       64,
       {FT(0, 1, kFTSpeedTempo, 0x7D)},
       0,
       0,
       0,
       false,
       441,
       338688,
       1},
      {"F 06 sets 6 ticks", false, 64, {FT(0, 0, kFTSpeedTempo, 0x06)}, 0, 0, 0, false, 882, 338688, 1},
      {"F 03 halfway",
       false,
       64,
       {FT(32, 2, kFTSpeedTempo, 0x03)},
       0,
       0,
       0,
       false,
       882,
       32 * kRow + 32 * 3 * 882.0,
       1},
      {"F 00 does nothing", false, 64, {FT(0, 0, kFTSpeedTempo, 0)}, 0, 0, 0, false, 882, 338688, 1},
      {"IT T 7D", false, 64, {IT(0, 0, 'T', 0x7D)}, 0, 0, 0, false, 441, 338688, 1},
      {"IT T below 20 does nothing", false, 64, {IT(0, 0, 'T', 0x1F)}, 0, 0, 0, false, 882, 338688, 1},
      {"IT A 03", false, 64, {IT(0, 0, 'A', 3)}, 0, 0, 0, false, 882, 64 * 3 * 882.0, 1},
      {"IT A 20 as the player", false, 64, {IT(0, 0, 'A', 0x20)}, 0, 0, 0, false, 882, 64 * 32 * 882.0, 1},
      {"IT A 21 ignored", false, 64, {IT(0, 0, 'A', 0x21)}, 0, 0, 0, false, 882, 338688, 1},
      {"command 15 tempo 120", false, 64, {Native15(0, 0, 0, 120)}, 0, 0, 0, false, 882, 64 * 6 * 918.75, 1},
      {"command 15 ticks keep the tempo",
       false,
       64,
       {Native15(0, 0, 0x03, 0)},
       0,
       0,
       0,
       false,
       882,
       338688,
       1},
      {"command 15 lines keep the tempo",
       false,
       64,
       {Native15(0, 0, 0x80, 0)},
       0,
       0,
       0,
       false,
       882,
       338688 / 2,
       1},
      {"command 15 all three",
       false,
       64,
       {Native15(0, 0, 0x23, 250)},
       0,
       0,
       0,
       false,
       882,
       64 * 3 * (2646000.0 / 3 / 2 / 250),
       1},
      {"command 15 zero keeps all", false, 64, {Native15(0, 0, 0, 0)}, 0, 0, 0, false, 882, 338688, 1},
      {"B forward jumps", false, 64, {FT(10, 3, kFTPositionJump, 5)}, 0, 0, 0, false, 882, 11 * kRow, 5},
      {"B backward ignored", false, 64, {FT(10, 0, kFTPositionJump, 1)}, 3, 0, 0, false, 882, 338688, 4},
      {"B to itself ignored", false, 64, {FT(10, 0, kFTPositionJump, 3)}, 3, 0, 0, false, 882, 338688, 4},
      {"IT B forward", false, 64, {IT(20, 0, 'B', 9)}, 2, 0, 0, false, 882, 21 * kRow, 9},
      {"D breaks after its row",
       false,
       64,
       {FT(15, 1, kFTPatternBreak, 0x20)},
       0,
       0,
       0,
       false,
       882,
       16 * kRow,
       1},
      {"IT C breaks", false, 64, {IT(0, 0, 'C', 0)}, 0, 0, 0, false, 882, kRow, 1},
      {"E6 loop x2 over four rows",
       false,
       64,
       {FT(4, 0, kFTExtended, 0x60), FT(7, 1, kFTExtended, 0x62)},
       0,
       0,
       0,
       false,
       882,
       72 * kRow,
       1},
      {"IT SB loop x2",
       false,
       64,
       {IT(4, 0, 'S', 0xB0), IT(7, 0, 'S', 0xB2)},
       0,
       0,
       0,
       false,
       882,
       72 * kRow,
       1},
      {"loop end without start skips the row's other cells",
       false,
       64,
       {FT(0, 0, kFTExtended, 0x61), FT(0, 1, kFTSpeedTempo, 0x03)},
       0,
       0,
       0,
       false,
       882,
       338688,
       1},
      {"EE2 plays the row three times",
       false,
       64,
       {FT(0, 0, kFTExtended, 0xE2)},
       0,
       0,
       0,
       false,
       882,
       66 * kRow,
       1},
      {"second EE of a row ignored",
       false,
       64,
       {FT(0, 0, kFTExtended, 0xE2), FT(0, 1, kFTExtended, 0xE5)},
       0,
       0,
       0,
       false,
       882,
       66 * kRow,
       1},
      {"IT SE", false, 64, {IT(0, 0, 'S', 0xE1)}, 0, 0, 0, false, 882, 65 * kRow, 1},
      {"IT S6 adds ticks to its row",
       false,
       64,
       {IT(0, 0, 'S', 0x63), IT(0, 1, 'S', 0x65)},
       0,
       0,
       0,
       false,
       882,
       63 * kRow + 9 * 882.0,
       1},
      {"rows counted with repeats",
       false,
       64,
       {FT(0, 0, kFTExtended, 0xE2), FT(4, 0, kFTPatternBreak, 0)},
       0,
       0,
       0,
       true,
       882,
       7,
       1},
      {"end row limits", false, 64, {}, 0, 0, 16, false, 882, 16 * kRow, 1},
      {"end row above the pattern", false, 32, {}, 0, 0, 100, false, 882, 32 * kRow, 1},
      {"first row equals the end", false, 64, {}, 0, 16, 16, false, 882, 0, 1},
      {"first row past the end", false, 16, {}, 0, 20, 0, false, 882, 0, 1},
      {"from a row to the end", false, 64, {}, 0, 60, 0, false, 882, 4 * kRow, 1},
      {"commands beyond the track count ignored",
       false,
       64,
       {FT(0, 4, kFTSpeedTempo, 0x03)},
       0,
       0,
       0,
       false,
       882,
       338688,
       1},
      {"FT2 F 03", true, 64, {FT(0, 0, kFTSpeedTempo, 0x03)}, 0, 0, 0, false, 882, 64 * 3 * 882.0, 1},
      {"FT2 E6 loop",
       true,
       8,
       {FT(0, 0, kFTExtended, 0x60), FT(1, 0, kFTExtended, 0x61)},
       0,
       0,
       0,
       false,
       882,
       10 * kRow,
       1},
      {"FT2 D", true, 64, {FT(1, 3, kFTPatternBreak, 0)}, 0, 0, 0, false, 882, 2 * kRow, 1},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the last row's pattern has to go. The pointers into it are
    // dead from here until the fill below.
    buffers_.clear();
    PatternData.fill(nullptr);
    FT2Mode = c.ft2;
    std::uint8_t* p = AddPattern(0, c.rows);
    for (const Cmd& cmd : c.cmds) Put(p, cmd, c.ft2);
    // Just the measured position leads to real data, so running on into a neighbouring entry would
    // add nothing to the result.
    OrderList.fill(1);  // pattern 1 does not exist
    OrderList[c.position] = 0;
    MeasureState state;
    // Set by hand because a state carries its own speed, apart from the song's header value.
    state.SamplesPerTick = c.start_spt;
    state.OrderPosition = c.position;
    const std::uint32_t got = MeasureOrderPosition(state, 44100, c.first_row, c.end_row, c.count_rows);
    EXPECT_EQ(got, static_cast<std::uint32_t>(c.expect));
    EXPECT_EQ(state.OrderPosition, c.expect_next_position);
  }
}

// The loop start on row 10 has no matching end, so it is still open when the pattern is over and
// has to remain in the state. The tempo is reckoned at the rate passed in: 48000 * 2.5 / 100 =
// 1200 samples per tick.
TEST_F(SongTiming, StateCarriesToTheNextPosition) {
  std::uint8_t* p = AddPattern(0, 64);
  Put(p, FT(0, 0, kFTSpeedTempo, 0x03), false);
  Put(p, FT(0, 1, kFTSpeedTempo, 0x64), false);  // 100 BPM
  Put(p, FT(10, 0, kFTExtended, 0x60), false);
  MeasureState state;
  MeasureOrderPosition(state, 48000, 0, 0, false);
  EXPECT_EQ(state.TicksPerLine, 3);
  EXPECT_FLOAT_EQ(state.SamplesPerTick, 48000 * 2.5f / 100);
  EXPECT_TRUE(state.LoopActive);
  EXPECT_EQ(state.LoopStartRow, 10);
  EXPECT_EQ(state.OrderPosition, 1);
}

TEST_F(SongTiming, MissingPatternMeasuresZeroAndAdvances) {
  OrderList[0] = 7;
  MeasureState state;
  EXPECT_EQ(MeasureOrderPosition(state, 44100, 0, 0, false), 0u);
  EXPECT_EQ(state.OrderPosition, 1);
  // A missing pattern is stored as a real 0, replacing the 0xDEAD marker.
  EXPECT_EQ(OrderDurations[0], 0u);
  state.OrderPosition = 300;  // past the order list
  EXPECT_EQ(MeasureOrderPosition(state, 44100, 0, 0, false), 0u);
  EXPECT_EQ(state.OrderPosition, 301);
}

TEST_F(SongTiming, FeedingLoopsEnd) {
  // Two tracks end the same loop on one row: the second re-arms it on every pass.
  std::uint8_t* p = AddPattern(0, 4);
  Put(p, FT(0, 0, kFTExtended, 0x60), false);
  Put(p, FT(1, 0, kFTExtended, 0x61), false);
  Put(p, FT(1, 1, kFTExtended, 0x61), false);
  MeasureState state;
  // Without a limit on repeats this call would not return. The test asks just for more than the
  // four plain rows, so it does not fix where the limit lies.
  const std::uint32_t got = MeasureOrderPosition(state, 44100, 0, 0, false);
  EXPECT_GT(got, 4 * kRow);
  EXPECT_EQ(state.OrderPosition, 1);
}

TEST_F(SongTiming, HugeValuesSaturate) {
  AddPattern(0, 256);
  MeasureState state;
  state.TicksPerLine = 255;
  state.SamplesPerTick = 1e9f;
  // 256 rows * 255 ticks * 1e9 samples is about 6.5e13, far above 32 bits, so the result stops at
  // the largest value and does not wrap.
  EXPECT_EQ(MeasureOrderPosition(state, 44100, 0, 0, false), 0xFFFFFFFFu);
  // A fresh state also puts the order position back to 0, since the call above moved it on to 1.
  state = MeasureState{};
  // A negative total has no valid conversion to an unsigned number, so it has to be held at 0.
  state.SamplesPerTick = -5.0f;
  EXPECT_EQ(MeasureOrderPosition(state, 44100, 0, 0, false), 0u);
}

TEST_F(SongTiming, RangeFillsOrderDurations) {
  AddPattern(0, 64);
  std::uint8_t* jump = AddPattern(1, 32);
  Put(jump, FT(7, 0, kFTPositionJump, 4), false);
  OrderList[0] = 0;
  OrderList[1] = 1;  // jumps to 4 after row 7
  OrderList[2] = 0;  // skipped
  OrderList[3] = 0;  // skipped
  OrderList[4] = 9;  // no such pattern
  OrderList[5] = 0;
  // The end is exclusive: slot 5 is measured and slot 6 keeps its marker. The walk follows the
  // jump from 1 to 4, so slots 2 and 3 keep theirs too.
  MeasureOrderRange(0, 6);
  EXPECT_EQ(OrderDurations[0], 338688u);
  // Rows 0 to 7 are played, the jump's own row included: 8 * 5292 = 42336.
  EXPECT_EQ(OrderDurations[1], static_cast<std::uint32_t>(8 * kRow));
  EXPECT_EQ(OrderDurations[2], 0xDEADu);
  EXPECT_EQ(OrderDurations[3], 0xDEADu);
  EXPECT_EQ(OrderDurations[4], 0u);
  EXPECT_EQ(OrderDurations[5], 338688u);
  EXPECT_EQ(OrderDurations[6], 0xDEADu);
}

// An order slot stands for a whole position in samples, so a measure cut short by an end row, or
// one that counts rows, must leave it alone.
TEST_F(SongTiming, PartialMeasuresDoNotStore) {
  AddPattern(0, 64);
  MeasureState state;
  MeasureOrderPosition(state, 44100, 0, 10, false);
  // The first call moved the state on to position 1, so it is set back to measure the same slot
  // again.
  state.OrderPosition = 0;
  MeasureOrderPosition(state, 44100, 0, 0, true);
  EXPECT_EQ(OrderDurations[0], 0xDEADu);
}

TEST_F(SongTiming, CurrentBPM) {
  std::uint8_t* p = AddPattern(0, 64);
  Put(p, FT(8, 0, kFTSpeedTempo, 0x03), false);  // rows from 8 on are twice as fast
  // The value CurrentBPM falls back on when it can't measure a beat; 99 differs from each tempo
  // the pattern gives.
  MeasuredTempo = 99.0f;
  EXPECT_FLOAT_EQ(CurrentBPM(0), 125.0f);
  // A beat is LinesPerBeat rows from the given one. Rows 8 to 11 at 3 ticks last 4 * 3 * 882 =
  // 10584 samples, and 2646000 / 10584 = 250.
  EXPECT_FLOAT_EQ(CurrentBPM(8), 250.0f);
  EXPECT_FLOAT_EQ(CurrentBPM(60), 125.0f);  // the beat ends on the last row; measured from the header's ticks
  EXPECT_FLOAT_EQ(CurrentBPM(61), 99.0f);   // it would leave the pattern
  CurPosition = 1;
  OrderList[1] = 3;  // missing
  EXPECT_FLOAT_EQ(CurrentBPM(0), 99.0f);
}

// In module mode samples per tick are 2646000 / (BPM * ticks * lines). In FT2 mode they are 110250
// / BPM, with the tempo rounded to a whole number first and ticks and lines left out.
TEST(TempoRelations, Table) {
  struct Case {
    double bpm;
    int ticks, lines;
    bool ft2;
    double spt;
  };
  // A zero tempo or tick count gives 0 in place of a division by zero. In FT2 mode 0.2 rounds to 0
  // and ends the same way, while 125.6 rounds to 126.
  const Case cases[] = {
      {125, 6, 4, false, 882.0},
      {120, 6, 4, false, 918.75},
      {125, 3, 8, false, 882.0},
      {125, 6, 4, true, 882.0},
      {125.4, 6, 4, true, 882.0},  // FT2 tempos are whole numbers
      {125.6, 3, 2, true, 110250.0 / 126},
      {0, 6, 4, false, 0.0},
      {125, 0, 4, false, 0.0},
      {0.2, 6, 4, true, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SamplesPerTickForTempo(c.bpm, c.ticks, c.lines, c.ft2), c.spt) << c.bpm;
  }
  // The reverse conversion: 2646000 / (882 * 24) = 125. FT2 mode gets 110250 / 882 = 125 whatever
  // the ticks and lines.
  EXPECT_DOUBLE_EQ(HeaderTempo(882.0, 6, 4, false), 125.0);
  EXPECT_DOUBLE_EQ(HeaderTempo(882.0, 1, 1, true), 125.0);
  EXPECT_DOUBLE_EQ(HeaderTempo(0.0, 6, 4, false), 0.0);
  EXPECT_EQ(HeaderTempoText(918.75, 6, 4, false), "120.000");
  EXPECT_EQ(HeaderTempoText(110250.0 / 3, 6, 4, true), "3.000");
  // Header values are based on 44100 Hz, so they are scaled to the mixing rate: 882 * 48000 /
  // 44100 = 960.
  EXPECT_DOUBLE_EQ(MixRateSamplesPerTick(882.0, 48000), 960.0);
  EXPECT_EQ(TempoHint(48000, 6, 4, 960.0), "125.0000 BPM");
  // Here the samples per tick already belong to the given rate: 44100 * 60 / (24 * 1000) = 110.25.
  EXPECT_EQ(TempoHint(44100, 6, 4, 1000.0), "110.2500 BPM");
  // One beat is 6 * 4 * 882 = 21168 samples, so a sample of that length fits one beat at step 1.
  // Spread over two beats it has to run at half speed.
  EXPECT_DOUBLE_EQ(SynchronisedSampleStep(21168, 882, 1.0, 6, 4), 1.0);
  EXPECT_DOUBLE_EQ(SynchronisedSampleStep(21168, 882, 2.0, 6, 4), 0.5);
  // With no samples per tick there is no beat length to divide by, and the step is 0.
  EXPECT_DOUBLE_EQ(SynchronisedSampleStep(21168, 0, 1.0, 6, 4), 0.0);
}

}  // namespace
}  // namespace sorv
