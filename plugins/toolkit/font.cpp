/*
 * Turns a glyph strip into drawn text. The constructor cuts the strip into glyphs by its marker
 * row, draw_text aligns and clips one line and calls draw_glyph for each visible piece, and the
 * two font classes blend pixels into the buffer in their own format. FontFactory picks the class
 * from the resource header. The pixel plane is referenced, not copied, so it must outlive the
 * font.
 */
#include "plugins/toolkit/font.h"

#include <algorithm>
#include <cstring>

#include "plugins/framework/sys.h"
#include "plugins/toolkit/picture.h"

namespace pengui {

// The last row holds markers, so the text height is one less than the strip's. An empty strip gets
// no glyphs and draws nothing.
FontInterface::FontInterface(std::int32_t width, std::int32_t height, const std::uint8_t* plane, int bpp)
    : size{width, height}, text_height(height - 1), pixels(plane) {
  if (width <= 0 || height <= 0) {
    text_height = std::max(0, text_height);
    return;
  }
  const std::uint8_t* marker = plane + static_cast<std::ptrdiff_t>(height - 1) * width * bpp;
  int start = 0;
  for (int x = 1; x <= width; ++x) {
    // Compares the first byte of neighbouring pixels. Testing x == width first closes the last run
    // without reading past the row. Markers 5 5 5 9 9 give the glyphs (3, 0) and (2, 3).
    if (x == width || marker[x * bpp] != marker[(x - 1) * bpp]) {
      glyphs.emplace_back(x - start, start);
      start = x;
    }
  }
}

// The rect is the visible part in text area coordinates, and its left top corner lands on buffer
// pixel (0, 0). With W = 100, left = 20 and right = 60, vis_w is 80, then 40, and columns 20 to 59
// go to buffer x 0 to 39.
void FontInterface::draw_text(Rect rect, RenderingBufferInterface* buffer, const TextLayout& layout) const {
  // Capping H at text_height keeps the marker row out of the picture.
  const int W = layout.size.x, H = std::min(layout.size.y, text_height);
  // Buffer x of the text area's left edge, first visible text column, visible width; the same vertically.
  int origin_x, from_x, vis_w, origin_y, from_y, vis_h;
  if (rect.left < 1) {
    origin_x = -rect.left, from_x = 0, vis_w = W;
  } else {
    origin_x = -rect.left, from_x = rect.left, vis_w = W - rect.left;
  }
  if (rect.right < W) vis_w -= W - rect.right;
  if (rect.top < 1) {
    origin_y = -rect.top, from_y = 0, vis_h = H;
  } else {
    origin_y = -rect.top, from_y = rect.top, vis_h = H - rect.top;
  }
  if (rect.bottom < H) vis_h -= H - rect.bottom;
  if (vis_w <= 0 || vis_h <= 0) return;
  const int n = static_cast<int>(glyphs.size());
  int x = 0;
  // The width counts just the characters that have a glyph, as the drawing loop does. Text wider
  // than the area makes free negative: 130 columns in 100, aligned right, start at -30 and lose
  // their first 30 columns.
  if (layout.alignment != 0) {
    int total = 0;
    for (unsigned char ch : layout.drawn)
      if (ch < n) total += glyphs[ch].first;
    int free = W - total;
    x = layout.alignment == 1 ? free / 2 : free;
  }
  const int win_l = from_x, win_r = from_x + vis_w;  // text columns shown
  for (unsigned char ch : layout.drawn) {
    // Codes beyond the table are skipped and take no room.
    if (ch >= n) continue;
    auto [gw, gs] = glyphs[ch];
    int l = std::max(x, win_l), r = std::min(x + gw, win_r);
    if (l < r)
      draw_glyph({gs + (l - x), from_y, gs + (r - x), from_y + vis_h}, {origin_x + l, origin_y + from_y}, buffer,
                 layout.colour);
    // Advances even when the glyph was clipped away, so later ones keep their place.
    x += gw;
  }
}

namespace {

// Hands mix the pixel's index in the plane, not its byte offset, and a reference to the buffer
// word. Pixels outside the glyph rows or the buffer are skipped one by one, so callers may pass
// rectangles that overhang.
template <typename Mix>
void for_each_glyph_pixel(const FontInterface& f, Rect s, Point d, RenderingBufferInterface* buffer, Mix mix) {
  std::uint32_t* px = buffer->pixels();
  if (!px) return;
  for (int y = s.top; y < s.bottom; ++y) {
    int by = d.y + (y - s.top);
    if (y < 0 || y >= f.text_height || by < 0 || by >= buffer->height) continue;
    for (int x = s.left; x < s.right; ++x) {
      int bx = d.x + (x - s.left);
      if (x < 0 || x >= f.size.x || bx < 0 || bx >= buffer->width) continue;
      mix(static_cast<std::ptrdiff_t>(y) * f.size.x + x, px[static_cast<std::ptrdiff_t>(by) * buffer->width + bx]);
    }
  }
}

// Moves each colour channel by m/256 of the difference and keeps the top byte of d. From 0 to 200
// with m = 128 gives 100; from 0 to 255 with m = 255 gives 254, as the divisor is 256.
std::uint32_t mix_channels(std::uint32_t d, std::uint32_t c, int m) {
  std::uint32_t out = d & 0xff000000u;
  for (int sh = 0; sh < 24; sh += 8) {
    int dc = static_cast<int>((d >> sh) & 0xff), cc = static_cast<int>((c >> sh) & 0xff);
    out |= static_cast<std::uint32_t>((dc + (((cc - dc) * m) >> 8)) & 0xff) << sh;
  }
  return out;
}

}  // namespace

void UnicolorFont::draw_glyph(Rect source, Point dest, RenderingBufferInterface* buffer, std::uint32_t colour) const {
  // The colour is 0xRRGGBB, as the buffer's words are.
  for_each_glyph_pixel(*this, source, dest, buffer, [&](std::ptrdiff_t i, std::uint32_t& d) {
    int m = pixels[i];
    // Zero coverage leaves the buffer word untouched.
    if (m) d = mix_channels(d, colour, m);
  });
}

// Two bytes per pixel, a palette index and a transparency. The palette is copied, and clamping the
// count to 256 keeps the copy within the 1024 bytes; the source must hold that many 4-byte
// entries.
MulticolorFont::MulticolorFont(std::int32_t width, std::int32_t height, const std::uint8_t* plane,
                               const std::uint8_t* palette, int palette_count)
    : FontInterface(width, height, plane, 2), palette_(1024, 0) {
  if (palette) std::memcpy(palette_.data(), palette, 4 * static_cast<std::size_t>(std::clamp(palette_count, 0, 256)));
}

// The text colour is ignored, since the palette supplies it. Transparency 255 skips the pixel, and
// 0 blends with m = 255.
void MulticolorFont::draw_glyph(Rect source, Point dest, RenderingBufferInterface* buffer, std::uint32_t) const {
  for_each_glyph_pixel(*this, source, dest, buffer, [&](std::ptrdiff_t i, std::uint32_t& d) {
    int index = pixels[2 * i], t = pixels[2 * i + 1];
    const std::uint8_t* p = palette_.data() + 4 * index;
    std::uint32_t c = p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
    if (t != 255) d = mix_channels(d, c, 255 - t);
  });
}

// Created on the first call and shared by all callers.
FontFactory& FontFactory::use_instance() {
  static FontFactory instance;
  return instance;
}

// Returns a new font that the caller must delete, or null when the resource is missing, too short,
// of another format or refused by parse_apic.
FontInterface* FontFactory::create(const char* name) {
  std::size_t size = 0;
  const std::uint8_t* data = sys::get_resource("APIC", name, &size);
  if (!data || size < 36) return nullptr;
  ApicHeader h;
  const std::uint8_t *pixels, *palette;
  // Put together byte by byte, low byte first, so neither alignment nor the machine's byte order
  // matters.
  std::int32_t kind = static_cast<std::int32_t>(data[8] | data[9] << 8 | data[10] << 16 | data[11] << 24);
  std::int32_t bits = static_cast<std::int32_t>(data[12] | data[13] << 8 | data[14] << 16 | data[15] << 24);
  if (kind == 1 && bits == 8) {
    if (!parse_apic(data, size, &h, 2, &pixels, &palette)) return nullptr;
    return new MulticolorFont(h.width, h.height, pixels, palette, h.palette_count);
  }
  if (kind == 2 && bits == 0) {
    if (!parse_apic(data, size, &h, 1, &pixels, &palette)) return nullptr;
    return new UnicolorFont(h.width, h.height, pixels);
  }
  return nullptr;
}

}  // namespace pengui
