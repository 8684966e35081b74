// Push button, switch, flip-flop, spin, text box, the pot drag engine, knob and fader.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/registry/tests/store_folder.h"
#include "platform/system/clock.h"
#include "plugins/framework/sys.h"
#include "plugins/toolkit/buttons.h"
#include "plugins/toolkit/pot.h"
#include "plugins/toolkit/tests/apic_builder.h"
#include "plugins/toolkit/tests/fake_window.h"

namespace pengui {
namespace {

using testing::FakeWindow;

// Records actions and the sources of value changes.
class Log : public DefaultEventListener {
 public:
  void on_action(std::int32_t code, MessageInterface*) override { actions.push_back(code); }
  // Hands v back unaltered, so the log observes changes without substituting a value of its own.
  double value_changed(double v, std::int32_t source) override {
    sources.push_back(source);
    return v;
  }
  bool can_change(std::int32_t) override { return allow; }
  std::vector<int> actions, sources;
  bool allow = true;
};

// A release is the same MouseClick message with a button mask of 0, so these two helpers differ
// only in that mask and in dbl, which marks a double click when 1.
MouseClick press(Point p, int buttons = 1, int dbl = 0) { return MouseClick(point_area(p), p, buttons, 0, dbl); }
MouseClick release(Point p) { return MouseClick(point_area(p), p, 0, 0, 0); }

// A picture with opacity whose box is the given rectangle (its data is a shared 1 x 1 pixel).
Picture boxed(Rect box) {
  // Static because set_data takes a pointer: the pixel has to outlive this call and the pictures
  // returned from it.
  static BrenwickPicData24 pixel(1, 1, reinterpret_cast<const std::uint8_t*>("\xff\xff\xff\xff"));
  Picture p;
  p.set_data(&pixel);
  p.set_box(box);
  p.source = {0, 0, box.right - box.left, box.bottom - box.top};
  return p;
}

// Fixture that puts each test on a virtual clock with a temporary store. scoped_ is built from
// clock_, so clock_ must stay declared before it; destruction in reverse order then ends scoped_
// while clock_ still exists.
class Clocked : public ::testing::Test {
 protected:
  double now() const { return sys::get_time_s(); }
  sorv::VirtualClock clock_;
  sorv::ScopedEngineClock scoped_{clock_};
  sorv::reg::testing::TempStoreFolder store_;
};

using Buttons = Clocked;

TEST_F(Buttons, PushButtonPhasesRiseAndFallOnce) {
  FakeWindow w;
  PushButton b;
  Log log;
  b.push_back_listener(&log);
  b.set_box({0, 0, 10, 10});
  w.group.add_control(&b);
  b.process_message(std::make_unique<MouseClick>(press({1, 1})).get());
  EXPECT_EQ(log.actions, (std::vector<int>{0}));
  ASSERT_EQ(w.timers.size(), 1u);
  EXPECT_FLOAT_EQ(w.periods.back(), 0.03f);
  // Ticks are given as absolute times, so they are counted from the moment the button itself
  // recorded.
  double t0 = b.press_time;
  // The phases fit a triangle with a slope of 20 per second: 0.03 s gives 0.6, the peak of 1 falls
  // at 0.05 s, 0.06 s is already back at 0.8, 0.09 s gives 0.2, and by 0.12 s it rests at 0.
  struct {
    double at, phase;
  } ticks[] = {{0.03, 0.6}, {0.06, 0.8}, {0.09, 0.2}, {0.12, 0.0}};
  for (auto k : ticks) {
    w.tick(t0 + k.at);
    EXPECT_NEAR(b.phase, k.phase, 1e-9) << k.at;
  }
  // The tick that brings the phase back to 0 also ends the timer; a timer_id of -1 means that none
  // is running.
  EXPECT_TRUE(w.timers.empty());
  EXPECT_EQ(b.timer_id, -1);
  // A refused timer leaves no animation.
  w.refuse_timers = true;
  b.process_message(std::make_unique<MouseClick>(press({1, 1})).get());
  EXPECT_EQ(b.timer_id, -1);
}

TEST_F(Buttons, SwitchPicksTheHitStateAndFlipFlopToggles) {
  FakeWindow w;
  Switch s;
  s.set_box({0, 0, 30, 10});
  s.set_nbr_states(3);
  // The boxes split the width into thirds, and state i of 3 stands for the value i / 2: x = 25
  // hits state 2 and gives 1.0, x = 15 hits state 1 and gives 0.5.
  for (int i = 0; i < 3; ++i) s.set_picture(i, boxed({10 * i, 0, 10 * i + 10, 10}));
  w.group.add_control(&s);
  struct {
    int x;
    double value;
  } cases[] = {{25, 1.0}, {15, 0.5}, {2, 0.0}};
  for (auto k : cases) {
    auto down = press({k.x, 5});
    s.process_message(&down);
    EXPECT_DOUBLE_EQ(s.value, k.value) << k.x;
    EXPECT_TRUE(s.capturing);
    auto up = release({k.x, 5});
    s.process_message(&up);
    EXPECT_FALSE(s.capturing);
  }

  FlipFlop f;
  f.set_box({0, 0, 10, 10});
  w.group.add_control(&f);
  // Each press toggles by itself; no release is sent in between.
  for (double expected : {1.0, 0.0, 1.0}) {
    auto down = press({1, 1});
    f.process_message(&down);
    EXPECT_DOUBLE_EQ(f.value, expected);
    EXPECT_DOUBLE_EQ(f.phase, expected);
  }
  // No timer period was recorded, so the phase jumps with the value instead of moving over ticks.
  EXPECT_TRUE(w.periods.empty());
}

TEST_F(Buttons, SpinRepeatsSlowThenFastAndStopsAtTheEnd) {
  FakeWindow w;
  Spin s;
  s.set_box({0, 0, 10, 20});
  s.set_up_picture(boxed({0, 0, 10, 10}));
  s.set_up_pressed_picture(boxed({0, 0, 10, 10}));
  s.set_down_picture(boxed({0, 10, 10, 20}));
  w.group.add_control(&s);
  s.value = 0.5;
  auto down = press({5, 5});
  s.process_message(&down);
  // The press itself makes the first step of 0.001, before any tick.
  EXPECT_NEAR(s.value, 0.501, 1e-12);
  EXPECT_EQ(s.state, 1);
  double t0 = s.press_time;
  // Drive the timer at its current period for 3 s and record each step.
  std::vector<std::pair<int, double>> steps;  // (ms since the press, step)
  // Whole milliseconds keep the recorded times exact, so the comparisons with 700, 2000 and 2100
  // below hold without rounding.
  int ms = 0;
  while (ms < 3000) {
    // Advances by the period the spin last asked for: 100 ms while it repeats slowly, 30 ms once
    // it is fast.
    ms += w.periods.back() < 0.05f ? 30 : 100;
    double before = s.value;
    w.tick(t0 + ms / 1000.0);
    if (s.value != before) steps.emplace_back(ms, s.value - before);
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().first, 700);  // the tick after 0.5 s only starts the repeat
  // The step at 2100 ms fits neither range because it mixes both speeds; it is checked separately
  // below. The value stays far below 1 throughout, so no step is cut short by the end of the
  // range.
  for (auto [at, step] : steps) {
    if (at <= 2000) {
      EXPECT_NEAR(step, 0.001, 1e-9) << at;
    }
    if (at > 2100) {
      EXPECT_NEAR(step, 0.005, 1e-9) << at;
    }
  }
  // Steps come every 100 ms from 700 ms on, so index 14 is 700 + 14 * 100 = 2100 ms, and its size
  // is 0.001 + 0.005.
  EXPECT_NEAR(steps[14].second, 0.006, 1e-9);  // 2.1 s: the slow step and the first fast one
  EXPECT_FLOAT_EQ(w.periods.back(), 0.03f);
  auto up = release({5, 5});
  s.process_message(&up);
  EXPECT_TRUE(w.timers.empty());

  // A full step would reach 1.0005; the value must stop at exactly 1.0.
  s.value = 0.9995;
  s.process_message(&down);
  EXPECT_DOUBLE_EQ(s.value, 1.0);
}

TEST_F(Buttons, TextBoxReportsClicksOrFinishedEntries) {
  FakeWindow w;
  TextBox t;
  Log log;
  t.push_back_listener(&log);
  t.set_box({0, 0, 40, 10});
  t.set_size({40, 10});
  t.set_text("old");
  w.group.add_control(&t);
  auto down = press({3, 3});
  t.process_message(&down);
  EXPECT_EQ(log.actions, (std::vector<int>{1}));
  EXPECT_TRUE(w.requests.empty());

  t.set_editable(true);
  t.set_text_offset({2, 1});
  t.position = {10, 10};
  w.group.set_position({0, 0});
  auto inside = press({12, 12});
  t.process_message(&inside);
  ASSERT_EQ(w.requests.size(), 1u);
  EXPECT_EQ(w.requests[0].text, "old");
  // The entry field starts at the position less the text offset, (10 - 2, 10 - 1) = (8, 9), and
  // takes the 40 x 10 size, which puts its far corner at (48, 19).
  EXPECT_EQ(w.requests[0].rect, (Rect{8, 9, 48, 19}));
  // An entry finished with false is dropped: the old text stays and no action is sent. With true,
  // the text is stored and action 2 follows.
  TextInputFinished escape("typed", false);
  t.process_message(&escape);
  EXPECT_STREQ(t.get_text(), "old");
  EXPECT_EQ(log.actions, (std::vector<int>{1}));
  t.process_message(&inside);
  TextInputFinished enter("typed", true);
  t.process_message(&enter);
  EXPECT_STREQ(t.get_text(), "typed");
  EXPECT_EQ(log.actions, (std::vector<int>{1, 2}));
}

using Pots = Clocked;

TEST_F(Pots, MouseSettingIsCreatedAsZero) {
  // A fresh instance starts with mode -1, so get_mode has to go through reload, which also writes
  // the missing value.
  PotBehaviour::MouseSetting setting;
  EXPECT_EQ(setting.get_mode(), 0);
  std::string text;
  sys::PersistentKeyList keys("Quor Belle", false);
  ASSERT_EQ(keys.read_string("MouseCompatibility", text), 0);
  EXPECT_EQ(text, "0");
  // Anything other than 0 or 1 reads as 0 and is written back as "0". The loop calls reload
  // because get_mode keeps returning the mode it already holds.
  struct {
    const char* stored;
    int mode;
    const char* after;
  } cases[] = {{"1", 1, "1"}, {"7", 0, "0"}, {"x", 0, "0"}, {"0", 0, "0"}};
  for (auto k : cases) {
    keys.write_string("MouseCompatibility", k.stored);
    EXPECT_EQ(setting.reload(), k.mode) << k.stored;
    keys.read_string("MouseCompatibility", text);
    EXPECT_EQ(text, k.after);
  }
}

TEST_F(Pots, DragTargetsSnapAndFineMode) {
  // The setting is shared by the whole process, so it is set explicitly rather than relying on
  // what another test left.
  PotBehaviour::use_mouse_setting().set_mode(0);
  FakeWindow w;
  Knob k;
  k.set_box({0, 0, 40, 40});
  w.group.add_control(&k);
  PotBehaviour& b = k.behaviour;
  ASSERT_EQ(b.begin_drag(0.0), 0);
  EXPECT_EQ(w.capture_modes.back(), 2);
  // 200 moves of one pixel over a length of 200 add up to the full range.
  for (int i = 0; i < 200; ++i) b.on_move(1, 0, 200, 0.25);
  EXPECT_NEAR(b.target, 1.0, 1e-9);
  for (int i = 0; i < 20; ++i) b.on_move(1, 0, 200, 0.25);
  EXPECT_GT(b.raw_target, 1.0);
  // Turning back drops the overshoot first: the raw target goes to 1 - 1/200 = 0.995, not to 1/200
  // below the overshot value, so the user need not retrace the extra travel.
  b.on_move(-1, 0, 200, 0.25);
  EXPECT_NEAR(b.raw_target, 1.0 - 1.0 / 200, 1e-9);

  // Mostly cross motion switches to fine mode: the cross axis drives, scaled by the fine factor.
  double before = b.raw_target;
  for (int i = 0; i < 4; ++i) b.on_move(0, 2, 200, 0.25);
  EXPECT_EQ(b.fine, 1);
  // Four moves of 2 pixels at a factor of 0.25 give at most 4 * 2 * 0.25 / 200 = 0.01; unscaled
  // they could give 0.04.
  EXPECT_LT(std::fabs(b.raw_target - before), 4 * 2 * 0.25 / 200 + 1e-9);

  std::vector<double> detents{0, 0.5, 1};
  // Only the pointer is kept, so the vector must live as long as the behaviour uses it.
  b.detents = &detents;
  // The current detent holds on to its value: 0.8 is nearer to 1 but stays at 0.5, while 0.95 gets
  // away. With a current target of 2.0, which is no detent, the nearest one wins: 0.3 goes to 0.5.
  struct {
    double raw, target, snapped;
  } snaps[] = {{0.8, 0.5, 0.5}, {0.95, 0.5, 1.0}, {0.1, 0.5, 0.0}, {0.3, 2.0, 0.5}};
  for (auto s : snaps) EXPECT_DOUBLE_EQ(b.snap(s.raw, s.target), s.snapped) << s.raw;
  b.stop();
  EXPECT_EQ(w.releases, 1);
  // Sensitivity multiplies the motion: 100 pixels cover the range at 2.
  b.detents = nullptr;
  k.set_sensitivity(2.0f);
  ASSERT_EQ(b.begin_drag(0.0), 0);
  for (int i = 0; i < 100; ++i) b.on_move(1, 0, 200, 0.25);
  EXPECT_NEAR(b.target, 1.0, 1e-9);
  b.stop();
  EXPECT_TRUE(w.timers.empty());
}

TEST_F(Pots, GlideAndFollowMoveTheValue) {
  Knob k;
  PotBehaviour& b = k.behaviour;
  b.target = 1.0;
  b.last_time = 10.0;
  double v = 0;
  EXPECT_TRUE(b.glide(&v, 10.03));
  // One 0.03 s tick covers about 43% of the remaining distance, an exponential approach to the
  // target.
  EXPECT_NEAR(v, 1 - std::exp(-0.18 * M_PI), 1e-9);
  EXPECT_NEAR(v, 0.432, 5e-4);
  // A started jump runs at the given speed; a released unstarted one slows down.
  b.mode = 2;
  b.jump_started = true;
  b.last_time = 0;
  v = 0.5;
  // The speed is signed and per second: 0.5 - 1.0 * 0.1 = 0.4.
  b.follow(&v, 0.1, -1.0);
  EXPECT_NEAR(v, 0.4, 1e-9);
  b.jump_started = false;
  b.speed = 1.0;
  b.last_time = 0;
  b.follow(&v, 0.1, 0.0);
  EXPECT_LT(b.speed, 1.0);
}

TEST_F(Pots, KnobDoubleClickResetsAndCornersJump) {
  PotBehaviour::use_mouse_setting().set_mode(0);
  FakeWindow w;
  Knob k;
  Log log;
  k.push_back_listener(&log);
  k.set_box({0, 0, 60, 60});
  w.group.add_control(&k);
  k.value = 0.2;
  auto dbl = press({30, 30}, 1, 1);
  k.process_message(&dbl);
  EXPECT_DOUBLE_EQ(k.value, 0.5);
  // A single entry with source 1 shows that the reset counts as a user change and that the press
  // changed nothing further.
  EXPECT_EQ(log.sources, (std::vector<int>{1}));
  auto up = release({30, 30});
  k.process_message(&up);
  k.on_hide();

  // The bottom corners start a jump (mode 2), downwards on the left and upwards on the right;
  // elsewhere the press starts a drag, mode 1.
  struct {
    Point at;
    int mode;
    double direction;
  } zones[] = {{{2, 58}, 2, -1}, {{58, 58}, 2, 1}, {{30, 10}, 1, 0}};
  for (auto z : zones) {
    k.value = 0.5;
    k.behaviour.speed = 0;  // a jump starts from the speed the last one left
    auto down = press(z.at);
    k.process_message(&down);
    EXPECT_EQ(k.behaviour.get_mode(), z.mode) << z.at.x;
    if (z.mode == 2) {
      double t = now();
      for (int i = 1; i <= 10; ++i) w.tick(t + 0.03 * i);
      EXPECT_EQ((k.value - 0.5) * z.direction > 0, true) << z.at.x;
    }
    auto rel = release(z.at);
    k.process_message(&rel);
    k.on_hide();
  }
}

TEST_F(Pots, KnobPicksItsRotationFrameFromTheAngle) {
  // Four 1 x 1 frames of distinct colours at the knob's origin; the drawn colour tells the index.
  static const std::uint8_t colours[4][4] = {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 255}};
  // The pictures get raw pointers, so this vector owns the pixel data; it is declared before the
  // knob and therefore outlives it.
  std::vector<std::unique_ptr<BrenwickPicData24>> frames;
  Knob k;
  k.set_nbr_frames(4);
  for (int i = 0; i < 4; ++i) {
    frames.push_back(std::make_unique<BrenwickPicData24>(1, 1, colours[i]));
    Picture p;
    p.set_data(frames.back().get());
    k.set_frame_picture(i, p);
  }
  k.shown = true;
  // The angle in turns is 0.625 - 0.75 * value; divided by the period, its fraction times 4 gives
  // the frame, halves rounding up. Value 0 at period 1 gives 2.5, so frame 3. At period 1/32,
  // 0.625 is 20 whole periods, so frame 0, and 0.5 - 1/96 gives 8.25 periods, so frame 1.
  struct {
    float period;
    double value;
    std::uint32_t index;
  } cases[] = {{1.0f, 0.0, 3}, {1.0f, 0.5, 1}, {1.0f, 1.0, 0}, {1.0f / 32, 0.0, 0}, {1.0f / 32, 0.5 - 1.0 / 96, 1}};
  for (auto c : cases) {
    k.set_frame_step(c.period);
    k.value = c.value;
    MemoryRenderingBuffer buf(1, 1, 0);
    Redraw r(&buf, {0, 0, 1, 1});
    k.on_redraw(&r);
    // The mask removes the alpha byte. Colours start at 1, so a buffer left at 0 cannot pass for
    // frame 0.
    EXPECT_EQ(buf.at(0, 0) & 0xffffff, c.index + 1) << c.period << " " << c.value;
  }
}

TEST_F(Pots, FaderHandleOffsets) {
  Fader f;
  f.set_drag_length(100);
  // Vertical travel is inverted, since y grows downwards: 0.25 of 100 pixels sits at 100 - 25 =
  // 75, while the horizontal handle sits at 25.
  struct {
    bool vertical;
    double value;
    Point offset;
  } cases[] = {{true, 0, {0, 100}}, {true, 1, {0, 0}}, {true, 0.25, {0, 75}}, {false, 0.25, {25, 0}},
               {false, 1, {100, 0}}};
  for (auto c : cases) {
    f.set_vertical(c.vertical);
    f.value = c.value;
    EXPECT_EQ(f.handle_offset(), c.offset) << c.vertical << c.value;
  }
}

}  // namespace
}  // namespace pengui
