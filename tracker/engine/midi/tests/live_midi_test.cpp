// A module whose instrument plays a MIDI output, run by `modtool play` on the JACK server, as another JACK
// client (the sound server's MIDI monitor) receives it. Skipped without a server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/midi.h"
#include "tracker/engine/midi/tests/midi_fixture.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv::midi_tests {
namespace {

class Program {
 public:
  Program(std::vector<std::string> args, const std::filesystem::path& output) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() { Stop(); }
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

int OutputId(audio::MidiSystem& system, const std::string& prefix) {
  for (int attempt = 0; attempt < 30; ++attempt) {
    for (int i = 0; i < system.OutDeviceCount(); ++i) {
      std::string name;
      if (system.OutDeviceName(i, name) && name.rfind(prefix, 0) == 0) return i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

struct Dumped {
  long frame;
  std::vector<int> bytes;
};

// Lines such as "  47296: 90 3c 40 note on ...".
std::vector<Dumped> ReadDump(const std::filesystem::path& file) {
  std::vector<Dumped> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    Dumped d{std::atol(line.substr(0, colon).c_str()), {}};
    std::istringstream rest(line.substr(colon + 1));
    std::string word;
    while (rest >> word && word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0]))) {
      d.bytes.push_back(std::stoi(word, nullptr, 16));
    }
    // The resets of start and stop (sustain off, all notes off) are left out.
    if (d.bytes.size() == 3 && (d.bytes[0] & 0xF0) == 0xB0 && (d.bytes[1] == 64 || d.bytes[1] == 123)) continue;
    if (!d.bytes.empty()) out.push_back(d);
  }
  return out;
}

TEST(LiveMidi, AModulesPortInstrumentReachesAnotherJackClient) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "live_midi";
  std::filesystem::create_directories(dir);
  Program dump({"jack_midi_dump", "-a", "sorv-live-dump"}, dir / "dump.txt");
  auto system = audio::CreateSystemMidi("sorv-live-lister");
  const int port = OutputId(*system, "sorv-live-dump");
  if (port < 0) GTEST_SKIP() << "no JACK server (or no jack_midi_dump)";

  CreateAudioLocks();
  InitModuleData();
  ResetModule(kResetAll);
  SetTrackCount(4);
  SongLength = 1;
  OrderList[0] = 0;
  PatternRows[0] = 16;
  const struct {
    int row;
    std::uint8_t note;
  } notes[] = {{0, 49}, {4, 51}, {12, 97}};
  for (const auto& n : notes) {
    TPatternCell* cell = PatternCellAt(PatternData[0], n.row, 0);
    cell->Note = n.note;
    cell->Instrument = n.note == 97 ? 0 : 1;
    cell->Volume = n.note == 97 ? 0 : 16 + 100;
    cell->Panning = n.row == 4 ? 255 : 0;  // row 4: panning 254; none given elsewhere
  }
  InstrumentUsed[1] = true;
  Instruments[1].KindFlags = kInstrumentPlaysOutput;
  Instruments[1].Output = static_cast<std::int16_t>(-(port + 1));
  Instruments[1].MidiChannel = 3;
  Instruments[1].OutputVolume = 128;
  Instruments[1].MidiProgram = 9;
  const std::filesystem::path module = dir / "port.vq2";
  ASSERT_TRUE(SaveVQ2Module(module));
  ResetModule(kResetAll);
  FreeAudioLocks();

  Program play({MODTOOL_PATH, "play", module.string(), "--device", "ASIO: JACK", "--seconds", "3"},
               dir / "play.txt");
  ASSERT_EQ(play.Wait(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  dump.Stop();
  const std::vector<Dumped> got = ReadDump(dir / "dump.txt");
  const std::vector<std::vector<int>> expected = {
      {0xC3, 9}, {0x93, 60, 100}, {0xB3, 10, 64},                       // row 0
      {0x83, 60, 127}, {0x93, 62, 100}, {0xB3, 10, 127},                // row 4
      {0x83, 62, 127},                                                  // row 12
  };
  // The song loops after its 16 rows; the first pass is checked.
  ASSERT_GE(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i].bytes, expected[i]) << i;
  // Messages of one row within one period (256 frames) plus 1 ms, and the rows 120 ms apart (speed 6 at
  // 125 beats per minute: 5760 frames at 48 kHz) to the same accuracy.
  const long slack = 256 + 48;
  EXPECT_LE(got[2].frame - got[0].frame, slack);
  EXPECT_LE(got[5].frame - got[3].frame, slack);
  EXPECT_NEAR(static_cast<double>(got[3].frame - got[0].frame), 4 * 5760.0, static_cast<double>(slack));
  EXPECT_NEAR(static_cast<double>(got[6].frame - got[3].frame), 8 * 5760.0, static_cast<double>(slack));
}

// A sequencer on the JACK server plays into our input: its note enters the pattern at the cursor, its key 36
// (note 25, the "Play" remote key) runs the remote function and enters nothing.
TEST(LiveMidi, ASequencerOnTheInputEntersNotesAndRemoteFunctions) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "live_midi_in";
  std::filesystem::create_directories(dir);
  Program sequencer({"jack_midiseq", "sorv-live-seq", "12000", "0", "60", "3000", "6000", "36", "3000"},
                    dir / "seq.txt");
  auto system = audio::CreateSystemMidi("sorv-live-input");
  int source = -1;
  for (int attempt = 0; attempt < 30 && source < 0; ++attempt) {
    for (int i = 0; i < system->InDeviceCount(); ++i) {
      std::string name;
      if (system->InDeviceName(i, name) && name.rfind("sorv-live-seq", 0) == 0) {
        source = i;
        MidiInDeviceName = name;
      }
    }
    if (source < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (source < 0) GTEST_SKIP() << "no JACK server (or no jack_midiseq)";
  CreateAudioLocks();
  audio::InstallMidiSystem(system.get());
  RecordingMidiNeighbours peers;
  peers.state.CursorRow = 2;
  peers.state.CursorTrack = 1;
  CurPattern = 0;
  PlayState = kPlayStopped;
  InstallMidiNeighbours(&peers);
  EnumerateMidiDevices();
  OpenMidiDevices(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  CloseMidiDevices();
  InstallMidiNeighbours(nullptr);
  audio::InstallMidiSystem(nullptr);
  const std::vector<std::string> calls = peers.Calls();
  const auto count = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
  EXPECT_GE(count("post 401 31010200 00000040"), 1) << ::testing::PrintToString(calls);
  EXPECT_GE(count("post 401 B1010200 00000000"), 1);
  EXPECT_GE(count("post 403 00000001 00000000"), 1);
  // Nothing but those: the remote key's release and the sequencer's other messages enter nothing.
  for (const std::string& call : calls) {
    EXPECT_TRUE(call == "post 401 31010200 00000040" || call == "post 401 B1010200 00000000" ||
                call == "post 402 00000000 00000000" || call == "post 403 00000001 00000000")
        << call;
  }
  MidiInDeviceName.clear();
}

}  // namespace
}  // namespace sorv::midi_tests
