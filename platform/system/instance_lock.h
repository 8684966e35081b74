#pragma once
// The single-instance lock "VQ2Mutex": a file of that name in the runtime folder held with flock. The holder
// keeps it for its whole run; the system drops it when the holder ends, however it ends.
#include <optional>
#include <string_view>

namespace sorv {

inline constexpr std::string_view kInstanceLockName = "VQ2Mutex";

class InstanceLock {
 public:
  // Takes the lock; nothing when another process holds it, or when no lock can be had here at all (no usable
  // runtime folder): then IsHeld answers false, and the program can run as a further instance.
  static std::optional<InstanceLock> Take(std::string_view name = kInstanceLockName);
  // Whether some process holds the lock, without taking it (the installer's test).
  static bool IsHeld(std::string_view name = kInstanceLockName);

  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace sorv
