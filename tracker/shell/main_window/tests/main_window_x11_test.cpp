// Real keys and mouse drags on the main window through the X server of the test display (xdotool).
#include <gtest/gtest.h>

#include <QLocale>
#include <QProcess>
#include <QWindow>
#include <memory>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// False covers a program that cannot be started, one still running after five seconds, a crash and
// a non-zero exit code, so a single check serves both the probe in SetUp and the key and mouse
// commands.
bool Xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Records the samples per tick the header gives the mixer.
class RateEngine : public EngineServices {
 public:
  double Given = 0;
  std::uint32_t MixRate() override { return 48000; }
  void SetSamplesPerTick(double samples) override { Given = samples; }
  double SamplesPerTick() override { return Given; }
};

class MainWindowX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    if (!Xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
    // The locks and the module data are shared by the whole process, so the locks are made once
    // and the later tests find them there.
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
    ResetModule(255);
    FT2Mode = false;
    window.reset(CreateForm<TVQ2Form>());
    window->move(0, 0);
    window->show();
    ASSERT_TRUE(
        test::ProcessUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    // No window manager on the test display: the window takes the focus itself.
    ASSERT_TRUE(
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())}));
    test::ProcessUntil([&] { return window->isActiveWindow(); });
  }
  void TearDown() override {
    window.reset();
    InstallEngineServices(nullptr);
    QLocale::setDefault(QLocale::c());
  }
  // Runs xdotool, then lets the window take what it sent.
  void X(const QStringList& args) {
    // An ASSERT in a helper returns from the helper alone: the test records the failure and goes
    // on with its next step.
    ASSERT_TRUE(Xdotool(args)) << args.join(' ').toStdString();
    // The condition never holds, so events are handled until the time is up. xdotool returning
    // says only that the input was sent, not that the widgets have handled it.
    test::ProcessUntil([] { return false; }, 120);
  }
  void MoveTo(QWidget* w, QPoint at) {
    const QPoint g = w->mapToGlobal(at);
    X({"mousemove", QString::number(g.x()), QString::number(g.y())});
  }
  void ClickInto(QWidget* w) {
    MoveTo(w, w->rect().center());
    X({"click", "1"});
  }
  // Replaces the edit's text by typing.
  void Type(QWidget* edit, const QString& text) {
    // The click gives the edit the focus, and the old text is deleted before the new one is typed.
    // An empty `text` therefore leaves the edit empty, which is a case of its own for the length
    // edit.
    ClickInto(edit);
    X({"key", "ctrl+a", "BackSpace"});
    if (!text.isEmpty()) X({"type", "--delay", "20", text});
  }
  // The caret `right` places from the start, then one arrow.
  void Arrow(const QString& text, int right, const char* key) {
    window->bpmt->setText(text);
    ClickInto(window->bpmt);
    X({"key", "Home"});
    for (int i = 0; i < right; ++i) X({"key", "Right"});
    X({"key", key});
  }
  // Rows are 12 pixels high and 6 is the middle of one: with TopRow 0, row 5 is at y = 66. A row
  // past the end of the song gives a point below the last entry.
  QPoint Row(int row) const { return {40, (row - window->lseq->TopRow) * 12 + 6}; }
  void Song(int length) {
    // Each entry holds its own position, so after a move or copy the values tell where the entries
    // came from.
    for (int i = 0; i < 256; ++i) OrderList[i] = static_cast<std::uint8_t>(i);
    window->mlt->setText(QString::number(length, 16));
    window->pposb->setValue(0);
    window->lseq->TopRow = 0;
    window->page2->setCurrentWidget(window->mpage2);
    test::ProcessUntil([] { return false; }, 100);
  }
  std::unique_ptr<TVQ2Form> window;
};

TEST_F(MainWindowX11, HeaderEditsTakeTypedKeys) {
  window->page2->setCurrentWidget(window->mpage);
  // The length is read as hexadecimal: 1F is 31. 101 would be 257 and is held at 256, and an empty
  // edit counts as 1.
  struct Length {
    const char* typed;
    int length;
  } lengths[] = {{"1F", 31}, {"101", 256}, {"", 1}};
  for (const Length& l : lengths) {
    Type(window->mlt, l.typed);
    EXPECT_EQ(SongLength, l.length) << "typed '" << l.typed << "'";
  }
  // The digit left of the caret is the one that changes. In "125.000", caret 3 is behind the units
  // (126), caret 5 behind the tenths (124.9) and caret 1 behind the hundreds (225). 999.5 + 1
  // would pass the top, so it stops at 999.999.
  struct Step {
    const char* text;
    int right;
    const char* key;
    const char* result;
  } steps[] = {{"125.000", 3, "Up", "126.000"},
               {"125.000", 5, "Down", "124.900"},
               {"125.000", 1, "Up", "225.000"},
               {"999.500", 3, "Up", "999.999"}};
  for (const Step& s : steps) {
    Arrow(s.text, s.right, s.key);
    EXPECT_EQ(window->bpmt->text().toStdString(), s.result) << s.text << " caret " << s.right << " " << s.key;
    EXPECT_EQ(window->bpmt->cursorPosition(), s.right) << "the caret keeps its place";
  }
  // With the French locale the comma is the decimal sign. The letter is refused while typing, so
  // "125,0" remains and reads as 125.
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  Type(window->bpmt, "12a5,0");
  EXPECT_FLOAT_EQ(Tempo, 125.0f);
  QLocale::setDefault(QLocale::c());

  RateEngine engine;
  InstallEngineServices(&engine);
  Type(window->tempot, "6");
  Type(window->lpbt, "4");
  Type(window->bpmt, "125.000");
  // A tick lasts 60 / (125 * 4 * 6) = 0.02 seconds. That is 882 samples at 44100 Hz, and 960 at
  // the 48000 Hz that RateEngine reports.
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 882.0);
  EXPECT_DOUBLE_EQ(engine.Given, 960.0);
  EXPECT_EQ(window->bpmt->toolTip().toStdString(), "125.0000 BPM");
  X({"key", "Return"});
  EXPECT_FALSE(window->bpmt->hasFocus()) << "Enter leaves the edit";
}

TEST_F(MainWindowX11, DraggingRowsMovesThem) {
  Song(5);
  SequenceList* l = window->lseq;
  MoveTo(l, Row(0));
  X({"click", "1"});
  MoveTo(l, Row(1));
  X({"keydown", "ctrl"});
  X({"click", "1"});
  X({"keyup", "ctrl"});
  ASSERT_EQ(l->SelectedRows(), (std::vector<int>{0, 1}));
  test::SaveScreenshot(window->grab().toImage(), QStringLiteral("main_window_x11_sequence_selected"));
  MoveTo(l, Row(0));
  X({"mousedown", "1"});
  // A short move with the button held starts the drag before the pointer goes to its target. Row 5
  // is below the last of the five entries, so the drop puts the two rows at the end.
  MoveTo(l, Row(1));
  MoveTo(l, Row(5));
  X({"mouseup", "1"});
  const std::vector<int> expected = {2, 3, 4, 0, 1};
  EXPECT_EQ(std::vector<int>(OrderList.begin(), OrderList.begin() + SongLength), expected);
  EXPECT_EQ(l->SelectedRows(), (std::vector<int>{3, 4})) << "the moved rows stay selected";
}

TEST_F(MainWindowX11, ACtrlDragCopiesOnlyWhatFits) {
  Song(255);
  SequenceList* l = window->lseq;
  MoveTo(l, Row(0));
  X({"click", "1"});
  MoveTo(l, Row(2));
  X({"keydown", "shift"});
  X({"click", "1"});
  X({"keyup", "shift"});
  ASSERT_EQ(l->SelectedRows(), (std::vector<int>{0, 1, 2}));
  MoveTo(l, Row(1));
  X({"mousedown", "1"});
  MoveTo(l, Row(3));
  // Ctrl goes down once the drag is under way, because ctrl with a press on a row changes the
  // selection instead. It is released after the button, so the drop still sees it.
  X({"keydown", "ctrl"});
  MoveTo(l, Row(10));
  X({"mouseup", "1"});
  X({"keyup", "ctrl"});
  // The song has room for one more entry: of the three dragged rows only the first, value 0, goes
  // in at 10. The old entry 10 moves to 11 and the last one, 254, to 255.
  EXPECT_EQ(SongLength, 256);
  EXPECT_EQ(OrderList[10], 0);
  EXPECT_EQ(OrderList[11], 10);
  EXPECT_EQ(OrderList[255], 254);
}

TEST_F(MainWindowX11, WheelNotchesMoveThePatternCursorOutsideTheList) {
  PatternRows[CurPattern] = 64;
  LinesPerBeat = 4;
  window->PatternView.CursorRow = 0;
  // Button 5 is a notch towards the user, button 4 one away.
  struct Case {
    const char* name;
    QWidget* over;
    const char* button;
    int row;
  };
  Song(40);
  // The cases build on each other, as the cursor is not reset between them. A notch is one beat of
  // four lines: 0, 4, 8, back to 4, and still 4 after the list has kept the wheel to itself.
  for (const Case& c : {Case{"down over the pattern", window->patt, "5", 4},
                        Case{"down over the title edit", window->mnamet, "5", 8},
                        Case{"up over the pattern", window->patt, "4", 4},
                        Case{"over the sequence list", window->lseq, "5", 4}}) {
    MoveTo(c.over, c.over->rect().center());
    X({"click", c.button});
    EXPECT_EQ(window->PatternView.CursorRow, c.row) << c.name;
  }
}

}  // namespace
}  // namespace sorv
