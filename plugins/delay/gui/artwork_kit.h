/*
 * Draws pictures in floating-point colour and writes them as palette files. Shapes and FreeType
 * glyphs all reach the pixels through the canvas's blend, which does the clipping and the mixing;
 * write_picture then maps each pixel to the fixed palette, puts a header in front and passes the
 * bytes to write_file. The font strip skips the canvas and palette and stores raw glyph coverage
 * with a marker row. The output folder is a shared global that has to be set before the first
 * write, and the colour lookup keeps a cache across calls that assumes one palette.
 */
#pragma once
// What the editors' artwork generators share: a canvas with straight colours, FreeType glyphs, the fixed
// palette, APIC files (palette pictures with or without an opacity plane), the drag arrows and the text font
// "font_02" (codes 0 to 255 in a 1926 x 13 strip).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace artwork {
inline constexpr double kPi = 3.14159265358979323846;

// Channels and opacity run from 0 to 1; the default value is fully transparent black, which is
// also what a new canvas is filled with.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// Takes colour channels as 0 to 255 but opacity as 0 to 1: rgb(255, 255, 255, 0.8) is white at 80
// percent.
inline Rgba rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// A picture being drawn, with straight (not premultiplied) colours.
class Canvas {
 public:
  // Pixels lie row by row. The width is widened before the multiplication so that the product is
  // computed in std::size_t and not in int.
  Canvas(int w, int h, Rgba fill = {}) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, fill) {}
  int width() const { return w_; }
  int height() const { return h_; }
  const Rgba& at(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

  // Source-over of one pixel with a coverage.
  void blend(int x, int y, Rgba c, double coverage) {
    // Pixels outside the canvas are dropped here, so ring, line and label may run over an edge
    // without clipping first.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
    Rgba& d = px_[static_cast<std::size_t>(y) * w_ + x];
    const double sa = c.a * std::min(1.0, coverage);
    // Half-opaque white over opaque black gives sa = 0.5, oa = 1 and a channel of 0.5. Over an
    // empty pixel oa is 0.5 and the division brings the channel back to 1, which keeps the stored
    // colour straight.
    const double oa = sa + d.a * (1 - sa);
    // Transparent over transparent would divide zero by zero; the pixel stays as it was.
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }
  // The right and bottom limits are exclusive, so rect(0, 0, 2, 2) covers four pixels and an empty
  // or reversed range draws nothing.
  void rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) blend(x, y, c, 1);
  }
  void frame(int x0, int y0, int x1, int y1, Rgba c) {
    rect(x0, y0, x1, y0 + 1, c);
    rect(x0, y1 - 1, x1, y1, c);
    rect(x0, y0, x0 + 1, y1, c);
    rect(x1 - 1, y0, x1, y1, c);
  }
  // A panel: a darker outline, a lighter top-left edge.
  void panel(int x0, int y0, int x1, int y1, Rgba face) {
    // The order matters: the outline and the highlight are painted over the face, and the
    // highlight lies one pixel inside the outline.
    rect(x0, y0, x1, y1, face);
    frame(x0, y0, x1, y1, rgb(18, 24, 28));
    rect(x0 + 1, y0 + 1, x1 - 1, y0 + 2, rgb(120, 140, 150, 0.5));
  }
  // Anti-aliased disc (or ring between r_in and r_out) centred at (cx, cy), by 4 x 4 sub-samples.
  void ring(double cx, double cy, double r_in, double r_out, Rgba c) {
    for (int y = static_cast<int>(cy - r_out - 1); y <= cy + r_out + 1; ++y)
      for (int x = static_cast<int>(cx - r_out - 1); x <= cx + r_out + 1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions. A pixel with 8
            // of its 16 samples inside is blended with coverage 0.5.
            const double d = std::hypot(x + (sx + 0.5) / 4 - cx, y + (sy + 0.5) / 4 - cy);
            if (d <= r_out && d >= r_in) ++hits;
          }
        blend(x, y, c, hits / 16.0);
      }
  }
  // A distance is never negative, so an inner radius of -1 leaves no hole, not even at the exact
  // centre.
  void disc(double cx, double cy, double r, Rgba c) { ring(cx, cy, -1, r, c); }
  // A thick segment from (x0, y0) to (x1, y1).
  void line(double x0, double y0, double x1, double y1, double width, Rgba c) {
    const int left = static_cast<int>(std::min(x0, x1) - width - 1), right = static_cast<int>(std::max(x0, x1) + width + 1);
    const int top = static_cast<int>(std::min(y0, y1) - width - 1), bottom = static_cast<int>(std::max(y0, y1) + width + 1);
    // The floor on the squared length keeps the division below defined when both ends coincide;
    // the segment then becomes a round dot.
    const double dx = x1 - x0, dy = y1 - y0, len2 = std::max(1e-9, dx * dx + dy * dy);
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            // Projects the sample on the segment, 0 at the first end and 1 at the second. Clamping
            // makes samples beyond an end measure to that end point, which gives round caps.
            const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0);
            if (std::hypot(px - x0 - t * dx, py - y0 - t * dy) <= width / 2) ++hits;
          }
        blend(x, y, c, hits / 16.0);
      }
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Glyph rendering through FreeType.
class Face {
 public:
  // Opens the library first, then the font file, and throws if either fails, so a constructed
  // object has a usable face.
  Face(const char* file, int pixels) {
    if (FT_Init_FreeType(&lib_) != 0) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(lib_, file, 0, &face_) != 0) throw std::runtime_error(std::string("no font file ") + file);
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
  }
  // The face belongs to the library, so it is released first. Copying is deleted because two
  // owners would release the same handles twice.
  ~Face() {
    FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  int ascender() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }
  // Loads and renders a character; false when the face has no glyph for it.
  bool load(unsigned code) {
    // Index 0 is FreeType's missing-glyph entry. A successful load replaces the bitmap in the
    // face's single glyph slot, so advance and each describe the latest character only.
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    if (index == 0) return false;
    return FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
  }
  // Advances are in 1/64 pixel; adding 32 rounds to the nearest pixel, so 416 (6.5 pixels) becomes
  // 7.
  int advance() const { return static_cast<int>((face_->glyph->advance.x + 32) >> 6); }
  // Calls put(x, y, coverage 0..255) for the rendered glyph placed with its pen at (pen_x, baseline).
  template <class Put>
  void each(int pen_x, int baseline, Put put) const {
    const FT_Bitmap& bm = face_->glyph->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        // Rows are pitch bytes apart, which can be more than the glyph's width.
        const int v = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
        if (v) put(pen_x + face_->glyph->bitmap_left + static_cast<int>(col), baseline - face_->glyph->bitmap_top + static_cast<int>(row), v);
      }
  }
  // Takes each byte as one character code from 0 to 255, so UTF-8 sequences are not decoded. It
  // overwrites the loaded glyph.
  int text_width(const std::string& s) {
    int w = 0;
    for (unsigned char c : s)
      if (load(c)) w += advance();
    return w;
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

inline const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Writes a label centred on cx with its top at y.
inline void label(Canvas& c, Face& f, const std::string& text, int cx, int y, Rgba colour) {
  // Measuring comes first because it reuses the glyph slot. Characters without a glyph add no
  // width there and are skipped below, so the text stays centred.
  int pen = cx - f.text_width(text) / 2;
  const int baseline = y + f.ascender();
  for (unsigned char ch : text) {
    if (!f.load(ch)) continue;
    f.each(pen, baseline, [&](int x, int yy, int v) { c.blend(x, yy, colour, v / 255.0); });
    pen += f.advance();
  }
}

// The fixed palette every picture is written with: a 6 x 6 x 6 colour cube and 40 greys.
inline std::vector<std::uint32_t> palette() {
  // 216 cube colours and 40 greys make 256 entries, so an index fits in one byte.
  std::vector<std::uint32_t> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back(static_cast<std::uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51)));
  for (int i = 0; i < 40; ++i) {
    // Adding 19, half of 39 rounded down, rounds to the nearest level: entry 0 gives 0, entry 1
    // gives 274 / 39 = 7 and entry 39 gives 255.
    const int v = (i * 255 + 19) / 39;
    p.push_back(static_cast<std::uint32_t>(v << 16 | v << 8 | v));
  }
  return p;
}

inline std::uint8_t nearest(const std::vector<std::uint32_t>& pal, const Rgba& c) {
  // The key is the colour alone, not the palette, so calls must all pass the same palette.
  // Channels must lie in 0 to 1, or their bits would run into each other in the key.
  static std::map<std::uint32_t, std::uint8_t> cache;
  const int r = static_cast<int>(std::lround(c.r * 255)), g = static_cast<int>(std::lround(c.g * 255)),
            b = static_cast<int>(std::lround(c.b * 255));
  const std::uint32_t key = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  int best = 0;
  long best_d = -1;
  for (std::size_t i = 0; i < pal.size(); ++i) {
    const int pr = static_cast<int>(pal[i] >> 16 & 255), pg = static_cast<int>(pal[i] >> 8 & 255), pb = static_cast<int>(pal[i] & 255);
    // Squared distance with green weighted most and blue least. The strict comparison keeps the
    // first of equal matches, so black takes entry 0 of the cube and not the first grey.
    const long d = 3L * (pr - r) * (pr - r) + 4L * (pg - g) * (pg - g) + 2L * (pb - b) * (pb - b);
    if (best_d < 0 || d < best_d) best_d = d, best = static_cast<int>(i);
  }
  return cache[key] = static_cast<std::uint8_t>(best);
}

// Writes the low byte first whatever the host's byte order; 36 becomes 36, 0, 0, 0.
inline void put32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

inline std::vector<std::uint8_t> header(std::int32_t kind, std::int32_t bits, int w, int h, const std::vector<std::uint32_t>& pal) {
  std::vector<std::uint8_t> out;
  put32(out, 1);
  put32(out, 36);
  put32(out, kind);
  put32(out, bits);
  put32(out, w);
  put32(out, h);
  put32(out, static_cast<std::int32_t>(pal.size()));
  // Nine words of four bytes make 36, where the palette starts; the data after it starts at 36 + 4
  // * 256 = 1060, or at 36 when the palette is empty.
  put32(out, static_cast<std::int32_t>(36 + 4 * pal.size()));
  put32(out, 36);
  for (auto word : pal) put32(out, static_cast<std::int32_t>(word));
  return out;
}

inline std::string g_folder;

inline void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::string upper = name;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::ofstream out(g_folder + "/" + upper + ".apic", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open stays failed, so this one test covers opening as well as writing.
  if (!out) throw std::runtime_error("cannot write " + upper);
}

// Palette picture; with_opacity adds the opacity plane (index and opacity per pixel).
inline void write_picture(const std::string& name, const Canvas& c, bool with_opacity) {
  static const std::vector<std::uint32_t> pal = palette();
  std::vector<std::uint8_t> out = header(with_opacity ? 1 : 0, 8, c.width(), c.height(), pal);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Rgba& p = c.at(x, y);
      out.push_back(nearest(pal, p));
      // The opacity byte follows its own index byte, so such a picture takes two bytes per pixel
      // in place of one.
      if (with_opacity) out.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(p.a, 0.0, 1.0) * 255)));
    }
  write_file(name, out);
}

inline void arrows() {
  const struct {
    const char* name;
    int size;
  } kArrows[] = {{"arw_bigsize", 49}, {"arw_littlesize", 25}, {"arw_middlesize", 37}};
  for (const auto& a : kArrows) {
    Canvas c(a.size, a.size);
    // m is the centre, e the far end and t the length of an arrow head. At size 25 the tips lie at
    // 2 and 23, and the sign s mirrors each head to the opposite side.
    const double m = a.size / 2.0, e = a.size - 2.0, t = a.size / 6.0;
    c.line(m, 2, m, e, 2, rgb(255, 255, 255, 0.8));
    c.line(2, m, e, m, 2, rgb(255, 255, 255, 0.8));
    for (double s : {1.0, -1.0}) {
      c.line(m, m - s * (m - 2), m - t, m - s * (m - 2 - t), 2, rgb(255, 255, 255, 0.8));
      c.line(m, m - s * (m - 2), m + t, m - s * (m - 2 - t), 2, rgb(255, 255, 255, 0.8));
      c.line(m - s * (m - 2), m, m - s * (m - 2 - t), m - t, 2, rgb(255, 255, 255, 0.8));
      c.line(m - s * (m - 2), m, m - s * (m - 2 - t), m + t, 2, rgb(255, 255, 255, 0.8));
    }
    write_picture(a.name, c, true);
  }
}

// The text font: character codes 0 to 255 side by side in a strip 1926 wide and 12 high, plus the marker
// row whose runs give each glyph's columns. Codes without a glyph get a narrow blank.
inline void font() {
  constexpr int kWidth = 1926, kHeight = 13;
  Face f(kSans, 10);
  // Codes that get no glyph keep 3 columns, so every code owns a run in the strip.
  std::vector<int> widths(256, 3);
  for (unsigned code = 32; code < 256; ++code) {
    if (code >= 127 && code < 160) continue;
    if (f.load(code)) widths[code] = std::max(2, f.advance());
  }
  int total = 0;
  for (int w : widths) total += w;
  // Spread what is left over the printable codes as letter spacing, from the start.
  for (unsigned code = 32; total < kWidth; code = code + 1 > 255 ? 32 : code + 1) {
    if (code >= 127 && code < 160) continue;
    ++widths[code];
    ++total;
  }
  // The loop above stops exactly at the width, so this fires only when the natural widths already
  // exceed 1926.
  if (total != kWidth) throw std::runtime_error("font strip does not fit");
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(kWidth) * kHeight, 0);
  int start = 0;
  const int baseline = 10;
  for (unsigned code = 0; code < 256; ++code) {
    if (code >= 32 && !(code >= 127 && code < 160) && f.load(code)) {
      f.each(start, baseline, [&](int x, int y, int v) {
        // Cuts off what overhangs the code's own columns, so no glyph bleeds into its neighbour,
        // and keeps the last row free for the markers.
        if (x >= start && x < start + widths[code] && y >= 0 && y < kHeight - 1) {
          auto& p = plane[static_cast<std::size_t>(y) * kWidth + x];
          p = static_cast<std::uint8_t>(std::max<int>(p, v));
        }
      });
    }
    // Odd codes write 255 and even codes 0, so each change of value marks where the next glyph
    // starts.
    for (int x = start; x < start + widths[code]; ++x)
      plane[static_cast<std::size_t>(kHeight - 1) * kWidth + x] = code % 2 ? 255 : 0;
    start += widths[code];
  }
  std::vector<std::uint8_t> out = header(2, 0, kWidth, kHeight, {});
  out.insert(out.end(), plane.begin(), plane.end());
  write_file("font_02", out);
}


}  // namespace artwork
