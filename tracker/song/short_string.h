#pragma once
// A length-prefixed text of at most N characters, laid out as the module and settings records store it:
// one length byte, then N character bytes. Longer texts are cut when they are assigned.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sorv {

#pragma pack(push, 1)
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  static constexpr std::size_t kCapacity = N;

  std::uint8_t Length;
  char Chars[N];

  void Assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    if (n != 0) std::memcpy(Chars, text.data(), n);
    std::memset(Chars + n, 0, N - n);
    Length = static_cast<std::uint8_t>(n);
  }
  void Clear() { Assign({}); }
  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  // A length byte above N (from raw bytes copied in) is read as N, never past the field.
  std::string_view View() const { return {Chars, std::min<std::size_t>(Length, N)}; }
  std::string Str() const { return std::string(View()); }
  bool Empty() const { return View().empty(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
};
#pragma pack(pop)

static_assert(sizeof(ShortString<255>) == 256);
static_assert(sizeof(ShortString<32>) == 33);

}  // namespace sorv
