#pragma once
// Colours are 0x00BBGGRR values everywhere in the program; this is the one place where they become Qt colours
// and pixels.
#include <QColor>
#include <cstdint>

namespace sorv {

inline constexpr QRgb ColorToRgb(std::uint32_t bbggrr) {
  return 0xFF000000u | (bbggrr & 0xFFu) << 16 | (bbggrr & 0xFF00u) | (bbggrr >> 16 & 0xFFu);
}
inline QColor ToQColor(std::uint32_t bbggrr) { return QColor::fromRgb(ColorToRgb(bbggrr)); }
inline constexpr std::uint32_t RgbToColor(QRgb rgb) {
  return (rgb >> 16 & 0xFFu) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16;
}
inline std::uint32_t FromQColor(const QColor& c) { return RgbToColor(c.rgb()); }

}  // namespace sorv
