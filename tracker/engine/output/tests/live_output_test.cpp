// Each output path against the live servers (skipped when a server cannot be reached): opened by StartSound
// with the system's families, the timer thread and the system clock, played for a fraction of a second and
// closed. Thread 0's load history fills with shares of the block period.
#include <gtest/gtest.h>


#include "tracker/engine/output/tests/output_fixture.h"

namespace sorv {
namespace {

struct LiveCase {
  const char* label;
  const char* device;  // "" = the default the lists give
  bool callback;
  bool minimum_delay;
};

class LiveOutput : public ::testing::TestWithParam<LiveCase> {
 protected:
  LiveOutput() {
    CreateAudioLocks();
    InitMixer();
    ResetCpuMeter();
    InstallOutputNeighbours(&peers);
    testing::ResetOutputGlobals(44100);
  }
  ~LiveOutput() override {
    StopSound();
    DoneSoundDevices();
    OutputHook = nullptr;
    OutputDeviceName.clear();
    MixRate = 44100;
    BlockBytes = 8820;
    InstallOutputNeighbours(nullptr);
    FreeAudioLocks();
  }
  testing::RecordingPeers peers;
};

TEST_P(LiveOutput, PlaysAndMeasuresThreadZerosLoad) {
  const LiveCase& c = GetParam();
  EnumerateSoundDevices();
  const bool asio = std::string_view(c.device).rfind("ASIO: ", 0) == 0;
  if (asio && ASIODriverList.empty()) GTEST_SKIP() << "no JACK server";
  if (!asio && !DirectSoundLibrary) GTEST_SKIP() << "no PulseAudio server";
  if (c.device[0] != '\0') {
    OutputDeviceName = c.device;
    UseDirectSound = false;
  }
  UseCallbackThread = c.callback;
  MinimumDelay = c.minimum_delay;
  BlockBytes = 44100 * 20 / 1000 * 4;
  if (UseDirectSound || !c.callback) BlockBytes *= 2;
  StartSound();
  ASSERT_TRUE(SoundOn) << OutputDeviceName;
  // A server may hold a new stream back for a second before it takes data at its pace.
  const auto measured = [] {
    int entries = 0;
    for (const auto& entry : CpuLoadHistory[0]) entries += entry.load() > 0.0f ? 1 : 0;
    return entries;
  };
  const bool played = testing::WaitFor([&] {
    return measured() >= 10 && (asio || testing::StampCount > 44100 / 4);
  });
  StopSound();
  EXPECT_TRUE(played) << "stamped frames " << testing::StampCount << ", measured blocks " << measured();
  EXPECT_TRUE(peers.Boxes.empty());
  for (const auto& entry : CpuLoadHistory[0]) {
    EXPECT_GE(entry.load(), 0.0f);
    EXPECT_LE(entry.load(), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LiveOutput,
                         ::testing::Values(LiveCase{"DirectSound", "", true, false},
                                           LiveCase{"DirectSoundMinimumDelay", "", true, true},
                                           LiveCase{"WaveOutCallback", "default", true, false},
                                           LiveCase{"WaveOutLooping", "default", false, false},
                                           LiveCase{"ASIO", "ASIO: JACK", true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sorv
