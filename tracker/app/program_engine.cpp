/*
 * Fills the engine's seams with the program's own objects, so the engine reaches the main window,
 * the plug-in page, the mixer and the message boxes through interfaces. The adapters mostly pass a
 * call on to a free function or to a ReWire or output object they own. InstallProgramEngine
 * registers them, and ProgramBody calls it before it makes the main window. Loading a batch preset
 * goes through FindPluginById, which asks the slot services and so needs that registration first.
 */
#include "tracker/app/program_engine.h"

#include "tracker/app/mixer_hooks.h"

#include "tracker/app/page_hooks.h"
#include "tracker/app/unit_hooks.h"

#include <QAction>
#include <QCoreApplication>
#include <system_error>

#include "platform/forms/prompts.h"
#include "tracker/engine/midi/midi_hooks.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/output/output_neighbours.h"
#include "tracker/engine/output/output_services.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_hooks.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/preset_files.h"
#include "tracker/engine/rewire/rewire_client.h"
#include "tracker/engine/song_render_source.h"
#include "tracker/engine/track_effect_hooks.h"
#include "tracker/engine/track_equaliser.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voice_hooks.h"
#include "tracker/engine/voices.h"
#include "tracker/services/windows/missing_plugins.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/song/ogg_export.h"

namespace sorv {

namespace {

class ProgramTransportNeighbours final : public MidiTransportNeighbours {
 public:
  // The namespace is spelled out because a bare StartSound() would find this member again and
  // recurse without end.
  void StartSound() override { sorv::StartSound(); }
  bool ReWireMode() override { return rewire_.ReWireMode(); }
  bool ReWireTempoMaster() override { return rewire_.ReWireTempoMaster(); }
  int ReWireSend(std::uint16_t pipe, std::span<const std::uint8_t> data) override {
    return rewire_.ReWireSend(pipe, data);
  }

 private:
  ReWireTransportNeighbours rewire_;
};

// The plug-ins' services with the output's mix memory, which goes and comes back while playback is suspended.
class ProgramEngineServices final : public PluginEngineServices {
 public:
  void FreeMixBuffers() override { output_.FreeMixBuffers(); }
  bool AllocMixBuffers() override { return output_.AllocMixBuffers(); }

 private:
  OutputEngineServices output_;
};

class ProgramOutputNeighbours final : public OutputNeighbours {
 public:
  void ResizePluginBuffers() override { sorv::ResizePluginBuffers(); }
  void EnumerateMidiDevices() override { sorv::EnumerateMidiDevices(); }
  void ShowSoundOn(bool on) override {
    if (!VQ2Form) return;
    // setChecked does not emit triggered, so showing the state does not act like a click on the
    // item.
    if (auto* item = qobject_cast<QAction*>(VQ2Form->Item(QStringLiteral("msound")))) item->setChecked(on);
  }
  bool ReWireMode() override { return rewire_.ReWireMode(); }
  void CloseReWire() override { rewire_.CloseReWire(); }
  bool StartReWireOutput() override { return rewire_.StartReWireOutput(); }
  void RestoreReWireFormat() override { rewire_.RestoreReWireFormat(); }

 private:
  ReWireOutputNeighbours rewire_;
};

// Plug-in loading reaches the user interface through this object. The calls about missing plug-ins
// do nothing while PluginsForm is null, so a plug-in recorded before the form exists is not kept.
class ProgramSlotServices final : public PluginSlotServices {
 public:
  void ShowError(const std::string& text) override {
    Prompts().MessageBox(QString::fromStdString(text), kDefaultCaption, kMbOk | kMbIconError);
  }
  // Pending events are handled inside this call, so window handlers may run in the middle of the
  // engine work that asked for it.
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  std::optional<std::string> LookUpPluginFile(const std::string& unique_id) override {
    return LookUpPluginInLibrary(unique_id);
  }
  void IndexPluginNow(const std::string& path) override { IndexPluginInLibrary(path); }
  void RecordMissingPlugin(std::uint32_t unique_id, const std::string& file_name) override {
    if (PluginsForm != nullptr) PluginsForm->AddPlugin(unique_id, file_name);
  }
  void ClearMissingPlugins() override {
    if (PluginsForm != nullptr) PluginsForm->Clear();
  }
  void ShowMissingPluginsIfAny() override {
    if (PluginsForm != nullptr) PluginsForm->ShowIfAny();
  }
  void RemovePluginListItem(int slot) override { RemovePluginPageItem(slot); }
  void UpdatePluginList() override { RefreshPluginPage(); }
  std::unique_ptr<PluginWindow> CreatePluginWindow() override { return MakePluginWindow(); }
  void RedrawMixerStrip(int track) override { RedrawMixerTrack(track); }
  void RefreshMixerPluginPanel() override { RefreshMixerPlugins(); }
};

class ProgramOggHost final : public OggExportHost {
 public:
  OverwriteAnswer AskOverwrite(std::string_view question) override {
    switch (Prompts().MessageBox(QString::fromUtf8(question.data(), static_cast<int>(question.size())),
                                 QStringLiteral("Sorvinaxel 2"), kMbYesNoCancel | kMbIconQuestion)) {
      case kIdYes:
        return OverwriteAnswer::Yes;
      case kIdNo:
        return OverwriteAnswer::No;
      // An answer other than Yes or No counts as Cancel, so an unexpected one does not pass for
      // consent to overwrite.
      default:
        return OverwriteAnswer::Cancel;
    }
  }
  void ShowProgress(int position, int maximum) override {
    if (!VQ2Form) return;
    // The position is absolute while StepProgress moves by one step, so each call sets the range
    // again and replays the steps: 3 of 10 means a range of 10 and three steps.
    VQ2Form->SetProgressRange(maximum, 1);
    for (int i = 0; i < position; ++i) VQ2Form->StepProgress();
  }
  bool LoadMasterPreset(std::uint32_t unique_id, const std::filesystem::path& preset) override {
    return LoadMasterPresetPlugin(unique_id, preset);
  }
};

}  // namespace

std::optional<std::string> FindPluginById(std::int32_t unique_id) {
  // The library is asked with the signed decimal form: identifier FFFFFFFF hex arrives as "-1".
  // Its answer is returned at once, without a scan of the folders.
  if (auto stored = SlotServices().LookUpPluginFile(std::to_string(unique_id))) return stored;
  for (const std::string& folder : VSTPluginFolders) {
    if (folder.empty()) continue;
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing when it is opened: the
    // walk is then empty and the next folder is tried.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file(ec) || entry.path().extension() != ".so") continue;
      std::int32_t id = 0, version = 0;
      std::string name, category, vendor;
      // Directory order is unspecified, so of two files with the same identifier in one folder
      // either may be returned.
      if (ScanPluginInfo(entry.path().string(), id, name, version, category, vendor) && id == unique_id)
        return entry.path().string();
    }
  }
  return std::nullopt;
}

bool LoadMasterPresetPlugin(std::uint32_t unique_id, const std::filesystem::path& preset) {
  // The cast keeps the 32 bits and changes just their reading: 4294967295 becomes -1, the signed
  // form the scan compares with.
  const auto file = FindPluginById(static_cast<std::int32_t>(unique_id));
  if (!file) return false;
  TVSTPlugin* plugin = LoadPlugin(*file, nullptr, 0, 0);
  if (!plugin) return false;
  // Outputs count from 0, so the last index is the master.
  SetPluginOutput(plugin->SlotIndex, kPluginOutputs - 1);
  LoadPluginPresetFile(preset, plugin, false);
  return true;
}

void InstallProgramEngine() {
  // Static because the engine keeps using these objects through the pointers after this function
  // has returned; plain locals would be gone by then.
  static MidiPlayerNeighbours player;
  static MidiVoiceNeighbours voices;
  static PluginEqualiserNeighbours equaliser;
  static EngineTrackEffectHost track_effect_host;
  static ProgramTransportNeighbours transport;
  static ProgramEngineServices services;
  static ProgramOutputNeighbours output;
  static ProgramSlotServices slot_services;
  static ProgramOggHost ogg;
  InstallVoiceHooks();
  InstallTrackEffectHooks();
  InstallPlayerNeighbours(&player);
  InstallVoiceNeighbours(&voices);
  InstallEqualiserNeighbours(&equaliser);
  SetTrackEffectHost(&track_effect_host);
  InstallTransportNeighbours(&transport);
  InstallTransport(&services);
  InstallOutputNeighbours(&output);
  InstallPluginSlotServices(&slot_services);
  InstallPluginHooks();
  SetOggExportHost(&ogg);
  InstallEngineRenderSource();
  MainWindowSound().StopSound = [] { sorv::StopSound(); };
  MainWindowSound().StartSound = [] { sorv::StartSound(); };
}

}  // namespace sorv
