/*
 * Runs periodic callbacks on timer threads, keeps each under a non-zero id, and sleeps on the
 * engine clock. Callers reach a service through CurrentMixTimer, which gives the installed one or
 * else a single thread-backed service made on first use. An id means something only to the service
 * that issued it, so a timer has to be killed before another service is installed.
 */
#include "tracker/engine/output/mix_timer.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio/audio_backend.h"
#include "platform/system/clock.h"
#include "platform/system/periodic_timer.h"

namespace sorv {

namespace {

bool OnSystemClock() { return &CurrentEngineClock() == &SystemEngineClock(); }

class ThreadTimerService final : public MixTimerService {
 public:
  std::uint32_t SetEvent(std::uint32_t period_ms, TimerProc proc) override {
    if (period_ms == 0 || proc == nullptr) return 0;
    std::lock_guard lock(mutex_);
    // 0 means failure to callers, so the counter steps over it on overflow: after 4294967295 comes
    // 1.
    const std::uint32_t id = ++last_id_ == 0 ? ++last_id_ : last_id_;
    auto timer = MakeThreadTimer();
    if (!timer->Start(period_ms, [proc, raised = false]() mutable {
          // The priority is raised in the first tick because only there does the code run on the
          // timer's thread.
          if (!raised) raised = (audio::RaiseThreadPriority(), true);
          proc();
        }))
      return 0;
    timers_[id] = std::move(timer);
    return id;
  }
  void KillEvent(std::uint32_t id) override {
    std::unique_ptr<PeriodicTimer> timer;
    {
      std::lock_guard lock(mutex_);
      auto it = timers_.find(id);
      if (it == timers_.end()) return;
      timer = std::move(it->second);
      timers_.erase(it);
    }
    timer.reset();  // joins outside the lock: the tick may set or kill other timers
  }

 private:
  std::mutex mutex_;
  std::uint32_t last_id_ = 0;
  std::map<std::uint32_t, std::unique_ptr<PeriodicTimer>> timers_;
};

MixTimerService* installed = nullptr;

}  // namespace

MixTimerService& ThreadMixTimer() {
  static ThreadTimerService service;
  return service;
}

MixTimerService& CurrentMixTimer() { return installed != nullptr ? *installed : ThreadMixTimer(); }

void InstallMixTimer(MixTimerService* timer) { installed = timer; }

void EngineSleep(std::uint32_t milliseconds) {
  if (OnSystemClock()) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t ManualMixTimer::SetEvent(std::uint32_t period_ms, TimerProc proc) {
  if (period_ms == 0 || proc == nullptr) return 0;
  proc_ = proc;
  period_ = period_ms;
  return ++id_;
}

void ManualMixTimer::KillEvent(std::uint32_t id) {
  // A stale id leaves the newer timer running: after two SetEvent calls only id 2 stops it.
  if (id == id_) proc_ = nullptr;
}

bool ManualMixTimer::Fire() {
  if (proc_ == nullptr) return false;
  proc_();
  return true;
}

}  // namespace sorv
