#pragma once
// The text form of one store root. A file looks like this:
//
//   ; Sorvinaxel settings store
//
//   [Software\Pelkwist\Sorvinaxel]
//   @=hex:00,ff
//   "Name"="text with \"quotes\", \\ and \x01"
//   "LastFiles"=dword:00000008
//   "Block"=hex:01,02,...,0f,10,(a backslash)
//     11,12
//
// A backslash ends a line of hex bytes that goes on in the next. Every key has its own section, in order of
// creation. Texts are written as quoted strings when they hold exactly one zero at their end, other data as
// hex bytes (hex(n): for types other than binary). Inside quotes a backslash escapes a quote or a backslash;
// bytes below 0x20, 0x7f and bytes that are not part of valid UTF-8 are written as \xNN, valid UTF-8 stays as
// it is. Key paths are written as they are (their names hold no backslash and no control characters).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::reg {

struct StoredValue {
  std::string name;  // "" for the default value
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  bool operator==(const StoredValue&) const = default;
};

struct StoredKey {
  std::string path;  // "" for the root
  std::vector<StoredValue> values;
};

// One root: the root key first, then every other key in order of creation.
struct StoreImage {
  std::vector<StoredKey> keys;
};

// Fills `image` with everything up to the first line that does not parse; answers false when there was such
// a line (the file is damaged).
bool ParseStoreText(std::string_view text, StoreImage& image);
std::string WriteStoreText(const StoreImage& image);

// ASCII case-insensitive comparison of names.
bool SameName(std::string_view a, std::string_view b);
// A key path: "" (the root) or names of at least one character, without control characters, between
// backslashes.
bool ValidKeyPath(std::string_view path);
// The key of that (valid) path, added with the keys above it when missing; valid until the image changes.
StoredKey& FindOrAddKey(StoreImage& image, std::string_view path);
// The key of that path, or nullptr.
StoredKey* FindKey(StoreImage& image, std::string_view path);

}  // namespace sorv::reg
