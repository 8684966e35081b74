/*
 * Fills the program's hook table with functions that create, use and tear down the library
 * database worker, the plug-in scanner, the extension host and the crash handler. The library
 * objects sit in file-level pointers shared by the hooks, and a null pointer means that part is
 * not there. The scanner is built on the database and the options library on both, so they are
 * created in that order and torn down in reverse. Module menu queries pass through an adapter that
 * turns the worker's rows into plain strings. Installing only stores the hooks; the worker and
 * scanner appear when the program calls them.
 */
#include "tracker/app/unit_hooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMetaObject>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <memory>

#include "platform/forms/prompts.h"
#include "platform/system/thread_start.h"
#include "tracker/app/program_body.h"
#include "tracker/app/program_support.h"
#include "tracker/app/sequences.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/transport.h"
#include "tracker/services/library/library_db.h"
#include "tracker/services/library/scan_thread.h"
#include "tracker/shell/crash/crash_form.h"
#include "tracker/shell/crash/crash_handler.h"
#include "tracker/shell/extension_host.h"
#include "tracker/shell/file_commands/file_commands.h"
#include "tracker/shell/file_commands/module_library.h"
#include "tracker/services/options/options_library.h"
#include "tracker/shell/library/scan_form.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

// Declared in the order they depend on each other. If the program exits without the terminate
// hooks, static destruction runs from the last to the first, so options_library goes before what
// it was built on.
std::unique_ptr<DBThread> database;
std::unique_ptr<ScanThread> scanner;
std::unique_ptr<TScanForm> scan_form;
std::unique_ptr<DatabaseOptionsLibrary> options_library;

// The File menu's module library on the database worker.
class WorkerModuleQuery final : public ModuleQuery {
 public:
  // Sharing ownership keeps the query alive while rows are read, after the Query call that made it
  // has returned.
  explicit WorkerModuleQuery(std::shared_ptr<DBQuery> query) : query_(std::move(query)) {}
  // Replaces what row held with the next stored row. A column without a value becomes an empty
  // string, so the reader cannot tell the two apart. At the end row keeps its old contents.
  bool Next(std::vector<std::string>& row) override {
    DBQuery::Row stored;
    if (!query_->Next(stored)) return false;
    row.clear();
    for (const auto& column : stored) row.push_back(column.value_or(std::string()));
    return true;
  }

 private:
  std::shared_ptr<DBQuery> query_;
};

class WorkerModuleLibrary final : public ModuleLibrary {
 public:
  // Gives nullptr without a worker or when the worker returns no query, so callers must test the
  // result.
  std::unique_ptr<ModuleQuery> Query(std::string_view sql, const std::vector<LibraryValue>& values,
                                     bool rows_wanted) override {
    if (!database) return nullptr;
    std::vector<DBValue> bound;
    // Each value is a variant; the visit builds a DBValue from whichever type it holds and keeps
    // the order of the list.
    for (const LibraryValue& v : values) std::visit([&](const auto& x) { bound.emplace_back(x); }, v);
    auto query = database->Query(std::string(sql), std::move(bound), rows_wanted);
    if (!query) return nullptr;
    return std::make_unique<WorkerModuleQuery>(std::move(query));
  }
};

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Searches all descendants of the main window by object name. The result is nullptr before the
// window exists or when it has no such menu, and the callers here test for that.
QMenu* MainMenu(const char* name) {
  return VQ2Form ? VQ2Form->findChild<QMenu*>(QString::fromUtf8(name)) : nullptr;
}

// An item whose click runs the extension's routine; without one it does nothing.
void AddRoutineItem(QMenu* menu, std::string_view caption, TVQ2MenuRoutine routine) {
  if (!menu) return;
  QAction* item = menu->addAction(Q(caption));
  item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(routine)));
  // The menu is the context object, so the connection ends when the menu is destroyed.
  if (routine) QObject::connect(item, &QAction::triggered, menu, [routine] { routine(); });
}

// What extensions ask of the program's windows and commands.
class ProgramExtensionCalls final : public ExtensionHostCalls {
 public:
  void Open() override { OpenModule(); }
  // Mode 0 starts nothing and only sets PlayState to 0. The sorv:: prefix is needed because the
  // bare name would find this method and call it again without end.
  void StartPlayback(std::uint8_t mode) override {
    if (mode != 0) {
      sorv::StartPlayback(mode);
    } else {
      PlayState = 0;
    }
  }
  void StopPlayback() override { sorv::StopPlayback(false); }
  void SetProgressRange(std::int32_t maximum, std::int32_t step) override {
    if (VQ2Form) VQ2Form->SetProgressRange(maximum, step);
  }
  void SetProgress(std::int32_t position) override {
    if (!VQ2Form) return;
    VQ2Form->ResetProgress();
    VQ2Form->AdvanceProgress(position);
  }
  void StepProgress() override {
    if (VQ2Form) VQ2Form->StepProgress();
  }
  void Repaint() override {
    if (VQ2Form) VQ2Form->repaint();
  }
  // The items extensions add to the main window's menus.
  void AddExtensionItem(int slot, std::string_view name) override {
    QMenu* menu = MainMenu("mexts");
    if (!menu) return;
    menu->setEnabled(true);
    QAction* item = menu->addAction(Q(name));
    item->setData(slot);
    QObject::connect(item, &QAction::triggered, menu, [slot] { AboutExtension(slot); });
  }
  void AddPatternSeparator() override {
    if (QMenu* menu = MainMenu("mpattern")) menu->addSeparator();
  }
  void AddPatternItem(std::string_view caption, TVQ2MenuRoutine routine) override {
    AddRoutineItem(MainMenu("mpattern"), caption, routine);
  }
  void AddExportItem(std::string_view caption, TVQ2MenuRoutine routine) override {
    AddRoutineItem(MainMenu("mexport"), caption, routine);
  }
  void AddSampleProcessItem(std::string_view caption, std::int32_t process) override {
    // Tagged only: what runs an extension's sample process from it is left to the extension.
    if (QMenu* menu = MainMenu("fxpopup")) menu->addAction(Q(caption))->setData(process);
  }
  void ShowException(std::string_view text) override {
    Prompts().MessageBox(QString::fromUtf8(text.data(), static_cast<int>(text.size())), kDefaultCaption,
                         kMbOk | kMbIconError);
  }
};

// Hands out the live settings, not a copy: a write through the pointer changes WaveExportSettings,
// and a change to that structure's layout moves the bytes a reader finds.
std::uint8_t* ExportSettingsBytes() {
  return reinterpret_cast<std::uint8_t*>(&WaveExportSettings);
}

void InstallLibraryHooks() {
  // Static because its address is handed to SetModuleDatabase and must outlive this function. It
  // holds no state and looks at the database pointer afresh on each query.
  static WorkerModuleLibrary library;
  Hooks().CreateDatabaseWorker = [](const std::filesystem::path&) {
    database = CreateLibraryDatabase();
    if (database) SetModuleDatabase(&library);
  };
  Hooks().WaitDatabaseReady = [] {
    if (database) database->WaitReady();
  };
  // Needs the database first. A second call returns early, so a scanner in use is not replaced.
  Hooks().CreateScanThread = [] {
    if (!database || scanner) return;
    scanner = std::make_unique<ScanThread>(*database);
    // A MixRate of 48000 passes through as it is, while 0 or less becomes 44100.
    scanner->SetHostValues({MixRate > 0 ? static_cast<int>(MixRate) : 44100, 512, 125.0});
    if (VQ2Form) {
      scanner->SetUserInterface(
          ScanUserInterfaceOn(VQ2Form, [](const std::string& text) { VQ2Form->SetStatusText(text); }));
    }
    // The options dialog's plug-ins page works on the same worker and scanner.
    if (!scan_form) scan_form.reset(CreateForm<TScanForm>(VQ2Form));
    options_library = std::make_unique<DatabaseOptionsLibrary>(*database, *scanner, *scan_form);
    InstallOptionsLibrary(options_library.get());
  };
  // Also false without a database, which keeps FormShow from starting a folder scan.
  Hooks().PluginTableEmpty = [] { return database && !LibraryQueries(*database).AnyPluginKnown(); };
  Hooks().ScanPluginFolder = [](const std::string& folder) {
    if (!scanner) return;
    if (!scan_form) scan_form.reset(CreateForm<TScanForm>(VQ2Form));
    ScanFoldersWithWindow(*scanner, *scan_form, {folder});
  };
  // The options library is unhooked and freed first because it works on the scanner. WaitFor then
  // makes sure the thread has ended before its object and the scan window are freed. This must run
  // before TerminateDatabaseWorker.
  Hooks().TerminateScanThread = [] {
    if (!scanner) return;
    InstallOptionsLibrary(nullptr);
    options_library.reset();
    scanner->Terminate();
    scanner->WaitFor();
    scanner.reset();
    scan_form.reset();
  };
  Hooks().TerminateDatabaseWorker = [] {
    if (!database) return;
    // Taken from the menu first, so no new query is started on a worker that is ending.
    SetModuleDatabase(nullptr);
    database->Terminate();
    database->WaitFor();
    database.reset();
  };
}

void InstallExtensionHooks() {
  // Static, so the function below can use it without a capture and its address stays valid after
  // this call returns.
  static ProgramExtensionCalls calls;
  Hooks().CreateExtensionInterface = [] {
    CreateExtensionInterface();
    InstallExtensionHostCalls(&calls);
    SetExportSettingsAccessor(ExportSettingsBytes);
  };
  Hooks().LoadExtensions = [] {
    if (LoadExtensions()) return;
    // The program does not run without its default extension.
    Prompts().MessageBox(QString::fromUtf8(Text(TextKey::NoDefaultExtensionText).data()), kDefaultCaption,
                         kMbOk | kMbIconError);
    std::exit(EXIT_FAILURE);
  };
  Hooks().UnloadExtensions = [] { UnloadExtensions(); };
}

void InstallCrashHooks() {
  Hooks().InstallCrashHandler = [](bool debugger_attached) {
    // The notice of a crash opens in a fresh start of this program, which shows it and ends.
    std::vector<std::string> notice;
    // With the error code a link that cannot be read does not throw; notice stays empty and the
    // handler is still installed.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) notice = {self.string(), std::string(kCrashNoticeSwitch)};
    InstallCrashHandler(debugger_attached, notice);
    SetThreadPreparer(PrepareCrashHandlerThread);
    if (DebugLogOpen()) SetFirstChanceLog(DebugLogDescriptor());
  };
  // Undoes the installation in reverse order: first the log descriptor, then the thread preparer,
  // and the handler itself last.
  Hooks().RemoveCrashHandler = [] {
    SetFirstChanceLog(-1);
    SetThreadPreparer(nullptr);
    RemoveCrashHandler();
  };
  // True only when the crash form was shown and closed with OK.
  Hooks().ShowCrashForm = [] { return ShowCrashFormIfNeeded() == kModalOk; };
}

}  // namespace

std::optional<std::string> LookUpPluginInLibrary(const std::string& unique_id) {
  if (!database) return std::nullopt;
  return LibraryQueries(*database).LookUpPluginFile(unique_id);
}

// The pointer is borrowed. TerminateDatabaseWorker frees the worker, so callers must not keep it
// past that.
DBThread* LibraryDatabase() { return database.get(); }

// Does nothing without a scanner, which exists from CreateScanThread until TerminateScanThread.
void IndexPluginInLibrary(const std::string& path) {
  if (scanner) scanner->IndexPluginNow(path);
}

void InstallUnitHooks() {
  InstallLibraryHooks();
  InstallExtensionHooks();
  InstallCrashHooks();
}

}  // namespace sorv
