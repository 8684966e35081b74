#pragma once
// The native module file (.vq2): header, chunk area and body.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace sorv {

inline constexpr std::uint16_t kVQ2Version = 593;

// Reads a native module from ModuleStartOffset on into the song model. False when the file cannot be read,
// is no native module, the user declines a newer version, or the file is damaged (then the song is reset
// and "Read error on this file!" has been shown).
bool LoadVQ2Module(const std::filesystem::path& file);
// Writes the current module-mode song. False, with the error shown, when the file cannot be written; the old
// file is then left as it was.
bool SaveVQ2Module(const std::filesystem::path& file);

// The bytes SaveVQ2Module writes, for the current song (the header's counts are recomputed first).
std::vector<std::uint8_t> BuildVQ2Module(const std::filesystem::path& module_folder);
// Reads a whole native module image from `start` on. The song is reset once the magic and the version have
// been read; Damaged leaves it partly filled (the caller resets), the other failures leave it untouched
// (Unreadable: the file ends before its version). Used by LoadVQ2Module and the fuzz target.
enum class VQ2ReadResult { Ok, NotVQ2, DeclinedVersion, Unreadable, Damaged };
VQ2ReadResult ReadVQ2Image(std::span<const std::uint8_t> image, std::size_t start,
                           const std::filesystem::path& module_folder);

// Writes `data` over `file` through a temporary file; with the backup option on, the old file is kept as
// file + ".bak" first. False with the system's reason in `error`.
bool CreateWithBackup(const std::filesystem::path& file, std::span<const std::uint8_t> data,
                      std::string& error);

// Derives InstrumentUsed from the patterns and the instruments' contents (files before version 519).
void MarkUsedInstruments();

}  // namespace sorv
