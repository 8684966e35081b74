/*
 * Gives the mixer access to the pattern view's globals: the curve by reference, levels and colours
 * through setters that drop a track outside TrackMeterLevels.
 */
#include "tracker/editors/mixer/pattern_link.h"

#include "tracker/shell/pattern/pattern_display.h"

namespace sorv::mixer {

std::array<std::uint8_t, 1024>& SharedLevelTable() { return MeterCurve; }

void SetPatternMeterLevel(int track, std::int32_t level) {
  if (track >= 0 && track < static_cast<int>(TrackMeterLevels.size())) TrackMeterLevels[track] = level;
}

void SetPatternHeaderColors(const QColor& text, const QColor& dim) {
  HeaderTextColor = text;
  HeaderDimColor = dim;
}

}  // namespace sorv::mixer
