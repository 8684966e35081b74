// VQ2 started as a program: the Ogg batch export of a list file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "tracker/app/tests/program_runner.h"
#include "tracker/app/tests/test_modules.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_test;

// Runs the Ogg export as a child process twice, first with the module alone and then with a gain
// preset, and compares the loudness of the two decoded results. GainPreset supplies the second
// run's preset: a one-parameter FXP file built in memory, with its numbers stored big-endian. The
// first export has to be renamed before the second run, because both write the same file name.
std::vector<std::uint8_t> GainPreset(float value) {
  std::vector<std::uint8_t> b;
  auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  b.insert(b.end(), {'C', 'c', 'n', 'K'});
  // A placeholder for the size, which is known only once the rest has been appended.
  be32(0);
  b.insert(b.end(), {'F', 'x', 'C', 'k'});
  be32(1);
  be32(('S' << 24) | ('v' << 16) | ('G' << 8) | 'n');  // the test gain's identifier
  be32(1000);
  be32(1);
  b.resize(b.size() + 28, 0);  // program name
  std::uint32_t bits;
  // Copies the float's bit pattern so that it can be written as an integer: 0.125 is 0x3E000000,
  // stored as the bytes 3E 00 00 00.
  std::memcpy(&bits, &value, 4);
  be32(bits);
  // The size leaves out the first two fields, the mark and the size itself. Here the whole preset
  // is 60 bytes, so 52 is written over the placeholder.
  const auto size = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  return b;
}

TEST(ProgramRun, OggExportOfAListFileRendersTheModuleWithItsPreset) {
  if (!Available("ogginfo") || !Available("oggdec")) GTEST_SKIP() << "vorbis-tools are not installed";
  ProgramHome home;
  const fs::path dir = home.Root() / "songs";
  fs::create_directories(dir);
  app_test::WriteBytes(dir / "sine.xm", app_test::SineXM());
  // Gain = 2 x 0.125: a quarter of the level.
  app_test::WriteBytes(dir / "quiet.fxp", GainPreset(0.125f));
  // Settings are saved into the home before the first run, as the child process reads them from
  // there. The folder of the gain plug-in replaces the empty one that WithSettingsOf sets, so the
  // preset's plug-in can be found.
  WithSettingsOf(home, [] {
    VSTPluginFolders = {fs::path(SORV_TEST_GAIN_PLUGIN).parent_path().string(), "", ""};
    OutputDeviceName = "no device";
  });
  auto env = home.Environment();
  env["QT_QPA_PLATFORM"] = "offscreen";
  // No JACK client of ours may meet the live tests' clients that run meanwhile.
  env["JACK_DEFAULT_SERVER"] = "sorv-no-server";
  env["JACK_NO_START_SERVER"] = "1";

  // The baseline list names a module without a preset. The temporary stream closes at the end of
  // the statement, so the text is on disk before the program starts.
  std::ofstream(dir / "plain.txt") << "sine.xm\r\n";
  ASSERT_EQ(
      RunProgram({VQ2_PATH, "-oggexport", (dir / "plain.txt").string()}, env, 60s, home.Root() / "plain.log"),
      0)
      << Capture("cat " + (home.Root() / "plain.log").string());
  ASSERT_TRUE(fs::exists(dir / "sine.ogg"));
  // Keeps the baseline from being overwritten, and makes a later sine.ogg proof that the second
  // run wrote it.
  fs::rename(dir / "sine.ogg", dir / "plain.ogg");

  // A remark, a module that does not exist and a module with its preset after a tab: the first two
  // must neither yield a file nor make the exit status nonzero.
  std::ofstream(dir / "list.txt") << "# the exports of the week\r\nmissing.xm\r\nsine.xm\tquiet.fxp\r\n";
  ASSERT_EQ(
      RunProgram({VQ2_PATH, "-oggexport", (dir / "list.txt").string()}, env, 60s, home.Root() / "list.log"),
      0)
      << Capture("cat " + (home.Root() / "list.log").string());
  std::vector<fs::path> oggs;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".ogg") oggs.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(oggs.begin(), oggs.end());
  EXPECT_EQ(oggs, (std::vector<fs::path>{"plain.ogg", "sine.ogg"}));  // one file from the list
  EXPECT_EQ(RunProgram({"ogginfo", (dir / "sine.ogg").string()}, {}, 30s, home.Root() / "ogginfo.txt"), 0);

  ASSERT_EQ(RunProgram({"oggdec", "-Q", "-o", (dir / "plain.wav").string(), (dir / "plain.ogg").string()}),
            0);
  ASSERT_EQ(RunProgram({"oggdec", "-Q", "-o", (dir / "quiet.wav").string(), (dir / "sine.ogg").string()}), 0);
  int channels = 0, rate = 0;
  const double plain = Rms(ReadWav16(dir / "plain.wav", channels, rate));
  const double quiet = Rms(ReadWav16(dir / "quiet.wav", channels, rate));
  // A silent or nearly silent baseline would make the ratio below meaningless.
  ASSERT_GT(plain, 500.0);
  // With a baseline level of 8000, the quiet export must lie between 1840 and 2160. The margin
  // leaves room for the lossy encoding.
  EXPECT_NEAR(quiet / plain, 0.25, 0.02) << plain << " " << quiet;
}

}  // namespace
}  // namespace sorv
