// What winui draws around a client area itself, since there may be no window manager: captions, dialog
// frames, borders, client edges and the window's own scroll bars; and the scroll bar logic that the
// SCROLLBAR control shares with them.

#include <algorithm>

#include "platform/winui/internal.h"

namespace winui {
namespace detail {
namespace {

constexpr int kBar = 16;  // SM_CXVSCROLL, SM_CYHSCROLL
constexpr COLORREF kFace = RGB(212, 208, 200), kDark = RGB(64, 64, 64), kShadow = RGB(128, 128, 128);
constexpr COLORREF kTrack = RGB(236, 234, 230), kCaption = RGB(10, 36, 106), kWhite = RGB(255, 255, 255);

int edge(const Window& w) {
  if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME) || (w.style & DS_MODALFRAME))
    return GetSystemMetrics(SM_CXDLGFRAME);
  return (w.style & WS_BORDER) ? 1 : 0;
}

int captionHeight(const Window& w) {
  return (w.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
}

int clientEdge(const Window& w) {
  return (w.exStyle & WS_EX_CLIENTEDGE) ? 2 : 0;
}

bool barRect(const Window& w, int bar, RECT& r) {
  const int W = w.rect.right - w.rect.left, H = w.rect.bottom - w.rect.top;
  if (bar == SB_CTL) {
    r = RECT{0, 0, W, H};
    return w.className == "SCROLLBAR";
  }
  const RECT in = frameInsets(w);
  const int e = edge(w) + clientEdge(w);
  if (bar == SB_VERT && (w.style & WS_VSCROLL)) {
    r = RECT{W - e - kBar, in.top, W - e, H - in.bottom};
    return true;
  }
  if (bar == SB_HORZ && (w.style & WS_HSCROLL)) {
    r = RECT{in.left, H - e - kBar, W - in.right, H - e};
    return true;
  }
  return false;
}

bool isVertical(const Window& w, int bar) {
  return bar == SB_VERT || (bar == SB_CTL && (w.style & SBS_VERT));
}

struct Geometry {
  int length = 0, arrow = 0, thumbStart = 0, thumbLength = 0, maxPos = 0;
};

Geometry geometry(const Window::Scroll& sc, const RECT& r, bool vertical) {
  Geometry g;
  g.length = vertical ? r.bottom - r.top : r.right - r.left;
  const int thick = vertical ? r.right - r.left : r.bottom - r.top;
  g.arrow = std::min(thick, g.length / 2);
  const int track = std::max(g.length - 2 * g.arrow, 0);
  const int span = std::max(sc.max - sc.min + 1, 1);
  g.thumbLength = sc.page > 0 ? std::max(8, static_cast<int>(static_cast<long long>(track) * sc.page / span))
                              : std::min(thick, track);
  g.thumbLength = std::min(g.thumbLength, track);
  g.maxPos = sc.max - std::max(sc.page - 1, 0);
  g.thumbStart = g.arrow;
  if (g.maxPos > sc.min)
    g.thumbStart += static_cast<int>(static_cast<long long>(track - g.thumbLength) * (sc.pos - sc.min) /
                                     (g.maxPos - sc.min));
  return g;
}

struct Drag {
  int grab = 0;       // pointer's offset into the thumb
  int trackPos = 0;   // position shown while dragging
  bool moved = false;
} drag;

void notify(const Window& w, int bar, int code, int pos) {
  const UINT message = isVertical(w, bar) ? WM_VSCROLL : WM_HSCROLL;
  const WPARAM wParam = static_cast<WPARAM>(MAKELPARAM(code, pos));
  if (bar == SB_CTL)
    PostMessageA(reinterpret_cast<HWND>(w.parent), message, wParam, static_cast<LPARAM>(w.id));
  else
    PostMessageA(handleOf(w), message, wParam, 0);
}

void arrowMark(HDC dc, const RECT& box, bool vertical, bool first, bool enabled) {
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  POINT p[3];
  if (vertical)
    first ? (p[0] = {cx - 4, cy + 2}, p[1] = {cx + 4, cy + 2}, p[2] = {cx, cy - 2})
          : (p[0] = {cx - 4, cy - 2}, p[1] = {cx + 4, cy - 2}, p[2] = {cx, cy + 2});
  else
    first ? (p[0] = {cx + 2, cy - 4}, p[1] = {cx + 2, cy + 4}, p[2] = {cx - 2, cy})
          : (p[0] = {cx - 2, cy - 4}, p[1] = {cx - 2, cy + 4}, p[2] = {cx + 2, cy});
  HBRUSH brush = CreateSolidBrush(enabled ? 0 : kShadow);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Polygon(dc, p, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace

RECT frameInsets(const Window& w) {
  if (w.foreign) return RECT{};
  const int e = edge(w) + clientEdge(w);
  RECT in{e, e + captionHeight(w), e, e};
  if (w.style & WS_VSCROLL) in.right += kBar;
  if (w.style & WS_HSCROLL) in.bottom += kBar;
  return in;
}

int frameHit(const Window& w, POINT p) {
  const RECT in = frameInsets(w);
  const int W = w.rect.right - w.rect.left, H = w.rect.bottom - w.rect.top;
  if (p.x >= in.left && p.y >= in.top && p.x < W - in.right && p.y < H - in.bottom) return HTCLIENT;
  RECT r;
  if (barRect(w, SB_VERT, r) && PtInRect(&r, p)) return HTVSCROLL;
  if (barRect(w, SB_HORZ, r) && PtInRect(&r, p)) return HTHSCROLL;
  const int e = edge(w);
  if (captionHeight(w) && p.y >= e && p.y < e + captionHeight(w) && p.x >= e && p.x < W - e) return HTCAPTION;
  return HTBORDER;
}

void drawScrollBar(HDC dc, const RECT& r, const Window::Scroll& sc, bool vertical, bool enabled) {
  fill(dc, r, kTrack);
  const Geometry g = geometry(sc, r, vertical);
  const auto span = [&](int from, int to) {
    return vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
  };
  const bool usable = enabled && g.maxPos > sc.min;
  for (const bool first : {true, false}) {
    const RECT box = first ? span(0, g.arrow) : span(g.length - g.arrow, g.length);
    fill(dc, box, kFace);
    frame(dc, box, kShadow);
    arrowMark(dc, box, vertical, first, usable);
  }
  if (usable && g.thumbLength > 0) {
    const RECT thumb = span(g.thumbStart, g.thumbStart + g.thumbLength);
    fill(dc, thumb, kFace);
    frame(dc, thumb, kDark);
  }
}

void paintFrame(HWND h) {
  Window copy;
  std::string title;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(h);
    if (!w) return;
    const RECT in = frameInsets(*w);
    if (!in.left && !in.top && !in.right && !in.bottom) return;
    copy.style = w->style;
    copy.exStyle = w->exStyle;
    copy.rect = w->rect;
    copy.className = w->className;
    for (int i = 0; i < 3; ++i) copy.scroll[i] = w->scroll[i];
    copy.enabled = w->enabled;
    title = w->text;
  }
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  const int W = copy.rect.right - copy.rect.left, H = copy.rect.bottom - copy.rect.top;
  const int e = edge(copy), c = captionHeight(copy), ce = clientEdge(copy);
  if (e == 1) {
    frame(dc, RECT{0, 0, W, H}, 0);
  } else if (e > 1) {
    frame(dc, RECT{0, 0, W, H}, kDark);
    for (int i = 1; i < e; ++i) frame(dc, RECT{i, i, W - i, H - i}, i == 1 ? kWhite : kFace);
  }
  if (c) {
    fill(dc, RECT{e, e, W - e, e + c}, kCaption);
    static HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kWhite);
    RECT text{e + 4, e, W - e - 4, e + c};
    DrawTextA(dc, title.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  if (ce) {
    const RECT outer{e, e + c, W - e, H - e};
    frame(dc, outer, kShadow);
    frame(dc, RECT{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1}, kDark);
  }
  RECT bar;
  if (barRect(copy, SB_VERT, bar)) drawScrollBar(dc, bar, copy.scroll[SB_VERT], true, copy.enabled);
  if (barRect(copy, SB_HORZ, bar)) drawScrollBar(dc, bar, copy.scroll[SB_HORZ], false, copy.enabled);
  if ((copy.style & WS_VSCROLL) && (copy.style & WS_HSCROLL)) {
    RECT v, hz;
    barRect(copy, SB_VERT, v);
    barRect(copy, SB_HORZ, hz);
    fill(dc, RECT{v.left, hz.top, v.right, hz.bottom}, kFace);
  }
  ReleaseDC(h, dc);
}

bool scrollMouse(HWND h, int bar, UINT message, POINT p) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(h);
  RECT r;
  if (!w || !barRect(*w, bar, r)) return false;
  const Window::Scroll& sc = w->scroll[bar];
  const bool vertical = isVertical(*w, bar);
  const Geometry g = geometry(sc, r, vertical);
  const int along = vertical ? p.y - r.top : p.x - r.left;
  if (message == WM_MOUSEMOVE) {
    const int room = std::max(g.length - 2 * g.arrow - g.thumbLength, 1);
    const int pos = std::clamp(sc.min + static_cast<int>(static_cast<long long>(along - g.arrow - drag.grab) *
                                                          (g.maxPos - sc.min) / room),
                               sc.min, std::max(g.maxPos, sc.min));
    drag.trackPos = pos;
    drag.moved = true;
    notify(*w, bar, SB_THUMBTRACK, pos);
    return true;
  }
  if (g.maxPos <= sc.min) return false;
  if (along < g.arrow)
    notify(*w, bar, SB_LINEUP, 0);
  else if (along >= g.length - g.arrow)
    notify(*w, bar, SB_LINEDOWN, 0);
  else if (along < g.thumbStart)
    notify(*w, bar, SB_PAGEUP, 0);
  else if (along >= g.thumbStart + g.thumbLength)
    notify(*w, bar, SB_PAGEDOWN, 0);
  else {
    drag = Drag{along - g.thumbStart, sc.pos, false};
    return true;
  }
  return false;
}

void scrollRelease(HWND h, int bar) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(h);
  if (!w) return;
  if (drag.moved) notify(*w, bar, SB_THUMBPOSITION, drag.trackPos);
  notify(*w, bar, SB_ENDSCROLL, 0);
  drag = Drag{};
}

}  // namespace detail

using namespace detail;

namespace {
Window::Scroll* scrollOf(HWND h, int bar, Window** owner) {
  Window* w = findWindow(h);
  if (!w || bar < SB_HORZ || bar > SB_CTL) return nullptr;
  if (owner) *owner = w;
  return &w->scroll[bar];
}

int clampPos(const Window::Scroll& sc, int pos) {
  return std::clamp(pos, sc.min, std::max(sc.min, sc.max - std::max(sc.page - 1, 0)));
}

void redrawBar(HWND h, int bar, BOOL redraw) {
  if (!redraw) return;
  if (bar == SB_CTL) {
    InvalidateRect(h, nullptr, TRUE);
    return;
  }
  // The bar is in the frame, which is painted with the window.
  InvalidateRect(h, nullptr, FALSE);
}
}  // namespace

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL redraw) {
  int pos = 0;
  {
    std::lock_guard lock(tableLock());
    Window::Scroll* sc = info ? scrollOf(h, bar, nullptr) : nullptr;
    if (!sc) return 0;
    if (info->fMask & SIF_RANGE) {
      sc->min = info->nMin;
      sc->max = std::max(info->nMax, info->nMin);
    }
    if (info->fMask & SIF_PAGE) sc->page = static_cast<int>(std::min<UINT>(info->nPage, static_cast<UINT>(sc->max - sc->min + 1)));
    if (info->fMask & SIF_POS) sc->pos = info->nPos;
    sc->pos = clampPos(*sc, sc->pos);
    pos = sc->pos;
  }
  redrawBar(h, bar, redraw);
  return pos;
}

BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* info) {
  std::lock_guard lock(tableLock());
  Window::Scroll* sc = info ? scrollOf(h, bar, nullptr) : nullptr;
  if (!sc) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = sc->min;
    info->nMax = sc->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(sc->page);
  if (info->fMask & SIF_POS) info->nPos = sc->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = drag.moved ? drag.trackPos : sc->pos;
  return TRUE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  int old = 0;
  {
    std::lock_guard lock(tableLock());
    Window::Scroll* sc = scrollOf(h, bar, nullptr);
    if (!sc) return 0;
    old = sc->pos;
    sc->pos = clampPos(*sc, pos);
  }
  redrawBar(h, bar, redraw);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  std::lock_guard lock(tableLock());
  Window::Scroll* sc = scrollOf(h, bar, nullptr);
  return sc ? sc->pos : 0;
}

BOOL SetScrollRange(HWND h, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
  SetScrollInfo(h, bar, &info, redraw);
  return IsWindow(h);
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(h);
    if (!w) return FALSE;
    const DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : bar == SB_BOTH ? WS_VSCROLL | WS_HSCROLL : 0;
    if (show)
      w->style |= bits;
    else
      w->style &= ~bits;
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

}  // namespace winui
