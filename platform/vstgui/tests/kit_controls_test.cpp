// The bitmap controls on the headless backend: which strip frame, handle position, lit LEDs and button
// face a value gives, how presses and drags change the value and tell the listener, and how the meter
// falls back over redraws.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vstgui/kit_controls.h"
#include "platform/winui/headless.h"

namespace {

using namespace vstgui;

// Stores the control's value at the moment of each call, so a test checks both how many notices a
// gesture sent and what the control held at each.
struct Listener : CControlListener {
  std::vector<float> values;
  void valueChanged(CDrawContext*, CControl* control) override { values.push_back(control->getValue()); }
};

// A bitmap whose every row has its own colour (row index in the low bits), so a drawn piece tells where
// it came from.
std::vector<std::uint32_t> rowCoded(int width, int height, std::uint32_t base) {
  // The row index is OR-ed into base, so base needs zero bits wherever a row can reach: 0x100000
  // with 100 rows gives 0x100000 to 0x100063.
  std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px[static_cast<std::size_t>(y) * width + x] = base | static_cast<std::uint32_t>(y);
  return px;
}

class KitControls : public ::testing::Test {
 protected:
  void SetUp() override { winui::UseHeadlessBackend(); }
  void TearDown() override {
    // The input source is a plain global pointer to a script that lived in the test body, so it is
    // reset before the next test can poll it.
    SetInputSource(nullptr);
    winui::SetBackend(nullptr);
  }
};

TEST_F(KitControls, KnobShowsTheStripFrameOfItsValue) {
  const auto px = rowCoded(4, 4 * 25, 0x100000);
  CBitmap strip(4, 100, px.data());
  CAnimKnob knob(CRect(2, 3, 6, 7), nullptr, 0, 25, 4, &strip);
  struct Case {
    float value;
    int frame;
  };
  // With 25 frames the value is scaled by 24 and rounded: 0.02 gives 0.48, frame 0; 0.021 gives
  // 0.504, frame 1; 0.979 gives 23.496, frame 23; 0.98 gives 23.52, frame 24. The last two cases
  // lie outside 0 to 1 and must stop at the end frames.
  for (const Case c : {Case{0, 0},
                       {0.02f, 0},
                       {0.021f, 1},
                       {0.5f, 12},
                       {0.979f, 23},
                       {0.98f, 24},
                       {1, 24},
                       {1.5f, 24},
                       {-0.2f, 0}}) {
    knob.setValue(c.value);
    EXPECT_EQ(knob.frameIndex(), c.frame) << c.value;
    // A fresh target per case, so a pixel left by the previous frame cannot satisfy the checks.
    COffscreenContext off(nullptr, 10, 10);
    knob.draw(&off);
    // The knob covers (2, 3) to (5, 6), so its two opposite corners must show the first and last
    // row of the chosen frame: frame 12 starts at strip row 48 and ends at row 51.
    EXPECT_EQ(off.pixel(2, 3), 0x100000u | static_cast<std::uint32_t>(4 * c.frame)) << c.value;
    EXPECT_EQ(off.pixel(5, 6), 0x100000u | static_cast<std::uint32_t>(4 * c.frame + 3)) << c.value;
  }
}

TEST_F(KitControls, SliderHandlePositionsFollowTheStyle) {
  const std::vector<std::uint32_t> track(40 * 10, 0x202020), handle(10 * 10, 0xF0F0F0);
  CBitmap trackBmp(40, 10, track.data()), handleBmp(10, 10, handle.data());
  struct Case {
    bool horizontal;
    long style;
    float value;
    int position;
  };
  // The handle travels 30 pixels, the 40 of the control less its own 10. With kRight the value
  // counts back from the far end: 0.25 gives 130 − 7.5 = 122.5, which rounds to 123. The values 2
  // and −1 must stop at the ends.
  const Case cases[] = {{true, kLeft, 0, 100},   {true, kLeft, 1, 130},   {true, kLeft, 0.5f, 115},
                        {true, kRight, 0, 130},  {true, kRight, 1, 100},  {true, kRight, 0.25f, 123},
                        {false, kBottom, 0, 80}, {false, kBottom, 1, 50}, {false, kTop, 0, 50},
                        {false, kTop, 1, 80},    {true, kLeft, 2, 130},   {false, kBottom, -1, 80}};
  for (const Case& c : cases) {
    CSlider s(c.horizontal ? CRect(100, 50, 140, 60) : CRect(100, 50, 110, 90), nullptr, 0,
              c.horizontal ? 100 : 50, c.horizontal ? 130 : 80, &handleBmp, &trackBmp, {}, c.style,
              c.horizontal);
    s.setValue(c.value);
    EXPECT_EQ(s.handlePosition(), c.position) << c.horizontal << " " << c.style << " " << c.value;
  }
  // Drawn: the handle over the track, moved by the handle offset.
  CHorizontalSlider s(CRect(0, 0, 40, 10), nullptr, 0, 0, 30, &handleBmp, &trackBmp);
  // The handle moves down two rows, to rows 2 to 11. Row 1 therefore still shows the track and row
  // 11, below the control's own ten rows, shows the handle; the target is 14 rows high to hold it.
  s.setOffsetHandle(CPoint(0, 2));
  s.setValue(1);
  COffscreenContext off(nullptr, 40, 14);
  s.draw(&off);
  EXPECT_EQ(off.pixel(29, 5), 0x202020u);
  EXPECT_EQ(off.pixel(30, 5), 0xF0F0F0u);
  EXPECT_EQ(off.pixel(39, 11), 0xF0F0F0u);
  EXPECT_EQ(off.pixel(35, 1), 0x202020u);
}

TEST_F(KitControls, PressesAndDragsSetTheValueAndTellTheListener) {
  const std::vector<std::uint32_t> track(130 * 10, 0), handle(20 * 10, 0xFFFFFF), strip(30 * 750, 0);
  CBitmap trackBmp(130, 10, track.data()), handleBmp(20, 10, handle.data()), stripBmp(30, 750, strip.data());
  CDrawContext context(nullptr, nullptr);
  {  // A press on the track centres the handle under the pointer; a drag follows it; past the end clamps.
    Listener l;
    // The travel is 268 − 158 = 110 pixels and half the handle is 10. A pointer at 223 puts the
    // handle at 213, 55 pixels in, so 0.5; 190 gives 22 pixels, so 0.2; 400 lies past the end and
    // gives 1.
    CHorizontalSlider s(CRect(158, 145, 288, 155), &l, 7, 158, 268, &handleBmp, &trackBmp);
    ScriptedInput script;
    script.hold(kLButton, {223, 150}, 30).hold(kLButton, {190, 150}, 30).hold(kLButton, {400, 150}, 30);
    SetInputSource(&script);
    CPoint where(223, 150);
    s.mouse(&context, where);
    // Each hold lasts for more than one poll at the same place, yet three positions must give
    // three notices.
    ASSERT_EQ(l.values.size(), 3u);
    EXPECT_FLOAT_EQ(l.values[0], 55.0f / 110);
    EXPECT_FLOAT_EQ(l.values[1], 22.0f / 110);
    EXPECT_FLOAT_EQ(l.values[2], 1.0f);
  }
  {  // Backwards: the left end is 1.
    Listener l;
    CHorizontalSlider s(CRect(0, 0, 130, 10), &l, 1, 0, 110, &handleBmp, &trackBmp, {}, kRight);
    ScriptedInput script;
    // A pointer at 10 puts the handle's first pixel at 0, the left end of the travel.
    script.hold(kLButton, {10, 5}, 30);
    SetInputSource(&script);
    CPoint where(10, 5);
    s.mouse(&context, where);
    ASSERT_EQ(l.values.size(), 1u);
    EXPECT_FLOAT_EQ(l.values[0], 1.0f);
  }
  {  // Knob: up raises by 1/200 a pixel; Shift is ten times finer; Ctrl puts the default back.
    Listener l;
    CAnimKnob k(CRect(0, 0, 30, 30), &l, 2, 25, 30, &stripBmp);
    k.setValue(0.5f);
    ScriptedInput script;
    // The first hold does not move from the press point, so it sends no notice and two values
    // remain for three holds.
    script.hold(kLButton, {15, 15}, 30).hold(kLButton, {15, 5}, 30).hold(kLButton | kShift, {15, -5}, 30);
    SetInputSource(&script);
    CPoint where(15, 15);
    k.mouse(&context, where);
    ASSERT_EQ(l.values.size(), 2u);
    EXPECT_FLOAT_EQ(l.values[0], 0.55f);
    // With Shift the whole 20 pixels since the press are measured on the fine scale from the
    // starting 0.5, so the value goes from 0.55 to 0.51 and does not continue from 0.55.
    EXPECT_FLOAT_EQ(l.values[1], 0.5f + 20.0f / 2000);
    ScriptedInput ctrl;
    ctrl.hold(kLButton | kControl, {15, 15}, 30);
    SetInputSource(&ctrl);
    k.setDefaultValue(0.25f);
    k.mouse(&context, where);
    EXPECT_FLOAT_EQ(k.getValue(), 0.25f);
  }
  {  // Button: each left press toggles 0 and 1; the right button does nothing.
    Listener l;
    COnOffButton b(CRect(0, 0, 30, 10), &l, 6, nullptr);
    // A start value that is neither state: the first press must turn it into 0, not 1.
    b.setValue(0.4f);
    CPoint where(5, 5);
    for (long buttons : {kLButton, kLButton, kRButton, kLButton}) {
      ScriptedInput script;
      script.hold(buttons, where, 10);
      SetInputSource(&script);
      b.mouse(&context, where);
    }
    EXPECT_EQ(l.values, (std::vector<float>{0, 1, 0}));
  }
}

TEST_F(KitControls, ButtonFacesAndDisplayTexts) {
  const auto px = rowCoded(3, 4, 0x300000);
  CBitmap faces(3, 4, px.data());
  COnOffButton b(CRect(0, 0, 3, 2), nullptr, 0, &faces);
  // The button is two rows high, so the on face starts at bitmap row 2. A value of 0.3 must show
  // that face too: whatever is not 0 counts as on.
  for (auto [value, row] : {std::pair{0.0f, 0}, {1.0f, 2}, {0.3f, 2}}) {
    b.setValue(value);
    COffscreenContext off(nullptr, 3, 2);
    b.draw(&off);
    EXPECT_EQ(off.pixel(1, 0), 0x300000u | static_cast<std::uint32_t>(row)) << value;
  }
  CParamDisplay d(CRect(0, 0, 50, 10), nullptr, kHorizontal);
  d.setValue(0.256f);
  EXPECT_EQ(d.text(), "0.26");
  // This converter truncates where the default format rounds, so 0.256 reads 25% here and 0.26
  // above.
  d.setStringConvert([](float v, char* text) { std::snprintf(text, 16, "%d%%", static_cast<int>(v * 100)); });
  EXPECT_EQ(d.text(), "25%");
  d.setBackColor({102, 102, 102});
  d.setFrameColor({102, 102, 102});
  d.setFontColor(kWhiteCColor);
  d.setFont(kNormalFontSmall);
  d.setValue(1);
  COffscreenContext off(nullptr, 50, 10);
  d.draw(&off);
  int text = 0;
  // The threshold 0xA0 lies between the grey 0x66 of the back and the white of the text, so the
  // sum counts text pixels alone.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 50; ++x) text += (off.pixel(x, y) & 0xFF) > 0xA0;
  EXPECT_GT(text, 8);                     // the text
  EXPECT_EQ(off.pixel(0, 0), 0x666666u);  // the frame in the back colour
  EXPECT_EQ(off.pixel(1, 1), 0x666666u);
}

TEST_F(KitControls, MeterLightsLedsAndFallsByTheStepPerRedraw) {
  const std::vector<std::uint32_t> on(160 * 5, 0x00FF00), off(160 * 5, 0x003000);
  CBitmap onBmp(160, 5, on.data()), offBmp(160, 5, off.data());
  CVuMeter m(CRect(0, 0, 160, 5), &onBmp, &offBmp, 64, kHorizontal);
  m.setDecreaseStepValue(0.05f);
  COffscreenContext c(nullptr, 160, 5);
  struct Step {
    float value;
    int lit;
    bool dirtyAfter;
  };
  // Rises at once; falls 0.05 a redraw until the value; stays still (clean) there.
  const Step steps[] = {{1, 64, false},    {0.8f, 61, true},  {0.8f, 58, true},  {0.8f, 54, true},
                        {0.8f, 51, false}, {0.8f, 51, false}, {0.9f, 58, false}, {0, 54, true}};
  for (const Step& s : steps) {
    m.setValue(s.value);
    // A clean meter is allowed just where the LEDs are right already, as in the repeated step at
    // 0.8; there update draws nothing and the pixels of the earlier redraw must still hold.
    ASSERT_TRUE(m.isDirty() || s.lit == m.litLeds());
    m.update(&c);
    EXPECT_EQ(m.litLeds(), s.lit) << s.value;
    EXPECT_EQ(m.isDirty(), s.dirtyAfter) << s.value;
    // First unlit column, rounded down: 61 LEDs give 152, so column 151 is lit and 152 is not. All
    // 64 give 160, outside the target, hence the bounds tests below.
    const int split = s.lit * 160 / 64;
    if (split > 0) {
      EXPECT_EQ(c.pixel(split - 1, 2), 0x00FF00u) << s.value;
    }
    if (split < 160) {
      EXPECT_EQ(c.pixel(split, 2), 0x003000u) << s.value;
    }
  }
  // Vertical: lit from the bottom.
  COffscreenContext vc(nullptr, 5, 160);
  std::vector<std::uint32_t> colV(160 * 5, 0x00FF00);
  CBitmap onV(5, 160, colV.data());
  std::vector<std::uint32_t> offVpx(160 * 5, 0x003000);
  CBitmap offV(5, 160, offVpx.data());
  CVuMeter vert(CRect(0, 0, 5, 160), &onV, &offV, 16, kVertical);
  vert.setValue(0.25f);
  vert.draw(&vc);
  // 0.25 of 16 LEDs is 4, each 10 rows high, so the lit part is rows 120 to 159.
  EXPECT_EQ(vert.litLeds(), 4);
  EXPECT_EQ(vc.pixel(2, 119), 0x003000u);
  EXPECT_EQ(vc.pixel(2, 120), 0x00FF00u);
  EXPECT_EQ(vc.pixel(2, 159), 0x00FF00u);
}

}  // namespace
