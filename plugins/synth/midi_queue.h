// The counter lock between the editor's thread and the audio thread, and the queue that carries the
// editor's MIDI messages to the renderer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace sorv::synth {

class SleepLock {
 public:
  // Waiting side (editor, host threads): backs off 50 to 100 ms between tries.
  void LockWaiting();
  void UnlockWaiting() { counter_.fetch_add(1); }
  // Audio side: never sleeps on the host's audio thread; yields between tries.
  void LockAudio();
  void UnlockAudio() { counter_.fetch_sub(2); }
  int Counter() const { return counter_.load(); }

 private:
  std::atomic<std::int32_t> counter_{0};
};

struct QueuedMidi {
  std::int32_t channel = 0;
  std::uint8_t message[4] = {};
};

class ParamChangeQueue {
 public:
  static constexpr int kCapacity = 16;
  // Ignored when 16 messages wait already.
  void Push(std::int32_t channel, const std::uint8_t (&message)[4]);
  // Hands every queued message to `play` in order and empties the queue; no lock when it is empty.
  void Deliver(const std::function<void(const QueuedMidi&)>& play);
  void Clear();
  int Count() const { return count_.load(); }

 private:
  std::array<QueuedMidi, kCapacity> entries_{};
  std::atomic<int> count_{0};
  SleepLock lock_;
};

}  // namespace sorv::synth
