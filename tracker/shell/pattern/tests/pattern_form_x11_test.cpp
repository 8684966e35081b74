// The floating pattern window on the test display in both modes: what the X server shows of the window
// (read back with ImageMagick's `import`) is the picture the window paints, notes, the note-off, "???", the
// block and the cursor row included.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/shell/pattern/pattern_form.h"
#include "tracker/shell/pattern/tests/test_pattern.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

// Shows the pattern window on a real X display, captures it with an external program and compares
// that capture with the window's own grab. Each run takes a bool that selects FT2 or module mode,
// and SetUp skips the test when the display or the capture tool is missing. Cells, cursor and mode
// are set before the form is created; the window must then be exposed and painted before the
// capture starts.
class PatternWindowX11 : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    // The shell returns 0 only if it finds the command; GTEST_SKIP also leaves SetUp at once.
    if (std::system("command -v import >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs ImageMagick";
    pattern_test::UseTestPattern(buffer_, GetParam());
    EditMode = EditActive = true;
    FollowPlay = false;
    for (int i = 0; i < 16; ++i) SetDisplaySwitch(i, false);
    SetDisplaySwitch(1, true);
    SetPatternDocked(false);
    EditorCommands().clear();
    BindPatternCommands();
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too; form_ is then still null, and deleting null does
    // nothing.
    delete form_;
    PatternData.fill(nullptr);
    FT2Mode = false;
  }
  std::vector<std::uint8_t> buffer_;
  TPatternForm* form_ = nullptr;
};

TEST_P(PatternWindowX11, TheDisplayShowsWhatTheWindowPaints) {
  const bool ft2 = GetParam();
  for (int r = 0; r < 64; r += 3) {
    std::uint8_t* cell = pattern_test::Cell(r, r % 8);
    cell[0] = static_cast<std::uint8_t>(1 + r);
    cell[1] = 1;
    cell[2] = static_cast<std::uint8_t>(0x10 + r);
  }
  pattern_test::Cell(17, 1)[0] = kNoteOff;
  pattern_test::Cell(18, 1)[0] = 200;
  CursorRow = 16;
  CursorTrack = 2;
  form_ = CreateForm<TPatternForm>();
  form_->resize(900, 400);
  form_->move(0, 0);
  form_->show();
  // The native handle may not exist yet, so it is tested before isExposed is called on it.
  ASSERT_TRUE(test::ProcessUntil([&] { return form_->windowHandle() && form_->windowHandle()->isExposed(); }));
  PatternDisplay->StartSelection(5, 4);
  PatternDisplay->ExtendSelection(5, 4, 6, 12);
  form_->FormResize();
  form_->update();
  // Gives the repaint time to reach the X server, since the capture reads the screen and not the
  // widget.
  QTest::qWait(300);
  // Each mode has its own file name, so the second run does not overwrite the first picture.
  const QString name = ft2 ? QStringLiteral("pattern_window_x11_ft2") : QStringLiteral("pattern_window_x11_module");
  const QString path = QStringLiteral(SORV_SCREENSHOT_DIR) + QStringLiteral("/") + name + QStringLiteral(".png");
  QProcess import;
  import.start(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(form_->winId()), path});
  ASSERT_TRUE(import.waitForFinished(20000));
  ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
  const QImage shown = QImage(path).convertToFormat(QImage::Format_RGB32);
  const QImage painted = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The loops below index both images with one pair of coordinates, so the sizes must match first.
  ASSERT_EQ(shown.size(), painted.size());
  // The whole client, pixel for pixel (the display has 24-bit colour and no window manager).
  long differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != painted.pixel(x, y)) ++differing;
  // Less than one percent may differ: under 3600 pixels for a 900 by 400 window.
  EXPECT_LT(differing, shown.width() * shown.height() / 100) << differing << " pixels differ";
  // The grid is drawn, not an empty window: many distinct colours.
  std::vector<QRgb> colours;
  // Sampling every third pixel both ways is enough here, as an empty window would give a single
  // colour.
  for (int y = 0; y < shown.height(); y += 3)
    for (int x = 0; x < shown.width(); x += 3)
      if (std::find(colours.begin(), colours.end(), shown.pixel(x, y)) == colours.end())
        colours.push_back(shown.pixel(x, y));
  EXPECT_GT(colours.size(), 3u);
}

// The generator gives the two runs readable names in the test list instead of the indices 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, PatternWindowX11, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FT2" : "Module"; });

}  // namespace
}  // namespace sorv
