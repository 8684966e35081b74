// Software GDI on 32-bit pixels: device contexts of windows, memory bitmaps and DIB sections, pens, brushes,
// lines, rectangles, the binary and ternary raster operations, blits and text.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/winui/internal.h"

namespace winui {
namespace detail {
namespace {

// Handles are integers from one counter, looked up in separate tables for objects and device
// contexts, so a deleted handle is found as null instead of leaving a stale pointer. A typical
// drawing call converts logical coordinates with the DC's mapping, lets resolve() turn the DC into
// a Target (pixels, origin, clip), writes inside that clip and ends in touched(), which puts
// excluded areas back and marks the window dirty. Clip rectangles and holes are stored relative to
// the DC's origin, while Target coordinates count from the start of the pixel buffer. Functions
// here call one another while holding tableLock(), so that lock has to be re-entrant.
struct GdiObject {
  enum Kind { Pen, Brush, Font, Bitmap, Region } kind = Pen;
  bool stock = false;
  int penStyle = PS_SOLID;
  int penWidth = 1;
  COLORREF color = 0;
  bool hollow = false;  // NULL_BRUSH, PS_NULL
  LOGFONTA font{};
  int width = 0, height = 0;
  std::vector<std::uint32_t> owned;
  // Points into owned for the bitmaps made here. CreateDIBSection also hands this address to its
  // caller, so owned must not be resized while the bitmap lives.
  std::uint32_t* bits = nullptr;
  bool bottomUp = false;
  // While this is above zero, DeleteObject refuses the bitmap and SelectObject refuses to put it
  // into another DC.
  int selectedIn = 0;  // memory DCs holding the bitmap
  RECT region{};              // bounding box
  std::vector<RECT> pieces;   // the region as a union of rectangles
  std::vector<std::uint32_t> pattern;  // pattern brushes: 8 × 8 pixels
};

// The part of a DC that SaveDC copies and RestoreDC puts back as one value. The handles in it do
// not own their objects; drawing code looks them up again at each call.
struct DcState {
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  HBITMAP bitmap;
  COLORREF text, bk;
  int bkMode;
  UINT align;
  int rop2;
  // Kept in logical units and mapped when LineTo draws, so a change of origin or extent after
  // MoveToEx also moves the start of the next line.
  POINT pos;
  bool hasClip;
  RECT clip;
  std::vector<RECT> holes;  // ExcludeClipRect and the gaps of a complex clip region, logical coordinates
  int mapMode;
  POINT windowOrg, viewportOrg;
  SIZE windowExt, viewportExt;
};

// A window DC stores the window's id and not a pointer. resolve() looks the window up at each
// call, so drawing fails cleanly once the window is gone and follows it when it moves.
struct Dc {
  std::uintptr_t window = 0;  // window DC; 0: memory DC
  bool whole = false;         // GetWindowDC: the frame included, origin at the window's corner
  bool paint = false;
  RECT paintArea{};  // client coordinates
  DcState s{};
  std::vector<DcState> saved;
};

// Objects and DCs share the counter, so no object handle equals a DC handle. It starts far above
// 31, because brushColor() reads the values 1 to 31 as system colour indices. The unique_ptr
// entries keep GdiObject and Dc addresses stable while the maps grow.
struct Tables {
  std::map<std::uintptr_t, std::unique_ptr<GdiObject>> objects;
  std::map<std::uintptr_t, std::unique_ptr<Dc>> dcs;
  std::uintptr_t next = 0x200000;
  std::map<int, std::uintptr_t> stock;
  std::map<int, std::uintptr_t> sysBrushes;
};

Tables& tables() {
  static Tables t;
  return t;
}

std::uintptr_t addObject(std::unique_ptr<GdiObject> o) {
  auto& t = tables();
  const std::uintptr_t id = t.next++;
  t.objects[id] = std::move(o);
  return id;
}

// The kind is not checked here, so callers test it before they use fields that belong to one kind.
// A null handle finds nothing, as no id is 0.
GdiObject* object(HGDIOBJ h) {
  auto& t = tables();
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second.get();
}

Dc* dcOf(HDC h) {
  auto& t = tables();
  auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.dcs.end() ? nullptr : it->second.get();
}

// The position is the COLOR_xxx index, so entries cannot be reordered. The last index is 24;
// GetSysColor() answers 0, which is black, beyond it.
constexpr DWORD kSysColors[] = {
    RGB(212, 208, 200), RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
};

// Builds the object on first request and remembers its id, so repeated calls give the same handle.
// The stock flag makes DeleteObject leave it alone, which keeps the remembered id valid. An
// unknown selector returns null and registers nothing.
HGDIOBJ stockObject(int which) {
  auto& t = tables();
  auto it = t.stock.find(which);
  if (it != t.stock.end()) return reinterpret_cast<HGDIOBJ>(it->second);
  auto o = std::make_unique<GdiObject>();
  o->stock = true;
  switch (which) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH: {
      // Indexed by the constant itself, which relies on WHITE_BRUSH to BLACK_BRUSH being 0 to 4:
      // GRAY_BRUSH is 2 and gives level 128.
      static constexpr int levels[] = {255, 192, 128, 64, 0};
      o->kind = GdiObject::Brush;
      o->color = RGB(levels[which], levels[which], levels[which]);
      break;
    }
    case NULL_BRUSH:
      o->kind = GdiObject::Brush;
      o->hollow = true;
      break;
    case WHITE_PEN:
    case BLACK_PEN:
      o->kind = GdiObject::Pen;
      o->color = which == WHITE_PEN ? RGB(255, 255, 255) : 0;
      break;
    case NULL_PEN:
      o->kind = GdiObject::Pen;
      o->penStyle = PS_NULL;
      o->hollow = true;
      break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      o->kind = GdiObject::Font;
      o->font.lfHeight = which == SYSTEM_FONT ? -13 : -11;
      o->font.lfWeight = which == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      std::strcpy(o->font.lfFaceName, "Arial");
      break;
    case -2: {  // the screen's pixels for GetDC(nullptr): outlines drawn there stay in memory
      o->kind = GdiObject::Bitmap;
      // The size is read on the first request. Later screen DCs share this bitmap, so what one of
      // them draws can be read back through another.
      o->width = GetSystemMetrics(SM_CXSCREEN);
      o->height = GetSystemMetrics(SM_CYSCREEN);
      o->owned.assign(static_cast<std::size_t>(o->width) * o->height, 0);
      o->bits = o->owned.data();
      break;
    }
    case -1: {  // the 1 × 1 bitmap a new memory DC holds
      o->kind = GdiObject::Bitmap;
      o->width = o->height = 1;
      o->owned.assign(1, 0);
      o->bits = o->owned.data();
      break;
    }
    default:
      return nullptr;
  }
  const std::uintptr_t id = addObject(std::move(o));
  t.stock[which] = id;
  return reinterpret_cast<HGDIOBJ>(id);
}

// The bitmap stays null for window DCs, since resolve() takes their pixels from the top-level
// window. Creators of memory DCs must fill it in, or nothing can be drawn.
DcState freshState() {
  DcState s{};
  s.pen = stockObject(BLACK_PEN);
  s.brush = stockObject(WHITE_BRUSH);
  s.font = stockObject(SYSTEM_FONT);
  s.bitmap = nullptr;
  s.text = 0;
  s.bk = RGB(255, 255, 255);
  s.bkMode = OPAQUE;
  s.align = TA_LEFT | TA_TOP;
  s.rop2 = R2_COPYPEN;
  s.mapMode = MM_TEXT;
  s.windowExt = s.viewportExt = SIZE{1, 1};
  return s;
}

// Logical to device units of a DC's mapping mode. MM_ISOTROPIC keeps one scale on both axes: the viewport
// extent along the axis that would scale more is shrunk, as Windows does.
SIZE viewportExtent(const DcState& s) {
  SIZE v = s.viewportExt;
  if (s.mapMode == MM_ISOTROPIC && s.windowExt.cx && s.windowExt.cy) {
    // Compares the scales |v.cx| / |w.cx| and |v.cy| / |w.cy| by cross-multiplying in 64 bits,
    // without dividing. With a 100 × 100 window extent and a 200 × 50 viewport, ax is 20000 and ay
    // is 5000, so cx shrinks to 100 * 50 / 100 = 50. The sign of the shrunk extent is kept, so a
    // flipped axis stays flipped.
    const long long ax = std::llabs(static_cast<long long>(v.cx)) * std::llabs(static_cast<long long>(s.windowExt.cy));
    const long long ay = std::llabs(static_cast<long long>(v.cy)) * std::llabs(static_cast<long long>(s.windowExt.cx));
    if (ax > ay)
      v.cx = static_cast<LONG>((v.cx < 0 ? -1 : 1) *
                               (std::llabs(static_cast<long long>(s.windowExt.cx)) * std::llabs(static_cast<long long>(v.cy)) /
                                std::llabs(static_cast<long long>(s.windowExt.cy))));
    else if (ay > ax)
      v.cy = static_cast<LONG>((v.cy < 0 ? -1 : 1) *
                               (std::llabs(static_cast<long long>(s.windowExt.cy)) * std::llabs(static_cast<long long>(v.cx)) /
                                std::llabs(static_cast<long long>(s.windowExt.cx))));
  }
  return v;
}

// The extents count in these two modes alone; in the others toDevice() and toLogical() just shift
// by the two origins.
bool scaled(const DcState& s) {
  return s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC;
}

// The result is relative to the DC's origin, so drawing code still adds Target::origin. With
// window origin 10 and extent 100 on viewport origin 5 and extent 200, x = 20 becomes MulDiv(10,
// 200, 100) + 5 = 25. A zero window extent falls back to shifting, which keeps MulDiv from
// dividing by zero.
POINT toDevice(const DcState& s, POINT p) {
  if (!scaled(s) || !s.windowExt.cx || !s.windowExt.cy)
    return POINT{p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y};
  const SIZE v = viewportExtent(s);
  return POINT{MulDiv(p.x - s.windowOrg.x, v.cx, s.windowExt.cx) + s.viewportOrg.x,
               MulDiv(p.y - s.windowOrg.y, v.cy, s.windowExt.cy) + s.viewportOrg.y};
}

// The inverse of toDevice(), but rounding loses detail when the viewport is smaller than the
// window. With extents 100 onto 50, logical 1 maps to device 1, and that maps back to logical 2.
POINT toLogical(const DcState& s, POINT p) {
  const SIZE v = viewportExtent(s);
  if (!scaled(s) || !v.cx || !v.cy)
    return POINT{p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
  return POINT{MulDiv(p.x - s.viewportOrg.x, s.windowExt.cx, v.cx) + s.windowOrg.x,
               MulDiv(p.y - s.viewportOrg.y, s.windowExt.cy, v.cy) + s.windowOrg.y};
}

HDC newDc(std::unique_ptr<Dc> dc) {
  auto& t = tables();
  const std::uintptr_t id = t.next++;
  t.dcs[id] = std::move(dc);
  return reinterpret_cast<HDC>(id);
}

// The pixels a DC draws into, with everything that clips them.
bool resolve(Dc* dc, Target& t) {
  if (!dc) return false;
  // A window has no pixels of its own: it draws into the buffer of its top-level window, shifted
  // by the offset that placement() reports. A missing window, buffer or placement makes resolve()
  // fail, and callers then return their failure value.
  if (dc->window) {
    Window* w = findWindow(reinterpret_cast<HWND>(dc->window));
    if (!w) return false;
    Window* top = topLevelOf(w);
    if (!top || !top->pixels) return false;
    POINT offset;
    RECT visible;
    if (!placement(w, offset, visible)) return false;
    // Moves the origin from the client area back to the window's corner and widens the visible
    // area to the whole window. With insets of 4 and 23, an offset of (104, 123) becomes (100,
    // 100).
    if (dc->whole) {
      const RECT in = frameInsets(*w);
      offset.x -= in.left;
      offset.y -= in.top;
      visible = RECT{offset.x, offset.y, offset.x + w->rect.right - w->rect.left, offset.y + w->rect.bottom - w->rect.top};
    }
    // The Target borrows this memory, so it is used under the lock and not kept from one call to
    // the next.
    t.bits = top->pixels->data.data();
    t.width = top->pixels->width;
    t.height = top->pixels->height;
    t.stride = t.width;
    t.origin = offset;
    t.top = top;
    const RECT all{0, 0, t.width, t.height};
    // Limiting the clip to the buffer is what lets plot(), the fills and blit() index rows without
    // a further bounds check. Later steps may narrow the clip but must not widen it.
    IntersectRect(&t.clip, &visible, &all);
    // A paint DC is confined to the area that BeginPaint took. If nothing was pending, that area
    // is empty, the clip becomes empty and drawing has no effect.
    if (dc->paint) {
      RECT paint = dc->paintArea;
      OffsetRect(&paint, offset.x, offset.y);
      IntersectRect(&t.clip, &t.clip, &paint);
    }
  } else {
    GdiObject* b = object(dc->s.bitmap);
    if (!b || !b->bits) return false;
    t.bits = b->bits;
    t.width = b->width;
    t.height = b->height;
    // The negative stride marks rows stored last row first. Drawing code goes on counting y
    // downwards and reaches rows through row().
    t.stride = b->bottomUp ? -b->width : b->width;
    t.origin = POINT{0, 0};
    t.clip = RECT{0, 0, t.width, t.height};
  }
  if (dc->s.hasClip) {
    RECT c = dc->s.clip;
    OffsetRect(&c, t.origin.x, t.origin.y);
    IntersectRect(&t.clip, &t.clip, &c);
  }
  // Holes are not tested pixel by pixel. The pixels under each hole are copied out before drawing,
  // and touched() writes them back afterwards, so a function that draws through a Target must
  // finish with touched() or the excluded area stays overwritten. A hole entirely outside the clip
  // is skipped.
  for (RECT hole : dc->s.holes) {
    OffsetRect(&hole, t.origin.x, t.origin.y);
    if (!IntersectRect(&hole, &hole, &t.clip)) continue;
    if (!t.kept) t.kept = std::make_shared<std::vector<Target::Kept>>();
    Target::Kept k{hole, {}};
    for (int y = hole.top; y < hole.bottom; ++y)
      k.pixels.insert(k.pixels.end(), t.row(y) + hole.left, t.row(y) + hole.right);
    t.kept->push_back(std::move(k));
  }
  return true;
}

// Restoring comes before the early return, since memory bitmaps can have holes too. It may run
// several times for one Target, as when Rectangle() fills and then outlines, because the kept
// pixels stay in place. The area is in buffer coordinates and may be larger than what changed; it
// is clipped before the window is marked.
void touched(const Target& t, RECT area) {
  if (t.kept)
    for (const Target::Kept& k : *t.kept) {
      const int w = k.area.right - k.area.left;
      for (int y = k.area.top; y < k.area.bottom; ++y)
        std::copy_n(k.pixels.begin() + static_cast<std::ptrdiff_t>(y - k.area.top) * w, w, t.row(y) + k.area.left);
    }
  if (!t.top) return;
  IntersectRect(&area, &area, &t.clip);
  if (!IsRectEmpty(&area)) markDirty(t.top, area);
}

// mode - 1 is a truth table of four bits: neither set, destination only, pen only, both. R2_XORPEN
// is 7, so r is 6 and selects the two "only one set" terms. All 24 colour bits are computed at
// once and the top byte is cleared.
std::uint32_t rop2(int mode, std::uint32_t d, std::uint32_t p) {
  const int r = mode - 1;
  std::uint32_t out = 0;
  if (r & 1) out |= ~p & ~d;
  if (r & 2) out |= ~p & d;
  if (r & 4) out |= p & ~d;
  if (r & 8) out |= p & d;
  return out & 0xFFFFFF;
}

// Bits 16 to 23 of the code are a truth table whose index is 4 * pattern + 2 * source +
// destination. SRCCOPY holds 0xCC there, which sets entries 2, 3, 6 and 7, exactly those with the
// source bit on, so the result is the source.
std::uint32_t rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  const unsigned code = (rop >> 16) & 0xFF;
  std::uint32_t out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out & 0xFFFFFF;
}

// Compares the table entries with the source bit on against their partners with it off; equal
// halves mean the source has no effect. DSTINVERT has 0x55, where both halves give 0x11, so the
// answer is false. SRCCOPY has 0xCC, where 0x33 meets 0.
bool usesSource(DWORD rop) {
  const unsigned code = (rop >> 16) & 0xFF;
  return ((code >> 2) & 0x33) != (code & 0x33);
}

// Takes any coordinates, as it clips each pixel itself. It does not report the change; the caller
// calls touched() once for the whole shape.
void plot(const Target& t, int x, int y, std::uint32_t pixel, int mode) {
  if (x < t.clip.left || x >= t.clip.right || y < t.clip.top || y >= t.clip.bottom) return;
  std::uint32_t& d = t.row(y)[x];
  d = mode == R2_COPYPEN ? pixel : rop2(mode, d, pixel);
}

// Expects buffer coordinates with the origin already added, and reports the change itself. An
// empty or inverted rectangle is zeroed by IntersectRect, so the loops do not run.
void fillDevice(const Target& t, RECT r, std::uint32_t pixel, int mode) {
  IntersectRect(&r, &r, &t.clip);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = t.row(y);
    for (int x = r.left; x < r.right; ++x) row[x] = mode == R2_COPYPEN ? pixel : rop2(mode, row[x], pixel);
  }
  touched(t, r);
}

// A brush's pixels from the device origin; solid brushes fill one pixel.
struct BrushFill {
  bool hollow = true;
  std::uint32_t pixel = 0;
  // Points into the brush object, so a BrushFill must be used under the same lock and not outlive
  // the brush.
  const std::vector<std::uint32_t>* pattern = nullptr;
  // The mask repeats the 8 × 8 tile and also works for negative coordinates. Pixel (10, 3) reads
  // entry 3 * 8 + 2 = 26.
  std::uint32_t at(int x, int y) const { return pattern ? (*pattern)[(y & 7) * 8 + (x & 7)] : pixel; }
};

void fillDeviceWith(const Target& t, RECT r, const BrushFill& b, int mode) {
  IntersectRect(&r, &r, &t.clip);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = t.row(y);
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t p = b.at(x, y);
      row[x] = mode == R2_COPYPEN ? p : rop2(mode, row[x], p);
    }
  }
  touched(t, r);
}

COLORREF brushColor(HBRUSH h, bool& hollow);

// A colour index passed as a handle names no object, so pattern stays null and the solid pixel is
// used.
BrushFill brushFill(HBRUSH h) {
  BrushFill f;
  const COLORREF c = brushColor(h, f.hollow);
  f.pixel = pixelOf(c);
  GdiObject* o = object(h);
  if (o && o->kind == GdiObject::Brush && !o->pattern.empty()) f.pattern = &o->pattern;
  return f;
}

COLORREF brushColor(HBRUSH h, bool& hollow) {
  const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(h);
  // COLOR_WINDOW + 1 is 6, which gives index 5, white. Real handles start far above this range, so
  // the two cannot be confused.
  if (v >= 1 && v <= 31) {  // (HBRUSH)(COLOR_xxx + 1)
    hollow = false;
    return GetSysColor(static_cast<int>(v - 1));
  }
  GdiObject* b = object(h);
  // A null handle, an object of another kind and NULL_BRUSH all count as hollow, so callers skip
  // the fill and need no error path.
  hollow = !b || b->kind != GdiObject::Brush || b->hollow;
  return b ? b->color : 0;
}

// Draws with Bresenham's algorithm from the first point up to but not including the last; a line
// of zero length draws nothing. Coordinates are device units relative to the DC's origin, which is
// added here. A missing or null pen is no error.
void drawLine(Dc* dc, const Target& t, int x0, int y0, int x1, int y1) {
  GdiObject* pen = object(dc->s.pen);
  if (!pen || pen->hollow || pen->penStyle == PS_NULL) return;
  const std::uint32_t pixel = pixelOf(pen->color);
  const int width = std::max(pen->penWidth, 1);
  x0 += t.origin.x;
  x1 += t.origin.x;
  y0 += t.origin.y;
  y1 += t.origin.y;
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, step = 0;
  // Grown by the pen width to cover the squares of a wide pen, with one more at the right and
  // bottom because those edges are exclusive.
  RECT area{std::min(x0, x1) - width, std::min(y0, y1) - width, std::max(x0, x1) + width + 1,
            std::max(y0, y1) + width + 1};
  // The end point is not drawn, so that joined lines do not draw their corners twice.
  while (x0 != x1 || y0 != y1) {
    bool on = true;
    // step counts pixels along the longer axis and starts at 0 for each line, so the pattern
    // begins anew at every joint of a polyline. A dash is 18 pixels on and 6 off.
    if (pen->penStyle == PS_DASH) on = step % 24 < 18;
    if (pen->penStyle == PS_DOT) on = step % 6 < 3;
    if (pen->penStyle == PS_DASHDOT) on = step % 30 < 18 || (step % 30 >= 24 && step % 30 < 27);
    // The gaps of a styled pen take the background colour when the background is opaque.
    const bool gap = !on && dc->s.bkMode == OPAQUE && width == 1;
    if (gap) plot(t, x0, y0, pixelOf(dc->s.bk), dc->s.rop2);
    if (on) {
      if (width == 1) {
        plot(t, x0, y0, pixel, dc->s.rop2);
      } else {
        // A wide pen stamps a square around each point. Width 3 covers y0 - 1 to y0 + 1; an even
        // width of 4 covers y0 - 2 to y0 + 1, one pixel more to the top and left.
        const int half = width / 2;
        for (int yy = y0 - half; yy < y0 - half + width; ++yy)
          for (int xx = x0 - half; xx < x0 - half + width; ++xx) plot(t, xx, yy, pixel, dc->s.rop2);
      }
    }
    ++step;
    // Both tests use the same e2, so one pass can step on both axes. dy is negative here. From (0,
    // 0) to (4, 2), err starts at 2 and the pixels are (0, 0), (1, 1), (2, 1), (3, 2).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  touched(t, area);
}

// Pixels outside the source bitmap or buffer read as black. The source DC's clip is not applied,
// only its size.
std::uint32_t sourcePixel(const Target& s, int x, int y) {
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  return s.row(y)[x] & 0xFFFFFF;
}

// Takes device units relative to each DC's origin, so callers map logical values first. The source
// may be null when the raster operation does not read it; otherwise a source that cannot be
// resolved fails the call before anything is written.
bool blit(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
  std::lock_guard lock(tableLock());
  Dc* d = dcOf(dest);
  Target td;
  if (!resolve(d, td)) return false;
  const bool needSource = usesSource(rop);
  Target ts;
  if (needSource && !resolve(dcOf(source), ts)) return false;
  bool hollow = false;
  const COLORREF pc = brushColor(d->s.brush, hollow);
  const std::uint32_t pattern = hollow ? 0 : pixelOf(pc);
  if (w == 0 || h == 0) return true;
  // Negative sizes mirror; the destination is walked in its own order.
  const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
  // Turns a negative size into the same pixels counted from the other end: position 10 with size
  // -3 becomes 8 with size 3, which is pixels 8 to 10. The mirror flags must be taken before this,
  // since it removes the signs.
  const auto normalise = [](int& pos, int& size) {
    if (size < 0) {
      pos += size + 1;
      size = -size;
    }
  };
  normalise(x, w);
  normalise(y, h);
  normalise(sx, sw);
  normalise(sy, sh);
  std::vector<std::uint32_t> copy;  // source read before any write: the two may overlap
  if (needSource) {
    copy.resize(static_cast<std::size_t>(sw) * sh);
    for (int j = 0; j < sh; ++j)
      for (int i = 0; i < sw; ++i)
        copy[static_cast<std::size_t>(j) * sw + i] =
            sourcePixel(ts, sx + i + ts.origin.x, sy + j + ts.origin.y);
  }
  const int ox = x + td.origin.x, oy = y + td.origin.y;
  for (int j = 0; j < h; ++j) {
    const int dy = oy + j;
    if (dy < td.clip.top || dy >= td.clip.bottom) continue;
    std::uint32_t* row = td.row(dy);
    // Picks the nearest source row: 2 rows stretched to 4 give 0, 0, 1, 1, and mirrored 1, 1, 0,
    // 0. The 64-bit product keeps large sizes from overflowing.
    int srcJ = static_cast<int>((static_cast<long long>(j) * sh) / h);
    if (mirrorY) srcJ = sh - 1 - srcJ;
    for (int i = 0; i < w; ++i) {
      const int dx = ox + i;
      if (dx < td.clip.left || dx >= td.clip.right) continue;
      std::uint32_t s = 0;
      if (needSource) {
        int srcI = static_cast<int>((static_cast<long long>(i) * sw) / w);
        if (mirrorX) srcI = sw - 1 - srcI;
        s = copy[static_cast<std::size_t>(srcJ) * sw + srcI];
      }
      row[dx] = rop == SRCCOPY ? s : rop3(rop, pattern, s, row[dx] & 0xFFFFFF);
    }
  }
  touched(td, RECT{ox, oy, ox + w, oy + h});
  return true;
}

}  // namespace

// Copies the description out under the lock, so the caller does not depend on the font object
// afterwards.
bool fontInfo(HFONT font, LOGFONTA& info) {
  std::lock_guard lock(tableLock());
  GdiObject* f = object(font);
  if (!f || f->kind != GdiObject::Font) return false;
  info = f->font;
  return true;
}

HFONT defaultFont() {
  std::lock_guard lock(tableLock());
  return stockObject(DEFAULT_GUI_FONT);
}

}  // namespace detail

using namespace detail;

HDC GetDC(HWND hwnd) {
  std::lock_guard lock(tableLock());
  // window stays 0 here, so resolve() treats a screen DC as a memory DC on the shared screen
  // bitmap.
  if (!hwnd) {
    auto dc = std::make_unique<Dc>();
    dc->s = freshState();
    dc->s.bitmap = stockObject(-2);
    return newDc(std::move(dc));
  }
  Window* w = findWindow(hwnd);
  if (!w || w->foreign) return nullptr;
  auto dc = std::make_unique<Dc>();
  dc->window = w->id;
  dc->s = freshState();
  if (w->font) dc->s.font = w->font;
  return newDc(std::move(dc));
}

// Holds the lock around GetDC() so that no other thread can use the new DC before whole is set.
// Unlike GetDC(), a null window gives null.
HDC GetWindowDC(HWND hwnd) {
  std::lock_guard lock(tableLock());
  HDC h = hwnd ? GetDC(hwnd) : nullptr;
  if (Dc* dc = dcOf(h)) dc->whole = true;
  return h;
}

// Each GetDC() makes a new DC, so releasing one destroys it together with its selections.
int ReleaseDC(HWND, HDC hdc) {
  return DeleteDC(hdc);
}

// Takes over the pending update area and clips the new DC to it. The lock is scoped to the block,
// so this function does not hold it while the window handles the erase message.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  HDC hdc = nullptr;
  bool erase = false;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w || w->foreign || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    ps->rcPaint = w->hasUpdate ? w->update : RECT{};
    erase = w->erase;
    // Cleared before the erase message goes out, so an area invalidated by the handler stays
    // pending for the next paint.
    w->hasUpdate = false;
    w->erase = false;
    auto dc = std::make_unique<Dc>();
    dc->window = w->id;
    dc->paint = true;
    dc->paintArea = ps->rcPaint;
    dc->s = freshState();
    if (w->font) dc->s.font = w->font;
    hdc = newDc(std::move(dc));
    ps->hdc = hdc;
  }
  // fErase ends up true only when an erase was pending and the handler returned 0, which leaves
  // the background to the caller.
  ps->fErase = erase && SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : erase;
  return hdc;
}

// The update area was already cleared in BeginPaint, so only the DC remains to be freed.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  return ps ? DeleteDC(ps->hdc) : FALSE;
}

HDC CreateCompatibleDC(HDC) {
  std::lock_guard lock(tableLock());
  auto dc = std::make_unique<Dc>();
  dc->s = freshState();
  dc->s.bitmap = stockObject(-1);
  return newDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard lock(tableLock());
  auto& t = tables();
  auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  if (it == t.dcs.end()) return FALSE;
  // Frees the bitmap for deletion or for another DC. The lower bound of 0 matters because the
  // bitmap a new DC starts with was put there without being counted.
  if (GdiObject* b = object(it->second->s.bitmap)) b->selectedIn = std::max(0, b->selectedIn - 1);
  t.dcs.erase(it);
  return TRUE;
}

// Returns the new depth, starting at 1, which RestoreDC accepts as an absolute position. 0 means
// failure.
int SaveDC(HDC hdc) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc || dc->saved.empty()) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // Negative values count back from the newest state and positive ones are depths from 1. With
  // three saved states, -1 gives index 2 and 1 gives index 0; 0 gives -1 and is refused.
  const int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  const HBITMAP current = dc->s.bitmap;
  dc->s = dc->saved[index];
  dc->s.bitmap = current;  // the selected bitmap stays; its selection count is kept right that way
  // Drops the restored state and those saved after it, so a state can be restored once.
  dc->saved.resize(index);
  return TRUE;
}

HGDIOBJ GetStockObject(int which) {
  std::lock_guard lock(tableLock());
  return stockObject(which);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  GdiObject* o = object(h);
  if (!dc || !o) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case GdiObject::Pen:
      old = dc->s.pen;
      dc->s.pen = h;
      break;
    case GdiObject::Brush:
      old = dc->s.brush;
      dc->s.brush = h;
      break;
    case GdiObject::Font:
      old = dc->s.font;
      dc->s.font = h;
      break;
    case GdiObject::Bitmap:
      // Selecting a bitmap again into the DC that already holds it is allowed: the count goes down
      // and up again. Window DCs refuse bitmaps, as their pixels belong to the window.
      if (dc->window || (o->selectedIn && dc->s.bitmap != h)) return nullptr;  // one DC per bitmap
      old = dc->s.bitmap;
      if (GdiObject* b = object(old)) b->selectedIn = std::max(0, b->selectedIn - 1);
      dc->s.bitmap = h;
      ++o->selectedIn;
      break;
    // A region is copied into the clip and not held, so it can be deleted straight away. The
    // return value is a region type and not an old handle, so it must not be selected back.
    case GdiObject::Region:
      SelectClipRgn(hdc, h);
      return reinterpret_cast<HGDIOBJ>(SIMPLEREGION);
  }
  return old;
}

BOOL DeleteObject(HGDIOBJ h) {
  std::lock_guard lock(tableLock());
  auto& t = tables();
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
  // Deleting a stock object reports success and keeps it, while an unknown handle reports failure.
  if (it == t.objects.end() || it->second->stock) return it != t.objects.end();
  if (it->second->selectedIn) return FALSE;
  // A pen, brush or font still selected keeps drawing with the stock object instead.
  for (auto& [id, dc] : t.dcs) {
    if (dc->s.pen == h) dc->s.pen = stockObject(BLACK_PEN);
    if (dc->s.brush == h) dc->s.brush = stockObject(WHITE_BRUSH);
    if (dc->s.font == h) dc->s.font = stockObject(SYSTEM_FONT);
  }
  // stockObject() may have added objects since the lookup above; the iterator is still good
  // because inserting into a std::map does not invalidate iterators.
  t.objects.erase(it);
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // The product is taken in 64 bits. The limit of 2^28 pixels, 1 GiB of memory, also keeps width *
  // height within an int for the loops that use it so.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1LL << 28)) return nullptr;
  std::lock_guard lock(tableLock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Bitmap;
  o->width = width;
  o->height = height;
  o->owned.assign(static_cast<std::size_t>(width) * height, 0);
  o->bits = o->owned.data();
  return reinterpret_cast<HBITMAP>(addObject(std::move(o)));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
  // Cleared first, so every failure path leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Widened before the sign is dropped, as the most negative 32-bit height has no positive 32-bit
  // counterpart.
  const long long height = std::llabs(static_cast<long long>(h.biHeight));
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1 || h.biWidth <= 0 || height == 0 ||
      h.biWidth * height > (1LL << 28))
    return nullptr;
  std::lock_guard lock(tableLock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Bitmap;
  o->width = h.biWidth;
  o->height = static_cast<int>(height);
  // A positive height means that memory starts with the bottom row: with biHeight 10, the address
  // returned through bits is row y = 9.
  o->bottomUp = h.biHeight > 0;
  o->owned.assign(static_cast<std::size_t>(o->width) * o->height, 0);
  o->bits = o->owned.data();
  if (bits) *bits = o->bits;
  return reinterpret_cast<HBITMAP>(addObject(std::move(o)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  std::lock_guard lock(tableLock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Pen;
  o->penStyle = style;
  // Width 0 asks for the thinnest pen and becomes one pixel, so drawing code can count on at least
  // 1.
  o->penWidth = std::max(width, 1);
  o->color = color & 0xFFFFFF;
  o->hollow = style == PS_NULL;
  return reinterpret_cast<HPEN>(addObject(std::move(o)));
}

// Both accepted depths are stored as 32-bit pixels, with one-bit input expanded to black and
// white. Without input bits the bitmap stays black.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  HBITMAP h = CreateCompatibleBitmap(nullptr, width, height);
  if (!h || !bits) return h;
  std::lock_guard lock(tableLock());
  GdiObject* o = object(h);
  const auto* in = static_cast<const std::uint8_t*>(bits);
  if (bitsPerPixel == 32) {
    std::memcpy(o->bits, in, static_cast<std::size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) o->bits[i] &= 0xFFFFFF;
    return h;
  }
  // One-bit rows are padded to 16 bits: width 17 takes (17 + 15) / 16 * 2 = 4 bytes. The highest
  // bit of a byte is the leftmost pixel, so x = 10 is bit 5 of the second byte.
  const int rowBytes = (width + 15) / 16 * 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      o->bits[y * width + x] = (in[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
  return h;
}

// Copies an 8 × 8 tile, so the bitmap may be deleted or redrawn without changing the brush. A
// smaller bitmap repeats within the tile; of a larger one the top left corner is used.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  std::lock_guard lock(tableLock());
  GdiObject* b = object(bitmap);
  if (!b || b->kind != GdiObject::Bitmap || !b->bits) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Brush;
  o->pattern.resize(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int sy = y % b->height, sx = x % b->width;
      // Memory rows of a bottom-up bitmap run the other way: with height 8, y = 0 is stored as row
      // 7.
      const int row = b->bottomUp ? b->height - 1 - sy : sy;
      o->pattern[y * 8 + x] = b->bits[row * b->width + sx] & 0xFFFFFF;
    }
  o->color = colorOf(o->pattern[0]);
  return reinterpret_cast<HBRUSH>(addObject(std::move(o)));
}

// Answers for bitmaps alone and returns 0 for other kinds or a buffer that is too small. The depth
// is reported as 32 even for a bitmap made from one-bit data, since that is how it is stored.
int GetObjectA(HGDIOBJ h, int size, void* out) {
  std::lock_guard lock(tableLock());
  GdiObject* o = object(h);
  if (!o || o->kind != GdiObject::Bitmap || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP bm{};
  bm.bmWidth = o->width;
  bm.bmHeight = o->height;
  bm.bmWidthBytes = o->width * 4;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = 32;
  std::memcpy(out, &bm, sizeof bm);
  return sizeof bm;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::lock_guard lock(tableLock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Brush;
  o->color = color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(addObject(std::move(o)));
}

DWORD GetSysColor(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kSysColors)) ? kSysColors[index] : 0;
}

// One brush per index is made and kept. The stock flag stops DeleteObject from removing it, so the
// remembered id stays valid for later callers.
HBRUSH GetSysColorBrush(int index) {
  std::lock_guard lock(tableLock());
  auto& t = tables();
  auto it = t.sysBrushes.find(index);
  if (it != t.sysBrushes.end()) return reinterpret_cast<HBRUSH>(it->second);
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Brush;
  o->stock = true;
  o->color = GetSysColor(index);
  const std::uintptr_t id = addObject(std::move(o));
  t.sysBrushes[index] = id;
  return reinterpret_cast<HBRUSH>(id);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  std::lock_guard lock(tableLock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Font;
  o->font = *font;
  // Forces a terminator, since the caller's face name may fill the whole array.
  o->font.lfFaceName[sizeof o->font.lfFaceName - 1] = '\0';
  return reinterpret_cast<HFONT>(addObject(std::move(o)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA f{};
  f.lfHeight = height;
  f.lfWidth = width;
  f.lfEscapement = escapement;
  f.lfOrientation = orientation;
  f.lfWeight = weight;
  f.lfItalic = static_cast<BYTE>(italic);
  f.lfUnderline = static_cast<BYTE>(underline);
  f.lfStrikeOut = static_cast<BYTE>(strikeOut);
  f.lfCharSet = static_cast<BYTE>(charSet);
  f.lfOutPrecision = static_cast<BYTE>(outPrecision);
  f.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  f.lfQuality = static_cast<BYTE>(quality);
  f.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // strncpy may leave out the terminator, but f starts zeroed and the last byte is not written, so
  // the name still ends.
  if (face) std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
  return CreateFontIndirectA(&f);
}

// The corners may come in any order. An empty rectangle keeps its box but gets no piece, and it is
// the absence of pieces that marks a region as empty.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  std::lock_guard lock(tableLock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Region;
  o->region =
      RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!IsRectEmpty(&o->region)) o->pieces.push_back(o->region);
  return reinterpret_cast<HRGN>(addObject(std::move(o)));
}

namespace {

// The set operations on regions: the plane is cut into cells at every edge of both regions, each cell is in
// or out by the mode, and the cells are joined again into rows of rectangles (rows with the same pieces
// merged downwards), so that a region that is one rectangle comes out as one piece.
std::vector<RECT> combinePieces(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  // For (0, 0, 10, 10) minus (4, 4, 6, 6), the edges on both axes are 0, 4, 6 and 10. The result
  // is four pieces: a full strip above, one on the left, one on the right, and a full strip below.
  // Two empty inputs give no edges and an empty result.
  std::vector<LONG> xs, ys;
  for (const auto* set : {&a, &b})
    for (const RECT& r : *set) {
      xs.insert(xs.end(), {r.left, r.right});
      ys.insert(ys.end(), {r.top, r.bottom});
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // Testing a cell's top left corner decides the whole cell, because no edge of either region runs
  // through its inside. Right and bottom edges are exclusive.
  const auto inside = [](const std::vector<RECT>& set, LONG x, LONG y) {
    for (const RECT& r : set)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  std::vector<RECT> out;
  std::size_t previousRow = 0, previousCount = 0;
  for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
    std::vector<RECT> row;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const bool inA = inside(a, xs[i], ys[j]), inB = inside(b, xs[i], ys[j]);
      const bool in = mode == RGN_AND ? inA && inB : mode == RGN_OR ? inA || inB : mode == RGN_XOR ? inA != inB : inA && !inB;
      if (!in) continue;
      if (!row.empty() && row.back().right == xs[i])
        row.back().right = xs[i + 1];
      else
        row.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
    }
    // An empty row sets previousCount to 0, so pieces are not joined across a gap. That test also
    // comes before out[previousRow] is read, which could otherwise lie past the end.
    bool same = row.size() == previousCount && previousCount > 0 && out[previousRow].bottom == ys[j];
    for (std::size_t k = 0; same && k < row.size(); ++k)
      same = out[previousRow + k].left == row[k].left && out[previousRow + k].right == row[k].right;
    if (same) {
      for (std::size_t k = 0; k < row.size(); ++k) out[previousRow + k].bottom = ys[j + 1];
      continue;
    }
    previousRow = out.size();
    previousCount = row.size();
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Calling one piece simple relies on combinePieces() joining cells; unjoined, a plain rectangle
// would count as complex.
int regionKind(const std::vector<RECT>& pieces) {
  return pieces.empty() ? NULLREGION : pieces.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Keeps region equal to the bounding box of the pieces. They arrive by value, so a region can be
// assigned its own pieces. UnionRect ignores the empty starting box, so (0, 0) is not drawn into
// the result.
void setPieces(GdiObject* d, std::vector<RECT> pieces) {
  d->pieces = std::move(pieces);
  RECT box{};
  for (const RECT& r : d->pieces) UnionRect(&box, &box, &r);
  d->region = box;
}

}  // namespace

// dest must already exist and may be one of the sources, since the result is complete before it is
// stored. RGN_COPY is handled first because it ignores b, which may then be null.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  std::lock_guard lock(tableLock());
  GdiObject *d = object(dest), *x = object(a), *y = object(b);
  if (!d || !x || d->kind != GdiObject::Region || x->kind != GdiObject::Region) return ERROR_REGION;
  if (mode == RGN_COPY) {
    setPieces(d, x->pieces);
    return regionKind(d->pieces);
  }
  if (mode < RGN_AND || mode > RGN_DIFF || !y || y->kind != GdiObject::Region) return ERROR_REGION;
  setPieces(d, combinePieces(x->pieces, y->pieces, mode));
  return regionKind(d->pieces);
}

int GetRgnBox(HRGN region, RECT* box) {
  std::lock_guard lock(tableLock());
  GdiObject* r = object(region);
  if (!r || r->kind != GdiObject::Region || !box) return ERROR_REGION;
  *box = r->region;
  return regionKind(r->pieces);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  std::lock_guard lock(tableLock());
  GdiObject* r = object(region);
  if (!r || r->kind != GdiObject::Region) return ERROR_REGION;
  for (RECT& p : r->pieces) OffsetRect(&p, dx, dy);
  if (!r->pieces.empty()) OffsetRect(&r->region, dx, dy);
  return regionKind(r->pieces);
}

// Takes no lock of its own, so the caller must hold tableLock(), as PtInRegion does.
bool detail::regionPieces(HRGN region, std::vector<RECT>& pieces) {
  GdiObject* o = object(region);
  if (!o || o->kind != GdiObject::Region) return false;
  pieces = o->pieces;
  return true;
}

BOOL PtInRegion(HRGN region, int x, int y) {
  std::lock_guard lock(tableLock());
  std::vector<RECT> pieces;
  if (!regionPieces(region, pieces)) return FALSE;
  for (const RECT& r : pieces)
    if (PtInRect(&r, POINT{x, y})) return TRUE;
  return FALSE;
}

int SelectClipRgn(HDC hdc, HRGN region) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return ERROR_REGION;
  dc->s.holes.clear();
  if (!region) {
    dc->s.hasClip = false;
    return SIMPLEREGION;
  }
  GdiObject* r = object(region);
  if (!r || r->kind != GdiObject::Region) return ERROR_REGION;
  dc->s.hasClip = true;
  // For the L shape of (0, 0, 10, 4) and (0, 4, 4, 10), the clip is the box (0, 0, 10, 10) and the
  // single hole is (4, 4, 10, 10). An empty region leaves an empty clip, which stops all drawing.
  // The values are copied, so the region may be deleted afterwards.
  dc->s.clip = r->region;
  // A region that is not its bounding box clips through holes: the parts of the box outside it.
  if (r->pieces.size() > 1) dc->s.holes = combinePieces({r->region}, r->pieces, RGN_DIFF);
  return regionKind(r->pieces);
}

// Adds a hole and leaves the clip rectangle alone, so it also works on a DC without a clip. Holes
// pile up until SelectClipRgn clears them or RestoreDC replaces the state.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return ERROR_REGION;
  const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!IsRectEmpty(&r)) dc->s.holes.push_back(r);
  return COMPLEXREGION;
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return ERROR_REGION;
  if (dc->s.hasClip) OffsetRect(&dc->s.clip, dx, dy);
  // The holes describe gaps in the clip rectangle, so both must move by the same amount.
  for (RECT& h : dc->s.holes) OffsetRect(&h, dx, dy);
  return dc->s.holes.empty() ? SIMPLEREGION : COMPLEXREGION;
}

namespace {
template <typename Field, typename T>
BOOL setMapping(HDC hdc, T value, Field DcState::*field, T* previous) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.*field;
  dc->s.*field = value;
  return TRUE;
}
}  // namespace

int SetMapMode(HDC hdc, int mode) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int old = dc->s.mapMode;
  dc->s.mapMode = mode;
  // Puts the extents back to 1:1, so a later switch to a scaled mode does not start from old
  // values.
  if (mode == MM_TEXT) dc->s.windowExt = dc->s.viewportExt = SIZE{1, 1};
  return old;
}

int GetMapMode(HDC hdc) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  return dc ? dc->s.mapMode : 0;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  // A zero extent would become a divisor when points are mapped, so it is refused.
  if (!dc || x == 0 || y == 0) return FALSE;
  if (previous) *previous = dc->s.windowExt;
  if (scaled(dc->s)) dc->s.windowExt = SIZE{x, y};  // MM_TEXT keeps its extents, as on Windows
  return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc || x == 0 || y == 0) return FALSE;
  // Reports the extent in effect, which MM_ISOTROPIC may have shrunk. The stored one stays as
  // requested, so a later change of the window extent is worked out from the full value.
  if (previous) *previous = viewportExtent(dc->s);
  if (scaled(dc->s)) dc->s.viewportExt = SIZE{x, y};
  return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  return setMapping(hdc, POINT{x, y}, &DcState::windowOrg, previous);
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  return setMapping(hdc, POINT{x, y}, &DcState::viewportOrg, previous);
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc || !points) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = toDevice(dc->s, points[i]);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc || !points) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = toLogical(dc->s, points[i]);
  return TRUE;
}

namespace {
// Entry points take logical coordinates and draw in device ones.
void mapPoint(HDC hdc, int& x, int& y) {
  // Changes the coordinates in place. With an unknown DC they stay as they are, and the caller's
  // own resolve() then reports the failure.
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return;
  const POINT p = toDevice(dc->s, POINT{x, y});
  x = p.x;
  y = p.y;
}
// A negative extent can swap the two corners, which is why Rectangle() and the rounded shapes sort
// them after this call.
void mapRect(HDC hdc, int& left, int& top, int& right, int& bottom) {
  mapPoint(hdc, left, top);
  mapPoint(hdc, right, bottom);
}
}  // namespace

// Narrows an existing clip or, without one, makes the rectangle the clip. Holes stay, and the
// return value describes the rectangle alone.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return ERROR_REGION;
  const RECT r{left, top, right, bottom};
  if (dc->s.hasClip) {
    IntersectRect(&dc->s.clip, &dc->s.clip, &r);
  } else {
    dc->s.clip = r;
    dc->s.hasClip = true;
  }
  return IsRectEmpty(&dc->s.clip) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC hdc, RECT* rect) {
  std::lock_guard lock(tableLock());
  Target t;
  if (!rect || !resolve(dcOf(hdc), t)) return ERROR_REGION;
  *rect = t.clip;
  // resolve() gives the clip in buffer coordinates; taking the origin off makes it relative to the
  // DC again. Holes are not subtracted from the box.
  OffsetRect(rect, -t.origin.x, -t.origin.y);
  return IsRectEmpty(rect) ? NULLREGION : SIMPLEREGION;
}

int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case BITSPIXEL:
      return 32;
    default:
      return 0;
  }
}

// Multiplies in 64 bits and rounds halves away from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5
// gives -3. A zero denominator and a result out of range both return -1, which is also a valid
// result.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long p = static_cast<long long>(number) * numerator;
  const long long half = std::llabs(denominator) / 2;
  const long long q = (p >= 0) == (denominator > 0) ? (std::llabs(p) + half) / std::llabs(denominator)
                                                    : -((std::llabs(p) + half) / std::llabs(denominator));
  return q > 2147483647LL || q < -2147483647LL ? -1 : static_cast<int>(q);
}

namespace {
template <typename T, typename Field>
T setField(HDC hdc, T value, Field DcState::*field) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return 0;
  const T old = static_cast<T>(dc->s.*field);
  dc->s.*field = value;
  return old;
}
}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return setField(hdc, color & 0xFFFFFF, &DcState::text);
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return setField(hdc, color & 0xFFFFFF, &DcState::bk);
}
int SetBkMode(HDC hdc, int mode) {
  return setField(hdc, mode, &DcState::bkMode);
}
UINT SetTextAlign(HDC hdc, UINT align) {
  return setField(hdc, align, &DcState::align);
}

int SetROP2(HDC hdc, int mode) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  // Keeps mode - 1 within the four bits that rop2() reads. 0 means failure and is not a valid
  // mode.
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  const int old = dc->s.rop2;
  dc->s.rop2 = mode;
  return old;
}

int GetROP2(HDC hdc) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  return dc ? dc->s.rop2 : 0;
}

int SetStretchBltMode(HDC hdc, int) {
  std::lock_guard lock(tableLock());
  return dcOf(hdc) ? COLORONCOLOR : 0;  // stretching always takes the nearest pixel
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  mapPoint(hdc, x, y);
  std::lock_guard lock(tableLock());
  Target t;
  if (!resolve(dcOf(hdc), t)) return CLR_INVALID;
  x += t.origin.x;
  y += t.origin.y;
  if (x < t.clip.left || x >= t.clip.right || y < t.clip.top || y >= t.clip.bottom) return CLR_INVALID;
  // Writes the colour directly and does not apply the DC's raster operation. A point outside the
  // clip was already answered with CLR_INVALID.
  t.row(y)[x] = pixelOf(color);
  touched(t, RECT{x, y, x + 1, y + 1});
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  mapPoint(hdc, x, y);
  std::lock_guard lock(tableLock());
  Target t;
  if (!resolve(dcOf(hdc), t)) return CLR_INVALID;
  x += t.origin.x;
  y += t.origin.y;
  if (x < t.clip.left || x >= t.clip.right || y < t.clip.top || y >= t.clip.bottom) return CLR_INVALID;
  return colorOf(t.row(y)[x]);
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.pos;
  dc->s.pos = POINT{x, y};
  return TRUE;
}

// The end pixel is left out and becomes the first pixel of the next LineTo, so a chain of lines
// covers its joints once. The position moves on only if the DC could be resolved.
BOOL LineTo(HDC hdc, int x, int y) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  Target t;
  if (!resolve(dc, t)) return FALSE;
  const POINT from = toDevice(dc->s, dc->s.pos), to = toDevice(dc->s, POINT{x, y});
  drawLine(dc, t, from.x, from.y, to.x, to.y);
  dc->s.pos = POINT{x, y};
  return TRUE;
}

// Uses the DC's current position as its cursor and puts the old one back, so the caller's position
// does not change.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  POINT saved{};
  if (!MoveToEx(hdc, points[0].x, points[0].y, &saved)) return FALSE;
  for (int i = 1; i < count; ++i) LineTo(hdc, points[i].x, points[i].y);
  MoveToEx(hdc, saved.x, saved.y, nullptr);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  mapRect(hdc, left, top, right, bottom);
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  Target t;
  if (!resolve(dc, t)) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  GdiObject* pen = object(dc->s.pen);
  const bool outline = pen && !pen->hollow && pen->penStyle != PS_NULL;
  const BrushFill fill = brushFill(dc->s.brush);
  // Right and bottom are exclusive: from 0 to 10 with a one-pixel pen, the outline takes columns 0
  // and 9 and the fill takes 1 to 8. Without an outline the fill takes 0 to 8.
  const int inset = outline ? std::max(pen->penWidth, 1) : 0;
  if (!fill.hollow) {
    // Without an outline the filled area is one pixel smaller, as the outline's pixels would be.
    RECT inner = outline ? RECT{left + inset, top + inset, right - inset, bottom - inset}
                         : RECT{left, top, right - 1, bottom - 1};
    OffsetRect(&inner, t.origin.x, t.origin.y);
    fillDeviceWith(t, inner, fill, dc->s.rop2);
  }
  if (outline) {
    const int w = inset, x0 = left, y0 = top, x1 = right, y1 = bottom;
    const std::uint32_t p = pixelOf(pen->color);
    // The side bands run between the top and bottom ones, so corners are painted once. Under an
    // inverting raster operation, painting a corner twice would undo it. This holds for rectangles
    // at least two pen widths high and wide.
    for (const RECT& band : {RECT{x0, y0, x1, y0 + w}, RECT{x0, y1 - w, x1, y1},
                             RECT{x0, y0 + w, x0 + w, y1 - w}, RECT{x1 - w, y0 + w, x1, y1 - w}}) {
      RECT r = band;
      OffsetRect(&r, t.origin.x, t.origin.y);
      fillDevice(t, r, p, dc->s.rop2);
    }
  }
  return TRUE;
}

namespace {

// Shapes are filled and outlined pixel by pixel from a test of which pixel centres lie inside; the outline
// is what lies inside the shape but not inside the shape made smaller by the pen's width.
template <typename Inside>
BOOL fillShape(HDC hdc, RECT box, Inside inside) {
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  Target t;
  if (!resolve(dc, t)) return FALSE;
  GdiObject* pen = object(dc->s.pen);
  const bool outline = pen && !pen->hollow && pen->penStyle != PS_NULL;
  const int w = outline ? std::max(pen->penWidth, 1) : 0;
  const BrushFill fill = brushFill(dc->s.brush);
  const std::uint32_t penPixel = outline ? pixelOf(pen->color) : 0;
  // Each pixel gets either the pen or the brush and is plotted once, so raster operations that
  // depend on the old pixel come out right. The test works relative to the DC's origin, while
  // plot() and the pattern need buffer coordinates.
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      if (!inside(x, y, 0)) continue;
      const int dx = x + t.origin.x, dy = y + t.origin.y;
      if (outline && !inside(x, y, w))
        plot(t, dx, dy, penPixel, dc->s.rop2);
      else if (!fill.hollow)
        plot(t, dx, dy, fill.at(dx, dy), dc->s.rop2);
    }
  OffsetRect(&box, t.origin.x, t.origin.y);
  touched(t, box);
  return TRUE;
}

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  // When the pen is wider than the radius, the shrunk shape has no inside and the whole ellipse
  // becomes outline. The test also avoids a division by zero.
  if (rx <= 0 || ry <= 0) return false;
  const double u = (x - cx) / rx, v = (y - cy) / ry;
  return u * u + v * v <= 1.0;
}

}  // namespace

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  mapRect(hdc, left, top, right, bottom);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  // With a box from 0 to 10 the centre is 5 and the radius 5. In row 5, pixel 0 gives 0.81 + 0.01
  // = 0.82 and lies inside; with inset 1 the radius is 4, the first term alone is about 1.27, and
  // the pixel belongs to the outline.
  return fillShape(hdc, RECT{left, top, right, bottom}, [&](int x, int y, int inset) {
    return inEllipse(x + 0.5, y + 0.5, cx, cy, rx - inset, ry - inset);
  });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  {
    // The corner size is a length and not a position. Subtracting the mapped (0, 0) removes the
    // origins and leaves the scale, and abs() covers a negative extent.
    int zx = 0, zy = 0;
    mapPoint(hdc, zx, zy);
    mapPoint(hdc, cornerWidth, cornerHeight);
    cornerWidth = std::abs(cornerWidth - zx);
    cornerHeight = std::abs(cornerHeight - zy);
  }
  mapRect(hdc, left, top, right, bottom);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // Radii are capped at half the box, so an oversized corner turns the shape into a full ellipse
  // instead of overlapping its neighbour.
  const double rx = std::min(cornerWidth, right - left) / 2.0, ry = std::min(cornerHeight, bottom - top) / 2.0;
  return fillShape(hdc, RECT{left, top, right, bottom}, [&](int x, int y, int inset) {
    const double px = x + 0.5, py = y + 0.5;
    const double l = left + inset, t = top + inset, r = right - inset, b = bottom - inset;
    if (px < l || px > r || py < t || py > b) return false;
    // The corner radii shrink with the inset, so the outline keeps its width round the bends. At 0
    // the inner corners are square.
    const double crx = std::max(rx - inset, 0.0), cry = std::max(ry - inset, 0.0);
    // In a corner square the point must lie in that corner's quarter ellipse.
    const double cx = px < l + crx ? l + crx : (px > r - crx ? r - crx : px);
    const double cy = py < t + cry ? t + cry : (py > b - cry ? b - cry : py);
    // An unchanged coordinate means the point is not in a corner square, and the box test above
    // has already accepted it. With zero radii this holds for all points, so inEllipse() is not
    // asked about an empty ellipse.
    if (cx == px || cy == py) return true;
    return inEllipse(px, py, cx, cy, crx, cry);
  });
}

BOOL Polygon(HDC hdc, const POINT* logical, int count) {
  if (!logical || count < 2) return FALSE;
  std::vector<POINT> device(logical, logical + count);
  for (POINT& p : device) mapPoint(hdc, p.x, p.y);
  const POINT* points = device.data();
  RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  {
    std::lock_guard lock(tableLock());
    Dc* dc = dcOf(hdc);
    Target t;
    if (!resolve(dc, t)) return FALSE;
    const BrushFill fill = brushFill(dc->s.brush);
    if (!fill.hollow) {
      // Even-odd rule at pixel centres.
      std::vector<double> crossings;
      for (int y = box.top; y <= box.bottom; ++y) {
        crossings.clear();
        const double py = y + 0.5;
        for (int i = 0; i < count; ++i) {
          const POINT a = points[i], b = points[(i + 1) % count];
          // Skips edges that do not cross this scan line. Vertices have whole coordinates and py
          // ends in .5, so no vertex lies on the line: crossings come in pairs, and horizontal
          // edges, which would divide by zero below, drop out here.
          if ((a.y <= py) == (b.y <= py)) continue;
          crossings.push_back(a.x + (py - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings are taken in pairs as the start and end of a span. Crossings at 2.0 and
        // 5.0 give floor(1.5) + 1 = 2 up to ceil(4.5) = 5, so pixels 2, 3 and 4 are filled.
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
          // A pixel is inside when its centre lies strictly right of the left crossing and left of the right one.
          for (int x = static_cast<int>(std::floor(crossings[k] - 0.5)) + 1;
               x < static_cast<int>(std::ceil(crossings[k + 1] - 0.5)); ++x) {
            const int dx = x + t.origin.x, dy = y + t.origin.y;
            plot(t, dx, dy, fill.at(dx, dy), dc->s.rop2);
          }
      }
      RECT r{box.left + t.origin.x, box.top + t.origin.y, box.right + t.origin.x + 1, box.bottom + t.origin.y + 1};
      touched(t, r);
    }
    // The modulo closes the shape from the last point to the first. Each edge leaves out its end
    // pixel, which the next edge draws as its start. The outline comes after the fill and so lies
    // on top of it.
    for (int i = 0; i < count; ++i) {
      const POINT a = points[i], b = points[(i + 1) % count];
      drawLine(dc, t, a.x, a.y, b.x, b.y);
    }
  }
  return TRUE;
}

// Overwrites the pixels whatever raster operation the DC has. A hollow brush draws nothing and
// still counts as success, and system colour indices work as brush handles.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  std::lock_guard lock(tableLock());
  Target t;
  if (!rect || !resolve(dcOf(hdc), t)) return 0;
  const BrushFill fill = brushFill(brush);
  if (fill.hollow) return 1;
  RECT r = *rect;
  mapRect(hdc, r.left, r.top, r.right, r.bottom);
  OffsetRect(&r, t.origin.x, t.origin.y);
  fillDeviceWith(t, r, fill, R2_COPYPEN);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
  const RECT& r = *rect;
  // The bands meet at the corners and paint them twice, which does no harm because FillRect
  // overwrites. They are one logical unit thick and are mapped by FillRect.
  for (const RECT& band :
       {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
        RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
    FillRect(hdc, &band, brush);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

namespace {
// Maps both corners and takes the difference instead of scaling the size, so spans that touch
// still touch after rounding. At half scale, 0 to 1 and 1 to 2 become 0 to 1 and 1 to 1. A flipped
// axis gives a negative size, which blit() mirrors.
void mapSpan(HDC hdc, int& x, int& y, int& width, int& height) {
  int right = x + width, bottom = y + height;
  mapRect(hdc, x, y, right, bottom);
  width = right - x;
  height = bottom - y;
}
}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  // Without a source DC such an operation has nothing to read, so it is refused before any
  // mapping.
  if (usesSource(rop)) return FALSE;
  mapSpan(hdc, x, y, width, height);
  return blit(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  int sw = width, sh = height;
  mapSpan(dest, x, y, width, height);
  // The source size is mapped with the source DC's own mapping. If the two scales differ, the
  // sizes come out different and the copy stretches.
  if (source) mapSpan(source, sx, sy, sw, sh);
  if (sw != width || sh != height) return blit(dest, x, y, width, height, source, sx, sy, sw, sh, rop) ? TRUE : FALSE;
  return blit(dest, x, y, width, height, source, sx, sy, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop) {
  // An empty source area has no pixel to sample.
  if (sw == 0 || sh == 0) return FALSE;
  mapSpan(dest, x, y, width, height);
  if (source) mapSpan(source, sx, sy, sw, sh);
  return blit(dest, x, y, width, height, source, sx, sy, sw, sh, rop) ? TRUE : FALSE;
}

namespace {

// Text of an ANSI call without the '&' prefixes; '&&' stays one '&'.
std::string withoutPrefixes(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Drops the '&' and keeps whatever follows: "&File" becomes "File" and "A&&B" becomes "A&B". A
    // lone '&' at the end disappears.
    if (s[i] == '&' && i + 1 < s.size())
      ++i;
    else if (s[i] == '&')
      continue;
    out += s[i];
  }
  return out;
}

void textAt(Dc* dc, const Target& t, int x, int baseline, const std::string& text, const TextRun& run) {
  // The background box is filled first, because drawn later it would cover the glyphs. It ignores
  // the raster operation.
  if (dc->s.bkMode == OPAQUE) {
    const RECT box{x, baseline - run.ascent, x + run.width, baseline + run.descent};
    fillDevice(t, box, pixelOf(dc->s.bk), R2_COPYPEN);
  }
  drawText(t, dc->s.font, x, baseline, text.data(), static_cast<int>(text.size()), dc->s.text);
  // Reports two pixels more on each side than the measured box, so ink slightly outside it is
  // still marked for display.
  touched(t, RECT{x - 2, baseline - run.ascent - 2, x + run.width + 2, baseline + run.descent + 2});
}

}  // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  if (!text || length < 0) return FALSE;
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  Target t;
  if (!resolve(dc, t)) return FALSE;
  const std::string s(text, static_cast<std::size_t>(length));
  const TextRun run = measureText(dc->s.font, s.data(), length);
  mapPoint(hdc, x, y);
  // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. So the whole field
  // is masked out and compared, as testing a single bit would take centred text for right-aligned.
  const UINT h = dc->s.align & TA_CENTER;
  if (h == TA_CENTER)
    x -= run.width / 2;
  else if (h == TA_RIGHT)
    x -= run.width;
  const UINT v = dc->s.align & TA_BASELINE;
  // By default y is the top of the text. With ascent 12, descent 4 and y = 100, the baseline is
  // 112; TA_BASELINE gives 100 and TA_BOTTOM 96.
  int baseline = y + run.ascent;
  if (v == TA_BASELINE) baseline = y;
  if (v == TA_BOTTOM) baseline = y - run.descent;
  textAt(dc, t, x + t.origin.x, baseline + t.origin.y, s, run);
  return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format) {
  if (!text || !rect) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  std::lock_guard lock(tableLock());
  Dc* dc = dcOf(hdc);
  Target t;
  // Measuring needs the font alone, so DT_CALCRECT works even when the DC has no pixels to draw
  // into.
  if (!dc || (!(format & DT_CALCRECT) && !resolve(dc, t))) return 0;
  std::string all(text, static_cast<std::size_t>(length));
  if (!(format & DT_NOPREFIX)) all = withoutPrefixes(all);
  std::vector<std::string> lines;
  if (format & DT_SINGLELINE) {
    std::erase_if(all, [](char c) { return c == '\r' || c == '\n'; });
    lines.push_back(all);
  } else {
    // Splits at line feeds and drops a carriage return before them. A final line feed adds an
    // empty last line, so "a\n" counts as two lines in the height.
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = all.find('\n', start);
      std::string line = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  std::vector<TextRun> runs;
  int widest = 0;
  for (const auto& l : lines) {
    runs.push_back(measureText(dc->s.font, l.data(), static_cast<int>(l.size())));
    widest = std::max(widest, runs.back().width);
  }
  const int lineHeight = runs.empty() ? 0 : runs[0].lineHeight;
  const int total = lineHeight * static_cast<int>(lines.size());
  // Returns before any mapping or drawing. Left and top stay, so the caller's rectangle grows or
  // shrinks from its own corner.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  RECT box = *rect;
  mapRect(hdc, box.left, box.top, box.right, box.bottom);
  int y = box.top;
  // Vertical alignment applies to single-line text; several lines start at the top. With a box 30
  // high and a total of 16, DT_VCENTER starts 7 below the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = box.top + (box.bottom - box.top - total) / 2;
    if (format & DT_BOTTOM) y = box.bottom - total;
  }
  // Works on a copy, so narrowing the clip does not change t. The pixels kept for the holes come
  // along with the copy, so textAt() still puts them back.
  Target clipped = t;
  if (!(format & DT_NOCLIP)) {
    RECT r = box;
    OffsetRect(&r, t.origin.x, t.origin.y);
    IntersectRect(&clipped.clip, &clipped.clip, &r);
  }
  for (std::size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
    int x = box.left;
    if (format & DT_CENTER) x = box.left + (box.right - box.left - runs[i].width) / 2;
    if (format & DT_RIGHT) x = box.right - runs[i].width;
    // Splits the spare line height above and below the glyphs: line height 20 with ascent 12 and
    // descent 4 leaves 2 pixels above.
    const int top = y + (lineHeight - runs[i].ascent - runs[i].descent) / 2;
    textAt(dc, clipped, x + t.origin.x, top + runs[i].ascent + t.origin.y, lines[i], runs[i]);
  }
  return total;
}

// Takes the font handle under the lock and measures after releasing it. The height is ascent plus
// descent, without the extra line spacing.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
  if (!text || !size || length < 0) return FALSE;
  HFONT font = nullptr;
  {
    std::lock_guard lock(tableLock());
    Dc* dc = dcOf(hdc);
    if (!dc) return FALSE;
    font = dc->s.font;
  }
  const TextRun run = measureText(font, text, length);
  *size = SIZE{run.width, run.ascent + run.descent};
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) {
  if (!metrics) return FALSE;
  HFONT font = nullptr;
  {
    std::lock_guard lock(tableLock());
    Dc* dc = dcOf(hdc);
    if (!dc) return FALSE;
    font = dc->s.font;
  }
  // The width of "x" stands in for the average character width and that of "W" for the maximum.
  // Spacing beyond ascent and descent is reported as external leading and held at 0 or more.
  const TextRun run = measureText(font, "x", 1);
  const TextRun wide = measureText(font, "W", 1);
  *metrics = TEXTMETRICA{run.ascent + run.descent,
                         run.ascent,
                         run.descent,
                         0,
                         std::max(0, run.lineHeight - run.ascent - run.descent),
                         run.width,
                         wide.width};
  return TRUE;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

// Null and inverted rectangles count as empty, which callers rely on after shrinking a rectangle
// past its middle.
BOOL IsRectEmpty(const RECT* r) {
  return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // Built in a local first, so out may be the same rectangle as a or b, as resolve() does when it
  // narrows the clip. Rectangles that merely touch do not overlap, and out is then set to zeros.
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

// An empty rectangle adds nothing, wherever it lies. This lets a caller start from a zero
// rectangle and collect others into it.
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *out = *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}

// Right and bottom are outside, so a point on the shared edge of two neighbouring rectangles
// belongs to one of them.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// Negative amounts shrink the rectangle. Shrinking by more than half its size inverts it, which
// IsRectEmpty reports as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

}  // namespace winui
