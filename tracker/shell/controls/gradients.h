#pragma once
// The gradient fill and the drawing half of the small shared routines: DrawGradient on a canvas,
// ClampToWorkArea on the real screens and the palettes as colour tables.
#include <QPainter>
#include <array>
#include <cstdint>

#include "tracker/shell/controls/sor_controls.h"
#include "tracker/song/palettes.h"

namespace sorv {

using Channels = std::array<std::uint16_t, 3>;  // red, green, blue, 16 bits each
Channels Channels16(std::uint32_t color);

// A two-vertex rectangle gradient from `from` at the top left to `to` at the bottom right, across the columns
// (or the rows when vertical).
void GradientFill(QPainter& painter, const Rect& r, const Channels& from, const Channels& to, bool vertical);

void DrawGradient(Canvas& canvas, int left, int top, double f, bool vertical, std::uint32_t c, std::uint32_t d,
                  int height, int width);

// Moves the position so that the window lies inside the available area of the screen nearest to it.
void ClampToWorkArea(std::int16_t& left, std::int16_t& top, std::int16_t width, std::int16_t height);

// The face colour the palettes ramp from: the themed face with "-usethemes", else the system's.
std::uint32_t ButtonFaceColor();
// CreatePalettes with that face colour.
void CreatePalettes(std::span<const std::uint32_t, kSchemeColors> scheme);

// The palette record's 256 colours, for an IndexedImage's colour table.
std::array<std::uint32_t, kPaletteEntries> PaletteColors(const TPaletteRecord& record);

}  // namespace sorv
