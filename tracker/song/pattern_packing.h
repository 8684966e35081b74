#pragma once
// The packed forms in which the native files store pattern buffers: the module-mode packing (track by track,
// cells as masks or whole, runs of equal cells as repeats) and the XM packing of FT2 mode (row by row, no
// repeats). Unpacking never writes outside the buffer and never reads past the packed data; damaged data
// fills what it can and is reported.
#include <cstdint>
#include <span>
#include <vector>

#include "tracker/song/song_buffers.h"

namespace sorv {

inline constexpr std::uint8_t kPackedRepeat = 0xFF;
inline constexpr std::uint8_t kPackedMask = 0x80;

// Packs rows x tracks cells of a module-mode buffer (kPatternBytes). Empty when every one of those cells is
// zero (an empty pattern is not stored).
std::vector<std::uint8_t> PackPatternCells(std::span<const std::uint8_t> buffer, int rows, int tracks);
// PatternData[pattern] for its rows and the current track count; empty when the pattern does not exist.
std::vector<std::uint8_t> PackPattern(std::uint8_t pattern);

// Fills a zeroed module-mode buffer (kPatternBytes) from packed data: `rows` rows per track, track after
// track, until the data ends. False when the data is damaged: cut inside a cell, or more cells than the 64
// tracks hold; what came before stays in the buffer.
bool UnpackPatternCells(std::span<const std::uint8_t> packed, int rows, std::span<std::uint8_t> buffer);
// A new zero-filled pattern buffer filled from the data; empty only when memory runs out.
PatternBuffer UnpackPattern(std::span<const std::uint8_t> packed, std::uint16_t rows);

// The same for FT2 mode (kXMPatternBytes buffers, 5-byte cells, rows of `tracks` cells).
std::vector<std::uint8_t> PackXMPatternCells(std::span<const std::uint8_t> buffer, int rows, int tracks);
std::vector<std::uint8_t> PackXMPattern(std::uint8_t pattern, int tracks);
// False when the data is cut inside a cell or holds more than 256 rows.
bool UnpackXMPatternCells(std::span<const std::uint8_t> packed, int tracks, std::span<std::uint8_t> buffer);
PatternBuffer UnpackXMPattern(std::span<const std::uint8_t> packed, int tracks);

}  // namespace sorv
