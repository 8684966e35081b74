// Settings that a control thread computes and the audio thread takes over at the start of a block. The
// writer never waits and the reader never blocks: a copy that a newer write overlapped is left for the
// next block. The words are atomics, so neither side ever reads a torn or half-written value.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sorv::dynamics {

template <class T>
class StagedValue {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
  static constexpr std::size_t kWords = sizeof(T) / 4;

 public:
  // Control side. Writers of one value are serialised by the host (one control call at a time).
  void publish(const T& value) {
    std::uint32_t words[kWords];
    std::memcpy(words, &value, sizeof value);
    const std::uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    // Each word is released, so a reader that sees any new word also sees the odd count before it.
    for (std::size_t i = 0; i < kWords; ++i) stored[i].store(words[i], std::memory_order_release);
    sequence.store(s + 2, std::memory_order_release);
  }

  // Audio side: true with the newest value when one arrived since the last take.
  bool take(T& value) {
    const std::uint32_t s = sequence.load(std::memory_order_acquire);
    if (s == taken || (s & 1u)) return false;
    std::uint32_t words[kWords];
    for (std::size_t i = 0; i < kWords; ++i) words[i] = stored[i].load(std::memory_order_acquire);
    if (sequence.load(std::memory_order_relaxed) != s) return false;
    std::memcpy(&value, words, sizeof value);
    taken = s;
    return true;
  }

 private:
  std::atomic<std::uint32_t> stored[kWords] = {};
  std::atomic<std::uint32_t> sequence{0};
  std::uint32_t taken = 0;
};

}  // namespace sorv::dynamics
