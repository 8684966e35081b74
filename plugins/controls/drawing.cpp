// Drawing with the library's tables. Each function selects what it needs and selects the previous objects
// back; none sets the background mode.

#include <algorithm>

#include "plugins/controls/welkor.h"

using namespace winui;

namespace {

HBITMAP scratch = nullptr;

// A memory DC holding a bitmap for the length of one copy.
struct BitmapDc {
  HDC dc;
  HGDIOBJ old;
  explicit BitmapDc(HDC like, HBITMAP bitmap) : dc(CreateCompatibleDC(like)), old(SelectObject(dc, bitmap)) {}
  ~BitmapDc() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

unsigned low(std::uint32_t style) {
  return style & 15;
}
unsigned high(std::uint32_t style) {
  return (style >> 4) & 15;
}
bool raised(std::uint32_t style) {
  return (style & 0x80000000u) != 0;
}

void line(HDC dc, HPEN pen, int x1, int y1, int x2, int y2) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  if (old) SelectObject(dc, old);
}

}  // namespace

HBITMAP Welkor_ScratchBitmap() {
  if (!scratch) scratch = CreateCompatibleBitmap(nullptr, 128, 128);
  return scratch;
}

void Welkor_DeleteScratchBitmap() {
  if (scratch) DeleteObject(scratch);
  scratch = nullptr;
}

void Welkor_BlitBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  Welkor_BlitBitmapPart(dc, bitmap, x, y, 0, 0, width, height);
}

void Welkor_BlitBitmapPart(HDC dc, HBITMAP bitmap, int x, int y, int sx, int sy, int width, int height) {
  if (!bitmap) return;
  BitmapDc source(dc, bitmap);
  BitBlt(dc, x, y, width, height, source.dc, sx, sy, SRCCOPY);
}

void Welkor_DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap) {
  int w = 0, h = 0;
  WinUtil_GetBitmapSize(bitmap, &w, &h);
  Welkor_BlitBitmap(dc, bitmap, x, y, w, h);
}

void Welkor_TileBitmap(HWND window, HDC dc, int x, int y, HBITMAP bitmap) {
  if (!bitmap) bitmap = Welkor_GetBitmap(12);
  if (!bitmap) return;
  RECT client{};
  GetClientRect(window, &client);
  const int W = client.right - client.left + 1, H = client.bottom - client.top + 1;
  int bw = 0, bh = 0;
  WinUtil_GetBitmapSize(bitmap, &bw, &bh);
  if (bw <= 0 || bh <= 0) return;
  BitmapDc source(dc, bitmap);
  for (int rows = 0, py = y; rows <= H; rows += bh, py += bh)
    for (int cols = 0, px = x; cols <= W; cols += bw, px += bw) BitBlt(dc, px, py, bw, bh, source.dc, 0, 0, SRCCOPY);
}

void Welkor_DrawMasked(HDC dc, HBITMAP image, HBITMAP mask, int x, int y, int width, int height) {
  HBITMAP work = Welkor_ScratchBitmap();
  if (!work || !image || !mask) return;
  width = std::min(width, 128);
  height = std::min(height, 128);
  BitmapDc w(dc, work), m(dc, mask), i(dc, image);
  BitBlt(w.dc, 0, 0, width, height, dc, x, y, SRCCOPY);
  BitBlt(w.dc, 0, 0, width, height, m.dc, 0, 0, SRCAND);
  BitBlt(w.dc, 0, 0, width, height, i.dc, 0, 0, SRCPAINT);
  BitBlt(dc, x, y, width, height, w.dc, 0, 0, SRCCOPY);
}

int Welkor_HitClient(HWND window, int x, int y) {
  RECT r{};
  if (!GetClientRect(window, &r)) return 0;
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1 : 0;
}

void Welkor_FitWindowOnScreen(HWND window) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return;
  const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  int workW = 0, workH = 0, screenW = 0, screenH = 0;
  WinUtil_GetWorkAreaSize(&workW, &workH);
  WinUtil_GetScreenSize(&screenW, &screenH);
  auto fit = [](int pos, int size, int work, int screen) {
    int start = 0, end = work;
    if (screen > work && pos > work) {
      start = work;
      end = screen;
    }
    if (pos + size > end) pos = end - size;
    if (pos < start) pos = start;
    return pos;
  };
  const int left = fit(r.left, width, workW, screenW), top = fit(r.top, height, workH, screenH);
  if (left != r.left || top != r.top)
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  ShowWindow(window, SW_SHOW);
}

void Welkor_DrawText(HDC dc, std::uint32_t style, int x, int y, const char* text) {
  if (!text) return;
  HGDIOBJ old = SelectObject(dc, Welkor_GetFont((style >> 8) & 31));
  const int n = static_cast<int>(std::char_traits<char>::length(text));
  if (raised(style)) {
    SetTextColor(dc, Welkor_GetColor(15));
    TextOutA(dc, x + 1, y + 1, text, n);
  }
  SetTextColor(dc, Welkor_GetColor(low(style)));
  TextOutA(dc, x, y, text, n);
  if (old) SelectObject(dc, old);
}

void Welkor_DrawLine(HDC dc, std::uint32_t style, int x1, int y1, int x2, int y2) {
  if (raised(style)) line(dc, Welkor_GetPen(15), x1 + 1, y1 + 1, x2 + 1, y2 + 1);
  line(dc, Welkor_GetPen(low(style)), x1, y1, x2, y2);
}

void Welkor_FillBox(HDC dc, std::uint32_t style, int left, int top, int right, int bottom) {
  HGDIOBJ oldBrush = SelectObject(dc, Welkor_GetBrush(high(style)));
  if (!raised(style)) {
    HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(low(style)));
    Rectangle(dc, left, top, right, bottom);
    if (oldPen) SelectObject(dc, oldPen);
  } else {
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, left, top, right + 1, bottom + 1);
    if (oldPen) SelectObject(dc, oldPen);
    line(dc, Welkor_GetPen(9), left, top, right, top);
    line(dc, Welkor_GetPen(9), left, top, left, bottom);
    line(dc, Welkor_GetPen(15), right, top + 1, right, bottom);
    line(dc, Welkor_GetPen(15), right, bottom, left, bottom);
  }
  if (oldBrush) SelectObject(dc, oldBrush);
}

void Welkor_DrawBox(HDC dc, std::uint32_t style, int left, int top, int right, int bottom) {
  if (!raised(style)) {
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(low(style)));
    Rectangle(dc, left, top, right, bottom);
    if (oldPen) SelectObject(dc, oldPen);
    if (oldBrush) SelectObject(dc, oldBrush);
    return;
  }
  line(dc, Welkor_GetPen(low(style)), left, top, right, top);
  line(dc, Welkor_GetPen(low(style)), left, top, left, bottom);
  line(dc, Welkor_GetPen(high(style)), right, top + 1, right, bottom);
  line(dc, Welkor_GetPen(high(style)), right, bottom, left, bottom);
}

void Welkor_DrawChecker(HDC dc, int left, int top, int right, int bottom) {
  HGDIOBJ oldBrush = SelectObject(dc, Welkor_GetCheckerBrush());
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(0));
  const int oldMode = SetROP2(dc, R2_MERGEPENNOT);
  Rectangle(dc, left, top, right, bottom);
  SetROP2(dc, oldMode);
  if (oldPen) SelectObject(dc, oldPen);
  if (oldBrush) SelectObject(dc, oldBrush);
}

namespace {

void polygon(HDC dc, const POINT* points, int count, HBRUSH brush) {
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(0));
  Polygon(dc, points, count);
  if (oldPen) SelectObject(dc, oldPen);
  if (oldBrush) SelectObject(dc, oldBrush);
}

}  // namespace

void Welkor_DrawCross(HDC dc, int left, int top, int right, int bottom) {
  const int t = std::max(std::min(right - 1 - left, bottom - 1 - top) / 5, 3);
  const POINT first[] = {{left + t, top}, {right - 1, bottom - 1 - t}, {right - 1 - t, bottom - 1}, {left, top + t}};
  const POINT second[] = {{left, bottom - 1 - t}, {right - 1 - t, top}, {right - 1, top + t}, {left + t, bottom - 1}};
  polygon(dc, first, 4, Welkor_GetBrush(15));
  polygon(dc, second, 4, Welkor_GetBrush(15));
}

void Welkor_DrawCornerMark(HDC dc, int x, int y) {
  const POINT corner[] = {{x, y}, {x + 5, y}, {x, y + 5}};
  polygon(dc, corner, 3, Welkor_GetBrush(2));
}

void Welkor_DrawDot(HDC dc, int x, int y) {
  HGDIOBJ oldBrush = SelectObject(dc, Welkor_GetBrush(2));
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(0));
  Ellipse(dc, x - 2, y - 2, x + 2, y + 2);
  if (oldPen) SelectObject(dc, oldPen);
  if (oldBrush) SelectObject(dc, oldBrush);
}

int Welkor_TextButtonFontSlot(int height) {
  if (height <= 20) return 4;
  if (height <= 30) return 5;
  if (height <= 40) return 7;
  if (height <= 50) return 9;
  if (height <= 60) return 11;
  if (height <= 80) return 13;
  return 15;
}

#ifdef WELKOR_STRIP_BUILD
void Welkor_DrawTriangle(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3) {
  const POINT p[] = {{x1, y1}, {x2, y2}, {x3, y3}};
  Polygon(dc, p, 3);
}

void Welkor_DrawTextButton(HDC dc, const char* text, int left, int top, int width, int height, int pressed) {
  const int r = std::min(width / 4 + 1, height / 4 + 1);
  SelectObject(dc, Welkor_GetPen(11));
  SelectObject(dc, Welkor_GetBrush(11));
  RoundRect(dc, left + 4, top + 4, left + width, top + height, r, r);
  SelectObject(dc, Welkor_GetPen(pressed == 1 ? 15 : 0));
  SelectObject(dc, Welkor_GetBrush(pressed == 1 ? 0 : 14));
  SetTextColor(dc, Welkor_GetColor(pressed == 1 ? 15 : 0));
  RoundRect(dc, left, top, left + width - 4, top + height - 4, r, r);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, Welkor_GetFont(Welkor_TextButtonFontSlot(height)));
  RECT face{left, top, left + width - 4, top + height - 4};
  if (text) DrawTextA(dc, text, -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
#endif
