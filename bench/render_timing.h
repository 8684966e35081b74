// What the whole-song render timings share: a shell whose option switches the timing sets itself, the
// clocks they read, and the choice of an interpolation mode of the built DEFAULT.vqx.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "tracker/engine/resampling.h"
#include "tracker/shell/extension_host.h"
#include "tracker/song/song_services.h"

namespace sorv::bench {

class BenchShell : public sorv::ShellServices {
 public:
  bool OptionSwitch(int index) override { return index >= 0 && index < 32 && switches[index]; }
  std::array<bool, 32> switches{};
};

inline double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU time of the calling thread only.
inline double ThreadCpuSeconds() {
  return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// CPU time of all the process's threads (the mixing threads included).
inline double ProcessCpuSeconds() {
  return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Loads the extensions of the build's folder (SORV_DEFAULT_EXTENSION_DIR) and selects interpolation mode
// `mode` of DEFAULT.vqx for the renders; false, with a message from `program`, when there is no such mode.
inline bool SelectDefaultExtensionMode(const char* program, int mode) {
  if (!sorv::LoadExtensions({SORV_DEFAULT_EXTENSION_DIR}) || mode < 0 || mode >= sorv::InterpolationModeCount) {
    std::fprintf(stderr, "%s: no interpolation mode %d (DEFAULT.vqx in %s)\n", program, mode,
                 SORV_DEFAULT_EXTENSION_DIR);
    return false;
  }
  sorv::InterpolationMode = static_cast<std::uint8_t>(mode);
  sorv::SelectInterpolation();
  return true;
}

}  // namespace sorv::bench
