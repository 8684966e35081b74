#pragma once
// Recording stand-ins for the program around the module files (messages, status, dialogs), the track effect
// table and the plug-in host, and a song built in code that uses every part of the native module file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tracker/song/module_file_host.h"
#include "tracker/song/tests/recording_services.h"

namespace sorv::testing {

// RecordingServices with settable option switches.
class OptionServices : public RecordingServices {
 public:
  std::set<int> Switches;
  bool OptionSwitch(int index) override {
    return Switches.count(index) != 0 || RecordingServices::OptionSwitch(index);
  }
};

struct FakePlugin {
  PluginSlotRecord State;
  bool Dummy = false;
  bool Paused = false;
  int Slot = -1;
};

class ModuleFileFakes : public ModuleFileHost, public TrackEffectHost, public PluginSlotHost {
 public:
  ModuleFileFakes();
  ~ModuleFileFakes() override;

  std::vector<std::string> Calls;
  std::vector<std::pair<std::string, MessageIcon>> Messages;
  int Count(const std::string& prefix) const;
  bool HasMessage(const std::string& text) const;

  // Track effects: Ids of entries 0..63 (0 ends the list).
  std::vector<std::uint32_t> EffectIds;
  std::uint16_t Volume = 0x8000;

  // Plug-ins: what LoadPlugin finds, by file name; slot i holds Plugins[i].
  std::set<std::string> Installed;
  // A file name whose library reports this unique id instead of the asked one.
  std::map<std::string, std::uint32_t> WrongIds;
  std::vector<FakePlugin> Plugins;
  std::vector<std::string> Missing;

  // Linked samples: what the search dialog answers, in order (nothing = cancel).
  std::vector<std::optional<std::filesystem::path>> SearchAnswers;
  std::filesystem::path DialogFolder;
  std::vector<std::filesystem::path> LoadedSampleFiles;
  std::uint32_t LinkedSampleLength = 2000;
  std::uint32_t LinkedSampleRate = 22050;

  // ModuleFileHost
  void ShowMessage(std::string_view text, MessageIcon icon, bool owned) override;
  void SetStatusText(std::string_view text) override;
  void RestoreStatusText() override;
  void SetRestingStatusText(std::string_view text) override;
  void ApplyModuleMode() override;
  void RefreshAfterLoad() override;
  void MeasureOrderRange(int first, int last) override;
  std::filesystem::path OpenDialogFolder() override { return DialogFolder; }
  void SetOpenDialogFolder(const std::filesystem::path& folder) override { DialogFolder = folder; }
  std::optional<std::filesystem::path> SearchLinkedSample(const std::filesystem::path& suggested,
                                                          std::string_view title) override;
  void IndexModuleNow(const std::filesystem::path& file) override;
  bool BatchExportRunning() override { return BatchExport; }
  void ShowModulePictures() override;
  void ShowModuleProperties(bool general_page) override;
  bool LoadLinkedSampleFile(const std::filesystem::path& file, int sample) override;
  bool BatchExport = false;

  // TrackEffectHost
  std::uint32_t EffectId(int index) override;
  std::uint32_t EffectFlags(int index) override { return EffectId(index) * 3u; }
  void SelectEffect(int index, int track) override;
  void UpdateTrackRouting() override;
  std::uint16_t GlobalVolume() override { return Volume; }
  void SetGlobalVolume(std::uint16_t volume) override { Volume = volume; }

  // PluginSlotHost
  int PluginCount() override { return static_cast<int>(Plugins.size()); }
  std::optional<PluginSlotRecord> SavePluginSlot(int slot) override;
  int LoadPlugin(std::string_view file_name, std::uint32_t version, std::uint32_t unique_id) override;
  std::uint32_t UniqueId(int plugin) override;
  void ClosePlugin(int plugin) override;
  void SetPluginOutput(int slot, std::uint8_t output) override;
  void SetSideChain(int slot, std::uint8_t source) override;
  void SetPan(int slot, std::int8_t pan) override;
  void SetPaused(int plugin, bool paused) override;
  void SetProgramNr(int plugin, std::uint32_t program) override;
  void SetProgramName(int plugin, std::string_view name) override;
  void SetChunk(int plugin, std::span<const std::uint8_t> data) override;
  void SetParameter(int plugin, int index, float value) override;
  void PluginsRestored() override;
  void ClearMissingPlugins() override;
  void ShowMissingPluginsIfAny() override;

 private:
  void Record(std::string call) { Calls.push_back(std::move(call)); }
};

// Fills the song model with a module that uses every section: 3 tracks, drums, packed patterns, automation of
// tracks, drum tracks, master and plug-ins, instruments with and without synth blocks, 8- and 16-bit mono and
// stereo samples, a linked sample (kept in `folder`), a header-only sample, a picture, message, summary,
// groove table, MIDI settings, equalisers and two plug-ins.
void BuildRichSong(ModuleFileFakes& fakes, const std::filesystem::path& folder);

// Every table the native module file carries, as named byte blocks, for comparisons.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SongTables();
// The first table that differs, or empty.
std::string FirstDifference(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& a,
                            const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& b);

// A fresh temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace sorv::testing
