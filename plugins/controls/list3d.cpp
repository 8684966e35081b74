// The 3-D list: the same numbered lines in up to 16 panels stacked like cards in perspective, with a strip
// of labels on the left. The owner's callback draws every cell into an off-screen picture; the list keeps
// the geometry, the current line, the panel order and the front panel's drag.

#include <algorithm>
#include <new>

#include "plugins/controls/welkor_lists.h"

using namespace winui;

namespace {

constexpr WPARAM kKeyPageUp = 0x21, kKeyPageDown = 0x22;

List3DData* listOf(HWND w) {
  return static_cast<List3DData*>(WinUtil_GetWindowData(w));
}

std::int32_t call(List3DData* l, std::int32_t code) {
  return l->callback ? l->callback(l->userData, code, &l->cell) : 0;
}

int front(const List3DData* l) {
  return l->panelCount - 1;
}
int frontTop(const List3DData* l) {
  return front(l) * l->panelStep;
}

void defaultPositions(List3DData* l) {
  int d = l->width - l->panelWidth - l->labelWidth;
  if (l->panelCount > 1) d /= l->panelCount - 1;
  for (int i = 0; i < l->panelCount; ++i) l->slots[i] = {i * d, l->panelCount - i};
}

void cell(List3DData* l, int line, int panel, int number, int left, int top, int right, int bottom, HDC dc) {
  l->cell.line = line;
  l->cell.panel = panel;
  l->cell.panelNumber = number;
  l->cell.left = left;
  l->cell.top = top;
  l->cell.right = right;
  l->cell.bottom = bottom;
  l->cell.dc = dc;
  l->cell.currentLine = l->currentLine;
  call(l, 1);
}

void redraw(List3DData* l) {
  if (!Welkor_IsInitialised() || !l->picture) return;
  HDC screen = GetDC(l->self);
  HDC dc = CreateCompatibleDC(screen);
  HDC back = CreateCompatibleDC(screen);
  ReleaseDC(l->self, screen);
  HGDIOBJ oldPicture = SelectObject(dc, l->picture);
  HGDIOBJ oldBack = SelectObject(back, l->background);
  BitBlt(dc, 0, 0, l->width, l->height, back, 0, 0, SRCCOPY);
  SelectObject(back, oldBack);
  DeleteDC(back);
  for (int k = 0; k < l->visibleLines && l->firstLine + k <= l->lineCount; ++k)
    cell(l, l->firstLine + k, 0, 0, 0, l->headerHeight + k * l->lineHeight, l->labelWidth,
         l->headerHeight + (k + 1) * l->lineHeight, dc);
  for (int n = front(l); n >= 0; --n) {
    const int left = l->labelWidth + l->slots[n].xOffset, right = left + l->panelWidth,
              top0 = n * l->panelStep;
    cell(l, 0, l->slots[n].key, n + 1, left, top0, right, top0 + l->headerHeight, dc);
    for (int k = 0; k < l->visibleLines && l->firstLine + k <= l->lineCount; ++k) {
      const int top = top0 + l->headerHeight + k * l->lineHeight;
      cell(l, l->firstLine + k, l->slots[n].key, n + 1, left, top, right, top + l->lineHeight, dc);
    }
    // Panels further back show only where this one leaves room.
    ExcludeClipRect(dc, left, top0, right, top0 + l->headerHeight + l->visibleLines * l->lineHeight);
  }
  SelectClipRgn(dc, nullptr);
  l->cell.line = l->currentLine;
  l->cell.panel = l->slots[front(l)].key;
  l->cell.dc = dc;
  call(l, 6);
  SelectObject(dc, oldPicture);
  DeleteDC(dc);
  InvalidateRect(l->self, nullptr, FALSE);
}

struct Hit {
  int slot, panel, line;
};

Hit hitTest(const List3DData* l, int x, int y) {
  for (int n = front(l); n >= 0; --n) {
    const int left = l->labelWidth + l->slots[n].xOffset, right = left + l->panelWidth,
              top0 = n * l->panelStep;
    if (x < left || x >= right) continue;
    if (y >= top0 && y < top0 + l->headerHeight) return {n, l->slots[n].key, 0};
    const int k = (y - top0 - l->headerHeight) / l->lineHeight;
    if (y >= top0 + l->headerHeight && k < l->visibleLines && l->firstLine + k <= l->lineCount)
      return {n, l->slots[n].key, l->firstLine + k};
  }
  return {-1, 0, 0};
}

// Brings the panel in that slot to the front; the ones in front of it move one place back.
bool toFront(List3DData* l, int slot) {
  if (l->panelCount < 2 || slot < 0 || slot >= front(l)) return false;
  const List3DData::Slot moved = l->slots[slot];
  for (int i = slot; i < front(l); ++i) l->slots[i] = l->slots[i + 1];
  l->slots[front(l)] = moved;
  return true;
}

bool keyToFront(List3DData* l, int key) {
  for (int i = 0; i < l->panelCount; ++i)
    if (l->slots[i].key == key) return toFront(l, i);
  return false;
}

void leftClick(List3DData* l, int x, int y) {
  if (!Welkor_IsInitialised()) return;
  const Hit h = hitTest(l, x, y);
  if (h.panel && toFront(l, h.slot)) redraw(l);
  if (h.panel && h.line == 0) {
    RectDragger_Begin(&l->dragger, x, y, l->labelWidth + l->slots[front(l)].xOffset, frontTop(l),
                      l->panelWidth, l->height - frontTop(l));
    return;
  }
  if (h.line && h.line == l->currentLine) {
    l->cell.line = h.line;
    l->cell.panel = h.panel;
    if (call(l, 2) == 1) redraw(l);
  } else {
    l->currentLine = h.line;
    redraw(l);
  }
}

void down(List3DData* l, int k) {
  if (l->currentLine >= l->lineCount) return;
  l->currentLine = std::min(l->currentLine + k, l->lineCount);
  if (l->currentLine >= l->firstLine + l->visibleLines) l->firstLine = l->currentLine - l->visibleLines + 1;
  redraw(l);
}

void up(List3DData* l, int k) {
  if (l->currentLine == 1) return;
  l->currentLine = std::max(l->currentLine - k, 1);
  if (l->currentLine < l->firstLine) l->firstLine = l->currentLine;
  redraw(l);
}

void selectLine(List3DData* l, int line) {
  if (line < 1 || line > l->lineCount || line == l->currentLine) return;
  l->currentLine = line;
  if (line < l->firstLine || line >= l->firstLine + l->visibleLines)
    l->firstLine = std::min(line, l->lineCount - l->visibleLines + 1);
  l->firstLine = std::max(l->firstLine, 1);
  redraw(l);
}

void keyDown(HWND w, List3DData* l, WPARAM key, LPARAM lParam) {
  const int frontKey = l->slots[front(l)].key;
  switch (key) {
    case VK_BACK:
      defaultPositions(l);
      redraw(l);
      break;
    case VK_TAB:
    case VK_ESCAPE:
      PostMessageA(l->parent, WM_KEYDOWN, key, lParam);
      break;
    case VK_RETURN:
    case VK_SPACE:
      SendMessageA(
          w, WM_LBUTTONDOWN, MK_LBUTTON,
          MAKELPARAM(l->labelWidth + l->slots[front(l)].xOffset + 1,
                     (l->currentLine - l->firstLine) * l->lineHeight + frontTop(l) + l->headerHeight + 1));
      break;
    case kKeyPageUp:
      up(l, l->visibleLines - 1);
      break;
    case kKeyPageDown:
      down(l, l->visibleLines - 1);
      break;
    case VK_HOME:
      up(l, l->lineCount + 1);
      break;
    case VK_END:
      down(l, l->lineCount + 1);
      break;
    case VK_UP:
      up(l, 1);
      break;
    case VK_DOWN:
      down(l, 1);
      break;
    case VK_LEFT:
      if (frontKey != l->panelCount && keyToFront(l, frontKey + 1)) redraw(l);
      break;
    case VK_RIGHT:
      if (frontKey != 1 && keyToFront(l, frontKey - 1)) redraw(l);
      break;
    default:
      break;
  }
}

}  // namespace

LRESULT Welkor_List3DProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* l = new (std::nothrow) List3DData(*static_cast<const List3DParams*>(cs->lpCreateParams));
    if (!l) return -1;
    l->self = w;
    l->focused = 0;
    l->cell.id = l->id;
    l->cell.window = w;
    l->firstLine = l->currentLine = 1;
    if (l->lineHeight < 1) l->lineHeight = 1;
    if (l->panelCount < 1) l->panelCount = 1;
    l->visibleLines = (l->height - (l->panelCount - 1) * l->panelStep - l->headerHeight) / l->lineHeight;
    l->panelCount = std::min(l->panelCount, 16);
    defaultPositions(l);
    HDC screen = GetDC(w);
    l->background = CreateCompatibleBitmap(screen, l->width, l->height);
    l->picture = CreateCompatibleBitmap(screen, l->width, l->height);
    if (l->background && l->backgroundBitmap) {
      HDC dc = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(dc, l->background);
      Welkor_BlitBitmapPart(dc, l->backgroundBitmap, 0, 0, l->backgroundX, l->backgroundY, l->width,
                            l->height);
      SelectObject(dc, old);
      DeleteDC(dc);
    } else if (l->background) {
      HDC dc = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(dc, l->background);
      BitBlt(dc, 0, 0, l->width, l->height, screen, 0, 0, SRCCOPY);
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    ReleaseDC(w, screen);
    if (!l->background || !l->picture) {
      if (l->background) DeleteObject(l->background);
      if (l->picture) DeleteObject(l->picture);
      delete l;
      return -1;
    }
    RectDragger_Init(&l->dragger, w, l->labelWidth, (l->panelCount - 1) * l->panelStep, l->width, l->height);
    l->menu = CreatePopupMenu();
    AppendMenuA(l->menu, MF_STRING, 1000, "Default Panel Position\t[BACKSPACE]");
    AppendMenuA(l->menu, MF_STRING, 1001, "First line\t[HOME]");
    AppendMenuA(l->menu, MF_STRING, 1002, "Last line\t[End]");
    WinUtil_SetWindowData(w, l);
    redraw(l);
    return 0;
  }
  List3DData* l = listOf(w);
  if (!l) return DefWindowProcA(w, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(w, &ps);
      Welkor_BlitBitmap(dc, l->picture, 0, 0, l->width, l->height);
      if (l->focused) Welkor_DrawCornerMark(dc, 0, 0);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND: {
      const auto code = static_cast<unsigned>(wParam);
      if (code >= 1 && code <= 4) return 0;
      if (code == 5) {
        const float v = Welkor_BitsToFloat(static_cast<std::uint32_t>(lParam));
        if (v >= 1 && v <= static_cast<float>(l->lineCount)) selectLine(l, static_cast<int>(v));
      } else if (code == 6) {
        down(l, 1);
      } else if (code == 7) {
        up(l, 1);
      } else if (code == 1000) {
        defaultPositions(l);
        redraw(l);
      } else if (code == 1001) {
        up(l, l->lineCount + 1);
      } else if (code == 1002) {
        down(l, l->lineCount + 1);
      } else {
        l->cell.line = l->currentLine;
        l->cell.panel = l->slots[front(l)].key;
        l->cell.dc = nullptr;
        call(l, static_cast<std::int32_t>(code));
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      leftClick(l, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_RBUTTONDOWN: {
      if (RectDragger_IsActive(&l->dragger) || !Welkor_IsInitialised()) return 0;
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      const Hit h = hitTest(l, x, y);
      if (h.panel && toFront(l, h.slot)) redraw(l);
      if (h.line && h.line != l->currentLine) {
        l->currentLine = h.line;
        redraw(l);
      }
      POINT p{x, y};
      ClientToScreen(w, &p);
      TrackPopupMenu(l->menu, TPM_RIGHTBUTTON, p.x, p.y, 0, w, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      RectDragger_Move(&l->dragger, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (RectDragger_IsActive(&l->dragger)) {
        RectDragger_End(&l->dragger);
        l->slots[front(l)].xOffset = l->dragger.x - l->labelWidth;
        redraw(l);
      }
      return 0;
    case WM_KEYDOWN:
      if (Welkor_IsInitialised()) keyDown(w, l, wParam, lParam);
      return 0;
    case WM_CHAR:
      if (Welkor_IsInitialised() && GetKeyState(VK_CONTROL) < 0) {
        l->cell.line = l->currentLine;
        l->cell.panel = l->slots[front(l)].key;
        call(l, wParam == 3 ? 3 : wParam == 24 ? 4 : wParam == 22 ? 5 : 0);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      l->focused = message == WM_SETFOCUS;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_MOUSEACTIVATE:
      SetFocus(w);
      return MA_ACTIVATE;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      DeleteObject(l->picture);
      DeleteObject(l->background);
      DestroyMenu(l->menu);
      WinUtil_SetWindowData(w, nullptr);
      delete l;
      return DefWindowProcA(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}
