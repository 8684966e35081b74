// The test plug-in's editor in vst2host --editor on the test display: the screenshot equals the headless
// rendering, and xdotool drives a knob and the text box.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/registry/tests/store_folder.h"
#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/toolkit/tests/test_artwork.h"
#include "plugins/toolkit/tests/x11_cursor.h"
#include "plugins/toolkit/window.h"
#include "tools/vst2host/run_tool.h"

extern char** environ;

namespace pengui {
namespace {

namespace fs = std::filesystem;

const char* test_display() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/compare") ? d : nullptr;
}

fs::path out_folder() {
  fs::path dir = fs::current_path() / "toolkit-golden";
  fs::create_directories(dir);
  return dir;
}

// The test editor as the headless backend draws it, written to a PNG.
void render_headless(const fs::path& png) {
  winui::HeadlessBackend& backend = winui::UseHeadlessBackend();
  winui::HWND host = winui::AttachNativeParent(backend.addHostWindow(0, 0, 300, 200));
  {
    testing::TestEditor editor;
    WindowWin32 window({300, 200});
    window.set_background(&editor.background);
    window.set_controls(&editor.group);
    editor.background.set_position({0, 0});
    editor.group.set_position({0, 0});
    ASSERT_EQ(window.open(host), 0);
    winui::RunIdle();
    int w = 0, h = 0;
    std::vector<std::uint32_t> px = backend.presented(window.hwnd, &w, &h);
    std::string error;
    ASSERT_TRUE(winui::WritePng(png.string(), px.data(), w, h, error)) << error;
    window.hide_and_close();
  }
  winui::DestroyWindow(host);
  winui::SetBackend(nullptr);
}

// One vst2host --editor run in the background; its files live in `dir`.
class HostRun {
 public:
  HostRun(const char* display, double seconds, const fs::path& dir) : display_(display), dir_(dir) {
    fs::create_directories(dir_);
    fs::remove(dir_ / "window-id");
    std::vector<std::string> args = {SORV_VST2HOST, SORV_TOOLKIT_TEST_PLUGIN, "--editor", "--editor-time",
                                     std::to_string(seconds), "--window-id", (dir_ / "window-id").string(),
                                     "--screenshot", (dir_ / "x11_editor.png").string()};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    env.push_back(std::string("DISPLAY=") + display);
    fs::remove(dir_ / "editor.log");
    env.push_back("SORV_TOOLKIT_TEST_LOG=" + (dir_ / "editor.log").string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~HostRun() { finish(); }
  bool start() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      std::ifstream in(dir_ / "window-id");
      std::getline(in, window_);
      if (!window_.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void xdo(std::vector<std::string> args, int settle_ms = 150) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    for (auto& a : args) cmd.push_back(a == "WIN" ? window_ : a);
    auto r = sorv::vst2host::runTool(cmd, {std::string("DISPLAY=") + display_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  }
  int finish() {
    if (pid_ > 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return code_;
  }
  fs::path screenshot() const { return dir_ / "x11_editor.png"; }
  std::vector<std::string> log() const {
    std::ifstream in(dir_ / "editor.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string display_;
  fs::path dir_;
  pid_t pid_ = -1;
  int code_ = -1;
  std::string window_;
};

std::uint32_t png_pixel(const fs::path& png, int x, int y) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  std::string error;
  if (!winui::ReadPng(png.string(), px, w, h, error) || x >= w || y >= h) return 0xff000000u;
  return px[static_cast<std::size_t>(y) * w + x] & 0xffffff;
}

TEST(ToolkitEditorX11, ScreenshotEqualsTheHeadlessImage) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  fs::path dir = out_folder();
  render_headless(dir / "headless_editor.png");
  HostRun run(display, 1.0, dir / "still");
  ASSERT_TRUE(run.start());
  ASSERT_EQ(run.finish(), 0);
  auto r = sorv::vst2host::runTool({"/usr/bin/compare", "-metric", "AE", run.screenshot().string(),
                                    (dir / "headless_editor.png").string(), "null:"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "0");
}

// Each step of the knob's drag engine as the editor ran it: the value moves towards the target by
// 1 - exp(-2 pi c dt), c = 3, or 3 times the ratio of the last distance to this one when the distance fell
// by more than a third (the glide of the pot's drag engine).
void expect_glide(const std::vector<std::string>& log, const std::string& name) {
  struct Step {
    double v, target, distance, time;
  };
  std::vector<Step> steps;
  const std::string key = name + " glide ";
  for (const auto& line : log) {
    Step s{};
    if (line.rfind(key, 0) == 0 &&
        std::sscanf(line.c_str() + key.size(), "%lf %lf %lf %lf", &s.v, &s.target, &s.distance, &s.time) == 4)
      steps.push_back(s);
  }
  ASSERT_GE(steps.size(), 4u) << "glide steps of " << name;
  EXPECT_GT(steps.back().target, 0.5) << "dragged upward";
  EXPECT_NEAR(steps.back().v, steps.back().target, 1e-3) << "the value settles on the target";
  for (std::size_t i = 1; i < steps.size(); ++i) {
    const Step &a = steps[i - 1], &b = steps[i];
    SCOPED_TRACE(i);
    EXPECT_NEAR(b.distance, std::fabs(b.target - a.v), 1e-6) << "the glide starts where the last step ended";
    if (b.distance <= 1e-6) continue;
    // A move and a timer tick in the same millisecond glide twice, the second time by nothing (dt = 0) and
    // unlogged; it leaves this step's distance as the last one, and so c = 3.
    const auto glided = [&](double c) {
      return std::clamp(a.v + (b.target - a.v) * (1 - std::exp(-2 * M_PI * c * (b.time - a.time))), 0.0, 1.0);
    };
    const double adaptive = a.distance > 1.5 * b.distance ? a.distance / b.distance * 3 : 3;
    EXPECT_LT(std::min(std::fabs(b.v - glided(adaptive)), std::fabs(b.v - glided(3))), 2e-6)
        << b.v << " is neither " << glided(adaptive) << " nor " << glided(3);
  }
}

TEST(ToolkitEditorX11, KnobDragsUpAndADoubleClickResetsIt) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  fs::path dir = out_folder();
  struct {
    const char* name;
    bool reset;
    bool pointer_at_top;
  } cases[] = {{"after_drag", false, false}, {"after_reset", true, true}};
  for (const auto& k : cases) {
    HostRun run(display, 3.0, dir / k.name);
    ASSERT_TRUE(run.start());
    // The second knob (centre 80, 30) starts at 0.5, its pointer at the top (80, 16). Drag it upward.
    run.xdo({"mousemove", "--window", "WIN", "80", "30", "mousedown", "1"});
    for (int i = 0; i < 6; ++i) run.xdo({"mousemove_relative", "--", "0", "-5"}, 40);
    EXPECT_EQ(testing::cursor_visible(display), 0) << "the cursor is hidden while the knob is dragged";
    run.xdo({"mouseup", "1"}, 400);
    EXPECT_EQ(testing::cursor_visible(display), 1) << "and comes back on the release";
    if (k.reset) run.xdo({"mousemove", "--window", "WIN", "80", "30", "click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_EQ(run.finish(), 0);
    fs::copy_file(run.screenshot(), dir / (std::string(k.name) + ".png"), fs::copy_options::overwrite_existing);
    EXPECT_EQ(png_pixel(run.screenshot(), 80, 16) == testing::kPointer, k.pointer_at_top) << k.name;
    if (!k.reset) expect_glide(run.log(), "knob1");
  }
}

// The values that a control's listener saw, in order, with their sources.
std::vector<std::pair<double, int>> values_of(const std::vector<std::string>& log, const std::string& name) {
  std::vector<std::pair<double, int>> out;
  std::string key = name + " value ";
  for (const auto& line : log) {
    if (line.rfind(key, 0) != 0) continue;
    double v = 0;
    int source = 0;
    if (std::sscanf(line.c_str() + key.size(), "%lf %d", &v, &source) == 2) out.emplace_back(v, source);
  }
  return out;
}

int count_of(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

TEST(ToolkitEditorX11, JumpSpinTextAndMenuFollowTheMouseAndKeys) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  fs::path dir = out_folder();
  HostRun run(display, 9.0, dir / "steps");
  ASSERT_TRUE(run.start());
  // The third knob sits at 1; a press in its lower-left zone runs it down while held.
  run.xdo({"mousemove", "--window", "WIN", "112", "48", "mousedown", "1"}, 600);
  run.xdo({"mouseup", "1"}, 300);
  // The spin's up arrow held for a second repeats after half a second.
  run.xdo({"mousemove", "--window", "WIN", "135", "75", "mousedown", "1"}, 1000);
  run.xdo({"mouseup", "1"}, 200);
  // The centred text box edits: Return keeps the typed text, Escape drops it.
  run.xdo({"mousemove", "--window", "WIN", "30", "125", "click", "1"}, 300);
  run.xdo({"type", "XY"});
  run.xdo({"key", "Return"}, 300);
  run.xdo({"mousemove", "--window", "WIN", "30", "125", "click", "1"}, 300);
  run.xdo({"type", "ZZ"});
  run.xdo({"key", "Escape"}, 300);
  // A click on the right text box opens the menu at the pointer; its first row is "One".
  run.xdo({"mousemove", "--window", "WIN", "60", "145", "click", "1"}, 400);
  run.xdo({"mousemove", "--window", "WIN", "90", "157", "click", "1"}, 400);
  ASSERT_EQ(run.finish(), 0);
  fs::copy_file(run.screenshot(), dir / "after_steps.png", fs::copy_options::overwrite_existing);
  auto log = run.log();
  std::string all;
  for (auto& l : log) all += l + "\n";

  auto knob = values_of(log, "knob2");
  ASSERT_FALSE(knob.empty()) << all;
  EXPECT_LT(knob.back().first, 1.0) << all;
  for (std::size_t i = 1; i < knob.size(); ++i) EXPECT_LE(knob[i].first, knob[i - 1].first) << all;

  auto spin = values_of(log, "spin");
  ASSERT_GE(spin.size(), 4u) << all;
  EXPECT_NEAR(spin.front().first, 0.501, 1e-9);
  for (auto [v, source] : spin) EXPECT_EQ(source, 200);

  EXPECT_EQ(count_of(log, "text action 2 XY"), 1) << all;
  EXPECT_EQ(count_of(log, "text action 2 ZZ"), 0) << all;
  EXPECT_EQ(count_of(log, "right action 1 ABCD"), 1) << all;
  EXPECT_EQ(count_of(log, "menu One"), 1) << all;
  EXPECT_EQ(count_of(log, "menu Two"), 0) << all;
}

}  // namespace
}  // namespace pengui
