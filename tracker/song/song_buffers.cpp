/*
 * Allocates and frees the raw blocks behind the song's pattern, sample and automation pointers.
 * Ownership sits in a helper object until Release hands the bare pointer to a table; Free later
 * takes it back through a temporary unique_ptr. Failed allocations give an empty helper rather
 * than an exception, so callers must test it.
 */
#include "tracker/song/song_buffers.h"

#include <cstring>
#include <new>

namespace sorv {

PatternBuffer PatternBuffer::Allocate(std::size_t bytes) {
  PatternBuffer buffer;
  buffer.bytes_.reset(new (std::nothrow) std::uint8_t[bytes]());
  return buffer;
}

void PatternBuffer::Free(std::uint8_t*& buffer) {
  std::unique_ptr<std::uint8_t[]> owned(buffer);
  buffer = nullptr;
}

SampleBlock SampleBlock::Allocate(std::size_t length) {
  SampleBlock block;
  // Keeps the sum below from wrapping round to a tiny block.
  if (length > SIZE_MAX - 2 * kSampleMargin) return block;
  block.block_.reset(new (std::nothrow) std::uint8_t[length + 2 * kSampleMargin]());
  if (block.block_) block.length_ = length;
  return block;
}

void SampleBlock::Free(std::uint8_t*& frames) {
  if (frames == nullptr) return;
  // The array began kSampleMargin bytes earlier, and delete[] needs that address.
  std::unique_ptr<std::uint8_t[]> owned(frames - kSampleMargin);
  frames = nullptr;
}

AutomationBlock AutomationBlock::Allocate() {
  AutomationBlock block;
  block.block_.reset(new (std::nothrow) TAutomationBlock());
  return block;
}

void AutomationBlock::Free(TAutomationBlock*& block) {
  std::unique_ptr<TAutomationBlock> owned(block);
  block = nullptr;
}

void ZeroSampleMargins(std::uint8_t* data, std::size_t length, std::size_t before, std::size_t after) {
  if (data == nullptr) return;
  std::memset(data - before, 0, before);
  std::memset(data + length, 0, after);
}

}  // namespace sorv
