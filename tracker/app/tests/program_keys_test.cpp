// VQ2 on the virtual display driven by real key presses (xdotool, keys named by their US legend): notes from
// both rows at two octaves, a note-off, instrument, volume and effect digits, an Alt+cursor block copied,
// pasted and transposed, the step key, Shift+Insert, Backspace and Ctrl+S, in English and in French (the
// French letter table reaches the same keys by scan code). The saved XM is read by the reference library and
// must hold the same cells as one written directly with the expected cells.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>

#include "tracker/app/tests/program_runner.h"
#include "tracker/app/tests/test_modules.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

using namespace app_test;
using namespace std::chrono_literals;

constexpr unsigned kChannels = 4, kRows = 32;

// One XM cell: note, instrument, volume, effect, parameter.
using XMCell = std::array<unsigned, 5>;

// An XM of four channels and one 32-row pattern holding `cells` (row, channel), with one instrument.
std::vector<std::uint8_t> PatternXM(const std::map<std::pair<unsigned, unsigned>, XMCell>& cells) {
  std::vector<std::uint8_t> b;
  PutText(b, "Extended Module: ", 17);
  PutText(b, "keys", 20);
  b.push_back(0x1A);
  PutText(b, "FastTracker v2.00", 20);
  Put16(b, 0x0104);
  Put32(b, 276);
  for (unsigned v : {1u, 0u, kChannels, 1u, 1u, 1u, 6u, 125u}) Put16(b, v);
  b.push_back(0);
  b.resize(b.size() + 255, 0);
  std::vector<std::uint8_t> packed;
  for (unsigned r = 0; r < kRows; ++r) {
    for (unsigned c = 0; c < kChannels; ++c) {
      const auto it = cells.find({r, c});
      if (it == cells.end()) {
        packed.push_back(0x80);
        continue;
      }
      std::uint8_t mask = 0x80;
      for (int k = 0; k < 5; ++k)
        if (it->second[k] != 0) mask |= static_cast<std::uint8_t>(1 << k);
      packed.push_back(mask);
      for (int k = 0; k < 5; ++k)
        if (it->second[k] != 0) packed.push_back(static_cast<std::uint8_t>(it->second[k]));
    }
  }
  Put32(b, 9);
  b.push_back(0);
  Put16(b, kRows);
  Put16(b, static_cast<unsigned>(packed.size()));
  b.insert(b.end(), packed.begin(), packed.end());
  const std::size_t start = b.size();
  Put32(b, 263);
  PutText(b, "tone", 22);
  b.push_back(0);
  Put16(b, 1);
  Put32(b, 40);
  b.resize(start + 263, 0);
  Put32(b, 32);
  Put32(b, 0);
  Put32(b, 32);
  for (std::uint8_t v : {48, 0, 1, 128, 0, 0}) b.push_back(v);
  PutText(b, "tone", 22);
  for (int i = 0; i < 32; ++i) b.push_back(i == 0 ? 60 : i == 16 ? 136 : 0);
  return b;
}

std::string Cells(const fs::path& module) {
  return Capture(std::string(PATTERN_CELLS_TOOL) + " '" + module.string() + "' 0");
}

class ProgramKeys : public ::testing::TestWithParam<int> {};

TEST_P(ProgramKeys, TypedCellsAreSaved) {
  const char* display_env = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (display_env == nullptr || std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs the virtual display and xdotool";
  const std::string display = display_env;
  const int language = GetParam();
  ProgramHome home;
  const fs::path song = home.Root() / "keys.xm";
  WriteBytes(song, PatternXM({}));
  WithSettingsOf(home, [language] {
    // No output: the song given on the command line would otherwise play on a sound server that the
    // machine has, and the cursor would follow the play position while the keys are typed.
    OutputDeviceName = "no device";
    reg::Key program;
    ASSERT_EQ(reg::CreateKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel", program),
              reg::Status::Ok);
    ASSERT_EQ(reg::SetDWord(program, "Language", static_cast<std::uint32_t>(language)), reg::Status::Ok);
  });
  auto env = home.Environment();
  env["DISPLAY"] = display;
  env["QT_QPA_PLATFORM"] = "xcb";
  const std::string log = (home.Root() / "vq2.log").string();
  const std::string before =
      Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Sorvinaxel 2' 2>/dev/null");
  const pid_t vq2 = Spawn({VQ2_PATH, "-nosound", song.string()}, env, log);
  std::string window;
  for (int i = 0; i < 300 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    std::istringstream ids(
        Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Sorvinaxel 2' 2>/dev/null"));
    for (std::string id; ids >> id;)
      if (before.find(id) == std::string::npos) window = id;
  }
  ASSERT_FALSE(window.empty()) << Capture("cat " + log);
  std::this_thread::sleep_for(2s);
  const std::string x = "DISPLAY=" + display + " xdotool ";
  const auto keys = [&](const std::string& k) {
    ASSERT_EQ(std::system((x + "key --delay 60 " + k).c_str()), 0) << k;
  };
  const auto with_alt = [&](const std::string& k) {
    ASSERT_EQ(std::system(
                  (x + "keydown Alt_L && " + x + "key --delay 60 " + k + " && " + x + "keyup Alt_L").c_str()),
              0);
  };
  std::system((x + "windowfocus --sync " + window + " 2>/dev/null").c_str());
  // Edit mode, notes at octave 3 from both rows, octave 4, a note from the upper row and a note-off.
  keys("space z s q 2 F5 z i Caps_Lock");
  // Instrument digits 1 and 5, volume 2 and 8 on the next rows; then, at step 0 (Shift and the key left of
  // 1), the effect letter A and the parameter F3 on one row, and the step back to 1.
  keys(std::string("Right 1 Right 5 Right 2 Right 8 shift+grave Right ") + (language == 0 ? "q" : "a") +
       " Right f Right 3 grave");
  // Right wraps to track 1; Home; Alt+Left and three Alt+Down mark tracks 0-1, rows 0-3; Alt+F4 copies it.
  keys("Right Home");
  with_alt("Left Down Down Down");
  with_alt("F4");
  // To row 20 of track 2: paste there, then Alt+F8 raises the block's notes by one.
  keys("Next Next Next Next Down Tab Tab");
  with_alt("F5");
  with_alt("F8");
  // Shift+Insert pushes every track down from row 20; Backspace pulls track 2 back up.
  keys("shift+Insert BackSpace ctrl+s");
  fs::create_directories(SORV_SCREENSHOT_DIR);
  std::system(("DISPLAY=" + display + " import -window " + window + " '" + std::string(SORV_SCREENSHOT_DIR) +
               "/vq2_pattern_keys_" + std::to_string(language) + ".png'")
                  .c_str());
  // The save is done once the file changed.
  const auto written = [&] { return Cells(song).find("20 2 ") != std::string::npos; };
  for (int i = 0; i < 50 && !written(); ++i) std::this_thread::sleep_for(100ms);
  ::kill(vq2, SIGKILL);
  int status;
  ::waitpid(vq2, &status, 0);
  // Caps Lock (the note-off key) is a lock of the whole X server: it goes back off for the tests after this.
  std::system((x + "key Caps_Lock").c_str());

  const std::map<std::pair<unsigned, unsigned>, XMCell> expected = {
      {{0, 0}, {38, 1, 0, 0, 0}},   {{1, 0}, {39, 1, 0, 0, 0}},    {{2, 0}, {50, 1, 0, 0, 0}},
      {{3, 0}, {51, 1, 0, 0, 0}},   {{4, 0}, {49, 1, 0, 0, 0}},    {{5, 0}, {73, 1, 0, 0, 0}},
      {{6, 0}, {97, 0, 0, 0, 0}},   {{7, 0}, {0, 0x10, 0, 0, 0}},  {{8, 0}, {0, 0x05, 0, 0, 0}},
      {{9, 0}, {0, 0, 0x30, 0, 0}}, {{10, 0}, {0, 0, 0x18, 0, 0}}, {{11, 0}, {0, 0, 0, 0x0A, 0xF3}},
      {{20, 2}, {37, 1, 0, 0, 0}},  {{21, 2}, {38, 1, 0, 0, 0}},   {{22, 2}, {49, 1, 0, 0, 0}},
      {{23, 2}, {50, 1, 0, 0, 0}},
  };
  const fs::path reference = home.Root() / "expected.xm";
  WriteBytes(reference, PatternXM(expected));
  EXPECT_EQ(Cells(song), Cells(reference)) << Capture("cat " + log);
}

// Module mode: a native module typed into and saved with Ctrl+S, loaded back by the program's own reader.
TEST(ProgramKeysModule, TypedNotesAreSavedInTheNativeModule) {
  const char* display_env = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (display_env == nullptr || std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs the virtual display and xdotool";
  const std::string display = display_env;
  ProgramHome home;
  const fs::path song = home.Root() / "keys.vq2";
  if (!AudioLock) CreateAudioLocks();
  InitModuleData();
  ResetModule(kResetAll);
  FT2Mode = false;
  InstrumentUsed[1] = true;
  InstrumentNames[1].Assign("tone");
  ASSERT_TRUE(SaveVQ2Module(song));
  const auto written_at = fs::last_write_time(song);
  WithSettingsOf(home, [] {
    OutputDeviceName = "no device";
    reg::Key program;
    ASSERT_EQ(reg::CreateKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel", program),
              reg::Status::Ok);
    ASSERT_EQ(reg::SetDWord(program, "Language", 1u), reg::Status::Ok);
  });
  auto env = home.Environment();
  env["DISPLAY"] = display;
  env["QT_QPA_PLATFORM"] = "xcb";
  const std::string log = (home.Root() / "vq2.log").string();
  const std::string before =
      Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name 'Sorvinaxel 2' 2>/dev/null");
  const pid_t vq2 = Spawn({VQ2_PATH, "-nosound", song.string()}, env, log);
  std::string window;
  for (int i = 0; i < 300 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    std::istringstream ids(
        Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name 'Sorvinaxel 2' 2>/dev/null"));
    for (std::string id; ids >> id;)
      if (before.find(id) == std::string::npos) window = id;
  }
  ASSERT_FALSE(window.empty()) << Capture("cat " + log);
  std::this_thread::sleep_for(2s);
  const std::string x = "DISPLAY=" + display + " xdotool ";
  std::system((x + "windowfocus --sync " + window + " 2>/dev/null").c_str());
  // Edit mode, notes at octave 3 from both rows, octave 4, a note from the upper row, a note-off; save.
  ASSERT_EQ(std::system((x + "key --delay 60 space z s q 2 F5 z i Caps_Lock ctrl+s").c_str()), 0);
  for (int i = 0; i < 50 && fs::last_write_time(song) == written_at; ++i) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(300ms);
  ::kill(vq2, SIGKILL);
  int status;
  ::waitpid(vq2, &status, 0);
  // Caps Lock (the note-off key) is a lock of the whole X server: it goes back off for the tests after this.
  std::system((x + "key Caps_Lock").c_str());
  ASSERT_NE(fs::last_write_time(song), written_at) << Capture("cat " + log);

  ResetModule(kResetAll);
  ASSERT_TRUE(LoadVQ2Module(song));
  ASSERT_FALSE(FT2Mode);
  const std::uint8_t* pattern = PatternData[OrderList[0]];
  ASSERT_NE(pattern, nullptr);
  // Note and instrument of track 0's first rows: C-3, C#3, C-4, C#4 (1 is C-0), C-4 at octave 4, C-6 from the
  // upper row, the note-off without instrument.
  const std::vector<std::pair<unsigned, unsigned>> expected = {{37, 1}, {38, 1}, {49, 1}, {50, 1},
                                                               {49, 1}, {73, 1}, {97, 0}, {0, 0}};
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const std::uint8_t* cell = pattern + r * kRowBytes;
    EXPECT_EQ((std::pair<unsigned, unsigned>{cell[0], cell[1]}), expected[r]) << "row " << r;
  }
  ResetModule(kResetAll);
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramKeys, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param == 1 ? "English" : "French"; });

}  // namespace
}  // namespace sorv
