#pragma once
// Edit claims: a source may change a parameter when its priority is at least the holder's, or when the
// holder's last claim is older than the hold time. Records are read and written from several threads, so
// their fields are atomics (whole values; the worst overlap is two sources passing the test together).
#include <atomic>
#include <cstdint>
#include <memory>

namespace mppi {

class ParamPriority {
 public:
  virtual ~ParamPriority() = default;
  std::atomic<double> last_claim_time{0.0};
  std::atomic<double> hold_time{0.5};
  std::atomic<std::int32_t> holder_priority{0};
};

class ParamPriorityList {
 public:
  virtual ~ParamPriorityList() = default;
  void resize(int n) {
    records = std::make_unique<ParamPriority[]>(static_cast<std::size_t>(n < 0 ? 0 : n));
    count = n < 0 ? 0 : n;
  }
  int size() const { return count; }
  bool can_claim(int i, double now, int priority) const {
    const ParamPriority& r = records[static_cast<std::size_t>(i)];
    return priority >= r.holder_priority.load(std::memory_order_relaxed) ||
           r.last_claim_time.load(std::memory_order_relaxed) + r.hold_time.load(std::memory_order_relaxed) < now;
  }
  bool claim(int i, double now, int priority) {
    if (!can_claim(i, now, priority)) return false;
    ParamPriority& r = records[static_cast<std::size_t>(i)];
    r.last_claim_time.store(now, std::memory_order_relaxed);
    r.holder_priority.store(priority, std::memory_order_relaxed);
    return true;
  }
  void release(int i, int priority) {
    ParamPriority& r = records[static_cast<std::size_t>(i)];
    int expected = priority;
    r.holder_priority.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
  }
  const ParamPriority& record(int i) const { return records[static_cast<std::size_t>(i)]; }

 private:
  std::unique_ptr<ParamPriority[]> records;
  int count = 0;
};

}  // namespace mppi
