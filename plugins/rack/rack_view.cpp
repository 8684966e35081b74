/*
 * Shows the rack as a panel of four rows and turns clicks, drags, menu commands, clipboard and
 * file actions into engine calls. The engine holds the rack; the view keeps its windows, the
 * remembered paths and the slot last pointed at, and repaints from the engine after a change.
 * RackView_Init comes first, then RackView_Open, and RackView_Close takes the windows down again.
 * Choosers and file dialogs answer through callbacks, and the busy and chooserOpen flags hold off
 * left-button actions until then. Engine reports come in through RackView_OnEngineEvent, which
 * gathers them into one message.
 */
#include "plugins/rack/rack_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/rack/file_io.h"
#include "plugins/rack/filter_chooser.h"
#include "plugins/rack/filter_window.h"
#include "plugins/rack/filter_windows.h"
#include "plugins/rack/rack_bitmaps.h"
#include "plugins/rack/rack_module.h"

using namespace winui;

namespace {

// Stands at the start of a rack file: 14 characters and two zero bytes. Loading compares the first
// 15 bytes, so the last one is free.
constexpr char kRackMagic[16] = "PLOV-Rack-QELM";
constexpr UINT kWordBreak = 0x0010;
constexpr int kRowHeight = 24;
constexpr int kRows = 4;
// A rack state is four slot records of at most a megabyte each: anything far larger is no rack file.
constexpr off_t kLargestRackFile = 16 << 20;
// Pairs of label and pattern, each closed by a zero byte; the literal's own terminator supplies
// the extra zero that ends the list.
constexpr const char* kRackFilter = "File RACK (*.rck)\0*.rck\0All (*.*)\0*.*\0";

// Bitmaps by picture number, shared by the views of the process and kept until RackPictures_Free.
std::map<int, HBITMAP> gPictures;

// The row under a panel point; -1 outside the four rows (also above the panel, where y / 24 would be 0).
int RowAt(int y) { return y < 0 || y >= kRows * kRowHeight ? -1 : y / kRowHeight; }

// A negative width or height stands for the picture's own.
void DrawPicture(HDC dc, int id, int x, int y, int sx = 0, int sy = 0, int width = -1, int height = -1) {
  HBITMAP bitmap = RackPicture(id);
  const RackBitmap* b = RackBitmaps_Get(id);
  if (!bitmap || !b) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, width < 0 ? b->width : width, height < 0 ? b->height : height, memory, sx, sy, SRCCOPY);
  // The cached bitmap must be out of the context before that is deleted, since a bitmap that is
  // still selected cannot be freed or selected elsewhere.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// A lampOverride of 0 shows the engine's switch state; 1 forces picture 520, the one for switched
// off, and 2 forces 521. An empty row draws nothing, so a removed filter disappears only through a
// repaint with erase.
void DrawSlot(RackView* v, HDC dc, int row, int lampOverride) {
  if (!RackEngine_HasFilter(v->engine, row)) return;
  const int top = kRowHeight * row;
  DrawPicture(dc, 501, 0, top);
  const char* name = RackEngine_SlotName(v->engine, row);
  if (!name) name = "";
  HGDIOBJ oldFont = SelectObject(dc, Welkor_GetFont(std::strlen(name) < 13 ? 7 : 4));
  SetBkMode(dc, TRANSPARENT);
  const UINT format = DT_SINGLELINE | DT_VCENTER | kWordBreak;
  // The name is drawn twice, first one pixel right and down in another colour, which gives the
  // black text a shade.
  RECT shade{16, top + 2, 151, top + 24};
  SetTextColor(dc, Welkor_GetColor(15));
  DrawTextA(dc, name, -1, &shade, format);
  RECT text{15, top + 1, 150, top + 23};
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextA(dc, name, -1, &text, format);
  SelectObject(dc, oldFont);
  int lamp = RackEngine_IsSwitchedOff(v->engine, row) ? 520 : 521;
  if (lampOverride == 1) lamp = 520;
  if (lampOverride == 2) lamp = 521;
  DrawPicture(dc, lamp, 150, top + 2);
  DrawPicture(dc, RackEngine_IsSolo(v->engine, row) ? 506 : 505, 132, top + 2);
}

// Paints straight onto the panel without erasing, which suits a change of lamp but not a change of
// filter.
void RedrawRow(RackView* v, int row, int lampOverride) {
  if (!v->panel) return;
  HDC dc = GetDC(v->panel);
  if (!dc) return;
  DrawSlot(v, dc, row, lampOverride);
  ReleaseDC(v->panel, dc);
}

void Repaint(RackView* v, bool erase) {
  if (v->panel) InvalidateRect(v->panel, nullptr, erase ? TRUE : FALSE);
}

POINT ScreenPoint(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

// A negative index means that nothing was chosen and leaves the slot alone. The repaint follows a
// failed load too, since the row may have changed by then.
void LoadChosen(RackView* v, int index, int slot, POINT at) {
  if (index < 0) return;
  const int r = RackEngine_LoadFilter(v->engine, index, slot, 1, at.x, at.y);
  if (r != 0) RackError_Show(v->parent, r);
  Repaint(v, true);
}

// The chooser for an empty row: the view holds its chooser-open flag until the answer arrives.
void ChooseForEmptyRow(RackView* v, int row, int x, int y) {
  // Copied into the callback, which may run after this function has returned.
  const POINT at = ScreenPoint(v->panel, x, y);
  v->chooserOpen = 1;
  if (!FilterChooser_Run(v->parent, 1536, at.x, at.y, -1, [v, row, at](int index) {
        v->chooserOpen = 0;
        LoadChosen(v, index, row, at);
      }))
    v->chooserOpen = 0;
}

void CopyToClipboard(RackView* v, bool wholeRack) {
  // Size and content are fetched in two calls that must see the same engine state, as the buffer
  // is exactly n bytes long.
  const int n = wholeRack ? RackEngine_StateSize(v->engine) : RackEngine_SlotStateSize(v->engine, v->menuSlot);
  if (n <= 0) return;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(n));
  if (wholeRack)
    RackEngine_SaveState(v->engine, buffer.data());
  else
    RackEngine_SaveSlotState(v->engine, v->menuSlot, buffer.data());
  WinUtil_ClipboardPut(wholeRack ? kRackAllType : kRackSlotType, buffer.data(), static_cast<std::uint32_t>(n));
}

void Paste(RackView* v) {
  char type[201];
  std::uint32_t length = 0;
  // The cap of 16 MiB also keeps the later casts to int in range.
  if (!WinUtil_ClipboardPeek(type, 200, &length) || length == 0 || length > static_cast<std::uint32_t>(kLargestRackFile))
    return;
  const bool slot = std::strcmp(type, kRackSlotType) == 0;
  if (!slot && std::strcmp(type, kRackAllType) != 0) return;
  std::vector<std::uint8_t> data(length);
  if (!WinUtil_ClipboardGet(data.data(), length)) return;
  if (slot)
    RackEngine_LoadSlotState(v->engine, v->menuSlot, data.data(), static_cast<int>(length));
  else
    RackEngine_LoadState(v->engine, data.data(), static_cast<int>(length));
}

bool PasteOffered() {
  char type[201];
  std::uint32_t length = 0;
  if (!WinUtil_ClipboardPeek(type, 200, &length)) return false;
  return std::strcmp(type, kRackSlotType) == 0 || std::strcmp(type, kRackAllType) == 0;
}

// Acts on menuSlot, which OnRightDown set when it opened the menu. The busy flag is raised so that
// left clicks arriving during a command are ignored.
void OnMenuCommand(RackView* v, unsigned id) {
  const int slot = v->menuSlot;
  if (slot < 0 || slot >= kRows) return;
  v->busy = 1;
  switch (id) {
    case kMenuRemove:
      RackEngine_LoadFilter(v->engine, -1, slot, 1, 0, 0);
      break;
    case kMenuSelect: {
      const int current = RackEngine_HasFilter(v->engine, slot) ? RackEngine_SlotFilterIndex(v->engine, slot) : -1;
      const POINT at = v->menuPoint;
      // The view stays busy until the chooser answers.
      if (FilterChooser_Run(v->parent, 1536, at.x, at.y, current, [v, slot, at](int index) {
            v->busy = 0;
            LoadChosen(v, index, slot, at);
          }))
        return;
      break;
    }
    case kMenuUp:
      RackEngine_MoveSlot(v->engine, slot, slot - 1);
      break;
    case kMenuDown:
      RackEngine_MoveSlot(v->engine, slot, slot + 1);
      break;
    case kMenuWindow:
      if (RackEngine_IsWindowOpen(v->engine, slot))
        FilterWindow_CloseWindow(v->engine, slot);
      else
        FilterWindow_ShowAt(v->engine, slot, v->menuPoint.x, v->menuPoint.y, v->parent);
      break;
    case kMenuSwitch:
      RackEngine_ToggleSwitch(v->engine, slot);
      break;
    case kMenuCopySlot:
      CopyToClipboard(v, false);
      break;
    case kMenuCopyRack:
      CopyToClipboard(v, true);
      break;
    case kMenuPaste:
      Paste(v);
      break;
    default:
      break;
  }
  // These commands can change which filter a row shows, so the background must be erased as well.
  if (id == kMenuRemove || id == kMenuSelect || id == kMenuUp || id == kMenuDown || id == kMenuPaste)
    Repaint(v, true);
  v->busy = 0;
}

// By column, x from 151 is the switch, 133 to 150 is solo, and up to 132 a drag starts. menuSlot
// is cleared first and set just for a drag, since OnLeftUp reads it as the row being moved.
void OnLeftDown(RackView* v, int x, int y) {
  if (v->busy || v->chooserOpen) return;
  v->menuSlot = -1;
  const int row = RowAt(y);
  if (row < 0) return;
  if (!RackEngine_HasFilter(v->engine, row)) {
    ChooseForEmptyRow(v, row, x, y);
    return;
  }
  v->busy = 1;
  if (x >= 151) {
    if (RackEngine_ToggleSwitch(v->engine, row) == 0) RedrawRow(v, row, 0);
  } else if (x > 132) {
    RackEngine_SetSolo(v->engine, row, RackEngine_IsSolo(v->engine, row) ? 0 : 1);
    Repaint(v, false);
  } else {
    v->menuSlot = row;
    RectDragger_Begin(&v->dragger, x, y, 0, kRowHeight * row, 220, kRowHeight);
  }
  v->busy = 0;
}

void OnLeftUp(RackView* v, int y) {
  if (v->busy) return;
  // Must be read before RectDragger_End finishes the drag. Row 0 dropped at y 50 goes to row 50 /
  // 24 = 2.
  const bool dragging = RectDragger_IsActive(&v->dragger);
  RectDragger_End(&v->dragger);
  const int row = RowAt(y);
  if (dragging && v->menuSlot >= 0 && row >= 0) {
    RackEngine_MoveSlot(v->engine, v->menuSlot, row);
    Repaint(v, true);
    v->menuSlot = -1;
  }
}

void OnDoubleClick(RackView* v, int x, int y) {
  if (RectDragger_IsActive(&v->dragger) || v->busy || v->chooserOpen) return;
  const int row = RowAt(y);
  if (row < 0) return;
  if (!RackEngine_HasFilter(v->engine, row)) {
    ChooseForEmptyRow(v, row, x, y);
  } else if (x < 132) {
    const POINT at = ScreenPoint(v->panel, x, y);
    FilterWindow_ShowAt(v->engine, row, at.x, at.y, v->parent);
  }
}

void OnRightDown(RackView* v, int x, int y) {
  if (RectDragger_IsActive(&v->dragger)) return;
  const int row = RowAt(y);
  if (row < 0) return;
  v->menuSlot = row;
  // Kept in screen coordinates for the menu and for the window or chooser that a command opens
  // later.
  v->menuPoint = ScreenPoint(v->panel, x, y);
  RackView_PrepareMenu(v, row);
  TrackPopupMenu(v->menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, v->menuPoint.x, v->menuPoint.y, 0, v->panel, nullptr);
  Repaint(v, true);
}

LRESULT PanelProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, std::uintptr_t user) {
  auto* v = reinterpret_cast<RackView*>(user);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_CREATE: {
      RECT c{0, 0, 180, 96};
      RectDragger_Init(&v->dragger, w, c.left, c.top, c.right, c.bottom);
      return 0;
    }
    case WM_ERASEBKGND:
      // The source offset 8, 9 and the size 180 by 96 match the panel's placement in
      // RackView_Open, so the two must change together.
      DrawPicture(reinterpret_cast<HDC>(wParam), 500, 0, 0, 8, 9, 180, 96);
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      for (int row = 0; row < kRows; ++row) DrawSlot(v, dc, row, 0);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
      RectDragger_Move(&v->dragger, x, y);
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftDown(v, x, y);
      return 0;
    case WM_LBUTTONUP:
      OnLeftUp(v, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(v, x, y);
      return 0;
    case WM_RBUTTONDOWN:
      OnRightDown(v, x, y);
      return 0;
    case WM_COMMAND:
      OnMenuCommand(v, LOWORD(wParam));
      return 0;
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

void SetItem(HMENU menu, unsigned id, const char* text, bool enabled) {
  if (text) ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING, id, text);
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The labels for window, switch and select are provisional; RackView_PrepareMenu replaces them to
// suit a filled slot before the menu opens.
HMENU BuildSlotMenu() {
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, kMenuRemove, "Remove Plug-in.");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, kMenuUp, "Move Plug-in UP.");
  AppendMenuA(m, MF_STRING, kMenuDown, "Move Plug-in DOWN.");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, kMenuWindow, "Close User Interface.");
  AppendMenuA(m, MF_STRING, kMenuSwitch, "SWITCH OFF.");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, kMenuCopySlot, "COPY Plug-in");
  AppendMenuA(m, MF_STRING, kMenuCopyRack, "COPY All Rack");
  AppendMenuA(m, MF_STRING, kMenuPaste, "PASTE");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, kMenuSelect, "Select Another Plug-in...");
  return m;
}

bool HasExtension(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return std::strchr(slash ? slash + 1 : path, '.') != nullptr;
}

void RackFileDialog(RackView* v, bool save) {
  char* last = save ? v->lastSaved : v->lastLoaded;
  if (!*last) WinUtil_GetModuleDir(last);
  // The folder goes to the dialog; the process's current directory is never changed.
  auto folder = std::make_shared<std::string>(last);
  {
    // WinUtil_PathToFolder edits a char buffer in place, so the path goes through a writable copy.
    std::vector<char> f(folder->begin(), folder->end());
    f.push_back(0);
    WinUtil_PathToFolder(f.data());
    *folder = f.data();
  }
  static char initialName[] = "*.rck";
  OPENFILENAMEA d{};
  d.lStructSize = 76;
  d.hwndOwner = v->parent;
  d.lpstrFilter = kRackFilter;
  d.nFilterIndex = 1;
  d.lpstrFile = initialName;
  d.nMaxFile = 2000;
  d.lpstrInitialDir = folder->c_str();
  d.lpstrTitle = save ? "Save Rack" : "Load Rack";
  d.Flags = OFN_HIDEREADONLY | (save ? DWORD{0} : DWORD{OFN_FILEMUSTEXIST});
  v->busy = 1;
  // Holding folder here keeps the string behind lpstrInitialDir alive until the dialog answers.
  auto done = [v, save, folder](BOOL ok, const std::string& path, DWORD) {
    v->busy = 0;
    if (!ok || path.empty()) return;
    char* last = save ? v->lastSaved : v->lastLoaded;
    std::string chosen = path;
    if (save && !HasExtension(chosen.c_str())) chosen += ".rck";
    if (chosen.size() >= sizeof v->lastSaved) return;
    // Remembered before the file is touched, so the next dialog starts from this path even after a
    // failure.
    std::memcpy(last, chosen.c_str(), chosen.size() + 1);
    if (save ? RackFile_Save(v, last) : RackFile_Load(v, last)) return;
    MessageBoxA(v->parent, save ? "Failed to save Rack...\n" : "Failed to Load Rack...\n",
                save ? "Save Rack" : "Load Rack", MB_OK | kMbTaskModal | kMbIconWarning, nullptr);
  };
  if (!(save ? GetSaveFileNameA(&d, done) : GetOpenFileNameA(&d, done))) v->busy = 0;
}

}  // namespace

// Creates the bitmap on the first request and caches it; a failed creation is not stored, so the
// next call tries again.
HBITMAP RackPicture(int id) {
  auto it = gPictures.find(id);
  if (it != gPictures.end()) return it->second;
  const RackBitmap* b = RackBitmaps_Get(id);
  if (!b) return nullptr;
  HBITMAP bitmap = CreateBitmap(b->width, b->height, 1, 32, b->pixels);
  if (bitmap) gPictures[id] = bitmap;
  return bitmap;
}

// The buttons made in RackView_Open were given these handles, so their windows must be gone first.
void RackPictures_Free() {
  for (auto& [id, bitmap] : gPictures) DeleteObject(bitmap);
  gPictures.clear();
}

void RackView_Init(RackView* view, RackEngine* engine) {
  std::memset(static_cast<void*>(view), 0, sizeof *view);
  view->engine = engine;
  view->menuSlot = -1;
}

int RackView_Open(RackView* v, HWND editorWindow) {
  v->parent = editorWindow;
  v->busy = 0;
  v->chooserOpen = 0;
  v->menuSlot = -1;
  // The engine's reports reach the view through its effect's queue, read at the editor's idle.
  RackEngine_SetWindowParent(v->engine, editorWindow);
  v->panel = Welkor_CreateFree(editorWindow, 1, 8, 9, 180, 96, PanelProc, reinterpret_cast<std::uintptr_t>(v));
  const auto user = reinterpret_cast<std::uintptr_t>(v);
  v->mute = Welkor_CreateI2p(editorWindow, 1, 203, 8, kI2pToggle, RackPicture(522), RackPicture(523), nullptr,
                             RackView_OnMute, user);
  // Save is control 1 and load is control 2; RackView_OnRackButton tells them apart by that
  // number. Mute can be 1 as well because it has its own callback.
  v->saveRack = Welkor_CreateI2p(editorWindow, 1, 208, 49, kI2pPush, RackPicture(522), RackPicture(523), nullptr,
                                 RackView_OnRackButton, user);
  v->loadRack = Welkor_CreateI2p(editorWindow, 2, 239, 49, kI2pPush, RackPicture(522), RackPicture(523), nullptr,
                                 RackView_OnRackButton, user);
  v->menu = BuildSlotMenu();
  return v->panel ? 1 : 0;
}

void RackView_Close(RackView* v) {
  FilterWindow_CloseAll(v->engine);
  RackEngine_SetWindowParent(v->engine, nullptr);
  if (v->menu) DestroyMenu(v->menu);
  // The handles are cleared as well, because repainting and refreshing test them for null before
  // use.
  for (HWND* w : {&v->panel, &v->mute, &v->saveRack, &v->loadRack}) {
    if (*w) DestroyWindow(*w);
    *w = nullptr;
  }
  v->menu = nullptr;
}

void RackView_Refresh(RackView* v) {
  Repaint(v, true);
  if (v->mute)
    Welkor_SendCommand(v->mute, kWelkorSetValue,
                       static_cast<LPARAM>(Welkor_FloatToBits(RackEngine_IsMuted(v->engine) ? 1.0f : 0.0f)));
}

void RackView_PrepareMenu(RackView* v, int slot) {
  HMENU m = v->menu;
  if (!RackEngine_HasFilter(v->engine, slot)) {
    SetItem(m, kMenuSelect, "Insert Plug-in...", true);
    for (unsigned id : {kMenuRemove, kMenuUp, kMenuDown, kMenuWindow, kMenuSwitch, kMenuCopySlot})
      SetItem(m, id, nullptr, false);
  } else {
    SetItem(m, kMenuRemove, nullptr, true);
    SetItem(m, kMenuSelect, "Select Another Plug-in...", true);
    // Up is greyed in row 0 and Down in row 3, which keeps the menu from asking for a move to slot
    // -1 or 4.
    SetItem(m, kMenuUp, nullptr, slot != 0);
    SetItem(m, kMenuDown, nullptr, slot != 3);
    SetItem(m, kMenuWindow,
            RackEngine_IsWindowOpen(v->engine, slot) ? "Close User Interface." : "Open User Interface.", true);
    SetItem(m, kMenuSwitch, RackEngine_IsSwitchedOff(v->engine, slot) ? "SWITCH ON." : "SWITCH OFF.", true);
    SetItem(m, kMenuCopySlot, nullptr, true);
  }
  SetItem(m, kMenuPaste, nullptr, PasteOffered());
  SetItem(m, kMenuCopyRack, nullptr, true);
}

int RackView_OnEngineEvent(RackView* v, const RackCallbackRecord* r) {
  if (!v || !r) return 1;
  // The length before this event: 0 means that nothing has been reported since the last begin, so
  // the heading goes in first.
  const std::size_t used = std::strlen(v->message);
  auto append = [&](const char* text) {
    // Writes at the current end of the message and cuts off what does not fit the buffer.
    std::snprintf(v->message + std::strlen(v->message), sizeof v->message - std::strlen(v->message), "%s", text);
  };
  switch (r->code) {
    case kRackBypassOff:
    case kRackBypassOn:
      // The event code itself serves as lampOverride, for which DrawSlot knows the values 1 and 2.
      RedrawRow(v, r->argument, static_cast<int>(r->code));
      break;
    case kRackLoadBegins:
    case kRackFormatBegins:
      v->message[0] = 0;
      break;
    case kRackLoadMissing: {
      if (used == 0)
        append("Rack context not conform, some Plug-ins are not present on your system\n"
               "The following empty place(s) should contain an effect :\n\n");
      char line[64];
      std::snprintf(line, sizeof line, "- Rack unit number %i \n", r->argument);
      append(line);
      break;
    }
    case kRackLoadEnds:
      // One box serves the whole load: two missing filters give the heading and two lines. A load
      // without gaps shows none.
      if (used) MessageBoxA(v->parent, v->message, "Preset Integrity Warning.", MB_OK, nullptr);
      break;
    case kRackFormatDrops: {
      if (used == 0)
        append("When Sound Format is changing, Plug-ins which do not accept new format are removed...\n"
               "Here is the list :\n\n");
      // Here the argument is a catalogue index, unlike the slot number that comes with
      // kRackLoadMissing.
      const char* name = FilterCatalog_Name(r->argument);
      std::string line = std::string("- ") + (name ? name : "") + " has been removed.\n";
      append(line.c_str());
      break;
    }
    case kRackFormatEnds:
      if (used) {
        MessageBoxA(v->parent, v->message, "Error During Format Change !", MB_OK, nullptr);
        Repaint(v, true);
      }
      break;
    default:
      break;
  }
  return 1;
}

void RackView_OnMute(std::uintptr_t user, std::uint32_t code, std::uint32_t) {
  auto* v = reinterpret_cast<RackView*>(user);
  if (v && (code & 0xFFFF) == 1) RackEngine_ToggleMute(v->engine);
}

void RackView_OnRackButton(std::uintptr_t user, std::uint32_t code, std::uint32_t) {
  auto* v = reinterpret_cast<RackView*>(user);
  if (!v || v->busy) return;
  const std::uint32_t control = code & 0xFFFF;
  if (control == 1 || control == 2) RackFileDialog(v, control == 1);
}

void RackError_Show(HWND owner, int code) { MessageBoxA(owner, RackError_Text(code), "Error", MB_OK, nullptr); }

// Writes the 16 magic bytes and then the rack state. The data goes to a temporary file beside the
// target and is renamed over it once synced and closed, so a failure midway leaves the earlier
// file whole.
int RackFile_Save(RackView* v, const char* path) {
  if (!v || !path || !*path) return 0;
  const int n = RackEngine_StateSize(v->engine);
  if (n <= 0) return 0;
  std::vector<std::uint8_t> data(16 + static_cast<std::size_t>(n));
  std::memcpy(data.data(), kRackMagic, 16);
  RackEngine_SaveState(v->engine, data.data() + 16);
  std::string temp = std::string(path) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return 0;
  const bool written = RackWriteAt(fd, data.data(), data.size(), 0) && fsync(fd) == 0;
  // mkstemp creates the file with access for its owner alone.
  fchmod(fd, 0644);
  // close stands first in the condition so that it runs after a failed write too.
  if (close(fd) == 0 && written && std::rename(temp.c_str(), path) == 0) return 1;
  unlink(temp.c_str());
  return 0;
}

int RackFile_Load(RackView* v, const char* path) {
  if (!v || !path) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  // The size is checked before the buffer is allocated and before byte 15 is written, which needs
  // at least 16 bytes.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 16 && st.st_size <= kLargestRackFile;
  std::vector<std::uint8_t> data;
  if (ok) {
    data.resize(static_cast<std::size_t>(st.st_size));
    ok = RackReadAt(fd, data.data(), data.size(), 0);
    data[15] = 0;
    ok = ok && std::memcmp(data.data(), kRackMagic, 15) == 0;
  }
  close(fd);
  if (!ok) return 0;
  // A result of 1 means that the file was read and recognised; filters missing from the catalogue
  // are reported through events instead. A file of just 16 bytes has no records and fills no slot.
  RackEngine_LoadState(v->engine, data.data() + 16, static_cast<int>(data.size() - 16));
  Repaint(v, true);
  return 1;
}
