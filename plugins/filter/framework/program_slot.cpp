/*
 * Converts a program to and from its big-endian record: a 12-byte header, a 64-byte name field,
 * the values as 4-byte floats, then the extra bytes. write does no bounds check, so its buffer
 * must hold get_size() bytes.
 */
#include "plugins/filter/framework/program_slot.h"

#include <algorithm>
#include <cstring>

#include "plugins/framework/byte_order.h"

namespace mppi {

ProgramSlot& ProgramSlot::operator=(const ProgramSlot& other) {
  if (this != &other) {
    values = other.values;
    extra = other.extra;
    name = other.name;
  }
  return *this;
}

int ProgramSlot::read(const std::uint8_t* data, std::size_t size) {
  if (!data || size < static_cast<std::size_t>(kHeaderSize + kNameSize)) return -1;
  const void* zero = std::memchr(data + kHeaderSize, 0, kNameSize);
  if (!zero) return -1;
  const std::uint32_t read_id = be::get32(data);
  const std::size_t start = be::get16(data + 4);
  const auto n = static_cast<std::int16_t>(be::get16(data + 6));
  const std::uint32_t m = be::get32(data + 8);
  if (n < 0 || (m & 0x80000000u)) return -1;
  // The offset counts from the header's end. A record from write has 64 here, so values start at
  // byte 76 and, with 8 of them, the extra bytes at 108.
  const std::size_t values_at = kHeaderSize + start;
  const std::size_t extra_at = values_at + 4 * static_cast<std::size_t>(n);
  // The first test keeps size - extra_at from wrapping below zero in the second.
  if (extra_at > size || m > size - extra_at) return -1;

  id = read_id;
  name.assign(reinterpret_cast<const char*>(data + kHeaderSize),
              static_cast<const std::uint8_t*>(zero) - (data + kHeaderSize));
  values.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = be::getFloat(data + values_at + 4 * i);
  extra.assign(data + extra_at, data + extra_at + m);
  return 0;
}

int ProgramSlot::write(std::uint8_t* data) {
  be::put32(data, id);
  be::put16(data + 4, kNameSize);
  be::put16(data + 6, static_cast<std::uint16_t>(values.size()));
  be::put32(data + 8, static_cast<std::uint32_t>(extra.size()));
  std::memset(data + kHeaderSize, 0, kNameSize);
  // At most 63 characters are copied over the zeroed field, which leaves the terminator that read
  // looks for.
  std::memcpy(data + kHeaderSize, name.data(), std::min<std::size_t>(name.size(), kNameSize - 1));
  std::uint8_t* p = data + kHeaderSize + kNameSize;
  for (float v : values) {
    be::putFloat(p, v);
    p += 4;
  }
  if (!extra.empty()) std::memcpy(p, extra.data(), extra.size());
  return 0;
}

int ProgramSlot::get_size() {
  return kHeaderSize + kNameSize + 4 * static_cast<int>(values.size()) + static_cast<int>(extra.size());
}

}  // namespace mppi
