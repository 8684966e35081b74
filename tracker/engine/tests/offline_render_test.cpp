/*
 * Renders the fixture's small song to memory and checks its length, its bounds and the globals
 * left behind. Expected sizes are counted in 16-bit values: channels times rows times ticks times
 * 160 frames a tick. The song state comes from PlayerTest, while the hooks that connect the voices
 * and the player to the mixer are installed on top of it and removed first.
 */
#include "tracker/engine/offline_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/tests/player_fixture.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voice_hooks.h"

namespace sorv {
namespace {

using testing::PlayerTest;

class OfflineRenderTest : public PlayerTest {
 public:
  static constexpr std::int32_t kRate = 8000;  // 882 samples a tick at 44 100 Hz are 160 here

  void SetUp() override {
    PlayerTest::SetUp();
    InstallVoiceHooks();
    InstallPlayer();
    // PlayerTest::SetUp leaves the song playing, but a render is started here from a stopped
    // player.
    PlayState = kPlayStopped;
    SuspendCount = 0;
  }
  void TearDown() override {
    ResetMixHooks();
    PlayerTest::TearDown();
  }
  OfflineRenderSettings Settings() const {
    OfflineRenderSettings s;
    s.Rate = kRate;
    s.BlockFrames = 100;
    return s;
  }
};

TEST_F(OfflineRenderTest, RendersTheWholeSongAndEndsThere) {
  // The only note is in pattern 1, so the first order must be silent and the second must sound.
  PutNote(1, 0, 0);
  std::memset(SampleData[0], 50, kSampleFrames);
  const std::vector<std::int16_t> song = RenderSong(Settings());
  // 2 orders, 2 channels, 8 rows, 6 ticks and 160 frames make 30720 values.
  ASSERT_EQ(song.size(), 2u * 2 * kRows * 6 * 160);
  const auto second_order = song.begin() + 2 * kRows * 6 * 160;
  EXPECT_TRUE(std::all_of(song.begin(), second_order, [](std::int16_t v) { return v == 0; }));
  EXPECT_TRUE(std::any_of(second_order, song.end(), [](std::int16_t v) { return v != 0; }));
}

TEST_F(OfflineRenderTest, StartsAtTheFirstOrderAndRowAndStopsAfterTheLast) {
  SongLength = 3;
  OrderList[2] = 2;
  OfflineRenderSettings s = Settings();
  s.FirstOrder = 1;
  s.FirstRow = 6;
  s.LastOrder = 1;
  // Starting at row 6 of 8 leaves two rows, so 2 * 2 * 6 * 160 = 3840 values.
  EXPECT_EQ(RenderSong(s).size(), 2u * 2 * 6 * 160);
}

TEST_F(OfflineRenderTest, ZeroTempoAndTicksStillEnd) {
  ModuleSamplesPerTick = 0.0;
  TicksPerLine = 0;
  LinesPerBeat = 0;
  // Every tick is a row of its own; the tick takes the default length.
  EXPECT_EQ(RenderSong(Settings()).size(), 2u * 2 * kRows * 160);
}

TEST_F(OfflineRenderTest, MaxFramesBoundsTheRender) {
  OfflineRenderSettings s = Settings();
  s.MaxFrames = 12345;
  OfflineRenderer renderer(s);
  std::vector<std::int16_t> block(2 * 100);
  std::uint64_t total = 0;
  while (!renderer.Finished()) total += static_cast<std::uint64_t>(renderer.RenderBlock(block));
  EXPECT_EQ(total, 12345u);
  EXPECT_EQ(renderer.RenderBlock(block), 0);
}

TEST_F(OfflineRenderTest, PutsTheOutputGlobalsBack) {
  MixRate = 48000;
  SoundOn = false;
  SamplesPerTick = 999.0;
  RenderSong(Settings());
  EXPECT_EQ(MixRate, 48000);
  EXPECT_FALSE(SoundOn);
  EXPECT_DOUBLE_EQ(SamplesPerTick, 999.0);
  EXPECT_EQ(PlayState, kPlayStopped);
  EXPECT_EQ(OutputBuffers[0], nullptr);
}

}  // namespace
}  // namespace sorv
