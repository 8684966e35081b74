#pragma once
// The File menu, the Pattern menu's load and save and the tool bar's New, Open and Save of the main window:
// modules made, opened and saved, the start-up module, the favourite and recent menus, patterns loaded and
// saved, and the exports (Wave through the export formats, Ogg, MIDI, the ringtone text).
//
// InstallFileCommands binds them to the window's items; the program calls OpenModule for its open command.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace sorv {

class TVQ2Form;

inline constexpr const char* kStartupModule = "Default.vq2";
// Option switches read here.
inline constexpr int kOptionConfirmOverwriting = 4;

// The mix routine an export format renders with, and the routine an export format entry carries.
using ExportMixRoutine = void (*)();
using ExportFormatRoutine = std::int32_t (*)(const char* target, ExportMixRoutine mix, std::uint32_t samples);

class FileCommands {
 public:
  explicit FileCommands(TVQ2Form& form);

  void New(int tag);
  void Open();
  void Save();
  void SaveAs(const std::string& proposed = {});
  void msavedefaultClick();
  void mfileClick();
  void FillModuleMenus();
  void lastclick(std::int64_t id);
  void PattLoad();
  void PattSave();
  void Build();
  void moggexportClick();
  void mmidiexpClick();
  void RTTTL1Click();

  // What the commands look at besides the song; tests replace them.
  std::function<bool()> ShiftHeld;
  std::function<std::uint64_t()> ClockMs;
  // The Wave export dialog; true when it closed with its export result. Without one, Build runs with the
  // last settings, as with Shift held.
  std::function<bool()> ShowBuildDialog;

 private:
  TVQ2Form& form_;
};

// Binds the commands to the window's items and enables them; the object lives as long as the window.
FileCommands& InstallFileCommands(TVQ2Form& form);
// The installed commands (nullptr before InstallFileCommands).
FileCommands* InstalledFileCommands();
// The open command of the main window, for the program to call.
void OpenModule();

// The rules behind the commands.
// The module's name with the extension of the mode (".xm" / ".vq2") unless it has it already.
std::filesystem::path ModuleSaveTarget(const std::filesystem::path& file, bool ft2);
// Save As's proposal: the target above; without a file, the title when it makes a file name, else
// "Untitled", with the mode's extension.
std::filesystem::path ProposedModuleName(const std::filesystem::path& file, std::string_view title, bool ft2);
// The save dialog's type change: the part after the name's first "." becomes "vq2" (".vq2" appended when
// there is none); an empty name stays empty.
QString TypeChangedName(const QString& name);
// "Pattern1A.vqp".
QString PatternFileProposal(int pattern);
// The caption after a save: "Sorvinaxel 2 - [song.vq2]".
std::string SavedCaption(const std::filesystem::path& file);
// The elapsed time of a build: minutes, "'", seconds, "''" (3'7'').
std::string BuildingTime(std::uint64_t milliseconds);
// The ringtone text of the first track along the song.
std::string RingtoneText();
// The start-up module: in the per-user folder when it is there, else in the program folder.
std::filesystem::path StartupModuleFile();

}  // namespace sorv
