#pragma once
// The song's VST plug-ins in up to 256 gap-free slots: loading (by file, by a module's unique id, or as a
// TDummyPlugin when the library is missing), routing to a track, the drum tracks or the master, running a
// bus's plug-ins over each mix chunk through float buffers, automation, MIDI event blocks, editor windows,
// and closing, moving and renumbering with the instruments and automation following.
//
// Loading, closing, moving and output changes run on the user-interface thread; the mixing threads run
// ProcessTrackPlugins and AutomatePluginParameters inside AudioLock, and slots change only under it.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/song/track_model.h"

namespace sorv {

inline constexpr int kSlotEvents = 128;
inline constexpr int kPluginOutputs = 73;  // 0-63 tracks, 64-71 drum tracks, 72 the master
inline constexpr int kMaxPluginBuffers = 256;

// A slot's MIDI event list in the VST 2 layout, with room for 128 event pointers.
struct TPluginEventBlock {
  std::int32_t numEvents;
  std::intptr_t reserved;
  VstEvent* events[kSlotEvents];
};
static_assert(offsetof(TPluginEventBlock, numEvents) == 0);
static_assert(offsetof(TPluginEventBlock, reserved) == 8);
static_assert(offsetof(TPluginEventBlock, events) == 16);

struct TPluginEvents {
  TPluginEventBlock Block{};
  std::array<std::unique_ptr<VstMidiEvent>, kSlotEvents> Records;  // made on first use, kept for reuse
};

// A plug-in's editor window (TVSTWindow); the shell makes them. Tag is slot + 1 (0 once detached).
class PluginWindow {
 public:
  virtual ~PluginWindow() = default;
  int Tag = 0;
  virtual PluginEditorPanel& EditorPanel() = 0;
  virtual void AttachPlugin(TVSTPlugin* plugin) = 0;
  virtual void Show() = 0;
  virtual void BringToFront() = 0;
  virtual void SetStayOnTop(bool on_top) = 0;
  virtual void CloseWindow() = 0;
};

struct TPluginSlot {
  std::unique_ptr<TVSTPlugin> Plugin;
  std::unique_ptr<TPluginEvents> Events;
  std::unique_ptr<PluginWindow> Window;
  std::uint8_t Output = 0;
  std::int8_t Pan = 0;         // -128: the left side as is, the right side inverted
  std::uint8_t SideChain = 0;  // track + 1 feeding inputs 2 and 3; 0 none
};

// What the slots need of the program around them; every default does nothing.
class PluginSlotServices {
 public:
  virtual ~PluginSlotServices() = default;
  // The plug-in database: the file name stored for a unique id (given as signed decimal text).
  virtual std::optional<std::string> LookUpPluginFile(const std::string& /*unique_id*/) {
    return std::nullopt;
  }
  virtual void RecordMissingPlugin(std::uint32_t /*unique_id*/, const std::string& /*file_name*/) {}
  virtual void ClearMissingPlugins() {}
  virtual void ShowMissingPluginsIfAny() {}
  virtual void IndexPluginNow(const std::string& /*path*/) {}
  // "Keep old plugins parameters?" (Yes/No).
  virtual bool AskKeepOldParameters() { return false; }
  // A message box, caption "Sorvinaxel", error icon.
  virtual void ShowError(const std::string& /*text*/) {}
  virtual void RemovePluginListItem(int /*slot*/) {}
  virtual void UpdatePluginList() {}
  virtual void RedrawMixerStrip(int /*track*/) {}
  virtual void RefreshMixerPluginPanel() {}
  virtual void RefreshAutomationPlugins() {}
  virtual std::unique_ptr<PluginWindow> CreatePluginWindow() { return nullptr; }
  virtual void ProcessMessages() {}
};
PluginSlotServices& SlotServices();
void InstallPluginSlotServices(PluginSlotServices* services);

// ---- The slots and their buffers ----------------------------------------------------------------------

extern std::array<TPluginSlot, kPluginSlots> PluginSlots;
extern int PluginCount;
extern std::array<int, kPluginOutputs> PluginsPerTrack;
extern int PluginBufInputs;
extern int PluginBufOutputs;
// Serialises the growth of the buffer banks between the two mixing threads.
extern std::mutex PluginLock;

// The three VST folders of the settings (Folders values "VSTPlugins", "VSTPlugins2", "VSTPlugins3");
// empty entries are not searched.
extern std::array<std::string, 3> VSTPluginFolders;

void InitPluginSlots();
void DonePluginSlots();

// `file` is a path for a user's load (unique_id 0) and a bare file name from a module, which is looked up
// only in the program's VST folder, the settings' VST folders and the plug-in database. nullptr when no
// slot is free, or nothing was found for a user's load.
TVSTPlugin* LoadPlugin(const std::string& file, TVSTPlugin* replaced, std::int32_t version,
                       std::int32_t unique_id);
// Case-insensitive search of one folder; subfolders down to max_depth. Empty when not found.
std::string FindPluginFile(const std::string& folder, const std::string& name, int depth, int max_depth);
// nullptr closes every plug-in. The answer is the slot of the closed plug-in (0 for all, -1 unknown).
int ClosePlugin(TVSTPlugin* plugin, bool renumber);
void MovePluginSlot(int from, int to);
void SetPluginOutput(int slot, int track);
void SetPluginSideChain(int slot, int source);
void SetPluginPan(int slot, std::int8_t pan);
// After every output open and rate change.
void ResizePluginBuffers();
bool ProcessTrackPlugins(int track, bool direct, int thread);
void AutomatePluginParameters();
void UpdatePluginTempo();
void SetPluginTempo(double host_tempo);
void IdlePlugins();
bool OpenPluginEditor(TVSTPlugin* plugin);
void SetPluginWindowsOnTop(bool on_top);
std::string GetPluginDisplayName(int slot, bool plain);
bool ScanPluginInfo(const std::string& file, std::int32_t& unique_id, std::string& name,
                    std::int32_t& version, std::string& category, std::string& vendor);
void UpdateInstrumentFilter(int instrument);
// Queues a three-byte MIDI message for the slot's next chunk; dropped while the block holds 128.
bool QueuePluginMidiEvent(int slot, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          std::int8_t detune = 0);
// The slot that holds a plug-in that is present, active and not paused, routed to the bus.
bool BusHasActivePlugin(int bus);

}  // namespace sorv
