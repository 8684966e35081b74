#pragma once
// IFF sample files of form type 8SVX (8-bit) and 16SV (16-bit), mono. Chunk sizes and header numbers are
// big-endian; 16SV sample values are kept in memory order (little-endian).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/file_work.h"
#include "tracker/song/sample_slot.h"

namespace sorv {

inline constexpr std::size_t k8SVXHeaderBytes = 78;

// Length 0 means the sample's whole length; a stereo sample is described by its mono mixdown (half the
// length). Zeros when the numbers name no sample.
std::array<std::uint8_t, k8SVXHeaderBytes> Build8SVXHeader(int instrument, int sample, std::uint32_t length,
                                                           bool ft2);
std::optional<std::vector<std::uint8_t>> BuildIFFFile(int instrument, int sample, bool ft2);
// After the form type the file is scanned word by word for NAME, VHDR and BODY. Anything that is no FORM of
// type 8SVX or 16SV, lacks a voice header, or ends before its BODY gives "The file format is not valid!".
std::optional<FileRefusal> ReadIFFImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                        std::int32_t limit);

std::int32_t LoadIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t reserved, std::int32_t limit);
std::int32_t SaveIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t reserved);

}  // namespace sorv
