// The filter's own build of the toolkit controls: how they draw and click where they part from the newer
// ones.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/registry/tests/store_folder.h"
#include "platform/system/clock.h"
#include "plugins/framework/bank.h"
#include "plugins/framework/interfaces.h"
#include "plugins/toolkit/buttons.h"
#include "plugins/toolkit/pot.h"
#include "plugins/toolkit/tests/fake_window.h"

namespace pengui {
namespace {

// Picture data that draws nothing and records how it was asked to draw.
class RecordingData : public PicDataInterface {
 public:
  struct Call {
    std::string kind;
    float angle;
    float opacity;
  };
  RecordingData() {
    width = 4;
    height = 4;
  }
  void draw(Rect, RenderingBufferInterface*, Rect) const override { calls.push_back({"plain", 0, 1}); }
  void draw_rotated(float, float, Point, float a, RenderingBufferInterface*, Rect) const override {
    calls.push_back({"rotated", a, 1});
  }
  void draw_rotated_blended(float, float, Point, float a, RenderingBufferInterface*, Rect,
                            float o) const override {
    calls.push_back({"rotated_blended", a, o});
  }
  void draw_at(float, float, Point, RenderingBufferInterface*, Rect) const override {
    calls.push_back({"at", 0, 1});
  }
  void draw_at_blended(float, float, Point, RenderingBufferInterface*, Rect, float o) const override {
    calls.push_back({"at_blended", 0, o});
  }
  mutable std::vector<Call> calls;
};

Picture picture_of(const RecordingData& data) {
  Picture p;
  p.set_data(&data);
  p.set_origin({2, 2});
  return p;
}

class Counter : public DefaultEventListener {
 public:
  void on_action(std::int32_t code, MessageInterface* m) override { actions.push_back({code, m}); }
  std::vector<std::pair<int, MessageInterface*>> actions;
};

class OlderControls : public ::testing::Test {
 protected:
  void redraw(ControlInterface& c) {
    Redraw m(&buffer_, {-50, -50, 50, 50});
    c.on_redraw(&m);
  }
  sorv::VirtualClock clock_;
  sorv::ScopedEngineClock scoped_{clock_};
  sorv::reg::testing::TempStoreFolder store_;
  MemoryRenderingBuffer buffer_{100, 100};
};

// Every picture a knob or fader draws: plain only at exactly 1, blended at any other opacity, none skipped.
TEST_F(OlderControls, OpacityComparedWithOne) {
  struct {
    float opacity;
    const char* knob_frame;    // rotated frame
    const char* fader_handle;  // upright at a whole position
    const char* background;
  } cases[] = {
      {0.5f, "rotated_blended", "at_blended", "at_blended"},
      {0.001f, "rotated_blended", "at_blended", "at_blended"},
      {1.0f, "rotated", "plain", "plain"},
      {0.999f, "rotated_blended", "at_blended", "at_blended"},
  };
  for (const auto& k : cases) {
    RecordingData frame, back, handle;
    Knob knob;
    knob.set_background_picture(picture_of(back));
    knob.set_nbr_frames(1);
    knob.set_frame_picture(0, picture_of(frame));
    knob.set_rotate_frame(true);
    knob.set_opacity(k.opacity);
    redraw(knob);
    ASSERT_EQ(frame.calls.size(), 1u) << k.opacity;
    EXPECT_EQ(frame.calls[0].kind, k.knob_frame) << k.opacity;
    ASSERT_EQ(back.calls.size(), 1u) << k.opacity;
    EXPECT_EQ(back.calls[0].kind, k.background) << k.opacity;

    Fader fader;
    fader.set_vertical(false);
    fader.set_handle_picture(picture_of(handle));
    fader.set_opacity(k.opacity);
    redraw(fader);
    ASSERT_EQ(handle.calls.size(), 1u) << k.opacity;
    EXPECT_EQ(handle.calls[0].kind, k.fader_handle) << k.opacity;
    if (k.opacity != 1.0f) {
      EXPECT_FLOAT_EQ(frame.calls[0].opacity, k.opacity);
      EXPECT_FLOAT_EQ(handle.calls[0].opacity, k.opacity);
    }
  }
}

// The rotated frame and the orbiting pointer use the rotated drawing also when their angle comes out 0.
TEST_F(OlderControls, KnobRotatesAtAngleZero) {
  RecordingData frame, pointer;
  Knob knob;
  // Sweep 0 + v * 1 turn at v = 0: pointer angle 0; one frame whose sub-frame turn is 0 there.
  knob.set_sweep(0.0f, 1.0f);
  knob.set_nbr_frames(1);
  knob.set_frame_step(1.0f);
  knob.set_frame_picture(0, picture_of(frame));
  knob.set_rotate_frame(true);
  knob.set_pointer_picture(picture_of(pointer));
  knob.set_rotate_pointer(true);
  knob.update_value(0.0, 0);
  redraw(knob);
  ASSERT_EQ(frame.calls.size(), 1u);
  EXPECT_EQ(frame.calls[0].kind, "rotated");
  EXPECT_FLOAT_EQ(frame.calls[0].angle, 0.0f);
  ASSERT_EQ(pointer.calls.size(), 1u);
  EXPECT_EQ(pointer.calls[0].kind, "rotated");
  EXPECT_FLOAT_EQ(pointer.calls[0].angle, 0.0f);
}

TEST_F(OlderControls, HiddenPushButtonDrawsItsStateUndimmed) {
  for (bool hidden : {false, true}) {
    RecordingData state;
    PushButton b;
    b.set_nbr_states(2);
    b.set_picture(0, picture_of(state));
    if (hidden) b.hide();
    redraw(b);
    ASSERT_EQ(state.calls.size(), 1u) << hidden;
    EXPECT_EQ(state.calls[0].kind, "plain") << hidden;
  }
}

template <class T>
concept HasDefault = requires(T& t) {
  t.default_value;
};
template <class T>
concept HasReset = requires(T& t) {
  t.reset_value(1);
};
template <class T>
concept HasTexture = requires(T& t) {
  t.texture;
};

// A left double click is a click: knob and fader start a drag and keep their value.
TEST_F(OlderControls, DoubleClickDoesNotReset) {
  testing::FakeWindow w;
  Knob knob;
  knob.set_box({-10, -10, 10, 10});
  Fader fader;
  fader.set_vertical(false);
  fader.set_box({0, -5, 100, 5});
  fader.set_position({0, 40});
  PotBase* pots[] = {&knob, &fader};
  for (PotBase* pot : pots) {
    w.group.add_control(pot);
    pot->update_value(0.3, 0);
    Point at = pot->get_position() + Point{1, 1};
    MouseClick twice(point_area(at), at, 1, 0, 1);
    pot->process_message(&twice);
    EXPECT_DOUBLE_EQ(pot->get_value(), 0.3);
    EXPECT_NE(pot->behaviour.get_mode(), 0);
    MouseClick up(point_area(at), at, 0, 0, 0);
    pot->process_message(&up);
  }
  EXPECT_FALSE(HasDefault<ControlInterface>);
  EXPECT_FALSE(HasReset<ControlInterface>);
  EXPECT_FALSE(HasTexture<Fader>);
}

TEST_F(OlderControls, NonEditableBoxReportsCodeOneWithoutMessage) {
  testing::FakeWindow w;
  TextBox box;
  Counter log;
  box.push_back_listener(&log);
  box.set_box({0, 0, 20, 10});
  w.group.add_control(&box);
  MouseClick click(point_area({3, 3}), {3, 3}, 1, 0, 0);
  box.process_message(&click);
  ASSERT_EQ(log.actions.size(), 1u);
  EXPECT_EQ(log.actions[0].first, 1);
  EXPECT_EQ(log.actions[0].second, nullptr);
}

// The older framework interfaces carry no bank hand-over and no separate parameter notification.
template <class T>
concept HasBankChanged = requires(T& t, const mppi::BankManager& b) {
  t.on_bank_changed(b);
};
template <class T>
concept HasNotifyParam = requires(T& t) {
  t.notify_param(0, 0.0f, 0);
};
template <class T>
concept HasPostBank = requires(T& t, const mppi::BankManager& b) {
  t.post_bank(b);
};
TEST(OlderInterfaces, LackTheBankOperations) {
  EXPECT_FALSE(HasBankChanged<mppi::GuiInterface>);
  EXPECT_FALSE(HasNotifyParam<mppi::HostDspInterface>);
  EXPECT_FALSE(HasNotifyParam<mppi::PluginCmdInterface>);
  EXPECT_FALSE(HasPostBank<mppi::HostDspInterface>);
  EXPECT_FALSE(HasPostBank<mppi::HostGuiInterface>);
  // The operations the older interfaces do have are found by the same tests.
  EXPECT_TRUE((requires(mppi::GuiInterface & g) { g.on_tempo_changed(1.0f); }));
}

}  // namespace
}  // namespace pengui
