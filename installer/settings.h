#pragma once
// What the installer keeps in the settings store: the installation values and the ReWire device entry in the
// machine root, and the program's first-start settings in the per-user root; and their removal.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace sorv::setup {

inline constexpr const char* kProgramKey = "Software\\Pelkwist\\Sorvinaxel";
inline constexpr const char* kReWireKey = "Software\\Propellerhead Software\\ReWire";
inline constexpr const char* kReWireDevice = "Extensions/Pallomere.vqx";

using ColorScheme = std::array<std::uint32_t, 32>;
// "Default", "Sorvinaxel", "Platinum", "XP Classic", "High Contrasts", values 0x00BBGGRR.
extern const std::array<ColorScheme, 5> kColorSchemes;
extern const std::array<const char*, 5> kColorSchemeNames;
inline constexpr int kPlatinum = 2;

// The current scheme from the stored one: 32 values stand; none gives "Platinum"; n other values give the
// first of the schemes 0 to 3 that starts with them, or when none does, the n values followed by the rest
// of "Platinum".
ColorScheme CurrentScheme(const std::uint32_t* stored, std::size_t count);

// Whether the machine root can be written (the installer's administrator test).
bool MachineRootWritable();

struct InstallationValues {
  std::string Path;         // the target folder
  std::string PluginsPath;  // the plug-in folder as typed, empty for the default
  std::uint32_t Extensions = 0;
  std::uint32_t InstalledShortcuts = 0;
  std::string StartMenuPath;
  std::string NewMenuPath;
};

struct UserSettingsInput {
  std::uint16_t Language = 1;  // 1 English, 0 French
  bool HighColour = true;
  bool FlatButtons = true;
  bool Chat = true, Updates = true, News = true;
  unsigned Processors = 1;
  std::string PluginFolder;  // the typed plug-in folder, empty for the default
  // Asked when the per-user key holds settings already: true keeps them as they are.
  std::function<bool()> KeepConfiguration;
};

// Machine values ("Extensions" is OR-ed into the stored one), then the ReWire device entry when the device
// library was installed.
void WriteInstallationValues(InstallationValues values);
// The program's per-user settings for its first start.
void WriteUserSettings(const std::string& path, const UserSettingsInput& input);

// The stored installation values; false when there are none.
bool ReadInstallationValues(InstallationValues& values);
// Removes the ReWire device entry.
void RemoveReWireEntry();
// Removes the per-user settings and the installation values (keys that still hold others' sub-keys stay).
void RemoveSettings();

}  // namespace sorv::setup
