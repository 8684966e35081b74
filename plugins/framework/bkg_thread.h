#pragma once
// The background thread of a plug-in: runs its handler's step every 50 ms until stopped. Stopping joins the
// thread, and destroying it stops it, so no step runs once the plug-in is gone.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "plugins/framework/interfaces.h"

namespace mppi {

class BkgThreadWin32 {
 public:
  BkgThreadWin32() = default;
  ~BkgThreadWin32() { stop(); }
  BkgThreadWin32(const BkgThreadWin32&) = delete;
  BkgThreadWin32& operator=(const BkgThreadWin32&) = delete;

  void set_handler(BkgThreadHandlerInterface* handler) { handler_.store(handler); }
  // Starts the thread; 0 (also when it runs already), -1 without a handler or when it cannot start.
  int start();
  // Asks the thread to end and waits for it.
  void stop();
  bool is_running() const { return thread_.joinable(); }

 private:
  std::atomic<BkgThreadHandlerInterface*> handler_{nullptr};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace mppi
