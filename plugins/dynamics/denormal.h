// Zero and denormal floats become +0 before they enter a recursion: a decay into silence must not crawl
// through the slow denormal range of the processor.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace sorv::dynamics {

inline float flushDenormal(float x) {
  return (std::bit_cast<std::uint32_t>(x) & 0x7F800000u) == 0 ? 0.0f : x;
}

// While a block is processed, denormal operands read as zero and denormal results become zero (the host's
// own control word comes back afterwards): a signal fading out of the host must not slow the routines down.
class DenormalGuard {
 public:
#if defined(__SSE__)
  DenormalGuard() : saved_(_mm_getcsr()) {
    _mm_setcsr(saved_ | 0x8040u);
  }
  ~DenormalGuard() {
    _mm_setcsr(saved_);
  }

 private:
  unsigned saved_;
#else
  DenormalGuard() = default;
#endif
 public:
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;
};

}  // namespace sorv::dynamics
