#pragma once
// Where the program's files are. ProgramFolder holds what the program ships (it may be read-only); files the
// program writes go to the per-user folder, and readers look there first, then in ProgramFolder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace sorv {

// The folder of the running program file, unless SetProgramFolder chose another.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

// SORVINAXEL_USER_DIR when set, else $XDG_DATA_HOME/Sorvinaxel, else ~/.local/share/Sorvinaxel.
std::filesystem::path UserFolder();
// UserFolder, created (mode 0700) when missing; empty when it cannot be made.
std::filesystem::path MakeUserFolder();

// `name` (a file name or a relative path) in the per-user folder when it exists there, else in ProgramFolder
// when it exists there, else nothing.
std::optional<std::filesystem::path> FindProgramFile(std::string_view name);

// The per-user runtime folder: $XDG_RUNTIME_DIR, else a folder of our own in the temporary folder, made with
// mode 0700 and used only when it belongs to us and no one else may write it. Empty when none is safe.
std::filesystem::path RuntimeFolder();

}  // namespace sorv
