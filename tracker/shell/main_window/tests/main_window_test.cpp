// The main window on the offscreen platform: its layouts photographed, the order-list edits through its
// controls, the header texts, loading, linked samples, drops, Play without output and Help.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/folders.h"
#include "tools/modtool/module_info.h"
#include "tracker/engine/transport.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/main_window/header_values.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/file_work.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

// Gives each test a new main window over a reset module. Song, tracks and mode flags are globals
// that outlive the window, so a test that changes one SetUp does not reset has to put it back
// itself. The members are public because the lambdas in the test tables reach them through a
// MainWindow&, which a derived test class could not do with protected ones.
class MainWindow : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    test::OffscreenApp();
    // The audio locks belong to the process, so they are made once and an existing set is kept.
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
  }
  // The language, the mode and the song are set before the form is made, so that the window starts
  // from them and not from what the previous test left. The closing ProcessUntil has a condition
  // that stays false and therefore handles events for its full limit.
  void SetUp() override {
    SetFormsEnglish(false);
    FT2Mode = false;
    ResetModule(255);
    DrumsOn = false;
    CurPosition = 0;
    window.reset(CreateForm<TVQ2Form>());
    window->show();
    test::ProcessUntil([] { return false; }, 50);
  }
  // The window goes first, while the prompt service a test may have installed still exists.
  void TearDown() override {
    window.reset();
    SetPromptService(nullptr);
  }
  // Finds an item by its form name; null when there is none or when it is not a QAction.
  QAction* Action(const char* name) { return qobject_cast<QAction*>(window->Item(QString::fromUtf8(name))); }
  // Handles pending events first so that the picture shows the latest state. Just the existence of
  // the saved file is checked, not its content, so a changed look does not fail a test.
  void Shot(const char* name) {
    test::ProcessUntil([] { return false; }, 50);
    const QString path = test::SaveScreenshot(window->grab().toImage(), QString::fromUtf8(name));
    EXPECT_TRUE(QFile::exists(path)) << name;
  }
  // A song of `length` positions holding patterns 0x10, 0x11, ... so that moves show.
  void Song(int length, int restart, int current) {
    // All 256 entries are filled, whatever the length, and the cast wraps: entry 0 holds 0x10,
    // entry 239 holds 0xFF and entry 240 holds 0x00.
    for (int i = 0; i < 256; ++i) OrderList[i] = static_cast<std::uint8_t>(0x10 + i);
    // Length and restart are typed in hexadecimal, so 256 positions go in as "100". The length
    // comes first because the restart is limited to the song it finds.
    window->mlt->setText(QString::number(length, 16));
    window->mrt->setText(QString::number(restart, 16));
    window->pposb->setValue(current);
    // Called directly so that the position is also taken over when setValue left the bar's value
    // as it was.
    window->pposbChange();
  }
  // Copies the entries inside the song length; what lies behind the end of the song is not
  // compared.
  std::vector<int> Orders() const {
    std::vector<int> v;
    for (int i = 0; i < SongLength; ++i) v.push_back(OrderList[i]);
    return v;
  }
  // sendEvent delivers at once, so the widget's handler has run when this returns. The fifth
  // argument of a mouse event is the set of buttons held after it: the left one here, none in
  // Release.
  void Press(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
  }
  void Release(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        mods);
    QApplication::sendEvent(w, &release);
  }
  // A move has no button of its own, but the left one is reported as held, which is what makes it
  // a drag and not a hover.
  void Move(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &move);
  }
  // Selects rows of the sequence list with clicks (Ctrl for the further ones) and drags them before `drop`.
  void Drag(const std::vector<int>& rows, int drop, bool copy) {
    // The list lies on this page, which has to be in front before the list is used.
    window->page2->setCurrentWidget(window->mpage2);
    SequenceList* l = window->lseq;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Rows are 12 pixels high and counted from TopRow; adding 6 hits the middle. Row 5 with
      // TopRow 0 is clicked at y = 5 * 12 + 6 = 66.
      const QPoint at(30, (rows[i] - l->TopRow) * 12 + 6);
      Press(l, at, i ? Qt::ControlModifier : Qt::NoModifier);
      Release(l, at, i ? Qt::ControlModifier : Qt::NoModifier);
    }
    // Ctrl goes with the long move and the release, and makes the drop a copy; without it the rows
    // are moved.
    const Qt::KeyboardModifiers mods = copy ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint from(30, (rows.front() - l->TopRow) * 12 + 6), to(30, (drop - l->TopRow) * 12 + 6);
    // The press picks the selection up; Ctrl is held once the drag is under way.
    Press(l, from);
    Move(l, from + QPoint(0, 8));
    Move(l, to, mods);
    Release(l, to, mods);
  }
  // Tests that need another language or look reset this and create the form again.
  std::unique_ptr<TVQ2Form> window;
};

TEST_F(MainWindow, ScreenshotsOfTheModesAndLayouts) {
  EXPECT_EQ(window->Client()->size(), QSize(792, 512));
  Shot("main_window_module_mode");
  // The flag alone does not touch the controls; ApplyModuleMode carries it over to the labels, the
  // enabled items and the title's length limit. The same pair of steps leads back below.
  FT2Mode = true;
  window->ApplyModuleMode();
  EXPECT_EQ(window->Label9->text(), "Speed:");
  for (const char* name : {"mdrums", "mshowdrums", "pwdrums", "mfx", "pwfx", "mauto", "pwauto"}) {
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  }
  EXPECT_EQ(window->mnamet->maxLength(), 20);
  Shot("main_window_ft2_mode");
  FT2Mode = false;
  window->ApplyModuleMode();
  EXPECT_EQ(window->Label9->text(), "Ticks:");
  EXPECT_FALSE(window->pnbrs2->isEnabled()) << "drum arrows off with drums off";
  Action("mdrums")->trigger();
  EXPECT_TRUE(DrumsOn);
  EXPECT_TRUE(window->pnbrs2->isEnabled());
  EXPECT_TRUE(window->p2nbrs2->isEnabled());
  Shot("main_window_drums_on");
  Action("mdrums")->trigger();
  Action("mfull")->trigger();
  EXPECT_FALSE(window->pmain->isVisible());
  Shot("main_window_pattern_full_screen");
  Action("mfull")->trigger();
  window->mmainwClick();
  // Docked the client area is 512 high, so undocking takes away the 248 pixels of the pattern
  // part.
  EXPECT_EQ(window->Client()->height(), 264);
  Shot("main_window_undocked");
  window->mmainwClick();
}

// The texts and the look are taken when the form is created, so each variant needs a new window.
// The old one is destroyed before the setting changes, so that no living window sees it switch.
TEST_F(MainWindow, EnglishAndThemedScreenshots) {
  window.reset();
  SetFormsEnglish(true);
  window.reset(CreateForm<TVQ2Form>());
  window->show();
  EXPECT_EQ(window->MainMenu()->actions().front()->text(), "&File");
  EXPECT_EQ(Action("mopen")->text(), "&Open...");
  Shot("main_window_english");
  window.reset();
  SetFormsEnglish(false);
  ThemedLook = true;
  window.reset(CreateForm<TVQ2Form>());
  window->show();
  EXPECT_EQ(window->MainMenu()->actions().front()->text(), "&Fichier");
  Shot("main_window_french_themed");
  window.reset();
  // SetUp restores the language but not this flag, so it is cleared here for the tests that
  // follow.
  ThemedLook = false;
}

TEST_F(MainWindow, OrderListEdgeCases) {
  // One edit and the song it starts from. An empty `orders` means that the order list has to stay
  // as it was, which saves writing out 256 entries.
  struct Case {
    const char* name;
    int length, restart, current;
    std::function<void(MainWindow&)> act;
    std::vector<int> orders;
    int restart_after;
  };
  // Two ways to an edit: `click` presses a push button of the window, `tool` triggers an action.
  // Each returns a function that looks the control up when the case runs.
  auto click = [](const char* name) {
    return [name](MainWindow& t) { t.window->Control<QPushButton>(name)->click(); };
  };
  auto tool = [](const char* name) { return [name](MainWindow& t) { t.Action(name)->trigger(); }; };
  const Case cases[] = {
      {"Ins in a one-position song", 1, 0, 0, click("pinsb"), {0x10, 0x10}, 0},
      {"Ins before the restart moves it", 4, 2, 0, click("pinsb"), {0x10, 0x10, 0x11, 0x12, 0x13}, 3},
      {"Ins after the restart leaves it", 4, 1, 2, click("pinsb"), {0x10, 0x11, 0x12, 0x12, 0x13}, 1},
      {"Del keeps the last position", 1, 0, 0, click("pdelb"), {0x10}, 0},
      {"Del before the restart lowers it", 4, 3, 1, click("pdelb"), {0x10, 0x12, 0x13}, 2},
      {"delete selected rows 1 and 3",
       5,
       4,
       0,
       [](MainWindow& t) {
         // The selection is set directly, without clicks. Both deleted rows lie before restart 4,
         // so the restart falls by two, to 2.
         t.window->lseq->Selection[1] = t.window->lseq->Selection[3] = true;
         t.Action("p2delb")->trigger();
       },
       {0x10, 0x12, 0x14},
       2},
      {"delete every row keeps the first",
       3,
       0,
       0,
       [](MainWindow& t) {
         // With all three rows selected, deleting them would leave an empty song; row 0 with
         // pattern 0x10 has to survive.
         for (int r = 0; r < 3; ++r) t.window->lseq->Selection[r] = true;
         t.Action("p2delb")->trigger();
       },
       {0x10},
       0},
      {"up arrow at pattern 255 stays",
       2,
       0,
       1,
       [](MainWindow& t) {
         // 255 is the highest pattern number, so a step up must stop there and not wrap to 0.
         OrderList[1] = 255;
         t.window->p2nbrs1->OnClick(UpDown::btNext);
       },
       {0x10, 0xFF},
       0},
      {"first previous line at position 2 goes to 0",
       5,
       0,
       2,
       [](MainWindow& t) { t.Press(t.window->pposl1, QPoint(8, 1)); },
       {0x10, 0x11, 0x12, 0x13, 0x14},
       0},
      {"add with a new pattern at 256 positions on the last changes nothing",
       256,
       0,
       255,
       tool("p2insb"),
       {},
       0},
      {"move rows 0 and 1 behind row 4",
       5,
       0,
       0,
       [](MainWindow& t) {
         // The drop row counts in the song as it is before the move: 5 is the end of the five
         // rows, and the two rows taken out before it do not shift the target.
         t.Drag({0, 1}, 5, false);
       },
       {0x12, 0x13, 0x14, 0x10, 0x11},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A selection left by the previous case would be taken by the next delete in place of the
    // current position.
    window->lseq->ClearSelection();
    Song(c.length, c.restart, c.current);
    ASSERT_EQ(SongLength, c.length);
    // Read after Song, so that it holds this case's starting list.
    const std::vector<int> before = Orders();
    c.act(*this);
    EXPECT_EQ(Orders(), c.orders.empty() ? before : c.orders);
    EXPECT_EQ(RestartPosition, c.restart_after);
    // The edit is read in base 16; a song of 256 positions shows "100".
    EXPECT_EQ(window->mlt->text().toInt(nullptr, 16), SongLength) << "the length edit follows";
  }
  // Position 2 clicked back to 0 above; a click on the first next line moves one ahead.
  Song(5, 0, 2);
  Press(window->pposl2, QPoint(8, 1));
  EXPECT_EQ(CurPosition, 3);
}

TEST_F(MainWindow, ACopyDragIntoAFullishSongCopiesWhatFits) {
  // With 255 positions there is room for one more, so of the three dragged rows just row 0 is
  // copied. Position 10 held 0x10 + 10 = 0x1A before the drop and is found at 11 after it.
  Song(255, 0, 0);
  Drag({0, 1, 2}, 10, true);
  EXPECT_EQ(SongLength, 256);
  EXPECT_EQ(OrderList[10], 0x10);
  EXPECT_EQ(OrderList[11], 0x10 + 10) << "the rest moved down by one";
  // The selection follows the drop and covers the one row that was really added.
  EXPECT_EQ(window->lseq->SelectedRows(), std::vector<int>{10});
}

// Setting the text is enough to change the song, without Enter. The length is hexadecimal and kept
// within 1 to 256: "1F" is 31, "101" would be 257 and becomes 256, and an empty, unreadable or
// zero text gives 1.
TEST_F(MainWindow, HeaderEdgeCases) {
  struct Case {
    const char* text;
    int length;
  } lengths[] = {{"1F", 31}, {"101", 256}, {"", 1}, {"zz", 1}, {"0", 1}};
  for (const Case& c : lengths) {
    window->mlt->setText(c.text);
    EXPECT_EQ(SongLength, c.length) << c.text;
  }
  // The length arrow passes 255 without going through a shorter song.
  window->mlt->setText("FF");
  window->mrt->setText("FE");
  // From FF the arrow must reach 256 in one step. A shorter length in between would pull the
  // restart, here 0xFE, down with it, and it would not come back.
  window->mls->OnClick(UpDown::btNext);
  EXPECT_EQ(SongLength, 256);
  EXPECT_EQ(RestartPosition, 0xFE);
  window->mlt->setText("10");
  // Hexadecimal 20 is 32, beyond a song of 16 positions, so the last one, 15, is taken. Shortening
  // the song to 8 then lowers it to 7.
  window->mrt->setText("20");
  EXPECT_EQ(RestartPosition, 15);
  window->mlt->setText("8");
  EXPECT_EQ(RestartPosition, 7) << "the restart stays inside the song";
  // A pattern without data is made with 64 rows; length 0 stores 1.
  ASSERT_EQ(PatternData[0x42], nullptr);
  // Choosing the pattern is what creates it, hence the check just before that it has no data yet.
  window->cpattt->setText("42");
  ASSERT_NE(PatternData[0x42], nullptr);
  EXPECT_EQ(PatternRows[0x42], 64);
  window->lngt->setText("0");
  EXPECT_EQ(PatternRows[0x42], 1);
}

// The arrow changes the digit left of the caret: caret 3 in 125.000 steps the 5, caret 5 the
// tenths, caret 1 the hundreds. Right behind the point, caret 4, the units are stepped. A result
// above the range becomes 999.999, and 10.000 does not go lower. The caret keeps its place.
TEST(HeaderTexts, TempoArrowSteps) {
  struct Case {
    const char* text;
    int caret;
    bool up;
    const char* result;
    int caret_after;
  } cases[] = {{"125.000", 3, true, "126.000", 3}, {"125.000", 5, false, "124.900", 5},
               {"125.000", 1, true, "225.000", 1}, {"999.500", 3, true, "999.999", 3},
               {"125.000", 7, true, "125.001", 7}, {"10.000", 2, false, "10.000", 2},
               {"125.000", 4, true, "126.000", 4}};
  for (const Case& c : cases) {
    const auto r = StepTempo(QString::fromLatin1(c.text), c.caret, c.up);
    // Stops the test before an empty result would be dereferenced.
    ASSERT_TRUE(r) << c.text << " caret " << c.caret;
    EXPECT_EQ(r->Text, c.result) << c.text << " caret " << c.caret;
    EXPECT_EQ(r->Caret, c.caret_after) << c.text;
  }
  EXPECT_FALSE(StepTempo(QStringLiteral("125.000"), 0, true)) << "nothing with the caret at the start";
}

// Characters that are neither digits nor the separator are dropped, the minus sign too, so "-12"
// reads as 12. A second separator is skipped: "1.2.3" becomes 1.23. Without a single digit the
// fallback, 77 here, comes back.
TEST(HeaderTexts, ParseFloatTextKeepsDigitsAndTheFirstSeparator) {
  struct Case {
    const char* text;
    char separator;
    double value;
  } cases[] = {{"1,234.5 BPM", '.', 1234.5},
               {"-12", '.', 12},
               {"1.2.3", '.', 1.23},
               {"BPM", '.', 77},
               {"", '.', 77},
               {"12a5,0", ',', 125.0},
               {"125,5", ',', 125.5},
               {".", '.', 77}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseFloatText(c.text, 77, c.separator), c.value) << c.text;
}

TEST_F(MainWindow, TempoUnderADecimalComma) {
  // The default locale is shared by the whole process, so it is set back at the end; the check
  // between is an EXPECT, which does not leave the test early. With a point as separator the same
  // text would read as 1250.
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  window->bpmt->setText("12a5,0");
  EXPECT_FLOAT_EQ(Tempo, 125.0f);
  QLocale::setDefault(QLocale::c());
}

TEST(HeaderTexts, SamplesPerTick) {
  // Both modes agree at these values: 44100 * 60 / (125 * 4 * 6) and 44100 * 2.5 / 125 are both
  // 882. Scaled to a 48000 Hz output that makes 882 * 48000 / 44100 = 960.
  EXPECT_DOUBLE_EQ(BaseSamplesPerTick(false, 6, 4, 125), 882.0);
  EXPECT_DOUBLE_EQ(MixerSamplesPerTick(882.0, 48000), 960.0);
  EXPECT_DOUBLE_EQ(BaseSamplesPerTick(true, 6, 4, 125), 882.0);
}

// Works on the event queue without running it. The filter counts what reaches the widget, so keys
// that stay at 0 were taken out of the queue and not delivered.
TEST(HeaderTexts, CheckUserAbortTakesTheKeysAndLeavesTheMouse) {
  test::OffscreenApp();
  QWidget target;
  struct Counter : QObject {
    int keys = 0, mouse = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++keys;
      if (e->type() == QEvent::MouseButtonPress) ++mouse;
      // False lets the event go on to the widget; the filter just counts.
      return false;
    }
  } counter;
  target.installEventFilter(&counter);
  for (Qt::Key k : {Qt::Key_A, Qt::Key_Escape, Qt::Key_B}) {
    // postEvent takes ownership of the event, which therefore has to come from new. It waits in
    // the queue until something sends or removes it.
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier));
  }
  // False is the answer while an Escape waits among the keys. The second call finds none left and
  // answers true.
  EXPECT_FALSE(CheckUserAbort());
  EXPECT_TRUE(CheckUserAbort()) << "the three keys were all taken";
  EXPECT_EQ(counter.keys, 0);
  QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  EXPECT_TRUE(CheckUserAbort());
  EXPECT_EQ(counter.mouse, 0) << "the mouse press is still waiting";
  // Delivers what is still queued and so proves that the mouse press had been left there.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(counter.mouse, 1);
}

TEST_F(MainWindow, PlayWithoutOutputLeavesTheButtonsUp) {
  InstallTransport();
  QAction* play = Action("tplayb");
  // Triggering a checkable action checks it, so an unchecked button shows that the failed start
  // put it back.
  play->trigger();
  EXPECT_FALSE(play->isChecked());
  Action("tplaypattb")->trigger();
  EXPECT_FALSE(Action("tplaypattb")->isChecked());
  InstallEngineServices(nullptr);
}

TEST_F(MainWindow, WhilePlayingTheTempoLabelGivesWayToTheEditUnderTheMouse) {
  // Stands in for a running player: what asks the installed services for the play state gets 1.
  struct Playing : EngineServices {
    std::uint8_t PlayState() override { return 1; }
  } playing;
  InstallEngineServices(&playing);
  window->ShowPlayState(1);
  EXPECT_TRUE(Action("tplayb")->isChecked());
  EXPECT_TRUE(window->realbpml->isVisible());
  EXPECT_FALSE(window->bpmt->isVisible());
  // While playing, the label covers the edit; entering it brings the edit, and leaving that for
  // another control brings the label back.
  window->MouseEnter(window->realbpml);
  EXPECT_TRUE(window->bpmt->isVisible());
  window->MouseLeave(window->bpmt, window->mnamet);
  EXPECT_TRUE(window->realbpml->isVisible());
  // The services are a local object, so they are uninstalled before the test ends and the pointer
  // would dangle.
  InstallEngineServices(nullptr);
  window->ShowPlayState(0);
  EXPECT_FALSE(Action("tplayb")->isChecked());
  EXPECT_TRUE(window->bpmt->isVisible()) << "stopped, the edit is shown";
}

// Puts a script named xdg-open in front of the real one on the search path. The script writes its
// arguments to a file, which shows what Help asked the desktop to open without starting a browser.
TEST_F(MainWindow, HelpStartsTheOpenerWithTheIntroduction) {
  QTemporaryDir dir;
  const QString log = dir.filePath("opened.txt");
  QFile script(dir.filePath("xdg-open"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(log).toUtf8());
  script.close();
  // Without the execute permission the script would be passed over in the path search.
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_TRUE(QDir(dir.path()).mkpath("program/help"));
  QFile page(dir.filePath("program/help/introduction.htm"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.close();
  SetProgramFolder(dir.filePath("program").toStdString());
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.path().toUtf8() + ":" + path);
  Action("mhelp")->trigger();
  // The opener runs as a process of its own, so the test waits for its log file, with a limit in
  // case it never starts.
  test::ProcessUntil([&] { return QFile::exists(log); }, 3000);
  // Restored before the first ASSERT that could leave the test, since the environment is shared by
  // the whole process.
  qputenv("PATH", path);
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().trimmed(), dir.filePath("program/help/introduction.htm").toUtf8());
}

// A corpus module with a title, so that the title edit shows something.
std::filesystem::path CorpusXM() {
  // The corpus folder comes from the environment. Unset or empty gives an empty path, on which the
  // tests that need the module skip themselves.
  const char* dir = std::getenv("SORVINAXEL_CORPUS");
  if (dir == nullptr || *dir == '\0') return {};
  return std::filesystem::path(dir) / "xm" / "heroes05.xm";
}

TEST_F(MainWindow, ACorpusModuleShowsWhatTheInfoToolReports) {
  const std::filesystem::path file = CorpusXM();
  if (file.empty()) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  ASSERT_TRUE(LoadModuleFile(file, true));
  const modtool::ModuleInfo info = modtool::DescribeLoadedModule("XM");
  EXPECT_EQ(info.Title, "Analog wastelands");
  // The module's title is in the ANSI code page, the edit's text is Unicode; both are compared as
  // UTF-8.
  EXPECT_EQ(window->mnamet->text().toStdString(), modtool::AnsiToUtf8(info.Title));
  // Length and pattern number are shown in hexadecimal, while rows, tracks and speed are decimal.
  EXPECT_EQ(window->mlt->text().toInt(nullptr, 16), static_cast<int>(info.Orders.size()));
  ASSERT_FALSE(info.Orders.empty());
  EXPECT_EQ(window->cpattt->text().toInt(nullptr, 16), info.Orders.front());
  EXPECT_EQ(window->lngt->text().toInt(), info.Rows[static_cast<std::size_t>(info.Orders.front())]);
  EXPECT_EQ(window->ntrackt->text().toInt(), info.Tracks);
  EXPECT_EQ(window->tempot->text().toInt(), TicksPerLine);
  EXPECT_EQ(window->Label9->text(), "Speed:");
  Shot("main_window_corpus_xm");
  // The edit shows three decimals, so the tempo is rounded to thousandths before comparing.
  EXPECT_DOUBLE_EQ(ParseFloatText(window->bpmt->text(), 0), std::round(Tempo * 1000) / 1000);
  std::printf("%s: \"%s\", %zu positions, %d patterns, speed %d, tempo %s\n", file.filename().c_str(),
              info.Title.c_str(), info.Orders.size(), info.Patterns, TicksPerLine,
              window->bpmt->text().toUtf8().constData());
}

TEST_F(MainWindow, ADroppedModuleLoadsAsAUserLoad) {
  const std::filesystem::path file = CorpusXM();
  if (file.empty()) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  QDropEvent drop(QPointF(100, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Qt hands a drop only to the target its drag manager chose; the window's own event handling is what the
  // drop reaches then.
  static_cast<QObject*>(window.get())->event(&drop);
  ASSERT_TRUE(drop.isAccepted());
  EXPECT_TRUE(FT2Mode);
  EXPECT_EQ(ModuleFileName, file.string());
  EXPECT_TRUE(window->windowTitle().contains(QString::fromStdString(file.filename().string())))
      << window->windowTitle().toStdString();
}

// Writes a mono 16-bit PCM file at 22050 Hz with the plain 44-byte header. The RIFF size leaves
// out its own first 8 bytes: four frames are 8 data bytes, so it holds 36 + 8 = 44. The numbers go
// out in the machine's byte order, which has to be little-endian for the format.
void WriteWave(const std::filesystem::path& file, const std::vector<std::int16_t>& frames) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t bytes = static_cast<std::uint32_t>(frames.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(44100);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(frames.data()), bytes);
}

// Plays through a linked sample that another program has changed: the file is loaded, rewritten
// with more frames, and the window is activated as if the user came back to it.
TEST_F(MainWindow, AChangedLinkedSampleIsReloadedAfterYes) {
  QTemporaryDir dir;
  const std::filesystem::path file = dir.filePath("linked.wav").toStdString();
  WriteWave(file, {1, 2, 3, 4});
  ASSERT_TRUE(LoadSampleFile(file, 0, 5, 0, false));
  const std::uint32_t old_length = Samples[5].Length;
  std::vector<std::int16_t> fresh;
  for (int i = 0; i < 64; ++i) fresh.push_back(static_cast<std::int16_t>(i * 300 - 9000));
  WriteWave(file, fresh);
  // These three entries make slot 5 a linked sample: the flag, the path, and the time its data was
  // read.
  Samples[5].Flags |= kSampleOnDisk;
  SampleFileNames[5] = file.string();
  // One less than the real time, so that the file counts as changed even when both writes fall
  // into the same clock step.
  SampleFileTimes[5] = FileWriteTime(file) - 1;
  auto prompts = std::make_unique<ScriptedPrompts>();
  // The prompt service takes over the object; the plain pointer stays usable until TearDown
  // removes the service.
  ScriptedPrompts* script = prompts.get();
  script->Push({ScriptedPrompts::Kind::MessageBox, kIdYes, std::nullopt, std::nullopt});
  SetPromptService(std::move(prompts));
  window->WMActivateApp();
  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].text.toStdString(),
            file.string() + " has been modified.\r\nDo you want to reload it?");
  ASSERT_NE(SampleData[5], nullptr);
  // The reloaded data is what a fresh load of the new file gives.
  ASSERT_TRUE(LoadSampleFile(file, 0, 6, 0, false));
  const std::uint32_t reloaded = Samples[5].Length, loaded = Samples[6].Length;
  ASSERT_EQ(reloaded, loaded);
  // Four frames became 64, so an equal length would mean that the old data is still there.
  EXPECT_NE(reloaded, old_length);
  EXPECT_EQ(std::memcmp(SampleData[5], SampleData[6], loaded), 0);
  // The reload has to store the file's new time, or each return to the window would ask again.
  window->WMActivateApp();
  EXPECT_EQ(script->Asked().size(), 1u) << "asked once per change";
}

TEST(MainWindowLayout, TrackInViewWheelRowsSizeLimitsAndPanelGaps) {
  struct Keep {
    int cursor, first, visible, kept;
  };
  // A cursor inside the view stays. Beyond it the last visible track is taken, 0 + 5 - 1 = 4, and
  // before it the first one. With no visible tracks the first one is the answer, not the one
  // before it.
  for (const Keep& k :
       {Keep{3, 0, 5, 3}, Keep{7, 0, 5, 4}, Keep{2, 4, 5, 4}, Keep{63, 58, 6, 63}, Keep{9, 9, 0, 9}}) {
    EXPECT_EQ(KeepTrackInView(k.cursor, k.first, k.visible), k.kept)
        << k.cursor << " in " << k.first << "+" << k.visible;
  }
  struct Wheel {
    int delta, lines_per_beat, rows;
  };
  // A wheel notch is 120, and positive values go up. At 4, 7 and 8 lines per beat a notch moves
  // one beat, so two notches at 8 make 16 rows. It is no plain product, though: 0 lines still move
  // one row, and 32 give 40.
  for (const Wheel& w : {Wheel{120, 4, -4}, Wheel{-120, 4, 4}, Wheel{-240, 8, 16}, Wheel{120, 7, -7},
                         Wheel{-120, 32, 40}, Wheel{-120, 0, 1}}) {
    EXPECT_EQ(WheelRows(w.delta, w.lines_per_beat), w.rows) << w.delta << " at " << w.lines_per_beat;
  }
  // The smallest size is the smallest client area plus the extra: 768 + 8 and 512 + 30. The
  // largest is the screen plus twice the extra: 1280 + 16 and 1024 + 60.
  const SizeLimits docked = MainSizeLimits(QSize(8, 30), QSize(1280, 1024), true);
  EXPECT_EQ(docked.Minimum, QSize(776, 542));
  EXPECT_EQ(docked.Maximum, QSize(1296, 1084));
  const SizeLimits undocked = MainSizeLimits(QSize(8, 30), QSize(1280, 1024), false);
  EXPECT_EQ(undocked.Minimum, QSize(776, 294));
  EXPECT_EQ(undocked.Maximum, QSize(1296, 294)) << "undocked only the width can change";
  const QRect upper(6, 6, 600, 100), lower(6, 128, 600, 100);
  // Three FT2 tracks end at 3 x 98 + 26 = 320, before the view's edge: the strip to 602 is filled.
  const std::vector<QRect> gaps = PatternPanelGaps(600, upper, lower, 3, 98);
  const std::vector<QRect> expected = {QRect(320, 6, 282, 100), QRect(6, 6, 2, 100),
                                       QRect(24, 6, 2, 100),    QRect(320, 128, 282, 100),
                                       QRect(6, 128, 2, 100),   QRect(24, 128, 2, 100)};
  EXPECT_EQ(gaps, expected);
  // Tracks running past the edge leave only the two gaps of each area.
  EXPECT_EQ(PatternPanelGaps(600, upper, lower, 4, 144).size(), 4u);
}

TEST_F(MainWindow, FewerTracksSendTheirOutputsToTheMaster) {
  // Starts with more tracks so that the sends have valid targets. After the change to 4, sends to
  // 4 and above fall back to 0, the master, while 3 stays.
  SetTrackCount(8);
  Tracks[0].Output = 5;
  Tracks[1].Output = 7;
  Tracks[2].Output = 3;
  Tracks[3].Output = 4;
  Tracks[10].Output = 12;  // beyond the track count: not one of the tracks that play
  SetTrackCount(4);
  window->ApplyTrackCount();
  EXPECT_EQ(Tracks[0].Output, 0);
  EXPECT_EQ(Tracks[1].Output, 0);
  EXPECT_EQ(Tracks[2].Output, 3) << "a send to a track that remains stays";
  EXPECT_EQ(Tracks[3].Output, 0) << "the track count itself is no track";
  EXPECT_EQ(Tracks[10].Output, 12);
  EXPECT_EQ(window->ntrackt->text(), "4");
}

TEST_F(MainWindow, TheCursorTrackStaysAmongTheShownTracks) {
  SetTrackCount(64);
  window->ApplyTrackCount();
  const int visible = window->PatternView.VisibleTracks;
  // The scroll bar needs something to scroll; with all tracks in view its range would be empty and
  // the checks below meaningless.
  ASSERT_LT(visible, 64);
  EXPECT_TRUE(window->cps->isEnabled());
  // The bar's value is the first shown track, so its end is where the last track stands at the
  // right edge.
  EXPECT_EQ(window->cps->maximum(), 64 - visible);
  EXPECT_EQ(window->cps->pageStep(), visible);
  window->PatternView.CursorTrack = 40;
  window->cps->setValue(10);
  EXPECT_EQ(window->PatternView.FirstTrack, 10);
  EXPECT_EQ(window->PatternView.CursorTrack, 10 + visible - 1) << "pulled back to the last shown track";
  window->cps->setValue(20);
  EXPECT_EQ(window->PatternView.CursorTrack, 20) << "pushed on to the first shown track";
  // Fewer tracks than fit: all shown, the bar at 0 and off, the cursor within the tracks.
  window->PatternView.CursorTrack = 50;
  SetTrackCount(2);
  window->ApplyTrackCount();
  EXPECT_FALSE(window->cps->isEnabled());
  EXPECT_EQ(window->cps->value(), 0);
  EXPECT_EQ(window->PatternView.FirstTrack, 0);
  EXPECT_EQ(window->PatternView.CursorTrack, 1);
  SetTrackCount(8);
  window->ApplyTrackCount();
}

TEST_F(MainWindow, TheWheelMovesThePatternCursorButNotInListsOrWhileFollowing) {
  PatternRows[CurPattern] = 64;
  LinesPerBeat = 4;
  window->PatternView.CursorRow = 0;
  // Sends a wheel turn to the middle of a widget. Qt counts the angle in eighths of a degree, so
  // one notch of 15 degrees is 120.
  auto wheel = [](QWidget* w, int delta) {
    const QPoint at(w->width() / 2, w->height() / 2);
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  struct Case {
    const char* name;
    int delta;
    int row;
  };
  // The cases build on each other: 0, 4, 12, 8, then 40 rows up stop at 0 and 160 rows down stop
  // at 63, the last of 64.
  for (const Case& c :
       {Case{"a notch towards the user", -120, 4}, Case{"two more", -240, 12}, Case{"away again", 120, 8},
        Case{"far away stops at row 0", 1200, 0}, Case{"far towards stops at the last row", -120 * 40, 63}}) {
    wheel(window->patt, c.delta);
    EXPECT_EQ(window->PatternView.CursorRow, c.row) << c.name;
  }
  window->page2->setCurrentWidget(window->mpage2);
  wheel(window->lseq, 120);
  EXPECT_EQ(window->PatternView.CursorRow, 63) << "the sequence list takes its own wheel";
  struct Playing : EngineServices {
    std::uint8_t PlayState() override { return 1; }
  } playing;
  InstallEngineServices(&playing);
  // Both conditions are needed to hold the cursor: the song plays and the view follows it. With
  // following off, the same notch moves from 63 to 59 although the song still plays.
  FollowPlay = true;
  wheel(window->patt, 120);
  EXPECT_EQ(window->PatternView.CursorRow, 63) << "playing and following the line";
  FollowPlay = false;
  wheel(window->patt, 120);
  EXPECT_EQ(window->PatternView.CursorRow, 59);
  // Following is switched on again for later tests, and the local services are withdrawn before
  // they go out of scope.
  FollowPlay = true;
  InstallEngineServices(nullptr);
  window->Browser();
  wheel(window->pbrowser, -120);
  EXPECT_EQ(window->PatternView.CursorRow, 59) << "the browser panel has the wheel";
  window->PatternW();
  EXPECT_EQ(window->Tag, 0);
}

// Full screen hides the main panel, so the controls still needed there change their parent. The
// second click has to restore parent, place and size.
TEST_F(MainWindow, PatternFullScreenCarriesTheListTheTimeAndTheInstrumentPanel) {
  QWidget* panel = window->findChild<QWidget*>(QStringLiteral("panel"));
  ASSERT_NE(panel, nullptr);
  window->mfullClick();
  test::ProcessUntil([] { return false; }, 20);
  EXPECT_FALSE(window->pmain->isVisible());
  EXPECT_EQ(window->lseq->parentWidget(), window->pattrow);
  EXPECT_TRUE(window->lseq->isVisible());
  EXPECT_EQ(window->lseq->width(), 124);
  // QRect counts the right edge inclusively, hence the width less one.
  EXPECT_EQ(window->lseq->geometry().right(), window->pattrow->width() - 1) << "aligned right";
  EXPECT_EQ(window->timep->parentWidget(), window->maintools);
  EXPECT_TRUE(window->timep->isVisible());
  EXPECT_EQ(window->maintools->actions().front(), window->timepitem) << "left of the main tools";
  EXPECT_EQ(window->pinstr->parentWidget(), panel);
  EXPECT_EQ(window->pinstr->x(), 256);
  Shot("main_window_pattern_full_screen_moved");
  window->mfullClick();
  test::ProcessUntil([] { return false; }, 20);
  EXPECT_TRUE(window->pmain->isVisible());
  EXPECT_EQ(window->lseq->parentWidget(), window->mpage2);
  EXPECT_EQ(window->lseq->geometry(), QRect(0, 0, 148, 204));
  EXPECT_EQ(window->timep->parentWidget(), window->wintools);
  // The time panel must return to the front of its tool bar, not to the end where an added item
  // would land.
  EXPECT_EQ(window->wintools->actions().front(), window->timepitem);
  EXPECT_EQ(window->pinstr->parentWidget(), window->page->widget(0));
  EXPECT_EQ(window->pinstr->pos(), QPoint(0, 0));
}

TEST_F(MainWindow, StartupHintsStartWhatTheOptionsAskThenMarkTheButtonsInTurn) {
  // Stopped so that the steps advance through the direct calls below. It is started again later
  // just so that its end can be observed; no events are handled in between, so it does not fire by
  // itself.
  window->timer->stop();
  int updates = 0, news_asked = 0, news = 0, tips = 0;
  // The hooks are shared and these lambdas refer to locals of this test, so they are emptied at
  // the end. The second hook answers false, a failed download.
  StartupHints() = {[&] { ++updates; },
                    [&] {
                      ++news_asked;
                      return false;
                    },
                    [&] { ++news; }, [&] { ++tips; }};
  SetOptionSwitch(17, true);
  SetOptionSwitch(18, true);
  SetOptionSwitch(23, false);
  window->HintStep = 0;
  window->timer->start();
  window->timerTimer();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(news_asked, 1);
  EXPECT_EQ(news, 0) << "no news window when the download failed";
  EXPECT_EQ(tips, 0);
  auto marked = [this](const char* name) {
    return window->findChild<QToolButton*>(QString::fromUtf8(name))->property("marked").toBool();
  };
  // Steps 1 to 3 mark the instrument, sample and plug-in page buttons, which their pages bring.
  for (int step = 1; step <= 3; ++step) window->timerTimer();
  const char* panels[] = {"pwpattern", "tbrowser", "tchat"};
  for (int i = 0; i < 3; ++i) {
    window->timerTimer();
    // Exactly one of the three buttons may be marked at each step, so moving on also has to clear
    // the one before.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(marked(panels[j]), i == j) << "step " << 4 + i << " " << panels[j];
  }
  EXPECT_TRUE(window->timer->isActive());
  window->timerTimer();
  for (const char* name : panels) EXPECT_FALSE(marked(name)) << name;
  EXPECT_FALSE(window->timer->isActive()) << "stops after step 7";
  EXPECT_EQ(updates, 1);
  SetOptionSwitch(17, false);
  SetOptionSwitch(18, false);
  StartupHints() = {};
}

TEST_F(MainWindow, SizeRecordingAndLimitsFollowTheDocking) {
  // The menu bar takes its height from the style, so it is added to the expected heights and not
  // written as a number.
  const int menu = window->MainMenu() ? window->MainMenu()->sizeHint().height() : 0;
  EXPECT_EQ(window->minimumSize(), QSize(768, 512 + menu));
  window->activateWindow();
  test::ProcessUntil([this] { return window->isActiveWindow(); }, 500);
  // The rest relies on an active window, so it is skipped where the platform cannot give one.
  if (!window->isActiveWindow()) GTEST_SKIP() << "the platform does not activate windows";
  // Within the offscreen screen (800 x 600), which bounds the largest size.
  window->resize(790, 540 + menu);
  test::ProcessUntil([] { return false; }, 20);
  std::array<int, 4> bounds = MainBounds();
  EXPECT_EQ(bounds[2], 790);
  EXPECT_EQ(bounds[3], 540 + menu);
  EXPECT_FALSE(MainWasMaximized());
  window->mmainwClick();
  test::ProcessUntil([] { return false; }, 20);
  // Equal limits fix the height while undocked; just the width can still be dragged.
  EXPECT_EQ(window->minimumHeight(), 264 + menu);
  EXPECT_EQ(window->maximumHeight(), 264 + menu);
  EXPECT_EQ(window->height(), 264 + menu);
  window->resize(776, 264 + menu);
  test::ProcessUntil([] { return false; }, 20);
  bounds = MainBounds();
  EXPECT_EQ(bounds[2], 776);
  EXPECT_EQ(bounds[3], 540 + menu) << "undocked the height is not recorded";
  // Works because the undocked height of 264 was not recorded over the 540 from before.
  window->mmainwClick();
  test::ProcessUntil([] { return false; }, 20);
  EXPECT_EQ(window->height(), 540 + menu) << "docking takes the recorded height back";
  EXPECT_GT(window->maximumHeight(), 540 + menu);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// The Edit menu's Track, Pattern and Block submenus hold the clipboard and transposition items under their
// names, the transpositions with their amounts as Tags.
TEST_F(MainWindow, EditSubmenusHoldTheirItemsWithTheirTags) {
  // A submenu with the items it must hold, each with the amount it transposes by: 1 or 12,
  // negative for down.
  struct Case {
    const char* menu;
    std::vector<std::pair<const char*, int>> items;  // name, Tag (0 for the clipboard items)
  };
  const Case cases[] = {
      {"mtrack",
       {{"mtcut", 0}, {"mtcopy", 0}, {"mtpaste", 0}, {"mtnd", -1}, {"mtnu", 1}, {"mtnod", -12}, {"mtnou", 12},
        {"mtod", -1}, {"mtou", 1}, {"mtodo", -12}, {"mtouo", 12}}},
      {"mpatt",
       {{"mpcut", 0}, {"mpcopy", 0}, {"mppaste", 0}, {"mpnd", -1}, {"mpnu", 1}, {"mpndo", -12}, {"mpnuo", 12},
        {"mpod", -1}, {"mpou", 1}, {"mpodo", -12}, {"mpouo", 12}}},
      {"mblock",
       {{"mbcut", 0}, {"mbcopy", 0}, {"mbpaste", 0}, {"mbfill", 0}, {"mbinterp", 0}, {"mbnd", -1}, {"mbnu", 1},
        {"mbndo", -12}, {"mbnuo", 12}, {"mbod", -1}, {"mbou", 1}, {"mbodo", -12}, {"mbouo", 12}}},
  };
  for (const Case& c : cases) {
    auto* menu = window->findChild<QMenu*>(QString::fromUtf8(c.menu));
    ASSERT_NE(menu, nullptr) << c.menu;
    for (const auto& [name, tag] : c.items) {
      QAction* a = Action(name);
      ASSERT_NE(a, nullptr) << name;
      // Action finds an item anywhere in the window, so its place in this submenu is checked
      // separately.
      EXPECT_TRUE(menu->actions().contains(a)) << name;
      // The Tag is kept in the action's data. An action without data also reads as 0, which fits
      // the clipboard items.
      EXPECT_EQ(a->data().toInt(), tag) << name;
      EXPECT_TRUE(a->shortcut().isEmpty()) << name << ": the key dispatcher owns the keys";
    }
  }
}

}  // namespace
}  // namespace sorv
