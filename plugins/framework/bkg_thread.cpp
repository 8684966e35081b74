#include "plugins/framework/bkg_thread.h"

namespace mppi {

bool BkgThreadWin32::start() {
  if (thread_.joinable()) return true;
  if (!handler_.load()) return false;
  quit_.store(false);
  thread_ = std::thread([this] {
    while (!quit_.load())
      if (BkgThreadHandlerInterface* h = handler_.load()) h->run_step();
  });
  return true;
}

void BkgThreadWin32::stop() {
  quit_.store(true);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace mppi
