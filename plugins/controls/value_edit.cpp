// Value editing of the knob and the slider: the editors their flags ask for, one after the other (each
// opens when the one before has answered), at the control's anchor on the screen.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

// Runs the numeric editors for one control value in sequence, with their shared state in a
// reference-counted Chain. Welkor_EditValue fills the chain and starts runFrom, which opens one
// editor and returns; that editor's answer applies the value and calls runFrom with the next
// index. The remaining functions format values as text, place the info box, create control
// windows, and build, refresh and execute menus. Menu builders and handlers share literal command
// ids, so an id changed in one must change in the others.
enum class Editor { Decibel, Plain, Time, ReciprocalTime };

// Held by shared_ptr because Welkor_EditValue returns while an editor is still open; the lambda
// given to that editor keeps the chain alive.
struct Chain {
  HWND control, owner;
  std::uint32_t flags;
  int x, y, decimals;
  std::function<float()> current;
  std::function<void(float)> apply;
  std::vector<Editor> editors;
};

void runFrom(const std::shared_ptr<Chain>& chain, std::size_t index);

// A text answer: empty means cancelled; else parsed, and for decibels turned back into a gain.
void textAnswer(const std::shared_ptr<Chain>& chain, std::size_t index, char* text, bool decibel) {
  // An empty or null answer leaves the value alone but still moves on to the next editor. The
  // control is tested again because it may have been destroyed while the box was open.
  if (text && text[0] && IsWindow(chain->control)) {
    const float a = WinUtil_ParseFloat(text);
    // Inverse of the 20 * log10 shown in the box: an answer of 20 gives 10^(20 * 0.05) = 10, and 0
    // gives 1.
    chain->apply(decibel ? std::pow(10.0f, a * 0.05f) : a);
  }
  std::free(text);
  runFrom(chain, index + 1);
}

void runFrom(const std::shared_ptr<Chain>& chain, std::size_t index) {
  if (index >= chain->editors.size() || !IsWindow(chain->control)) return;
  // Read afresh at each step, not once for the chain, so a later editor can start from what an
  // earlier one applied.
  const float v = chain->current();
  char text[64];
  switch (chain->editors[index]) {
    case Editor::Decibel:
      WinUtil_FormatFloat(20 * std::log10(v), text, sizeof text, chain->decimals, 0, 0);
      // A result of 0 means the box could not be made and no answer will continue the chain, so
      // this step moves on itself.
      if (!Welkor_EditText(chain->owner, kWelkorEditorStyle, chain->x, chain->y, 100, 20, text,
                           [chain, index](char* t) { textAnswer(chain, index, t, true); }))
        runFrom(chain, index + 1);
      return;
    case Editor::Plain:
      WinUtil_FormatFloat(v, text, sizeof text, chain->decimals, 0, 0);
      if (!Welkor_EditText(chain->owner, kWelkorEditorStyle, chain->x, chain->y, 100, 20, text,
                           [chain, index](char* t) { textAnswer(chain, index, t, false); }))
        runFrom(chain, index + 1);
      return;
    case Editor::Time:
      if (!Welkor_TimeEntry(chain->owner, kWelkorEditorStyle, chain->x, chain->y, v, [chain, index](float f) {
            // Welkor_NoValue() marks an answer without a time; nothing is applied then, but the
            // chain still continues.
            if (f != Welkor_NoValue() && IsWindow(chain->control)) chain->apply(f);
            runFrom(chain, index + 1);
          }))
        runFrom(chain, index + 1);
      return;
    case Editor::ReciprocalTime:
      // The control's value is the reciprocal of the time edited: 4 opens as 0.25, and an entered
      // 0.5 is applied as 2. The floor of 1e-8 prevents division by zero in both directions.
      if (!Welkor_TimeEntry(chain->owner, kWelkorEditorStyle, chain->x, chain->y, 1 / std::max(v, 1e-8f),
                            [chain, index](float f) {
                              if (f != Welkor_NoValue() && IsWindow(chain->control))
                                chain->apply(1 / std::max(f, 1e-8f));
                              runFrom(chain, index + 1);
                            }))
        runFrom(chain, index + 1);
      return;
  }
}

}  // namespace

void Welkor_EditValue(HWND control, HWND owner, std::uint32_t flags, int screenX, int screenY,
                      std::function<float()> current, int decimals, std::function<void(float)> apply) {
  auto chain = std::make_shared<Chain>();
  chain->control = control;
  chain->owner = owner;
  chain->flags = flags;
  chain->x = screenX;
  chain->y = screenY;
  chain->decimals = decimals;
  chain->current = std::move(current);
  chain->apply = std::move(apply);
  // The order of these tests is the order in which the editors open. With no flag set the list
  // stays empty and runFrom returns at once.
  if (flags & kEditDecibel) chain->editors.push_back(Editor::Decibel);
  if (flags & kEditPlain) chain->editors.push_back(Editor::Plain);
  if (flags & kEditTime) chain->editors.push_back(Editor::Time);
  if (flags & kEditReciprocalTime) chain->editors.push_back(Editor::ReciprocalTime);
  runFrom(chain, 0);
}

void Welkor_ShowValueInfo(HWND parent, int x, int y, int width, int height, const char* text) {
  const std::uint32_t info = Welkor_Settings().infoValue;
  if (!(info & 0x80000000u)) return;
  // With x 200, y 100 and a 40 by 40 control this gives (240, 140); place 1 gives (120, 80), place
  // 2 (240, 80) and place 4 (120, 140).
  int px = x + width, py = y + height;  // right bottom, also for places the menus do not offer
  switch (info & 15) {
    case 1:
      px = x - 80, py = y - 20;
      break;
    case 2:
      py = y - 20;
      break;
    case 4:
      px = x - 80;
      break;
    default:
      break;
  }
  Welkor_InfoShow(parent, px, py, text);
}

void Welkor_ValueLabel(float value, std::uint32_t styleFlags, int decimals, char* out, std::size_t room) {
  const bool db = (styleFlags & kEditDecibel) != 0;
  char number[64];
  // Six decimals are cut to one for decibels; Welkor_RefreshEditingItems passes 6 for the default,
  // minimum and maximum.
  WinUtil_FormatFloat(db ? 20 * std::log10(value) : value, number, sizeof number,
                      db && decimals == 6 ? 1 : decimals, 0, 1);
  std::snprintf(out, room, "%s%s", number, db ? " db" : "");
}

// Returns 1 when the code was consumed. Codes below 1000, which include the editing items, give 0,
// but everything above 2000 is taken, so a caller must handle its own higher ids first.
int Welkor_SettingsCommand(UINT code) {
  WelkorSettings& s = Welkor_Settings();
  if (code >= 1000 && code <= 1999) {
    s.rotLatency = code - 1000;
  } else if (code == 2000) {
    s.infoValue ^= 0x80000000u;
  } else if (code > 2000) {
    // Replaces the place and keeps the top four bits, among them the enable bit: 2003 stores place
    // 3.
    s.infoValue = (s.infoValue & 0xF0000000u) | ((code - 2000) & 15);
  } else {
    return 0;
  }
  return 1;
}

void Welkor_AppendSettingsMenus(HMENU menu, HMENU* latency, HMENU* info) {
  *latency = CreatePopupMenu();
  *info = CreatePopupMenu();
  for (int ms = 0; ms <= 500; ms += 100) {
    char text[32];
    std::snprintf(text, sizeof text, "Latency %d ms", ms);
    AppendMenuA(*latency, MF_STRING, static_cast<UINT_PTR>(1000 + ms), text);
  }
  // Once appended, the submenu belongs to the parent menu and is destroyed along with it.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(*latency), "Time before change value...");
  AppendMenuA(*info, MF_STRING, 2000, "Enable Info Value Box");
  AppendMenuA(*info, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(*info, MF_STRING, 2001, "Display on Left Top");
  AppendMenuA(*info, MF_STRING, 2002, "Display on Right Top");
  AppendMenuA(*info, MF_STRING, 2003, "Display on Right Bottom");
  AppendMenuA(*info, MF_STRING, 2004, "Display on Left Bottom");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(*info), "Info Box...");
}

namespace {
void check(HMENU menu, UINT id, bool on) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}
}  // namespace

void Welkor_CheckSettingsMenus(HMENU latency, HMENU info) {
  const WelkorSettings& s = Welkor_Settings();
  // Only an exact match is marked, so a latency of 250, which command 1250 can set, leaves all
  // these items unchecked.
  for (UINT ms = 0; ms <= 500; ms += 100) check(latency, 1000 + ms, s.rotLatency == ms);
  check(info, 2000, (s.infoValue & 0x80000000u) != 0);
  for (UINT i = 1; i <= 4; ++i) check(info, 2000 + i, (s.infoValue & 15) == i);
}

void Welkor_AppendEditingItems(HMENU menu) {
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 50, "Current value : ");
  AppendMenuA(menu, MF_STRING, 100, "Default value");
  AppendMenuA(menu, MF_STRING, 103, "Edit Value\tINS [CTRL+CLICK]");
  AppendMenuA(menu, MF_STRING, 104, "Adjust Value\t[SHIFT+CLICK]");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 101, "Value Min");
  AppendMenuA(menu, MF_STRING, 102, "Value Max");
}

void Welkor_RefreshEditingItems(HMENU menu, const WelkorValue& v, std::uint32_t style) {
  char text[160], number[96];
  Welkor_ValueLabel(v.value, style, v.decimals, number, sizeof number);
  std::snprintf(text, sizeof text, "Current value : %s", number);
  // ModifyMenuA replaces the item's state as well as its text, so the greyed flag must be repeated
  // and the check marks set after all the changes.
  ModifyMenuA(menu, 50, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 50, text);
  Welkor_ValueLabel(v.defaultValue, style, 6, number, sizeof number);
  std::snprintf(text, sizeof text, "Default value (%s)\tDBLCLICK", number);
  ModifyMenuA(menu, 100, MF_BYCOMMAND | MF_STRING, 100, text);
  Welkor_ValueLabel(v.min, style, 6, number, sizeof number);
  std::snprintf(text, sizeof text, "Value Min (%s)", number);
  ModifyMenuA(menu, 101, MF_BYCOMMAND | MF_STRING, 101, text);
  Welkor_ValueLabel(v.max, style, 6, number, sizeof number);
  std::snprintf(text, sizeof text, "Value Max (%s)", number);
  ModifyMenuA(menu, 102, MF_BYCOMMAND | MF_STRING, 102, text);
  // These are exact float comparisons: 0.9999 with a maximum of 1 leaves Value Max unchecked.
  check(menu, 100, v.value == v.defaultValue);
  check(menu, 101, v.value == v.min);
  check(menu, 102, v.value == v.max);
}

HWND Welkor_CreateValueWindow(const char* className, HWND parent, int id, int x, int y, int width, int height,
                              void* block) {
  // The block reaches the window procedure as lpCreateParams during WM_CREATE, so its type must be
  // the one that class expects. A procedure that answers -1 there makes this return null.
  HWND w =
      CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height, parent,
                      reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), Welkor_GetInstance(), block);
  if (!w) return nullptr;
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  return w;
}
