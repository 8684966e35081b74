/*
 * Stores per-user settings through the registry wrapper, keeps error notices, turns notes into
 * frequencies and finds program files by path. A blob becomes hex text and passes through the
 * string functions, so it shares their key and length limit. The file searches list a folder, sort
 * the names without regard to case and pick one entry, which they return joined to its folder.
 * Failures come back as false, an empty string or an empty list.
 */
#include "plugins/synth/synth_support.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/registry/registry.h"

namespace sorv::synth {

namespace {

constexpr const char* kSettingsKey = "Software\\Vostrel";
constexpr std::size_t kStringRoom = 319;

bool OpenForRead(reg::Key& key) {
  return reg::OpenKey(reg::Root::CurrentUser, kSettingsKey, key) == reg::Status::Ok;
}
bool OpenForWrite(reg::Key& key) {
  return reg::CreateKey(reg::Root::CurrentUser, kSettingsKey, key) == reg::Status::Ok;
}

}  // namespace

// The value is read into a local first, so on failure the caller's text keeps what it held, such
// as a default put there beforehand.
bool ReadSettingString(const char* name, std::string& text) {
  reg::Key key;
  std::string read;
  if (!OpenForRead(key) || reg::QueryString(key, name, kStringRoom, read) != reg::Status::Ok) return false;
  text = read;
  return true;
}

bool WriteSettingString(const char* name, const std::string& text) {
  reg::Key key;
  return OpenForWrite(key) && reg::SetString(key, name, text) == reg::Status::Ok;
}

// The result only tells whether the key could be opened. A missing value still returns true with
// number at 0, so a caller cannot tell it from a stored 0.
bool ReadSettingDword(const char* name, std::uint32_t& number) {
  number = 0;
  reg::Key key;
  if (!OpenForRead(key)) return false;
  if (reg::QueryDWord(key, name, number) != reg::Status::Ok) number = 0;
  return true;
}

bool WriteSettingDword(const char* name, std::uint32_t number) {
  reg::Key key;
  return OpenForWrite(key) && reg::SetDWord(key, name, number) == reg::Status::Ok;
}

// Two characters make one byte, high digit first: "1F" gives 1 * 16 + 15 = 31. Only 0-9 and A-F
// count as digits, other characters read as 0, and an odd last character is dropped.
bool ReadSettingBlob(const char* name, std::vector<std::uint8_t>& bytes) {
  std::string text;
  if (!ReadSettingString(name, text)) return false;
  auto digit = [](char c) -> int {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
  };
  bytes.assign(text.size() / 2, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
  return true;
}

// Writes upper-case digits because ReadSettingBlob accepts no others; 0xA5 is stored as "A5".
bool WriteSettingBlob(const char* name, const std::uint8_t* bytes, std::size_t length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return WriteSettingString(name, text);
}

void KeptNotices::Post(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "Brenwick: %s: %s\n", caption.c_str(), text.c_str());
  std::lock_guard lock(mutex_);
  // Dropping the oldest entry before adding keeps the list at 32 or fewer.
  if (notices_.size() >= 32) notices_.erase(notices_.begin());
  notices_.push_back({caption, text});
}

// Copying out and emptying happen under one lock, so a notice posted meanwhile lands either in
// this batch or in the next, not in both.
std::vector<Notice> KeptNotices::Taken() {
  std::lock_guard lock(mutex_);
  return std::exchange(notices_, {});
}

void TuningTable::Build() {
  // Each step multiplies by the twelfth root of two; note 69 gives 8.1758 * 2^5.75, about 440 Hz.
  for (int i = 0; i < 128; ++i)
    frequency_[i] = static_cast<float>(8.175798915643707 * std::exp2(i * 0.083333333333333));
  name_ = "Equal 12";
}

float TuningTable::Frequency(float note) const {
  int k = static_cast<int>(std::trunc(note));
  // The upper limit is 126, not 127, because the line below also reads entry k + 1. Note 69.5
  // lands halfway between 440 and 466.2, about 453.1; a note past either end continues the
  // straight line of the last pair.
  k = std::clamp(k, 0, 126);
  return frequency_[k] + (frequency_[k + 1] - frequency_[k]) * (note - static_cast<float>(k));
}

std::string PathDirectory(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(0, cut);
}

std::string PathFileName(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An empty folder stays empty instead of turning into a path from the root.
void JoinPath(std::string& folder, const std::string& name) {
  if (!folder.empty() && !name.empty()) folder += "/" + name;
}

bool EndsWithNoCase(const char* suffix, const std::string& name) {
  // A null suffix matches nothing, which lets ListFiles be called with fewer than three.
  if (!suffix) return false;
  const std::size_t n = std::strlen(suffix);
  return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

// A folder that cannot be opened gives the same empty list as one without matches. The order is
// whatever readdir delivers, so callers sort.
std::vector<std::string> ListFiles(const std::string& folder, const char* s1, const char* s2,
                                   const char* s3) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (names.size() < kListSlots) {
    const dirent* entry = readdir(dir);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.size() >= kNameRoom) continue;
    if (EndsWithNoCase(s1, name) || EndsWithNoCase(s2, name) || EndsWithNoCase(s3, name))
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

void SortNames(std::vector<std::string>& names) {
  // Uses the same comparison as FindNeighbourFile, whose walk relies on this order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
}

// A direction other than 0 looks for the next file, 0 for the previous one. With a.fxp, b.fxp and
// c.fxp and b.fxp current, 1 gives c.fxp and 0 gives a.fxp; there is no wrap at the ends. The
// strings out and current must be different objects, since out is cleared first.
bool FindNeighbourFile(int direction, const std::string& current, std::string& out, const char* s1,
                       const char* s2, const char* s3) {
  out.clear();
  if (current.empty() || (!s1 && !s2 && !s3)) return false;
  const std::string folder = PathDirectory(current);
  auto names = ListFiles(folder, s1, s2, s3);
  SortNames(names);
  const std::string name = PathFileName(current);
  const std::string* answer = nullptr;
  const std::string* smaller = nullptr;
  for (const auto& candidate : names) {
    const int order = strcasecmp(candidate.c_str(), name.c_str());
    if (direction) {
      if (order > 0) {
        answer = &candidate;
        break;
      }
    } else if (order < 0) {
      smaller = &candidate;
    } else {
      answer = smaller;
      break;
    }
  }
  if (!answer) return false;
  out = folder + "/" + *answer;
  return true;
}

bool FirstFile(const std::string& folder, std::string& out) {
  out.clear();
  auto names = ListFiles(folder, "fxp");
  if (names.empty()) return false;
  SortNames(names);
  out = folder + "/" + names.front();
  return true;
}

std::string CurrentDirectory() {
  char buffer[kPathRoom];
  // getcwd fails when the path and its terminator do not fit the buffer, and the result is then
  // empty.
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The current directory belongs to the whole process, so the host sees this change too.
bool SetCurrentDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

bool PointerList::Contains(const void* item) const {
  return std::find(items_.begin(), items_.end(), item) != items_.end();
}

bool PointerList::Remove(const void* item) {
  const auto at = std::find(items_.begin(), items_.end(), item);
  if (at == items_.end()) return false;
  const auto index = static_cast<std::size_t>(at - items_.begin());
  items_.erase(at);
  // Keeps the cursor on the same item when an earlier one goes: at index 2, removing index 0 moves
  // it to 1.
  if (cursor_ > index) --cursor_;
  return true;
}

void* PointerList::First() {
  cursor_ = 0;
  return items_.empty() ? nullptr : items_[0];
}

void* PointerList::Next() {
  if (cursor_ + 1 >= items_.size()) {
    // Parks the cursor past the end, so further calls keep returning null until First starts over.
    cursor_ = items_.size();
    return nullptr;
  }
  return items_[++cursor_];
}

std::string ModuleDirectory() {
  Dl_info info{};
  // Looks up the address of this very function, which yields the library's file rather than the
  // host's executable.
  if (!dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) || !info.dli_fname || !*info.dli_fname)
    return {};
  std::string file = info.dli_fname;
  if (file.size() >= kPathRoom) return {};
  return PathDirectory(file);
}

}  // namespace sorv::synth
