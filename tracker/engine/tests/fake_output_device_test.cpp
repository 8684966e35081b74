/*
 * Drives a fake sound output from a virtual clock and lets the block mixer fill its buffers, so
 * that buffer timing can be checked without hardware. The fixture hooks in a voice of constant
 * level and sets the buffer sizes. A test opens the device, lets microseconds pass with Run, then
 * reads the played bytes and the engine's globals.
 */
#include "tracker/engine/fake_output_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/tests/mix_test_helpers.h"

namespace sorv {
namespace {

std::int32_t voice_value = 0;

bool ConstantVoice(const VoiceSpan& s) {
  if (s.Track != 0 || s.Voice != 0) return false;
  // The track span is overwritten, but the target is added to, because other tracks may already
  // have put sound there.
  for (auto& v : s.TrackSpan) v = voice_value;
  TrackBufferFilled[0] = true;
  if (s.Direct) {
    for (auto& v : s.TargetSpan) v += voice_value;
  }
  return true;
}

class FakeOutputDeviceTest : public ::testing::Test {
 protected:
  FakeOutputDeviceTest() {
    // Bus values carry 8 fractional bits, so 1234 << 8 comes out as the 16-bit sample 1234.
    voice_value = 1234 << 8;
    MixCallbacks.RenderVoice = ConstantVoice;
    BlockBytes = 4 * testing::MixSetup::kBlock;  // 12.5 ms at 8000 Hz
    BufferCount = 4;
    ResetCpuMeter();
  }
  ~FakeOutputDeviceTest() override {
    voice_value = 0;
    BlockBytes = 8820;
    ResetCpuMeter();
  }

  testing::MixSetup setup;
  VirtualClock clock;
};

std::int16_t SampleAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  std::int16_t v;
  // The bytes need not be aligned for 16-bit access, hence the copy. The index counts samples, so
  // frame n starts at 2 * n.
  std::memcpy(&v, bytes.data() + 2 * index, 2);
  return v;
}

TEST_F(FakeOutputDeviceTest, AsksForABlockWheneverABufferHasPlayed) {
  FakeOutputDevice device(clock, MixBlock);
  device.Open();
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(BlockFrames, testing::MixSetup::kBlock);
  device.Run(100'000);  // eight buffers' worth
  EXPECT_EQ(device.BlocksMixed(), 8);
  ASSERT_EQ(device.Played().size(), 8u * BlockBytes);
  // The four buffers queued at the start were silent; every mixed one carries the voice.
  const std::size_t samples_per_block = 2 * testing::MixSetup::kBlock;
  EXPECT_EQ(SampleAt(device.Played(), 0), 0);
  EXPECT_EQ(SampleAt(device.Played(), 4 * samples_per_block - 1), 0);
  EXPECT_EQ(SampleAt(device.Played(), 4 * samples_per_block), 1234);
  EXPECT_EQ(SampleAt(device.Played(), 8 * samples_per_block - 1), 1234);
  EXPECT_EQ(BlockPosition, 8 * testing::MixSetup::kBlock) << "the song position follows the played blocks";
  EXPECT_EQ(CpuLoadIndex[0], 7) << "every mix call is measured";
}

TEST_F(FakeOutputDeviceTest, PartialBlocksOfTimeAddUp) {
  FakeOutputDevice device(clock, MixBlock);
  device.Open();
  for (int i = 0; i < 25; ++i) device.Run(1'000);
  EXPECT_EQ(device.BlocksMixed(), 2);
  // 25.5 ms is still two buffers of 12.5 ms; the next 12 ms reach 37.5 ms, the end of the third.
  device.Run(500);
  EXPECT_EQ(device.BlocksMixed(), 2);
  device.Run(12'000);
  EXPECT_EQ(device.BlocksMixed(), 3);
}

TEST_F(FakeOutputDeviceTest, BuffersReturnedDuringAnOfflineRenderAreNotQueuedAgain) {
  FakeOutputDevice device(clock, MixBlock);
  device.Open();
  device.Run(25'000);
  EXPECT_EQ(device.BlocksMixed(), 2);
  PlayState = kPlayOffline;
  // Four queued buffers last 50 ms, so 100 ms drains the queue completely.
  device.Run(100'000);
  EXPECT_EQ(device.BlocksMixed(), 2);
  EXPECT_EQ(device.QueuedBuffers(), 0);
  device.Close();
  EXPECT_FALSE(SoundOn);
  EXPECT_EQ(OutputBuffers[0], nullptr);
}

}  // namespace
}  // namespace sorv
