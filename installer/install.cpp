/*
 * Carries out a whole installation or removal in one call, in a fixed order of steps. RunInstall
 * copies files first and collects failures in a CopyReport; shortcuts, associations, stored values
 * and the tips database follow only when that report is clean. RunUninstall reads the stored
 * values back, asks once, deletes the files, then takes out the desktop entries and settings those
 * values describe. Both talk to the user through the Ask and Step helpers, which accept a prompter
 * with either function left empty.
 */
#include "installer/install.h"

#include <unistd.h>

#include <cctype>
#include <system_error>

#include "installer/settings.h"
#include "installer/setup_files.h"
#include "installer/setup_texts.h"
#include "tracker/services/library/db_thread.h"
#include "tracker/services/library/library_db.h"

namespace sorv::setup {

namespace fs = std::filesystem;

namespace {

void Step(const SetupPrompter& prompter) {
  if (prompter.Step) prompter.Step();
}

// Without an Ask function the answer is Cancel, never Yes: an uninstall then stops at its
// question, and an install finishes without starting the program.
int Ask(const SetupPrompter& prompter, const std::string& text, const std::string& caption,
        std::uint32_t flags) {
  return prompter.Ask ? prompter.Ask(text, caption, flags) : kAnswerCancel;
}

// Opens the library file in the target folder, waits until the database thread is ready and queues
// one AddTip per non-empty line. A missing tips file is no error; the database is still opened and
// closed.
void FillDatabase(const std::string& path, const fs::path& tips_file) {
  DBThread database(fs::path(path) / kLibraryFileName);
  database.WaitReady();
  if (const std::optional<std::string> tips = ReadWholeFile(tips_file)) {
    LibraryQueries queries(database);
    for (const std::string& line : SplitLines(*tips)) {
      if (!line.empty()) queries.AddTip(line);
    }
  }
  // Every queued statement runs before the worker compacts the file and ends.
  database.Terminate();
  // Waits for the thread to end, so the tips are written before RunInstall offers to start the
  // program.
  database.WaitFor();
}

}  // namespace

InstallResult RunInstall(const InstallRequest& request, const SetupPrompter& prompter, std::mt19937& random) {
  const SetupTexts texts = LanguageTexts(request.English);
  const std::string& path = request.Path;

  bool copied = false;
  std::error_code ec;
  fs::create_directories(request.UninstallerFolder, ec);
  const std::string number =
      MakeUninstallerCopy(request.ProgramFile, request.UninstallerFolder, random, copied);

  CopyReport report;
  // The folders above the target are made too: the default target's parents need not exist yet.
  if (!fs::path(path).parent_path().empty()) fs::create_directories(fs::path(path).parent_path(), ec);
  CreateFolder(path, report);
  CopyFolder(path, request.SetupFolder / "Sorvinaxel", report);
  Step(prompter);

  // HasBundleRows says that plug-ins were on offer, not that one is ticked: with an empty
  // BundleRows the plug-in folder is still made.
  if (request.HasBundleRows) {
    const std::string plugin_folder =
        request.PluginFolderText.empty() ? path + "/VST" : request.PluginFolderText;
    CreateFolder(plugin_folder, report);
    for (const std::string& row : request.BundleRows) {
      CopyFolder(plugin_folder, request.SetupFolder / "Bundle" / row, report);
      Step(prompter);
    }
  }
  Step(prompter);  // system libraries: none to update here

  // A file that could not be copied leaves the installation as broken as a missing folder does.
  if (report.Failed()) {
    // Nothing is rolled back here. Files already copied and the uninstaller copy stay, but no
    // shortcut, association or setting has been written yet.
    Ask(prompter, texts.FolderError, kSetupCaption, kIconError);
    return InstallResult::FolderError;
  }

  const ShortcutResult shortcuts = CreateShortcuts(request.Places, path, request.Shortcuts);
  Step(prompter);

  WriteAssociations(request.Places, path, request.Extensions);
  // These values are what RunUninstall later reads to find the target, the plug-in folder, the
  // associations and the shortcuts.
  if (request.IsAdmin) {
    InstallationValues values;
    values.Path = path;
    values.PluginsPath = request.PluginFolderText;
    values.Extensions = request.Extensions;
    values.InstalledShortcuts = shortcuts.InstalledShortcuts;
    values.StartMenuPath = shortcuts.StartMenuPath;
    values.NewMenuPath = shortcuts.NewMenuPath;
    WriteInstallationValues(values);
    WriteUninstallEntry(request.Places,
                        request.UninstallerFolder / (std::string(kUninstallerPrefix) + number));
  }
  UserSettingsInput user;
  user.Language = request.English ? 1 : 0;
  user.HighColour = request.HighColour;
  user.FlatButtons = request.FlatButtons;
  user.Chat = request.Chat;
  user.Updates = request.Updates;
  user.News = request.News;
  user.Processors = request.Processors;
  user.PluginFolder = request.PluginFolderText;
  // Passed as a function, so the question appears only if and when WriteUserSettings calls it.
  user.KeepConfiguration = [&] {
    return Ask(prompter, texts.KeepConfiguration, kSetupCaption, kAskYesNo | kIconQuestion) == kAnswerYes;
  };
  WriteUserSettings(path, user);
  Step(prompter);

  FillDatabase(path, request.SetupFolder / "Tips.txt");
  Step(prompter);

  if (Ask(prompter, texts.RunNow, kSetupCaption, kAskYesNo | kIconQuestion) == kAnswerYes) {
    StartProgram({path + "/VQ2", "-first"}, path);
  }
  return InstallResult::Done;
}

void RunUninstall(const UninstallRequest& request, const SetupPrompter& prompter) {
  InstallationValues values;
  std::string path = request.WindowPath;
  // The stored path wins over the one from the window, which serves when nothing is stored or the
  // stored path is empty.
  if (ReadInstallationValues(values)) {
    if (!values.Path.empty()) path = values.Path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return;

  const SetupTexts texts = LanguageTexts(request.English);
  if (Ask(prompter, texts.UninstallQuestion, texts.UninstallCaption, kAskYesNo | kIconQuestion) !=
      kAnswerYes) {
    return;
  }

  RemoveReWireEntry();

  const fs::path target = path;
  // Deleting the list of a folder the user wants to keep must come before
  // RemoveListedFiles(target), which then finds no list there. Samples and kept plug-ins are
  // handled the same way.
  if (!request.Songs) ::unlink((target / "Songs" / kUninstallList).c_str());
  const fs::path plugin_folder = values.PluginsPath.empty() ? target / "VST" : fs::path(values.PluginsPath);
  if (request.Plugins) {
    RemoveListedFiles(plugin_folder);
    RemoveFolderWhenEmpty(target / "VST");
  } else {
    ::unlink((plugin_folder / kUninstallList).c_str());
  }
  if (!request.Samples) ::unlink((target / "Samples" / kUninstallList).c_str());

  // Files the program writes after installation, beside itself or in the per-user folder.
  for (const fs::path& folder : {target, request.UserFolder}) {
    // An empty folder would turn the names below into paths relative to the current directory.
    if (folder.empty()) continue;
    if (IsRealFolder(folder / "Extensions")) {
      if (folder == target) RemoveListedFiles(folder / "Extensions");
      ::unlink((folder / "Extensions" / "Wave.vqx").c_str());
      RemoveFolderWhenEmpty(folder / "Extensions");
    }
    for (const char* name : {"VQ2.gid", "VQ2.db", "VQ2.dat", "news.txt"}) ::unlink((folder / name).c_str());
  }
  RemoveListedFiles(target);
  RemoveFolderWhenEmpty(target);
  std::error_code ec;
  // Looks at the entry itself without following a link, so a target that is a dangling symbolic
  // link still counts as remaining.
  if (fs::exists(fs::symlink_status(target, ec))) {
    Ask(prompter, texts.RemainingFiles, texts.UninstallCaption, kIconInformation);
  }

  RemoveAssociations(request.Places, values.Extensions);
  RemoveSettings();
  RemoveShortcuts(request.Places, values.InstalledShortcuts, values.StartMenuPath, values.NewMenuPath,
                  request.English);
  RemoveUninstallEntry(request.Places);

  Ask(prompter, texts.UninstallDone, texts.UninstallCaption, kIconInformation);

  // The uninstaller copy removes itself; the setup program in its setup folder stays.
  std::string name = request.ProgramFile.filename().string().substr(0, 4);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Both tests must hold: the name starts with VQUN in any case, and the program lies in the user
  // folder. Linux allows a running program's file to be unlinked.
  if (name == "VQUN" && !request.UserFolder.empty() &&
      fs::equivalent(request.ProgramFile.parent_path(), request.UserFolder, ec)) {
    ::unlink(request.ProgramFile.c_str());
    RemoveFolderWhenEmpty(request.UserFolder);
  }
}

}  // namespace sorv::setup
