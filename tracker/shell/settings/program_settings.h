#pragma once
// The program settings: the values kept under the current user's key "Software\Pelkwist\Sorvinaxel" (and its
// subkeys "Colors" and "Folders"), the globals they are read into, their defaults and reading rules, and the
// routines that read and write them. The audio values are the engine's own globals (MixRate, OutputGain ...);
// the device, MIDI and plug-in folder values are in engine_setting_globals.h; Language is the song's.
//
// Every store call fails in silence: a value that cannot be read leaves its global as it was, a value that
// cannot be written is skipped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tracker/song/song_services.h"

namespace sorv {

inline constexpr int kOptionSwitchCount = 32;
inline constexpr int kDisplaySwitchCount = 16;
inline constexpr int kColorCount = 32;
inline constexpr int kColorSchemeSlots = 32;
inline constexpr std::size_t kColorSchemeNameLength = 32;  // characters taken from the store
inline constexpr int kLayoutWindows = 9;
inline constexpr int kWindowFlags = 16;
inline constexpr int kShellIconSpecs = 12;

// Option switches read here (rows of the options dialog's list).
inline constexpr int kOptionSaveOnQuit = 1;
// Display switch 14 is always 0 at run time.
inline constexpr int kDisplaySwitchAlwaysOff = 14;

using ColorTable = std::array<std::uint32_t, kColorCount>;  // 0x00BBGGRR

struct NamedColorScheme {
  std::string Name;  // empty: a free entry
  ColorTable Colors{};
};

#pragma pack(push, 1)
// The 8 bytes of "BuildingPreferences": the Wave Export defaults.
struct TBuildPreferences {
  std::uint8_t BytesPerSample;  // 1, 2, or 4 for the 24-bit formats
  std::uint8_t Channels;
  std::uint32_t SamplingRate;
  std::uint8_t InterpolationMode;
  std::uint8_t FilterHalfLength;  // 12, 48 or 64
};
struct TWindowBounds {
  std::int16_t Left, Top, Width, Height;
};
#pragma pack(pop)
static_assert(sizeof(TBuildPreferences) == 8 && offsetof(TBuildPreferences, SamplingRate) == 2 &&
              offsetof(TBuildPreferences, FilterHalfLength) == 7);
static_assert(sizeof(TWindowBounds) == 8);

// Window numbers: 0 main window, 1 pattern window, 2 drum editor, 3 instrument editor, 4 sample editor,
// 5 automation editor, 6 mixer, 7 track effects window, 8 browser.
struct TWindowLayout {
  std::array<TWindowBounds, kLayoutWindows> Bounds{};
  std::array<std::int32_t, kWindowFlags> Visible{};
};

// The chat and proxy values.
struct TNetworkSettings {
  std::string IRCNick;  // at most 64 characters
  std::string IRCPerform;
  std::uint32_t IRCNotifyLevel = 2;
  std::string IRCPort;  // empty means 6667
  bool UseProxy = false;
  std::string HTTPHost, HTTPPort;
  std::string SOCKSHost, SOCKSPort;
  std::uint32_t SOCKSVersion = 4;
  // The chat's network and the program's web server (news, plug-in information): read from the store when it
  // holds them.
  std::string IRCServer = "irc.sorvinaxel.net";
  std::string IRCServers =  // comma-separated, offered in the chat's server list
      "irc.sorvinaxel.net,eu.sorvinaxel.net,us.sorvinaxel.net,asia.sorvinaxel.net,fr.sorvinaxel.net,"
      "de.sorvinaxel.net,uk.sorvinaxel.net,nl.sorvinaxel.net,ca.sorvinaxel.net,au.sorvinaxel.net";
  std::string IRCQuitMessage = "Sorvinaxel - www.sorvinaxel.net";
  std::string WebHost = "www.sorvinaxel.net";
  // Where the crash report dialog mails its reports ("host" or "host:port") and to whom.
  std::string CrashReportServer = "mail.sorvinaxel.net";
  std::string SupportAddress = "support@sorvinaxel.net";
};

struct TFolderSettings {
  std::string Modules, Samples, Instruments;  // the VST folders are VSTPluginFolders
};

// ---- The settings globals ---------------------------------------------------------------------------

extern std::array<std::uint8_t, kOptionSwitchCount> OptionSwitches;  // 0 off, other values on
extern std::array<std::uint8_t, kDisplaySwitchCount> DisplaySwitches;
extern std::uint8_t VUMeterStyle;  // 0-3
extern std::uint8_t PatternDocked;
extern std::int32_t DisplayMode;  // 0-3; negative while a module picture replaces the mode's complement
extern std::int32_t FontRow;
extern std::uint8_t DisplayRate;  // frames per second of the display thread; 0 means 50
// Bytes 0 "Record velocity" and 1 "Record key releases"; the rest is kept as it was stored.
extern std::array<std::uint8_t, 8> MidiOptions;
extern TBuildPreferences BuildPreferences;
extern std::uint8_t LastFilesCount;
extern bool AutoGainReduction;
extern bool ReWireTempoMaster;  // the ReWire client's own
// The last export's target and parameters ("LastBuiltFile", "LastBuildParams") are kept in the wave export's
// record, WaveExportSettings (tracker/song/wave_export_settings.h).
extern std::uint32_t VSTMonitor;  // 0 the primary monitor, n the n-th
extern TWindowLayout WindowLayout;
extern std::array<std::int32_t, kWindowFlags> TopWindows;
extern std::int32_t MainMaximized;
extern TNetworkSettings NetworkSettings;
extern TFolderSettings FolderSettings;
extern ColorTable ColorScheme;
extern std::array<NamedColorScheme, kColorSchemeSlots> ColorSchemes;
// "file,index" texts naming the system icons of the browser, the options dialog and the recording window.
extern std::array<std::string, kShellIconSpecs> ShellIconSpecs;

// Values of a run that are not stored: the system's interface and list fonts and the folders the pattern,
// envelope and plug-in preset dialogs were last in.
struct TFontSetting {
  std::string Name;
  std::int32_t Height = 0;
};
extern TFontSetting InterfaceFont, ListFont;
extern std::string PatternFolder, EnvelopeFolder, PresetFolder;

// ---- Routines ---------------------------------------------------------------------------------------

// Fills ShellIconSpecs, opens or creates the keys and keeps them open, and reads every value into its
// global. Run again, it reads everything again over the current values.
void LoadSettings();
// Writes the values the user can change ("Language", the last export, the named colour schemes and three chat
// values are written by their own routines or the shutdown sequence).
void SaveSettings();
// "ReportEmail": the user's address for crash reports (at most 255 characters), read and written at once.
std::string ReadReportEmail();
void StoreReportEmail(const std::string& address);
void SaveOptionSwitches();
void SaveLastBuild();
// Replaces the named colour schemes by the named entries of ColorSchemes; the current scheme stays.
void SaveColorSchemes();
void CloseSettingsKeys();

// Puts every settings global (the engine's and the devices' included) back to its default; the state of a
// first start.
void ResetSettingsToDefaults();

// The icon a "file,index" text names, as an icon-theme name; empty for a text without comma or an icon that
// has no counterpart here.
std::string ExtractIconSpec(std::string_view text, bool small);

bool OptionSwitchOn(int index);
bool DisplaySwitchOn(int index);

// The shell's answers to the switch questions of the song and the engine.
class SettingsShellServices : public ShellServices {
 public:
  bool OptionSwitch(int index) override { return OptionSwitchOn(index); }
  bool DisplaySwitch(int index) override { return DisplaySwitchOn(index); }
};

}  // namespace sorv
