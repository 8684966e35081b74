// The drawn popup menu. Its window is a modal dialog from a control-less template: while it is open its owner
// is disabled, and the choice reaches the opener through the dialog's completion once it has closed.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/controls/welkor_menu.h"

using namespace winui;

namespace {

// The open menu's parameter record, in the dialog's user slot.
struct OpenMenu {
  HWND owner = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  std::uint32_t options = 0;
  WelkorMenu* menu = nullptr;
  HGLOBAL templateBlock = nullptr;
  int result = 0;
  HRGN region = nullptr;
};

WelkorMenu* shared = nullptr;
HWND openWindow = nullptr;

bool valid(const WelkorMenu* m) {
  return m && m->magic == kWelkorMenuMagic;
}

WelkorMenuItem* item(WelkorMenu* m, std::uint32_t i) {
  return static_cast<WelkorMenuItem*>(DynArray_At(&m->items, i));
}

void selectPen(HDC dc, unsigned i) {
  SelectObject(dc, Welkor_GetPen(i));
}

void paintItem(HDC dc, const WelkorMenuItem& it) {
  const int x = it.x, y = it.y, w = it.width, h = it.height;
  if (it.itemFlags & kWelkorMenuTitle) {
    selectPen(dc, 0);
    SelectObject(dc, Welkor_GetBrush(0));
    Rectangle(dc, x, y, x + w, y + h);
    SetTextColor(dc, Welkor_GetColor(15));
    SelectObject(dc, it.font);
    RECT r{x + 3, y, x + w, y + h};
    DrawTextA(dc, it.text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  const bool checked = (it.state & kWelkorMenuChecked) != 0, exit = (it.itemFlags & kWelkorMenuExit) != 0;
  selectPen(dc, 0);
  SelectObject(dc, Welkor_GetBrush(exit ? 8 : checked ? 5 : 14));
  Rectangle(dc, x, y, x + w, y + h);
  selectPen(dc, 15);
  MoveToEx(dc, x + 1, y + h - 2, nullptr);
  LineTo(dc, x + 1, y + 1);
  LineTo(dc, x + w - 1, y + 1);
  selectPen(dc, 11);
  MoveToEx(dc, x + 1, y + h - 2, nullptr);
  LineTo(dc, x + w - 2, y + h - 2);
  LineTo(dc, x + w - 2, y);
  SetTextColor(dc, Welkor_GetColor(checked ? 15 : 0));
  SelectObject(dc, it.font);
  if (exit) {
    RECT r{x + 3, y + 3, x + w - 4, y + h - 5};
    DrawTextA(dc, it.text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  } else if (WinUtil_HasControlChars(it.text)) {
    RECT r{x + 50, y + 3, x + w - 4, y + h - 5};
    DrawTextA(dc, it.text, -1, &r, DT_RIGHT | DT_TOP | DT_NOPREFIX);
  } else {
    RECT r{x + 50, y + 3, x + w - 4, y + h - 5};
    DrawTextA(dc, it.text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (it.icon) Welkor_BlitBitmap(dc, static_cast<HBITMAP>(it.icon), x + 7, y + 7, 32, 32);
}

void paint(HWND w, OpenMenu* m) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const int saved = SaveDC(dc);
  selectPen(dc, 0);
  SelectObject(dc, Welkor_GetBrush(0));
  // The shadows: each box shifted by 11 pixels (the region keeps the rest of the window away).
  for (std::uint32_t i = 1; i <= DynArray_Count(&m->menu->items); ++i) {
    const WelkorMenuItem* it = item(m->menu, i);
    Rectangle(dc, it->x + 11, it->y + 11, it->x + it->width + 10, it->y + it->height + 10);
  }
  SetBkMode(dc, TRANSPARENT);
  for (std::uint32_t i = 1; i <= DynArray_Count(&m->menu->items); ++i) paintItem(dc, *item(m->menu, i));
  RestoreDC(dc, saved);
  EndPaint(w, &ps);
}

OpenMenu* recordOf(HWND w) {
  return reinterpret_cast<OpenMenu*>(GetWindowLongPtrA(w, DWLP_USER));
}

void finish(HWND w, OpenMenu* m, int result) {
  if (openWindow != w) return;
  m->result = result;
  EndDialog(w, result);
}

void closingAnimation(HWND w, const WelkorMenuItem& it) {
  HDC dc = GetDC(w);
  if (!dc) return;
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(0));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (RECT r{it.x, it.y, it.x + it.width, it.y + it.height}; r.right - r.left > 0 && r.bottom - r.top > 0;
       InflateRect(&r, -2, -2)) {
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    Sleep(1);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  ReleaseDC(w, dc);
}

// The region of the boxes and their shadows, in window coordinates.
HRGN menuRegion(WelkorMenu* m) {
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  for (std::uint32_t i = 1; i <= DynArray_Count(&m->items); ++i) {
    const WelkorMenuItem* it = item(m, i);
    for (const RECT& r : {RECT{it->x, it->y, it->x + it->width, it->y + it->height},
                          RECT{it->x + 11, it->y + 11, it->x + it->width + 10, it->y + it->height + 10}}) {
      HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
      CombineRgn(shape, shape, piece, RGN_OR);
      DeleteObject(piece);
    }
  }
  return shape;
}

LRESULT handled(HWND w, LRESULT result) {
  SetWindowLongPtrA(w, DWLP_MSGRESULT, result);
  return TRUE;
}

LRESULT menuProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* m = reinterpret_cast<OpenMenu*>(lParam);
    SetWindowLongPtrA(w, DWLP_USER, lParam);
    openWindow = w;
    Welkor_PopupSlot(kPopupMenu) = w;
    ShowWindow(w, SW_HIDE);
    SetWindowPos(w, nullptr, m->x, m->y, m->width, m->height, SWP_NOZORDER | SWP_NOACTIVATE);
    Welkor_FitWindowOnScreen(w);
    m->region = menuRegion(m->menu);
    SetWindowRgn(w, m->region, TRUE);  // the window owns the region from here
    SetFocus(w);
    m->result = 0;
    return FALSE;  // the focus is set
  }
  OpenMenu* m = recordOf(w);
  if (!m) return FALSE;
  switch (message) {
    case WM_PAINT:
      paint(w, m);
      return TRUE;
    case WM_ERASEBKGND:
      return handled(w, 1);
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      for (std::uint32_t i = 1; i <= DynArray_Count(&m->menu->items); ++i) {
        const WelkorMenuItem* it = item(m->menu, i);
        if (x > it->x && x < it->x + it->width - 1 && y > it->y && y < it->y + it->height - 1) {
          closingAnimation(w, *it);
          finish(w, m, (it->itemFlags & kWelkorMenuExit) ? 0 : it->id);
          return TRUE;
        }
      }
      return TRUE;
    }
    case WM_KILLFOCUS:
      if (reinterpret_cast<HWND>(wParam) != w) finish(w, m, 0);
      return TRUE;
    case WM_CLOSE:
    case WM_CANCELMODE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSCOMMAND:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      finish(w, m, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) finish(w, m, 0);
      return TRUE;
    case WM_DESTROY:
      SetWindowRgn(w, nullptr, FALSE);
      GlobalFree(m->templateBlock);
      SetWindowLongPtrA(w, DWLP_USER, 0);
      delete m;
      if (openWindow == w) openWindow = nullptr;
      if (Welkor_PopupSlot(kPopupMenu) == w) Welkor_PopupSlot(kPopupMenu) = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

WelkorMenu* WelkorMenu_Create() {
  auto* m = static_cast<WelkorMenu*>(std::malloc(sizeof(WelkorMenu)));
  if (!m) return nullptr;
  m->magic = kWelkorMenuMagic;
  if (!DynArray_Init(&m->items, sizeof(WelkorMenuItem))) {
    std::free(m);
    return nullptr;
  }
  return m;
}

void WelkorMenu_Destroy(WelkorMenu* m) {
  if (!valid(m)) return;
  DynArray_Free(&m->items);
  m->magic = 0;
  std::free(m);
}

int WelkorMenu_Clear(WelkorMenu* m) {
  return valid(m) ? DynArray_Reset(&m->items) : 0;
}

int WelkorMenu_AddItem(WelkorMenu* m, std::uint32_t itemFlags, int id, const char* text, HFONT font, HICON icon,
                       int column) {
  if (!valid(m)) return 0;
  WelkorMenuItem it;
  Welkor_MemZero(&it, sizeof it);
  if (text) std::snprintf(it.text, sizeof it.text, "%.127s", text);
  it.font = (itemFlags & kWelkorMenuTitle) ? Welkor_GetFont(7) : font ? font : Welkor_GetFont(11);
  it.icon = icon;
  it.id = id;
  it.column = column;
  it.itemFlags = itemFlags;
  return DynArray_Append(&m->items, &it) ? 1 : 0;
}

WelkorMenuItem* WelkorMenu_Find(WelkorMenu* m, int id) {
  if (!valid(m)) return nullptr;
  for (std::uint32_t i = 1; i <= DynArray_Count(&m->items); ++i)
    if (item(m, i)->id == id) return item(m, i);
  return nullptr;
}

int WelkorMenu_SetChecked(WelkorMenu* m, int id, int on) {
  WelkorMenuItem* it = WelkorMenu_Find(m, id);
  if (!it) return 0;
  it->state = on ? (it->state | kWelkorMenuChecked) : (it->state & ~kWelkorMenuChecked);
  return 1;
}

WelkorMenu* WelkorMenu_Shared() {
  return shared;
}

WelkorMenu* WelkorMenu_Reset() {
  if (openWindow) SendMessageA(openWindow, WM_CLOSE, 0, 0);
  if (!shared) shared = WelkorMenu_Create();
  if (shared) WelkorMenu_Clear(shared);
  return shared;
}

void WelkorMenu_FreeShared() {
  if (openWindow) SendMessageA(openWindow, WM_CLOSE, 0, 0);
  WelkorMenu_Destroy(shared);
  shared = nullptr;
}

HWND WelkorMenu_Window() {
  return openWindow;
}

int WelkorMenu_Layout(HWND owner, WelkorMenu* m, int* width, int* height) {
  if (!valid(m) || DynArray_Count(&m->items) == 0) return 0;
  const std::uint32_t n = DynArray_Count(&m->items);
  int x = 0, y = 0, column = 0, columnWidth = 0, tallest = 0;
  for (std::uint32_t i = 1; i <= n; ++i) {
    WelkorMenuItem* it = item(m, i);
    const bool first = i == 1 || it->column > column;
    if (i > 1 && it->column > column) {
      x += columnWidth;
      y = 0;
    }
    if (first) {
      column = it->column;
      columnWidth = 0;
      for (std::uint32_t j = i; j <= n && item(m, j)->column == column; ++j) {
        const WelkorMenuItem* c = item(m, j);
        int w = 100;
        if (c->text[0]) WinUtil_MeasureText(owner, c->font, c->text, &w, nullptr);
        w = std::max(w + 70, 100);
        columnWidth = std::max(columnWidth, w);
      }
    }
    it->x = x;
    it->y = y;
    it->width = columnWidth;
    it->height = (it->itemFlags & kWelkorMenuTitle) ? 22 : 48;
    y += it->height;
    tallest = std::max(tallest, y);
  }
  if (width) *width = x + columnWidth + 10;
  if (height) *height = tallest + 10;
  return 1;
}

int WelkorMenu_Show(HWND owner, std::uint32_t options, int x, int y, WelkorMenu* m, WelkorMenuDone done) {
  if (!valid(m) || DynArray_Count(&m->items) == 0 || openWindow) return -1;
  auto* open = new OpenMenu;
  open->owner = owner;
  open->x = x;
  open->y = y;
  open->options = options;
  open->menu = m;
  WelkorMenu_Layout(owner, m, &open->width, &open->height);
  // The template: a popup without border or controls, in a zero-filled block of 1024 bytes.
  open->templateBlock = GlobalAlloc(GHND, 1024);
  auto* tmpl = static_cast<DLGTEMPLATE*>(GlobalLock(open->templateBlock));
  if (!tmpl) {
    GlobalFree(open->templateBlock);
    delete open;
    return -1;
  }
  tmpl->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  tmpl->dwExtendedStyle = (options & kWelkorMenuTopMost) ? DWORD{WS_EX_TOPMOST} : DWORD{0};
  const HWND w = DialogBoxIndirectParamA(
      Welkor_GetInstance(), tmpl, owner, menuProc, reinterpret_cast<LPARAM>(open),
      [owner, options, done = std::move(done)](LRESULT result) {
        const int id = static_cast<int>(result);
        if ((options & kWelkorMenuPostCommand) && id != 0 && IsWindow(owner))
          PostMessageA(owner, WM_COMMAND, static_cast<WPARAM>(id), 0);
        if (done) done(id);
      });
  GlobalUnlock(open->templateBlock);
  if (!w) {
    GlobalFree(open->templateBlock);
    delete open;
    return -1;
  }
  return 0;
}
