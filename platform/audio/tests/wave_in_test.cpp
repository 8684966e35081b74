/*
 * Runs one fake capture device through opening, queuing, capture and reset, and checks which
 * buffers come back and how.
 */
#include <gtest/gtest.h>

#include "platform/audio/fake_wave_in.h"

namespace sorv::audio {
namespace {

TEST(FakeWaveInDevices, FillQueuedBuffersInTurnAndNoticeEachFullOne) {
  FakeWaveIn wave_in;
  MessageQueue notices;
  WaveFormat format;
  // One byte per frame, so byte counts below are also frame counts.
  format.Channels = 1;
  format.BitsPerSample = 8;
  format.BlockAlign = 1;
  std::unique_ptr<WaveInDevice> device;
  ASSERT_EQ(wave_in.Open(0, format, &notices, device), kMMNoError);
  std::unique_ptr<WaveInDevice> second;
  EXPECT_EQ(wave_in.Open(0, format, &notices, second), kMMAllocated);
  format.BitsPerSample = 24;
  // The device is still open, so this also fixes the order of the checks: format before in-use.
  EXPECT_EQ(wave_in.Open(0, format, &notices, second), kWaveBadFormat);

  std::uint8_t a[4] = {}, b[4] = {};
  WaveHeader first{a, 4}, next{b, 4};
  ASSERT_EQ(device->AddBuffer(first), kMMNoError);
  ASSERT_EQ(device->AddBuffer(next), kMMNoError);
  wave_in.Capture({9, 9});  // not started: lost
  device->Start();
  // Six bytes fill the four of the first buffer and leave 5 and 6 in the second, which is not full
  // and stays queued.
  wave_in.Capture({1, 2, 3, 4, 5, 6});
  ThreadMessage message;
  ASSERT_TRUE(notices.Get(message));
  EXPECT_EQ(message.Message, kWaveInDataMessage);
  EXPECT_EQ(message.Header, &first);
  EXPECT_TRUE(first.Flags & kWaveHeaderDone);
  EXPECT_EQ(std::vector<std::uint8_t>(a, a + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_FALSE(next.Flags & kWaveHeaderDone);
  // Hands the part-filled buffer back as done.
  device->Reset();
  EXPECT_TRUE(next.Flags & kWaveHeaderDone);
  EXPECT_EQ(b[0], 5);
  device.reset();
  EXPECT_FALSE(wave_in.IsOpen());
  EXPECT_NE(WaveInErrorText(kWaveBadFormat), WaveInErrorText(kMMAllocated));
}

}  // namespace
}  // namespace sorv::audio
