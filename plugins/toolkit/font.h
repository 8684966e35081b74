#pragma once
// Bitmap fonts from APIC resources: one strip of glyphs side by side; runs of equal values along the bottom
// (marker) row give the glyph table, glyph i drawing character code i.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plugins/toolkit/geometry.h"

namespace pengui {

// What a text box draws: area size, alignment (0 left, 1 centred, others right), colour 0xRRGGBB, text.
class TextLayout {
 public:
  TextLayout() { text.reserve(128); }
  void set_text(const char* t) {
    text = t ? t : "";
    drawn = text;
  }
  Point size{0, 0};
  std::int32_t alignment = 0;
  std::uint32_t colour = 8421504;
  std::string text;
  std::string drawn;
};

class FontInterface {
 public:
  FontInterface(std::int32_t width, std::int32_t height, const std::uint8_t* pixels, int bytes_per_pixel);
  virtual ~FontInterface() = default;
  virtual void draw_glyph(Rect source, Point dest, RenderingBufferInterface* buffer, std::uint32_t colour) const = 0;
  void draw_text(Rect rect, RenderingBufferInterface* buffer, const TextLayout& layout) const;

  std::vector<std::pair<std::int32_t, std::int32_t>> glyphs;  // (width, start column)
  Point size{0, 0};
  std::int32_t text_height = 0;
  const std::uint8_t* pixels = nullptr;
};

class UnicolorFont : public FontInterface {
 public:
  UnicolorFont(std::int32_t width, std::int32_t height, const std::uint8_t* plane)
      : FontInterface(width, height, plane, 1) {}
  void draw_glyph(Rect source, Point dest, RenderingBufferInterface* buffer, std::uint32_t colour) const override;
};

class MulticolorFont : public FontInterface {
 public:
  MulticolorFont(std::int32_t width, std::int32_t height, const std::uint8_t* plane, const std::uint8_t* palette,
                 int palette_count);
  void draw_glyph(Rect source, Point dest, RenderingBufferInterface* buffer, std::uint32_t colour) const override;

 private:
  std::vector<std::uint8_t> palette_;  // 256 entries; those past the resource's count are black
};

class FontFactory {
 public:
  virtual ~FontFactory() = default;
  static FontFactory& use_instance();
  virtual FontInterface* create(const char* name);
};

}  // namespace pengui
