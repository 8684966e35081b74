// The strip's editor in vst2host --editor on the test display, driven with xdotool: its screenshot, and a
// scripted edit (Hard, a threshold drag past -3 dB) read back from the chunk the host saves. Then the
// library loaded once in this program with 4 and 16 instances: the floating window's layouts and its bars
// falling live, in the window and the editor, and on in the window once the editor is closed.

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
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "platform/winui/tests/x11_host.h"
#include "plugins/strip/meter_view.h"
#include "plugins/strip/strip_settings.h"
#include "tools/vst2host/plugin_host.h"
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
    std::vector<std::string> args = {SORV_VST2HOST,
                                     SORV_GALLIMORE,
                                     "--editor",
                                     "--editor-time",
                                     std::to_string(seconds),
                                     "--window-id",
                                     (dir / "window-id").string(),
                                     "--chunk-out",
                                     (dir / "chunk").string(),
                                     "--screenshot",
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
  // The meter window by its title, 200 × 100 at its first opening.
  const auto found = runTool({"/usr/bin/xdotool", "search", "--name", kMeterWindowTitle},
                             {std::string("DISPLAY=") + display});
  const std::string meters = found.out.substr(0, found.out.find('\n'));
  ASSERT_FALSE(meters.empty()) << found.err;
  const auto size = runTool({"/usr/bin/xwininfo", "-id", meters}, {std::string("DISPLAY=") + display});
  EXPECT_NE(size.out.find("Width: 200"), std::string::npos) << size.out;
  EXPECT_NE(size.out.find("Height: 100"), std::string::npos) << size.out;
  const auto state =
      runTool({"/usr/bin/xprop", "-id", meters, "_NET_WM_STATE"}, {std::string("DISPLAY=") + display});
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

// ---- the library loaded once, several instances, a live signal

using sorv::vst2host::Audio;
using sorv::vst2host::PluginHost;
using sorv::vst2host::RenderSettings;

constexpr winui::DWORD kMeterStyle = winui::WS_DLGFRAME | winui::WS_SYSMENU | 0x00040000 | 0x00020000;
constexpr winui::DWORD kDialogStyle =
    winui::WS_POPUP | winui::WS_CAPTION | winui::WS_SYSMENU | winui::DS_MODALFRAME;

// Where the client area sits in a window of that style: winui draws the frame itself.
winui::RECT insetsOf(winui::DWORD style) {
  using namespace winui;
  HeadlessBackend& b = UseHeadlessBackend();
  (void)b;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "InsetProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "InsetProbe", "", style, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  RECT outer{}, client{};
  GetWindowRect(w, &outer);
  GetClientRect(w, &client);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  const RECT in{o.x - outer.left, o.y - outer.top,
                (outer.right - outer.left) - client.right - (o.x - outer.left),
                (outer.bottom - outer.top) - client.bottom - (o.y - outer.top)};
  DestroyWindow(w);
  UnregisterClassA("InsetProbe", nullptr);
  SetBackend(nullptr);
  return in;
}

class StripLive : public ::testing::Test {
 public:
  // The window's client pixels, 0x00RRGGBB, rows top-down.
  struct Shot {
    std::vector<std::uint32_t> px;
    int width = 0, height = 0;
    std::chrono::steady_clock::time_point at;
    std::uint32_t operator()(int cx, int cy) const {
      return px.empty() ? 0 : px[static_cast<std::size_t>(cy) * width + cx] & 0xFFFFFF;
    }
  };

 protected:
  void SetUp() override {
    display = testDisplay();
    if (!display) GTEST_SKIP() << "no test display";
    dir = fs::temp_directory_path() / ("strip-live-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "settings");
    fs::create_directories(SORV_STRIP_SHOTS);
    ::setenv("DISPLAY", display, 1);
    ::setenv("SORVINAXEL_REGISTRY_DIR", (dir / "settings").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    insets = insetsOf(kMeterStyle);
    dialogInsets = insetsOf(kDialogStyle);
    x = std::make_unique<winui_test::X11Host>(display);
    ASSERT_TRUE(x->ok());
  }
  void TearDown() override {
    stopAudio();
    if (editorOpen) closeEditor();
    if (parent) x->destroyWindow(parent);
    hosts.clear();
    x.reset();
    fs::remove_all(dir);
  }
  // The meter window's place for its next opening: a client area of that size at (60, 60).
  void storePlace(int clientWidth, int clientHeight) {
    const std::int32_t v[4] = {60, 60, 60 + clientWidth + insets.left + insets.right,
                               60 + clientHeight + insets.top + insets.bottom};
    const char* names[4] = {"Window x0", "Window y0", "Window x1", "Window y1"};
    sorv::reg::Key k;
    ASSERT_EQ(sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, kMeterWindowKey, k), sorv::reg::Status::Ok);
    for (int i = 0; i < 4; ++i) {
      const auto u = static_cast<std::uint32_t>(v[i]);
      sorv::reg::SetValue(
          k, names[i], sorv::reg::kBinary,
          std::vector<std::uint8_t>{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                    static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
    }
  }
  void add(int count) {
    std::lock_guard<std::mutex> hold(hostsLock);
    for (int i = 0; i < count; ++i) {
      auto h = std::make_unique<PluginHost>();
      std::string error;
      ASSERT_TRUE(h->load(SORV_GALLIMORE, error)) << error;
      h->open(44100.0f, 512);
      h->setMains(true);
      hosts.push_back(std::move(h));
    }
  }
  // Blocks in real time: the first instance gets a full-scale tone while `loud`, every other one silence.
  void startAudio() {
    running = true;
    audio = std::thread([this] {
      Audio tone, quiet;
      tone.channels.assign(2, std::vector<float>(512));
      quiet.channels.assign(2, std::vector<float>(512, 0.0f));
      RenderSettings block;
      block.frames = 512;
      double phase = 0;
      auto next = std::chrono::steady_clock::now();
      while (running) {
        for (std::size_t i = 0; i < 512; ++i, phase += 2 * M_PI * 1000 / 44100)
          tone.channels[0][i] = tone.channels[1][i] = static_cast<float>(std::sin(phase));
        {
          std::lock_guard<std::mutex> hold(hostsLock);
          for (std::size_t i = 0; i < hosts.size(); ++i)
            hosts[i]->render(i == 0 && loud ? tone : quiet, block);
        }
        next += std::chrono::microseconds(512 * 1000000LL / 44100);
        std::this_thread::sleep_until(next);
      }
    });
  }
  void stopAudio() {
    running = false;
    if (audio.joinable()) audio.join();
  }
  // The host's idle for the editor, about 60 times a second (none once the editor is closed).
  void idle(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (editorOpen) hosts.front()->dispatch(effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  void xdo(std::vector<std::string> args) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const auto r = runTool(cmd, {std::string("DISPLAY=") + display});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  // The editor of the first instance in a window of ours, and its meter button pressed.
  std::uintptr_t openEditorAndMeters() {
    parent = x->createWindow(600, 60, 170, 650);
    hosts.front()->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    editorOpen = true;
    idle(300);
    xdo({"mousemove", "--window", std::to_string(parent), "17", "71"});
    xdo({"click", "1"});
    idle(400);
    const auto found = runTool({"/usr/bin/xdotool", "search", "--name", kMeterWindowTitle},
                               {std::string("DISPLAY=") + display});
    return std::strtoull(found.out.c_str(), nullptr, 10);
  }
  std::uintptr_t windowNamed(const char* title) {
    const auto found =
        runTool({"/usr/bin/xdotool", "search", "--name", title}, {std::string("DISPLAY=") + display});
    return std::strtoull(found.out.c_str(), nullptr, 10);
  }
  // A click at a client point of a dialog-styled window.
  void clickIn(std::uintptr_t window, int cx, int cy, int button = 1) {
    xdo({"mousemove", "--window", std::to_string(window), std::to_string(cx + dialogInsets.left),
         std::to_string(cy + dialogInsets.top)});
    xdo({"click", std::to_string(button)});
    idle(250);
  }
  void closeEditor() {
    hosts.front()->dispatch(effEditClose);
    editorOpen = false;
  }
  Shot meterShot(std::uintptr_t window, int clientWidth, int clientHeight, const char* png = nullptr) {
    const int w = clientWidth + insets.left + insets.right, h = clientHeight + insets.top + insets.bottom;
    Shot s;
    s.at = std::chrono::steady_clock::now();
    const auto all = x->pixels(window, w, h);
    if (all.empty()) return s;
    s.width = clientWidth;
    s.height = clientHeight;
    for (int y = 0; y < clientHeight; ++y)
      for (int cx = 0; cx < clientWidth; ++cx)
        s.px.push_back(all[static_cast<std::size_t>(y + insets.top) * w + cx + insets.left]);
    if (png) {
      std::string error;
      winui::WritePng(std::string(SORV_STRIP_SHOTS) + "/" + png, s.px.data(), s.width, s.height, error);
    }
    return s;
  }
  Shot editorShot() {
    Shot s;
    s.at = std::chrono::steady_clock::now();
    s.px = x->pixels(parent, 170, 650);
    s.width = 170;
    s.height = 650;
    return s;
  }

  const char* display = nullptr;
  fs::path dir;
  winui::RECT insets{}, dialogInsets{};
  std::unique_ptr<winui_test::X11Host> x;
  std::mutex hostsLock;
  std::vector<std::unique_ptr<PluginHost>> hosts;
  std::thread audio;
  std::atomic<bool> running{false}, loud{false};
  bool editorOpen = false;
  std::uintptr_t parent = 0;
};

// A level bar's hold line and top, as y in the shot: the first lit row from the top of the bar's area is the
// white hold, the next one below it the bar itself.
struct BarReading {
  int hold = -1, top = -1;
};
BarReading readBar(const StripLive::Shot& s, int column, int areaTop, int areaBottom) {
  BarReading r;
  const std::uint32_t background = s(column, areaTop);
  for (int y = areaTop; y < areaBottom; ++y) {
    const std::uint32_t c = s(column, y);
    if (r.hold < 0 && c == 0xFFFFFF) {
      r.hold = y;
    } else if (r.hold >= 0 && y > r.hold + 1 && c != background && c != 0xFFFFFF) {
      r.top = y;
      break;
    }
  }
  return r;
}

TEST_F(StripLive, FourThenSixteenInstancesShareTheWindowAndItsBarsFallLive) {
  constexpr int kWidth = 400, kHeight = 300;
  storePlace(kWidth, kHeight);
  add(4);
  const std::uintptr_t meters = openEditorAndMeters();
  ASSERT_NE(meters, 0u) << "the meter window by its title";
  idle(200);
  // Four cells of 100 pixels in one row: label boxes (library grey) along the bottom, none half-way.
  const Shot four = meterShot(meters, kWidth, kHeight, "four.png");
  const std::uint32_t label = 0x545454;
  for (int cell = 0; cell < 4; ++cell)
    EXPECT_EQ(four(cell * 100 + 33, kHeight - 15 + 3), label) << "cell " << cell;
  EXPECT_EQ(four(33, 150 - 15 + 3), 0u) << "one row";

  // 12 more: two rows of 8 cells 50 wide and 150 high.
  add(12);
  idle(300);
  const Shot sixteen = meterShot(meters, kWidth, kHeight, "sixteen.png");
  for (int cell = 0; cell < 8; ++cell) {
    EXPECT_EQ(sixteen(cell * 50 + 5, 150 - 15 + 3), label) << "first row, cell " << cell;
    EXPECT_EQ(sixteen(cell * 50 + 5, 300 - 15 + 3), label) << "second row, cell " << cell;
  }

  // A tone into the first instance for a second, then silence: the input bars fall 1.8 dB per meter frame
  // (36 dB/s) and the holds 0.05 dB (1 dB/s). The first cell's input bar: x 2 to 13, y 0 to 135 for
  // -43 ... +6 dB; the editor's: x 55 to 67, y 9 to 204, the same range.
  startAudio();
  loud = true;
  idle(1000);
  loud = false;
  auto measure = [&](bool withEditor, const char* name) {
    idle(150);
    const Shot w1 = meterShot(meters, kWidth, kHeight), e1 = withEditor ? editorShot() : Shot{};
    idle(700);
    const Shot w2 = meterShot(meters, kWidth, kHeight, name), e2 = withEditor ? editorShot() : Shot{};
    const double seconds = std::chrono::duration<double>(w2.at - w1.at).count();
    struct Bar {
      const char* where;
      const Shot &a, &b;
      int column, top, bottom;
    };
    std::vector<Bar> bars = {{"window", w1, w2, 7, 0, 135}};
    if (withEditor) bars.push_back({"editor", e1, e2, 61, 9, 204});
    for (const Bar& bar : bars) {
      SCOPED_TRACE(bar.where);
      const BarReading r1 = readBar(bar.a, bar.column, bar.top, bar.bottom);
      const BarReading r2 = readBar(bar.b, bar.column, bar.top, bar.bottom);
      ASSERT_GE(r1.hold, 0);
      ASSERT_GE(r1.top, 0);
      ASSERT_GE(r2.top, 0);
      const double perDb = (bar.bottom - bar.top) / 49.0;
      const double barFall = (r2.top - r1.top) / perDb, holdFall = (r2.hold - r1.hold) / perDb;
      EXPECT_NEAR(barFall / seconds, 36.0, 8.0) << barFall << " dB in " << seconds << " s";
      EXPECT_NEAR(holdFall / seconds, 1.0, 1.5) << holdFall << " dB in " << seconds << " s";
    }
  };
  measure(true, "falling.png");
  // The editor closes; the window goes on with nobody idling.
  closeEditor();
  loud = true;
  idle(1000);
  loud = false;
  measure(false, "falling-without-editor.png");
  stopAudio();
  // The window carries icon 101 for the window manager.
  const auto icon = runTool({"/usr/bin/xprop", "-id", std::to_string(meters), "_NET_WM_ICON"},
                            {std::string("DISPLAY=") + display});
  EXPECT_NE(icon.out.find("32 x 32"), std::string::npos) << icon.out << icon.err;
  // Dragged by its client area (on the meter thread: no editor is open), then the last instance goes: the
  // window leaves its new place in the settings store.
  xdo({"mousemove", "--window", std::to_string(meters), "200", "60"});
  xdo({"mousedown", "1"});
  idle(100);
  xdo({"mousemove_relative", "--", "40", "30"});
  idle(100);
  xdo({"mouseup", "1"});
  idle(200);
  hosts.clear();
  const std::int32_t width = kWidth + insets.left + insets.right,
                     height = kHeight + insets.top + insets.bottom;
  const std::int32_t expected[4] = {100, 90, 100 + width, 90 + height};
  const char* names[4] = {"Window x0", "Window y0", "Window x1", "Window y1"};
  sorv::reg::Key k;
  ASSERT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, kMeterWindowKey, k), sorv::reg::Status::Ok);
  for (int i = 0; i < 4; ++i) {
    std::vector<std::uint8_t> bytes(8);
    std::uint32_t got = 0;
    sorv::reg::ValueType type = sorv::reg::kNone;
    ASSERT_EQ(sorv::reg::QueryValue(k, names[i], &type, bytes, &got), sorv::reg::Status::Ok) << names[i];
    bytes.resize(got);
    const auto u = static_cast<std::uint32_t>(expected[i]);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{
                         static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                         static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)}))
        << names[i];
  }
}

TEST_F(StripLive, CellsTooSmallSayNotEnoughPlace) {
  storePlace(200, 100);
  add(16);
  const std::uintptr_t meters = openEditorAndMeters();
  ASSERT_NE(meters, 0u);
  idle(200);
  const Shot s = meterShot(meters, 200, 100, "not-enough.png");
  int text = 0, below = 0;
  for (int y = 2; y < 26; ++y)
    for (int cx = 2; cx < 60; ++cx) text += s(cx, y) != 0;
  for (int y = 40; y < 100; ++y)
    for (int cx = 0; cx < 200; ++cx) below += s(cx, y) != 0;
  EXPECT_GT(text, 20) << "\"Not enough\" and \"place...\"";
  EXPECT_EQ(below, 0) << "no cells";
}

// With the editor closed the meter thread alone pumps the window, its menu, the options dialog and the
// colour chooser. The right button's menu at (160, 160): "Always Visible" (first entry) and "Display
// options..." (third); menu entries are 20 pixels high from 2 pixels below the pointer.
TEST_F(StripLive, MenuAlwaysVisibleOptionsAndTheColourChooserWithNoEditorOpen) {
  storePlace(400, 300);
  add(1);
  const std::uintptr_t meters = openEditorAndMeters();
  ASSERT_NE(meters, 0u);
  closeEditor();
  const std::string id = std::to_string(meters);
  auto menuEntry = [&](int entry) {
    xdo({"mousemove", "--window", id, "100", "100"});
    xdo({"click", "3"});
    idle(250);
    xdo({"mousemove", "190", std::to_string(160 + 2 + 20 * entry + 10)});
    xdo({"click", "1"});
    idle(250);
  };
  auto state = [&] {
    return runTool({"/usr/bin/xprop", "-id", id, "_NET_WM_STATE"}, {std::string("DISPLAY=") + display}).out;
  };
  ASSERT_NE(state().find("_NET_WM_STATE_ABOVE"), std::string::npos);
  menuEntry(0);
  EXPECT_EQ(state().find("_NET_WM_STATE_ABOVE"), std::string::npos) << "Always Visible off";
  menuEntry(2);
  const std::uintptr_t options = windowNamed("Measure Display Options");
  ASSERT_NE(options, 0u) << "the options dialog";
  const auto where =
      runTool({"/usr/bin/xwininfo", "-id", std::to_string(options)}, {std::string("DISPLAY=") + display});
  EXPECT_NE(where.out.find("Absolute upper-left X:  160"), std::string::npos) << where.out;
  EXPECT_NE(where.out.find("Absolute upper-left Y:  160"), std::string::npos) << where.out;
  // "Change" for the selected first element ("Max Clip/Max Level", the peak line, white): the chooser, a
  // basic red (second row, first swatch), OK.
  clickIn(options, 180, 171);
  const std::uintptr_t chooser = windowNamed("Colour");
  ASSERT_NE(chooser, 0u) << "the colour chooser";
  clickIn(chooser, 18, 50);
  clickIn(chooser, 167, 244);
  EXPECT_EQ(windowNamed("Colour"), 0u) << "closed";
  // The swatch's bottom line, (100, 205) to (145, 205), in the new colour.
  auto shot = x->pixels(options, 300 + dialogInsets.left + dialogInsets.right,
                        520 + dialogInsets.top + dialogInsets.bottom);
  ASSERT_FALSE(shot.empty());
  const int stride = 300 + dialogInsets.left + dialogInsets.right;
  EXPECT_EQ(
      shot[static_cast<std::size_t>(205 + dialogInsets.top) * stride + 120 + dialogInsets.left] & 0xFFFFFF,
      0xFF0000u);
  clickIn(options, 155, 504);  // OK
  EXPECT_EQ(windowNamed("Measure Display Options"), 0u);
  hosts.clear();  // the last release stores the settings
  sorv::reg::Key k;
  ASSERT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio\\QELM\\Meter\\Corvan Dell", k),
            sorv::reg::Status::Ok);
  std::vector<std::uint8_t> bytes(8);
  std::uint32_t got = 0;
  sorv::reg::ValueType type = sorv::reg::kNone;
  ASSERT_EQ(sorv::reg::QueryValue(k, "MaxColor", &type, bytes, &got), sorv::reg::Status::Ok);
  bytes.resize(got);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0x00})) << "red as 0x00BBGGRR";
  ASSERT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, kMeterWindowKey, k), sorv::reg::Status::Ok);
  bytes.assign(8, 0);
  ASSERT_EQ(sorv::reg::QueryValue(k, "Always Visible", &type, bytes, &got), sorv::reg::Status::Ok);
  bytes.resize(got);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

}  // namespace
