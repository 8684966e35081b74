// The faces are drawn from a few shapes: a bevelled plate, a lit or unlit lamp, a tile of brushed grey.

#include "plugins/controls/pictures.h"

#include <cstdlib>

using namespace winui;

namespace {

constexpr WelkorPictureSize kSizes[19] = {{24, 16}, {24, 16}, {33, 23},  {33, 23}, {16, 16}, {16, 16}, {160, 96},
                                          {32, 32}, {17, 128}, {15, 20}, {128, 17}, {20, 15}, {80, 80}, {12, 12},
                                          {300, 50}, {50, 100}, {100, 50}, {50, 50}, {80, 100}};

void plate(HDC dc, int w, int h, COLORREF face) {
  HBRUSH b = CreateSolidBrush(face);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, b);
  DeleteObject(b);
  HPEN light = CreatePen(PS_SOLID, 0, RGB(240, 240, 240)), dark = CreatePen(PS_SOLID, 0, RGB(60, 60, 60));
  HGDIOBJ old = SelectObject(dc, light);
  MoveToEx(dc, 0, h - 1, nullptr);
  LineTo(dc, 0, 0);
  LineTo(dc, w - 1, 0);
  SelectObject(dc, dark);
  LineTo(dc, w - 1, h - 1);
  LineTo(dc, -1, h - 1);
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

void lamp(HDC dc, int w, int h, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  HGDIOBJ oldBrush = SelectObject(dc, b);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  const int d = std::min(w, h) / 2;
  Ellipse(dc, w / 2 - d / 2, h / 2 - d / 2, w / 2 + d / 2 + 1, h / 2 + d / 2 + 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(b);
}

void tile(HDC dc, int w, int h) {
  // A grey with a fixed grain, so that tiles join without a seam.
  unsigned seed = 1512;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int g = 150 + static_cast<int>((seed >> 16) % 12);
      SetPixel(dc, x, y, RGB(g, g, g + 4));
    }
}

HBITMAP draw(int w, int h, int kind) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
  if (!bm) {
    DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bm);
  switch (kind) {
    case 0:  // off
      plate(dc, w, h, RGB(120, 120, 120));
      lamp(dc, w, h, RGB(60, 20, 20));
      break;
    case 1:  // on
      plate(dc, w, h, RGB(120, 120, 120));
      lamp(dc, w, h, RGB(250, 40, 30));
      break;
    case 2:
      tile(dc, w, h);
      break;
    default:  // icons and the plug-ins' plates: a plate marked by its number
      plate(dc, w, h, RGB(200, 200, 200));
      lamp(dc, w, h, RGB(40 + kind * 7 % 200, 90, 200 - kind * 5 % 150));
      break;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

}  // namespace

WelkorPictureSize WelkorPictures_Size(int number) {
  if (number >= 1500 && number <= 1518) return kSizes[number - 1500];
  if (number >= 1600 && number <= 1619) return {32, 32};
  return {0, 0};
}

HBITMAP WelkorPictures_Bitmap(int number) {
  if (number < 1500 || number > 1518) return nullptr;
  const WelkorPictureSize s = kSizes[number - 1500];
  const int kind = number == 1500 ? 0 : number == 1501 ? 1 : number == 1512 ? 2 : number;
  return draw(s.width, s.height, kind);
}

HICON WelkorPictures_Icon(int number) {
  if (number < 1600 || number > 1619) return nullptr;
  return static_cast<HICON>(draw(32, 32, number));
}
