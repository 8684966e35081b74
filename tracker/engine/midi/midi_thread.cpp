/*
 * Holds port messages until they are due and sends them from a thread of its own. Enqueue fills a
 * slot and publishes it; Execute waits for the oldest entry, sends what is due and later empties
 * the slots through FreeSent. A slot is thus queued, then sent but still occupied, then free, with
 * the read index between the first two and the free index behind it.
 */
#include "tracker/engine/midi/midi_thread.h"

#include <chrono>

#include "platform/audio/audio_backend.h"
#include "platform/system/clock.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/song/audio_lock.h"

namespace sorv {

namespace {
int Next(int index) { return (index + 1) % kMidiRingSlots; }
void WaitOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
}  // namespace

// thread_ is the last member declared, so the ring and the indices are ready before Execute
// touches them.
TMIDIThread::TMIDIThread() : thread_([this] { Execute(); }) {}

TMIDIThread::~TMIDIThread() {
  // The flag also breaks off the wait for a due time, so the join doesn't last until the next
  // message.
  terminated_ = true;
  if (thread_.joinable()) thread_.join();
}

bool TMIDIThread::Enqueue(std::uint32_t due, std::int16_t port, std::uint8_t status, std::uint8_t data1,
                          std::uint8_t data2, std::uint8_t data3) {
  const int write = write_index_.load(std::memory_order_relaxed);
  // One slot stays free, and sent entries hold their slot until the thread frees them.
  if (ring_[write].load(std::memory_order_acquire) != nullptr ||
      ring_[Next(write)].load(std::memory_order_acquire) != nullptr) {
    return false;
  }
  TMidiQueueEntry& entry = entries_[write];
  entry = TMidiQueueEntry{due, port, {status, data1, data2, data3}};
  // The release store comes after the entry is filled, so a thread that sees the pointer also sees
  // the whole message.
  ring_[write].store(&entry, std::memory_order_release);
  write_index_.store(Next(write), std::memory_order_release);
  return true;
}

void TMIDIThread::SetPaused(int value) {
  if (value == 0) flushes_asked_.fetch_add(1, std::memory_order_acq_rel);
}

bool TMIDIThread::Idle() const {
  if (flushes_done_.load() != flushes_asked_.load()) return false;
  const int read = read_index_.load();
  // Sent entries whose slots are not yet emptied still count as busy.
  return ring_[read].load() == nullptr && free_index_.load() == read;
}

void TMIDIThread::FreeSent() {
  int free = free_index_.load(std::memory_order_relaxed);
  const int read = read_index_.load(std::memory_order_relaxed);
  while (free != read) {
    ring_[free].store(nullptr, std::memory_order_release);
    free = Next(free);
  }
  free_index_.store(free, std::memory_order_release);
}

void TMIDIThread::Execute() {
  audio::RaiseThreadPriority();
  EngineClock& clock = CurrentEngineClock();
  while (!terminated_.load(std::memory_order_acquire)) {
    // A flush: ReadIndex moves over every occupied slot, so those entries are freed unsent.
    const int asked = flushes_asked_.load(std::memory_order_acquire);
    if (asked != flushes_done_.load(std::memory_order_relaxed)) {
      const int start = read_index_.load(std::memory_order_relaxed);
      int read = start;
      while (ring_[read].load(std::memory_order_acquire) != nullptr) {
        read = Next(read);
        // In a fully occupied ring no empty slot ends the walk, so it stops after one round.
        if (read == start) break;
      }
      read_index_.store(read, std::memory_order_release);
      // Stores the count read at the start of the pass, so a flush asked for meanwhile still
      // differs and gets its own pass.
      flushes_done_.store(asked, std::memory_order_release);
    }
    int read = read_index_.load(std::memory_order_relaxed);
    if (ring_[read].load(std::memory_order_acquire) == nullptr) {
      FreeSent();
      WaitOneMillisecond();
      continue;
    }
    MidiLockGuard lock;
    // The wait for the first due message holds the lock; a flush or the end breaks it off.
    while (!terminated_.load(std::memory_order_acquire) &&
           flushes_asked_.load(std::memory_order_acquire) == flushes_done_.load(std::memory_order_relaxed)) {
      const TMidiQueueEntry* first = ring_[read].load(std::memory_order_acquire);
      if (static_cast<std::int32_t>(first->Due - clock.Milliseconds()) <= 0) break;
      WaitOneMillisecond();
    }
    // Starting the loop again releases the MIDI lock, then carries out the flush.
    if (flushes_asked_.load(std::memory_order_acquire) != flushes_done_.load(std::memory_order_relaxed)) continue;
    const int free = free_index_.load(std::memory_order_relaxed);
    for (int sent = 0; sent < kMidiRingSlots; ++sent) {
      const TMidiQueueEntry* entry = ring_[read].load(std::memory_order_acquire);
      if (entry == nullptr || entry->Due > clock.Milliseconds()) break;
      SendQueuedMidi(*entry);
      read = Next(read);
      read_index_.store(read, std::memory_order_release);
      // Sent slots stay occupied, so without this test a full round would send the oldest entries
      // again.
      if (read == free) break;
    }
  }
}

}  // namespace sorv
