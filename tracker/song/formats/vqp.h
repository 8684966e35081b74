#pragma once
// The pattern file (.vqp): one pattern of module mode, one of FT2 mode or one drum pattern.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/file_work.h"

namespace sorv {

inline constexpr std::uint8_t kModulePatternKind = 0;
inline constexpr std::uint8_t kXMPatternKind = 1;
inline constexpr std::uint8_t kDrumPatternKind = 2;

// The file image of pattern `pattern` for the caller's kind (0 module mode, 1 FT2 mode, 2 drum pattern).
std::vector<std::uint8_t> BuildPatternFile(std::uint8_t pattern, std::uint8_t kind);
// Puts a pattern file image into the pattern. The file must hold a pattern of the caller's kind (a drum
// pattern is refused as a pattern and the other way round, as is a pattern of the other mode) with 1 to 256
// rows, 1 to 64 tracks and whole data. The pattern is unchanged when the image is refused.
std::optional<FileRefusal> ReadPatternFile(std::span<const std::uint8_t> image, std::uint8_t pattern,
                                           std::uint8_t kind);

// The track count argument is not used: the writer stores the module's and the reader uses the file's.
bool SavePatternFile(const std::filesystem::path& file, std::uint8_t pattern, std::uint16_t track_count,
                     std::uint8_t kind);
bool LoadPatternFile(const std::filesystem::path& file, std::uint8_t pattern, std::uint16_t track_count,
                     std::uint8_t kind);

}  // namespace sorv
