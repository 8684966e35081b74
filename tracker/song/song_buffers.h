#pragma once
// Owning helpers for the blocks that the song's tables point at. The tables themselves stay plain pointers so
// that the readers and the mixer use them directly; these helpers are the only place that allocates or frees
// such a block. Every block is zero-filled when it is made; Free tolerates nil and sets the pointer to nil.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tracker/song/track_model.h"

namespace sorv {

// Spare bytes before the first frame and after the last frame of every sample data block; interpolation
// reads a few frames beyond both ends.
inline constexpr std::size_t kSampleMargin = 32;

// A zero-filled pattern or drum pattern buffer, owned until it is handed to PatternData or DrumPatternData.
class PatternBuffer {
 public:
  // An empty buffer when the memory cannot be had.
  static PatternBuffer Allocate(std::size_t bytes);
  explicit operator bool() const { return bytes_ != nullptr; }
  std::uint8_t* Get() const { return bytes_.get(); }
  std::uint8_t* Release() { return bytes_.release(); }
  static void Free(std::uint8_t*& buffer);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
};

// A zero-filled sample data block with kSampleMargin spare bytes on each side. Frames() is the pointer that
// SampleData and XMSampleData hold; Free takes such a pointer.
class SampleBlock {
 public:
  static SampleBlock Allocate(std::size_t length);
  explicit operator bool() const { return block_ != nullptr; }
  std::uint8_t* Frames() const { return block_ ? block_.get() + kSampleMargin : nullptr; }
  std::size_t Length() const { return length_; }
  std::uint8_t* Release() {
    std::uint8_t* frames = Frames();
    static_cast<void>(block_.release());
    length_ = 0;
    return frames;
  }
  static void Free(std::uint8_t*& frames);

 private:
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t length_ = 0;
};

// The 16 zero-filled envelopes of one automation target in one pattern.
class AutomationBlock {
 public:
  static AutomationBlock Allocate();
  explicit operator bool() const { return block_ != nullptr; }
  TAutomationBlock* Get() const { return block_.get(); }
  TAutomationBlock* Release() { return block_.release(); }
  static void Free(TAutomationBlock*& block);

 private:
  std::unique_ptr<TAutomationBlock> block_;
};

// Zero-fills `before` bytes ahead of data and `after` bytes past data + length (the spare margins).
void ZeroSampleMargins(std::uint8_t* data, std::size_t length, std::size_t before, std::size_t after);

}  // namespace sorv
