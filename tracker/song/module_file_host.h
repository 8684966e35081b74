#pragma once
// What the module readers, the module writers and the load dispatcher ask of the program around them, beyond
// the services of song_services.h (transport, options, Yes/No questions and the caption stay there): message
// boxes, the status and progress bars, the open dialog, the module's presentation after a user load, the
// plug-in slots and the linked-sample loader. The song library knows none of these; the shell installs its
// own host at start-up, tests install a recording fake, and without either every call does nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

enum class MessageIcon : std::uint8_t { Error, Warning, Question, Information };

// Option switches of the program settings that module file work reads.
inline constexpr int kOptionPlayAfterLoading = 2;
inline constexpr int kOptionCreateBackups = 5;

class ModuleFileHost {
 public:
  virtual ~ModuleFileHost() = default;

  // Prompt service. `owned` is true when the box belongs to the main window.
  virtual void ShowMessage(std::string_view /*text*/, MessageIcon /*icon*/, bool /*owned*/) {}

  // Main window: status bar, cursor, progress bar, title, layout for the module's mode.
  virtual void SetStatusText(std::string_view /*text*/) {}
  virtual void RestoreStatusText() {}
  // The text shown and remembered as the one to restore.
  virtual void SetRestingStatusText(std::string_view /*text*/) {}
  virtual void SetBusyCursor(bool /*busy*/) {}
  virtual void SetProgressRange(int /*maximum*/, int /*step*/) {}
  virtual void RaiseProgressMaximum(int /*amount*/) {}
  virtual void SetProgressStep(int /*step*/) {}
  virtual void StepProgress() {}
  virtual void AdvanceProgress(int /*amount*/) {}
  virtual void ResetProgress() {}
  virtual void ApplyModuleMode() {}
  // The sequence view and the browser's module node.
  virtual void RefreshAfterLoad() {}
  virtual void MeasureOrderRange(int /*first*/, int /*last*/) {}
  // The module open dialog's file name and initial folder.
  virtual void SetOpenDialogFileName(std::string_view /*name*/) {}
  virtual std::filesystem::path OpenDialogFolder() { return {}; }
  virtual void SetOpenDialogFolder(const std::filesystem::path& /*folder*/) {}
  // Asks the user for a moved linked sample, starting at `suggested`; nothing when cancelled.
  virtual std::optional<std::filesystem::path> SearchLinkedSample(const std::filesystem::path& /*suggested*/,
                                                                  std::string_view /*title*/) {
    return std::nullopt;
  }

  // After a user load: the database entry, and the module's message or pictures.
  virtual void IndexModuleNow(const std::filesystem::path& /*file*/) {}
  virtual bool ReWirePanelVisible() { return false; }
  virtual bool BatchExportRunning() { return false; }
  virtual void ShowModulePictures() {}
  virtual void ShowModuleProperties(bool /*general_page*/) {}

  virtual void UpdateHostTempo() {}

  // Loads a linked sample's file whole into pool sample `sample`, silently; false when it cannot. The default
  // is the sample loader of the song library.
  virtual bool LoadLinkedSampleFile(const std::filesystem::path& file, int sample);

  virtual bool DebugLogOn() { return false; }
  virtual void DebugLogLine(std::string_view /*line*/) {}
};

// The track effect table of the engine and the mixer calls that follow a change of track settings.
class TrackEffectHost {
 public:
  virtual ~TrackEffectHost() = default;
  // Id and Flags of `TrackEffects` entry 0..63; Id 0 ends the list.
  virtual std::uint32_t EffectId(int /*index*/) { return 0; }
  virtual std::uint32_t EffectFlags(int /*index*/) { return 0; }
  // Runs the entry's OnSelect routine for the track, when it has one.
  virtual void SelectEffect(int /*index*/, int /*track*/) {}
  virtual void RecallTrackEffectParams(int /*track*/) {}
  virtual void UpdateTrackEffect(int /*track*/, std::uint32_t /*changed*/) {}
  virtual void UpdateTrackRouting() {}
  virtual std::uint16_t GlobalVolume() { return 0x8000; }
  virtual void SetGlobalVolume(std::uint16_t /*volume*/) {}
};

// One plug-in slot as the module file keeps it.
struct PluginSlotRecord {
  std::string FileName;     // the library's file name, no folder
  std::string ProgramName;  // current program's name
  std::uint32_t UniqueId = 0;
  std::uint32_t Version = 0;
  std::uint32_t ProgramNumber = 0;
  bool Chunk = false;  // the plug-in stores its state as a program chunk
  std::uint8_t Output = 0;
  std::int8_t Pan = 0;
  std::uint8_t SideChain = 0;
  std::vector<std::uint8_t> ChunkData;  // with Chunk
  std::vector<float> Parameters;        // without Chunk
};

// The plug-in host's slots, and the missing-plug-ins dialog. A plug-in is named by a handle the host gives.
class PluginSlotHost {
 public:
  virtual ~PluginSlotHost() = default;
  // Slots 0..count-1 are stored; a slot without a plug-in object gives nothing.
  virtual int PluginCount() { return 0; }
  virtual std::optional<PluginSlotRecord> SavePluginSlot(int /*slot*/) { return std::nullopt; }

  // Looks the bare library name up in the configured plug-in folders and the plug-in database only (never
  // in a folder that a module names or comes from) and loads it into the next free slot; a plug-in that
  // cannot be found comes back as a placeholder that keeps its place and is listed for the missing-plug-ins
  // dialog. -1 when nothing came back.
  virtual int LoadPlugin(std::string_view /*file_name*/, std::uint32_t /*version*/,
                         std::uint32_t /*unique_id*/) {
    return -1;
  }
  virtual std::uint32_t UniqueId(int /*plugin*/) { return 0; }
  // Frees a plug-in that came back with another unique id, and its slot.
  virtual void ClosePlugin(int /*plugin*/) {}
  virtual std::string Identity(int plugin) { return std::to_string(plugin); }
  virtual void SetPluginOutput(int /*slot*/, std::uint8_t /*output*/) {}
  virtual void SetSideChain(int /*slot*/, std::uint8_t /*source*/) {}
  virtual void SetPan(int /*slot*/, std::int8_t /*pan*/) {}
  virtual void SetPaused(int /*plugin*/, bool /*paused*/) {}
  virtual void SetProgramNr(int /*plugin*/, std::uint32_t /*program*/) {}
  virtual void SetProgramName(int /*plugin*/, std::string_view /*name*/) {}
  virtual void SetChunk(int /*plugin*/, std::span<const std::uint8_t> /*data*/) {}
  virtual void SetParameter(int /*plugin*/, int /*index*/, float /*value*/) {}
  // The plug-in list of the main window and the automation editor's plug-in nodes.
  virtual void PluginsRestored() {}
  virtual void ClearMissingPlugins() {}
  virtual void ShowMissingPluginsIfAny() {}
};

// The installed host (a do-nothing one until SetModuleFileHost is called). The host must outlive its use;
// passing nullptr puts the do-nothing host back.
ModuleFileHost& GetModuleFileHost();
void SetModuleFileHost(ModuleFileHost* host);
TrackEffectHost& GetTrackEffectHost();
void SetTrackEffectHost(TrackEffectHost* host);
PluginSlotHost& GetPluginSlotHost();
void SetPluginSlotHost(PluginSlotHost* host);

}  // namespace sorv
