// The precision adjust window: its scales for a range, dragging a scale (also inverted), following the
// control moved last, and moving the window by its title strip.

#include <string>

#include "plugins/controls/tests/value_fixture.h"

namespace {

using namespace winui;

class Precision : public ValueControlTest {
 protected:
  HWND knob(int x, float min, float max, float def, std::uint32_t notifyFlags = 0) {
    WelkorLook look;
    look.pictureOff = plate(40, 40, 0x808080);
    look.first = 225;
    look.second = 315;
    look.third = look.fourth = 20;
    WelkorNotify notify{owner, record, notifyFlags | kWelkorNotifyCallback, 0};
    WelkorNeedle needle;
    needle.length = 14;
    needle.width = 2;
    WelkorValue value;
    value.min = min;
    value.max = max;
    value.defaultValue = def;
    value.step = 0.01f;
    HWND k = Welkor_CreateRotatifEx(owner, kId, x, 10, &look, &notify, &needle, &value);
    EXPECT_NE(k, nullptr);
    return k;
  }
  static TriSliderData* data() {
    return static_cast<TriSliderData*>(WinUtil_GetWindowUser(TriSlider_Window()));
  }
  // Press, move and release on the window's client area, through the pointer.
  void drag(int x, int y, int toX, int toY) {
    POINT a{x, y}, b{toX, toY};
    ClientToScreen(TriSlider_Window(), &a);
    ClientToScreen(TriSlider_Window(), &b);
    backend->movePointer(a.x, a.y);
    backend->press(1);
    RunIdle();
    backend->movePointer(b.x, b.y);
    RunIdle();
    backend->release(1);
    RunIdle();
  }
};

TEST_F(Precision, IncrementsAndDecimalsFollowTheRange) {
  struct Case {
    float min, max;
    std::uint32_t flags;
    float lo, hi, inc1, inc2, inc3;
    int decimals;
  };
  const Case cases[] = {
      {-48, 48, 0, -48, 48, 0.1f, 0.001f, 0.00001f, 4},
      {0.00001f, 1, kEditDecibel, -100, 0, 0.1f, 0.001f, 0.00001f, 4},  // 96 dB and more: 100 dB
      {0, 1, 0, 0, 1, 0.001f, 0.00001f, 0.0000001f, 5},
      {0, 0.5f, 0, 0, 0.5f, 0.0001f, 0.000001f, 0.00000001f, 5},
      {1, 0, 0, 0, 1, 0.001f, 0.00001f, 0.0000001f, 5},  // swapped bounds
      {0, 1000, 0, 0, 1000, 1, 0.01f, 0.0001f, 3},
      {0, 0, 0, 0, 0, 0.001f, 0.00001f, 0.0000001f, 5},  // no range: the scales of a range of 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    TriSliderData d;
    TriSlider_Setup(&d, c.max, c.min, c.max, c.flags);
    EXPECT_FLOAT_EQ(d.min, c.lo);
    EXPECT_FLOAT_EQ(d.max, c.hi);
    EXPECT_FLOAT_EQ(d.increment[0], c.inc1);
    EXPECT_FLOAT_EQ(d.increment[1], c.inc2);
    EXPECT_FLOAT_EQ(d.increment[2], c.inc3);
    EXPECT_EQ(d.decimals, c.decimals);
  }
  TriSliderData db;
  TriSlider_Setup(&db, 1, 0.0000158489f, 1, kEditDecibel);  // −96 dB to 0 dB
  EXPECT_EQ(db.decimals, 4);
  EXPECT_FLOAT_EQ(db.increment[0], 0.1f);
}

TEST_F(Precision, DraggingAScaleSetsTheKnobAndFollowsTheLastMovedOne) {
  Welkor_Settings().rotMode = 0;
  HWND first = knob(10, 0, 1, 0.5f, kWelkorNotifyBrackets);
  HWND second = knob(60, 0, 100, 50);
  SendMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(20, 20));
  HWND w = TriSlider_Window();
  ASSERT_NE(w, nullptr);
  char title[64] = {};
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(title, "Precision Tri Slider");
  ASSERT_EQ(data()->target, first);
  reports.clear();
  drag(20, 150, 20, 160);  // the coarse scale, 10 pixels down
  EXPECT_NEAR(valueOf(first), 0.51f, 1e-5);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (Report{kId | 0x8000, 0}));
  EXPECT_EQ(reports.back(), (Report{kId | 0x4000, 0}));
  drag(200, 150, 200, 160);  // the finest scale
  EXPECT_NEAR(valueOf(first), 0.51f + 10 * 0.0000001f, 1e-6);
  {
    int w2 = 0, h2 = 0;
    const auto px = backend->presented(w, &w2, &h2);
    if (!px.empty()) saveShot("precision", px, w2, h2);
  }
  Welkor_Settings().aImode = 1;
  drag(100, 150, 100, 160);  // inverted: down lowers
  EXPECT_NEAR(valueOf(first), 0.51f + 10 * 0.0000001f - 10 * 0.00001f, 1e-6);
  Welkor_Settings().aImode = 0;

  SendMessageA(second, WM_MOUSEWHEEL, WPARAM{120} << 16, 0);  // the user turns another knob
  ASSERT_EQ(TriSlider_Window(), w) << "one window, which keeps its place";
  EXPECT_EQ(data()->target, second);
  EXPECT_FLOAT_EQ(data()->increment[0], 0.1f) << "set up for the second knob's range";
  drag(20, 150, 20, 140);
  EXPECT_NEAR(valueOf(second), 50.05f - 1, 1e-3);
  DestroyWindow(second);
  EXPECT_EQ(TriSlider_Window(), nullptr) << "closed with its target";
}

TEST_F(Precision, TitleStripMovesTheWindow) {
  HWND k = knob(10, 0, 1, 0.5f);
  SendMessageA(k, WM_COMMAND, 104, 0);
  HWND w = TriSlider_Window();
  ASSERT_NE(w, nullptr);
  RECT before{};
  GetWindowRect(w, &before);
  drag(100, 10, 130, 30);
  RECT after{};
  GetWindowRect(w, &after);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 20);
  EXPECT_EQ(valueOf(k), 0.5f) << "the value stays";
  SendMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(TriSlider_Window(), nullptr);
}

}  // namespace
