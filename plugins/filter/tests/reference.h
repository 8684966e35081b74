// What the tests build on their own from the filter's definition: the factory bank byte by byte and the
// soft clipper's table.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/filter/factory_programs.h"
#include "plugins/framework/byte_order.h"

namespace sklenvoy {

// The factory bank as the table gives it, built here byte by byte: "QBPB", byte count, programs, stride,
// then each record (id, 64, 8, no extra bytes, the name in 64 bytes, the eight big-endian floats).
inline std::vector<std::uint8_t> table_bank() {
  std::vector<std::uint8_t> b(880, 0);
  std::memcpy(b.data(), "QBPB", 4);
  mppi::be::put32(b.data() + 4, 872);
  mppi::be::put32(b.data() + 8, 8);
  mppi::be::put32(b.data() + 12, 108);
  const auto& programs = factory_programs();
  for (std::size_t p = 0; p < 8; ++p) {
    std::uint8_t* r = b.data() + 16 + 108 * p;
    mppi::be::put16(r + 4, 64);
    mppi::be::put16(r + 6, 8);
    std::memcpy(r + 12, programs[p].name, std::strlen(programs[p].name));
    for (std::size_t i = 0; i < 8; ++i) mppi::be::putFloat(r + 76 + 4 * i, static_cast<float>(programs[p].values[i]));
  }
  return b;
}

// The shaper as its definition gives it, built here on its own.
inline float reference_shape(double y) {
  auto F = [](double x) { return (2.0 / M_PI) * std::atan(M_PI * x / 2.0); };
  auto D = [&](double x) { return (F(x + 0.00048828125) - F(x - 0.00048828125)) * 1024.0; };
  const float yf = static_cast<float>(y);
  if (yf <= -32) return static_cast<float>(F(-32));
  if (yf >= 32) return static_cast<float>(F(32));
  // The last segment reaches 32 (just below it the sum rounds up to 63.5).
  const int i = std::min(static_cast<int>(std::nearbyint(yf + 31.5f)), 63);
  const int k = i - 32;
  const double p0 = F(k), p1 = F(k + 1), m0 = D(k), m1 = D(k + 1), dd = p1 - p0;
  const double A = m0 + m1 - 2 * dd, B = 3 * dd - 2 * m0 - m1;
  const float c3 = static_cast<float>(A), c2 = static_cast<float>(B - 3 * A * k),
              c1 = static_cast<float>((3 * A * k - 2 * B) * k + m0),
              c0 = static_cast<float>(((B - A * k) * k - m0) * k + p0);
  return ((c3 * yf + c2) * yf + c1) * yf + c0;
}

}  // namespace sklenvoy
