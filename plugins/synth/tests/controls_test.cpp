// The synthesizer's controls on their own: value from the pointer, frames drawn, and the common mouse
// handling driven by scripted buttons and clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/vstgui/vstgui.h"
#include "platform/winui/headless.h"
#include "plugins/synth/editor/synth_controls.h"
#include "plugins/synth/editor/synth_editor.h"

namespace {

using namespace sorv::synth;
using vstgui::CPoint;
using vstgui::CRect;

// One valueChanged call as the listener saw it, copied because the control goes on changing while
// the mouse loop runs.
struct Report {
  float value;
  bool up, down;
};

// Listener that records each report in order, so tests can check how many came as well as their
// values and direction flags.
class Owner : public vstgui::CControlListener {
 public:
  void valueChanged(vstgui::CDrawContext*, vstgui::CControl* control) override {
    // The cast is unchecked: a control registered with this listener must be a GuiControl.
    auto* c = static_cast<GuiControl*>(control);
    reports.push_back({c->getValue(), c->Up(), c->Down()});
  }
  std::vector<Report> reports;
};

// A strip of 5 x 11 cells of 25 x 25 pixels, each cell its own colour (column in red, row in green).
std::vector<std::uint32_t> stripPixels() {
  std::vector<std::uint32_t> px(125 * 275);
  // The cell at column 2, row 5 gets red 12 and green 15. Starting at 10 keeps the first cell
  // apart from black, so an undrawn area cannot pass for it.
  for (int y = 0; y < 275; ++y)
    for (int x = 0; x < 125; ++x)
      px[y * 125 + x] = std::uint32_t(10 + x / 25) << 16 | std::uint32_t(10 + y / 25) << 8;
  return px;
}

// Runs each test without real windows. The listener and the empty script are members, so they
// outlive the controls created inside a test body.
class SynthControls : public ::testing::Test {
 protected:
  void SetUp() override { winui::UseHeadlessBackend(); }
  // The input source and the backend are global. The source may still point to a script local to
  // the finished test, so it is cleared before anything else can read from it.
  void TearDown() override {
    vstgui::SetInputSource(nullptr);
    winui::SetBackend(nullptr);
  }
  Owner owner;
  vstgui::ScriptedInput script;
};

TEST_F(SynthControls, StripKnobFramesFollowTheColumnsOfTheStrip) {
  const auto px = stripPixels();
  vstgui::CBitmap strip(125, 275, px.data());
  // 55 frames fill the strip column by column, 11 to a column.
  StripKnob knob(CRect(10, 10, 35, 35), &owner, 11, nullptr, &strip, 55);
  struct Case {
    float value;
    int column, row;
  };
  // The frame is the value times 54, its column the frame divided by 11 and its row the remainder:
  // 0.5 gives frame 27, column 2, row 5. The last two cases sit on both sides of a column change,
  // frames 10 and 11.
  const Case cases[] = {{0, 0, 0}, {1, 4, 10}, {0.5f, 2, 5}, {10.0f / 54, 0, 10}, {11.0f / 54, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(knob.FrameCell(c.value), CPoint(c.column, c.row)) << c.value;
    vstgui::COffscreenContext off(nullptr, 50, 50);
    knob.setValue(c.value);
    knob.draw(&off);
    EXPECT_EQ(off.pixel(10, 10), std::uint32_t(10 + c.column) << 16 | std::uint32_t(10 + c.row) << 8)
        << c.value;
    // (34, 34) is the last pixel of the 25 pixel cell that starts at (10, 10).
    EXPECT_EQ(off.pixel(34, 34), off.pixel(10, 10)) << "the whole cell is copied";
    EXPECT_FALSE(knob.isDirty()) << "drawing commits the values";
  }
}

TEST_F(SynthControls, KnobValueFromThePointer) {
  NeedleKnob knob(CRect(100, 100, 125, 125), &owner, 11, nullptr, nullptr);  // centre (112, 112)
  struct Case {
    const char* what;
    bool circular;
    float linkValue, press;
    CPoint at;
    float expected;
  };
  // In circular mode the angle runs clockwise from straight up, and (angle + 2.618) * 0.19098549
  // is the value: a right angle gives 0.8. The travel is about 300 degrees, which leaves a gap of
  // 60 degrees at the bottom. In the gap a value near one end must not leap to the other. In
  // linear mode 240 pixels are the whole range, counted from the knob's centre, so 60 down from
  // 0.5 gives 0.25.
  const Case cases[] = {
      {"straight up is the middle", true, 0.5f, 0.5f, {112, 90}, 0.5f},
      {"right is a quarter turn on",
       true,
       0.5f,
       0.5f,
       {140, 112},
       float((3.14159265 / 2 + 2.618) * 0.19098549)},
      {"the centre keeps the value", true, 0.3f, 0.3f, {112, 112}, 0.3f},
      {"across the gap from 0.1", true, 0.1f, 0.1f, {118, 140}, 0.1f},
      {"across the gap from 0.9", true, 0.9f, 0.9f, {106, 140}, 0.9f},
      {"past the start in the gap", true, 0.05f, 0.05f, {107, 132}, 0.0f},
      {"240 pixels up is the whole range", false, 0.0f, 0.0f, {112, 112 - 240}, 1.0f},
      {"60 pixels down from 0.5", false, 0.5f, 0.5f, {112, 172}, 0.25f},
      {"clamped below", false, 0.1f, 0.1f, {112, 400}, 0.0f},
  };
  for (const Case& c : cases) {
    knob.SetKnobMode(c.circular);
    knob.setValue(c.linkValue);
    // The press sets the press value from the link's value; no button keeps the loop from running.
    vstgui::SetInputSource(&script);
    vstgui::COffscreenContext context(nullptr, 1, 1);
    CPoint at = c.at;
    knob.mouse(&context, at);
    EXPECT_NEAR(knob.ValueFromPoint(at), c.expected, 1e-4) << c.what;
  }
}

TEST_F(SynthControls, GridCellsGiveValuesAndThePictureSelectsThemBack) {
  // The picture holds two rows of cells, dark above for unselected and bright below for selected,
  // so a pixel's colour shows which half it was taken from.
  std::vector<std::uint32_t> px(124 * 24, 0x101010);
  for (int i = 0; i < 124 * 12; ++i) px[124 * 12 + i] = 0xF0F0F0;  // lower half: selected cells
  vstgui::CBitmap bitmap(124, 24, px.data());
  GridSelector grid(CRect(60, 195, 184, 207), &owner, 10, 4, 1, true, &bitmap);
  const float expected[] = {0, 1.0f / 3, 2.0f / 3, 1};
  for (int cell = 0; cell < 4; ++cell) {
    // The middle of the cell: cells are 31 pixels wide, so cell 2 starts at 122 and is probed at
    // 137.
    CPoint at(60 + 31 * cell + 15, 200);
    const float v = grid.ValueFromPoint(at);
    EXPECT_NEAR(v, expected[cell], 1e-6) << cell;
    grid.setValue(v);
    // The way back: the value just computed must select the cell it came from.
    EXPECT_EQ(grid.SelectedCell(), CRect(60 + 31 * cell, 195, 91 + 31 * cell, 207)) << cell;
    vstgui::COffscreenContext off(nullptr, 200, 220);
    grid.draw(&off);
    // Checks all four cells, so a selection that spills into a neighbour or is left behind fails
    // as well.
    for (int other = 0; other < 4; ++other)
      EXPECT_EQ(off.pixel(60 + 31 * other + 15, 200), other == cell ? 0xF0F0F0u : 0x101010u) << cell << other;
  }
  // One pixel left of the grid. The value 0.25 belongs to no cell, so getting it back shows that
  // no cell was picked.
  CPoint outside(59, 200);
  grid.setValue(0.25f);
  EXPECT_EQ(grid.ValueFromPoint(outside), grid.getValue()) << "outside the grid the value stays";
}

TEST_F(SynthControls, CycleSwitchWrapsAndModifiersDoNothing) {
  vstgui::SetInputSource(&script);
  struct Case {
    int states;
    long buttons;
    std::vector<float> values;  // start, then after each press
  };
  // Neighbouring states are 1 / (states - 1) apart. With four states the right button climbs 0,
  // 1/3, 2/3, 1 and wraps to 0, while the left button goes down, wrapping from 0 to 1 first. Ctrl
  // is held in the last case and must not trigger the reset it causes on a knob.
  const Case cases[] = {
      {2, vstgui::kRButton, {0, 1, 0}},
      {2, vstgui::kLButton, {0, 1, 0}},
      {4, vstgui::kRButton, {0, 1.0f / 3, 2.0f / 3, 1, 0}},
      {4, vstgui::kLButton | vstgui::kControl, {0, 1, 2.0f / 3}},
  };
  for (const Case& c : cases) {
    CycleSwitch cycle(CRect(0, 0, 20, 12), &owner, 14, nullptr, c.states);
    cycle.setValue(c.values[0]);
    for (std::size_t i = 1; i < c.values.size(); ++i) {
      owner.reports.clear();
      // A fresh script for each press, so every press starts from the beginning of its own hold.
      vstgui::ScriptedInput press;
      press.hold(c.buttons, CPoint(5, 5), 10);
      vstgui::SetInputSource(&press);
      vstgui::COffscreenContext context(nullptr, 1, 1);
      CPoint at(5, 5);
      cycle.mouse(&context, at);
      // Exactly one report, however long the button is held; the assertion also guards the access
      // to the first element below.
      ASSERT_EQ(owner.reports.size(), 1u);
      EXPECT_NEAR(owner.reports[0].value, c.values[i], 1e-5) << c.states << " press " << i;
      cycle.setValue(owner.reports[0].value);  // as the refresh after the change would
    }
  }
  // A single state leaves nothing to step to, so no report is expected.
  CycleSwitch one(CRect(0, 0, 20, 12), &owner, 14, nullptr, 1);
  owner.reports.clear();
  vstgui::COffscreenContext context(nullptr, 1, 1);
  CPoint at(5, 5);
  one.mouse(&context, at);
  EXPECT_TRUE(owner.reports.empty());
}

TEST_F(SynthControls, ValueDisplayTexts) {
  // With one decimal the range -500 to 500 reads as -50.0 to 50.0; 0.75 is 250, shown as "25.0".
  ParamInfo range{};
  range.minimum = -500;
  range.maximum = 500;
  range.decimals = 1;
  ValueDisplay display(CRect(0, 0, 32, 10), &owner, 40, nullptr, range);
  struct Case {
    int mode;
    float value;
    const char* text;
  };
  // In time mode the value spans minus to plus the mode's number, with hundredths after the colon.
  // In mode 12 that is 2400 hundredths in all: 0.501 lies 2.4 above the middle and shows as
  // "0:02".
  const Case cases[] = {{12, 1, "12:00"},      {12, 0.5f, "0:00"},   {12, 0, "-12:00"},  {24, 1, "24:00"},
                        {24, 0.25f, "-12:00"}, {12, 0.501f, "0:02"}, {0, 0.75f, "25.0"}, {0, 0, "-50.0"}};
  for (const Case& c : cases) {
    display.SetTimeMode(c.mode);
    display.setValue(c.value);
    EXPECT_EQ(display.DisplayText(), c.text) << c.mode << " " << c.value;
  }
  display.SetTimeMode(0);
  display.SetText("7 st");
  EXPECT_EQ(display.DisplayText(), "7 st") << "a link's display text wins outside time mode";
}

TEST_F(SynthControls, TimeModeDragStretchesWithoutJumps) {
  ParamInfo range{};
  ValueDisplay display(CRect(0, 0, 32, 10), &owner, 40, nullptr, range);  // vertical centre 5
  display.SetTimeMode(12);
  vstgui::SetInputSource(&script);
  vstgui::COffscreenContext context(nullptr, 1, 1);
  // The press at the centre with no button held only sets the value that the drag is measured
  // from.
  display.setValue(0.5f);
  CPoint at(10, 5);
  display.mouse(&context, at);
  // Converts a distance in pixels below the centre into cents below the middle: the whole range of
  // 1 is 2400 cents.
  auto cents = [&](int d) {
    CPoint p(10, 5 + d);
    return std::lround((0.5f - display.ValueFromPoint(p)) * 2400);
  };
  EXPECT_EQ(cents(1), 1) << "one pixel is one cent near the centre";
  EXPECT_EQ(cents(-10), -10);
  // The step grows at these distances. One pixel across a joint may add at most 16 cents, the rate
  // of the outermost stretch, so a gap between two pieces would show.
  for (int joint : {30, 60, 90, 120}) EXPECT_LE(std::abs(cents(joint + 1) - cents(joint)), 16) << joint;
  EXPECT_EQ(cents(30), 30);
  EXPECT_EQ(cents(60), 90);
  // Rates that double from 1 to 16 give 30, 90, 210 and 450 cents at the four joints. The last
  // line meets them there, as 16 * 120 - 1470 is 450, and one pixel on it gives 466.
  EXPECT_EQ(cents(121), 16 * 121 - 1470);
}

TEST_F(SynthControls, SpinZonesAreInclusiveAndTheTextAreaIsAbsolute) {
  // Standard returns a control that this test owns and deletes at the end.
  SpinButton* spin = SpinButton::Standard(510, 99, &owner, 47, nullptr, {49, 60, 90});
  struct Case {
    CPoint at;
    bool up, down;
  };
  // The points test the zones' borders: (570, 114) is the lower right corner of the control and
  // still counts as up. The last point lies on the text between the zones and sets neither flag.
  const Case cases[] = {{{558, 105}, true, false},
                        {{570, 114}, true, false},
                        {{547, 99}, false, true},
                        {{546, 105}, false, true},
                        {{520, 106}, false, false}};
  for (const Case& c : cases) {
    CPoint at = c.at;
    // Called for the Up and Down flags it sets; the value does not matter here.
    spin->ValueFromPoint(at);
    EXPECT_EQ(spin->Up(), c.up) << at.h;
    EXPECT_EQ(spin->Down(), c.down) << at.h;
  }
  // On the text area the height above y 106 alone decides the value, 150 pixels being the whole
  // range.
  CPoint high(520, 106 - 75);
  EXPECT_NEAR(spin->ValueFromPoint(high), 1.0f, 1e-6) << "0.5 + 75 / 150";
  spin->moveBy(10, 20);
  // The first point of the table, (558, 105), shifted by the same (10, 20).
  CPoint moved(568, 125);
  spin->ValueFromPoint(moved);
  EXPECT_TRUE(spin->Up()) << "the zones move with the control";
  delete spin;
}

// The common handling with scripted buttons: Ctrl, Alt stepping, drag passes.
TEST_F(SynthControls, CommonMouseRules) {
  NeedleKnob knob(CRect(100, 100, 125, 125), &owner, 11, nullptr, nullptr);
  knob.SetKnobMode(false);
  knob.setDefaultValue(0.25f);
  vstgui::COffscreenContext context(nullptr, 1, 1);
  // Each run starts from an empty report list and a known value. The script must live until mouse
  // returns, as the loop reads from it.
  auto run = [&](vstgui::ScriptedInput& s, CPoint at, float value) {
    owner.reports.clear();
    knob.setValue(value);
    vstgui::SetInputSource(&s);
    knob.mouse(&context, at);
  };
  {  // Ctrl resets to the default without moving anything
    vstgui::ScriptedInput s;
    s.hold(vstgui::kLButton | vstgui::kControl, CPoint(112, 50), 500);
    run(s, CPoint(112, 50), 0.8f);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_FLOAT_EQ(owner.reports[0].value, 0.25f);
  }
  // The knob's centre is at y 112, so a press at 101 steps up and one at 120 steps down.
  for (auto [y, up] : {std::pair{101, true}, {120, false}}) {  // Alt steps about five times a second
    vstgui::ScriptedInput s;
    s.hold(vstgui::kLButton | vstgui::kAlt, CPoint(112, y), 1000);
    run(s, CPoint(112, y), 0.5f);
    // A hold of 1000 ms with a step every 200 ms gives five reports, or six when the press itself
    // counts as one.
    EXPECT_GE(owner.reports.size(), 5u);
    EXPECT_LE(owner.reports.size(), 6u);
    for (const Report& r : owner.reports) EXPECT_TRUE(up ? r.up && !r.down : r.down && !r.up);
    EXPECT_GE(s.ticks(), 1000u);
  }
  {  // passes at the press value report nothing; a move reports
    vstgui::ScriptedInput s;
    // First a hold at the centre, which leaves 0.5 unchanged, then a move 60 pixels up: 60 / 240
    // adds 0.25. A report from the first part would carry 0.5 and fail below.
    s.hold(vstgui::kLButton, CPoint(112, 112), 50).hold(vstgui::kLButton, CPoint(112, 52), 20);
    run(s, CPoint(112, 112), 0.5f);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(owner.reports.empty());
    for (const Report& r : owner.reports) EXPECT_FLOAT_EQ(r.value, 0.75f);
  }
  {  // beyond the end the value is clamped before the comparison: at 1 already, nothing to report
    vstgui::ScriptedInput s;
    // 412 pixels above the centre, well beyond the 240 of the full range.
    s.hold(vstgui::kLButton, CPoint(112, -300), 50);
    run(s, CPoint(112, -300), 1.0f);
    EXPECT_TRUE(owner.reports.empty());
  }
  {  // the middle button alone does nothing
    vstgui::ScriptedInput s;
    s.hold(vstgui::kMButton, CPoint(112, 20), 50);
    run(s, CPoint(112, 20), 0.5f);
    EXPECT_TRUE(owner.reports.empty());
    // No pumps means that the mouse loop was not even entered.
    EXPECT_EQ(s.pumps, 0);
  }
}

TEST_F(SynthControls, MenusTooWideStayEmpty) {
  // The entries are packed without separators, each padded to the same width, here 8 characters.
  static const char* kChoices = "Sine    TriangleSawtooth";
  struct Case {
    int width;
    int entries;
  };
  // The width is handed over in the decimals field. At 8 the text splits into three entries, 0 to
  // the maximum of 2; at 320 and above the menu must stay empty instead of being cut up.
  for (const Case& c : {Case{8, 3}, Case{320, 0}, Case{400, 0}}) {
    vstgui::COptionMenu menu(CRect(0, 0, 45, 13), nullptr, 0);
    ParamInfo info{};
    info.kind = kChoice;
    info.maximum = 2;
    info.choices = kChoices;
    info.decimals = c.width;
    FillOptionMenu(menu, info, 2);
    EXPECT_EQ(menu.getNbEntries(), c.entries) << c.width;
    if (c.entries) {
      EXPECT_EQ(menu.getEntry(2), "Sawtooth");
      EXPECT_EQ(menu.getCurrent(), 2);
    }
  }
}

TEST(SynthCurves, PositionAndFractionAreInverse) {
  for (float c : {0.0f, 0.005f, 2.0f, -3.0f})
    for (float p : {0.0f, 0.2f, 0.5f, 1.0f}) EXPECT_NEAR(CurveFraction(CurvePosition(p, c), c), p, 1e-5) << c;
  // A curve of 0.01 is treated as a straight line, while a clearly positive one lifts the
  // position.
  EXPECT_FLOAT_EQ(CurvePosition(0.3f, 0.01f), 0.3f);
  EXPECT_GT(CurvePosition(0.3f, 3.0f), 0.3f);
}

}  // namespace
