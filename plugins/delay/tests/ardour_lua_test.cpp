// A real host puts the delay on a track: Debian's ardour7-lua (installed for the tests only) with its
// dummy backend. Its plug-in scanner reads the library first, as the program does before it loads one.
// Skipped when ardour7-lua is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vst2host/run_tool.h"

namespace {

namespace fs = std::filesystem;

// The script reports through printed lines that begin with a keyword, which the test picks out of
// the host's other output. arg_session is not defined here; the test writes it in front of the
// script.
constexpr const char* kScript = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(arg_session, "delay", 44100)
local tracks = s:new_audio_track(2, 2, nil, 1, "delay", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local p = ARDOUR.LuaAPI.new_plugin(s, "Dravelin", ARDOUR.PluginType.LXVST, "")
if p:isnil() then print("no plugin") return end
print("added " .. tracks:front():add_processor_by_index(p, 0, nil, true))
local plug = p:to_insert():plugin(0)
print("count " .. plug:parameter_count())
for i = 0, plug:parameter_count() - 1 do print("name " .. i .. " " .. plug:parameter_label(i)) end
ARDOUR.LuaAPI.set_processor_param(p, 56, 0.75)
print("value " .. ARDOUR.LuaAPI.get_processor_param(p, 56))
local ac = p:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 56), false)
print("control " .. ac:name() .. " " .. ac:get_value())
s:save_state("", false, false, false, false, false)
)lua";

// Runs the plug-in scanner and then the script as separate processes, and judges the result by
// exit codes and printed lines.
TEST(DelayInArdour, TrackListsTheParametersAndTakesAValue) {
  if (!fs::exists("/usr/bin/ardour7-lua")) GTEST_SKIP() << "ardour7-lua is missing (Debian package ardour)";
  const fs::path home = fs::path(::testing::TempDir()) / "delay_ardour_home";
  // Removing the folder first keeps a scan cache or session from an earlier run out of this one.
  fs::remove_all(home);
  fs::create_directories(home / "vst");
  fs::copy_file(SORV_DELAY_HOST_PLUGIN, home / "vst" / "Kestrowan_vst2win.so");
  // The host takes its scan cache, whose time has whole seconds, only when it is newer than the library.
  fs::last_write_time(home / "vst" / "Kestrowan_vst2win.so",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  const fs::path script = home / "delay.lua";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the host opens it.
  std::ofstream(script) << "arg_session = \"" << (home / "session").string() << "\"\n" << kScript;
  // These variables point the host's home, cache, settings and plug-in search into the test
  // folder, away from the user's own.
  const std::vector<std::string> env = {
      "HOME=" + home.string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(), "LXVST_PATH=" + (home / "vst").string(),
      "LD_LIBRARY_PATH=/usr/lib/ardour7"};
  // The time limit ends a scanner that hangs, and a non-zero exit stops the test before the host
  // is started.
  const auto scan =
      sorv::vst2host::runTool({"/usr/bin/timeout", "-s", "KILL", "30", "/usr/lib/ardour7/ardour-vst-scanner",
                               "-f", (home / "vst" / "Kestrowan_vst2win.so").string()},
                              env);
  ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err;
  // The same environment is passed again so that the host finds the cache the scanner has written.
  const auto r = sorv::vst2host::runTool(
      {"/usr/bin/timeout", "-s", "KILL", "120", "/usr/bin/ardour7-lua", script.string()}, env);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> names;
  std::string line, value, control;
  bool added = false;
  while (std::getline(lines, line)) {
    // Compared as a whole line, so a result other than 0 does not pass.
    if (line == "added 0") added = true;
    // The search starts after "name " and finds the space behind the number, so labels may contain
    // spaces: "name 56 D1 pan" gives "D1 pan".
    if (line.rfind("name ", 0) == 0) names.push_back(line.substr(line.find(' ', 5) + 1));
    if (line.rfind("value ", 0) == 0) value = line.substr(6);
    if (line.rfind("control ", 0) == 0) control = line.substr(8);
  }
  EXPECT_TRUE(added) << r.out;
  // An assertion rather than an expectation, because the lines below index into the list.
  ASSERT_EQ(names.size(), 121u) << r.out;
  EXPECT_EQ(names[0], "Flags");
  EXPECT_EQ(names[3], "Fdbk sep.");
  EXPECT_EQ(names[15], "Tap 1 pan");
  EXPECT_EQ(names[71], "D1 filt cutoff LFO Amt");
  EXPECT_EQ(names[120], "D2 HS level");
  // The value is read back in two ways: through the processor call here and through the automation
  // control below, which also shows that number 56 is the pan of D1.
  EXPECT_EQ(value, "0.75") << r.out;
  EXPECT_EQ(control, "D1 pan 0.75") << r.out;
}

}  // namespace
