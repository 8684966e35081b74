// A real host with the filter: the scanner of Debian's ardour reads the library, and ardour7-lua (dummy
// backend) puts it on a track, lists its parameters and reads a set value back. Both are installed for
// the tests only; the test is skipped without them.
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

constexpr const char* kScript = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(arg_session, "filter", 44100)
local tracks = s:new_audio_track(2, 2, nil, 1, "filter", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local p = ARDOUR.LuaAPI.new_plugin(s, "Sklenvoy", ARDOUR.PluginType.LXVST, "")
if p:isnil() then print("no plugin") return end
print("added " .. tracks:front():add_processor_by_index(p, 0, nil, true))
local plug = p:to_insert():plugin(0)
print("count " .. plug:parameter_count())
for i = 0, plug:parameter_count() - 1 do print("name " .. i .. " " .. plug:parameter_label(i)) end
ARDOUR.LuaAPI.set_processor_param(p, 0, 0.5)
print("value " .. ARDOUR.LuaAPI.get_processor_param(p, 0))
local ac = p:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 0), false)
print("control " .. ac:name() .. " " .. ac:get_value())
s:save_state("", false, false, false, false, false)
)lua";

TEST(FilterInArdour, ScannedPutOnATrackListedAndReadBack) {
  const fs::path scanner = "/usr/lib/ardour7/ardour-vst-scanner";
  if (!fs::exists("/usr/bin/ardour7-lua") || !fs::exists(scanner))
    GTEST_SKIP() << "ardour7-lua is missing (Debian package ardour)";
  const fs::path home = fs::path(::testing::TempDir()) / "filter_ardour_home";
  fs::remove_all(home);
  fs::create_directories(home / "vst");
  const fs::path library = home / "vst" / "Pomraddle_vst2win.so";
  fs::copy_file(SORV_FILTER_HOST_PLUGIN, library);
  // The host takes its scan cache, whose time has whole seconds, only when it is newer than the library.
  fs::last_write_time(library, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const std::vector<std::string> env = {
      "HOME=" + home.string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(), "LXVST_PATH=" + (home / "vst").string(),
      "SORVINAXEL_REGISTRY_DIR=" + (home / "settings").string(), "LD_LIBRARY_PATH=/usr/lib/ardour7"};
  const auto scan =
      sorv::vst2host::runTool({"/usr/bin/timeout", "-s", "KILL", "30", scanner.string(), "-f", "-v", library.string()}, env);
  ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err;
  // The scanner shows the id's bytes in memory order; its cache has the number.
  EXPECT_NE(scan.out.find("Found Plugin: 'ksBQ' Sklenvoy"), std::string::npos) << scan.out << scan.err;
  for (const char* expected : {"id=\"1363309419\" name=\"Sklenvoy\" creator=\"Quor Belle\" category=\"Effect\"",
                               "n_inputs=\"2\" n_outputs=\"2\""})
    EXPECT_NE(scan.out.find(expected), std::string::npos) << expected << "\n" << scan.out;

  const fs::path script = home / "filter.lua";
  std::ofstream(script) << "arg_session = \"" << (home / "session").string() << "\"\n" << kScript;
  const auto r = sorv::vst2host::runTool(
      {"/usr/bin/timeout", "-s", "KILL", "120", "/usr/bin/ardour7-lua", script.string()}, env);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> names;
  std::string line, value, control;
  bool added = false;
  while (std::getline(lines, line)) {
    if (line == "added 0") added = true;
    if (line.rfind("name ", 0) == 0) names.push_back(line.substr(line.find(' ', 5) + 1));
    if (line.rfind("value ", 0) == 0) value = line.substr(6);
    if (line.rfind("control ", 0) == 0) control = line.substr(8);
  }
  EXPECT_TRUE(added) << r.out;
  EXPECT_EQ(names, (std::vector<std::string>{"Cutoff Freq", "Resonance", "Nbr Bands", "Dist Gain", "Dist Routing",
                                             "Band Spacing", "Evolution", "Tone"}))
      << r.out;
  EXPECT_EQ(value, "0.5") << r.out;
  // The host's Lua offers no text of a value; the control it made for the parameter holds the value set.
  EXPECT_EQ(control, "Cutoff Freq 0.5") << r.out;
}

}  // namespace
