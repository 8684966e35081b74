// VQ2 on the virtual display, playing to the sound server with an extension whose output hook faults on the mixing
// thread: the program ends by SIGSEGV with a report that holds the main thread's trace, a rescue copy of the
// song and the notice in a fresh process; the next start shows the crash report dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "tracker/app/tests/program_runner.h"
#include "tracker/app/tests/test_modules.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/mode_switch/mode_switch.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_test;

std::vector<std::string> VisibleWindows(const std::string& display, const std::string& name) {
  std::istringstream ids(Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '" + name +
                                 "' 2>/dev/null"));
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

// The wait status, or nothing when the process is still running after `limit` (it is then killed).
std::optional<int> WaitStatus(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::uint8_t> SongImageOf(const fs::path& file) {
  if (!AudioLock) CreateAudioLocks();
  FT2Mode = false;
  InitModuleData();
  if (!LoadModuleFile(file, false)) return {};
  return BuildVQ2Module(ModuleFolder);
}

void Screenshot(const std::string& display, const std::string& window, const std::string& name) {
  fs::create_directories(SORV_SCREENSHOT_DIR);
  const std::string shot = std::string(SORV_SCREENSHOT_DIR) + "/" + name;
  EXPECT_EQ(std::system(("DISPLAY=" + display + " import -window " + window + " '" + shot + "'").c_str()), 0);
}

TEST(ProgramCrash, AFaultOnTheMixingThreadLeavesAReportARescueCopyAndTheDialogAtTheNextStart) {
  const char* display_env = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!display_env || !*display_env) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
  for (const char* tool : {"xdotool", "import", "pactl"})
    if (!Available(tool)) GTEST_SKIP() << tool << " is not installed";
  // The output hook sees the master frames on their way into a device's buffer: the sound server's output.
  if (std::system("pactl info >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sound server";
  const std::string display = display_env;

  ProgramHome home;
  const fs::path user = home.Root() / "user";
  const fs::path xm = home.Root() / "sine.xm";
  const fs::path song = home.Root() / "sine.vq2";
  WriteBytes(xm, SineXM("played when it broke"));
  // The song in module mode, so that its rescue copy is crash.vq2.
  if (!AudioLock) CreateAudioLocks();
  FT2Mode = false;
  InitModuleData();
  ASSERT_TRUE(LoadModuleFile(xm, false));
  ASSERT_TRUE(ConvertModuleMode(false).Done);
  ASSERT_TRUE(SaveVQ2Module(song));
  fs::create_directories(user / "Extensions");
  fs::copy_file(SORV_FAULT_EXTENSION, user / "Extensions" / "Fault.vqx");
  WithSettingsOf(home, [] { Language = 1; });
  auto env = home.Environment();
  env["DISPLAY"] = display;
  env["QT_QPA_PLATFORM"] = "xcb";
  // The sanitizer builds leave the faults to the program's own handler.
  env["ASAN_OPTIONS"] =
      "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:detect_leaks=0:"
      "use_sigaltstack=0";
  env["UBSAN_OPTIONS"] = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  const std::vector<std::string> notices_before = VisibleWindows(display, "^Sorvinaxel 2$");

  // The song starts playing as the program starts; the first audible block faults.
  const fs::path log = home.Root() / "crashed.log";
  const pid_t crashing = Spawn({VQ2_PATH, song.string()}, env, log);
  const std::optional<int> status = WaitStatus(crashing, 60s);
  ASSERT_TRUE(status) << "still running\n" << ReadText(log);
  ASSERT_TRUE(WIFSIGNALED(*status)) << ReadText(log);
  EXPECT_EQ(WTERMSIG(*status), SIGSEGV);

  const std::string report = ReadText(user / "crash.txt");
  EXPECT_NE(report.find("Access violation (C0000005)"), std::string::npos) << report;
  EXPECT_NE(report.find("FaultWhenAudible"), std::string::npos) << report;
  EXPECT_NE(report.find("Main thread stack trace:"), std::string::npos) << report;
  // The rescue copy is the song that played.
  ASSERT_TRUE(fs::exists(user / "crash.vq2"));
  EXPECT_FALSE(fs::exists(user / "crash.xm"));
  const std::vector<std::uint8_t> rescued = SongImageOf(user / "crash.vq2");
  ASSERT_FALSE(rescued.empty());
  EXPECT_EQ(rescued, SongImageOf(song));
  EXPECT_NE(ReadText(log).find(std::string(Text(TextKey::CrashNoticeText))), std::string::npos);

  // The notice opens in a process of its own, which outlives the one that faulted.
  std::string notice;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const std::string& id : VisibleWindows(display, "^Sorvinaxel 2$"))
          if (std::find(notices_before.begin(), notices_before.end(), id) == notices_before.end()) notice = id;
        return !notice.empty();
      },
      30s));
  if (!notice.empty()) {
    Screenshot(display, notice, "vq2_crash_notice.png");
    const std::string pid = Capture("DISPLAY=" + display + " xdotool getwindowpid " + notice);
    if (std::atoi(pid.c_str()) > 0) ::kill(std::atoi(pid.c_str()), SIGTERM);
  }

  // The next start, without the faulting extension, opens the crash report dialog.
  fs::remove(user / "Extensions" / "Fault.vqx");
  const pid_t next = Spawn({VQ2_PATH, "-nosound"}, env, home.Root() / "next.log");
  std::vector<std::string> dialogs;
  EXPECT_TRUE(WaitUntil([&] { return !(dialogs = VisibleWindows(display, "^Crash report$")).empty(); }, 30s))
      << ReadText(home.Root() / "next.log");
  if (!dialogs.empty()) {
    Screenshot(display, dialogs.front(), "vq2_crash_report_at_start.png");
    // "Load the rescue file", the middle button of the bottom row: the song comes back and the rescue copy
    // becomes crash.vq2.bak.
    std::istringstream geometry(Capture("DISPLAY=" + display + " xdotool getwindowgeometry --shell " +
                                        dialogs.front()));
    int width = 0, height = 0;
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
      if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
    }
    ASSERT_GT(width, 0);
    EXPECT_EQ(std::system(("DISPLAY=" + display + " xdotool mousemove --window " + dialogs.front() + " " +
                           std::to_string(width / 2) + " " + std::to_string(height - 20) + " click 1")
                              .c_str()),
              0);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(user / "crash.vq2.bak"); }, 10s));
    EXPECT_FALSE(fs::exists(user / "crash.vq2"));
  }
  ::kill(next, SIGKILL);
  ::waitpid(next, nullptr, 0);
}

}  // namespace
}  // namespace sorv
