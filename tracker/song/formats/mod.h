#pragma once
// ProTracker modules (.mod): the 31-sample form with its tag at offset 1080 and the older 15-sample form
// without one, read into the song in FT2 mode. Each MOD sample becomes an instrument with one sample; the
// effects are FT2-mode effects already and are copied as they are. There is no MOD writer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace sorv {

inline constexpr std::size_t kMODTagOffset = 1080;
inline constexpr int kMODRows = 64;

// The sample count and track count that the 4 bytes at offset 1080 choose. A tag shorter than 4 bytes (a
// file that ends before it) is no tag.
struct MODLayout {
  int Samples = 15;
  int Tracks = 4;
  bool Tagged = false;
};
MODLayout MODLayoutForTag(std::span<const std::uint8_t> tag);
// Track counts that a file may declare; others refuse it.
inline constexpr int kMODMinTracks = 2;
inline constexpr int kMODMaxTracks = 64;

// The note of an Amiga period: 49 (C-4) at 428, 12 notes per halving. 0 for period 0; periods beyond the
// tracker's range give its lowest or highest note.
std::uint8_t MODNoteForPeriod(std::uint16_t period);

// The module image from `start` on into the song. False, with the reason shown, when the track count is out
// of range or the file ends early; the song is then left as it was.
bool ReadMODModule(std::span<const std::uint8_t> image, std::size_t start = 0);

// Loads a MOD file from ModuleStartOffset on; false when it cannot be opened or read.
bool ImportMODModule(const std::filesystem::path& file);

}  // namespace sorv
