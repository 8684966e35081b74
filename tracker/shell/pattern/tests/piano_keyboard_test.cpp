// The piano keyboard against its position picture: every note of the instrument editor's 505-pixel box, the
// clicks and the hover look, and a picture.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/pattern/piano_keyboard.h"

namespace sorv {
namespace {

class Piano : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    box_ = QImage(505, 48, QImage::Format_RGB32);
    box_.fill(Qt::gray);
  }
  QImage box_;
};

TEST_F(Piano, The505PixelBoxHoldsEveryNoteAndItsLastColumnNone) {
  TKeyboard k = TKeyboard::WithArtwork(&box_);
  ASSERT_EQ(k.PositionPicture.size(), QSize(63, 48));
  EXPECT_EQ(k.Octaves, 8);
  std::set<int> found;
  for (int x = 0; x < 505; ++x)
    for (int y = 0; y < 48; ++y)
      if (const int n = k.NoteAt(x, y)) found.insert(n);
  EXPECT_EQ(found.size(), 96u);
  EXPECT_EQ(*found.begin(), 1);
  EXPECT_EQ(*found.rbegin(), 96);
  for (int y = 0; y < 48; ++y) EXPECT_EQ(k.NoteAt(504, y), 0) << y;
  // The geometry: white keys low, black keys high, by the keys' offsets.
  struct Case {
    int x, y, note;
  };
  const Case cases[] = {{1, 40, 1},   {6, 10, 2},   {10, 40, 3},      {15, 10, 4},           {28, 40, 6},
                        {55, 40, 12}, {51, 10, 11}, {63 + 1, 40, 13}, {7 * 63 + 55, 40, 96}, {0, 40, 0},
                        {30, 47, 0}};
  for (const Case& c : cases) EXPECT_EQ(k.NoteAt(c.x, c.y), c.note) << c.x << "," << c.y;
  // Paint leaves the last column black.
  k.Paint();
  for (int y = 0; y < 48; ++y) EXPECT_EQ(box_.pixel(504, y), qRgb(0, 0, 0));
}

TEST_F(Piano, ClicksCallTheOwnerExceptOnMarkedKeys) {
  TKeyboard k = TKeyboard::WithArtwork(&box_);
  std::vector<int> clicks, alt;
  k.IsMarked = [](int n) { return n == 13; };
  k.OnKeyClick = [&](int n) { clicks.push_back(n); };
  k.OnKeyAltClick = [&](int n) { alt.push_back(n); };
  k.Paint();
  k.MouseDown(true, 64, 40);  // note 13, marked
  k.MouseUp();
  EXPECT_TRUE(clicks.empty());
  k.MouseDown(false, 6, 10);
  k.MouseUp();
  EXPECT_EQ(alt, std::vector<int>{2});
  // Dragging with the button down assigns every key passed over.
  k.MouseDown(true, 1, 40);
  for (int x = 1; x < 30; ++x) k.MouseMove(x, 40);
  k.MouseUp();
  EXPECT_EQ(clicks.front(), 1);
  EXPECT_EQ(std::set<int>(clicks.begin(), clicks.end()), (std::set<int>{1, 3, 5, 6}));
}

TEST_F(Piano, HoverChangesTheLookAndAGapChangesNothing) {
  TKeyboard k = TKeyboard::WithArtwork(&box_);
  k.Paint();
  const QImage plain = box_;
  k.MouseMove(20, 40);  // E-0
  EXPECT_EQ(k.HoverNote, 5);
  EXPECT_NE(box_, plain);
  const QImage hovered = box_;
  k.MouseMove(30, 47);  // below the keys: no key
  EXPECT_EQ(box_, hovered);
  EXPECT_EQ(k.HoverNote, 5);
  k.ReleaseKey();
  EXPECT_EQ(box_, plain);
}

TEST_F(Piano, Picture) {
  TKeyboard k = TKeyboard::WithArtwork(&box_);
  k.IsMarked = [](int n) { return n >= 25 && n <= 36; };
  k.IsLit = [](int n) { return n == 49 || n == 52; };
  k.Paint();
  k.MouseMove(6 * 63 + 20, 40);
  EXPECT_FALSE(test::SaveScreenshot(box_.scaled(1010, 96), "piano_keyboard").isEmpty());
}

}  // namespace
}  // namespace sorv
