// Services under the synthesizer: its settings store (per user, "Software\Vostrel"), error notices that never
// wait for the user, its own random numbers, the tuning table, and the program-file folder operations.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sorv::synth {

bool ReadSettingString(const char* name, std::string& text);
bool WriteSettingString(const char* name, const std::string& text);
bool ReadSettingDword(const char* name, std::uint32_t& number);
bool WriteSettingDword(const char* name, std::uint32_t number);
bool ReadSettingBlob(const char* name, std::vector<std::uint8_t>& bytes);
bool WriteSettingBlob(const char* name, const std::uint8_t* bytes, std::size_t length);

// Error boxes are posted, never waited for: a host thread must not block on the user. Until a window layer
// is installed the notices are kept (the last 32) and written to stderr.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Post(const std::string& caption, const std::string& text) = 0;
};
struct Notice {
  std::string caption, text;
};
class KeptNotices : public NoticeSink {
 public:
  void Post(const std::string& caption, const std::string& text) override;
  std::vector<Notice> Taken();

 private:
  std::mutex mutex_;
  std::vector<Notice> notices_;
};

// The generator the formulas assume: 15-bit results, one per plug-in object (the process's belongs to the
// host).
class SynthRandom {
 public:
  void Seed(std::uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fff);
  }
  // 0 to just below 1.
  float Unit() { return static_cast<float>(Next() * 32769.0 / 1073741824.0); }
  float Bipolar() { return static_cast<float>(Next() * 32769.0 / 536870912.0 - 1.0); }

 private:
  std::uint32_t state_ = 1;
};

class TuningTable {
 public:
  void Build();
  float Frequency(float note) const;
  const char* Name() const { return name_; }

 private:
  float frequency_[128] = {};
  const char* name_ = "";
};

// Folder and program-file operations. Paths are at most 319 characters.
inline constexpr std::size_t kPathRoom = 320;
inline constexpr std::size_t kListSlots = 2048;
inline constexpr std::size_t kNameRoom = 64;
std::string PathDirectory(const std::string& path);
std::string PathFileName(const std::string& path);
void JoinPath(std::string& folder, const std::string& name);
bool EndsWithNoCase(const char* suffix, const std::string& name);
// Names (no folder) in `folder` ending in one of the suffixes; read by path, the current directory is left
// alone. Names of more than 63 characters are skipped.
std::vector<std::string> ListFiles(const std::string& folder, const char* s1, const char* s2 = nullptr,
                                   const char* s3 = nullptr);
void SortNames(std::vector<std::string>& names);
bool FindNeighbourFile(int direction, const std::string& current, std::string& out, const char* s1,
                       const char* s2 = nullptr, const char* s3 = nullptr);
bool FirstFile(const std::string& folder, std::string& out);
// The process's current directory (at most 319 characters; "" when it cannot be read) and setting it.
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& path);
// The folder of the library holding this code.
std::string ModuleDirectory();

// A list of borrowed items with one cursor; removing an item never deletes it.
class PointerList {
 public:
  void Init() { Clear(); }
  void Append(void* item) { items_.push_back(item); }
  bool Contains(const void* item) const;
  bool Remove(const void* item);
  void Clear() {
    items_.clear();
    cursor_ = 0;
  }
  void* First();
  void* Next();

 private:
  std::vector<void*> items_;
  std::size_t cursor_ = 0;
};

}  // namespace sorv::synth
