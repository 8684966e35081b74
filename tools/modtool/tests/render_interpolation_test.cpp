// modtool render with the extensions of a folder and an interpolation mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tools/modtool/tests/modtool_runner.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

using modtool_test::ModtoolRun;
using modtool_test::RunModtool;

// A file that can't be opened gives an empty vector, so two missing files would compare equal; the
// render statuses are asserted before any comparison.
std::vector<char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SetUp builds a song in the global module state and saves it, so the tool gets it only as a file.
// Each test then renders that file with different options and compares exit statuses and bytes.
class RenderInterpolationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("modtool_interpolation_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    module_ = dir_ / "noise.vq2";
    // One note on a looped noise sample, played a little above its rate, so that every mode sounds its own.
    CreateAudioLocks();
    // The order matters: the reset follows the data setup and leaves pattern 0 ready to write,
    // which is why no pattern is allocated here.
    InitModuleData();
    ResetModule(kResetAll);
    SongLength = 1;
    TPatternCell* note = PatternCellAt(PatternData[0], 0, 0);
    note->Note = 50;
    note->Instrument = 1;
    InstrumentUsed[1] = true;
    Instruments[1].SampleCount = 1;
    TSampleHeader& h = Samples[0];
    h = TSampleHeader{2000, 44100, 1, 1, 0, 1, 100, 2000, 128 * 256, 0, 49, 0, 2000, 1};
    SampleData[0] = SampleBlock::Allocate(h.Length).Release();
    // A fixed seed gives the same noise on each run, and neighbouring values differ enough for the
    // ways of interpolating between them to show.
    std::mt19937 rng(5);
    for (std::uint32_t i = 0; i < h.Length; ++i) SampleData[0][i] = static_cast<std::uint8_t>(rng());
    // EXPECT rather than ASSERT, so that a failed save still reaches the reset and the release of
    // the locks below.
    EXPECT_TRUE(SaveVQ2Module(module_));
    ResetModule(kResetAll);
    FreeAudioLocks();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // 4000 frames at slightly more than one sample frame each run past the 2000-frame sample, so the
  // jump back to the loop start at 100 is rendered too.
  ModtoolRun Render(const std::string& out, const std::string& options) {
    return RunModtool("render " + module_.string() + " " + (dir_ / out).string() + " --frames 4000 " +
                      options);
  }

  std::filesystem::path dir_;
  std::filesystem::path module_;
};

TEST_F(RenderInterpolationTest, EachModeRendersItsOwnAndModeZeroStaysPlain) {
  const std::string extensions = std::string("--extensions ") + SORV_DEFAULT_EXTENSION_DIR;
  ASSERT_EQ(Render("plain.wav", "").Status, 0);
  std::vector<std::vector<char>> modes;
  for (int m = 0; m < 4; ++m) {
    const std::string out = "mode" + std::to_string(m) + ".wav";
    const ModtoolRun run = Render(out, extensions + " --interpolation " + std::to_string(m));
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Output, "4000\n");
    modes.push_back(Bytes(dir_ / out));
  }
  EXPECT_EQ(modes[0], Bytes(dir_ / "plain.wav"));
  // Six pairs, from 0-1 to 2-3. The four files have the same frame count, so a difference lies in
  // the sound, not in the length.
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(modes[a], modes[b]) << a << " " << b;
  }
}

TEST_F(RenderInterpolationTest, MissingDefaultOrModeFails) {
  // The test's own folder exists but holds only the module, so it is the default extension that
  // can't be read.
  const ModtoolRun no_default = Render("a.wav", "--extensions " + dir_.string() + " --interpolation 1");
  EXPECT_EQ(no_default.Status, 1);
  EXPECT_NE(no_default.Output.find("Unable to read Default.vqx!"), std::string::npos);
  EXPECT_EQ(Render("b.wav", "--interpolation 1").Status, 1) << "no extensions: mode 0 only";
  const std::string extensions = std::string("--extensions ") + SORV_DEFAULT_EXTENSION_DIR;
  // Mode 4 gets past the argument check and fails in the run with status 1, while 8 is refused as
  // a bad argument with status 2.
  EXPECT_EQ(Render("c.wav", extensions + " --interpolation 4").Status, 1);
  EXPECT_EQ(Render("d.wav", extensions + " --interpolation 8").Status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.wav"));
}

}  // namespace
}  // namespace sorv
