// The envelope graph's point editing, hit-testing, scaling and drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "platform/forms/colors.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/pattern/envelope_graph.h"
#include "tracker/shell/pattern/pattern_display.h"

namespace sorv {
namespace {

// Gives the tests an envelope manager over an array of 16 points, with sizes chosen so that one
// unit is one pixel on both axes. Expected pixels can then be worked out by adding the 4-pixel
// margin.
class EnvelopeGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    points_.fill({0, 0});
    // The manager works on the fixture's own array, so the tests can fill and read the points
    // directly.
    m_.Points = points_.data();
    m_.Capacity = 16;
    m_.SetWidth(332);
    m_.SetHeight(72);
    m_.SetRangeX(324);
    m_.SetMinY(0);
    m_.SetMaxY(64);
  }
  // Replaces the points but leaves SelectedPoint alone, so a test that depends on the selection
  // sets it itself. The list must fit the 16 entries.
  void Load(std::initializer_list<TEnvelopePoint> points) {
    m_.PointCount = 0;
    for (const TEnvelopePoint& p : points) points_[m_.PointCount++] = p;
  }
  std::vector<std::pair<int, int>> Points() const {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < m_.PointCount; ++i) out.emplace_back(points_[i].Position, points_[i].Value);
    return out;
  }
  std::array<TEnvelopePoint, 16> points_{};
  TEnvelopeManager m_;
};

// The width of 332 less two margins of 4 leaves 324 pixels for 324 positions, and 72 less 8 leaves
// 64 for the values. Y runs downwards, so value 64 lies at pixel 4 and value 0 at 68.
TEST_F(EnvelopeGraph, ScalesFollowTheAreaAndTheRanges) {
  EXPECT_FLOAT_EQ(m_.ScaleX, 1.0f);
  EXPECT_FLOAT_EQ(m_.ScaleY, 1.0f);
  EXPECT_EQ(m_.PixelX(0), 4);
  EXPECT_EQ(m_.PixelX(324), 328);
  EXPECT_EQ(m_.PixelY(64), 4);
  EXPECT_EQ(m_.PixelY(0), 68);
  // A range of zero is stored as 1.
  m_.SetRangeX(0);
  EXPECT_EQ(m_.RangeX, 1);
}

TEST_F(EnvelopeGraph, AddingPoints) {
  struct Case {
    std::vector<std::pair<int, int>> before;
    int position, value;
    std::vector<std::pair<int, int>> after;
    int selected;
  };
  // The first case shows that a point added to an empty envelope is moved from position 50 to 0
  // and keeps its value. The third shows insertion in position order, with the new point selected.
  const Case cases[] = {
      {{}, 50, 30, {{0, 30}}, 0},
      {{{0, 10}}, 20, 5, {{0, 10}, {20, 5}}, 1},
      {{{0, 10}, {20, 5}}, 10, 7, {{0, 10}, {10, 7}, {20, 5}}, 1},
      {{{0, 10}, {20, 5}}, 20, 7, {{0, 10}, {20, 5}}, -1},  // an existing position adds nothing
      {{{0, 10}, {20, 5}}, 0, 7, {{0, 10}, {20, 5}}, -1},   // nor at the first point
  };
  for (const Case& c : cases) {
    m_.PointCount = 0;
    for (auto [p, v] : c.before) points_[m_.PointCount++] = {std::uint16_t(p), std::uint16_t(v)};
    m_.SelectedPoint = -1;
    EXPECT_EQ(m_.AddPoint(c.position, c.value), static_cast<int>(c.after.size()));
    EXPECT_EQ(Points(), c.after);
    EXPECT_EQ(m_.SelectedPoint, c.selected);
  }
  // A full array takes no more.
  m_.Capacity = 2;
  Load({{0, 1}, {5, 1}});
  EXPECT_EQ(m_.AddPoint(9, 1), 2);
}

// With {0, 10} gone, {20, 5} moves to position 0 and keeps its value 5. The selection stays on a
// remaining point, stepping back from 1 to 0 when the last point goes, and becomes -1 once the
// envelope is empty.
TEST_F(EnvelopeGraph, DeletingTheFirstPointMakesTheSecondStartAtZero) {
  Load({{0, 10}, {20, 5}, {40, 9}});
  m_.SelectedPoint = 0;
  EXPECT_EQ(m_.DeleteSelectedPoint(), 2);
  EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{0, 5}, {40, 9}}));
  EXPECT_EQ(m_.SelectedPoint, 0);
  m_.SelectedPoint = 1;
  m_.DeleteSelectedPoint();
  EXPECT_EQ(m_.SelectedPoint, 0);
  m_.DeleteSelectedPoint();
  EXPECT_EQ(m_.PointCount, 0);
  EXPECT_EQ(m_.SelectedPoint, -1);
}

TEST_F(EnvelopeGraph, MovingPointsStaysBetweenNeighboursAndInRange) {
  struct Case {
    int selected, position, value;
    std::pair<int, int> expect;
  };
  // The first point stays at position 0 and takes only the value, cut from 70 to 64. The middle
  // one stops one short of its neighbours, at 39 or 1, and the last one stops at the range end 324
  // or just after its neighbour, at 21.
  const Case cases[] = {{0, 30, 70, {0, 64}},    {1, 40, 5, {39, 5}},  {1, 0, 5, {1, 5}},
                        {2, 500, 20, {324, 20}}, {2, 10, -3, {21, 0}}, {1, 25, 33, {25, 33}}};
  for (const Case& c : cases) {
    // A move changes the array, so the points are loaded afresh for each case.
    Load({{0, 10}, {20, 5}, {40, 9}});
    m_.SelectedPoint = c.selected;
    m_.MoveSelectedPoint(c.position, c.value);
    EXPECT_EQ(Points()[c.selected], c.expect) << c.selected << " to " << c.position;
  }
}

TEST_F(EnvelopeGraph, PointAtFindsTheNearestWithinEightPixels) {
  Load({{0, 10}, {20, 5}, {24, 5}});
  EXPECT_EQ(m_.PointAt(21, 5), 1);
  EXPECT_EQ(m_.PointAt(23, 5), 2);
  EXPECT_EQ(m_.PointAt(22, 5), 1);  // the first of equals
  EXPECT_EQ(m_.PointAt(100, 40), -1);
  // The limit is exclusive: value 18 is exactly 8 from the point at 10 and misses, while 17.5 is
  // 7.5 away and hits.
  EXPECT_EQ(m_.PointAt(0, 18), -1);  // 8 pixels away
  EXPECT_EQ(m_.PointAt(0, 17.5), 0);
  m_.PointCount = 0;
  EXPECT_EQ(m_.PointAt(0, 10), -1);
}

TEST_F(EnvelopeGraph, ScalingMapsTheSourceFrameOntoTheTarget) {
  Load({{0, 0}, {100, 32}, {200, 64}});
  // The frames are given as top, right and bottom. Positions scale by 100 / 200 and values by 32 /
  // 64, so {100, 32} becomes {50, 16}.
  m_.ScalePoints({64, 200, 0}, {32, 100, 0});
  EXPECT_EQ(Points(), (std::vector<std::pair<int, int>>{{0, 0}, {50, 16}, {100, 32}}));
  // A flat target frame does nothing.
  m_.ScalePoints({64, 200, 0}, {10, 100, 10});
  EXPECT_EQ(Points()[2], std::make_pair(100, 32));
}

TEST_F(EnvelopeGraph, ScaleFrameHandles) {
  m_.ScaleTop = 64;
  m_.ScaleRight = 200;
  m_.ScaleBottom = 0;
  QImage image(340, 80, QImage::Format_RGB32);
  QPainter p(&image);
  m_.DrawScaleFrame(p);
  p.end();
  struct Case {
    int x, y, handle;
  };
  // The frame's corners lie at pixels 4 and 204 across, 4 and 68 down. Handles 0 to 3 are the
  // corners clockwise from the bottom left, and 4 to 7 the left, top, right and bottom edges.
  // Points one or two pixels off an edge still hit it, and the middle gives -1.
  const Case cases[] = {{4, 68, 0},  {4, 4, 1},    {204, 4, 2},  {204, 68, 3}, {5, 40, 4},
                        {100, 6, 5}, {202, 40, 6}, {100, 66, 7}, {100, 40, -1}};
  for (const Case& c : cases) EXPECT_EQ(m_.ScaleHandleAt(c.x, c.y), c.handle) << c.x << "," << c.y;
}

TEST_F(EnvelopeGraph, DrawsNothingWithoutARange) {
  test::OffscreenApp();
  Load({{0, 10}, {20, 5}});
  // The fields are written directly, not through the setters, so that Draw itself meets the empty
  // value range.
  m_.MinY = m_.MaxY = 5;
  QImage image(340, 80, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QImage before = image;
  QPainter p(&image);
  m_.Draw(p, -1, -1, true);
  m_.Draw(p, -1, -1, false);
  // Painting ends before the image is compared or read.
  p.end();
  EXPECT_EQ(image, before);
}

TEST_F(EnvelopeGraph, Picture) {
  test::OffscreenApp();
  Load({{0, 0}, {30, 64}, {90, 40}, {200, 40}, {324, 0}});
  m_.SelectedPoint = 2;
  m_.ShowPositions = true;
  m_.BaseValue = 0;
  QImage image(332, 72, QImage::Format_RGB32);
  image.fill(ToQColor(SchemeColor(8)));
  QPainter p(&image);
  m_.Draw(p, -1, -1, true, true);
  m_.Draw(p, -1, -1, false);
  p.end();
  EXPECT_FALSE(test::SaveScreenshot(image, "envelope_graph").isEmpty());
  // The selected point {90, 40} lies at pixel (94, 28) and must differ from (2, 2), which is in
  // the margin.
  EXPECT_NE(image.pixel(m_.PixelX(90), m_.PixelY(40)), image.pixel(2, 2));
}

}  // namespace
}  // namespace sorv
