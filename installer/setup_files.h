#pragma once
// The setup program's file work: copying a tree while writing the uninstall lists, removing what those lists
// name, folder sizes, the free space of a target, the size texts, the uninstaller copy and the choice of
// mode.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::setup {

// One in every folder the installer fills: the bare names it created there, each ended by one byte 0x0D.
inline constexpr const char* kUninstallList = "vquninst.lst";
// Name of the uninstaller copy: this prefix and a decimal number.
inline constexpr const char* kUninstallerPrefix = "VQUn";

// What went wrong while copying. Folder creation goes on after a failure and keeps the last error
// (an errno; EEXIST counts as none); files that could not be copied are named.
struct CopyReport {
  int FolderError = 0;
  std::vector<std::filesystem::path> FailedFiles;
  bool Failed() const { return FolderError != 0 || !FailedFiles.empty(); }
};

// Creates `folder`, keeping the error in the report.
void CreateFolder(const std::filesystem::path& folder, CopyReport& report);
// Copies the tree below `source` into `target`, names starting with "." left out, appending each name copied
// to `target`'s uninstall list (and each sub-folder's to its own).
void CopyFolder(const std::filesystem::path& target, const std::filesystem::path& source, CopyReport& report);

// Removes what `folder`'s uninstall list names, recursing into listed folders (which go when empty), then
// the list. The list is outside input: entries holding "/", and "." or ".." names, are passed over; a listed
// link is removed itself, never followed.
void RemoveListedFiles(const std::filesystem::path& folder);
// Whether `path` is a folder itself (not a link to one).
bool IsRealFolder(const std::filesystem::path& path);
// Removes `folder` when it is an empty folder (never through a link).
void RemoveFolderWhenEmpty(const std::filesystem::path& folder);

// Adds the sizes of the files below `folder` (names starting with "." left out) to `size`.
void AddFolderSize(const std::filesystem::path& folder, std::int32_t& size);

// Size texts: the free space rounds to whole units, the needed space and plug-in sizes cut them.
std::string FormatFreeSpace(std::int64_t bytes, bool english, char decimal_point = '.');
std::string FormatNeededSpace(std::int64_t bytes, bool english, char decimal_point = '.');

// The target's file system, measured at the nearest folder of the path that exists. A file system mounted
// read-only is neither fixed nor remote: not usable.
struct TargetSpace {
  bool Usable = false;
  std::int64_t FreeBytes = 0;
};
TargetSpace MeasureTarget(const std::filesystem::path& target);

// Uninstall mode: the program file's name starts with "VQUN" in any case, or the first argument is exactly
// "-uninstall".
bool IsUninstallMode(std::string_view program_file, std::span<const std::string> arguments);

// Copies `program` to `folder`/VQUn<number> (executable, never over an existing file), trying up to ten
// numbers. The number is answered whether a copy was made or not; `made` tells.
std::string MakeUninstallerCopy(const std::filesystem::path& program, const std::filesystem::path& folder,
                                std::mt19937& random, bool& made);

// The lines of a text (CR LF, LF or CR end a line).
std::vector<std::string> SplitLines(std::string_view text);
// A whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace sorv::setup
