/*
 * Supplies engine time from std::chrono::steady_clock unless another clock is installed. One
 * atomic pointer serves the whole process: CurrentEngineClock reads it on each call, and null
 * selects the system clock. ScopedEngineClock saves and restores that pointer, so overlapping
 * scopes must end in reverse order.
 */
#include "platform/system/clock.h"

#include <atomic>
#include <chrono>

namespace sorv {

namespace {

class SteadyClock final : public EngineClock {
 public:
  std::uint32_t Milliseconds() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so 4294967296 ms reads as 0.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  std::uint64_t Counter() override {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
};

SteadyClock system_clock;
std::atomic<EngineClock*> installed{nullptr};

}  // namespace

EngineClock& SystemEngineClock() {
  return system_clock;
}

EngineClock& CurrentEngineClock() {
  EngineClock* clock = installed.load(std::memory_order_acquire);
  return clock ? *clock : system_clock;
}

void InstallEngineClock(EngineClock* clock) {
  installed.store(clock, std::memory_order_release);
}

ScopedEngineClock::ScopedEngineClock(EngineClock& clock) : previous_(installed.load()) {
  InstallEngineClock(&clock);
}

ScopedEngineClock::~ScopedEngineClock() {
  InstallEngineClock(previous_);
}

}  // namespace sorv
