/*
 * Turns pattern buffers into compact byte streams and back, in two layouts. The module form walks
 * each track from top to bottom and folds equal neighbours into repeats; the XM form walks row by
 * row without repeats. Both write a cell whole or as a mask byte followed by its non-zero bytes,
 * and the reader tells these apart by the top bit of the lead byte. The streams carry no row or
 * track counts, so the unpacker must be given the same count the packer used, or cells land in the
 * wrong places.
 */
#include "tracker/song/pattern_packing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tracker/song/byte_stream.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

bool AllNonZero(const std::uint8_t* cell, int bytes) {
  return std::all_of(cell, cell + bytes, [](std::uint8_t b) { return b != 0; });
}

// Bit i stands for byte i and the top bit marks the byte as a mask. An XM cell 31 01 00 00 00
// (hex) has mask 83 and is stored as 83 31 01; an all-zero cell is the single byte 80.
std::uint8_t MaskOf(const std::uint8_t* cell, int bytes) {
  std::uint8_t mask = kPackedMask;
  for (int i = 0; i < bytes; ++i) {
    if (cell[i] != 0) mask = static_cast<std::uint8_t>(mask | 1u << i);
  }
  return mask;
}

void EmitMasked(ByteWriter& out, const std::uint8_t* cell, int bytes) {
  out.U8(MaskOf(cell, bytes));
  for (int i = 0; i < bytes; ++i) {
    if (cell[i] != 0) out.U8(cell[i]);
  }
}

// row_bytes is the distance between rows, while only the first `tracks` cells of a row are
// examined. Data in tracks beyond the count therefore does not make a pattern count as filled.
bool AnyNonZero(std::span<const std::uint8_t> buffer, int rows, int tracks, int row_bytes, int cell_bytes) {
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* row = buffer.data() + std::size_t(r) * row_bytes;
    if (std::any_of(row, row + tracks * cell_bytes, [](std::uint8_t b) { return b != 0; })) return true;
  }
  return false;
}

}  // namespace

std::vector<std::uint8_t> PackPatternCells(std::span<const std::uint8_t> buffer, int rows, int tracks) {
  rows = std::clamp(rows, 0, kMaxRows);
  tracks = std::clamp(tracks, 0, kMaxTracks);
  // A buffer too short for the rows gives the same empty result as an empty pattern.
  if (buffer.size() < std::size_t(rows) * kRowBytes) return {};
  if (!AnyNonZero(buffer, rows, tracks, kRowBytes, kCellBytes)) return {};

  auto at = [&](int r, int t) {
    return buffer.data() + std::size_t(r) * kRowBytes + std::size_t(t) * kCellBytes;
  };
  ByteWriter out;
  out.Reserve(std::size_t(rows) * tracks * 2);
  for (int t = 0; t < tracks; ++t) {
    int repeat = 0;
    for (int r = 0; r < rows; ++r) {
      if (repeat > 0) {
        --repeat;
        continue;
      }
      const std::uint8_t* cell = at(r, t);
      // n counts the equal cells that follow this one in the same track, at most 255 so that it
      // fits the repeat byte. A blank track of 64 rows gives n = 63 and is stored as FF 3F 80.
      int n = 0;
      while (n < 255 && r + 1 + n < rows && std::memcmp(at(r + 1 + n, t), cell, kCellBytes) == 0) ++n;
      const bool full = AllNonZero(cell, kCellBytes);
      // A whole cell must start with a byte below 0x80 to be told from a mask, and the mask of seven bytes is
      // the repeat byte itself; such a cell goes after a repeat prefix, where 0xFF reads as that mask.
      const bool escaped = full && (cell[0] & 0x80) != 0;
      // An escaped cell needs the prefix even without a run: it is written as FF 00 FF and then
      // its seven bytes.
      if (n > 0 || escaped) {
        out.U8(kPackedRepeat);
        out.U8(static_cast<std::uint8_t>(n));
      }
      if (escaped) {
        out.U8(kPackedRepeat);
        out.Bytes(std::span<const std::uint8_t>(cell, kCellBytes));
      } else if (full) {
        out.Bytes(std::span<const std::uint8_t>(cell, kCellBytes));
      } else {
        // At least one byte is zero here, so the mask cannot equal the repeat byte.
        EmitMasked(out, cell, kCellBytes);
      }
      // The next n rows are already covered by the repeat and are skipped.
      repeat = n;
    }
  }
  return out.Take();
}

std::vector<std::uint8_t> PackPattern(std::uint8_t pattern) {
  // A missing pattern and an all-zero one both give an empty result, so the caller cannot tell
  // them apart from it.
  if (PatternData[pattern] == nullptr) return {};
  return PackPatternCells(std::span<const std::uint8_t>(PatternData[pattern], kPatternBytes),
                          PatternRows[pattern], TrackCount);
}

bool UnpackPatternCells(std::span<const std::uint8_t> packed, int rows, std::span<std::uint8_t> buffer) {
  if (buffer.size() < kPatternBytes) return false;
  rows = std::min(rows, kMaxRows);
  // Without rows there is no place for a cell, so just an empty stream is accepted.
  if (rows <= 0) return packed.empty();
  ByteReader in(packed);
  int track = 0;
  int row = 0;
  while (!in.AtEnd()) {
    if (track >= kMaxTracks) return false;
    int count = 1;
    std::uint8_t lead = in.U8();
    if (lead == kPackedRepeat) {
      // The stored number is the count of extra copies: FF 3F makes count 64.
      count += in.U8();
      lead = in.U8();
    }
    // Cleared for each packed cell, because bytes missing from the mask must come out as zero.
    std::array<std::uint8_t, kCellBytes> cell{};
    if (lead & kPackedMask) {
      for (int i = 0; i < kCellBytes; ++i) {
        if (lead & (1u << i)) cell[i] = in.U8();
      }
    } else {
      cell[0] = lead;
      in.Bytes(std::span(cell).subspan(1));
    }
    // One check covers all reads of this cell and stands before the copy, so a cut cell is not
    // written.
    if (in.Failed()) return false;
    for (int k = 0; k < count; ++k) {
      // A repeat may run on into the next track, so the limit is tested for each copy and not just
      // once per packed cell.
      if (track >= kMaxTracks) return false;
      std::memcpy(buffer.data() + std::size_t(row) * kRowBytes + std::size_t(track) * kCellBytes, cell.data(),
                  kCellBytes);
      if (++row == rows) {
        row = 0;
        ++track;
      }
    }
  }
  return true;
}

PatternBuffer UnpackPattern(std::span<const std::uint8_t> packed, std::uint16_t rows) {
  PatternBuffer buffer = PatternBuffer::Allocate(kPatternBytes);
  // The result is not passed on: damaged data still yields a buffer, holding the cells decoded
  // before the damage.
  if (buffer) UnpackPatternCells(packed, rows, std::span<std::uint8_t>(buffer.Get(), kPatternBytes));
  return buffer;
}

std::vector<std::uint8_t> PackXMPatternCells(std::span<const std::uint8_t> buffer, int rows, int tracks) {
  rows = std::clamp(rows, 0, kMaxRows);
  tracks = std::clamp(tracks, 0, kMaxTracks);
  if (buffer.size() < std::size_t(rows) * kXMRowBytes) return {};
  if (!AnyNonZero(buffer, rows, tracks, kXMRowBytes, kXMCellBytes)) return {};

  ByteWriter out;
  out.Reserve(std::size_t(rows) * tracks * 2);
  for (int r = 0; r < rows; ++r) {
    for (int t = 0; t < tracks; ++t) {
      const std::uint8_t* cell = buffer.data() + std::size_t(r) * kXMRowBytes + std::size_t(t) * kXMCellBytes;
      // A note byte of 0x80 or more would read as a mask, so such a cell is always written with its mask.
      if (AllNonZero(cell, kXMCellBytes) && (cell[0] & 0x80) == 0) {
        out.Bytes(std::span<const std::uint8_t>(cell, kXMCellBytes));
      } else {
        EmitMasked(out, cell, kXMCellBytes);
      }
    }
  }
  return out.Take();
}

std::vector<std::uint8_t> PackXMPattern(std::uint8_t pattern, int tracks) {
  if (PatternData[pattern] == nullptr) return {};
  // The same PatternData pointer is read here with the XM cell layout, so the song's buffers must
  // be in that layout when this is called.
  return PackXMPatternCells(std::span<const std::uint8_t>(PatternData[pattern], kXMPatternBytes),
                            PatternRows[pattern], tracks);
}

bool UnpackXMPatternCells(std::span<const std::uint8_t> packed, int tracks, std::span<std::uint8_t> buffer) {
  if (buffer.size() < kXMPatternBytes) return false;
  tracks = std::min(tracks, kMaxTracks);
  if (tracks <= 0) return packed.empty();
  ByteReader in(packed);
  int row = 0;
  int track = 0;
  while (!in.AtEnd()) {
    // Tested with data still unread, so a stream that exactly fills the last row is accepted and
    // one more byte is refused.
    if (row >= kMaxRows) return false;
    const std::uint8_t lead = in.U8();
    std::array<std::uint8_t, kXMCellBytes> cell{};
    if (lead & kPackedMask) {
      for (int i = 0; i < kXMCellBytes; ++i) {
        if (lead & (1u << i)) cell[i] = in.U8();
      }
    } else {
      cell[0] = lead;
      in.Bytes(std::span(cell).subspan(1));
    }
    if (in.Failed()) return false;
    std::memcpy(buffer.data() + std::size_t(row) * kXMRowBytes + std::size_t(track) * kXMCellBytes,
                cell.data(), kXMCellBytes);
    if (++track == tracks) {
      track = 0;
      ++row;
    }
  }
  return true;
}

PatternBuffer UnpackXMPattern(std::span<const std::uint8_t> packed, int tracks) {
  PatternBuffer buffer = PatternBuffer::Allocate(kXMPatternBytes);
  if (buffer) UnpackXMPatternCells(packed, tracks, std::span<std::uint8_t>(buffer.Get(), kXMPatternBytes));
  return buffer;
}

}  // namespace sorv
