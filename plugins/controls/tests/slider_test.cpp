// The slider in the build this test is linked with: thumb places, wheel and keys on plain and reversed
// sliders, dragging with and without the capture, direct positioning, disabled state, and its screenshot.

#include <string>
#include <vector>

#include "plugins/controls/tests/value_fixture.h"

namespace {

using namespace winui;

class Slider : public ValueControlTest {
 protected:
  // A 20-wide track of 200 pixels with a 16 × 10 rectangle thumb (pen and brush 1).
  HWND slider(float min, float max, float def, float step, std::uint32_t style, int marginMin, int marginMax,
              std::uint32_t notifyFlags = 0) {
    WelkorLook look;
    const bool across = (style & kSlideHorizontal) != 0;
    look.width = across ? 200 : 20;
    look.height = across ? 20 : 200;
    look.pictureOff = plate(look.width, look.height, 0x606060);
    look.first = static_cast<std::uint16_t>(marginMin);
    look.second = static_cast<std::uint16_t>(marginMax);
    look.mode = style;
    look.third = 2;
    look.fourth = 5;
    WelkorNotify notify{owner, record, notifyFlags | kWelkorNotifyCallback, 0};
    WelkorThumb thumb;
    thumb.width = across ? 10 : 16;
    thumb.height = across ? 16 : 10;
    thumb.pen = 1;
    thumb.brush = 1;
    WelkorValue value;
    value.min = min;
    value.max = max;
    value.defaultValue = def;
    value.step = step;
    value.decimals = 1;
    value.flags = style;
    HWND s = Welkor_CreateSlideEx(owner, kId, 20, 20, &look, &notify, &thumb, &value);
    EXPECT_NE(s, nullptr);
    reports.clear();
    return s;
  }
  static SlideData* data(HWND s) { return static_cast<SlideData*>(WinUtil_GetWindowData(s)); }
};

TEST_F(Slider, VerticalThumbTopsAndTheWheel) {
  HWND s = slider(-48, 48, 0, 1, 0, 4, 0);
  struct Case {
    float value;
    int top;
  };
  // Height 200, margins 4 and 0, thumb 10: min at 200 − 4 − 10 = 186, max at 0.
  for (const Case c : {Case{-48, 186}, Case{48, 0}, Case{0, 93}}) {
    SendMessageA(s, WM_COMMAND, kWelkorSetValue, bits(c.value));
    EXPECT_EQ(static_cast<int>(data(s)->position), c.top) << c.value;
  }
  const auto px = knobPixels(s, 20, 200);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[(93 + 5) * 20 + 10], rgb(Welkor_GetColor(1))) << "the thumb drawn at its place";
  EXPECT_EQ(px[(93 - 3) * 20 + 10], 0x606060u);
  saveShot("slider", px, 20, 200);
  SendMessageA(s, WM_MOUSEWHEEL, WPARAM{120} << 16, 0);
  EXPECT_EQ(valueOf(s), 5) << "one notch up: five steps up";
  SendMessageA(s, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(valueOf(s), 15);
  SendMessageA(s, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(valueOf(s), 14) << "the key counts pass the vertical slider's sign";
  SendMessageA(s, WM_COMMAND, kWelkorSetValue, bits(49));
  EXPECT_EQ(valueOf(s), 14) << "outside the range: ignored";
  EXPECT_TRUE(reports.empty()) << "no continuous flag, no reports for steps";
}

TEST_F(Slider, KeysMoveTheThumbTheWayTheyPointOnAReversedSlider) {
  struct Case {
    float min, max;
    WPARAM key;
    int direction;  // of the thumb: −1 left, +1 right
  };
  const Case cases[] = {{0, 100, VK_LEFT, -1}, {0, 100, VK_RIGHT, 1}, {100, 0, VK_LEFT, -1},
                        {100, 0, VK_RIGHT, 1}, {0, 100, VK_UP, 1},    {100, 0, VK_UP, 1},
                        {100, 0, VK_DOWN, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.key));
    HWND s = slider(c.min, c.max, 50, 1, kSlideHorizontal, 0, 0);
    const float before = data(s)->position;
    SendMessageA(s, WM_KEYDOWN, c.key, 0);
    const float after = data(s)->position;
    EXPECT_EQ(after > before ? 1 : after < before ? -1 : 0, c.direction);
    DestroyWindow(s);
  }
}

TEST_F(Slider, WithoutCaptureDraggingOutEndsAndComingBackStartsAgain) {
  Welkor_Settings().sCapture = 0;
  HWND s = slider(-48, 48, 0, 1, 0, 4, 0, kNotifyContinuous | kWelkorNotifyBrackets);
  SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 100));
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 90));
  EXPECT_EQ(valueOf(s), 10);
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 90));  // out to the right
  EXPECT_EQ(reports, (Reports{{kId | 0x8000, 0}, {kId, 10}, {kId, 10}, {kId | 0x4000, 0}}))
      << "press, the step, then the end with a value and a release report";
  EXPECT_EQ(data(s)->dragging, 0u);
  EXPECT_EQ(GetCapture(), nullptr);
  reports.clear();
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 80));  // back in, button held
  EXPECT_EQ(data(s)->dragging, 1u);
  EXPECT_EQ(reports, (Reports{{kId | 0x8000, 0}}));
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 70));
  EXPECT_EQ(valueOf(s), 20);
  SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(10, 70));
  SendMessageA(s, WM_MOUSEMOVE, 0, MAKELPARAM(10, 60));
  EXPECT_EQ(data(s)->dragging, 0u) << "no drag starts without the button";
  Welkor_Settings().sCapture = 1;
}

TEST_F(Slider, DirectPositionCentresTheThumbUnderThePointer) {
  Welkor_Settings().sSettopos = 1;
  HWND s = slider(0, 100, 0, 1, kSlideHorizontal, 0, 0);
  // Track 200, thumb 10: positions 0..190 for 0..100.
  SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 10));
  EXPECT_EQ(static_cast<int>(data(s)->position), 95);
  EXPECT_NEAR(valueOf(s), 50, 1e-4);
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 10));
  EXPECT_EQ(valueOf(s), 100) << "held at the end";
  SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(500, 10));
  Welkor_Settings().sSettopos = 0;
}

TEST_F(Slider, DisabledSliderIgnoresCtrlClickAndIsCrossed) {
  HWND s = slider(0, 10, 5, 1, kSlideHorizontal | kEditPlain, 0, 0);
  SendMessageA(s, WM_COMMAND, kWelkorDisable, 0);
  SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(20, 10));
  EXPECT_EQ(Welkor_EditWindow(), nullptr);
  SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  EXPECT_EQ(data(s)->dragging, 0u);
  const auto px = knobPixels(s, 200, 20);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[10 * 200 + 100], 0xFFFFFFu) << "crossed out in white";
  SendMessageA(s, WM_COMMAND, kWelkorEnable, 0);
  SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(20, 10));
  ASSERT_NE(Welkor_EditWindow(), nullptr) << "enabled, Ctrl+click edits";
  backend->type("8");
  backend->key(VK_RETURN);
  RunIdle();
  RunIdle();
  EXPECT_EQ(valueOf(s), 8);
}

TEST_F(Slider, CreatorFromOneStyleWord) {
  HBITMAP back = plate(30, 120, 0x404040), thumb = plate(20, 8, 0xC0C0C0);
  HWND s = Welkor_CreateSlide(owner, kId, 5, 5, 0x12 | kEditDecibel, back, thumb, 0.01f, 2, 1, 1.05f, 3, 2, 2,
                              5, record, 0);
  ASSERT_NE(s, nullptr);
  SlideData* d = data(s);
  EXPECT_EQ(d->look.width, 30);
  EXPECT_EQ(d->thumb.width, 20);
  EXPECT_EQ(d->thumb.height, 8);
  EXPECT_EQ(d->value.decimals, 1) << "decibel mode shows one decimal";
  EXPECT_EQ(d->value.start, 120 - 2 - 8);
  EXPECT_EQ(d->notify.flags, (0x12 | kEditDecibel | kWelkorNotifyCallback));
}

}  // namespace
