// The clean-up while the song plays through the fake output with the real timer and player threads: freed
// patterns and samples never reach the player half done. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/system/tests/temp_folder.h"
#include "tools/modtool/render_tool.h"
#include "tools/modtool/tests/small_modules.h"
#include "tracker/engine/output/tests/output_fixture.h"
#include "tracker/engine/player.h"
#include "tracker/services/cleanup/module_cleanup.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

class CleanupWhilePlaying : public testing::OutputTest {
 protected:
  CleanupWhilePlaying() : OutputTest(true) {}
};

// Patterns outside the order list, an instrument no cell names, a sample no note reaches, silence at the end
// of the played sample: everything the clean-up takes away again.
void AddWhatTheSongDoesNotUse() {
  for (int p : {5, 6}) {
    if (PatternData[p] != nullptr) continue;
    PatternData[p] = PatternBuffer::Allocate(kXMPatternBytes).Release();
    PatternRows[p] = 16;
    XMPatternCellAt(PatternData[p], 0, 0)->Instrument = 2;
  }
  InstrumentUsed[2] = true;
  for (int i : {1, 2}) {
    if (XMSampleData[i][3] != nullptr) continue;
    XMSamples[i][3] = XMSamples[1][0];
    XMSamples[i][3].Length = XMSamples[i][3].Frames = 4000;
    XMSamples[i][3].BytesPerFrame = XMSamples[i][3].BytesPerSample = 1;
    XMSampleData[i][3] = SampleBlock::Allocate(4000).Release();
  }
}

TEST_F(CleanupWhilePlaying, RunsCleanWithThePlayerReading) {
  testing::TempFolder folder;
  modtool_test::WriteBytes(folder.path() / "song.xm", modtool_test::SmallXM(2, true));
  InitModuleData();
  modtool::InstallRenderEngine();
  ASSERT_TRUE(LoadModuleFile(folder.path() / "song.xm", false));
  modtool::ApplyLoadedModuleMode();
  ASSERT_TRUE(FT2Mode);
  std::atomic<bool> running{true};
  std::thread driver([&] {
    while (running) {
      clock.AdvanceMicroseconds(2000);
      backend.Wave.Advance(2000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  BlockBytes = 1024;
  Open("Wave A");
  ASSERT_TRUE(SoundOn);
  {
    AudioLockGuard lock;
    ResetPlayerPosition(0, 0, 0);
    PlayState = kPlaySong;
  }
  for (int round = 0; round < 20; ++round) {
    AddWhatTheSongDoesNotUse();
    {
      // Every other round in pattern mode on a pattern that no order names, as the player may be.
      AudioLockGuard lock;
      PlayState = round % 2 == 1 ? kPlayPattern : kPlaySong;
      PlayPattern = round % 2 == 1 ? 5 : OrderList[0];
    }
    // The player reaches the next row and reads its pattern meanwhile. No wait on the frame counter here:
    // reading it would order the player's reads before the clean-up for the race detector.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RunCleanup({true, true, true, true, true});
    EXPECT_EQ(PatternData[5], nullptr) << round;
    EXPECT_EQ(XMSampleData[2][3], nullptr) << round;
    EXPECT_NE(PatternData[0], nullptr) << round;
    const std::int32_t after = testing::StampCount;
    EXPECT_TRUE(testing::WaitFor([&] { return testing::StampCount > after + 64; })) << round;
  }
  {
    AudioLockGuard lock;
    PlayState = kPlayStopped;
  }
  StopSound();
  running = false;
  driver.join();
  EXPECT_TRUE(Boxes().empty());
  ResetModule(kResetAll);
  InstallEngineServices(nullptr);
}

}  // namespace
}  // namespace sorv
