#pragma once
// The 256-colour palette of the 8-bit pattern, waveform and scope bitmaps, built from the colour scheme, and
// the pure parts of the small drawing routines (gradient, pixel runs, work-area clamping). The windows turn
// the palette into colour tables and do the drawing; nothing here touches a window. Colours are 0x00BBGGRR.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sorv {

inline constexpr int kSchemeColors = 32;
inline constexpr int kPaletteEntries = 256;
// The button face and text colours used with "-usethemes".
inline constexpr std::uint32_t kThemedButtonFace = 0xE0E0E0;
inline constexpr std::uint32_t kThemedTextColor = 0x000000;

// Pixel colour bits of the 8-bit views: the palette holds a group of 8 shades for each combination.
inline constexpr std::uint8_t kPixelSelection = 0x08;
inline constexpr std::uint8_t kPixelSecondIntensity = 0x10;
inline constexpr std::uint8_t kPixelMarks = 0x20;
inline constexpr std::uint8_t kPixelCursorRow = 0x80;

#pragma pack(push, 1)
struct TPaletteEntry {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
  std::uint8_t Flags;
};
#pragma pack(pop)
static_assert(sizeof(TPaletteEntry) == 4);

// The logical palette the three views each select.
struct TPaletteRecord {
  std::uint16_t Version = 0x300;
  std::uint16_t Count = kPaletteEntries;
  std::array<TPaletteEntry, kPaletteEntries> Entries{};
};

// What CreatePalettes leaves for the views: the record and the background brush colour (scheme entry 8).
struct TPaletteSet {
  TPaletteRecord Record;
  std::uint32_t BackgroundColor = 0;
};
extern TPaletteSet Palettes;

// The 256 entries for a colour scheme. `button_face` is kThemedButtonFace with themes, else the system's.
std::array<TPaletteEntry, kPaletteEntries> BuildPaletteEntries(
    std::span<const std::uint32_t, kSchemeColors> scheme, std::uint32_t button_face,
    std::uint32_t text_color = kThemedTextColor);
// Rebuilds Palettes from the colour scheme.
void CreatePalettes(std::span<const std::uint32_t, kSchemeColors> scheme, std::uint32_t button_face);

// How DrawGradient fills the rectangle (left, top)-(left + width, top + height).
struct GradientPlan {
  enum class Kind { kNothing, kSolid, kGradient } kind = Kind::kNothing;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool vertical = false;
  // Gradient: 16-bit channels (red, green, blue) from the first corner to the second.
  std::array<std::uint16_t, 3> from{};
  std::array<std::uint16_t, 3> to{};
  std::uint32_t solid_color = 0;  // kSolid: the end colour
};
// gradient_fill: the "Gradient in envelopes" display switch is on and the gradient service exists.
GradientPlan PlanGradient(int left, int top, double f, bool vertical, std::uint32_t c, std::uint32_t d,
                          int height, int width, bool gradient_fill);

// Pixels are 32-bit values with blue, green, red and a spare byte in memory order (0x00RRGGBB); the colour's
// red acts on the pixel's red and so on. The spare byte is kept.
void MultiplyPixels(std::uint32_t color, std::span<std::uint32_t> pixels);
void AddPixelsSaturated(std::uint32_t color, std::span<std::uint32_t> pixels);

struct WorkArea {
  int left, top, right, bottom;
};
// Moves the position so that a width x height window lies inside the work area of the monitor nearest to
// it; without a work area (no monitor information) nothing changes.
void ClampToWorkArea(std::int16_t& left, std::int16_t& top, std::int16_t width, std::int16_t height,
                     std::optional<WorkArea> area);

}  // namespace sorv
