#pragma once
// What the browser window shows, without the window: the item codes of its rows and nodes, the file types
// it lists, the rows of the module's instruments, samples and patterns and of a folder's files, their
// columns, sorting and status texts, and which pop-up commands a selection allows.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// The 32-bit data of each row and node: bits 16 to 20 the kind, the low 16 bits the index.
inline constexpr std::uint32_t kInstrumentCode = 0x10000;
inline constexpr std::uint32_t kSampleCode = 0x20000;
inline constexpr std::uint32_t kPatternCode = 0x30000;
inline constexpr std::uint32_t kModuleFileType = 0x80000;
inline constexpr std::uint32_t kFileCode = 0x100000;

inline constexpr std::uint32_t CodeKind(std::uint32_t code) {
  return code & 0x1F0000u;
}
inline constexpr bool IsFileCode(std::uint32_t code) {
  return (code & kFileCode) != 0;
}
// The file type of a file row's code.
inline constexpr std::uint32_t FileTypeOfCode(std::uint32_t code) {
  return code & 0xFFFFFu;
}

// Image indexes of the icon lists.
inline constexpr int kFolderIcon = 0;
inline constexpr int kOpenFolderIcon = 1;
inline constexpr int kInstrumentIcon = 7;
inline constexpr int kSampleIcon = 8;
inline constexpr int kPatternIcon = 9;

// The type of a file by its upper-cased extension with the dot (".XM"); 0 for a file the browser does not
// list. Sample formats come from SampleFormatTable in table order.
std::uint32_t FileTypeOf(std::string_view upper_extension);
// The icon of a file row of that type.
int FileIcon(std::uint32_t type);
// The icon of the module node: by the module file's extension, or by the mode when the song has no file.
int ModuleIcon(std::string_view module_file, bool ft2);

// What the list shows; the columns follow it.
enum class ContentKind : std::uint8_t { Nothing, Instruments, Samples, Patterns, Files };

struct BrowserRow {
  std::uint32_t Code = 0;
  std::string Caption;
  int Icon = 0;
  std::vector<std::string> SubItems;
  std::uint64_t Bytes = 0;  // samples: the length that the "Size" column sorts by
};

struct BrowserColumn {
  std::string Caption;
  int Width = 0;
};
std::vector<BrowserColumn> ContentColumns(ContentKind kind, bool english);

// The module's rows: instruments in use or named; samples with data (module mode every pool sample, FT2 mode
// the samples of the used instruments); with `instrument` > 0 only the samples that its note map reaches
// (module mode) or its own (FT2 mode); every existing pattern.
std::vector<BrowserRow> InstrumentRows();
std::vector<BrowserRow> SampleRows(int instrument = 0);
std::vector<BrowserRow> PatternListRows();
// The caption of an instrument's node and row, and of a sample's row.
std::string InstrumentCaption(int instrument);
std::string SampleCaption(int instrument, int sample);

// The files of a folder that the browser knows, sorted by type (then name); no folders.
std::vector<BrowserRow> FolderRows(const std::filesystem::path& folder);
// The sub-folders of a folder, sorted by name without regard to case; false when it could not be listed.
bool ListSubFolders(const std::filesystem::path& folder, std::vector<std::string>& names);
bool HasSubFolders(const std::filesystem::path& folder);

// Sort state: column number + 1, negated for descending; 0 unsorted.
// Negative when a comes first. The "Size" column of samples compares byte lengths, the others their texts
// without regard to case; equal values fall back to the names.
int CompareRows(const BrowserRow& a, const BrowserRow& b, int sort, ContentKind kind);
// The next sort state after a click on `column`.
int NextSort(int sort, int column);

// "3 objet(s)" or "2 selected item(s)".
std::string BrowserStatus(int rows, int selected, bool english);

// The pop-up's commands for the selected codes.
struct SelectionCommands {
  bool Load = false;
  bool Save = false;
  bool Delete = false;
};
SelectionCommands CheckSelected(std::span<const std::uint32_t> codes);

// The name that the pattern save dialog proposes: "Pattern0A.vqp".
std::string ProposedPatternFile(int pattern);

}  // namespace sorv
