/*
 * Keeps typed settings in one text file per root and gives out keys that hold just a root and a
 * path. A reading call parses the file afresh through ReadStore and looks the path up again,
 * without taking the lock. A changing call hands a function to UpdateStore, which locks, reads,
 * applies it to the parsed image and replaces the file. No parsed image outlives a call, so a key
 * deleted by another program shows up as KeyDeleted at the next use.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/registry/store_text.h"

namespace fs = std::filesystem;

namespace sorv::reg {

class KeyAccess {
 public:
  static void Open(Key& key, Root root, std::string path) {
    key.root_ = root;
    key.path_ = std::move(path);
    key.open_ = true;
  }
};

namespace {

// Missing is kept apart from Failed because UpdateStore may start a new file after the first but
// must stop at the second.
enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const fs::path& file, std::string& text) {
  text.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

// The root as it stands on disk; a missing or unreadable file reads as an empty root.
StoreImage ReadStore(Root root) {
  StoreImage image;
  std::string text;
  ReadWholeFile(StoreFile(root), text);
  ParseStoreText(text, image);
  return image;
}

// One write may take fewer bytes than offered, so the part taken is cut off and the rest is
// offered again: of 10000 bytes with 4096 taken, 5904 remain. A result of 0 counts as failure,
// which keeps the loop from spinning without progress.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes a temporary file beside the target and renames it over the target, so that a reader sees either the
// old or the new file and a failed write leaves the old one. No sync per write: the settings are written a
// value at a time (dozens at shutdown), and a sync each would make that take seconds; the rename keeps every
// reader and writer consistent, and the file systems in use put a renamed-over file's data on disk first.
bool ReplaceFile(const fs::path& file, std::string_view text) {
  // A rename works only within one file system, hence the same folder. For user.reg the pattern is
  // .user.reg.XXXXXX, and mkostemp writes the real name into temp, which the rename and unlink
  // below then use.
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text);
  // close stands on the left of && so that it runs even after a failed write; its own error also
  // prevents the rename.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// Keeps a copy of a file that did not parse whole, before the first write shortens it to what was read.
void CopyAside(const fs::path& file) {
  // The first free name is taken, from .damaged through .damaged.1 up to .damaged.999, so an
  // earlier copy is not overwritten. When all are in use, no copy is made.
  for (int n = 0; n < 1000; ++n) {
    fs::path copy = file;
    copy += n == 0 ? std::string(".damaged") : ".damaged." + std::to_string(n);
    std::error_code ec;
    if (fs::exists(copy, ec)) continue;
    if (fs::copy_file(file, copy, fs::copy_options::none, ec)) {
      fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    return;
  }
}

// Holds an exclusive lock for as long as the object lives. The lock sits on a separate .lock file
// because ReplaceFile puts a new file in the store's place, and a lock on the old one would not
// hold back a program that opens the new one. Each object opens the file itself, so a second lock
// on the same root waits even within one process.
class StoreLock {
 public:
  explicit StoreLock(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd_ < 0) return;
    int r;
    do r = ::flock(fd_, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool MakeFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  // create_directories also answers false when the folder already exists, so the second check
  // accepts one that another program made in between.
  if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)) return false;
  fs::permissions(folder, fs::perms::owner_all, ec);
  return true;
}

// Runs `change` on the root as it is now, under the root's lock, and writes the result when it says it
// changed something. A failing write answers IoError and leaves the file as it was.
template <typename Change>
Status UpdateStore(Root root, Change&& change) {
  const fs::path file = StoreFile(root);
  // The folder must exist before the lock, whose file lies in it. The lock must come before the
  // read, or two writers could start from the same text and the later one would undo the earlier
  // one's change. The change function must not update the same root again, as it would wait for
  // the lock held here.
  if (!MakeFolder(file.parent_path())) return Status::IoError;
  StoreLock lock(file);
  if (!lock.held()) return Status::IoError;
  std::string text;
  const ReadResult read = ReadWholeFile(file, text);
  if (read == ReadResult::Failed) return Status::IoError;  // never overwrite what could not be read
  StoreImage image;
  if (!ParseStoreText(text, image)) CopyAside(file);
  bool changed = false;
  const Status status = change(image, changed);
  if (status != Status::Ok || !changed) return status;
  return ReplaceFile(file, WriteStoreText(image)) ? Status::Ok : Status::IoError;
}

std::string JoinPath(std::string_view parent, std::string_view sub) {
  if (parent.empty()) return std::string(sub);
  if (sub.empty()) return std::string(parent);
  std::string path(parent);
  path += '\\';
  path += sub;
  return path;
}

StoredValue* FindValue(StoredKey& key, std::string_view name) {
  for (auto& value : key.values) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

// Copies a value into a room the way every read does. A room without a buffer asks for the size alone.
Status TakeValue(const StoredValue& value, ValueType* type, std::span<std::uint8_t> room,
                 std::uint32_t* size) {
  // Type and size are set before the room is checked, so a caller that gets MoreData knows what to
  // offer: a 12-byte value and a room of 8 give size 12 and no copied bytes.
  if (type) *type = static_cast<ValueType>(value.type);
  if (size) *size = static_cast<std::uint32_t>(value.data.size());
  if (room.data() == nullptr) return Status::Ok;
  if (value.data.size() > room.size()) return Status::MoreData;
  std::copy(value.data.begin(), value.data.end(), room.begin());
  return Status::Ok;
}

Status OpenPath(Root root, std::string path, Key& out) {
  out.Close();
  if (!ValidKeyPath(path)) return Status::InvalidName;
  StoreImage image = ReadStore(root);
  StoredKey* key = FindKey(image, path);
  if (!key) return Status::NotFound;
  // The key takes the path as stored, not as asked for: opening software where Software exists
  // gives the path Software.
  KeyAccess::Open(out, root, key->path);
  return Status::Ok;
}

Status CreatePath(Root root, std::string path, Key& out, bool* created) {
  out.Close();
  if (created) *created = false;
  if (!ValidKeyPath(path)) return Status::InvalidName;
  {
    StoreImage image = ReadStore(root);
    if (StoredKey* key = FindKey(image, path)) {
      KeyAccess::Open(out, root, key->path);
      return Status::Ok;
    }
  }
  std::string stored;
  const Status status = UpdateStore(root, [&](StoreImage& image, bool& changed) {
    // The lookup is repeated under the lock, since another program may have added the key after
    // the read above. It must precede FindOrAddKey, after which the key is always found.
    changed = FindKey(image, path) == nullptr;
    stored = FindOrAddKey(image, path).path;
    return Status::Ok;
  });
  if (status != Status::Ok) return status;
  if (created) *created = true;
  KeyAccess::Open(out, root, stored);
  return Status::Ok;
}

Status DeletePath(Root root, std::string path) {
  if (path.empty() || !ValidKeyPath(path)) return Status::InvalidName;
  return UpdateStore(root, [&](StoreImage& image, bool& changed) {
    const std::size_t before = image.keys.size();
    std::erase_if(image.keys, [&](const StoredKey& key) {
      // The character after the prefix must be a backslash, so that deleting A\B takes A\B\C along
      // but leaves A\BC.
      return SameName(key.path, path) || (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
                                          SameName(std::string_view(key.path).substr(0, path.size()), path));
    });
    changed = image.keys.size() != before;
    return changed ? Status::Ok : Status::NotFound;
  });
}

}  // namespace

fs::path StoreFolder() {
  if (const char* dir = std::getenv("SORVINAXEL_REGISTRY_DIR"); dir && *dir) return fs::path(dir);
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    return fs::path(config) / "Sorvinaxel";
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without HOME the folder comes from the user database, or from / when that has no entry for
    // the user.
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : "/";
  }
  return fs::path(home) / ".config" / "Sorvinaxel";
}

fs::path StoreFile(Root root) {
  return StoreFolder() / (root == Root::CurrentUser ? "user.reg" : "machine.reg");
}

Status OpenKey(Root root, std::string_view path, Key& out) {
  return OpenPath(root, std::string(path), out);
}

Status OpenKey(const Key& parent, std::string_view subpath, Key& out) {
  if (!parent.IsOpen()) {
    out.Close();
    return Status::InvalidHandle;
  }
  // JoinPath builds its own string before OpenPath closes out, so parent and out may be the same
  // key.
  return OpenPath(parent.root(), JoinPath(parent.path(), subpath), out);
}

Status CreateKey(Root root, std::string_view path, Key& out, bool* created) {
  return CreatePath(root, std::string(path), out, created);
}

Status CreateKey(const Key& parent, std::string_view subpath, Key& out, bool* created) {
  if (!parent.IsOpen()) {
    out.Close();
    return Status::InvalidHandle;
  }
  if (subpath.empty()) return Status::InvalidName;
  return CreatePath(parent.root(), JoinPath(parent.path(), subpath), out, created);
}

Status DeleteKey(Root root, std::string_view path) {
  return DeletePath(root, std::string(path));
}

Status DeleteKey(const Key& parent, std::string_view subpath) {
  if (!parent.IsOpen()) return Status::InvalidHandle;
  // An empty subpath would join to the parent's own path and delete the parent with all below it.
  if (subpath.empty()) return Status::InvalidName;
  return DeletePath(parent.root(), JoinPath(parent.path(), subpath));
}

Status QueryValue(const Key& key, std::string_view name, ValueType* type, std::span<std::uint8_t> room,
                  std::uint32_t* size) {
  if (!key.IsOpen()) return Status::InvalidHandle;
  StoreImage image = ReadStore(key.root());
  StoredKey* stored = FindKey(image, key.path());
  if (!stored) return Status::KeyDeleted;
  const StoredValue* value = FindValue(*stored, name);
  if (!value) return Status::NotFound;
  return TakeValue(*value, type, room, size);
}

Status SetValue(const Key& key, std::string_view name, ValueType type, std::span<const std::uint8_t> data) {
  if (!key.IsOpen()) return Status::InvalidHandle;
  return UpdateStore(key.root(), [&](StoreImage& image, bool& changed) {
    StoredKey* stored = FindKey(image, key.path());
    if (!stored) return Status::KeyDeleted;
    StoredValue* value = FindValue(*stored, name);
    if (!value) value = &stored->values.emplace_back(StoredValue{std::string(name), 0, {}});
    // This must come before the assignments below, which make both sides equal. Setting the same
    // type and bytes again thus leaves the file alone.
    changed = value->type != type || !std::ranges::equal(value->data, data);
    value->type = type;
    value->data.assign(data.begin(), data.end());
    return Status::Ok;
  });
}

Status DeleteValue(const Key& key, std::string_view name) {
  if (!key.IsOpen()) return Status::InvalidHandle;
  return UpdateStore(key.root(), [&](StoreImage& image, bool& changed) {
    StoredKey* stored = FindKey(image, key.path());
    if (!stored) return Status::KeyDeleted;
    changed = std::erase_if(stored->values, [&](const StoredValue& v) { return SameName(v.name, name); }) > 0;
    return changed ? Status::Ok : Status::NotFound;
  });
}

Status EnumValue(const Key& key, std::uint32_t index, std::string* name, std::size_t name_room,
                 ValueType* type, std::span<std::uint8_t> room, std::uint32_t* size) {
  if (!key.IsOpen()) return Status::InvalidHandle;
  StoreImage image = ReadStore(key.root());
  StoredKey* stored = FindKey(image, key.path());
  if (!stored) return Status::KeyDeleted;
  // The index counts in the file as it is at this call: after deleting value 0, the former value 1
  // answers to index 0.
  if (index >= stored->values.size()) return Status::NoMoreItems;
  const StoredValue& value = stored->values[index];
  // Both checks come before any output is set, so unlike QueryValue this call leaves type and size
  // untouched on MoreData. The extra 1 is the terminating zero: the name Volume needs a name_room
  // of 7.
  if (value.name.size() + 1 > name_room) return Status::MoreData;
  if (room.data() != nullptr && value.data.size() > room.size()) return Status::MoreData;
  if (name) *name = value.name;
  return TakeValue(value, type, room, size);
}

Status SetString(const Key& key, std::string_view name, std::string_view text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return SetValue(key, name, kString, data);
}

Status SetDWord(const Key& key, std::string_view name, std::uint32_t value) {
  const std::uint8_t data[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16),
                                static_cast<std::uint8_t>(value >> 24)};
  return SetValue(key, name, kDWord, data);
}

Status SetBinary(const Key& key, std::string_view name, std::span<const std::uint8_t> data) {
  return SetValue(key, name, kBinary, data);
}

Status QueryDWord(const Key& key, std::string_view name, std::uint32_t& value) {
  std::uint8_t data[4];
  std::uint32_t size = 0;
  const Status status = QueryValue(key, name, nullptr, data, &size);
  if (status != Status::Ok) return status;
  // A longer value has already failed with MoreData, so this catches the shorter ones. The stored
  // type is not looked at: four binary bytes are read as a number too.
  if (size != 4) return Status::NotFound;
  value = data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24);
  return Status::Ok;
}

Status QueryString(const Key& key, std::string_view name, std::size_t room, std::string& text) {
  // At least one byte is allocated so that the pointer is not null when room is 0; a null one
  // would turn the call into a question for the size and answer Ok.
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(room, 1));
  std::uint32_t size = 0;
  const Status status = QueryValue(key, name, nullptr, std::span(buffer).first(room), &size);
  if (status != Status::Ok) return status;
  const auto end = std::find(buffer.begin(), buffer.begin() + size, 0);
  text.assign(buffer.begin(), end);
  return Status::Ok;
}

}  // namespace sorv::reg
