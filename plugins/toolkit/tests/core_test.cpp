// Controls' dispatch and listeners, messages, layout trees and menus.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/toolkit/control.h"
#include "plugins/toolkit/layout.h"
#include "plugins/toolkit/menu.h"

namespace pengui {
namespace {

// Records what reaches it; optional filter and veto.
class Recorder : public DefaultEventListener {
 public:
  // The log is shared by pointer: listeners and the control under test append to the same vector,
  // so comparing it checks the order of calls across objects, not just their number.
  Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  bool can_change(std::int32_t) override {
    log_->push_back(name_ + ":can");
    return allow;
  }
  // Runs without logging, so filtering shows only in the resulting value. A null filter passes the
  // value through.
  double filter_set_value(double v, std::int32_t) override { return filter ? filter(v) : v; }
  double value_changed(double v, std::int32_t s) override {
    log_->push_back(name_ + ":changed" + std::to_string(s));
    return v;
  }
  void gesture_begin() override { log_->push_back(name_ + ":gesture"); }
  void before_message(MessageInterface*) override {
    log_->push_back(name_ + ":before");
    if (on_before) on_before();
  }
  void after_message(MessageInterface*) override { log_->push_back(name_ + ":after"); }
  bool allow = true;
  double (*filter)(double) = nullptr;
  std::function<void()> on_before;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// A control that logs its slots and counts invalidations that reach its parent.
class ProbeControl : public ControlInterface {
 public:
  explicit ProbeControl(std::vector<std::string>* log) : log_(log) {}
  void on_hide() override { log_->push_back("on_hide"); }
  std::int32_t on_show_object(ShowObject*) override {
    log_->push_back("on_show_object");
    return 0;
  }
  std::int32_t on_redraw(Redraw*) override {
    log_->push_back("redraw");
    return 0;
  }
  std::int32_t on_mouse_click(MouseClick*) override {
    log_->push_back("click");
    return 0;
  }
  // Logs first and then runs the base refresh, so the control still behaves as usual while being
  // watched.
  void refresh() override {
    log_->push_back("refresh");
    ControlInterface::refresh();
  }
  std::vector<std::string>* log_;
};

TEST(Control, ListenersFilterInOrderAndVetoStopsEverything) {
  std::vector<std::string> log;
  ProbeControl c(&log);
  EXPECT_TRUE(c.set_value(0.3, 7));
  EXPECT_DOUBLE_EQ(c.value, 0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"refresh"}));

  Recorder a(&log, "a"), b(&log, "b");
  a.filter = [](double v) { return v + 0.1; };
  b.filter = [](double v) { return v * 2; };
  c.push_back_listener(&a);
  c.push_back_listener(&b);
  EXPECT_EQ(a.get_control(), &c);
  log.clear();
  EXPECT_TRUE(c.set_value(0.2, 200));
  // The filters chain in the order the listeners were added: (0.2 + 0.1) * 2 = 0.6. The reverse
  // order would give 0.2 * 2 + 0.1 = 0.5.
  EXPECT_NEAR(c.value, 0.6, 1e-12);
  // Every listener is asked for permission before the first one hears of the change, and the
  // refresh comes last. The second argument of set_value arrives as the source, here 200.
  EXPECT_EQ(log, (std::vector<std::string>{"a:can", "b:can", "a:changed200", "b:changed200", "refresh"}));

  a.allow = false;
  log.clear();
  EXPECT_FALSE(c.set_value(0.9, 200));
  EXPECT_FALSE(c.update_value(0.9, 100));
  EXPECT_NEAR(c.value, 0.6, 1e-12);
  // One entry from set_value and one from update_value. The first refusal ends the round, so b is
  // not asked, and there is neither a change notice nor a refresh.
  EXPECT_EQ(log, (std::vector<std::string>{"a:can", "a:can"}));
  EXPECT_FALSE(c.notifying);
}

TEST(Control, RecursiveListenerChangesThrowAndLeaveTheList) {
  std::vector<std::string> log;
  ProbeControl c(&log);
  Recorder a(&log, "a"), other(&log, "x");
  c.set_listener(&a);
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {{[&] { c.set_listener(&other); }, "pengui::ControlInterface::set_listener() : Recursive call."},
               {[&] { c.push_back_listener(&other); },
                "pengui::ControlInterface::push_back_listener() : Recursive call."}};
  for (const auto& k : cases) {
    std::string caught;
    // The attempt has to run from inside a listener callback, while process_message is going
    // through the list. The exception is caught here so that it does not unwind through the
    // dispatch. The lambda refers to caught, which lives for one pass of the loop, so each pass
    // assigns a new one.
    a.on_before = [&] {
      try {
        k.call();
      } catch (const std::runtime_error& e) {
        caught = e.what();
      }
    };
    MouseMove m(point_area({0, 0}), {0, 0});
    c.process_message(&m);
    EXPECT_EQ(caught, k.text);
    // This must be an ASSERT, because the next line indexes the first element.
    ASSERT_EQ(c.listeners.size(), 1u);
    EXPECT_EQ(c.listeners[0], &a);
  }
  // Drops the last lambda, whose references ended with the loop. The same set_listener call that
  // threw during dispatch is accepted outside it, and null leaves no listener.
  a.on_before = nullptr;
  c.set_listener(nullptr);
  EXPECT_EQ(c.get_listener(), nullptr);
}

// The cases share one control and run in table order, so state such as shown and editing carries
// over from one to the next. Reordering them can change what they prove.
TEST(Control, DispatchGatesGesturesRedrawAndHide) {
  std::vector<std::string> log;
  ProbeControl c(&log);
  Recorder a(&log, "a");
  c.push_back_listener(&a);
  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<std::string> expected;
  } cases[] = {
      {"redraw while not shown",
       [&] {
         // The redraw slot is skipped, yet the result is 0 and both listener hooks still run
         // around it.
         Redraw r(nullptr, {0, 0, 1, 1});
         EXPECT_EQ(c.process_message(&r), 0);
       },
       {"a:before", "a:after"}},
      {"release starts no gesture",
       [&] {
         // The third argument separates this case from the next: 0 is a release and 1 a press.
         // Only the press reports a gesture, and it does so before the click slot runs.
         MouseClick m(point_area({0, 0}), {0, 0}, 0, 0, 0);
         c.process_message(&m);
       },
       {"a:before", "click", "a:after"}},
      {"press starts a gesture",
       [&] {
         MouseClick m(point_area({0, 0}), {0, 0}, 1, 0, 0);
         c.process_message(&m);
       },
       {"a:before", "a:gesture", "click", "a:after"}},
      {"hide object",
       [&] {
         ShowObject s(kEverywhere, false);
         c.process_message(&s);
       },
       {"a:before", "on_show_object", "on_hide", "a:after"}},
      {"show object",
       [&] {
         ShowObject s(kEverywhere, true);
         c.process_message(&s);
       },
       {"a:before", "on_show_object", "a:after"}},
      {"press while not visible",
       [&] {
         c.visible = false;
         // An earlier press may have left editing set. Clearing it here lets the check after the
         // loop show that a press on an invisible control does not set it again, although the
         // click slot still runs.
         c.editing = false;
         MouseClick m(point_area({0, 0}), {0, 0}, 1, 0, 0);
         c.process_message(&m);
       },
       {"a:before", "click", "a:after"}},
  };
  for (const auto& k : cases) {
    log.clear();
    k.send();
    EXPECT_EQ(log, k.expected) << k.name;
  }
  EXPECT_FALSE(c.editing);
  // Up-going messages of other kinds climb to the parent; detached, nothing handles them.
  TextInputStop stop(false);
  EXPECT_EQ(c.process_message(&stop), -1);
}

TEST(Messages, TimerIdsCountUpAndClicksCarryTheirFields) {
  std::int32_t first = 0, second = 0;
  SetTimer a(nullptr, 0.03f, &first);
  SetTimer b(nullptr, 0.03f, &second);
  EXPECT_EQ(a.id, first);
  EXPECT_EQ(second, first + 1);
  // Only a lower bound is checked, because timers made earlier in the same process may already
  // have used up ids.
  EXPECT_GE(first, 1);
  Invalidate i(1, 2, 3, 4);
  EXPECT_EQ(i.rect, (Rect{1, 2, 3, 4}));
}

// A control that only records the messages it gets.
class Sink : public ControlInterface {
 public:
  // Replaces the whole dispatch, so no slots or listeners run. The shown flag is therefore copied
  // from the message here. Returning 0 reports each message as handled, which matters for routing
  // that stops at the first taker.
  std::int32_t process_message(MessageInterface* m) override {
    if (dynamic_cast<Redraw*>(m)) ++redraws;
    if (dynamic_cast<MouseClick*>(m)) ++clicks;
    if (auto* s = dynamic_cast<ShowObject*>(m)) {
      ++shows;
      shown = s->shown;
    }
    return 0;
  }
  int redraws = 0, clicks = 0, shows = 0;
};

// A leaf that records its position and the messages that reach it.
class Leaf : public BackgroundNodeInterface {
 public:
  std::int32_t dispatch_down(MessageInterface* m) override {
    if (dynamic_cast<Redraw*>(m)) ++redraws;
    return 0;
  }
  int redraws = 0;
};

TEST(Layout, SplitPlacesFindsAndRoutes) {
  BackgroundSplit split(1);
  Leaf c0, c1, c2;
  // The sizes add up from the split's own position: children start at x = 10, 10 + 100 = 110 and
  // 110 + 50 = 160, all at y = 20.
  split.push_back(&c0, 100);
  split.push_back(&c1, 50);
  split.push_back(&c2, 30);
  split.set_position({10, 20});
  EXPECT_EQ(c0.position, (Point{10, 20}));
  EXPECT_EQ(c1.position, (Point{110, 20}));
  EXPECT_EQ(c2.position, (Point{160, 20}));
  // 109 is the last column of child 0 and 110 the first of child 1. Points outside are clamped to
  // the nearest child: 5 lies left of the split and gives 0, while 500 lies past its end at 190
  // and gives 2.
  struct {
    int x, child;
  } finds[] = {{5, 0}, {109, 0}, {110, 1}, {500, 2}};
  for (auto f : finds) EXPECT_EQ(split.find_child({f.x, 0}), f.child) << f.x;

  // The right edge, 110, is exactly where c1 starts, and c1 is still redrawn: the edge counts as
  // inside when children are chosen. c2 starts at 160 and gets nothing.
  Redraw r(nullptr, {100, 20, 110, 30});
  split.process_message(&r);
  EXPECT_EQ(c0.redraws, 1);
  EXPECT_EQ(c1.redraws, 1);
  EXPECT_EQ(c2.redraws, 0);

  // Not shown: a new child is told it is hidden. Vertical splits stack along y.
  EXPECT_FALSE(split.shown);
  CtrlGroupItem group;
  Sink s;
  group.add_control(&s);
  EXPECT_EQ(s.shows, 1);
  EXPECT_FALSE(s.shown);
  CtrlGroupSplit column(0);
  Leaf a, b;
  column.push_back(&a, 7);
  column.push_back(&b, 3);
  // The first child is 7 high, so b lands at y = 2 + 7 = 9. Erasing that child moves b up to 2
  // without another set_position call.
  column.set_position({1, 2});
  EXPECT_EQ(b.position, (Point{1, 9}));
  EXPECT_EQ(column.erase(0), 0);
  EXPECT_EQ(b.position, (Point{1, 2}));
}

TEST(Layout, GroupRoutesAreasToAllAndPointsToTheFirst) {
  CtrlGroupItem group;
  ShowObject show(kEverywhere, true);
  // Shown before any control is added, so that each one is told it is visible as it joins.
  group.process_message(&show);
  Sink first, second, unset;
  first.set_box({0, 0, 20, 20});
  second.set_box({10, 10, 30, 30});
  group.add_control(&first);
  group.add_control(&second);
  // This control never gets a box. It is told its shown state once on joining, but neither the
  // redraw nor the repeated show below reaches it.
  group.add_control(&unset);
  EXPECT_EQ(unset.shows, 1);
  group.set_position({100, 100});
  // The absolute position is the group's origin; the control's own box offset is not added.
  EXPECT_EQ(second.abs_position, (Point{100, 100}));

  // Relative to the group this is (15, 15), which lies in both boxes. The control added first
  // takes the click and the second never sees it.
  MouseClick click(point_area({115, 115}), {115, 115}, 1, 0, 0);
  group.process_message(&click);
  EXPECT_EQ(first.clicks, 1);
  EXPECT_EQ(second.clicks, 0);

  // In group coordinates this area starts at (12, 12), again inside both boxes, but an area
  // message goes to every control it touches.
  Redraw r(nullptr, {112, 112, 113, 113 + 1});
  group.process_message(&r);
  EXPECT_EQ(first.redraws, 1);
  EXPECT_EQ(second.redraws, 1);
  group.process_message(&show);
  EXPECT_EQ(unset.redraws, 0);
  EXPECT_EQ(unset.shows, 1);

  Sink stranger;
  // Removing a control that is not in the group fails with -1 and sends it nothing. A real removal
  // hides the control and clears its parent.
  EXPECT_EQ(group.remove_control(&stranger), -1);
  EXPECT_EQ(stranger.shows, 0);
  EXPECT_EQ(group.remove_control(&first), 0);
  EXPECT_FALSE(first.shown);
  EXPECT_EQ(first.parent, nullptr);
}

TEST(Menu, IdsLabelsAndSearch) {
  MenuItem a, b("Load & Save", false, true, false);
  EXPECT_EQ(b.id, a.id + 1);
  // A copy takes a fresh id, whereas assignment copies the label and leaves the target's id alone,
  // so ids stay distinct.
  MenuItem copy(b);
  EXPECT_EQ(copy.id, b.id + 1);
  a = b;
  EXPECT_EQ(a.label, "Load & Save");
  EXPECT_NE(a.id, b.id);
  // Native menus read a single ampersand as a shortcut mark, so it is doubled to be displayed.
  EXPECT_EQ(native_item_text(b.label), "Load && Save");

  // Lines are filled to 40 characters: 4 for the lead, 4 for MIDI, 1 space and 31 dashes. With 35
  // letters only the space still fits, and with 36 not even that. The doubled ampersand makes the
  // last one 41 long.
  struct {
    std::string label, shown;
  } delimiters[] = {
      {"MIDI", "--- MIDI " + std::string(31, '-')},
      {std::string(35, 'x'), "--- " + std::string(35, 'x') + " "},
      {std::string(36, 'x'), "--- " + std::string(36, 'x')},
      {"A&B", "--- A&&B " + std::string(32, '-')},  // laid out before the doubling
  };
  for (const auto& d : delimiters) EXPECT_EQ(native_delimiter_text(d.label), d.shown) << d.label;

  MenuList root, sub;
  MenuItem inner("inner", false, true, false);
  sub.push_back(&inner);
  root.push_back(&a);
  root.push_back(&sub);
  // The search descends into submenus and returns the address that was pushed, not a copy. An
  // unknown id gives null.
  EXPECT_EQ(find_item(&root, inner.id), &inner);
  EXPECT_EQ(find_item(&root, a.id), &a);
  EXPECT_EQ(find_item(&root, -5), nullptr);
}

}  // namespace
}  // namespace pengui
