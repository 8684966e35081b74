// APIC pictures and fonts: decoding checks, placement, blending arithmetic and text layout.
#include <gtest/gtest.h>

#include <memory>

#include "plugins/toolkit/font.h"
#include "plugins/toolkit/picture.h"
#include "plugins/toolkit/tests/apic_builder.h"

namespace pengui {
namespace {

using testing::ApicLayout;
using testing::make_apic;
using testing::plane32;
using testing::register_apic;

std::unique_ptr<PicDataInterface> load(const std::string& name, const ApicLayout& layout) {
  register_apic(name, make_apic(layout));
  return std::unique_ptr<PicDataInterface>(PicDataFactory::use_instance().create(name.c_str()));
}

TEST(Picture, DecoderRejectsMalformedResources) {
  ApicLayout good;
  good.width = 2;
  good.height = 1;
  good.plane = plane32({0xff102030, 0xff405060});
  struct Case {
    const char* name;
    void (*edit)(ApicLayout&);
    bool accepted;
  } cases[] = {
      {"good", [](ApicLayout&) {}, true},
      {"header35", [](ApicLayout& s) { s.header_size = 35; }, false},
      {"bits16", [](ApicLayout& s) { s.bits = 16; }, false},
      {"kind2", [](ApicLayout& s) { s.kind = 2; }, false},
      {"invalid", [](ApicLayout& s) { s.valid = 0; }, false},
      {"both negative", [](ApicLayout& s) { s.width = s.height = -1; }, false},
      {"plane cut short", [](ApicLayout& s) { s.plane.resize(7); }, false},
      {"pal257",
       [](ApicLayout& s) {
         s.bits = 8;
         s.palette.assign(257, 0);
         s.plane = {0, 0};
       },
       false},
      {"pal0",
       [](ApicLayout& s) {
         s.bits = 8;
         s.palette.clear();
         s.plane = {0, 0};
       },
       true},
  };
  for (const auto& k : cases) {
    ApicLayout s = good;
    k.edit(s);
    EXPECT_EQ(load(std::string("dec_") + k.name, s) != nullptr, k.accepted) << k.name;
  }
  EXPECT_EQ(PicDataFactory::use_instance().create("no such picture"), nullptr);
  // A palette whose offset points past the data is refused.
  ApicLayout s = good;
  s.bits = 8;
  s.palette = {1};
  s.plane = {0, 0};
  auto bytes = make_apic(s);
  testing::put32(bytes, 32, 1000);
  register_apic("dec_far_palette", bytes);
  EXPECT_EQ(PicDataFactory::use_instance().create("dec_far_palette"), nullptr);
}

// A 20 x 20 opaque picture whose pixel (x, y) is x + 256 * y.
std::unique_ptr<PicDataInterface> gradient(const char* name) {
  ApicLayout s;
  s.width = s.height = 20;
  std::vector<std::uint32_t> words;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) words.push_back(static_cast<std::uint32_t>(x + 256 * y));
  s.plane = plane32(words);
  return load(name, s);
}

TEST(Picture, OriginPlacesImagePixelAtOwnerOrigin) {
  auto data = gradient("grad");
  ASSERT_TRUE(data);
  Picture p;
  p.set_data(data.get());
  MemoryRenderingBuffer buf(20, 20, 0xdeadbeef);
  p.draw({0, 0, 20, 20}, &buf);
  EXPECT_EQ(buf.at(0, 0), 0u);
  EXPECT_EQ(buf.at(3, 2), 3u + 512);

  MemoryRenderingBuffer moved(20, 20, 0xdeadbeef);
  p.set_origin({10, 5});
  EXPECT_EQ(p.get_origin(), (Point{10, 5}));
  p.draw({0, 0, 20, 20}, &moved);
  EXPECT_EQ(moved.at(0, 0), 10u + 5 * 256);
  EXPECT_EQ(moved.at(9, 0), 19u + 5 * 256);
  EXPECT_EQ(moved.at(10, 0), 0xdeadbeefu);  // no image column to the right of 19
  EXPECT_EQ(moved.at(0, 15), 0xdeadbeefu);

  // Opaque pictures: no rotation, whole pixels only.
  MemoryRenderingBuffer rot(20, 20, 7);
  p.set_data(data.get());
  p.draw_rotated(0, 0, {20, 20}, 0.5f, &rot);
  EXPECT_EQ(rot.at(5, 5), 7u);
  MemoryRenderingBuffer frac(20, 20, 7);
  p.draw_at(3.7f, 0, {20, 20}, &frac);
  EXPECT_EQ(frac.at(0, 0), 3u);
}

// One row of two pixels with opacity: red, then blue, both fully opaque.
std::unique_ptr<PicDataInterface> pair_with_opacity(const char* name, int bits) {
  ApicLayout s;
  s.kind = 1;
  s.bits = bits;
  s.width = 2;
  s.height = 1;
  if (bits == 24) {
    s.plane = plane32({0xffff0000, 0xff0000ff});
  } else {
    s.palette = {0xff0000, 0x0000ff};
    s.plane = {0, 255, 1, 255};
  }
  return load(name, s);
}

TEST(Picture, SubPixelBlendsNeighboursWithEqualWeightsAtHalf) {
  for (int bits : {8, 24}) {
    auto data = pair_with_opacity(bits == 8 ? "half8" : "half24", bits);
    ASSERT_TRUE(data);
    Picture p;
    p.set_data(data.get());
    MemoryRenderingBuffer buf(1, 1, 0);
    p.draw_at(0.5f, 0, {1, 1}, &buf);
    // (255 - 0) * 128 * 255 >> 16 on red and on blue.
    EXPECT_EQ(buf.at(0, 0), 0x7f007fu) << bits;
  }
}

TEST(Picture, OpacityThresholdsAndBlendedPlainCopy) {
  auto data = pair_with_opacity("thr8", 8);
  Picture p;
  p.set_data(data.get());
  struct {
    float opacity;
    std::uint32_t left;
  } cases[] = {{0.003f, 0x000000}, {0.999f, 0xff0000}, {1.0f, 0xff0000}, {0.5f, 0x7f0000}};
  for (auto k : cases) {
    MemoryRenderingBuffer buf(2, 1, 0);
    p.draw_with_opacity({0, 0, 2, 1}, &buf, k.opacity);
    EXPECT_EQ(buf.at(0, 0) & 0xffffff, k.left) << k.opacity;
  }
  // Partial opacity in the plane: d + ((s - d) * o >> 8).
  ApicLayout s;
  s.kind = 1;
  s.bits = 8;
  s.width = s.height = 1;
  s.palette = {0xffffff};
  s.plane = {0, 128};
  auto half = load("plane_half", s);
  Picture q;
  q.set_data(half.get());
  MemoryRenderingBuffer buf(1, 1, 0x00000000);
  q.draw({0, 0, 1, 1}, &buf);
  EXPECT_EQ(buf.at(0, 0), 0x7f7f7fu);
}

TEST(Picture, RotatedDrawingTurnsTheImage) {
  // A 3 x 1 opaque white bar; turned by a quarter turn about its origin it stands along the y axis.
  ApicLayout s;
  s.kind = 1;
  s.bits = 24;
  s.width = 3;
  s.height = 1;
  s.plane = plane32({0xffffffff, 0xffffffff, 0xffffffff});
  auto bar = load("bar", s);
  Picture p;
  p.set_data(bar.get());
  MemoryRenderingBuffer buf(8, 8, 0);
  const float quarter = 1.5707964f;
  p.draw_rotated(0, -4, {8, 8}, -quarter, &buf);
  // Destination (c, r) samples (x + c cos a - r sin a, y + c sin a + r cos a).
  int lit = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) lit += (buf.at(x, y) & 0xff) > 0x80;
  EXPECT_GE(lit, 2);
  EXPECT_LE(lit, 4);
}

// A unicolour font with full coverage in its two text rows over the given marker row.
std::unique_ptr<FontInterface> test_font(const char* name, std::vector<std::uint8_t> marker) {
  ApicLayout s;
  s.kind = 2;
  s.bits = 0;
  s.width = static_cast<int>(marker.size());
  s.height = 3;
  s.plane.assign(2 * marker.size(), 255);
  s.plane.insert(s.plane.end(), marker.begin(), marker.end());
  register_apic(name, make_apic(s));
  return std::unique_ptr<FontInterface>(FontFactory::use_instance().create(name));
}

TEST(Font, GlyphRunsAlignmentAndClipping) {
  using G = std::pair<std::int32_t, std::int32_t>;
  auto runs = test_font("font6", {0, 0, 0, 255, 255, 0});
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->glyphs, (std::vector<G>{{3, 0}, {2, 3}, {1, 5}}));
  EXPECT_EQ(runs->text_height, 2);
  // Glyph 1 is 3 pixels wide, glyph 2 two.
  auto font = test_font("font7", {0, 1, 1, 1, 0, 0, 1});
  ASSERT_TRUE(font);

  auto lit_columns = [&](const char* text, int alignment, Rect rect, int width) {
    TextLayout layout;
    layout.size = {width, 10};
    layout.alignment = alignment;
    layout.colour = 0xffffff;
    layout.set_text(text);
    MemoryRenderingBuffer buf(width, 4, 0);
    font->draw_text(rect, &buf, layout);
    std::string row;
    for (int x = 0; x < width; ++x) row += buf.at(x, 0) ? '#' : '.';
    for (int x = 0; x < width; ++x) EXPECT_EQ(buf.at(x, 2), 0u) << "marker row drawn";
    return row;
  };
  struct Case {
    const char* text;
    int alignment;
    Rect rect;
    int width;
    std::string row;
  } cases[] = {
      {"\x01\x09\x02", 0, {0, 0, 10, 4}, 10, "#####....."},  // code 9 is past the glyphs: no gap
      {"\x01\x02", 2, {0, 0, 10, 4}, 10, ".....#####"},     {"\x01\x02", 1, {0, 0, 10, 4}, 10, "..#####..."},
      {"\x01", 0, {1, 0, 10, 4}, 9, "##......."},       // the redraw starts inside the glyph
      {"\x02\x01", 0, {0, 0, 4, 4}, 10, "####......"},  // the area ends inside the second glyph
  };
  for (const auto& k : cases) EXPECT_EQ(lit_columns(k.text, k.alignment, k.rect, k.width), k.row) << k.text;
}

}  // namespace
}  // namespace pengui
