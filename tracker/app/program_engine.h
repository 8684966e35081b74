#pragma once
// The engine as the program runs it: the transport with the output's and the plug-ins' services, the MIDI
// and plug-in hooks of the player and the voices, the output's neighbours in the main window, and the Ogg
// export's host with the batch's plug-in presets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorv {

// Installs every engine seam the program fills; once, before the start-up sequence.
void InstallProgramEngine();

// The plug-in file whose unique identifier is `unique_id`: the database's answer, else the first library of
// the configured VST folders (not their subfolders) that reports it.
std::optional<std::string> FindPluginById(std::int32_t unique_id);

// The batch's preset: a plug-in made by its identifier alone, routed to the master, the preset read into it.
bool LoadMasterPresetPlugin(std::uint32_t unique_id, const std::filesystem::path& preset);

}  // namespace sorv
