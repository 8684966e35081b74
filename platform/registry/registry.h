#pragma once
// The settings store that stands in for the registry: two roots (the current user's and the machine's), keys
// named by paths of "\"-separated names, and typed values under them. Each root is one text file; every read
// takes the file as it is on disk and every write locks it, reads it again, changes it and replaces it whole,
// so that several programs (the tracker, the installer, the ReWire device) can share it.
//
// Key and value names compare without regard to ASCII case and keep the case they were created with. Values
// keep their order of creation; writing an existing value keeps its place.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace sorv::reg {

enum class Root : std::uint8_t { CurrentUser, LocalMachine };

// Value types, numbered as the stored settings record them.
enum ValueType : std::uint32_t {
  kNone = 0,
  kString = 1,  // text with its terminating zero
  kBinary = 3,
  kDWord = 4,  // 32 bits, little-endian
};

enum class Status {
  Ok,
  NotFound,       // no such key or value
  MoreData,       // the room offered is too small; nothing was taken, the size needed is reported
  NoMoreItems,    // enumeration past the last value
  InvalidHandle,  // the key is not open
  InvalidName,    // an empty or malformed key name
  KeyDeleted,     // the open key was deleted meanwhile
  IoError,        // the store file could not be written (the old file stays)
};

// An open key: the root and the path it names. Closing forgets it; a closed key fails every call.
class Key {
 public:
  Key() = default;
  bool IsOpen() const { return open_; }
  void Close() {
    open_ = false;
    path_.clear();
  }
  Root root() const { return root_; }
  const std::string& path() const { return path_; }

 private:
  friend class KeyAccess;
  Root root_ = Root::CurrentUser;
  std::string path_;
  bool open_ = false;
};

// Opens an existing key. An empty path opens the root itself (or the parent again).
Status OpenKey(Root root, std::string_view path, Key& out);
Status OpenKey(const Key& parent, std::string_view subpath, Key& out);
// Opens a key, creating it and the keys above it when missing; `created` tells which happened.
Status CreateKey(Root root, std::string_view path, Key& out, bool* created = nullptr);
Status CreateKey(const Key& parent, std::string_view subpath, Key& out, bool* created = nullptr);
// Deletes a key with everything below it. The root itself cannot be deleted.
Status DeleteKey(Root root, std::string_view path);
Status DeleteKey(const Key& parent, std::string_view subpath);

// Reads value `name` ("" is the unnamed default value). `room` is where the data go; when the value does not
// fit, MoreData is answered and nothing is copied. `size` receives the value's size either way; a room
// without a buffer ({}) asks for the size alone (then Ok). `type` and `size` may be null.
Status QueryValue(const Key& key, std::string_view name, ValueType* type, std::span<std::uint8_t> room,
                  std::uint32_t* size);
// Creates or replaces a value; a replaced value keeps its place in the order.
Status SetValue(const Key& key, std::string_view name, ValueType type, std::span<const std::uint8_t> data);
Status DeleteValue(const Key& key, std::string_view name);
// The value at `index` in order of creation. `name_room` counts the characters the caller can take with the
// terminating zero, as a name buffer would; a longer name or data larger than `room` give MoreData (and
// nothing). Past the last value: NoMoreItems.
Status EnumValue(const Key& key, std::uint32_t index, std::string* name, std::size_t name_room,
                 ValueType* type, std::span<std::uint8_t> room, std::uint32_t* size);

// Shorthands over SetValue and QueryValue.
Status SetString(const Key& key, std::string_view name, std::string_view text);  // written with its zero
Status SetDWord(const Key& key, std::string_view name, std::uint32_t value);
Status SetBinary(const Key& key, std::string_view name, std::span<const std::uint8_t> data);
// A 32-bit value; Ok only for a stored value of exactly 4 bytes.
Status QueryDWord(const Key& key, std::string_view name, std::uint32_t& value);
// A text value read through a room of `room` bytes (its zero included); Ok only when it fits. The text ends
// at its first zero.
Status QueryString(const Key& key, std::string_view name, std::size_t room, std::string& text);

// The folder of both store files: SORVINAXEL_REGISTRY_DIR when set, else $XDG_CONFIG_HOME/Sorvinaxel, else
// ~/.config/Sorvinaxel.
std::filesystem::path StoreFolder();
std::filesystem::path StoreFile(Root root);

}  // namespace sorv::reg
