/*
 * Runs callbacks at a fixed period, either on a thread for each timer or, on virtual time, inside
 * ManualTimerSource::Advance. MakePeriodicTimer chooses by the source installed at the moment of
 * the call, so timers already made keep their kind. In both kinds the callback runs without the
 * state or source mutex held, which lets it call Kill on its own timer.
 */
#include "platform/system/periodic_timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/system/clock.h"
#include "platform/system/thread_start.h"

namespace sorv {

namespace {

class ThreadTimer final : public PeriodicTimer {
 public:
  ~ThreadTimer() override {
    Kill();
    // Only when the timer is destroyed from its own tick: that thread ends after the tick, on its own copy
    // of the shared state.
    if (thread_.joinable()) thread_.detach();
  }

  bool Start(std::uint32_t period_ms, std::function<void()> tick) override {
    std::unique_lock lock(state_->mutex);
    if (state_->running) return false;
    if (thread_.joinable()) {  // stopped from inside its tick: let that thread end first
      // The old thread takes this mutex once more after its tick, so joining it with the mutex
      // held could wait forever.
      lock.unlock();
      thread_.join();
      lock.lock();
    }
    state_->running = true;
    state_->stop = false;
    // The mutex is still held here, so the new thread cannot reach a tick before thread_ is
    // assigned. A period of 0 becomes 1, since the catch-up loop in Run would never pass the
    // present by adding 0.
    thread_ = std::thread(&ThreadTimer::Run, state_,
                          std::chrono::milliseconds(std::max<std::uint32_t>(period_ms, 1)), std::move(tick));
    return true;
  }

  void Kill() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->stop = true;
      state_->running = false;
    }
    state_->wake.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool running = false;
  };

  static void Run(std::shared_ptr<State> state, std::chrono::milliseconds period, std::function<void()> tick) {
    PrepareThread();
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock lock(state->mutex);
    while (!state->wake.wait_until(lock, next, [&] { return state->stop; })) {
      lock.unlock();
      tick();
      lock.lock();
      const auto now = std::chrono::steady_clock::now();
      // Deadlines stay on the grid set at the start: with a period of 10 and a tick due at 10 that
      // ends at 35, next goes to 20, 30 and then 40, and the missed ticks are dropped.
      next += period;
      while (next <= now) next += period;
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

std::atomic<TimerSource*> installed_source{nullptr};

}  // namespace

// Each timer lists itself in the source for as long as it lives. Locks are taken in the order
// ticking_, then the source's mutex_; ticking_ is held for a whole tick and is recursive so that
// the tick can call Kill.
class ManualTimerSource::Timer final : public PeriodicTimer {
 public:
  explicit Timer(ManualTimerSource& source) : source_(source) {
    std::lock_guard lock(source_.mutex_);
    source_.timers_.push_back(this);
  }
  ~Timer() override {
    Kill();
    std::lock_guard lock(source_.mutex_);
    std::erase(source_.timers_, this);
  }

  bool Start(std::uint32_t period_ms, std::function<void()> tick) override {
    std::lock_guard tick_lock(ticking_);
    if (running_) return false;
    std::lock_guard lock(source_.mutex_);
    period_ = std::max<std::uint32_t>(period_ms, 1);
    due_ = source_.now_ + period_;
    tick_ = std::move(tick);
    running_ = true;
    return true;
  }

  void Kill() override {
    std::lock_guard tick_lock(ticking_);  // waits for a tick running on another thread
    std::lock_guard lock(source_.mutex_);
    running_ = false;
  }

  // Runs the tick due at `time`, when the timer still runs.
  void Fire(std::uint64_t time) {
    std::lock_guard tick_lock(ticking_);
    {
      std::lock_guard lock(source_.mutex_);
      // The timer may have been killed or restarted between Advance choosing it and this point; a
      // changed due time shows a restart.
      if (!running_ || due_ != time) return;
      due_ += period_;
    }
    tick_();
  }

  bool running_ = false;
  std::uint64_t due_ = 0;

 private:
  ManualTimerSource& source_;
  std::recursive_mutex ticking_;
  std::function<void()> tick_;
  std::uint32_t period_ = 1;
};

std::unique_ptr<PeriodicTimer> ManualTimerSource::MakeTimer() {
  return std::make_unique<Timer>(*this);
}

void ManualTimerSource::Advance(std::uint32_t milliseconds) {
  const std::uint64_t target = now_ + milliseconds;
  while (true) {
    Timer* next = nullptr;
    {
      std::lock_guard lock(mutex_);
      for (Timer* t : timers_) {
        // On equal due times the timer made first goes first, because only a strictly earlier one
        // replaces it.
        if (t->running_ && t->due_ <= target && (!next || t->due_ < next->due_)) next = t;
      }
      const std::uint64_t until = next ? next->due_ : target;
      if (clock_) clock_->AdvanceMilliseconds(until - now_);
      now_ = until;
      if (!next) return;
    }
    next->Fire(now_);
  }
}

std::unique_ptr<PeriodicTimer> MakeThreadTimer() {
  return std::make_unique<ThreadTimer>();
}

std::unique_ptr<PeriodicTimer> MakePeriodicTimer() {
  TimerSource* source = installed_source.load(std::memory_order_acquire);
  return source ? source->MakeTimer() : MakeThreadTimer();
}

void InstallTimerSource(TimerSource* source) {
  installed_source.store(source, std::memory_order_release);
}

}  // namespace sorv
