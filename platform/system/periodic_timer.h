#pragma once
// Periodic timers (the multimedia timer's stand-in): a callback run every period on a timer thread. Timers
// come from the installed timer source, so that tests can run them on virtual time instead of a thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sorv {

class VirtualClock;

class PeriodicTimer {
 public:
  virtual ~PeriodicTimer() = default;
  // Starts calling `tick` every `period_ms` milliseconds (at least 1). False when it already runs.
  virtual bool Start(std::uint32_t period_ms, std::function<void()> tick) = 0;
  // Stops the timer. Returns after a tick that is running has finished and no tick follows; from inside a
  // tick it only stops the ticks to come.
  virtual void Kill() = 0;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual std::unique_ptr<PeriodicTimer> MakeTimer() = 0;
};

// A timer on a thread of its own, ticking at fixed times of the steady clock (late ticks do not pile up).
std::unique_ptr<PeriodicTimer> MakeThreadTimer();
// The installed source's timer; the thread timer unless a source is installed.
std::unique_ptr<PeriodicTimer> MakePeriodicTimer();
// nullptr brings back the thread timers. The source must outlive its installation.
void InstallTimerSource(TimerSource* source);

// Virtual time for timers: Advance runs, on the caller's thread, every tick that falls due. A virtual clock
// given to it moves along, so that each tick reads its own time from the clock.
class ManualTimerSource final : public TimerSource {
 public:
  explicit ManualTimerSource(VirtualClock* clock = nullptr) : clock_(clock) {}
  std::unique_ptr<PeriodicTimer> MakeTimer() override;
  void Advance(std::uint32_t milliseconds);
  std::uint64_t Now() const { return now_; }

 private:
  class Timer;
  std::mutex mutex_;
  std::vector<Timer*> timers_;
  std::uint64_t now_ = 0;
  VirtualClock* clock_;
};

}  // namespace sorv
