#pragma once
// RIFF WAVE sample files with uncompressed PCM data, 8 or 16 bits, mono or stereo.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/file_work.h"
#include "tracker/song/sample_slot.h"

namespace sorv {

inline constexpr std::size_t kWAVHeaderBytes = 44;

// The canonical 44-byte PCM header of a sample; length 0 means the sample's whole length. Zeros when the
// numbers name no sample.
std::array<std::uint8_t, kWAVHeaderBytes> BuildWAVHeader(int instrument, int sample, std::uint32_t length,
                                                         bool ft2);
std::optional<std::vector<std::uint8_t>> BuildWAVFile(int instrument, int sample, bool ft2);
// Takes "fmt ", "data", "smpl" (the first loop) and LIST/INFO/INAM (the name); skips everything else.
// Refuses what is no RIFF WAVE ("Read error on this file!"), compressed data ("Compressed files are not
// supported!"), and files without format or data or of a layout the program does not keep ("The file format
// is not valid!"). A data chunk that runs past the end of the file is taken as far as it goes.
std::optional<FileRefusal> ReadWAVImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                        std::int32_t limit);

std::int32_t LoadWAVSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t reserved, std::int32_t limit);
std::int32_t SaveWAVSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t reserved);

}  // namespace sorv
