/*
 * Publishes one thread-start hook through an atomic pointer; release paired with acquire also
 * makes the setter's earlier writes visible.
 */
#include "platform/system/thread_start.h"

#include <atomic>

namespace sorv {

namespace {
std::atomic<ThreadPreparer> preparer{nullptr};
}  // namespace

void SetThreadPreparer(ThreadPreparer p) {
  preparer.store(p, std::memory_order_release);
}

void PrepareThread() {
  if (ThreadPreparer p = preparer.load(std::memory_order_acquire)) p();
}

}  // namespace sorv
