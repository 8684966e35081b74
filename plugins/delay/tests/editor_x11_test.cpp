// The delay's editor in vst2host --editor on the test display: the screenshot equals the headless image,
// and xdotool drives its faders, switches, text boxes and setup menu, checked in the host's log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/registry/tests/store_folder.h"
#include "plugins/delay/tests/editor_fixture.h"
#include "plugins/delay/tests/editor_host_run.h"
#include "tools/vst2host/run_tool.h"

extern char** environ;

namespace dravelin {
namespace {

namespace fs = std::filesystem;
using editor_x11::HostRun;

// Null makes the X11 tests below skip. An unset variable and an empty one count alike, and both
// tools have to be installed. The pointer comes from getenv, so the caller must not free it.
const char* test_display() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/compare") ? d : nullptr;
}

// The folder lies under the working directory. A later call finds it in place and changes nothing;
// nothing here empties it, so images stay for inspection after a failure.
fs::path out_folder() {
  fs::path dir = fs::current_path() / "delay-editor-x11";
  fs::create_directories(dir);
  return dir;
}

// The checks are EXPECT because gtest's ASSERT cannot return from a function with a result. After
// a failed read the resize still gives 490000 pixels, so callers may index the whole 700 by 700
// image. The mask drops the top byte, which leaves only colour to be compared.
std::vector<std::uint32_t> read_png(const fs::path& png) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(winui::ReadPng(png.string(), px, w, h, error)) << error;
  EXPECT_EQ(w, 700);
  EXPECT_EQ(h, 700);
  px.resize(700 * 700);
  for (auto& p : px) p &= 0xffffff;
  return px;
}

// Pixels of the lower section (rows 468 to 699) that differ between two images.
int lower_differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int n = 0;
  // Row 468 starts at index 468 * 700 = 327600, so at most 162400 pixels are counted. The size
  // checks on both images keep a short one from being read past its end.
  for (std::size_t i = 468 * 700; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(DelayEditorX11, ScreenshotEqualsTheHeadlessImage) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  // Locals are destroyed in reverse order, so the store folder outlives the editor and the host
  // run declared after it. The other tests declare it early for the same reason.
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = out_folder();
  {
    // The block ends the in-process editor before the host starts; only its PNG is left for the
    // comparison.
    testing::Editor e;
    e.load_factory_program();
    e.open();
    testing::Editor::save_to(e.image(), dir / "headless_editor.png");
  }
  HostRun run(SORV_DELAY_PLUGIN, display, 1.5, dir / "still");
  ASSERT_TRUE(run.start());
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  auto r = sorv::vst2host::runTool({"/usr/bin/compare", "-metric", "AE", run.screenshot().string(),
                                    (dir / "headless_editor.png").string(), (dir / "difference.png").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The AE metric is the number of differing pixels, and compare prints it on the error stream.
  // The whole text must be "0", so a single different pixel or an extra message fails.
  EXPECT_EQ(r.err, "0");
}

TEST(DelayEditorX11, FeedbackFaderDragsAndTheRightButtonLinksTheLines) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = out_folder();
  // Line 1's feedback fader (parameter 64) starts at 0.2, line 2's (97) at 0.5; the handle sits at
  // (540, 150 + 95 + 109 (1 - v)). Six steps of 5 pixels up move it by about 0.28.
  struct Case {
    const char* name;
    int button;
    const char* keys;
  } cases[] = {{"left", 1, ""}, {"right", 3, ""}, {"right_ctrl", 3, "ctrl"}, {"right_shift", 3, "shift"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new host with the same two start values, so no drag builds on the one
    // before.
    HostRun run(SORV_DELAY_PLUGIN, display, 4.0, dir / c.name, {"--param", "64=0.2", "--param", "97=0.5"});
    ASSERT_TRUE(run.start());
    // The handle's offset is 109 * (1 - 0.2) = 87.2, hence 87. Six steps of 5 are 30 pixels, and
    // 30 / 109 = 0.275, so the fader should end near 0.475, inside the limits checked below.
    run.drag(540, 150 + 95 + 87, 0, -5, 6, c.button, c.keys);
    ASSERT_EQ(run.finish(), 0) << run.error_output();
    const std::vector<double> own = run.automated(64), twin = run.automated(97);
    ASSERT_FALSE(own.empty());
    const double v = own.back();
    EXPECT_GT(v, 0.3);
    EXPECT_LT(v, 0.7);
    if (c.button == 1) {
      EXPECT_TRUE(twin.empty());
      continue;
    }
    ASSERT_FALSE(twin.empty());
    const double w = twin.back();
    const std::string keys = c.keys;
    if (keys.empty()) {
      EXPECT_NEAR(w, v, 1e-6);
    } else if (keys == "ctrl") {
      EXPECT_NEAR(w, 1 - v, 1e-6);
    } else {
      // The distance of 0.3 at the press stays.
      EXPECT_NEAR(w - v, 0.3, 1e-5);
    }
  }
}

TEST(DelayEditorX11, BeatModeDragsEndOnSnapPoints) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  // Flags 64: beats, one line. Line 1's time fader (60) from 0.5: its handle at (243 + 202, 150 + 34); tap
  // 1's time fader (7) from 0.5 at (132 + 75 + 28, 67 + 16).
  HostRun run(SORV_DELAY_PLUGIN, display, 5.0, out_folder() / "beats",
              {"--param", "0=0.25", "--param", "60=0.5", "--param", "7=0.5"});
  ASSERT_TRUE(run.start());
  // Both drags go to the same host, since they move different parameters and each is read from the
  // log by its own index. They cover 6 * 7 = 42 and 5 * 3 = 15 pixels to the right.
  run.drag(243 + 202, 150 + 34, 7, 0, 6, 1);
  run.drag(132 + 75 + 28, 67 + 16, 3, 0, 5, 1);
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  struct Case {
    int param;
    const std::vector<double>* snaps;
  } cases[] = {{60, &DelayTimeListener::snaps()}, {7, &TapTimeListener::snaps()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    const std::vector<double> values = run.automated(c.param);
    ASSERT_FALSE(values.empty());
    // The fader must have left its start, or a snap point at 0.5 could satisfy the next check
    // without any drag.
    EXPECT_GT(values.back(), 0.5);
    // The search starts at 1, so an empty snap list fails the check below. Only the last value is
    // tested; those sent during the drag may lie between snap points.
    double nearest = 1;
    for (double d : *c.snaps) nearest = std::min(nearest, std::fabs(d - values.back()));
    EXPECT_LT(nearest, 1e-6) << values.back();
  }
}

TEST(DelayEditorX11, ProgramButtonFadesWithTheTargetsFlagsAndKeepsTheTempo) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  mppi::BankManager bank;
  ASSERT_EQ(mppi::read_bank_resource("default_preset_bank", bank), 0);
  // The target is a reference into the bank, so the bank has to live until the last comparison.
  const mppi::ProgramSlot& target = bank.use_program(2);
  HostRun run(SORV_DELAY_PLUGIN, display, 4.0, out_folder() / "program_fade");
  ASSERT_TRUE(run.start());
  // Program button 2 at (15 + 38, 22) in the preset group at (488, 0).
  run.click(488 + 15 + 38, 22, 2500);
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  const std::vector<double> flags = run.automated(0), tempo = run.automated(1);
  ASSERT_FALSE(flags.empty());
  // The flags jump to the target's at the first step and stay.
  for (double f : flags) EXPECT_NEAR(f, target.values[0], 1e-7);
  // A log without any tempo change passes as well: the loop body, and with it front(), is then not
  // reached.
  for (double t : tempo) EXPECT_NEAR(t, tempo.front(), 1e-7);
  // A value of the line fades to the target's.
  const std::vector<double> level = run.automated(55);
  ASSERT_FALSE(level.empty());
  // Earlier values are steps of the fade, so only the last one has to match the target.
  EXPECT_NEAR(level.back(), target.values[55], 1e-6);
}

TEST(DelayEditorX11, DelayTwoFlipFlopSendsTheFlagsAndShowsLineTwo) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = out_folder();
  // A run without a click supplies the picture of the one-line state for the comparison at the
  // end.
  HostRun still(SORV_DELAY_PLUGIN, display, 1.0, dir / "one_line");
  ASSERT_TRUE(still.start());
  ASSERT_EQ(still.finish(), 0);
  HostRun run(SORV_DELAY_PLUGIN, display, 2.0, dir / "two_lines");
  ASSERT_TRUE(run.start());
  run.click(84, 382 + 52, 600);
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  const std::vector<double> flags = run.automated(0);
  // One click must send the flags exactly once; a repeated notification fails here.
  ASSERT_EQ(flags.size(), 1u);
  // The flags are normalized by 256, so 0.25 stands for 64. The whole part holds the bits, and the
  // remainder is checked separately.
  const double plain = flags[0] * 256;
  const double fraction = plain - std::floor(plain);
  EXPECT_NEAR(fraction, 16807 / (4.0 * 2147483647), 1e-4);  // the float keeps about 1e-5 of 100
  // The shift binds tighter than the mask, so this reads bit 5, worth 32. For 96 it gives 3 & 1 =
  // 1, for 64 it gives 2 & 1 = 0.
  EXPECT_EQ(static_cast<int>(std::floor(plain)) >> 5 & 1, 1);
  // More than 10000 of the 162400 lower pixels must change, which a few redrawn edge pixels cannot
  // reach.
  EXPECT_GT(lower_differences(read_png(still.screenshot()), read_png(run.screenshot())), 10000);
}

TEST(DelayEditorX11, ValueBoxReturnSetsEscapeKeeps) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = out_folder();
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    HostRun run(SORV_DELAY_PLUGIN, display, 3.5, dir / (std::string("value_box_") + key));
    ASSERT_TRUE(run.start());
    // A click on line 1's feedback fader selects its panel; then the value box (112 + 54, 382 + 46).
    run.click(540 + 12, 300);
    run.click(112 + 54, 382 + 52, 400);
    // Selecting the old text first makes the typed digits replace it instead of joining it.
    run.xdo({"key", "ctrl+a"});
    run.xdo({"type", "25"});
    run.xdo({"key", key}, 500);
    ASSERT_EQ(run.finish(), 0) << run.error_output();
    const std::vector<double> values = run.automated(64);
    // The key is a C string, so it is wrapped for a comparison of text rather than of pointers.
    if (std::string(key) == "Return") {
      ASSERT_FALSE(values.empty());
      // "25" as the feedback's text.
      testing::Editor e;
      bool ok = false;
      // The expected value comes from the parameter's own text conversion and normalization, so
      // the test does not fix the scale of "25" itself.
      const double plain = e.param(64).from_text("25", &ok);
      ASSERT_TRUE(ok);
      EXPECT_NEAR(values.back(), e.param(64).to_norm(plain), 1e-6);
    } else {
      // This also shows that the click on the fader, which only selects the panel, sends no value
      // for it.
      EXPECT_TRUE(values.empty());
    }
  }
}

TEST(DelayEditorX11, TheTempoSpinShowsOnlyWithoutAHostTempo) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = out_folder();
  // The two runs differ only in --no-tempo, so a difference in the region below comes from the
  // host's tempo.
  HostRun with(SORV_DELAY_PLUGIN, display, 1.0, dir / "host_tempo");
  ASSERT_TRUE(with.start());
  ASSERT_EQ(with.finish(), 0);
  HostRun without(SORV_DELAY_PLUGIN, display, 1.0, dir / "no_tempo", {"--no-tempo"});
  ASSERT_TRUE(without.start());
  ASSERT_EQ(without.finish(), 0);
  const auto a = read_png(with.screenshot()), b = read_png(without.screenshot());
  // The spin's handle at (344 + 110, 33) in the tempo group.
  int differ = 0;
  // The region is 40 pixels wide and 50 high, 2000 in all, of which more than a tenth must differ.
  for (int y = 10; y < 60; ++y)
    for (int x = 344 + 92; x < 344 + 132; ++x) differ += a[static_cast<std::size_t>(y) * 700 + x] != b[static_cast<std::size_t>(y) * 700 + x];
  EXPECT_GT(differ, 200);
}

TEST(DelayEditorX11, SetupMenuWebEntriesOpenTheirAddresses) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = out_folder();
  // The menu opens 2 pixels right of and below the pointer; rows of 20 pixels: About, the web title,
  // "Product info...", "Updates...", "Documentation...".
  struct Case {
    const char* name;
    int row;
    const char* ending;  // null: nothing opens
  } cases[] = {{"product", 2, "&skin=0"}, {"updates", 3, nullptr}, {"documentation", 4, "&skin=0&action=documentation"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run(SORV_DELAY_PLUGIN, display, 3.0, dir / (std::string("menu_") + c.name));
    ASSERT_TRUE(run.start());
    run.click(200, 50, 500);
    // The last 10 aims at the middle of a row: row 2 is hit at y = 50 + 2 + 2 + 40 + 10 = 104.
    run.click(200 + 60, 50 + 2 + 2 + 20 * c.row + 10, 800);
    ASSERT_EQ(run.finish(), 0) << run.error_output();
    const std::vector<std::string> opened = run.opened();
    if (!c.ending) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    ASSERT_EQ(opened.size(), 1u);
    const std::string& url = opened[0];
    EXPECT_NE(url.find("/jump.php?type=product&productid=3&version=322"), std::string::npos) << url;
    // Comparing the tail tells the entries apart: the product address must stop at its skin field,
    // while the documentation address goes on with an action.
    EXPECT_EQ(url.substr(url.size() - std::string(c.ending).size()), c.ending) << url;
  }
}

TEST(DelayEditorX11, OpenedAndClosedFiftyTimes) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  HostRun run(SORV_DELAY_PLUGIN, display, 6.0, out_folder() / "repeat", {"--editor-repeat", "50"});
  ASSERT_TRUE(run.start());
  // The sanitizers end the host with an error on a leak or a double free.
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  // A zero exit code alone would not show that all fifty rounds took place, so the host's own
  // count is checked too.
  EXPECT_NE(run.error_output().find("editor opened 50 time(s)"), std::string::npos) << run.error_output();
}

// Returns the first match in directory order, which is unspecified when several are installed.
// With the error code an unreadable /usr/lib gives an empty path, and the test skips, instead of
// an exception.
fs::path find_scanner() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ardour", 0) == 0 && fs::exists(entry.path() / "ardour-vst-scanner"))
      return entry.path() / "ardour-vst-scanner";
  }
  return {};
}

TEST(DelayEditorHost, ScannerReportsTheEditor) {
  const fs::path scanner = find_scanner();
  if (scanner.empty()) GTEST_SKIP() << "ardour-vst-scanner is missing (Debian package ardour)";
  const fs::path home = fs::path(::testing::TempDir()) / "delay_scanner_home";
  // A cache left by an earlier run could otherwise satisfy the checks without a new scan.
  fs::remove_all(home);
  fs::create_directories(home);
  // A scanner that hangs is killed after 15 seconds. The environment sends its cache into the
  // test's home and lets it load the libraries that lie beside it.
  const auto r = sorv::vst2host::runTool(
      {"/usr/bin/timeout", "-s", "KILL", "15", scanner.string(), "-f", "-v", SORV_DELAY_HOST_PLUGIN},
      {"HOME=" + home.string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
       "LD_LIBRARY_PATH=" + scanner.parent_path().string()});
  ASSERT_NE(r.exitCode, -1) << "cannot start " << scanner;
  EXPECT_EQ(r.out.find("[ERROR]"), std::string::npos) << r.out << r.err;
  // Stays empty when the scanner wrote no .v2i file, and then each expected text below is reported
  // as missing.
  std::string cache;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(home / "cache", ec))
    if (entry.path().extension() == ".v2i") {
      std::ifstream in(entry.path());
      cache.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  for (const char* expected : {"name=\"Dravelin\"", "creator=\"Quor Belle\"", "has_editor=\"1\""})
    EXPECT_NE(cache.find(expected), std::string::npos) << expected << " in\n" << cache << r.out << r.err;
}

}  // namespace
}  // namespace dravelin
