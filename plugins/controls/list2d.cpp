// The 2-D list: equal-height lines drawn by the owner's callback, scrolled by the vertical scroll bar, with
// a single line or a range selected by the mouse and the keys, and a context menu the callback can extend.

#include <algorithm>
#include <new>

#include "plugins/controls/welkor_lists.h"

using namespace winui;

namespace {

constexpr WPARAM kKeyPageUp = 0x21, kKeyPageDown = 0x22, kKeyA = 'A';

List2DData* listOf(HWND w) {
  return static_cast<List2DData*>(WinUtil_GetWindowData(w));
}

std::int32_t call(List2DData* l, std::int32_t code) {
  return l->callback ? l->callback(l->userData, code, &l->line) : 0;
}

void setBar(List2DData* l, BOOL redraw) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS;
  si.nPos = l->lineCount - 1 > 1 ? WinUtil_MulDiv(l->firstLine - 1, 1000, l->lineCount - 1) : 0;
  SetScrollInfo(l->self, SB_VERT, &si, redraw);
}

void drawLines(List2DData* l, HDC dc) {
  if (!Welkor_IsInitialised()) return;
  for (int k = 0; k <= l->visibleLines; ++k) {
    const int line = l->firstLine + k;
    if (line > l->lineCount) break;
    l->line.line = line;
    l->line.y = k * l->lineHeight;
    l->line.dc = dc;
    l->line.selected = line >= l->selectionStart && line <= l->selectionEnd ? 1 : 0;
    call(l, 1);
  }
  l->line.dc = dc;
  call(l, 6);
}

void redrawAll(List2DData* l) {
  HDC dc = GetDC(l->self);
  drawLines(l, dc);
  ReleaseDC(l->self, dc);
}

void scrollTo(List2DData* l, int first) {
  first = std::clamp(first, 1, std::max(l->lineCount, 1));
  if (first == l->firstLine) return;
  l->firstLine = first;
  setBar(l, TRUE);
  // No copy of pixels: the whole list is drawn again.
  InvalidateRect(l->self, nullptr, TRUE);
}

void moveSelection(List2DData* l, int by) {
  if (!Welkor_IsInitialised()) return;
  int s = l->selectionStart;
  if (by > 0) {
    if (s >= l->lineCount) return;
    s = std::min(s + by, l->lineCount);
  } else {
    if (s <= 1) return;
    s = std::max(s + by, 1);
  }
  l->selectionStart = l->selectionEnd = s;
  const int visible = std::max(l->visibleLines, 1);
  if (s >= l->firstLine + visible) {
    l->firstLine = s - visible + 1;
    setBar(l, TRUE);
  } else if (s < l->firstLine) {
    l->firstLine = std::max(s, 1);
    setBar(l, TRUE);
  }
  InvalidateRect(l->self, nullptr, TRUE);
  l->line.line = s;
  l->line.selected = 1;
  call(l, 12);
}

void click(HWND w, List2DData* l, int x, int y, WPARAM keys, bool right) {
  if (!Welkor_IsInitialised() || y < 0) return;
  const int k = y / l->lineHeight;
  if (k >= l->visibleLines) return;
  const int line = l->firstLine + k;
  if (line > l->lineCount) return;
  const bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
  if (!shift || ctrl) {
    l->selectionStart = l->selectionEnd = line;
    l->line.line = line;
    l->line.selectionLow = line;
    l->line.selectionHigh = line;
    l->line.selected = 1;
    l->line.key = (right ? 1 : 0) + (ctrl ? 0x1000 : 0);
    call(l, 7);
  }
  if (shift) {
    if (l->options & 1) {
      if (line < l->selectionStart)
        l->selectionStart = line;
      else
        l->selectionEnd = line;
    } else {
      l->selectionStart = l->selectionEnd = line;
    }
    l->line.line = line;
    l->line.selectionLow = l->selectionStart;
    l->line.selectionHigh = l->selectionEnd;
    l->line.selected = 1;
    l->line.key = (right ? 1 : 0) + (ctrl ? 0x1000 : 0);
    call(l, 7);
  }
  redrawAll(l);
  if (!right) return;
  const UINT gray = l->lineCount < 2 ? MF_GRAYED : MF_ENABLED;
  EnableMenuItem(l->menu, 1001, MF_BYCOMMAND | gray);
  EnableMenuItem(l->menu, 1002, MF_BYCOMMAND | gray);
  l->line.line = line;
  l->line.x = x;
  l->line.y = y;
  l->line.key = reinterpret_cast<std::uintptr_t>(l->menu);
  if (l->callback && call(l, 8) == 0) return;
  POINT p{x, y};
  ClientToScreen(w, &p);
  TrackPopupMenu(l->menu, TPM_RIGHTBUTTON, p.x, p.y, 0, w, nullptr);
}

void keyDown(List2DData* l, WPARAM key, LPARAM lParam) {
  const int page = l->visibleLines - 1;
  switch (key) {
    case VK_TAB:
    case VK_ESCAPE:
      PostMessageA(l->parent, WM_KEYDOWN, key, lParam);
      return;
    case kKeyPageUp:
      moveSelection(l, -page);
      return;
    case kKeyPageDown:
      moveSelection(l, page);
      return;
    case VK_HOME:
      moveSelection(l, -(l->lineCount + 1));
      return;
    case VK_END:
      moveSelection(l, l->lineCount + 1);
      return;
    case VK_UP:
      moveSelection(l, -1);
      return;
    case VK_DOWN:
      moveSelection(l, 1);
      return;
    default:
      break;
  }
  if (key == kKeyA) {
    if (GetKeyState(VK_CONTROL) < 0 && l->callback) call(l, 11);
    return;
  }
  l->line.line = l->selectionStart;
  l->line.y = (l->selectionStart - 1) * l->lineHeight;
  l->line.key = key;
  call(l, 10);
}

}  // namespace

LRESULT Welkor_List2DProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* l = new (std::nothrow) List2DData(*static_cast<const List2DParams*>(cs->lpCreateParams));
    if (!l) return -1;
    l->self = w;
    l->focused = 0;
    if (l->lineHeight < 1) l->lineHeight = 1;
    l->firstLine = l->selectionStart = l->selectionEnd = 1;
    RECT client{};
    GetClientRect(w, &client);
    l->visibleLines = client.bottom / l->lineHeight;
    l->line.id = l->id;
    l->line.window = w;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    si.nMax = 1000;
    SetScrollInfo(w, SB_VERT, &si, FALSE);
    l->menu = CreatePopupMenu();
    AppendMenuA(l->menu, MF_STRING, 1001, "First line\t[HOME]");
    AppendMenuA(l->menu, MF_STRING, 1002, "Last line\t[End]");
    WinUtil_SetWindowData(w, l);
    return 0;
  }
  List2DData* l = listOf(w);
  if (!l) return DefWindowProcA(w, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(w, &ps);
      drawLines(l, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_SIZE: {
      RECT r{};
      GetWindowRect(w, &r);
      l->x = r.left;
      l->y = r.top;
      l->width = r.right - r.left;
      l->height = r.bottom - r.top;
      RECT client{};
      GetClientRect(w, &client);
      l->visibleLines = client.bottom / l->lineHeight;
      return 0;
    }
    case WM_VSCROLL: {
      const int f = l->firstLine, visible = l->visibleLines ? l->visibleLines : 1;
      int n = f;
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          n = f - 1;
          break;
        case SB_LINEDOWN:
          n = f + 1;
          break;
        case SB_PAGEUP:
          n = f - visible;
          break;
        case SB_PAGEDOWN:
          n = f + visible;
          break;
        case SB_TOP:
          n = 1;
          break;
        case SB_BOTTOM:
          n = l->lineCount - l->visibleLines;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          n = static_cast<int>(HIWORD(wParam)) * (l->lineCount - 1) / 1000 + 1;
          break;
        default:
          break;
      }
      scrollTo(l, n);
      return 0;
    }
    case WM_COMMAND: {
      const auto code = static_cast<unsigned>(wParam);
      if (code == 6) moveSelection(l, 1);
      if (code == 7) moveSelection(l, -1);
      if (code == 1001) moveSelection(l, -(l->lineCount + 1));
      if (code == 1002) moveSelection(l, l->lineCount + 1);
      if (code >= 100 && code <= 999) {
        l->line.key = code;
        call(l, 9);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      click(w, l, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam, false);
      return 0;
    case WM_RBUTTONDOWN:
      click(w, l, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
            wParam & ~static_cast<WPARAM>(MK_SHIFT | MK_CONTROL), true);
      return 0;
    case WM_KEYDOWN:
      if (Welkor_IsInitialised()) keyDown(l, wParam, lParam);
      return 0;
    case WM_CHAR:
      if (GetKeyState(VK_CONTROL) < 0) {
        l->line.line = l->selectionStart;
        l->line.y = (l->selectionStart - 1) * l->lineHeight;
        call(l, wParam == 3 ? 4096 : wParam == 24 ? 4098 : wParam == 22 ? 4097 : 0);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      l->focused = message == WM_SETFOCUS;
      return 0;
    case WM_MOUSEACTIVATE:
      SetFocus(w);
      return MA_ACTIVATE;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      return 0;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      DestroyMenu(l->menu);
      WinUtil_SetWindowData(w, nullptr);
      delete l;
      return DefWindowProcA(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}
