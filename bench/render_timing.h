// What the whole-song render timings share: a shell whose option switches the timing sets itself, and the
// clocks they read.
#pragma once

#include <array>
#include <chrono>
#include <ctime>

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

}  // namespace sorv::bench
