#pragma once
// VST 2 program (.fxp) and bank (.fxb) files of one plug-in, in its chunk form when it keeps programs as
// chunks, else as parameter values. All numbers in the files are big-endian.
#include <filesystem>
#include <string>

#include "tracker/engine/plugins/vst_host.h"

namespace sorv {

// Writes a temporary file beside the target and renames it over the target; false (with `error` set and
// the old file intact) when it cannot. Nothing happens without a plug-in.
bool SavePluginPresetFile(const std::filesystem::path& file, TVSTPlugin* plugin, bool bank,
                          std::string& error);
// True when the file was taken in. A file of another plug-in, with an empty count or of the other kind is
// ignored; counts are held to the plug-in's parameters and programs, and to the file's bytes.
bool LoadPluginPresetFile(const std::filesystem::path& file, TVSTPlugin* plugin, bool bank);

}  // namespace sorv
