// Dragging a window or a rectangle with an XOR outline that follows the pointer; drawing the same outline
// twice removes it.

#include "plugins/controls/welkor.h"

using namespace winui;

namespace {

// The outline's pen and mix: dash-dot in colour 0 over a white opaque background, XOR, hollow brush.
struct Outline {
  HDC dc;
  HGDIOBJ pen, brush;
  int mode;
  explicit Outline(HDC d)
      : dc(d),
        pen(SelectObject(d, Welkor_GetDashDotPen())),
        brush(SelectObject(d, GetStockObject(NULL_BRUSH))),
        mode(SetROP2(d, R2_XORPEN)) {}
  ~Outline() {
    SetROP2(dc, mode);
    if (brush) SelectObject(dc, brush);
    if (pen) SelectObject(dc, pen);
  }
};

void windowOutline(const WindowMover* m, HDC dc, int px, int py) {
  Outline o(dc);
  const int left = px - m->grabX, top = py - m->grabY;
  Rectangle(dc, left, top, left + m->width, top + m->height);
  MoveToEx(dc, left, py, nullptr);
  LineTo(dc, left + m->width, py);
  MoveToEx(dc, px, top, nullptr);
  LineTo(dc, px, top + m->height);
}

void rectOutline(const RectDragger* d, HDC dc) {
  Outline o(dc);
  Rectangle(dc, d->x, d->y, d->x + d->width, d->y + d->height);
}

}  // namespace

void WindowMover_Init(WindowMover* m, HWND window) {
  *m = WindowMover{};
  m->window = window;
}

void WindowMover_Begin(WindowMover* m, int x, int y) {
  POINT p{x, y};
  ClientToScreen(m->window, &p);
  RECT r{};
  GetWindowRect(m->window, &r);
  m->left = r.left;
  m->top = r.top;
  m->width = r.right - r.left + 1;
  m->height = r.bottom - r.top + 1;
  m->lastX = p.x;
  m->lastY = p.y;
  m->grabX = p.x - r.left;
  m->grabY = p.y - r.top;
  m->dragging = 1;
  m->drawn = 0;
  m->previousCapture = SetCapture(m->window);
}

void WindowMover_Move(WindowMover* m, int x, int y) {
  if (!m->dragging) return;
  // The window does not move during the drag, so its client point converts as at the press.
  POINT p{x, y};
  ClientToScreen(m->window, &p);
  HDC dc = GetDC(nullptr);
  if (m->drawn) windowOutline(m, dc, m->lastX, m->lastY);
  windowOutline(m, dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  m->lastX = p.x;
  m->lastY = p.y;
  m->drawn = 1;
}

void WindowMover_End(WindowMover* m, int, int) {
  if (!m->dragging) return;
  if (m->drawn) {
    HDC dc = GetDC(nullptr);
    windowOutline(m, dc, m->lastX, m->lastY);
    ReleaseDC(nullptr, dc);
    m->drawn = 0;
  }
  ReleaseCapture();
  m->left = m->lastX - m->grabX;
  m->top = m->lastY - m->grabY;
  SetWindowPos(m->window, nullptr, m->left, m->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  m->dragging = 0;
  if (m->previousCapture && IsWindow(m->previousCapture)) SetCapture(m->previousCapture);
  m->previousCapture = nullptr;
}

void RectDragger_Init(RectDragger* d, HWND window, int left, int top, int right, int bottom) {
  *d = RectDragger{};
  d->window = window;
  d->limitLeft = left;
  d->limitTop = top;
  d->limitRight = right;
  d->limitBottom = bottom;
}

int RectDragger_IsActive(const RectDragger* d) {
  return d->dragging;
}

void RectDragger_Begin(RectDragger* d, int px, int py, int rx, int ry, int width, int height) {
  d->width = width;
  d->height = height;
  d->startX = rx;
  d->startY = ry;
  d->x = rx;
  d->y = ry;
  d->grabX = px - rx;
  d->grabY = py - ry;
  d->dragging = 1;
  d->drawn = 0;
  SetCapture(d->window);
}

void RectDragger_Move(RectDragger* d, int px, int py) {
  if (!d->dragging) return;
  HDC dc = GetDC(d->window);
  if (d->drawn) rectOutline(d, dc);
  int x = std::max(px - d->grabX, d->limitLeft), y = std::max(py - d->grabY, d->limitTop);
  if (x + d->width > d->limitRight) x = d->limitRight - d->width;
  if (y + d->height > d->limitBottom) y = d->limitBottom - d->height;
  d->x = x;
  d->y = y;
  rectOutline(d, dc);
  if (dc) ReleaseDC(d->window, dc);
  d->drawn = 1;
}

void RectDragger_End(RectDragger* d) {
  if (!d->dragging) return;
  if (d->drawn) {
    HDC dc = GetDC(d->window);
    rectOutline(d, dc);
    if (dc) ReleaseDC(d->window, dc);
    d->drawn = 0;
  }
  ReleaseCapture();
  d->dragging = 0;
  d->startX = d->x;
  d->startY = d->y;
}
