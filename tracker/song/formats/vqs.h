#pragma once
// The native sample file (.vqs): one sample with its name, its whole header in the layout of the mode it
// was saved in (module or FT2), and its data in the delta code of the module file.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/file_work.h"
#include "tracker/song/sample_slot.h"

namespace sorv {

inline constexpr std::uint16_t kVQSModuleKind = 0;
inline constexpr std::uint16_t kVQSFT2Kind = 1;
inline constexpr std::size_t kVQSHeaderOffset = 42;

// The file image of a sample of the song; nothing when the numbers name no sample.
std::optional<std::vector<std::uint8_t>> BuildVQSFile(int instrument, int sample, bool ft2);
// Reads an image into the stage (header converted to the stage's mode, data decoded; with limit not 0 at most
// limit bytes of data and no name). The refusal when the image is not a whole native sample file.
std::optional<FileRefusal> ReadVQSImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                        std::int32_t limit);

// The routines of the sample format table.
std::int32_t LoadVQSSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t reserved, std::int32_t limit);
std::int32_t SaveVQSSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t reserved);

}  // namespace sorv
