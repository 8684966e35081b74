// The synthesizer's parameters: one integer-valued record per knob, grouped in tables of rows (one row per
// channel) that the voice instances of a module share, and the byte buffer the records travel in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sorv::synth {

// The engine is written for several channels; this build has one.
inline constexpr int kChannels = 1;
inline int ClampChannel(int channel) {
  return channel < 0 ? 0 : channel >= kChannels ? kChannels - 1 : channel;
}

// A four-character tag as the records store it, most significant byte first.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

enum ParamKind : std::int32_t {
  kUndefined = 0,
  kRange = 1,
  kChoice = 2,
  kChannel = 3,
  kNote = 4,
  kLevel = 5,
  kSwitch = 6,
  kText = 7,
};

enum ParamFlags : std::uint16_t { kInfiniteAtMax = 2, kNoteNames = 4, kFileNameOnly = 8 };

// The snapshot GetInfo hands out: kind, minimum, maximum, default, choice text, decimals or width, curve.
struct ParamInfo {
  std::int32_t kind = 0, minimum = 0, maximum = 0, defaultValue = 0;
  const char* choices = nullptr;
  std::int32_t decimals = 0;
  float curve = 0.0f;
};

class SynthParam {
 public:
  void InitRange(const char* name, const char* unit, float curve, int minimum, int maximum, int decimals,
                 int defaultValue, int displayCut = 0);
  void InitChoice(const char* name, const char* unit, int minimum, int maximum, int width, int defaultValue,
                  const char* choices, const char* const* alternatives = nullptr);
  void InitChannel(const char* name, int minimum, int maximum, int defaultValue);
  void InitNote(const char* name, int minimum, int maximum, int decimals, int defaultValue);
  void InitLevel(const char* name, int low, int high, int defaultValue);
  void InitSwitch(const char* name, int defaultValue);
  void InitText(const char* name, bool fileNameOnly);

  void SetValue(int v);
  void ResetToDefault();
  void SetFromPosition(float p);
  float Position() const { return position_; }
  void SetText(const char* text);
  void SetFlag(std::uint16_t flag) { flags_ |= flag; }

  int Value() const { return value_; }
  int Kind() const { return kind_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Default() const { return default_; }
  const std::string& Text() const { return text_; }
  const char* Name() const { return name_; }
  const char* Unit() const { return unit_; }
  float Scaled() const { return scaled_; }
  float LevelGain() const { return levelGain_; }
  float SemitoneRatio() const { return semitoneRatio_; }
  bool Nonzero() const { return nonzero_; }
  // The text of the current choice entry (kind 2), trailing blanks included; empty when there is none.
  std::string ChoiceText() const;
  void GetName(char* out, std::size_t length) const;
  void GetDisplay(char* out, std::size_t length) const;
  ParamInfo GetInfo() const;
  bool IsInfinite() const { return (flags_ & kInfiniteAtMax) && value_ == maximum_; }

 private:
  void Update();
  std::string Display() const;

  std::int32_t kind_ = kUndefined;
  float scaled_ = 0, semitoneRatio_ = 1, position_ = 0, levelGain_ = 0;
  bool nonzero_ = false;
  float curve_ = 0;
  const char* name_ = "";
  const char* unit_ = "";
  std::int32_t minimum_ = 0, maximum_ = 0, default_ = 0;
  const char* const* alternatives_ = nullptr;
  const char* choices_ = nullptr;
  std::int32_t decimals_ = 0, displayCut_ = 0, value_ = 0, divisor_ = 1;
  std::string text_;
  std::uint16_t flags_ = 0;
};

class SynthParamTable {
 public:
  SynthParamTable(std::uint32_t tag, int rows, int perRow);
  bool Ready() const { return ready_; }
  std::uint32_t ModuleTag() const { return tag_; }
  int Rows() const { return rows_; }
  int PerRow() const { return perRow_; }
  // The row's parameters; a row below 0 gives row 0, one above the last the last row.
  SynthParam* Row(int row);
  SynthParam* At(int row, int index);
  void ResetRow(int row);
  void CopyFirstRow();
  bool RowsCopied() const { return rowsCopied_; }

  // Records: {tag, size, order 0, items}; see the chunk formats.
  std::size_t RecordSize(int row);
  void WriteRecord(int row, std::uint8_t* out);
  // Reads a record of `size` bytes (header included) into the row, every parameter taking its default
  // first. Answers the bytes consumed; nothing is read beyond `size`.
  std::size_t ReadRecord(int row, const std::uint8_t* data, std::size_t size);

 private:
  std::uint32_t tag_;
  int rows_, perRow_;
  std::vector<SynthParam> params_;
  bool ready_ = false, rowsCopied_ = false;
};

// Little-endian words inside a byte buffer, checked against its size.
inline std::uint32_t LoadWord(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline void StoreWord(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

// A byte buffer over caller memory or its own allocation.
class ChunkStream {
 public:
  ChunkStream() = default;
  ChunkStream(const ChunkStream&) = delete;
  ChunkStream& operator=(const ChunkStream&) = delete;
  ~ChunkStream() { Release(); }
  // Wraps `memory` (borrowed) or, without it, allocates `size` zeroed bytes.
  void Create(std::int32_t size, std::uint8_t* memory = nullptr);
  void Release();
  std::int32_t Size() const { return size_; }
  std::uint8_t* Data() const { return data_; }
  bool Fill(const void* source, std::int32_t length);
  bool WordAt(std::int32_t index, std::uint32_t** out) const;
  bool ReadWord(std::int32_t index, std::uint32_t& word) const;

 private:
  std::uint8_t* data_ = nullptr;
  std::int32_t size_ = 0;
  bool owned_ = false;
};

}  // namespace sorv::synth
