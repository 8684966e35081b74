// The strip's editor in vst2host --editor on the test display, driven with xdotool: its screenshot, and a
// scripted edit (Hard, a threshold drag past -3 dB) read back from the chunk the host saves.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/winui/png.h"
#include "plugins/strip/strip_settings.h"
#include "tools/vst2host/run_tool.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sorv::vst2host::runTool;

const char* testDisplay() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") ? d : nullptr;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class StripX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    display = testDisplay();
    if (!display) GTEST_SKIP() << "no test display";
    dir = fs::temp_directory_path() / ("strip-x11-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "settings");
    fs::create_directories(SORV_STRIP_SHOTS);
  }
  void TearDown() override {
    if (pid > 0) finish();
    fs::remove_all(dir);
  }
  void start(double seconds) {
    std::vector<std::string> args = {SORV_VST2HOST, SORV_GALLIMORE, "--editor", "--editor-time",
                                     std::to_string(seconds), "--window-id", (dir / "window-id").string(),
                                     "--chunk-out", (dir / "chunk").string(), "--screenshot",
                                     std::string(SORV_STRIP_SHOTS) + "/editor.png"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "SORVINAXEL_REGISTRY_DIR=", 24) != 0 &&
          std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
        env.push_back(*e);
    env.push_back(std::string("DISPLAY=") + display);
    env.push_back("SORVINAXEL_REGISTRY_DIR=" + (dir / "settings").string());
    env.push_back("XDG_RUNTIME_DIR=" + dir.string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = (dir / "stderr").string();
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 500 && window.empty(); ++i) {
      const std::string id = readFile(dir / "window-id");
      if (!id.empty()) window = id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  int finish() {
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  void xdo(std::vector<std::string> args) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const auto r = runTool(cmd, {std::string("DISPLAY=") + display});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  const char* display = nullptr;
  fs::path dir;
  pid_t pid = -1;
  std::string window;
};

TEST_F(StripX11, ScreenshotAndAScriptedEditReachTheChunk) {
  start(5.0);
  ASSERT_FALSE(window.empty()) << readFile(dir / "stderr");
  // Hard, then the threshold marker dragged from -17 dB to far above the -3 dB line.
  xdo({"mousemove", "--window", window, "101", "383"});
  xdo({"click", "1"});
  xdo({"mousemove", "--window", window, "74", std::to_string(2 + 201 - 4 * 26)});
  xdo({"mousedown", "1"});
  xdo({"mousemove", "--window", window, "74", "3"});
  xdo({"mouseup", "1"});
  // The meter button opens the floating window, kept above the others.
  xdo({"mousemove", "--window", window, "17", "71"});
  xdo({"click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // winui gives top-level X windows no title: the meter window is the root's 200 × 100 child.
  const auto tree = runTool({"/usr/bin/xwininfo", "-root", "-children"}, {std::string("DISPLAY=") + display});
  std::string meters;
  std::istringstream lines(tree.out);
  for (std::string l; std::getline(lines, l);)
    if (l.find("200x100+") != std::string::npos && l.find("0x") != std::string::npos) {
      const auto at = l.find("0x");
      meters = l.substr(at, l.find(' ', at) - at);
    }
  ASSERT_FALSE(meters.empty()) << tree.out;
  const auto state = runTool({"/usr/bin/xprop", "-id", meters, "_NET_WM_STATE"}, {std::string("DISPLAY=") + display});
  EXPECT_NE(state.out.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state.out << state.err;
  xdo({"windowmove", meters, "400", "0"});  // out of the editor's screenshot
  EXPECT_EQ(finish(), 0) << readFile(dir / "stderr");
  const std::string chunk = readFile(dir / "chunk");
  ASSERT_EQ(chunk.size(), sizeof(StripSettings));
  StripSettings s;
  std::memcpy(&s, chunk.data(), sizeof s);
  EXPECT_EQ(s.compressorPreset, 2);
  EXPECT_NEAR(20 * std::log10(s.threshold), -3.0f, 1e-4);
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(winui::ReadPng(std::string(SORV_STRIP_SHOTS) + "/editor.png", px, w, h, error)) << error;
  EXPECT_EQ(w, 170);
  EXPECT_EQ(h, 650);
  // The marker now at -3 dB: y = 201 - 40·4 = 41 in the strip, drawn in the library's brush 2 red.
  const std::uint32_t marker = px[static_cast<std::size_t>(2 + 41) * 170 + 75] & 0xFFFFFF;
  const std::uint32_t above = px[static_cast<std::size_t>(2 + 41 - 20) * 170 + 75] & 0xFFFFFF;
  EXPECT_NE(marker, above);
}

}  // namespace
