/*
 * Builds a waitable flag from a mutex and a condition variable: Set raises it and wakes one waiter
 * or all, and Wait sleeps until it is up or time runs out.
 */
#include "platform/system/event.h"

#include <chrono>

namespace sorv {

void Event::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  if (manual_reset_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::Wait(std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  const auto is_set = [this] { return set_; };
  if (timeout_ms == kWaitForever) {
    changed_.wait(lock, is_set);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), is_set)) {
    return false;
  }
  // Cleared under the same lock that saw it set, so two waiters cannot both take one Set.
  if (!manual_reset_) set_ = false;
  return true;
}

}  // namespace sorv
