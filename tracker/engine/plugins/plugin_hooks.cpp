/*
 * Routes calls from the mix block, the player, the voices, the equaliser, the engine services and
 * the module files to the slot functions of plugin_slots. InstallPluginHooks fills the
 * MixCallbacks entries and hands over the slot host; the small neighbour classes forward to the
 * free functions of the same name. The slot host addresses plug-ins by slot number and looks most
 * of them up through SlotPlugin. That yields nullptr for an empty slot or a number outside 0 to
 * PluginCount - 1, so such a call does nothing or returns a neutral value.
 */
#include "tracker/engine/plugins/plugin_hooks.h"

#include <filesystem>

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/plugins/plugin_slots.h"

namespace sorv {

namespace {

TVSTPlugin* SlotPlugin(int slot) {
  return slot >= 0 && slot < PluginCount ? PluginSlots[slot].Plugin.get() : nullptr;
}

}  // namespace

void InstallPluginHooks() {
  // Static because SetPluginSlotHost is given its address, which has to stay valid after this
  // function returns.
  static EnginePluginSlotHost slot_host;
  MixCallbacks.ProcessTrackPlugins = [](int track, bool direct, int pair) {
    ProcessTrackPlugins(track, direct, pair);
  };
  MixCallbacks.PluginsPerTrack = [](int track) {
    // The index is tested here because PluginsPerTrack has just kPluginOutputs entries; any other
    // track reports no plug-ins.
    return track >= 0 && track < kPluginOutputs ? PluginsPerTrack[track] : 0;
  };
  MixCallbacks.UpdatePluginTempo = SetPluginTempo;
  SetPluginSlotHost(&slot_host);
}

void PluginPlayerNeighbours::AutomatePluginParameters() {
  // The sorv:: prefix is needed: inside the class the bare name finds this method, which would
  // then call itself without end. The same goes for the other forwarders below that share a name
  // with their target.
  sorv::AutomatePluginParameters();
}

void PluginVoiceNeighbours::PauseTrackPlugins(std::span<const bool, kVoiceBlocks> audible) {
  for (int s = 0; s < PluginCount; ++s) {
    TVSTPlugin* plugin = PluginSlots[s].Plugin.get();
    const int output = PluginSlots[s].Output;
    if (plugin == nullptr || output >= kVoiceBlocks) continue;  // the master's plug-ins stay
    // A plug-in that throws is passed over, so the remaining slots still get their pause state.
    try {
      plugin->SetPaused(!audible[static_cast<std::size_t>(output)]);
    } catch (...) {
    }
  }
}

bool PluginEqualiserNeighbours::BusHasActivePlugin(int bus) {
  return sorv::BusHasActivePlugin(bus);
}

int PluginEngineServices::ClosePlugin(TVSTPlugin* plugin, bool renumber) {
  return sorv::ClosePlugin(plugin, renumber);
}

void PluginEngineServices::UpdateInstrumentFilter(std::uint8_t instrument) {
  sorv::UpdateInstrumentFilter(instrument);
}

int EnginePluginSlotHost::PluginCount() {
  return sorv::PluginCount;
}

std::optional<PluginSlotRecord> EnginePluginSlotHost::SavePluginSlot(int slot) {
  TVSTPlugin* plugin = SlotPlugin(slot);
  if (plugin == nullptr) return std::nullopt;
  const TPluginSlot& entry = PluginSlots[slot];
  PluginSlotRecord record;
  // Stores the bare file name, which is the form that LoadPlugin searches for when a module brings
  // an id.
  record.FileName = std::filesystem::path(plugin->VSTFile).filename().string();
  record.ProgramName = plugin->GetProgramName();
  record.UniqueId = static_cast<std::uint32_t>(plugin->uIDi);
  record.Version = static_cast<std::uint32_t>(plugin->Version);
  record.ProgramNumber = static_cast<std::uint32_t>(plugin->GetProgramNr());
  record.Output = entry.Output;
  record.Pan = entry.Pan;
  record.SideChain = entry.SideChain;
  record.Chunk = plugin->EffectOptions.Has(TEffOption::ProgramChunks);
  if (record.Chunk) {
    void* data = nullptr;
    const int size = plugin->GetChunk(data, true);
    if (data != nullptr && size > 0) {
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      // Copies the bytes at once, so the record does not depend on the plug-in's own buffer
      // staying alive.
      record.ChunkData.assign(bytes, bytes + size);
    }
  } else {
    // Without chunk support the state is the list of parameter values, stored in index order.
    const int count = plugin->GetNumParams();
    for (int k = 0; k < count; ++k) record.Parameters.push_back(static_cast<float>(plugin->GetParameter(k)));
  }
  return record;
}

int EnginePluginSlotHost::LoadPlugin(std::string_view file_name, std::uint32_t version,
                                     std::uint32_t unique_id) {
  // A module's load always carries its id; without one the name would be taken as a user's path.
  if (unique_id == 0) return -1;
  TVSTPlugin* plugin = sorv::LoadPlugin(std::string(file_name), nullptr, static_cast<std::int32_t>(version),
                                        static_cast<std::int32_t>(unique_id));
  // With a nonzero id a file that is not found still gets a slot, holding a dummy, so -1 here
  // means that all slots are taken.
  return plugin != nullptr ? plugin->SlotIndex : -1;
}

std::uint32_t EnginePluginSlotHost::UniqueId(int plugin) {
  TVSTPlugin* p = SlotPlugin(plugin);
  return p != nullptr ? static_cast<std::uint32_t>(p->uIDi) : 0;
}

void EnginePluginSlotHost::ClosePlugin(int plugin) {
  // Closing renumbers: the handles of all later plug-ins drop by one.
  if (TVSTPlugin* p = SlotPlugin(plugin)) sorv::ClosePlugin(p, true);
}

std::string EnginePluginSlotHost::Identity(int plugin) {
  return "slot " + std::to_string(plugin);
}

void EnginePluginSlotHost::SetPluginOutput(int slot, std::uint8_t output) {
  sorv::SetPluginOutput(slot, output);
}

void EnginePluginSlotHost::SetSideChain(int slot, std::uint8_t source) {
  SetPluginSideChain(slot, source);
}

void EnginePluginSlotHost::SetPan(int slot, std::int8_t pan) {
  SetPluginPan(slot, pan);
}

void EnginePluginSlotHost::SetPaused(int plugin, bool paused) {
  if (TVSTPlugin* p = SlotPlugin(plugin)) p->SetPaused(paused);
}

void EnginePluginSlotHost::SetProgramNr(int plugin, std::uint32_t program) {
  if (TVSTPlugin* p = SlotPlugin(plugin)) p->SetProgramNr(static_cast<int>(program));
}

void EnginePluginSlotHost::SetProgramName(int plugin, std::string_view name) {
  if (TVSTPlugin* p = SlotPlugin(plugin)) p->SetProgramName(std::string(name));
}

void EnginePluginSlotHost::SetChunk(int plugin, std::span<const std::uint8_t> data) {
  if (TVSTPlugin* p = SlotPlugin(plugin)) p->SetChunk(data.data(), static_cast<int>(data.size()), true);
}

void EnginePluginSlotHost::SetParameter(int plugin, int index, float value) {
  if (TVSTPlugin* p = SlotPlugin(plugin)) p->SetParameter(index, value);
}

void EnginePluginSlotHost::PluginsRestored() {
  SlotServices().UpdatePluginList();
  SlotServices().RefreshAutomationPlugins();
}

void EnginePluginSlotHost::ClearMissingPlugins() {
  SlotServices().ClearMissingPlugins();
}

void EnginePluginSlotHost::ShowMissingPluginsIfAny() {
  SlotServices().ShowMissingPluginsIfAny();
}

}  // namespace sorv
