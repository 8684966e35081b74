// The delay editor in process on winui's headless backend: its pictures and layout, the flags sent bit by
// bit, the right-button link of the two lines, the snap points in beat mode, the text boxes, the program
// fade and the web addresses. Writes the images of the editor to delay-editor/ in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/delay/algo.h"
#include "plugins/delay/gui/kestrowan_gui.h"
#include "plugins/delay/tests/editor_fixture.h"
#include "plugins/framework/sys_dialogs.h"

namespace dravelin {
namespace {

using testing::Editor;
namespace fs = std::filesystem;

// The rows of the image against the picture drawn alone at (0, top).
int differing_pixels(const std::vector<std::uint32_t>& image, const pengui::Picture& picture, int top, int rows) {
  // Draws the picture by itself into a buffer of the same width, so that row y here answers to row
  // top + y of the image. The mask leaves the top byte of each pixel out of the comparison.
  pengui::MemoryRenderingBuffer alone(700, rows);
  picture.draw({0, 0, 700, rows}, &alone);
  int differ = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 700; ++x)
      if ((image[static_cast<std::size_t>(top + y) * 700 + x] & 0xffffff) != (alone.at(x, y) & 0xffffff)) ++differ;
  return differ;
}

// Checks that a control's marker has three states: nothing, then the two tl_01 pictures. The
// origin differs by control, for instance (5, 5) for parameter 60 and (-69, 19) for its neighbour
// 63, so a picture shared by many controls is drawn at a different offset for each.
TEST(DelayEditorLayout, ControlMarkersAndTheirOrigins) {
  Editor e;
  struct Case {
    int param;
    pengui::Point origin;
  } cases[] = {{60, {5, 5}}, {6, {-69, 19}}, {10, {-69, 19}}, {63, {-69, 19}}, {85, {-69, 19}}, {118, {-69, 19}},
               {68, {-46, -22}}, {101, {-46, -22}}, {2, {5, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    pengui::ControlInterface& ctrl = *e.control(c.param);
    ASSERT_EQ(ctrl.pictures.size(), 3u);
    EXPECT_EQ(ctrl.picture_index, 0);
    EXPECT_FALSE(ctrl.pictures[0].present);
    // Comparing data pointers shows that the control uses the table's own picture data and not
    // merely equal pixels.
    EXPECT_EQ(ctrl.pictures[1].picture.data, e.gui.get_picture("tl_01_1").data);
    EXPECT_EQ(ctrl.pictures[2].picture.data, e.gui.get_picture("tl_01_0").data);
    EXPECT_EQ(ctrl.pictures[1].picture.get_origin(), c.origin);
    EXPECT_EQ(ctrl.pictures[2].picture.get_origin(), c.origin);
    e.gui.set_ctrl_state(c.param, 2);
    EXPECT_EQ(ctrl.picture_index, 2);
  }
  // A state for an index outside the parameters changes nothing.
  e.gui.set_ctrl_state(kNbrParams, 1);
  e.gui.set_ctrl_state(-1, 1);
}

// Controls find their artwork by name or by index, so a shifted entry in the table would give them
// wrong pictures without an error. The sampled rows pin index, name and origin together.
TEST(DelayEditorArtwork, PictureTableNamesOriginsAndSizes) {
  Editor e;
  struct Case {
    int index;
    const char* name;
    int x, y;
    int width, height;  // 0: not checked
  } cases[] = {
      {0, "arw_bigsize", 24, 24, 0, 0},      {3, "bkg_top", 0, 0, 700, 150},     {4, "bkg_delay1", 0, 0, 700, 232},
      {5, "bkg_main", 0, 0, 700, 86},        {6, "bkg_delay2", 0, 0, 700, 232},  {7, "bkg_nodelay2", 0, 0, 700, 232},
      {12, "kn_01e_p", 43, 42, 0, 0},        {13, "kn_01e_spn", 0, 1, 0, 0},     {15, "kn_02_0", 19, 20, 0, 0},
      {17, "kn_02_2", 20, 19, 0, 0},         {27, "kn_03r_spn", 3, 3, 0, 0},     {30, "kn_03g", 11, 11, 0, 0},
      {35, "kn_04", 16, 17, 0, 0},           {37, "fd_01_s_fdbk", 4, 4, 0, 0},   {48, "fd_05_s", 9, 12, 0, 0},
      {49, "pb_01_0", 8, 8, 17, 17},         {64, "pb_08_1", 8, 8, 17, 17},      {70, "pb_54_1", 0, 0, 73, 32},
      {72, "sp_01_up_1", 8, 22, 0, 0},       {76, "sp_01_dwn_1", 8, -14, 0, 0},  {82, "ff_03_1", 11, 15, 0, 0},
      {88, "sw_02_p", 0, 0, 101, 55},        {90, "tl_01_1", 5, 5, 11, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KestrowanGui::find_picture_index(c.name), c.index);
    const pengui::Picture& p = e.gui.get_picture_at(c.index);
    // ASSERT stops here when the picture did not load, since the size checks below go through this
    // pointer.
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(p.get_origin(), (pengui::Point{c.x, c.y}));
    if (c.width) {
      EXPECT_EQ(p.data->width, c.width);
      EXPECT_EQ(p.data->height, c.height);
    }
  }
  // A name outside the table is an absent picture.
  EXPECT_EQ(KestrowanGui::find_picture_index("no_such_picture"), -1);
  EXPECT_EQ(e.gui.get_picture("no_such_picture").data, nullptr);
  // The font strip, one glyph per character code.
  const pengui::FontInterface* font = e.gui.get_font(0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->size, (pengui::Point{1926, 13}));
  EXPECT_EQ(font->glyphs.size(), 256u);
}

TEST(DelayEditorLayout, ControlsSitWhereTheirPartsPlaceThem) {
  Editor e;
  struct Case {
    int param;
    pengui::Point position;
    pengui::Rect box;
  } cases[] = {
      {1, {110, 33}, {-21, -32, 25, 34}},   {2, {83, 47}, {-26, -26, 27, 27}},    {3, {13, 48}, {-10, -25, 104, 31}},
      {7, {75, 16}, {-7, -15, 66, 21}},     {11, {78, 64}, {-14, -14, 15, 15}},   {27, {123, 64}, {-14, -14, 15, 15}},
      {55, {405, 95}, {-26, -26, 27, 27}},  {60, {243, 34}, {-10, -29, 420, 32}}, {64, {540, 95}, {-15, -9, 20, 123}},
      {68, {243, 66}, {0, 0, 101, 55}},     {69, {290, 184}, {-48, -48, 48, 48}}, {73, {103, 55}, {-48, -48, 48, 48}},
      {77, {67, 184}, {-48, -48, 48, 48}},  {81, {620, 200}, {-15, -78, 20, 14}}, {87, {488, 183}, {-26, -26, 27, 27}},
      {106, {53, 72}, {-48, -48, 48, 48}},  {110, {68, 184}, {-48, -48, 48, 48}}, {97, {540, 95}, {-15, -9, 20, 123}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    pengui::ControlInterface* ctrl = e.control(c.param);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->get_position(), c.position);
    EXPECT_EQ(ctrl->box(), c.box);
    // The listener must carry the same index as the table slot, or moving this control would set
    // another parameter.
    EXPECT_EQ(e.gui.get_meta_controls()[static_cast<std::size_t>(c.param)].get_listener()->get_index(), c.param);
  }
  // Every parameter has its control.
  for (int i = 0; i < kNbrParams; ++i) EXPECT_NE(e.control(i), nullptr) << i;
  // Tap strip 2 in green.
  EXPECT_EQ(e.gui.taps[2].time_fader.handle.data, e.gui.get_picture("fd_04g").data);
  EXPECT_EQ(e.gui.taps[2].level_knob.frames.at(0)->picture.data, e.gui.get_picture("kn_03g").data);
  EXPECT_EQ(e.gui.taps[2].level_knob.pointer.data, e.gui.get_picture("kn_03g_spn").data);
  // Program buttons 0 and 7 with their pictures by index.
  EXPECT_EQ(e.gui.misc.preset_buttons[7].get_position(), (pengui::Point{15 + 19 * 7, 22}));
  EXPECT_EQ(e.gui.misc.preset_buttons[7].states.at(1)->picture.data, e.gui.get_picture("pb_08_1").data);
  EXPECT_EQ(e.gui.setup_button.get_position(), (pengui::Point{178, 34}));
}

// Each panel holds the indexes of the parameters it edits. In these cases period, depth and
// waveform follow the value directly, as in 60, 61, 62, 63, while -1 in all three marks a value
// without an LFO.
TEST(DelayEditorLayout, NumericPanelIndexes) {
  Editor e;
  struct Case {
    const NumericParamMgr* panel;
    int value, period, depth, waveform;
  } cases[] = {
      {&e.gui.misc.dry_panel, 2, -1, -1, -1},
      {&e.gui.misc.separation_panel, 3, 4, 5, 6},
      {&e.gui.taps[1].time_panel, 19, 20, 21, 22},
      {&e.gui.taps[3].pan_panel, 51, 52, 53, 54},
      {&e.gui.lines[0].panels[GuiDelayLine::kLevel], 55, -1, -1, -1},
      {&e.gui.lines[0].panels[GuiDelayLine::kTime], 60, 61, 62, 63},
      {&e.gui.lines[1].panels[GuiDelayLine::kDistLevel], 115, 116, 117, 118},
      {&e.gui.lines[1].panels[GuiDelayLine::kHsLevel], 120, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.panel->value_index, c.value);
    EXPECT_EQ(c.panel->period_index, c.period);
    EXPECT_EQ(c.panel->depth_index, c.depth);
    EXPECT_EQ(c.panel->waveform_index, c.waveform);
    // A panel without LFO has no LFO controls.
    EXPECT_EQ(c.panel->lfo_group.controls.size(), c.period < 0 ? 0u : 5u);
    if (c.period >= 0) {
      // The control registered for the period parameter is the panel's own knob, not a second one,
      // so both routes reach the same object.
      EXPECT_EQ(e.control(c.period), &c.panel->period_knob);
    }
  }
}

TEST(DelayEditorLayout, BuildsOnceAndShowsTheSecondLineOnce) {
  Editor e;
  // The constructor has already made this call once. A second build would double the controls
  // counted below.
  e.gui.set_default_state();
  EXPECT_EQ(e.gui.setup_group.controls.size(), 1u);
  EXPECT_EQ(e.gui.misc.tempo_group.controls.size(), 2u);
  EXPECT_EQ(e.gui.control_root.get_nbr_children(), 4);
  e.gui.set_nbr_lines(1);
  EXPECT_EQ(e.gui.control_root.get_nbr_children(), 4);
  e.gui.set_nbr_lines(2);
  // The repeated call must add nothing: the root goes from four children to five, not to six.
  e.gui.set_nbr_lines(2);
  EXPECT_EQ(e.gui.control_root.get_nbr_children(), 5);
  // The fourth background item is swapped in step with the controls: item 3 with one line, item 4
  // with two.
  EXPECT_EQ(e.gui.background_root.children[3].first, &e.gui.bkg_items[4]);
  e.gui.set_nbr_lines(1);
  EXPECT_EQ(e.gui.control_root.get_nbr_children(), 4);
  EXPECT_EQ(e.gui.background_root.children[3].first, &e.gui.bkg_items[3]);
  // A host refusing the size leaves both trees.
  e.host->resize_result = -1;
  e.gui.set_nbr_lines(2);
  EXPECT_EQ(e.gui.control_root.get_nbr_children(), 4);
  EXPECT_EQ(e.gui.background_root.children[3].first, &e.gui.bkg_items[3]);
}

TEST(DelayEditorImage, OneLineThenTwoLinesFromTheFlipFlop) {
  Editor e;
  // The flags without bit 32, the one for the second line, so that the expected value below holds
  // whatever the other bits are.
  const int others = static_cast<int>(std::lround(e.param(0).value())) & ~32;
  e.open();
  std::vector<std::uint32_t> one = e.image();
  e.save(one, "one_line.png");
  // The panels are stacked as 150 + 232 + 86 rows, so the lower one starts at row 468 and runs for
  // 232 rows to the bottom at 700. With one line it must be pure background.
  EXPECT_EQ(differing_pixels(one, e.gui.get_picture("bkg_nodelay2"), 468, 232), 0);
  // The main strip shows its background where no control is (its left panel's corner).
  pengui::MemoryRenderingBuffer main(700, 86);
  e.gui.get_picture("bkg_main").draw({0, 0, 700, 86}, &main);
  EXPECT_EQ(one[static_cast<std::size_t>(382 + 5) * 700 + 5] & 0xffffff, main.at(5, 5) & 0xffffff);

  // A click on the delay-2 flip-flop (delay-2 group at (0, 382), flip-flop at (84, 52)).
  e.backend->click(84, 382 + 52);
  winui::RunIdle();
  // ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(e.host->sent.empty());
  const auto [index, value, source] = e.host->sent.back();
  EXPECT_EQ(index, 0);
  EXPECT_EQ(source, 200);
  // The flags travel as their sum plus a small fraction, divided by 256. With no other bit set
  // this is 32.000002 / 256, or about 0.125.
  EXPECT_FLOAT_EQ(value, static_cast<float>((others + 32 + 16807 / (4.0 * 2147483647)) / 256));
  EXPECT_EQ(e.gui.control_root.get_nbr_children(), 5);
  std::vector<std::uint32_t> two = e.image();
  e.save(two, "two_lines.png");
  // The panel has 700 * 232 = 162400 pixels, so 10000 changed ones cannot come from a stray
  // control.
  EXPECT_GT(differing_pixels(two, e.gui.get_picture("bkg_nodelay2"), 468, 232), 10000);
  // Line 2's resonance knob sits where its background draws it: (53, 72) in the lower panel.
  EXPECT_NE(two[static_cast<std::size_t>(468 + 72) * 700 + 53], one[static_cast<std::size_t>(468 + 72) * 700 + 53]);
}

// Pressing a knob makes its panel the current one. The rows of the main strip then hold that
// panel's value and LFO groups as their second child, in place of the previous ones.
TEST(DelayEditorImage, LfoPanelAfterAGesture) {
  Editor e;
  e.open();
  std::vector<std::uint32_t> before = e.image();
  // Press and release on line 1's pan knob (488, 150 + 95).
  e.backend->movePointer(488, 245);
  e.backend->press(1);
  winui::RunIdle();
  e.backend->release(1);
  winui::RunIdle();
  NumericParamMgr& panel = e.gui.lines[0].panels[GuiDelayLine::kPan];
  EXPECT_EQ(e.gui.main_row.children[1].first, &panel.lfo_group);
  EXPECT_EQ(e.gui.main_left.children[1].first, &panel.value_group);
  EXPECT_STREQ(panel.name_box.get_text(), "D1 pan");
  std::vector<std::uint32_t> after = e.image();
  e.save(after, "lfo_panel.png");
  // The period knob now shows in the LFO area: (224 + 53, 382 + 60).
  EXPECT_NE(after[static_cast<std::size_t>(382 + 60) * 700 + 224 + 53], before[static_cast<std::size_t>(382 + 60) * 700 + 224 + 53]);
  // A control without LFO empties the LFO area again.
  e.gui.lines[0].panels[GuiDelayLine::kLevel].select();
  EXPECT_EQ(e.gui.main_row.children[1].first, &e.gui.lines[0].panels[GuiDelayLine::kLevel].lfo_group);
  std::vector<std::uint32_t> empty = e.image();
  EXPECT_EQ(empty[static_cast<std::size_t>(382 + 60) * 700 + 224 + 53], before[static_cast<std::size_t>(382 + 60) * 700 + 224 + 53]);
}

// Setting a flag sends the whole flag word as one parameter value. The host's answer then sets the
// switches, which therefore follow a change from the host in the same way.
TEST(DelayEditorFlags, BitsGoOutWithTheRandomFractionAndComeBackToTheSwitches) {
  Editor e;
  FlagListener& flags = e.gui.get_flag_listener();
  // The factory program's other bits stay as they are.
  const int others = static_cast<int>(std::lround(e.param(0).value())) & ~16;
  flags.set_sustain_bit(true);
  flags.set_sustain_bit(true);  // the same bits still send a new value
  ASSERT_EQ(e.host->sent.size(), 2u);
  // The two expected fractions are about 0.000002 and 0.033. Both are far below one half, so
  // rounding the value gives back the flag bits unchanged.
  const double f1 = 16807 / (4.0 * 2147483647), f2 = 16807.0 * 16807 / (4.0 * 2147483647);
  EXPECT_FLOAT_EQ(std::get<1>(e.host->sent[0]), static_cast<float>((others + 16 + f1) / 256));
  EXPECT_FLOAT_EQ(std::get<1>(e.host->sent[1]), static_cast<float>((others + 16 + f2) / 256));
  EXPECT_EQ(e.gui.misc.sust_loop_flip.get_value(), 1.0);

  // 32.1 shows delay 2 on, seconds and no sustain loop.
  e.host->set_and_notify(0, static_cast<float>(32.1 / 256), 100);
  EXPECT_EQ(e.gui.misc.delay2_flip.get_value(), 1.0);
  EXPECT_EQ(e.gui.misc.unit_flip.get_value(), 0.0);
  EXPECT_EQ(e.gui.misc.sust_loop_flip.get_value(), 0.0);
  EXPECT_EQ(flags.get_nbr_lines(), 2);
  EXPECT_EQ(e.gui.control_root.get_nbr_children(), 5);
}

// Parameters 64 and 97 are the same control in the two lines. A right-button press arms the link
// and its modifiers choose how the other line follows. From 0.2 and 0.5, moving to 0.4 with Shift
// keeps the gap of 0.3 and gives 0.7; moving on to 0.8 would give 1.1 and stops at 1. With both
// keys a step of +0.1 gives 0.5 - 0.1 = 0.4.
TEST(DelayEditorLink, RightDragMovesTheOtherLine) {
  struct Case {
    const char* name;
    int modifiers;  // 1 Ctrl, 2 Shift
    double own, twin;
    std::vector<double> moves;
    double expected;
  } cases[] = {
      {"copy", 0, 0.2, 0.5, {0.7}, 0.7},
      {"mirror", 1, 0.2, 0.5, {0.7}, 0.3},
      {"keeps the distance", 2, 0.2, 0.5, {0.4}, 0.7},
      {"keeps the distance up to 1", 2, 0.2, 0.5, {0.4, 0.8}, 1.0},
      {"opposite increments", 3, 0.2, 0.5, {0.3}, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    pengui::ControlInterface& own = *e.control(64);
    pengui::ControlInterface& twin = *e.control(97);
    // The starting values must be in place before the press, as the distance between the lines is
    // counted from them.
    own.update_value(c.own, 1);
    twin.update_value(c.twin, 1);
    NumValListenerRc& link = e.gui.lines[0].feedback_listener;
    pengui::MouseClick press(pengui::kEverywhere, {540, 245}, 2, c.modifiers, 0);
    // The press goes straight to the listener, so no window is needed. A MouseClick has 2 for the
    // right button, while the backend's press() takes 3.
    link.before_message(&press);
    for (double v : c.moves) own.set_value(v, 1);
    EXPECT_NEAR(twin.get_value(), c.expected, 1e-9);
    // The parameter's normalized value is a float, hence the wider tolerance than for the
    // control's double.
    EXPECT_NEAR(e.param(97).norm(), c.expected, 1e-6);
    EXPECT_NEAR(e.param(64).norm(), c.moves.back(), 1e-6);
  }
  // A left drag leaves the other line alone.
  Editor e;
  e.control(97)->update_value(0.5, 1);
  pengui::MouseClick left(pengui::kEverywhere, {540, 245}, 1, 0, 0);
  e.gui.lines[0].feedback_listener.before_message(&left);
  e.control(64)->set_value(0.9, 1);
  EXPECT_EQ(e.control(97)->get_value(), 0.5);
  // The two lines are 33 parameters apart. The twin works in both directions: 55 + 33 = 88 and 120
  // - 33 = 87.
  EXPECT_EQ(RcListener::twin_index(55), 88);
  EXPECT_EQ(RcListener::twin_index(120), 87);
}

// Snap points are control positions from 0 to 1, not beats. One beat lies at 7/9 = 0.778 for the
// delay time, at about 0.678 for the tap time, and at log 64 / log 16384 = 6/14 = 0.429 for the
// LFO period.
TEST(DelayEditorSnaps, ListsOfBeats) {
  struct Case {
    const std::vector<double>* list;
    std::size_t size;
    double first, last;
    std::size_t probe;
    double at_probe;
  } cases[] = {
      {&DelayTimeListener::snaps(), 20, 0.0, 1.0, 14, 7.0 / 9},                          // 1 beat
      {&TapTimeListener::snaps(), 19, 0.0, 1.0, 13, std::log2(1 + 63.0 / 4) / 6},       // 1 beat
      {&LfoPerKnListener::snaps(), 31, 0.0, 1.0, 13, std::log(64.0) / std::log(64.0 * 256)},  // 1 beat
  };
  for (const Case& c : cases) {
    // The size must hold before the probe index is used on the list.
    ASSERT_EQ(c.list->size(), c.size);
    EXPECT_NEAR(c.list->front(), c.first, 1e-12);
    EXPECT_NEAR(c.list->back(), c.last, 1e-12);
    EXPECT_NEAR((*c.list)[c.probe], c.at_probe, 1e-12);
    // Strictly rising, so a list has no duplicate points.
    for (std::size_t i = 1; i < c.list->size(); ++i) EXPECT_LT((*c.list)[i - 1], (*c.list)[i]);
  }
}

TEST(DelayEditorSnaps, BeatModeGivesTheTimeControlsTheirSnapPoints) {
  Editor e;
  // The cast result is used without a test, so p must be the index of a control derived from
  // PotBase. Null detents mean that the control moves freely.
  auto detents = [&](int p) { return dynamic_cast<pengui::PotBase*>(e.control(p))->behaviour.detents; };
  e.gui.get_flag_listener().set_unit_bit(false);
  EXPECT_EQ(detents(60), nullptr);
  e.gui.misc.unit_flip.set_value(1, 1);
  // The shift binds tighter than the mask, so this reads bit 6, the one worth 64.
  EXPECT_EQ(e.gui.get_flag_listener().shown_bits() >> 6 & 1, 1);
  // These compare addresses: controls of one kind share a single list, as both lines' times, 60
  // and 93, do here.
  EXPECT_EQ(detents(60), &DelayTimeListener::snaps());
  EXPECT_EQ(detents(93), &DelayTimeListener::snaps());
  EXPECT_EQ(detents(7), &TapTimeListener::snaps());
  EXPECT_EQ(detents(43), &TapTimeListener::snaps());
  EXPECT_EQ(detents(61), &LfoPerKnListener::snaps());
  EXPECT_EQ(detents(4), &LfoPerKnListener::snaps());
  e.gui.misc.unit_flip.set_value(0, 1);
  EXPECT_EQ(detents(60), nullptr);
  EXPECT_EQ(detents(61), nullptr);
}

// An edit can end in three ways: cancelled, confirmed with a text that does not parse, and
// confirmed with a valid one. Only the last may change the parameter.
TEST(DelayEditorText, ReturnSetsTheParameterEscapeKeepsIt) {
  Editor e;
  NumericParamMgr& panel = e.gui.lines[0].panels[GuiDelayLine::kFeedback];
  const float before = e.param(64).norm();
  auto finish = [&](const char* text, bool accepted) {
    // The box is put in its editing state by hand, as no window or native text field exists here.
    panel.value_box.edit_open = true;
    pengui::TextInputFinished m(text, accepted);
    panel.value_box.process_message(&m);
  };
  finish("25", false);
  EXPECT_EQ(e.param(64).norm(), before);
  finish("not a number", true);
  EXPECT_EQ(e.param(64).norm(), before);
  bool ok = false;
  // The parameter's own parser gives the expected value, so the test does not depend on its range
  // or unit.
  const double plain = e.param(64).from_text("25", &ok);
  ASSERT_TRUE(ok);
  finish("25", true);
  EXPECT_NEAR(e.param(64).norm(), e.param(64).to_norm(plain), 1e-6);
  EXPECT_NEAR(e.control(64)->get_value(), e.param(64).to_norm(plain), 1e-6);
  // The tempo box puts the spin back on a text that does not parse.
  Editor free_tempo(false);
  pengui::TextBox& box = free_tempo.gui.misc.tempo_box;
  box.set_text("90");
  box.notify_action(2, nullptr);
  EXPECT_NEAR(free_tempo.param(1).value(), 90.0, 1e-3);
  // The failed text must leave the 90 set just before.
  box.set_text("fast");
  box.notify_action(2, nullptr);
  EXPECT_NEAR(free_tempo.param(1).value(), 90.0, 1e-3);
}

// The tempo belongs to the host when it supplies one, so the spin is left out of the group and the
// box cannot be edited. Otherwise both are available.
TEST(DelayEditorTempo, TheSpinShowsOnlyWithoutAHostTempo) {
  for (bool host_tempo : {true, false}) {
    Editor e(host_tempo);
    e.open();
    auto& group = e.gui.misc.tempo_group.controls;
    const bool has_spin = std::find(group.begin(), group.end(), &e.gui.misc.tempo_spin) != group.end();
    EXPECT_EQ(has_spin, !host_tempo);
    EXPECT_EQ(e.gui.misc.tempo_box.editable, !host_tempo);
    if (has_spin) {
      EXPECT_EQ(e.gui.misc.tempo_spin.abs_position, (pengui::Point{344 + 110, 33}));
    }
  }
}

// A fade mixes two programs by position: halfway between 0.2 and 0.6 gives 0.4. The flags come
// from the target from the very start, as a half-mixed flag word would switch unrelated bits. The
// tempo stays at what the DSP has now and ignores both programs.
TEST(DelayEditorFade, InterpolatesAllButFlagsAndTempo) {
  Editor e;
  // 0.25 differs from both programs' 0.2 and 0.6, so a tempo taken from either would show.
  e.param(1).assign_norm(0.25f);
  const float tempo = e.param(1).norm();
  mppi::ProgramSlot start, target, out;
  start.values.assign(kNbrParams, 0.2f);
  target.values.assign(kNbrParams, 0.6f);
  target.values[0] = 0.125f;
  target.extra = {1, 2, 3};
  target.set_name("target");
  struct Case {
    double position;
    float value;
  } cases[] = {{0.0, 0.2f}, {0.5, 0.4f}, {1.0, 0.6f}};
  for (const Case& c : cases) {
    e.gui.misc.interpolator.load_program(out, start, target, c.position);
    // Also guards the indexing below.
    ASSERT_EQ(out.get_nbr_values(), kNbrParams);
    EXPECT_EQ(out.values[0], 0.125f);
    EXPECT_EQ(out.values[1], tempo);
    for (int i = 2; i < kNbrParams; ++i) EXPECT_NEAR(out.values[static_cast<std::size_t>(i)], c.value, 1e-6) << i;
    EXPECT_EQ(out.extra, target.extra);
  }
}

TEST(DelayEditorWeb, AddressesOfTheSetupMenu) {
  WebSiteJump jump;
  const std::string base = sys::get_maker_web_address();
  // Trailing slashes are cut so that the path appended next begins with exactly one.
  std::string stem = base;
  while (!stem.empty() && stem.back() == '/') stem.pop_back();
  stem += "/jump.php?type=product&productid=3&version=322&skin=0";
  // Entry 2 opens the plain product page; entries 3 and 5 add an action to the same address.
  EXPECT_EQ(jump.build_url(2), stem);
  EXPECT_EQ(jump.build_url(3), stem + "&action=update");
  EXPECT_EQ(jump.build_url(5), stem + "&action=documentation");
}

// The first loop builds 50 editors and opens every tenth, so it covers both an editor that never
// had a window and one closed by hand before its destructor runs. The second loop opens the same
// editor again and again, so close() must leave it fit for another open().
TEST(DelayEditorLifetime, MadeOpenedAndClosedManyTimes) {
  for (int i = 0; i < 50; ++i) {
    Editor e;
    if (i % 10 == 0) {
      e.open();
      e.close();
    }
  }
  Editor e;
  for (int i = 0; i < 50; ++i) {
    e.open();
    e.close();
  }
}

TEST(DelayEditorLink, RightDragOnTheWindowMovesTheOtherLineToTheEnd) {
  Editor e;
  e.open();
  // The handle travels 109 pixels, from row 245 at value 1 to row 354 at value 0. The press has to
  // land on the handle, so its row is worked out from the current value.
  const int y = 150 + 95 + static_cast<int>(std::lround(109 * (1 - e.control(64)->get_value())));
  e.backend->movePointer(540, y);
  e.backend->press(3);
  winui::RunIdle();
  for (int i = 0; i < 6; ++i) {
    // Six steps of 5 pixels upwards raise the value by roughly 30 / 109, or 0.28.
    e.backend->movePointer(540, y - 5 * (i + 1));
    // The backend's clock and the real one are moved on together, since the editor's motion
    // depends on time.
    e.backend->advance(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    winui::RunIdle();
  }
  e.backend->release(3);
  winui::RunIdle();
  // The glide after the release runs on the real clock.
  for (int i = 0; i < 25; ++i) {
    e.backend->advance(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    winui::RunIdle();
  }
  EXPECT_GT(e.param(64).norm(), 0.5f);
  // The link must last through the glide: a twin that stopped at the release would be left behind
  // here.
  EXPECT_NEAR(e.param(97).norm(), e.param(64).norm(), 1e-6);
}

TEST(DelayEditorImage, SetupMenuOpen) {
  Editor e;
  e.open();
  EXPECT_TRUE(e.gui.setup_menu.updates.grayed);
  EXPECT_FALSE(e.gui.setup_menu.product.grayed);
  EXPECT_FALSE(e.gui.setup_menu.documentation.grayed);
  std::vector<std::uint32_t> image = e.image();
  // The setup button (178, 34) in the setup group at (0, 0).
  e.backend->click(200, 50);
  winui::RunIdle();
  // An open menu holds the mouse capture, which is how the test finds its window. The capture must
  // not be the editor's own window.
  winui::HWND menu = winui::GetCapture();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu, e.window->hwnd);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> popup = e.backend->presented(menu, &w, &h);
  ASSERT_FALSE(popup.empty());
  winui::RECT r{};
  winui::GetWindowRect(menu, &r);
  EXPECT_EQ(r.left, 202);
  EXPECT_EQ(r.top, 52);
  // Sixteen rows of 20 pixels.
  EXPECT_EQ(h, 2 + 16 * 20 + 2);
  // The menu is a window of its own and is missing from the editor's image, so its pixels are
  // copied over it for the saved picture. The bounds keep a menu reaching past the edge inside the
  // 700 by 700 image.
  for (int y = 0; y < h && r.top + y < 700; ++y)
    for (int x = 0; x < w && r.left + x < 700; ++x)
      image[static_cast<std::size_t>(r.top + y) * 700 + static_cast<std::size_t>(r.left + x)] = popup[static_cast<std::size_t>(y) * w + x];
  e.save(image, "setup_menu.png");
  // The menu is ended and its messages are handled before the editor is destroyed.
  winui::EndMenu();
  winui::RunIdle();
}

TEST(DelayEditorPresets, ProgramButtonFadesWithTheTargetsFlagsAndKeepsTheTempo) {
  Editor e;
  e.open();
  e.gui.misc.fade_fader.set_value(0, 1);  // no fade time: the target at the first tick
  mppi::BankManager& bank = e.gui.misc.presets.get_bank();
  // A reference into the editor's own bank, so the edits below are what the program button will
  // load.
  mppi::ProgramSlot& target = bank.use_program(2);
  // Delay 2 and the sustain loop on: 48 / 256 = 0.1875.
  target.values[0] = static_cast<float>((32 + 16) / 256.0);
  // A tempo that must not arrive at the DSP; the last check compares with the one from before the
  // click.
  target.values[1] = 0.9f;
  target.values[64] = 0.125f;
  const float tempo = e.param(1).norm();
  // Program button 2 at (15 + 38, 22) in the preset group at (488, 0).
  e.backend->click(488 + 15 + 38, 22);
  // The fade runs on a timer, so this polls for up to 40 rounds of 25 ms, one second, and stops as
  // soon as the parameter has arrived.
  for (int i = 0; i < 40 && std::fabs(e.param(64).norm() - 0.125f) > 1e-6f; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    e.backend->advance(25);
    winui::RunIdle();
  }
  EXPECT_FLOAT_EQ(e.param(64).norm(), 0.125f);
  EXPECT_FLOAT_EQ(e.param(0).norm(), target.values[0]);
  EXPECT_FLOAT_EQ(e.param(1).norm(), tempo);
}

TEST(DelayEditorPresets, BankSavedFromThePanelLoadsIntoAnotherInstance) {
  const fs::path file = fs::current_path() / "delay-editor" / "saved.qbpb";
  fs::create_directories(file.parent_path());
  // Without this a file from an earlier run would satisfy the check after saving.
  fs::remove(file);
  Editor first;
  first.open();
  mppi::BankManager& bank = first.gui.misc.presets.get_bank();
  bank.use_program(3).values[64] = 0.375f;
  bank.use_program(5).set_name("Saved here");
  // Save bank at (160, 54), load bank at (160, 38) in the preset group at (488, 0).
  winui::QueueScriptedAnswer(file.string());
  first.backend->click(488 + 170, 54 + 8);
  for (int i = 0; i < 5; ++i) winui::RunIdle();
  ASSERT_TRUE(fs::exists(file));
  // The backend is set for the whole process and close() clears it, so the first editor closes
  // before the second opens. It stays alive, though, because bank still refers to its programs.
  first.close();

  Editor second;
  second.open();
  winui::QueueScriptedAnswer(file.string());
  second.backend->click(488 + 170, 38 + 8);
  for (int i = 0; i < 5; ++i) winui::RunIdle();
  mppi::BankManager& loaded = second.gui.misc.presets.get_bank();
  ASSERT_EQ(loaded.get_nbr_programs(), bank.get_nbr_programs());
  for (int i = 0; i < bank.get_nbr_programs(); ++i) {
    // The values are compared exactly: the bank file must bring back each float without rounding.
    EXPECT_EQ(loaded.use_program(i).values, bank.use_program(i).values) << i;
    EXPECT_STREQ(loaded.use_program(i).get_name(), bank.use_program(i).get_name()) << i;
  }
  // The edited value itself, so that two untouched factory banks cannot pass as a round trip.
  EXPECT_EQ(loaded.use_program(3).values[64], 0.375f);
}

}  // namespace
}  // namespace dravelin
