#include "plugins/rack/filter_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow/property_page.h"
#include "plugins/controls/welkor.h"
#include "plugins/rack/filter_window.h"
#include "plugins/rack/preset_file.h"
#include "plugins/rack/rack_module.h"
#include "plugins/rack/rack_view.h"

using namespace winui;
using dshow::ComPtr;
using dshow::FAILED;
using dshow::SUCCEEDED;

namespace {

constexpr DWORD kSizingFrame = 0x00040000, kMinimizeBox = 0x00020000;
constexpr UINT kMaxPageItems = 16;

// What the editor keeps of a slot's window; it outlives the window so that a reopened window comes back
// where it was, and goes with the filter.
struct WindowState {
  RackSlot* slot = nullptr;
  HWND window = nullptr;
  int left = 0, top = 0;
  int fullWidth = 0, fullHeight = 0;
  int optionX = 0;
  int pageCount = 0;
  int currentPage = 0;
  HMENU option = nullptr, windows = nullptr;
  dshow::IPropertyPage* page = nullptr;
  DLGTEMPLATE* templ = nullptr;
};

std::thread::id gUiThread;

WindowState* StateOf(RackSlot* s) { return s ? static_cast<WindowState*>(s->windowState) : nullptr; }
WindowState* StateOf(HWND w) { return reinterpret_cast<WindowState*>(GetWindowLongPtrA(w, DWLP_USER)); }
bool OnUiThread() { return std::this_thread::get_id() == gUiThread; }

HFONT RackFont() {
  return RackModule_Get().font ? static_cast<HFONT>(RackModule_Get().font) : Welkor_GetFont(5);
}

std::vector<dshow::GUID> PageList(RackSlot* s) {
  std::vector<dshow::GUID> pages;
  dshow::ULONG count = 0;
  if (!s->propertyPages || FAILED(s->propertyPages->GetPages(&count, nullptr, 0)) || count == 0) return pages;
  pages.resize(std::min<dshow::ULONG>(count, 64));
  if (FAILED(s->propertyPages->GetPages(&count, pages.data(), static_cast<dshow::ULONG>(pages.size())))) pages.clear();
  return pages;
}

void FreePageInfo(dshow::PROPPAGEINFO& info) {
  dshow::CoTaskMemFree(info.pszTitle);
  dshow::CoTaskMemFree(info.pszDocString);
  dshow::CoTaskMemFree(info.pszHelpFile);
}

// Creates page k, gives it the filter and activates it; its size in cx, cy.
dshow::IPropertyPage* MakePage(WindowState* st, const dshow::GUID& clsid, HWND w, int* cx, int* cy, bool place) {
  dshow::IPropertyPage* page = nullptr;
  if (FAILED(dshow::CoCreateInstance(clsid, nullptr, 1, dshow::IID_IPropertyPage, reinterpret_cast<void**>(&page))) ||
      !page)
    return nullptr;
  dshow::IUnknown* object = st->slot->filter;
  dshow::PROPPAGEINFO info{};
  if (FAILED(page->SetObjects(1, &object)) || FAILED(page->GetPageInfo(&info))) {
    page->Release();
    return nullptr;
  }
  *cx = info.size.cx;
  *cy = info.size.cy;
  FreePageInfo(info);
  int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  const FilterWindowGeometry g = FilterWindow_Geometry(*cx, *cy, frame, caption);
  if (place) {
    st->optionX = g.optionX;
    st->fullWidth = g.fullWidth;
    st->fullHeight = g.fullHeight;
  }
  page->Activate(w, &g.pageArea, FALSE);
  return page;
}

void DropPage(WindowState* st) {
  if (!st->page) return;
  st->page->Deactivate();
  st->page->SetObjects(0, nullptr);
  st->page->Release();
  st->page = nullptr;
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) {
    const char32_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

dshow::IFilterPresetList* PresetsOf(RackSlot* s) {
  dshow::IFilterPresetList* list = nullptr;
  if (s->filter && SUCCEEDED(s->filter->QueryInterface(dshow::IID_IFilterPresetList, reinterpret_cast<void**>(&list))))
    return list;
  return nullptr;
}

void BuildMenus(WindowState* st) {
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 10, "Info...");
  AppendMenuA(m, MF_STRING, 11, "Preset...");
  if (st->pageCount > 1) {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    for (int k = 0; k < st->pageCount && k < static_cast<int>(kMaxPageItems); ++k) {
      char text[32];
      std::snprintf(text, sizeof text, "Property page %i", k + 1);
      AppendMenuA(m, MF_STRING, static_cast<UINT_PTR>(80 + k), text);
    }
    CheckMenuItem(m, 80, MF_BYCOMMAND | MF_CHECKED);
    EnableMenuItem(m, 80, MF_BYCOMMAND | MF_GRAYED);
  }
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  HMENU w = CreatePopupMenu();
  AppendMenuA(w, MF_STRING, 50, "Close All");
  AppendMenuA(w, MF_STRING, 51, "Minimize All");
  AppendMenuA(w, MF_STRING, 52, "Restore All");
  AppendMenuA(w, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(w, MF_STRING, 60, "Cascade");
  AppendMenuA(w, MF_STRING, 61, "Cascade (Vertical)");
  AppendMenuA(w, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(w, MF_STRING, 70, "Tile");
  AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(w), "Windows");
  if (dshow::IFilterPresetList* list = PresetsOf(st->slot)) {
    dshow::ULONG count = 0;
    if (SUCCEEDED(list->GetPresetCount(&count)) && count > 0) {
      AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
      RECT work{};
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      const int menuHeight = std::max(1, GetSystemMetrics(SM_CYMENU));
      const int rows = std::max(1, (work.bottom - work.top) / menuHeight);
      for (dshow::ULONG i = 0; i < count && i < 1000; ++i) {
        char16_t name[250] = {};
        list->GetPresetName(i, name, 250);
        name[249] = 0;
        std::string text = Narrow(name);
        if (text.empty()) text = "Untitled";
        const UINT breaks = (i + 3) % static_cast<dshow::ULONG>(rows) == 0 ? UINT{MF_MENUBARBREAK} : UINT{0};
        AppendMenuA(m, MF_STRING | breaks, 100 + i, text.c_str());
      }
    }
    list->Release();
  }
  st->option = m;
  st->windows = w;
}

void ShowPage(WindowState* st, HWND w, int k) {
  DropPage(st);
  const std::vector<dshow::GUID> pages = PageList(st->slot);
  for (int i = 0; i < static_cast<int>(kMaxPageItems) && i < static_cast<int>(pages.size()); ++i) {
    EnableMenuItem(st->option, static_cast<UINT>(80 + i), MF_BYCOMMAND | MF_ENABLED);
    CheckMenuItem(st->option, static_cast<UINT>(80 + i), MF_BYCOMMAND | MF_UNCHECKED);
  }
  if (k >= static_cast<int>(pages.size())) return;
  CheckMenuItem(st->option, static_cast<UINT>(80 + k), MF_BYCOMMAND | MF_CHECKED);
  EnableMenuItem(st->option, static_cast<UINT>(80 + k), MF_BYCOMMAND | MF_GRAYED);
  int cx = 0, cy = 0;
  st->page = MakePage(st, pages[static_cast<std::size_t>(k)], w, &cx, &cy, false);
  st->currentPage = k;
}

void SelectFilterPreset(WindowState* st, dshow::ULONG i) {
  RackSlot* s = st->slot;
  dshow::IFilterPresetList* list = PresetsOf(s);
  if (!list) return;
  if (s->persistence && s->stream && SUCCEEDED(list->SelectPreset(i))) {
    // The filter's own page shows the preset once the state went through its stream.
    s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
    s->persistence->Save(s->stream, 1);
    s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
    s->persistence->Load(s->stream);
  }
  list->Release();
}

void Paint(HWND w, WindowState* st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, RackFont());
  const bool on = st->slot && !st->slot->switchedOff;
  HBRUSH fill = static_cast<HBRUSH>(GetStockObject(on ? BLACK_BRUSH : WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(on ? WHITE_PEN : BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  Rectangle(dc, 2, 2, 51, 19);
  SetTextColor(dc, on ? RGB(255, 255, 255) : RGB(200, 0, 0));
  TextOutA(dc, 5, 4, "BYPASS", 6);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, st->optionX, 2, st->optionX + 51, 19);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutA(dc, st->optionX + 6, 4, "OPTION", 6);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  EndPaint(w, &ps);
}

LRESULT WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowState* st = StateOf(w);
  switch (message) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<WindowState*>(lParam);
      SetWindowLongPtrA(w, DWLP_USER, lParam);
      st->window = w;
      st->slot->window = w;
      const std::vector<dshow::GUID> pages = PageList(st->slot);
      int cx = 0, cy = 0;
      if (pages.empty() || !(st->page = MakePage(st, pages[0], w, &cx, &cy, true))) {
        DestroyWindow(w);
        return FALSE;
      }
      st->pageCount = static_cast<int>(pages.size());
      st->currentPage = 0;
      FilterWindow_SetTitle(st->slot);
      BuildMenus(st);
      RackEngine_Notify(st->slot->engine, kRackWindowOpened, st->slot->position);
      SetWindowPos(w, nullptr, st->left, st->top, st->fullWidth, st->fullHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
      return FALSE;
    }
    case WM_PAINT:
      if (!st || !st->slot) break;
      Paint(w, st);
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
    case WM_LBUTTONDOWN: {
      if (!st || !st->slot) break;
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (x > 2 && x < 51 && y > 2 && y < 19) {
        FilterWindow_ToggleBypass(st->slot);
        InvalidateRect(w, nullptr, FALSE);
      } else if (x > st->optionX && x < st->optionX + 50 && y > 2 && y < 19) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        TrackPopupMenu(st->option, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, w, nullptr);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      if (!st || !st->slot) break;
      const UINT id = LOWORD(wParam);
      RackEngine* e = st->slot->engine;
      if (id == 10) {
        const std::string text = FilterWindow_InfoText(e, st->slot->position);
        MessageBoxA(w, text.c_str(), "Filter Info", MB_OK | kMbIconInformation, nullptr);
      } else if (id == 11) {
        RECT c{};
        GetClientRect(w, &c);
        POINT p{c.right - 100, 30};
        ClientToScreen(w, &p);
        PresetDialog_Run(w, p.x, p.y, st->slot);
      } else if (id == 50) {
        FilterWindow_CloseAll(e);
      } else if (id == 51) {
        FilterWindow_MinimizeAll(e);
      } else if (id == 52) {
        FilterWindow_RestoreAll(e);
      } else if (id == 60 || id == 61) {
        FilterWindow_Cascade(e, id == 60);
      } else if (id == 70) {
        FilterWindow_Tile(e);
      } else if (id >= 80 && id < 80 + kMaxPageItems) {
        ShowPage(st, w, static_cast<int>(id - 80));
      } else if (id >= 100) {
        SelectFilterPreset(st, id - 100);
      }
      return TRUE;
    }
    case WM_CLOSE: {
      if (!st) {
        DestroyWindow(w);
        return TRUE;
      }
      RECT r{};
      GetWindowRect(w, &r);
      if (IsWindowVisible(w)) {
        st->left = r.left;
        st->top = r.top;
      }
      if (st->slot) RackEngine_Notify(st->slot->engine, kRackWindowClosing, st->slot->position);
      DestroyWindow(w);
      return TRUE;
    }
    case WM_DESTROY: {
      if (!st) break;
      if (st->option) DestroyMenu(st->option);
      st->option = st->windows = nullptr;
      DropPage(st);
      st->window = nullptr;
      if (st->slot) st->slot->window = nullptr;
      std::free(st->templ);
      st->templ = nullptr;
      SetWindowLongPtrA(w, DWLP_USER, 0);
      // A window whose slot let go of it frees what it kept.
      if (!st->slot) delete st;
      break;
    }
    default:
      break;
  }
  return FALSE;
}

int OpenWindow(RackSlot* s, int x, int y, HWND owner) {
  WindowState* st = StateOf(s);
  if (!st) {
    st = new WindowState{};
    st->slot = s;
    s->windowState = st;
  }
  if (st->window) {
    SetWindowPos(st->window, nullptr, x || y ? x : st->left, x || y ? y : st->top, st->fullWidth, st->fullHeight,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    return 1;
  }
  if (!owner && s->engine) owner = static_cast<HWND>(s->engine->ownerWindow);
  st->templ = static_cast<DLGTEMPLATE*>(std::calloc(1, 1024));
  if (!st->templ) return 0;
  st->templ->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | kSizingFrame | kMinimizeBox |
                     DS_MODALFRAME;
  if (st->left == 0 && st->top == 0) {
    st->left = x;
    st->top = y;
  }
  CreateDialogIndirectParamA(owner ? WinUtil_GetWindowInstance(owner) : nullptr, st->templ, owner, WindowProc,
                             reinterpret_cast<LPARAM>(st));
  return 1;
}

// ---- the engine's hooks

void HookShow(RackSlot* s, int x, int y, void* owner) {
  if (!OnUiThread() || !s->filter || !s->propertyPages) return;
  OpenWindow(s, x, y, static_cast<HWND>(owner));
}

// The slot is being emptied: its window goes and so does what was kept of it.
void HookForget(RackSlot* s) {
  WindowState* st = StateOf(s);
  if (!st) return;
  s->window = nullptr;
  s->windowState = nullptr;
  st->slot = nullptr;
  if (!st->window) {
    delete st;
  } else if (OnUiThread()) {
    DestroyWindow(st->window);
  } else {
    PostMessageA(st->window, WM_CLOSE, 0, 0);
  }
}

void HookCloseAll(RackEngine* e) {
  for (int i = 0; i < e->slotCount; ++i) FilterWindow_CloseWindow(e, i);
}

void HookRedraw(RackSlot* s) {
  if (WindowState* st = StateOf(s); st && st->window && OnUiThread()) InvalidateRect(st->window, nullptr, FALSE);
}

void HookEnable(RackSlot* s, int enabled) {
  WindowState* st = StateOf(s);
  if (!st) return;
  st->slot = s;  // the record may have moved to another slot
  if (st->window && OnUiThread()) EnableWindow(st->window, enabled ? TRUE : FALSE);
}

void HookSetTitle(RackSlot* s) {
  WindowState* st = StateOf(s);
  if (!st || !st->window || !OnUiThread()) return;
  const char* name = FilterCatalog_Name(s->catalogIndex);
  char title[300];
  std::snprintf(title, sizeof title, "%s (%i)", name ? name : "", s->position + 1);
  SetWindowTextA(st->window, title);
}

RackSlot* SlotOf(RackEngine* e, int slot) {
  if (!RackModule_IsStarted()) return nullptr;
  RackSlot* s = RackEngine_Slot(e, slot);
  return s && s->filter ? s : nullptr;
}

void ScreenArea(int* width, int* height) {
  if (*width > 0 && *height > 0) return;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  *width = work.right - work.left;
  *height = work.bottom - work.top - GetSystemMetrics(SM_CYCAPTION);
}

}  // namespace

void FilterWindows_Install() {
  gUiThread = std::this_thread::get_id();
  dshow::RegisterControlPages();
  static const FilterWindowHooks hooks{HookShow, HookForget, HookCloseAll, HookRedraw, HookEnable, HookSetTitle};
  FilterWindow_SetHooks(&hooks);
}

FilterWindowGeometry FilterWindow_Geometry(int cx, int cy, int frame, int caption) {
  FilterWindowGeometry g{};
  const int w = std::max(cx, 103);
  g.pageArea = RECT{1, 20, cx + 1, cy + 20};
  if (cx < 103) {
    const int shift = (103 - cx) / 2;
    g.pageArea.left += shift;
    g.pageArea.right += shift;
  }
  g.optionX = w - 50;
  g.fullWidth = w + 2 * frame + 4;
  g.fullHeight = cy + 2 * frame + caption + 24;
  return g;
}

int FilterWindow_ShowAt(RackEngine* e, int slot, int x, int y, HWND owner) {
  RackSlot* s = SlotOf(e, slot);
  if (!s || !s->propertyPages) return -1;
  OpenWindow(s, x, y, owner);
  return 0;
}

int FilterWindow_CloseWindow(RackEngine* e, int slot) {
  RackSlot* s = SlotOf(e, slot);
  WindowState* st = StateOf(s);
  if (!st || !st->window) return -1;
  SendMessageA(st->window, WM_CLOSE, 0, 0);
  return 0;
}

void FilterWindow_MinimizeAll(RackEngine* e) {
  for (int i = 0; i < e->slotCount; ++i)
    if (WindowState* st = StateOf(SlotOf(e, i)); st && st->window) ShowWindow(st->window, SW_HIDE);
}

void FilterWindow_RestoreAll(RackEngine* e) {
  for (int i = 0; i < e->slotCount; ++i)
    if (WindowState* st = StateOf(SlotOf(e, i)); st && st->window) ShowWindow(st->window, SW_SHOW);
}

void FilterWindow_Cascade(RackEngine* e, int diagonal, int width, int height) {
  ScreenArea(&width, &height);
  const int step = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  int x = 5, y = 5;
  for (int i = 0; i < e->slotCount; ++i) {
    WindowState* st = StateOf(SlotOf(e, i));
    if (!st || !st->window) continue;
    SetWindowPos(st->window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    if (diagonal) x += step;
    y += step;
    if (x > width - 200) x = 5;
    if (y > height - 100) {
      y = 5;
      if (!diagonal) x += 200;
    }
  }
}

void FilterWindow_Tile(RackEngine* e, int width, int height) {
  ScreenArea(&width, &height);
  std::vector<WindowState*> open;
  for (int i = 0; i < e->slotCount; ++i)
    if (WindowState* st = StateOf(SlotOf(e, i)); st && st->window) open.push_back(st);
  int bw = width, bh = height;
  if (!open.empty()) {
    bw = bh = 1 << 30;
    for (WindowState* st : open) {
      bw = std::min(bw, st->fullWidth);
      bh = std::min(bh, st->fullHeight);
    }
  }
  while (static_cast<long long>(open.size()) * bw * bh > static_cast<long long>(width) * height) {
    bw = static_cast<int>(bw * 0.9);
    bh = static_cast<int>(bh * 0.9);
  }
  bw = std::max(bw, 200);
  bh = std::max(bh, 50);
  int x = 1, y = 1;
  for (WindowState* st : open) {
    SetWindowPos(st->window, nullptr, x, y, std::min(bw, st->fullWidth), std::min(bh, st->fullHeight),
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    x += bw;
    if (x + bw > width) {
      x = 1;
      y += bh;
      if (y + bh > height) y = 1;
    }
  }
}

void FilterWindow_ToggleBypass(RackSlot* s) {
  if (!s || !s->engine) return;
  if (s->engine->callback &&
      RackEngine_Notify(s->engine, s->switchedOff ? kRackBypassOn : kRackBypassOff, s->position) == 0)
    return;
  RackEngine_FlipSwitch(s->engine, s->position);
}

std::string FilterWindow_InfoText(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  if (!s) return {};
  const FilterCatalogEntry* entry = FilterCatalog_Entry(s->catalogIndex);
  const dshow::CLSID id = entry ? entry->clsid : dshow::CLSID{};
  char text[1024];
  std::snprintf(text, sizeof text,
                "Filter Name : %s\n"
                "Filter UUID : {0x%08X-0x%04X-0x%04X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X}\n"
                "Internal HANDLE : %i\n\n"
                "Owner Rack : %s\n"
                "Rack Position : %i\n"
                "Filter State : %s\n\n"
                "Frequency Rate : %iHz\n"
                "Nb Channels : %i\n"
                "Data Type : %s\n",
                entry ? entry->name : "", id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7], s->catalogIndex, e->name, s->position,
                s->switchedOff ? "OFF" : "ON", static_cast<int>(e->waveFormat.nSamplesPerSec),
                static_cast<int>(e->waveFormat.nChannels),
                e->waveFormat.wFormatTag == dshow::WAVE_FORMAT_PCM ? "16bits Integer" : "32bits Float");
  return text;
}

HWND FilterWindow_Of(RackSlot* s) {
  WindowState* st = StateOf(s);
  return st ? st->window : nullptr;
}

HMENU FilterWindow_OptionMenu(RackSlot* s) {
  WindowState* st = StateOf(s);
  return st ? st->option : nullptr;
}

void FilterWindow_Place(RackSlot* s, int* left, int* top, int* fullWidth, int* fullHeight) {
  WindowState* st = StateOf(s);
  *left = st ? st->left : 0;
  *top = st ? st->top : 0;
  *fullWidth = st ? st->fullWidth : 0;
  *fullHeight = st ? st->fullHeight : 0;
}
