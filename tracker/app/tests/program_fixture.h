// The program's main window started in the test process with private settings, per-user files and scripted
// answers, each step and hook recorded.
#pragma once

#include "tracker/app/instance_link.h"
#include "tracker/app/sequences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "tracker/app/program_engine.h"
#include "tracker/app/program_support.h"
#include "tracker/app/tests/test_modules.h"
#include "tracker/app/vq2_window.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/transport.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv::app_test {

namespace fs = std::filesystem;

// Runs the program's main window inside the test process and keeps a record of what it does. SetUp
// points prompts, trace, settings and user files at the running test, Start turns an argument list
// into switches and a visible window, and TearDown closes that window before it puts the
// process-wide state back. Trace names and hook names arrive through callbacks that share one
// mutex. Hooks are reset in SetUp, so a test that wants startup hooks recorded calls RecordHooks
// before Start.
inline ScriptedPrompts::Answer Answer(int button) {
  return ScriptedPrompts::Answer{ScriptedPrompts::Kind::MessageBox, button, std::nullopt, std::nullopt};
}

// Replaces the meter drawing with a counter, so a test can tell how often a refresh was asked for.
// The counter is atomic and can be read without the fixture's mutex.
class CountingWindow : public VQ2MainWindow {
 public:
  std::atomic<int> refreshes{0};
  void DrawCpuMeter() override { ++refreshes; }
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    // A function-local static is initialised once per process, so the engine is installed by the
    // first test and shared by the later ones.
    static const bool engine = [] {
      InstallProgramEngine();
      return true;
    }();
    (void)engine;
    ResetProgramHooks();
    // The prompt service takes ownership in the next statement; prompts_ stays a borrowed pointer
    // for queueing answers and must not be deleted here.
    prompts_ = new ScriptedPrompts;
    SetPromptService(std::unique_ptr<PromptService>(prompts_));
    // The callback holds this, so TearDown has to remove it before the fixture is destroyed. The
    // view is copied into a string because the caller's text need not outlive the call.
    SetProgramTrace([this](std::string_view name) {
      const std::lock_guard lock(mutex_);
      trace_.emplace_back(name);
    });
    // Settings and per-user files of this test alone: other test programs use the shared ones meanwhile.
    char name[] = "/tmp/sorv-program-test-XXXXXX";
    // mkdtemp writes the unique suffix into its argument, which is why the name is a writable
    // array and not a literal.
    home_ = ::mkdtemp(name);
    user_ = home_ / "user";
    fs::create_directories(user_);
    // The old values must be read before the setenv calls below replace them.
    for (const char* variable : {"SORVINAXEL_USER_DIR", "SORVINAXEL_REGISTRY_DIR"}) {
      const char* value = std::getenv(variable);
      saved_env_.emplace_back(variable, value ? value : "");
    }
    ::setenv("SORVINAXEL_USER_DIR", user_.c_str(), 1);
    ::setenv("SORVINAXEL_REGISTRY_DIR", (home_ / "settings").c_str(), 1);
    program_folder_ = ProgramFolder();
    StartupSwitches = {};
    ModuleTitle = "";
  }
  void TearDown() override {
    if (window_ && !window_->Closing()) {
      // The answer is queued before close(), so that a question raised during closing finds it in
      // the script.
      prompts_->Push(Answer(kIdNo));
      window_->close();
    }
    // The window goes first, while the trace, prompts and hooks it may still use are in place.
    // Deleting null is harmless when a test never called Start.
    delete window_;
    window_ = nullptr;
    SetProgramTrace(nullptr);
    SetPromptService(nullptr);
    ResetProgramHooks();
    CommandArguments.clear();
    StartupSwitches = {};
    SetProgramFolder(program_folder_);
    for (const auto& [variable, value] : saved_env_) ::setenv(variable.c_str(), value.c_str(), 1);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  void Start(std::vector<std::string> arguments) {
    CommandArguments = std::move(arguments);
    ParseCommandSwitches();
    // Set after parsing, so that nothing in the arguments can undo it.
    StartupSwitches.NoMidi = StartupSwitches.NoStartupMidi = true;
    SuspendCount = 0;  // as at the start of a process (an earlier close left it raised)
    window_ = CreateForm<CountingWindow>();
    window_->StartUp();
    window_->show();
    // Events must be processed for the window to appear. A failed ASSERT returns from Start only;
    // the calling test goes on unless it checks for the failure.
    ASSERT_TRUE(test::ProcessUntil([&] { return window_->isVisible(); }));
  }
  std::vector<std::string> Trace() {
    const std::lock_guard lock(mutex_);
    return trace_;
  }
  // Gives the rest of each trace name that begins with the prefix, in recorded order: with prefix
  // "Load", "LoadSong" yields "Song" and "Reload" is left out. It works on the copy from Trace(),
  // so the mutex is not held meanwhile.
  std::vector<std::string> TraceFrom(std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& name : Trace())
      if (name.rfind(prefix, 0) == 0) out.push_back(name.substr(prefix.size()));
    return out;
  }
  // Every hook records its name.
  void RecordHooks() {
    ProgramHooks& h = Hooks();
    // Builds a callable that appends one name. The hooks below that need an argument or a result
    // capture rec by value, since this local is gone once RecordHooks returns.
    auto rec = [this](const char* name) {
      return [this, name] {
        const std::lock_guard lock(mutex_);
        hooks_.emplace_back(name);
      };
    };
    h.CreateDatabaseWorker = [rec](const fs::path&) { rec("CreateDatabaseWorker")(); };
    h.SetUpUpdateCheck = rec("SetUpUpdateCheck");
    h.CreateExtensionInterface = rec("CreateExtensionInterface");
    h.LoadExtensions = rec("LoadExtensions");
    h.InitReWire = [rec] {
      rec("InitReWire")();
      throw std::runtime_error("no ReWire here");  // swallowed
    };
    h.CreateSecondaryForms = rec("CreateSecondaryForms");
    h.WaitDatabaseReady = rec("WaitDatabaseReady");
    h.CreateScanThread = rec("CreateScanThread");
    h.ReopenWindows = rec("ReopenWindows");
    // A hook with a result records its call and then gives a fixed reply.
    h.PluginTableEmpty = [rec] {
      rec("PluginTableEmpty")();
      return true;
    };
    h.ScanPluginFolder = [rec](const std::string&) { rec("ScanPluginFolder")(); };
    h.ReWireIsCloseOK = [rec] {
      rec("ReWireIsCloseOK")();
      return true;
    };
    h.AbortUpdateCheck = rec("AbortUpdateCheck");
    h.DisconnectChat = rec("DisconnectChat");
    h.RememberVisibleWindows = rec("RememberVisibleWindows");
    h.TerminateScanThread = rec("TerminateScanThread");
    // The name is recorded before the throw, so the call shows in hooks_ even though it fails.
    h.DoneReWire = [rec] {
      rec("DoneReWire")();
      throw std::runtime_error("swallowed as well");
    };
    h.FreeClipboards = rec("FreeClipboards");
    h.UnloadExtensions = rec("UnloadExtensions");
    h.DoneASPI = rec("DoneASPI");
    h.TerminateDatabaseWorker = rec("TerminateDatabaseWorker");
  }

  ScriptedPrompts* prompts_ = nullptr;
  CountingWindow* window_ = nullptr;
  // Guards both trace_ and hooks_.
  std::mutex mutex_;
  std::vector<std::string> trace_;
  std::vector<std::string> hooks_;
  fs::path home_;
  fs::path user_;
  fs::path program_folder_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
};

}  // namespace sorv::app_test
