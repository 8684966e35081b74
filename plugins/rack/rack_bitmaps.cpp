// The pictures are drawn here rather than shipped: plain bevelled panels in the sizes the rack's layout
// expects (background with four numbered rows, row, selector, lamps, buttons).
#include "plugins/rack/rack_bitmaps.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// bitmap.pixels points into the vector beside it, so the two live and die together.
struct Picture {
  RackBitmap bitmap;
  std::vector<std::uint32_t> pixels;
};

// Held by pointer so that addresses given out by RackBitmaps_Get stay good while the list grows.
std::vector<std::unique_ptr<Picture>> gPictures;

class Canvas {
 public:
  Canvas(int w, int h, std::uint32_t fill) : w_(w), h_(h), p_(static_cast<std::size_t>(w) * h, fill) {}
  void Rect(int x, int y, int w, int h, std::uint32_t c) {
    // Clipped to the canvas: Rect(-2, 0, 5, 1, c) fills columns 0 to 2 of the top row.
    for (int j = std::max(0, y); j < std::min(h_, y + h); ++j)
      for (int i = std::max(0, x); i < std::min(w_, x + w); ++i) p_[static_cast<std::size_t>(j) * w_ + i] = c;
  }
  // A raised (or sunken) frame.
  void Bevel(int x, int y, int w, int h, bool raised) {
    const std::uint32_t light = raised ? 0xE0E0E0 : 0x303030, dark = raised ? 0x303030 : 0xE0E0E0;
    Rect(x, y, w, 1, light);
    Rect(x, y, 1, h, light);
    // Drawn after the light edges, so the dark ones own the bottom left and top right corners.
    Rect(x, y + h - 1, w, 1, dark);
    Rect(x + w - 1, y, 1, h, dark);
  }
  // The digits 1 to 4 as bars of a tiny seven-segment face.
  void Digit(int x, int y, int d, std::uint32_t c) {
    // One bit per bar, a in the lowest: 0x06 for the digit 1 lights b and c, the two on the right.
    // d must be 0 to 4, and the face is 5 by 8 pixels.
    static const unsigned char kSegments[5] = {0, 0x06, 0x5B, 0x4F, 0x66};  // gfedcba
    const unsigned char s = kSegments[d];
    if (s & 0x01) Rect(x, y, 5, 1, c);
    if (s & 0x02) Rect(x + 4, y, 1, 4, c);
    if (s & 0x04) Rect(x + 4, y + 4, 1, 4, c);
    if (s & 0x08) Rect(x, y + 7, 5, 1, c);
    if (s & 0x10) Rect(x, y + 4, 1, 4, c);
    if (s & 0x20) Rect(x, y, 1, 4, c);
    if (s & 0x40) Rect(x, y + 3, 5, 1, c);
  }
  std::vector<std::uint32_t> Take() { return std::move(p_); }

 private:
  int w_, h_;
  std::vector<std::uint32_t> p_;
};

// w and h must be the canvas's own size, as readers find a pixel by them. The address is taken
// after Take has moved the pixels to their final home.
void Add(int id, int w, int h, Canvas&& canvas) {
  auto picture = std::make_unique<Picture>();
  picture->pixels = canvas.Take();
  picture->bitmap = {id, w, h, picture->pixels.data()};
  gPictures.push_back(std::move(picture));
}

Canvas Background() {
  Canvas c(272, 114, 0x5A5F66);
  c.Bevel(0, 0, 272, 114, true);
  c.Rect(8, 9, 180, 96, 0x202428);
  c.Bevel(7, 8, 182, 98, false);
  for (int row = 0; row < 4; ++row) {
    // Rows are 24 high from y 9, and the last line of each is a divider: 32, 56, 80 and 104. An
    // 8-high digit at 17 sits in the middle of the first.
    c.Rect(8, 9 + 24 * row + 23, 180, 1, 0x3A3F44);
    c.Digit(192, 17 + 24 * row, row + 1, 0xF0F0F0);
  }
  c.Bevel(202, 7, 21, 17, false);   // MUTE
  c.Bevel(207, 48, 21, 17, false);  // SAVE RACK
  c.Bevel(238, 48, 21, 17, false);  // LOAD RACK
  c.Rect(239, 88, 23, 20, 0x2F6FA8);  // the context box
  c.Bevel(239, 88, 23, 20, true);
  return c;
}

Canvas Lamp(std::uint32_t on, bool lit) {
  Canvas c(17, 20, 0x202428);
  c.Rect(4, 5, 9, 10, lit ? on : 0x404040);
  c.Bevel(3, 4, 11, 12, false);
  return c;
}

Canvas Button(bool down) {
  Canvas c(19, 15, down ? 0x4A4F56 : 0x8A9099);
  c.Bevel(0, 0, 19, 15, !down);
  return c;
}

}  // namespace

void RackBitmaps_Load(void*) {
  // A second call changes nothing, so pictures already handed out stay valid until
  // RackBitmaps_Free.
  if (!gPictures.empty()) return;
  Add(500, 272, 114, Background());
  Canvas row(180, 24, 0x34404C);
  row.Bevel(0, 0, 180, 24, true);
  Add(501, 180, 24, std::move(row));
  Canvas selector(400, 250, 0x5A5F66);
  selector.Bevel(0, 0, 400, 250, true);
  selector.Rect(5, 190, 390, 20, 0x202428);
  Add(502, 400, 250, std::move(selector));
  Add(505, 17, 20, Lamp(0x20E040, false));
  Add(506, 17, 20, Lamp(0x20E040, true));
  Add(520, 17, 20, Lamp(0xE02020, false));
  Add(521, 17, 20, Lamp(0xE02020, true));
  Add(522, 19, 15, Button(false));
  Add(523, 19, 15, Button(true));
}

void RackBitmaps_Free() { gPictures.clear(); }

const RackBitmap* RackBitmaps_Get(int id) {
  for (const auto& p : gPictures)
    if (p->bitmap.id == id) return &p->bitmap;
  return nullptr;
}
