#pragma once
// The program's monotonic clocks: the millisecond clock (timeGetTime's stand-in, which times a block against
// its deadline) and the fine-grained counter of the load meter. Both are reached through
// CurrentEngineClock(), so that tests and the fake output devices can run the engine, timers and waits on
// virtual time.
#include <atomic>
#include <cstdint>

namespace sorv {

class EngineClock {
 public:
  virtual ~EngineClock() = default;
  // Milliseconds of a monotonic clock; wraps at 2^32.
  virtual std::uint32_t Milliseconds() = 0;
  // A monotonic counter in ticks of the counter's own rate; only differences matter.
  virtual std::uint64_t Counter() = 0;
};

EngineClock& SystemEngineClock();
EngineClock& CurrentEngineClock();
// nullptr brings back the system clock. The clock must outlive its installation.
void InstallEngineClock(EngineClock* clock);

// Virtual time, advanced by hand. The counter runs at one tick per microsecond.
class VirtualClock final : public EngineClock {
 public:
  std::uint32_t Milliseconds() override { return static_cast<std::uint32_t>(micros_.load() / 1000); }
  std::uint64_t Counter() override { return micros_.load(); }
  void AdvanceMicroseconds(std::uint64_t micros) { micros_ += micros; }
  void AdvanceMilliseconds(std::uint64_t millis) { micros_ += millis * 1000; }
  std::uint64_t Microseconds() const { return micros_.load(); }

 private:
  // Starts away from 0 so that a first counter reading is never mistaken for "not measured yet". Atomic:
  // the timer thread reads it while a test advances it.
  std::atomic<std::uint64_t> micros_{1'000'000};
};

// Installs a clock for the lifetime of the object and puts back the previous one.
class ScopedEngineClock {
 public:
  explicit ScopedEngineClock(EngineClock& clock);
  ~ScopedEngineClock();
  ScopedEngineClock(const ScopedEngineClock&) = delete;
  ScopedEngineClock& operator=(const ScopedEngineClock&) = delete;

 private:
  EngineClock* previous_;
};

}  // namespace sorv
