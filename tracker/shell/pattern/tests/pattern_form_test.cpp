// The pattern window: its messages from MIDI input, the mouse on headers, cells and equaliser handles
// (driven through QTest), the column preview, and pictures of the window floating and docked.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/shell/pattern/pattern_form.h"
#include "tracker/shell/pattern/tests/test_pattern.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

// Drives the pattern window with messages, mouse events and direct calls, then reads the results
// from the pattern buffer, the shared globals and the display object. The fixture resets those
// globals, installs an engine that records its calls, and replaces the track-name and track-toggle
// services with hooks that count or list their use, all before the form is created. Mouse tests
// turn rows and tracks into pixels through the display's own geometry, so the grid must be laid
// out before a point is computed. The last test mainly saves pictures for looking at.
struct FakeEngine : EngineServices {
  std::vector<int> started;
  int stops = 0;
  bool StartPlayback(std::uint8_t mode) override {
    started.push_back(mode);
    return true;
  }
  bool StopPlayback(bool) override {
    ++stops;
    return true;
  }
};

class PatternWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    InstallEngineServices(&engine_);
    pattern_test::UseTestPattern(buffer_, false);
    CurInstrument = 2;
    EditMode = EditActive = true;
    EditStep = 1;
    Octave = 4;
    FollowPlay = false;
    PlayState = 0;
    for (int i = 0; i < 16; ++i) SetDisplaySwitch(i, false);
    SetDisplaySwitch(1, true);
    for (int i = 0; i < 32; ++i) SetOptionSwitch(i, false);
    SetPatternDocked(false);
    for (auto& t : Tracks) t.On = true, t.Solo = false;
    TrackAudible.fill(true);
    // The command map outlives a test, and one test stores a lambda that captures its own local
    // variable. Clearing the map before binding removes such leftovers.
    EditorCommands().clear();
    BindPatternCommands();
    // Answers the rename question at once, so no dialog has to be operated, and counts how often
    // it was asked.
    PatternServices().AskTrackName = [this](const QString&) -> std::optional<QString> {
      ++renames_;
      return QStringLiteral("Lead");
    };
    toggles_.clear();
    PatternServices().ToggleTrackOn = [this](int t) { toggles_.push_back(t); };
    form_ = CreateForm<TPatternForm>();
    form_->resize(1000, 420);
    form_->show();
    test::ProcessUntil([&] { return form_->isVisible(); });
  }
  void TearDown() override {
    // The form goes first, while the pattern pointers and the engine are still in place. The
    // pointers are cleared next because buffer_ dies with the fixture.
    delete form_;
    PatternData.fill(nullptr);
    InstallEngineServices(nullptr);
    TrackNames[0] = "";
  }
  static std::uint8_t* Cell(int row, int track) { return pattern_test::Cell(row, track); }
  QPoint CellPoint(int row, int track) const {
    const TPatternDisplay& d = *PatternDisplay;
    // Tracks are counted from the first visible one. With a track width of 70 and FirstTrack 0,
    // track 2 gives x = 34 + 2 * 70 = 174.
    return {34 + (track - d.FirstTrack) * d.TrackWidth, d.RowY(row) + 6};
  }
  QPoint HeaderPoint(int track) const {
    const TPatternDisplay& d = *PatternDisplay;
    // The header strip ends at UpperTop, so its top is one HeaderHeight above; 6 pixels more lands
    // inside it.
    return {40 + (track - d.FirstTrack) * d.TrackWidth, d.UpperTop - d.HeaderHeight + 6};
  }
  FakeEngine engine_;
  std::vector<std::uint8_t> buffer_;
  TPatternForm* form_ = nullptr;
  int renames_ = 0;
  std::vector<int> toggles_;
};

TEST_F(PatternWindow, MidiNoteMessagesAreCheckedBeforeTheyWrite) {
  struct Case {
    int pattern, row, track;
    bool written;
  };
  // With 32 rows the last valid row is 31, which the cases test from both sides. The tracks of the
  // test pattern end at 7, so track 8 is refused as well.
  PatternRows[0] = 32;
  const Case cases[] = {{0, 5, 2, true},  {0, 31, 7, true},  {0, 32, 2, false}, {0, 200, 2, false},
                        {0, 5, 8, false}, {0, 5, 63, false}, {3, 5, 2, false}};
  for (const Case& c : cases) {
    std::fill(buffer_.begin(), buffer_.end(), 0);
    // The word packs note, track, row and pattern from the high byte down: note 60, track 2, row
    // 5, pattern 0 is 0x3C020500.
    const std::uintptr_t w = (std::uintptr_t{60} << 24) | (c.track << 16) | (c.row << 8) | c.pattern;
    // The message counts as handled even when the write is refused, so the buffer, zeroed before
    // each case, has to show the difference.
    EXPECT_TRUE(form_->HandleMessage(kMidiNoteMessage, w, 100));
    const bool any = std::any_of(buffer_.begin(), buffer_.end(), [](std::uint8_t b) { return b != 0; });
    EXPECT_EQ(any, c.written) << c.row << "," << c.track;
    if (c.written) {
      EXPECT_EQ(Cell(c.row, c.track)[0], 60);
    }
  }
}

TEST_F(PatternWindow, PostedMidiNoteArrivesThroughTheMessageQueue) {
  const std::uintptr_t w = (std::uintptr_t{49} << 24) | (3 << 16) | (7 << 8) | 0;
  // Posting only queues the message; the cell changes once ProcessUntil runs the event loop.
  ASSERT_TRUE(PostMessage(form_->Messages(), kMidiNoteMessage, w, 0));
  EXPECT_TRUE(test::ProcessUntil([&] { return Cell(7, 3)[0] == 49; }));
}

TEST_F(PatternWindow, StepAndRemoteKeyMessages) {
  EditStep = 3;
  form_->HandleMessage(kMidiStepMessage, 0, 0);
  EXPECT_EQ(CursorRow, 3);
  // The step wraps at the end of the 64 rows: 62 + 3 = 65 becomes row 1.
  CursorRow = 62;
  form_->HandleMessage(kMidiStepMessage, 0, 0);
  EXPECT_EQ(CursorRow, 1);
  // Without active editing the step message leaves the cursor where it is.
  EditActive = false;
  form_->HandleMessage(kMidiStepMessage, 0, 0);
  EXPECT_EQ(CursorRow, 1);
  struct Case {
    int command, step_before, step_after;
  };
  // Command 5 lowers the step and 6 raises it, within 0 to 32 and wrapping at both ends: 0 goes
  // down to 32, and 32 goes up to 0.
  const Case steps[] = {{5, 0, 32}, {5, 4, 3}, {6, 32, 0}, {6, 4, 5}};
  for (const Case& c : steps) {
    EditStep = static_cast<std::uint16_t>(c.step_before);
    form_->HandleMessage(kRemoteKeyMessage, c.command, 0);
    EXPECT_EQ(EditStep, c.step_after);
  }
  EXPECT_EQ(form_->status->Panels[1].Text, QStringLiteral("Add: 5"));
  for (int m : {1, 2, 3, 7}) form_->HandleMessage(kRemoteKeyMessage, m, 0);
  // Commands 1 to 3 pass their own number as the playback mode, while command 7 starts mode 5.
  EXPECT_EQ(engine_.started, (std::vector<int>{1, 2, 3, 5}));
  form_->HandleMessage(kRemoteKeyMessage, 4, 0);
  EXPECT_EQ(engine_.stops, 1);
  int editions = 0;
  EditorCommands()["Edition"] = [&] { ++editions; };
  form_->HandleMessage(kRemoteKeyMessage, 0, 0);
  form_->HandleMessage(kRemoteKeyMessage, 9, 0);
  // The two messages, 0 and 9, run the command once between them.
  EXPECT_EQ(editions, 1);
}

TEST_F(PatternWindow, HeaderClickTogglesOnlyAfterTheDoubleClickTime) {
  // A single click has to wait, because until the double-click time is over it may still turn out
  // to be the first half of a rename.
  QTest::mouseClick(form_->view, Qt::LeftButton, {}, HeaderPoint(1));
  EXPECT_TRUE(toggles_.empty()) << "not yet";
  EXPECT_TRUE(
      test::ProcessUntil([&] { return !toggles_.empty(); }, QApplication::doubleClickInterval() + 1500));
  EXPECT_EQ(toggles_, std::vector<int>{1});
  // Two clicks within the time rename the track and toggle nothing.
  toggles_.clear();
  QTest::mouseClick(form_->view, Qt::LeftButton, {}, HeaderPoint(0));
  QTest::mouseClick(form_->view, Qt::LeftButton, {}, HeaderPoint(0));
  EXPECT_EQ(renames_, 1);
  EXPECT_EQ(TrackNames[0].Str(), "Lead");
  // Waits past the double-click time, so that a toggle still pending from the first click would
  // show up here.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_TRUE(toggles_.empty());
  // A right click marks the track.
  QTest::mouseClick(form_->view, Qt::RightButton, {}, HeaderPoint(2));
  EXPECT_TRUE(MarkedTracks[2]);
  EXPECT_TRUE(AnyMarkedTrack);
}

TEST_F(PatternWindow, CtrlClickCopiesTheCellAndSteps) {
  for (bool ft2 : {false, true}) {
    FT2Mode = ft2;
    std::fill(buffer_.begin(), buffer_.end(), 0);
    // The mode changes under an existing window, so the layout is refreshed before any coordinates
    // are taken from it.
    form_->FormResize();
    Cell(20, 2)[0] = 49;
    Cell(20, 2)[1] = 7;
    CursorRow = 16;
    CursorTrack = 0;
    PatternDisplay->DrawAll();
    QTest::mouseClick(form_->view, Qt::LeftButton, Qt::ControlModifier, CellPoint(20, 2));
    EXPECT_EQ(Cell(16, 0)[0], 49) << ft2;
    EXPECT_EQ(Cell(16, 0)[1], 7) << ft2;
    // The copy goes to the cursor cell, and the cursor then moves on by EditStep, which SetUp made
    // 1: 16 becomes 17.
    EXPECT_EQ(CursorRow, 17) << ft2;
  }
  // TearDown does not reset FT2Mode, so the test does it for those that follow.
  FT2Mode = false;
}

TEST_F(PatternWindow, ClickMovesTheCursorAndDragMakesABlock) {
  SetOptionSwitch(24, true);
  CursorRow = 16;
  PatternDisplay->DrawAll();
  const QPoint at = CellPoint(18, 3);
  QTest::mousePress(form_->view, Qt::LeftButton, {}, at);
  // A move of 2 pixels stays under the drag threshold, so press and release still count as a
  // click.
  QTest::mouseMove(form_->view, at + QPoint(2, 2));
  QTest::mouseRelease(form_->view, Qt::LeftButton, {}, at + QPoint(2, 2));
  EXPECT_EQ(CursorRow, 18);
  EXPECT_EQ(CursorTrack, 3);
  EXPECT_FALSE(PatternDisplay->Block.Active);
  // A drag of more than 4 pixels selects from the press cell to the cell under the mouse.
  const QPoint from = CellPoint(19, 1), to = CellPoint(21, 2);
  QTest::mousePress(form_->view, Qt::LeftButton, {}, from);
  // The event is built by hand to carry the left button as held down and no button as its cause,
  // as in a real drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), form_->view->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_->view, &move);
  QMouseEvent move2(QEvent::MouseMove, QPointF(to + QPoint(1, 0)), form_->view->mapToGlobal(QPointF(to)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_->view, &move2);
  QTest::mouseRelease(form_->view, Qt::LeftButton, {}, to);
  const BlockMarks& b = PatternDisplay->Block;
  EXPECT_TRUE(b.Active);
  EXPECT_EQ(std::vector<int>({b.StartTrack, b.StartRow, b.EndTrack, b.EndRow}),
            std::vector<int>({1, 19, 2, 21}));
  // Row 18 is where the plain click at the start of the test put the cursor.
  EXPECT_EQ(CursorRow, 18) << "a drag leaves the cursor";
}

TEST_F(PatternWindow, EqualiserGainHandleStopsAtPlus18AndRightClickResets) {
  form_->SetTrackDisplayMode(2);
  TrackEQ[1] = {0, 0, 0, 0.5f, 0.5f};
  const TPatternDisplay& d = *PatternDisplay;
  // The handle position comes from the same layout function for the same width and height, so no
  // pixel positions are fixed here.
  const EQStrip s = ComputeEQStrip(TrackEQ[1], d.TrackWidth, d.TrackDisplayHeight);
  const int top = d.UpperTop - d.TrackDisplayHeight;
  const QPoint handle(28 + d.TrackWidth + 2 + s.Handles[0][0], top + s.Handles[0][1]);
  QTest::mousePress(form_->view, Qt::LeftButton, {}, handle);
  EXPECT_EQ(form_->EQHandle, 0);
  // Dragging to y = 0, above the strip, asks for more gain than allowed, and the value stops at
  // 18.
  QMouseEvent up(QEvent::MouseMove, QPointF(handle.x(), 0), form_->view->mapToGlobal(QPointF(handle.x(), 0)),
                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_->view, &up);
  QTest::mouseRelease(form_->view, Qt::LeftButton, {}, QPoint(handle.x(), 0));
  EXPECT_FLOAT_EQ(TrackEQ[1].LowGain, 18.0f);
  // -1 means that no handle is held; the release must restore it.
  EXPECT_EQ(form_->EQHandle, -1);
  // The handle moved with the gain, so its position is computed again; a right click at the old
  // point would miss it.
  const EQStrip raised = ComputeEQStrip(TrackEQ[1], d.TrackWidth, d.TrackDisplayHeight);
  QTest::mouseClick(form_->view, Qt::RightButton, {},
                    QPoint(28 + d.TrackWidth + 2 + raised.Handles[0][0], top + raised.Handles[0][1]));
  EXPECT_FLOAT_EQ(TrackEQ[1].LowGain, 0.0f);
}

TEST_F(PatternWindow, DoubleClicksSelectThePatternOrATrack) {
  CursorRow = 16;
  PatternDisplay->DrawAll();
  // x = 10 lies left of the first track, and a double click there selects all 8 tracks and 64
  // rows.
  QTest::mouseDClick(form_->view, Qt::LeftButton, {}, QPoint(10, PatternDisplay->RowY(18) + 3));
  BlockMarks b = PatternDisplay->Block;
  EXPECT_EQ(std::vector<int>({b.FirstTrack(), b.FirstRow(), b.LastTrack(), b.LastRow()}),
            std::vector<int>({0, 0, 7, 63}));
  QString field;
  PatternServices().SetInstrumentField = [&](const QString& hex) { field = hex; };
  // The instrument byte 0x1B reaches the field as hex text without a prefix.
  Cell(18, 2)[1] = 0x1B;
  QTest::mouseDClick(form_->view, Qt::LeftButton, {}, CellPoint(18, 2));
  EXPECT_EQ(field, QStringLiteral("1B"));
}

TEST_F(PatternWindow, ColumnPreviewTogglesTheColumnsItCovers) {
  TPreviewForm* preview = CreateForm<TPreviewForm>(form_);
  struct Case {
    int x;
    std::array<bool, 3> shown;
  };
  // The cases build on each other, since the preview keeps its state between clicks. From all
  // three columns shown, 52 hides the first, 70 the second and 136 the third, and 50 brings the
  // first back.
  const Case cases[] = {{40, {true, true, true}},
                        {52, {false, true, true}},
                        {70, {false, false, true}},
                        {136, {false, false, false}},
                        {50, {true, false, false}}};
  for (const Case& c : cases) {
    preview->dispMouseDown(c.x);
    EXPECT_EQ(preview->PreviewColumns, c.shown) << c.x;
  }
  // Closing the preview hands its choice to the pattern window; with just the first column left, a
  // track is 70 pixels wide.
  preview->FormClose();
  EXPECT_EQ(PatternColumnsShown, (std::array<bool, 3>{true, false, false}));
  EXPECT_EQ(PatternDisplay->TrackWidth, 70);
  delete preview;
}

TEST_F(PatternWindow, PicturesFloatingAndDocked) {
  for (int s : {1, 2, 7}) SetDisplaySwitch(s, true);
  // Every third row gets a note, and r % 8 spreads them over all tracks: row 21 lands on track 5.
  for (int r = 0; r < 64; r += 3) {
    Cell(r, r % 8)[0] = static_cast<std::uint8_t>(1 + r);
    Cell(r, r % 8)[1] = 1;
    Cell(r, r % 8)[2] = static_cast<std::uint8_t>(0x10 + r);
  }
  Cell(17, 1)[0] = kNoteOff;
  // 200 is above the note values, so the picture also shows how an invalid note is drawn.
  Cell(18, 1)[0] = 200;
  TrackNames[4] = "Drums";
  MarkedTracks[3] = true;
  CursorRow = 16;
  CursorTrack = 2;
  CursorColumn = 3;
  form_->SetTrackDisplayMode(1);
  TrackMeterLevels[0] = 300 << 13;
  TrackMeterLevels[2] = 900 << 13;
  // Selection arguments are track first, then row: this block covers tracks 5 to 6 and rows 14 to
  // 20.
  PatternDisplay->StartSelection(5, 14);
  PatternDisplay->ExtendSelection(5, 14, 6, 20);
  form_->FormResize();
  QTest::qWait(50);
  test::SaveScreenshot(form_->grab().toImage(), "pattern_window_floating");
  // Docked: the same grid in a panel of the size the main window gives it.
  QWidget panel;
  panel.resize(1000, 330);
  SetPatternDocked(true);
  form_->AttachDocked(&panel);
  form_->FormResize();
  QImage docked(panel.size(), QImage::Format_RGB32);
  docked.fill(Qt::black);
  QPainter p(&docked);
  form_->PaintDocked(p);
  // The painter must finish before the image it draws on is saved.
  p.end();
  test::SaveScreenshot(docked, "pattern_window_docked");
  // The docked grid is 12 pixels narrower than its 1000-pixel panel.
  EXPECT_EQ(PatternDisplay->Width, 988);
  SetPatternDocked(false);
}

}  // namespace
}  // namespace sorv
