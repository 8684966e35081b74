#pragma once
// Sk@le Tracker modules (.skm, "ALIM3"): a chunked format read into the song in FT2 mode. Instrument
// envelopes and vibrato are not imported. There is no SKM writer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace sorv {

inline constexpr std::uint32_t kSKMSignature = 0xFFFE0001;
inline constexpr std::uint32_t kSKMVersion = 9472;  // newer files are read after the user agrees

// Unpacks one track's packed rows into consecutive 5-byte cells of an FT2-mode pattern buffer, from `first`
// (the cell of the first row) one row down at a time. Only the fields a row carries are written. Stops at
// the end of the data or after `rows` rows, whichever comes first; a row cut short by the end of the data
// writes the fields it has.
void UnpackSKMTrack(std::uint8_t* first, std::span<const std::uint8_t> packed, int rows);

// The module image into the song. False, with the reason shown, when it is no SKM module, the user declines
// a newer version, or it is damaged; the song is then left as it was.
bool ReadSKMModule(std::span<const std::uint8_t> image);

// Loads an SKM file; false when it cannot be opened or read (see ReadSKMModule).
bool ImportSKMModule(const std::filesystem::path& file);

}  // namespace sorv
