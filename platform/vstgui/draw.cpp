// Bitmaps, draw contexts and the offscreen context on winui's GDI.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/vstgui/vstgui.h"

namespace vstgui {

using namespace winui;

namespace {

// The function-local static is built at first use, so a lookup can be set or read during static
// initialisation as well.
CBitmap::ResourceLookup& lookup() {
  static CBitmap::ResourceLookup l;
  return l;
}

constexpr std::uint32_t kKey = 0xFF00FF;  // the transparent colour

// Reads a little-endian number of at most four bytes, highest byte first: 34 12 gives 0x12, then
// 0x1234.
std::uint32_t readLe(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The pixels belong to the bitmap and go with it, so bits must not be used after DeleteObject. At
// 32 bits a pixel the rows have no padding, which is why callers can index with y * width + x.
HBITMAP makeDib(int width, int height, std::uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<std::uint32_t*>(p);
  return b;
}

// Arial for seven slots and the symbol face for the last; heights are cell heights.
HFONT fontOf(CFont slot) {
  struct FontSlot {
    int height;
    bool bold;
    const char* face;
  };
  static constexpr std::array<FontSlot, kNumFonts> kSlots = {{{12, true, "Arial"},
                                                              {18, false, "Arial"},
                                                              {14, false, "Arial"},
                                                              {12, false, "Arial"},
                                                              {11, false, "Arial"},
                                                              {10, false, "Arial"},
                                                              {9, false, "Arial"},
                                                              {13, false, "Symbol"}}};
  // Each font is made at first use and then shared by the contexts, so a context may select a
  // handle but must not delete it. A failed creation stays null and is tried again at the next
  // call.
  static std::array<HFONT, kNumFonts> fonts{};
  const int i = std::clamp(static_cast<int>(slot), 0, kNumFonts - 1);
  if (!fonts[i]) {
    const FontSlot& s = kSlots[static_cast<std::size_t>(i)];
    fonts[i] = CreateFontA(s.height, 0, 0, 0, s.bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, s.face);
  }
  return fonts[i];
}

}  // namespace

// Has to run before bitmaps are built from resource ids: the constructor asks the lookup once, and
// a bitmap that found nothing stays empty.
void CBitmap::SetResourceLookup(ResourceLookup l) {
  lookup() = std::move(l);
}

// Accepts uncompressed 24 and 32 bit pictures and gives 0xRRGGBB values, top row first. The
// outputs are written only after every check has passed, so a refused file leaves them as they
// were.
bool CBitmap::DecodeBmp(const std::uint8_t* d, std::size_t size, int& width, int& height,
                        std::vector<std::uint32_t>& rgb) {
  // 54 bytes are the 14 of the file header plus the 40 of the smallest info header accepted below;
  // the fixed offsets read next all lie inside them.
  if (!d || size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  const std::uint32_t dataOffset = readLe(d + 10, 4), header = readLe(d + 14, 4);
  const auto w = static_cast<std::int32_t>(readLe(d + 18, 4)),
             h = static_cast<std::int32_t>(readLe(d + 22, 4));
  const int bpp = static_cast<int>(readLe(d + 28, 2));
  const std::uint32_t compression = readLe(d + 30, 4);
  // The bounds on h also make the negation below free of overflow, and they cap the size of the
  // pixel buffer.
  if (header < 40 || w <= 0 || h == 0 || w > 8192 || h > 8192 || h < -8192 || (bpp != 24 && bpp != 32) ||
      compression != 0)
    return false;
  const int rows = h < 0 ? -h : h;
  // File rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and a
  // stride of 16.
  const std::size_t stride = (static_cast<std::size_t>(w) * (bpp / 8) + 3) & ~std::size_t{3};
  // The offset is compared first so that the subtraction cannot wrap. Dividing by the stride then
  // counts the whole rows present.
  if (dataOffset > size || (size - dataOffset) / stride < static_cast<std::size_t>(rows)) return false;
  rgb.assign(static_cast<std::size_t>(w) * rows, 0);
  for (int y = 0; y < rows; ++y) {
    // A positive height means the file stores the bottom row first, so y = 0 reads the last stored
    // row; a negative height is already top-down.
    const std::uint8_t* row = d + dataOffset + stride * static_cast<std::size_t>(h < 0 ? y : rows - 1 - y);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bpp / 8);
      // The file order is blue, green, red: bytes 10 20 30 (hex) give 0x302010. A fourth byte is
      // dropped.
      rgb[static_cast<std::size_t>(y) * w + x] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
  }
  width = w;
  height = rows;
  return true;
}

CBitmap::CBitmap(long resourceId) : id_(resourceId) {
  std::size_t size = 0;
  const std::uint8_t* data = lookup() ? lookup()(resourceId, &size) : nullptr;
  std::vector<std::uint32_t> rgb;
  int w = 0, h = 0;
  if (data && DecodeBmp(data, size, w, h, rgb)) {
    // makeSurfaces takes the size from these members, so they are set first.
    width_ = w;
    height_ = h;
    makeSurfaces(rgb);
  }
}

CBitmap::CBitmap(int width, int height, const std::uint32_t* rgb) {
  if (width <= 0 || height <= 0 || !rgb) return;
  width_ = width;
  height_ = height;
  makeSurfaces(std::vector<std::uint32_t>(rgb, rgb + static_cast<std::size_t>(width) * height));
}

// Expects exactly width_ * height_ pixels in rgb. On failure the size goes back to 0 and dc_ is
// not made, which turns the draw calls into no-ops.
void CBitmap::makeSurfaces(const std::vector<std::uint32_t>& rgb) {
  bitmap_ = makeDib(width_, height_, &bits_);
  if (!bitmap_ || !bits_) {
    width_ = height_ = 0;
    return;
  }
  std::copy(rgb.begin(), rgb.end(), bits_);
  dc_ = CreateCompatibleDC(nullptr);
  // The bitmap that came with the context is kept, because the destructor must select it back
  // before bitmap_ can be deleted.
  oldBitmap_ = SelectObject(dc_, bitmap_);
}

// A transparent copy is two blits: the mask (white where the key is) ANDed in, then the picture with its
// key pixels made black ORed over it.
void CBitmap::makeMask() {
  // The mask is built at the first transparent draw and kept, so it shows the pixels as they were
  // then.
  if (maskDc_ || !bits_) return;
  std::uint32_t *maskBits = nullptr, *cutBits = nullptr;
  mask_ = makeDib(width_, height_, &maskBits);
  cut_ = makeDib(width_, height_, &cutBits);
  if (!mask_ || !cut_) return;
  for (std::size_t i = 0, n = static_cast<std::size_t>(width_) * height_; i < n; ++i) {
    // Only the colour is compared; the unused top byte may hold anything.
    const bool key = (bits_[i] & 0xFFFFFF) == kKey;
    maskBits[i] = key ? 0xFFFFFF : 0;
    cutBits[i] = key ? 0 : bits_[i];
  }
  maskDc_ = CreateCompatibleDC(nullptr);
  oldMask_ = SelectObject(maskDc_, mask_);
  cutDc_ = CreateCompatibleDC(nullptr);
  oldCut_ = SelectObject(cutDc_, cut_);
}

// GDI does not delete a bitmap that is still selected, so each context gets its old one back and
// is deleted before the bitmaps go.
CBitmap::~CBitmap() {
  if (dc_) SelectObject(dc_, oldBitmap_), DeleteDC(dc_);
  if (maskDc_) SelectObject(maskDc_, oldMask_), DeleteDC(maskDc_);
  if (cutDc_) SelectObject(cutDc_, oldCut_), DeleteDC(cutDc_);
  for (HBITMAP b : {bitmap_, mask_, cut_})
    if (b) DeleteObject(b);
}

// Gives 0 outside the picture or without one, the same as for a black pixel.
std::uint32_t CBitmap::pixel(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return bits_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF;
}

// r sets the target place and the size copied, and o is the top left corner in the picture, so one
// strip can hold many frames.
void CBitmap::draw(CDrawContext* c, const CRect& r, const CPoint& o) {
  if (!c || !dc_) return;
  BitBlt(c->dc(), c->dx(r.left), c->dy(r.top), r.width(), r.height(), dc_, o.h, o.v, SRCCOPY);
}

void CBitmap::drawTransparent(CDrawContext* c, const CRect& r, const CPoint& o) {
  if (!c || !dc_) return;
  makeMask();
  // Without a mask the picture is copied opaque, key colour included.
  if (!maskDc_) return draw(c, r, o);
  // The AND must come first. At a key pixel it keeps the target and the OR adds 0; elsewhere it
  // clears the target to 0 and the OR puts the pixel in.
  BitBlt(c->dc(), c->dx(r.left), c->dy(r.top), r.width(), r.height(), maskDc_, o.h, o.v, SRCAND);
  BitBlt(c->dc(), c->dx(r.left), c->dy(r.top), r.width(), r.height(), cutDc_, o.h, o.v, SRCPAINT);
}

// The dc stays the caller's: the destructor puts its font back but does not delete it. A null dc
// is allowed and skips the setup.
CDrawContext::CDrawContext(CFrame* frame, HDC dc, CPoint origin) : frame_(frame), dc_(dc), origin_(origin) {
  if (dc_) {
    SetBkMode(dc_, TRANSPARENT);
    oldFont_ = SelectObject(dc_, fontOf(font_));
  }
}

CDrawContext::~CDrawContext() {
  if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
}

void CDrawContext::setFont(CFont font) {
  font_ = font;
  // The font returned here is one of the shared ones and can be dropped; oldFont_ still holds the
  // one the dc came with.
  if (dc_) SelectObject(dc_, fontOf(font));
}

void CDrawContext::fillRect(const CRect& r) {
  if (!dc_) return;
  // The right and bottom edges are not painted: 0 to 10 fills pixels 0 to 9.
  const RECT box{dx(r.left), dy(r.top), dx(r.right), dy(r.bottom)};
  HBRUSH brush = CreateSolidBrush(fill_.ref());
  FillRect(dc_, &box, brush);
  DeleteObject(brush);
}

void CDrawContext::drawRect(const CRect& r) {
  if (!dc_) return;
  const RECT box{dx(r.left), dy(r.top), dx(r.right), dy(r.bottom)};
  HBRUSH brush = CreateSolidBrush(frameColor_.ref());
  FrameRect(dc_, &box, brush);
  DeleteObject(brush);
}

void CDrawContext::drawString(const char* text, const CRect& r, CHoriTxtAlign mode) {
  if (!dc_ || !text) return;
  RECT box{dx(r.left), dy(r.top), dx(r.right), dy(r.bottom)};
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand as a
  // plain character.
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (mode == kLeftText) {
    format |= DT_LEFT;
    box.left += 1;
  } else {
    format |= mode == kRightText ? DT_RIGHT : DT_CENTER;
  }
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, fontColor_.ref());
  DrawTextA(dc_, text, -1, &box, format);
}

long CDrawContext::getMouseButtons() {
  return Input().buttons();
}

void CDrawContext::getMouseLocation(CPoint& where) {
  where = Input().position(frame_);
}

// The base class gets a null dc and skips its setup, so the body repeats it once its own dc
// exists. A size below 1 is raised to 1, since a bitmap cannot be empty.
COffscreenContext::COffscreenContext(CFrame* frame, int width, int height, CPoint origin)
    : CDrawContext(frame, nullptr, origin), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  bitmap_ = makeDib(width_, height_, &bits_);
  dc_ = CreateCompatibleDC(nullptr);
  if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  SetBkMode(dc_, TRANSPARENT);
  oldFont_ = SelectObject(dc_, fontOf(font_));
}

COffscreenContext::~COffscreenContext() {
  if (oldFont_) SelectObject(dc_, oldFont_);
  oldFont_ = nullptr;
  if (old_) SelectObject(dc_, old_);
  DeleteDC(dc_);
  // The base destructor runs after this one; with dc_ and oldFont_ null it does not touch the
  // deleted context.
  dc_ = nullptr;
  if (bitmap_) DeleteObject(bitmap_);
}

// Copies out of this context into dest: r is the place in dest, o the corner in this bitmap.
void COffscreenContext::copyFrom(CDrawContext* dest, const CRect& r, const CPoint& o) {
  if (!dest || !dest->dc()) return;
  BitBlt(dest->dc(), dest->dx(r.left), dest->dy(r.top), r.width(), r.height(), dc_, o.h, o.v, SRCCOPY);
}

std::uint32_t COffscreenContext::pixel(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return bits_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF;
}

}  // namespace vstgui
