/*
 * Keeps the table of plug-in slots, changes it on load, close and move, and runs the plug-ins over
 * the mix. For each bus ProcessTrackPlugins takes the work buffer pair of the calling thread, and
 * RunSlot copies it into that thread's buffer bank, calls the plug-in and mixes the outputs back.
 * Automation and tempo reach the plug-ins through separate per-slot loops. A slot number is also
 * the key into the parameter maps, the automation table and the instruments' outputs, so closing
 * or moving a slot has to update them all together. Changes to which plug-in sits in which slot
 * are made under the audio lock.
 */
#include "tracker/engine/plugins/plugin_slots.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/player.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {

std::array<TPluginSlot, kPluginSlots> PluginSlots;
// Slots from 0 to PluginCount - 1 are in use, though one of them can be empty for a while: a close
// without renumbering leaves the gap for a replacement.
int PluginCount = 0;
// Counts loaded plug-ins per output, paused ones and dummies included. Load, close and
// SetPluginOutput each adjust it; a move does not need to, as the output travels with its slot.
std::array<int, kPluginOutputs> PluginsPerTrack{};
// The largest input and output counts met so far. They grow in ProcessTrackPlugins and go back to
// 2 only in InitPluginSlots.
int PluginBufInputs = 2;
int PluginBufOutputs = 2;
std::mutex PluginLock;
std::array<std::string, 3> VSTPluginFolders;

namespace {

PluginSlotServices default_services;
// Never null: it points to the default object until another is installed, so callers need no test.
PluginSlotServices* services = &default_services;

constexpr int kPlaysOutputFlag = 1 << 2;  // TInstrument::KindFlags: plays a MIDI output or a plug-in slot
constexpr int kDefaultBlockSize = 2008;

// One bank per mixing thread; a plug-in's inputs are its first buffers, its outputs the ones after.
struct BufferBank {
  std::vector<std::vector<float>> Buffers;
  // Pointers[b] is the data of Buffers[b], in the float** form a plug-in takes; it must be set
  // again whenever a buffer is resized.
  std::array<float*, kMaxPluginBuffers> Pointers{};
};
std::array<BufferBank, 2> banks;
std::size_t bank_frames = 0;

// Handed to a plug-in whose slot has not queued an event yet, so that it gets a valid block with a
// count of 0 instead of a null pointer.
TPluginEventBlock empty_events{};

bool PlaysPluginSlot(const TInstrument& instrument) {
  return (instrument.KindFlags & kPlaysOutputFlag) != 0 && instrument.Output >= 0;
}

int DeviceBlockFrames() {
  // A buffer of 8192 bytes at 4 bytes per frame gives 2048 frames. With no frame size set, or a
  // buffer shorter than one frame, the default is used.
  const int frames = BytesPerFrame > 0 ? BufferBytes / BytesPerFrame : 0;
  return frames > 0 ? frames : kDefaultBlockSize;
}

// The playing tempo wins over the song's own once it is above 0. At 125 BPM and a TempoFactor of 2
// the result is 62.5; a factor of 0 or less is ignored, which also avoids the division by zero.
double SongTempo() {
  const double bpm = PlayBPM > 0.0f ? double{PlayBPM} : double{Tempo};
  return TempoFactor > 0.0 ? bpm / TempoFactor : bpm;
}

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which non-ASCII
  // bytes give where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Everything that belongs to a slot number and moves with it.
struct SlotState {
  TPluginSlot Slot;
  std::array<std::int32_t, kAutomationEnvelopesPerTarget> Map{};
  std::array<TAutomationTarget, 256> Automation{};
};

// The default map: envelope e drives parameter e.
void IdentityMap(int slot) {
  for (int e = 0; e < kAutomationEnvelopesPerTarget; ++e) AutomationParamMaps[slot][e] = e;
}

// Moves a slot's state out and leaves an empty slot with the identity map and no automation. The
// envelope blocks are not copied: their pointers pass to the SlotState, and the table entries are
// nulled so that each block keeps one holder.
SlotState TakeSlot(int s) {
  SlotState state;
  state.Slot = std::move(PluginSlots[s]);
  PluginSlots[s] = TPluginSlot{};
  std::copy_n(AutomationParamMaps[s], kAutomationEnvelopesPerTarget, state.Map.begin());
  IdentityMap(s);
  for (int p = 0; p < 256; ++p) {
    state.Automation[p] = AutomationTable[p][kFirstPluginTarget + s];
    AutomationTable[p][kFirstPluginTarget + s] = TAutomationTarget{0, nullptr};
  }
  return state;
}

// Overwrites slot s without freeing what was there, so the slot must have been emptied by TakeSlot
// or had its automation freed and its plug-in disposed of first.
void PutSlot(int s, SlotState&& state) {
  PluginSlots[s] = std::move(state.Slot);
  if (PluginSlots[s].Plugin) PluginSlots[s].Plugin->SlotIndex = s;
  // A window's tag is its slot number plus one, and its sign is kept: moved to slot 3, a tag
  // becomes 4, or -4 if it was negative.
  if (PluginWindow* window = PluginSlots[s].Window.get()) window->Tag = window->Tag < 0 ? -(s + 1) : s + 1;
  std::copy(state.Map.begin(), state.Map.end(), AutomationParamMaps[s]);
  for (int p = 0; p < 256; ++p) AutomationTable[p][kFirstPluginTarget + s] = state.Automation[p];
}

// Must run before the slot is refilled by PutSlot, which would overwrite the envelope pointers and
// leak their blocks.
void FreeSlotAutomation(int s) {
  IdentityMap(s);
  for (int p = 0; p < 256; ++p) {
    TAutomationTarget& target = AutomationTable[p][kFirstPluginTarget + s];
    target.Mask = 0;
    AutomationBlock::Free(target.Envelopes);
  }
}

void CloseSlotWindow(TPluginSlot& slot) {
  if (!slot.Window) return;
  // Tag 0 names no slot, as tags start at 1. The messages are processed after the close and before
  // the window object is destroyed.
  slot.Window->Tag = 0;
  slot.Window->CloseWindow();
  services->ProcessMessages();
  slot.Window.reset();
}

// Switches the plug-in off, closes its editor and window, then closes and frees it.
void DisposePlugin(TPluginSlot& slot, std::unique_ptr<TVSTPlugin> plugin, const char* close_error,
                   const char* clean_error) {
  // The plug-in is paused and its editor closed while the window still exists; only then does the
  // window go, and the plug-in after it. An exception in one step is caught so that the later
  // steps still run.
  try {
    plugin->SetPaused(true);
    plugin->CloseEditor();
  } catch (...) {
    if (close_error != nullptr) services->ShowError(close_error);
  }
  CloseSlotWindow(slot);
  try {
    plugin->Close();
  } catch (...) {
    services->ShowError(clean_error);
  }
  try {
    plugin.reset();
  } catch (...) {
  }
  slot.Events.reset();
}

// Keeps the instruments in step with the renumbering. If slot 2 closes, an instrument on slot 2
// loses its output flag, one on slot 5 moves to 4, and one on slot 1 stays.
void FixInstrumentsAfterClose(int slot) {
  for (int i = 1; i <= 255; ++i) {
    TInstrument& instrument = Instruments[i];
    if (!PlaysPluginSlot(instrument)) continue;
    if (instrument.Output == slot) {
      instrument.Output = 0;
      instrument.KindFlags = static_cast<std::uint16_t>(instrument.KindFlags & ~kPlaysOutputFlag);
    } else if (instrument.Output > slot) {
      --instrument.Output;
    }
  }
}

// Grows both banks to at least this many buffers and frames, and never shrinks them. Pointers are
// refreshed for every buffer because assign can move the data.
void EnsureBanks(int inputs, int outputs, std::size_t frames) {
  const int count = std::min(inputs + outputs, kMaxPluginBuffers);
  bank_frames = std::max(bank_frames, frames);
  for (BufferBank& bank : banks) {
    if (static_cast<int>(bank.Buffers.size()) < count) bank.Buffers.resize(static_cast<std::size_t>(count));
    for (std::size_t b = 0; b < bank.Buffers.size(); ++b) {
      if (bank.Buffers[b].size() < bank_frames) bank.Buffers[b].assign(bank_frames, 0.0f);
      bank.Pointers[b] = bank.Buffers[b].data();
    }
  }
}

// The side-chain track's latest chunk in its ring; nullptr when the number names no bus.
const std::int32_t* SideChainFrames(int track, std::size_t& frames_out) {
  if (track < 0 || track >= kMixTracks || TrackMixBuffers[track] == nullptr) return nullptr;
  const std::int32_t pos = TrackBufferPrevPos[track];
  if (pos < 0 || pos >= TrackBufferFrames[track]) return nullptr;
  // Counts only the frames up to the end of the ring: with a ring of 4096 and a position of 4000
  // that is 96. FillInputs puts silence in place of the rest.
  frames_out = static_cast<std::size_t>(TrackBufferFrames[track] - pos);
  // The ring holds interleaved left and right values, hence two per frame.
  return TrackMixBuffers[track] + 2 * static_cast<std::ptrdiff_t>(pos);
}

void FillInputs(const TPluginSlot& slot, float** in, int inputs, std::span<float> left,
                std::span<float> right, std::size_t n) {
  // A mono plug-in gets the average of both sides.
  if (inputs == 1) {
    for (std::size_t i = 0; i < n; ++i) in[0][i] = (left[i] + right[i]) * 0.5f;
    return;
  }
  // SideChain 0 means none and n means track n - 1. The first two inputs then carry the bus and
  // the next ones the side-chain track, so a plug-in with two inputs or fewer ignores the setting.
  if (inputs > 2 && slot.SideChain != 0) {
    std::copy_n(left.begin(), n, in[0]);
    std::copy_n(right.begin(), n, in[1]);
    std::size_t available = 0;
    const std::int32_t* raw = SideChainFrames(slot.SideChain - 1, available);
    float* side_left = in[2];
    float* side_right = inputs > 3 ? in[3] : in[2];
    constexpr float kScale = 1.0f / 4194304.0f;  // 2^-22
    for (std::size_t i = 0; i < n; ++i) {
      const bool have = raw != nullptr && i < available;
      side_left[i] = have ? static_cast<float>(raw[2 * i]) * kScale : 0.0f;
      side_right[i] = have ? static_cast<float>(raw[2 * i + 1]) * kScale : 0.0f;
    }
    // The bank buffers still hold samples of earlier calls, so unused inputs have to be silenced.
    for (int k = 4; k < inputs; ++k) std::fill_n(in[k], n, 0.0f);
    return;
  }
  // Without a side chain the stereo pair is repeated over the inputs, and an odd last one gets the
  // average: five inputs receive left, right, left, right, average.
  int k = 0;
  for (; k + 1 < inputs; k += 2) {
    std::copy_n(left.begin(), n, in[k]);
    std::copy_n(right.begin(), n, in[k + 1]);
  }
  if (k < inputs)
    for (std::size_t i = 0; i < n; ++i) in[k][i] = (left[i] + right[i]) * 0.5f;
}

// Adds output `k` (or a pair from it) into the sides; with `replace` the first write stores instead, which
// is the effect pass's zeroing of the sides folded into one pass.
void MixOutputs(float** out, int outputs, float gain_left, float gain_right, std::span<float> left,
                std::span<float> right, std::size_t n, bool replace) {
  auto put = [n](std::span<float> side, const float* from, float gain, bool store) {
    if (store)
      for (std::size_t i = 0; i < n; ++i) side[i] = from[i] * gain;
    else
      for (std::size_t i = 0; i < n; ++i) side[i] += from[i] * gain;
  };
  if (outputs == 1) {
    put(left, out[0], gain_left, replace);
    put(right, out[0], gain_right, replace);
    return;
  }
  int k = 0;
  for (; k + 1 < outputs; k += 2) {
    // Only the first pair may store; later pairs add. With four outputs and replace set, output 0
    // overwrites the left side and output 2 is added to it.
    put(left, out[k], gain_left, replace && k == 0);
    put(right, out[k + 1], gain_right, replace && k == 0);
  }
  // An odd last output goes to both sides at half gain. It always adds, because the pair before it
  // has already written the sides; the single-output case returned above.
  if (k < outputs) {
    put(left, out[k], gain_left * 0.5f, false);
    put(right, out[k], gain_right * 0.5f, false);
  }
}

// One slot's plug-in over a piece of the chunk that its block size allows.
void RunSlot(TPluginSlot& slot, BufferBank& bank, bool synth, float gain, std::span<float> left,
             std::span<float> right, std::size_t n) {
  TVSTPlugin& plugin = *slot.Plugin;
  const int inputs = std::max(plugin.numInputs, 0);
  const int outputs = std::max(plugin.numOutputs, 0);
  float** in = bank.Pointers.data();
  // The outputs follow directly after the inputs, so the bank needs inputs + outputs buffers;
  // ProcessTrackPlugins makes sure of that before the call.
  float** out = bank.Pointers.data() + inputs;
  if (synth) {
    for (int k = 0; k < inputs + outputs; ++k) std::fill_n(bank.Pointers[k], n, 0.0f);
  } else {
    FillInputs(slot, in, inputs, left, right, n);
    // The outputs are cleared because Process adds to what they hold, unlike ProcessReplacing.
    for (int k = 0; k < outputs; ++k) std::fill_n(out[k], n, 0.0f);
  }
  if (plugin.EffectOptions.Has(TEffOption::CanReplacing))
    plugin.ProcessReplacing(in, out, static_cast<int>(n));
  else
    plugin.Process(in, out, static_cast<int>(n));
  // The queue is emptied only after processing, as the plug-in may read the events up to then. The
  // records stay allocated for reuse.
  if (slot.Events) slot.Events->Block.numEvents = 0;
  // A plug-in without outputs leaves the sides as they were.
  if (outputs == 0) return;
  const float pan = slot.Pan;
  const float base = synth ? gain : 1.0f;
  // Pan 0 gives both sides the base gain. Pan 64 gives left 63/127, about 0.5, and right 191/127,
  // about 1.5; pan 127 gives 0 and 2. The value -128 is a special case: full level on both sides
  // with the right one inverted.
  const float gain_left = slot.Pan == -128 ? base : (127.0f - pan) * base / 127.0f;
  const float gain_right = slot.Pan == -128 ? -base : (127.0f + pan) * base / 127.0f;
  // A synth adds its sound to the bus, while an effect replaces the bus with its output.
  MixOutputs(out, outputs, gain_left, gain_right, left, right, n, !synth);
}

}  // namespace

PluginSlotServices& SlotServices() {
  return *services;
}

void InstallPluginSlotServices(PluginSlotServices* installed) {
  services = installed != nullptr ? installed : &default_services;
}

void InitPluginSlots() {
  PluginCount = 0;
  PluginBufInputs = 2;
  PluginBufOutputs = 2;
  PluginsPerTrack.fill(0);
  for (int s = 0; s < kPluginSlots; ++s) IdentityMap(s);
  for (BufferBank& bank : banks) {
    bank.Buffers.clear();
    bank.Pointers.fill(nullptr);
  }
  bank_frames = 0;
  // The start-up runs on the user-interface thread; the output's open names the audio thread later.
  if (UIThreadId == -1) UIThreadId = CurrentThreadId();
}

void DonePluginSlots() {
  // The plug-ins go before the banks. Without renumbering the instruments and automation are left
  // alone and PluginCount is kept, so it is cleared here.
  ClosePlugin(nullptr, false);
  PluginCount = 0;
  for (BufferBank& bank : banks) {
    bank.Buffers.clear();
    bank.Pointers.fill(nullptr);
  }
  bank_frames = 0;
}

// Looks for a file name without regard to case and returns its path as spelled on disk, or an
// empty string. Folders below are entered only while depth stays under max_depth: called with 0
// and 1, it searches the folder itself and nothing deeper.
std::string FindPluginFile(const std::string& folder, const std::string& name, int depth, int max_depth) {
  if (depth >= max_depth || folder.empty()) return {};
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string wanted = Upper(name);
  // The error code overloads keep a folder that does not exist or cannot be read from throwing;
  // the search there just ends.
  std::error_code error;
  std::filesystem::directory_iterator it(base, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code kind_error;
    if (entry.is_directory(kind_error)) {
      std::string found = FindPluginFile(entry.path().string(), name, depth + 1, max_depth);
      if (!found.empty()) return found;
    } else if (Upper(entry.path().filename().string()) == wanted) {
      return base + "/" + entry.path().filename().string();
    }
  }
  return {};
}

namespace {

bool IsFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// A module names its plug-ins by bare file name only; a path in it is never followed.
std::string SearchPlugin(const std::string& name, std::int32_t unique_id) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  const std::string vst_folder = std::string(HostDirectoryText()) + "VST";
  // The exact spelling is tried first, then the same folder without regard to case, then the
  // user's folders in order.
  if (IsFile(vst_folder + "/" + name)) return vst_folder + "/" + name;
  std::string found = FindPluginFile(vst_folder, name, 0, 1);
  if (!found.empty()) return found;
  for (const std::string& folder : VSTPluginFolders) {
    if (folder.empty()) continue;
    found = FindPluginFile(folder, name, 0, 1);
    if (!found.empty()) return found;
  }
  // The last resort is the path stored under the plug-in's id, used only if that file still
  // exists.
  if (unique_id != 0) {
    const std::optional<std::string> stored = services->LookUpPluginFile(std::to_string(unique_id));
    if (stored && IsFile(*stored)) return *stored;
  }
  return {};
}

// Stands in for a plug-in that cannot be opened. It keeps the file, id and version, so that saving
// the module writes them out again.
std::unique_ptr<TVSTPlugin> MakeDummy(const std::string& file, std::int32_t version, std::int32_t unique_id) {
  auto dummy = std::make_unique<TDummyPlugin>();
  dummy->VSTFile = file;
  dummy->Open();
  dummy->uIDi = unique_id;
  dummy->Version = version;
  return dummy;
}

void CopySettings(TVSTPlugin& from, TVSTPlugin& to) {
  to.SetPaused(true);
  // The program comes first, because selecting one can change the parameters; the chunk or the
  // single values are then laid over it.
  to.SetProgramNr(from.GetProgramNr());
  to.SetProgramName(from.GetProgramName());
  void* data = nullptr;
  const int size = from.EffectOptions.Has(TEffOption::ProgramChunks) ? from.GetChunk(data, true) : 0;
  if (size > 0) {
    // The data is read straight from the old plug-in, which therefore must not be closed before
    // this.
    to.SetChunk(data, size, true);
  } else {
    const int count = from.GetNumParams();
    for (int k = 0; k < count; ++k) to.SetParameter(k, from.GetParameter(k));
  }
  to.SetPaused(false);
}

}  // namespace

// An id of 0 marks a user's load, where the file may be a full path; any other id marks a module's
// load, which searches by bare name. Returns nullptr when no slot is free, or when a user's file
// is not found.
TVSTPlugin* LoadPlugin(const std::string& file, TVSTPlugin* replaced, std::int32_t version,
                       std::int32_t unique_id) {
  if (replaced == nullptr && PluginCount >= kPluginSlots) return nullptr;
  std::string path;
  std::string name = file;
  if (unique_id == 0 && IsFile(file)) {
    path = file;
  } else {
    name = std::filesystem::path(file).filename().string();
    path = SearchPlugin(name, unique_id);
  }

  std::unique_ptr<TVSTPlugin> plugin;
  if (path.empty()) {
    if (unique_id == 0) return nullptr;
    services->RecordMissingPlugin(static_cast<std::uint32_t>(unique_id), name);
    plugin = MakeDummy(name, version, unique_id);
  } else {
    plugin = std::make_unique<TVSTPlugin>();
    plugin->VSTFile = path;
    // Rate, block size and tempo are set before Open, so that the plug-in starts up with them.
    plugin->SetSampleRate(MixRate > 0 ? MixRate : 44100);
    plugin->SetBlockSize(DeviceBlockFrames());
    plugin->SetHostTempo(SongTempo());
    try {
      if (!plugin->Open()) plugin.reset();
    } catch (...) {
      plugin.reset();
      services->ShowError("Failed to load the following VST plugin:\r\n" + path);
    }
    // A file that was found but does not open still takes a slot, as a dummy.
    if (!plugin) plugin = MakeDummy(path, version, unique_id);
    services->IndexPluginNow(path);
  }

  int slot = 0;
  if (replaced != nullptr) {
    // The question is asked only if both have the same id, since parameter numbers and chunks mean
    // nothing to a different plug-in.
    if (replaced->uIDi == plugin->uIDi && services->AskKeepOldParameters()) {
      try {
        CopySettings(*replaced, *plugin);
      } catch (...) {
      }
    }
    slot = replaced->SlotIndex;
    // Closed without renumbering, so the slot keeps its number, output, pan, automation and
    // instruments for the new plug-in.
    ClosePlugin(replaced, false);
  }
  TVSTPlugin* result = plugin.get();
  {
    AudioLockGuard lock;
    if (replaced == nullptr) slot = PluginCount++;
    TPluginSlot& entry = PluginSlots[slot];
    entry.Plugin = std::move(plugin);
    result->SlotIndex = slot;
    // Balances the decrement in ClosePlugin when a plug-in is replaced, as the slot's output is
    // unchanged.
    ++PluginsPerTrack[entry.Output];
  }
  if (unique_id == 0) {
    services->RedrawMixerStrip(PluginSlots[slot].Output);
    services->RefreshAutomationPlugins();
  }
  return result;
}

// With nullptr closes all plug-ins and returns 0; otherwise returns the slot that was closed, or
// -1 if the plug-in is not in the table. With renumber the later slots move down; without it the
// slot stays in place, empty.
int ClosePlugin(TVSTPlugin* plugin, bool renumber) {
  if (plugin == nullptr) {
    {
      AudioLockGuard lock;
      for (int s = 0; s < kPluginSlots; ++s) {
        TPluginSlot& slot = PluginSlots[s];
        if (slot.Plugin) {
          services->RemovePluginListItem(s);
          DisposePlugin(slot, std::move(slot.Plugin), nullptr, "Error while cleaning VST plugins!");
        }
        if (renumber) FreeSlotAutomation(s);
        slot = TPluginSlot{};
      }
      PluginsPerTrack.fill(0);
      if (renumber) PluginCount = 0;
    }
    return 0;
  }

  const int s = plugin->SlotIndex;
  if (s < 0 || s >= kPluginSlots || PluginSlots[s].Plugin.get() != plugin) return -1;
  {
    AudioLockGuard lock;
    TPluginSlot& slot = PluginSlots[s];
    services->RemovePluginListItem(s);
    std::unique_ptr<TVSTPlugin> owned = std::move(slot.Plugin);
    --PluginsPerTrack[slot.Output];
    if (renumber) services->RedrawMixerStrip(slot.Output);
    DisposePlugin(slot, std::move(owned), "Error while closing VST plugin!",
                  "Error while cleaning VST plugin!");
    if (renumber) {
      FreeSlotAutomation(s);
      FixInstrumentsAfterClose(s);
      // Closes the gap: with five slots and slot 1 closed, 2 goes to 1, 3 to 2 and 4 to 3.
      for (int later = s + 1; later < PluginCount; ++later) PutSlot(later - 1, TakeSlot(later));
      if (s < PluginCount) {
        --PluginCount;
        // The returned state is dropped on purpose: this call resets the slot just past the new
        // end, which is the closed slot itself when that was the last.
        TakeSlot(PluginCount);
      }
    }
  }
  if (renumber) services->RefreshAutomationPlugins();
  return s;
}

void MovePluginSlot(int from, int to) {
  if (from < 0 || to < 0 || from >= PluginCount || to >= PluginCount || from == to) return;
  {
    AudioLockGuard lock;
    // Lifting this slot out first makes the gap that the others shift into, one at a time, so each
    // PutSlot lands on a slot already emptied. Moving 1 to 3 puts 2 in 1, 3 in 2 and the kept one
    // in 3; instruments are renumbered the same way.
    SlotState kept = TakeSlot(from);
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    for (int i = 1; i <= 255; ++i) {
      TInstrument& instrument = Instruments[i];
      if (!PlaysPluginSlot(instrument) || instrument.Output < low || instrument.Output > high) continue;
      if (instrument.Output == from)
        instrument.Output = static_cast<std::int16_t>(to);
      else
        instrument.Output = static_cast<std::int16_t>(instrument.Output + (from < to ? -1 : 1));
    }
    if (from < to) {
      for (int s = from + 1; s <= to; ++s) PutSlot(s - 1, TakeSlot(s));
    } else {
      for (int s = from - 1; s >= to; --s) PutSlot(s + 1, TakeSlot(s));
    }
    PutSlot(to, std::move(kept));
  }
  services->UpdatePluginList();
  services->RefreshMixerPluginPanel();
}

void SetPluginOutput(int slot, int track) {
  if (slot < 0 || slot >= kPluginSlots) return;
  const int output = std::clamp(track, 0, kMasterTrack);  // above 72 is the master
  TPluginSlot& entry = PluginSlots[slot];
  const int old = entry.Output;
  if (old == output) return;
  {
    AudioLockGuard lock;
    entry.Output = static_cast<std::uint8_t>(output);
    // An empty slot is not counted in PluginsPerTrack, so only its stored output changes.
    if (entry.Plugin) {
      --PluginsPerTrack[old];
      ++PluginsPerTrack[output];
    }
  }
  services->RedrawMixerStrip(old);
  services->RedrawMixerStrip(output);
}

void SetPluginSideChain(int slot, int source) {
  if (slot < 0 || slot >= kPluginSlots) return;
  AudioLockGuard lock;
  PluginSlots[slot].SideChain = static_cast<std::uint8_t>(std::clamp(source, 0, 255));
}

void SetPluginPan(int slot, std::int8_t pan) {
  if (slot < 0 || slot >= kPluginSlots) return;
  AudioLockGuard lock;
  PluginSlots[slot].Pan = pan;
}

void ResizePluginBuffers() {
  AudioLockGuard lock;
  {
    std::lock_guard<std::mutex> guard(PluginLock);
    for (BufferBank& bank : banks) {
      bank.Buffers.clear();
      bank.Pointers.fill(nullptr);
    }
    // Needed for the banks to become smaller: EnsureBanks never goes below the old bank_frames.
    bank_frames = 0;
    EnsureBanks(PluginBufInputs, PluginBufOutputs, static_cast<std::size_t>(DeviceBlockFrames()));
  }
  try {
    for (int s = 0; s < PluginCount; ++s) {
      if (!PluginSlots[s].Plugin) continue;
      PluginSlots[s].Plugin->SetSampleRate(MixRate);
      PluginSlots[s].Plugin->SetBlockSize(DeviceBlockFrames());
    }
  } catch (...) {
    services->ShowError("Cannot set VST blocksize and sample rate!");
  }
}

// Runs the plug-ins of one bus over the current span and returns true if at least one was started.
// Paused, inactive and empty slots are passed over.
bool ProcessTrackPlugins(int track, bool /*direct*/, int thread) {
  if (PluginCount == 0 || SpanFrames <= 0 || !SoundOn || track < 0 || track >= kPluginOutputs) return false;
  if (thread < 0 || thread > 1 || 2 * thread + 1 >= kWorkBuffers) return false;
  // Thread 0 works on buffers 0 and 1, thread 1 on 2 and 3, each with its own bank.
  const std::span<float> left = WorkBuffers[2 * thread];
  const std::span<float> right = WorkBuffers[2 * thread + 1];
  const std::size_t n = std::min({static_cast<std::size_t>(SpanFrames), left.size(), right.size()});
  if (n == 0) return false;
  // Brings a synth's float output to the level of the work buffers, track and master volume
  // included; effects do not use it, as their input already has that level.
  const double scale = track == kMasterTrack ? 8388608.0 : 4194304.0;
  const float gain = static_cast<float>(static_cast<double>(Tracks[track].Volume) *
                                        Tracks[kMasterTrack].Volume / 256.0 / scale);

  bool result = false;
  BufferBank& bank = banks[static_cast<std::size_t>(thread)];
  // Synths run first, so that the effects on the same bus also process their sound. Within each
  // pass the slot order decides.
  for (const bool synth_pass : {true, false}) {
    for (int s = 0; s < PluginCount; ++s) {
      TPluginSlot& slot = PluginSlots[s];
      TVSTPlugin* plugin = slot.Plugin.get();
      if (plugin == nullptr || slot.Output != track || !plugin->Active || plugin->Paused) continue;
      if (plugin->EffectOptions.Has(TEffOption::IsSynth) != synth_pass) continue;
      try {
        const int inputs = std::max(plugin->numInputs, 0);
        const int outputs = std::max(plugin->numOutputs, 0);
        if (inputs + outputs > kMaxPluginBuffers) continue;
        {
          std::lock_guard<std::mutex> guard(PluginLock);
          // Both threads can get here at once and the banks are shared state, hence the lock
          // around the test and the growth.
          if (inputs > PluginBufInputs || outputs > PluginBufOutputs || bank_frames < n) {
            PluginBufInputs = std::max(PluginBufInputs, inputs);
            PluginBufOutputs = std::max(PluginBufOutputs, outputs);
            EnsureBanks(PluginBufInputs, PluginBufOutputs, n);
          }
        }
        result = true;
        if (plugin->EffectOptions.Has(TEffOption::CanMIDI))
          plugin->ProcessEvents(
              reinterpret_cast<VstEvents*>(slot.Events ? &slot.Events->Block : &empty_events));
        // A plug-in never gets more frames at once than the block size it was given.
        const std::size_t piece = plugin->BlockSize > 0 ? static_cast<std::size_t>(plugin->BlockSize) : n;
        // A span of 1000 frames with a block size of 512 runs as 512 and 488. The events were
        // handed over once, before the first piece.
        for (std::size_t at = 0; at < n; at += piece) {
          const std::size_t count = std::min(piece, n - at);
          RunSlot(slot, bank, synth_pass, gain, left.subspan(at, count), right.subspan(at, count), count);
        }
      } catch (...) {
        try {
          // A plug-in that throws is paused, so later spans skip it. The other plug-ins of this
          // bus are left out for this span only.
          plugin->SetPaused(true);
        } catch (...) {
        }
        return result;
      }
    }
  }
  return result;
}

// Sets each mapped parameter from its envelope at the current play position. Works per tick: at 6
// ticks per row, row 4 tick 3 is position 27, and a point's row is scaled the same way.
void AutomatePluginParameters() {
  const int ticks = std::max<int>(TicksPerLine, 1);
  const double pos = static_cast<double>(PlayRow) * ticks + PlayTick;
  const int pattern = PlayPattern;
  if (pattern < 0 || pattern >= 256) return;
  for (int s = 0; s < PluginCount; ++s) {
    TVSTPlugin* plugin = PluginSlots[s].Plugin.get();
    if (plugin == nullptr || !plugin->Active || plugin->Paused) continue;
    const TAutomationTarget& target = AutomationTable[pattern][kFirstPluginTarget + s];
    if (target.Mask == 0 || target.Envelopes == nullptr) continue;
    try {
      const int params = plugin->GetNumParams();
      for (int e = 0; e < kAutomationEnvelopesPerTarget; ++e) {
        const TAutomationEnvelope& envelope = (*target.Envelopes)[e];
        const int count = static_cast<int>(std::min<std::uint32_t>(envelope.PointCount, kAutomationPoints));
        if ((target.Mask & (1u << e)) == 0 || count == 0) continue;
        const int param = AutomationParamMaps[s][e];
        if (param < 0 || param >= params) continue;  // drives nothing, and a dummy never grows for it
        auto tick_of = [&](int k) { return static_cast<double>(envelope.Points[k].Position) * ticks; };
        auto value_of = [&](int k) { return envelope.Points[k].Value / 32768.0; };
        if (pos > tick_of(count - 1)) {
          const double last = value_of(count - 1);
          // Behind the last point the value only has to hold, so it is sent again only if the
          // parameter has drifted by 0.001 or more.
          if (std::fabs(plugin->GetParameter(param) - last) >= 0.001) plugin->SetParameter(param, last);
          continue;
        }
        if (count == 1) {
          plugin->SetParameter(param, value_of(0));
          continue;
        }
        int k = 0;
        while (k + 2 < count && tick_of(k + 1) < pos) ++k;
        const double t0 = tick_of(k), t1 = tick_of(k + 1);
        const double v0 = value_of(k), v1 = value_of(k + 1);
        // Linear between the two points around pos: from 0 at tick 0 to 0.5 at tick 24, tick 12
        // gives 0.25. Two points on the same tick take the second value, which avoids dividing by
        // zero.
        const double value = (t1 == pos || t1 == t0) ? v1 : v0 + (v1 - v0) * (pos - t0) / (t1 - t0);
        plugin->SetParameter(param, value);
      }
    } catch (...) {
      plugin->SetPaused(true);
    }
  }
}

void SetPluginTempo(double host_tempo) {
  for (int s = 0; s < PluginCount; ++s) {
    TVSTPlugin* plugin = PluginSlots[s].Plugin.get();
    if (plugin != nullptr && plugin->Active) plugin->SetHostTempo(host_tempo);
  }
}

void UpdatePluginTempo() {
  SetPluginTempo(SongTempo());
}

void IdlePlugins() {
  if (PluginCount == 0 || ModuleLoading) return;
  for (int s = 0; s < PluginCount; ++s) {
    TVSTPlugin* plugin = PluginSlots[s].Plugin.get();
    if (plugin == nullptr || !plugin->Active) continue;
    plugin->Idle();
    plugin->EditIdle();
    if (plugin->UpdateRequested) {
      // Cleared before the callback, so that a request raised during it is kept for the next
      // round.
      plugin->UpdateRequested = false;
      if (plugin->OnUpdate) plugin->OnUpdate();
    }
  }
}

bool OpenPluginEditor(TVSTPlugin* plugin) {
  if (plugin == nullptr || !plugin->Active || plugin->IsDummy()) return false;
  const int s = plugin->SlotIndex;
  if (s < 0 || s >= kPluginSlots || PluginSlots[s].Plugin.get() != plugin) return false;
  TPluginSlot& slot = PluginSlots[s];
  if (slot.Window) {
    slot.Window->BringToFront();
    return true;
  }
  try {
    slot.Window = services->CreatePluginWindow();
    if (!slot.Window) return false;
    // A plug-in without an editor of its own still gets its window.
    if (plugin->EffectOptions.Has(TEffOption::HasEditor)) plugin->OpenEditor(slot.Window->EditorPanel());
    slot.Window->Tag = s + 1;
    slot.Window->AttachPlugin(plugin);
    slot.Window->Show();
  } catch (...) {
    services->ShowError("Cannot open the VST editor!");
    return false;
  }
  return true;
}

void SetPluginWindowsOnTop(bool on_top) {
  for (int s = 0; s < PluginCount; ++s) {
    TPluginSlot& slot = PluginSlots[s];
    if (!slot.Window || !slot.Plugin) continue;
    const bool editor = slot.Plugin->EffectOptions.Has(TEffOption::HasEditor);
    try {
      // The editor is detached before the switch and opened again on the panel the window reports
      // afterwards.
      if (editor) slot.Plugin->CloseEditor();
      slot.Window->SetStayOnTop(on_top);
      if (editor) slot.Plugin->OpenEditor(slot.Window->EditorPanel());
    } catch (...) {
      services->ShowError("Cannot open the VST editor!");
    }
  }
}

std::string GetPluginDisplayName(int slot, bool plain) {
  if (slot < 0 || slot >= PluginCount || !PluginSlots[slot].Plugin) return {};
  std::string name = PluginSlots[slot].Plugin->GetEffectName();
  if (plain || slot == 0) return name;
  // Counts equal names in earlier slots: three alike show as the plain name, then with #2 and #3.
  // The number can change when slots are moved or closed.
  int same = 0;
  for (int s = 0; s < slot; ++s)
    if (PluginSlots[s].Plugin && PluginSlots[s].Plugin->GetEffectName() == name) ++same;
  if (same > 0) name += " #" + std::to_string(same + 1);
  return name;
}

bool ScanPluginInfo(const std::string& file, std::int32_t& unique_id, std::string& name,
                    std::int32_t& version, std::string& category, std::string& vendor) {
  try {
    TVSTPlugin plugin;
    plugin.VSTFile = file;
    // The fields only: the scanner's thread must not change what the host callback reports to others.
    plugin.SampleRate = MixRate > 0 ? MixRate : 44100;
    plugin.BlockSize = DeviceBlockFrames();
    plugin.HostTempo = SongTempo();
    if (!plugin.OpenInfo()) return false;
    // Everything is read before Close, and the caller's variables are written only after it
    // succeeded, so a failed scan leaves them untouched.
    const std::int32_t id = plugin.uIDi;
    std::string effect_name = plugin.GetEffectName();
    std::string vendor_text = plugin.GetVendorString();
    const std::int32_t plugin_version = plugin.Version;
    static constexpr const char* kCategories[] = {"Other",       "Effect",      "Synth",  "Analysis",
                                                  "Mastering",   "Spacializer", "RoomFX", "SurroundFX",
                                                  "Restoration", "Other",       "Shell",  "Generator"};
    const int code = plugin.GetPlugCategory();
    std::string category_text = code >= 1 && code <= 11 ? kCategories[code] : "Other";
    plugin.Close();
    unique_id = id;
    name = std::move(effect_name);
    vendor = std::move(vendor_text);
    version = plugin_version;
    category = std::move(category_text);
    return true;
  } catch (...) {
    return false;
  }
}

void UpdateInstrumentFilter(int instrument) {
  if (instrument < 1 || instrument > 255) return;
  TInstrument& entry = Instruments[instrument];
  const double rate = MixRate > 0 ? MixRate : 44100;
  // The cutoff is limited to a quarter of the sample rate, where the formula gives 2 - 2cos(pi/2)
  // = 2. At 44100 Hz that is reached at 11025.
  const double x = std::min(entry.Cutoff / rate, 0.25);
  InstrumentFilters[instrument].Frequency = 2.0 - 2.0 * std::cos(2.0 * std::numbers::pi * x);
  // A fourth root: a Resonance of 136 gives 138/138 and so 1, and lower values give less.
  InstrumentFilters[instrument].Resonance = std::sqrt(std::sqrt((entry.Resonance + 2.0) / 138.0));
  if (PlaysPluginSlot(entry) && entry.Output >= PluginCount)
    entry.KindFlags = static_cast<std::uint16_t>(entry.KindFlags & ~kPlaysOutputFlag);
  // An output volume of 0 counts as not set up, so all three output fields get their defaults.
  if (entry.OutputVolume == 0) {
    entry.OutputVolume = 128;
    entry.OutputFineTune = 0;
    entry.OutputTranspose = 0;
  }
}

// Adds a MIDI event to the slot's queue, which the next run of the plug-in empties. Returns false
// for an empty slot or a full queue, and the event is then dropped.
bool QueuePluginMidiEvent(int slot, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          std::int8_t detune) {
  if (slot < 0 || slot >= PluginCount || !PluginSlots[slot].Plugin) return false;
  TPluginSlot& entry = PluginSlots[slot];
  if (!entry.Events) entry.Events = std::make_unique<TPluginEvents>();
  TPluginEventBlock& block = entry.Events->Block;
  if (block.numEvents < 0 || block.numEvents >= kSlotEvents) return false;
  std::unique_ptr<VstMidiEvent>& record = entry.Events->Records[static_cast<std::size_t>(block.numEvents)];
  if (!record) record = std::make_unique<VstMidiEvent>();
  *record = VstMidiEvent{};
  record->type = kVstMidiType;
  record->byteSize = 24;
  record->midiData[0] = static_cast<char>(status);
  record->midiData[1] = static_cast<char>(data1);
  record->midiData[2] = static_cast<char>(data2);
  record->detune = detune;
  // The block holds a plain pointer; the record stays owned by the slot's Events and is reused
  // once the count is back at 0.
  block.events[block.numEvents++] = reinterpret_cast<VstEvent*>(record.get());
  return true;
}

bool BusHasActivePlugin(int bus) {
  // A zero count settles it quickly; otherwise the slots must be looked at, since the count
  // includes paused and inactive plug-ins.
  if (bus < 0 || bus >= kPluginOutputs || PluginsPerTrack[bus] == 0) return false;
  for (int s = 0; s < PluginCount; ++s) {
    const TVSTPlugin* plugin = PluginSlots[s].Plugin.get();
    if (plugin != nullptr && PluginSlots[s].Output == bus && plugin->Active && !plugin->Paused) return true;
  }
  return false;
}

}  // namespace sorv
