/*
 * Tests the audio and MIDI locks and the suspend counter, with a recording fake in place of the
 * engine. A suspend stops playback and frees the mix buffers; the resume that brings the counter
 * back to 0 allocates them and restarts. The fake's call log shows both the calls and their order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "tracker/song/audio_lock.h"
#include "tracker/song/tests/recording_services.h"

namespace sorv {
namespace {

using Calls = std::vector<std::string>;

class AudioLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAudioLocks();
    // The counter is global, so a test that leaves it unbalanced, as CounterEdges does at -1,
    // would otherwise upset the next one.
    SuspendCount = 0;
  }
  void TearDown() override { FreeAudioLocks(); }
  testing::RecordingServices fake;
};

// The probe needs a second thread, because a recursive mutex lets its owner take it again. The
// thread that took it must also release it, and join makes the result ready to read.
bool OtherThreadCanTake(std::recursive_mutex& lock) {
  bool taken = false;
  std::thread([&] {
    taken = lock.try_lock();
    if (taken) lock.unlock();
  }).join();
  return taken;
}

TEST(AudioLockLifetime, LockCallsBeforeStartUpAndAfterShutdownDoNothing) {
  FreeAudioLocks();
  LockAudio();
  UnlockAudio();
  UnlockAudio();
  LockMidi();
  UnlockMidi();
  { AudioLockGuard guard; }
  EXPECT_EQ(AudioLock, nullptr);
}

TEST_F(AudioLockTest, LocksAreReentrantAndFreeAfterTheLastRelease) {
  LockAudio();
  LockAudio();
  EXPECT_FALSE(OtherThreadCanTake(*AudioLock));
  UnlockAudio();
  EXPECT_FALSE(OtherThreadCanTake(*AudioLock));
  UnlockAudio();
  EXPECT_TRUE(OtherThreadCanTake(*AudioLock));
  {
    AudioLockGuard audio;
    MidiLockGuard midi;
    EXPECT_FALSE(OtherThreadCanTake(*MidiLock));
  }
  EXPECT_TRUE(OtherThreadCanTake(*MidiLock));
}

TEST_F(AudioLockTest, NestedSuspendsStopOnceAndRestartOnceAtTheLastResume) {
  fake.Sound = true;
  fake.State = 1;
  EXPECT_EQ(SuspendPlayback(), 1);
  EXPECT_EQ(SuspendPlayback(), 0);  // playback already stopped by the first
  EXPECT_EQ(SuspendCount, 2);
  EXPECT_EQ(fake.Calls, (Calls{"Engine.StopPlayback(0)", "Engine.FreeMixBuffers()"}));
  fake.Clear();
  ResumePlayback(0);
  EXPECT_TRUE(fake.Calls.empty());
  ResumePlayback(0);
  EXPECT_EQ(fake.Calls, (Calls{"Engine.AllocMixBuffers()", "Engine.StartPlayback(0)"}));
  EXPECT_EQ(SuspendCount, 0);
  EXPECT_EQ(fake.State, 1 * 0);  // mode 0 reopens the output without playing
}

TEST_F(AudioLockTest, WithoutAnOutputOnlyTheCounterMoves) {
  fake.Sound = false;
  SuspendPlayback();
  ResumePlayback(1);
  EXPECT_TRUE(fake.Calls.empty());
  EXPECT_EQ(SuspendCount, 0);
}

TEST_F(AudioLockTest, CounterEdges) {
  fake.Sound = true;
  IncSuspendCount();
  EXPECT_EQ(SuspendCount, 1);
  DecSuspendCount();
  DecSuspendCount();
  EXPECT_EQ(SuspendCount, 0);  // never below 0
  // The restart belongs to the step from 1 to 0. Here the counter goes from 0 to -1, so nothing is
  // started although an output is open.
  ResumePlayback(0);
  EXPECT_EQ(SuspendCount, -1);  // unbalanced resumes may go below
  EXPECT_TRUE(fake.Calls.empty());
}

TEST_F(AudioLockTest, SuspendMayBeCalledWithTheLockHeld) {
  fake.Sound = true;
  AudioLockGuard held;
  SuspendPlayback();
  ResumePlayback(2);
  EXPECT_EQ(fake.Calls.back(), "Engine.StartPlayback(2)");
}

TEST_F(AudioLockTest, SuspensionResumesOnEveryExit) {
  fake.Sound = true;
  fake.State = 3;
  try {
    PlaybackSuspension suspension;
    EXPECT_EQ(suspension.PreviousState(), 3);
    throw std::runtime_error("load failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(SuspendCount, 0);
  // The destructor resumes with mode 0, not with the previous state 3; a caller that wants
  // playback back has to use PreviousState itself.
  EXPECT_EQ(fake.Calls.back(), "Engine.StartPlayback(0)");
  EXPECT_TRUE(OtherThreadCanTake(*AudioLock));
}

}  // namespace
}  // namespace sorv
