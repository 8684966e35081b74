// One background thread per loaded library that calls every registered callback in turn, pauses for a fixed
// period and starts the next pass; all strip meters of a process are refreshed by it. Requests to add and
// remove callbacks are handed to the thread and carried out between passes, so a callback removed by
// PeriodicThread_Remove is never called after that function returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "plugins/controls/welkor.h"

using PeriodicCallback = int (*)(void* userData, std::uint32_t callCount, std::int32_t index);

struct PeriodicSlot {
  PeriodicCallback callback;  // null: a free slot
  void* userData;
  std::uint32_t callCount;
};

// The named lock that orders the callers of add, remove and destroy, in this process and in every other one
// of the same user: a lock file of that name in $XDG_RUNTIME_DIR under flock, beside an in-process mutex.
class NamedLock {
 public:
  explicit NamedLock(const char* name);
  ~NamedLock();
  bool valid() const { return ok_; }
  // Polls until the lock is held or timeoutMs has passed.
  bool lock(int timeoutMs);
  void unlock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

 private:
  std::mutex local_;
  int fd_ = -1;
  bool ok_ = false;
};

struct PeriodicThread {
  std::uint32_t tag = 0;
  std::int32_t period = 0;
  NamedLock* mutex = nullptr;
  std::atomic<int> stop{0};
  // The request hand-over and the pause; `state` guards the flags, the results and the done event.
  std::mutex state;
  std::condition_variable done;
  std::condition_variable wake;
  int addRequest = 0, removeRequest = 0;
  int doneSignalled = 0;
  std::int32_t addResult = 0;
  std::int32_t removeIndex = 0;
  std::thread thread;
  bool hasThread = false;
  DynArray slots;
  std::atomic<std::uint32_t> slotCount{0};
  PeriodicSlot pending{};
  // Called on the thread after each pass (the floating meter window's pump), when set.
  std::atomic<void (*)(void*)> idle{nullptr};
  std::atomic<void*> idleUser{nullptr};
};

constexpr std::uint32_t kPeriodicThreadTag = 0xE123FFAEu;
constexpr int kPeriodicLockTimeoutMs = 5000;

PeriodicThread* PeriodicThread_Create(const char* name, std::int32_t period);
// The 1-based slot, 0 when the list cannot grow, -1 for a bad record, a null callback or a lock not taken.
std::int32_t PeriodicThread_Add(PeriodicThread* thread, PeriodicCallback callback, void* userData);
void PeriodicThread_Remove(PeriodicThread* thread, std::int32_t slot);
std::uint32_t PeriodicThread_Count(PeriodicThread* thread);
void PeriodicThread_Destroy(PeriodicThread* thread);
// The routine the thread calls after each pass (null: none).
void PeriodicThread_SetIdle(PeriodicThread* thread, void (*idle)(void* user), void* user);
