/*
 * Implements a counter lock between waiting threads and the audio thread, and a fixed queue
 * guarded by it.
 */
#include "plugins/synth/midi_queue.h"

#include <chrono>
#include <random>
#include <thread>

namespace sorv::synth {

void SleepLock::LockWaiting() {
  thread_local std::minstd_rand random{
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  // Free is 0; a waiting holder makes it -1, an audio holder 2. A failed try must undo its own
  // change, or the counter would never return to 0.
  while (counter_.fetch_sub(1) - 1 != -1) {
    counter_.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 51));
  }
}

void SleepLock::LockAudio() {
  while (counter_.fetch_add(2) + 2 != 2) {
    counter_.fetch_sub(2);
    std::this_thread::yield();
  }
}

void ParamChangeQueue::Push(std::int32_t channel, const std::uint8_t (&message)[4]) {
  if (count_.load() >= kCapacity) return;
  lock_.LockWaiting();
  // Read again under the lock, since another Push may have taken the last entry after the first
  // check.
  const int n = count_.load();
  if (n < kCapacity) {
    entries_[n].channel = channel;
    for (int i = 0; i < 4; ++i) entries_[n].message[i] = message[i];
    count_.store(n + 1);
  }
  lock_.UnlockWaiting();
}

void ParamChangeQueue::Deliver(const std::function<void(const QueuedMidi&)>& play) {
  if (count_.load() == 0) return;
  lock_.LockAudio();
  const int n = count_.load();
  for (int i = 0; i < n; ++i) play(entries_[i]);
  count_.store(0);
  lock_.UnlockAudio();
}

void ParamChangeQueue::Clear() {
  lock_.LockWaiting();
  count_.store(0);
  lock_.UnlockWaiting();
}

}  // namespace sorv::synth
