// VQ2 started by a mixer host through the device, on the virtual display: the ReWire panel stands in for the
// main window and draws the driven (silent) song, follows a drag only past 3 pixels, and a double click
// gives the main window back.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/registry/registry.h"
#include "tracker/app/tests/program_runner.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_test;

struct Window {
  std::string Id;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

std::vector<Window> VisibleWindows(const std::string& display) {
  std::istringstream ids(
      Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Sorvinaxel 2' 2>/dev/null"));
  std::vector<Window> out;
  for (std::string id; ids >> id;) {
    Window w{id};
    std::istringstream shell(Capture("DISPLAY=" + display + " xdotool getwindowgeometry --shell " + id));
    for (std::string line; std::getline(shell, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") w.X = value;
      if (key == "Y") w.Y = value;
      if (key == "WIDTH") w.Width = value;
      if (key == "HEIGHT") w.Height = value;
    }
    out.push_back(w);
  }
  return out;
}

std::optional<Window> Panel(const std::string& display) {
  for (const Window& w : VisibleWindows(display))
    if (w.Width == 352 && w.Height == 88) return w;
  return std::nullopt;
}

bool MainWindowShown(const std::string& display) {
  for (const Window& w : VisibleWindows(display))
    if (w.Width > 352 && w.Height > 88) return true;
  return false;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

int XDo(const std::string& display, const std::string& arguments) {
  return std::system(("DISPLAY=" + display + " xdotool " + arguments).c_str());
}

TEST(ProgramReWire, ThePanelStandsInForTheMainWindowUntilADoubleClick) {
  const char* display_env = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!display_env || !*display_env) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
  for (const char* tool : {"xdotool", "import", "convert"})
    if (!Available(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string display = display_env;

  // The installation the device starts the program from: its "VQ2" and the ReWire library.
  ProgramHome home;
  const fs::path inst = home.Root() / "inst";
  fs::create_directories(inst);
  fs::create_symlink(REWIRE_LIBRARY, inst / "ReWire.so");
  std::ofstream(inst / "VQ2") << "#!/bin/sh\nexec '" << VQ2_PATH << "' \"$@\"\n";
  fs::permissions(inst / "VQ2", fs::perms::owner_all);
  WithSettingsOf(home, [&] {
    reg::Key key;
    ASSERT_EQ(reg::CreateKey(reg::Root::LocalMachine, "Software\\Pelkwist\\Sorvinaxel", key), reg::Status::Ok);
    ASSERT_EQ(reg::SetString(key, "Path", inst.string()), reg::Status::Ok);
    ASSERT_EQ(reg::CreateKey(reg::Root::LocalMachine,
                             "Software\\Propellerhead Software\\ReWire\\Sorvinaxel", key),
              reg::Status::Ok);
    ASSERT_EQ(reg::SetString(key, "Device Path", DEVICE_LIBRARY), reg::Status::Ok);
  });
  auto env = home.Environment();
  env["DISPLAY"] = display;
  env["QT_QPA_PLATFORM"] = "xcb";
  ASSERT_FALSE(Panel(display)) << "a panel of another run is still on the display";

  // The host drives blocks for some seconds; the panel shows meanwhile.
  const pid_t mixer = Spawn({MIXER_PATH, "--rate", "44100", "--block", "512", "--blocks", "1500", "--pace", "10",
                             "--settle", "2000", "--out", (home.Root() / "mix").string()},
                            env, home.Root() / "mixer.log");
  std::optional<Window> panel;
  ASSERT_TRUE(WaitUntil([&] { return (panel = Panel(display)).has_value(); }, 40s))
      << Capture("cat '" + (home.Root() / "mixer.log").string() + "'");
  EXPECT_FALSE(MainWindowShown(display)) << "the panel replaces the main window";

  // The scope draws the silent song as its middle row: the brightest colour in the middle columns.
  fs::create_directories(SORV_SCREENSHOT_DIR);
  const std::string shot = std::string(SORV_SCREENSHOT_DIR) + "/vq2_rewire_panel.png";
  auto middle_pixel = [&] {
    std::system(("DISPLAY=" + display + " import -window " + panel->Id + " '" + shot + "'").c_str());
    return Capture("convert '" + shot + "' -format '%[pixel:p{208,46}]' info:");
  };
  std::string pixel;
  EXPECT_TRUE(WaitUntil([&] { return (pixel = middle_pixel()) == "srgb(224,224,128)"; }, 10s)) << pixel;
  EXPECT_EQ(Capture("convert '" + shot + "' -format '%[pixel:p{208,40}]' info:"), "srgb(64,72,96)");

  // A drag of 3 pixels leaves the panel in place; one of 4 moves it.
  XDo(display, "mousemove --window " + panel->Id + " 20 20 mousedown 1");
  XDo(display, "mousemove_relative -- 3 3");
  std::this_thread::sleep_for(300ms);
  const std::optional<Window> after3 = Panel(display);
  ASSERT_TRUE(after3);
  EXPECT_EQ(after3->X, panel->X);
  EXPECT_EQ(after3->Y, panel->Y);
  XDo(display, "mousemove_relative -- 1 1");
  std::this_thread::sleep_for(300ms);
  XDo(display, "mouseup 1");
  const std::optional<Window> after4 = Panel(display);
  ASSERT_TRUE(after4);
  EXPECT_EQ(after4->X, panel->X + 4);
  EXPECT_EQ(after4->Y, panel->Y + 4);

  // A double click gives the main window back.
  XDo(display, "mousemove --window " + panel->Id + " 20 20 click --repeat 2 --delay 80 1");
  EXPECT_TRUE(WaitUntil([&] { return MainWindowShown(display) && !Panel(display); }, 10s));

  // The host is stopped here (how its end closes the program the link's own tests show), then the program.
  ::kill(mixer, SIGKILL);
  ::waitpid(mixer, nullptr, 0);
  for (const Window& w : VisibleWindows(display)) {
    const int pid = std::atoi(Capture("DISPLAY=" + display + " xdotool getwindowpid " + w.Id).c_str());
    if (pid > 0) ::kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace sorv
