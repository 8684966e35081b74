/*
 * Checks the wave out and DirectSound paths on fake devices: the device lists and default choice,
 * failed opens, the position arithmetic of the looping buffers, the callback refill, pausing, mix
 * faults and closing. Most tests run at 8000 Hz with 4-byte frames and four blocks of 4096 bytes,
 * so a block lasts 128 ms and the buffer holds 16384 bytes. Time passes when a test advances a
 * fake device or fires the manual timer, and StampCount * 4 then gives the bytes mixed. In
 * callback mode the player thread mixes on its own, so those tests wait for it and change shared
 * state under the audio lock.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tracker/engine/output/output_services.h"
#include "tracker/engine/output/tests/output_fixture.h"

namespace sorv {
namespace {

using testing::OutputTest;
using testing::Sample;
using testing::StampCount;
using testing::WaitFor;

// ---- Device lists and the default device -----------------------------------------------------------------

struct DefaultCase {
  const char* label;
  bool direct_sound;
  bool no_direct_sound;  // "-nodirectsound"
  // The default is saved as the bare description, without the "DX: " that the list entries carry.
  const char* expected_name;
  bool expected_use_direct_sound;
};

class DefaultDeviceTest : public OutputTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultDeviceTest, TheFirstListedDeviceBecomesTheOutput) {
  const DefaultCase& c = GetParam();
  backend.Sound.Present = c.direct_sound;
  backend.Sound.Descriptions = {"Primary Driver", "Second Card"};
  NoDirectSound = c.no_direct_sound;
  EnumerateSoundDevices();
  EXPECT_EQ(OutputDeviceName, c.expected_name);
  EXPECT_EQ(UseDirectSound, c.expected_use_direct_sound);

  // StartSound is called directly because Open would overwrite the name and the DirectSound flag
  // that the enumeration chose.
  StartSound();
  ASSERT_TRUE(SoundOn);
  if (c.expected_use_direct_sound) {
    EXPECT_EQ(backend.Sound.CreatedDevice(), 0) << "the saved description matches no \"DX: \" name: the default";
    EXPECT_EQ(WaveOutHandle, kDirectSoundOpen);
    EXPECT_FALSE(backend.Wave.IsOpen());
  } else {
    EXPECT_EQ(backend.Wave.OpenedId(), 0) << "device 0, not the mapper";
    EXPECT_EQ(WaveOutHandle, kWaveOutOpen);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(peers.Marks.back(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultDeviceTest,
    ::testing::Values(DefaultCase{"WithoutDirectSound", false, false, "Wave A", false},
                      DefaultCase{"WithDirectSound", true, false, "Primary Driver", true},
                      DefaultCase{"DirectSoundSwitchedOff", true, true, "Wave A", false}),
    [](const auto& info) { return std::string(info.param.label); });

// The enumeration is ended from inside once entry 64 is stored, so the last six of the 70 cards
// are not even offered. Entry 0 is the primary driver and has no Guid; entry 63 shows that later
// ones do.
TEST_F(OutputTest, TheDirectSoundListHoldsSixtyFourAndStopsTheEnumeration) {
  backend.Sound.Present = true;
  backend.Sound.Descriptions.clear();
  for (int i = 0; i < 70; ++i) backend.Sound.Descriptions.push_back("Card " + std::to_string(i));
  EnumerateSoundDevices();
  ASSERT_EQ(DirectSoundDevices.size(), kMaxDirectSoundDevices);
  EXPECT_EQ(backend.Sound.EnumerationCalls(), 64) << "no device is offered once the list is full";
  EXPECT_EQ(DirectSoundDevices[0].Name, "DX: Card 0");
  EXPECT_FALSE(DirectSoundDevices[0].HasGuid);
  EXPECT_EQ(DirectSoundDevices[63].Name, "DX: Card 63");
  EXPECT_TRUE(DirectSoundDevices[63].HasGuid);
}

TEST_F(OutputTest, ANamedDirectSoundDeviceOpensByItsGuid) {
  backend.Sound.Present = true;
  backend.Sound.Descriptions = {"Primary Driver", "Second Card"};
  // The mixed case covers the prefix as well as the description, both of which are compared
  // without regard to case.
  Open("dx: SECOND card");
  ASSERT_TRUE(SoundOn);
  EXPECT_EQ(backend.Sound.CreatedDevice(), 1);
  EXPECT_EQ(backend.Sound.CooperativeLevel(), audio::kDSSCLExclusive);
  const audio::BufferDescription made = backend.Sound.BufferMade();
  EXPECT_EQ(made.BufferBytes, 4096u * 4) << "a secondary buffer of BufferCount blocks";
  EXPECT_EQ(made.Format->SamplesPerSec, 8000u);
}

// An unknown name is not an error that gets reported: no device is tried, and the state is the
// same as after a close.
TEST_F(OutputTest, ANameMatchingNothingLeavesTheOutputClosedWithoutABox) {
  Open("No Such Device");
  EXPECT_FALSE(SoundOn);
  EXPECT_EQ(WaveOutHandle, kWaveOutClosed);
  EXPECT_EQ(backend.Wave.OpenCount(), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(MixBufferBlock, nullptr) << "closed means no mix memory either";
}

// ---- Open failures -------------------------------------------------------------------------------------

struct FailureCase {
  const char* label;
  // How many wave out opens in a row the fake refuses before it accepts one.
  int refuse_wave_opens;
  bool direct_sound;
  audio::HResult create_result;
  audio::HResult buffer_result;
  bool expect_open;
  const char* expected_box;  // "" = none
};

class OpenFailureTest : public OutputTest, public ::testing::WithParamInterface<FailureCase> {};

// An expected box also means a full clean-up: no handle, no DirectSound buffer and no mix memory
// may remain. With an empty expected_box the open has to succeed silently.
TEST_P(OpenFailureTest, ShowsOneBoxAndClosesTheOutput) {
  const FailureCase& c = GetParam();
  backend.Wave.RefuseOpens = c.refuse_wave_opens;
  backend.Sound.Present = c.direct_sound;
  backend.Sound.CreateResult = c.create_result;
  backend.Sound.CreateBufferResult = c.buffer_result;
  Open(c.direct_sound ? "DX: Fake Primary Driver" : "Wave B");
  EXPECT_EQ(SoundOn, c.expect_open);
  const std::vector<std::string> boxes = Boxes();
  if (c.expected_box[0] == '\0') {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.expected_box);
    EXPECT_EQ(WaveOutHandle, kWaveOutClosed);
    EXPECT_EQ(DirectSoundBuffer, nullptr);
    EXPECT_EQ(MixBufferBlock, nullptr);
  }
  if (!c.direct_sound) {
    // The first refusal stops the system sounds and leads to one more try; a second refusal does
    // not stop them again. So 0, 1 and 2 refusals give 0, 1 and 1.
    EXPECT_EQ(backend.Wave.SystemSoundsStopped(), std::min(c.refuse_wave_opens, 1));
  }
}

// One refused wave out open is hidden by the retry, while two end in a box with the system's text.
// For DirectSound, a code with a known text shows that text, and the missing driver shows its bare
// number, 120.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailureTest,
    ::testing::Values(
        FailureCase{"WaveOutSecondTry", 1, false, audio::kDSOk, audio::kDSOk, true, ""},
        FailureCase{"WaveOutRefused", 2, false, audio::kDSOk, audio::kDSOk, false,
                    "Sorvinaxel - Wave Out|The specified device is already in use."},
        FailureCase{"DirectSoundDevice", 0, true, audio::kDSErrNoDriver, audio::kDSOk, false,
                    "Sorvinaxel - DirectSound|DirectSound error 120"},
        FailureCase{"DirectSoundBuffer", 0, true, audio::kDSOk, audio::kDSErrOutOfMemory, false,
                    "Sorvinaxel - DirectSound|Not enough storage is available to complete this operation."}),
    [](const auto& info) { return std::string(info.param.label); });

// When the primary buffer can be written to, its size is fixed by the device, so BufferCount
// blocks no longer decide it: BlockBytes drops from 8192 to the buffer's 6000.
TEST_F(OutputTest, AWritablePrimaryBufferIsUsedAtItsOwnSize) {
  backend.Sound.Present = true;
  backend.Sound.PrimaryWritable = true;
  backend.Sound.PrimaryBytes = 6000;
  BlockBytes = 8192;
  Open("DX: Fake Primary Driver");
  ASSERT_TRUE(SoundOn);
  EXPECT_NE(backend.Sound.BufferMade().Flags & audio::kDSBCapsPrimaryBuffer, 0u);
  EXPECT_EQ(BufferBytes, 6000);
  EXPECT_EQ(BlockBytes, 6000) << "a block larger than the buffer is cut to it";
  // Half a block in milliseconds at 32000 bytes a second, worked out from the cut block: 93 after
  // the integer division.
  EXPECT_EQ(MixTimerPeriod, 6000 * 500 / 32000);
}

// ---- DirectSound write-ahead -----------------------------------------------------------------------------

class DirectSoundTest : public OutputTest {
 protected:
  // Opens with the fixture's four blocks of 4096 bytes. The period comes to 64 ms, half of the 128
  // ms that a block plays.
  void OpenDirectSound() {
    backend.Sound.Present = true;
    Open("DX: Fake Primary Driver");
    ASSERT_TRUE(SoundOn);
    ASSERT_EQ(BufferBytes, 16384);
    ASSERT_TRUE(timer.Running());
    EXPECT_EQ(timer.Period(), 4096u * 500 / 32000) << "half a block";
  }
};

// A fresh open has no write position yet, so the first tick takes the device's write cursor, 4000
// + 1024 = 5024, and mixes 8192 bytes from there up to 13216.
TEST_F(DirectSoundTest, TheFirstTickStartsAtTheWriteCursor) {
  backend.Sound.WriteLeadBytes = 1024;
  OpenDirectSound();
  backend.Sound.SetPlayCursor(4000);
  timer.Fire();
  // From the write cursor (5024) on, half the buffer.
  EXPECT_EQ(StampCount * 4, 8192);
  EXPECT_EQ(WriteOffset, 5024 + 8192);
  // Two seconds are 64000 bytes, more than one turn of the buffer, so the region just written is
  // sure to have been played. The record starts at play cursor 4000, which puts the first stamped
  // frame at 1024 / 4 = 256.
  backend.Sound.Advance(2'000'000);
  const std::vector<std::uint8_t> played = backend.Sound.Played();
  EXPECT_EQ(Sample(played, 1024 / 4 - 1), 0) << "the lead before the write cursor stays silent";
  EXPECT_EQ(Sample(played, 1024 / 4), 1);
  EXPECT_EQ(Sample(played, 1024 / 4 + 2047), 2048);
}

// write_offset is where the last tick stopped, play the play cursor, and lead the distance from
// there to the write cursor, in bytes. next_offset is the expected WriteOffset after one tick.
struct WriteAheadCase {
  const char* label;
  bool minimum_delay;
  std::int32_t write_offset;
  std::uint32_t play;
  std::uint32_t lead;
  std::int32_t mixed_bytes;
  std::int32_t next_offset;
};

class WriteAheadTest : public DirectSoundTest, public ::testing::WithParamInterface<WriteAheadCase> {};

TEST_P(WriteAheadTest, MixesTheRegionItsModeAllows) {
  const WriteAheadCase& c = GetParam();
  backend.Sound.WriteLeadBytes = c.lead;
  OpenDirectSound();
  MinimumDelay = c.minimum_delay;
  // Setting the offset by hand replaces the start-up position, so the tick continues from here and
  // does not take the write cursor.
  WriteOffset = c.write_offset;
  backend.Sound.SetPlayCursor(c.play);
  timer.Fire();
  EXPECT_EQ(StampCount * 4, c.mixed_bytes);
  EXPECT_EQ(WriteOffset, c.next_offset);
  if (c.mixed_bytes == 0) return;
  // The two regions of a wrapping lock hold one run of frames: what plays from the old write offset on is
  // the stamped count without a gap.
  backend.Sound.SetPlayCursor(static_cast<std::uint32_t>(c.write_offset));
  // Plays exactly the bytes just mixed, at 125 us for each 4-byte frame.
  backend.Sound.Advance(static_cast<std::uint64_t>(c.mixed_bytes / 4) * 125);
  const std::vector<std::uint8_t> played = backend.Sound.Played();
  ASSERT_EQ(played.size(), static_cast<std::size_t>(c.mixed_bytes));
  for (std::size_t f = 0; f < played.size() / 4; ++f) ASSERT_EQ(Sample(played, f), static_cast<int>(f + 1)) << f;
}

// Normally the tick fills from the offset to the play cursor, at most 8192 bytes: from 12000 with
// play at 4000, 8384 are free, and 8192 go in as 4384 up to the end plus 3808 at the start. With
// MinimumDelay the goal is one block past the write cursor: 0 + 1024 + 4096 = 5120. If the offset
// has fallen behind, as with play at 8192, nothing is mixed and the offset jumps to the goal,
// 13312.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAheadTest,
    ::testing::Values(
        WriteAheadCase{"HalfTheBufferAtMost", false, 0, 12000, 1024, 8192, 8192},
        WriteAheadCase{"TooLittleToFill", false, 0, 1000, 1024, 0, 0},
        WriteAheadCase{"WrapsInTwoRegions", false, 12000, 4000, 1024, 8192, 3808},
        WriteAheadCase{"MinimumDelayOneBlockAhead", true, 1024, 0, 1024, 4096, 5120},
        WriteAheadCase{"MinimumDelayResynchronises", true, 0, 8192, 1024, 0, 13312},
        WriteAheadCase{"MinimumDelayWraps", true, 14000, 12976, 1024, 4096, 1712}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DirectSoundTest, ALostBufferIsRestoredAndPlayedAgain) {
  OpenDirectSound();
  backend.Sound.LoseBuffer();
  // Moves the play cursor on so that there is room to fill; the tick that finds the buffer lost
  // has to restore it, start it again and mix.
  backend.Sound.SetPlayCursor(12000);
  timer.Fire();
  EXPECT_EQ(backend.Sound.Restores(), 1);
  EXPECT_TRUE(backend.Sound.Playing());
  EXPECT_GT(StampCount.load(), 0);
}

// ---- Looping wave out ------------------------------------------------------------------------------------

struct LoopingCase {
  const char* label;
  bool accurate;
  std::int32_t write_offset;
  std::uint64_t played_bytes;  // the device's position
  std::int32_t mixed_bytes;
  std::int32_t next_offset;
};

class LoopingWaveOutTest : public OutputTest, public ::testing::WithParamInterface<LoopingCase> {};

// UseCallbackThread is read at the open, so it is cleared first; the device then loops one buffer
// without done notices and the timer does the mixing. AccurateDevice can be switched afterwards
// because the tick reads it.
TEST_P(LoopingWaveOutTest, KeepsTwoBlocksAheadOfThePlayPosition) {
  const LoopingCase& c = GetParam();
  UseCallbackThread = false;
  Open("Wave A");
  ASSERT_TRUE(SoundOn);
  ASSERT_FALSE(backend.Wave.WithNotices());
  ASSERT_EQ(BufferBytes, 16384);
  ASSERT_TRUE(timer.Running());
  AccurateDevice = c.accurate;
  backend.Wave.Advance(c.played_bytes / 4 * 125);  // 8000 Hz: 125 us a frame
  WriteOffset = c.write_offset;
  timer.Fire();
  EXPECT_EQ(StampCount * 4, c.mixed_bytes);
  EXPECT_EQ(WriteOffset, c.next_offset);
}

// The accurate case mixes half a block, 2048 bytes. The others aim at the play position plus 8192:
// at position 0 an offset of 8192 is already there, and at 9216 the goal wraps to 1024, so 4096
// bytes of tail and 1024 of head are mixed. At position 16 the gap is 8208, more than two blocks,
// so the tick mixes nothing and moves the offset to 8208.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopingWaveOutTest,
    ::testing::Values(LoopingCase{"AccurateHalfABlock", true, 0, 0, 2048, 2048},
                      LoopingCase{"TwoBlocksAhead", false, 0, 0, 8192, 8192},
                      LoopingCase{"NothingToDo", false, 8192, 0, 0, 8192},
                      LoopingCase{"RegionOverTwoBlocksSkipped", false, 0, 16, 0, 8208},
                      LoopingCase{"WrappingTail", false, 12288, 8192, 4096, 0},
                      LoopingCase{"WrappingTailAndHead", false, 12288, 8192 + 1024, 5120, 1024}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OutputTest, TheLoopingBufferPlaysWhatTheTimerMixed) {
  UseCallbackThread = false;
  AccurateDevice = true;
  Open("Wave A");
  ASSERT_TRUE(SoundOn);
  // Lines the first mixed frame up with the device's start position, so that played frame f
  // carries stamp f + 1.
  WriteOffset = 0;
  // Each tick mixes half a block and the device plays half a block meanwhile.
  for (int i = 0; i < 16; ++i) {
    timer.Fire();
    // 512 frames are 2048 bytes, as much as the tick has just mixed. Sixteen rounds go twice round
    // the 16384-byte buffer, so the wrap is covered as well.
    backend.Wave.Advance(512 * 125);
  }
  const std::vector<std::uint8_t> played = backend.Wave.Played();
  ASSERT_EQ(played.size(), 16u * 2048);
  for (std::size_t f = 0; f < played.size() / 4; ++f) ASSERT_EQ(Sample(played, f), static_cast<int>(f + 1)) << f;
}

// ---- Callback wave out ----------------------------------------------------------------------------------

TEST_F(OutputTest, TheCallbackPathRefillsEachReturnedBuffer) {
  // Opens with the fixture's UseCallbackThread set, so the device sends done notices and the
  // player thread, not the timer, does the mixing.
  Open("wave b");
  ASSERT_TRUE(SoundOn);
  ASSERT_TRUE(backend.Wave.WithNotices());
  EXPECT_EQ(backend.Wave.OpenedId(), 1);
  EXPECT_NE(PlayerThreadId.load(), 0u);
  const std::int32_t block_frames = 4096 / 4;
  // The four queued buffers start silent; each one that comes back is mixed and queued again.
  for (int i = 0; i < 8; ++i) {
    backend.Wave.Advance(static_cast<std::uint64_t>(block_frames) * 125);
    // The refill happens on the player thread, so device time may move on only after this block is
    // mixed; otherwise the device could run through its queue.
    ASSERT_TRUE(WaitFor([&] { return StampCount >= (i + 1) * block_frames; })) << i;
  }
  const std::vector<std::uint8_t> played = backend.Wave.Played();
  ASSERT_EQ(played.size(), 8u * 4096);
  // The four silent start buffers hold frames 0 to 4095. The first refill is queued behind them,
  // so stamp 1 is heard at frame 4096. Of the eight blocks mixed, four are heard here and the rest
  // are still queued.
  EXPECT_EQ(Sample(played, 4 * block_frames - 1), 0);
  for (std::int32_t f = 0; f < 4 * block_frames; ++f)
    ASSERT_EQ(Sample(played, static_cast<std::size_t>(4 * block_frames + f)), f + 1) << f;
  StopSound();
  EXPECT_EQ(PlayerThreadId.load(), 0u);
  EXPECT_FALSE(backend.Wave.IsOpen());
  EXPECT_EQ(backend.Wave.Queued(), 0);
}

TEST_F(OutputTest, BuffersReturnedDuringAnOfflineRenderAreNotQueuedAgain) {
  Open("Wave A");
  ASSERT_TRUE(SoundOn);
  // Small steps of time add up: 128 steps of 1 ms are one 1024-frame buffer at 8000 Hz.
  for (int i = 0; i < 128; ++i) backend.Wave.Advance(1'000);
  // Waits for the one refill to finish, so that the count below cannot change because of a block
  // mixed before the offline state was set.
  ASSERT_TRUE(WaitFor([] { return StampCount == 1024; }));
  {
    AudioLockGuard lock;
    PlayState = kPlayOffline;
  }
  // Long enough for four buffers of 128 ms, which hands back the whole queue.
  backend.Wave.Advance(4 * 128'000);
  EXPECT_TRUE(WaitFor([&] { return backend.Wave.Queued() == 0; })) << "every buffer came back and stayed";
  EXPECT_EQ(StampCount, 1024);
  // Puts the state back before the fixture closes the output. The lock is needed because the
  // player thread is still running, and it is released at the end of the body, ahead of the
  // fixture's destructor.
  AudioLockGuard lock;
  PlayState = kPlayStopped;
}

// ---- Pause and mix faults per mode ----------------------------------------------------------------------

enum class Mode { DirectSound, WaveCallback, WaveLooping };

struct ModeCase {
  const char* label;
  Mode mode;
};

// Runs one test body on the three ways of driving the mixer. OpenMode relies on the fixture's
// defaults, so the callback case needs no setting of its own.
class ModeTest : public OutputTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  void OpenMode() {
    switch (GetParam().mode) {
      case Mode::DirectSound:
        backend.Sound.Present = true;
        Open("DX: Fake Primary Driver");
        break;
      case Mode::WaveCallback: Open("Wave A"); break;
      case Mode::WaveLooping:
        UseCallbackThread = false;
        Open("Wave A");
        break;
    }
    ASSERT_TRUE(SoundOn);
  }
  // The DirectSound fake has no paused state of its own here: a pause shows as a buffer that is
  // not playing.
  bool Paused() {
    return GetParam().mode == Mode::DirectSound ? !backend.Sound.Playing() : backend.Wave.Paused();
  }
  // One mix call on the mode's own thread.
  void DriveOneBlock() {
    if (GetParam().mode == Mode::WaveCallback) {
      // Plays one block of 1024 frames, which returns a buffer and wakes the player thread.
      backend.Wave.Advance(1024 * 125);
    } else {
      if (GetParam().mode == Mode::DirectSound) backend.Sound.SetPlayCursor(12000);
      // With the offset at 0 both timer modes have room: DirectSound has 12000 bytes up to its
      // play cursor, and the wave out position of 0 leaves the full two blocks to fill.
      WriteOffset = 0;
      timer.Fire();
    }
  }
};

// In callback mode the device itself keeps running through a pause, so Paused() stays false there.
TEST_P(ModeTest, PauseSoundHoldsTheLoopingBuffersOnly) {
  OpenMode();
  PauseSound(true);
  EXPECT_EQ(Paused(), GetParam().mode != Mode::WaveCallback);
  PauseSound(false);
  EXPECT_FALSE(Paused());
}

// Atomic because the callback mode raises the fault on the player thread while the test reads the
// count.
std::atomic<int> faults{0};
bool FaultyTick() {
  ++faults;
  throw std::runtime_error("mix fault");
}

TEST_P(ModeTest, AMixFaultStopsPlaybackAndKeepsTheOutputOpen) {
  OpenMode();
  {
    // The lock keeps a mix call from seeing the playing state without the faulty hook. The count
    // is cleared because it is shared by the three cases.
    AudioLockGuard lock;
    PlayState = kPlaySong;
    faults = 0;
    MixCallbacks.PlayerTick = FaultyTick;
  }
  DriveOneBlock();
  // The lock is taken afresh for each poll, which lets the mixing thread in between; holding it
  // through the wait would keep the player thread from stopping playback.
  ASSERT_TRUE(WaitFor([] {
    AudioLockGuard lock;
    return PlayState == kPlayStopped;
  }));
  EXPECT_GE(faults.load(), 1);
  // The exception ends playback but not the device: the output stays open and no box is shown.
  EXPECT_TRUE(SoundOn);
  EXPECT_NE(WaveOutHandle, kWaveOutClosed);
  EXPECT_TRUE(Boxes().empty());
  AudioLockGuard lock;
  ResetMixHooks();
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeTest,
                         ::testing::Values(ModeCase{"DirectSound", Mode::DirectSound},
                                           ModeCase{"WaveCallback", Mode::WaveCallback},
                                           ModeCase{"WaveLooping", Mode::WaveLooping}),
                         [](const auto& info) { return std::string(info.param.label); });

// The suspension frees the mix memory while the device stays open, so the timer can tick with
// nothing to mix into. The tick has to return normally and leave the stamp count at 0.
TEST_F(OutputTest, ASuspensionTakesTheMixMemoryAndGivesItBackWithTheDeviceOpen) {
  OutputEngineServices services;
  // Installs the transport through which the suspension reaches the output. It points at a local
  // object, hence the second call at the end of the test.
  InstallTransport(&services);
  UseCallbackThread = false;
  Open("Wave A");
  ASSERT_TRUE(SoundOn);
  {
    PlaybackSuspension suspension;
    EXPECT_EQ(MixBufferBlock, nullptr);
    EXPECT_TRUE(backend.Wave.IsOpen());
    EXPECT_TRUE(timer.Fire()) << "the timer keeps running and mixes nothing";
    EXPECT_EQ(StampCount, 0);
  }
  EXPECT_NE(MixBufferBlock, nullptr);
  // Gives the tick a full two blocks to fill, so a count still at 0 would mean that the memory or
  // the mixing did not come back.
  WriteOffset = 0;
  timer.Fire();
  EXPECT_GT(StampCount.load(), 0);
  InstallTransport();
}

// Closing goes by what is open, not by the options: with UseDirectSound already false, the
// DirectSound buffer, the timer and the mix memory must still be gone afterwards.
TEST_F(OutputTest, StopSoundReleasesEveryFamilyAndClearsTheCheckMark) {
  backend.Sound.Present = true;
  Open("DX: Fake Primary Driver");
  ASSERT_TRUE(SoundOn);
  // The options changed to a wave out device while DirectSound played: both are looked after.
  UseDirectSound = false;
  StopSound();
  EXPECT_FALSE(SoundOn);
  EXPECT_FALSE(backend.Sound.BufferExists());
  EXPECT_FALSE(timer.Running());
  EXPECT_EQ(MixBufferBlock, nullptr);
  EXPECT_EQ(peers.Marks.back(), false);
}

}  // namespace
}  // namespace sorv
