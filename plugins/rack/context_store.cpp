/*
 * Keeps rack states as records in one file that several processes may share, and keeps the file's
 * path and the start flag in the registry. A record is an 8-byte head, holding its own offset and
 * the state's length, followed by the state. Callers keep a 32-bit handle, the record's offset
 * plus one, so that 0 can mean no record. ContextStore_Open or ContextStore_OpenPath must have
 * opened the file first, otherwise saving and loading return at once.
 */
#include "plugins/rack/context_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "plugins/rack/file_io.h"
#include "plugins/rack/rack_engine.h"

namespace {

constexpr const char* kKey = "Tesmond_Audio\\QELM\\DXRack";
constexpr const char* kDefaultName = "pandor4condx.ctx";
// Upper limit for a length read from the file, so a damaged head can't ask for gigabytes of
// memory.
constexpr std::uint32_t kLargestRecord = 0xFFFFE;

int gFile = -1;
std::uint64_t gSize = 0;  // the end of the last record this process wrote (or the size found at opening)
char gPath[2048];
// 1 when the selector should be shown; opening a path through ContextStore_OpenPath clears it.
int gPending = 0;

// Waits for a flock on the descriptor and gives it back at the end of the scope, which covers
// every early return. Copying is forbidden because a copy would unlock a second time.
class FileLock {
 public:
  FileLock(int fd, int how) : fd_(fd) { locked_ = flock(fd_, how) == 0; }
  ~FileLock() {
    if (locked_) flock(fd_, LOCK_UN);
  }
  bool locked() const { return locked_; }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
  bool locked_;
};

std::uint64_t RealSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Without O_TRUNC, so the records of an existing file survive.
int OpenFile(const char* path) { return open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644); }

void SetPath(const std::string& path) {
  std::strncpy(gPath, path.c_str(), sizeof gPath - 1);
  // strncpy adds no terminator when it has to cut the text, so the last byte is set by hand.
  gPath[sizeof gPath - 1] = 0;
}

// "pandor4condx.ctx" beside the plug-in, or in the per-user folder when the plug-in's folder keeps nothing.
std::string DefaultPath(const char* folder) { return ContextStore_DefaultPath(folder, kDefaultName); }

// Lowest byte first whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t GetU32(const unsigned char* p) {
  // The top byte is widened to unsigned before the shift, since 0x80 or more would not fit a
  // signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string ContextStore_DefaultPath(const char* folder, const char* name) {
  std::string dir = folder ? folder : "";
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string beside = dir + name;
  // The plug-in's folder is used if the file there can be read and written, or if it doesn't exist
  // yet and the folder allows creating it. An existing read-only file therefore leads to the
  // per-user folder.
  if (!dir.empty() && (access(beside.c_str(), R_OK | W_OK) == 0 || (access(beside.c_str(), F_OK) != 0 &&
                                                                    access(dir.c_str(), W_OK | X_OK) == 0)))
    return beside;
  const std::filesystem::path user = sorv::MakeUserFolder();
  return user.empty() ? beside : (user / name).string();
}

void ContextStore_Open(const char* pluginFolder) {
  // A second call while a file is open changes nothing.
  if (gFile >= 0) return;
  gPending = 0;
  gSize = 0;
  std::uint32_t popup = 0;
  std::string stored;
  bool haveStored = false;
  sorv::reg::Key key;
  if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, kKey, key) == sorv::reg::Status::Ok) {
    std::uint8_t flag[4];
    std::uint32_t size = 0;
    sorv::reg::ValueType type{};
    // A missing value or one of another size leaves popup at 0.
    if (sorv::reg::QueryValue(key, "QZR_StartPopupContext", &type, flag, &size) == sorv::reg::Status::Ok &&
        size == 4)
      popup = GetU32(flag);
    // An empty stored path counts as none, and the default file is used.
    haveStored = sorv::reg::QueryString(key, "QZR_Ctx", sizeof gPath, stored) == sorv::reg::Status::Ok &&
                 !stored.empty();
  }
  // The flag doesn't hold back the opening below; the file is in use until the user picks another.
  if (popup == 1) gPending = 1;
  if (haveStored) {
    SetPath(stored);
    const int fd = OpenFile(gPath);
    if (fd < 0) {
      // The stored file is gone or cannot be written: nothing is kept until the user chooses a file.
      gPending = 1;
      return;
    }
    gFile = fd;
  } else {
    SetPath(DefaultPath(pluginFolder));
    gFile = OpenFile(gPath);
  }
  if (gFile >= 0) gSize = RealSize(gFile);
}

void ContextStore_Close() {
  // gPath is left alone, so ContextStore_Path still names the last file after closing.
  if (gFile >= 0) close(gFile);
  gFile = -1;
  gSize = 0;
}

void ContextStore_ReadSettings(std::string* path, std::uint32_t* popup) {
  // Cleared first, so every failure below gives an empty path and 0.
  path->clear();
  *popup = 0;
  sorv::reg::Key key;
  if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, kKey, key) != sorv::reg::Status::Ok) return;
  std::uint8_t flag[4];
  std::uint32_t size = 0;
  sorv::reg::ValueType type{};
  if (sorv::reg::QueryValue(key, "QZR_StartPopupContext", &type, flag, &size) == sorv::reg::Status::Ok && size == 4)
    *popup = GetU32(flag);
  std::string stored;
  if (sorv::reg::QueryString(key, "QZR_Ctx", sizeof gPath, stored) == sorv::reg::Status::Ok) *path = stored;
}

void ContextStore_WriteSettings(const char* path, std::uint32_t popup) {
  sorv::reg::Key key;
  if (sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, kKey, key) != sorv::reg::Status::Ok) return;
  sorv::reg::SetString(key, "QZR_Ctx", path);
  std::uint8_t flag[4];
  PutU32(flag, popup);
  sorv::reg::SetBinary(key, "QZR_StartPopupContext", flag);
}

void ContextStore_OpenPath(const char* path) {
  ContextStore_Close();
  gPending = 0;
  // A null path becomes an empty one, which open refuses, and the store stays closed.
  SetPath(path ? path : "");
  gFile = OpenFile(gPath);
  if (gFile >= 0) gSize = RealSize(gFile);
}

int ContextStore_IsOpen() { return gFile >= 0; }
const char* ContextStore_Path() { return gPath; }
int ContextStore_SelectorPending() { return gPending; }

void ContextStore_Save(RackEngine* engine, std::uint32_t* handle) {
  // An empty rack writes nothing and leaves the handle as it was.
  if (gFile < 0 || !handle || RackEngine_IsEmpty(engine) == 1) return;
  const int n = RackEngine_StateSize(engine);
  if (n <= 0) return;
  std::vector<unsigned char> record;
  try {
    // The state goes in behind 8 free bytes; the head is filled in later, once the lock is held
    // and the offset is known.
    record.resize(8 + static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return;
  }
  RackEngine_SaveState(engine, record.data() + 8);
  FileLock lock(gFile, LOCK_EX);
  if (!lock.locked()) return;
  const std::uint32_t h = *handle;
  if (h != 0) {
    unsigned char head[8];
    // Overwrites in place only if the head names its own offset and the length is unchanged. For
    // handle 1 the head is at 0 and the state at 8. Otherwise a new record is appended and the old
    // bytes stay in the file.
    if (RackReadAt(gFile, head, 8, h - 1ull) && GetU32(head) == h - 1 && GetU32(head + 4) == static_cast<std::uint32_t>(n) &&
        RackWriteAt(gFile, record.data() + 8, static_cast<std::size_t>(n), h + 7ull))
      return;
  }
  // Read under the exclusive lock, so no other process using this lock can append at the same
  // offset.
  const std::uint64_t end = RealSize(gFile);
  if (end + 8 + static_cast<std::uint64_t>(n) > 0xFFFFFFFFull) return;  // offsets are 32-bit
  PutU32(record.data(), static_cast<std::uint32_t>(end));
  PutU32(record.data() + 4, static_cast<std::uint32_t>(n));
  if (RackWriteAt(gFile, record.data(), record.size(), end)) {
    // In an empty file a state of 100 bytes fills 0 to 107: gSize becomes 108 and the handle 1.
    // The next record would get handle 109.
    gSize = end + record.size();
    *handle = static_cast<std::uint32_t>(end + 1);
  } else {
    // Cuts off a half-written record, so the file ends where it did before.
    [[maybe_unused]] const int cut = ftruncate(gFile, static_cast<off_t>(end));
    *handle = 0;
  }
}

void ContextStore_Load(RackEngine* engine, std::uint32_t* handle) {
  if (gFile < 0 || !handle) return;
  const std::uint32_t h = *handle;
  if (h == 0) {
    // No record means an empty rack, so whatever the engine held is cleared.
    RackEngine_Clear(engine);
    return;
  }
  // Shared, so several loads can run together while a save has to wait.
  FileLock lock(gFile, LOCK_SH);
  // Other processes append to the same file, so its real size counts, not only what this one wrote.
  const std::uint64_t size = RealSize(gFile) > gSize ? RealSize(gFile) : gSize;
  // The whole head must lie inside the file: handle 109 needs bytes 108 to 115, a size of at least
  // 116. If not, engine and handle stay as they are.
  if (size < h + 7ull) return;
  unsigned char head[8];
  // A handle from another file rarely points at a head with the matching offset; a mismatch drops
  // the handle and leaves the engine untouched.
  if (!RackReadAt(gFile, head, 8, h - 1ull) || GetU32(head) + 1ull != h) {
    *handle = 0;
    return;
  }
  const std::uint32_t n = GetU32(head + 4);
  if (n == 0 || n > kLargestRecord) return;
  std::vector<unsigned char> state;
  try {
    state.resize(n);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The state is read completely before the engine sees it, so a record cut short can't leave the
  // rack half loaded.
  if (!RackReadAt(gFile, state.data(), n, h + 7ull)) {
    *handle = 0;
    return;
  }
  RackEngine_LoadState(engine, state.data(), static_cast<int>(n));
}
