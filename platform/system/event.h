#pragma once
// An event a thread can wait for, with manual or automatic reset: a set automatic-reset event lets one wait
// through and is reset by it; a manual-reset event stays set until Reset.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sorv {

inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

class Event {
 public:
  explicit Event(bool manual_reset = false, bool initially_set = false)
      : manual_reset_(manual_reset), set_(initially_set) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // True when the event was set within the time-out (milliseconds; kWaitForever waits without end, 0 only
  // looks). Waits on the system's monotonic time.
  bool Wait(std::uint32_t timeout_ms = kWaitForever);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const bool manual_reset_;
  bool set_;
};

}  // namespace sorv
