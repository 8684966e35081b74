#pragma once
// DirectSound: listed devices (a GUID and a description; the first one, the primary driver, has no GUID), a
// device object with a cooperative level and looping sound buffers, either the primary buffer (written
// directly when the level allows it) or a secondary buffer of a chosen size and format. A buffer has a play
// cursor and a write cursor, is locked in up to two regions (the second one after the wrap) and can be lost
// and restored. Result codes are the system's.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/wave_out.h"

namespace sorv::audio {

using HResult = std::int32_t;
inline constexpr HResult kDSOk = 0;
inline constexpr HResult kDSErrAllocated = static_cast<HResult>(0x8878000A);
inline constexpr HResult kDSErrControlUnavail = static_cast<HResult>(0x8878001E);
inline constexpr HResult kDSErrInvalidParam = static_cast<HResult>(0x80070057);
inline constexpr HResult kDSErrInvalidCall = static_cast<HResult>(0x88780032);
inline constexpr HResult kDSErrGeneric = static_cast<HResult>(0x80004005);
inline constexpr HResult kDSErrPrioLevelNeeded = static_cast<HResult>(0x88780046);
inline constexpr HResult kDSErrOutOfMemory = static_cast<HResult>(0x8007000E);
inline constexpr HResult kDSErrBadFormat = static_cast<HResult>(0x88780064);
inline constexpr HResult kDSErrNoDriver = static_cast<HResult>(0x88780078);
inline constexpr HResult kDSErrBufferLost = static_cast<HResult>(0x88780096);

inline constexpr std::uint32_t kDSSCLExclusive = 3;
inline constexpr std::uint32_t kDSSCLWritePrimary = 4;

// Buffer description flags.
inline constexpr std::uint32_t kDSBCapsPrimaryBuffer = 0x00000001;
inline constexpr std::uint32_t kDSBCapsCtrl3D = 0x00000010;
inline constexpr std::uint32_t kDSBCapsCtrlFrequency = 0x00000020;
inline constexpr std::uint32_t kDSBCapsCtrlPan = 0x00000040;
inline constexpr std::uint32_t kDSBCapsCtrlVolume = 0x00000080;
inline constexpr std::uint32_t kDSBCapsStickyFocus = 0x00004000;
inline constexpr std::uint32_t kDSBCapsGlobalFocus = 0x00008000;
inline constexpr std::uint32_t kDSBCapsGetCurrentPosition2 = 0x00010000;

// Status bits.
inline constexpr std::uint32_t kDSBStatusPlaying = 0x1;
inline constexpr std::uint32_t kDSBStatusBufferLost = 0x2;
inline constexpr std::uint32_t kDSBStatusLooping = 0x4;

inline constexpr std::uint32_t kDSBPlayLooping = 0x1;

using Guid = std::array<std::uint8_t, 16>;

struct BufferDescription {
  std::uint32_t Flags = 0;
  std::uint32_t BufferBytes = 0;  // 0 for the primary buffer
  std::optional<WaveFormat> Format;  // none for the primary buffer
};

class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  virtual HResult SetFormat(const WaveFormat& format) = 0;
  virtual HResult GetCaps(std::uint32_t& buffer_bytes) = 0;
  virtual HResult GetStatus(std::uint32_t& status) = 0;
  virtual HResult Restore() = 0;
  // Two regions: [offset, end of buffer) and the rest from the start when the request wraps.
  virtual HResult Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t*& first, std::uint32_t& first_bytes,
                       std::uint8_t*& second, std::uint32_t& second_bytes) = 0;
  virtual HResult Unlock(std::uint8_t* first, std::uint32_t first_bytes, std::uint8_t* second,
                         std::uint32_t second_bytes) = 0;
  virtual HResult Play(std::uint32_t flags) = 0;
  virtual HResult Stop() = 0;
  virtual HResult GetCurrentPosition(std::uint32_t& play, std::uint32_t& write) = 0;
};

class DirectSoundDevice {
 public:
  virtual ~DirectSoundDevice() = default;
  virtual HResult SetCooperativeLevel(std::uint32_t level) = 0;
  virtual HResult CreateSoundBuffer(const BufferDescription& description, std::unique_ptr<SoundBuffer>& buffer) = 0;
};

class DirectSoundSystem {
 public:
  virtual ~DirectSoundSystem() = default;
  // The library is there (the sound server is reachable).
  virtual bool Available() = 0;
  // Calls `callback` per device (nullptr GUID: the primary driver, listed first) until it returns false.
  virtual HResult Enumerate(const std::function<bool(const Guid* guid, const std::string& description)>& callback) = 0;
  // nullptr: the default device.
  virtual HResult Create(const Guid* guid, std::unique_ptr<DirectSoundDevice>& device) = 0;
};

// The memory of a looping buffer and its play cursor, shared by the buffers that play it. Lock holds the
// memory until Unlock, so that the player never reads a region half written.
class LoopingBufferMemory {
 public:
  explicit LoopingBufferMemory(std::uint32_t bytes) : memory_(bytes, 0) {}
  std::uint32_t Size() const { return static_cast<std::uint32_t>(memory_.size()); }
  HResult Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t*& first, std::uint32_t& first_bytes,
               std::uint8_t*& second, std::uint32_t& second_bytes);
  void Unlock();
  std::uint32_t Cursor();
  void SetCursor(std::uint32_t offset);
  // Copies `bytes` from the play cursor on (wrapping) and moves the cursor past them.
  void Take(std::uint8_t* out, std::size_t bytes);

 private:
  std::vector<std::uint8_t> memory_;
  std::mutex mutex_;
  std::uint32_t cursor_ = 0;
};

// The system's text for a result that is not a DirectSound one.
std::string SystemErrorText(HResult result);

}  // namespace sorv::audio
