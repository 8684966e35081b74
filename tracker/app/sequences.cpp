#include "tracker/app/sequences.h"

#include <cfenv>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QFont>
#include <QScreen>

#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "platform/system/opener.h"
#include "tracker/app/program_support.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voice_filter.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/ogg_export.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/sample_functions.h"
#include "tracker/song/song_model.h"
#include "platform/system/thread_start.h"

namespace sorv {

namespace {

std::function<void(std::string_view)> trace;
std::thread init_thread;

constexpr int kOptionMultiprocessor = 22;

template <class F>
void Step(std::string_view name, F&& work) {
  TraceStep(name);
  std::forward<F>(work)();
}

template <class... A, class F>
void Call(const std::function<F>& hook, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}

void DefaultHelpTopic(const std::string& topic) {
  const std::filesystem::path page = ProgramFolder() / "help" / topic;
  if (!OpenFile(page) && VQ2Form) VQ2Form->ShowError("The help file " + page.string() + " cannot be opened.");
}

bool LoadQuiet(std::string_view name) {
  const auto file = FindProgramFile(name);
  return file && LoadCommandLineModule(*file, false);
}

}  // namespace

bool ListBatchRunning = false;

ProgramHooks& Hooks() {
  static ProgramHooks hooks;
  return hooks;
}

void ResetProgramHooks() {
  Hooks() = ProgramHooks{};
}

void SetProgramTrace(std::function<void(std::string_view)> t) {
  trace = std::move(t);
}

void TraceStep(std::string_view name) {
  if (trace) trace(name);
}

bool LoadCommandLineModule(const std::filesystem::path& file, bool user_load) {
  return LoadModuleFile(file, user_load);
}

void WaitInitThread() {
  if (init_thread.joinable()) init_thread.join();
}

void StartupSequence() {
  Step("StartupSequence.SSE", [] {
    // x86-64 always has SSE; "-nosse" keeps the scalar routines.
    (void)StartupSwitches.NoSSE;
  });
  Step("StartupSequence.WindowsVersion", [] {});
  Step("StartupSequence.CreateAudioLocks", [] { CreateAudioLocks(); });
  Step("StartupSequence.OptionalEntryPoints", [] {});
  Step("StartupSequence.CreateExtensionInterface", [] { Call(Hooks().CreateExtensionInterface); });
  Step("StartupSequence.InitMixer", [] { InitMixer(); });
  Step("StartupSequence.LoadSettings", [] { LoadSettings(); });
  Step("StartupSequence.ApplyLanguageTexts", [] { ApplyLanguageTexts(); });
  Step("StartupSequence.StartInitThread", [] {
    NoMidi = StartupSwitches.NoMidi;
    NoDirectSound = StartupSwitches.NoDirectSound;
    NoASIO = StartupSwitches.NoASIO;
    init_thread = std::thread([] {
      PrepareThread();
      EnumerateSoundDevices();
      Call(Hooks().InitASPI);
    });
  });
  Step("StartupSequence.InitSampleFormats", [] {
    InitSampleFormats();
    InitSampleProcesses();
    InitVoiceFilters();
  });
  Step("StartupSequence.InitTrackEffects", [] {
    std::fenv_t saved;
    std::fegetenv(&saved);
    InitTrackEffects();
    TraceStep("StartupSequence.LoadExtensions");
    Call(Hooks().LoadExtensions);
    // Extensions may change the floating-point environment.
    std::fesetenv(&saved);
  });
  Step("StartupSequence.InitTrackEffectParams", [] {
    InitTrackEffectParams();
    RegisterEffectCommands();
    BuildFileFilters();
  });
  Step("StartupSequence.InitModuleData", [] { InitModuleData(); });
  Step("StartupSequence.LoadCursor", [] {});
  Step("StartupSequence.SystemFonts", [] {
    const QFont font = QApplication::font();
    InterfaceFont = {font.family().toStdString(), font.pointSize()};
    ListFont = InterfaceFont;
  });
  Step("StartupSequence.CreatePalettes", [] {
    CreatePalettes(ColorScheme);
    SelectInterpolation();
    InitPluginSlots();
  });
  Step("StartupSequence.InitReWire", [] {
    try {
      Call(Hooks().InitReWire);
    } catch (...) {
      // The ReWire link never stops the start.
    }
  });
  Step("StartupSequence.MaskFloatingPointExceptions", [] { fedisableexcept(FE_ALL_EXCEPT); });
  Step("StartupSequence.SetSMPMode", [] { SetSMPMode(OptionSwitchOn(kOptionMultiprocessor)); });
  Step("StartupSequence.CreateSecondaryForms", [] { Call(Hooks().CreateSecondaryForms); });
  Step("StartupSequence.WaitInitThread", [] { WaitInitThread(); });
  Step("StartupSequence.OpenMidiDevices", [] {
    if (!StartupSwitches.NoStartupMidi) OpenMidiDevices(true);
  });
}

bool RescueFileExists() {
  for (const char* name : {"crash.txt", "crash.vq2", "crash.xm"})
    if (FindProgramFile(name)) return true;
  return false;
}

bool OpenStartupFiles() {
  bool result = true;
  bool loaded = false;
  std::string name;
  for (const std::string& argument : CommandArguments) {
    if (argument == "-new") return result;
    if (argument == "-nosound") {
      result = false;
      continue;
    }
    if (IsParsedSwitch(argument)) continue;
    if (!name.empty()) name += ' ';
    name += argument;
  }
  if (name == "-first") {
    if (VQ2Form) VQ2Form->showMaximized();
    if (Hooks().ShowHelpTopic)
      Hooks().ShowHelpTopic("introduction.htm");
    else
      DefaultHelpTopic("introduction.htm");
    loaded = LoadQuiet("Config.vq2");
  } else {
    loaded = OpenCommandLineFile(name);
  }
  if (RescueFileExists()) {
    TraceStep("ShowCrashForm");
    if (Hooks().ShowCrashForm && Hooks().ShowCrashForm()) loaded = true;
  }
  if (!loaded) LoadQuiet("Default.vq2");
  return result;
}

bool OpenCommandLineFile(const std::string& name) {
  if (name.empty()) return false;
  const std::filesystem::path file(name);
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool list = extension == ".vqel" || (extension == ".txt" && StartupSwitches.OggExport);
  if (!list) {
    if (!LoadCommandLineModule(file, true)) return false;
    if (!StartupSwitches.OggExport) {
      StartPlayback(1);
      return true;
    }
    OggExport.FileName.clear();
    OggExport.Bitrate = OggExport.BitrateMax;
    OggExport.VariableBitrate = false;
    ShowOggExportDialog(OggExport, ModuleFolder);
    RunOggExportDialog(OggExport);
    return true;
  }
  StartupSwitches.OggExport = true;
  {
    std::ifstream probe(file, std::ios::binary);
    if (!probe) return false;
  }
  ListBatchRunning = true;
  RunOggExportList(file, OggExport, ModuleFolder);
  ListBatchRunning = false;
  return true;
}

void WriteQuitSettings() {
  reg::Key program;
  if (reg::OpenKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel", program) != reg::Status::Ok)
    return;
  std::array<std::uint8_t, kOptionSwitchCount> stored{};
  std::uint32_t size = 0;
  if (reg::QueryValue(program, "Options", nullptr, stored, &size) == reg::Status::Ok && size >= 2) {
    stored[1] = OptionSwitches[kOptionSaveOnQuit];
    reg::SetBinary(program, "Options", std::span<const std::uint8_t>(stored.data(), size));
  }
  TraceStep("ShutdownSequence.WriteChatValues");
  reg::SetString(program, "IRCNick", NetworkSettings.IRCNick);
  if (!NetworkSettings.IRCPerform.empty()) reg::SetString(program, "IRCPerform", NetworkSettings.IRCPerform);
  reg::SetDWord(program, "IRCNotifyLevel", NetworkSettings.IRCNotifyLevel);
}

void ShutdownSequence() {
  Step("ShutdownSequence.SetSMPMode", [] {
    SetSMPMode(false);
    IncSuspendCount();
  });
  Step("ShutdownSequence.StopPlayback", [] { StopPlayback(false); });
  Step("ShutdownSequence.StopSound", [] {
    StopSound();
    CloseMidiDevices();
    DoneMixer();
  });
  Step("ShutdownSequence.DoneReWire", [] {
    try {
      Call(Hooks().DoneReWire);
    } catch (...) {
    }
    try {
      DonePluginSlots();
    } catch (...) {
    }
    DoneSoundDevices();
  });
  Step("ShutdownSequence.WriteOptionsByte", [] { WriteQuitSettings(); });
  Step("ShutdownSequence.SaveSettings", [] {
    if (OptionSwitchOn(kOptionSaveOnQuit)) SaveSettings();
    SaveLastBuild();
    SaveColorSchemes();
  });
  Step("ShutdownSequence.FreeSongMemory", [] {
    try {
      FreeSongBuffers();
    } catch (...) {
    }
    try {
      Call(Hooks().FreeClipboards);
    } catch (...) {
    }
  });
  Step("ShutdownSequence.UnloadExtensions", [] { Call(Hooks().UnloadExtensions); });
  Step("ShutdownSequence.CloseSettingsKeys", [] { CloseSettingsKeys(); });
  Step("ShutdownSequence.DeletePalettes", [] {});
  Step("ShutdownSequence.DoneASPI", [] { Call(Hooks().DoneASPI); });
  Step("ShutdownSequence.FreeAudioLocks", [] { FreeAudioLocks(); });
}

}  // namespace sorv
