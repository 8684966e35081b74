// The scroll panel: a virtual surface of fixed size shown in a window, scrolled by its scroll bars, zoomed,
// panned by dragging, and carrying a dragged band that scrolls the view at the edge. Drawing code gets
// device contexts mapped to virtual units.

#include <algorithm>
#include <new>

#include "plugins/controls/welkor_lists.h"

using namespace winui;

namespace {

// Accepts both a null handle and a handle to a null pointer, as ScrollPanel_Destroy leaves behind;
// the entry points that use it then only have to test the result.
ScrollPanel* get(ScrollPanel** p) {
  return p ? *p : nullptr;
}

int trunc(float v) {
  return static_cast<int>(v);
}

void clientSize(const ScrollPanel* p, int* w, int* h) {
  RECT r{};
  GetClientRect(p->window, &r);
  *w = r.right;
  *h = r.bottom;
}

void setBar(const ScrollPanel* p, int bar, int position, BOOL redraw) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS;
  si.nPos = position;
  SetScrollInfo(p->window, bar, &si, redraw);
}

// The window shows the new part: there is no copy of the pixels, the whole client area is repainted.
void scrolled(const ScrollPanel* p) {
  InvalidateRect(p->window, nullptr, TRUE);
}

// Offsets are kept in zoomed pixels, while thumb positions and the bar are in virtual units:
// factor converts a request to pixels and scale converts the result back for the bar. At zoom 200
// (factor 2, scale 0.5) a thumb position of 50 becomes offset 100, and the bar is set to 50 again.
// Line steps and pages are added as pixels.
void scroll(ScrollPanel* p, bool across, int request, int position) {
  if (!p) return;
  int cw = 0, ch = 0;
  clientSize(p, &cw, &ch);
  int& s = across ? p->scrollX : p->scrollY;
  const int step = across ? p->lineStepX : p->lineStepY, page = across ? cw : ch;
  const int zoomed = across ? p->zoomedWidth : p->zoomedHeight;
  int n = s;
  switch (request) {
    case SB_LINEUP:
      n = s - step;
      break;
    case SB_LINEDOWN:
      n = s + step;
      break;
    case SB_PAGEUP:
      n = s - page;
      break;
    case SB_PAGEDOWN:
      n = s + page;
      break;
    case SB_TOP:
      // The clamp below turns -1 into 0, the start of the surface.
      n = -1;
      break;
    case SB_BOTTOM:
      n = across ? p->virtualWidth : p->virtualHeight;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      n = trunc(static_cast<float>(position) * p->factor);
      break;
    default:
      break;
  }
  // std::clamp needs its lower bound not to exceed the upper one, hence the inner max. The upper
  // limit is the whole zoomed size, not that size less the window.
  n = std::clamp(n, 0, std::max(zoomed, 0));
  // Requests that change nothing, such as SB_ENDSCROLL or a line up at offset 0, end here without
  // touching the bar or repainting.
  if (n == s) return;
  s = n;
  setBar(p, across ? SB_HORZ : SB_VERT, trunc(static_cast<float>(n) * p->scale), TRUE);
  scrolled(p);
}

// R2_NOT inverts the pixels, so drawing the band a second time at the same place removes it.
// Callers therefore draw once to show and once to erase, with the band fields unchanged in
// between. The default frame needs the panel as its context; other drawers get the caller's user
// data.
void drawBand(ScrollPanel* p) {
  HDC dc = GetDC(p->window);
  ScrollPanel_SetMapping(p, dc);
  const int old = SetROP2(dc, R2_NOT);
  if (p->bandDraw)
    p->bandDraw(dc, p->bandLeft, p->bandTop, p->bandDraw == ScrollPanel_DrawBandFrame ? p : p->bandUserData);
  SetROP2(dc, old);
  ReleaseDC(p->window, dc);
}

}  // namespace

// The window is only referenced, not owned. Bar ranges are set in virtual units, and only for bars
// present in the window style at this moment. SetZoom leaves the ranges alone because the
// positions it sets are in the same units.
ScrollPanel* ScrollPanel_Create(HWND window, int virtualWidth, int virtualHeight) {
  auto* p = new (std::nothrow) ScrollPanel{};
  if (!p) return nullptr;
  p->window = window;
  p->virtualWidth = p->zoomedWidth = virtualWidth;
  p->virtualHeight = p->zoomedHeight = virtualHeight;
  p->bandDraw = ScrollPanel_DrawBandFrame;
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE;
  if (style & WS_HSCROLL) {
    si.nMax = virtualWidth;
    SetScrollInfo(window, SB_HORZ, &si, FALSE);
  }
  if (style & WS_VSCROLL) {
    si.nMax = virtualHeight;
    SetScrollInfo(window, SB_VERT, &si, FALSE);
  }
  return p;
}

// Clears the caller's pointer, so a second call on the same handle does nothing.
void ScrollPanel_Destroy(ScrollPanel** panel) {
  if (!panel || !*panel) return;
  delete *panel;
  *panel = nullptr;
}

// Keeps the virtual point at the top left in place while the zoom changes. From 100 to 200 with
// offset 50, the virtual origin is 50, the new offset 100, and the bar stays at 50. The test
// written as !(zoom > 0) also rejects NaN, and it protects the division below from zero.
void ScrollPanel_SetZoom(ScrollPanel** panel, float zoom) {
  ScrollPanel* p = get(panel);
  if (!p || zoom == p->zoom || !(zoom > 0)) return;
  // Must be read before scale is replaced, because the old offset only makes sense with the old
  // scale.
  const int vx = trunc(static_cast<float>(p->scrollX) * p->scale),
            vy = trunc(static_cast<float>(p->scrollY) * p->scale);
  p->zoom = zoom;
  p->factor = zoom * 0.01f;
  p->scale = 100 / zoom;
  p->zoomedWidth = trunc(p->factor * static_cast<float>(p->virtualWidth));
  p->zoomedHeight = trunc(p->factor * static_cast<float>(p->virtualHeight));
  p->scrollX = std::min(trunc(p->factor * static_cast<float>(vx)), p->zoomedWidth);
  p->scrollY = std::min(trunc(p->factor * static_cast<float>(vy)), p->zoomedHeight);
  setBar(p, SB_HORZ, trunc(static_cast<float>(p->scrollX) * p->scale), TRUE);
  setBar(p, SB_VERT, trunc(static_cast<float>(p->scrollY) * p->scale), TRUE);
  InvalidateRect(p->window, nullptr, TRUE);
}

void ScrollPanel_ScrollX(ScrollPanel* p, int request, int position) {
  scroll(p, true, request, position);
}

void ScrollPanel_ScrollY(ScrollPanel* p, int request, int position) {
  scroll(p, false, request, position);
}

void ScrollPanel_OnScroll(ScrollPanel** panel, UINT message, WPARAM wParam, LPARAM) {
  ScrollPanel* p = get(panel);
  if (!p) return;
  if (message == WM_HSCROLL) ScrollPanel_ScrollX(p, LOWORD(wParam), HIWORD(wParam));
  if (message == WM_VSCROLL) ScrollPanel_ScrollY(p, LOWORD(wParam), HIWORD(wParam));
}

// Answers in virtual units; any of the four outputs may be null. With scale 0.5, offset 100 and a
// client width of 400, left is 50 and right is 50 + trunc(0.5 * 401) = 250.
void ScrollPanel_GetVisibleRect(ScrollPanel** panel, int* left, int* top, int* right, int* bottom) {
  ScrollPanel* p = get(panel);
  if (!p) return;
  int cw = 0, ch = 0;
  clientSize(p, &cw, &ch);
  const int l = trunc(static_cast<float>(p->scrollX) * p->scale),
            t = trunc(static_cast<float>(p->scrollY) * p->scale);
  if (left) *left = l;
  if (top) *top = t;
  if (right) *right = l + trunc(p->scale * static_cast<float>(cw + 1));
  if (bottom) *bottom = t + trunc(p->scale * static_cast<float>(ch + 1));
}

// Converts client coordinates in place. Client x 30 at offset 100 and scale 0.5 gives trunc(130 *
// 0.5) = 65.
void ScrollPanel_ToVirtual(ScrollPanel** panel, int* x, int* y) {
  ScrollPanel* p = get(panel);
  if (!p) return;
  if (x) *x = trunc(static_cast<float>(p->scrollX + *x) * p->scale);
  if (y) *y = trunc(static_cast<float>(*y + p->scrollY) * p->scale);
}

// In MM_ISOTROPIC the window extents have to be set before the viewport extents, since the system
// adjusts the latter to keep both axes equal. The viewport origin is in device pixels, which is
// why the offsets are used there unscaled. A null panel or context is ignored, and PrepareDC
// relies on that.
void ScrollPanel_SetMapping(ScrollPanel* p, HDC dc) {
  if (!p || !dc) return;
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, p->virtualWidth, p->virtualHeight, nullptr);
  SetViewportExtEx(dc, p->zoomedWidth, p->zoomedHeight, nullptr);
  SetViewportOrgEx(dc, -p->scrollX, -p->scrollY, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
}

void ScrollPanel_PrepareDC(ScrollPanel** panel, HDC dc) {
  ScrollPanel_SetMapping(get(panel), dc);
}

// The caller hands the context back through ScrollPanel_ReleaseDC while the panel still exists;
// with a null panel that call releases nothing.
HDC ScrollPanel_GetDC(ScrollPanel** panel) {
  ScrollPanel* p = get(panel);
  if (!p) return nullptr;
  HDC dc = GetDC(p->window);
  ScrollPanel_SetMapping(p, dc);
  return dc;
}

void ScrollPanel_ReleaseDC(ScrollPanel** panel, HDC dc) {
  ScrollPanel* p = get(panel);
  if (p && dc) ReleaseDC(p->window, dc);
}

int ScrollPanel_IsBusy(ScrollPanel** panel) {
  ScrollPanel* p = get(panel);
  return p && (p->bandActive || p->panActive) ? 1 : 0;
}

// Takes client coordinates. The capture keeps moves and the button release coming when the pointer
// leaves the window.
void ScrollPanel_BeginPan(ScrollPanel** panel, int x, int y) {
  ScrollPanel* p = get(panel);
  if (!p) return;
  p->panLastX = x;
  p->panLastY = y;
  p->panActive = 1;
  SetCapture(p->window);
}

// The rectangle is in virtual units, the pointer in client pixels. The grab offsets fix where
// inside the band the pointer holds it: band left 40 and pointer at virtual 65 give grabX 25. A
// call during a running band is ignored.
void ScrollPanel_BeginBand(ScrollPanel** panel, int left, int top, int right, int bottom, int x, int y,
                           ScrollBandDraw draw, ScrollBandDone done, void* userData) {
  ScrollPanel* p = get(panel);
  if (!p || p->bandActive) return;
  int vx = x, vy = y;
  ScrollPanel_ToVirtual(panel, &vx, &vy);
  p->bandLeft = left;
  p->bandTop = top;
  p->bandRight = right;
  p->bandBottom = bottom;
  p->grabX = vx - left;
  p->grabY = vy - top;
  p->bandDraw = draw ? draw : ScrollPanel_DrawBandFrame;
  p->bandDone = done;
  p->bandUserData = userData;
  p->bandActive = 1;
  p->bandHidden = 0;
  SetCapture(p->window);
  // Comes last because the drawer reads the band fields set above.
  drawBand(p);
}

// Scrolls as little as needed to bring a virtual rectangle into view and answers 1 if it asked for
// a scroll. A negative right or bottom stands for one view size beyond left or top.
int ScrollPanel_MakeVisible(ScrollPanel** panel, int left, int top, int right, int bottom) {
  ScrollPanel* p = get(panel);
  if (!p) return 0;
  int vl = 0, vt = 0, vr = 0, vb = 0;
  ScrollPanel_GetVisibleRect(panel, &vl, &vt, &vr, &vb);
  if (right < 0) right = left + (vr - vl);
  if (bottom < 0) bottom = top + (vb - vt);
  // The comparisons are strict, so a rectangle that only touches the view's edge goes on to the
  // calculation.
  if (left > vl && right < vr && top > vt && bottom < vb) return 0;
  // With the view at 0 to 200, a rectangle from 180 to 230 gives 0 + 30 = 30. One from 50 to 400
  // gives 200, which the next line cuts back to 50, so a rectangle wider than the view shows its
  // left edge.
  int nx = std::min(left, vl) + std::max(0, right - vr);
  nx = std::max(std::min(nx, left), 0);
  int ny = std::min(top, vt) + std::max(0, bottom - vb);
  ny = std::max(std::min(ny, top), 0);
  int moved = 0;
  if (nx != vl) {
    ScrollPanel_ScrollX(p, SB_THUMBPOSITION, nx);
    // The pointer stays put on the screen while the surface moves under it, so the band is shifted
    // by the same virtual distance to remain in the hand.
    p->bandLeft += nx - vl;
    p->bandRight += nx - vl;
    moved = 1;
  }
  if (ny != vt) {
    ScrollPanel_ScrollY(p, SB_THUMBPOSITION, ny);
    p->bandTop += ny - vt;
    p->bandBottom += ny - vt;
    moved = 1;
  }
  return moved;
}

void ScrollPanel_OnMouseMove(ScrollPanel** panel, UINT message, WPARAM, LPARAM lParam) {
  ScrollPanel* p = get(panel);
  if (!p || message != WM_MOUSEMOVE) return;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (p->bandActive) {
    int vx = x, vy = y;
    ScrollPanel_ToVirtual(panel, &vx, &vy);
    // Erases the band at its old place, so this must come before the fields change.
    if (!p->bandHidden) drawBand(p);
    // How far the pointer has moved from the grabbed point: left 40, grabX 25 and pointer 75 give
    // dx 10.
    const int dx = vx - (p->bandLeft + p->grabX), dy = vy - (p->bandTop + p->grabY);
    p->bandLeft += dx;
    p->bandRight += dx;
    p->bandTop += dy;
    p->bandBottom += dy;
    if (ScrollPanel_MakeVisible(panel, p->bandLeft, p->bandTop, p->bandRight, p->bandBottom)) {
      // After a scroll the whole client area is due for repainting, which wipes the band. Marking
      // it hidden stops the next move or the release from "erasing" a band that is not there,
      // which would draw it.
      p->bandHidden = 1;
    } else {
      drawBand(p);
      p->bandHidden = 0;
    }
    return;
  }
  if (!p->panActive) return;
  const int dx = x - p->panLastX, dy = y - p->panLastY;
  p->panLastX = x;
  p->panLastY = y;
  // Panning works in virtual units and moves the view against the pointer: 10 pixels to the right
  // at scale 0.5 take an origin of 50 to 45.
  const int ox = trunc(static_cast<float>(p->scrollX) * p->scale),
            oy = trunc(static_cast<float>(p->scrollY) * p->scale);
  const int nx = std::clamp(ox - trunc(static_cast<float>(dx) * p->scale), 0, std::max(p->zoomedWidth, 0));
  const int ny = std::clamp(oy - trunc(static_cast<float>(dy) * p->scale), 0, std::max(p->zoomedHeight, 0));
  if (nx != ox) {
    ScrollPanel_ScrollX(p, SB_THUMBPOSITION, nx);
    p->bandLeft += nx - ox;
    p->bandRight += nx - ox;
  }
  if (ny != oy) {
    ScrollPanel_ScrollY(p, SB_THUMBPOSITION, ny);
    p->bandTop += ny - oy;
    p->bandBottom += ny - oy;
  }
}

void ScrollPanel_OnButtonUp(ScrollPanel** panel, UINT, WPARAM wParam, LPARAM) {
  ScrollPanel* p = get(panel);
  if (!p) return;
  if (p->bandActive) {
    if (!p->bandHidden) drawBand(p);
    // Cleared before bandDone runs, so the callback may begin another band; BeginBand refuses
    // while one is active.
    p->bandActive = 0;
    ReleaseCapture();
    if (p->bandDone) p->bandDone(wParam, p->bandLeft, p->bandTop, p->bandUserData);
  } else if (p->panActive) {
    p->panActive = 0;
    ReleaseCapture();
  }
}

// The position arguments are unused, since the frame also needs the right and bottom edges, which
// only the panel holds. The null brush leaves the inside untouched, so under R2_NOT just the
// outline is inverted.
void ScrollPanel_DrawBandFrame(HDC dc, int, int, void* context) {
  const auto* p = static_cast<const ScrollPanel*>(context);
  if (!p) return;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, p->bandLeft, p->bandTop, p->bandRight, p->bandBottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}
