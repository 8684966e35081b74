#pragma once
// Fixed tables whose first index is not 0 (notes from -11, instruments from 1, ...). Code indexes them with
// the song's own numbers; the storage stays a plain aggregate so the tables can be globals and be zeroed.
#include <cassert>
#include <cstddef>

namespace sorv {

template <typename T, int First, int Last>
struct OffsetArray {
  static_assert(Last >= First);
  static constexpr int kFirst = First;
  static constexpr int kLast = Last;
  static constexpr std::size_t kSize = static_cast<std::size_t>(Last - First + 1);

  T Items[kSize];

  static constexpr bool Contains(int i) { return i >= First && i <= Last; }
  constexpr T& operator[](int i) {
    assert(Contains(i));
    return Items[i - First];
  }
  constexpr const T& operator[](int i) const {
    assert(Contains(i));
    return Items[i - First];
  }
  static constexpr std::size_t size() { return kSize; }
  constexpr T* begin() { return Items; }
  constexpr T* end() { return Items + kSize; }
  constexpr const T* begin() const { return Items; }
  constexpr const T* end() const { return Items + kSize; }
  constexpr T* data() { return Items; }
  constexpr const T* data() const { return Items; }
};

}  // namespace sorv
