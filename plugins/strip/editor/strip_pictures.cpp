// The pictures are drawn here rather than shipped: flat panels, round knob faces and lamp buttons in the sizes
// the editor's layout expects, with the labels and scales written into the background.
#include "plugins/strip/editor/strip_pictures.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

using namespace winui;

namespace {

// The map owns its bitmaps, and StripPictures_Load takes an empty map to mean that nothing is
// loaded.
std::map<int, HBITMAP> gPictures;

constexpr COLORREF kPanel = RGB(0x4A, 0x50, 0x58);
constexpr COLORREF kWell = RGB(0x18, 0x1C, 0x20);
constexpr COLORREF kInk = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kScale = RGB(0xB0, 0xB8, 0xC0);

// Keeps a 32-bit bitmap selected in a memory DC while it is drawn on. Take ends the drawing and
// hands the bitmap to the caller, who then has to delete it; no drawing method may follow, since
// the DC is gone.
class Painter {
 public:
  Painter(int width, int height, COLORREF fill) : width_(width), height_(height) {
    bitmap_ = CreateBitmap(width, height, 1, 32, nullptr);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    // CreateBitmap got no initial pixels, so the whole area is filled before anything else is
    // drawn.
    Box(0, 0, width, height, fill);
    SetBkMode(dc_, TRANSPARENT);
  }
  ~Painter() {
    // After Take dc_ is null, so the DC is not deleted a second time.
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
  }
  // FillRect leaves out the right and bottom edges, so exactly w x h pixels are set; Bevel and
  // Tick rely on this for their one-pixel lines.
  void Box(int x, int y, int w, int h, COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    const RECT r{x, y, x + w, y + h};
    FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }
  // A raised or sunken one-pixel frame.
  void Bevel(int x, int y, int w, int h, bool raised) {
    const COLORREF light = RGB(0xD8, 0xDC, 0xE0), dark = RGB(0x20, 0x24, 0x28);
    Box(x, y, w, 1, raised ? light : dark);
    Box(x, y, 1, h, raised ? light : dark);
    // Drawn last, the bottom and right lines win the corners they share with the left and top
    // lines.
    Box(x, y + h - 1, w, 1, raised ? dark : light);
    Box(x + w - 1, y, 1, h, raised ? dark : light);
  }
  void Disc(int x, int y, int w, int h, COLORREF fill, COLORREF edge) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ b = SelectObject(dc_, brush), p = SelectObject(dc_, pen);
    Ellipse(dc_, x, y, x + w, y + h);
    // A brush or pen must not be deleted while it is selected, so the old ones go back first.
    SelectObject(dc_, b);
    SelectObject(dc_, p);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  void Text(int x, int y, const char* text, COLORREF c = kInk) {
    SetTextColor(dc_, c);
    TextOutA(dc_, x, y, text, static_cast<int>(std::strlen(text)));
  }
  // A scale tick with its number at its right.
  void Tick(int x, int y, const char* label, COLORREF c = kScale) {
    Box(x, y, 4, 1, c);
    if (label) Text(x + 5, y - 5, label, c);
  }
  void Font(HFONT font) { SelectObject(dc_, font); }
  HBITMAP Take() {
    // The bitmap has to leave this DC, because a bitmap can be selected into only one DC at a
    // time.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    dc_ = nullptr;
    return bitmap_;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

std::string Db(int value) { return value > 0 ? "+" + std::to_string(value) : std::to_string(value); }

HBITMAP Background() {
  Painter p(170, 650, kPanel);
  HFONT font = CreateFontA(-9, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
  p.Font(font);
  p.Bevel(0, 0, 170, 650, true);
  // Top left: the two buttons' labels.
  p.Text(4, 4, "On / Off");
  p.Text(4, 54, "Display");
  p.Text(4, 86, "meter");
  // The output gain slider's well and its scale, +48 at the top of its travel to -48 at the bottom.
  p.Text(4, 204, "Output Gain");
  p.Box(2, 216, 45, 425, kWell);
  p.Bevel(1, 215, 47, 427, false);
  for (int db = 48; db >= -48; db -= 12) {
    // The 17 is half the 34-pixel thumb, so a tick marks the thumb's centre: +48 lies at 233, 0 at
    // 233 + 195 = 428 and -48 at 233 + 391 = 624.
    const int y = 216 + 17 + (48 - db) * (425 - 34) / 96;
    p.Tick(36, y, nullptr);
  }
  // The three meter columns: wells behind the bars and their dB scales, 4 pixels per dB.
  struct Column {
    const char* label;
    int x, y, top, bottom;
  };
  const Column columns[] = {{"In", 55, 9, 6, -42}, {"Red", 55, 221, 0, -30}, {"Out", 56, 436, 6, -42}};
  for (const Column& c : columns) {
    // The origins in the table repeat those MeterEngine_Create gives its 12 x 195 bars, and the
    // well adds one pixel on each side. Move a bar and its column together.
    p.Box(c.x - 1, c.y - 1, 14, 197, kWell);
    p.Text(c.x - 2, c.y + 196, c.label);
    // A column that starts at +6 has its zero 24 pixels down: for "In" 9 + 24 = 33, which puts -42
    // at 33 + 168 = 201.
    const int zero = c.top == 0 ? c.y : c.y + 4 * 6;
    for (int db = c.top; db >= c.bottom; db -= 6) {
      const int y = zero - db * 4;
      p.Tick(c.x + 13, y, nullptr);
      p.Text(c.x + 18, y - 5, Db(db).c_str(), kScale);
    }
  }
  // The right column, top to bottom.
  p.Text(112, 4, "Gain");
  p.Text(100, 56, "-24");
  p.Text(148, 56, "+24");
  p.Text(100, 80, "EQ");
  p.Text(112, 100, "Treble");
  p.Text(100, 150, "150   4k");
  p.Text(104, 200, "1.2k 2.4k");
  p.Text(112, 214, "Mid");
  p.Text(112, 270, "Low");
  p.Text(98, 325, "EQ POST");
  p.Text(98, 336, "COMP.");
  p.Text(98, 354, "SIDE CH.");
  p.Text(122, 378, "Hard");
  p.Text(122, 399, "Medium");
  p.Text(122, 420, "Soft");
  p.Text(100, 446, "Attack");
  p.Text(98, 502, "-6  Threshold  -30");
  p.Text(130, 549, "Auto");
  p.Text(130, 560, "make up");
  p.Text(100, 614, "1   Ratio   8");
  p.Font(nullptr);
  DeleteObject(font);
  return p.Take();
}

HBITMAP KnobFace(COLORREF cap) {
  Painter p(32, 32, kPanel);
  p.Disc(1, 1, 31, 31, RGB(0x10, 0x10, 0x10), RGB(0x10, 0x10, 0x10));
  p.Disc(4, 4, 26, 26, cap, RGB(0xE0, 0xE0, 0xE0));
  return p.Take();
}

HBITMAP ButtonFace(COLORREF lamp, bool lit) {
  Painter p(24, 18, RGB(0x60, 0x66, 0x70));
  // A lit button also looks pressed: its frame is sunken, an unlit one's is raised.
  p.Bevel(0, 0, 24, 18, !lit);
  p.Box(6, 5, 12, 8, lit ? lamp : RGB(0x30, 0x30, 0x30));
  return p.Take();
}

HBITMAP SliderBackground() {
  Painter p(45, 425, kWell);
  // The groove stops 17 pixels short of both ends, the reach of the thumb's centre, and so spans
  // the same 391 pixels as the background's ticks.
  p.Box(21, 17, 3, 425 - 34, RGB(0x60, 0x60, 0x60));
  return p.Take();
}

HBITMAP SliderThumb() {
  Painter p(18, 34, RGB(0xA0, 0xA8, 0xB0));
  p.Bevel(0, 0, 18, 34, true);
  p.Box(1, 16, 16, 2, RGB(0xF0, 0x20, 0x20));
  return p.Take();
}

}  // namespace

void StripPictures_Load() {
  // A second load would overwrite the handles and lose the bitmaps behind them.
  if (!gPictures.empty()) return;
  gPictures[800] = Background();
  gPictures[809] = KnobFace(RGB(0x38, 0x60, 0xA0));
  gPictures[810] = KnobFace(RGB(0x70, 0x70, 0x78));
  gPictures[811] = KnobFace(RGB(0xA0, 0x40, 0x30));
  gPictures[812] = KnobFace(RGB(0x40, 0x80, 0x50));
  gPictures[830] = ButtonFace(RGB(0xF0, 0xC0, 0x20), true);
  gPictures[831] = ButtonFace(RGB(0xF0, 0xC0, 0x20), false);
  gPictures[832] = ButtonFace(RGB(0x30, 0xF0, 0x40), true);
  gPictures[833] = ButtonFace(RGB(0x30, 0xF0, 0x40), false);
  gPictures[850] = SliderBackground();
  gPictures[851] = SliderThumb();
}

void StripPictures_Free() {
  // Handles given out by StripPicture are dead after this, so nothing may still draw with them.
  for (auto& [number, bitmap] : gPictures) DeleteObject(bitmap);
  gPictures.clear();
}

HBITMAP StripPicture(int number) {
  // Looked up with find, because operator[] would insert a null entry for an unknown number and
  // make StripPictures_Load believe the pictures are there.
  auto it = gPictures.find(number);
  return it == gPictures.end() ? nullptr : it->second;
}
