// The rack's editor in vst2host --editor on the test display, driven with xdotool: the editor, the chooser
// from an empty row, "TAP Stereo Echo" loaded with its generated pages, a bar click that reaches the
// context file's record, the slot menu, the context box and the Context Selector at a first open. The
// screenshots stay in rack-shots/ of the test's build folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <regex>
#include <set>
#include <thread>

#include "platform/dshow/filters.h"
#include "plugins/rack/context_store.h"
#include "plugins/rack/rack_module.h"
#include "tools/vst2host/run_tool.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sorv::vst2host::runTool;

const char* testDisplay() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/import") ? d : nullptr;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts a program with that environment, its output to the files given (or /dev/null); -1 when it failed.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const char* out, const char* err) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out ? out : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err ? err : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct TopWindow {
  std::string id;
  int width, height, x, y;
};

class RackX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    display = testDisplay();
    if (!display) GTEST_SKIP() << "no test display";
    dir = fs::temp_directory_path() / ("rack-x11-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "settings");
    ::setenv("SORVINAXEL_REGISTRY_DIR", (dir / "settings").c_str(), 1);  // vst2host reads the same ones
    shots = fs::path(SORV_RACK_SHOTS);
    fs::create_directories(shots);
  }
  void TearDown() override {
    if (pid > 0) finish();
    if (clipOwner > 0) {
      kill(clipOwner, SIGTERM);
      waitpid(clipOwner, nullptr, 0);
    }
    fs::remove_all(dir);
  }
  void start(double seconds) {
    std::vector<std::string> args = {SORV_VST2HOST,   SORV_RACK_PLUGIN, "--editor", "--editor-time",
                                     std::to_string(seconds), "--window-id", (dir / "window-id").string(),
                                     "--chunk-out",   (dir / "chunk").string()};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    env.push_back(std::string("DISPLAY=") + display);
    pid = Spawn(args, env, nullptr, (dir / "stderr").c_str());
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
  void xdo(std::vector<std::string> args, int settleMs = 400) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const auto r = runTool(cmd, {std::string("DISPLAY=") + display});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  }
  // The top-level windows on the display (children of the root).
  std::vector<TopWindow> topWindows() {
    const auto r = runTool({"/usr/bin/xwininfo", "-root", "-children"}, {std::string("DISPLAY=") + display});
    std::vector<TopWindow> out;
    static const std::regex line(R"(^\s+(0x[0-9a-f]+) .*: \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      if (std::regex_search(l, m, line))
        out.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
    }
    return out;
  }
  // A top-level window that was not there before.
  TopWindow newWindow(const std::vector<TopWindow>& before) {
    for (int i = 0; i < 50; ++i) {
      for (const TopWindow& w : topWindows()) {
        if (std::none_of(before.begin(), before.end(), [&](const TopWindow& b) { return b.id == w.id; })) return w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }
  // The CLIPBOARD's record of format 128, as another program reads it.
  std::string readClipboard() {
    const auto r = runTool({"/usr/bin/xclip", "-selection", "clipboard", "-t", "WINUI_CLIPBOARD_FORMAT_128", "-o"},
                           {std::string("DISPLAY=") + display});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // Another program owns the CLIPBOARD with the file's bytes under format 128 (until the test ends).
  void putClipboard(const fs::path& file) {
    std::vector<std::string> args = {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-t",
                                     "WINUI_CLIPBOARD_FORMAT_128", "-i", file.string()};
    clipOwner = Spawn(args, {std::string("DISPLAY=") + display, "PATH=/usr/bin:/bin"}, nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  void shot(const std::string& id, const char* name) {
    const auto r = runTool({"/usr/bin/import", "-window", id, (shots / name).string()},
                           {std::string("DISPLAY=") + display});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }

  const char* display = nullptr;
  fs::path dir, shots;
  pid_t pid = -1;
  pid_t clipOwner = -1;
  std::string window;
};

// The line of a name in the chooser's list, which sorts without regard to case (equal ones in arrival order).
int SortedLine(const std::string& wanted, int* count) {
  dshow::SetClassesRoot(dshow::BuildMachineClasses());
  RackModule_Acquire();
  std::vector<std::string> sorted;
  auto lower = [](std::string v) {
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
  };
  for (int i = 0; i < FilterCatalog_Count(); ++i) {
    const std::string name = FilterCatalog_Name(i);
    if (name.empty()) continue;
    const auto at = std::upper_bound(sorted.begin(), sorted.end(), lower(name),
                                     [&](const std::string& t, const std::string& s) { return t < lower(s); });
    sorted.insert(at, name);
  }
  RackModule_Release();
  *count = static_cast<int>(sorted.size());
  const auto it = std::find(sorted.begin(), sorted.end(), wanted);
  return it == sorted.end() ? -1 : static_cast<int>(it - sorted.begin());
}

// How many "TAP Stereo Echo" states (id 2143, ten controls) a rack state holds.
int Filters(const std::string& state) {
  const std::uint32_t head[2] = {2143, 10};
  const std::string key(reinterpret_cast<const char*>(head), 8);
  int n = 0;
  for (std::size_t at = state.find(key); at != std::string::npos; at = state.find(key, at + 1)) ++n;
  return n;
}

float LDelayInRecord(const std::string& ctx, std::uint32_t handle) {
  if (handle == 0 || handle + 7 > ctx.size()) return -1;
  std::uint32_t n = 0;
  std::memcpy(&n, ctx.data() + handle + 3, 4);
  const std::string state = ctx.substr(handle + 7, n);
  // The LADSPA state: id 2143, ten controls, then the values; L Delay is the first.
  const std::uint32_t head[2] = {2143, 10};
  const std::size_t at = state.find(std::string(reinterpret_cast<const char*>(head), 8));
  if (at == std::string::npos || at + 12 > state.size()) return -1;
  float v;
  std::memcpy(&v, state.data() + at + 8, 4);
  return v;
}

TEST_F(RackX11, TheEditorLoadsAFilterWhosePageChangesTheStoredState) {
  int count = 0;
  const int line = SortedLine("TAP Stereo Echo", &count);
  ASSERT_GE(line, 0) << "tap-plugins are installed by tools/install-deps";
  const fs::path ctx = dir / "rack.ctx";
  ContextStore_WriteSettings(ctx.c_str(), 0);
  start(22);
  ASSERT_FALSE(window.empty()) << readFile(dir / "stderr");
  const auto geometry = runTool({"/usr/bin/xdotool", "getwindowgeometry", window}, {std::string("DISPLAY=") + display});
  EXPECT_NE(geometry.out.find("272x114"), std::string::npos) << geometry.out;
  shot(window, "rack-editor.png");

  // An empty row: the chooser at the click point with the whole catalogue.
  auto before = topWindows();
  xdo({"mousemove", "--window", window, "50", "45", "click", "1"});
  const TopWindow chooser = newWindow(before);
  ASSERT_FALSE(chooser.id.empty()) << runTool({"/usr/bin/xwininfo", "-root", "-children"},
                                              {std::string("DISPLAY=") + display}).out
                                   << before.size() << readFile(dir / "stderr");
  EXPECT_EQ(chooser.width, 260);
  EXPECT_EQ(chooser.height, 480);
  shot(chooser.id, "rack-chooser.png");
  // The first line gets the focus, End goes to the last; Up walks back to the plug-in; Enter is OK.
  xdo({"mousemove", std::to_string(chooser.x + 40), std::to_string(chooser.y + 30), "click", "1"});
  xdo({"key", "End"}, 100);
  for (int i = 0; i < count - 1 - line; ++i) xdo({"key", "Up"}, 20);
  before = topWindows();
  xdo({"key", "Return"}, 800);
  const TopWindow filterWindow = newWindow(before);
  ASSERT_FALSE(filterWindow.id.empty());
  shot(filterWindow.id, "rack-filter-window.png");
  // A click on the right part of L Delay's bar (the page's first row) moves it by a tenth: 100 ms -> 300 ms.
  // The page lies at (1, 20) of the client area, below the frame and the caption.
  TopWindow placed = filterWindow;
  for (const TopWindow& w : topWindows())
    if (w.id == filterWindow.id) placed = w;
  const int frame = (placed.width - 320 - 4) / 2;
  const int caption = placed.height - 196 - 24 - 2 * frame;
  xdo({"mousemove", std::to_string(placed.x + frame + 1 + 190 + 70),
       std::to_string(placed.y + frame + caption + 20 + 2 + 12), "click", "1"}, 600);
  shot(filterWindow.id, "rack-filter-window-changed.png");

  // The slot menu on the filled row (left of the filter window, which opened at the click point).
  before = topWindows();
  xdo({"mousemove", "--window", window, "20", "38", "click", "3"});
  const TopWindow menu = newWindow(before);
  ASSERT_FALSE(menu.id.empty());
  shot(menu.id, "rack-slot-menu.png");
  // COPY All Rack: another program reads the record under its format number.
  xdo({"mousemove", std::to_string(menu.x + 40), std::to_string(menu.y + 155), "click", "1"});
  const std::string all = readClipboard();
  const std::string allType = "{30EDA504-3F5F-11d3-9C53-60D408C10000}Pandor16AllRack";
  ASSERT_GT(all.size(), allType.size() + 5);
  EXPECT_EQ(all.substr(0, allType.size() + 1), allType + std::string(1, '\0'));
  std::uint32_t length = 0;
  std::memcpy(&length, all.data() + allType.size() + 1, 4);
  EXPECT_EQ(length, all.size() - allType.size() - 5);
  const std::string rackState = all.substr(allType.size() + 5);
  EXPECT_EQ(Filters(rackState), 1);

  // COPY Plug-in, the record given back by xclip, PASTE on the empty row 3.
  before = topWindows();
  xdo({"mousemove", "--window", window, "20", "38", "click", "3"});
  TopWindow again = newWindow(before);
  ASSERT_FALSE(again.id.empty());
  xdo({"mousemove", std::to_string(again.x + 40), std::to_string(again.y + 134), "click", "1"});
  const std::string one = readClipboard();
  ASSERT_EQ(one.rfind("{30EDA504-3F5F-11d3-9C53-60D408C10000}Pandor16Plugin", 0), 0u);
  {
    std::ofstream(dir / "slot.bin", std::ios::binary) << one;
  }
  putClipboard(dir / "slot.bin");
  before = topWindows();
  xdo({"mousemove", "--window", window, "20", std::to_string(9 + 2 * 24 + 10), "click", "3"});
  again = newWindow(before);
  ASSERT_FALSE(again.id.empty());
  xdo({"mousemove", std::to_string(again.x + 40), std::to_string(again.y + 175), "click", "1"}, 800);

  EXPECT_EQ(finish(), 0) << readFile(dir / "stderr");
  const std::string chunk = readFile(dir / "chunk");
  ASSERT_EQ(chunk.size(), 4u);
  std::uint32_t handle = 0;
  std::memcpy(&handle, chunk.data(), 4);
  EXPECT_FLOAT_EQ(LDelayInRecord(readFile(ctx), handle), 300.0f);
  std::uint32_t n = 0;
  const std::string file = readFile(ctx);
  ASSERT_GE(file.size(), handle + 7u);
  std::memcpy(&n, file.data() + handle + 3, 4);
  EXPECT_EQ(Filters(file.substr(handle + 7, n)), 2) << "the pasted filter is in the stored rack";
}

TEST_F(RackX11, AFirstOpenAskedAtStartShowsTheContextSelector) {
  const fs::path ctx = dir / "start.ctx";
  ContextStore_WriteSettings(ctx.c_str(), 1);
  auto before = topWindows();
  start(6);
  ASSERT_FALSE(window.empty()) << readFile(dir / "stderr");
  std::vector<TopWindow> known = before;
  known.push_back({window, 0, 0, 0, 0});
  TopWindow selector{};
  for (int i = 0; i < 40 && selector.id.empty(); ++i) {
    for (const TopWindow& w : topWindows())
      if (w.width > 400 && w.height > 250 && w.width < 430) selector = w;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(selector.id.empty());
  shot(selector.id, "rack-context-selector.png");
  xdo({"key", "Escape"});
  // The context box asks before it reselects.
  before = topWindows();
  xdo({"mousemove", "--window", window, "250", "97", "click", "1"});
  const TopWindow box = newWindow(before);
  EXPECT_FALSE(box.id.empty());
  if (!box.id.empty()) shot(box.id, "rack-context-question.png");
  xdo({"key", "Escape"});
  EXPECT_EQ(finish(), 0) << readFile(dir / "stderr");
  ContextStore_WriteSettings(ctx.c_str(), 0);
}

}  // namespace
