/*
 * Finds menu items by id and prepares their labels for a native menu, where an ampersand must be
 * doubled to show as one.
 */
#include "plugins/toolkit/menu.h"

namespace pengui {

MenuItem::MenuIdGenerator MenuItem::generator;

// Searches a sublist's contents before the entries after it; the first match wins, and null means
// none.
MenuItem* find_item(const MenuList* list, std::int32_t id) {
  if (!list) return nullptr;
  for (auto* child : list->children) {
    if (auto* sub = dynamic_cast<MenuList*>(child)) {
      if (auto* found = find_item(sub, id)) return found;
    }
    if (auto* item = dynamic_cast<MenuItem*>(child); item && item->id == id) return item;
  }
  return nullptr;
}

namespace {

std::string double_ampersands(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

}  // namespace

// Cut before doubling, so the result can exceed 127 characters.
std::string native_item_text(const std::string& label) { return double_ampersands(label.substr(0, 127)); }

// "Osc" becomes three dashes, a space, the title, a space and 32 dashes, 40 in all; titles of 36
// or more get no tail.
std::string native_delimiter_text(const std::string& label) {
  std::string text(40, '-');
  std::string title = label.substr(0, 122);
  text[3] = ' ';
  text.replace(4, std::string::npos, title);
  if (text.size() < 40) {
    text += ' ';
    if (text.size() < 40) text.append(40 - text.size(), '-');
  }
  return double_ampersands(text);
}

}  // namespace pengui
