// The drum editor on the X server of the test display with real mouse and keys (xdotool): the pen, right-drag
// clearing, Alt picking a volume, select rectangles lifting and (with Ctrl) putting back, dragging a block,
// Shift putting one cell back, the copy keys and Delete; the pattern bytes after each gesture. Also the
// focus rectangle, the groove window's ticks, and pictures of the window in its states.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QToolBar>
#include <QWindow>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/drums/tests/drums_fixture.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/engine/voices.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv::testing {
namespace {

using Lines = std::vector<std::string>;

// ColorScheme keeps red in the lowest byte and blue in the third, the reverse of QRgb, so the
// bytes are taken apart one by one: 0x00C08040 becomes red 0x40, green 0x80, blue 0xC0.
QRgb SchemeBackground() {
  const std::uint32_t c = ColorScheme[8];
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// True only when the program started, ended by itself in time and returned 0. A program that
// cannot be started, hangs, crashes or reports an error gives false, so callers need no other
// check.
bool RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(2000)) return false;
  // Waiting through ProcessUntil, and not in a blocking waitForFinished, lets the editor in this
  // same process handle its events while the child runs.
  test::ProcessUntil([&] { return p.state() == QProcess::NotRunning; }, 5000);
  if (p.state() != QProcess::NotRunning) {
    // The kill is waited for, since a QProcess must not be destroyed while its child still runs.
    p.kill();
    p.waitForFinished();
    return false;
  }
  // The exit code means something only after a normal exit, so both are tested.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Drives a real TDrumsForm through xdotool child processes. The helpers turn lines, rows and ticks
// into screen points, and each of them returns only after the event loop has had time to take the
// input, so a test can check the pattern right after a gesture.
class DrumsEditorX11Test : public DrumsModuleFixture {
 protected:
  // GoogleTest calls TearDown even after a skip here. The two skips come before anything is
  // created and leave `started` false, which tells TearDown that there is nothing to undo.
  void SetUp() override {
    if (test::X11App() == nullptr) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    // `command -v` is built into the shell, so it has to go through sh and cannot be started as a
    // program.
    if (!RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xdotool")}))
      GTEST_SKIP() << "xdotool is missing";
    // The module globals are set first, because the form shows itself as soon as it is created and
    // must find the test module then.
    DrumsModuleFixture::SetUp();
    form = CreateForm<TDrumsForm>();
    groove = CreateForm<TGrooveForm>();
    form->AttachGroove(groove);
    form->move(20, 20);
    ASSERT_TRUE(form->isVisible()) << "the editor shows itself at creation";
    ASSERT_TRUE(test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    Activate(form);
    started = true;
  }
  // The forms are deleted before the fixture's TearDown frees the drum patterns that they show.
  void TearDown() override {
    if (!started) return;
    delete groove;
    delete form;
    DrumsModuleFixture::TearDown();
  }

 public:
  // The gestures of the cases below.
  void Activate(QWidget* w) {
    // Real key presses go to the active window, so this has to come before any key gesture. The
    // wait ends after its time limit even if the window never became active; the gesture then goes
    // on and the byte checks show the result.
    w->activateWindow();
    w->raise();
    test::ProcessUntil([&] { return w->isActiveWindow(); }, 1000);
  }
  // The condition of the second wait is never true, so the event loop runs for the full 40 and the
  // input can arrive. A failed assertion leaves only this function: the calling gesture goes on
  // with its next step.
  void Xdo(const QStringList& args) {
    ASSERT_TRUE(RunProgram(QStringLiteral("xdotool"), args)) << args.join(' ').toStdString();
    test::ProcessUntil([] { return false; }, 40);
  }
  // The screen point of a canvas point.
  void MoveTo(int x, int y) {
    // The point is mapped anew at each call, so it stays right when the window has been moved or
    // docked.
    const QPoint p = form->canvas->mapToGlobal(QPoint(x, y));
    Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
  }
  // The middle of a cell (at `tick` of the line with the zoom).
  QPoint CellPoint(int line, int row, int tick = 0) const {
    return {147 + (line - form->DrumFirstLine) * form->DrumCellWidth + 10 + 20 * tick, 60 + 20 * row};
  }
  // xdotool clicks wherever the pointer stands, so the move must come first.
  void ClickCell(int line, int row, const char* button = "1", int tick = 0) {
    const QPoint p = CellPoint(line, row, tick);
    MoveTo(p.x(), p.y());
    Xdo({QStringLiteral("click"), QString::fromLatin1(button)});
  }
  // Presses at one cell, passes every cell between and releases at the other.
  void DragCells(int line0, int row0, int line1, int row1, const char* button = "1") {
    const QPoint a = CellPoint(line0, row0), b = CellPoint(line1, row1);
    MoveTo(a.x(), a.y());
    Xdo({QStringLiteral("mousedown"), QString::fromLatin1(button)});
    const int steps = std::max({std::abs(line1 - line0), std::abs(row1 - row0), 1}) * 2;
    // Multiplying before dividing makes the last step land exactly on the end point, whatever the
    // rounding on the way.
    for (int i = 1; i <= steps; ++i) MoveTo(a.x() + (b.x() - a.x()) * i / steps, a.y() + (b.y() - a.y()) * i / steps);
    Xdo({QStringLiteral("mouseup"), QString::fromLatin1(button)});
  }
  // The key stays down on the X server after xdotool has ended, so each press needs its release,
  // or the modifier leaks into the following gestures and tests.
  void Hold(const char* key, bool down) {
    Xdo({QString::fromLatin1(down ? "keydown" : "keyup"), QString::fromLatin1(key)});
  }
  // Tools are chosen by triggering their action, so only the gestures on the canvas depend on the
  // mouse.
  void Mode(QAction* button) { button->trigger(); }

  // These members and the helpers are public because the cases' lambdas reach them through a
  // DrumsEditorX11Test reference, which protected access from the derived test class does not
  // allow.
  TDrumsForm* form = nullptr;
  TGrooveForm* groove = nullptr;
  bool started = false;
};

TEST_F(DrumsEditorX11Test, GesturesLeaveThesePatternBytes) {
  struct Case {
    const char* name;
    std::vector<DrumHit> before;
    std::function<void(DrumsEditorX11Test&)> gesture;
    Lines pattern, floating;
    int volume = 128;
  };
  const std::vector<Case> cases = {
      // Line 1 sits at beat position 1 of the groove: tick 2; line 3 at position 3: tick 1.
      {"pen click",
       {},
       [](DrumsEditorX11Test& t) {
         t.ClickCell(1, 0);
         t.ClickCell(3, 7);
         t.ClickCell(4, 2);
       },
       {"1:0 130/128", "3:7 129/128", "4:2 128/128"},
       {}},
      {"right-drag clears every cell passed",
       {{0, 3, 0, 10}, {1, 3, 0, 11}, {2, 3, 1, 12}, {3, 3, 0, 13}, {4, 3, 0, 14}, {5, 3, 0, 15}, {6, 3, 0, 16}},
       [](DrumsEditorX11Test& t) { t.DragCells(1, 3, 5, 3, "3"); },
       {"0:3 128/10", "6:3 128/16"},
       {}},
      {"Alt-click picks the volume",
       {{4, 2, 0, 200}},
       [](DrumsEditorX11Test& t) {
         // Alt must be up again before the second click, which would otherwise pick a volume and
         // draw nothing.
         t.Hold("alt", true);
         t.ClickCell(4, 2);
         t.Hold("alt", false);
         // The next pen hit takes it.
         t.ClickCell(8, 5);
       },
       {"4:2 128/200", "8:5 128/200"},
       {},
       200},
      {"select rectangle lifts",
       {{1, 1, 0, 10}, {2, 2, 1, 20}, {3, 3, 0, 30}, {5, 1, 0, 40}},
       [](DrumsEditorX11Test& t) {
         t.Mode(t.form->tselb);
         t.DragCells(3, 1, 1, 2);
       },
       {"3:3 128/30", "5:1 128/40"},
       {"1:1 128/10", "2:2 129/20"}},
      {"Ctrl rectangle puts back",
       {{1, 1, 0, 10}, {2, 2, 1, 20}, {6, 6, 0, 60}},
       [](DrumsEditorX11Test& t) {
         t.Mode(t.form->tselb);
         t.DragCells(0, 0, 7, 7);
         t.Hold("ctrl", true);
         t.DragCells(2, 1, 6, 7);
         t.Hold("ctrl", false);
       },
       {"2:2 129/20", "6:6 128/60"},
       {"1:1 128/10"}},
      {"block dragged and dropped",
       {{1, 1, 0, 10}, {2, 2, 1, 20}, {9, 0, 0, 90}},
       [](DrumsEditorX11Test& t) {
         // Grabbed at 1:1 and released at 4:3, the block moves by three lines and two rows, so 2:2
         // lands on 5:4. The ticks travel with the hits and are not taken from the groove again:
         // 129 stays 129. The last click only drops the block and draws no hit at 12:7.
         t.Mode(t.form->tselb);
         t.DragCells(1, 1, 2, 2);
         t.Mode(t.form->tmoveb);
         t.DragCells(1, 1, 4, 3);
         // A press on an empty cell drops the block.
         t.ClickCell(12, 7);
       },
       {"4:3 128/10", "5:4 129/20", "9:0 128/90"},
       {}},
      {"Shift-click puts one cell back",
       {{1, 1, 0, 10}, {2, 2, 1, 20}},
       [](DrumsEditorX11Test& t) {
         t.Mode(t.form->tselb);
         t.DragCells(1, 1, 2, 2);
         t.Mode(t.form->tmoveb);
         t.Hold("shift", true);
         t.ClickCell(2, 2);
         t.Hold("shift", false);
       },
       {"2:2 129/20"},
       {"1:1 128/10"}},
      {"Ctrl+C copies the whole pattern, Ctrl+V floats it",
       {{0, 0, 0, 1}, {7, 4, 3, 77}, {31, 7, 0, 255}},
       [](DrumsEditorX11Test& t) {
         // With no selection the copy takes all 32 lines. The view is scrolled by 8 before
         // pasting, and the floating hits still have their old lines, so the paste must not depend
         // on the scroll position. The hit at 31:7 with volume 255 tests the last cell and the
         // largest volume.
         t.Xdo({QStringLiteral("key"), QStringLiteral("ctrl+c")});
         t.form->offset->setValue(8);
         t.Xdo({QStringLiteral("key"), QStringLiteral("ctrl+v")});
       },
       {"0:0 128/1", "7:4 131/77", "31:7 128/255"},
       {"0:0 128/1", "7:4 131/77", "31:7 128/255"}},
      {"Delete clears the floating hits",
       {{1, 1, 0, 10}, {2, 2, 1, 20}},
       [](DrumsEditorX11Test& t) {
         // A drag that ends where it began selects just that one cell.
         t.Mode(t.form->tselb);
         t.DragCells(1, 1, 1, 1);
         t.Xdo({QStringLiteral("key"), QStringLiteral("Delete")});
       },
       {"2:2 129/20"},
       {}},
      {"the row boundary at y 210 edits nothing",
       {{3, 7, 0, 30}},
       [](DrumsEditorX11Test& t) {
         // Row 7 ends at y 209, so 210 is the first pixel below it. If it counted as row 7, the
         // pen would turn the hit into 129/128 and the right button would clear it.
         for (QAction* mode : {t.form->tpenb, t.form->tmoveb}) {
           t.Mode(mode);
           t.MoveTo(t.CellPoint(3, 7).x(), 210);
           t.Xdo({QStringLiteral("click"), QStringLiteral("1")});
           t.Xdo({QStringLiteral("click"), QStringLiteral("3")});
         }
       },
       {"3:7 128/30"},
       {}},
  };
  // All cases share one form, so scroll position, tool, floating block and volume are put back
  // each time. The cells are emptied after those steps, so anything the steps wrote into the
  // pattern is gone before the case's own hits go in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->offset->setValue(0);
    form->tpenb->trigger();
    ClearFloatingSelection(form->Block);
    form->volt->setValue(128);
    form->cdpatttChange();
    Cells() = DrumCells{};
    for (const DrumHit& h : c.before) Put({h});
    // Put writes straight into the pattern memory without telling the form, so the grid has to be
    // drawn again by hand.
    form->DrawGrid();
    Activate(form);
    c.gesture(*this);
    EXPECT_EQ(DrumHits(Cells()), c.pattern);
    EXPECT_EQ(FloatingDrumHits(form->Block, form->Length()), c.floating);
    EXPECT_EQ(form->DrumVolume, c.volume);
    EXPECT_FALSE(form->DrumButtonDown);
  }
}

TEST_F(DrumsEditorX11Test, FocusRectangleCoversTheSelectedRows) {
  for (bool zoom : {false, true}) {
    SCOPED_TRACE(zoom ? "zoomed" : "lines");
    form->tzoomb->setChecked(zoom);
    form->tselb->trigger();
    // Zoomed, a line shows its 4 ticks at 20 pixels each.
    const int cw = zoom ? 80 : 20;
    ASSERT_EQ(form->DrumCellWidth, cw);
    const QPoint a = CellPoint(1, 2), b = CellPoint(2, 4);
    MoveTo(a.x(), a.y());
    Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    // The button stays down during the checks, because the rectangle exists only while the drag
    // lasts and is empty after the release.
    MoveTo(b.x(), b.y());
    // Rows 2-4: y 90 to 149; lines 1-2.
    EXPECT_EQ(form->FocusRect, QRect(147 + cw, 90, 2 * cw, 60));
    // The rectangle inverts the pixels under it, so red r turns into 255 - r. The probes sit on
    // both sides of each edge: 90 and 149 are the first and last rows inside, 89 and 150 the
    // nearest outside.
    EXPECT_EQ(qRed(form->Picture.pixel(147 + cw + 5, 90)), 255 - qRed(SchemeBackground()));
    EXPECT_EQ(qRed(form->Picture.pixel(147 + cw + 5, 89)), qRed(SchemeBackground())) << "row 1 is outside";
    EXPECT_EQ(qRed(form->Picture.pixel(147 + cw + 5, 149)), 255 - qRed(SchemeBackground()));
    EXPECT_EQ(qRed(form->Picture.pixel(147 + cw + 5, 150)), qRed(SchemeBackground())) << "row 5 is outside";
    if (!zoom) test::SaveScreenshot(form->grab().toImage(), QStringLiteral("drums_editor_select_rectangle"));
    Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(form->FocusRect.isEmpty());
  }
}

TEST_F(DrumsEditorX11Test, TypedGrooveTickMovesTheNextPenHit) {
  form->tgrooveb->setChecked(true);
  ASSERT_TRUE(groove->isVisible());
  groove->move(620, 20);
  ASSERT_TRUE(test::ProcessUntil([&] { return groove->windowHandle() && groove->windowHandle()->isExposed(); }));
  EXPECT_EQ(groove->Client()->height(), 108);
  // With 4 lines per beat only the fields 0 to 3 have a position to stand for.
  EXPECT_TRUE(groove->Ticks[3]->isVisible());
  EXPECT_FALSE(groove->Ticks[4]->isVisible());
  test::SaveScreenshot(groove->grab().toImage(), QStringLiteral("drums_groove_4_lines_per_beat"));
  Activate(groove);
  // Position 1 of the beat gets tick 3, typed.
  const QPoint edit = groove->Ticks[1]->mapToGlobal(QPoint(16, 10));
  Xdo({QStringLiteral("mousemove"), QString::number(edit.x()), QString::number(edit.y())});
  Xdo({QStringLiteral("click"), QStringLiteral("1")});
  // Selecting the text makes the typed digit replace the old 2; otherwise it would be inserted
  // beside it.
  groove->Ticks[1]->selectAll();
  Xdo({QStringLiteral("type"), QStringLiteral("3")});
  Xdo({QStringLiteral("key"), QStringLiteral("Return")});
  EXPECT_EQ(GrooveTable[1], 3);
  Activate(form);
  ClickCell(5, 0);
  EXPECT_EQ(Cells()[5].Cells[0].Hit, 0x83) << "line 5 is position 1 of its beat";
  // With the zoom the hit goes to the tick under the mouse.
  form->tzoomb->setChecked(true);
  ClickCell(2, 1, "1", 1);
  EXPECT_EQ(Cells()[2].Cells[1].Hit, 0x81) << "tick 1, not the groove's 0";
}

TEST_F(DrumsEditorX11Test, Pictures) {
  // Volumes 31 to 255 give inner marks 0-7; on row 1 the hit at tick 5 (of 4 ticks per line) has none.
  for (int v = 0; v < 8; ++v) Put({{2 * v, 0, 0, v * 32 + 31}});
  Put({{1, 1, 5, 255}, {3, 1, 3, 255}, {9, 4, 0, 100}, {10, 5, 1, 160}, {11, 4, 2, 220}});
  form->DrawGrid();
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("drums_editor_floating_volumes"));
  // A floating block in its colour, moved one line on.
  form->tselb->trigger();
  DragCells(9, 4, 11, 5);
  form->tmoveb->trigger();
  DragCells(9, 4, 10, 4);
  EXPECT_EQ(FloatingDrumHits(form->Block, form->Length()), (Lines{"10:4 128/100", "11:5 129/160", "12:4 130/220"}));
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("drums_editor_floating_block"));
  form->tzoomb->setChecked(true);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("drums_editor_tick_zoom"));
  form->tzoomb->setChecked(false);
  // The play marker at two lines, as the display step draws it while the drums play.
  for (int line : {4, 13}) {
    // No player runs here: the line is set by hand, and DrawPlayPosition reads it from the global.
    PlayDrumRow = static_cast<std::uint16_t>(line);
    form->DrawPlayPosition();
    test::ProcessUntil([] { return false; }, 30);
    const int x = 146 + line * 20 + 8;
    EXPECT_EQ(form->Picture.pixel(x, 36), form->palette().color(QPalette::ButtonText).rgb()) << line;
    test::SaveScreenshot(form->grab().toImage(), QStringLiteral("drums_editor_play_marker_%1").arg(line));
  }
  // The line is a global and would otherwise stay at 13 for later tests.
  PlayDrumRow = 0;
  // Docked into a panel standing for the main window's drums panel.
  QWidget panel;
  panel.resize(900, 250);
  panel.show();
  form->Links.DockPanel = [&] { return &panel; };
  // Values unlike the docked size, so the end of the test can tell whether docking wrote over
  // them.
  form->Layout = {30, 40, 600, 240};
  int kept = 0;
  form->Links.BoundsKept = [&](const auto&) { ++kept; };
  form->SetDocked(true);
  ASSERT_TRUE(test::ProcessUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
  test::ProcessUntil([] { return false; }, 100);
  EXPECT_EQ(form->geometry(), panel.rect());
  EXPECT_GT(form->DrumVisibleLines, 19);
  test::SaveScreenshot(panel.grab().toImage(), QStringLiteral("drums_editor_docked"));
  // Docked, the window has no size limits and keeps no bounds of its own.
  panel.resize(300, 120);
  test::ProcessUntil([] { return false; }, 50);
  EXPECT_EQ(form->size(), QSize(300, 120));
  EXPECT_EQ(kept, 0);
  // The panel is a local variable, and Qt deletes a widget's children with it. The form has to
  // leave the panel before the test ends, because TearDown deletes the form itself.
  form->SetDocked(false);
  EXPECT_TRUE(form->isWindow());
  EXPECT_EQ(form->Layout.Left, 30);
  EXPECT_EQ(form->Layout.Width, 600);
}

// The 16-bit samples of a WAV file's data chunk.
std::vector<std::int16_t> WavSamples(const std::filesystem::path& file) {
  // Walks the chunks after the 12 byte RIFF header; each has a 4 byte name, a 4 byte size and its
  // body. A file that cannot be read, or one without a data chunk, gives an empty result.
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> b{std::istreambuf_iterator<char>(in), {}};
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, b.data() + at + 4, 4);
    if (std::memcmp(b.data() + at, "data", 4) == 0) {
      // The size in the header is cut to the bytes really present, so a file that ends early
      // cannot make the copy read past the buffer.
      std::vector<std::int16_t> out(std::min<std::size_t>(size, b.size() - at - 8) / 2);
      std::memcpy(out.data(), b.data() + at + 8, out.size() * 2);
      return out;
    }
    // Chunks start at even offsets, so an odd body has one padding byte: size 5 moves on by 8 + 5
    // + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

TEST_F(DrumsEditorX11Test, DrawnHitsSoundAtTheirTicksWithTheirVolumes) {
  namespace fs = std::filesystem;
  InitModuleData();
  ResetModule(kResetAll);
  SetTrackCount(1);
  SongLength = 1;
  OrderList[0] = 0;
  DrumOrderList[0] = 0;
  if (PatternData[0] == nullptr) PatternData[0] = PatternBuffer::Allocate(kPatternBytes).Release();
  PatternRows[0] = 16;
  DrumsOn = true;
  TicksPerLine = 4;
  LinesPerBeat = 4;
  Tempo = 125.0F;  // 2646000 / 4 / 4 / 125 = 1323 samples per tick at 44100 Hz
  ModuleSamplesPerTick = 1323.0;
  GrooveTable = {};
  GrooveTable[1] = 2;
  // The drum sample: silence before its first frame, then 400 frames at a constant level.
  TSampleHeader& h = Samples[1];
  h = TSampleHeader{400, 44100, 1, 1, 0, 0, 0, 0, 128 * 256, 0, 49, 0, 400, 1};
  SampleData[1] = SampleBlock::Allocate(h.Length).Release();
  // A constant level makes the peak of each hit depend on its volume alone.
  std::memset(SampleData[1], 100, h.Length);
  SampleNames[1] = "block";
  // Every row plays the same sample, so hits on different rows can be compared by level.
  DrumSampleMap = {1, 1, 1, 1, 1, 1, 1, 1};
  TrackAudible.fill(true);
  // The pattern length was changed behind the form's back; this makes the form take up the 16
  // lines that the next check expects.
  form->cdpattt->setValue(0);
  form->cdpatttChange();
  ASSERT_EQ(form->Length(), 16);

  // Line 1 (groove tick 2) at volume 128, line 6 (tick 0) at 255, and line 3 at tick 3 with the zoom.
  ClickCell(1, 0);
  form->volt->setValue(255);
  ClickCell(6, 1);
  form->tzoomb->setChecked(true);
  form->volt->setValue(64);
  ClickCell(3, 2, "1", 3);
  ASSERT_EQ(DrumHits(Cells()), (Lines{"1:0 130/128", "3:2 131/64", "6:1 128/255"}));

  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("sorv_drums_render_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path module = folder / "drums.vq2", wav = folder / "drums.wav";
  ASSERT_TRUE(SaveVQ2Module(module));
  // Rendering happens in another process, which knows the drawn hits only from the saved module,
  // so this covers saving and loading too.
  ASSERT_TRUE(RunProgram(QStringLiteral(SORV_MODTOOL),
                         {QStringLiteral("render"), QString::fromStdString(module.string()),
                          QString::fromStdString(wav.string()), QStringLiteral("--rate"), QStringLiteral("44100")}));
  const std::vector<std::int16_t> samples = WavSamples(wav);
  fs::remove_all(folder);
  // Two samples make a stereo frame, so this asks for 40000 frames, enough to hold the last hit at
  // frame 31752.
  ASSERT_GT(samples.size(), 2u * 40000);
  // Frames where a hit starts (the left channel leaves silence) and the level it reaches.
  struct Onset {
    std::size_t frame;
    int level;
  };
  std::vector<Onset> onsets;
  for (std::size_t f = 0; f < samples.size() / 2; ++f) {
    const int v = std::abs(int{samples[2 * f]});
    if (v == 0) continue;
    // A sounding frame more than 1000 frames after the last onset starts a new hit. That is longer
    // than the 400 frame sample and far shorter than the 9 ticks, or 11907 frames, between two
    // hits.
    if (onsets.empty() || f > onsets.back().frame + 1000) onsets.push_back({f, v});
    onsets.back().level = std::max(onsets.back().level, v);
  }
  ASSERT_EQ(onsets.size(), 3u);
  // Ticks 6, 15 and 24 of the song, so frames 7938, 19845 and 31752.
  const std::size_t expected[] = {(1 * 4 + 2) * 1323, (3 * 4 + 3) * 1323, (6 * 4 + 0) * 1323};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(double(onsets[i].frame), double(expected[i]), 2.0) << "hit " << i;
  // Levels follow the hits' volumes 128, 64 and 255.
  EXPECT_NEAR(double(onsets[1].level) / onsets[0].level, 64.0 / 128.0, 0.03);
  EXPECT_NEAR(double(onsets[2].level) / onsets[0].level, 255.0 / 128.0, 0.05);

  // Played by the player tick by tick, the marker follows the player's drum line.
  form->tzoomb->setChecked(false);
  PlayState = kPlaySong;
  ResetPlayerPosition(0, 0, 0);
  std::vector<int> marked, played;
  int seen = -1;
  for (int tick = 0; tick < 4 * 12; ++tick) {
    PlayerTick();
    if (PlayDrumRow == seen) continue;
    seen = PlayDrumRow;
    played.push_back(seen);
    form->DrawPlayPosition();
    // Every visible line is probed, so a marker left behind at an old line would add an entry and
    // make the two lists differ.
    for (int line = 0; line < form->DrumVisibleLines; ++line)
      if (form->Picture.pixel(146 + line * 20 + 8, 36) == form->palette().color(QPalette::ButtonText).rgb())
        marked.push_back(line);
    if (seen == 5) test::SaveScreenshot(form->grab().toImage(), QStringLiteral("drums_editor_playing_line_5"));
  }
  PlayState = kPlayStopped;
  // One marker each time, at the line being played, line after line.
  EXPECT_EQ(marked, played);
  ASSERT_GE(played.size(), 12u);
  for (std::size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i], static_cast<int>(i));
  FreeSongBuffers();
}

}  // namespace
}  // namespace sorv::testing
