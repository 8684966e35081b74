#pragma once
// The options dialog over the fake sound families and the fake MIDI system: a shell and an engine that
// record what the dialog asks of the program (the engine's calls still run the real routines), and the
// dialog made in the chosen language and shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/fake_audio.h"
#include "platform/audio/fake_midi.h"
#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/mix_timer.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/resampling.h"
#include "tracker/services/options/config_form.h"
#include "tracker/services/options/options_shell.h"
#include "tracker/services/options/win_form.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv::testing {

// Queued answers are used up from the front, one for each question; an empty queue plays a user
// who cancels. Refreshes have a list of their own, apart from the other calls.
struct RecordingShell : OptionsShell {
  std::vector<std::string> Calls;
  std::vector<DisplayRefresh> Refreshes;
  int Depth = 32;
  std::vector<std::uint32_t> Colors;  // answers of the colour dialog; empty: cancelled
  void Refresh(DisplayRefresh step) override { Refreshes.push_back(step); }
  int DesktopColorDepth() override { return Depth; }
  // Ignores the colour it is offered, so a test that needs a real change must queue a different
  // one.
  std::optional<std::uint32_t> PickColor(std::uint32_t) override {
    if (Colors.empty()) return std::nullopt;
    const std::uint32_t c = Colors.front();
    Colors.erase(Colors.begin());
    return c;
  }
  std::vector<std::string> Folders;  // answers of the folder browser; empty: closed without a choice
  void MarkPluginMenu() override { Calls.push_back("MarkPluginMenu"); }
  void SelectPatternManagerPage(bool old_manager) override {
    Calls.push_back(std::string("SelectPatternManagerPage ") + (old_manager ? "1" : "0"));
  }
  void ApplyStayOnTop(int number) override { Calls.push_back("ApplyStayOnTop " + std::to_string(number)); }
  void SetPluginWindowsOnTop(bool on) override {
    Calls.push_back(std::string("SetPluginWindowsOnTop ") + (on ? "1" : "0"));
  }
  void ShowHelpTopic(const std::string& topic) override { Calls.push_back("Help " + topic); }
  std::optional<std::string> SelectFolder(const std::string& title, const std::string&) override {
    // Logged before the queue is looked at, so a browser closed without a choice still leaves an
    // entry.
    Calls.push_back("SelectFolder " + title);
    if (Folders.empty()) return std::nullopt;
    std::string folder = Folders.front();
    Folders.erase(Folders.begin());
    return folder;
  }
};

// Records the output and MIDI calls and runs them.
struct RecordingEngine : OptionsEngine {
  // Each entry is added before the real routine runs, so the log shows the order in which calls
  // began.
  std::vector<std::string> Calls;
  bool StopPlayback(bool force) override {
    Calls.push_back("StopPlayback");
    return OptionsEngine::StopPlayback(force);
  }
  bool StartPlayback(std::uint8_t mode) override {
    Calls.push_back("StartPlayback " + std::to_string(mode));
    return OptionsEngine::StartPlayback(mode);
  }
  void StopSound() override {
    Calls.push_back("StopSound");
    OptionsEngine::StopSound();
  }
  void StartSound() override {
    // Notes the device name as it stands at the moment of the call, which shows whether the dialog
    // stored the new device before starting it.
    Calls.push_back("StartSound " + OutputDeviceName);
    OptionsEngine::StartSound();
  }
  void SyncWaveOutPosition() override {
    Calls.push_back("SyncWaveOutPosition");
    OptionsEngine::SyncWaveOutPosition();
  }
  void SelectInterpolation() override {
    Calls.push_back("SelectInterpolation");
    OptionsEngine::SelectInterpolation();
  }
  void ResetFilterWindow() override {
    Calls.push_back("ResetFilterWindow");
    OptionsEngine::ResetFilterWindow();
  }
  void UpdateTrackEffect(int track, std::uint32_t changed) override {
    // Tracks 0 and 64 are logged as samples; the update itself still runs for every track passed
    // in.
    if (track == 0 || track == 64) Calls.push_back("UpdateTrackEffect " + std::to_string(track));
    OptionsEngine::UpdateTrackEffect(track, changed);
  }
  void CloseMidiDevices() override {
    Calls.push_back("CloseMidiDevices");
    OptionsEngine::CloseMidiDevices();
  }
  void OpenMidiDevices() override {
    Calls.push_back("OpenMidiDevices");
    OptionsEngine::OpenMidiDevices();
  }
  // Passed on without an entry, so expected call lists do not contain it.
  void SetSMPMode(bool on) override { OptionsEngine::SetSMPMode(on); }
  void SaveSettings() override {
    Calls.push_back("SaveSettings");
    OptionsEngine::SaveSettings();
  }
  void LoadSettings() override {
    Calls.push_back("LoadSettings");
    OptionsEngine::LoadSettings();
  }
};

// Prepares settings, mixer, devices and the recording objects for each test, and undoes the global
// installations afterwards, since these live in the process and not in the fixture.
class OptionsDialogTest : public ::testing::Test {
 protected:
  // The settings and per-user files of this test process alone: tests compare the settings file with what
  // they saved, while other test processes save theirs meanwhile.
  static void UsePrivateFolders() {
    // A static initialiser, so the folders are made and the environment is set once per process,
    // at the first test. The process id in the name keeps parallel test processes apart.
    static const std::filesystem::path root = [] {
      const std::filesystem::path r =
          std::filesystem::path(::testing::TempDir()) / ("sorv-options-" + std::to_string(::getpid()));
      std::filesystem::create_directories(r / "settings");
      std::filesystem::create_directories(r / "user");
      ::setenv("SORVINAXEL_REGISTRY_DIR", (r / "settings").c_str(), 1);
      ::setenv("SORVINAXEL_USER_DIR", (r / "user").c_str(), 1);
      return r;
    }();
    // Constructed after root and therefore destroyed before it, so the path is still alive when
    // the folders are removed at exit. The error code keeps a failed removal from throwing out of
    // a destructor.
    static const struct Cleanup {
      ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
      }
    } cleanup;
    (void)cleanup;
  }

  // `fake_devices`: the fake sound families and MIDI system; otherwise the system's (JACK, PulseAudio, ALSA).
  explicit OptionsDialogTest(bool fake_devices = true, bool display = false)
      : fake_(fake_devices), display_(display) {}

  // The order matters: the private folders come before anything touches settings, and the fakes go
  // in before the devices are enumerated, or the lists would be built from the machine's own
  // hardware.
  void SetUp() override {
    UsePrivateFolders();
    if (display_) {
      // The skip returns from this function alone: a derived SetUp carries on after it, and
      // TearDown still runs.
      if (test::X11App() == nullptr) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    } else {
      test::OffscreenApp();
    }
    ResetSettingsToDefaults();
    // The locks are made by the first test and kept for the later ones; TearDown leaves them in
    // place.
    if (!AudioLock) CreateAudioLocks();
    InitMixer();
    InitResampling();
    InitModuleData();
    if (fake_) {
      audio::InstallAudioBackend(&backend);
      InstallMixTimer(&timer);
      backend.Wave.Devices = {"Wave A", "Wave B"};
      backend.Sound.Present = true;
      midi.Inputs = {"Keys In", "Pads In"};
      midi.Outputs = {"Synth Out", "Drum Out"};
      audio::InstallMidiSystem(&midi);
    }
    EnumerateSoundDevices();
    EnumerateMidiDevices();
    InstallOptionsShell(&shell);
    InstallOptionsEngine(&engine);
  }
  // Takes things down in reverse: forms first, while the shell and engine they call are still
  // installed, then sound and MIDI while their backends are, and the fakes last. The globals
  // return to defaults so that no test inherits another's settings.
  void TearDown() override {
    form.reset();
    windows.reset();
    StopSound();
    CloseMidiDevices();
    DoneSoundDevices();
    InstallOptionsShell(nullptr);
    InstallOptionsEngine(nullptr);
    if (fake_) {
      audio::InstallMidiSystem(nullptr);
      InstallMixTimer(nullptr);
      audio::InstallAudioBackend(nullptr);
    }
    ResetSettingsToDefaults();
    SetFormsEnglish(false);
  }

  // Opens the output the settings name, as the program's start-up does.
  void OpenOutput(const std::string& name) {
    OutputDeviceName = name;
    // rfind with position 0 tests for a prefix. A name starting "DX: " or "ASIO: " turns the flag
    // on; another name turns it off. It must be set before the sound starts.
    UseDirectSound = name.rfind("DX: ", 0) == 0 || name.rfind("ASIO: ", 0) == 0;
    StartSound();
  }

  // The language is chosen before the forms are created. May be called again within a test: the
  // new forms then replace and delete the earlier ones, so pointers into the old dialog become
  // invalid.
  void MakeDialog(bool english) {
    SetFormsEnglish(english);
    Language = english ? 1 : 0;
    windows.reset(CreateForm<TWinForm>());
    form.reset(CreateForm<TConfigForm>());
  }
  // Waits until the form is visible, then empties the engine's log so that it starts with the
  // test's own actions. The shell's logs are kept; a test that wants them empty clears them
  // itself.
  void Show() {
    form->show();
    test::ProcessUntil([&] { return form->isVisible(); });
    engine.Calls.clear();
  }
  // Position of the first entry with exactly this name in the dialog's device list, or -1 when
  // there is none.
  int DeviceIndex(const std::string& name) {
    for (std::size_t i = 0; i < form->DeviceEntries().size(); ++i)
      if (form->DeviceEntries()[i].Name == name) return static_cast<int>(i);
    return -1;
  }

  bool fake_;
  bool display_;
  audio::FakeAudioBackend backend;
  audio::FakeMidi midi;
  ManualMixTimer timer;
  RecordingShell shell;
  RecordingEngine engine;
  // Declared after the shell and the engine, so the forms would be destroyed before them even
  // without the resets in TearDown.
  std::unique_ptr<TWinForm> windows;
  std::unique_ptr<TConfigForm> form;
};

}  // namespace sorv::testing
