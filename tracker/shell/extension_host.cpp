/*
 * Loads extensions from shared libraries, files the features they announce in the engine's tables
 * and the menus, and gives them C functions for reaching back into the program. LoadExtensions
 * first opens the files, then moves the default extension to slot 0, and only then initialises the
 * slots in order and registers their feature lists. Extension interpolation routines are called
 * through adapters that translate the engine's voice record. Calls that concern the shell go
 * through the replaceable ExtensionHostCalls, while VQ2GetVariable and VQ2SetVariable exchange
 * song and engine values by type and kind.
 */
#include "tracker/shell/extension_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "platform/system/clock.h"
#include "platform/system/folders.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/player.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voice_render.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

// The slots fill from 0 without gaps, so ExtensionSlotCount is also the index of the next free
// one. After a successful load slot 0 holds the default extension.
std::array<ExtensionSlot, kExtensionSlots> ExtensionSlots{};
int ExtensionSlotCount = 0;

namespace {

// AddTrackEffect copies the interface's descriptor over the engine's byte for byte, and extensions
// receive the address of the engine's own table. A change to either record must therefore be made
// in both.
static_assert(sizeof(TVQ2TrackEffect) == sizeof(TTrackEffect));
static_assert(offsetof(TVQ2TrackEffect, Params) == offsetof(TTrackEffect, Params));
static_assert(VQ2_TRACK_EFFECT_PARAMS == kTrackEffectParamCount);
static_assert(VQ2_RESAMPLE_ROUTINES == kResampleRoutineSlots);
static_assert(VQ2_OUTPUT_BUFFERS == kOutputBufferSlots);

ExtensionHostCalls default_calls;
// Points to default_calls until the shell installs its own, so Calls() has an object to return
// from the start.
ExtensionHostCalls* host_calls = &default_calls;
ExportSettingsAccessor export_settings = nullptr;

// Routine addresses change type between the interface's C declarations and the host's tables; the
// signatures agree in the C calling convention (references are addresses).
template <typename To, typename From>
To RoutineCast(From routine) {
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(routine));
}

ExtensionHostCalls& Calls() {
  return *host_calls;
}

// ---- Interpolation modes -----------------------------------------------------------------------------

// The extension routines of each mode; the engine's table holds adapters that hand them the voice in the
// interface's own record.
std::array<std::array<TVQ2ResampleRoutine, kResampleRoutineSlots>, kMaxInterpolationModes>
    extension_routines{};

// The engine calls a routine with just a voice and a span, which do not say which extension
// routine is meant. Mode and Slot are therefore template arguments, giving each table entry a
// function of its own. The voice is copied into the interface's record, the routine runs on that,
// and the fields it may change are copied back.
template <int Mode, int Slot>
std::uint32_t CallExtensionRoutine(TVoice& voice, const TResampleSpan& span) {
  TVQ2Resample r{};
  r.Data = voice.Data;
  // A position that is negative when read as signed, or lies past the sample's end, restarts at
  // frame 0 before the extension uses it to read data. 0xFFFFFFFF, for example, reads as -1. A
  // position equal to FrameCount is let through.
  if (static_cast<std::int32_t>(voice.Position) < 0 || voice.Position > span.FrameCount) {
    voice.Position = 0;
    voice.PositionFraction = 0;
  }
  r.Position = voice.Position;
  r.PositionFraction = voice.PositionFraction;
  r.StepFraction = voice.StepFraction;
  r.StepInteger = voice.StepInteger;
  r.Reverse = (voice.Flags & kVoiceReverse) != 0 ? 1 : 0;
  r.GainLeft = voice.GainLeft;
  r.GainRight = voice.GainRight;
  r.RampStepLeft = voice.RampStepLeft;
  r.RampStepRight = voice.RampStepRight;
  r.RampLength = voice.RampLength;
  r.RampDownLeft = voice.RampDownLeft;
  r.RampDownRight = voice.RampDownRight;
  r.Track = span.Track;
  r.Target = span.Target;
  r.Frames = span.Frames;
  r.LoopStart = span.LoopStart;
  r.LoopEnd = span.LoopEnd;
  r.FrameCount = span.FrameCount;
  r.LoopType = span.LoopType;
  r.Store = span.Store ? 1 : 0;
  r.AddTarget = span.AddTarget ? 1 : 0;
  const std::uint32_t left = extension_routines[Mode][Slot](&r);
  // Data, position, direction, gains and ramp length are taken back. Changes the routine makes to
  // the steps, the ramp steps or the ramp-down fields of the record are dropped.
  voice.Data = r.Data;
  voice.Position = r.Position;
  voice.PositionFraction = r.PositionFraction;
  // Only the direction bit follows the record; the voice's other flags keep their values.
  voice.Flags =
      static_cast<std::uint8_t>(r.Reverse != 0 ? voice.Flags | kVoiceReverse : voice.Flags & ~kVoiceReverse);
  voice.GainLeft = r.GainLeft;
  voice.GainRight = r.GainRight;
  voice.RampLength = r.RampLength;
  // Holds the returned count to what was asked for: with 512 frames in the span, a return of 600
  // becomes 512.
  return std::min(left, span.Frames);
}

// Expands to one adapter per slot of a mode, and AllAdapters does the same per mode, so that
// kAdapters[m][s] is CallExtensionRoutine<m, s>.
template <int Mode, std::size_t... Slot>
constexpr TResampleRoutines AdaptersOf(std::index_sequence<Slot...>) {
  return {CallExtensionRoutine<Mode, static_cast<int>(Slot)>...};
}

template <std::size_t... Mode>
constexpr std::array<TResampleRoutines, kMaxInterpolationModes> AllAdapters(std::index_sequence<Mode...>) {
  return {AdaptersOf<static_cast<int>(Mode)>(std::make_index_sequence<kResampleRoutineSlots>{})...};
}

const std::array<TResampleRoutines, kMaxInterpolationModes> kAdapters =
    AllAdapters(std::make_index_sequence<kMaxInterpolationModes>{});

void AddExtensionMode(const TVQ2InterpolationFeature& feature) {
  // The current count is the index the new mode will get. The extension's routines have to be
  // stored under the same index that AddInterpolationMode uses, or the adapters would call those
  // of another mode.
  const int mode = InterpolationModeCount;
  // With the table full the feature is dropped and the extension's other features are still
  // registered.
  if (mode >= kMaxInterpolationModes) return;
  TResampleRoutines routines{};
  for (int i = 0; i < kResampleRoutineSlots; ++i) {
    extension_routines[mode][i] = feature.Routines[i];
    // A slot the extension leaves empty plays without interpolation, so the mixer never calls nil.
    routines[i] = feature.Routines[i] != nullptr ? kAdapters[mode][i] : PlainResampleRoutines[i];
  }
  // Comes last, because the adapters call extension_routines without a null test and the entries
  // must be in place before the mode can be chosen. The name may fill its whole field without a
  // zero byte, hence strnlen.
  AddInterpolationMode(feature.Flags,
                       std::string_view(feature.Name, strnlen(feature.Name, sizeof feature.Name)), routines);
}

// ---- Feature filing ----------------------------------------------------------------------------------

std::string_view FieldText(const char* field, std::size_t width) {
  // Reads a fixed-width field that may lack a closing zero: "WAV" in 16 bytes gives 3 characters,
  // a full field gives all 16. The view points into the field, so the text must be copied before
  // the extension's list goes away.
  return {field, strnlen(field, width)};
}

template <std::size_t N>
void AddFormat(TFormatTable<N>& table, const char* extension, const char* description, SampleLoadRoutine load,
               SampleSaveRoutine save) {
  // A full table leaves the format out without a message.
  if (table.Count < 0 || table.Count >= static_cast<std::int32_t>(N)) return;
  TSampleFormat& entry = table.Entries[table.Count];
  entry = {};
  entry.Extension.Assign(FieldText(extension, 16));
  entry.Description.Assign(FieldText(description, 32));
  entry.LoadRoutine = load;
  entry.SaveRoutine = save;
  // Raised only after the entry is complete, so the count covers filled entries only.
  ++table.Count;
}

void AddTrackEffect(const TVQ2TrackEffectFeature& feature) {
  TTrackEffect descriptor;
  std::memcpy(&descriptor, &feature.Descriptor, sizeof descriptor);
  int slot = -1;
  for (int i = 1; i < kTrackEffectSlots && slot < 0; ++i) {
    // An Id of 256 or more takes the first free slot, one whose Id is 0. A smaller Id replaces the
    // effect that already has it: 300 is added as a new effect, while 5 takes over the slot of
    // effect 5 and is dropped if there is none. Slot 0 is not searched.
    if (descriptor.Id >= 256 ? TrackEffects[i].Id == 0 : TrackEffects[i].Id == descriptor.Id) slot = i;
  }
  if (slot < 0) return;
  // An added effect without an edit routine of its own gets the editor supplied by the host calls.
  // A replaced effect keeps whatever its descriptor says.
  if (descriptor.Id >= 256 && descriptor.OnEdit == nullptr) descriptor.OnEdit = Calls().TrackEffectEditor();
  // The mixer calls an extension's DSP routine in the extension argument order.
  descriptor.Flags |= kEffectExtensionCall;
  TrackEffects[slot] = descriptor;
  // The first routine of the pair stays null; the flag set above goes with the second, which takes
  // the extension's argument order.
  TrackEffectProcs[slot] = {nullptr, RoutineCast<TExtTrackEffectProc>(feature.Dsp)};
  TrackEffectLFOProcs[slot] = RoutineCast<TTrackEffectLFOProc>(feature.Lfo);
}

void RegisterFeatures(const TVQ2FeatureList* list) {
  // LastIndex is the index of the last entry, not a count: 2 means three features, 0 means one,
  // and a negative value means an empty list.
  if (list == nullptr || list->LastIndex < 0) return;
  // The entries follow directly after the list's head, so they are reached by a byte offset from
  // its start.
  const auto* entries = reinterpret_cast<const TVQ2Feature*>(reinterpret_cast<const std::uint8_t*>(list) +
                                                             VQ2_FEATURE_LIST_HEAD_SIZE);
  // Kept per list, so each extension with pattern menu items gets one separator ahead of its first
  // item.
  bool first_pattern_item = true;
  for (std::int32_t i = 0; i <= list->LastIndex; ++i) {
    const TVQ2Feature& f = entries[i];
    switch (f.Type) {
      case VQ2_FEATURE_SAMPLE_FORMAT:
        AddFormat(SampleFormatTable, f.SampleFormat.Extension, f.SampleFormat.Description,
                  RoutineCast<SampleLoadRoutine>(f.SampleFormat.Load),
                  RoutineCast<SampleSaveRoutine>(f.SampleFormat.Save));
        break;
      case VQ2_FEATURE_EXPORT_FORMAT:
        // The table keeps the flags word where a sample format has its load routine.
        AddFormat(ExportFormatTable, f.ExportFormat.Extension, f.ExportFormat.Description,
                  reinterpret_cast<SampleLoadRoutine>(static_cast<std::uintptr_t>(f.ExportFormat.Flags)),
                  RoutineCast<SampleSaveRoutine>(f.ExportFormat.Export));
        break;
      case VQ2_FEATURE_EFFECT_COMMAND:
        RegisterEffectCommand(f.EffectCommand.Number,
                              RoutineCast<TEffectCommandHandler>(f.EffectCommand.Handler),
                              FieldText(f.EffectCommand.Name, 32), f.EffectCommand.Value);
        break;
      case VQ2_FEATURE_TRACK_EFFECT:
        AddTrackEffect(f.TrackEffect);
        break;
      case VQ2_FEATURE_PATTERN_MENU:
        if (first_pattern_item) Calls().AddPatternSeparator();
        first_pattern_item = false;
        Calls().AddPatternItem(FieldText(f.Menu.Caption, 32), f.Menu.Routine);
        break;
      case VQ2_FEATURE_EXPORT_MENU:
        Calls().AddExportItem(FieldText(f.Menu.Caption, 32), f.Menu.Routine);
        break;
      case VQ2_FEATURE_SAMPLE_PROCESS:
        Calls().AddSampleProcessItem(FieldText(f.SampleProcess.Caption, 32), f.SampleProcess.Process);
        break;
      case VQ2_FEATURE_INTERPOLATION:
        AddExtensionMode(f.Interpolation);
        break;
      // Unknown feature types are passed over, and the rest of the list is still registered.
      default:
        break;
    }
  }
}

// ---- Loading -----------------------------------------------------------------------------------------

std::string Upper(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the step
  // through unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsDefault(const std::filesystem::path& path) {
  return Upper(path.filename().string()) == "DEFAULT.VQX";
}

// The entries of a folder in name order; errors leave the list short.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code ec;
  // increment(ec) reports an error through ec, where ++ would throw.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(*it);
  }
  // A directory iterator gives no particular order. Sorting makes the slot numbers, and with them
  // the order of registration, the same from run to run.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

template <typename T>
T Symbol(void* handle, const char* name) {
  // dlsym gives null for a symbol the file does not export, so the slot's routines are tested
  // before they are called.
  return reinterpret_cast<T>(dlsym(handle, name));
}

// False when the file was skipped.
bool LoadExtension(const std::filesystem::path& path) {
  if (ExtensionSlotCount >= kExtensionSlots) return false;
  if (Upper(path.extension().string()) != ".VQX") return false;
  std::error_code ec;
  // dlopen looks for a name without a slash in the library search path; an absolute path makes it
  // open exactly this file.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return false;
  // RTLD_NOW makes a file with unresolved symbols fail here instead of in the middle of a later
  // call. RTLD_LOCAL keeps the entry points, which have the same names in each extension, from
  // being used to resolve one another.
  void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  // A library takes a slot even when it exports none of the entry points below;
  // InitialiseExtensions passes over it if both initialise routines are absent.
  ExtensionSlot& slot = ExtensionSlots[ExtensionSlotCount++];
  slot = {};
  slot.Handle = handle;
  slot.Path = absolute;
  slot.Initialize = Symbol<TVQ2Initialize>(handle, "VQ2Initialize");
  slot.Initialize2 = Symbol<TVQ2Initialize2>(handle, "VQ2Initialize2");
  slot.Terminate = Symbol<TVQ2Terminate>(handle, "VQ2Terminate");
  slot.About = Symbol<TVQ2About>(handle, "VQ2About");
  slot.Notify = Symbol<TVQ2Notify>(handle, "VQ2Notify");
  return true;
}

void* ProgramInstance() {
  // dlopen with a null name returns a handle for the main program. It is fetched once and handed
  // to the extensions as the program's instance.
  static void* const instance = dlopen(nullptr, RTLD_NOW);
  return instance;
}

void InitialiseExtensions() {
  try {
    for (int i = 0; i < kExtensionSlots; ++i) {
      ExtensionSlot& slot = ExtensionSlots[i];
      if (slot.Handle == nullptr || (slot.Initialize == nullptr && slot.Initialize2 == nullptr)) continue;
      // Zeroed first, so an extension that writes no name ends up with an empty one.
      char name[VQ2_NAME_SIZE] = {};
      const TVQ2FeatureList* features = nullptr;
      // French is passed as 0 and any other language as 1.
      const auto language = static_cast<std::int32_t>(Language == kLanguageFrench ? 0 : 1);
      if (slot.Initialize2 != nullptr) {
        // Preferred when both versions exist. It receives the addresses of the two words inside
        // the slot, so a slot must not move once this has run.
        slot.Initialize2(name, language, ProgramInstance(), &features, &slot.Word1, &slot.Word2);
      } else {
        slot.Initialize(name, language, ProgramInstance(), &features);
        slot.Word1 = 0;
        slot.Word2 = 0;
      }
      slot.Name.assign(name, strnlen(name, sizeof name));
      // Slot 0 holds the default extension, which gets no menu item of its own.
      if (i > 0) Calls().AddExtensionItem(i, slot.Name);
      RegisterFeatures(features);
    }
  } catch (const std::exception& e) {
    // Later slots stay loaded but are neither initialised nor registered.
    Calls().ShowException(e.what());
  }
}

}  // namespace

void InstallExtensionHostCalls(ExtensionHostCalls* calls) {
  // The object is not owned and must outlive its use; passing null goes back to the default calls.
  host_calls = calls != nullptr ? calls : &default_calls;
}

void SetExportSettingsAccessor(ExportSettingsAccessor accessor) {
  export_settings = accessor;
}

std::vector<std::filesystem::path> ExtensionFolders() {
  std::vector<std::filesystem::path> folders{ProgramFolder() / "Extensions"};
  const std::filesystem::path user = UserFolder();
  // The user folder is left out when it is unknown or the same as the program's, as its extensions
  // would otherwise be loaded twice.
  if (!user.empty() && user / "Extensions" != folders.front()) folders.push_back(user / "Extensions");
  return folders;
}

// Looks at the files in each folder and in its direct subfolders, no deeper. When several defaults
// load, the last one wins, so one in the user folder takes precedence over the program's own.
bool LoadExtensions(const std::vector<std::filesystem::path>& folders) {
  int default_index = -1;
  auto consider = [&](const std::filesystem::path& path) {
    const bool is_default = IsDefault(path);
    // Only a DEFAULT.vqx that actually loaded counts as found.
    if (LoadExtension(path) && is_default) default_index = ExtensionSlotCount - 1;
  };
  for (const std::filesystem::path& folder : folders) {
    for (const auto& entry : SortedEntries(folder)) {
      std::error_code ec;
      if (entry.is_directory(ec)) {
        for (const auto& inner : SortedEntries(entry.path())) {
          if (!inner.is_directory(ec)) consider(inner.path());
        }
      } else {
        consider(entry.path());
      }
    }
  }
  // Without a default extension nothing is initialised; files already opened keep their slots
  // until UnloadExtensions.
  if (default_index < 0) return false;
  // Must come before initialisation, which hands out addresses inside the slots and uses the index
  // for the menu items. A default loaded into slot 3 changes places with the extension in slot 0.
  if (default_index > 0) std::swap(ExtensionSlots[0], ExtensionSlots[default_index]);
  InitialiseExtensions();
  return true;
}

bool LoadExtensions() {
  return LoadExtensions(ExtensionFolders());
}

void AboutExtension(int slot) {
  if (slot < 0 || slot >= kExtensionSlots) return;
  if (ExtensionSlots[slot].Handle != nullptr && ExtensionSlots[slot].About != nullptr) {
    ExtensionSlots[slot].About();
  }
}

// The engine's tables and the menus keep the features that were registered, so the extensions'
// routines must no longer be called once this has run.
void UnloadExtensions() {
  for (ExtensionSlot& slot : ExtensionSlots) {
    if (slot.Handle == nullptr) continue;
    // Has to precede dlclose, after which the routine's code may no longer be in memory.
    if (slot.Terminate != nullptr) slot.Terminate();
    dlclose(slot.Handle);
    slot = {};
  }
  ExtensionSlotCount = 0;
}

// ---- The interface record ----------------------------------------------------------------------------

namespace {

TVQ2Interface* interface_record = nullptr;

// These functions look up the host calls each time they run, so a shell installed later also
// serves extensions that already hold the record.
void InterfaceOpen(std::int32_t) {
  Calls().Open();
}
void InterfaceStartPlayback(std::int32_t mode) {
  // Only the low byte counts, so 256 becomes 0 and is treated as a stop.
  const auto m = static_cast<std::uint8_t>(mode);
  // Mode 0 marks playback stopped and leaves the output and the voices as they are.
  if (m == 0) {
    PlayState = kPlayStopped;
  } else {
    Calls().StartPlayback(m);
  }
}
void InterfaceStopPlayback() {
  Calls().StopPlayback();
}
void InterfaceRefresh() {
  Calls().RefreshModuleDisplay();
}
void InterfaceResetModule(std::int32_t flags) {
  Calls().ResetModule(static_cast<std::uint8_t>(flags));
}
void InterfaceSetPosition(std::int32_t order) {
  // The order is cut to a byte as well: 300 arrives as 44.
  Calls().SetPlayPosition(static_cast<std::uint8_t>(order));
}
void InterfaceAllocMixBuffers() {
  Calls().AllocMixBuffers();
}
void InterfaceFreeMixBuffers() {
  Calls().FreeMixBuffers();
}
void InterfaceRepaint() {
  Calls().Repaint();
}
void InterfaceProgressRange(std::int32_t maximum, std::int32_t step) {
  Calls().SetProgressRange(maximum, step);
}
void InterfaceProgress(std::int32_t position) {
  Calls().SetProgress(position);
}
void InterfaceStepProgress() {
  Calls().StepProgress();
}

}  // namespace

// The record is filled by position, so the functions must stand in the order of TVQ2Interface's
// members. Every caller gets the same record.
TVQ2Interface* CreateExtensionInterface() {
  if (interface_record == nullptr) {
    interface_record = new TVQ2Interface{};  // lives to the end of the process
    *interface_record = {
        InterfaceOpen,        InterfaceStartPlayback, InterfaceStopPlayback,    InterfaceRefresh,
        InterfaceResetModule, InterfaceSetPosition,   InterfaceAllocMixBuffers, InterfaceFreeMixBuffers,
        InterfaceRepaint,     InterfaceProgressRange, InterfaceProgress,        InterfaceStepProgress};
  }
  return interface_record;
}

// ---- Variables ---------------------------------------------------------------------------------------

namespace {

// A fixed-width value is written only when the caller's buffer holds it.
template <typename T>
void Put(void* buffer, std::int32_t size, const T& value) {
  if (size >= static_cast<std::int32_t>(sizeof value)) std::memcpy(buffer, &value, sizeof value);
}

// Up to `size` bytes of a block.
void PutBytes(void* buffer, std::int32_t size, const void* data, std::size_t bytes) {
  if (size > 0) std::memcpy(buffer, data, std::min<std::size_t>(bytes, static_cast<std::size_t>(size)));
}

// Cut to `size` characters and followed by a zero byte: the buffer holds size + 1 bytes.
void PutString(void* buffer, std::int32_t size, std::string_view text) {
  // At size 0 just the zero byte is written. "Song" at size 2 gives "So" with the zero in the
  // third byte.
  if (size < 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size));
  std::memcpy(buffer, text.data(), n);
  static_cast<char*>(buffer)[n] = '\0';
}

// Song patterns are numbered from 0 and drum patterns from VQ2_VAR_DRUM_PATTERN_KIND. Any other
// kind gives a record of zeros. Data is the program's own pointer, not a copy of the rows.
TVQ2PatternInfo PatternInfo(std::uint16_t kind) {
  TVQ2PatternInfo info{};
  if (kind < kPatternSlots) {
    info.Rows = PatternRows[kind];
    info.Data = PatternData[kind];
  } else if (kind >= VQ2_VAR_DRUM_PATTERN_KIND && kind < VQ2_VAR_DRUM_PATTERN_KIND + kPatternSlots) {
    info.Rows = DrumPatternRows[kind - VQ2_VAR_DRUM_PATTERN_KIND];
    info.Data = DrumPatternData[kind - VQ2_VAR_DRUM_PATTERN_KIND];
  }
  return info;
}

std::string ProgramFile() {
  std::error_code ec;
  // The link leads to the running executable; if it cannot be read the result is an empty string.
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

TVQ2OutputFormat OutputFormat() {
  TVQ2OutputFormat f{};
  f.BytesPerSample = BytesPerSample;
  f.Channels = OutputChannels;
  f.BytesPerFrame = BytesPerFrame;
  f.Gain = OutputGain;
  f.InterpolationMode = InterpolationMode;
  f.Polyphony = PolyphonyOn ? 1 : 0;
  f.TrackEffects = TrackEffectsOn ? 1 : 0;
  f.VolumeRamping = VolumeRampingOn ? 1 : 0;
  f.MixRate = static_cast<std::uint32_t>(MixRate);
  f.FilterQuality = static_cast<std::uint8_t>(FilterHalfLength);
  return f;
}

TVQ2OutputState OutputState() {
  TVQ2OutputState s{};
  s.BufferBytes = static_cast<std::uint32_t>(BlockBytes);
  s.AllBufferBytes = static_cast<std::uint32_t>(BufferBytes);
  s.BufferCount = static_cast<std::uint32_t>(BufferCount);
  s.BufferFrames = static_cast<std::uint32_t>(BlockFrames);
  s.PlayOrder = PlayOrder;
  // All slots are copied, whatever BufferCount says.
  for (int i = 0; i < kOutputBufferSlots; ++i) s.Buffers[i] = OutputBuffers[i];
  s.MasterPosition = static_cast<std::uint32_t>(MasterWritePos);
  s.CurrentBuffer = OutputPart;
  s.PlayState = PlayState;
  s.SoundOn = SoundOn ? 1 : 0;
  s.FilterQuality = static_cast<std::uint8_t>(FilterHalfLength);
  return s;
}

bool ValidOutputFormat(const TVQ2OutputFormat& f) {
  // The frame size must agree with the other two fields: 2 bytes and 2 channels need 4 bytes per
  // frame, and 3 would be refused. The limit on the rate also keeps it within the signed type it
  // is stored in.
  return f.BytesPerSample >= 1 && f.BytesPerSample <= 4 && (f.Channels == 1 || f.Channels == 2) &&
         f.BytesPerFrame == f.BytesPerSample * f.Channels && f.Gain <= kMaxOutputGain && f.MixRate > 0 &&
         f.MixRate <= 1'000'000 && (f.FilterQuality >= 1 && f.FilterQuality <= kMaxFilterHalfLength);
}

void SetOutputFormat(const TVQ2OutputFormat& f) {
  {
    // The fields belong together, so they change under one lock, and the closing brace releases it
    // before SelectInterpolation takes it again.
    AudioLockGuard lock;
    BytesPerSample = f.BytesPerSample;
    OutputChannels = f.Channels;
    BytesPerFrame = f.BytesPerFrame;
    OutputGain = f.Gain;
    InterpolationMode = f.InterpolationMode;
    PolyphonyOn = f.Polyphony != 0;
    TrackEffectsOn = f.TrackEffects != 0;
    VolumeRampingOn = f.VolumeRamping != 0;
    MixRate = static_cast<std::int32_t>(f.MixRate);
    FilterHalfLength = f.FilterQuality;
  }
  SelectInterpolation();  // takes the lock itself
}

bool ValidOutputState(const TVQ2OutputState& s) {
  // BufferCount is a count and may equal the number of slots, while CurrentBuffer is an index and
  // must stay below it. The INT32_MAX limits protect the casts to signed in SetOutputState.
  return s.BufferCount <= kOutputBufferSlots && s.CurrentBuffer < kOutputBufferSlots &&
         s.BufferBytes <= static_cast<std::uint32_t>(INT32_MAX) &&
         s.AllBufferBytes <= static_cast<std::uint32_t>(INT32_MAX) &&
         s.BufferFrames <= static_cast<std::uint32_t>(INT32_MAX) &&
         s.MasterPosition <= static_cast<std::uint32_t>(INT32_MAX) &&
         (s.FilterQuality >= 1 && s.FilterQuality <= kMaxFilterHalfLength);
}

void SetOutputState(const TVQ2OutputState& s) {
  {
    AudioLockGuard lock;
    BlockBytes = static_cast<std::int32_t>(s.BufferBytes);
    BufferBytes = static_cast<std::int32_t>(s.AllBufferBytes);
    BufferCount = static_cast<std::int32_t>(s.BufferCount);
    BlockFrames = static_cast<std::int32_t>(s.BufferFrames);
    PlayOrder = static_cast<std::uint16_t>(s.PlayOrder);
    for (int i = 0; i < kOutputBufferSlots; ++i) OutputBuffers[i] = s.Buffers[i];
    MasterWritePos = static_cast<std::int32_t>(s.MasterPosition);
    OutputPart = s.CurrentBuffer;
    PlayState = s.PlayState;
    SoundOn = s.SoundOn != 0;
    FilterHalfLength = s.FilterQuality;
  }
  // The filter length may have changed above, so the window is reset; the track effects are then
  // updated, and the plugin buffers are resized for the new block length. All of this runs after
  // the lock is released.
  ResetFilterWindow();
  for (int t = 0; t < TrackCount; ++t) UpdateTrackEffect(t, 256);
  // The drum tracks follow directly after the kMaxTracks song tracks and are updated only when
  // drums are on outside FT2 mode.
  if (!FT2Mode && DrumsOn) {
    for (int t = kMaxTracks; t < kMaxTracks + kDrumTracks; ++t) UpdateTrackEffect(t, 256);
  }
  Calls().ResizePluginBuffers();
}

template <typename T>
T Read(const std::uint8_t* data) {
  T value;
  // The bytes may not be aligned for T, which memcpy allows. The caller makes sure that enough of
  // them are there.
  std::memcpy(&value, data, sizeof value);
  return value;
}

// Type 3 from the host's zero-filled copy; false when the value is out of the song model's bounds.
void SetSongValue(std::uint16_t kind, const std::uint8_t* v, std::int32_t size, const void* caller) {
  // Accepts a 16-bit value between both limits inclusive, and refuses a buffer shorter than two
  // bytes.
  auto word_ok = [&](std::uint16_t low, std::uint16_t high) {
    if (size < 2) return false;
    const auto w = Read<std::uint16_t>(v);
    return w >= low && w <= high;
  };
  switch (kind) {
    case VQ2_SONG_FT2_MODE:
      if (size >= 1 && v[0] <= 1) FT2Mode = v[0] != 0;
      break;
    case VQ2_SONG_TITLE:
      if (size >= 1) {
        const auto* text = static_cast<const char*>(caller);
        // The title ends at a zero byte, at the given size or after 64 characters, whichever comes
        // first.
        ModuleTitle.Assign({text, strnlen(text, std::min<std::size_t>(static_cast<std::size_t>(size), 64))});
      }
      break;
    case VQ2_SONG_TRACK_COUNT:
      if (word_ok(1, kMaxTracks)) TrackCount = Read<std::uint16_t>(v);
      break;
    case VQ2_SONG_LENGTH:
      if (word_ok(1, kOrderSlots)) SongLength = Read<std::uint16_t>(v);
      break;
    case VQ2_SONG_RESTART:
      // The restart position is an index into the order list, so it stops one below the largest
      // length.
      if (word_ok(0, static_cast<std::uint16_t>(kOrderSlots - 1))) RestartPosition = Read<std::uint16_t>(v);
      break;
    case VQ2_SONG_ORDER_LIST:
      // Only a complete list is accepted. It is read from the 256-byte copy made in
      // VQ2SetVariable, so kOrderSlots must not exceed that.
      if (size >= kOrderSlots) std::memcpy(OrderList.data(), v, kOrderSlots);
      break;
    case VQ2_SONG_SAMPLES_PER_TICK:
      if (size >= 8) {
        const auto value = Read<double>(v);
        // Zero, negative, infinite and NaN values are refused, leaving both tempo variables as
        // they were.
        if (std::isfinite(value) && value > 0) {
          ModuleSamplesPerTick = value;
          // The module's value counts samples at 44100 Hz and is scaled to the output rate: 882
          // becomes 960 at 48000 Hz.
          SamplesPerTick = MixRate * value / 44100.0;
        }
      }
      break;
    case VQ2_SONG_LINES_PER_BEAT:
      if (word_ok(1, 0xFFFF)) LinesPerBeat = Read<std::uint16_t>(v);
      break;
    case VQ2_SONG_TICKS_PER_LINE:
      if (word_ok(1, 0xFFFF)) TicksPerLine = Read<std::uint16_t>(v);
      break;
    default:
      break;
  }
}

}  // namespace

}  // namespace sorv

using namespace sorv;

// Nothing is returned to signal failure: an unknown type or kind, or a buffer too small for a
// fixed-width value, leaves the buffer as it was. Callers should therefore set it to a known value
// first.
extern "C" VQ2_EXPORT void VQ2GetVariable(std::uint16_t type, std::uint16_t kind, void* buffer,
                                          std::int32_t size) {
  if (buffer == nullptr) return;
  switch (type) {
    case VQ2_VAR_PATTERN: {
      const TVQ2PatternInfo info = PatternInfo(kind);
      // Unlike the fixed-width values, this record is cut to fit, so a smaller buffer receives its
      // first bytes.
      PutBytes(buffer, size, &info, sizeof info);
      break;
    }
    case VQ2_VAR_SONG:
      switch (kind) {
        case VQ2_SONG_FT2_MODE:
          // Written as a 16-bit word, so a one-byte buffer receives nothing.
          Put(buffer, size, static_cast<std::uint16_t>(FT2Mode ? 1 : 0));
          break;
        case VQ2_SONG_TITLE:
          PutString(buffer, size, ModuleTitle.View());
          break;
        case VQ2_SONG_TRACK_COUNT:
          Put(buffer, size, TrackCount);
          break;
        case VQ2_SONG_LENGTH:
          Put(buffer, size, SongLength);
          break;
        case VQ2_SONG_RESTART:
          Put(buffer, size, RestartPosition);
          break;
        case VQ2_SONG_ORDER_LIST:
          PutBytes(buffer, size, OrderList.data(), OrderList.size());
          break;
        case VQ2_SONG_SAMPLES_PER_TICK:
          Put(buffer, size, ModuleSamplesPerTick);
          break;
        case VQ2_SONG_LINES_PER_BEAT:
          Put(buffer, size, LinesPerBeat);
          break;
        case VQ2_SONG_TICKS_PER_LINE:
          Put(buffer, size, TicksPerLine);
          break;
        case VQ2_SONG_PLAY_STATE:
          Put(buffer, size, static_cast<std::uint16_t>(PlayState));
          break;
        case VQ2_SONG_MIX_RATE:
          Put(buffer, size, MixRate);
          break;
        case VQ2_SONG_TIME:
          // Time since playback began plus the time it started from: a clock at 15000, a start at
          // 12000 and a start time of 500 give 3500 milliseconds.
          Put(buffer, size,
              static_cast<std::int32_t>(CurrentEngineClock().Milliseconds() - PlayStartTickCount +
                                        PlayStartTime));
          break;
        default:
          break;
      }
      break;
    case VQ2_VAR_FOLDERS:
      if (kind == VQ2_FOLDER_PROGRAM) PutString(buffer, size, ProgramFolder().string());
      break;
    case VQ2_VAR_TRACK_EFFECTS:
      if (kind == VQ2_TRACK_EFFECTS_SHOWN) Put(buffer, size, Calls().ShownTrackEffectTrack());
      if (kind == VQ2_TRACK_EFFECTS_RATE) Put(buffer, size, MixRate);
      break;
    case VQ2_VAR_HANDLES:
      if (kind == VQ2_HANDLE_MAIN_WINDOW) Put(buffer, size, Calls().MainWindowHandle());
      if (kind == VQ2_HANDLE_INSTANCE) Put(buffer, size, reinterpret_cast<std::uintptr_t>(ProgramInstance()));
      break;
    case VQ2_VAR_ENGINE:
      if (kind == VQ2_ENGINE_POINTERS) {
        // These are addresses of the engine's live tables, so an extension sees later changes, and
        // what it writes through them takes effect directly.
        const TVQ2EnginePointers p{
            &InstrumentPointers,    SampleHeaderPointers.data(), PatternData.data(), DrumPatternData.data(),
            TrackVoices.data(),     DrumVoices.data(),           Tracks.data(),      &MasterMixBuffer,
            TrackMixBuffers.data(), TrackEffects.data(),         TrackEffectParams};
        Put(buffer, size, p);
      } else if (kind == VQ2_ENGINE_CURSOR) {
        const TVQ2Cursor c{CurInstrument, CurSample, CurPosition, CurPattern, CurDrumPattern};
        Put(buffer, size, c);
      }
      break;
    case VQ2_VAR_PROGRAM:
      switch (kind) {
        case VQ2_PROGRAM_FILE:
          PutString(buffer, size, ProgramFile());
          break;
        case VQ2_PROGRAM_AUTHOR_ID:
          Put(buffer, size, AuthorId);
          break;
        case VQ2_PROGRAM_EXPORT_SETTINGS:
          // Without an accessor, or when it returns null, the buffer stays untouched. The marker
          // is set in the program's own settings, even if the buffer then proves too small for the
          // block.
          if (std::uint8_t* settings = export_settings != nullptr ? export_settings() : nullptr) {
            settings[VQ2_EXPORT_MARKER] = 1;
            if (size >= VQ2_EXPORT_SETTINGS_SIZE) std::memcpy(buffer, settings, VQ2_EXPORT_SETTINGS_SIZE);
          }
          break;
        case VQ2_PROGRAM_OUTPUT_FORMAT:
          Put(buffer, size, OutputFormat());
          break;
        case VQ2_PROGRAM_OUTPUT_STATE:
          Put(buffer, size, OutputState());
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

extern "C" VQ2_EXPORT void VQ2SetVariable(std::uint16_t type, std::uint16_t kind, void* buffer,
                                          std::int32_t size) {
  // Handled ahead of the null test because null is a valid value here and removes the hook. The
  // buffer argument is itself the routine's address, and size is not used.
  if (type == VQ2_VAR_PROGRAM && kind == VQ2_PROGRAM_OUTPUT_HOOK) {
    AudioLockGuard lock;
    OutputHook = reinterpret_cast<TOutputHook>(buffer);
    return;
  }
  if (buffer == nullptr || size <= 0) return;
  // Values are read from this zero-filled copy, so the bytes beyond a short buffer read as 0
  // instead of whatever lies behind it.
  std::uint8_t copy[256] = {};
  std::memcpy(copy, buffer, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof copy));
  switch (type) {
    case VQ2_VAR_PATTERN: {
      // Only song patterns can be set; the kinds that PatternInfo maps to drum patterns are
      // refused here.
      if (kind >= kPatternSlots || size < VQ2_PATTERN_INFO_SIZE) break;
      TVQ2PatternInfo info;
      std::memcpy(&info, copy, sizeof info);
      if (info.Rows < 1 || info.Rows > kMaxRows) break;
      AudioLockGuard lock;  // the player reads both
      PatternRows[kind] = info.Rows;
      // The pointer is stored, not the rows, so the memory has to remain valid for as long as the
      // pattern refers to it.
      PatternData[kind] = info.Data;
      break;
    }
    case VQ2_VAR_SONG:
      SetSongValue(kind, copy, size, buffer);
      break;
    case VQ2_VAR_PROGRAM:
      if (kind == VQ2_PROGRAM_OUTPUT_FORMAT && size >= VQ2_OUTPUT_FORMAT_SIZE) {
        TVQ2OutputFormat f;
        std::memcpy(&f, buffer, sizeof f);
        // The record is taken whole or not at all: one field out of range leaves the entire output
        // format unchanged. The output state below is handled the same way.
        if (ValidOutputFormat(f)) SetOutputFormat(f);
      } else if (kind == VQ2_PROGRAM_OUTPUT_STATE && size >= VQ2_OUTPUT_STATE_SIZE) {
        TVQ2OutputState s;
        std::memcpy(&s, buffer, sizeof s);
        if (ValidOutputState(s)) SetOutputState(s);
      }
      break;
    default:
      break;
  }
}

extern "C" VQ2_EXPORT TVQ2Interface* VQ2GetVQ2Interface() {
  return CreateExtensionInterface();
}
