#pragma once
// Connects the plug-in slots to the units that call them: the mix block's hooks, the player's per-tick
// automation, the voices' track mask, the equaliser's float-pass test, the song's engine services and the
// module readers' and writers' slot host.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tracker/engine/track_effect_hooks.h"
#include "tracker/engine/track_equaliser.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voices.h"
#include "tracker/song/module_file_host.h"

namespace sorv {

// ProcessTrackPlugins, PluginsPerTrack and UpdatePluginTempo into MixCallbacks, and the slot host for the
// module files. Called at start-up (and by tests and tools) before any output opens.
void InstallPluginHooks();

class PluginPlayerNeighbours : public TrackEffectPlayerNeighbours {
 public:
  void AutomatePluginParameters() override;
};

class PluginVoiceNeighbours : public VoiceNeighbours {
 public:
  void PauseTrackPlugins(std::span<const bool, kVoiceBlocks> audible) override;
};

class PluginEqualiserNeighbours : public EqualiserNeighbours {
 public:
  bool BusHasActivePlugin(int bus) override;
};

class PluginEngineServices : public TransportEngineServices {
 public:
  int ClosePlugin(TVSTPlugin* plugin, bool renumber) override;
  void UpdateInstrumentFilter(std::uint8_t instrument) override;
};

// The slots as the module files see them; a plug-in's handle is its slot number.
class EnginePluginSlotHost : public PluginSlotHost {
 public:
  int PluginCount() override;
  std::optional<PluginSlotRecord> SavePluginSlot(int slot) override;
  int LoadPlugin(std::string_view file_name, std::uint32_t version, std::uint32_t unique_id) override;
  std::uint32_t UniqueId(int plugin) override;
  void ClosePlugin(int plugin) override;
  std::string Identity(int plugin) override;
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
};

}  // namespace sorv
