#pragma once
// Pixel coordinates of the editor window, y downwards; right and bottom are exclusive.
#include <cstdint>
#include <vector>

namespace pengui {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
inline Rect operator-(Rect r, Point p) { return {r.left - p.x, r.top - p.y, r.right - p.x, r.bottom - p.y}; }
inline Rect operator+(Rect r, Point p) { return {r.left + p.x, r.top + p.y, r.right + p.x, r.bottom + p.y}; }
inline bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr std::int32_t kUnset = INT32_MIN;

// The rendering buffer: 32-bit words, blue in byte 0, green in byte 1, red in byte 2, rows top-down.
class RenderingBufferInterface {
 public:
  virtual ~RenderingBufferInterface() = default;
  virtual std::uint32_t* pixels() = 0;
  virtual std::int32_t copy_to_window(Point position, Point size) = 0;
  std::int32_t width = 128;
  std::int32_t height = 128;
};

// A buffer in memory (tests, and painting without a bitmap section).
class MemoryRenderingBuffer : public RenderingBufferInterface {
 public:
  MemoryRenderingBuffer(int w, int h, std::uint32_t fill = 0) : data_(static_cast<std::size_t>(w) * h, fill) {
    width = w;
    height = h;
  }
  std::uint32_t* pixels() override { return data_.data(); }
  std::int32_t copy_to_window(Point, Point) override { return 0; }
  std::uint32_t at(int x, int y) const { return data_[static_cast<std::size_t>(y) * width + x]; }

 private:
  std::vector<std::uint32_t> data_;
};

}  // namespace pengui
