#pragma once
// Stand-ins for the output side, for tests, benchmarks and offline tools: mix memory laid out the way the
// devices lay it out, and an output that plays its buffers on a virtual clock and asks for blocks the way a
// callback-mode device does.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/system/clock.h"

namespace sorv {

// Owns zeroed mix memory and points the mixer's buffer globals into it: the master ring of HistoryFrames
// (the smallest multiple of 2 x block that is at least MixRate), a ring of 2 x block frames per track and
// drum track (4 x HistoryFrames for the tracks whose effect is on) and the four work buffers. Resets the
// ring positions. The destructor clears the globals again.
class ScratchMixMemory {
 public:
  explicit ScratchMixMemory(std::int32_t block_frames);
  ~ScratchMixMemory();
  ScratchMixMemory(const ScratchMixMemory&) = delete;
  ScratchMixMemory& operator=(const ScratchMixMemory&) = delete;

 private:
  std::vector<std::int32_t> master_;
  std::vector<std::vector<std::int32_t>> tracks_;
  std::vector<std::vector<float>> work_;
};

// A callback-mode output: BufferCount buffers of BlockBytes, queued in turn and played at MixRate on a
// virtual clock. Each buffer that has played is handed back, mixed again and queued again, as the device's
// done notices are answered on the player thread: CpuMeterStart, LockAudio, OutputPart and OutputFrames set,
// the mix routine, UnlockAudio, CpuMeterStop. Buffers start out silent; while SoundOn is off or an offline
// render runs, returned buffers are not queued again.
class FakeOutputDevice {
 public:
  using MixRoutine = void (*)();

  // The clock is installed as the engine clock while the device exists.
  explicit FakeOutputDevice(VirtualClock& clock, MixRoutine mix);
  ~FakeOutputDevice();
  FakeOutputDevice(const FakeOutputDevice&) = delete;
  FakeOutputDevice& operator=(const FakeOutputDevice&) = delete;

  // Applies the device defaults to the format globals (BufferCount under 2 becomes 4, BlockBytes under 64
  // becomes 8820), sets BufferBytes, BlockFrames and OutputBuffers, and SoundOn.
  void Open();
  void Close();
  // Lets virtual time pass; every buffer that finished playing meanwhile is appended to Played() and mixed.
  void Run(std::uint64_t microseconds);

  std::span<const std::uint8_t> Played() const { return played_; }
  int BlocksMixed() const { return blocks_mixed_; }
  int QueuedBuffers() const { return static_cast<int>(queue_.size()); }

 private:
  std::uint64_t FinishTime(std::uint64_t buffer_number) const;

  VirtualClock& clock_;
  ScopedEngineClock installed_;
  MixRoutine mix_;
  std::vector<std::uint8_t> memory_;
  std::vector<int> queue_;  // parts in play order
  std::vector<std::uint8_t> played_;
  std::uint64_t start_time_ = 0;
  std::uint64_t finished_ = 0;
  int blocks_mixed_ = 0;
  bool open_ = false;
};

}  // namespace sorv
