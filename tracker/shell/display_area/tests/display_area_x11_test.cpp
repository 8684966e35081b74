// Clicks of the real pointer (xdotool on the test display) on the track scopes reach the track switches of
// the right tracks; the middle button switches all on when one is silent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/display_area/display_area.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

struct Switches : DisplayAreaPeers {
  void ToggleTrackSolo(int t) override { calls.push_back("solo " + std::to_string(t)); }
  void ToggleTrackOn(int t) override { calls.push_back("on " + std::to_string(t)); }
  void SwitchAllTracksOn() override { calls.push_back("all on"); }
  void ToggleTrackMark(int t) override { calls.push_back("mark " + std::to_string(t)); }
  std::vector<std::string> calls;
};

TEST(DisplayAreaOnTheDisplay, PointerClicksOnCellsReachTheirTracks) {
  QApplication* app = test::X11App();
  if (app == nullptr) GTEST_SKIP() << "no test display";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  std::array<std::uint32_t, kSchemeColors> scheme{};
  scheme.fill(0x808080);
  CreatePalettes(scheme);
  FillGlyphTables();
  LoadPatternFont(0);
  TrackCount = 5;
  TrackAudible.fill(true);
  Switches peers;
  DisplayArea area;
  area.setWindowFlags(Qt::FramelessWindowHint);
  area.SetPeers(&peers);
  area.SetLogos(LoadArtwork("LOGO1"), LoadArtwork("LOGO2"));
  area.SetDisplayMode(3);
  area.move(100, 100);
  area.show();
  ASSERT_TRUE(test::ProcessUntil([&] { return area.isVisible() && area.windowHandle()->isExposed(); }));
  test::ProcessUntil([] { return false; }, 200);

  auto click = [&](int x, int y, int button) {
    const QPoint at = area.mapToGlobal(QPoint(x, y));
    const std::string command = "xdotool mousemove --sync " + std::to_string(at.x()) + " " +
                                std::to_string(at.y()) + " click " + std::to_string(button);
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::size_t before = peers.calls.size();
    test::ProcessUntil([&] { return peers.calls.size() > before; }, 2000);
  };
  click(100, 60, 1);  // track 4: lower row, column 1
  click(20, 20, 1);   // track 0
  click(175, 30, 3);  // track 2: its mark
  click(90, 10, 2);   // all audible: the middle button solos track 1
  TrackAudible[3] = false;
  click(90, 10, 2);  // one silent: all on again
  const std::vector<std::string> expected = {"on 4", "on 0", "mark 2", "solo 1", "all on"};
  EXPECT_EQ(peers.calls, expected);
  // A right click where no track is: the next mode.
  const QPoint empty = area.mapToGlobal(QPoint(200, 70));
  ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(empty.x()) + " " +
                         std::to_string(empty.y()) + " click 3")
                            .c_str()),
            0);
  EXPECT_TRUE(test::ProcessUntil([&] { return area.Mode() == 0; }));
  TrackAudible.fill(true);
  TrackCount = 16;
}

}  // namespace
}  // namespace sorv
