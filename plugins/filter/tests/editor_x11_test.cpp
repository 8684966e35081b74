// The filter's editor in vst2host --editor on the test display: the window's size, the screenshot equal to
// the headless image, and real pointer and key events checked in the host's log and in later screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/registry/tests/store_folder.h"
#include "plugins/delay/tests/editor_host_run.h"
#include "plugins/filter/tests/editor_fixture.h"
#include "tools/vst2host/run_tool.h"

namespace sklenvoy {
namespace {

namespace fs = std::filesystem;
using editor_x11::HostRun;

// Hands back the environment's own string, or null when the variable is unset or empty or when
// either tool is missing from /usr/bin. NEEDS_DISPLAY turns that null into a skip.
const char* test_display() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/compare") ? d : nullptr;
}

fs::path out_folder() {
  fs::path dir = fs::current_path() / "filter-editor-x11";
  fs::create_directories(dir);
  return dir;
}

// A fatal gtest assertion cannot stand in a function that returns a value, so a failed read or a
// wrong size marks the test failed and the pixels still go back to the caller.
std::vector<std::uint32_t> read_png(const fs::path& png) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(winui::ReadPng(png.string(), px, w, h, error)) << error;
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 335);
  return px;
}

// The cutoff's value box in the window (the main panel starts 50 pixels down).
constexpr int kBoxLeft = 144 - 36, kBoxRight = 144 + 36, kBoxTop = 50 + 217, kBoxBottom = 50 + 217 + 12;

// Takes rows 267 to 279 inclusive and columns 108 to 179, 13 x 72 = 936 pixels, from an image that
// must be 300 pixels wide. The mask drops the top byte, so regions compare on their lower 24 bits.
std::vector<std::uint32_t> box_region(const std::vector<std::uint32_t>& px) {
  std::vector<std::uint32_t> region;
  for (int y = kBoxTop; y <= kBoxBottom; ++y)
    for (int x = kBoxLeft; x < kBoxRight; ++x)
      region.push_back(px[static_cast<std::size_t>(y) * 300 + x] & 0xffffff);
  return region;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and the display and
// the temporary store folder must stay in the test's scope until it ends.
#define NEEDS_DISPLAY()                                                    \
  const char* display = test_display();                                    \
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick"; \
  sorv::reg::testing::TempStoreFolder store

TEST(FilterEditorX11, WindowAndScreenshotEqualTheHeadlessImage) {
  NEEDS_DISPLAY();
  const fs::path dir = out_folder();
  {
    testing::Editor e;
    e.open();
    const auto px = e.image();
    std::string error;
    ASSERT_TRUE(winui::WritePng((dir / "headless_editor.png").string(), px.data(), 300, 335, error)) << error;
  }
  HostRun run(SORV_FILTER_PLUGIN, display, 1.5, dir / "still");
  ASSERT_TRUE(run.start());
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  read_png(run.screenshot());
  // The AE metric counts differing pixels and compare prints it on its error stream, so equal
  // images leave "0" in r.err.
  auto r =
      sorv::vst2host::runTool({"/usr/bin/compare", "-metric", "AE", run.screenshot().string(),
                               (dir / "headless_editor.png").string(), (dir / "difference.png").string()});
  EXPECT_EQ(r.err, "0");
}

TEST(FilterEditorX11, DraggingTheCutoffKnobUpAutomatesRisingValues) {
  NEEDS_DISPLAY();
  HostRun run(SORV_FILTER_PLUGIN, display, 3.0, out_folder() / "drag");
  ASSERT_TRUE(run.start());
  run.drag(150, 213, 0, -6, 8, 1);
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  const std::vector<double> values = run.automated(0);
  // With fewer than two values the sorted check would pass without showing any rise.
  ASSERT_GE(values.size(), 2u);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  // 0.580482 is the default of 1000 Hz in normalized form, log2(1000 / 40) / 8.
  EXPECT_GT(values.back(), 0.580482 + 0.01);
}

TEST(FilterEditorX11, TypedCutoffSetsTheParameterAndBadTextNothing) {
  NEEDS_DISPLAY();
  for (const char* text : {"440", "loud"}) {
    SCOPED_TRACE(text);
    HostRun run(SORV_FILTER_PLUGIN, display, 3.0, out_folder() / (std::string("box_") + text));
    ASSERT_TRUE(run.start());
    // Row 273 and column 144 are the middle of the value box.
    run.click(144, 50 + 217 + 6, 400);
    run.xdo({"key", "ctrl+a"});
    run.xdo({"type", text});
    run.xdo({"key", "Return"}, 600);
    ASSERT_EQ(run.finish(), 0) << run.error_output();
    const std::vector<double> values = run.automated(0);
    if (std::string(text) == "440") {
      ASSERT_FALSE(values.empty());
      // 440 Hz on the scale from 40 to 10240 Hz is log2(440 / 40) / 8 = 3.459432 / 8 = 0.432429.
      EXPECT_NEAR(values.back(), 0.432429, 1e-5);
      // The screenshot's value box shows what the editor draws for the cutoff at 440 Hz ("440.0"), and not
      // what it draws at the default ("1000").
      testing::Editor e;
      e.open();
      const auto at_default = box_region(e.image());
      e.control(kCutoff)->set_value(e.param(kCutoff).to_norm(440.0), 200);
      ASSERT_STREQ(e.gui.main.cutoff_box.get_text(), "440.0");
      const auto at_440 = box_region(e.image());
      const auto shown = box_region(read_png(run.screenshot()));
      EXPECT_TRUE(shown == at_440);
      // Without this check a region that looks the same at both cutoffs would let the comparison
      // above pass.
      EXPECT_FALSE(shown == at_default);
    } else {
      EXPECT_TRUE(values.empty());
    }
  }
}

TEST(FilterEditorX11, NoteSnapThenTheKnobLandsOnNotes) {
  NEEDS_DISPLAY();
  HostRun run(SORV_FILTER_PLUGIN, display, 3.5, out_folder() / "snap");
  ASSERT_TRUE(run.start());
  run.click(150, 50 + 87 - 6, 500);
  run.drag(150, 213, 0, -5, 6, 1);
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  const std::vector<double> values = run.automated(0);
  ASSERT_FALSE(values.empty());
  // The drag glides toward the snap positions and comes to rest on one (the host gets 32-bit floats).
  NfsListener snap;
  double nearest = 1;
  // Normalized positions lie at most 1 apart, so an empty snap table leaves nearest at 1 and the
  // check below fails.
  for (double p : snap.get_snap_table()) nearest = std::min(nearest, std::fabs(p - values.back()));
  EXPECT_LT(nearest, 1e-5) << values.back();
  EXPECT_GT(values.back(), 0.580482 + 0.01);
}

TEST(FilterEditorX11, SpinStepsTheBandCountByOne) {
  NEEDS_DISPLAY();
  HostRun run(SORV_FILTER_PLUGIN, display, 2.5, out_folder() / "spin");
  ASSERT_TRUE(run.start());
  run.click(66, 50 + 50 - 20, 500);
  ASSERT_EQ(run.finish(), 0) << run.error_output();
  const std::vector<double> values = run.automated(2);
  ASSERT_FALSE(values.empty());
  // Sixteen band counts have fifteen steps between them, so going from 1 band to 2 is 1/15 in
  // normalized form.
  EXPECT_NEAR(values.front(), 1.0 / 15, 1e-6);
}

}  // namespace
}  // namespace sklenvoy
