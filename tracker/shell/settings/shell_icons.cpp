#include <array>

#include "tracker/shell/settings/program_settings.h"

namespace sorv {

namespace {

struct IconName {
  std::string_view file;
  int index;
  std::string_view theme_name;
};

// The icons the program's own icon texts name, as the freedesktop icon theme calls their counterparts.
constexpr std::array<IconName, 11> kKnownIcons = {{
    {"shell32.dll", 3, "folder"},
    {"shell32.dll", 4, "folder-open"},
    {"explorer.exe", 1, "system-file-manager"},
    {"shell32.dll", 43, "emblem-favorite"},
    {"shell32.dll", 40, "audio-input-microphone"},
    {"mmsys.cpl", 2, "audio-card"},
    {"mmsys.cpl", 3, "audio-card"},
    {"mmsys.cpl", 21, "audio-speakers"},
    {"mmsys.cpl", 22, "audio-speakers"},
    {"directx.cpl", 0, "applications-multimedia"},
    {"dxdiag.exe", 0, "applications-multimedia"},
}};

bool SameFileName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

// The integer after the comma; a leading minus names an icon resource by its number, which is the same
// icon for the texts known here.
bool ParseIndex(std::string_view text, int& index) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 6) return false;
  index = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string ExtractIconSpec(std::string_view text, bool /*small: the theme gives every size*/) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return {};
  std::string_view file = text.substr(0, comma);
  if (const std::size_t slash = file.find_last_of("\\/"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  int index = 0;
  if (!ParseIndex(text.substr(comma + 1), index)) return {};
  for (const auto& icon : kKnownIcons) {
    if (icon.index == index && SameFileName(file, icon.file)) return std::string(icon.theme_name);
  }
  return {};
}

}  // namespace sorv
