// Zero and denormal floats become +0 before they enter a recursion: a decay into silence must not crawl
// through the slow denormal range of the processor.
#pragma once

#include <bit>
#include <cstdint>

namespace sorv::dynamics {

inline float flushDenormal(float x) {
  return (std::bit_cast<std::uint32_t>(x) & 0x7F800000u) == 0 ? 0.0f : x;
}

}  // namespace sorv::dynamics
