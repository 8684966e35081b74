/*
 * Reads, writes and removes the settings that an installation leaves in the registry-style store,
 * split between the machine root and the user root. WriteInstallationValues records where and what
 * was installed, and ReadInstallationValues gives the same record back. WriteUserSettings fills in
 * the user's options, display bytes, colours and folders, merging them with what is already stored
 * rather than starting afresh. RemoveReWireEntry and RemoveSettings undo the keys, and a key that
 * still has sub-keys is left in place. The functions share no state in memory; what links them is
 * the stored keys and the common key names.
 */
#include "installer/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "installer/setup_files.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_text.h"

namespace sorv::setup {

namespace fs = std::filesystem;
using reg::Key;
using reg::Root;
using reg::Status;

// The order of the rows matters: each row is paired by index with its name in kColorSchemeNames,
// kPlatinum indexes into it, and CurrentScheme compares stored colours with the first four rows
// only.
const std::array<ColorScheme, 5> kColorSchemes = {
    {{{0x0000FF00, 0x00FF0000, 0x00FFFFFF, 0x0000FFFF, 0x00FF8000, 0x0000FFFF, 0x00FFFF00, 0x00FF0000,
       0x00000000, 0x00FF0000, 0x00FFFF00, 0x00800000, 0x00FF0000, 0x00000000, 0x00000000, 0x00000000,
       0x0000FFFF, 0x00000000, 0x0000FF00, 0x0000FF00, 0x00000000, 0x0000FF00, 0x0000FF00, 0x0000FF00,
       0x0000FF00, 0x00000000, 0x00000000, 0x000080FF, 0x0000FF00, 0x0000FF00, 0x00FF0000, 0x0000FF00}},
     {{0x0060FF00, 0x00C06000, 0x00FFFFFF, 0x00C0FF00, 0x00803000, 0x0060FF00, 0x0060FF00, 0x00308000,
       0x00000000, 0x00803000, 0x0080FF00, 0x00803000, 0x00C06000, 0x00000000, 0x00000000, 0x00000000,
       0x00C0FF00, 0x00000000, 0x0080FF00, 0x0080FF00, 0x00000000, 0x0080FF00, 0x0080FF00, 0x0080FF00,
       0x0080FF00, 0x00000000, 0x00000000, 0x00000000, 0x0060FF00, 0x0080FF00, 0x00C06000, 0x0080FF00}},
     {{0x00C8C0C0, 0x00806030, 0x00FFFFFF, 0x00FFE0E0, 0x00806030, 0x00FFE0E0, 0x00FFE0E0, 0x00646060,
       0x00343030, 0x00806030, 0x00FFFFFF, 0x00646060, 0x00969090, 0x00000000, 0x00000000, 0x00000000,
       0x00FF60E0, 0x000000FF, 0x00FFFFFF, 0x00FFFFFF, 0x0000FFFF, 0x00C0A0A0, 0x00C0A0A0, 0x00C0A0A0,
       0x00C0A0A0, 0x000000C0, 0x000000C0, 0x006040FF, 0x00FFE0E0, 0x00C0A0A0, 0x00A08060, 0x00C0A0A0}},
     {{0x0099A8AC, 0x0085614D, 0x00FFFFFF, 0x00D8E9EC, 0x0085614D, 0x00FBD2C0, 0x00FFE0E0, 0x00646060,
       0x002F3636, 0x0085614D, 0x00FFFFFF, 0x0085614D, 0x00FBD2C0, 0x00000000, 0x00000000, 0x00000000,
       0x00D8E9EC, 0x00000000, 0x00FBD2C0, 0x00FBD2C0, 0x00000000, 0x00FBD2C0, 0x00FBD2C0, 0x00FBD2C0,
       0x00FBD2C0, 0x00000000, 0x00000000, 0x000080FF, 0x0099A8AC, 0x00FBD2C0, 0x0085614D, 0x00DBD2C0}},
     {{0x00000000, 0x00FF8080, 0x00FFFFFF, 0x00FF0080, 0x00FF8000, 0x0000FFFF, 0x00FFFF00, 0x00FF0000,
       0x00FFFFFF, 0x00FF8080, 0x00FFFFFF, 0x00008000, 0x0000FF00, 0x00000000, 0x00000000, 0x00000000,
       0x00C000C0, 0x00000000, 0x00800000, 0x00800000, 0x00000000, 0x00008000, 0x00800000, 0x00008000,
       0x00008000, 0x00000000, 0x00000000, 0x00000080, 0x00000000, 0x00008000, 0x00800000, 0x00008000}}}};
const std::array<const char*, 5> kColorSchemeNames = {"Default", "Sorvinaxel", "Platinum", "XP Classic",
                                                      "High Contrasts"};

namespace {

// Writes each colour lowest byte first whatever the machine's byte order, so 0x00FF8000 becomes 00
// 80 FF 00. WriteUserSettings reassembles colours in the same order, so the two must change
// together.
std::vector<std::uint8_t> SchemeBytes(const ColorScheme& scheme) {
  std::vector<std::uint8_t> bytes(128);
  for (std::size_t i = 0; i < 32; ++i) {
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(scheme[i] >> (8 * b));
  }
  return bytes;
}

// A binary value read into `room`; the bytes read, or none when the value is missing or larger.
std::optional<std::uint32_t> ReadBinary(const Key& key, const char* name, std::span<std::uint8_t> room) {
  std::uint32_t size = 0;
  reg::ValueType type = reg::kNone;
  if (reg::QueryValue(key, name, &type, room, &size) != Status::Ok) return std::nullopt;
  return size;
}

// An empty stored text counts as absent, which lets WriteUserSettings fill it with a default.
bool HasText(const Key& key, const char* name) {
  std::string text;
  return reg::QueryString(key, name, 260, text) == Status::Ok && !text.empty();
}

}  // namespace

// Completes a stored scheme that may hold fewer than 32 colours. A full one is taken as it is; a
// shorter one that equals the start of one of the first four presets becomes that whole preset;
// anything else is laid over Platinum. A single stored 0x00C8C0C0, for example, matches the start
// of the third row and yields all of that row.
ColorScheme CurrentScheme(const std::uint32_t* stored, std::size_t count) {
  if (count >= 32) {
    ColorScheme scheme{};
    std::copy(stored, stored + 32, scheme.begin());
    return scheme;
  }
  // Must come before the loop: an empty range compares equal to anything, so the first preset
  // would be returned instead of Platinum.
  if (count == 0) return kColorSchemes[kPlatinum];
  for (int s = 0; s < 4; ++s) {
    if (std::equal(stored, stored + count, kColorSchemes[s].begin())) return kColorSchemes[s];
  }
  ColorScheme scheme = kColorSchemes[kPlatinum];
  std::copy(stored, stored + count, scheme.begin());
  return scheme;
}

bool MachineRootWritable() {
  const fs::path file = reg::StoreFile(Root::LocalMachine);
  std::error_code ec;
  if (fs::exists(file, ec)) return ::access(file.c_str(), W_OK) == 0;
  // With no store file yet, what counts is whether one could be created, so this climbs to the
  // nearest folder that exists and asks for write and search permission there. The climb ends at
  // the root, which has no relative part left.
  fs::path folder = file.parent_path();
  while (!fs::is_directory(folder, ec) && folder.has_relative_path()) folder = folder.parent_path();
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Takes its argument by value because the extension bits are merged into it before being written.
void WriteInstallationValues(InstallationValues values) {
  Key key;
  if (reg::CreateKey(Root::LocalMachine, kProgramKey, key) == Status::Ok) {
    reg::SetString(key, "Path", values.Path);
    reg::SetString(key, "PluginsPath", values.PluginsPath);
    std::uint32_t stored = 0;
    // Bits from an earlier installation are kept: stored 5 combined with a new 2 is written as 7.
    if (reg::QueryDWord(key, "Extensions", stored) == Status::Ok) values.Extensions |= stored;
    reg::SetDWord(key, "Extensions", values.Extensions);
    reg::SetDWord(key, "InstalledShortcuts", values.InstalledShortcuts);
    // Bit 0 says whether the menu paths apply; ReadInstallationValues tests the same bit before it
    // reads them.
    if (values.InstalledShortcuts & 1) {
      reg::SetString(key, "StartMenuPath", values.StartMenuPath);
      if (values.NewMenuPath.empty()) {
        // Removes the value left by an earlier installation, which would otherwise be read back as
        // current.
        reg::DeleteValue(key, "NewMenuPath");
      } else {
        reg::SetString(key, "NewMenuPath", values.NewMenuPath);
      }
    }
  }
  // The ReWire device entry, only when the device library was installed.
  const fs::path device = fs::path(values.Path) / kReWireDevice;
  std::error_code ec;
  if (!fs::is_regular_file(device, ec)) return;
  Key rewire;
  if (reg::CreateKey(Root::LocalMachine, std::string(kReWireKey) + "\\Sorvinaxel", rewire) != Status::Ok)
    return;
  reg::SetString(rewire, "Device Path", device.string());
}

void WriteUserSettings(const std::string& path, const UserSettingsInput& input) {
  Key key;
  if (reg::CreateKey(Root::CurrentUser, kProgramKey, key) != Status::Ok) return;
  std::array<std::uint8_t, 32> options{};
  // The question is put only when existing options could be read and a callback was supplied. A
  // yes returns before any value is written, so language, display, colours and folders stay
  // untouched too.
  if (ReadBinary(key, "Options", options) && input.KeepConfiguration && input.KeepConfiguration()) return;

  reg::SetDWord(key, "Language", input.Language);

  // Defaults go in first and the stored bytes are then read over them. A stored length other than
  // 32 puts bytes 10, 14 and 15 back to 0 and byte 31 to 1.
  options.fill(1);
  options[10] = options[14] = options[15] = 0;
  const std::optional<std::uint32_t> got = ReadBinary(key, "Options", options);
  if (!got || *got != 32) {
    options[10] = options[14] = options[15] = 0;
    options[31] = 1;
  }
  // From here on the bytes are set whatever was stored, so the choices made in the setup window
  // win over older ones.
  options[16] = input.Chat ? 1 : 0;
  options[17] = input.Updates ? 1 : 0;
  options[18] = input.News ? 1 : 0;
  options[20] = options[21] = options[24] = options[25] = options[27] = 0;
  options[23] = 1;
  // With two or more processors byte 22 keeps its stored value or the default 1.
  if (input.Processors < 2) options[22] = 0;
  reg::SetBinary(key, "Options", options);

  std::array<std::uint8_t, 24> display{};
  const std::optional<std::uint32_t> display_size = ReadBinary(key, "Display", display);
  // Only a value of exactly 24 bytes is kept, with four bytes overwritten; any other length is
  // discarded and rebuilt from zero.
  if (!display_size || *display_size != 24) {
    display.fill(0);
    display[1] = display[2] = 1;
    display[4] = input.HighColour ? 1 : 0;
    display[5] = input.FlatButtons ? 1 : 0;
    display[6] = display[7] = display[8] = 1;
    display[16] = input.HighColour ? 3 : 0;
    display[17] = 1;
    display[18] = 3;
    display[19] = 3;
  } else {
    display[4] = 1;
    display[8] = 1;
    display[9] = 0;
    display[15] = 0;
  }
  reg::SetBinary(key, "Display", display);

  Key colors;
  if (reg::CreateKey(key, "Colors", colors) == Status::Ok) {
    // Room for exactly 32 colours. ReadBinary gives none for a larger value, so the count below
    // cannot run past `stored`.
    std::array<std::uint8_t, 128> room{};
    const std::optional<std::uint32_t> size = ReadBinary(colors, "", room);
    ColorScheme current = kColorSchemes[kPlatinum];
    if (size) {
      std::array<std::uint32_t, 32> stored{};
      // Whole colours only: 10 bytes give 2 colours and the last 2 bytes are dropped.
      const std::size_t count = *size / 4;
      for (std::size_t i = 0; i < count; ++i) {
        stored[i] = static_cast<std::uint32_t>(room[i * 4]) |
                    static_cast<std::uint32_t>(room[i * 4 + 1]) << 8 |
                    static_cast<std::uint32_t>(room[i * 4 + 2]) << 16 |
                    static_cast<std::uint32_t>(room[i * 4 + 3]) << 24;
      }
      current = CurrentScheme(stored.data(), count);
    }
    reg::SetBinary(colors, "", SchemeBytes(current));
    for (std::size_t s = 0; s < kColorSchemes.size(); ++s) {
      // The named presets are rewritten on each run, so changes made to them in the store do not
      // last; only the current scheme above carries the user's colours over.
      reg::SetBinary(colors, kColorSchemeNames[s], SchemeBytes(kColorSchemes[s]));
    }
  }

  Key folders;
  if (reg::CreateKey(key, "Folders", folders) == Status::Ok) {
    // Folders the user has already set are kept; only missing or empty ones get a default below
    // the installation path.
    if (!HasText(folders, "VSTPlugins")) {
      reg::SetString(folders, "VSTPlugins", input.PluginFolder.empty() ? path + "/VST" : input.PluginFolder);
    }
    if (!HasText(folders, "Samples")) reg::SetString(folders, "Samples", path + "/Samples");
    if (!HasText(folders, "Modules")) reg::SetString(folders, "Modules", path + "/Songs");
  }
}

// False means the program key could not be opened, and `values` is then unchanged. True does not
// promise that each value was present. Without shortcut bit 0 both menu paths come back empty.
bool ReadInstallationValues(InstallationValues& values) {
  Key key;
  if (reg::OpenKey(Root::LocalMachine, kProgramKey, key) != Status::Ok) return false;
  values = {};
  reg::QueryString(key, "Path", 256, values.Path);
  reg::QueryString(key, "PluginsPath", 256, values.PluginsPath);
  reg::QueryDWord(key, "Extensions", values.Extensions);
  reg::QueryDWord(key, "InstalledShortcuts", values.InstalledShortcuts);
  if (values.InstalledShortcuts & 1) {
    reg::QueryString(key, "NewMenuPath", 128, values.NewMenuPath);
    reg::QueryString(key, "StartMenuPath", 260, values.StartMenuPath);
  }
  return true;
}

void RemoveReWireEntry() {
  Key key;
  // Opens the parent rather than creating it, so nothing is added when there was no entry, and the
  // parent key itself stays.
  if (reg::OpenKey(Root::LocalMachine, kReWireKey, key) == Status::Ok) reg::DeleteKey(key, "Sorvinaxel");
}

namespace {

// Deletes a key only when it has no sub-keys left, as the system's key deletion does.
void DeleteLeafKey(Root root, const std::string& path) {
  Key key;
  if (reg::OpenKey(root, path, key) != Status::Ok) return;
  const std::optional<std::string> text = ReadWholeFile(reg::StoreFile(root));
  reg::StoreImage image;
  // If the store cannot be read or parsed, sub-keys cannot be ruled out, so the key is kept.
  if (!text || !reg::ParseStoreText(*text, image)) return;
  // The trailing backslash keeps the key itself and siblings that merely begin with the same name
  // from counting as sub-keys. Both sides are lowered so that case makes no difference.
  std::string prefix = path + "\\";
  for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const reg::StoredKey& stored : image.keys) {
    std::string name = stored.path;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.starts_with(prefix)) return;
  }
  reg::DeleteKey(root, path);
}

}  // namespace

// The four known sub-keys go first, as any sub-key still present would make DeleteLeafKey keep the
// user's program key. The last two calls come after the program keys and likewise spare a key that
// still holds others.
void RemoveSettings() {
  const std::string user = kProgramKey;
  for (const char* sub : {"Colors", "Folders", "LastFiles", "Windows"}) {
    reg::DeleteKey(Root::CurrentUser, user + "\\" + sub);
  }
  DeleteLeafKey(Root::CurrentUser, user);
  DeleteLeafKey(Root::LocalMachine, user);
  DeleteLeafKey(Root::CurrentUser, "Software\\Pelkwist");
  DeleteLeafKey(Root::LocalMachine, "Software\\Pelkwist");
}

}  // namespace sorv::setup
