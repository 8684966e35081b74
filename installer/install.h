#pragma once
// The install and uninstall procedures, on a target folder, without the window: the window passes what its
// controls hold and answers the questions through `SetupPrompter`.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "installer/desktop.h"

namespace sorv::setup {

// Message box buttons and icons, as the prompt service takes them.
inline constexpr std::uint32_t kAskOkCancel = 0x1;
inline constexpr std::uint32_t kAskYesNo = 0x4;
inline constexpr std::uint32_t kIconError = 0x10;
inline constexpr std::uint32_t kIconQuestion = 0x20;
inline constexpr std::uint32_t kIconWarning = 0x30;
inline constexpr std::uint32_t kIconInformation = 0x40;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

struct SetupPrompter {
  std::function<int(const std::string& text, const std::string& caption, std::uint32_t flags)> Ask;
  std::function<void()> Step;  // one step of the progress bar
};

struct InstallRequest {
  std::filesystem::path SetupFolder;
  std::filesystem::path ProgramFile;        // the running setup program, copied as the uninstaller
  std::filesystem::path UninstallerFolder;  // where that copy goes (the per-user folder)
  std::string Path;                         // the target folder, without a trailing "/"
  std::string PluginFolderText;             // as typed; empty for Path/VST
  std::vector<std::string> BundleRows;      // folder names of the ticked optional plug-ins
  bool HasBundleRows = false;
  std::uint32_t Extensions = 0;  // ticked foreign associations
  ShortcutRequest Shortcuts;
  bool Chat = true, Updates = true, News = true;
  bool English = true;
  bool IsAdmin = true;
  bool HighColour = true;
  bool FlatButtons = true;
  unsigned Processors = 1;
  DesktopPlaces Places;
};

enum class InstallResult { FolderError, Done };
InstallResult RunInstall(const InstallRequest& request, const SetupPrompter& prompter, std::mt19937& random);

struct UninstallRequest {
  std::string WindowPath;  // the target the window computed, used when no installation values are stored
  bool Songs = true, Plugins = true, Samples = true;
  bool English = true;
  std::filesystem::path ProgramFile;
  std::filesystem::path UserFolder;  // where the program writes its files and the uninstaller copy lies
  DesktopPlaces Places;
};
void RunUninstall(const UninstallRequest& request, const SetupPrompter& prompter);

}  // namespace sorv::setup
