#include "tracker/song/palettes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace sorv {
namespace {

std::array<std::uint32_t, kSchemeColors> Scheme() {
  std::array<std::uint32_t, kSchemeColors> s{};
  s[0] = 0x00FFFFFF;   // text
  s[1] = 0x000000FF;   // cursor red
  s[2] = 0x0000FF00;   // cursor green
  s[3] = 0x00FF0000;   // marks blue
  s[8] = 0x00000000;   // background black
  s[9] = 0x00707070;   // selection
  s[10] = 0x00E0E0E0;  // selection end
  return s;
}

TEST(Palettes, RampsFollowTheScheme) {
  const auto e = BuildPaletteEntries(Scheme(), kThemedButtonFace);
  struct Case {
    int entry;
    std::uint8_t red, green, blue;
  };
  const Case cases[] = {
      {0, 0, 0, 0},           // background
      {7, 255, 255, 255},     // full ramp ends on the text colour
      {1, 36, 36, 36},        // 255 / 7, truncated
      {3, 109, 109, 109},     // 255 x 3 / 7
      {16, 0, 0, 0},          // short ramp starts on the background
      {23, 178, 178, 178},    // and stops at 70 %: 255 x 0.7 = 178.5
      {8, 0x70, 0x70, 0x70},  // selection
      {15, 0xE0, 0xE0, 0xE0},
      {39, 0, 0, 255},          // marks: to blue
      {136, 255, 0, 0},         // cursor row: red
      {143, 0, 255, 0},         // to green
      {128, 0xE0, 0xE0, 0xE0},  // button face
      {135, 0, 0, 0},           // to the themed text colour
      {160, 0xE0, 0xE0, 0xE0},
      {167, 0, 0, 255},
      {184, 255, 0, 0},
      {64, 0, 0, 0},  // unused groups stay black
      {127, 0, 0, 0},
      {192, 0, 0, 0},
      {255, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TPaletteEntry& p = e[static_cast<std::size_t>(c.entry)];
    EXPECT_EQ(p.Red, c.red) << c.entry;
    EXPECT_EQ(p.Green, c.green) << c.entry;
    EXPECT_EQ(p.Blue, c.blue) << c.entry;
    EXPECT_EQ(p.Flags, 0) << c.entry;
  }
  // Unused entries stay black whatever the scheme, and the channels keep their order.
  const auto system = BuildPaletteEntries(Scheme(), 0x00123456);
  EXPECT_EQ(system[128].Red, 0x56);
  EXPECT_EQ(system[128].Green, 0x34);
  EXPECT_EQ(system[128].Blue, 0x12);
}

TEST(Palettes, CreatePalettesFillsTheRecord) {
  auto scheme = Scheme();
  scheme[8] = 0x00102030;
  CreatePalettes(scheme, kThemedButtonFace);
  EXPECT_EQ(Palettes.Record.Version, 0x300);
  EXPECT_EQ(Palettes.Record.Count, 256);
  EXPECT_EQ(Palettes.BackgroundColor, 0x00102030u);
  EXPECT_EQ(Palettes.Record.Entries[0].Red, 0x30);
  EXPECT_EQ(Palettes.Record.Entries[0].Blue, 0x10);
}

TEST(DrawingRoutines, GradientPlans) {
  // Without the gradient service: a solid end colour.
  GradientPlan solid = PlanGradient(10, 20, 0.5, false, 0x000000, 0xFFFFFF, 30, 40, false);
  EXPECT_EQ(solid.kind, GradientPlan::Kind::kSolid);
  EXPECT_EQ(solid.solid_color, 0x7F7F7Fu);
  EXPECT_EQ(solid.right, 50);
  EXPECT_EQ(solid.bottom, 50);

  EXPECT_EQ(PlanGradient(0, 0, -1, false, 0x0000FF, 0, 1, 1, false).kind, GradientPlan::Kind::kNothing);

  GradientPlan g = PlanGradient(0, 0, 0.25, true, 0x0000FF, 0x00FF00, 10, 10, true);
  EXPECT_EQ(g.kind, GradientPlan::Kind::kGradient);
  EXPECT_TRUE(g.vertical);
  EXPECT_EQ(g.from, (std::array<std::uint16_t, 3>{0, 0xFF00, 0}));
  EXPECT_EQ(g.to, (std::array<std::uint16_t, 3>{0x3FC0, 0xBF40, 0}));

  GradientPlan negative = PlanGradient(0, 0, -0.5, false, 0x0000FF, 0x00FF00, 10, 10, true);
  EXPECT_EQ(negative.to, (std::array<std::uint16_t, 3>{0xFF00, 0, 0}));  // the end colour is c
}

TEST(DrawingRoutines, PixelRuns) {
  std::vector<std::uint32_t> px = {0xAA804020, 0x00FFFFFF};
  // Colour red 0x80 acts on the pixel's red (bits 16-23), blue 0x40 on its blue (bits 0-7).
  MultiplyPixels(0x00400080, px);
  EXPECT_EQ(px[0], 0xAA400008u);  // red 0x80 x 0x80 / 256, green x 0, blue 0x20 x 0x40 / 256; spare kept
  EXPECT_EQ(px[1], 0x007F003Fu);
  std::vector<std::uint32_t> add = {0x00F01010, 0x11000000};
  AddPixelsSaturated(0x00203040, add);
  EXPECT_EQ(add[0], 0x00FF4030u);
  EXPECT_EQ(add[1], 0x11403020u);
  MultiplyPixels(0xFFFFFF, {});
  // Runs beyond 65 536 pixels are processed whole.
  std::vector<std::uint32_t> many(70000, 0x00010101);
  AddPixelsSaturated(0x000001, many);
  EXPECT_EQ(many.back(), 0x00020101u);
}

TEST(DrawingRoutines, ClampToWorkArea) {
  struct Case {
    std::int16_t left, top, width, height;
    std::int16_t want_left, want_top;
  };
  const WorkArea area{0, 0, 1920, 1040};
  const Case cases[] = {
      {100, 100, 400, 300, 100, 100},    // inside
      {1800, 900, 400, 300, 1520, 740},  // off the right and bottom
      {-50, -20, 400, 300, 0, 0},        // off the left and top
      {10, 10, 3000, 2000, 0, 0},        // larger than the area: the top left corner wins
  };
  for (const Case& c : cases) {
    std::int16_t left = c.left, top = c.top;
    ClampToWorkArea(left, top, c.width, c.height, area);
    EXPECT_EQ(left, c.want_left);
    EXPECT_EQ(top, c.want_top);
  }
  std::int16_t left = -500, top = 5000;
  ClampToWorkArea(left, top, 10, 10, std::nullopt);
  EXPECT_EQ(left, -500);
  EXPECT_EQ(top, 5000);
}

}  // namespace
}  // namespace sorv
