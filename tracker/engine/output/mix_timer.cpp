#include "tracker/engine/output/mix_timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio/audio_backend.h"
#include "tracker/engine/engine_clock.h"

namespace sorv {

namespace {

bool OnSystemClock() { return &CurrentEngineClock() == &SystemEngineClock(); }

class PeriodicTimer {
 public:
  PeriodicTimer(std::uint32_t period_ms, TimerProc proc) : period_(period_ms), proc_(proc) {
    thread_ = std::thread([this] { Run(); });
  }
  ~PeriodicTimer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    // A timer killed from its own tick cannot wait for itself; that tick ends right after.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

 private:
  void Run() {
    audio::RaiseThreadPriority();
    std::uint32_t next = CurrentEngineClock().Milliseconds() + period_;
    std::unique_lock lock(mutex_);
    while (!stop_) {
      const auto left = static_cast<std::int32_t>(next - CurrentEngineClock().Milliseconds());
      if (left > 0) {
        // A virtual clock moves without telling anyone: look again every millisecond.
        const std::int32_t wait = OnSystemClock() ? left : 1;
        wake_.wait_for(lock, std::chrono::milliseconds(wait));
        continue;
      }
      lock.unlock();
      proc_();
      lock.lock();
      next += period_;
      // A tick that ran longer than its period does not make the next ones run back to back.
      if (static_cast<std::int32_t>(CurrentEngineClock().Milliseconds() - next) > static_cast<std::int32_t>(period_))
        next = CurrentEngineClock().Milliseconds() + period_;
    }
  }

  const std::uint32_t period_;
  const TimerProc proc_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

class ThreadTimerService final : public MixTimerService {
 public:
  std::uint32_t SetEvent(std::uint32_t period_ms, TimerProc proc) override {
    if (period_ms == 0 || proc == nullptr) return 0;
    std::lock_guard lock(mutex_);
    const std::uint32_t id = ++last_id_ == 0 ? ++last_id_ : last_id_;
    timers_[id] = std::make_unique<PeriodicTimer>(period_ms, proc);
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
  if (id == id_) proc_ = nullptr;
}

bool ManualMixTimer::Fire() {
  if (proc_ == nullptr) return false;
  proc_();
  return true;
}

}  // namespace sorv
