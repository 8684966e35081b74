/*
 * Repeats the handler's step on its own thread, pausing 50 ms after each one unless stop cuts the
 * wait short.
 */
#include "plugins/framework/bkg_thread.h"

#include <chrono>
#include <system_error>

namespace mppi {

int BkgThreadWin32::start() {
  if (thread_.joinable()) return 0;
  if (!handler_.load()) return -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
  }
  try {
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!quit_) {
        // The step runs unlocked, so stop can set quit_ meanwhile.
        lock.unlock();
        if (BkgThreadHandlerInterface* h = handler_.load()) h->run_step();
        lock.lock();
        wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return quit_; });
      }
    });
  } catch (const std::system_error&) {
    return -1;
  }
  return 0;
}

void BkgThreadWin32::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  // A step that calls stop itself only raises the flag, since a thread cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace mppi
