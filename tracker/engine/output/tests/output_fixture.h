#pragma once
// The output devices on the fake backend: fake wave out, DirectSound and ASIO families, a virtual engine
// clock, a manual mix timer (unless a test wants the timer thread) and neighbours that record the boxes and
// the sound menu's check mark. The mixer's output is stamped with a running frame count (1, 2, 3, ... in
// both channels, at full gain so that the 16-bit output shows the count itself), so that a test can tell
// which frames were mixed and where they went.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/fake_audio.h"
#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_buffers.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/mix_timer.h"
#include "tracker/engine/output/output_neighbours.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/song/audio_lock.h"

namespace sorv::testing {

class RecordingPeers : public OutputNeighbours {
 public:
  void ShowMessageBox(std::string_view caption, std::string_view text, MessageIcon /*icon*/) override {
    std::lock_guard lock(mutex);
    Boxes.push_back(std::string(caption) + "|" + std::string(text));
  }
  void ShowSoundOn(bool on) override {
    std::lock_guard lock(mutex);
    Marks.push_back(on);
  }
  std::vector<std::string> Boxes;
  std::vector<bool> Marks;
  std::mutex mutex;
};

inline std::atomic<std::int32_t> StampCount{0};

inline void StampFrames(std::int32_t* frames, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t value = StampCount.fetch_add(1) % 30000 + 1;
    frames[2 * i] = value;
    frames[2 * i + 1] = value;
  }
}

inline std::int16_t Sample(const std::vector<std::uint8_t>& bytes, std::size_t frame) {
  std::int16_t v = 0;
  std::memcpy(&v, bytes.data() + 4 * frame, 2);
  return v;
}

// Waits (a bounded time) until `done` holds; the player thread answers done notices on its own time.
template <typename Predicate>
bool WaitFor(Predicate done, int milliseconds = 4000) {
  for (int i = 0; i < milliseconds; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// The output globals for a fresh open: no device chosen, 16-bit stereo at `rate`, four buffers, nothing
// playing, the stamp counting from 1.
inline void ResetOutputGlobals(std::int32_t rate) {
  OutputDeviceName.clear();
  UseDirectSound = false;
  UseCallbackThread = true;
  MinimumDelay = false;
  AccurateDevice = false;
  MixRate = rate;
  OutputChannels = 2;
  BytesPerSample = 2;
  BytesPerFrame = 4;
  BufferCount = 4;
  PlayState = kPlayStopped;
  StampCount = 0;
  OutputHook = StampFrames;
}

class OutputTest : public ::testing::Test {
 protected:
  explicit OutputTest(bool thread_timer = false) : installed_clock_(clock) {
    CreateAudioLocks();
    InitMixer();
    ResetCpuMeter();
    audio::InstallAudioBackend(&backend);
    InstallMixTimer(thread_timer ? nullptr : &timer);
    InstallOutputNeighbours(&peers);
    ResetOutputGlobals(8000);
    NoDirectSound = false;
    NoASIO = false;
    BlockBytes = 4096;
    OutputGain = kMaxOutputGain;
    backend.Asio.Drivers.clear();
    backend.Sound.Present = false;
    backend.Wave.Devices = {"Wave A", "Wave B"};
  }
  ~OutputTest() override {
    StopSound();
    DoneSoundDevices();
    ResetMixHooks();
    OutputHook = nullptr;
    OutputGain = 4;
    MixRate = 44100;
    BlockBytes = 8820;
    ASIOOutputSwitches.fill(0);
    ASIOOutputSwitches[0] = ASIOOutputSwitches[1] = -1;
    ASIOResetRequest = false;
    OutputDeviceName.clear();
    InstallOutputNeighbours(nullptr);
    InstallMixTimer(nullptr);
    audio::InstallAudioBackend(nullptr);
    FreeAudioLocks();
  }

  // Lists the devices and opens `name` (DirectSound when it has the prefix).
  void Open(const std::string& name) {
    EnumerateSoundDevices();
    OutputDeviceName = name;
    UseDirectSound = SameDeviceName(name.substr(0, 4), "DX: ");
    StartSound();
  }

  std::vector<std::string> Boxes() {
    std::lock_guard lock(peers.mutex);
    return peers.Boxes;
  }

  VirtualClock clock;
  audio::FakeAudioBackend backend;
  ManualMixTimer timer;
  RecordingPeers peers;

 private:
  ScopedEngineClock installed_clock_;
};

}  // namespace sorv::testing
