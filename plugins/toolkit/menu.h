#pragma once
// Pop-up menu trees: items with process-unique ids, delimiters (a line, or a section title), sub-lists.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/toolkit/messages.h"

namespace pengui {

class MenuItem;

class MenuNodeInterface {
 public:
  virtual ~MenuNodeInterface() = default;
  void set_label(const char* text) { label = text ? text : ""; }
  std::string label;
};

class MenuListenerInterface {
 public:
  virtual ~MenuListenerInterface() = default;
  virtual void on_select() = 0;
  MenuItem* item = nullptr;
};

class MenuItem : public MenuNodeInterface {
 public:
  struct MenuIdGenerator {
    std::int32_t counter = 0;
    std::int32_t next() { return ++counter; }
  };
  static MenuIdGenerator generator;

  MenuItem() : id(generator.next()) {}
  MenuItem(const char* text, bool gray, bool enable, bool check)
      : id(generator.next()), grayed(gray), enabled(enable), checked(check) {
    set_label(text);
  }
  MenuItem(const MenuItem& other)
      : MenuNodeInterface(other),
        id(generator.next()),
        listener(other.listener),
        grayed(other.grayed),
        enabled(other.enabled),
        checked(other.checked) {}
  // Keeps this item's own id.
  MenuItem& operator=(const MenuItem& other) {
    label = other.label;
    listener = other.listener;
    grayed = other.grayed;
    enabled = other.enabled;
    checked = other.checked;
    return *this;
  }
  bool is_checked() const { return checked; }
  void set_checked(bool c) { checked = c; }
  void set_grayed(bool g) { grayed = g; }
  void set_listener(MenuListenerInterface* l) {
    listener = l;
    if (l) l->item = this;
  }

  std::int32_t id;
  MenuListenerInterface* listener = nullptr;
  bool grayed = false;
  bool enabled = true;
  bool checked = false;
};

class MenuDelimiter : public MenuNodeInterface {
 public:
  MenuDelimiter() = default;
  explicit MenuDelimiter(const char* text) { set_label(text); }
};

class MenuList : public MenuNodeInterface {
 public:
  int push_back(MenuNodeInterface* node) {
    children.push_back(node);
    return static_cast<int>(children.size());
  }
  void clear() { children.clear(); }
  int get_nbr_children() const { return static_cast<int>(children.size()); }
  MenuNodeInterface* get_child(int index) const { return children[static_cast<std::size_t>(index)]; }
  std::vector<MenuNodeInterface*> children;
};

// Depth first; a sub-list is searched before it is tested as an item.
MenuItem* find_item(const MenuList* list, std::int32_t id);

// The text a native menu shows: "&" doubled; an item label cut to 127 characters; a titled delimiter as a
// 40-character dashed line with the title from the fifth character.
std::string native_item_text(const std::string& label);
std::string native_delimiter_text(const std::string& label);

class WindowInterface;

class Menu {
 public:
  virtual ~Menu() = default;
  virtual std::int32_t pop_up(MenuRequest* request) = 0;
  virtual std::int32_t close() = 0;
  MenuList* root = nullptr;
  WindowInterface* window = nullptr;
};

}  // namespace pengui
