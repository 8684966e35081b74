/*
 * Keeps pictures as one palette index per byte and shows finished ones in a widget. Blit combines
 * the indices, not the colours, so the result of Or, And or Xor depends on how the palette is laid
 * out. OffscreenView holds its own picture and repaints the exposed part from it.
 */
#include "platform/forms/indexed_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "platform/forms/colors.h"

namespace sorv {

QList<QRgb> ColorTable(std::span<const std::uint32_t, kIndexedColors> colors) {
  QList<QRgb> table;
  table.reserve(kIndexedColors);
  for (const std::uint32_t c : colors) table.push_back(ColorToRgb(c));
  return table;
}

IndexedImage::IndexedImage(int width, int height) : image_(width, height, QImage::Format_Indexed8) {
  image_.setColorTable(QList<QRgb>(kIndexedColors, qRgb(0, 0, 0)));
  image_.fill(0);
}

void IndexedImage::SetColorTable(std::span<const std::uint32_t, kIndexedColors> colors) {
  image_.setColorTable(ColorTable(colors));
}

void IndexedImage::Blit(int dx, int dy, int w, int h, const IndexedImage& source, int sx, int sy, RasterOp op) {
  // Clip against the source and the target, moving both origins together.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  // With dx = -3, sx = 0 and w = 10 this copies 7 pixels from source column 3 to target column 0.
  // The source was clipped above, and these steps can only raise sx and sy, so they stay at 0 or
  // more.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, source.Width() - sx, Width() - dx});
  h = std::min({h, source.Height() - sy, Height() - dy});
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = source.image_.constScanLine(sy + y) + sx;
    std::uint8_t* d = image_.scanLine(dy + y) + dx;
    switch (op) {
      case RasterOp::Copy: std::copy(s, s + w, d); break;
      case RasterOp::Or: for (int x = 0; x < w; ++x) d[x] |= s[x]; break;
      case RasterOp::And: for (int x = 0; x < w; ++x) d[x] &= s[x]; break;
      case RasterOp::Xor: for (int x = 0; x < w; ++x) d[x] ^= s[x]; break;
    }
  }
}

OffscreenView::OffscreenView(QWidget* parent) : QWidget(parent) {
  // The picture covers the whole widget; Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void OffscreenView::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void OffscreenView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), Qt::black);
  p.drawImage(e->rect().topLeft(), picture_, e->rect());
}

void OffscreenView::resizeEvent(QResizeEvent*) {
  if (picture_.size() == size()) return;
  // The old picture is kept at the top left, with black in the new area, so there is something to
  // show until the next SetPicture. A smaller widget crops it.
  QImage grown(size(), QImage::Format_RGB32);
  grown.fill(Qt::black);
  QPainter p(&grown);
  p.drawImage(0, 0, picture_);
  p.end();
  picture_ = std::move(grown);
}

}  // namespace sorv
