// The test plug-in as hosts see it: identity, parameter properties, programs, chunks, text entry and the
// host's tempo, through the test host in this process and through vst2host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/system/tests/temp_folder.h"
#include "plugins/framework/sys.h"
#include "tools/vst2host/plugin_host.h"
#include "tools/vst2host/run_tool.h"

namespace {

using sorv::vst2host::PluginHost;
using sorv::vst2host::runTool;
using Bytes = std::vector<unsigned char>;

// Loads three builds of the test plug-in and checks what a host gets from them. Some tests drive
// the effect in this process through PluginHost, where single calls and their results can be
// compared. Others start the command-line host as a child process and search its printed report
// for exact fragments, which also covers its exit codes. The autoload test joins both ways: it
// writes the settings store from this process and lets child runs read it. The four paths here are
// supplied by the build as macros.
const std::string kPlain = SORV_FW_PLAIN;
const std::string kExtra = SORV_FW_EXTRA;
const std::string kSerializer = SORV_FW_SERIALIZER;
const std::string kHost = SORV_VST2HOST;

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

// Looks for each fragment on its own, so their order in the report is not checked. Spacing, commas
// and line breaks inside a fragment do count: a change to the report's layout fails here too.
void expectAll(const std::string& text, const std::vector<std::string>& expected) {
  for (const auto& e : expected) EXPECT_NE(text.find(e), std::string::npos) << "missing " << e << " in\n" << text;
}

TEST(FrameworkPlugin, IdentityAndMetadata) {
  struct Case {
    std::string path, name, id, flags;
  };
  // The three builds differ in name, id and flags only; the fragments below are shared by all of
  // them. Just the second build announces program_chunks.
  for (const Case& c : {Case{kPlain, "Testarel", "QBtl", "[\"can_mono\", \"can_replacing\"]"},
                        Case{kExtra, "Testarel X", "QBtx", "[\"can_mono\", \"can_replacing\", \"program_chunks\"]"},
                        Case{kSerializer, "Testarel S", "QBts", "[\"can_mono\", \"can_replacing\"]"}}) {
    const auto r = runTool({kHost, c.path, "--info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The vendor version holds the digits of 1.42 in hexadecimal: 0x142 is 256 + 64 + 2 = 322.
    expectAll(r.out, {
                         "\"name\": \"" + c.name + "\",",
                         "\"vendor\": \"Quor Belle\",",
                         "\"product\": \"Quor Belle " + c.name + " 1.42\",",
                         "\"vendor_version\": 322,",
                         "\"vst_version\": 2200,",
                         "\"unique_id_text\": \"" + c.id + "\",",
                         "\"inputs\": 2,",
                         "\"outputs\": 2,",
                         "\"flag_names\": " + c.flags + ",",
                         "\"category\": 1,",
                         "\"sendVstEvents\": -1, \"sendVstMidiEvent\": -1, \"receiveVstEvents\": -1, "
                         "\"receiveVstMidiEvent\": -1, \"receiveVstTimeInfo\": 1",
                         "\"current_program_name\": \"Unity\",",
                         "\"Unity\",\n    \"Half\",\n    \"Wide LFO\"",
                         "\"input_pins\": [{\"label\": \"In L\", \"flags\": 3}, {\"label\": \"In R\", \"flags\": 3}]",
                         "\"output_pins\": [{\"label\": \"Out L\", \"flags\": 3}, {\"label\": \"Out R\", \"flags\": 3}]",
                     });
  }
}

TEST(FrameworkPlugin, ParameterPropertiesAndTexts) {
  const auto r = runTool({kHost, kPlain, "--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The gain shown is twice the normalized value, so 0.5 reads as 1.000. Ten waveforms give the
  // range 0 to 9. The short label is the name cut to seven characters, which leaves "Bypass " with
  // its trailing space.
  expectAll(r.out, {
                       "{\"index\": 0, \"name\": \"Gain\", \"label\": \"x\", \"display\": \"1.000\", \"value\": 0.5, "
                       "\"automatable\": 1}",
                       "\"name\": \"Gain LFO WF\", \"label\": \"\", \"display\": \"Sine\"",
                       "\"name\": \"Gain LFO Amt\", \"label\": \"%\", \"display\": \"0.00\"",
                       "\"name\": \"Gain LFO Per\", \"label\": \"beat\", \"display\": \"1\"",
                       "\"name\": \"Bypass Off\", \"label\": \"\", \"display\": \"On\", \"value\": 1",
                       // continuous: can ramp; ten waveforms: an integer range; two values: a switch
                       "\"parameter_properties\": [\n"
                       "    {\"flags\": 64, \"min\": 0, \"max\": 0, \"label\": \"Gain\", \"short_label\": \"Gain\"},\n"
                       "    {\"flags\": 2, \"min\": 0, \"max\": 9, \"label\": \"Gain LFO WF\", \"short_label\": \"Gain LF\"},\n"
                       "    {\"flags\": 64, \"min\": 0, \"max\": 0, \"label\": \"Gain LFO Amt\", \"short_label\": \"Gain LF\"},\n"
                       "    {\"flags\": 64, \"min\": 0, \"max\": 0, \"label\": \"Gain LFO Per\", \"short_label\": \"Gain LF\"},\n"
                       "    {\"flags\": 1, \"min\": 0, \"max\": 0, \"label\": \"Bypass Off\", \"short_label\": \"Bypass \"},",
                   });
}

TEST(FrameworkPlugin, ProgramsComeFromTheFactoryBank) {
  PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(kPlain, error)) << error;
  host.open(44100.0f, 512);
  EXPECT_EQ(host.effect()->numPrograms, 3);
  EXPECT_EQ(host.effect()->numParams, 6);
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f);
  // Program indexes start at 0, so 1 is the second program, "Half": a normalized 0.25, which is a
  // gain of 0.5.
  host.dispatch(effSetProgram, 0, 1);
  EXPECT_EQ(host.text(effGetProgramName), "Half");
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.25f);
  EXPECT_FLOAT_EQ(host.getParameter(2), 0.5f);
  host.dispatch(effSetProgram, 0, 7);  // not in the bank: ignored
  EXPECT_EQ(host.dispatch(effGetProgram), 1);
  // Receives the call's own return value next to the text, which is how a valid index is told from
  // an invalid one.
  std::intptr_t ok = 0;
  EXPECT_EQ(host.text(effGetProgramNameIndexed, 2, -1, &ok), "Wide LFO");
  EXPECT_EQ(ok, 1);
  // Three programs have the indexes 0 to 2, so 3 is the first invalid one.
  host.text(effGetProgramNameIndexed, 3, -1, &ok);
  EXPECT_EQ(ok, 0);
  // A writable buffer, since dispatch takes a plain non-const pointer. The new name goes to the
  // current program, here 1, and the indexed lookup has to show it as well.
  char name[32] = "Renamed";
  host.dispatch(effSetProgramName, 0, 0, name);
  EXPECT_EQ(host.text(effGetProgramName), "Renamed");
  EXPECT_EQ(host.text(effGetProgramNameIndexed, 1, -1, &ok), "Renamed");
}

// A chunk given back to a fresh instance comes out again byte for byte, and sets what it held.
TEST(FrameworkPlugin, ChunksRoundTripByteExact) {
  struct Case {
    std::string path;
    bool preset;
    std::size_t size;
  };
  // A program takes 76 bytes plus six parameters of four bytes, so 100; a bank of three takes 8 +
  // 300 = 308. The second build adds four bytes to each program, giving 104 and 320. The third
  // writes its own bank of 8 bytes but keeps the plain program form.
  for (const Case& c : {Case{kPlain, false, 8 + 3 * (76 + 6 * 4)}, Case{kPlain, true, 76 + 6 * 4},
                        Case{kExtra, false, 8 + 3 * (76 + 6 * 4 + 4)}, Case{kExtra, true, 76 + 6 * 4 + 4},
                        Case{kSerializer, false, 8}, Case{kSerializer, true, 76 + 6 * 4}}) {
    SCOPED_TRACE(c.path + (c.preset ? " program" : " bank"));
    Bytes chunk;
    {
      // Lives in an inner block, so the first instance is gone before the second is loaded and
      // only the chunk's bytes carry the state across.
      PluginHost host;
      std::string error;
      ASSERT_TRUE(host.load(c.path, error)) << error;
      host.open(44100.0f, 512);
      host.dispatch(effSetProgram, 0, 2);
      host.setParameter(0, 0.875f);
      chunk = host.getChunk(c.preset);
      ASSERT_EQ(chunk.size(), c.size);
      if (c.path == kSerializer && !c.preset) {
        EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "TSER");
      }
    }
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(c.path, error)) << error;
    host.open(44100.0f, 512);
    // The fresh instance selects the same program first, so that the restored gain is looked up in
    // the program it was set in.
    host.dispatch(effSetProgram, 0, 2);
    ASSERT_TRUE(host.setChunk(chunk, c.preset));
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.875f);
    EXPECT_EQ(host.getChunk(c.preset), chunk);
    // A chunk cut short is refused and changes nothing.
    host.setParameter(0, 0.125f);
    // The gain was moved to 0.125 just before, so a partly applied chunk would show up as 0.875
    // again.
    EXPECT_FALSE(host.setChunk(Bytes(chunk.begin(), chunk.end() - 1), c.preset));
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.125f);
  }
}

TEST(FrameworkPlugin, ChunkFilesRoundTripThroughTheTool) {
  const std::string bank = tempPath("fw_bank.chunk"), again = tempPath("fw_bank_again.chunk");
  auto r = runTool({kHost, kExtra, "--program", "1", "--param", "0=0.625", "--chunk-out", bank});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // This run gets no program or parameter arguments, so program 1 and the 0.625 can only come from
  // the file.
  r = runTool({kHost, kExtra, "--chunk-in", bank, "--chunk-out", again});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(bank), read(again));
  // Two unreadable files would both read as empty and compare equal; this rules that out.
  EXPECT_FALSE(read(bank).empty());
}

TEST(FrameworkPlugin, TextEntry) {
  struct Case {
    std::string arg, display;
    int status;
  };
  // 1.5 is half of 1.5 as a normalized value, 0.75. 150 percent is clamped to 100. 500 ms is 0.5 *
  // 120 / 60 = 1 beat at 120 bpm. A text that is not understood leaves the default in place and
  // ends the tool with status 4, but the report is still printed.
  for (const Case& c : {Case{"0=1.5", "\"display\": \"1.500\", \"value\": 0.75", 0},
                        Case{"2=150", "\"display\": \"100.0\", \"value\": 1", 0},
                        Case{"3=500 ms", "\"name\": \"Gain LFO Per\", \"label\": \"beat\", \"display\": \"1\"", 0},
                        Case{"4=Off", "\"name\": \"Bypass Off\", \"label\": \"\", \"display\": \"Off\", \"value\": 0", 0},
                        Case{"1=Square", "\"display\": \"Sine\"", 4},
                        Case{"0=loud", "\"display\": \"1.000\", \"value\": 0.5", 4}}) {
    const auto r = runTool({kHost, kPlain, "--param-text", c.arg, "--info"});
    EXPECT_EQ(r.exitCode, c.status) << c.arg << r.err;
    expectAll(r.out, {c.display});
  }
}

// The DSP's parameter 5 shows how many tempo calls it got and the last tempo.
TEST(FrameworkPlugin, OneTempoCallPerTempoChange) {
  struct Case {
    std::vector<std::string> args;
    std::string display;
  };
  // The second case makes three calls: one for the starting tempo, one for 100 and one for 90. The
  // repeated 100 at frame 2048 is no change and makes none. When the host gives no tempo or no
  // time info, the DSP is not called and both numbers stay 0.
  const std::vector<Case> cases = {
      {{"--tempo", "133"}, "1 133.00"},
      {{"--tempo-at", "1024:100", "--tempo-at", "2048:100", "--tempo-at", "3000:90"}, "3 90.00"},
      {{}, "1 120.00"},
      {{"--no-tempo"}, "0 0.00"},
      {{"--no-time-info"}, "0 0.00"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kHost, kPlain, "--frames", "4096", "--block", "512"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--info");
    const auto r = runTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectAll(r.out, {"\"name\": \"Tempo\", \"label\": \"bpm\", \"display\": \"" + c.display + "\""});
  }
}

TEST(FrameworkPlugin, AHostThatAnswersNoVersionGetsNoEffect) {
  // Only the version answer is changed; the other options keep their defaults. The plug-in asks
  // for it while being loaded, so load itself fails.
  PluginHost host({.hostVersion = 0});
  std::string error;
  EXPECT_FALSE(host.load(kPlain, error));
  const auto r = runTool({kHost, kPlain, "--host-version", "0", "--info"});
  EXPECT_EQ(r.exitCode, 2) << r.out;
}

TEST(FrameworkPlugin, RendersItsGain) {
  PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(kPlain, error)) << error;
  host.open(44100.0f, 64);
  host.setParameter(0, 0.25f);  // gain 0.5
  host.setMains(true);
  sorv::vst2host::Audio in;
  in.sampleRate = 44100;
  // 300 frames in blocks of 64 make four full blocks and a last one of 44, so a short block is
  // covered too. With the LFO amount at its default of 0, the gain stays constant; 0.5 * 0.5 =
  // 0.25 is exact in binary, which allows the exact comparison below.
  in.channels.assign(2, std::vector<float>(300, 0.5f));
  sorv::vst2host::RenderSettings settings;
  settings.blockSize = 64;
  const auto out = host.render(in, settings);
  ASSERT_EQ(out.channels.size(), 2u);
  for (const auto& ch : out.channels)
    for (float v : ch) ASSERT_EQ(v, 0.25f);
}

TEST(FrameworkPlugin, ExportsOnlyTheEntryPoints) {
  // Lists the dynamic symbols that the library itself defines. Mangled C++ names hold their
  // namespace as plain text, so a simple search finds them without demangling.
  const auto nm = runTool({"/usr/bin/nm", "-D", "--defined-only", kPlain});
  // An exit code of -1 means the program could not be started, which skips the test instead of
  // failing it.
  if (nm.exitCode == -1) GTEST_SKIP() << "nm is missing";
  for (const char* hidden : {"mppi", "basic", "sys"}) EXPECT_EQ(nm.out.find(hidden), std::string::npos) << nm.out;
}

}  // namespace

namespace {

// The settings autoload at start-up: a remembered setting file reorders the parameters for the host.
TEST(FrameworkPlugin, AutoloadedSettingsReorderTheParameters) {
  const std::string store = tempPath("fw_autoload_store");
  const std::string file = tempPath("fw_order.cfg.txt");
  // The section name has to match the plug-in's, or the file is refused. In the map the leading
  // number picks the parameter: the text after it says "Bypass" while the parameter is called
  // "Bypass Off".
  std::ofstream(file, std::ios::binary) << "Testarel_config_section =\r\n{\r\n   version = 1.42\r\n"
                                           "   parameter_reorder_map = { 4_Bypass 0_Gain }\r\n}";
  const std::string env = "SORVINAXEL_REGISTRY_DIR=" + store;
  // A store left by an earlier run would have the autoload switched on and spoil the fresh-user
  // check.
  std::filesystem::remove_all(store);
  std::filesystem::create_directories(store);
  // A fresh user: no autoload, the plain order.
  auto r = runTool({kHost, kPlain, "--info"}, {env});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectAll(r.out, {"{\"index\": 0, \"name\": \"Gain\""});
  // Switch it on by hand, as the setup menu would.
  {
    // Points this process at the folder the child runs use, and has to be set before the key list
    // is opened. The block ends before the next run, which gets the variable through env.
    sorv::testing::ScopedEnv scoped("SORVINAXEL_REGISTRY_DIR", store);
    sys::PersistentKeyList keys("Quor Belle/Testarel/Autoload", true);
    ASSERT_EQ(keys.write_string("LatestConfigFile", file), 0);
    ASSERT_EQ(keys.write_string("LatestConfigAutoload", "1"), 0);
  }
  r = runTool({kHost, kPlain, "--info"}, {env});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The mapped parameters 4 and 0 come first, in the map's order. The rest follow by name rather
  // than by old index: the amount, old index 2, stands before the waveform, old index 1.
  expectAll(r.out, {"{\"index\": 0, \"name\": \"Bypass Off\"", "{\"index\": 1, \"name\": \"Gain\"",
                    "{\"index\": 2, \"name\": \"Gain LFO Amt\"", "{\"index\": 4, \"name\": \"Gain LFO WF\""});
  // A file of another plug-in is refused whole; a missing file leaves the defaults and the plug-in opens.
  std::ofstream(file, std::ios::binary) << "Other_config_section =\r\n{\r\n   parameter_reorder_map = { 4 0 }\r\n}";
  // The store is unchanged, so the run tries the same path again and meets the new contents.
  r = runTool({kHost, kPlain, "--info"}, {env});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectAll(r.out, {"{\"index\": 0, \"name\": \"Gain\""});
  std::filesystem::remove(file);
  r = runTool({kHost, kPlain, "--info"}, {env});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
