// vst2host against real Linux VST 2 plug-ins from Debian packages (test-only dependencies). Every load
// runs in a vst2host child process: a plug-in that is not ours must not share the test's address space.
// The children run without leak detection, because some of these plug-ins leak at unload.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

using sorv::vst2host::Audio;
using sorv::vst2host::runTool;
using sorv::vst2host::ToolResult;

// Goes in front of each argument list and so becomes the program that runTool spawns; it has to be
// a path, since PATH is not searched.
const std::string kHost = SORV_VST2HOST;

// The vector is taken by value so that the host path can be put in front without touching the
// caller's list. The ASAN_OPTIONS entry replaces an inherited one as a whole, so other options set
// there do not reach the child.
ToolResult host(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kHost);
  return runTool(arguments, {"ASAN_OPTIONS=detect_leaks=0"});
}

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

// Lets a test pass over plug-ins that this machine does not have instead of failing on them.
bool installed(const std::string& path) {
  return std::filesystem::exists(path);
}

// Root mean square over frames from (included) to to (excluded), pooled over all channels: n
// counts samples, not frames, so two channels of 100 frames divide by 200. The range is cut at
// each channel's end, and an empty one gives 0.
double rms(const Audio& a, std::size_t from, std::size_t to) {
  double sum = 0;
  std::size_t n = 0;
  for (const auto& channel : a.channels)
    for (std::size_t i = from; i < to && i < channel.size(); ++i, ++n) sum += double(channel[i]) * channel[i];
  return n ? std::sqrt(sum / n) : 0.0;
}

// Largest absolute sample in the range over all channels. The silence checks use it because one
// short click would hardly move an RMS value.
double peak(const Audio& a, std::size_t from, std::size_t to) {
  double p = 0;
  for (const auto& channel : a.channels)
    for (std::size_t i = from; i < to && i < channel.size(); ++i)
      p = std::max(p, double(std::fabs(channel[i])));
  return p;
}

TEST(Vst2HostDebian, MetadataOfInstalledPlugInsPrints) {
  struct Case {
    const char* path;
    const char* name;
    const char* id;
    int inputs;
    int outputs;
    int category;
  } cases[] = {
      {"/usr/lib/vst/3BandEQ-vst.so", "3 Band EQ", "D3EQ", 2, 2, 1},
      {"/usr/lib/vst/Kars-vst.so", "Kars", "DKrs", 0, 1, 2},
      {"/usr/lib/vst/ZamComp-vst.so", "ZamComp", "ZCMP", 2, 1, 1},
      {"/usr/lib/vst/lsp-plugins/limiter-stereo.so", "Limiter Stereo", "rfuc", 2, 2, 4},
      {"/usr/lib/vst/ZynAddSubFX.so", "ZynAddSubFX", "ZASF", 0, 2, 2},
  };
  // Counts the plug-ins really run, so that the test reports a skip, not a pass, when none is
  // installed.
  int tried = 0;
  for (const auto& c : cases) {
    if (!installed(c.path)) continue;
    ++tried;
    SCOPED_TRACE(c.path);
    const std::string log = tempPath("vst2host_meta.jsonl");
    const auto run = host({c.path, "--info", "--log", log});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto& json = run.out;
    // The comma after each number is part of the search text, so that an expected 2 is not found
    // inside 20. The last text only asks that a parameter with index 0 is listed, whatever its
    // name.
    for (const std::string& expected :
         {std::string("\"name\": \"") + c.name + "\",", std::string("\"unique_id_text\": \"") + c.id + "\",",
          "\"inputs\": " + std::to_string(c.inputs) + ",", "\"outputs\": " + std::to_string(c.outputs) + ",",
          "\"category\": " + std::to_string(c.category) + ",", std::string("{\"index\": 0, \"name\": \"")})
      EXPECT_NE(json.find(expected), std::string::npos) << "missing " << expected << " in\n"
                                                        << json.substr(0, 2000);
    EXPECT_EQ(json.find("\"name\": \"\""), std::string::npos) << "a parameter without a name";
    std::ifstream file(log);
    const std::string calls((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The plug-in must have asked for the host version at least once, which shows that calls back
    // into the host arrive and are logged. The log has no space after the colon, unlike the
    // metadata.
    EXPECT_NE(calls.find("\"name\":\"version\""), std::string::npos) << calls.substr(0, 2000);
  }
  if (tried == 0) GTEST_SKIP() << "no Debian VST 2 plug-ins installed (tools/install-deps installs them)";
}

TEST(Vst2HostDebian, EffectChangesTheLevelAsItsParameterSays) {
  const std::string plugin = "/usr/lib/vst/3BandEQ-vst.so";
  if (!installed(plugin)) GTEST_SKIP() << plugin << " is missing (dpf-plugins-vst)";
  // One second of a 1 kHz sine at half of full scale, the same on both channels, at the default
  // rate of 44100.
  Audio in;
  in.channels.assign(2, std::vector<float>(44100));
  for (std::size_t i = 0; i < 44100; ++i)
    in.channels[0][i] = in.channels[1][i] =
        0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 44100.0));
  const std::string input = tempPath("vst2host_eq_in.wav"), output = tempPath("vst2host_eq_out.wav");
  std::string error;
  ASSERT_TRUE(sorv::vst2host::writeWav(input, in, error)) << error;

  // The master parameter: 0.5 is 0 dB, 0.375 is -6 dB (the plug-in's own display says so).
  struct Case {
    // Kept as text because it is pasted into the --param argument. The display is matched without
    // its closing quote, so further characters after it are accepted.
    const char* value;
    const char* display;
    double decibels;
  } cases[] = {{"0.5", "0.000000", 0.0}, {"0.375", "-6.000000", -6.0}, {"0.25", "-12.000000", -12.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto run = host({plugin, "--info", "--param", std::string("3=") + c.value, "--block", "300",
                           "--input", input, "--output", output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.out.find(std::string("\"name\": \"Master\", \"label\": \"dB\", \"display\": \"") + c.display),
        std::string::npos)
        << run.out;
    Audio out;
    ASSERT_TRUE(sorv::vst2host::readWav(output, out, error)) << error;
    ASSERT_EQ(out.channels.size(), 2u);
    // No --frames is given, so the render takes the length of the input.
    ASSERT_EQ(out.frames(), in.frames());
    // The first 4410 frames (0.1 s) are left out on both sides, so that a start-up transient does
    // not count. The expected -6 dB means an RMS ratio of about 0.5, as 20 * log10(0.5) is -6.02.
    const double change = 20 * std::log10(rms(out, 4410, 44100) / rms(in, 4410, 44100));
    EXPECT_NEAR(change, c.decibels, 0.25);
  }
}

TEST(Vst2HostDebian, InstrumentsAnswerNotesWithSound) {
  const char* plugins[] = {"/usr/lib/vst/Kars-vst.so", "/usr/lib/vst/Nekobi-vst.so",
                           "/usr/lib/vst/ZynAddSubFX.so"};
  int tried = 0;
  for (const char* plugin : plugins) {
    if (!installed(plugin)) continue;
    ++tried;
    SCOPED_TRACE(plugin);
    const std::string quiet = tempPath("vst2host_quiet.wav"), played = tempPath("vst2host_played.wav");
    const std::string log = tempPath("vst2host_synth.jsonl");
    // A first run without any note shows that the instrument is silent by itself; otherwise sound
    // in the second run would prove nothing.
    auto run = host({plugin, "--frames", "44100", "--output", quiet});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The note starts at frame 11025, which is 43 * 256 + 17 and so lies inside a block. An
    // instrument or host that moved it to the start of that block could sound 17 frames early,
    // which the peak check up to 11025 is there to notice.
    run = host({plugin, "--frames", "44100", "--block", "256", "--note", "60:110:11025:11025", "--output",
                played, "--log", log});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    Audio silent, sound;
    std::string error;
    ASSERT_TRUE(sorv::vst2host::readWav(quiet, silent, error)) << error;
    ASSERT_TRUE(sorv::vst2host::readWav(played, sound, error)) << error;
    ASSERT_EQ(sound.frames(), 44100u);
    EXPECT_LT(peak(silent, 0, 44100), 1e-4) << "sound without notes";
    EXPECT_LT(peak(sound, 0, 11025), 1e-4) << "sound before the note";
    // Measured only while the note is held, frames 11025 to 22050; the release after it is left
    // unchecked because its length depends on the instrument.
    EXPECT_GT(rms(sound, 11025, 22050), 1e-3) << "no sound while the note is held";
  }
  if (tried == 0) GTEST_SKIP() << "no Debian VST 2 instruments installed (tools/install-deps installs them)";
}

}  // namespace
