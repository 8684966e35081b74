/*
 * Carries a command line from one process to another of the same user over a Unix socket in the
 * runtime folder. The sender connects, checks the peer, writes the line, closes its writing side
 * and waits for a one-byte receipt. The listener reads up to that end, answers, and hands the line
 * to OnLine. A separate table keeps lines under numbers, so that a line can travel as an integer
 * and be fetched once.
 */
#include "tracker/app/instance_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/system/folders.h"
#include "platform/system/instance_lock.h"

namespace sorv {

namespace {

constexpr int kPeerWaitMs = 2000;

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
  const std::string text = path.string();
  // The length must stay below the array's size, since the copy below includes the terminating
  // zero.
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  return cred.uid == ::geteuid();
}

bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  // An interrupted poll starts again with the full wait. The limit holds for one wait, not for the
  // whole exchange.
  do r = ::poll(&p, 1, kPeerWaitMs);
  while (r < 0 && errno == EINTR);
  // A hang-up counts as ready, so that the following recv can report the end of the data.
  return r > 0 && (p.revents & (events | POLLHUP)) != 0;
}

std::mutex lines_mutex;
std::map<std::uintptr_t, std::string> waiting_lines;
std::uintptr_t next_line_id = 0;

}  // namespace

std::filesystem::path InstanceSocketPath() {
  // Without a runtime folder the path is empty. MakeAddress rejects that, and the sender then
  // reports NoInstance.
  const auto folder = RuntimeFolder();
  if (folder.empty()) return {};
  return folder / (std::string(kInstanceLockName) + ".socket");
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  return line;
}

ForwardResult SendForwardedLine(std::string_view line) {
  if (line.empty()) return ForwardResult::NothingToSend;
  if (line.size() > kForwardedLineMax) return ForwardResult::TooLong;
  sockaddr_un address;
  if (!MakeAddress(InstanceSocketPath(), address)) return ForwardResult::NoInstance;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ForwardResult::NoInstance;
  // The result rises with progress: NoInstance until connected, Refused from then on, and Sent
  // only after the receipt.
  ForwardResult result = ForwardResult::NoInstance;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    result = ForwardResult::Refused;
    if (PeerIsUs(fd)) {
      std::size_t sent = 0;
      // send may take only part of the line, so the loop goes on from the byte reached.
      // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
      // process.
      while (sent < line.size()) {
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
      // The shutdown above gives the listener its end of line. Without it the listener would run
      // into its 2000 ms wait and refuse.
      char receipt = 0;
      if (sent == line.size() && WaitFor(fd, POLLIN) && ::recv(fd, &receipt, 1, 0) == 1 && receipt == 1)
        result = ForwardResult::Sent;
    }
  }
  ::close(fd);
  return result;
}

ForwardedLineListener::~ForwardedLineListener() {
  Close();
}

bool ForwardedLineListener::Listen(const std::filesystem::path& path) {
  Close();
  sockaddr_un address;
  if (!MakeAddress(path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  ::unlink(path.c_str());
  // The old socket file is removed first because bind fails on an existing path. The mask leaves
  // the new file to its owner alone and is restored at once, as it applies to the whole process.
  const mode_t old_mask = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(old_mask);
  if (!bound || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  // Stored only after listen succeeded, so a failure leaves the object closed.
  fd_ = fd;
  path_ = path;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptOne(); });
  return true;
}

void ForwardedLineListener::Close() {
  if (fd_ < 0) return;
  // The notifier goes before the descriptor, so it never watches a closed or reused number.
  delete notifier_;
  notifier_ = nullptr;
  ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

void ForwardedLineListener::AcceptOne() {
  if (fd_ < 0) return;
  const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return;
  std::string line;
  bool ok = PeerIsUs(peer);
  while (ok) {
    char buffer[1024];
    if (!WaitFor(peer, POLLIN)) {
      ok = false;
      break;
    }
    const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
    if (n == 0) break;  // the peer's end of the line
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      ok = false;
      break;
    }
    line.append(buffer, static_cast<std::size_t>(n));
    // Checked after every read, so the text exceeds the limit by at most one buffer. A line of
    // exactly kForwardedLineMax bytes passes, as it does in the sender.
    if (line.size() > kForwardedLineMax) ok = false;
  }
  if (ok) {
    const char receipt = 1;
    ::send(peer, &receipt, 1, MSG_NOSIGNAL);
  } else {
    ++Refused;
  }
  ::close(peer);
  // Called after the receipt is sent and the peer closed, so the sender does not wait while the
  // line is handled. An empty line is acknowledged but not delivered.
  if (ok && !line.empty() && OnLine) OnLine(line);
}

std::uintptr_t AddForwardedLine(std::string line) {
  const std::lock_guard lock(lines_mutex);
  // Zero is skipped when the counter wraps, so it is never a valid id.
  if (++next_line_id == 0) ++next_line_id;
  waiting_lines[next_line_id] = std::move(line);
  return next_line_id;
}

bool TakeForwardedLine(std::uintptr_t id, std::string& line) {
  const std::lock_guard lock(lines_mutex);
  const auto it = waiting_lines.find(id);
  if (it == waiting_lines.end()) return false;
  // Moved out and erased, so a second call with the same id returns false and leaves its argument
  // unchanged.
  line = std::move(it->second);
  waiting_lines.erase(it);
  return true;
}

}  // namespace sorv
