// A module's plug-ins through the module file and the tools: modtool saves what it loaded (the stand-in of
// a missing library included) byte for byte, and renders a master plug-in as vst2host does.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/vst2host/wav.h"
#include "tracker/engine/plugins/plugin_hooks.h"
#include "tracker/engine/plugins/tests/plugin_test_support.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"

namespace sorv::plugin_tests {
namespace {

// Runs the command through the shell and returns its output with the error stream mixed in. A
// non-zero exit or a signal puts "failed: " in front, so callers search for "failed", which also
// catches the word in the tool's own output.
std::string Tool(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run";
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // The pipe has been read to its end by now, so the child cannot hang on a full pipe while pclose
  // waits for it.
  const int status = ::pclose(pipe);
  // The exit code means something only after a normal exit, hence the WIFEXITED test first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output = "failed: " + output;
  return output;
}

// A file that cannot be opened gives an empty vector. Callers that compare two files must
// therefore check that one is not empty, or two missing files would match.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Folder(const std::string& library) {
  return std::filesystem::path(library).parent_path().string();
}

// Builds a small module in this process with the engine's global tables, then saves it. The tools
// run as child processes and know the module by its file alone, so a setting counts once it is
// saved. Tests must finish their changes before calling Save.
class ModulePlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so tests do not overwrite each other's files.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("module_plugins_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
    // A reference of the fixture's own, which keeps the library mapped when a slot lets go of it.
    // A failed load leaves null, and TearDown allows for that.
    probe_library_ = ::dlopen(kProbePlugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    CreateAudioLocks();
    InitModuleData();
    ResetModule(kResetAll);
    InitPluginSlots();
    InstallPluginHooks();
    // Two tracks, a looped ramp on each for a few rows.
    SetTrackCount(4);
    // A song of one order entry playing pattern 0, which has 16 rows.
    SongLength = 1;
    OrderList[0] = 0;
    PatternRows[0] = 16;
    for (int track = 0; track < 2; ++track) {
      TPatternCell* note = PatternCellAt(PatternData[0], 0, track);
      note->Note = 49;
      note->Instrument = 1;
    }
    InstrumentUsed[1] = true;
    Instruments[1].SampleCount = 1;
    TSampleHeader& h = Samples[0];
    h = TSampleHeader{2000, 44100, 1, 1, 0, 0, 0, 0, 128 * 256, 0, 49, 0, 2000, 1};
    // Release gives up the block's ownership, leaving the SampleData table to hold it.
    SampleData[0] = SampleBlock::Allocate(h.Length).Release();
    // A sawtooth within 0 to 127: it climbs 0, 7, 14 up to 126 at i = 18, then wraps to 5, as 133
    // & 127 = 5.
    for (std::uint32_t i = 0; i < h.Length; ++i) SampleData[0][i] = static_cast<std::uint8_t>((i * 7) & 0x7F);
  }
  void TearDown() override {
    // Plug-ins close while the slot host and the module data are still there; the locks go after
    // the reset.
    ClosePlugin(nullptr, true);
    SetPluginSlotHost(nullptr);
    ResetModule(kResetAll);
    FreeAudioLocks();
    if (probe_library_ != nullptr) ::dlclose(probe_library_);
    // A failed test leaves its modules and sound files behind for inspection.
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  // A failed save marks the test as failed but still returns the path, so the test runs on.
  std::filesystem::path Save(const std::string& name) {
    const std::filesystem::path file = dir_ / name;
    EXPECT_TRUE(SaveVQ2Module(file));
    return file;
  }

  std::filesystem::path dir_;
  void* probe_library_ = nullptr;
};

TEST_F(ModulePlugins, SaveWritesBackWhatItLoaded) {
  TVSTPlugin* gain = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  ASSERT_NE(gain, nullptr);
  SetPluginOutput(0, 1);
  SetPluginPan(0, -20);
  gain->SetProgramNr(1);
  gain->SetParameter(0, 0.4);
  TVSTPlugin* probe = LoadProbe("");  // modtool opens it in this default shape too
  ASSERT_NE(probe, nullptr);
  SetPluginOutput(1, 2);
  SetPluginSideChain(1, 1);  // keyed by track 0
  probe->SetParameter(1, 0.625);
  TVSTPlugin* missing = LoadPlugin("Nowhere.so", nullptr, 3, vst2FourCC('N', 'o', 'w', 'h'));
  ASSERT_TRUE(missing != nullptr && missing->IsDummy());
  missing->SetProgramNr(2);
  missing->SetProgramName("Stored");
  missing->SetParameter(0, 0.125);
  missing->SetParameter(1, 0.875);
  SetPluginOutput(2, 3);
  TVSTPlugin* master = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  ASSERT_NE(master, nullptr);
  SetPluginOutput(3, kMasterTrack);
  master->SetParameter(0, 0.3);
  AutomationParamMaps[3][0] = 0;
  AutomationParamMaps[3][1] = 5;

  const std::filesystem::path written = Save("plugins.vq2");
  const std::filesystem::path again = dir_ / "again.vq2";
  const std::string run =
      Tool(std::string(MODTOOL_PATH) + " save " + written.string() + " " + again.string() + " --vst " +
           Folder(kGainPlugin) + " --vst " + Folder(kProbePlugin));
  EXPECT_EQ(run.find("failed"), std::string::npos) << run;
  // A missing library is reported, yet the run must still succeed.
  EXPECT_NE(run.find("missing plug-in Nowhere.so"), std::string::npos) << run;
  const auto before = ReadBytes(written), after = ReadBytes(again);
  // Two empty results would compare equal, so the first file has to hold something.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(after, before);

  // Without the folders every library is missing, and every record still comes back unchanged.
  const std::filesystem::path bare = dir_ / "bare.vq2";
  EXPECT_EQ(
      Tool(std::string(MODTOOL_PATH) + " save " + written.string() + " " + bare.string()).find("failed"),
      std::string::npos);
  EXPECT_EQ(ReadBytes(bare), before);
}

// Takes two routes to the same sound: modtool renders the module with the gain on its master, and
// vst2host applies the same gain to a render without it. Both use parameter 0 at 0.3.
TEST_F(ModulePlugins, RenderWithAMasterPlugInMatchesTheTestHost) {
  // Saved before the plug-in loads, so this module renders dry.
  const std::filesystem::path plain = Save("plain.vq2");
  TVSTPlugin* master = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  ASSERT_NE(master, nullptr);
  SetPluginOutput(0, kMasterTrack);
  master->SetParameter(0, 0.3);
  const std::filesystem::path with_plugin = Save("master.vq2");

  const std::string modtool = std::string(MODTOOL_PATH) + " render ";
  const auto plain_wav = dir_ / "plain.wav", master_wav = dir_ / "master.wav",
             hosted_wav = dir_ / "hosted.wav";
  // This render must come first, because it is the input of the vst2host run below.
  ASSERT_EQ(Tool(modtool + plain.string() + " " + plain_wav.string()).find("failed"), std::string::npos);
  const std::string rendered =
      Tool(modtool + with_plugin.string() + " " + master_wav.string() + " --vst " + Folder(kGainPlugin));
  ASSERT_EQ(rendered.find("failed"), std::string::npos) << rendered;
  const std::string hosted = Tool(std::string(SORV_VST2HOST) + " " + kGainPlugin + " --param 0=0.3 --input " +
                                  plain_wav.string() + " --output " + hosted_wav.string());
  ASSERT_EQ(hosted.find("failed"), std::string::npos) << hosted;

  vst2host::Audio ours, theirs, dry;
  std::string error;
  ASSERT_TRUE(vst2host::readWav(master_wav.string(), ours, error)) << error;
  ASSERT_TRUE(vst2host::readWav(hosted_wav.string(), theirs, error)) << error;
  ASSERT_TRUE(vst2host::readWav(plain_wav.string(), dry, error)) << error;
  ASSERT_EQ(ours.channels.size(), 2u);
  ASSERT_EQ(theirs.channels.size(), 2u);
  // The loop below indexes both sounds by the length of ours.
  ASSERT_EQ(ours.channels[0].size(), theirs.channels[0].size());
  double loudest = 0.0, worst = 0.0;
  for (int c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < ours.channels[c].size(); ++i) {
      // Measured on the dry render: two silent files would agree without proving anything.
      loudest = std::max(loudest, std::fabs(double(dry.channels[c][i])));
      // Scaled so that 1.0 is one step of a 16-bit sample. A difference of 0.00002 counts as 0.66
      // and passes, 0.00005 counts as 1.64 and fails.
      worst = std::max(worst, std::fabs(double(ours.channels[c][i]) - theirs.channels[c][i]) * 32768.0);
    }
  EXPECT_GT(loudest, 0.05) << "the song is silent";
  EXPECT_LE(worst, 1.0);
}

TEST_F(ModulePlugins, GateKeyedByASideChainTrackOpensOnlyWhereItSounds) {
  const std::string gate_path = "/usr/lib/vst/ZamGateX2-vst.so";
  if (!std::filesystem::exists(gate_path)) GTEST_SKIP() << gate_path << " is missing (zam-plugins)";
  // Track 1 holds a looped tone from row 0; track 0, the key, plays a 0.2 s note at row 12 only.
  PatternRows[0] = 32;
  *PatternCellAt(PatternData[0], 0, 0) = TPatternCell{};
  // Row 12 starts at 12 * 0.12 = 1.44 s, so the key sounds from there until about 1.64 s.
  TPatternCell* key = PatternCellAt(PatternData[0], 12, 0);
  key->Note = 49;
  key->Instrument = 2;
  TSampleHeader& tone = Samples[0];
  // The loop spans 2000 samples, exactly 20 periods of 100, so the tone goes on past the sample's
  // end without a jump at the seam.
  tone.LoopType = 1;
  tone.LoopStart = 0;
  tone.LoopEnd = tone.Length;
  // Negative values wrap into the byte as two's complement: -60 is stored as 196.
  for (std::uint32_t i = 0; i < tone.Length; ++i)
    SampleData[0][i] = static_cast<std::uint8_t>(std::lround(60.0 * std::sin(2.0 * M_PI * i / 100.0)));
  Samples[1] = TSampleHeader{8820, 44100, 1, 1, 0, 0, 0, 0, 128 * 256, 0, 49, 0, 8820, 1};
  SampleData[1] = SampleBlock::Allocate(8820).Release();
  for (std::uint32_t i = 0; i < 8820; ++i)
    SampleData[1][i] = static_cast<std::uint8_t>(std::lround(20.0 * std::sin(2.0 * M_PI * i / 80.0)));
  InstrumentUsed[2] = true;
  Instruments[2].SampleCount = 1;
  // Copies instrument 1's entry to keep its other settings, then points the copy at sample 1.
  InstrumentSamples[2][0] = InstrumentSamples[1][0];
  InstrumentSamples[2][0].Sample = 1;

  TVSTPlugin* gate = LoadPlugin(gate_path, nullptr, 0, 0);
  ASSERT_TRUE(gate != nullptr && !gate->IsDummy());
  for (const auto& [index, value] : {std::pair{0, 0.0}, {1, 0.0}, {2, 0.5}, {4, 1.0}, {5, 0.0}})
    gate->SetParameter(index, value);
  SetPluginOutput(0, 1);
  SetPluginSideChain(0, 1);  // keyed by track 0
  const std::filesystem::path module = Save("gate.vq2");
  const auto wav = dir_ / "gate.wav";
  const std::string run = Tool(std::string(MODTOOL_PATH) + " render " + module.string() + " " + wav.string() +
                               " --vst " + Folder(gate_path));
  ASSERT_EQ(run.find("failed"), std::string::npos) << run;
  vst2host::Audio audio;
  std::string error;
  ASSERT_TRUE(vst2host::readWav(wav.string(), audio, error)) << error;
  // Root mean square over all channels between two times in seconds at 44100 Hz. The end is held
  // to the channel's length, and a span without samples gives 0 instead of dividing by zero.
  auto rms = [&](double from, double to) {
    double sum = 0.0;
    std::size_t n = 0;
    for (const auto& channel : audio.channels)
      for (auto i = static_cast<std::size_t>(from * 44100);
           i < static_cast<std::size_t>(to * 44100) && i < channel.size(); ++i, ++n)
        sum += double(channel[i]) * channel[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
  };
  // A row lasts 6 * 882 = 5292 frames, or 0.12 s. The spans are then 0.1 to 1.32 s before the key,
  // 1.46 to 1.62 s during it and 1.94 to 3.6 s after it, with gaps that leave the gate time to
  // move.
  const double row = 6 * 882 / 44100.0;
  const double before = rms(0.1, 11 * row), during = rms(12 * row + 0.02, 12 * row + 0.18),
               after = rms(12 * row + 0.5, 30 * row);
  EXPECT_GT(during, 0.05) << "the gate never opened";
  // 0.02 is about -34 dB against the open gate, so the tone must be all but gone while the key is
  // silent.
  EXPECT_LT(before, 0.02 * during);
  EXPECT_LT(after, 0.02 * during);
}

}  // namespace
}  // namespace sorv::plugin_tests
