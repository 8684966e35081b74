// Open, play and close cycles of every fake family with the real threads: the timer thread on the virtual
// clock, the player thread and a driver thread that moves the clock and the fake devices. Run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tracker/engine/output/tests/output_fixture.h"

namespace sorv {
namespace {

struct CycleCase {
  const char* label;
  const char* device;
  bool direct_sound;
  bool callback;
  bool asio;
};

class OutputCycles : public testing::OutputTest, public ::testing::WithParamInterface<CycleCase> {
 protected:
  OutputCycles() : OutputTest(true) {}
};

TEST_P(OutputCycles, OpenPlayAndCloseRunClean) {
  const CycleCase& c = GetParam();
  backend.Sound.Present = c.direct_sound;
  if (c.asio) backend.Asio.Drivers["Fake ASIO"] = {};
  UseCallbackThread = c.callback;
  std::atomic<bool> running{true};
  std::thread driver([&] {
    while (running) {
      clock.AdvanceMicroseconds(2000);
      backend.Wave.Advance(2000);
      backend.Sound.Advance(2000);
      backend.Asio.Switch();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int cycle = 0; cycle < 3; ++cycle) {
    BlockBytes = 1024;
    BufferCount = 4;
    Open(c.device);
    ASSERT_TRUE(SoundOn) << cycle;
    {
      AudioLockGuard lock;
      PlayState = kPlaySong;
    }
    // The ASIO mix stays in the master bus, which is not stamped: its switches count instead.
    const auto progress = [&] { return testing::StampCount + 256 * backend.Asio.Switches(); };
    const std::int32_t before = progress();
    EXPECT_TRUE(testing::WaitFor([&] { return progress() > before + 256; })) << cycle;
    PauseSound(true);
    PauseSound(false);
    StopSound();
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(MixBufferBlock, nullptr);
  }
  running = false;
  driver.join();
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Families, OutputCycles,
                         ::testing::Values(CycleCase{"WaveCallback", "Wave A", false, true, false},
                                           CycleCase{"WaveLooping", "Wave A", false, false, false},
                                           CycleCase{"DirectSound", "DX: Fake Primary Driver", true, true, false},
                                           CycleCase{"ASIO", "ASIO: Fake ASIO", false, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sorv
