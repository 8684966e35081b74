#pragma once
// AIFF sample files, and AIFC files without compression; written as AIFF. Big-endian throughout.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/file_work.h"
#include "tracker/song/sample_slot.h"

namespace sorv {

inline constexpr std::size_t kAIFFHeaderBytes = 54;

// An 80-bit IEEE 754 extended value of a whole number (44100 gives 40 0E AC 44 00 00 00 00 00 00), and
// back, rounded to the nearest whole number; nothing for values outside 0 to 2^32 - 1 or not numbers.
std::array<std::uint8_t, 10> EncodeExtended80(std::uint32_t value);
std::optional<std::uint32_t> DecodeExtended80(std::span<const std::uint8_t, 10> bytes);

// Length 0 means the sample's whole length. Zeros when the numbers name no sample.
std::array<std::uint8_t, kAIFFHeaderBytes> BuildAIFFHeader(int instrument, int sample, std::uint32_t length,
                                                           bool ft2);
std::optional<std::vector<std::uint8_t>> BuildAIFFFile(int instrument, int sample, bool ft2);
// Refuses what is no FORM of type AIFF or AIFC ("Read error on this file!"), compressed AIFC ("Compressed
// files are not supported!"), and files without COMM or SSND or of a layout the program does not keep
// ("The file format is not valid!"). Names stored in the file are not read.
std::optional<FileRefusal> ReadAIFFImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                         std::int32_t limit);

std::int32_t LoadAIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                            std::int32_t xm_mode, std::int32_t reserved, std::int32_t limit);
std::int32_t SaveAIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                            std::int32_t xm_mode, std::int32_t reserved);

}  // namespace sorv
