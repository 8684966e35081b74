// The ReWire library: channels of message-keeping pipes in shared memory, their events, the device entries
// and the mixer's running state. See rewire_api.h.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/rewire/rewire_api.h"
#include "platform/system/folders.h"

namespace {

namespace fs = std::filesystem;

// Moves messages between a device process and a panel process through rings in a mapped file,
// while a local socket tells each end whether the other is still there and carries event
// descriptors. The device creates the file and listens; the panel connects, waits for a one-byte
// welcome, then maps the file and checks its layout. Sends and reads look up the handle, refresh
// the link, then lock one ring. No background thread exists, so a waiting panel is taken in when
// the device side makes a call that refreshes the link. table_lock guards this process's tables
// and is taken before a ring's lock.
constexpr std::uint32_t kMagic = 0x52575143;  // "CQWR"
constexpr std::string_view kDevicesKey = "Software\\Propellerhead Software\\ReWire";
// 16 MiB, the limit for both a pipe's largest message and its requested room. It keeps the ring
// size within 32 bits: four messages of this size with their size fields round up to 67108928
// bytes.
constexpr std::uint32_t kLargestMessage = 16u << 20;
// How long a connecting panel waits for the device to take it in, which happens inside one of the
// device's own calls.
constexpr int kWelcomeWaitMs = 3000;
constexpr char kWelcome = 'W';

// One ring, living in the shared file and used by both processes. It holds an offset instead of a
// pointer because each process maps the file at its own address. Positions and counts change only
// under Lock.
struct PipeHeader {
  pthread_mutex_t Lock;
  // Counted from the start of the mapped file, not from this header.
  std::uint64_t DataOffset;
  std::uint32_t Capacity;
  std::uint32_t MaxMessage;
  std::uint32_t ReadPos;
  std::uint32_t WritePos;
  // Needed beside the two positions, because ReadPos equal to WritePos can mean either an empty or
  // a full ring.
  std::uint32_t Used;  // bytes in the ring, each message with its 4-byte size in front
  std::uint32_t Messages;
};

struct SharedHeader {
  std::uint32_t Magic;
  std::uint32_t PipeCount;
  std::uint64_t TotalSize;
  // Then 2 x PipeCount pipe headers: pipe p's ring 2p runs device to panel, 2p + 1 back.
};

// The headers follow SharedHeader directly, so `ring` must be below 2 x PipeCount; nothing is
// checked here.
PipeHeader& PipeAt(SharedHeader* shared, std::uint32_t ring) {
  return reinterpret_cast<PipeHeader*>(reinterpret_cast<std::uint8_t*>(shared) + sizeof(SharedHeader))[ring];
}

// Space for the shared header and both rings' headers of each pipe, rounded up to a multiple of 64
// so that ring data starts on such a boundary: a sum of 160 becomes 192.
std::size_t HeaderBytes(std::uint32_t pipes) {
  return (sizeof(SharedHeader) + sizeof(PipeHeader) * 2 * pipes + 63) & ~std::size_t{63};
}

// Each end sends on its own ring of a pipe and reads the other end's.
std::uint32_t SendRing(std::uint16_t pipe, bool device) {
  return 2u * pipe + (device ? 0u : 1u);
}
std::uint32_t ReadRing(std::uint16_t pipe, bool device) {
  return 2u * pipe + (device ? 1u : 0u);
}

// One end of a channel in this process. It has no destructor: DropChannel releases the mapping and
// descriptors once the channel is in the table, and error paths before that must release them by
// hand.
struct Channel {
  bool Device = false;
  std::string Name;
  SharedHeader* Shared = nullptr;
  std::size_t MapSize = 0;
  int ListenFd = -1;  // device: the socket panels join through
  int PeerFd = -1;    // device: the joined panel; panel: its link to the device
  // Device: compared with the process id given when an event is shared, so it is cleared when the
  // panel leaves.
  pid_t PeerPid = 0;
  // The descriptors belong to the channel and are closed when it is dropped or when the same value
  // arrives again.
  std::map<std::uint32_t, int> PanelEvents;  // panel: events the device handed over, by their value
};

struct EventObject {
  int Fd = -1;
};

// Guards the tables and flags below, and also the channels themselves, since a call works on a
// Channel pointer until it returns.
std::mutex table_lock;
std::map<RWHandle, std::unique_ptr<Channel>> channels;
std::map<RWHandle, EventObject> events;
// Channels and events draw from this one counter.
RWHandle next_handle = 1;
bool panel_open = false;
bool device_open = false;
// An open descriptor here means that this process holds the mixer lock; -1 means it does not.
int mixer_lock_fd = -1;
// Load counts by device name; an entry is erased when its count reaches 0.
std::map<std::string, int> loaded_devices;

// Skips 0 on wrap-around because 0 means "no handle". The caller holds table_lock.
RWHandle NewHandle() {
  RWHandle h = next_handle++;
  if (next_handle == 0) next_handle = 1;
  return h;
}

// Accepts 1 to 32 letters, digits, '_' or '-'. Names become part of file names and registry keys,
// so leaving out '/', '.' and '\\' keeps a name from reaching another folder or key.
bool ValidName(const char* name) {
  if (name == nullptr) return false;
  const std::size_t n = std::strlen(name);
  if (n == 0 || n > 32) return false;
  return std::all_of(name, name + n, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Empty when there is no runtime folder; callers must test for that before using the path.
fs::path ChannelFile(const std::string& name, const char* suffix) {
  const fs::path folder = sorv::RuntimeFolder();
  if (folder.empty()) return {};
  return folder / ("ReWire-" + name + suffix);
}

// Resets the descriptor to -1, so closing twice does nothing the second time.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// ---- pipes ------------------------------------------------------------------------------------------------

class PipeLock {
 public:
  explicit PipeLock(PipeHeader& pipe) : pipe_(pipe) {
    if (::pthread_mutex_lock(&pipe_.Lock) == EOWNERDEAD) {
      // The other process died inside a send or read: start the pipe afresh.
      pipe_.ReadPos = pipe_.WritePos = pipe_.Used = pipe_.Messages = 0;
      ::pthread_mutex_consistent(&pipe_.Lock);
    }
  }
  ~PipeLock() { ::pthread_mutex_unlock(&pipe_.Lock); }
  PipeLock(const PipeLock&) = delete;
  PipeLock& operator=(const PipeLock&) = delete;

 private:
  PipeHeader& pipe_;
};

std::uint8_t* RingData(Channel& c, PipeHeader& pipe) {
  return reinterpret_cast<std::uint8_t*>(c.Shared) + pipe.DataOffset;
}

// Copies in up to two parts when the data runs past the end of the ring. With Capacity 64,
// WritePos 60 and 10 bytes, 4 go to 60..63, 6 go to the start, and WritePos becomes 6. The caller
// has checked the room and updates Used itself.
void RingWrite(std::uint8_t* ring, PipeHeader& pipe, const void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::uint32_t first = std::min(size, pipe.Capacity - pipe.WritePos);
  std::memcpy(ring + pipe.WritePos, bytes, first);
  std::memcpy(ring, bytes + first, size - first);
  pipe.WritePos = (pipe.WritePos + size) % pipe.Capacity;
}

// The mirror of RingWrite: it moves ReadPos only, and the caller adjusts Used and Messages.
void RingRead(const std::uint8_t* ring, PipeHeader& pipe, void* data, std::uint32_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  const std::uint32_t first = std::min(size, pipe.Capacity - pipe.ReadPos);
  std::memcpy(bytes, ring + pipe.ReadPos, first);
  std::memcpy(bytes + first, ring, size - first);
  pipe.ReadPos = (pipe.ReadPos + size) % pipe.Capacity;
}

// Reads the waiting message's size without moving ReadPos, so a read that finds its buffer too
// small leaves the message in place. It goes byte by byte because the 4 bytes may themselves wrap
// around the end of the ring.
std::uint32_t PeekSize(const std::uint8_t* ring, const PipeHeader& pipe) {
  std::uint8_t bytes[4];
  for (std::uint32_t i = 0; i < 4; ++i) bytes[i] = ring[(pipe.ReadPos + i) % pipe.Capacity];
  std::uint32_t size;
  std::memcpy(&size, bytes, 4);
  return size;
}

// Empties the rings of both directions, locking them one at a time.
void ClearPipes(Channel& c) {
  for (std::uint32_t i = 0; i < 2 * c.Shared->PipeCount; ++i) {
    PipeHeader& pipe = PipeAt(c.Shared, i);
    PipeLock lock(pipe);
    pipe.ReadPos = pipe.WritePos = pipe.Used = pipe.Messages = 0;
  }
}

// ---- the link between the two ends
// --------------------------------------------------------------------------

bool PeerOf(int fd, ucred& cred) {
  socklen_t len = sizeof(cred);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
}

// Asks without waiting. POLLRDHUP has to be requested, while the other three conditions are
// reported unasked.
bool PeerGone(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  if (::poll(&p, 1, 0) < 0) return true;
  return (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// Device: takes a waiting panel when none is joined, and notices when the joined one has left.
void DeviceLink(Channel& c) {
  if (c.PeerFd >= 0 && PeerGone(c.PeerFd)) {
    CloseFd(c.PeerFd);
    c.PeerPid = 0;
    ClearPipes(c);  // what the old panel left unread is not for the next one
  }
  // Keeps accepting until the queue is empty, even with a panel joined, so that surplus panels see
  // their link closed at once instead of waiting for the time-out. The listening socket does not
  // block, which ends the loop.
  while (true) {
    int fd = ::accept4(c.ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred cred{};
    if (c.PeerFd >= 0 || !PeerOf(fd, cred) || cred.uid != ::getuid()) {
      ::close(fd);  // a second panel, or someone else's process
      continue;
    }
    // This fails when the caller has already gone, as the probe in RWDComCreateImp does after
    // connecting. MSG_NOSIGNAL turns that into an error result instead of a signal that would end
    // the host.
    if (::send(fd, &kWelcome, 1, MSG_NOSIGNAL) != 1) {
      ::close(fd);
      continue;
    }
    c.PeerFd = fd;
    c.PeerPid = cred.pid;
  }
}

// Panel: takes the events the device handed over; false once the device has left.
bool PanelLink(Channel& c) {
  if (c.PeerFd < 0) return false;
  while (true) {
    std::uint32_t value = 0;
    iovec io{&value, sizeof(value)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    // The panel's socket is a blocking one, so MSG_DONTWAIT is what lets the loop end when nothing
    // is waiting.
    const ssize_t n = ::recvmsg(c.PeerFd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n == 0) return false;
    // Usually just an empty queue; PeerGone below decides whether the link itself is down.
    if (n < 0) break;
    int fd = -1;
    for (cmsghdr* h = CMSG_FIRSTHDR(&msg); h != nullptr; h = CMSG_NXTHDR(&msg, h)) {
      if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_RIGHTS)
        std::memcpy(&fd, CMSG_DATA(h), sizeof(int));
    }
    // A received descriptor is open in this process from the moment it arrives, so one that is not
    // stored has to be closed.
    if (fd >= 0 && n == static_cast<ssize_t>(sizeof(value)) && value != 0) {
      auto [it, added] = c.PanelEvents.emplace(value, fd);
      // The device shared the same event again: keep the new descriptor and close the old one.
      if (!added) {
        ::close(it->second);
        it->second = fd;
      }
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  return !PeerGone(c.PeerFd);
}

// Refreshes the link as well as reporting it: the device side may drop or accept a panel and clear
// the rings, and the panel side collects events.
bool Linked(Channel& c) {
  if (c.Device) {
    DeviceLink(c);
    return c.PeerFd >= 0;
  }
  return PanelLink(c);
}

// A handle of the other side is treated as unknown, so panel calls cannot act on a device channel
// in the same process, nor the reverse. The result stays valid while table_lock is held.
Channel* Find(RWHandle h, bool device) {
  auto it = channels.find(h);
  if (it == channels.end() || it->second->Device != device) return nullptr;
  return it->second.get();
}

// Puts the whole message in the ring or nothing at all, and does not wait for room.
RWResult Send(RWHandle h, bool device, std::uint16_t pipe_index, std::uint32_t size, const void* data) {
  std::lock_guard guard(table_lock);
  Channel* c = Find(h, device);
  if (c == nullptr || (data == nullptr && size > 0)) return kRWBadArgument;
  if (pipe_index >= c->Shared->PipeCount) return kRWBadArgument;
  // Must come before the ring is locked, because a departed panel makes this call lock and clear
  // the rings.
  if (!Linked(*c)) return kRWNotConnected;
  PipeHeader& pipe = PipeAt(c->Shared, SendRing(pipe_index, device));
  // Checked before `size + 4` is computed, which keeps that sum from overflowing for huge sizes.
  if (size > pipe.MaxMessage) return kRWTooLarge;
  PipeLock lock(pipe);
  // The 4-byte size field takes room too: with 100 bytes free, a message of 96 fits and one of 97
  // does not.
  if (pipe.Capacity - pipe.Used < size + 4) return kRWWouldBlock;
  std::uint8_t* ring = RingData(*c, pipe);
  RingWrite(ring, pipe, &size, 4);
  RingWrite(ring, pipe, data, size);
  pipe.Used += size + 4;
  ++pipe.Messages;
  return kRWOk;
}

// Takes one whole message. On entry `size` is the room in `data`; on return it is the message's
// size, or 0 when none waits.
RWResult Read(RWHandle h, bool device, std::uint16_t pipe_index, std::uint32_t* size, void* data) {
  std::lock_guard guard(table_lock);
  Channel* c = Find(h, device);
  if (c == nullptr || size == nullptr) return kRWBadArgument;
  if (pipe_index >= c->Shared->PipeCount) return kRWBadArgument;
  // Kept for later instead of failing at once: a panel can still read what the device sent before
  // leaving, since its mapping outlives the device. On the device side, the refresh has already
  // cleared a departed panel's messages.
  const bool linked = Linked(*c);
  PipeHeader& pipe = PipeAt(c->Shared, ReadRing(pipe_index, device));
  PipeLock lock(pipe);
  if (pipe.Messages == 0) {
    *size = 0;
    return linked ? kRWWouldBlock : kRWNotConnected;
  }
  std::uint8_t* ring = RingData(*c, pipe);
  const std::uint32_t waiting = PeekSize(ring, pipe);
  // The message stays in the ring and its size is reported, so the caller can enlarge its buffer
  // and read again. Passing a null `data` with a waiting message is thus a way to ask for its
  // size.
  if (waiting > *size || (data == nullptr && waiting > 0)) {
    *size = waiting;
    return kRWRoomTooSmall;
  }
  // Steps over the size field that PeekSize looked at.
  pipe.ReadPos = (pipe.ReadPos + 4) % pipe.Capacity;
  RingRead(ring, pipe, data, waiting);
  pipe.Used -= waiting + 4;
  --pipe.Messages;
  *size = waiting;
  return kRWOk;
}

// Counts message bytes without the size fields, over all waiting messages: two of 10 and 20 bytes
// give Used 38, less 8, so 30. The count stops at 65535. An empty message adds 0, so a count of 0
// does not prove that nothing waits.
RWResult BytesAvailable(RWHandle h, bool device, std::uint16_t pipe_index, std::uint16_t* count) {
  std::lock_guard guard(table_lock);
  Channel* c = Find(h, device);
  if (c == nullptr || count == nullptr) return kRWBadArgument;
  if (pipe_index >= c->Shared->PipeCount) return kRWBadArgument;
  const bool linked = Linked(*c);
  PipeHeader& pipe = PipeAt(c->Shared, ReadRing(pipe_index, device));
  PipeLock lock(pipe);
  *count = static_cast<std::uint16_t>(std::min<std::uint32_t>(pipe.Used - 4 * pipe.Messages, 0xFFFF));
  if (!linked && pipe.Messages == 0) return kRWNotConnected;
  return kRWOk;
}

// Looks at the sending ring without refreshing the link, so it answers even when nobody is joined
// and does not take a waiting panel in.
RWResult Fits(RWHandle h, bool device, std::uint16_t pipe_index, std::uint32_t size, std::uint8_t* fits) {
  std::lock_guard guard(table_lock);
  Channel* c = Find(h, device);
  if (c == nullptr || fits == nullptr || pipe_index >= c->Shared->PipeCount) return kRWBadArgument;
  PipeHeader& pipe = PipeAt(c->Shared, SendRing(pipe_index, device));
  PipeLock lock(pipe);
  *fits = size <= pipe.MaxMessage && pipe.Capacity - pipe.Used >= size + 4;
  return kRWOk;
}

// Releases what the channel owns and removes its table entry; the caller holds table_lock and must
// not use the iterator afterwards. Only the device end deletes the files, so a panel that leaves
// does not stop others from joining.
void DropChannel(std::map<RWHandle, std::unique_ptr<Channel>>::iterator it) {
  Channel& c = *it->second;
  if (c.Shared != nullptr) ::munmap(c.Shared, c.MapSize);
  CloseFd(c.PeerFd);
  CloseFd(c.ListenFd);
  for (auto& [value, fd] : c.PanelEvents) ::close(fd);
  if (c.Device) {
    std::error_code ignored;
    fs::remove(ChannelFile(c.Name, ".sock"), ignored);
    fs::remove(ChannelFile(c.Name, ".shm"), ignored);
  }
  channels.erase(it);
}

// The device entry's "Device Path", when the entry and its file exist.
bool DevicePath(const char* device_name, std::string& path) {
  if (!ValidName(device_name)) return false;
  sorv::reg::Key key;
  if (sorv::reg::OpenKey(sorv::reg::Root::LocalMachine, std::string(kDevicesKey) + "\\" + device_name, key) !=
      sorv::reg::Status::Ok)
    return false;
  if (sorv::reg::QueryString(key, "Device Path", 4096, path) != sorv::reg::Status::Ok || path.empty())
    return false;
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The file is only something to lock; its presence does not mean that a mixer is running.
int OpenMixerLockFile() {
  const fs::path folder = sorv::RuntimeFolder();
  if (folder.empty()) return -1;
  return ::open((folder / "ReWire-mixer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Tries for a shared lock, which is refused while a mixer holds the exclusive one. Shared probes
// do not get in each other's way, and closing the descriptor gives the lock back. A lock file that
// cannot be opened counts as no mixer.
bool MixerRunning() {
  if (mixer_lock_fd >= 0) return true;
  const int fd = OpenMixerLockFile();
  if (fd < 0) return false;
  const bool running = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return running;
}

// The open, close-check and close calls of one side (panel or device).
RWResult OpenSide(std::int32_t code_version, bool& open) {
  if (code_version != kRWCodeVersion) return kRWBadVersion;
  std::lock_guard guard(table_lock);
  open = true;
  return kRWOk;
}

// A side may close when it has no channels left; loaded devices and events are not considered.
RWResult SideCloseOK(std::uint8_t* ok, bool device) {
  if (ok == nullptr) return kRWBadArgument;
  std::lock_guard guard(table_lock);
  *ok = std::none_of(channels.begin(), channels.end(),
                     [device](const auto& c) { return c.second->Device == device; });
  return kRWOk;
}

void DropSide(bool device) {
  for (auto it = channels.begin(); it != channels.end();) {
    // Taken first, because DropChannel erases `it` and makes it unusable.
    auto next = std::next(it);
    if (it->second->Device == device) DropChannel(it);
    it = next;
  }
}

RWResult CheckLink(RWHandle h, bool device) {
  std::lock_guard guard(table_lock);
  Channel* c = Find(h, device);
  if (c == nullptr) return kRWBadArgument;
  return Linked(*c) ? kRWConnected : kRWNotConnected;
}

RWResult DropOne(RWHandle h, bool device) {
  std::lock_guard guard(table_lock);
  auto it = channels.find(h);
  if (it == channels.end() || it->second->Device != device) return kRWBadArgument;
  DropChannel(it);
  return kRWOk;
}

// The channel's socket address in the runtime folder; false when there is no safe folder or it is too long.
bool SocketAddress(const std::string& name, sockaddr_un& address) {
  const fs::path file = ChannelFile(name, ".sock");
  address = {};
  address.sun_family = AF_UNIX;
  if (file.empty() || file.native().size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, file.c_str(), file.native().size());
  return true;
}

}  // namespace

extern "C" {

// ---- panel side -------------------------------------------------------------------------------------------

RWResult RWPOpenImp(std::int32_t code_version) {
  return OpenSide(code_version, panel_open);
}

RWResult RWPIsCloseOKImp(std::uint8_t* ok) {
  return SideCloseOK(ok, false);
}

// Drops any panel channels still connected and forgets all load counts. Events live on, as they
// belong to neither side.
RWResult RWPCloseImp() {
  std::lock_guard guard(table_lock);
  DropSide(false);
  loaded_devices.clear();
  panel_open = false;
  return kRWOk;
}

// Checks the device entry and the mixer, then counts the load; the device file itself is not
// opened here.
RWResult RWPLoadDeviceImp(const char* device_name) {
  std::lock_guard guard(table_lock);
  if (!panel_open) return kRWNotOpen;
  std::string path;
  if (!DevicePath(device_name, path)) return kRWNoDevice;
  if (!MixerRunning()) return kRWNoMixer;
  ++loaded_devices[device_name];
  return kRWOk;
}

RWResult RWPUnloadDeviceImp(const char* device_name) {
  std::lock_guard guard(table_lock);
  if (device_name == nullptr) return kRWBadArgument;
  auto it = loaded_devices.find(device_name);
  if (it == loaded_devices.end()) return kRWNoDevice;
  if (--it->second == 0) loaded_devices.erase(it);
  return kRWOk;
}

// Joins a channel in three steps: link, welcome, mapping. table_lock is taken only at the end, so
// other calls in this process can go on during the wait for the welcome.
RWResult RWPComConnectImp(const char* channel_name, RWHandle* handle) {
  if (!ValidName(channel_name) || handle == nullptr) return kRWBadArgument;
  *handle = 0;
  const fs::path shm_file = ChannelFile(channel_name, ".shm");
  sockaddr_un address{};
  if (!SocketAddress(channel_name, address)) return kRWFailed;

  auto c = std::make_unique<Channel>();
  c->Name = channel_name;
  c->PeerFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (c->PeerFd < 0) return kRWFailed;
  if (::connect(c->PeerFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    CloseFd(c->PeerFd);
    return errno == EACCES || errno == EPERM ? kRWRefused : kRWNotConnected;
  }
  ucred cred{};
  if (!PeerOf(c->PeerFd, cred) || cred.uid != ::getuid()) {
    CloseFd(c->PeerFd);
    return kRWRefused;
  }
  // The device takes us in when the host next calls it; a device that already has a panel closes the link.
  pollfd p{c->PeerFd, POLLIN, 0};
  char welcome = 0;
  // A device that closes the link wakes the poll, and recv then gives 0. That case and the
  // time-out both answer kRWChannelBusy.
  if (::poll(&p, 1, kWelcomeWaitMs) <= 0 || ::recv(c->PeerFd, &welcome, 1, MSG_DONTWAIT) != 1 ||
      welcome != kWelcome) {
    CloseFd(c->PeerFd);
    return kRWChannelBusy;
  }
  c->PeerPid = cred.pid;

  // Opened after the welcome, when the device on the link has finished the file. It must belong to
  // this user, be closed to group and others, and be large enough for one pipe's headers before
  // they are read.
  const int fd = ::open(shm_file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
      static_cast<std::size_t>(st.st_size) < HeaderBytes(1)) {
    if (fd >= 0) ::close(fd);
    CloseFd(c->PeerFd);
    return kRWRefused;
  }
  void* map =
      ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) {
    CloseFd(c->PeerFd);
    return kRWFailed;
  }
  c->Shared = static_cast<SharedHeader*>(map);
  c->MapSize = static_cast<std::size_t>(st.st_size);
  // The layout is checked before anything is read through it.
  bool sound = c->Shared->Magic == kMagic && c->Shared->PipeCount > 0 &&
               c->Shared->PipeCount <= kRWMaxPipes && c->Shared->TotalSize == c->MapSize &&
               HeaderBytes(c->Shared->PipeCount) <= c->MapSize;
  // The pipe count was checked against the file size first, so these headers lie within the
  // mapping. Each ring must start after all headers and end inside the file.
  for (std::uint32_t i = 0; sound && i < 2 * c->Shared->PipeCount; ++i) {
    const PipeHeader& pipe = PipeAt(c->Shared, i);
    sound = pipe.Capacity > 4 && pipe.DataOffset >= HeaderBytes(c->Shared->PipeCount) &&
            pipe.DataOffset + pipe.Capacity <= c->MapSize;
  }
  std::lock_guard guard(table_lock);
  const RWHandle h = NewHandle();
  auto [it, added] = channels.emplace(h, std::move(c));
  // With the channel in the table, DropChannel can release the mapping and the link together.
  if (!sound) {
    DropChannel(it);
    return kRWRefused;
  }
  *handle = h;
  return kRWOk;
}

RWResult RWPComCheckConnectionImp(RWHandle h) {
  return CheckLink(h, false);
}

RWResult RWPComDisconnectImp(RWHandle h) {
  return DropOne(h, false);
}

RWResult RWPComDoesMessageFitImp(RWHandle h, std::uint16_t pipe, std::uint32_t size, std::uint8_t* fits) {
  return Fits(h, false, pipe, size, fits);
}
RWResult RWPComSendImp(RWHandle h, std::uint16_t pipe, std::uint32_t size, const void* data) {
  return Send(h, false, pipe, size, data);
}
RWResult RWPComReadImp(RWHandle h, std::uint16_t pipe, std::uint32_t* size, void* data) {
  return Read(h, false, pipe, size, data);
}
RWResult RWPComBytesAvailableImp(RWHandle h, std::uint16_t pipe, std::uint16_t* count) {
  return BytesAvailable(h, false, pipe, count);
}

// Needs an absolute path but does not look for the file; that happens when the entry is used.
RWResult RWPRegisterDeviceImp(const char* device_name, const char* device_path) {
  if (!ValidName(device_name) || device_path == nullptr || device_path[0] != '/') return kRWBadArgument;
  sorv::reg::Key key;
  if (sorv::reg::CreateKey(sorv::reg::Root::LocalMachine, std::string(kDevicesKey) + "\\" + device_name,
                           key) != sorv::reg::Status::Ok ||
      sorv::reg::SetString(key, "Device Path", device_path) != sorv::reg::Status::Ok)
    return kRWFailed;
  return kRWOk;
}

RWResult RWPUnregisterDeviceImp(const char* device_name) {
  if (!ValidName(device_name)) return kRWBadArgument;
  const auto status =
      sorv::reg::DeleteKey(sorv::reg::Root::LocalMachine, std::string(kDevicesKey) + "\\" + device_name);
  return status == sorv::reg::Status::Ok ? kRWOk : kRWNoDevice;
}

// The descriptor refers to the same kernel counter as the device's event, so writing here wakes a
// wait in the device's process.
RWResult RWPComSetEventImp(RWHandle h, std::uint32_t event_value) {
  std::lock_guard guard(table_lock);
  Channel* c = Find(h, false);
  if (c == nullptr) return kRWBadArgument;
  // Collects events still queued on the socket, so one handed over just before its value arrived
  // in a message is already known. The result is ignored: an event received earlier can be set
  // even after the device has left.
  PanelLink(*c);
  auto it = c->PanelEvents.find(event_value);
  if (it == c->PanelEvents.end()) return kRWBadArgument;
  const std::uint64_t one = 1;
  return ::write(it->second, &one, sizeof(one)) == sizeof(one) ? kRWOk : kRWFailed;
}

RWResult RWIsReWireMixerAppRunningImp(std::uint8_t* running) {
  if (running == nullptr) return kRWBadArgument;
  std::lock_guard guard(table_lock);
  *running = MixerRunning();
  return kRWOk;
}

// ---- device side ------------------------------------------------------------------------------------------

RWResult RWDOpenImp(std::int32_t code_version) {
  return OpenSide(code_version, device_open);
}

RWResult RWDIsCloseOKImp(std::uint8_t* ok) {
  return SideCloseOK(ok, true);
}

RWResult RWDCloseImp() {
  std::lock_guard guard(table_lock);
  DropSide(true);
  device_open = false;
  return kRWOk;
}

// Sizes and lays out the file, then opens the channel to panels as the last step. The channel
// enters the table only on success, so each failure on the way undoes its own work.
RWResult RWDComCreateImp(const char* channel_name, std::uint32_t pipe_count, const RWPipeDescription* pipes,
                         RWHandle* handle) {
  if (!ValidName(channel_name) || handle == nullptr || pipes == nullptr || pipe_count == 0 ||
      pipe_count > kRWMaxPipes)
    return kRWBadArgument;
  *handle = 0;
  std::uint64_t total = HeaderBytes(pipe_count);
  for (std::uint32_t i = 0; i < pipe_count; ++i) {
    const RWPipeDescription& d = pipes[i];
    if (d.EntrySize != sizeof(RWPipeDescription) || d.MaxMessage == 0 || d.MaxMessage > kLargestMessage ||
        d.MinimumRoom > kLargestMessage)
      return kRWBadArgument;
    // Two rings per pipe, each rounded up to 64 bytes. A MaxMessage of 100 with no minimum room
    // gives 4 x 104 = 416, rounded to 448, so the pipe adds 896. This must match the Capacity
    // computed below, or the last rings would run past the file.
    total +=
        2 * ((std::max<std::uint64_t>(d.MinimumRoom, 4ull * (d.MaxMessage + 4)) + 63) & ~std::uint64_t{63});
  }
  std::lock_guard guard(table_lock);
  if (!device_open) return kRWNotOpen;
  const fs::path socket_file = ChannelFile(channel_name, ".sock");
  const fs::path shm_file = ChannelFile(channel_name, ".shm");
  sockaddr_un address{};
  if (!SocketAddress(channel_name, address)) return kRWFailed;

  auto c = std::make_unique<Channel>();
  c->Device = true;
  c->Name = channel_name;
  c->ListenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (c->ListenFd < 0) return kRWFailed;
  // A socket file that still answers belongs to a running device; one that does not is left over.
  {
    // Connecting is the test, because a socket file survives the process that made it. Left-over
    // files must go before the steps below: bind fails on an existing path, and O_EXCL on an
    // existing .shm file.
    const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const bool live =
        probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (probe >= 0) ::close(probe);
    if (live) {
      CloseFd(c->ListenFd);
      return kRWChannelBusy;
    }
    ::unlink(socket_file.c_str());
    ::unlink(shm_file.c_str());
  }
  const int fd = ::open(shm_file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Growing a new file fills it with zeros, so ring positions and counts start at 0 without being
  // set.
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(total)) != 0) {
    if (fd >= 0) ::close(fd);
    CloseFd(c->ListenFd);
    return kRWFailed;
  }
  void* map = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) {
    ::unlink(shm_file.c_str());
    CloseFd(c->ListenFd);
    return kRWFailed;
  }
  c->Shared = static_cast<SharedHeader*>(map);
  c->MapSize = total;
  c->Shared->PipeCount = pipe_count;
  c->Shared->TotalSize = total;
  std::uint64_t offset = HeaderBytes(pipe_count);
  pthread_mutexattr_t attr;
  ::pthread_mutexattr_init(&attr);
  ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  for (std::uint32_t i = 0; i < 2 * pipe_count; ++i) {
    PipeHeader& pipe = PipeAt(c->Shared, i);
    // Rings 2p and 2p + 1 share the description of pipe p, so both directions have the same
    // limits.
    const RWPipeDescription& d = pipes[i / 2];
    ::pthread_mutex_init(&pipe.Lock, &attr);
    pipe.DataOffset = offset;
    pipe.Capacity = static_cast<std::uint32_t>(
        (std::max<std::uint64_t>(d.MinimumRoom, 4ull * (d.MaxMessage + 4)) + 63) & ~std::uint64_t{63});
    pipe.MaxMessage = d.MaxMessage;
    offset += pipe.Capacity;
  }
  ::pthread_mutexattr_destroy(&attr);
  // No panel can map the file before the socket below listens, so the layout is complete by then.
  c->Shared->Magic = kMagic;

  // From listen on, panels can connect and queue; they are welcomed by the device's next call that
  // refreshes the link.
  if (::bind(c->ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(socket_file.c_str(), 0600) != 0 || ::listen(c->ListenFd, 4) != 0) {
    ::munmap(map, total);
    ::unlink(shm_file.c_str());
    ::unlink(socket_file.c_str());
    CloseFd(c->ListenFd);
    return kRWFailed;
  }
  const RWHandle h = NewHandle();
  channels.emplace(h, std::move(c));
  *handle = h;
  return kRWOk;
}

RWResult RWDComCheckConnectionImp(RWHandle h) {
  return CheckLink(h, true);
}

RWResult RWDComDestroyImp(RWHandle h) {
  return DropOne(h, true);
}

RWResult RWDComDoesMessageFitImp(RWHandle h, std::uint16_t pipe, std::uint32_t size, std::uint8_t* fits) {
  return Fits(h, true, pipe, size, fits);
}
RWResult RWDComSendImp(RWHandle h, std::uint16_t pipe, std::uint32_t size, const void* data) {
  return Send(h, true, pipe, size, data);
}
RWResult RWDComReadImp(RWHandle h, std::uint16_t pipe, std::uint32_t* size, void* data) {
  return Read(h, true, pipe, size, data);
}
RWResult RWDComBytesAvailableImp(RWHandle h, std::uint16_t pipe, std::uint16_t* count) {
  return BytesAvailable(h, true, pipe, count);
}

// Sends the descriptor over the socket with the device's own handle as its value. The device then
// passes that value on in a message, and the panel uses it to name the event.
RWResult RWDComShareEventImp(RWHandle h, RWHandle event, std::uint32_t process_id,
                             std::uint32_t* event_value) {
  if (event_value == nullptr) return kRWBadArgument;
  *event_value = 0;
  std::lock_guard guard(table_lock);
  Channel* c = Find(h, true);
  auto e = events.find(event);
  if (c == nullptr || e == events.end()) return kRWBadArgument;
  // Comes before the process check, since it may replace a departed panel and with it PeerPid.
  if (!Linked(*c)) return kRWNotConnected;
  // Only the process at the other end of the link gets it.
  if (process_id == 0 || static_cast<pid_t>(process_id) != c->PeerPid) return kRWRefused;
  std::uint32_t value = event;
  iovec io{&value, sizeof(value)};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  cmsghdr* header = CMSG_FIRSTHDR(&msg);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  // The kernel gives the receiver its own descriptor for the same event, so either process can
  // close its copy without affecting the other's.
  std::memcpy(CMSG_DATA(header), &e->second.Fd, sizeof(int));
  if (::sendmsg(c->PeerFd, &msg, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(value))) return kRWFailed;
  *event_value = value;
  return kRWOk;
}

RWResult RWEventCreateImp(RWHandle* event) {
  if (event == nullptr) return kRWBadArgument;
  // Starts unset. It must not block, because resetting reads until nothing is left and waiting
  // tries a read before it polls.
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return kRWFailed;
  std::lock_guard guard(table_lock);
  *event = NewHandle();
  events[*event].Fd = fd;
  return kRWOk;
}

namespace {
// Copies the descriptor out under the lock, so that a long wait does not hold up other calls.
// Gives -1 for an unknown handle.
int EventFd(RWHandle event) {
  std::lock_guard guard(table_lock);
  auto it = events.find(event);
  return it == events.end() ? -1 : it->second.Fd;
}
}  // namespace

// Setting adds 1 to the event's counter; several sets before a wait therefore let just one wait
// through.
RWResult RWEventSetImp(RWHandle event) {
  const int fd = EventFd(event);
  const std::uint64_t one = 1;
  if (fd < 0) return kRWBadArgument;
  return ::write(fd, &one, sizeof(one)) == sizeof(one) ? kRWOk : kRWFailed;
}

// Reads until the counter is empty; an event that was not set is also a success.
RWResult RWEventResetImp(RWHandle event) {
  const int fd = EventFd(event);
  if (fd < 0) return kRWBadArgument;
  std::uint64_t count;
  while (::read(fd, &count, sizeof(count)) == sizeof(count)) {
  }
  return kRWOk;
}

// Tries the read before looking at the clock, so a time-out of 0 simply tests the event, and a set
// arriving near the deadline still gets a last chance.
RWResult RWEventWaitImp(RWHandle event, std::uint32_t timeout_ms) {
  const int fd = EventFd(event);
  if (fd < 0) return kRWBadArgument;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    std::uint64_t count;
    // Reading takes every set at once: the event is reset by the wait that it let through.
    if (::read(fd, &count, sizeof(count)) == sizeof(count)) return kRWOk;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return kRWWouldBlock;
    // Rounded up, so that the wait is never shorter than asked.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    // Polls for at most one second at a time, which keeps the value within an int for long
    // time-outs. Whatever ends the poll, the loop reads again and decides from that.
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
  }
}

// Closes this process's descriptor only; a copy already handed to a panel stays open there.
RWResult RWEventCloseImp(RWHandle event) {
  std::lock_guard guard(table_lock);
  auto it = events.find(event);
  if (it == events.end()) return kRWBadArgument;
  ::close(it->second.Fd);
  events.erase(it);
  return kRWOk;
}

// ---- mixer side -------------------------------------------------------------------------------------------

RWResult RWMOpenImp() {
  std::lock_guard guard(table_lock);
  if (mixer_lock_fd >= 0) return kRWOk;
  const int fd = OpenMixerLockFile();
  if (fd < 0) return kRWFailed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return kRWChannelBusy;  // another mixer of this user runs
  }
  mixer_lock_fd = fd;
  return kRWOk;
}

// Closing the descriptor releases the lock. Without an earlier open this does nothing and still
// succeeds.
RWResult RWMCloseImp() {
  std::lock_guard guard(table_lock);
  CloseFd(mixer_lock_fd);
  return kRWOk;
}

// Needs no table_lock because it reads only the registry and the file system. The terminating zero
// counts, so a path of 10 characters needs room for 11; on failure `path` is left untouched.
RWResult RWMDevicePathImp(const char* device_name, char* path, std::uint32_t room) {
  if (path == nullptr || room == 0) return kRWBadArgument;
  std::string found;
  if (!DevicePath(device_name, found)) return kRWNoDevice;
  if (found.size() + 1 > room) return kRWRoomTooSmall;
  std::memcpy(path, found.c_str(), found.size() + 1);
  return kRWOk;
}

}  // extern "C"
