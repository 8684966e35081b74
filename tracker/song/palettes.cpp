/*
 * Computes colours for the 8-bit views and plans small drawing steps without drawing anything.
 * CreatePalettes passes a colour scheme to BuildPaletteEntries, which expands the ramp table into
 * 256 entries, and leaves them with the background colour in the global Palettes, so it has to run
 * before Palettes is read. The remaining functions share no state: PlanGradient returns a plan for
 * its caller to carry out, and the pixel and clamping functions change their arguments in place.
 */
#include "tracker/song/palettes.h"

#include <algorithm>

namespace sorv {

TPaletteSet Palettes;

namespace {

constexpr int kButtonFace = -1;
constexpr int kTextColor = -2;

// One group of 8 shades: a ramp from colour `from` to colour `to` (scheme indices, or the two specials).
struct Ramp {
  int first;
  bool short_ramp;  // stops at 70 % of the way
  int from;
  int to;
};

// `first` is the sum of the kPixel bits that select the group, so pixel value 184 + i (0x80 + 0x20
// + 0x10 + 0x08) is shade i of the last row. The marks bit makes scheme colour 3 the target and
// the second-intensity bit selects the short ramp. Indices 64-127 and 192-255 have no ramp and
// stay zero.
constexpr Ramp kRamps[] = {
    {0, false, 8, 0},
    {8, false, 9, 10},
    {16, true, 8, 0},
    {24, true, 9, 10},
    {32, false, 8, 3},
    {40, false, 9, 3},
    {48, true, 8, 3},
    {56, true, 9, 3},
    {128, false, kButtonFace, kTextColor},
    {136, false, 1, 2},
    {144, true, kButtonFace, kTextColor},
    {152, true, 1, 2},
    {160, false, kButtonFace, 3},
    {168, false, 1, 3},
    {176, true, kButtonFace, 3},
    {184, true, 1, 3},
};

std::uint8_t Channel(std::uint32_t color, int shift) {
  return static_cast<std::uint8_t>(color >> shift);
}

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>((1.0 - t) * a + t * b);  // truncated toward zero
}

std::uint32_t PixelChannel(std::uint32_t pixel, int shift) {
  return (pixel >> shift) & 0xFFu;
}

// Applies op to the pixel's red (bits 16-23), green (8-15) and blue (0-7) with the colour's red (0-7),
// green (8-15) and blue (16-23).
template <typename Op>
void ForEachChannel(std::uint32_t color, std::span<std::uint32_t> pixels, Op op) {
  // op must return at most 255: its results are shifted into place unmasked, and a larger one
  // would spill into the next channel.
  const std::uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  for (std::uint32_t& p : pixels) {
    const std::uint32_t r = op(PixelChannel(p, 16), red);
    const std::uint32_t g = op(PixelChannel(p, 8), green);
    const std::uint32_t b = op(PixelChannel(p, 0), blue);
    p = (p & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

}  // namespace

std::array<TPaletteEntry, kPaletteEntries> BuildPaletteEntries(
    std::span<const std::uint32_t, kSchemeColors> scheme, std::uint32_t button_face,
    std::uint32_t text_color) {
  // The two negative specials have to be caught before the cast, which would turn them into huge
  // indices.
  auto color_of = [&](int index) {
    if (index == kButtonFace) return button_face;
    if (index == kTextColor) return text_color;
    return scheme[static_cast<std::size_t>(index)];
  };
  std::array<TPaletteEntry, kPaletteEntries> entries{};
  for (const Ramp& ramp : kRamps) {
    const std::uint32_t a = color_of(ramp.from);
    const std::uint32_t b = color_of(ramp.to);
    for (int i = 0; i < 8; ++i) {
      // Divided by 7, the last shade (i = 7) is the target colour itself. Divided by 10 it stops
      // at t = 0.7, so a channel running from 0 to 255 ends at 178.
      const double t = i / (ramp.short_ramp ? 10.0 : 7.0);
      entries[static_cast<std::size_t>(ramp.first + i)] = {Mix(Channel(a, 0), Channel(b, 0), t),
                                                           Mix(Channel(a, 8), Channel(b, 8), t),
                                                           Mix(Channel(a, 16), Channel(b, 16), t), 0};
    }
  }
  return entries;
}

void CreatePalettes(std::span<const std::uint32_t, kSchemeColors> scheme, std::uint32_t button_face) {
  Palettes.Record = TPaletteRecord{};
  Palettes.Record.Entries = BuildPaletteEntries(scheme, button_face);
  Palettes.BackgroundColor = scheme[8];
}

GradientPlan PlanGradient(int left, int top, double f, bool vertical, std::uint32_t c, std::uint32_t d,
                          int height, int width, bool gradient_fill) {
  GradientPlan plan;
  plan.left = left;
  plan.top = top;
  plan.right = left + width;
  plan.bottom = top + height;
  plan.vertical = vertical;
  for (int k = 0; k < 3; ++k) {
    const double c16 = double(Channel(c, 8 * k)) * 256.0;
    const double d16 = double(Channel(d, 8 * k)) * 256.0;
    // The fill starts at d and ends at a mix with share f of c; a negative f means c unmixed. With
    // c = 200, d = 100 and f = 0.25 the end is 19200 + 12800 = 32000, which is 125 in 8 bits. An f
    // above 1 can overshoot 16 bits, hence the clamp below.
    const double end = f >= 0 ? (1.0 - f) * d16 + f * c16 : c16;
    plan.from[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(d16);
    plan.to[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(std::clamp(end, 0.0, 65535.0));
  }
  plan.solid_color = std::uint32_t{plan.to[0]} >> 8 | (std::uint32_t{plan.to[1]} >> 8) << 8 |
                     (std::uint32_t{plan.to[2]} >> 8) << 16;
  // With gradients off and a negative f the kind stays kNothing.
  if (gradient_fill) {
    plan.kind = GradientPlan::Kind::kGradient;
  } else if (f >= 0) {
    plan.kind = GradientPlan::Kind::kSolid;
  }
  return plan;
}

void MultiplyPixels(std::uint32_t color, std::span<std::uint32_t> pixels) {
  // Dividing by 256 and not 255 means a full channel times a full channel gives 254.
  ForEachChannel(color, pixels, [](std::uint32_t p, std::uint32_t c) { return p * c / 256; });
}

void AddPixelsSaturated(std::uint32_t color, std::span<std::uint32_t> pixels) {
  ForEachChannel(color, pixels,
                 [](std::uint32_t p, std::uint32_t c) { return std::min<std::uint32_t>(p + c, 255); });
}

void ClampToWorkArea(std::int16_t& left, std::int16_t& top, std::int16_t width, std::int16_t height,
                     std::optional<WorkArea> area) {
  if (!area) return;
  // The near edge is applied last and wins when the window is larger than the area: for an area of
  // 0 to 800, width 1000 and left 50, min gives -200 and max brings it back to 0.
  const int x = std::max(std::min<int>(left, area->right - width), area->left);
  const int y = std::max(std::min<int>(top, area->bottom - height), area->top);
  left = static_cast<std::int16_t>(std::clamp(x, -32768, 32767));
  top = static_cast<std::int16_t>(std::clamp(y, -32768, 32767));
}

}  // namespace sorv
