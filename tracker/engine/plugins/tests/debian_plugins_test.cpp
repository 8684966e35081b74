// Real Linux VST 2 plug-ins from Debian packages, in the host's own process as the tracker runs them. Each
// case skips when its package is missing (tools/install-deps installs them).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/preset_files.h"
#include "tracker/engine/plugins/tests/plugin_test_support.h"

// Leaks inside a third-party library are its own; only these libraries' allocations are excused. The lsp
// entry library loads and unloads its core itself, so the core is held mapped here to be named in reports.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook and takes the string as one rule per line, each matched against
  // the names in a leak's stack.
  return "leak:ZynAddSubFX.so\nleak:lsp-plugins-vst2-\nleak:liblsp-r3d-\n";
}

namespace {
// Runs during static initialisation, before a test can load a plug-in. The handle is dropped, and
// RTLD_NODELETE keeps the library mapped even if its last user closes it; an unmapped library
// could no longer be matched by name.
const bool lsp_core_held = [] {
  for (const char* core :
       {"/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so", "/usr/lib/liblsp-r3d-glx-lib-1.0.8.so"})
    if (std::filesystem::exists(core)) ::dlopen(core, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  return true;
}();
}  // namespace

namespace sorv::plugin_tests {
namespace {

// What a plug-in must report about itself: ScanGivesIdentity checks the texts, OpenPlayAndClose
// the channel counts and flags.
struct DebianPlugin {
  const char* path;
  const char* name;
  const char* id;
  const char* vendor;
  const char* category;
  int inputs, outputs;
  bool synth, chunks;
};

// The bus shapes differ on purpose of coverage: extra key inputs (3 and 4), a single output, and a
// synth with no inputs. The last two entries keep their programs as chunks, the first three as
// parameter values.
const DebianPlugin kPlugins[] = {
    {"/usr/lib/vst/3BandEQ-vst.so", "3 Band EQ", "D3EQ", "DISTRHO", "Effect", 2, 2, false, false},
    {"/usr/lib/vst/ZamGateX2-vst.so", "ZamGateX2", "ZGT2", "Damien Zammit", "Effect", 3, 2, false, false},
    {"/usr/lib/vst/ZamComp-vst.so", "ZamComp", "ZCMP", "Damien Zammit", "Effect", 2, 1, false, false},
    {"/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so", "Sidechain Compressor Stereo", "5xzi", "LSP VST",
     "Mastering", 4, 2, false, true},
    {"/usr/lib/vst/ZynAddSubFX.so", "ZynAddSubFX", "ZASF", "ZynAddSubFX Team", "Synth", 0, 2, true, true},
};

bool Installed(const char* path) {
  return std::filesystem::exists(path);
}

// Reads the id from its top byte down, so 0x5A434D50 gives "ZCMP".
std::string FourCC(std::int32_t id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8)
    text += static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
  return text;
}

constexpr int kChunk = 256;

// The plug-ins work in place: Run fills left_ and right_, and after ProcessTrackPlugins the same
// two buffers hold the output to be measured.
class DebianPlugins : public SlotFixture {
 protected:
  // Runs the track's plug-ins over `chunks` chunks of a 441 Hz sine at `level` and returns the RMS level
  // of the last `measured` chunks' output.
  double Run(int track, int chunks, int measured, float level, const std::function<void(int)>& before = {}) {
    double sum = 0.0;
    std::size_t n = 0;
    for (int c = 0; c < chunks; ++c) {
      // Called ahead of the chunk, so a callback can prepare other tracks' buffers that the
      // plug-ins will read.
      if (before) before(c);
      SetSpan(0.0f, 0.0f, kChunk);
      for (int i = 0; i < kChunk; ++i)
        left_[i] = right_[i] =
            level * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * (phase_ + i) / 44100.0));
      phase_ += kChunk;
      ProcessTrackPlugins(track, false, 0);
      // The early chunks let the plug-in settle: with 40 chunks and 20 measured, chunks 0 to 19
      // are played but not summed, and 20 to 39 give 20 * 256 * 2 = 10240 samples. At least one
      // chunk must be measured, or the mean divides by zero.
      if (c < chunks - measured) continue;
      for (int i = 0; i < kChunk; ++i) {
        EXPECT_TRUE(std::isfinite(left_[i]) && std::isfinite(right_[i]));
        sum += double(left_[i]) * left_[i] + double(right_[i]) * right_[i];
        n += 2;
      }
    }
    return std::sqrt(sum / static_cast<double>(n));
  }
  // Frames played so far, kept across chunks and Run calls. The sine repeats every 100 frames, so
  // restarting it at each 256-frame chunk would make it jump by 56 frames.
  std::int64_t phase_ = 0;
};

TEST_F(DebianPlugins, ScanGivesIdentity) {
  // The test is skipped only when no listed plug-in is installed; with some of them present, those
  // are still checked.
  int tried = 0;
  for (const DebianPlugin& p : kPlugins) {
    if (!Installed(p.path)) continue;
    ++tried;
    SCOPED_TRACE(p.path);
    std::int32_t id = 0, version = 0;
    std::string name, category, vendor;
    ASSERT_TRUE(ScanPluginInfo(p.path, id, name, version, category, vendor));
    EXPECT_EQ(FourCC(id), p.id);
    EXPECT_EQ(name, p.name);
    EXPECT_EQ(vendor, p.vendor);
    EXPECT_EQ(category, p.category);
    EXPECT_GT(version, 0);
  }
  if (tried == 0) GTEST_SKIP() << "no Debian VST 2 plug-ins installed";
}

TEST_F(DebianPlugins, OpenPlayAndClose) {
  int tried = 0;
  for (const DebianPlugin& p : kPlugins) {
    if (!Installed(p.path)) continue;
    ++tried;
    SCOPED_TRACE(p.path);
    // Each round closes its plug-in before the next load, so the plug-in lands in slot 0 again,
    // whose default output is track 0. The MIDI events and Run below rely on both.
    TVSTPlugin* plugin = LoadPlugin(p.path, nullptr, 0, 0);
    ASSERT_NE(plugin, nullptr);
    ASSERT_FALSE(plugin->IsDummy()) << services.errors.size();
    EXPECT_EQ(plugin->numInputs, p.inputs);
    EXPECT_EQ(plugin->numOutputs, p.outputs);
    EXPECT_EQ(plugin->EffectOptions.Has(TEffOption::IsSynth), p.synth);
    EXPECT_EQ(plugin->EffectOptions.Has(TEffOption::ProgramChunks), p.chunks);
    EXPECT_GT(plugin->GetNumParams(), 0);
    EXPECT_FALSE(plugin->GetParamName(0).empty());
    double level = 0.0;
    if (p.synth) {
      // Notes 60, 64 and 68 are queued before the first chunk. A synth is fed silence, so any
      // level measured is its own sound.
      for (int note = 0; note < 3; ++note)
        QueuePluginMidiEvent(0, 0x90, static_cast<std::uint8_t>(60 + 4 * note), 110);
      level = Run(0, 80, 40, 0.0f);
    } else {
      level = Run(0, 40, 20, 0.25f);
    }
    EXPECT_GT(level, 1e-4) << "silent";
    EXPECT_LT(level, 4.0);
    EXPECT_EQ(ClosePlugin(plugin, true), 0);
    EXPECT_EQ(PluginCount, 0);
  }
  if (tried == 0) GTEST_SKIP() << "no Debian VST 2 plug-ins installed";
}

TEST_F(DebianPlugins, GateKeyedByASideChainTrackOpensOnlyWhereItSounds) {
  const char* path = "/usr/lib/vst/ZamGateX2-vst.so";
  if (!Installed(path)) GTEST_SKIP() << path << " is missing (zam-plugins)";
  TVSTPlugin* gate = LoadPlugin(path, nullptr, 0, 0);
  ASSERT_TRUE(gate != nullptr && !gate->IsDummy());
  gate->SetParameter(0, 0.0);  // fastest attack
  gate->SetParameter(1, 0.0);  // fastest release
  gate->SetParameter(2, 0.5);  // threshold halfway up
  gate->SetParameter(4, 1.0);  // keyed by the side chain
  gate->SetParameter(5, 0.0);  // closes by 50 dB
  // Side chains are stored as track + 1, with 0 for none, so 6 means track 5. It feeds inputs 2
  // and 3, and input 2 is the last of this gate's three.
  SetPluginSideChain(0, 6);    // track 5
  // Interleaved stereo, 256 frames of two samples, standing in for track 5's mix buffer.
  std::vector<std::int32_t> ring(2 * kChunk, 0);
  // The mixer's global table will point at the local ring, so the old entries are kept and put
  // back before the ring goes out of scope.
  const auto saved_buffers = TrackMixBuffers;
  const auto saved_frames = TrackBufferFrames;
  TrackMixBuffers[5] = ring.data();
  TrackBufferFrames[5] = kChunk;
  TrackBufferPrevPos[5] = 0;
  // Builds a callback for Run that rewrites the ring before each chunk. The flag is captured by
  // value because it is gone once this outer lambda returns; the ring outlives the runs and is
  // taken by reference.
  auto side_chain = [&](bool sounding) {
    return [&ring, sounding](int) {
      for (int i = 0; i < kChunk; ++i) {
        const double v = sounding ? 0.5 * std::sin(2.0 * M_PI * 441.0 * i / 44100.0) : 0.0;
        ring[2 * i] = ring[2 * i + 1] = static_cast<std::int32_t>(v * 4194304.0);
      }
    };
  };
  // Track 0 gets the same 0.25 sine in all three runs and only the key changes. Each run plays 40
  // chunks before measuring 20, time for the gate to move, and the last run shows that it closes
  // again.
  const double shut = Run(0, 60, 20, 0.25f, side_chain(false));
  const double open = Run(0, 60, 20, 0.25f, side_chain(true));
  const double shut_again = Run(0, 60, 20, 0.25f, side_chain(false));
  TrackMixBuffers = saved_buffers;
  TrackBufferFrames = saved_frames;
  // The RMS of a sine is its peak over the root of 2, here about 0.177. Open must therefore exceed
  // about 0.088 and shut stay below about 0.0088; a 50 dB cut would leave roughly 0.0006.
  const double input = 0.25 / std::sqrt(2.0);
  EXPECT_GT(open, 0.5 * input);
  EXPECT_LT(shut, 0.05 * input);
  EXPECT_LT(shut_again, 0.05 * input);
}

TEST_F(DebianPlugins, SynthProgramAndBankFilesKeepTheChunk) {
  const char* path = "/usr/lib/vst/ZynAddSubFX.so";
  if (!Installed(path)) GTEST_SKIP() << path << " is missing (zynaddsubfx-vst)";
  TVSTPlugin* zyn = LoadPlugin(path, nullptr, 0, 0);
  ASSERT_TRUE(zyn != nullptr && !zyn->IsDummy());
  // GetChunk takes a preset flag, true for one program, which is why !bank is passed.
  for (const bool bank : {false, true}) {
    SCOPED_TRACE(bank ? "bank" : "program");
    void* data = nullptr;
    const int size = zyn->GetChunk(data, !bank);
    ASSERT_GT(size, 0);
    // Copied at once, because the memory belongs to the plug-in and saving asks it for a chunk
    // again.
    const std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(data),
                                           static_cast<std::uint8_t*>(data) + size);
    const auto file = std::filesystem::path(::testing::TempDir()) / (bank ? "zyn.fxb" : "zyn.fxp");
    std::string error;
    ASSERT_TRUE(SavePluginPresetFile(file, zyn, bank, error)) << error;
    ASSERT_TRUE(LoadPluginPresetFile(file, zyn, bank));
    data = nullptr;
    const int again = zyn->GetChunk(data, !bank);
    ASSERT_EQ(again, size);
    EXPECT_EQ(
        std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + again),
        before);
  }
}

}  // namespace
}  // namespace sorv::plugin_tests
