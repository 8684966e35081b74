#pragma once
// The installer's place on the desktop: launchers, the help link and the uninstall entry as desktop entries,
// the file types as a shared-MIME package with our entries as the defaults of the types we open, and their
// removal. Outside programs are started with argument vectors, never through a shell.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorv::setup {

// The folders of the desktop the installer writes into.
struct DesktopPlaces {
  std::filesystem::path Applications;  // $XDG_DATA_HOME/applications: the Programs and Start menus
  std::filesystem::path Desktop;       // xdg-user-dir DESKTOP
  std::filesystem::path DataHome;      // $XDG_DATA_HOME (mime/, icons/)
  std::filesystem::path MimeApps;      // $XDG_CONFIG_HOME/mimeapps.list
};
DesktopPlaces CurrentDesktopPlaces();

// Runs a program with its arguments and waits; its exit code, or -1 when it could not run. `output`, when
// given, receives what it wrote on its standard output.
int RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr);
// Starts a program in `folder` without waiting for it.
bool StartProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder);

// One file type of the program.
struct FileType {
  const char* Extension;  // with its dot
  int Bit;                // bit of the foreign associations, -1 for a native type
  const char* TypeWord;
  const char* Description;
  bool ExtensionInProgId;
  bool OpenCommand;
  int Icon;                 // index of the document icon, 1 to 10
  const char* ForeignMime;  // the shared-mime-info type of a foreign extension
};
extern const std::vector<FileType> kFileTypes;
std::string ProgId(const FileType& type);
// Our type name of a native extension, the shared one of a foreign extension.
std::string MimeType(const FileType& type);
// Desktop-entry id of a type's open command.
std::string OpenEntryId(const FileType& type);

// Quotes one argument of an Exec line (then escaped as a desktop-entry string).
std::string ExecArgument(const std::string& argument);

// Writes the MIME package and the open entries, makes our entries the defaults of the chosen types, and
// brings the desktop's databases up to date.
void WriteAssociations(const DesktopPlaces& places, const std::string& path, std::uint32_t extensions);
// Removes them again; a type whose default another entry took since keeps it.
void RemoveAssociations(const DesktopPlaces& places, std::uint32_t extensions);

// Shortcuts chosen on the install page, and what was made.
struct ShortcutRequest {
  bool ProgramsMenu = true, StartMenu = false, Desktop = false;
  bool English = true;
};
struct ShortcutResult {
  std::uint32_t InstalledShortcuts = 0;
  std::string StartMenuPath;
  std::string NewMenuPath;
};
ShortcutResult CreateShortcuts(const DesktopPlaces& places, const std::string& path,
                               const ShortcutRequest& request);
void RemoveShortcuts(const DesktopPlaces& places, std::uint32_t installed, const std::string& start_menu_path,
                     const std::string& new_menu_path, bool english);

// The uninstall entry, which starts the uninstaller copy with "-uninstall".
void WriteUninstallEntry(const DesktopPlaces& places, const std::filesystem::path& uninstaller);
void RemoveUninstallEntry(const DesktopPlaces& places);

// mimeapps.list without the defaults naming `entry`; sections left empty go, and a file left empty too.
// Answers the new text, or none when nothing is left.
std::optional<std::string> WithoutDefaults(const std::string& text, const std::vector<std::string>& entries);

}  // namespace sorv::setup
