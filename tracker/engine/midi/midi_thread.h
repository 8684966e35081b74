#pragma once
// The time-critical thread that sends queued port messages when they are due. The ring takes no lock: the
// mixing thread alone fills slots and moves WriteIndex (the slot before the index), the thread alone moves
// ReadIndex and FreeIndex and empties slots. A flush is asked for by a flag that the thread carries out, so
// that no second thread moves ReadIndex.
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace sorv {

inline constexpr int kMidiRingSlots = 256;

struct TMidiQueueEntry {
  std::uint32_t Due = 0;  // engine clock, ms
  std::int16_t Port = 0;
  std::uint8_t Message[4] = {};
};

class TMIDIThread {
 public:
  // Created running.
  TMIDIThread();
  // Terminates and waits; entries still queued are not sent.
  ~TMIDIThread();
  TMIDIThread(const TMIDIThread&) = delete;
  TMIDIThread& operator=(const TMIDIThread&) = delete;

  // The mixing thread's side. False when the ring is full (the message is dropped).
  bool Enqueue(std::uint32_t due, std::int16_t port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
               std::uint8_t data3);
  // With 0 the queued messages are dropped at the thread's next pass; other values do nothing.
  void SetPaused(int value);

  // For tests and the display: whether the thread has carried out every flush asked for and sent or dropped
  // everything queued.
  bool Idle() const;

 private:
  void Execute();
  void FreeSent();

  std::array<TMidiQueueEntry, kMidiRingSlots> entries_{};
  std::array<std::atomic<TMidiQueueEntry*>, kMidiRingSlots> ring_{};
  std::atomic<int> read_index_{0};
  std::atomic<int> write_index_{0};
  std::atomic<int> free_index_{0};
  std::atomic<int> flushes_asked_{0};
  std::atomic<int> flushes_done_{0};
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

}  // namespace sorv
