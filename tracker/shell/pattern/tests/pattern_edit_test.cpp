// The pattern editing commands on a small song: note entry with its track choice, field entry in both cell
// modes, cursor moves over hidden columns, row commands, transposition and the three clipboards.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tracker/engine/voices.h"
#include "tracker/shell/pattern/pattern_edit.h"
#include "tracker/shell/pattern/tests/test_pattern.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

// A sounder that records the queued notes and answers from tables the test sets.
struct FakeSounder : NoteSounder {
  // Track numbers the test declares as sounding, muted or holding a queued preview. All three
  // start empty, so by default every track is audible and free.
  std::set<int> sounding, muted, queued_tracks;
  // One key per track, 0 meaning that no real key is held there.
  std::vector<int> plays_key = std::vector<int>(kMaxTracks, 0);
  // Each entry begins with track, instrument and note, in the order in which Queue receives them.
  std::vector<std::array<int, 5>> queue;
  std::vector<int> released;
  bool Audible(int t) override { return !muted.count(t); }
  bool FirstVoiceSounding(int t) override { return sounding.count(t) != 0; }
  // The flag is ignored, so the answer depends on the table alone.
  bool FirstVoicePlays(int t, int key, bool) override { return plays_key[t] == key; }
  bool PreviewQueued(int t) override { return queued_tracks.count(t) != 0; }
  bool PluginInstrument() override { return false; }
  void Queue(int t, int i, int n, int v, int o) override { queue.push_back({t, i, n, v, o}); }
  void ReleaseKey(int key) override { released.push_back(key); }
};

// Fixture for the editing commands, which work on global pattern, track and automation tables.
// Pattern 0 is the one being edited and pattern 1 is an empty second one for copies between
// patterns.
class PatternEdit : public ::testing::Test {
 protected:
  void SetUp() override { UseMode(false); }
  // Envelopes are heap blocks owned by the automation table and have to be freed. The patterns
  // live in the fixture's buffers, so their pointers are just cleared.
  void TearDown() override {
    for (auto& target : AutomationTable[0]) AutomationBlock::Free(target.Envelopes);
    for (auto& target : AutomationTable[1]) AutomationBlock::Free(target.Envelopes);
    for (std::uint8_t*& p : PatternData) p = nullptr;
  }
  void UseMode(bool ft2) {
    // The song has four tracks. The wrapping cases rely on this: right from the last column of
    // track 3 lands on track 0.
    pattern_test::UseTestPattern(buffers_[0], ft2, 4);
    buffers_[1].assign(kPatternBytes, 0);
    PatternData[1] = buffers_[1].data();
    PatternRows[1] = 64;
    PatternNames[0] = "";
    // The instrument that note entry writes, which is why the expected cells hold 3 in byte 1.
    CurInstrument = 3;
    // Both halves of the comma expression run for each target. Freeing here as well as in TearDown
    // matters because tests call UseMode repeatedly.
    for (auto& target : AutomationTable[0]) AutomationBlock::Free(target.Envelopes), target.Mask = 0;
    for (auto& e : AutomationEffectIndex[0]) e = 0;
  }
  static std::uint8_t* Cell(int row, int track, int pattern = 0) {
    return pattern_test::Cell(row, track, pattern);
  }
  static void Put(int row, int track, std::initializer_list<int> bytes) {
    pattern_test::Put(row, track, bytes);
  }
  // The result has 7 values in module mode and 5 in FT2 mode, so an expected cell must have the
  // length of its mode to compare equal.
  static std::vector<int> Bytes(int row, int track) {
    return std::vector<int>(Cell(row, track), Cell(row, track) + CurrentCellBytes());
  }
  // Options for an active edit with a step of one row; a test adds just the switches it is about.
  static EditOptions Editing() {
    EditOptions o;
    o.EditActive = true;
    o.EditStep = 1;
    return o;
  }
  std::vector<std::uint8_t> buffers_[2];
};

// ---- EnterNote ------------------------------------------------------------------------------------------

TEST_F(PatternEdit, EnterNoteWritesNoteInstrumentVolumeAndEffectInBothModes) {
  struct Case {
    bool ft2;
    int note, velocity;
    bool record_velocity;
    std::uint8_t command;
    std::uint16_t word;
    std::vector<int> cell;
  };
  // A recorded velocity of 100 is stored as 116 in module mode, 16 + 100, and as 66 in FT2 mode,
  // 16 + 50. Note 97 is stored without instrument or volume. The effect word's bytes also go to
  // different places: 0xD3 and 0x0E land in bytes 5 and 6 of a module cell, but in bytes 4 and 3
  // of an FT2 cell.
  const Case cases[] = {
      {false, 49, 100, false, 0, 0, {49, 3, 0, 0, 0, 0, 0}},
      {false, 49, 100, true, 0, 0, {49, 3, 116, 0, 0, 0, 0}},
      {false, 97, 100, true, 0, 0, {97, 0, 0, 0, 0, 0, 0}},
      // A quantised note: the FastTracker note delay E, parameter 0xD3.
      {false, 20, 0, false, 0, QuantizedNoteWord(3), {20, 3, 0, 0, 0, 0xD3, 0x0E}},
      {true, 49, 100, true, 0, 0, {49, 3, 66, 0, 0}},
      {true, 20, 0, false, 0, QuantizedNoteWord(3), {20, 3, 0, 0x0E, 0xD3}},
  };
  for (const Case& c : cases) {
    UseMode(c.ft2);
    FakeSounder s;
    EditOptions o = Editing();
    o.RecordVelocity = c.record_velocity;
    // Writes to pattern 0, row 5, track 2. The two flags before the sounder are auto-repeat and
    // key down.
    const NoteResult r = EnterNote(o, 0, 5, 2, static_cast<std::uint8_t>(c.note), c.velocity, c.command,
                                   c.word, false, true, s);
    EXPECT_TRUE(r.Advance);
    EXPECT_EQ(Bytes(5, 2), c.cell) << "note " << c.note << " ft2 " << c.ft2;
    EXPECT_EQ(r.Change.Row, 5);
    // The size is asserted as fatal because the next check indexes the queue. Each case sounds one
    // note, the note-off included.
    ASSERT_EQ(s.queue.size(), 1u);
    EXPECT_EQ(s.queue[0][0], 2);
  }
}

// The tick is limited to 15 so that it stays in the low nibble. Tick 17 gives 0xDF; added without
// the limit it would give 0xE1, whose high nibble no longer says note delay.
TEST_F(PatternEdit, QuantizedNoteDelayStaysInOneNibble) {
  const std::pair<int, int> cases[] = {{0, 0xD0}, {3, 0xD3}, {15, 0xDF}, {17, 0xDF}, {32, 0xDF}};
  for (auto [tick, high] : cases) EXPECT_EQ(QuantizedNoteWord(tick) >> 8, high) << tick;
  for (auto [tick, high] : cases) EXPECT_EQ(QuantizedNoteWord(tick) & 0xFF, 0x0E) << tick;
}

TEST_F(PatternEdit, EnterNoteWithoutEditModeOnlySounds) {
  FakeSounder s;
  // Default options have editing off. The note is still queued and the result still advances, but
  // the cell keeps its zeros.
  EditOptions o;
  const NoteResult r = EnterNote(o, 0, 0, 1, 49, 0, 0, 0, false, true, s);
  EXPECT_TRUE(r.Advance);
  EXPECT_EQ(Bytes(0, 1), std::vector<int>(7, 0));
  ASSERT_EQ(s.queue.size(), 1u);
  EXPECT_EQ(s.queue[0], (std::array<int, 5>{1, 3, 49, 0, 0}));
}

TEST_F(PatternEdit, KeyjazzNotesGoToTheMarkedTracksInTurn) {
  TrackCount = 8;
  // AnyMarkedTrack is a separate flag beside the array, so a test that changes the marks has to
  // set both to agree.
  MarkedTracks[2] = MarkedTracks[5] = true;
  AnyMarkedTrack = true;
  FakeSounder s;
  EditOptions o;
  o.Keyjazz = true;
  std::vector<int> tracks;
  // The cursor track passed in is 0 each time, so the changing result comes from a turn that is
  // remembered between calls.
  for (int i = 0; i < 4; ++i) tracks.push_back(EnterNote(o, 0, 0, 0, 49, 0, 0, 0, false, true, s).Track);
  EXPECT_EQ(tracks, (std::vector<int>{2, 5, 2, 5}));
}

TEST_F(PatternEdit, MultichannelEditWritesOnlyMarkedTracksStartingRightOfTheCursor) {
  TrackCount = 8;
  MarkedTracks[1] = MarkedTracks[3] = MarkedTracks[6] = true;
  AnyMarkedTrack = true;
  FakeSounder s;
  EditOptions o = Editing();
  o.Multichannel = true;
  std::vector<int> tracks;
  for (int row = 0; row < 4; ++row)
    tracks.push_back(EnterNote(o, 0, row, 2, 49, 0, 0, 0, false, true, s).Track);
  // The search starts right of cursor track 2 and finds 3, then 6. It then wraps round to 1 and
  // goes on to 3 again.
  EXPECT_EQ(tracks, (std::vector<int>{3, 6, 1, 3}));
  EXPECT_EQ(Cell(0, 3)[0], 49);
  EXPECT_EQ(Cell(1, 6)[0], 49);
  // The cursor's own track is not marked, so it gets no note even though the entry was made there.
  EXPECT_EQ(Cell(0, 2)[0], 0);
  // Without any marked track multichannel entry writes nothing and does not advance.
  MarkedTracks.fill(false);
  // Clears the summary flag together with the array, so that entry sees no marked tracks at all.
  AnyMarkedTrack = false;
  const NoteResult r = EnterNote(o, 0, 9, 2, 49, 0, 0, 0, false, true, s);
  EXPECT_FALSE(r.Advance);
  EXPECT_EQ(Cell(9, 2)[0], 0);
}

TEST_F(PatternEdit, KeyjazzWithoutMarksSkipsBusyAndMutedTracks) {
  FakeSounder s;
  s.sounding = {0};
  s.muted = {1};
  s.queued_tracks = {2};
  EditOptions o;
  o.Keyjazz = true;
  // Tracks 0, 1 and 2 are each ruled out for a different reason, sounding, muted and already
  // queued, which leaves 3 as the first free one.
  EXPECT_EQ(EnterNote(o, 0, 0, 0, 49, 0, 0, 0, false, true, s).Track, 3);
}

TEST_F(PatternEdit, KeyReleases) {
  struct Case {
    const char* what;
    bool following, record_releases;
    int row, pressed_row;  // the note of the same key already on pressed_row (-1 none)
    int expect_row;        // where the note-off lands (-1 nowhere)
  };
  const Case cases[] = {
      {"stopped: releases are not written", false, true, 4, -1, -1},
      {"following without the option", true, false, 4, -1, -1},
      {"following, other row", true, true, 4, -1, 4},
      {"following, the note's own row: one below", true, true, 4, 4, 5},
      {"following, the last row keeps it there", true, true, 63, 63, 63},
  };
  for (const Case& c : cases) {
    UseMode(false);
    FakeSounder s;
    // The release is matched to a track by the key that track is playing, so track 1 must report
    // key 49.
    s.plays_key[1] = 49;
    // A note-off on the note's own row would wipe out the note, so it goes one row lower: pressed
    // and released on row 4, it lands on 5. Row 63 has no row below, and there it replaces the
    // note.
    if (c.pressed_row >= 0) Put(c.pressed_row, 1, {49, 3});
    EditOptions o = Editing();
    o.Following = c.following;
    o.RecordReleases = c.record_releases;
    // The high bit on the key marks a release. The sounder must receive plain 49, without that
    // bit.
    EnterNote(o, 0, c.row, 1, 49 | 0x80, 0, 0, 0, false, false, s);
    // Every row is checked, so a note-off in a second place fails too. An expected row of -1
    // matches no row and means none may be written.
    for (int r = 0; r < 64; ++r) {
      EXPECT_EQ(Cell(r, 1)[0] == kNoteOff, r == c.expect_row) << c.what << " row " << r;
    }
    // The sounding key is released in each case, whether or not a note-off is recorded.
    EXPECT_EQ(s.released, std::vector<int>{49}) << c.what;
    EXPECT_TRUE(s.queue.empty()) << c.what;
  }
}

TEST_F(PatternEdit, AutoRepeatWhileFollowingWritesNothing) {
  FakeSounder s;
  EditOptions o = Editing();
  o.Following = true;
  // The first flag marks a key repeat. The call still reports an advance, but no cell is written
  // and no second note is queued.
  EXPECT_TRUE(EnterNote(o, 0, 0, 0, 49, 0, 0, 0, true, true, s).Advance);
  EXPECT_EQ(Cell(0, 0)[0], 0);
  EXPECT_TRUE(s.queue.empty());
}

// The values count semitones from 1 at the left of the lower key row. Scan code 16 starts the
// upper row at 13, an octave higher, and the rows overlap, since 53 at the end of the lower row
// gives 17. A result of -1 means no note key, which differs from the 0 of scan code 57.
TEST_F(PatternEdit, NoteKeysAndTheirValues) {
  const std::pair<int, int> cases[] = {{44, 1},  {31, 2},  {53, 17}, {16, 13}, {3, 14},
                                       {27, 32}, {39, 16}, {58, -1}, {86, -1}, {57, 0}};
  for (auto [scan, k] : cases) EXPECT_EQ(NoteKeyValue(static_cast<std::uint8_t>(scan)), k) << scan;
}

// ---- Field entry -----------------------------------------------------------------------------------------

TEST_F(PatternEdit, FieldEntryAcceptsAndRefusesDigits) {
  // Volume is stored 0x10 above what is shown: typing 4 gives 0x50, and typing a low 5 on an empty
  // cell gives 0x15. The shown value may not pass 0x40 in FT2 mode or 0x80 in module mode, so the
  // top digit is taken only over a low 0. FT2 instruments have the same kind of limit at 0x80.
  struct Case {
    const char* what;
    bool ft2;
    // 1 is the English layout and 0 the French one. It decides which letter a scan code means: Z
    // is 44 on the first and 17 on the second.
    int language;
    int column;
    std::vector<int> before;
    int scan;
    bool taken;
    // The byte of the cell to look at and its value afterwards. For a refused key this is the
    // value it had before. Letters are effect numbers from 10, so A is 10 and Z is 35, but under
    // command 16 they count from 1.
    int byte, value;
  };
  // Scan codes: 2-10 keys 1-9, 11 key 0; QWERTY A 30, F 33, W 17, Z 44; AZERTY A 16, Z 17.
  const Case cases[] = {
      {"FT2 instrument high 9 refused", true, 1, 1, {0, 0, 0, 0, 0}, 10, false, 1, 0},
      {"FT2 instrument high 7", true, 1, 1, {0, 0, 0, 0, 0}, 8, true, 1, 0x70},
      {"FT2 instrument high 8 with low 0", true, 1, 1, {0, 0, 0, 0, 0}, 9, true, 1, 0x80},
      {"FT2 instrument high 8 with low 1", true, 1, 1, {0, 1, 0, 0, 0}, 9, false, 1, 1},
      {"FT2 instrument low under 8x", true, 1, 2, {0, 0x80, 0, 0, 0}, 2, false, 1, 0x80},
      {"FT2 volume glyph 4 needs low 0", true, 1, 3, {0, 0, 0x03, 0, 0}, 5, false, 2, 0x03},
      {"FT2 volume glyph 4", true, 1, 3, {0, 0, 0, 0, 0}, 5, true, 2, 0x50},
      {"FT2 volume low on empty", true, 1, 4, {0, 0, 0, 0, 0}, 6, true, 2, 0x15},
      {"FT2 volume low at 5x refused", true, 1, 4, {0, 0, 0x50, 0, 0}, 6, false, 2, 0x50},
      {"FT2 effect letter Z English", true, 1, 5, {0, 0, 0, 0, 0}, 44, true, 3, 35},
      {"FT2 effect letter Z French", true, 0, 5, {0, 0, 0, 0, 0}, 17, true, 3, 35},
      {"FT2 parameter high", true, 1, 6, {0, 0, 0, 0, 0x0F}, 33, true, 4, 0xFF},
      {"module volume glyph 8 with low 0", false, 1, 3, {0, 0, 0, 0, 0, 0, 0}, 9, true, 2, 0x90},
      {"module volume glyph 8 with low 1", false, 1, 3, {0, 0, 1, 0, 0, 0, 0}, 9, false, 2, 1},
      {"module volume low at 9x refused", false, 1, 4, {0, 0, 0x90, 0, 0, 0, 0}, 2, false, 2, 0x90},
      {"module A at column 9 under command 0", false, 1, 9, {0, 0, 0, 0, 0, 0, 0}, 30, true, 6, 10},
      {"module A at column 9 under command 16", false, 1, 9, {0, 0, 0, 0, 16, 0, 0}, 30, true, 6, 1},
      {"module French A under command 16", false, 0, 9, {0, 0, 0, 0, 16, 0, 0}, 16, true, 6, 1},
      {"module digit under command 16 refused", false, 1, 9, {0, 0, 0, 0, 16, 0, 0}, 2, false, 6, 0},
      {"module parameter 1 low digit", false, 1, 12, {0, 0, 0, 0, 5, 0x30, 0}, 33, true, 5, 0x3F},
      {"module panning high digit", false, 1, 5, {0, 0, 0, 0, 0, 0, 0}, 48, true, 3, 0xB0},
      {"module non-hex letter refused", false, 1, 7, {0, 0, 0, 0, 0, 0, 0}, 34, false, 4, 0},
  };
  for (const Case& c : cases) {
    UseMode(c.ft2);
    int i = 0;
    for (int b : c.before) Cell(3, 1)[i++] = static_cast<std::uint8_t>(b);
    EditOptions o = Editing();
    o.Language = c.language;
    // A step of 2 tells an accepted key from a refused one, which must leave the step at 0.
    o.EditStep = 2;
    KeyContext k{.Row = 3, .OldRow = 3, .Column = c.column, .Track = 1};
    EXPECT_EQ(EnterField(o, k, static_cast<std::uint8_t>(c.scan)), c.taken) << c.what;
    EXPECT_EQ(Cell(3, 1)[c.byte], c.value) << c.what;
    EXPECT_EQ(k.Step, c.taken ? 2 : 0) << c.what;
  }
}

TEST_F(PatternEdit, FieldEntryNeedsEditMode) {
  EditOptions o;
  KeyContext k{.Row = 0, .Column = 1, .Track = 0};
  EXPECT_FALSE(EnterField(o, k, 2));
  EXPECT_EQ(Cell(0, 0)[1], 0);
}

// ---- Cursor ----------------------------------------------------------------------------------------------

TEST_F(PatternEdit, CursorWrapsOverHiddenColumns) {
  // Module columns are 0 for the note, 1 and 2 instrument, 3 and 4 volume, 5 and 6 panning, and 7
  // to 12 effect; FT2 mode has its effect at 5 to 7. A move that meets a hidden column goes on in
  // the same direction. With volume hidden, right from 2 lands on 5; with everything optional
  // hidden it lands on column 0 of the next track.
  struct Case {
    const char* what;
    bool ft2;
    std::array<bool, 3> shown;
    // Scan code 205 is the right arrow and 203 the left.
    int scan, track, column;
    int expect_track, expect_column;
  };
  const Case cases[] = {
      {"right at the last module column", false, {true, true, true}, 205, 1, 12, 2, 0},
      {"right at the last track wraps", false, {true, true, true}, 205, 3, 12, 0, 0},
      {"left at column 0", false, {true, true, true}, 203, 1, 0, 0, 12},
      {"left at column 0 of track 0", true, {true, true, true}, 203, 0, 0, 3, 7},
      {"right into hidden volume", false, {false, true, true}, 205, 0, 2, 0, 5},
      {"right into hidden volume and panning", false, {false, false, true}, 205, 0, 2, 0, 7},
      {"right into hidden effect", false, {true, true, false}, 205, 0, 6, 1, 0},
      {"right into everything hidden", false, {false, false, false}, 205, 0, 2, 1, 0},
      {"left into hidden effect", false, {true, true, false}, 203, 1, 0, 0, 6},
      {"left into hidden effect and panning", false, {true, false, false}, 203, 1, 0, 0, 4},
      {"left into all hidden", false, {false, false, false}, 203, 1, 0, 0, 2},
      {"left into hidden panning", false, {true, false, true}, 203, 0, 7, 0, 4},
      {"FT2 right into hidden volume", true, {false, true, true}, 205, 0, 2, 0, 5},
      {"FT2 right into hidden effect", true, {true, true, false}, 205, 0, 4, 1, 0},
      {"FT2 left into hidden effect", true, {true, true, false}, 203, 1, 0, 0, 4},
      {"FT2 left into hidden volume and effect", true, {false, true, false}, 203, 1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    UseMode(c.ft2);
    PatternColumnsShown = c.shown;
    KeyContext k{.Row = 0, .Column = c.column, .Track = c.track};
    BlockMarks b;
    KeySelection sel;
    ASSERT_TRUE(HandleCursorKey(k, static_cast<std::uint8_t>(c.scan), false, b, sel, false)) << c.what;
    EXPECT_EQ(k.Track, c.expect_track) << c.what;
    EXPECT_EQ(k.Column, c.expect_column) << c.what;
  }
}

TEST_F(PatternEdit, CursorRowKeysAndTheAltBlock) {
  struct Case {
    int scan, row, step;
  };
  // The step is relative to the current row. From row 10, Home (199) gives -10 to reach row 0 and
  // End (207) gives 53 to reach row 63, the last of 64. The page keys move four rows.
  const Case cases[] = {{199, 10, -10}, {200, 10, -1}, {201, 10, -4},
                        {207, 10, 53},  {208, 10, 1},  {209, 10, 4}};
  for (const Case& c : cases) {
    KeyContext k{.Row = c.row};
    BlockMarks b;
    KeySelection sel;
    ASSERT_TRUE(HandleCursorKey(k, static_cast<std::uint8_t>(c.scan), false, b, sel, false));
    EXPECT_EQ(k.Step, c.step) << c.scan;
    EXPECT_EQ(k.Moved, c.step != 0);
    EXPECT_FALSE(b.Active);
  }
  // Alt: Down twice and Right once from (track 1, row 10) make the block (1,10)-(2,12).
  KeyContext k{.Row = 10, .Track = 1};
  // The same context, marks and selection go through all three calls, because the block grows from
  // what the previous key left in them.
  BlockMarks b;
  KeySelection sel;
  HandleCursorKey(k, 208, true, b, sel, false);
  HandleCursorKey(k, 208, true, b, sel, false);
  HandleCursorKey(k, 205, true, b, sel, false);
  EXPECT_TRUE(sel.Selecting);
  EXPECT_TRUE(b.Active);
  EXPECT_EQ(std::vector<int>({b.StartTrack, b.StartRow, b.EndTrack, b.EndRow}),
            std::vector<int>({1, 10, 2, 12}));
  // The cursor moves along with the end of the block.
  EXPECT_EQ(k.Track, 2);
  // Alt+Up from row 0 of the block's end wraps to the last row.
  KeyContext k2{.Row = 0, .Track = 0};
  BlockMarks b2;
  KeySelection sel2;
  HandleCursorKey(k2, 200, true, b2, sel2, false);
  EXPECT_EQ(b2.EndRow, 63);
  // Scan code 30 is a letter, so it is reported as not handled even with Alt held.
  EXPECT_FALSE(HandleCursorKey(k2, 30, true, b2, sel2, false));
}

// With multichannel entry on, a cursor move to another row resets the remembered track to -1, so
// the turn does not continue from track 5.
TEST_F(PatternEdit, RowMovesWithMultichannelForgetTheLastTrack) {
  LastMultiTrack = 5;
  KeyContext k{.Row = 3};
  BlockMarks b;
  KeySelection sel;
  HandleCursorKey(k, 208, false, b, sel, true);
  EXPECT_EQ(LastMultiTrack, -1);
}

// ---- Row and cell commands -------------------------------------------------------------------------------

TEST_F(PatternEdit, ClearingCommandsInBothModes) {
  using Command = PatternChange (*)(const EditOptions&, KeyContext&);
  struct Case {
    const char* what;
    bool ft2;
    Command command;
    int column;
    std::vector<int> after;
  };
  // Clearing the note field takes the instrument with it. In module mode columns 9 and 10 belong
  // to byte 6 and columns 11 and 12 to byte 5, because the parameter's high byte is shown first;
  // column 10 therefore clears the last byte of the cell.
  const Case cases[] = {
      {"values", false, ClearCellValues, 0, {1, 2, 0, 0, 0, 0, 0}},
      {"cell", false, ClearCell, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"effect", false, ClearCellEffect, 0, {1, 2, 3, 4, 0, 0, 0}},
      {"field: note", false, ClearField, 0, {0, 0, 3, 4, 5, 6, 7}},
      {"field: parameter 2", false, ClearField, 10, {1, 2, 3, 4, 5, 6, 0}},
      {"field: parameter 1", false, ClearField, 11, {1, 2, 3, 4, 5, 0, 7}},
      {"FT2 values", true, ClearCellValues, 0, {1, 2, 0, 0, 0}},
      {"FT2 effect", true, ClearCellEffect, 0, {1, 2, 3, 0, 0}},
      {"FT2 field: parameter", true, ClearField, 7, {1, 2, 3, 4, 0}},
  };
  for (const Case& c : cases) {
    UseMode(c.ft2);
    Put(7, 2, {1, 2, 3, 4, 5, 6, 7});
    if (c.ft2) Put(7, 2, {1, 2, 3, 4, 5});
    KeyContext k{.Row = 7, .Column = c.column, .Track = 2};
    EditOptions o = Editing();
    o.EditStep = 3;
    // The returned change names the edited row, and the cursor step follows the edit step of 3.
    EXPECT_EQ(c.command(o, k).Row, 7) << c.what;
    EXPECT_EQ(Bytes(7, 2), c.after) << c.what;
    EXPECT_EQ(k.Step, 3) << c.what;
    // Without edit mode nothing changes.
    Put(8, 2, {9, 9, 9, 9, 9});
    KeyContext k2{.Row = 8, .Column = c.column, .Track = 2};
    // Default options have editing off, so the command must report no change and leave the cell
    // alone.
    EXPECT_FALSE(c.command(EditOptions{}, k2).Changed()) << c.what;
    EXPECT_EQ(Cell(8, 2)[0], 9);
  }
}

TEST_F(PatternEdit, InsertAndDeleteRows) {
  // Row r holds note r + 1, so after a shift the note tells which row it came from.
  for (int r = 0; r < 64; ++r) Put(r, 1, {r + 1}), Put(r, 2, {r + 1});
  EditOptions o = Editing();
  // Delete at row 0 does nothing; at row 5 the track's rows move up and the cursor goes to row 4.
  KeyContext k{.Row = 0, .Track = 1};
  EXPECT_FALSE(DeleteTrackRow(o, k).Changed());
  k = {.Row = 5, .Track = 1};
  // Deleting works like Backspace. The row above the cursor is overwritten, so row 5's note 6
  // moves to row 4, the cursor steps back by one, and the last row becomes empty.
  EXPECT_TRUE(DeleteTrackRow(o, k).Changed());
  EXPECT_EQ(k.Step, -1);
  EXPECT_EQ(Cell(4, 1)[0], 6);
  EXPECT_EQ(Cell(62, 1)[0], 64);
  EXPECT_EQ(Cell(63, 1)[0], 0);
  EXPECT_EQ(Cell(4, 2)[0], 5);  // other tracks stay
  // Insert pushes the track down, losing the last row.
  k = {.Row = 2, .Track = 2};
  // Row 2 becomes empty and its old note 3 moves to row 3. Row 63 receives note 63, and note 64
  // drops off the end.
  EXPECT_TRUE(InsertTrackRow(o, k).Changed());
  EXPECT_EQ(Cell(2, 2)[0], 0);
  EXPECT_EQ(Cell(3, 2)[0], 3);
  EXPECT_EQ(Cell(63, 2)[0], 63);
  k = {.Row = 63, .Track = 2};
  // On the last row there is nothing below to push down, so no change is reported.
  EXPECT_FALSE(InsertTrackRow(o, k).Changed());
  // Whole rows move every track.
  k = {.Row = 1, .Track = 0};
  EXPECT_TRUE(InsertRow(o, k).Changed());
  EXPECT_EQ(Cell(1, 1)[0], 0);
  EXPECT_EQ(Cell(1, 2)[0], 0);
  EXPECT_EQ(Cell(2, 1)[0], 2);
  // The cursor is on track 3 this time, yet tracks 1 and 2 move as well, since this command
  // ignores the track.
  k = {.Row = 1, .Track = 3};
  EXPECT_TRUE(DeleteRow(o, k).Changed());
  EXPECT_EQ(Cell(0, 1)[0], 0);  // the inserted empty row moved over row 0
  EXPECT_EQ(Cell(1, 1)[0], 2);
  EXPECT_EQ(Cell(1, 2)[0], 2);
}

TEST_F(PatternEdit, CopyValueFromAboveTakesTheNearestNonZeroByte) {
  Put(1, 0, {10, 4, 0x30});
  Put(3, 0, {12, 0, 0});
  EditOptions o = Editing();
  KeyContext k{.Row = 5, .Column = 1, .Track = 0};
  // Column 1 is the instrument. Row 3 is nearer but holds 0 there, so the search goes on up to row
  // 1 and takes 4.
  CopyValueFromAbove(o, k);
  EXPECT_EQ(Cell(5, 0)[1], 4);
  EXPECT_EQ(k.Step, 1);
  KeyContext empty{.Row = 5, .Column = 7, .Track = 0};
  CopyValueFromAbove(o, empty);
  // No row above has a command, so nothing is copied and the cursor stays.
  EXPECT_EQ(empty.Step, 0);
}

TEST_F(PatternEdit, CtrlClickCopiesOneCellInBothModes) {
  // Cells are 7 bytes in module mode and 5 in FT2 mode. Copying 7 in FT2 mode would spill into the
  // next track, which the last check of the loop would catch.
  for (bool ft2 : {false, true}) {
    UseMode(ft2);
    Put(2, 3, {1, 2, 3, 4, 5});
    Put(9, 0, {7, 7, 7, 7, 7});
    EXPECT_EQ(CopyCellToCursor(2, 3, 9, 0).Row, 9);
    EXPECT_EQ(std::vector<int>(Cell(9, 0), Cell(9, 0) + 5), std::vector<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(Cell(9, 1)[0], 0) << "the next cell stays";
  }
}

// ---- Transposition and clipboards ------------------------------------------------------------------------

TEST_F(PatternEdit, TranspositionKeepsNotesInRange) {
  struct Case {
    int note, instrument, amount, filter, expect;
  };
  // Only notes 1 to 96 move, so 0, 97 and 98 stay as they are. A move that would leave the range
  // has no effect on 1 and 96 here. A filter of 0 takes every instrument; 3 takes only cells with
  // instrument 3, so the cell with instrument 4 keeps its 49.
  const Case cases[] = {{1, 3, -1, 0, 1},  {96, 3, 12, 0, 96}, {96, 3, -12, 0, 84}, {49, 3, 1, 3, 50},
                        {49, 4, 1, 3, 49}, {97, 3, 1, 0, 97},  {0, 3, 1, 0, 0},     {98, 3, -1, 0, 98}};
  for (const Case& c : cases) {
    Put(0, 0, {c.note, c.instrument});
    TransposeCells(PatternData[0], 0, 0, c.amount, c.filter, 1);
    EXPECT_EQ(Cell(0, 0)[0], c.expect) << c.note << " by " << c.amount;
  }
}

TEST_F(PatternEdit, TrackMenuOctaveOnlyMovesTheCurrentInstrument) {
  Put(0, 1, {49, 3});
  Put(1, 1, {49, 4});
  Put(0, 2, {49, 3});
  // The flag chooses between the current instrument, 3 from the fixture, and all instruments. The
  // row with instrument 4 therefore moves only in the second call, from 49 to 61.
  TransposeTrack(1, 12, false);
  EXPECT_EQ(Cell(0, 1)[0], 61);
  EXPECT_EQ(Cell(1, 1)[0], 49);
  EXPECT_EQ(Cell(0, 2)[0], 49);
  TransposeTrack(1, 12, true);
  EXPECT_EQ(Cell(1, 1)[0], 61);
}

TEST_F(PatternEdit, BlockCopyPasteAndFill) {
  for (int r = 0; r < 4; ++r) Put(10 + r, 1, {r + 1, 5}), Put(10 + r, 2, {r + 20});
  // After the active flag come track and row of one corner, then of the other. This block covers
  // tracks 1 to 2 and rows 10 to 13, given from bottom right to top left.
  BlockMarks b{true, 2, 13, 1, 10};  // any corner order
  BlockCopy(b, false);
  EXPECT_EQ(BlockClipboardData.Rows, 4);
  EXPECT_EQ(BlockClipboardData.Tracks, 2);
  // A paste at track 3 of 4 tracks keeps the first block column only.
  BlockPaste(0, 3, false);
  // The block's second track would fall on track 4, which does not exist, so it is dropped. The
  // copy is four rows long, and without filling row 4 stays empty.
  EXPECT_EQ(Cell(0, 3)[0], 1);
  EXPECT_EQ(Cell(3, 3)[0], 4);
  EXPECT_EQ(Cell(4, 3)[0], 0);
  // Filling from row 62 of 64 writes two rows.
  BlockPaste(62, 0, true);
  // Only two of the block's four rows fit before the pattern ends at row 64.
  EXPECT_EQ(Cell(62, 0)[0], 1);
  EXPECT_EQ(Cell(63, 0)[0], 2);
  EXPECT_EQ(Cell(61, 0)[0], 0);
  // Filling from row 50 repeats the block down to the end.
  BlockPaste(50, 0, true);
  std::vector<int> notes;
  for (int r = 50; r < 64; ++r) notes.push_back(Cell(r, 0)[0]);
  // The 14 rows from 50 to 63 take three whole copies of the block and the first two rows of a
  // fourth.
  EXPECT_EQ(notes, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
  // Cut clears the block.
  BlockCopy(b, true);
  // Cutting copies first and then empties both tracks over the block's rows.
  EXPECT_EQ(Cell(10, 1)[0], 0);
  EXPECT_EQ(Cell(13, 2)[0], 0);
  // Without a block nothing is copied; the clipboard stays.
  EXPECT_FALSE(BlockCopy(BlockMarks{}, false).Changed());
  EXPECT_EQ(BlockClipboardData.Rows, 4);
}

TEST_F(PatternEdit, InterpolationOfBytesAndParameterWords) {
  Put(0, 0, {0, 0, 0x10});
  Put(8, 0, {0, 0, 0x90});
  // Column 3 is the volume byte. From 0x10 to 0x90 over 8 rows is 0x10 a row, so row 1 gets 0x20
  // and row 4 gets 0x50, while the end rows keep their values.
  InterpolateColumn(BlockMarks{true, 0, 0, 0, 8}, 0, 3);
  EXPECT_EQ(Cell(1, 0)[2], 0x20);
  EXPECT_EQ(Cell(4, 0)[2], 0x50);
  EXPECT_EQ(Cell(8, 0)[2], 0x90);
  // Command 1's parameter word moves as 16 bits and every row takes the command.
  Put(0, 1, {0, 0, 0, 0, 1, 0x00, 0x00});
  Put(2, 1, {0, 0, 0, 0, 0, 0x00, 0x02});
  // With byte 6 as the high byte the word runs from 0x0000 to 0x0200, and the middle row gets
  // 0x0100. Treating column 11's byte alone would give 0 throughout.
  InterpolateColumn(BlockMarks{true, 1, 0, 1, 2}, 1, 11);
  EXPECT_EQ(Cell(1, 1)[5], 0x00);
  EXPECT_EQ(Cell(1, 1)[6], 0x01);
  // Row 2 had command 0 and takes command 1 from the block's first row.
  EXPECT_EQ(Cell(2, 1)[4], 1);
  // A block of one row does nothing.
  EXPECT_FALSE(InterpolateColumn(BlockMarks{true, 0, 3, 0, 3}, 0, 3).Changed());
}

TEST_F(PatternEdit, TrackClipboardCarriesAutomation) {
  AutomationTable[0][1].Mask = 0x55;
  AutomationEffectIndex[0][1] = 7;
  // Release gives up the holder's ownership, so from here the table owns the block and the fixture
  // frees it.
  AutomationTable[0][1].Envelopes = AutomationBlock::Allocate().Release();
  (*AutomationTable[0][1].Envelopes)[0].Points[0].Value = 42;
  Put(0, 1, {49, 3});
  // The second argument cuts: mask, envelope pointer and cells of the source track are cleared, so
  // what is pasted next can only come from the clipboard.
  TrackCopy(1, true);
  EXPECT_EQ(AutomationTable[0][1].Mask, 0u);
  EXPECT_EQ(AutomationTable[0][1].Envelopes, nullptr);
  EXPECT_EQ(Cell(0, 1)[0], 0);
  TrackPaste(2);
  EXPECT_EQ(Cell(0, 2)[0], 49);
  EXPECT_EQ(AutomationTable[0][2].Mask, 0x55u);
  EXPECT_EQ(AutomationEffectIndex[0][2], 7);
  ASSERT_NE(AutomationTable[0][2].Envelopes, nullptr);
  EXPECT_EQ((*AutomationTable[0][2].Envelopes)[0].Points[0].Value, 42);
  // A track without automation pasted over one with an envelope: mask and entry 0, envelope kept.
  TrackCopy(3, false);
  TrackPaste(2);
  EXPECT_EQ(AutomationTable[0][2].Mask, 0u);
  EXPECT_EQ(AutomationEffectIndex[0][2], 0);
  // Mask 0 switches the pasted track's automation off, while the envelope block from the earlier
  // paste stays allocated and still belongs to the table.
  ASSERT_NE(AutomationTable[0][2].Envelopes, nullptr);
  EXPECT_EQ(Cell(0, 2)[0], 0);
}

TEST_F(PatternEdit, PatternClipboardSetsRowsAndName) {
  PatternNames[0] = "Verse";
  Put(5, 0, {49, 1});
  PatternCopy(false);
  // Copy and paste work on the current pattern, so changing this global between them selects the
  // target.
  CurPattern = 1;
  // The row count and the name differ from the source, so the checks show that paste overwrites
  // both.
  PatternRows[1] = 128;
  PatternNames[1] = "";
  PatternPaste();
  EXPECT_EQ(PatternRows[1], 64);
  EXPECT_EQ(PatternNames[1].Str(), "Verse");
  EXPECT_EQ(Cell(5, 0, 1)[0], 49);
  // Cut clears the source.
  CurPattern = 0;
  PatternCopy(true);
  EXPECT_EQ(Cell(5, 0)[0], 0);
}

TEST_F(PatternEdit, NewWithActiveTracksCopiesTheAudibleTracks) {
  TrackAudible.fill(true);
  TrackAudible[1] = false;
  PatternNames[0] = "Pattern 00";
  Put(3, 0, {49, 1});
  Put(3, 1, {50, 1});
  AutomationTable[0][0].Mask = 9;
  CurPosition = 4;
  std::vector<std::uint8_t> third(kPatternBytes, 0);
  // The table points at a local vector here. It must not be freed through the table, and it is
  // usable only within this test.
  PatternData[2] = third.data();  // numbers 0 to 2 hold patterns but 1 and 2 are taken
  const int made = NewWithActiveTracks(false);
  ASSERT_EQ(made, 3);
  // The new pattern is put into the order list at the current position, 4.
  EXPECT_EQ(OrderList[4], 3);
  // The number at the end of the source's name is replaced by the new pattern's number.
  EXPECT_EQ(PatternNames[3].Str(), "Pattern 03");
  EXPECT_EQ(PatternRows[3], 64);
  EXPECT_EQ(Cell(3, 0, 3)[0], 49);
  EXPECT_EQ(Cell(3, 1, 3)[0], 0) << "a muted track stays empty";
  EXPECT_EQ(AutomationTable[3][0].Mask, 9u);
  // The call allocated this pattern, and TearDown clears pointers without freeing patterns, so it
  // is freed by hand. The automation mask is reset here too, since the fixture does not clean
  // pattern 3's automation.
  PatternBuffer::Free(PatternData[3]);
  AutomationTable[3][0].Mask = 0;
  // With every number used nothing changes.
  std::vector<std::uint8_t*> saved(PatternData.begin(), PatternData.end());
  // Every empty entry is pointed at the same buffer so that no number is free. The saved pointers
  // are put back at the end.
  for (auto& p : PatternData)
    if (p == nullptr) p = third.data();
  const auto orders = OrderList;
  // A result of -1 says that no pattern was made, and the order list must then be unchanged.
  EXPECT_EQ(NewWithActiveTracks(true), -1);
  EXPECT_EQ(OrderList, orders);
  std::copy(saved.begin(), saved.end(), PatternData.begin());
}

}  // namespace
}  // namespace sorv
