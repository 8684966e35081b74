/*
 * Checks APIC resources, wraps them in pixel readers and copies or blends them into a rendering
 * buffer. PicDataFactory::create picks the reader class from the header; a Picture then holds one
 * reader and turns control coordinates into image coordinates by subtracting its box corner. In
 * the drawing calls the position is the image point that lands on buffer pixel (0, 0), not the
 * place of the image in the buffer. Opaque readers overwrite whole pixels, while the blended ones
 * weigh four neighbouring image pixels. The readers keep pointers into the resource bytes, which
 * must outlive them.
 */
#include "plugins/toolkit/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/framework/sys.h"

namespace pengui {
namespace {

// Assembles the value from little-endian bytes, so the data needs no alignment. The shifts are
// done unsigned because a high top byte would not fit a signed int.
std::int32_t read32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t read_word(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// rect ∩ source, further limited so that every written pixel lies in the buffer.
bool clip_plain(Rect rect, const RenderingBufferInterface* buffer, Rect source, Rect* out) {
  // Works in image coordinates. With rect {-5, 0, 15, 10}, source {0, 0, 8, 8} and a 20 by 10
  // buffer the result is {0, 0, 8, 8}, and image column 0 lands in buffer column 0 - (-5) = 5.
  Rect a{std::max(rect.left, source.left), std::max(rect.top, source.top), std::min(rect.right, source.right),
         std::min(rect.bottom, source.bottom)};
  a.left = std::max(a.left, rect.left);
  a.top = std::max(a.top, rect.top);
  // The sum is made in 64 bits because rect.left plus the buffer width could pass the 32-bit
  // range.
  a.right = static_cast<std::int32_t>(std::min<std::int64_t>(a.right, std::int64_t{rect.left} + buffer->width));
  a.bottom = static_cast<std::int32_t>(std::min<std::int64_t>(a.bottom, std::int64_t{rect.top} + buffer->height));
  *out = a;
  return a.left < a.right && a.top < a.bottom;
}

// Calls write(x, y, d) for each visible pixel, with x and y in the image and d the buffer word to
// change. An empty overlap or a buffer without pixels draws nothing.
template <typename Write>
void for_each_plain(Rect rect, RenderingBufferInterface* buffer, Rect source, Write write) {
  Rect a;
  if (!clip_plain(rect, buffer, source, &a)) return;
  std::uint32_t* px = buffer->pixels();
  if (!px) return;
  for (int y = a.top; y < a.bottom; ++y) {
    // The buffer's row 0 shows image row rect.top, hence both subtractions; clip_plain has already
    // kept the results inside the buffer.
    std::uint32_t* row = px + static_cast<std::ptrdiff_t>(y - rect.top) * buffer->width;
    for (int x = a.left; x < a.right; ++x) write(x, y, row[x - rect.left]);
  }
}

int channel(std::uint32_t w, int shift) { return static_cast<int>((w >> shift) & 0xff); }

// d + ((s - d) * o >> 8) on each colour channel; byte 3 of d stays.
std::uint32_t blend_shift(std::uint32_t d, std::uint32_t s, int o) {
  std::uint32_t out = d & 0xff000000u;
  for (int sh = 0; sh < 24; sh += 8) {
    int dc = channel(d, sh);
    // With d = 100, s = 200 and o = 128 this gives 100 + (12800 >> 8) = 150. The scale is 256, so
    // o = 255 falls just short of a brighter s, and callers copy opaque pixels instead.
    int v = dc + (((channel(s, sh) - dc) * o) >> 8);
    out |= static_cast<std::uint32_t>(v & 0xff) << sh;
  }
  return out;
}

// Opaque pictures land on whole pixels: the position rounded down.
Rect floored(float x, float y, Point size) {
  // A plain cast would round towards zero and move negative positions the other way: -0.5 must
  // become -1, not 0.
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  return {ix, iy, ix + size.x, iy + size.y};
}

// Accepts a value at an integer or a hair above it. One just below, such as 2.9999998, differs
// from its floor by almost 1 and counts as fractional.
bool whole(float v) { return std::fabs(v - std::floor(v)) <= 1e-9 * std::max(1.0f, std::fabs(v)); }

// The weighted update d + (Σ (s_k - d) * w_k * o_k) >> 16 on each colour channel.
void blend_neighbours(const BlendedPicData& pic, Rect source, int ix, int iy, const int w[4], std::uint32_t* d) {
  // Neighbour order is here, right, below, below right; the weights in w must follow the same
  // order.
  static const int dx[4] = {0, 1, 0, 1};
  static const int dy[4] = {0, 0, 1, 1};
  std::int64_t sum[3] = {0, 0, 0};
  bool any = false;
  for (int k = 0; k < 4; ++k) {
    int sx = ix + dx[k], sy = iy + dy[k];
    // A neighbour outside the source adds nothing, so the picture's border fades into what is
    // already in the buffer. This test also keeps pixel() from being asked for positions beyond
    // the source.
    if (w[k] == 0 || sx < source.left || sx >= source.right || sy < source.top || sy >= source.bottom) continue;
    std::uint32_t s;
    int o;
    pic.pixel(sx, sy, &s, &o);
    if (o == 0) continue;
    any = true;
    for (int c = 0; c < 3; ++c)
      sum[c] += static_cast<std::int64_t>(channel(s, c * 8) - channel(*d, c * 8)) * w[k] * o;
  }
  if (!any) return;
  std::uint32_t out = *d & 0xff000000u;
  for (int c = 0; c < 3; ++c) {
    // The shift by 16 removes both scales, 256 for the weights and 256 for the opacity. Four
    // neighbours of 200 over 100, each with weight 64 and opacity 255, sum to 6528000, which adds
    // 99 and gives 199.
    std::int64_t v = channel(*d, c * 8) + (sum[c] >> 16);
    out |= static_cast<std::uint32_t>(v & 0xff) << (c * 8);
  }
  *d = out;
}

}  // namespace

// The header is filled in before it is checked, so after a false result its fields may hold
// rejected values and must not be used.
bool parse_apic(const std::uint8_t* data, std::size_t size, ApicHeader* h, int bytes_per_pixel,
                const std::uint8_t** pixels, const std::uint8_t** palette) {
  if (!data || size < 36) return false;
  // Reads nine consecutive 32-bit fields, which makes the member order of ApicHeader the layout of
  // the resource. Moving or inserting a member would shift the fields after it.
  std::int32_t* f = &h->valid;
  for (int i = 0; i < 9; ++i) f[i] = read32(data + 4 * i);
  if (h->valid == 0 || h->header_size <= 35) return false;
  if (h->width < 0 && h->height < 0) return false;
  if (h->bits == 8 && (h->palette_count < 0 || h->palette_count > 256)) return false;
  // A picture with one negative size is empty; its plane holds nothing.
  std::int64_t plane = (h->width < 0 || h->height < 0)
                           ? 0
                           : std::int64_t{h->width} * h->height * bytes_per_pixel;
  // The plane must end inside the data: a 2 by 3 picture with 4 bytes per pixel at offset 36 needs
  // at least 60 bytes.
  if (h->pixels_offset < 0 || std::int64_t{h->pixels_offset} + plane > static_cast<std::int64_t>(size)) return false;
  *pixels = data + h->pixels_offset;
  *palette = nullptr;
  // Only 8-bit pictures have a palette, 4 bytes per entry. For others the palette pointer stays
  // null.
  if (h->bits == 8) {
    std::int64_t pal = std::int64_t{h->palette_count} * 4;
    if (h->palette_offset < 0 || std::int64_t{h->palette_offset} + pal > static_cast<std::int64_t>(size))
      return false;
    *palette = data + h->palette_offset;
  }
  return true;
}

PicData8::PicData8(std::int32_t w, std::int32_t h, const std::uint8_t* pixels, const std::uint8_t* palette,
                   int palette_count)
    : pixels_(pixels) {
  // The palette is copied but the pixels are only pointed to. Clamping the count keeps the copy
  // within the 1024-byte array.
  if (palette) std::memcpy(palette_.data(), palette, 4 * static_cast<std::size_t>(std::clamp(palette_count, 0, 256)));
  width = w;
  height = h;
}

void PicData8::draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const {
  for_each_plain(rect, buffer, source, [&](int x, int y, std::uint32_t& d) {
    d = read_word(palette_.data() + 4 * pixels_[static_cast<std::ptrdiff_t>(y) * width + x]);
  });
}

void PicData8::draw_at(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source) const {
  draw(floored(x, y, size), buffer, source);
}

// The opacity is ignored, so an opaque picture is drawn at full strength and on whole pixels here
// too.
void PicData8::draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source,
                               float) const {
  draw_at(x, y, size, buffer, source);
}

PicData24::PicData24(std::int32_t w, std::int32_t h, const std::uint8_t* pixels) : pixels_(pixels) {
  width = w;
  height = h;
}

void PicData24::draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const {
  for_each_plain(rect, buffer, source, [&](int x, int y, std::uint32_t& d) {
    d = read_word(pixels_ + 4 * (static_cast<std::ptrdiff_t>(y) * width + x));
  });
}

void PicData24::draw_at(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source) const {
  draw(floored(x, y, size), buffer, source);
}

void PicData24::draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source,
                                float) const {
  draw_at(x, y, size, buffer, source);
}

void BlendedPicData::draw_at(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source) const {
  draw_at_blended(x, y, size, buffer, source, 1.0f);
}

// Each buffer pixel mixes the 2 by 2 image pixels around its fractional position. The neighbours'
// weights come from the fractions of x and y and are the same for the whole picture, so they are
// computed once.
void BlendedPicData::draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source,
                                     float opacity) const {
  std::uint32_t* px = buffer->pixels();
  if (!px) return;
  double fx_whole = std::floor(x), fy_whole = std::floor(y);
  double fx = x - fx_whole, fy = y - fy_whole;
  int ix = static_cast<int>(fx_whole), iy = static_cast<int>(fy_whole);
  int t = static_cast<int>(std::floor(opacity * 256.0));
  int w[4];
  // The weights are derived by subtraction so that they add up to exactly t despite rounding. For
  // x = 2.25, y = 3.5 and full opacity, t is 256, w[3] = 32, w[1] = 64 - 32 = 32, w[2] = 128 - 32
  // = 96 and w[0] = 256 - 128 - 32 = 96.
  w[3] = static_cast<int>(std::floor(t * fx * fy));
  w[1] = static_cast<int>(std::floor(t * fx)) - w[3];
  w[2] = static_cast<int>(std::floor(t * fy)) - w[3];
  w[0] = t - static_cast<int>(std::floor(t * fy)) - w[1];
  int cols = std::min(size.x, buffer->width), rows = std::min(size.y, buffer->height);
  for (int r = 0; r < rows; ++r) {
    // Rows whose neighbours all lie outside the source contribute nothing.
    if (iy + r + 1 < source.top || iy + r >= source.bottom) continue;
    for (int c = 0; c < cols; ++c) {
      // The column one left of the source is still visited, because its right-hand neighbour is
      // the first source column and gives the soft left edge.
      if (ix + c + 1 < source.left || ix + c >= source.right) continue;
      blend_neighbours(*this, source, ix + c, iy + r, w, px + static_cast<std::ptrdiff_t>(r) * buffer->width + c);
    }
  }
}

void BlendedPicData::draw_rotated(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                                  Rect source) const {
  draw_rotated_blended(x, y, size, angle, buffer, source, 1.0f);
}

// Goes through buffer pixels and looks up the image point for each, so the turned picture has no
// holes. The size is unused; the buffer and the turned source set the limits.
void BlendedPicData::draw_rotated_blended(float x, float y, Point, float angle, RenderingBufferInterface* buffer,
                                          Rect source, float opacity) const {
  std::uint32_t* px = buffer->pixels();
  if (!px || source.left >= source.right || source.top >= source.bottom) return;
  double ca = std::cos(angle), sa = std::sin(angle);
  double corners[4][2] = {{double(source.left), double(source.top)},
                          {double(source.right), double(source.top)},
                          {double(source.left), double(source.bottom)},
                          {double(source.right), double(source.bottom)}};
  double minc = 1e18, maxc = -1e18, minr = 1e18, maxr = -1e18;
  for (auto& k : corners) {
    // Maps a source corner back to buffer columns and rows, the inverse of the sx, sy formula
    // below. The smallest and largest results bound the area worth visiting.
    double u = k[0] - x, v = k[1] - y;
    double c = std::floor(u * ca + v * sa), r = std::floor(-u * sa + v * ca);
    minc = std::min(minc, c), maxc = std::max(maxc, c), minr = std::min(minr, r), maxr = std::max(maxr, r);
  }
  // The margin covers the rounding and the neighbour one pixel further on, and the limits keep the
  // loop in the buffer. With minc = -3, maxc = 10 and width 8 it runs over columns 0 to 7.
  int c0 = static_cast<int>(std::max(0.0, minc - 1)), c1 = static_cast<int>(std::min<double>(buffer->width, maxc + 2));
  int r0 = static_cast<int>(std::max(0.0, minr - 1)), r1 = static_cast<int>(std::min<double>(buffer->height, maxr + 2));
  // Rounds to nearest, whereas the unrotated drawing rounds down: opacity 0.999 gives 256 here and
  // 255 there.
  int t = static_cast<int>(std::floor(opacity * 256.0 + 0.5));
  for (int r = r0; r < r1; ++r) {
    for (int c = c0; c < c1; ++c) {
      double sx = x + c * ca - r * sa, sy = y + c * sa + r * ca;
      double flx = std::floor(sx), fly = std::floor(sy);
      int fx = static_cast<int>(std::floor((sx - flx) * 255.99)), fy = static_cast<int>(std::floor((sy - fly) * 255.99));
      int w[4];
      // fx and fy run from 0 to 255, and w[0] takes the remainder so the sum is t. With t = 256,
      // fx = 128 and fy = 64 the weights are w[3] = 32, w[2] = 32, w[1] = 96 and w[0] = 96.
      w[3] = (fy * t * fx) >> 16;
      w[2] = ((fy * t) >> 8) - w[3];
      w[1] = ((t * fx) >> 8) - w[3];
      w[0] = t - w[1] - w[2] - w[3];
      blend_neighbours(*this, source, static_cast<int>(flx), static_cast<int>(fly), w,
                       px + static_cast<std::ptrdiff_t>(r) * buffer->width + c);
    }
  }
}

BrenwickPicData8::BrenwickPicData8(std::int32_t w, std::int32_t h, const std::uint8_t* pixels,
                                   const std::uint8_t* palette, int palette_count)
    : pixels_(pixels) {
  if (palette) std::memcpy(palette_.data(), palette, 4 * static_cast<std::size_t>(std::clamp(palette_count, 0, 256)));
  width = w;
  height = h;
}

void BrenwickPicData8::pixel(int x, int y, std::uint32_t* colour, int* opacity) const {
  // Each pixel is two bytes, palette index then opacity. In a picture 10 wide, pixel (3, 2) starts
  // at byte 2 * 23 = 46.
  const std::uint8_t* p = pixels_ + 2 * (static_cast<std::ptrdiff_t>(y) * width + x);
  *colour = read_word(palette_.data() + 4 * p[0]);
  *opacity = p[1];
}

void BrenwickPicData8::draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const {
  for_each_plain(rect, buffer, source, [&](int x, int y, std::uint32_t& d) {
    std::uint32_t s;
    int o;
    pixel(x, y, &s, &o);
    // Full opacity copies the whole word, byte 3 included, while a partial one leaves the buffer's
    // byte 3 as it was. Opacity 0 leaves the pixel alone.
    if (o == 255)
      d = s;
    else if (o != 0)
      d = blend_shift(d, s, o);
  });
}

BrenwickPicData24::BrenwickPicData24(std::int32_t w, std::int32_t h, const std::uint8_t* pixels) : pixels_(pixels) {
  width = w;
  height = h;
}

// The opacity is byte 3 of the pixel word and also stays in the returned colour.
void BrenwickPicData24::pixel(int x, int y, std::uint32_t* colour, int* opacity) const {
  std::uint32_t word = read_word(pixels_ + 4 * (static_cast<std::ptrdiff_t>(y) * width + x));
  *colour = word;
  *opacity = static_cast<int>(word >> 24);
}

void BrenwickPicData24::draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const {
  for_each_plain(rect, buffer, source, [&](int x, int y, std::uint32_t& d) {
    std::uint32_t s;
    int o;
    pixel(x, y, &s, &o);
    if (o == 255) {
      d = s;
    } else if (o != 0) {
      // This mix rounds differently from blend_shift: s = 200 over d = 100 with o = 128 gives
      // (25600 + 12700) >> 8 = 149 instead of 150. Sharing one helper would change the drawn
      // colours.
      std::uint32_t out = d & 0xff000000u;
      for (int sh = 0; sh < 24; sh += 8)
        out |= static_cast<std::uint32_t>(((channel(s, sh) * o + channel(d, sh) * (255 - o)) >> 8) & 0xff) << sh;
      d = out;
    }
  });
}

// Needs a non-null d, which must stay alive while the picture is used. The box goes back to origin
// (0, 0), so set_origin has to be called afterwards.
void Picture::set_data(const PicDataInterface* d) {
  data = d;
  set_box({0, 0, d->width, d->height});
  source = (d->width < 0 || d->height < 0) ? Rect{} : Rect{0, 0, d->width, d->height};
}

// Moves the box so that image point p lies at (0, 0): a 20 by 10 picture with p = (5, 5) gets the
// box {-5, -5, 15, 5}. Needs set_data first.
void Picture::set_origin(Point p) { set_box({-p.x, -p.y, data->width - p.x, data->height - p.y}); }

// After the box test, or the delegate's if there is one, the point must also fall in the source
// rectangle, measured from the box corner.
bool Picture::is_inside(Point p) const {
  if (!BoundingBoxDefaultChecker::is_inside(p)) return false;
  Point q{p.x - left, p.y - top};
  return source.left <= q.x && q.x < source.right && source.top <= q.y && q.y < source.bottom;
}

void Picture::draw(Rect area, RenderingBufferInterface* buffer) const {
  data->draw(area - Point{left, top}, buffer, source);
}

void Picture::draw_blended(Rect area, RenderingBufferInterface* buffer, float opacity) const {
  data->draw_at_blended(static_cast<float>(area.left - left), static_cast<float>(area.top - top),
                        {area.right - area.left, area.bottom - area.top}, buffer, source, opacity);
}

void Picture::draw_at(float x, float y, Point size, RenderingBufferInterface* buffer) const {
  float px = x - static_cast<float>(left), py = y - static_cast<float>(top);
  // Whole positions take the plain copy, which needs no neighbour weights and lets fully opaque
  // pixels through unchanged.
  if (whole(px) && whole(py)) {
    int ix = static_cast<int>(std::lround(px)), iy = static_cast<int>(std::lround(py));
    data->draw({ix, iy, ix + size.x, iy + size.y}, buffer, source);
  } else {
    data->draw_at(px, py, size, buffer, source);
  }
}

void Picture::draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, float opacity) const {
  data->draw_at_blended(x - static_cast<float>(left), y - static_cast<float>(top), size, buffer, source, opacity);
}

void Picture::draw_rotated(float x, float y, Point size, float angle, RenderingBufferInterface* buffer) const {
  // Angle 0 has to leave the rotated path here, because PicData8 and PicData24 have empty rotated
  // drawing and would otherwise not appear at all.
  if (std::fabs(angle) < 1e-9f) return draw_at(x, y, size, buffer);
  // Turns the start point about the picture's origin and then moves it to image coordinates; the
  // data class turns the steps from pixel to pixel by the same angle.
  float c = std::cos(angle), s = std::sin(angle);
  data->draw_rotated(x * c - y * s - static_cast<float>(left), x * s + y * c - static_cast<float>(top), size, angle,
                     buffer, source);
}

void Picture::draw_rotated_blended(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                                   float opacity) const {
  if (std::fabs(angle) < 1e-9f) return draw_at_blended(x, y, size, buffer, opacity);
  float c = std::cos(angle), s = std::sin(angle);
  data->draw_rotated_blended(x * c - y * s - static_cast<float>(left), x * s + y * c - static_cast<float>(top), size,
                             angle, buffer, source, opacity);
}

#if SORV_TOOLKIT_REVISION == 1
// Without the shortcut for angle 0, an opaque PicData8 or PicData24 draws nothing through this
// method.
void Picture::draw_turned(float x, float y, Point size, float angle, RenderingBufferInterface* buffer) const {
  float c = std::cos(angle), s = std::sin(angle);
  data->draw_rotated(x * c - y * s - static_cast<float>(left), x * s + y * c - static_cast<float>(top), size, angle,
                     buffer, source);
}

void Picture::draw_turned_blended(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                                  float opacity) const {
  float c = std::cos(angle), s = std::sin(angle);
  data->draw_rotated_blended(x * c - y * s - static_cast<float>(left), x * s + y * c - static_cast<float>(top), size,
                             angle, buffer, source, opacity);
}
#endif

void Picture::draw_with_opacity(Rect area, RenderingBufferInterface* buffer, float opacity) const {
  // Below 1/256 the weight total floor(opacity * 256) would be 0, so blending could not change a
  // pixel.
  if (opacity >= 255.0f / 256.0f)
    draw(area, buffer);
  else if (opacity >= 1.0f / 256.0f)
    draw_blended(area, buffer, opacity);
}

PicDataFactory& PicDataFactory::use_instance() {
  static PicDataFactory instance;
  return instance;
}

// The caller owns the returned object, which is made with new on each call and not cached.
PicDataInterface* PicDataFactory::create(const char* name) {
  std::size_t size = 0;
  const std::uint8_t* data = sys::get_resource("APIC", name, &size);
  if (!data || size < 36) return nullptr;
  // Kind and bits are the third and fourth header fields, at bytes 8 and 12. They are read ahead
  // of parse_apic because they decide the bytes per pixel it needs.
  std::int32_t kind = read32(data + 8), bits = read32(data + 12);
  if ((bits != 8 && bits != 24) || (kind != 0 && kind != 1)) return nullptr;
  // A 24-bit pixel takes 4 bytes in either kind; an 8-bit one takes 1, or 2 when an opacity byte
  // follows the index.
  int bpp = bits == 24 ? 4 : (kind == 1 ? 2 : 1);
  ApicHeader h;
  const std::uint8_t *pixels, *palette;
  if (!parse_apic(data, size, &h, bpp, &pixels, &palette)) return nullptr;
  if (kind == 1) {
    if (bits == 24) return new BrenwickPicData24(h.width, h.height, pixels);
    return new BrenwickPicData8(h.width, h.height, pixels, palette, h.palette_count);
  }
  if (bits == 24) return new PicData24(h.width, h.height, pixels);
  return new PicData8(h.width, h.height, pixels, palette, h.palette_count);
}

}  // namespace pengui
