// modtool render and durations: a small module built here, and the corpus against the reference player's
// durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modtool/render_tool.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

#include "tools/modtool/tests/modtool_runner.h"

namespace sorv::modtool {
namespace {

using modtool_test::ModtoolRun;
ModtoolRun RunTool(const std::string& arguments) {
  return modtool_test::RunModtool(arguments, false);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("modtool_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Orders 0, 1, 0: pattern 0 of 64 rows at 6 ticks, pattern 1 of 32 rows whose first row sets 3 ticks
  // (FastTracker F03), which the third position keeps; a note on a sample so that the render is not silent.
  std::filesystem::path SaveModule() {
    CreateAudioLocks();
    InitModuleData();
    ResetModule(kResetAll);
    SetTrackCount(4);
    SongLength = 3;
    OrderList[0] = 0;
    OrderList[1] = 1;
    OrderList[2] = 0;
    PatternData[1] = PatternBuffer::Allocate(kPatternBytes).Release();
    PatternRows[1] = 32;
    TPatternCell* speed = PatternCellAt(PatternData[1], 0, 2);
    speed->Command = kCmdFastTracker;
    speed->Param2 = kFTSpeedTempo;
    speed->Param1 = 3;
    TPatternCell* note = PatternCellAt(PatternData[0], 0, 0);
    note->Note = 49;
    note->Instrument = 1;
    InstrumentUsed[1] = true;
    Instruments[1].SampleCount = 1;
    TSampleHeader& h = Samples[0];
    h = TSampleHeader{2000, 44100, 1, 1, 0, 0, 0, 0, 128 * 256, 0, 49, 0, 2000, 1};
    SampleData[0] = SampleBlock::Allocate(h.Length).Release();
    std::memset(SampleData[0], 60, h.Length);
    const std::filesystem::path file = dir_ / "small.vq2";
    EXPECT_TRUE(SaveVQ2Module(file));
    ResetModule(kResetAll);
    FreeAudioLocks();
    return file;
  }

  std::filesystem::path dir_;
};

constexpr std::uint32_t kTicks = 64 * 6 + 32 * 3 + 64 * 3;  // 672 ticks of 882 samples at 44 100 Hz

TEST_F(RenderToolTest, RenderWritesTheWholeSongAsSixteenBitStereo) {
  const std::filesystem::path module = SaveModule();
  const std::filesystem::path wav = dir_ / "out.wav";
  const ModtoolRun run = RunTool("render " + module.string() + " " + wav.string() + " --rate 8000");
  ASSERT_EQ(run.Status, 0) << run.Output;
  const std::uint32_t frames = kTicks * 160;  // 882 x 8000 / 44100 = 160 samples a tick
  EXPECT_EQ(run.Output, std::to_string(frames) + "\n");
  const std::vector<std::uint8_t> bytes = ReadBytes(wav);
  ASSERT_EQ(bytes.size(), 44 + frames * 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(U32(bytes, 4), 36 + frames * 4);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(bytes, 20), 0x00020001u);  // PCM, 2 channels
  EXPECT_EQ(U32(bytes, 24), 8000u);
  EXPECT_EQ(U32(bytes, 28), 32000u);
  EXPECT_EQ(U32(bytes, 32), 0x00100004u);  // 4 bytes a frame, 16 bits
  EXPECT_EQ(U32(bytes, 40), frames * 4);
  bool sound = false;
  for (std::size_t i = 44; i < 44 + 4000 && !sound; ++i) sound = bytes[i] != 0;
  EXPECT_TRUE(sound);
}

TEST_F(RenderToolTest, FramesBoundTheRender) {
  const std::filesystem::path module = SaveModule();
  const std::filesystem::path wav = dir_ / "out.wav";
  const ModtoolRun run =
      RunTool("render " + module.string() + " " + wav.string() + " --rate 8000 --frames 1234");
  ASSERT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "1234\n");
  EXPECT_EQ(ReadBytes(wav).size(), 44u + 1234 * 4);
}

TEST_F(RenderToolTest, DurationsGivesEachOrderPositionAndTheTotal) {
  const std::filesystem::path module = SaveModule();
  const ModtoolRun run = RunTool("durations " + module.string());
  ASSERT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "{\"orders\":[7.680,1.920,3.840],\"total\":13.440}\n");
}

TEST_F(RenderToolTest, BadArgumentsAndMissingFilesFail) {
  const std::filesystem::path module = SaveModule();
  const std::string out = (dir_ / "out.wav").string();
  EXPECT_EQ(RunTool("render " + module.string() + " " + out + " --rate 0").Status, 2);
  EXPECT_EQ(RunTool("render " + module.string() + " " + out + " --frames x").Status, 2);
  EXPECT_EQ(RunTool("render " + module.string() + " " + out + " --speed 3").Status, 2);
  EXPECT_EQ(RunTool("render " + (dir_ / "none.vq2").string() + " " + out).Status, 1);
  EXPECT_EQ(RunTool("durations " + (dir_ / "none.vq2").string()).Status, 1);
  EXPECT_EQ(RunTool("render " + module.string() + " " + (dir_ / "no" / "dir.wav").string()).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.wav"));
}

// ---- Corpus -------------------------------------------------------------------------------------------

// Modules whose reading by the reference player differs from this program's on purpose. An S3M plays its
// speeds and tempos through the one FastTracker command, so a speed above 31 or a tempo below 32 cannot play
// as written; no S3M of the corpus has one, and every S3M is compared.
const std::map<std::string, std::string> kDurationExceptions = {
    // Its last pattern slows the song to an end with speed A FF, tempo T 18 and tempo slides T 01; the
    // letter set plays speeds up to 32 and tempos from 32 only, so the song ends after its three positions.
    {"it/pingus-2.it", "speed above 32 and tempo below 32"},
};

double ParseDuration(const std::string& text) {
  const std::size_t colon = text.find(':');
  return std::stod(text.substr(0, colon)) * 60.0 + std::stod(text.substr(colon + 1));
}

TEST(RenderCorpusTest, LengthsAgreeWithTheReferencePlayer) {
  const char* dir = std::getenv("SORVINAXEL_CORPUS");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  const std::filesystem::path root = dir;
  std::ifstream facts(root / "facts-openmpt.tsv");
  ASSERT_TRUE(facts);
  std::string line;
  std::getline(facts, line);
  InitModuleData();
  InstallRenderEngine();
  int compared = 0;
  while (std::getline(facts, line)) {
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) f.push_back(field);
    if (f.size() < 4 || f[0].ends_with(".mid") || kDurationExceptions.contains(f[0])) continue;
    const ModuleFormat* format = FindModuleFormat(f[0]);
    if (format == nullptr || format->Load == nullptr) continue;
    SCOPED_TRACE(f[0]);
    ASSERT_TRUE(LoadModuleFile(root / f[0], false));
    const double reference = ParseDuration(f[3]);
    // The reference rounds its tick lengths differently; a fraction of a percent remains, and never more
    // than 1%.
    const double tolerance = std::min(std::max(0.3, reference * 0.003), reference * 0.01);
    EXPECT_NEAR(MeasureLoadedSong().Total, reference, tolerance);
    constexpr std::int32_t kRate = 8000;
    const std::vector<std::int16_t> song = RenderLoadedSong(kRate, 0);
    EXPECT_NEAR(static_cast<double>(song.size() / 2) / kRate, reference, tolerance);
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no reader of the corpus formats is registered yet";
}

}  // namespace
}  // namespace sorv::modtool
