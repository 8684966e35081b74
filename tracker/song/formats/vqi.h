#pragma once
// The instrument file (.vqi): one module-mode instrument with its envelopes, its sample-list entries and the
// pool samples that they name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/file_work.h"

namespace sorv {

inline constexpr std::uint16_t kVQIModuleMode = 0;
inline constexpr std::uint16_t kVQIFT2Mode = 1;

std::vector<std::uint8_t> BuildInstrumentFile(std::uint8_t instrument, std::uint16_t mode);
// Puts an instrument file image into instrument `instrument` (module mode): its samples take the
// lowest-numbered free pool samples. Refused without any change when the image is damaged or cut short
// (more than 64 entries, a sample header of another size or of an unplayable layout, more than 16 envelope
// points, data missing).
std::optional<FileRefusal> ReadInstrumentFile(std::span<const std::uint8_t> image, std::uint8_t instrument);

bool SaveInstrumentFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t mode);
// Does nothing in FT2 mode (mode not 0).
bool LoadInstrumentFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t mode);

}  // namespace sorv
