// The MIDI test plug-in's editor in vst2host --editor on the test display, driven with xdotool: controls
// bound to parameters through listeners show the parameters' values, a knob drag reaches the host as
// automation, and while the drag goes on the host's own automation of that parameter is held off.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/tests/store_folder.h"
#include "platform/winui/png.h"
#include "plugins/framework/sys.h"
#include "plugins/toolkit/tests/test_artwork.h"
#include "tools/vst2host/run_tool.h"

namespace {

namespace fs = std::filesystem;

const char* test_display() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/import") ? d : nullptr;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One vst2host --editor run of the MIDI test plug-in in the background.
class EditorRun {
 public:
  EditorRun(const char* display, const fs::path& dir, std::vector<std::string> extra, const char* seconds = "4")
      : display_(display), dir_(dir) {
    fs::create_directories(dir_);
    fs::remove(dir_ / "window-id");
    std::vector<std::string> args = {SORV_VST2HOST, SORV_FW_MIDI, "--editor", "--editor-time", seconds, "--window-id",
                                     (dir_ / "window-id").string(), "--screenshot", (dir_ / "editor.png").string(),
                                     "--log", (dir_ / "host.log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    env.push_back(std::string("DISPLAY=") + display);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~EditorRun() { finish(); }
  bool start() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      std::ifstream in(dir_ / "window-id");
      std::getline(in, window_);
      if (!window_.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void xdo(std::vector<std::string> args, int settle_ms = 30) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    for (auto& a : args) cmd.push_back(a == "WIN" ? window_ : a);
    const auto r = sorv::vst2host::runTool(cmd, {std::string("DISPLAY=") + display_});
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
  std::string log() const { return read_file(dir_ / "host.log"); }
  std::string err() const { return read_file(dir_ / "stderr"); }
  fs::path screenshot() const { return dir_ / "editor.png"; }
  // The whole screen's top left, where the editor and its pop-up menu are: a PNG to look at and a PPM to
  // read pixels from.
  fs::path screen(const std::string& name) {
    const fs::path ppm = dir_ / (name + ".ppm");
    for (const std::string& out : {"PNG:" + (dir_ / (name + ".png")).string(), "PPM:" + ppm.string()}) {
      const auto r = sorv::vst2host::runTool(
          {"/usr/bin/import", "-window", "root", "-crop", "900x440+0+0", "+repage", "-depth", "8", out},
          {std::string("DISPLAY=") + display_});
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    return ppm;
  }

 private:
  std::string display_;
  fs::path dir_;
  pid_t pid_ = -1;
  int code_ = -1;
  std::string window_;
};

std::uint32_t pixel(const fs::path& png, int x, int y) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  std::string error;
  if (!winui::ReadPng(png.string(), px, w, h, error) || x >= w || y >= h) return 0xff000000u;
  return px[static_cast<std::size_t>(y) * w + x] & 0xffffff;
}

// A binary PPM's pixel as 0xRRGGBB (0 outside it or when it cannot be read).
std::uint32_t ppm_pixel(const fs::path& ppm, int x, int y) {
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, top = 0;
  in >> magic >> w >> h >> top;
  in.get();
  if (magic != "P6" || top != 255 || x < 0 || y < 0 || x >= w || y >= h) return 0;
  in.seekg(static_cast<std::streamoff>((static_cast<long long>(y) * w + x) * 3), std::ios::cur);
  unsigned char rgb[3] = {};
  in.read(reinterpret_cast<char*>(rgb), 3);
  return static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
}

// The values of the automate calls for one host index, in order.
std::vector<double> automated(const std::string& log, int index) {
  std::vector<double> out;
  std::istringstream lines(log);
  const std::string key = "\"name\":\"automate\",\"index\":" + std::to_string(index) + ",";
  for (std::string line; std::getline(lines, line);) {
    if (line.find(key) == std::string::npos) continue;
    const std::size_t at = line.find("\"opt\":");
    if (at != std::string::npos) out.push_back(std::atof(line.c_str() + at + 6));
  }
  return out;
}

struct HostSet {
  long long frame;
  double value, held;
};

std::vector<HostSet> host_sets(const std::string& err) {
  std::vector<HostSet> out;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    HostSet s{};
    int index = 0;
    if (std::sscanf(line.c_str(), "vst2host: frame %lld: setParameter %d = %lf, the plug-in holds %lf", &s.frame,
                    &index, &s.value, &s.held) == 4 &&
        index == 0)
      out.push_back(s);
  }
  return out;
}

TEST(FrameworkEditorX11, BoundKnobsShowTheParametersAndDrive) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display or xdotool";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = fs::current_path() / "framework-editor";
  // The host moves the gain every quarter second; the editor's drag must hold it off while it lasts.
  std::vector<std::string> extra;
  for (int k = 1; k <= 15; ++k) {
    extra.push_back("--param-at");
    extra.push_back(std::to_string(11025 * k) + ":0=" + (k % 2 ? "0.1" : "0.2"));
  }
  EditorRun run(display, dir, extra);
  ASSERT_TRUE(run.start()) << run.err();
  // The gain knob (centre 30, 30) starts at 0.5; drag it upward while the host automation runs.
  run.xdo({"mousemove", "--window", "WIN", "30", "30", "mousedown", "1"});
  for (int i = 0; i < 40; ++i) run.xdo({"mousemove_relative", "--", "0", "-1"}, 30);
  run.xdo({"mouseup", "1"}, 100);
  ASSERT_EQ(run.finish(), 0) << run.err();

  const std::vector<double> values = automated(run.log(), 0);
  ASSERT_GE(values.size(), 2u) << run.log();
  const std::vector<HostSet> sets = host_sets(run.err());
  ASSERT_FALSE(sets.empty()) << run.err();
  bool refused = false;
  for (const HostSet& s : sets) refused |= std::fabs(s.held - s.value) > 1e-3;
  EXPECT_TRUE(refused) << "no host automation was held off during the drag\n" << run.err();
  // After the release the host takes its value again.
  EXPECT_NEAR(sets.back().held, sets.back().value, 1e-4) << run.err();
}

TEST(FrameworkEditorX11, ControlsShowTheParameterValues) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display or xdotool";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = fs::current_path() / "framework-editor-program";
  struct Case {
    const char* program;
    bool gain_pointer_top;  // the gain knob's pointer at the top: the gain is at 0.5
  };
  for (const Case& c : {Case{"0", true}, Case{"1", false}}) {
    EditorRun run(display, dir / c.program, {"--program", c.program, "--editor-time", "1"});
    ASSERT_TRUE(run.start()) << run.err();
    ASSERT_EQ(run.finish(), 0) << run.err();
    EXPECT_EQ(pixel(run.screenshot(), 30, 16) == pengui::testing::kPointer, c.gain_pointer_top) << c.program;
  }
}

// The menu pops up at the pointer: its top left 2 pixels right of and below the click, 20 pixels an entry.
constexpr int kSetupX = 78, kSetupY = 78;
int entry_y(int entry) { return kSetupY + 2 + 20 * entry + 10; }

// The setup button's menu: its labels (the autoload path cut to its end), check marks and grayed entries in
// a screenshot; auto-bind chosen, a knob pressed, CC 20 arriving: the knob's parameter follows CC 20 and the
// menu names it as the target.
TEST(FrameworkEditorX11, SetupMenuAndAutoBind) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  const std::string path = "/" + std::string(59, 'q') + "/x.cfg.txt";
  sys::PersistentKeyList("Quor Belle/Testarel M/Autoload", true).write_string("LatestConfigFile", path);
  const fs::path dir = fs::current_path() / "framework-setup-menu";
  // CC 20 = 127 at 3.5 s, when auto-bind is armed and the knob pressed.
  EditorRun run(display, dir, {"--midi", std::to_string(44100 * 7 / 2) + ":0xB0:20:127", "--info"}, "6");
  ASSERT_TRUE(run.start()) << run.err();
  run.xdo({"mousemove", "--window", "WIN", std::to_string(kSetupX), std::to_string(kSetupY), "click", "1"}, 500);
  const fs::path menu = run.screen("menu");
  // Choose "Auto-bind" (entry 12), then press the second knob (the LFO amount).
  run.xdo({"mousemove", "--window", "WIN", "150", std::to_string(entry_y(12)), "click", "1"}, 300);
  run.xdo({"mousemove", "--window", "WIN", "80", "30", "click", "1"}, 2500);
  run.xdo({"mousemove", "--window", "WIN", std::to_string(kSetupX), std::to_string(kSetupY), "click", "1"}, 500);
  const fs::path after = run.screen("menu_after");
  run.xdo({"key", "Escape"}, 100);
  ASSERT_EQ(run.finish(), 0) << run.err();

  // The screenshots are for people to look at; the pixels checked here are the grayed "Updates..." beside
  // the plain "Product info..." and the check mark of auto-bind, absent before and present after.
  auto dark_pixels = [](const fs::path& png, int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int dy = -5; dy <= 5; ++dy) {
        const std::uint32_t c = ppm_pixel(png, x, y + dy);
        n += ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 3 * 80;
      }
    return n;
  };
  EXPECT_GT(dark_pixels(menu, entry_y(2), 100, 180), 20) << "Product info... in black";
  EXPECT_LT(dark_pixels(menu, entry_y(3), 100, 180), 5) << "Updates... grayed";
  EXPECT_GT(dark_pixels(after, entry_y(12), 84, 100), dark_pixels(menu, entry_y(12), 84, 100) + 10)
      << "auto-bind checked after it was chosen";
  // The LFO amount moved to CC 20's 127 (127 << 7 of 16383) and the reporter echoed the controller.
  const std::string info = read_file(dir / "stdout");
  EXPECT_NE(info.find("\"name\": \"Gain LFO Amt\", \"label\": \"%\", \"display\": \"99.22\""), std::string::npos)
      << info;
  EXPECT_NE(run.log().find("[0,176,20,127,0]"), std::string::npos) << run.log();
}

// The preset panel of the test plug-in: program button 3 fades to the factory bank's "Wide LFO" in about ten
// steps over the default second, each step an automate call per parameter, the discrete waveform at its
// target from the first step; typing 150 as the fade time gives 99 seconds, the fader's top.
TEST(FrameworkEditorX11, ProgramButtonFadesAndTheFadeTimeText) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  sorv::reg::testing::TempStoreFolder store;
  const fs::path dir = fs::current_path() / "framework-preset-panel";
  EditorRun run(display, dir, {}, "4");
  ASSERT_TRUE(run.start()) << run.err();
  run.xdo({"mousemove", "--window", "WIN", "198", "178", "click", "1"}, 1600);
  run.xdo({"mousemove", "--window", "WIN", "60", "125", "click", "1"}, 200);
  run.xdo({"type", "150"}, 100);
  run.xdo({"key", "Return"}, 400);
  ASSERT_EQ(run.finish(), 0) << run.err();
  const std::vector<double> gain = automated(run.log(), 0), waveform = automated(run.log(), 1);
  ASSERT_GE(gain.size(), 8u) << run.log();
  EXPECT_LE(gain.size(), 12u) << run.log();
  for (std::size_t i = 1; i < gain.size(); ++i) EXPECT_GT(gain[i], gain[i - 1]) << i;
  EXPECT_DOUBLE_EQ(gain.back(), 0.75);
  EXPECT_EQ(waveform.size(), gain.size());
  for (double w : waveform) EXPECT_DOUBLE_EQ(w, 0.5);
  // 99 seconds put the fade fader's handle at the top of its track.
  EXPECT_EQ(pixel(run.screenshot(), 270, 14), pengui::testing::kHandle);
}

}  // namespace
