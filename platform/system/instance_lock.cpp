/*
 * Holds a lock as an open file descriptor with an exclusive flock on it, so owning the object is
 * owning the lock and closing the descriptor gives it up. The file itself stays behind, and its
 * presence alone does not mean the lock is held; Take and IsHeld both judge by trying a
 * non-blocking lock.
 */
#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system/folders.h"

namespace sorv {

namespace {

std::string LockFile(std::string_view name) {
  const auto folder = RuntimeFolder();
  if (folder.empty()) return {};
  return (folder / std::string(name)).string();
}

int TryLock(int fd, int how) {
  int r;
  do r = ::flock(fd, how | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

std::optional<InstanceLock> InstanceLock::Take(std::string_view name) {
  const std::string file = LockFile(name);
  if (file.empty()) return std::nullopt;
  // O_CLOEXEC keeps the descriptor out of programs started later, which could otherwise hold the
  // lock on after this process ends.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  if (TryLock(fd, LOCK_EX) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return InstanceLock(fd);
}

bool InstanceLock::IsHeld(std::string_view name) {
  const std::string file = LockFile(name);
  if (file.empty()) return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // never taken since the folder was made
  // A shared lock clashes with the exclusive one even inside the holding process, because flock
  // ties a lock to each separate open.
  const bool held = TryLock(fd, LOCK_SH) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also drops the shared lock when we got it
  return held;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sorv
