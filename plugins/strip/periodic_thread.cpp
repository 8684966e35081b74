/*
 * Runs registered callbacks from one background thread at a fixed pause, and guards the record's
 * callers with a lock that is shared through a file when a runtime folder exists. Adding and
 * removing do not touch the slot list themselves: they leave a request in the record and sleep
 * until the thread has carried it out between two passes. The named lock admits one requester at a
 * time, while the `state` mutex protects the request fields and both condition variables.
 * Destruction stops and joins the thread before the list is freed.
 */
#include "plugins/strip/periodic_thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

bool validRecord(const PeriodicThread* t) {
  return t && t->tag == kPeriodicThreadTag;
}

// The highest priority the process may give; without the right to raise it the thread runs as it is.
void raisePriority() {
  // Tries round-robin scheduling at its lowest level first; the nice value of -5 is the fallback,
  // and its failure is ignored.
  sched_param p{};
  p.sched_priority = sched_get_priority_min(SCHED_RR);
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &p) == 0) return;
  setpriority(PRIO_PROCESS, 0, -5);
}

void signalDone(PeriodicThread* t) {
  t->doneSignalled = 1;
  t->done.notify_all();
}

void carryOutRequests(PeriodicThread* t) {
  std::lock_guard<std::mutex> hold(t->state);
  if (t->addRequest) {
    t->addResult = 0;
    const std::uint32_t count = DynArray_Count(&t->slots);
    std::uint32_t freeSlot = 0;
    // The lowest free slot is reused before the list grows: with slot 2 of 3 free the result is 2,
    // with none free it is 4. A failed append leaves 0.
    for (std::uint32_t i = 1; i <= count && !freeSlot; ++i)
      if (!static_cast<PeriodicSlot*>(DynArray_At(&t->slots, i))->callback) freeSlot = i;
    if (freeSlot) {
      *static_cast<PeriodicSlot*>(DynArray_At(&t->slots, freeSlot)) = t->pending;
      t->addResult = static_cast<std::int32_t>(freeSlot);
    } else if (DynArray_Append(&t->slots, &t->pending)) {
      t->addResult = static_cast<std::int32_t>(count + 1);
    }
    t->addRequest = 0;
    signalDone(t);
  }
  if (t->removeRequest) {
    const std::uint32_t count = DynArray_Count(&t->slots);
    const std::uint32_t index = static_cast<std::uint32_t>(t->removeIndex);
    if (auto* s = static_cast<PeriodicSlot*>(DynArray_At(&t->slots, index))) *s = PeriodicSlot{};
    bool usedFromIndex = false;
    // Slot numbers already handed out must not shift, so the list is shortened only when nothing
    // from the index onward is in use. With slots 1 and 3 used, removing 3 cuts the count to 1;
    // removing 1 leaves it at 3.
    for (std::uint32_t i = index; i <= count && !usedFromIndex; ++i)
      usedFromIndex = static_cast<PeriodicSlot*>(DynArray_At(&t->slots, i))->callback != nullptr;
    if (!(index <= count && usedFromIndex)) {
      // Trim free slots at the end down to the last one in use at or below the index.
      for (std::uint32_t i = index < count ? index : count; i >= 1; --i) {
        if (static_cast<PeriodicSlot*>(DynArray_At(&t->slots, i))->callback) {
          DynArray_SetCount(&t->slots, i);
          break;
        }
      }
    }
    t->removeRequest = 0;
    signalDone(t);
  }
  // Published before `state` is released, so a caller returning from its request reads the new
  // count. Free slots between used ones are counted too.
  t->slotCount.store(DynArray_Count(&t->slots), std::memory_order_relaxed);
}

void threadMain(PeriodicThread* t) {
  raisePriority();
  if (t->stop.load()) return;
  for (;;) {
    carryOutRequests(t);
    {
      std::unique_lock<std::mutex> held(t->state);
      // Waiting releases `state`, which lets requests in; they do not cut the pause short but are
      // served after the next pass.
      t->wake.wait_for(held, std::chrono::milliseconds(t->period), [t] { return t->stop.load() != 0; });
    }
    if (t->stop.load()) return;
    // The list changes only in carryOutRequests, on this thread, so the pass needs no lock.
    for (std::uint32_t i = 1; i <= DynArray_Count(&t->slots); ++i) {
      auto* s = static_cast<PeriodicSlot*>(DynArray_At(&t->slots, i));
      if (s->callback) {
        // Callbacks get a zero-based index, one less than their slot number, and a call count that
        // starts at 0.
        s->callback(s->userData, s->callCount, static_cast<std::int32_t>(i - 1));
        ++s->callCount;
      }
    }
    if (t->stop.load()) return;
    if (auto idle = t->idle.load()) idle(t->idleUser.load());
  }
}

// Sends one request and waits until the thread has carried it out.
template <typename Fill>
void request(PeriodicThread* t, Fill fill) {
  // Filling and resetting under `state` keeps the thread from answering before the wait begins.
  // Calling this from a callback would deadlock, as the thread would wait for itself.
  std::unique_lock<std::mutex> held(t->state);
  fill();
  t->doneSignalled = 0;
  t->done.wait(held, [t] { return t->doneSignalled != 0; });
}

}  // namespace

NamedLock::NamedLock(const char* name) {
  if (!name || !*name || std::strchr(name, '/')) return;
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // Without a runtime folder of the user the lock holds within this process only.
  if (dir && *dir == '/') {
    const std::string path = std::string(dir) + "/" + name + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
  }
  ok_ = true;
}

NamedLock::~NamedLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool NamedLock::lock(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Both parts are polled, each try followed by a short sleep until the deadline.
  while (!local_.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fd_ < 0) return true;
  for (;;) {
    // A file lock belongs to the open descriptor, which this object's threads share, so it cannot
    // keep them apart; `local_` is therefore taken first.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  local_.unlock();
  return false;
}

void NamedLock::unlock() {
  // The reverse order of locking: were `local_` freed first, this call could drop the file lock
  // another thread had just gained.
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  local_.unlock();
}

PeriodicThread* PeriodicThread_Create(const char* name, std::int32_t period) {
  if (!name) return nullptr;
  auto* t = new (std::nothrow) PeriodicThread;
  if (!t) return nullptr;
  t->tag = kPeriodicThreadTag;
  t->mutex = new (std::nothrow) NamedLock(name);
  if (!t->mutex || !t->mutex->valid() || !t->mutex->lock(kPeriodicLockTimeoutMs)) {
    PeriodicThread_Destroy(t);
    return nullptr;
  }
  bool ok = DynArray_Init(&t->slots, sizeof(PeriodicSlot)) != 0;
  t->period = period < 2 ? 2 : period;
  if (ok) {
    try {
      t->thread = std::thread(threadMain, t);
      t->hasThread = true;
    } catch (...) {
      ok = false;
    }
  }
  // Released before the failure path, because PeriodicThread_Destroy takes the same lock.
  t->mutex->unlock();
  if (!ok) {
    PeriodicThread_Destroy(t);
    return nullptr;
  }
  return t;
}

std::int32_t PeriodicThread_Add(PeriodicThread* t, PeriodicCallback callback, void* userData) {
  // Bad arguments or a lock timeout give -1, a list that cannot grow gives 0, and success gives a
  // slot number from 1.
  if (!validRecord(t) || !t->hasThread || !callback || !t->mutex) return -1;
  if (!t->mutex->lock(kPeriodicLockTimeoutMs)) return -1;
  std::int32_t result = 0;
  request(t, [&] {
    t->pending = PeriodicSlot{callback, userData, 0};
    t->addRequest = 1;
  });
  {
    std::lock_guard<std::mutex> hold(t->state);
    result = t->addResult;
  }
  t->mutex->unlock();
  return result;
}

void PeriodicThread_Remove(PeriodicThread* t, std::int32_t slot) {
  if (!validRecord(t) || !t->hasThread || !t->mutex || slot <= 0) return;
  if (!t->mutex->lock(kPeriodicLockTimeoutMs)) return;
  // Once this returns the thread has cleared the slot outside any pass, so the callback's user
  // data may be freed.
  request(t, [&] {
    t->removeIndex = slot;
    t->removeRequest = 1;
  });
  t->mutex->unlock();
}

std::uint32_t PeriodicThread_Count(PeriodicThread* t) {
  if (!validRecord(t)) return 0;
  return t->slotCount.load(std::memory_order_relaxed);
}

void PeriodicThread_Destroy(PeriodicThread* t) {
  if (!validRecord(t)) return;
  t->stop.store(1);
  const bool locked = t->mutex && t->mutex->valid() && t->mutex->lock(kPeriodicLockTimeoutMs);
  {
    // Notifying under `state` means the thread cannot miss the stop between its check and its
    // sleep. A requester still waiting is let go as well, since a stopped thread may never answer
    // it.
    std::lock_guard<std::mutex> hold(t->state);
    signalDone(t);
    t->wake.notify_all();
  }
  if (t->hasThread) t->thread.join();
  if (locked) t->mutex->unlock();
  delete t->mutex;
  DynArray_Free(&t->slots);
  t->tag = 0;
  delete t;
}

void PeriodicThread_SetIdle(PeriodicThread* t, void (*idle)(void*), void* user) {
  if (!validRecord(t)) return;
  // The user pointer goes first, so a thread that sees the new function also sees its argument.
  t->idleUser.store(user);
  t->idle.store(idle);
}
