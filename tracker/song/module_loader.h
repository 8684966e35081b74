#pragma once
// The one way in which a module file is loaded (LoadModuleFile), the module title probe of the database
// indexer (ProbeModuleInfo), and the table of module formats that both choose from.
//
// Adding a format:
//   1. Write tracker/song/formats/<fmt>.cpp with its header formats/<fmt>.h. It offers
//        bool Load<Fmt>Module(const std::filesystem::path& file);   // resets the song and fills it
//      and, when the program writes the format, bool Save<Fmt>Module(const std::filesystem::path& file).
//      A reader reads the file from ModuleStartOffset on, reports its own errors through the prompt service
//      (module_file_host.h), returns false on any failure and leaves no half-filled song behind. It fills
//      LoadedModuleFacts with what the file declares.
//   2. Put its line into kModuleFormats in module_loader.cpp (or fill in the Load field of the line that is
//      already there for its extension). Nothing else changes: the dispatcher, modtool and the corpus test
//      pick the format up from the table.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace sorv {

// Title and author id of a module file, as the database indexer stores them.
struct ModuleTitleInfo {
  std::string Title;
  std::uint32_t AuthorId = 0;
};

struct ModuleFormat {
  // Upper case, with its dot: ".XM".
  std::string_view Extension;
  // Short lower-case name that tools report: "xm".
  std::string_view Name;
  // Resets the song model and reads the file into it; nullptr while the format has no reader.
  bool (*Load)(const std::filesystem::path& file) = nullptr;
  // Writes the current song; nullptr when the program does not write the format.
  bool (*Save)(const std::filesystem::path& file) = nullptr;
  // Reads the title (and author id) from the start of the file; nullptr when the format has none. The head
  // is at most kProbeHeadBytes long and may be shorter than the format's header.
  bool (*ProbeTitle)(std::span<const std::uint8_t> head, ModuleTitleInfo& info) = nullptr;
};

inline constexpr std::size_t kProbeHeadBytes = 1024;

// Every format, in the order of the module formats of the program.
std::span<const ModuleFormat> ModuleFormats();
// The format of a file name's extension (compared in upper case), or nullptr.
const ModuleFormat* FindModuleFormat(const std::filesystem::path& file);

// The counts that the last file read declared, where they differ from what the song model keeps (an XM's
// samples are spread over its instruments, a MOD declares 31 samples): a reader sets the ones it knows;
// LoadModuleFile clears them before the reader runs. -1 means the song model's count holds.
struct ModuleFacts {
  int Patterns = -1;
  int Instruments = -1;
  int Samples = -1;
};
extern ModuleFacts LoadedModuleFacts;

// Busy flags: "loading" pauses the plug-in idle work of the display refresh; "quiet file work" keeps the
// module writers away from the status bar and dialogs (the crash handler's rescue save sets it too).
extern bool ModuleLoading;
extern bool QuietFileWork;
// Where the module open dialog starts.
extern std::filesystem::path ModuleFolder;
// The position in the file from which the module readers count; a package importer sets it to the embedded
// module's position before calling the embedded format's reader.
extern std::uint64_t ModuleStartOffset;

// Loads a module by its extension's reader; true when the reader succeeded. A user load (open command,
// command line) also remembers the folder, titles the main window and may present the module's message.
bool LoadModuleFile(const std::filesystem::path& file, bool user_load);

// Title and author id of a module file without loading it; false when the file cannot be opened or its
// extension has no title probe.
bool ProbeModuleInfo(const std::filesystem::path& file, std::string& title, std::uint32_t& author_id);

// Title probes of the formats the indexer knows.
bool ProbeVQ2Title(std::span<const std::uint8_t> head, ModuleTitleInfo& info);
bool ProbeXMTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info);
bool ProbeITTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info);
bool ProbeMODTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info);
bool ProbeS3MTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info);

}  // namespace sorv
