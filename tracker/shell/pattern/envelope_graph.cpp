/*
 * Edits an envelope's points and draws them, turning positions and values into pixels with a scale
 * and a scroll for each axis. Setters for range, limits and size recompute the scale of an axis
 * that scales itself, and the drawing and hit tests work from it. Edits change the Points array in
 * place, within Capacity, keep its first point at position 0 and move SelectedPoint along.
 * DrawScaleFrame stores the frame's corners for ScaleHandleAt, so the frame has to be drawn before
 * the mouse is tested against it.
 */
#include "tracker/shell/pattern/envelope_graph.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "platform/forms/colors.h"
#include "tracker/shell/pattern/pattern_display.h"

namespace sorv {

// The 8 pixels are a margin of 4 on each side, matching the 4 that PixelX adds. With Width 108 and
// RangeX 50 the scale is 2, and position 50 lands at pixel 104.
void TEnvelopeManager::RescaleX() {
  if (AutoScaleX && RangeX != 0) ScaleX = static_cast<float>(Width - 8) / static_cast<float>(RangeX);
}
void TEnvelopeManager::RescaleY() {
  // Equal limits would divide by zero, so the earlier scale stays until they differ.
  if (AutoScaleY && MinY != MaxY) ScaleY = static_cast<float>(Height - 8) / static_cast<float>(MaxY - MinY);
}

void TEnvelopeManager::SetRangeX(int n) {
  // A range of 0 becomes 1, which keeps the division in RescaleX valid.
  RangeX = n == 0 ? 1 : n;
  RescaleX();
}
void TEnvelopeManager::SetWidth(int w) {
  Width = w;
  RescaleX();
}
void TEnvelopeManager::SetMinY(int v) {
  MinY = v;
  RescaleY();
}
void TEnvelopeManager::SetMaxY(int v) {
  MaxY = v;
  RescaleY();
}
void TEnvelopeManager::SetHeight(int h) {
  Height = h;
  RescaleY();
}
void TEnvelopeManager::SetAutoScaleX(bool on) {
  AutoScaleX = on;
  if (on) {
    RescaleX();
    ScrollX = 0;
  } else {
    // The stored zoom takes over, and later changes of width or range leave it alone because
    // RescaleX then does nothing.
    ScaleX = ZoomX;
  }
}
void TEnvelopeManager::SetAutoScaleY(bool on) {
  AutoScaleY = on;
  if (on) {
    RescaleY();
    ScrollY = 0;
  } else {
    ScaleY = ZoomY;
  }
}

int TEnvelopeManager::PixelX(double position) const {
  return static_cast<int>(std::trunc((position - ScrollX) * ScaleX)) + 4;
}
int TEnvelopeManager::PixelY(double value) const {
  // Values grow upward and pixels downward, hence the subtraction: unscrolled, MaxY lands at 4,
  // and with MaxY 64 and a scale of 2 the value 0 lands at 132.
  return static_cast<int>(std::trunc((MaxY + ScrollY - value) * ScaleY)) + 4;
}

// An unchanged count tells the caller that nothing was added: there is no array, it is full, or
// the position is taken. With points at 0, 10 and 20, position 15 goes in at index 2, while 10 is
// refused. The value is stored as given, without the limits MoveSelectedPoint applies.
int TEnvelopeManager::AddPoint(int position, int value) {
  if (Points == nullptr || PointCount >= Capacity) return PointCount;
  int at;
  if (PointCount == 0) {
    at = 0;
    position = 0;
  } else if (position > Points[PointCount - 1].Position) {
    at = PointCount;
  } else {
    at = -1;
    for (int i = 0; i + 1 < PointCount; ++i) {
      if (Points[i].Position < position && position < Points[i + 1].Position) {
        at = i + 1;
        break;
      }
    }
    if (at < 0) return PointCount;
  }
  // Runs from the end downward, so each point is copied before its place is overwritten.
  for (int i = PointCount; i > at; --i) Points[i] = Points[i - 1];
  Points[at] = {static_cast<std::uint16_t>(position), static_cast<std::uint16_t>(value)};
  SelectedPoint = at;
  return ++PointCount;
}

int TEnvelopeManager::DeleteSelectedPoint() {
  if (Points == nullptr || SelectedPoint < 0 || SelectedPoint >= PointCount) return PointCount;
  for (int i = SelectedPoint; i + 1 < PointCount; ++i) Points[i] = Points[i + 1];
  --PointCount;
  // When the first point was removed, its successor takes over position 0.
  if (PointCount > 0) Points[0].Position = 0;
  // The selection passes to the point before the removed one, stays at 0 when the first was
  // removed, and becomes -1 when none is left.
  if (SelectedPoint > 0) --SelectedPoint;
  if (PointCount == 0) SelectedPoint = -1;
  return PointCount;
}

int TEnvelopeManager::PointAt(double position, double value) const {
  int best = -1;
  double nearest = 0;
  for (int i = 0; i < PointCount; ++i) {
    // Differences are scaled to pixels, so the reach of 8 pixels is the same at every zoom; the
    // scroll cancels out. Of two equally near points the earlier one wins.
    const double dx = (Points[i].Position - position) * ScaleX, dy = (Points[i].Value - value) * ScaleY;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (best < 0 || d < nearest) {
      best = i;
      nearest = d;
    }
  }
  return best >= 0 && nearest < 8 ? best : -1;
}

void TEnvelopeManager::MoveSelectedPoint(int position, int value) {
  if (Points == nullptr || SelectedPoint < 0 || SelectedPoint >= PointCount) return;
  const int i = SelectedPoint;
  if (i == 0) {
    position = 0;
  } else {
    // One position is kept free of each neighbour, so the order stays strictly rising: between
    // points at 10 and 20, a drag to 25 ends at 19. The last point may go as far as RangeX.
    position = std::max(position, Points[i - 1].Position + 1);
    position = std::min(position, i + 1 < PointCount ? Points[i + 1].Position - 1 : RangeX);
  }
  Points[i].Position = static_cast<std::uint16_t>(std::max(position, 0));
  Points[i].Value = static_cast<std::uint16_t>(std::clamp(value, MinY, MaxY));
}

void TEnvelopeManager::Scroll(int dx, int dy) {
  if (!AutoScaleX && ZoomX > 0) {
    // The number of positions that fit the view limits the scroll: Width 108 at zoom 2 shows 50,
    // so with RangeX 200 ScrollX stays within 0 to 150. When everything fits, it stays 0.
    const int vx = static_cast<int>(std::trunc((Width - 8) / ZoomX));
    ScrollX = std::clamp(ScrollX - dx, 0, std::max(0, RangeX - vx));
  }
  if (!AutoScaleY && ZoomY > 0) {
    const int vy = static_cast<int>(std::trunc((Height - 8) / ZoomY));
    ScrollY = std::clamp(ScrollY - dy, 0, std::max(0, MaxY - vy));
  }
}

// Maps the points from one frame to the other: positions stretch from 0 by the ratio of the right
// edges, and values so that bottom meets bottom and top meets top. With both bottoms at 0, the
// source top at 64 and the target top at 32, the value 64 becomes 32. A frame without extent is
// refused, as the source's would divide by zero.
void TEnvelopeManager::ScalePoints(const Frame& source, const Frame& target) {
  if (Points == nullptr || PointCount == 0 || target.Right == 0 || target.Top == target.Bottom ||
      source.Right == 0 || source.Top == source.Bottom)
    return;
  for (int i = 0; i < PointCount; ++i) {
    const long p = static_cast<long>(std::trunc(double(Points[i].Position) * target.Right / source.Right));
    const double v = (double(Points[i].Value) - source.Bottom) * (target.Bottom - target.Top) /
                         (source.Bottom - source.Top) +
                     target.Bottom;
    Points[i].Position = static_cast<std::uint16_t>(std::clamp<long>(p, 0, RangeX));
    Points[i].Value =
        static_cast<std::uint16_t>(std::clamp<long>(static_cast<long>(std::trunc(v)), MinY, MaxY));
  }
  Points[0].Position = 0;
}

// first and last limit the square handles only; the curve runs through all the points. A filled
// call paints just the area and returns, so the curve needs a second call, made after it.
void TEnvelopeManager::Draw(QPainter& p, int first, int last, bool fill, bool gradient) const {
  if (Points == nullptr || PointCount == 0 || MinY == MaxY) return;
  if (first < 0) first = 0;
  if (last < 0 || last >= PointCount) last = PointCount - 1;
  const QColor back = ToQColor(SchemeColor(8)), selection = ToQColor(SchemeColor(9));
  if (fill) {
    if (PointCount < 2) return;
    QPolygon area;
    // The outline starts and ends on BaseValue, which closes the area along the base line.
    area << QPoint(PixelX(Points[0].Position), PixelY(BaseValue));
    for (int i = 0; i < PointCount; ++i) area << QPoint(PixelX(Points[i].Position), PixelY(Points[i].Value));
    area << QPoint(PixelX(Points[PointCount - 1].Position), PixelY(BaseValue));
    p.setPen(Qt::NoPen);
    if (gradient) {
      QLinearGradient g(0, PixelY(MaxY), 0, PixelY(BaseValue));
      g.setColorAt(0, selection);
      g.setColorAt(1, back);
      p.setBrush(g);
    } else {
      p.setBrush(selection);
    }
    p.drawPolygon(area);
    p.setBrush(back);
    return;
  }
  QPolygon curve;
  for (int i = 0; i < PointCount; ++i) curve << QPoint(PixelX(Points[i].Position), PixelY(Points[i].Value));
  p.setPen(ToQColor(SchemeColor(0)));
  p.drawPolyline(curve);
  for (int i = first; i <= last; ++i) {
    const int x = PixelX(Points[i].Position), y = PixelY(Points[i].Value);
    p.setPen(ToQColor(SchemeColor(2)));
    p.setBrush(i == SelectedPoint ? ToQColor(SchemeColor(2)) : back);
    p.drawRect(x - 2, y - 2, 4, 4);
    if (ShowPositions) {
      const QString text = QString::number(Points[i].Position);
      // Near the right edge the label moves left of its point, and near the top below it, so that
      // it stays in view.
      const int tx = x > Width - 16 ? x - 10 : x + 2, ty = y < 16 ? y + 8 : y - 10;
      // The text is first drawn one pixel right and down in the background colour, which sets it
      // off from the curve.
      p.setPen(back);
      p.drawText(tx + 1, ty + 1 + 10, text);
      p.setPen(ToQColor(SchemeColor(2)));
      p.drawText(tx, ty + 10, text);
    }
  }
  p.setBrush(back);
}

void TEnvelopeManager::DrawScaleFrame(QPainter& p) {
  RescaleX();
  RescaleY();
  const int x0 = PixelX(0), x1 = PixelX(ScaleRight), y0 = PixelY(ScaleTop), y1 = PixelY(ScaleBottom);
  // The order is bottom left, top left, top right, bottom right, then the first again to close the
  // line. ScaleHandleAt returns these indices and takes the edges from them.
  FramePoints = {QPoint(x0, y1), QPoint(x0, y0), QPoint(x1, y0), QPoint(x1, y1), QPoint(x0, y1)};
  p.save();
  // With XOR, drawing the same frame a second time restores the pixels beneath it, so a frame can
  // be removed without repainting the graph.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QColor(128, 128, 128));
  p.drawPolyline(FramePoints.data(), static_cast<int>(FramePoints.size()));
  p.restore();
}

// Gives 0 to 3 for a corner in FramePoints' order, 4 for the left edge, 5 top, 6 right, 7 bottom
// and -1 for none. Corners come first because each lies on two edges as well.
int TEnvelopeManager::ScaleHandleAt(int x, int y) const {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(FramePoints[i].x() - x) <= 4 && std::abs(FramePoints[i].y() - y) <= 4) return i;
  }
  const int x0 = FramePoints[0].x(), x1 = FramePoints[2].x(), y0 = FramePoints[1].y(),
            y1 = FramePoints[0].y();
  int edge = -1;
  if (std::abs(x - x0) <= 4)
    edge = 4;
  else if (std::abs(x - x1) <= 4)
    edge = 6;
  if (std::abs(y - y0) <= 4) return 5;
  if (std::abs(y - y1) <= 4) return 7;
  return edge;
}

}  // namespace sorv
