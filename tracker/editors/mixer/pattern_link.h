#pragma once
// What the mixer shares with the pattern view: the one level curve, the smoothed track levels and the header
// colours. Kept apart because the pattern view's headers and the settings' cannot meet in one file.
#include <QColor>
#include <array>
#include <cstdint>

namespace sorv::mixer {

std::array<std::uint8_t, 1024>& SharedLevelTable();
void SetPatternMeterLevel(int track, std::int32_t level);
void SetPatternHeaderColors(const QColor& text, const QColor& dim);

}  // namespace sorv::mixer
