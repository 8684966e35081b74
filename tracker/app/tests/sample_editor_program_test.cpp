// The program on the virtual display: F10 (Window > Samples) shows the sample editor with the song's
// current sample, and F10 again hides it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "tracker/app/tests/program_runner.h"
#include "tracker/app/tests/test_modules.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_test;

// Returns the ids of the visible windows whose name matches the pattern. No match or a failing
// xdotool gives an empty list, since its error text is dropped.
std::vector<std::string> Windows(const std::string& display, const std::string& pattern) {
  std::istringstream ids(
      Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string id; ids >> id;) out.push_back(id);
  return out;
}

// Polls every 100 ms. The last check after the deadline counts a condition that came true during
// the final sleep.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

TEST(ProgramSampleEditor, F10ShowsAndHidesTheEditor) {
  const char* display_env = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!display_env || !*display_env) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
  for (const char* tool : {"xdotool", "import"})
    if (!Available(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string display = display_env;
  ProgramHome home;
  const fs::path song = home.Root() / "sine.xm";
  WriteBytes(song, SineXM());
  auto env = home.Environment();
  env["DISPLAY"] = display;
  // Qt has to draw through X11 here, or xdotool would find no window on the display.
  env["QT_QPA_PLATFORM"] = "xcb";
  const std::string main_name = "^Sorvinaxel 2";
  const std::string editor_name = "^(Samples|.chantillons)$";
  // The display may already hold windows with these names, so the test compares with the counts
  // from before the program started.
  const std::size_t main_before = Windows(display, main_name).size();
  const std::size_t editors_before = Windows(display, editor_name).size();
  const pid_t program = Spawn({VQ2_PATH, "-nosound", song.string()}, env, home.Root() / "vq2.log");
  ASSERT_TRUE(WaitUntil([&] { return Windows(display, main_name).size() == main_before + 1; }, 30s))
      << Capture("cat " + (home.Root() / "vq2.log").string());
  const std::string main_window = Windows(display, main_name).back();
  auto press_f10 = [&] {
    // The --sync makes xdotool wait for the focus change, so the key press reaches the program's
    // window and not the one focused before.
    std::system(("DISPLAY=" + display + " xdotool windowfocus --sync " + main_window + " key F10").c_str());
  };
  press_f10();
  EXPECT_TRUE(WaitUntil([&] { return Windows(display, editor_name).size() == editors_before + 1; }, 10s));
  // The expectation above doesn't end the test, so this check keeps back() from being called on a
  // list without the editor.
  if (Windows(display, editor_name).size() == editors_before + 1) {
    // The window can be listed before it has painted its contents, so the screenshot waits a
    // little.
    std::this_thread::sleep_for(300ms);
    fs::create_directories(SORV_SCREENSHOT_DIR);
    const std::string shot = std::string(SORV_SCREENSHOT_DIR) + "/vq2_sample_editor.png";
    EXPECT_EQ(std::system(("DISPLAY=" + display + " import -window " + Windows(display, editor_name).back() +
                           " '" + shot + "'")
                              .c_str()),
              0);
    press_f10();
    EXPECT_TRUE(WaitUntil([&] { return Windows(display, editor_name).size() == editors_before; }, 10s));
  }
  ::kill(program, SIGKILL);
  // Collects the killed child so that it doesn't stay behind as a zombie; the status itself isn't
  // looked at.
  int status;
  ::waitpid(program, &status, 0);
}

}  // namespace
}  // namespace sorv
