#pragma once
// APIC resources made in code for the tests.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "plugins/framework/sys.h"

namespace pengui::testing {

struct ApicLayout {
  std::int32_t valid = 1, header_size = 36, kind = 0, bits = 24, width = 0, height = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB words
  std::vector<std::uint8_t> plane;
};

inline void put32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

inline std::vector<std::uint8_t> make_apic(const ApicLayout& s) {
  std::vector<std::uint8_t> out(36 + 4 * s.palette.size());
  put32(out, 0, s.valid);
  put32(out, 4, s.header_size);
  put32(out, 8, s.kind);
  put32(out, 12, s.bits);
  put32(out, 16, s.width);
  put32(out, 20, s.height);
  put32(out, 24, static_cast<std::int32_t>(s.palette.size()));
  put32(out, 28, static_cast<std::int32_t>(out.size()));
  put32(out, 32, 36);
  for (std::size_t i = 0; i < s.palette.size(); ++i) put32(out, 36 + 4 * i, static_cast<std::int32_t>(s.palette[i]));
  out.insert(out.end(), s.plane.begin(), s.plane.end());
  return out;
}

// Registers the bytes as an APIC resource; the storage lives for the test run.
inline void register_apic(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  static std::deque<std::vector<std::uint8_t>> keep;
  keep.push_back(bytes);
  sys::register_resource("APIC", name.c_str(), keep.back().data(), keep.back().size());
}

// 32-bit plane words (b, g, r, a) from 0xAARRGGBB.
inline std::vector<std::uint8_t> plane32(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> out;
  for (auto w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return out;
}

}  // namespace pengui::testing
