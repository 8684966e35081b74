// The program on the test display: Ctrl+F opens the options dialog over the main window, and Escape closes
// it.
#include <gtest/gtest.h>

#include <sstream>

#include "tracker/app/tests/program_runner.h"

namespace sorv {
namespace {

using namespace app_test;

// Runs the built program as a child process on the X display named by an environment variable and
// drives it from outside with xdotool, so the test body never touches the program's own objects.
// Windows returns the ids of the visible windows whose title matches a pattern, and WaitUntil
// polls such lists until they change. Counts are compared with ones taken earlier, so windows
// already open on a shared display do not disturb the result. The steps depend on each other: find
// the new main window, focus it, send Ctrl+F, capture the dialog, send Escape.
std::vector<std::string> Windows(const std::string& display, const std::string& title) {
  std::istringstream ids(
      Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '" + title + "' 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string id; ids >> id;) out.push_back(id);
  return out;
}

// The condition is tried every 100 ms and once more after the deadline, so a change during the
// last sleep still counts.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

TEST(OptionsInTheProgram, CtrlFOpensTheDialogAndEscapeClosesIt) {
  const char* display_env = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!display_env || !*display_env) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
  for (const char* tool : {"xdotool", "import"})
    if (!Available(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string display = display_env;
  ProgramHome home;
  WithSettingsOf(home, [] { OptionSwitches[0] = 0; });  // no logo
  auto env = home.Environment();
  env["DISPLAY"] = display;
  env["QT_QPA_PLATFORM"] = "xcb";
  const std::vector<std::string> before = Windows(display, "^Sorvinaxel");
  const pid_t program = Spawn({VQ2_PATH}, env, home.Root() / "vq2.log");
  // Ended however the test ends.
  struct Ender {
    pid_t pid;
    // A failed ASSERT returns from the test body at once, so only a destructor covers those exits.
    // waitpid reaps the killed child, which would otherwise stay a zombie until the test process
    // ends.
    ~Ender() {
      ::kill(pid, SIGKILL);
      int status;
      ::waitpid(pid, &status, 0);
    }
  } ender{program};
  ASSERT_TRUE(WaitUntil([&] { return Windows(display, "^Sorvinaxel").size() == before.size() + 1; }, 30s))
      << Capture("cat " + (home.Root() / "vq2.log").string());
  std::string main_window;
  for (const std::string& id : Windows(display, "^Sorvinaxel"))
    if (std::find(before.begin(), before.end(), id) == before.end()) main_window = id;
  const std::string xdotool = "DISPLAY=" + display + " xdotool ";
  const auto dialogs = [&] { return Windows(display, "^Configuration"); };
  const std::size_t open_before = dialogs().size();
  bool opened = false;
  // Focus and key are sent up to three times, with 5 s each for the dialog to appear, so one lost
  // key press does not fail the test.
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    std::system((xdotool + "windowfocus --sync " + main_window + " >/dev/null 2>&1").c_str());
    std::system((xdotool + "key --clearmodifiers ctrl+f").c_str());
    opened = WaitUntil([&] { return dialogs().size() > open_before; }, 5s);
  }
  ASSERT_TRUE(opened) << Capture("cat " + (home.Root() / "vq2.log").string());
  const std::string dialog = dialogs().back();
  fs::create_directories(SORV_SCREENSHOT_DIR);
  const std::string shot = std::string(SORV_SCREENSHOT_DIR) + "/options_in_program.png";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(std::system(("DISPLAY=" + display + " import -window " + dialog + " '" + shot + "'").c_str()), 0);
  std::system((xdotool + "windowfocus --sync " + dialog + " >/dev/null 2>&1").c_str());
  std::system((xdotool + "key Escape").c_str());
  EXPECT_TRUE(WaitUntil([&] { return dialogs().size() == open_before; }, 5s));
}

}  // namespace
}  // namespace sorv
