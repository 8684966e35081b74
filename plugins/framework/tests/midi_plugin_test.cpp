// The MIDI build of the test plug-in through vst2host: what its receiver gets comes back as the MIDI it sends
// (the encoding is in test_plugin.cpp), read from the host's log.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/tests/temp_folder.h"
#include "plugins/framework/sys.h"
#include "tools/vst2host/run_tool.h"

namespace {

using sorv::vst2host::runTool;
using Lines = std::vector<std::string>;

const std::string kMidi = SORV_FW_MIDI;
const std::string kHost = SORV_VST2HOST;

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

// A fresh user store, with the given NRPN and auto-bind modes and an autoloaded setting file when the file's
// text is given.
class MidiUser {
 public:
  MidiUser(const std::string& name, const char* nrpn_mode, const char* autobind_mode,
           const std::string& setting_text = {})
      : store(tempPath(name + "_store")), file(tempPath(name + ".cfg.txt")) {
    std::filesystem::remove_all(store);
    std::filesystem::create_directories(store);
    sorv::testing::ScopedEnv scoped("SORVINAXEL_REGISTRY_DIR", store);
    if (nrpn_mode) sys::PersistentKeyList("Quor Belle/Testarel M", true).write_string("NRPN Compatibility", nrpn_mode);
    if (autobind_mode) sys::PersistentKeyList("Quor Belle", true).write_string("Autobind Mode", autobind_mode);
    if (!setting_text.empty()) {
      std::ofstream(file, std::ios::binary) << "Testarel_M_config_section =\r\n{\r\n   version = 1.42\r\n"
                                            << setting_text << "}\r\n";
      sys::PersistentKeyList keys("Quor Belle/Testarel M/Autoload", true);
      keys.write_string("LatestConfigFile", file);
      keys.write_string("LatestConfigAutoload", "1");
    }
  }
  // Runs vst2host with the log on standard error; answers the output.
  sorv::vst2host::ToolResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), {kHost, kMidi, "--log", "-"});
    return runTool(args, {"SORVINAXEL_REGISTRY_DIR=" + store});
  }
  std::string store, file;
};

// "delta b0 b1 b2 b3" for every event the plug-in handed the host, in order.
Lines sentMidi(const std::string& log) {
  Lines out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("\"midi\":[");
    if (at == std::string::npos) continue;
    std::string list = line.substr(at + 8);
    for (std::size_t open = list.find('['); open != std::string::npos; open = list.find('[', open + 1)) {
      std::string item = list.substr(open + 1, list.find(']', open) - open - 1);
      for (char& ch : item)
        if (ch == ',') ch = ' ';
      out.push_back(item);
    }
  }
  return out;
}

std::vector<std::string> midiArgs(const Lines& messages) {
  std::vector<std::string> args;
  for (const auto& m : messages) {
    args.push_back("--midi");
    args.push_back(m);
  }
  return args;
}

TEST(MidiPlugin, ReceivedMidiComesBackInOrder) {
  struct Case {
    const char* what;
    const char* nrpn_mode;
    Lines messages;  // FRAME:STATUS:DATA1:DATA2
    Lines sent;
  };
  const std::vector<Case> cases = {
      {"sustain holds the note off until the pedal goes up", "1",
       {"0:0xB0:64:127", "0:0x90:60:100", "100:0x80:60:64", "600:0xB0:64:0"},
       {"0 176 64 127 0", "0 144 60 100 64", "0 176 64 0 0", "0 128 60 64 0"}},
      {"sostenuto keeps 60 and 64, 67 stops at once", "1",
       {"0:0x90:60:64", "0:0x90:64:64", "0:0xB0:66:127", "0:0x90:67:64", "0:0x80:67:0", "0:0x80:60:0",
        "0:0x80:64:0", "600:0xB0:66:0"},
       {"0 144 60 64 64", "0 144 64 64 64", "0 176 66 127 0", "0 144 67 64 64", "0 128 67 0 0", "0 176 66 0 0",
        "0 128 60 64 0", "0 128 64 64 0"}},
      {"NRPN in the old byte order: 99 = 0, 98 = 5 is NRPN 640, value 0", "0",
       {"0:0xB0:99:0", "0:0xB0:98:5", "0:0xB0:6:64"},
       {"0 176 99 0 0", "0 176 98 5 0", "0 243 0 5 0", "0 242 0 0 0"}},
      {"NRPN in the standard order: NRPN 5, value 64 << 7", "1", {"0:0xB0:99:0", "0:0xB0:98:5", "0:0xB0:6:64"},
       {"0 176 99 0 0", "0 176 98 5 0", "0 243 0 0 5", "0 242 0 64 0"}},
      {"RPN 0 = 76 gives a bend range of 12: a full bend is 1199.85 cents", "1",
       {"0:0xB1:101:0", "0:0xB1:100:0", "0:0xB1:6:76", "0:0xE1:127:127"},
       {"0 177 101 0 0", "0 177 100 0 0", "0 241 1 0 0", "0 242 1 76 0", "0 225 48 73 0"}},
      {"a note on with velocity 0 is a note off with velocity 0", "1", {"0:0x92:70:30", "0:0x92:70:0"},
       {"0 146 70 30 64", "0 130 70 0 0"}},
  };
  for (const Case& c : cases) {
    const MidiUser user("fw_midi_in", c.nrpn_mode, "1");
    std::vector<std::string> args = midiArgs(c.messages);
    args.insert(args.end(), {"--frames", "1024", "--block", "512"});
    const auto r = user.run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(sentMidi(r.err), c.sent) << c.what;
  }
}

// Program 2 of the factory bank holds 1.0 for parameters 2 and 4; a program change sends every parameter
// as its controller.
TEST(MidiPlugin, ParameterChangesLeaveAsTheirControllers) {
  struct Case {
    const char* what;
    std::string map;
    Lines expected;  // a run of events somewhere in what was sent
  };
  const std::vector<Case> cases = {
      {"CC 74 sends 127", "id_4 = cc_74\r\n", {"0 176 74 127 0"}},
      {"CC 1 sends 127 and CC 33 127", "id_2 = cc_1\r\n", {"0 176 1 127 0", "0 176 33 127 0"}},
      {"NRPN 12 sends 16383", "id_4 = nrpn_12\r\n",
       {"0 176 99 0 0", "0 176 98 12 0", "0 176 6 127 0", "0 176 38 127 0"}},
      {"a parameter keeps its own NRPN by default", "", {"0 176 99 0 0", "0 176 98 4 0", "0 176 6 127 0", "0 176 38 127 0"}},
  };
  for (const Case& c : cases) {
    const MidiUser user("fw_midi_out", "1", "1", "   midi =\r\n   {\r\n      control_map =\r\n      {\r\n" + c.map + "      }\r\n   }\r\n");
    const auto r = user.run({"--program", "2", "--frames", "512"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Lines sent = sentMidi(r.err);
    EXPECT_NE(std::search(sent.begin(), sent.end(), c.expected.begin(), c.expected.end()), sent.end())
        << c.what << "\n" << testing::PrintToString(sent);
  }
}

std::string display(const std::string& info, int index) {
  const std::string key = "{\"index\": " + std::to_string(index) + ", ";
  const std::size_t at = info.find(key);
  if (at == std::string::npos) return "?";
  const std::size_t d = info.find("\"display\": \"", at) + 12;
  return info.substr(d, info.find('"', d) - d);
}

// A program change on channel 16 arms learning for that parameter, as the setup menu's auto-bind does.
TEST(MidiPlugin, LearningWithBothAutoBindModes) {
  struct Case {
    const char* autobind;
    std::string gain;  // after CC 20 = 127 learned (127 << 7 of 16383), then CC 21 = 0
  };
  for (const Case& c : {Case{"1", "0.000"}, Case{"0", "1.984"}}) {
    const MidiUser user("fw_midi_learn", "1", c.autobind);
    const auto r = user.run({"--midi", "0:0xCF:0:0", "--midi", "0:0xB0:20:127", "--midi", "600:0xB0:21:0",
                             "--frames", "1024", "--info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(display(r.out, 0), c.gain) << "auto-bind mode " << c.autobind;
  }
  // An NRPN never learns: the armed gain keeps its binding and NRPN 0 still moves it.
  const MidiUser user("fw_midi_learn", "1", "1");
  const auto r = user.run({"--midi", "0:0xCF:0:0", "--midi", "0:0xB0:99:0", "--midi", "0:0xB0:98:0", "--midi",
                           "0:0xB0:6:32", "--midi", "0:0xB0:38:0", "--frames", "512", "--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(display(r.out, 0), "0.500");
}

TEST(MidiPlugin, SettingEntriesAndAuxiliaryParameters) {
  // Malformed entries are skipped and the default NRPN binding stays; a parameter beyond the host's six goes
  // to the DSP's auxiliary parameters (reported as F5).
  const MidiUser user("fw_midi_entries", "1", "1",
                      "   midi =\r\n   {\r\n      control_map =\r\n      {\r\n         id_x = cc_3\r\n"
                      "         id_0 = pitch_3\r\n         id_9 = cc_20\r\n      }\r\n   }\r\n");
  const auto r = user.run({"--midi", "0:0xB0:3:0", "--midi", "0:0xB0:20:127", "--midi", "0:0xB0:99:0", "--midi",
                           "0:0xB0:98:0", "--midi", "0:0xB0:6:0", "--frames", "512", "--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Lines sent = sentMidi(r.err);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "0 245 9 126 0"), sent.end()) << testing::PrintToString(sent);
  // CC 3 moved nothing, NRPN 0 (still the gain's) set it to 0.
  EXPECT_EQ(display(r.out, 0), "0.000");
}

TEST(MidiPlugin, OutputBlocksOfTheHostCall) {
  const MidiUser user("fw_midi_blocks", "1", "1");
  std::vector<std::string> args;
  for (int i = 0; i < 1100; ++i) args.insert(args.end(), {"--midi", "0:0x90:" + std::to_string(i % 128) + ":1"});
  args.insert(args.end(), {"--frames", "2048", "--block", "512"});
  const auto r = user.run(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One host call for the first block, holding the first 1024 packets; blocks without packets make none.
  std::size_t calls = 0, at = 0;
  while ((at = r.err.find("\"name\":\"processEvents\"", at)) != std::string::npos) ++calls, ++at;
  EXPECT_EQ(calls, 1u);
  EXPECT_NE(r.err.find("\"events\":1024,"), std::string::npos);
  const Lines sent = sentMidi(r.err);
  ASSERT_EQ(sent.size(), 1024u);
  EXPECT_EQ(sent.back(), "0 144 127 1 64");  // packet 1024 is note 1023 % 128
}

TEST(MidiPlugin, MidiKeysOfCanDo) {
  const MidiUser user("fw_midi_cando", "1", "1");
  const auto r = user.run({"--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"sendVstEvents\": 1, \"sendVstMidiEvent\": 1, \"receiveVstEvents\": 1, "
                       "\"receiveVstMidiEvent\": 1"),
            std::string::npos)
      << r.out;
}

// A program of the JACK tools, running beside the test until it ends; its output goes to a file.
class Running {
 public:
  Running(const std::vector<std::string>& args, const std::string& out_file) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Running() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
};

bool waitForPorts(const std::vector<std::string>& ports) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    const auto r = runTool({"/usr/bin/env", "jack_lsp"}, {"JACK_NO_START_SERVER=1"});
    if (r.exitCode != 0) return false;
    if (std::all_of(ports.begin(), ports.end(), [&](const std::string& p) { return r.out.find(p) != std::string::npos; }))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Under a JACK server: the devices chosen by name in the setting file are the sequencer's output and the
// dump's input. The notes the sequencer plays reach the plug-in through its input port (and come back as
// its reports); the program change's parameters leave through the output port as NRPN bytes.
TEST(MidiPluginJack, NotesInAndParameterBytesOut) {
  if (runTool({"/usr/bin/env", "jack_lsp"}, {"JACK_NO_START_SERVER=1"}).exitCode != 0) GTEST_SKIP() << "no JACK server";
  const std::string tag = std::to_string(getpid());
  const std::string seq = "fwseq" + tag, dump = "fwdump" + tag, dumped = tempPath("fw_jack_dump.txt");
  Running dumper({"jack_midi_dump", dump}, dumped);
  Running sequencer({"jack_midiseq", seq, "24000", "0", "60", "8000"}, "/dev/null");
  ASSERT_GT(dumper.pid, 0);
  ASSERT_GT(sequencer.pid, 0);
  ASSERT_TRUE(waitForPorts({seq + ":out", dump + ":input"})) << "the JACK tools' ports did not appear";
  const MidiUser user("fw_midi_jack", "1", "1",
                      "   midi =\r\n   {\r\n      port_in = { name = \"" + seq + ":out\" }\r\n"
                      "      port_out = { name = \"" + dump + ":input\" }\r\n   }\r\n");
  const auto r = user.run({"--program", "2", "--realtime", "1.5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::ifstream in(dumped);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Parameter 4 (1.0 in program 2) as NRPN 4 with 16383, in the standard byte order.
  EXPECT_NE(text.find("b0 63 00"), std::string::npos) << text;
  const std::size_t nrpn = text.find("b0 62 04");
  ASSERT_NE(nrpn, std::string::npos) << text;
  EXPECT_NE(text.find("b0 06 7f", nrpn), std::string::npos) << text;
  EXPECT_NE(text.find("b0 26 7f", nrpn), std::string::npos) << text;
  // The sequencer's note 60 (velocity 64) as the receiver got it, pitch exactly 60.
  EXPECT_NE(text.find("90 3c 40"), std::string::npos) << text;
  EXPECT_NE(text.find("80 3c 40"), std::string::npos) << text;
}

}  // namespace
