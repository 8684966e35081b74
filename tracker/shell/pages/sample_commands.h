#pragma once
// The sample pages' file commands on the song model: a file loaded into a slot (with the instrument that
// option 3 makes for it), the revert to the linked file, and the save under the proposed name. A file that
// is refused leaves the sample, its data and its linked file as they were: the old data goes only once the
// new file has loaded.
#include <cstdint>
#include <filesystem>
#include <string>

namespace sorv {

// Module mode: the file into slot `sample`; its linked file becomes the file once it loaded. With option 3
// and no instrument listing the sample, the first free instrument gets it and becomes current. False when
// the file was refused.
bool LoadSampleIntoSlot(const std::filesystem::path& file, std::uint16_t sample);
// FT2 mode: the file into sample `sample` of `instrument`.
bool LoadFT2Sample(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t sample);
// SRevert: the linked file again, keeping the base note. False (nothing changed) without a linked file or
// when the file is refused.
bool SRevert(std::uint16_t sample);
// SSave: the save dialog with the proposed name; the linked file becomes the saved file. False when
// cancelled, for a sample without data, or when the write failed.
bool SSave(std::uint16_t sample, std::string& samples_folder);

}  // namespace sorv
