/*
 * Hands a ring of sound memory to one writer and one player under a single mutex, and puts result
 * codes into words. Lock leaves the mutex held on success, so the same thread must call Unlock
 * before it calls Cursor, SetCursor or Take.
 */
#include "platform/audio/direct_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sorv::audio {

HResult LoopingBufferMemory::Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t*& first,
                                  std::uint32_t& first_bytes, std::uint8_t*& second, std::uint32_t& second_bytes) {
  const std::uint32_t size = Size();
  // A refused request returns before the mutex is taken and must not be followed by Unlock.
  if (offset >= size || bytes > size) return kDSErrInvalidParam;
  mutex_.lock();  // released by Unlock
  first = memory_.data() + offset;
  // With size 100, offset 80 and 50 bytes, first gets 20 bytes at 80 and second gets 30 at the
  // start.
  first_bytes = std::min(bytes, size - offset);
  second_bytes = bytes - first_bytes;
  second = second_bytes > 0 ? memory_.data() : nullptr;
  return kDSOk;
}

void LoopingBufferMemory::Unlock() { mutex_.unlock(); }

std::uint32_t LoopingBufferMemory::Cursor() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

void LoopingBufferMemory::SetCursor(std::uint32_t offset) {
  std::lock_guard lock(mutex_);
  cursor_ = offset % Size();
}

void LoopingBufferMemory::Take(std::uint8_t* out, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  while (bytes > 0) {
    const std::size_t n = std::min<std::size_t>(bytes, memory_.size() - cursor_);
    std::memcpy(out, memory_.data() + cursor_, n);
    out += n;
    bytes -= n;
    cursor_ = static_cast<std::uint32_t>((cursor_ + n) % memory_.size());
  }
}

std::string SystemErrorText(HResult result) {
  switch (static_cast<std::uint32_t>(result)) {
    case 0x80070057u: return "The parameter is incorrect.";
    case 0x8007000Eu: return "Not enough storage is available to complete this operation.";
    case 0x80004005u: return "Unspecified error";
    default: {
      char text[48];
      // kDSErrNoDriver, for instance, gives "Error 0x88780078".
      std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(result));
      return text;
    }
  }
}

}  // namespace sorv::audio
