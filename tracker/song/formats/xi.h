#pragma once
// Extended Instrument (.xi, version 0x0102) files: one instrument of the XM family with its samples. Both
// work in either mode of the song: in FT2 mode with the instrument's own samples, in module mode with pool
// samples that the instrument's sample list names.
#include <cstdint>
#include <filesystem>
#include <span>

#include "tracker/song/byte_stream.h"

namespace sorv {

// Reads the file into instrument `instrument` (callers pass FT2Mode as `ft2`). Errors are shown through the
// prompt service; a file that cannot be read leaves the instrument and its samples as they were. The
// envelope tables and the instrument display are refreshed in every case.
bool LoadXIInstrument(const std::filesystem::path& file, int instrument, bool ft2);

// Writes the instrument and its samples; the song is not changed (stereo samples are mixed down in a copy).
// An existing file is left as it was when the new one cannot be written.
bool SaveXIInstrument(const std::filesystem::path& file, int instrument, bool ft2);

// The reader behind LoadXIInstrument on a file image in memory, without the refresh.
bool ReadXIInstrument(std::span<const std::uint8_t> image, int instrument, bool ft2);

// The image that SaveXIInstrument writes; false for an instrument number outside the mode's range.
bool BuildXIImage(ByteWriter& out, int instrument, bool ft2);

}  // namespace sorv
