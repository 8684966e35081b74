/*
 * Moves the program's settings between global variables and a registry-style store, driven by one
 * table that says for each value where it is stored and how it is converted. LoadSettings opens
 * the keys and passes the table's entries in order to Read, which queries the store and unpacks
 * the result into the globals. SaveSettings follows a separate order list and passes each entry it
 * looks up to Write, which packs the globals again. The open keys are shared by these routines, so
 * loading comes before saving and CloseSettingsKeys comes last. The report address and the named
 * colour schemes are written by routines that go to the store directly.
 */
#include "tracker/shell/settings/program_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/registry/registry.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voice_render.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/settings/engine_setting_globals.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {

namespace {

// With red in the lowest byte, 0xFF0000 is blue here and 0x0000FF is red.
constexpr ColorTable kBuiltInColorScheme = {
    0x00FF00, 0xFF0000, 0xFFFF00, 0x00FFFF, 0xFF8000, 0x00FFFF, 0xFFFF00, 0xFF0000,
    0x000000, 0xFF0000, 0xFFFF00, 0x008000, 0x00FF00, 0x000000, 0x000000, 0x000000,
    0xFF00FF, 0x0000FF, 0xA0A0A0, 0x808080, 0x00FFFF, 0x008000, 0x008000, 0x008000,
    0x008000, 0x0000C0, 0x0000C0, 0x00FF00, 0x40FF40, 0x008000, 0xA0A0A0, 0x008000};
// In field order: 2 bytes per sample, 2 channels, 44100 Hz, interpolation mode 1 and filter half
// length 12, which is also the lowest length UnpackBuildPreferences lets through.
constexpr TBuildPreferences kDefaultBuildPreferences = {2, 2, 44100, 1, 12};
// These repeat the start values of MidiRemoteKeys in engine_setting_globals.cpp. Change both
// together, or a reset will no longer give the state of a first start.
constexpr std::array<std::uint8_t, 8> kDefaultRemoteKeys = {85, 25, 26, 27, 28, 29, 30, 24};

}  // namespace

std::array<std::uint8_t, kOptionSwitchCount> OptionSwitches{};
std::array<std::uint8_t, kDisplaySwitchCount> DisplaySwitches{};
std::uint8_t VUMeterStyle = 0;
std::uint8_t PatternDocked = 1;
std::int32_t DisplayMode = 0;
std::int32_t FontRow = 0;
std::uint8_t DisplayRate = 0;
std::array<std::uint8_t, 8> MidiOptions{};
TBuildPreferences BuildPreferences = kDefaultBuildPreferences;
std::uint8_t LastFilesCount = 8;
bool AutoGainReduction = false;
std::uint32_t VSTMonitor = 0;
TWindowLayout WindowLayout;
std::array<std::int32_t, kWindowFlags> TopWindows{};
std::int32_t MainMaximized = 0;
TNetworkSettings NetworkSettings;
TFolderSettings FolderSettings;
ColorTable ColorScheme = kBuiltInColorScheme;
std::array<NamedColorScheme, kColorSchemeSlots> ColorSchemes;
std::array<std::string, kShellIconSpecs> ShellIconSpecs;
TFontSetting InterfaceFont, ListFont;
std::string PatternFolder, EnvelopeFolder, PresetFolder;

namespace {

using reg::Key;
using reg::Root;
using reg::Status;

// One less than the 256 that most text entries offer when they are read. Write cuts longer texts
// to this length.
constexpr std::size_t kLongestStoredText = 255;

// The five keys kept open from LoadSettings to CloseSettingsKeys.
struct SettingsKeys {
  // Each key is opened inside another: maker in software, program in maker, and both colors and
  // folders in program.
  Key software, maker, program, colors, folders;
} keys;

enum class StoreKey : std::uint8_t { Program, Colors, Folders };
// Binary and DWord take the same path through ReadBytes and Write and differ only in the type tag
// written. ColorSchemeList stands for a whole group of values, which Write passes over.
enum class Kind : std::uint8_t { Text, Binary, DWord, ColorSchemeList };

using Bytes = std::span<std::uint8_t>;
using StoredBytes = std::span<const std::uint8_t>;

// One stored value: where it is, how a read takes it and how it is written. Binary and 32-bit values pass
// through their stored layout: `pack` puts the globals into it (for writing, and as the base a shorter
// stored value is read over), `unpack` takes a read value into the globals with the reading rules.
struct SettingValue {
  StoreKey key;
  // An empty name means the key's unnamed value, which holds the current colour scheme. The name
  // of the ColorSchemeList entry is only a label and is not passed to the store.
  std::string_view name;
  Kind kind;
  // For binary and 32-bit values this is also the exact number of bytes written. A DWord entry
  // needs 4, because Put32 and Get32 touch bytes 0 to 3.
  std::uint32_t room;           // bytes a read offers; 0 for a text of any length
  std::string* text = nullptr;  // text values
  std::size_t keep = 0;         // characters kept of a read text (0: all)
  void (*pack)(Bytes) = nullptr;
  void (*unpack)(StoredBytes) = nullptr;
  bool take_prefix = false;  // a longer stored value gives its first `room` bytes instead of nothing
  // Runs only when read_when allows the read. Entries use it to reset their global, so that a
  // failed query leaves the reset value and not the one from an earlier load.
  void (*before_read)() = nullptr;
  void (*after_read)() = nullptr;  // after every read, also a failed one
  // When this answers false, before_read and the query are both skipped, but after_read still
  // runs.
  bool (*read_when)() = nullptr;
  // When this answers false, whatever the store already holds under the name stays there. It runs
  // before the text is taken, so it may also refresh that text.
  bool (*write_when)() = nullptr;
  void (*read_list)() = nullptr;  // ColorSchemeList
};

// Copies the record's bytes as they lie in memory, so T must be trivially copyable. If the buffer
// is larger than the record, the bytes past the record keep what they held.
template <typename T>
void PackRecord(const T& record, Bytes bytes) {
  std::memcpy(bytes.data(), &record, std::min(bytes.size(), sizeof record));
}

// The shorter of the two sizes limits the copy, so a small buffer leaves the record's tail
// unchanged and a large one cannot write past its end.
template <typename T>
void UnpackRecord(T& record, StoredBytes bytes) {
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
}

// Taking the global as a template argument yields a plain function for each global, whose address
// fits the table's pack pointer without any captured state.
template <auto& Global>
void PackGlobal(Bytes bytes) {
  PackRecord(Global, bytes);
}

template <auto& Global>
void UnpackGlobal(StoredBytes bytes) {
  UnpackRecord(Global, bytes);
}

// Stores the lowest byte first whatever the machine's byte order: 44100 is 0xAC44 and becomes 44
// AC 00 00.
void Put32(Bytes bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The top byte is widened to unsigned before its shift. As a plain int, a byte of 0x80 or more
// shifted by 24 would reach the sign bit.
std::uint32_t Get32(StoredBytes bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

template <auto& Global>
void PackDWord(Bytes bytes) {
  Put32(bytes, 0, static_cast<std::uint32_t>(Global));
}

// The cast keeps only what the global can hold: for the one-byte LastFilesCount, a stored 300
// becomes 44.
template <auto& Global>
void UnpackDWord(StoredBytes bytes) {
  Global = static_cast<std::remove_reference_t<decltype(Global)>>(Get32(bytes, 0));
}

// Links two table entries: it is cleared before "WaveOutOptions" is read, set by
// UnpackAudioOutput, and tested before "WaveOutDevice" is read. The device name is therefore read
// only after the options were.
bool wave_options_read = false;

// "LastBuiltFile" passes through this text on its way into and out of the wave export's record.
std::string last_built_file;

// "WaveOutOptions", 24 bytes.
void PackAudioOutput(Bytes b) {
  // The rate is split, with its low half in bytes 2 and 3 and its high half in bytes 21 and 22.
  // For example, 96000 is 0x17700, which gives 00 and 77 in the first pair and 01 and 00 in the
  // second.
  const auto rate = static_cast<std::uint32_t>(MixRate);
  b[0] = BytesPerSample;
  b[1] = OutputChannels;
  b[2] = static_cast<std::uint8_t>(rate);
  b[3] = static_cast<std::uint8_t>(rate >> 8);
  b[4] = InterpolationMode;
  b[5] = static_cast<std::uint8_t>(BufferCount);
  Put32(b, 6, static_cast<std::uint32_t>(BlockBytes));
  b[10] = UseCallbackThread;
  b[11] = OutputGain;
  b[12] = AutoGainReduction;
  b[13] = PolyphonyOn;
  b[14] = TrackEffectsOn;
  b[15] = UseDirectSound;
  b[16] = MinimumDelay;
  b[17] = AccurateDevice;
  b[18] = VolumeRampingOn;
  b[19] = static_cast<std::uint8_t>(FilterHalfLength);
  b[20] = SoftClippingOn;
  b[21] = static_cast<std::uint8_t>(rate >> 16);
  b[22] = static_cast<std::uint8_t>(rate >> 24);
  b[23] = ReWireTempoMaster;
}

void UnpackAudioOutput(StoredBytes b) {
  // A stored zero becomes 1 here and for the channels, so that neither factor of the frame size
  // below can be zero.
  BytesPerSample = b[0] == 0 ? 1 : b[0];
  OutputChannels = b[1] == 0 ? 1 : b[1];
  InterpolationMode = b[4];
  BufferCount = b[5];
  BlockBytes = static_cast<std::int32_t>(Get32(b, 6));
  UseCallbackThread = b[10] != 0;
  // Only the upper end needs a limit, since the stored byte is unsigned.
  OutputGain = std::min(b[11], kMaxOutputGain);
  AutoGainReduction = b[12] != 0;
  PolyphonyOn = b[13] != 0;
  TrackEffectsOn = b[14] != 0;
  UseDirectSound = b[15] != 0;
  MinimumDelay = b[16] != 0;
  AccurateDevice = b[17] != 0;
  VolumeRampingOn = b[18] != 0;
  FilterHalfLength = b[19];
  SoftClippingOn = b[20] != 0;
  ReWireTempoMaster = b[23] != 0;
  MixRate = static_cast<std::int32_t>(b[2] | (b[3] << 8) | (b[21] << 16) | (std::uint32_t{b[22]} << 24));
  // The product is cut to one byte, so it can still be 0, as with 16 times 16. DeriveOutputFrames
  // checks for that before it divides.
  BytesPerFrame = static_cast<std::uint8_t>(BytesPerSample * OutputChannels);
  // A negative block size would reach the devices as a huge one; it gets the device's own default instead.
  BlockBytes = BlockBytes < 0 ? 0 : BlockBytes & ~3;
  // Must follow the rounding above, so that the total is made of whole blocks: a stored 4099
  // becomes 4096, and 4 buffers give 16384 bytes.
  BufferBytes = BlockBytes * BufferCount;
  // This also catches stored rates with the top bit set, which come out negative. 4999 becomes
  // 11025, while 5000 is kept.
  if (MixRate < 5000) MixRate = 11025;
  wave_options_read = true;
}

// Runs after the "WaveOutDevice" entry, even if that read was skipped or failed, so the derived
// values follow the audio globals in either case. Blocks of 4096 bytes with 4-byte frames give
// 1024 frames; a block size of 0 gives 0.
void DeriveOutputFrames() {
  OutputFrames = BytesPerFrame == 0 ? 0 : BlockBytes / BytesPerFrame;
  SamplesPerTick = MixRateSamplesPerTick(ModuleSamplesPerTick, static_cast<std::uint32_t>(MixRate));
}

// "Display", 24 bytes.
void PackDisplay(Bytes b) {
  // The switches fill bytes 0 to 15. Bytes 21 to 23 are not set here, so they keep the zeros the
  // callers' buffers start with.
  std::copy(DisplaySwitches.begin(), DisplaySwitches.end(), b.begin());
  b[16] = VUMeterStyle;
  b[17] = PatternDocked;
  // A negative mode is the complement of the real one, and the real one is stored: -3 is written
  // as 2. A temporary negative state therefore does not survive a restart.
  b[18] = static_cast<std::uint8_t>(DisplayMode < 0 ? ~DisplayMode : DisplayMode);
  b[19] = static_cast<std::uint8_t>(FontRow);
  b[20] = DisplayRate;
}

void UnpackDisplay(StoredBytes b) {
  std::copy(b.begin(), b.begin() + kDisplaySwitchCount, DisplaySwitches.begin());
  VUMeterStyle = b[16];
  PatternDocked = b[17];
  // Keeps the low two bits, so any stored byte gives a mode from 0 to 3; a 6 becomes 2.
  DisplayMode = b[18] & 3;
  FontRow = b[19];
  // Both ends of the range are accepted: 25 and 200 are kept, while 24, 201 and also a stored 0
  // become 75.
  DisplayRate = (b[20] < 25 || b[20] > 200) ? 75 : b[20];
}

// Only the filter length is limited, so a 0 becomes 12 and a 200 becomes 128. The other fields are
// taken as stored.
void UnpackBuildPreferences(StoredBytes b) {
  UnpackRecord(BuildPreferences, b);
  BuildPreferences.FilterHalfLength = std::clamp<std::uint8_t>(BuildPreferences.FilterHalfLength, 12, 128);
}

// Declared ahead because the table below needs its address, while the body uses the open keys and
// the scheme array.
void ReadColorSchemes();

// Keeps the device name and the ASIO outputs from being written while this output is chosen, so
// the store still holds the ordinary device used before.
bool IsReWireOutput() {
  return OutputDeviceName == "ReWire";
}

// Every stored value in the order LoadSettings reads it. Later units add their values here.
// clang-format off
using enum StoreKey;
using enum Kind;
// "WaveOutOptions" must stay ahead of "WaveOutDevice", whose read depends on it. A name may occur
// once per key, because Setting returns the first match. The initialisers must follow the order of
// the fields in SettingValue, and the lambdas must capture nothing to convert to function
// pointers.
const SettingValue kSettingValues[] = {
    {.key = Program, .name = "MidiInDevice", .kind = Text, .room = 32, .text = &MidiInDeviceName,
     .before_read = [] { MidiInDeviceName.clear(); },
     .write_when = [] { return !MidiInDeviceName.empty(); }},
    {.key = Program, .name = "MidiOutDevice", .kind = Text, .room = 32, .text = &MidiOutDeviceName,
     .before_read = [] { MidiOutDeviceName.clear(); },
     .write_when = [] { return !MidiOutDeviceName.empty(); }},
    {.key = Program, .name = "MidiOutDelay", .kind = Binary, .room = 256,
     .pack = PackGlobal<MidiOutDelays>, .unpack = UnpackGlobal<MidiOutDelays>,
     .before_read = [] { MidiOutDelays.fill(0); }},
    {.key = Program, .name = "ASIOOutputs", .kind = Binary, .room = 256,
     .pack = PackGlobal<ASIOOutputSwitches>, .unpack = UnpackGlobal<ASIOOutputSwitches>,
     .write_when = [] { return !IsReWireOutput(); }},
    {.key = Program, .name = "WaveOutOptions", .kind = Binary, .room = 24, .pack = PackAudioOutput,
     .unpack = UnpackAudioOutput, .before_read = [] { wave_options_read = false; }},
    {.key = Program, .name = "WaveOutDevice", .kind = Text, .room = 32, .text = &OutputDeviceName,
     .before_read = [] { OutputDeviceName.clear(); }, .after_read = DeriveOutputFrames,
     .read_when = [] { return wave_options_read; },
     .write_when = [] { return !IsReWireOutput() && !OutputDeviceName.empty(); }},
    {.key = Program, .name = "MidiOptions", .kind = Binary, .room = 8,
     .pack = PackGlobal<MidiOptions>, .unpack = UnpackGlobal<MidiOptions>},
    {.key = Program, .name = "KeyboardFunctions", .kind = Binary, .room = 8,
     .pack = PackGlobal<MidiRemoteKeys>, .unpack = UnpackGlobal<MidiRemoteKeys>},
    {.key = Program, .name = "Options", .kind = Binary, .room = kOptionSwitchCount,
     .pack = PackGlobal<OptionSwitches>, .unpack = UnpackGlobal<OptionSwitches>, .take_prefix = true},
    {.key = Program, .name = "BuildingPreferences", .kind = Binary, .room = 8,
     .pack = PackGlobal<BuildPreferences>, .unpack = UnpackBuildPreferences},
    {.key = Program, .name = "LastFiles", .kind = DWord, .room = 4,
     .pack = PackDWord<LastFilesCount>, .unpack = UnpackDWord<LastFilesCount>,
     .before_read = [] { LastFilesCount = 8; }},
    {.key = Program, .name = "Display", .kind = Binary, .room = 24, .pack = PackDisplay,
     .unpack = UnpackDisplay, .after_read = [] { DisplaySwitches[kDisplaySwitchAlwaysOff] = 0; }},
    {.key = Colors, .name = "", .kind = Binary, .room = 4 * kColorCount,
     .pack = PackGlobal<ColorScheme>, .unpack = UnpackGlobal<ColorScheme>},
    {.key = Colors, .name = "(named schemes)", .kind = ColorSchemeList, .room = 4 * kColorCount,
     .read_list = ReadColorSchemes},
    {.key = Program, .name = "Language", .kind = DWord, .room = 4,
     .pack = PackDWord<Language>, .unpack = [](StoredBytes b) { Language = b[0] & 1; }},
    {.key = Program, .name = "LastBuiltFile", .kind = Text, .room = 256, .text = &last_built_file,
     .before_read = [] { last_built_file = WaveExportSettings.FileName.Str(); },
     .after_read = [] { WaveExportSettings.FileName = last_built_file; },
     .write_when =
         [] {
           // Write takes the text only after this check, so the copy has to be refreshed here.
           // Otherwise it would store the name from the last load instead of the latest export's.
           last_built_file = WaveExportSettings.FileName.Str();
           return !last_built_file.empty();
         }},
    {.key = Program, .name = "LastBuildParams", .kind = Binary, .room = kLastBuildParamsBytes,
     .pack = [](Bytes b) { PackRecord(PackLastBuildParams(), b); },
     .unpack = [](StoredBytes b) { UnpackLastBuildParams(b); },
     .after_read = [] { WaveExportSettings.Marker = 1; }},
    {.key = Folders, .name = "Modules", .kind = Text, .room = 256, .text = &FolderSettings.Modules},
    {.key = Folders, .name = "Samples", .kind = Text, .room = 256, .text = &FolderSettings.Samples},
    {.key = Folders, .name = "Instruments", .kind = Text, .room = 256,
     .text = &FolderSettings.Instruments},
    {.key = Folders, .name = "VSTPlugins", .kind = Text, .room = 256, .text = &VSTPluginFolders[0]},
    {.key = Folders, .name = "VSTPlugins2", .kind = Text, .room = 256, .text = &VSTPluginFolders[1]},
    {.key = Folders, .name = "VSTPlugins3", .kind = Text, .room = 256, .text = &VSTPluginFolders[2]},
    {.key = Program, .name = "VSTMonitor", .kind = DWord, .room = 4,
     .pack = PackDWord<VSTMonitor>, .unpack = UnpackDWord<VSTMonitor>},
    {.key = Program, .name = "Windows", .kind = Binary, .room = 72,
     .pack = [](Bytes b) { PackRecord(WindowLayout.Bounds, b); },
     .unpack = [](StoredBytes b) { UnpackRecord(WindowLayout.Bounds, b); }},
    {.key = Program, .name = "WindowsVisible", .kind = Binary, .room = 64,
     .pack = [](Bytes b) { PackRecord(WindowLayout.Visible, b); },
     .unpack = [](StoredBytes b) { UnpackRecord(WindowLayout.Visible, b); }},
    {.key = Program, .name = "TopWindows", .kind = Binary, .room = 64,
     .pack = PackGlobal<TopWindows>, .unpack = UnpackGlobal<TopWindows>},
    {.key = Program, .name = "Maximized", .kind = Binary, .room = 4,
     .pack = PackGlobal<MainMaximized>, .unpack = UnpackGlobal<MainMaximized>},
    {.key = Program, .name = "IRCNick", .kind = Text, .room = 256, .text = &NetworkSettings.IRCNick,
     .keep = 64},
    {.key = Program, .name = "IRCPerform", .kind = Text, .room = 0,
     .text = &NetworkSettings.IRCPerform},
    {.key = Program, .name = "IRCNotifyLevel", .kind = DWord, .room = 4,
     .pack = [](Bytes b) { Put32(b, 0, NetworkSettings.IRCNotifyLevel); },
     .unpack = [](StoredBytes b) { NetworkSettings.IRCNotifyLevel = Get32(b, 0); }},
    {.key = Program, .name = "IRCPort", .kind = Text, .room = 256, .text = &NetworkSettings.IRCPort},
    {.key = Program, .name = "UseProxy", .kind = DWord, .room = 4,
     .pack = [](Bytes b) { Put32(b, 0, NetworkSettings.UseProxy); },
     .unpack = [](StoredBytes b) { NetworkSettings.UseProxy = Get32(b, 0) != 0; }},
    {.key = Program, .name = "HTTPHost", .kind = Text, .room = 256,
     .text = &NetworkSettings.HTTPHost},
    {.key = Program, .name = "HTTPPort", .kind = Text, .room = 256,
     .text = &NetworkSettings.HTTPPort},
    {.key = Program, .name = "SOCKSHost", .kind = Text, .room = 256,
     .text = &NetworkSettings.SOCKSHost},
    {.key = Program, .name = "SOCKSPort", .kind = Text, .room = 256,
     .text = &NetworkSettings.SOCKSPort},
    {.key = Program, .name = "SOCKSVersion", .kind = DWord, .room = 4,
     .pack = [](Bytes b) { Put32(b, 0, NetworkSettings.SOCKSVersion); },
     .unpack = [](StoredBytes b) { NetworkSettings.SOCKSVersion = Get32(b, 0); }},
    {.key = Program, .name = "IRCServer", .kind = Text, .room = 256, .text = &NetworkSettings.IRCServer},
    {.key = Program, .name = "IRCServers", .kind = Text, .room = 0, .text = &NetworkSettings.IRCServers},
    {.key = Program, .name = "IRCQuitMessage", .kind = Text, .room = 256,
     .text = &NetworkSettings.IRCQuitMessage},
    {.key = Program, .name = "WebHost", .kind = Text, .room = 256, .text = &NetworkSettings.WebHost},
    {.key = Program, .name = "CrashReportServer", .kind = Text, .room = 256,
     .text = &NetworkSettings.CrashReportServer},
    {.key = Program, .name = "SupportAddress", .kind = Text, .room = 256,
     .text = &NetworkSettings.SupportAddress},
};
// clang-format on

struct ValueRef {
  // Names are unique only within a key, so both parts are needed to find an entry. A pair that
  // matches no table entry still compiles and stops the program when SaveSettings reaches it.
  StoreKey key;
  std::string_view name;
};

// What SaveSettings writes, in its order.
constexpr ValueRef kSaveOrder[] = {
    {StoreKey::Program, "Windows"},
    {StoreKey::Program, "WindowsVisible"},
    {StoreKey::Program, "TopWindows"},
    {StoreKey::Program, "Maximized"},
    {StoreKey::Folders, "Modules"},
    {StoreKey::Folders, "Samples"},
    {StoreKey::Folders, "Instruments"},
    {StoreKey::Folders, "VSTPlugins"},
    {StoreKey::Folders, "VSTPlugins2"},
    {StoreKey::Folders, "VSTPlugins3"},
    {StoreKey::Program, "VSTMonitor"},
    {StoreKey::Program, "WaveOutDevice"},
    {StoreKey::Program, "ASIOOutputs"},
    {StoreKey::Program, "MidiInDevice"},
    {StoreKey::Program, "MidiOutDevice"},
    {StoreKey::Program, "MidiOutDelay"},
    {StoreKey::Program, "WaveOutOptions"},
    {StoreKey::Program, "MidiOptions"},
    {StoreKey::Program, "KeyboardFunctions"},
    {StoreKey::Program, "Options"},
    {StoreKey::Program, "BuildingPreferences"},
    {StoreKey::Program, "LastFiles"},
    {StoreKey::Colors, ""},
    {StoreKey::Program, "Display"},
    {StoreKey::Program, "IRCPort"},
    {StoreKey::Program, "UseProxy"},
    {StoreKey::Program, "HTTPHost"},
    {StoreKey::Program, "HTTPPort"},
    {StoreKey::Program, "SOCKSHost"},
    {StoreKey::Program, "SOCKSPort"},
    {StoreKey::Program, "SOCKSVersion"},
};

// Returns a reference to the shared handle, not a copy, so the result is valid only as long as
// that key stays open.
const Key& KeyOf(StoreKey key) {
  switch (key) {
    case StoreKey::Colors:
      return keys.colors;
    case StoreKey::Folders:
      return keys.folders;
    case StoreKey::Program:
      // Program leaves the switch and is answered by the final return, which also gives the
      // function a result on every path.
      break;
  }
  return keys.program;
}

// A linear search is enough for a table of this size. The callers pass fixed names, so a miss can
// only come from a table and a caller that disagree.
const SettingValue& Setting(StoreKey key, std::string_view name) {
  for (const auto& value : kSettingValues) {
    if (value.key == key && value.name == name) return value;
  }
  std::abort();  // a name missing from the table is a fault of this file
}

// A limit of 0 means no limit. With a limit of 64, a text of 70 characters keeps its first 64, and
// a shorter one is unchanged.
std::string Cut(std::string_view text, std::size_t keep) {
  return std::string(keep == 0 ? text : text.substr(0, keep));
}

// Reads into a local text and assigns the setting only at the end, so each early return leaves the
// setting as before_read left it.
void ReadText(const SettingValue& value, const Key& key) {
  std::string text;
  if (value.room == 0) {  // any length: the size is asked first
    std::uint32_t size = 0;
    if (reg::QueryValue(key, value.name, nullptr, {}, &size) != Status::Ok) return;
    // The size is widened before 1 is added, so that with a 64-bit size_t the largest 32-bit size
    // does not wrap to 0.
    if (reg::QueryString(key, value.name, std::size_t{size} + 1, text) != Status::Ok) return;
  } else if (reg::QueryString(key, value.name, value.room, text) != Status::Ok) {
    return;
  }
  *value.text = Cut(text, value.keep);
}

void ReadBytes(const SettingValue& value, const Key& key) {
  std::vector<std::uint8_t> bytes(value.room);
  // Fills the buffer with the current values first. If the store holds only 20 bytes of
  // "WaveOutOptions", byte 20 still carries the present soft clipping switch when everything is
  // unpacked.
  value.pack(bytes);
  if (value.take_prefix) {
    std::uint32_t size = 0;
    if (reg::QueryValue(key, value.name, nullptr, {}, &size) != Status::Ok) return;
    // The whole value is fetched into a buffer of its own size, since a longer one would not fit
    // the entry's room.
    std::vector<std::uint8_t> stored(size);
    if (reg::QueryValue(key, value.name, nullptr, stored, &size) != Status::Ok) return;
    // Of a stored 40 bytes, the 32 option switches take the first 32. Of a stored 20, they take
    // all, and the last 12 switches keep their packed values.
    std::copy_n(stored.begin(), std::min<std::size_t>(size, bytes.size()), bytes.begin());
  } else if (reg::QueryValue(key, value.name, nullptr, bytes, nullptr) != Status::Ok) {
    return;
  }
  // Reached only after a successful query, so the reading rules are not applied to a buffer that
  // holds nothing from the store.
  value.unpack(bytes);
}

// Runs one entry's steps in a fixed order: the condition, the preparation, the query for its kind,
// and the follow-up. The query's outcome is not reported, so one failed value does not stop the
// rest of the load.
void Read(const SettingValue& value) {
  if (value.read_when && !value.read_when()) {
    // The follow-up is needed even without a read: the output frames must still be derived when
    // the device name is passed over.
    if (value.after_read) value.after_read();
    return;
  }
  if (value.before_read) value.before_read();
  const Key& key = KeyOf(value.key);
  switch (value.kind) {
    case Kind::Text:
      ReadText(value, key);
      break;
    case Kind::Binary:
    case Kind::DWord:
      ReadBytes(value, key);
      break;
    case Kind::ColorSchemeList:
      value.read_list();
      break;
  }
  if (value.after_read) value.after_read();
}

// The condition comes first, because it may refresh the text that is written below. The results of
// the store calls are dropped, so a failed write does not hold up later ones.
void Write(const SettingValue& value) {
  if (value.write_when && !value.write_when()) return;
  const Key& key = KeyOf(value.key);
  switch (value.kind) {
    case Kind::Text:
      reg::SetString(key, value.name, Cut(*value.text, kLongestStoredText));
      break;
    case Kind::Binary:
    case Kind::DWord: {
      // Starts from zeros, so bytes that pack does not set, such as the last three of "Display",
      // are written as 0.
      std::vector<std::uint8_t> bytes(value.room, 0);
      value.pack(bytes);
      reg::SetValue(key, value.name, value.kind == Kind::DWord ? reg::kDWord : reg::kBinary, bytes);
      break;
    }
    // The named schemes are a varying number of values, which SaveColorSchemes replaces as a set.
    case Kind::ColorSchemeList:
      break;
  }
}

void ReadColorSchemes() {
  // Clears all slots first, so that after a second load a scheme no longer in the store is gone
  // from memory too.
  ColorSchemes.fill(NamedColorScheme{});
  // The enumeration index is also the slot number, so a skipped value leaves a gap. The unnamed
  // value counts as well: if it is among the first 32, at most 31 named schemes are loaded.
  for (std::uint32_t i = 0; i < kColorSchemeSlots; ++i) {
    std::string name;
    // Made anew for each value, so a short one is filled up with zeros and not with colours of the
    // scheme before it.
    std::array<std::uint8_t, 4 * kColorCount> data{};
    const Status status = reg::EnumValue(keys.colors, i, &name, 256, nullptr, data, nullptr);
    if (status == Status::NoMoreItems) break;
    // The loop is bounded by the slot count, so going on after an error cannot run forever.
    // SaveColorSchemes has no such bound and must stop on more states.
    if (status != Status::Ok) continue;  // the entry stays free
    // The colours are copied for the unnamed value too; its slot still counts as free because the
    // name stays empty.
    UnpackRecord(ColorSchemes[i].Colors, data);
    // The unnamed current scheme takes up its own index and leaves that entry free.
    if (!name.empty()) ColorSchemes[i].Name = name.substr(0, kColorSchemeNameLength);
  }
}

// Icon texts for the systems this program was first made for; on Linux the last choices of each entry hold.
void FillShellIconSpecs() {
  // Sets all twelve entries on each call, so changes made by an earlier load do not linger. If the
  // key below cannot be opened, these texts stand.
  ShellIconSpecs = {"Shell32.dll,3", "Shell32.dll,4", "Explorer.exe,1", "Shell32.dll,43", "", "", "", "",
                    "MMSys.cpl,2",   "MMSys.cpl,21",  "MMSys.cpl,2",    "Shell32.dll,40"};
  Key icons;
  if (reg::OpenKey(Root::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons",
                   icons) != Status::Ok) {
    return;
  }
  // Values "3" and "4" replace entries 0 and 1, whose built-in texts name the same icon numbers. A
  // missing value leaves the built-in text.
  for (int entry : {0, 1}) {
    std::string text;
    if (reg::QueryString(icons, entry == 0 ? "3" : "4", 256, text) == Status::Ok)
      ShellIconSpecs[entry] = text;
  }
  icons.Close();
}

// Where Linux hosts look for VST 2 plug-ins: the folders of VST_PATH, else the usual three.
decltype(VSTPluginFolders) DefaultVSTFolders() {
  // Takes its type from the global, so the number of folders follows that declaration. Entries
  // that are not filled stay empty.
  decltype(VSTPluginFolders) folders;
  if (const char* path = std::getenv("VST_PATH"); path && *path) {
    std::string_view rest = path;
    std::size_t n = 0;
    // Stops at the end of the path or when all entries are filled; further folders are ignored.
    // From "/a::/b" the loop takes "/a", skips the empty part and puts "/b" into the second entry.
    while (!rest.empty() && n < folders.size()) {
      // Without a further colon, find returns a huge value, which the minimum turns into the end
      // of the text.
      const std::size_t colon = std::min(rest.find(':'), rest.size());
      if (colon > 0) folders[n++] = std::string(rest.substr(0, colon));
      // Steps over the colon too, but not past the end, because remove_prefix must not be given
      // more than is left.
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return folders;
  }
  const char* home = std::getenv("HOME");
  // Without a home folder the entry stays empty, so that it does not become "/.vst" at the root.
  folders[0] = home && *home ? std::string(home) + "/.vst" : std::string();
  folders[1] = "/usr/local/lib/vst";
  folders[2] = "/usr/lib/vst";
  return folders;
}

}  // namespace

void LoadSettings() {
  FillShellIconSpecs();
  // The Software key is created as well: a fresh store has no keys at all.
  reg::CreateKey(Root::CurrentUser, "Software", keys.software);
  // Each key is created inside the one before it, so these calls cannot change places.
  reg::CreateKey(keys.software, "Pelkwist", keys.maker);
  reg::CreateKey(keys.maker, "Sorvinaxel", keys.program);
  reg::CreateKey(keys.program, "Colors", keys.colors);
  reg::CreateKey(keys.program, "Folders", keys.folders);
  // Applies the defaults only when no folder is set, and before the reads, so that stored folders
  // replace them. On a repeated load, folders already in memory are kept as the base.
  if (std::all_of(VSTPluginFolders.begin(), VSTPluginFolders.end(), [](auto& f) { return f.empty(); })) {
    VSTPluginFolders = DefaultVSTFolders();
  }
  for (const auto& value : kSettingValues) Read(value);
}

// Needs the keys LoadSettings opened. Each entry's own write condition still applies, so an empty
// device name leaves the stored one alone.
void SaveSettings() {
  for (const auto& [key, name] : kSaveOrder) Write(Setting(key, name));
}

std::string ReadReportEmail() {
  std::string address;
  // The check for an open key lets this be called before the settings are loaded or after the keys
  // are closed; the answer is then an empty text.
  if (!keys.program.IsOpen() || reg::QueryString(keys.program, "ReportEmail", 256, address) != Status::Ok) return {};
  return address;
}

void StoreReportEmail(const std::string& address) {
  // Cuts to 255 characters to stay below the 256 offered when the address is read back.
  if (keys.program.IsOpen()) reg::SetString(keys.program, "ReportEmail", address.substr(0, 255));
}

void SaveOptionSwitches() {
  Write(Setting(StoreKey::Program, "Options"));
}

void SaveLastBuild() {
  // Skipped when no file name is set, while the parameters below are written in any case.
  Write(Setting(StoreKey::Program, "LastBuiltFile"));
  Write(Setting(StoreKey::Program, "LastBuildParams"));
}

// Deletes the stored schemes before writing the current ones, so that a renamed or removed scheme
// does not stay behind under its old name.
void SaveColorSchemes() {
  if (!keys.colors.IsOpen()) return;
  std::vector<std::string> named;
  std::string name;
  // Only collects names here. Deleting during the enumeration would shift the later values to
  // lower indexes, and some would be missed.
  for (std::uint32_t i = 0;; ++i) {
    const Status status = reg::EnumValue(keys.colors, i, &name, 256, nullptr, {}, nullptr);
    // Besides the normal end, a deleted key or an invalid handle must end the loop, since no
    // higher index would succeed. Other errors skip only that one value.
    if (status == Status::NoMoreItems || status == Status::KeyDeleted || status == Status::InvalidHandle)
      break;
    // The unnamed value is left out, so the current scheme is not deleted along with the named
    // ones.
    if (status == Status::Ok && !name.empty()) named.push_back(name);
  }
  for (const auto& n : named) reg::DeleteValue(keys.colors, n);
  for (const auto& scheme : ColorSchemes) {
    // A slot without a name is free. Writing it would replace the unnamed value, which is the
    // current scheme.
    if (scheme.Name.empty()) continue;
    std::array<std::uint8_t, 4 * kColorCount> data{};
    PackRecord(scheme.Colors, data);
    reg::SetBinary(keys.colors, scheme.Name, data);
  }
}

// Closes inner keys before the ones that contain them. Call it after the last save, because later
// saves would find no open key.
void CloseSettingsKeys() {
  keys.colors.Close();
  keys.folders.Close();
  keys.program.Close();
  keys.maker.Close();
  keys.software.Close();
}

// Changes only the globals; the store keeps its old values until a save routine runs.
void ResetSettingsToDefaults() {
  OutputDeviceName.clear();
  MidiInDeviceName.clear();
  MidiOutDeviceName.clear();
  MidiOutDelays.fill(0);
  ASIOOutputSwitches.fill(0);
  // The first two outputs differ from the rest, so they must be set after the fill.
  ASIOOutputSwitches[0] = ASIOOutputSwitches[1] = -1;
  MidiRemoteKeys = kDefaultRemoteKeys;
  BytesPerSample = 2;
  OutputChannels = 2;
  // The product of the two values above, 2 times 2. It is set by hand because only
  // UnpackAudioOutput works it out, so change all three together.
  BytesPerFrame = 4;
  MixRate = 44100;
  InterpolationMode = 1;
  BufferCount = 4;
  // Zero leaves the block size to the device, and the total buffer size below is 0 to match.
  BlockBytes = 0;
  BufferBytes = 0;
  UseCallbackThread = false;
  OutputGain = 4;
  AutoGainReduction = false;
  PolyphonyOn = true;
  TrackEffectsOn = true;
  UseDirectSound = false;
  MinimumDelay = false;
  AccurateDevice = false;
  VolumeRampingOn = true;
  FilterHalfLength = kDefaultFilterHalfLength;
  SoftClippingOn = false;
  ReWireTempoMaster = false;
  MidiOptions.fill(0);
  OptionSwitches.fill(0);
  BuildPreferences = kDefaultBuildPreferences;
  LastFilesCount = 8;
  DisplaySwitches.fill(0);
  VUMeterStyle = 0;
  PatternDocked = 1;
  DisplayMode = 0;
  FontRow = 0;
  DisplayRate = 0;
  Language = 1;
  ResetWaveExportSettings();
  VSTMonitor = 0;
  WindowLayout = TWindowLayout{};
  TopWindows.fill(0);
  MainMaximized = 0;
  // A fresh object brings back the initial values from the type's declaration, such as the server
  // names, and not just empty texts.
  NetworkSettings = TNetworkSettings{};
  FolderSettings = TFolderSettings{};
  // Worked out again from the environment, so the result follows VST_PATH and HOME at the time of
  // the reset.
  VSTPluginFolders = DefaultVSTFolders();
  ColorScheme = kBuiltInColorScheme;
  ColorSchemes.fill(NamedColorScheme{});
  // Leaves the icon texts empty; the next LoadSettings fills them again.
  ShellIconSpecs.fill(std::string());
}

// The range is tested before the array is touched, so an index of -1 or 32 answers false.
// SettingsShellServices passes its callers' indexes straight to this.
bool OptionSwitchOn(int index) {
  return index >= 0 && index < kOptionSwitchCount && OptionSwitches[index] != 0;
}

// Works the same way with 16 switches, so 15 is the last index that can answer true.
bool DisplaySwitchOn(int index) {
  return index >= 0 && index < kDisplaySwitchCount && DisplaySwitches[index] != 0;
}

}  // namespace sorv
