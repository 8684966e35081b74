#pragma once
// 8-bit palette bitmaps (a colour table of 256 entries) with the raster operations the views combine them
// with, and an off-screen picture that a widget shows in its paint event.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <span>

namespace sorv {

inline constexpr int kIndexedColors = 256;

enum class RasterOp { Copy, Or, And, Xor };

class IndexedImage {
 public:
  IndexedImage() = default;
  IndexedImage(int width, int height);
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // 256 colours (0x00BBGGRR), as CreatePalettes builds them.
  void SetColorTable(std::span<const std::uint32_t, kIndexedColors> colors);
  std::uint8_t Pixel(int x, int y) const { return image_.constScanLine(y)[x]; }
  void SetPixel(int x, int y, std::uint8_t index) { image_.scanLine(y)[x] = index; }
  std::uint8_t* ScanLine(int y) { return image_.scanLine(y); }
  const std::uint8_t* ScanLine(int y) const { return image_.constScanLine(y); }
  void Fill(std::uint8_t index) { image_.fill(index); }
  // Combines the source's rectangle (sx, sy, w, h) into this image at (dx, dy) by palette index, clipped to
  // both images.
  void Blit(int dx, int dy, int w, int h, const IndexedImage& source, int sx, int sy, RasterOp op);
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

QList<QRgb> ColorTable(std::span<const std::uint32_t, kIndexedColors> colors);

// A widget that shows an off-screen picture. Drawing happens into Picture() at any time on the user-interface
// thread; update() brings it to the screen in the next paint event.
class OffscreenView : public QWidget {
 public:
  explicit OffscreenView(QWidget* parent = nullptr);
  QImage& Picture() { return picture_; }
  void SetPicture(QImage picture);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QImage picture_;
};

}  // namespace sorv
