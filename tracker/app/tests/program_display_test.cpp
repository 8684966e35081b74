// VQ2 on the virtual display with a JACK server: its window, one instance per user with the second start's
// module played by the first (recorded from the output ports and compared with the offline render), Shift
// for an independent instance, and a first instance again after the holder of the lock was killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "tracker/app/tests/program_runner.h"
#include "tracker/app/tests/test_modules.h"
#include "tracker/engine/output/sound_devices.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_test;

// The visible top-level windows titled like the main window.
std::vector<std::string> MainWindows(const std::string& display) {
  std::istringstream ids(
      Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Sorvinaxel 2' 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string id; ids >> id;) out.push_back(id);
  return out;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

bool Running(pid_t pid) {
  int status;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status;
  ::waitpid(pid, &status, 0);
}

std::vector<int> Channel(const std::vector<std::int16_t>& frames, int channels, int c) {
  std::vector<int> out;
  for (std::size_t i = static_cast<std::size_t>(c); i < frames.size();
       i += static_cast<std::size_t>(channels))
    out.push_back(frames[i]);
  return out;
}

std::optional<std::size_t> Onset(const std::vector<int>& s, int level) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::abs(s[i]) > level) return i;
  return std::nullopt;
}

// The largest difference between the reference and the recording aligned on it (searched around the onsets),
// over the whole reference.
std::optional<int> AlignedDifference(const std::vector<int>& recorded, const std::vector<int>& reference) {
  const auto a = Onset(recorded, 8), b = Onset(reference, 8);
  if (!a || !b) return std::nullopt;
  std::optional<int> best;
  for (long shift = -64; shift <= 64; ++shift) {
    const long start = static_cast<long>(*a) - static_cast<long>(*b) + shift;
    int worst = 0;
    std::size_t n = 0;
    for (std::size_t i = *b; i < reference.size(); ++i) {
      const long j = start + static_cast<long>(i);
      if (j < 0 || j >= static_cast<long>(recorded.size())) {
        worst = 1 << 20;
        break;
      }
      worst = std::max(worst, std::abs(recorded[static_cast<std::size_t>(j)] - reference[i]));
      ++n;
    }
    if (n > 0 && (!best || worst < *best)) best = worst;
  }
  return best;
}

TEST(ProgramDisplay, OneInstancePlaysWhatASecondStartForwardsThroughJack) {
  const char* display_env = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!display_env || !*display_env) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
  for (const char* tool : {"xdotool", "import", "jack_rec", "jack_lsp"})
    if (!Available(tool)) GTEST_SKIP() << tool << " is not installed";
  if (std::system("JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1") != 0) GTEST_SKIP() << "no JACK server";
  const std::string display = display_env;

  ProgramHome home;
  const fs::path song = home.Root() / "sine song.xm";
  app_test::WriteBytes(song, app_test::SineXM());
  WithSettingsOf(home, [] { OutputDeviceName = "ASIO: JACK"; });
  auto env = home.Environment();
  env["DISPLAY"] = display;
  env["QT_QPA_PLATFORM"] = "xcb";
  const std::vector<std::string> before = MainWindows(display);

  // The first instance: its window, and the output ports on the JACK server.
  const pid_t first = Spawn({VQ2_PATH}, env, home.Root() / "first.log");
  ASSERT_TRUE(WaitUntil([&] { return MainWindows(display).size() == before.size() + 1; }, 30s))
      << Capture("cat " + (home.Root() / "first.log").string());
  ASSERT_TRUE(WaitUntil(
      [] { return Capture("jack_lsp 2>/dev/null").find("Sorvinaxel:outport 1") != std::string::npos; }, 20s));
  std::string window;
  for (const std::string& id : MainWindows(display))
    if (std::find(before.begin(), before.end(), id) == before.end()) window = id;
  fs::create_directories(SORV_SCREENSHOT_DIR);
  const std::string shot = std::string(SORV_SCREENSHOT_DIR) + "/vq2_main_window.png";
  EXPECT_EQ(std::system(("DISPLAY=" + display + " import -window " + window + " '" + shot + "'").c_str()), 0);
  EXPECT_GT(fs::file_size(shot), 2000u);

  // A second start with the module (a path with a blank: two arguments) ends at once; no second window.
  const fs::path recording = home.Root() / "jack.wav";
  const pid_t recorder = Spawn({"jack_rec", "-f", recording.string(), "-d", "6", "-b", "16",
                                "Sorvinaxel:outport 0", "Sorvinaxel:outport 1"},
                               {}, home.Root() / "jack_rec.log");
  std::this_thread::sleep_for(500ms);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProgram({VQ2_PATH, (home.Root() / "sine").string(), "song.xm"}, env, 20s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 10s);
  EXPECT_EQ(MainWindows(display).size(), before.size() + 1);
  EXPECT_GE(WaitFor(recorder, 20s), 0);
  EXPECT_TRUE(Running(first));

  // What the output ports carried is the offline render, aligned; the ASIO output plays one bit below the
  // 16-bit output, so twice each recorded sample is compared.
  const fs::path reference = home.Root() / "render.wav";
  // The program plays in the interpolation mode of its settings (1 by default: the first mode of
  // DEFAULT.vqx).
  const std::string extensions = (fs::path(VQ2_PATH).parent_path() / "Extensions").string();
  ASSERT_EQ(RunProgram({MODTOOL_PATH, "render", song.string(), reference.string(), "--rate", "48000",
                        "--extensions", extensions, "--interpolation", "1"},
                       {}, 60s, home.Root() / "render.log"),
            0);
  int rec_channels = 0, rec_rate = 0, ref_channels = 0, ref_rate = 0;
  const auto recorded = ReadWav16(recording, rec_channels, rec_rate);
  const auto rendered = ReadWav16(reference, ref_channels, ref_rate);
  ASSERT_EQ(rec_channels, 2);
  ASSERT_EQ(rec_rate, 48000);
  ASSERT_EQ(ref_channels, 2);
  for (int c = 0; c < 2; ++c) {
    std::vector<int> doubled = Channel(recorded, 2, c);
    for (int& v : doubled) v *= 2;
    const auto diff = AlignedDifference(doubled, Channel(rendered, 2, c));
    ASSERT_TRUE(diff) << "silence recorded on channel " << c;
    EXPECT_LE(*diff, 2) << "channel " << c;
  }

  // With Shift held a start is an independent instance with its own window.
  ASSERT_EQ(std::system(("DISPLAY=" + display + " xdotool keydown Shift_L").c_str()), 0);
  const pid_t independent = Spawn({VQ2_PATH, "-nosound"}, env, home.Root() / "independent.log");
  const bool second_window = WaitUntil([&] { return MainWindows(display).size() == before.size() + 2; }, 30s);
  std::system(("DISPLAY=" + display + " xdotool keyup Shift_L").c_str());
  EXPECT_TRUE(second_window);
  EXPECT_TRUE(Running(independent));
  Kill(independent);

  // Killed hard, the first instance leaves its lock behind it: the next start is a first instance again.
  Kill(first);
  ASSERT_TRUE(WaitUntil([&] { return MainWindows(display).size() == before.size(); }, 10s));
  const pid_t next = Spawn({VQ2_PATH, "-nosound"}, env, home.Root() / "next.log");
  EXPECT_TRUE(WaitUntil([&] { return MainWindows(display).size() == before.size() + 1; }, 30s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Running(next));
  // And it is the one that takes a further start's module.
  EXPECT_EQ(RunProgram({VQ2_PATH, song.string()}, env, 20s), 0);
  EXPECT_EQ(MainWindows(display).size(), before.size() + 1);
  Kill(next);
}

}  // namespace
}  // namespace sorv
