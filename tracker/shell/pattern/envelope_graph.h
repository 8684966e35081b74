#pragma once
// TEnvelopeManager: maps an envelope (an array of position/value points owned by the caller) onto a
// rectangle of pixels with a margin of 4, edits its points and draws the filled area, the curve, the point
// marks with their positions, and the frame of the scale tool that stretches every point at once. The
// instrument editor and the automation editor convert mouse pixels to envelope units and call these.
#include <QPoint>
#include <array>
#include <cstdint>

#include "tracker/song/song_model.h"

class QPainter;

namespace sorv {

class TEnvelopeManager {
 public:
  TEnvelopeManager() = default;

  void SetRangeX(int n);
  void SetWidth(int w);
  void SetMinY(int v);
  void SetMaxY(int v);
  void SetHeight(int h);
  void SetAutoScaleX(bool on);
  void SetAutoScaleY(bool on);
  // The point count afterwards (unchanged when nothing was added).
  int AddPoint(int position, int value);
  int DeleteSelectedPoint();
  // The nearest point within 8 pixels, or -1.
  int PointAt(double position, double value) const;
  void MoveSelectedPoint(int position, int value);
  void Scroll(int dx, int dy);
  // Source and target frames: top value, right position, bottom value.
  struct Frame {
    int Top = 0, Right = 0, Bottom = 0;
  };
  void ScalePoints(const Frame& source, const Frame& target);
  void Draw(QPainter& p, int first, int last, bool fill, bool gradient = false) const;
  void DrawScaleFrame(QPainter& p);
  int ScaleHandleAt(int x, int y) const;
  // Pixels of an envelope point.
  int PixelX(double position) const;
  int PixelY(double value) const;

  int RangeX = 1;
  int MinY = 0, MaxY = 0;
  int Width = 0, Height = 0;
  bool AutoScaleX = true, AutoScaleY = true;
  TEnvelopePoint* Points = nullptr;
  int Capacity = 0;
  int SelectedPoint = -1;
  int PointCount = 0;
  int BaseValue = 0;
  int ScrollX = 0, ScrollY = 0;
  float ZoomX = 1, ZoomY = 1;
  float ScaleX = 0, ScaleY = 0;
  bool ScaleToolActive = false, ShowPositions = false;
  int ScaleTop = 0, ScaleRight = 0, ScaleBottom = 0;
  int SourceTop = 0, SourceRight = 0, SourceBottom = 0;
  std::array<QPoint, 5> FramePoints{};
  int ScaleHandle = -1;

 private:
  void RescaleX();
  void RescaleY();
};

}  // namespace sorv
