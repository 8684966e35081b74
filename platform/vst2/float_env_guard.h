#pragma once

#include <cfenv>

namespace sorv::vst2 {

// Every call from the host runs with rounding to nearest; the host's whole floating-point state (rounding,
// exception masks and flags, the SSE control bits) is put back on return, also when an exception passes.
class FloatEnvGuard {
 public:
  FloatEnvGuard() {
    std::fegetenv(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~FloatEnvGuard() { std::fesetenv(&saved_); }
  FloatEnvGuard(const FloatEnvGuard&) = delete;
  FloatEnvGuard& operator=(const FloatEnvGuard&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace sorv::vst2
