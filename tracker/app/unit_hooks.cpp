#include "tracker/app/unit_hooks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>
#include <memory>

#include "platform/forms/prompts.h"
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
#include "tracker/shell/library/scan_form.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

std::unique_ptr<DBThread> database;
std::unique_ptr<ScanThread> scanner;
std::unique_ptr<TScanForm> scan_form;

// The File menu's module library on the database worker.
class WorkerModuleQuery final : public ModuleQuery {
 public:
  explicit WorkerModuleQuery(std::shared_ptr<DBQuery> query) : query_(std::move(query)) {}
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
  std::unique_ptr<ModuleQuery> Query(std::string_view sql, const std::vector<LibraryValue>& values,
                                     bool rows_wanted) override {
    if (!database) return nullptr;
    std::vector<DBValue> bound;
    for (const LibraryValue& v : values) std::visit([&](const auto& x) { bound.emplace_back(x); }, v);
    auto query = database->Query(std::string(sql), std::move(bound), rows_wanted);
    if (!query) return nullptr;
    return std::make_unique<WorkerModuleQuery>(std::move(query));
  }
};

// What extensions ask of the program's windows and commands.
class ProgramExtensionCalls final : public ExtensionHostCalls {
 public:
  void Open() override { OpenModule(); }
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
  void ShowException(std::string_view text) override {
    Prompts().MessageBox(QString::fromUtf8(text.data(), static_cast<int>(text.size())), kDefaultCaption,
                         kMbOk | kMbIconError);
  }
};

std::uint8_t* ExportSettingsBytes() {
  return reinterpret_cast<std::uint8_t*>(&WaveExportSettings);
}

void InstallLibraryHooks() {
  static WorkerModuleLibrary library;
  Hooks().CreateDatabaseWorker = [](const std::filesystem::path&) {
    database = CreateLibraryDatabase();
    if (database) SetModuleDatabase(&library);
  };
  Hooks().WaitDatabaseReady = [] {
    if (database) database->WaitReady();
  };
  Hooks().CreateScanThread = [] {
    if (!database || scanner) return;
    scanner = std::make_unique<ScanThread>(*database);
    scanner->SetHostValues({MixRate > 0 ? static_cast<int>(MixRate) : 44100, 512, 125.0});
    if (VQ2Form) {
      scanner->SetUserInterface(
          ScanUserInterfaceOn(VQ2Form, [](const std::string& text) { VQ2Form->SetStatusText(text); }));
    }
  };
  Hooks().PluginTableEmpty = [] { return database && !LibraryQueries(*database).AnyPluginKnown(); };
  Hooks().ScanPluginFolder = [](const std::string& folder) {
    if (!scanner) return;
    if (!scan_form) scan_form.reset(CreateForm<TScanForm>(VQ2Form));
    ScanFoldersWithWindow(*scanner, *scan_form, {folder});
  };
  Hooks().TerminateScanThread = [] {
    if (!scanner) return;
    scanner->Terminate();
    scanner->WaitFor();
    scanner.reset();
    scan_form.reset();
  };
  Hooks().TerminateDatabaseWorker = [] {
    if (!database) return;
    SetModuleDatabase(nullptr);
    database->Terminate();
    database->WaitFor();
    database.reset();
  };
}

void InstallExtensionHooks() {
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
  Hooks().InstallCrashHandler = [](bool debugger_attached) { InstallCrashHandler(debugger_attached); };
  Hooks().RemoveCrashHandler = [] { RemoveCrashHandler(); };
  Hooks().ShowCrashForm = [] { return ShowCrashFormIfNeeded() == kModalOk; };
}

}  // namespace

std::optional<std::string> LookUpPluginInLibrary(const std::string& unique_id) {
  if (!database) return std::nullopt;
  return LibraryQueries(*database).LookUpPluginFile(unique_id);
}

DBThread* LibraryDatabase() { return database.get(); }

void IndexPluginInLibrary(const std::string& path) {
  if (scanner) scanner->IndexPluginNow(path);
}

void InstallUnitHooks() {
  InstallLibraryHooks();
  InstallExtensionHooks();
  InstallCrashHooks();
}

}  // namespace sorv
