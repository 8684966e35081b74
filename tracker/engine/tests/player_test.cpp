/*
 * Drives the song player tick by tick over small patterns and checks which rows it visits, when
 * notes start, and what happens to volumes and countdowns. The tests write the player's global
 * state directly, put notes and commands into pattern cells, advance through the PlayerTest
 * fixture and then read the globals back. A test that calls StartAt sets up its song and loop
 * bounds first, since playback begins from them. Where a test leaves TicksPerLine alone, its
 * expected numbers rest on six ticks to a row.
 */
#include "tracker/engine/player.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "tracker/engine/tests/player_fixture.h"

namespace sorv {
namespace {

using testing::PlayerTest;
using Rows = std::vector<std::pair<int, int>>;

// ---- Row and tick traversal ---------------------------------------------------------------------------

struct TraversalCase {
  const char* name;
  std::function<void(PlayerTest&)> build;  // patterns 0-2 have 8 rows; orders 0, 1; song length 2
  // Play mode handed to StartAt; it decides whether the end of a row leads on through the song,
  // back into the same pattern or round the loop.
  std::uint8_t state;
  // Equals the number of entries in want, so a case ends right after the last row it lists.
  int rows_to_visit;
  Rows want;  // (order, row) at each row start
};

// googletest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const TraversalCase& c, std::ostream* os) {
  *os << c.name;
}

class Traversal : public PlayerTest, public ::testing::WithParamInterface<TraversalCase> {};

TEST_P(Traversal, VisitsTheRowsInOrder) {
  const TraversalCase& c = GetParam();
  // With two ticks to a row, a row that appears twice in want was really started twice and not
  // merely ticked twice.
  TicksPerLine = 2;
  // The case is built before StartAt because it may resize a pattern or change the song length,
  // order list, restart position or loop bounds.
  c.build(*this);
  StartAt(c.state, 0, 0);
  EXPECT_EQ(Visit(c.rows_to_visit), c.want);
}

// Both ends are included, so Span(1, 0, 0) is the single row {1, 0}; a last below first gives an
// empty list.
Rows Span(int order, int first, int last) {
  Rows r;
  for (int row = first; row <= last; ++row) r.emplace_back(order, row);
  return r;
}

Rows Join(std::initializer_list<Rows> parts) {
  Rows all;
  for (const Rows& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A row that holds a break or jump is still played, and the entry after it is the landing row.
// With two orders in the song, restart position 1 replays order 1, and restart position 2, which
// lies past the last order, does the same.
const TraversalCase kTraversals[] = {
    {"SongWrapsToTheRestartPosition", [](PlayerTest&) { RestartPosition = 1; }, kPlaySong, 20,
     Join({Span(0, 0, 7), Span(1, 0, 7), Span(1, 0, 3)})},
    {"RestartPositionAtSongLengthStaysOnTheLastPosition", [](PlayerTest&) { RestartPosition = 2; }, kPlaySong,
     18, Join({Span(0, 0, 7), Span(1, 0, 7), Span(1, 0, 1)})},
    {"FastTrackerBreakToRowTwoOfTheNextPosition",
     [](PlayerTest& t) { t.Put(0, 3, 1, kCmdFastTracker, kFTPatternBreak, 0x02); }, kPlaySong, 8,
     Join({Span(0, 0, 3), Span(1, 2, 5)})},
    {"LetterBreakReadsTwoDecimalDigits",
     [](PlayerTest& t) {
       // The target row 12 does not exist in the usual 8-row pattern, so pattern 1 is made longer
       // first.
       t.MakePattern(1, 20);
       // The two hex digits are read as decimal digits: 0x12 lands on row 12, not on row 18.
       t.Put(0, 1, 0, kCmdImpulseTracker, kITPatternBreak, 0x12);
     },
     kPlaySong, 4, Join({Span(0, 0, 1), Span(1, 12, 13)})},
    {"BreakZeroGoesToRowZero",
     [](PlayerTest& t) { t.Put(0, 2, 0, kCmdImpulseTracker, kITPatternBreak, 0x00); }, kPlaySong, 5,
     Join({Span(0, 0, 2), Span(1, 0, 1)})},
    {"PositionJumpEntersRowZeroOfTheTarget",
     [](PlayerTest& t) {
       // Order 2 lies outside the usual song of two positions, so the length and the order entry
       // must both be set for the jump to have a target.
       SongLength = 3;
       OrderList[2] = 2;
       t.Put(0, 1, 2, kCmdFastTracker, kFTPositionJump, 2);
     },
     kPlaySong, 4, Join({Span(0, 0, 1), Span(2, 0, 1)})},
    {"JumpAndBreakTogetherLandOnTheBreakRow",
     [](PlayerTest& t) {
       SongLength = 3;
       OrderList[2] = 2;
       // The jump in track 0 supplies the order and the break in track 1 supplies the row, so both
       // tracks of row 1 must be read before the player moves: it lands on {2, 5}.
       t.Put(0, 1, 0, kCmdImpulseTracker, kITPositionJump, 2);
       t.Put(0, 1, 1, kCmdImpulseTracker, kITPatternBreak, 0x05);
     },
     kPlaySong, 4, Join({Span(0, 0, 1), Span(2, 5, 6)})},
    {"PatternModeRepeatsThePattern", [](PlayerTest&) {}, kPlayPattern, 12,
     Join({Span(0, 0, 7), Span(0, 0, 3)})},
    {"PatternModeBreakStaysInThePattern",
     [](PlayerTest& t) { t.Put(0, 2, 0, kCmdFastTracker, kFTPatternBreak, 0x05); }, kPlayPattern, 6,
     Join({Span(0, 0, 2), Span(0, 5, 7)})},
    {"LoopModeWithEndRowZeroLoopsAtThePatternEnd",
     [](PlayerTest&) {
       // An end row of 0 takes in the whole end position: order 1 plays all eight rows before
       // playback returns to row 6 of order 0.
       LoopStartOrder = 0;
       LoopStartRow = 6;
       LoopEndOrder = 1;
       LoopEndRow = 0;
     },
     kPlayLoop, 20, Join({Span(0, 0, 7), Span(1, 0, 7), Span(0, 6, 7), Span(1, 0, 1)})},
    {"LoopModeEndsBeforeItsEndRow",
     [](PlayerTest&) {
       // The end row is exclusive. Playback starts at row 0, ahead of the loop, runs through row 3
       // and then repeats rows 2 and 3; row 4 is never started.
       LoopStartOrder = 0;
       LoopStartRow = 2;
       LoopEndOrder = 0;
       LoopEndRow = 4;
     },
     kPlayLoop, 8, Join({Span(0, 0, 3), Span(0, 2, 3), Span(0, 2, 3)})},
    {"PatternDelayPlaysTheRowThreeTimes",
     [](PlayerTest& t) { t.Put(0, 1, 0, kCmdImpulseTracker, kITSpecial, 0xE2); }, kPlaySong, 6,
     Rows{{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}, {0, 3}}},
    {"PatternDelayOnTwoTracksStillThreeTimes",
     [](PlayerTest& t) {
       // Two equal delays in one row do not add up: the row is played 1 + 2 = 3 times, not five.
       t.Put(0, 1, 0, kCmdImpulseTracker, kITSpecial, 0xE2);
       t.Put(0, 1, 3, kCmdImpulseTracker, kITSpecial, 0xE2);
     },
     kPlaySong, 5, Rows{{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}}},
    {"FastTrackerPatternDelay", [](PlayerTest& t) { t.Put(0, 0, 2, kCmdFastTracker, kFTExtended, 0xE1); },
     kPlaySong, 3, Rows{{0, 0}, {0, 0}, {0, 1}}},
    {"PatternLoopPlaysRowsFourToSevenThreeTimes",
     [](PlayerTest& t) {
       // The loop start set in track 0 serves the loop end in track 1. A count of 2 means two
       // repeats after the first pass, so 8 + 4 + 4 = 16 rows go by before order 1 begins.
       t.Put(0, 4, 0, kCmdImpulseTracker, kITSpecial, 0xB0);
       t.Put(0, 7, 1, kCmdImpulseTracker, kITSpecial, 0xB2);
     },
     kPlaySong, 17, Join({Span(0, 0, 7), Span(0, 4, 7), Span(0, 4, 7), Span(1, 0, 0)})},
    {"FastTrackerLoopFromRowZero",
     [](PlayerTest& t) {
       t.Put(0, 0, 0, kCmdFastTracker, kFTExtended, 0x60);
       t.Put(0, 1, 0, kCmdFastTracker, kFTExtended, 0x61);
     },
     kPlaySong, 5, Rows{{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 2}}},
    {"LoopEndWithoutStartIsIgnored",
     [](PlayerTest& t) { t.Put(0, 1, 0, kCmdImpulseTracker, kITSpecial, 0xB3); }, kPlaySong, 4,
     Span(0, 0, 3)},
    {"FinePatternDelayKeepsTheRowOrder",
     [](PlayerTest& t) { t.Put(0, 1, 0, kCmdImpulseTracker, kITSpecial, 0x63); }, kPlaySong, 3,
     Span(0, 0, 2)},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Player, Traversal, ::testing::ValuesIn(kTraversals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, SongEndStopsWithDoNotLoopSongs) {
  TicksPerLine = 1;
  shell.switches[kSwitchDoNotLoopSongs] = true;
  // Asking for far more rows than the 16 in the song shows that playback ended by itself and did
  // not wrap.
  EXPECT_EQ(Visit(100), Join({Span(0, 0, 7), Span(1, 0, 7)}));
  EXPECT_EQ(PlayState, kPlayStopped);
}

TEST_F(PlayerTest, FinePatternDelayAddsTicksToItsRow) {
  TicksPerLine = 2;
  // The low digit adds three ticks to the row's two, making five.
  Put(0, 0, 0, kCmdImpulseTracker, kITSpecial, 0x63);
  Tick(4);
  // PlayRow moves on within the last tick of a row, so it still reads 0 after four ticks and 1
  // after the fifth.
  EXPECT_EQ(PlayRow, 0);
  Tick(1);
  EXPECT_EQ(PlayRow, 1);
}

TEST_F(PlayerTest, OfflineRenderStopsBeforeThePositionAfterItsLast) {
  SongLength = 6;
  for (int i = 0; i < 6; ++i) OrderList[i] = 0;
  // The end order is included: positions 0 to 3 of eight rows each give the 32 rows expected
  // below.
  RenderEndOrder = 3;
  TicksPerLine = 1;
  StartAt(kPlayOffline, 0, 0);
  const Rows seen = Visit(1000);
  ASSERT_EQ(seen.size(), 32u);
  EXPECT_EQ(seen.back(), std::make_pair(3, 7));
  // The player has stepped to the position after the last one but plays none of it; from there
  // PlayerTick reports false.
  EXPECT_EQ(PlayOrder, 4);
  EXPECT_FALSE(PlayerTick());
}

TEST_F(PlayerTest, OfflineRenderIgnoresJumpsBackSoItEnds) {
  RenderEndOrder = 1;
  TicksPerLine = 1;
  Put(1, 7, 0, kCmdImpulseTracker, kITPositionJump, 1);  // to itself
  Put(0, 7, 0, kCmdFastTracker, kFTPositionJump, 0);     // back
  StartAt(kPlayOffline, 0, 0);
  // Two positions of eight rows. If either jump were obeyed, the count would run on past 16.
  EXPECT_EQ(Visit(1000).size(), 16u);
}

TEST_F(PlayerTest, ZeroTicksPerRowAdvancesEveryTickWithoutDividing) {
  TicksPerLine = 0;
  LinesPerBeat = 0;
  // The same kind of command repeats its row in the traversal cases, but with zero ticks to a row
  // the expected list has row 0 once.
  Put(0, 0, 0, kCmdFastTracker, kFTExtended, 0xE2);
  EXPECT_EQ(Visit(9), Join({Span(0, 0, 7), Span(1, 0, 0)}));
}

TEST_F(PlayerTest, PositionsAtTheEndOfTheOrderListStayInBounds) {
  SongLength = 256;
  // Order 254 holds pattern 2 and order 255 holds pattern 0, so a start at order 254, row 6 soon
  // reaches the break in pattern 0 while on the very last entry.
  for (int i = 0; i < 256; ++i) OrderList[i] = static_cast<std::uint8_t>(i % 3);
  TicksPerLine = 1;
  PutNote(0, 7, 0);
  PutNote(1, 0, 0);                                      // looked ahead to from the last row
  Put(0, 3, 1, kCmdFastTracker, kFTPatternBreak, 0x99);  // row 99 of a pattern of 8
  Put(1, 2, 1, kCmdImpulseTracker, kITPositionJump, 0xFF);
  Put(2, 1, 1, kCmdImpulseTracker, kITPositionJump, 0x00);
  for (const std::uint8_t state : {kPlaySong, kPlayOffline}) {
    RenderEndOrder = 255;
    // Each mode starts afresh two rows before the end of pattern 2. A false from PlayerTick ends
    // the loop early, so a mode that stops by itself is accepted.
    StartAt(state, 254, 6);
    // Past the order list the patterns read as pattern 0; the sanitizers watch the reads.
    for (int tick = 0; tick < 200 && PlayerTick(); ++tick) ASSERT_LT(PlayPattern, 3);
  }
}

// ---- Notes, delays and look-ahead ---------------------------------------------------------------------

struct DelayCase {
  const char* name;
  std::uint8_t command, hi, lo;
  // First tick, counted from 0, after which the voice must have sample data; 0 means at once.
  int start_tick;
};

class NoteDelay : public PlayerTest, public ::testing::WithParamInterface<DelayCase> {};

// Six ticks are checked one by one, so a note that comes too early fails as surely as one that
// comes late. With a start tick of 3, Data must be null after ticks 0 to 2 and set after ticks 3
// to 5.
TEST_P(NoteDelay, NoteStartsAtItsTick) {
  const DelayCase& c = GetParam();
  PutNote(0, 0, 1);
  Put(0, 0, 1, c.command, c.hi, c.lo);
  for (int tick = 0; tick < 6; ++tick) {
    Tick();
    EXPECT_EQ(Voice(1).Data != nullptr, tick >= c.start_tick) << "tick " << tick;
  }
}

const DelayCase kDelays[] = {
    {"FastTrackerED3", kCmdFastTracker, kFTExtended, 0xD3, 3},
    {"LetterSD3", kCmdImpulseTracker, kITSpecial, 0xD3, 3},
    {"OffsetDelay3", kCmdSetOffsetDelay, 0, 3, 3},
    {"DelayZeroStartsAtOnce", kCmdImpulseTracker, kITSpecial, 0xD0, 0},
    {"NoDelay", kCmdFastTracker, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Player, NoteDelay, ::testing::ValuesIn(kDelays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, DelayedNoteTakesTheCellVolume) {
  PutNote(0, 0, 0);
  // In the volume column 16 stands for level 0, so this is level 32, which becomes 32 x 256 = 8192
  // on the voice.
  Cell(0, 0, 0).Volume = 16 + 32;
  Put(0, 0, 0, kCmdImpulseTracker, kITSpecial, 0xD2);
  // Three calls run ticks 0, 1 and 2, and the note is delayed to tick 2.
  Tick(3);
  EXPECT_EQ(Voice().Volume, 32 * 256);
  EXPECT_EQ(Voice().BaseVolume, 32 * 256);
}

TEST_F(PlayerTest, FastTrackerModeNoteDelay) {
  FT2Mode = true;
  BuildSampleHeaderPointers(true);
  // Pattern 0 is made again once FT2Mode is on, because the note below goes in through XMCell and
  // not through Cell.
  MakePattern(0, kRows);
  XMSamples[1][0] =
      TXMSampleHeader{kSampleFrames, 0, 0, 64, 0, 0, 128, 0, 0, 44100, kSampleFrames, 1, 1, 1, 0};
  XMSampleData[1][0] = sample_.data() + kSampleMargin;
  for (auto& on : XMSampleOn) on.fill(true);
  XMCell(0, 0, 0) = TXMPatternCell{49, 1, 0, kFTExtended, 0xD2};
  StartAt(kPlaySong, 0, 0);
  Tick(2);
  EXPECT_EQ(Voice().Data, nullptr);
  Tick();
  EXPECT_NE(Voice().Data, nullptr);
  // The global table must not keep a pointer into the fixture's sample buffer after the test.
  XMSampleData[1][0] = nullptr;
}

TEST_F(PlayerTest, NextRowNoteCountsDownToOneInTheLastTick) {
  PutNote(0, 1, 0);
  PutNote(0, 1, 1);
  Put(0, 1, 1, kCmdGlissando, 0, 1);  // tone portamento: no new note
  Tick();
  // The countdown is the number of ticks until the note: 6 after tick 0, falling to 1 after tick
  // 5.
  EXPECT_EQ(TrackVoices[0].NextNoteCountdown, 6);
  // 255 is what a track shows when the next row starts no new note.
  EXPECT_EQ(TrackVoices[1].NextNoteCountdown, 255);
  Tick(5);
  EXPECT_EQ(TrackVoices[0].NextNoteCountdown, 1);
}

TEST_F(PlayerTest, LastRowLooksAheadIntoTheNextPosition) {
  PutNote(1, 0, 2);
  // Row 7 is the last of order 0, so the note six ticks ahead is in another pattern.
  StartAt(kPlaySong, 0, 7);
  Tick();
  EXPECT_EQ(TrackVoices[2].NextNoteCountdown, 6);
}

TEST_F(PlayerTest, DelayedNoteSetsTheCountdownToItsDelay) {
  PutNote(0, 0, 0);
  Put(0, 0, 0, kCmdFastTracker, kFTExtended, 0xD4);
  Tick();
  // A delayed note in the current row counts too: at tick 0 a note due at tick 4 is four ticks
  // away.
  EXPECT_EQ(TrackVoices[0].NextNoteCountdown, 4);
}

TEST_F(PlayerTest, PatternDelayStartsNotesOnlyInTheFirstPassButRunsEffectsInEach) {
  TicksPerLine = 2;
  PutNote(0, 0, 0);
  Put(0, 0, 0, kCmdImpulseTracker, kITSpecial, 0xE2);
  PutNote(0, 0, 1);
  Put(0, 0, 1, kCmdImpulseTracker, kITVolumeSlide, 0x01);  // down one unit at ticks 1+
  Tick(2);
  // Clearing the data after the first pass makes a restart visible: a later pass that started the
  // note again would set it.
  Voice(0).Data = nullptr;
  Tick(4);
  EXPECT_EQ(Voice(0).Data, nullptr);
  // Three passes of two ticks each slide once, at tick 1, by one unit of 512: 32768 - 1536 =
  // 31232.
  EXPECT_EQ(Voice(1).Volume, 32768 - 3 * 512);
}

TEST_F(PlayerTest, StoppedPlayerStillPlaysAQueuedPreviewNote) {
  PlayState = kPlayStopped;
  QueuePreviewNote(2, 1, 49, 0, 0);
  const double next = NextTickPosition;
  Tick();
  EXPECT_NE(Voice(2).Data, nullptr);
  EXPECT_EQ(PlayTick, 0);
  // Time goes on by one tick although the song position stands still.
  EXPECT_DOUBLE_EQ(NextTickPosition, next + SamplesPerTick);
}

TEST_F(PlayerTest, TracksBeyondTheTrackCountAreNotPlayed) {
  TrackCount = 2;
  PutNote(0, 0, 1);
  PutNote(0, 0, 2);
  Tick();
  EXPECT_NE(Voice(1).Data, nullptr);
  EXPECT_EQ(Voice(2).Data, nullptr);
}

TEST_F(PlayerTest, InaudibleTrackRunsItsCommandsButStartsNoNote) {
  TrackAudible[1] = false;
  PutNote(0, 0, 1);
  Cell(0, 0, 1).Volume = 16 + 64;
  Put(0, 0, 1, kCmdSetVolume, 0x12, 0x34);
  Tick();
  EXPECT_EQ(Voice(1).Data, nullptr);
  // The command's two bytes form the value 0x1234. The volume column alone would have left 64 x
  // 256 = 0x4000, so the command has the last word.
  EXPECT_EQ(Voice(1).Volume, 0x1234);
}

TEST_F(PlayerTest, VolumeColumnSetsAndSlides) {
  TicksPerLine = 3;
  Cell(0, 0, 0).Volume = 16 + 64;  // 64 x 256
  Cell(0, 1, 0).Volume = 160 + 2;  // down 2 units every tick
  Cell(0, 2, 0).Volume = 160;      // the same from the memory
  Tick(3);
  EXPECT_EQ(Voice().Volume, 64 * 256);
  Tick(3);
  // The slide runs on tick 0 as well: three ticks of two units are 6 x 512 = 3072, which leaves
  // 13312.
  EXPECT_EQ(Voice().Volume, 64 * 256 - 6 * 512);
  Tick(3);
  EXPECT_EQ(Voice().Volume, 64 * 256 - 12 * 512);
}

// ---- Drums --------------------------------------------------------------------------------------------

TEST_F(PlayerTest, DrumHitAtTickZeroOfTheNextRowCountsDownFromTheLastTick) {
  DrumsOn = true;
  DrumPatternData[0] = PatternBuffer::Allocate(kDrumPatternBytes).Release();
  DrumPatternRows[0] = 4;
  // The low bits of Hit give the tick and 0x80 marks the hit as present: 0x80 is tick 0 of row 1,
  // 0x82 is tick 2.
  DrumRowAt(DrumPatternData[0], 1)->Cells[3].Hit = 0x80;
  DrumRowAt(DrumPatternData[0], 1)->Cells[5].Hit = 0x82;
  DrumOrderList[0] = 0;
  StartAt(kPlaySong, 0, 0);
  Tick(5);
  EXPECT_NE(DrumVoices[3].NextNoteCountdown, 1);
  // The sixth call is tick 5, the last of row 0, so a hit at tick 0 of row 1 is one tick away.
  Tick();
  EXPECT_EQ(DrumVoices[3].NextNoteCountdown, 1);
  Tick(2);  // row 1, ticks 0 and 1: the hit at tick 2 is one tick away
  EXPECT_EQ(DrumVoices[5].NextNoteCountdown, 1);
}

// ---- Volume automation --------------------------------------------------------------------------------

TEST_F(PlayerTest, VolumeAutomationInterpolatesBetweenPoints) {
  AutomationBlock block = AutomationBlock::Allocate();
  TAutomationEnvelope& e = (*block.Get())[8];
  e.PointCount = 3;
  e.Points[0] = {0, 0};
  e.Points[1] = {2, 12000};
  e.Points[2] = {4, 600};
  // Bit 8 of the mask goes with envelope 8 filled in above. Release hands the block to the table,
  // which is indexed by pattern and then track.
  AutomationTable[0][1] = {1u << 8, block.Release()};
  const struct {
    int row, tick;
    // Points are {row, value} pairs and ticks count as sixths of a row. Row 0, tick 3 is a quarter
    // of the way from row 0 to row 2: 12000 / 4 = 3000. Row 3 is halfway from 12000 down to 600:
    // 6300.
    int want;
  } cases[] = {{0, 0, 0}, {0, 3, 3000}, {1, 3, 9000}, {2, 0, 12000}, {3, 0, 6300}, {4, 0, 600}};
  for (const auto& c : cases) {
    StartAt(kPlaySong, 0, static_cast<std::uint16_t>(c.row));
    // Set after StartAt, so that playback begins in the middle of the row.
    PlayTick = static_cast<std::uint16_t>(c.tick);
    Tick();
    EXPECT_EQ(Tracks[1].Volume, c.want) << "row " << c.row << " tick " << c.tick;
  }
  Tracks[1].Volume = 5;
  StartAt(kPlaySong, 0, 5);
  Tick();
  EXPECT_EQ(Tracks[1].Volume, 5);  // after the last point the volume is left alone
}

}  // namespace
}  // namespace sorv
