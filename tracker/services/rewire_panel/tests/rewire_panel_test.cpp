// The ReWire panel: its scope's colours, brightness and fading schedule, what the scope draws from the master
// ring, the forms it hides and gives back, dragging, and its module menus from a real database file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/services/rewire_panel/rewire_panel.h"
#include "tracker/services/windows/intro_window.h"
#include "tracker/services/windows/service_shell.h"
#include "tracker/shell/file_commands/file_commands.h"
#include "tracker/shell/file_commands/module_library.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// A ring of `frames` stereo frames, each frame's left and right value `value`.
std::vector<std::int32_t> Ring(int frames, std::int32_t value) {
  // Left and right are interleaved, so a frame takes two entries and the sum the scope sees is
  // twice `value`.
  return std::vector<std::int32_t>(static_cast<std::size_t>(2 * frames), value);
}

// The rows of column x that are lit, top first.
std::vector<int> LitRows(const ReWireScope& scope, int x) {
  std::vector<int> rows;
  // Any index other than the background counts as lit, so pixels that are partly faded are
  // included.
  for (int y = 0; y < ReWireScope::kHeight; ++y)
    if (scope.At(x, y) != 0) rows.push_back(y);
  return rows;
}

TEST(ReWireScopeTables, PaletteAndColumnBrightness) {
  const auto palette = ReWireScopePalette();
  struct Case {
    int index;
    QRgb colour;
  };
  // x = (k / 15)^3: k = 1 rounds to the brush, 7 gives 0.1016..., 14 gives 0.813...
  for (const Case& c : {Case{0, qRgb(64, 72, 96)}, Case{1, qRgb(64, 72, 96)}, Case{7, qRgb(80, 87, 99)},
                        Case{14, qRgb(194, 196, 122)}, Case{15, qRgb(224, 224, 128)}})
    EXPECT_EQ(palette[static_cast<std::size_t>(c.index)], c.colour) << c.index;

  const auto b = ReWireColumnBrightness();
  const std::vector<int> edge = {1, 2, 4, 6, 8, 9, 10, 10, 11, 11, 12, 12, 12, 12,
                                 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14};
  for (std::size_t i = 0; i < edge.size(); ++i) {
    EXPECT_EQ(b[i], edge[i]) << i;
    EXPECT_EQ(b[255 - i], edge[i]) << 255 - i;
  }
  int middle = 0;
  // The two 28-entry edges leave 256 - 56 = 200 columns, and each of them must have the full
  // brightness of 15.
  for (std::size_t i = edge.size(); i < 256 - edge.size(); ++i) middle += b[i] == 15;
  EXPECT_EQ(middle, 200);
}

TEST(ReWireScopeTables, TheFadeRunsEverMoreRarely) {
  struct Case {
    int counter;
    bool fades;
  };
  // The cases sit on both sides of each change of rate: 255 to 257 for every second tick, 263 and
  // 264 for every fourth, 271 and 272 for every eighth. The value -256 is the one the counter
  // wraps to.
  for (const Case& c : {Case{-256, true}, Case{0, true}, Case{255, true}, Case{256, true}, Case{257, false},
                        Case{262, true}, Case{263, false}, Case{264, true}, Case{266, false}, Case{268, true},
                        Case{271, false}, Case{272, true}, Case{276, false}, Case{280, true}, Case{1000, true},
                        Case{1001, false}})
    EXPECT_EQ(ReWireScopeFades(c.counter), c.fades) << c.counter;
}

TEST(ReWireScope, ASilentOutputDrawsTheMiddleRowInTheColumnsBrightness) {
  ReWireScope scope;
  const auto ring = Ring(2048, 0);
  // Position minus block is 0, so reading starts at frame 0. Both frames of a column fall on the
  // same pixel, which is why one lit row is expected.
  scope.Tick(ring, 2048, 256, 256, true);
  const auto brightness = ReWireColumnBrightness();
  for (int x = 0; x < ReWireScope::kWidth; ++x) {
    // Row 16 counted from the bottom.
    EXPECT_EQ(LitRows(scope, x), std::vector<int>{15}) << x;
    EXPECT_EQ(scope.At(x, 15), brightness[static_cast<std::size_t>(x)]);
  }
}

TEST(ReWireScope, WhatItReadsAndWhatItLeavesOut) {
  // Left + right of 2^22 each: (2^23 >> 20) + 16 = row 24, that is line 7 from the top.
  {
    ReWireScope scope;
    scope.Tick(Ring(1024, 1 << 22), 1024, 256, 256, true);
    EXPECT_EQ(LitRows(scope, 100), std::vector<int>{7});
  }
  // Sums beyond the 32 rows, above and below, draw nothing.
  for (std::int32_t v : {1 << 25, -(1 << 25)}) {
    // The two channels add up to 2^26 or -2^26, which gives rows 64 + 16 = 80 and -64 + 16 = -48,
    // both outside 0 to 31.
    ReWireScope scope;
    scope.Tick(Ring(1024, v), 1024, 256, 256, true);
    for (int x = 0; x < ReWireScope::kWidth; ++x) EXPECT_TRUE(LitRows(scope, x).empty()) << v;
  }
  // The frames read start one block before the output position, moved back to stay inside the ring: the last
  // 512 frames of a 1024-frame ring, whose second half is loud.
  {
    std::vector<std::int32_t> ring = Ring(1024, 0);
    for (int f = 512; f < 1024; ++f) ring[static_cast<std::size_t>(2 * f)] = 1 << 22;
    ReWireScope scope;
    scope.Tick(ring, 1024, 1000, 100, true);
    EXPECT_EQ(LitRows(scope, 0), std::vector<int>{11});
    EXPECT_EQ(LitRows(scope, 255), std::vector<int>{11});
  }
  // A ring shorter than the frames read: only the columns it fills are drawn.
  {
    ReWireScope scope;
    const auto ring = Ring(100, 0);
    // The limit for the start is 100 - 512, which is negative, so it is held at 0. Columns 0 to 49
    // use frames 0 to 99, and column 50 would need frame 100, where the drawing stops.
    scope.Tick(ring, 100, 50, 50, true);
    EXPECT_EQ(LitRows(scope, 49), std::vector<int>{15});
    EXPECT_TRUE(LitRows(scope, 50).empty());
  }
  // No ring at all.
  {
    ReWireScope scope;
    // With no frames, Tick has to return before it takes a remainder by the frame count, which
    // would be a division by zero.
    scope.Tick({}, 0, 0, 0, true);
    EXPECT_TRUE(LitRows(scope, 0).empty());
  }
}

TEST(ReWireScope, WithoutAnOutputItOnlyFadesAndTheCounterRunsOn) {
  ReWireScope scope;
  const auto ring = Ring(2048, 0);
  scope.Tick(ring, 2048, 256, 256, true);
  ASSERT_EQ(scope.At(100, 15), 15);
  // The drawing tick took counter value 0; these five take 1 to 5, each of which fades, so 15
  // falls to 10 and the counter stands at 6.
  for (int i = 0; i < 5; ++i) scope.Tick(ring, 2048, 256, 256, false);
  EXPECT_EQ(scope.At(100, 15), 10);
  EXPECT_EQ(LitRows(scope, 100), std::vector<int>{15});
  EXPECT_EQ(scope.Counter(), 6);
  // Past 543 with no output the counter is never wound back, and the fading slows to every 8th tick.
  scope.SetCounter(600);
  // These ticks take values 600 to 607, of which only 600 is a multiple of 8, so the pixel loses a
  // single step, from 10 to 9.
  for (int i = 0; i < 8; ++i) scope.Tick(ring, 2048, 256, 256, false);
  EXPECT_EQ(scope.Counter(), 608);
  EXPECT_EQ(scope.At(100, 15), 9);
}

TEST(ReWireScope, WithAnOutputTheCounterCyclesAndPausesTheDrawing) {
  ReWireScope scope;
  const auto ring = Ring(2048, 0);
  // From 511 the counter reaches 512: nothing is drawn until it wraps from 544 to -256.
  scope.SetCounter(511);
  scope.Tick(ring, 2048, 256, 256, true);
  EXPECT_TRUE(LitRows(scope, 100).empty());
  // The tick before left the counter at 512, so 31 more bring it to 543, the last value of the
  // pause.
  for (int i = 0; i < 31; ++i) scope.Tick(ring, 2048, 256, 256, true);
  EXPECT_EQ(scope.Counter(), 543);
  EXPECT_TRUE(LitRows(scope, 100).empty());
  // This tick raises the counter to 544, wraps it to -256 and draws in the same call, since the
  // wrap comes before the test for the pause.
  scope.Tick(ring, 2048, 256, 256, true);
  EXPECT_EQ(scope.Counter(), -256);
  EXPECT_EQ(LitRows(scope, 100), std::vector<int>{15});
}

// Gives the panel its main window through the same interface the program uses. The pointer is not
// owned; the fixture sets it to a window it keeps itself.
struct FakeServices : ServiceShell {
  QWidget* main = nullptr;
  QWidget* MainWindow() override { return main; }
};

// The module database of a real file, queried with the statement and its bound values as given.
class SqliteLibrary : public ModuleLibrary {
 public:
  explicit SqliteLibrary(const std::string& file) { sqlite3_open(file.c_str(), &db_); }
  ~SqliteLibrary() override { sqlite3_close(db_); }
  std::unique_ptr<ModuleQuery> Query(std::string_view sql, const std::vector<LibraryValue>& values,
                                     bool) override {
    // Holds copies of the result rows, so reading them with Next needs neither the statement nor
    // the database any more.
    struct Rows : ModuleQuery {
      std::vector<std::vector<std::string>> left;
      bool Next(std::vector<std::string>& row) override {
        if (left.empty()) return false;
        row = left.front();
        left.erase(left.begin());
        return true;
      }
    };
    sqlite3_stmt* statement = nullptr;
    // The text is copied into a std::string because a string_view need not end in a zero, which
    // the length -1 relies on. A statement that fails to compile gives null, which the panel shows
    // as an empty menu.
    if (sqlite3_prepare_v2(db_, std::string(sql).c_str(), -1, &statement, nullptr) != SQLITE_OK) return nullptr;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // SQLite numbers bound parameters from 1, while the values are indexed from 0.
      const int at = static_cast<int>(i) + 1;
      if (const auto* n = std::get_if<std::int64_t>(&values[i])) sqlite3_bind_int64(statement, at, *n);
      else sqlite3_bind_text(statement, at, std::get<std::string>(values[i]).c_str(), -1, SQLITE_TRANSIENT);
    }
    auto rows = std::make_unique<Rows>();
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        // SQL NULL comes back as a null pointer, from which a std::string must not be built, so it
        // becomes an empty text. The copy is made before the next step, which makes the pointer
        // invalid.
        const auto* text = sqlite3_column_text(statement, c);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows->left.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class ReWirePanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::OffscreenApp();
    // Locks that already exist in this process are kept instead of being created a second time.
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
    InitSampleFormats();
  }
  void SetUp() override {
    ResetSettingsToDefaults();
    // The English texts are chosen before the forms are created; the menu test expects the English
    // captions.
    SetFormsEnglish(true);
    Language = kLanguageEnglish;
    window_.reset(CreateForm<TVQ2Form>());
    // The panel copies this title when it is activated, so it needs a known value for the
    // comparison.
    window_->setWindowTitle(QStringLiteral("Sorvinaxel 2 - [song.vq2]"));
    services_.main = window_.get();
    // Must be in place before a test shows the panel, because Activate asks the services for the
    // main window.
    InstallServiceShell(&services_);
    InstallFileCommands(*window_);
    panel_.reset(CreateForm<TReWirePanel>());
  }
  void TearDown() override {
    // The panel goes first, while the window and services it uses still exist. The database
    // pointer is cleared because the menu test registers a local object, and the services are
    // withdrawn before the window they point to is destroyed.
    panel_.reset();
    SetModuleDatabase(nullptr);
    InstallServiceShell(nullptr);
    window_.reset();
    ResetModule(kResetAll);
  }
  void Mouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    // Derived from the global point at the time of sending, since the target moves with the panel
    // during a drag. The panel itself works with the global position.
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent e(type, local, local, QPointF(global), type == QEvent::MouseButtonRelease ? Qt::LeftButton
                                                                                      : (buttons ? Qt::LeftButton : Qt::NoButton),
                  buttons, Qt::NoModifier);
    // Delivered directly, not queued, so a test can check the panel's position right after the
    // call.
    QApplication::sendEvent(target, &e);
  }

  FakeServices services_;
  std::unique_ptr<TVQ2Form> window_;
  std::unique_ptr<TReWirePanel> panel_;
};

TEST_F(ReWirePanelTest, ItHidesTheVisibleFormsButTheIntroAndADoubleClickGivesExactlyThoseBack) {
  // One form is shown before the panel and the other is not, so the test can tell giving back the
  // recorded forms from showing every form.
  Form shown_tool, hidden_tool;
  TIntro* intro = CreateForm<TIntro>();
  window_->show();
  shown_tool.show();
  intro->show();
  panel_->show();
  // Hiding follows from the showing or activation of the panel, so events are processed until it
  // has taken effect.
  ASSERT_TRUE(test::ProcessUntil([&] { return !window_->isVisible(); }));
  EXPECT_FALSE(shown_tool.isVisible());
  EXPECT_TRUE(intro->isVisible());
  EXPECT_EQ(panel_->windowTitle(), window_->windowTitle());
  EXPECT_EQ(panel_->size(), QSize(352, 88));
  test::SaveScreenshot(panel_->grab().toImage(), QStringLiteral("rewire_panel"));

  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Sent to the scope label, so it reaches bopenClick through the event filter, as a real double
  // click on the picture would.
  QApplication::sendEvent(panel_->aeqp, &dbl);
  EXPECT_FALSE(panel_->isVisible());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(shown_tool.isVisible());
  EXPECT_FALSE(hidden_tool.isVisible());
  delete intro;

  // Shown again with only the main window hidden already: the double click still shows the main window.
  window_->hide();
  shown_tool.hide();
  panel_->show();
  test::ProcessUntil([] { return false; }, 50);
  // The main window and both tool forms are hidden by now and the intro is deleted, so there is
  // nothing to record. The main window can then come back only through the services.
  EXPECT_TRUE(panel_->HiddenForms().empty());
  panel_->bopenClick();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(shown_tool.isVisible());
}

TEST_F(ReWirePanelTest, ThePanelFollowsTheCursorOnlyOnceItHasMovedMoreThanThreePixels) {
  panel_->show();
  panel_->move(200, 150);
  test::ProcessUntil([&] { return panel_->pos() == QPoint(200, 150); }, 200);
  // Read back, not assumed, so the expectations hold wherever the panel was placed. They do need
  // it to stay more than 10 pixels from the screen edges, or the snap would change the offsets.
  const QPoint start = panel_->pos();
  const QPoint press = panel_->panel->mapToGlobal(QPoint(20, 20));
  Mouse(panel_->panel, QEvent::MouseButtonPress, press, Qt::LeftButton);
  // Exactly three pixels on both axes is still within the threshold, and the sign does not matter.
  Mouse(panel_->panel, QEvent::MouseMove, press + QPoint(3, -3), Qt::LeftButton);
  EXPECT_EQ(panel_->pos(), start);
  // One axis beyond three pixels is enough. The panel then jumps by the whole offset, without the
  // threshold being taken off.
  Mouse(panel_->panel, QEvent::MouseMove, press + QPoint(4, 3), Qt::LeftButton);
  EXPECT_EQ(panel_->pos(), start + QPoint(4, 3));
  Mouse(panel_->panel, QEvent::MouseMove, press + QPoint(2, 1), Qt::LeftButton);
  EXPECT_EQ(panel_->pos(), start + QPoint(2, 1)) << "once moving, it follows every step";
  Mouse(panel_->panel, QEvent::MouseButtonRelease, press + QPoint(2, 1), Qt::NoButton);
  // Both the cleared drag state and the missing left button keep this move from being followed.
  Mouse(panel_->panel, QEvent::MouseMove, press + QPoint(40, 40), Qt::NoButton);
  EXPECT_EQ(panel_->pos(), start + QPoint(2, 1)) << "released";
  // A press and release in place does not move it.
  Mouse(panel_->aeqp, QEvent::MouseButtonPress, press, Qt::LeftButton);
  Mouse(panel_->aeqp, QEvent::MouseButtonRelease, press, Qt::NoButton);
  EXPECT_EQ(panel_->pos(), start + QPoint(2, 1));
}

TEST_F(ReWirePanelTest, TheModuleMenusComeFromTheDatabaseAndAnItemLoadsItsModule) {
  // The database is built with the sqlite3 command, not with the linked library, so the test needs
  // that program on the path.
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 is not installed";
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // The title goes into the saved file and the module is then reset, so finding it again at the
  // end shows that the menu item loaded this file.
  ModuleTitle = "Kept in the library";
  ASSERT_TRUE(SaveVQ2Module(folder + "/kept.vq2"));
  ResetModule(kResetAll);
  const std::string db = folder + "/VQ2.db";
  // Use counts and dates give different orders: by use it is 2, 4, 1 and by date 1, 4, 2. Module 3
  // has the newest date but no use, and it is expected in neither menu.
  const std::string script =
      "CREATE TABLE modules (id INTEGER PRIMARY KEY, filename TEXT, usecount INTEGER, lastmodified INTEGER);"
      "INSERT INTO modules VALUES (1, '/music/once.xm', 1, 500);"
      "INSERT INTO modules VALUES (2, '" + folder + "/kept.vq2', 9, 100);"
      "INSERT INTO modules VALUES (3, '/music/never.it', 0, 900);"
      "INSERT INTO modules VALUES (4, '/music/sub/often.mod', 5, 300);";
  ASSERT_EQ(std::system(("sqlite3 '" + db + "' \"" + script + "\"").c_str()), 0);
  SqliteLibrary library(db);
  SetModuleDatabase(&library);
  // Bound as the limit of both queries, so two of the three used modules appear in each menu.
  LastFilesCount = 2;

  panel_->ploadPopup();
  auto captions = [](QMenu* menu) {
    std::vector<std::pair<QString, qlonglong>> out;
    // The caption is the file name without its folder, and the data is the module's id, so both
    // halves of an item are checked together.
    for (QAction* a : menu->actions()) out.push_back({a->text(), a->data().toLongLong()});
    return out;
  };
  using Items = std::vector<std::pair<QString, qlonglong>>;
  EXPECT_EQ(captions(panel_->mfavourites), (Items{{"kept.vq2", 2}, {"often.mod", 4}}));
  EXPECT_EQ(captions(panel_->mrecents), (Items{{"once.xm", 1}, {"often.mod", 4}}));
  EXPECT_EQ(panel_->mopen->text(), "&Open...");
  EXPECT_EQ(panel_->mfavourites->title(), "Favourite modules");

  // Rebuilt at each pop-up: a larger count shows more.
  LastFilesCount = 5;
  panel_->ploadPopup();
  // The count allows five, but only three modules have been used, so module 3 stays out even when
  // there is room.
  EXPECT_EQ(captions(panel_->mfavourites).size(), 3u);

  // The first favourite is module 2, the saved file. Triggering it calls the connected handler at
  // once, which passes id 2 to the file commands installed in SetUp.
  panel_->mfavourites->actions().at(0)->trigger();
  EXPECT_EQ(ModuleTitle.View(), "Kept in the library");
}

}  // namespace
}  // namespace sorv
