#pragma once
// The multimedia timer: a periodic callback on a timer thread of the system layer, and the
// engine clock's sleep. Killing a timer returns only after a tick that is running has ended, so that nothing
// the tick uses can be freed under it. Tests install a manual timer whose ticks they fire themselves.
#include <cstdint>

namespace sorv {

using TimerProc = void (*)();

class MixTimerService {
 public:
  virtual ~MixTimerService() = default;
  // A periodic timer of `period_ms`; its id, never 0, or 0 when none can be made.
  virtual std::uint32_t SetEvent(std::uint32_t period_ms, TimerProc proc) = 0;
  // Returns after the timer's running tick, if any, has ended. Unknown ids are ignored.
  virtual void KillEvent(std::uint32_t id) = 0;
};

// The timer thread on CurrentEngineClock().
MixTimerService& ThreadMixTimer();
MixTimerService& CurrentMixTimer();
// nullptr brings back the timer thread.
void InstallMixTimer(MixTimerService* timer);

// Sleeps on the engine clock: real time on the system clock; a virtual clock is moved by its owner, so
// nothing waits then.
void EngineSleep(std::uint32_t milliseconds);

// A timer that ticks only when told to (for tests).
class ManualMixTimer final : public MixTimerService {
 public:
  std::uint32_t SetEvent(std::uint32_t period_ms, TimerProc proc) override;
  void KillEvent(std::uint32_t id) override;
  // One tick of the running timer; false when none runs.
  bool Fire();
  bool Running() const { return proc_ != nullptr; }
  std::uint32_t Period() const { return period_; }

 private:
  TimerProc proc_ = nullptr;
  std::uint32_t period_ = 0;
  std::uint32_t id_ = 0;
};

}  // namespace sorv
