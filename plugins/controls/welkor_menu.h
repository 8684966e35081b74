// The library's drawn popup menu: tiles of 48 pixels (titles 22) in columns, with a drop shadow; one shared
// menu object and at most one open menu per process. The menu answers later (nothing blocks the host).
#pragma once

#include <functional>

#include "plugins/controls/welkor.h"

constexpr std::uint32_t kWelkorMenuMagic = 0x56e6a31;
constexpr std::uint32_t kWelkorMenuExit = 2;   // item flags
constexpr std::uint32_t kWelkorMenuTitle = 4;
constexpr std::uint32_t kWelkorMenuChecked = 2;  // state flags
constexpr std::uint32_t kWelkorMenuPostCommand = 1;  // options
constexpr std::uint32_t kWelkorMenuTopMost = 2;

struct WelkorMenuItem {
  char text[128];
  HFONT font;
  HICON icon;
  std::int32_t id;
  std::uint32_t state;
  std::int32_t column;
  std::uint32_t itemFlags;
  std::int32_t x, y, width, height;
};

struct WelkorMenu {
  std::uint32_t magic;
  DynArray items;
};

WelkorMenu* WelkorMenu_Create();
void WelkorMenu_Destroy(WelkorMenu* menu);
int WelkorMenu_Clear(WelkorMenu* menu);
int WelkorMenu_AddItem(WelkorMenu* menu, std::uint32_t itemFlags, int id, const char* text, HFONT font, HICON icon,
                       int column);
WelkorMenuItem* WelkorMenu_Find(WelkorMenu* menu, int id);
int WelkorMenu_SetChecked(WelkorMenu* menu, int id, int on);
WelkorMenu* WelkorMenu_Reset();
// The shared menu as it was last filled (null before the first reset).
WelkorMenu* WelkorMenu_Shared();
// Lays the items out in their boxes; the menu window's width and height with the shadow.
int WelkorMenu_Layout(HWND owner, WelkorMenu* menu, int* width, int* height);
// −1 when the menu is not valid, has no items or another menu is open; else the menu is shown and 0 is
// answered at once. The chosen id (0: none) reaches `done` when the menu has closed; with option 1 a chosen
// id is also posted to the owner as WM_COMMAND.
using WelkorMenuDone = std::function<void(int id)>;
int WelkorMenu_Show(HWND owner, std::uint32_t options, int x, int y, WelkorMenu* menu, WelkorMenuDone done);
HWND WelkorMenu_Window();
void WelkorMenu_FreeShared();
