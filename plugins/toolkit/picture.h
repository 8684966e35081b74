#pragma once
// Pictures: APIC resources decoded into pixel data (palette or 32-bit, opaque or with an opacity plane) and
// placed through a Picture, which adds a placement box and a source rectangle.
#include <array>
#include <cstdint>
#include <memory>

#include "plugins/toolkit/geometry.h"

namespace pengui {

// The hit-test box; all edges start at the smallest 32-bit value, so every test fails until a box is set.
class BoundingBoxDefaultChecker {
 public:
  virtual ~BoundingBoxDefaultChecker() = default;
  virtual bool is_inside(Point p) const {
    if (delegate) return delegate->is_inside(p);
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
  }
  void set_box(Rect r) {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
  }
  Rect box() const { return {left, top, right, bottom}; }
  std::int32_t left = kUnset, top = kUnset, right = kUnset, bottom = kUnset;
  const BoundingBoxDefaultChecker* delegate = nullptr;
};

class PicDataInterface {
 public:
  virtual ~PicDataInterface() = default;
  virtual void draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const = 0;
  virtual void draw_rotated(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                            Rect source) const = 0;
  virtual void draw_rotated_blended(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                                    Rect source, float opacity) const = 0;
  virtual void draw_at(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source) const = 0;
  virtual void draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source,
                               float opacity) const = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Opaque palette pixels.
class PicData8 : public PicDataInterface {
 public:
  PicData8(std::int32_t w, std::int32_t h, const std::uint8_t* pixels, const std::uint8_t* palette,
           int palette_count = 256);
  void draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const override;
  void draw_rotated(float, float, Point, float, RenderingBufferInterface*, Rect) const override {}
  void draw_rotated_blended(float, float, Point, float, RenderingBufferInterface*, Rect, float) const override {}
  void draw_at(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source) const override;
  void draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source,
                       float opacity) const override;

 private:
  const std::uint8_t* pixels_;
  // All 256 entries; those past the resource's count are black, so no index reads outside it.
  std::array<std::uint8_t, 1024> palette_{};
};

// Opaque 32-bit pixels.
class PicData24 : public PicDataInterface {
 public:
  PicData24(std::int32_t w, std::int32_t h, const std::uint8_t* pixels);
  void draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const override;
  void draw_rotated(float, float, Point, float, RenderingBufferInterface*, Rect) const override {}
  void draw_rotated_blended(float, float, Point, float, RenderingBufferInterface*, Rect, float) const override {}
  void draw_at(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source) const override;
  void draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source,
                       float opacity) const override;

 private:
  const std::uint8_t* pixels_;
};

// Pixels with an opacity plane: the shared sub-pixel and rotated drawing. A subclass reads one pixel.
class BlendedPicData : public PicDataInterface {
 public:
  void draw_rotated(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                    Rect source) const override;
  void draw_rotated_blended(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                            Rect source, float opacity) const override;
  void draw_at(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source) const override;
  void draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, Rect source,
                       float opacity) const override;
  // Colour word and opacity 0..255 of image pixel (x, y).
  virtual void pixel(int x, int y, std::uint32_t* colour, int* opacity) const = 0;
};

class BrenwickPicData8 : public BlendedPicData {
 public:
  BrenwickPicData8(std::int32_t w, std::int32_t h, const std::uint8_t* pixels, const std::uint8_t* palette,
           int palette_count = 256);
  void draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const override;
  void pixel(int x, int y, std::uint32_t* colour, int* opacity) const override;

 private:
  const std::uint8_t* pixels_;
  // All 256 entries; those past the resource's count are black, so no index reads outside it.
  std::array<std::uint8_t, 1024> palette_{};
};

class BrenwickPicData24 : public BlendedPicData {
 public:
  BrenwickPicData24(std::int32_t w, std::int32_t h, const std::uint8_t* pixels);
  void draw(Rect rect, RenderingBufferInterface* buffer, Rect source) const override;
  void pixel(int x, int y, std::uint32_t* colour, int* opacity) const override;

 private:
  const std::uint8_t* pixels_;
};

class Picture : public BoundingBoxDefaultChecker {
 public:
  void set_data(const PicDataInterface* d);
  void set_origin(Point p);
  Point get_origin() const { return {-left, -top}; }
  bool is_inside(Point p) const override;
  void draw(Rect area, RenderingBufferInterface* buffer) const;
  void draw_blended(Rect area, RenderingBufferInterface* buffer, float opacity) const;
  void draw_at(float x, float y, Point size, RenderingBufferInterface* buffer) const;
  void draw_at_blended(float x, float y, Point size, RenderingBufferInterface* buffer, float opacity) const;
  void draw_rotated(float x, float y, Point size, float angle, RenderingBufferInterface* buffer) const;
  void draw_rotated_blended(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                            float opacity) const;
#if SORV_TOOLKIT_REVISION == 1
  // The rotated drawing whatever the angle, 0 included (the older knob's frame and pointer).
  void draw_turned(float x, float y, Point size, float angle, RenderingBufferInterface* buffer) const;
  void draw_turned_blended(float x, float y, Point size, float angle, RenderingBufferInterface* buffer,
                           float opacity) const;
#endif
  // Plain at 255/256 or more, blended from 1/256, nothing below: the rule every control draws by.
  void draw_with_opacity(Rect area, RenderingBufferInterface* buffer, float opacity) const;

  const PicDataInterface* data = nullptr;
  Rect source{};
};

// Decodes an APIC resource header; null when the resource is missing or malformed.
class PicDataFactory {
 public:
  virtual ~PicDataFactory() = default;
  static PicDataFactory& use_instance();
  virtual PicDataInterface* create(const char* name);
};

// The APIC decoder shared by pictures and fonts: checks the header and that the planes lie in the data.
struct ApicHeader {
  std::int32_t valid, header_size, kind, bits, width, height, palette_count, pixels_offset, palette_offset;
};
// Fills header, pixels and palette; false when malformed. bytes_per_pixel is that of the pixel plane.
bool parse_apic(const std::uint8_t* data, std::size_t size, ApicHeader* header, int bytes_per_pixel,
                const std::uint8_t** pixels, const std::uint8_t** palette);

}  // namespace pengui
