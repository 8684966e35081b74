// The test gain plug-in as hosts see it: its exported symbols, its metadata, exact rendering, chunks, and
// two of our plug-ins side by side in one process.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vst2host/plugin_host.h"
#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

using sorv::vst2host::Audio;
using sorv::vst2host::PluginHost;
using sorv::vst2host::RenderSettings;
using sorv::vst2host::runTool;

// The build passes in the paths of the two plug-in libraries and of the command-line host.
const std::string kGain = SORV_TEST_GAIN_PLUGIN;
const std::string kTwin = SORV_TEST_GAIN_TWIN_PLUGIN;
const std::string kHost = SORV_VST2HOST;

// Each channel has its own pitch, 440 Hz, then 550 Hz and so on, so swapped or merged channels
// cannot pass for correct ones.
Audio sine(std::size_t frames, float amplitude, std::size_t channels = 2) {
  Audio a;
  a.sampleRate = 44100;
  a.channels.assign(channels, std::vector<float>(frames));
  for (std::size_t c = 0; c < channels; ++c)
    for (std::size_t i = 0; i < frames; ++i)
      a.channels[c][i] =
          amplitude * static_cast<float>(std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * i / 44100.0));
  return a;
}

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

// Compares without tolerance. That works because the gains used are powers of two (0.25, 0.5,
// 1.0), which change only a float's exponent. A failed ASSERT leaves this helper but not the test
// that called it.
void expectScaled(const Audio& in, const Audio& out, float gain) {
  ASSERT_EQ(out.channels.size(), in.channels.size());
  for (std::size_t c = 0; c < in.channels.size(); ++c) {
    ASSERT_EQ(out.channels[c].size(), in.channels[c].size());
    for (std::size_t i = 0; i < in.channels[c].size(); ++i)
      ASSERT_EQ(out.channels[c][i], in.channels[c][i] * gain) << "channel " << c << " frame " << i;
  }
}

// Reads the dynamic symbol table with nm and compares the complete set of names, so a helper
// symbol that becomes visible fails the test.
TEST(Vst2Plugin, ExportsOnlyTheTwoEntryPoints) {
  for (const auto& path : {kGain, kTwin}) {
    const auto nm = runTool({"/usr/bin/nm", "-D", "--defined-only", path});
    // -1 means the tool could not be run; the test is then skipped and not failed.
    if (nm.exitCode == -1) GTEST_SKIP() << "nm is missing";
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::set<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string address, type, name;
      // A defined symbol is printed as address, type and name. Lines with fewer fields leave the
      // name empty and are passed over.
      fields >> address >> type >> name;
      if (!name.empty()) names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main"})) << path << ":\n" << nm.out;
  }
}

TEST(Vst2Plugin, MetadataIsAsBuilt) {
  PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(kGain, error)) << error;
  host.open(44100.0f, 512);
  // The plug-in's factor is 2, so 0.25 is a gain of 0.5, or -6.02 dB, which the display cuts to
  // -6.00000.
  host.setParameter(0, 0.25f);
  const std::string json = host.metadataJson({"plugAsChannelInsert"});
  // Looks for fragments of the JSON text, so fields may be added or moved, but the spacing inside
  // a fragment counts.
  for (const char* expected : {
           "\"name\": \"Test Gain\",",
           "\"vendor\": \"Sorvinaxel\",",
           "\"product\": \"Sorvinaxel Test Gain\",",
           "\"vendor_version\": 1000,",
           "\"vst_version\": 2300,",
           "\"unique_id_text\": \"SvGn\",",
           "\"version\": 1000,",
           "\"inputs\": 2,",
           "\"outputs\": 2,",
           "\"flag_names\": [\"has_editor\", \"can_mono\", \"can_replacing\", \"program_chunks\"],",
           "\"category\": 1,",
           "\"plugAsChannelInsert\": 1",
           "\"receiveVstMidiEvent\": -1",
           "\"current_program_name\": \"Unity\",",
           "\"Unity\",\n    \"Quiet\"",
           "{\"index\": 0, \"name\": \"Gain\", \"label\": \"dB\", \"display\": \"-6.00000\", \"value\": "
           "0.25, "
           "\"automatable\": 1}",
           "\"input_pins\": [{\"label\": \"In L\", \"flags\": 3}, {\"label\": \"In R\", \"flags\": 3}],",
       })
    EXPECT_NE(json.find(expected), std::string::npos) << "missing " << expected << " in\n" << json;
  // The bytes are the letters S, v, G and n, matching the unique_id_text above.
  EXPECT_EQ(host.effect()->uniqueID, 0x5376476E);
}

TEST(Vst2Plugin, SineRendersExactlyInEveryBlockSizeAndBothProcessCalls) {
  const Audio in = sine(1000, 0.8f);
  // Covers single frames, a size that leaves a remainder (1000 = 15 * 64 + 40), one that divides
  // evenly, exactly one block, and a block longer than the input.
  for (std::int32_t block : {1, 64, 100, 1000, 4096}) {
    for (bool accumulate : {false, true}) {
      PluginHost host;
      std::string error;
      ASSERT_TRUE(host.load(kGain, error)) << error;
      host.open(44100.0f, block);
      host.setParameter(0, 0.25f);  // gain 0.5
      host.setMains(true);
      RenderSettings settings;
      settings.blockSize = block;
      // The accumulating call adds to what the output buffers hold, so equal results also require
      // that they start out at zero.
      settings.accumulate = accumulate;
      SCOPED_TRACE("block " + std::to_string(block) + (accumulate ? " accumulating" : " replacing"));
      expectScaled(in, host.render(in, settings), 0.5f);
    }
  }
}

TEST(Vst2Plugin, ChunkRoundTripAndRefusal) {
  PluginHost host;
  std::string error;
  ASSERT_TRUE(host.load(kGain, error)) << error;
  host.open(44100.0f, 512);
  host.setParameter(0, 0.125f);
  const std::vector<unsigned char> chunk = host.getChunk(true);
  // The size and the leading tag are part of the saved format; changing them would make stored
  // chunks unreadable.
  ASSERT_EQ(chunk.size(), 8u);
  EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "SGCk");

  // Moves the parameter away from the saved value, so that both a refusal (still 0.9) and a
  // restore (0.125 again) can be seen.
  host.setParameter(0, 0.9f);
  std::vector<unsigned char> damaged = chunk;
  damaged[0] = 'X';
  EXPECT_FALSE(host.setChunk(damaged, true));
  // One byte short. A refused chunk must leave the parameter untouched, which the next line
  // checks.
  EXPECT_FALSE(host.setChunk({chunk.begin(), chunk.begin() + 7}, true));
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.9f);
  EXPECT_TRUE(host.setChunk(chunk, true));
  EXPECT_FLOAT_EQ(host.getParameter(0), 0.125f);
}

// The plug-in's entry point asks for the host's version first; the answer 0 makes it return null,
// which load() reports as an error.
TEST(Vst2Plugin, AHostThatAnswersNoVersionGetsNoEffect) {
  PluginHost host({.hostVersion = 0});
  std::string error;
  EXPECT_FALSE(host.load(kGain, error));
  EXPECT_NE(error.find("returned no effect"), std::string::npos) << error;
}

TEST(Vst2Plugin, TwoOfOurPlugInsKeepTheirOwnSymbols) {
  // The first library's symbols go into the global scope, where the second would find them if it could
  // bind outside itself.
  void* first = dlopen(kGain.c_str(), RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(first, nullptr) << dlerror();
  {
    // The hosts have a scope of their own, so they are destroyed before dlclose gives up the extra
    // handle.
    PluginHost gain, twin;
    std::string error;
    ASSERT_TRUE(gain.load(kGain, error)) << error;
    ASSERT_TRUE(twin.load(kTwin, error)) << error;
    // If the second library had bound to symbols of the first, both would report the same name and
    // id or apply the same factor.
    EXPECT_EQ(gain.text(effGetProductString), "Sorvinaxel Test Gain");
    EXPECT_EQ(twin.text(effGetProductString), "Sorvinaxel Test Gain Twin");
    EXPECT_EQ(twin.effect()->uniqueID, vst2FourCC('S', 'v', 'G', 't'));
    const Audio in = sine(256, 0.5f);
    RenderSettings settings;
    settings.blockSize = 64;
    for (PluginHost* h : {&gain, &twin}) {
      h->open(44100.0f, 64);
      h->setParameter(0, 0.25f);
      h->setMains(true);
    }
    // The same parameter value gives different gains: 0.25 * 2 = 0.5 here and 0.25 * 4 = 1.0 for
    // the twin.
    expectScaled(in, gain.render(in, settings), 0.5f);  // factor 2
    expectScaled(in, twin.render(in, settings), 1.0f);  // factor 4
  }
  dlclose(first);
}

// The command-line host end to end: metadata, a rendered WAV, the callback log and the chunk files.
TEST(Vst2Plugin, CommandLineHostRendersAndLogs) {
  const Audio in = sine(3000, 0.7f, 1);
  const std::string input = tempPath("vst2_gain_in.wav"), output = tempPath("vst2_gain_out.wav"),
                    log = tempPath("vst2_gain_log.jsonl"), chunk = tempPath("vst2_gain.chunk");
  std::string error;
  ASSERT_TRUE(sorv::vst2host::writeWav(input, in, error)) << error;

  // 0.125 times the factor 2 is a gain of 0.25, about -12.04 dB, shown as -12.0000. A block of 333
  // splits the 3000 frames into nine full blocks and a rest of 3.
  const auto run = runTool({kHost, kGain, "--info", "--param", "0=0.125", "--block", "333", "--input", input,
                            "--output", output, "--log", log, "--chunk-out", chunk, "--preset"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"display\": \"-12.0000\""), std::string::npos) << run.out;

  Audio out;
  ASSERT_TRUE(sorv::vst2host::readWav(output, out, error)) << error;
  ASSERT_EQ(out.channels.size(), 2u);  // the mono file fed both inputs
  // The expected output is the single input channel twice, since the plug-in has two inputs.
  Audio both = in;
  both.channels.push_back(in.channels[0]);
  expectScaled(both, out, 0.25f);

  std::ifstream logFile(log);
  const std::string logText((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  // The plug-in's version query must be logged with its answer; the number 2400 is what the tool
  // replies by default.
  EXPECT_NE(
      logText.find("{\"opcode\":1,\"name\":\"version\",\"index\":0,\"value\":0,\"opt\":0,\"result\":2400}"),
      std::string::npos)
      << logText;

  // The dumped chunk restores the gain in a fresh run.
  const auto restored = runTool({kHost, kGain, "--chunk-in", chunk, "--preset", "--info"});
  // No --param is given this time, so the displayed value can only come from the chunk file.
  ASSERT_EQ(restored.exitCode, 0) << restored.err;
  EXPECT_NE(restored.out.find("\"display\": \"-12.0000\""), std::string::npos) << restored.out;

  const auto refused = runTool({kHost, kGain, "--host-version", "0"});
  // The exit code is 2 when the plug-in cannot be loaded and 1 when an option is malformed or out
  // of range.
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("returned no effect"), std::string::npos) << refused.err;
  const auto missing = runTool({kHost, tempPath("no-such-plugin.so")});
  EXPECT_EQ(missing.exitCode, 2);
  const auto badOption = runTool({kHost, kGain, "--param", "x"});
  EXPECT_EQ(badOption.exitCode, 1);
  // Indexes the effect record does not declare never reach the plug-in.
  const auto badIndex = runTool({kHost, kGain, "--param", "1=0.5"});
  // The plug-in has one parameter, index 0, so 1 is already too high. In the same way program 2 is
  // one past its two programs.
  EXPECT_EQ(badIndex.exitCode, 1);
  EXPECT_NE(badIndex.err.find("the plug-in has 1 parameters"), std::string::npos) << badIndex.err;
  const auto badProgram = runTool({kHost, kGain, "--program", "2"});
  EXPECT_EQ(badProgram.exitCode, 1);
}

}  // namespace
