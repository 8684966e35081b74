/*
 * Saves and loads a single pattern as the magic, kind, track count, row count, data size and data.
 * Cell patterns are stored packed and drum patterns as raw rows. Loading unpacks into a new
 * full-size buffer and then exchanges it for the song's pattern under the audio lock, so a refused
 * file leaves the old pattern in place. The caller's kind picks the table to fill, the file's kind
 * picks the decoder, and both must belong to the same class.
 */
#include "tracker/song/formats/vqp.h"

#include <algorithm>
#include <string>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/pattern_packing.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

constexpr std::string_view kMagic = "VQP2";

// Kinds 0 and 1 are the two cell layouts; every other kind is a drum pattern.
std::uint8_t KindClass(std::uint8_t kind) {
  // Kinds 2 and 7 both give kDrumPatternKind and so count as equal, while 0 and 1 match only
  // themselves.
  return kind <= kXMPatternKind ? kind : kDrumPatternKind;
}

}  // namespace

std::vector<std::uint8_t> BuildPatternFile(std::uint8_t pattern, std::uint8_t kind) {
  ByteWriter out;
  out.Bytes(kMagic);
  out.U16LE(kind);
  out.U16LE(TrackCount);
  const bool drum = KindClass(kind) == kDrumPatternKind;
  const std::uint16_t rows = drum ? DrumPatternRows[pattern] : PatternRows[pattern];
  out.U16LE(rows);
  std::vector<std::uint8_t> data;
  if (kind == kModulePatternKind) {
    data = PackPattern(pattern);
  } else if (kind == kXMPatternKind) {
    data = PackXMPattern(pattern, TrackCount);
  } else {
    // Limited to the size of a drum buffer, so a large row count cannot make the copy run past it.
    const std::size_t bytes = std::min<std::size_t>(std::size_t{rows} * kDrumRowBytes, kDrumPatternBytes);
    // A drum pattern that was never allocated is saved as zeros of the same length.
    data.assign(bytes, 0);
    if (DrumPatternData[pattern] != nullptr) std::copy_n(DrumPatternData[pattern], bytes, data.begin());
  }
  out.U32LE(static_cast<std::uint32_t>(data.size()));
  out.Bytes(data);
  return out.Take();
}

std::optional<FileRefusal> ReadPatternFile(std::span<const std::uint8_t> image, std::uint8_t pattern,
                                           std::uint8_t kind) {
  if (image.size() < 4) return kReadError;
  ByteReader in(image);
  if (!in.MagicIs(kMagic)) return kInvalidFormat;
  // Only the low byte counts: 0x0102 is taken as kind 2.
  const std::uint8_t file_kind = static_cast<std::uint8_t>(in.U16LE() & 0xFF);
  const std::uint16_t tracks = in.U16LE();
  const std::uint16_t rows = in.U16LE();
  const std::uint32_t size = in.U32LE();
  if (in.Failed()) return kReadError;
  if (KindClass(file_kind) != KindClass(kind)) return kInvalidFormat;
  // Checked before unpacking, which relies on the row or track count.
  if (rows < 1 || rows > kMaxRows || tracks < 1 || tracks > kMaxTracks) return kInvalidFormat;
  std::span<const std::uint8_t> data = in.View(size);
  if (in.Failed()) return kReadError;

  const bool drum = KindClass(kind) == kDrumPatternKind;
  // The buffer has the full size for its kind whatever the row count, so a short pattern still
  // gets a complete block.
  PatternBuffer buffer = PatternBuffer::Allocate(file_kind == kModulePatternKind ? kPatternBytes
                                                 : file_kind == kXMPatternKind   ? kXMPatternBytes
                                                                                 : kDrumPatternBytes);
  if (!buffer) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
  if (file_kind == kModulePatternKind) {
    if (!UnpackPatternCells(data, rows, {buffer.Get(), kPatternBytes})) return kInvalidFormat;
  } else if (file_kind == kXMPatternKind) {
    if (!UnpackXMPatternCells(data, tracks, {buffer.Get(), kXMPatternBytes})) return kInvalidFormat;
  } else {
    // Drum data beyond the buffer's size is dropped.
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), kDrumPatternBytes), buffer.Get());
  }

  std::uint8_t* old = nullptr;
  {
    // Pointer and row count change under one lock, so playback cannot pair the new data with the
    // old length.
    AudioLockGuard lock;
    if (drum) {
      old = DrumPatternData[pattern];
      DrumPatternData[pattern] = buffer.Release();
      DrumPatternRows[pattern] = rows;
    } else {
      // Module and XM cells share this table; they differ in buffer size and layout.
      old = PatternData[pattern];
      PatternData[pattern] = buffer.Release();
      PatternRows[pattern] = rows;
    }
  }
  // Freed once the table no longer points to it and the lock is released.
  PatternBuffer::Free(old);
  return std::nullopt;
}

// The track count argument is ignored; BuildPatternFile writes the song's TrackCount.
bool SavePatternFile(const std::filesystem::path& file, std::uint8_t pattern, std::uint16_t /*track_count*/,
                     std::uint8_t kind) {
  FileWorkStatus status(TextKey::SavingAsFormat, file);
  return WriteFileImage(file, BuildPatternFile(pattern, kind));
}

bool LoadPatternFile(const std::filesystem::path& file, std::uint8_t pattern, std::uint16_t /*track_count*/,
                     std::uint8_t kind) {
  FileWorkStatus status(TextKey::ReadingFormat, file);
  std::vector<std::uint8_t> image;
  std::string error;
  std::optional<FileRefusal> refusal = kReadError;
  if (ReadWholeFile(file, image, error)) refusal = ReadPatternFile(image, pattern, kind);
  if (refusal) {
    ShowRefusal(*refusal);
    return false;
  }
  // The loaded pattern may have fewer rows than the old one, so for cell patterns the cursor row
  // is brought back into range.
  if (KindClass(kind) == kDrumPatternKind)
    Editors().cdpatttChange();
  else
    FileViews().ClampCursorRow();
  return true;
}

}  // namespace sorv
