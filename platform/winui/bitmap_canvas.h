// A 32-bit drawing surface for the programs that draw plug-in editors' pictures at build time: simple shapes
// and text through winui's GDI, written out as a 24-bit BMP file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/winui/winui.h"

namespace winui {

// Holds a bitmap selected into a memory DC for the object's whole life, so the picture builds up
// over successive calls. The drawing methods reach the pixels through the DC, while write reads
// the same memory directly through bits_. Each drawing method makes the GDI objects it needs and
// deletes them before returning, after selecting the previous ones back where it had selected its
// own.
class BitmapCanvas {
 public:
  BitmapCanvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height stores rows top-down, so pixel (x, y) is bits_[y * width_ + x], as write
    // expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    // Text then leaves the pixels between the glyph strokes as they were.
    SetBkMode(dc_, TRANSPARENT);
  }
  ~BitmapCanvas() {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first. Deleting the bitmap also frees the memory behind bits_.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  BitmapCanvas(const BitmapCanvas&) = delete;
  BitmapCanvas& operator=(const BitmapCanvas&) = delete;

  HDC dc() const { return dc_; }

  void fill(int l, int t, int r, int b, COLORREF c) {
    const RECT box{l, t, r, b};
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc_, &box, brush);
    DeleteObject(brush);
  }
  void frame(int l, int t, int r, int b, COLORREF c) {
    const RECT box{l, t, r, b};
    HBRUSH brush = CreateSolidBrush(c);
    FrameRect(dc_, &box, brush);
    DeleteObject(brush);
  }
  void text(const char* s, int l, int t, int r, int b, COLORREF c, int height, UINT align = DT_CENTER,
            bool bold = false) {
    HFONT font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc_, font);
    SetTextColor(dc_, c);
    RECT box{l, t, r, b};
    // DT_VCENTER works only together with DT_SINGLELINE; DT_NOPREFIX draws an ampersand as itself.
    DrawTextA(dc_, s, -1, &box, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc_, old);
    DeleteObject(font);
  }
  // The alignment comes before the weight: a lone bold flag would otherwise pass as an alignment.
  void text(const char*, int, int, int, int, COLORREF, int, bool) = delete;
  void disc(int cx, int cy, int radius, COLORREF fillColour, COLORREF edge) {
    HBRUSH brush = CreateSolidBrush(fillColour);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ ob = SelectObject(dc_, brush), op = SelectObject(dc_, pen);
    // Ellipse leaves out the right and bottom edges, hence the + 1: centre 10 with radius 5 covers
    // 5 to 15.
    Ellipse(dc_, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
    SelectObject(dc_, ob);
    SelectObject(dc_, op);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  void line(int x0, int y0, int x1, int y1, COLORREF c, int width = 1) {
    HPEN pen = CreatePen(PS_SOLID, width, c);
    HGDIOBJ op = SelectObject(dc_, pen);
    MoveToEx(dc_, x0, y0, nullptr);
    LineTo(dc_, x1, y1);
    SelectObject(dc_, op);
    DeleteObject(pen);
  }
  bool write(const std::string& path) const {
    // BMP rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
    const std::size_t stride = (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> d(54 + stride * height_, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    d[0] = 'B', d[1] = 'M';
    put(2, static_cast<std::uint32_t>(d.size()), 4);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width_), 4);
    put(22, static_cast<std::uint32_t>(height_), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // A positive height in the header means bottom-up rows, so row 0 goes last.
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        put(54 + stride * (height_ - 1 - y) + static_cast<std::size_t>(x) * 3,
            bits_[y * width_ + x] & 0xFFFFFF, 3);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
    return static_cast<bool>(out);
  }

 private:
  int width_, height_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  HDC dc_;
  std::uint32_t* bits_ = nullptr;
};

}  // namespace winui
