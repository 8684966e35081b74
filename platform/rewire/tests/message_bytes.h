// 48-byte channel messages written as tables of fields, for the tests of both ends of the link.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace sorv::rewire_test {

using Bytes = std::array<std::uint8_t, 48>;

// A little-endian field: its offset, its value and its size in bytes.
struct Field {
  int Offset;
  std::uint32_t Value;
  int Size;
};

inline Bytes Message(std::initializer_list<Field> fields) {
  Bytes b{};
  for (const auto& f : fields)
    for (int i = 0; i < f.Size; ++i)
      b[static_cast<std::size_t>(f.Offset + i)] = static_cast<std::uint8_t>(f.Value >> (8 * i));
  return b;
}

inline std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace sorv::rewire_test
