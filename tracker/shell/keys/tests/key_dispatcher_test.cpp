// The key map: which command each key with its modifiers runs, note keys at the octaves, digits in both
// languages, the Alt block with the block clipboard keys, row keys and the finishing step's cursor moves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/shell/pattern/tests/test_pattern.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

// Stands in for the sound engine: it logs the calls as text and remembers the mode last started.
// PlayState reports that mode, which lets a key that both starts and stops see that something is
// playing.
struct FakeEngine : EngineServices {
  std::uint8_t state = 0;
  std::vector<std::string> calls;
  std::uint8_t PlayState() override { return state; }
  bool StartPlayback(std::uint8_t mode) override {
    calls.push_back("start " + std::to_string(mode));
    state = mode;
    return true;
  }
  bool StopPlayback(bool) override {
    calls.push_back("stop");
    state = 0;
    return true;
  }
};

// Sets the global editor state the key handler works on to known values: edit mode on, instrument
// 2, step 1, octave 4, English digits and all 32 option switches off. Tests change only what they
// are about.
class KeyMap : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    FillGlyphTables();
    LoadPatternFont(0);
    InstallEngineServices(&engine_);
    pattern_test::UseTestPattern(buffer_, false);
    CurInstrument = 2;
    EditMode = EditActive = true;
    EditStep = 1;
    Octave = 4;
    FollowPlay = false;
    Language = 1;
    for (int i = 0; i < 32; ++i) SetOptionSwitch(i, false);
    AltDown = ShiftDown = CtrlDown = false;
    KeyBlock = {};
    // The command table is global and may still hold recorders that captured the fixture of an
    // earlier test, so it is emptied before the real pattern commands are bound.
    EditorCommands().clear();
    BindPatternCommands();
    display_ = std::make_unique<TPatternDisplay>(900, 300, 6);
    PatternDisplay = display_.get();
    BlockClipboardData = {};
  }
  void TearDown() override {
    // The globals are cleared here because the display and the engine belong to the fixture and
    // are destroyed with it.
    PatternDisplay = nullptr;
    PatternData.fill(nullptr);
    InstallEngineServices(nullptr);
  }
  // Binds the named commands to a recorder.
  void Record(std::initializer_list<const char*> names) {
    // Only the pointer `n` is captured, so the names must outlive the table's entries; the string
    // literals used here do. An existing command of that name is replaced, so it is logged instead
    // of run.
    for (const char* n : names) EditorCommands()[n] = [this, n] { ran_.push_back(n); };
  }
  // The modifiers are globals rather than arguments of the handler, so they are set for this one
  // key and released afterwards. Releasing them here is not a key-up event: a block begun with Alt
  // stays open until HandleEditorKeyUp is called.
  void Press(std::uint8_t scan, bool alt = false, bool shift = false, bool ctrl = false) {
    AltDown = alt;
    ShiftDown = shift;
    CtrlDown = ctrl;
    HandleEditorKey(scan, false);
    AltDown = ShiftDown = CtrlDown = false;
  }
  static std::uint8_t* Cell(int row, int track) { return pattern_test::Cell(row, track); }
  FakeEngine engine_;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<TPatternDisplay> display_;
  std::vector<std::string> ran_;
};

// Every row gives a scan code with its modifiers and the command name it must look up. The same
// scan code can stand for several commands: 88 runs PatternW alone, msoundClick with Ctrl,
// mmidiClick with Ctrl+Shift and mfullClick with Alt.
TEST_F(KeyMap, KeysRunTheirCommands) {
  struct Case {
    std::uint8_t scan;
    bool alt, shift, ctrl;
    const char* command;
  };
  const Case cases[] = {
      {18, false, true, true, "Build"},
      {31, false, true, true, "SaveAs"},
      {33, false, true, true, "mfollowposClick"},
      {49, false, true, true, "NewFT2"},
      {88, false, true, true, "mmidiClick"},
      {18, false, false, true, "Build"},
      {19, false, false, true, "Recorder"},
      {24, false, false, true, "Open"},
      {31, false, false, true, "Save"},
      {33, false, false, true, "Configuration"},
      {39, false, false, true, "mmidiexpClick"},
      {50, false, false, true, "mmidiexpClick"},
      {46, false, false, true, "SaveToClipboard"},
      {47, false, false, true, "PasteFromClipboard"},
      {48, false, false, true, "Browser"},
      {49, false, false, true, "New"},
      {74, false, false, true, "DecrementOrderPattern"},
      {78, false, false, true, "IncrementOrderPattern"},
      {87, false, false, true, "AutomationW"},
      {88, false, false, true, "msoundClick"},
      {203, false, false, true, "PreviousPatternNumber"},
      {205, false, false, true, "NextPatternNumber"},
      {67, false, true, false, "InstrumentPage"},
      {68, false, true, false, "SamplePage"},
      {74, false, true, false, "PreviousSample"},
      {78, false, true, false, "NextSample"},
      {87, false, true, false, "TrackFXW"},
      {200, false, true, false, "FirstPosition"},
      {208, false, true, false, "LastPosition"},
      {203, false, true, false, "PreviousPosition"},
      {205, false, true, false, "NextPosition"},
      {45, true, false, false, "CloseMainWindow"},
      {88, true, false, false, "mfullClick"},
      {28, true, false, false, "Parameters"},
      {57, false, false, false, "Edition"},
      {66, false, false, false, "Chat"},
      {67, false, false, false, "IEdit"},
      {68, false, false, false, "SEdit"},
      {74, false, false, false, "PreviousInstrument"},
      {78, false, false, false, "NextInstrument"},
      {87, false, false, false, "MixerW"},
      {88, false, false, false, "PatternW"},
      {79, false, false, false, "SetNumberDigit0"},
      {73, false, false, false, "SetNumberDigit8"},
  };
  for (const Case& c : cases) {
    ran_.clear();
    // Emptying the table leaves the expected command as the only one bound, so no real command
    // runs. Comparing the whole list also catches a command that runs twice.
    EditorCommands().clear();
    Record({c.command});
    Press(c.scan, c.alt, c.shift, c.ctrl);
    EXPECT_EQ(ran_, std::vector<std::string>{c.command}) << "scan " << int(c.scan);
  }
}

// These two keys run AutomationW and TrackFXW in the table above; in FT2 mode the same keys must
// reach neither, although both are bound.
TEST_F(KeyMap, FT2ModeHasNoAutomationOrTrackEffectsKeys) {
  FT2Mode = true;
  Record({"AutomationW", "TrackFXW"});
  Press(87, false, false, true);
  Press(87, false, true, false);
  EXPECT_TRUE(ran_.empty());
}

// The note written is octave * 12 + k: Z at octave 4 gives 48 + 1 = 49, "]" at octave 2 gives 24 +
// 32 = 56, and ";" at octave 6 gives 72 + 16 = 88. Scan 58 writes the note-off value whatever the
// octave.
TEST_F(KeyMap, NoteKeysFromBothRowsAtTwoOctaves) {
  struct Case {
    std::uint8_t scan;
    int octave, note;
  };
  // Z (44) is k 1, S (31) k 2, Q (16) k 13, "]" (27) k 32, ";" (39) k 16.
  const Case cases[] = {{44, 4, 49}, {31, 4, 50}, {16, 4, 61}, {27, 2, 56},
                        {44, 1, 13}, {16, 1, 25}, {39, 6, 88}, {58, 3, kNoteOff}};
  // With an edit step of 1 each accepted key moves the cursor one row down, so every case writes
  // to a fresh row and `row` follows the cursor.
  int row = 0;
  for (const Case& c : cases) {
    Octave = static_cast<std::uint8_t>(c.octave);
    Press(c.scan);
    EXPECT_EQ(Cell(row, 0)[0], c.note) << "scan " << int(c.scan);
    // A note takes the current instrument, 2, into the next byte; a note-off carries no instrument
    // and leaves 0.
    EXPECT_EQ(Cell(row, 0)[1], c.note == kNoteOff ? 0 : 2);
    ++row;
    EXPECT_EQ(CursorRow, row) << "the cursor steps";
  }
  // "]" at octave 6 would be 104: nothing is written and the cursor stays.
  Octave = 6;
  Press(27);
  EXPECT_EQ(Cell(row, 0)[0], 0);
  EXPECT_EQ(CursorRow, row);
}

// The note is still written with a step of 0; only the move after it is left out, so further keys
// would land on the same row.
TEST_F(KeyMap, EditStepZeroLeavesTheCursor) {
  EditStep = 0;
  Press(44);
  EXPECT_EQ(Cell(0, 0)[0], 49);
  EXPECT_EQ(CursorRow, 0);
}

// A digit is found by the letter on the key, so the scan code for one value depends on the
// language. Columns 1, 3 and 7 put the digit in the high half of their byte, as A becomes 0xA0.
// Column 9 takes digits past F and fills its byte with one value: Z is 10 + 25 = 35, typed with
// scan 44 in English and 17 in French.
TEST_F(KeyMap, DigitsInEnglishAndFrench) {
  struct Case {
    int language, column;
    std::uint8_t scan;
    int byte, value;
  };
  // The key labelled A on a US keyboard is scan 30 (QWERTY A) and, in French, the AZERTY Q position.
  const Case cases[] = {{1, 1, 30, 1, 0xA0}, {0, 1, 16, 1, 0xA0}, {1, 7, 33, 4, 0xF0}, {0, 7, 33, 4, 0xF0},
                        {1, 9, 44, 6, 35},   {0, 9, 17, 6, 35},   {1, 3, 12, 2, 0xB0}, {0, 3, 53, 2, 0xB0}};
  for (const Case& c : cases) {
    // The cells are wiped between cases so that a digit from an earlier one cannot show up in the
    // compared byte.
    std::fill(buffer_.begin(), buffer_.end(), 0);
    Language = static_cast<std::uint16_t>(c.language);
    // The row is set again each time because the accepted digit moves the cursor from 3 to 4.
    CursorRow = 3;
    CursorColumn = c.column;
    Press(c.scan);
    EXPECT_EQ(Cell(3, 0)[c.byte], c.value) << "language " << c.language << " scan " << int(c.scan);
    EXPECT_EQ(CursorRow, 4);
  }
}

// The source cells hold 10 to 13, so a pasted value tells which row it came from. Two steps down
// from row 0 mark rows 0 to 2, three rows in all.
TEST_F(KeyMap, AltCursorBlockCopiedAndPastedWithAltF4F5) {
  for (int r = 0; r < 4; ++r) Cell(r, 1)[0] = static_cast<std::uint8_t>(10 + r);
  CursorTrack = 1;
  Press(208, true);  // Alt+Down
  Press(208, true);
  EXPECT_TRUE(KeyBlock.Selecting);
  // The release of Alt ends the selecting but keeps the marks, which the copy and the cut below
  // still need.
  HandleEditorKeyUp(56);  // Alt released
  EXPECT_FALSE(KeyBlock.Selecting);
  EXPECT_EQ(display_->Block.FirstRow(), 0);
  EXPECT_EQ(display_->Block.LastRow(), 2);
  Press(62, true);  // Alt+F4 copy
  EXPECT_EQ(BlockClipboardData.Rows, 3);
  // The paste starts at the cursor, so rows 20 to 22 of track 5 receive 10, 11 and 12. Row 23
  // stays empty, because the fourth source row lies outside the block.
  CursorRow = 20;
  CursorTrack = 5;
  Press(63, true);  // Alt+F5 paste
  EXPECT_EQ(Cell(20, 5)[0], 10);
  EXPECT_EQ(Cell(22, 5)[0], 12);
  EXPECT_EQ(Cell(23, 5)[0], 0);
  // The cut goes by the marks and not by the cursor: the cursor is now on track 5, yet the cell
  // emptied is on track 1.
  Press(61, true);  // Alt+F3 cut
  EXPECT_EQ(Cell(0, 1)[0], 0);
}

// Each cell holds its row number plus one, so a value shows where a moved cell came from. After
// Backspace on row 5, row 4 of track 0 holds 6 while track 1 keeps its 5.
TEST_F(KeyMap, RowKeys) {
  for (int r = 0; r < 64; ++r) Cell(r, 0)[0] = Cell(r, 1)[0] = static_cast<std::uint8_t>(r + 1);
  CursorRow = 5;
  Press(14);  // Backspace: the track's row 5 moves up over row 4
  EXPECT_EQ(Cell(4, 0)[0], 6);
  EXPECT_EQ(Cell(4, 1)[0], 5);
  EXPECT_EQ(CursorRow, 4);
  // Row 0 has no row above it to overwrite, so Backspace there must leave the cell alone.
  CursorRow = 0;
  Press(14);
  EXPECT_EQ(Cell(0, 0)[0], 1);
  CursorRow = 2;
  // Track 1 was not touched by the Backspace, so its row 3 now holding 3 shows that the old row 2
  // moved down by one.
  Press(210, false, true);  // Shift+Insert: a whole empty row
  EXPECT_EQ(Cell(2, 0)[0], 0);
  EXPECT_EQ(Cell(2, 1)[0], 0);
  EXPECT_EQ(Cell(3, 1)[0], 3);
}

// The test pattern has 8 tracks, numbered 0 to 7. Shift+Tab goes back in two stages, first to
// column 0 of the track and only from there to the track before, and from track 0 it wraps to 7.
// An Alt letter past the last track is folded back: 10 mod 8 is 2.
TEST_F(KeyMap, TabAndAltLettersChooseTracks) {
  Press(15);
  EXPECT_EQ(CursorTrack, 1);
  CursorColumn = 3;
  Press(15, false, true);  // Shift+Tab away from column 0 stays on the track, at column 0
  EXPECT_EQ(CursorTrack, 1);
  EXPECT_EQ(CursorColumn, 0);
  Press(15, false, true);
  EXPECT_EQ(CursorTrack, 0);
  Press(15, false, true);
  EXPECT_EQ(CursorTrack, 7);
  Press(19, true);  // Alt+R: track 3
  EXPECT_EQ(CursorTrack, 3);
  Press(32, true);  // Alt+D: track 10 mod 8
  EXPECT_EQ(CursorTrack, 2);
}

// The step wraps at its ends: one up from 32 is 0, and Shift turns that back to 32. The function
// keys choose the octave by their distance from F1, scan 59, so scan 62 gives octave 3.
TEST_F(KeyMap, StepOctaveAndFollowKeys) {
  EditStep = 32;
  Press(41);
  EXPECT_EQ(EditStep, 0);
  Press(41, false, true);
  EXPECT_EQ(EditStep, 32);
  Press(62);
  EXPECT_EQ(Octave, 3);
  Press(59);
  EXPECT_EQ(Octave, 0);
  Press(33, false, true);
  EXPECT_TRUE(FollowPlay);
}

// The fake engine keeps the mode it was started with, so the second press of 184 finds the pattern
// playing. With switch 9 on, that press stops it instead of starting it again.
TEST_F(KeyMap, PlayKeys) {
  Press(184);
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"start 2"});
  // With "Start/Stop on the same key" the same key stops the pattern.
  SetOptionSwitch(9, true);
  Press(184);
  EXPECT_EQ(engine_.calls.back(), "stop");
  Press(28);
  EXPECT_EQ(engine_.calls.back(), "start 3");
  Press(82);
  EXPECT_EQ(engine_.calls.back(), "stop");
  // Right Shift: edit mode goes on first, then the pattern plays.
  Record({"Edition"});
  // Edit mode starts off here, so the key has to ask for it by running Edition. That command is
  // only recorded, and the engine log shows that playback was started as well.
  EditMode = false;
  Press(54);
  EXPECT_EQ(ran_, std::vector<std::string>{"Edition"});
  EXPECT_EQ(engine_.calls.back(), "start 2");
}

// Left from the first column of track 0 goes to the last column, 12, of track 7, and Right from
// there comes back to the start. Up and Down wrap in the same way between rows 0 and 63.
TEST_F(KeyMap, CursorKeysWrapOverTracksAndRows) {
  Press(203);
  EXPECT_EQ(CursorTrack, 7);
  EXPECT_EQ(CursorColumn, 12);
  Press(205);
  EXPECT_EQ(CursorTrack, 0);
  EXPECT_EQ(CursorColumn, 0);
  Press(200);
  EXPECT_EQ(CursorRow, 63);
  Press(208);
  EXPECT_EQ(CursorRow, 0);
  Press(207);
  EXPECT_EQ(CursorRow, 63);
  Press(199);
  EXPECT_EQ(CursorRow, 0);
}

// EditMode is still on from SetUp; turning EditActive off alone is enough to stop both the writing
// of a note and the deleting of a cell.
TEST_F(KeyMap, EditingKeysNeedEditMode) {
  EditActive = false;
  CursorRow = 0;
  Press(44);
  EXPECT_EQ(Cell(0, 0)[0], 0);
  Cell(3, 0)[0] = 9;
  CursorRow = 3;
  Press(211);
  EXPECT_EQ(Cell(3, 0)[0], 9);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// The key data word of a key message with a scan code.
std::uint32_t KeyData(std::uint8_t scan) {
  // Laid out like the lParam of a Windows key message: repeat count 1 in the low word, the low
  // seven bits of the scan code from bit 16, and the extended-key flag in bit 24. The editor's
  // codes from 128 up are extended keys, so 200 becomes 72 with the flag set, while 87 stays 87
  // without it.
  return 1u | (std::uint32_t{static_cast<std::uint8_t>(scan & 0x7F)} << 16) | ((scan & 0x80) ? 1u << 24 : 0u);
}

// A refused message returns false, which leaves the key to the focused box. The same call returns
// true for function keys, so those commands work while a text is being typed.
TEST_F(KeyMap, AFocusedTextBoxKeepsLettersButNotTheFunctionKeys) {
  Form form;
  auto* edit = new QLineEdit(form.Client());
  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  edit->setFocus();
  // Focus arrives through window events, so the events are run until the box really has it; before
  // that the keys would go to the editor and prove nothing.
  test::ProcessUntil([&] { return QApplication::focusWidget() == edit; });
  Record({"MixerW", "Chat"});
  EXPECT_FALSE(DispatchKeyMessage(true, KeyData(30), 0)) << "a letter goes to the box";
  EXPECT_EQ(Cell(0, 0)[0], 0);
  EXPECT_TRUE(DispatchKeyMessage(true, KeyData(87), 0));
  EXPECT_TRUE(DispatchKeyMessage(true, KeyData(66), 0));
  EXPECT_EQ(ran_, (std::vector<std::string>{"MixerW", "Chat"}));
  // A read-only field holds no typing: the key is the editor's.
  edit->setReadOnly(true);
  // The box still has the focus here, so being read-only is what gives the key back. Z at octave 4
  // then writes 48 + 1 = 49.
  EXPECT_TRUE(DispatchKeyMessage(true, KeyData(44), 0));
  EXPECT_EQ(Cell(0, 0)[0], 49);
}

}  // namespace
}  // namespace sorv
