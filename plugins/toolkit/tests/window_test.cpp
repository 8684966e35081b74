// The editor window on winui's headless backend: painting in tiles, the test editor's pixels, timers,
// capture, the line editor and menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/registry/tests/store_folder.h"
#include "platform/system/clock.h"
#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/toolkit/tests/test_artwork.h"
#include "plugins/toolkit/pot.h"
#include "plugins/toolkit/window.h"

namespace pengui {
namespace {

using namespace winui;

// Logs the areas of the redraws it gets and the ticks of its timers.
class Probe : public ControlInterface {
 public:
  std::int32_t on_redraw(Redraw* m) override {
    areas.push_back(m->area);
    return 0;
  }
  std::int32_t on_notify(Notify* n) override {
    ticks.push_back(n->id);
    return 0;
  }
  std::int32_t on_mouse_click(MouseClick* m) override {
    clicks.push_back(*m);
    return 0;
  }
  std::vector<Rect> areas;
  std::vector<std::int32_t> ticks;
  std::vector<MouseClick> clicks;
};

// Gives each test the headless backend and a host window at screen (100, 50). Editor windows open
// at the host's top left corner, so the tests add 100 and 50 to window coordinates to get pointer
// coordinates: screen (110, 60) is window (10, 10).
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseHeadlessBackend();
    ClearScriptedAnswers();
    host = AttachNativeParent(backend->addHostWindow(100, 50, 400, 300));
    ASSERT_NE(host, nullptr);
  }
  void TearDown() override {
    // The host goes first, while the backend that made it is still in place.
    DestroyWindow(host);
    SetBackend(nullptr);
  }
  HeadlessBackend* backend = nullptr;
  HWND host = nullptr;
  sorv::reg::testing::TempStoreFolder store;
};

// Follows one window from before its opening to its close: a message refused while closed, the
// tiles of the first paint, timer ticks against the backend's clock, and the timers and shown
// state after closing.
TEST_F(Window, PaintsInTilesAndCountsTimerPeriods) {
  WindowWin32 window({300, 200});
  CtrlGroupItem group;
  Probe probe;
  probe.set_box({0, 0, 300, 200});
  group.add_control(&probe);
  window.set_controls(&group);
  Invalidate closed(0, 0, 10, 10);
  EXPECT_EQ(window.process_message(&closed), -1);
  group.set_position({0, 0});
  ASSERT_EQ(window.open(host), 0);
  RunIdle();
  std::vector<Rect> expected;
  // Tiles are 128 pixels a side and cut at the window's edge: x gives 0-128, 128-256, 256-300 and
  // y gives 0-128, 128-200, six in all, row by row.
  for (int y : {0, 128})
    for (int x : {0, 128, 256}) expected.push_back({x, y, std::min(x + 128, 300), std::min(y + 128, 200)});
  EXPECT_EQ(probe.areas.size(), 6u);
  for (std::size_t i = 0; i < expected.size() && i < probe.areas.size(); ++i)
    EXPECT_EQ(probe.areas[i], expected[i]) << i;

  EXPECT_EQ(WindowWin32::timer_milliseconds(0.03f), 30u);
  // 30.5 ms goes up to 31 whole milliseconds, which is why the slow timer below ticks one step
  // after the fast one.
  EXPECT_EQ(WindowWin32::timer_milliseconds(0.0305f), 31u);
  std::int32_t fast = 0, slow = 0;
  SetTimer a(&probe, 0.03f, &fast), b(&probe, 0.0305f, &slow);
  ASSERT_EQ(window.process_message(&a), 0);
  ASSERT_EQ(window.process_message(&b), 0);
  backend->advance(30);
  RunIdle();
  EXPECT_EQ(probe.ticks, (std::vector<std::int32_t>{fast}));
  backend->advance(1);
  RunIdle();
  EXPECT_EQ(probe.ticks, (std::vector<std::int32_t>{fast, slow}));
  ClearTimer none(-77);
  EXPECT_EQ(window.process_message(&none), 0);
  ClearTimer stop(fast);
  EXPECT_EQ(window.process_message(&stop), 0);
  EXPECT_EQ(window.find_timer(fast), nullptr);
  EXPECT_EQ(window.hide_and_close(), 0);
  EXPECT_EQ(window.find_timer(slow), nullptr);
  EXPECT_FALSE(probe.shown);
}

// Each click reaches the control as two events, a press with buttons set and a release with 0. The
// second press comes at the same point with no time passed, so it is index 2 and carries the
// double click. Native button 3 is reported as 2.
TEST_F(Window, MouseButtonsAndDoubleClicks) {
  WindowWin32 window({200, 100});
  CtrlGroupItem group;
  Probe probe;
  probe.set_box({0, 0, 200, 100});
  group.add_control(&probe);
  window.set_controls(&group);
  group.set_position({0, 0});
  ASSERT_EQ(window.open(host), 0);
  backend->click(110, 60, 3);
  RunIdle();
  backend->click(110, 60, 3);
  RunIdle();
  ASSERT_GE(probe.clicks.size(), 4u);
  EXPECT_EQ(probe.clicks[0].buttons, 2);
  EXPECT_EQ(probe.clicks[1].buttons, 0);
  EXPECT_EQ(probe.clicks[2].double_click, 2);
  EXPECT_EQ(probe.clicks[2].point, (Point{10, 10}));
  window.hide_and_close();
}

// Takes the capture on a press, in the given mode; records the moves it gets.
class Grabber : public ControlInterface {
 public:
  std::int32_t on_mouse_click(MouseClick* m) override {
    // The press asks for the capture; the release gives it back and names window (50, 50), screen
    // (150, 100), as the point where the cursor may be put back.
    if (m->buttons) {
      MouseCapture capture(this, mode);
      captured = on_mouse_capture(&capture);
    } else {
      MouseRelease release(this, {50, 50});
      released = on_mouse_release(&release);
    }
    return 0;
  }
  std::int32_t on_mouse_move(MouseMove* m) override {
    moves.push_back(m->point);
    return 0;
  }
  std::int32_t on_mouse_capture_lost(MouseCaptureLost*) override {
    ++lost;
    return 0;
  }
  // -9 is neither the 0 of success nor the -1 of refusal, so a call that never ran shows up.
  int mode = 2, captured = -9, released = -9, lost = 0;
  std::vector<Point> moves;
};

// Runs the same press, move and release under each mode: 0 leaves the cursor visible, 1 hides it,
// 2 hides it and turns moves into relative motion. Mode 2 appears twice because its cursor is put
// back after 300 ms but not after 100.
TEST_F(Window, CaptureModesHideWarpAndRestoreTheCursor) {
  struct Case {
    int mode;
    DWORD held_ms;
    bool hidden;
    bool cursor_put_back;
  } cases[] = {{0, 300, false, false}, {1, 300, true, false}, {2, 100, true, false}, {2, 300, true, true}};
  for (const auto& k : cases) {
    WindowWin32 window({200, 100});
    CtrlGroupItem group;
    Grabber g;
    g.mode = k.mode;
    g.set_box({0, 0, 200, 100});
    group.add_control(&g);
    window.set_controls(&group);
    group.set_position({0, 0});
    ASSERT_EQ(window.open(host), 0);
    backend->movePointer(100 + 20, 50 + 20);
    backend->press(1);
    RunIdle();
    EXPECT_EQ(g.captured, 0) << k.mode;
    EXPECT_EQ(backend->cursorHidden(window.hwnd), k.hidden) << k.mode;
    backend->advance(k.held_ms);
    backend->movePointer(100 + 25, 50 + 17);
    RunIdle();
    ASSERT_FALSE(g.moves.empty());
    // Mode 2 reports the motion since the last event, else the position.
    EXPECT_EQ(g.moves.back(), (k.mode == 2 ? Point{5, -3} : Point{25, 17})) << k.mode;
    backend->release(1);
    RunIdle();
    EXPECT_EQ(g.released, 0) << k.mode;
    EXPECT_EQ(g.lost, 1) << k.mode;
    EXPECT_FALSE(backend->cursorHidden(window.hwnd)) << k.mode;
    POINT cursor;
    GetCursorPos(&cursor);
    // A mode-2 capture held 250 ms or more puts the cursor back at the release point; the warp after
    // 250 ms already took it to where the capture began.
    bool moved_back = cursor.x == 100 + 50 && cursor.y == 50 + 50;
    EXPECT_EQ(moved_back, k.cursor_put_back) << k.mode << " " << k.held_ms;
    window.hide_and_close();
  }
}

// Sends the same kind of release twice, first from a second thread and then from the one that took
// the capture. The refused one must change nothing: capture, hidden cursor and loss count stay as
// they were.
TEST_F(Window, AReleaseFromAnotherThreadIsRefusedAndTheCaptureStays) {
  WindowWin32 window({200, 100});
  CtrlGroupItem group;
  Grabber g;
  g.mode = 1;
  g.set_box({0, 0, 200, 100});
  group.add_control(&g);
  window.set_controls(&group);
  group.set_position({0, 0});
  ASSERT_EQ(window.open(host), 0);
  backend->movePointer(100 + 20, 50 + 20);
  backend->press(1);
  RunIdle();
  ASSERT_EQ(g.captured, 0);
  std::int32_t elsewhere = -9;
  std::thread([&] {
    MouseRelease release(&g, {50, 50});
    elsewhere = window.process_message(&release);
  }).join();
  EXPECT_EQ(elsewhere, -1);
  EXPECT_EQ(GetCapture(), window.hwnd) << "the capture belongs to the thread that took it";
  EXPECT_EQ(g.lost, 0);
  EXPECT_TRUE(backend->cursorHidden(window.hwnd));
  MouseRelease release(&g, {50, 50});
  EXPECT_EQ(window.process_message(&release), 0) << "its own thread releases it";
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(g.lost, 1);
  EXPECT_FALSE(backend->cursorHidden(window.hwnd));
  // The button is still down in the backend, as the capture was released by message and not by
  // letting go.
  backend->release(1);
  RunIdle();
  window.hide_and_close();
}

// Drags a knob through the window and follows its glide: the target moves with the pointer, while
// the value trails it and settles after the release. The glide depends on time, so each step
// advances both clocks and then runs the idle loop.
TEST_F(Window, KnobDragHidesTheCursorGlidesAndShowsItAgain) {
  testing::TestEditor editor;
  PotBehaviour::use_mouse_setting().set_mode(0);
  // The toolkit's clock and the window layer's advance together.
  sorv::VirtualClock clock;
  sorv::ScopedEngineClock scoped(clock);
  auto advance = [&](DWORD ms) {
    backend->advance(ms);
    clock.AdvanceMilliseconds(ms);
  };
  WindowWin32 window({300, 200});
  window.set_background(&editor.background);
  window.set_controls(&editor.group);
  editor.background.set_position({0, 0});
  editor.group.set_position({0, 0});
  ASSERT_EQ(window.open(host), 0);
  RunIdle();
  Knob& knob = editor.knobs[0];  // centre (30, 30), value 0
  backend->movePointer(100 + 30, 50 + 30);
  backend->press(1);
  RunIdle();
  EXPECT_TRUE(backend->cursorHidden(window.hwnd));
  EXPECT_EQ(knob.behaviour.get_mode(), 1);
  // 100 pixels upward in steps of 5, 30 ms apart; the cursor is put back while the capture runs.
  POINT at{100 + 30, 50 + 30};
  for (int i = 0; i < 20; ++i) {
    advance(30);
    // Read again at each step, since the cursor may have been moved back; the next position is
    // thus 5 pixels above the present one.
    GetCursorPos(&at);
    backend->movePointer(at.x, at.y - 5);
    RunIdle();
  }
  // 100 pixels gave half the range, so 200 pixels cover the whole of it.
  EXPECT_NEAR(knob.behaviour.target, 0.5, 1e-9);
  EXPECT_GT(knob.value, 0.3);
  EXPECT_LE(knob.value, 0.5);
  backend->release(1);
  RunIdle();
  EXPECT_FALSE(backend->cursorHidden(window.hwnd));
  for (int i = 0; i < 40; ++i) {
    advance(30);
    RunIdle();
  }
  EXPECT_NEAR(knob.value, 0.5, 1e-6) << "the value glides on to the target after the release";
  EXPECT_EQ(knob.behaviour.get_mode(), 0) << "the drag ends once the value settles";
  window.hide_and_close();
}

// Rows are taken as 300 pixels wide, and x and y are not checked, so callers must confirm the size
// first. The mask drops the top byte to match the 0x00RRGGBB colours.
std::uint32_t pixel(const std::vector<std::uint32_t>& px, int x, int y) {
  return px[static_cast<std::size_t>(y) * 300 + x] & 0xffffff;
}

TEST_F(Window, TestEditorPixelsStandWhereTheControlsPlaceThem) {
  testing::TestEditor editor;
  // Set before the first paint, so that the button is drawn with picture 1, TEST_STATE2.
  editor.button.phase = 1;
  WindowWin32 window({300, 200});
  window.set_background(&editor.background);
  window.set_controls(&editor.group);
  editor.background.set_position({0, 0});
  editor.group.set_position({0, 0});
  ASSERT_EQ(window.open(host), 0);
  RunIdle();
  int w = 0, h = 0;
  std::vector<std::uint32_t> px = backend->presented(window.hwnd, &w, &h);
  ASSERT_EQ(w, 300);
  ASSERT_EQ(h, 200);
  // The picture is there for viewing; the test checks that it can be written but compares it with
  // no stored image.
  std::filesystem::create_directories("toolkit-golden");
  std::string error;
  EXPECT_TRUE(WritePng("toolkit-golden/test_editor.png", px.data(), w, h, error)) << error;

  // The points follow from the positions in TestEditor's constructor. For the knob pointers, the
  // point at 0.5 is 14 above the centre, (80, 30 - 14); at 0 it is 10 left of and 9 below (30,
  // 30); at 1 it is 10 right of and 9 below (130, 30).
  struct Check {
    const char* what;
    int x, y;
    std::uint32_t colour;
  } checks[] = {
      {"background", 2, 2, testing::kBackground},
      {"frame outside its disc", 11, 11, testing::kBackground},
      {"frame", 30, 24, testing::kFrame},
      {"pointer at 0", 20, 39, testing::kPointer},
      {"pointer at 0.5", 80, 16, testing::kPointer},
      {"pointer at 1", 140, 39, testing::kPointer},
      {"no pointer at 1 where 0 has it", 120, 39, testing::kFrame},
      {"fader 0 handle at the bottom", 240, 95, testing::kHandle},
      {"fader 0 track above the handle", 240, 15, 0x101010},
      {"fader 1 handle at the top", 270, 15, testing::kHandle},
      {"switch at 0.5 shows state 1", 30, 75, testing::kStateColours[1]},
      {"switch other states not drawn", 12, 75, testing::kBackground},
      {"button phase 1 picture", 75, 75, testing::kStateColours[2]},
      {"flip-flop at 1", 105, 75, testing::kStateColours[1]},
      {"spin up", 135, 75, testing::kStateColours[1]},
      {"spin down", 135, 95, testing::kStateColours[0]},
      {"centred text starts at 50", 50, 121, testing::kText},
      {"centred text nothing at 49", 49, 121, testing::kBackground},
      {"right text starts at 90", 90, 141, testing::kText},
      {"right text nothing at 89", 89, 141, testing::kBackground},
  };
  // Full coverage blends as (s - d) * 255 >> 8, so a drawn colour may be one step short on each channel.
  auto near = [](std::uint32_t a, std::uint32_t b) {
    // Compared channel by channel, so that a difference in one cannot carry into the next.
    for (int sh : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> sh) & 0xff) - static_cast<int>((b >> sh) & 0xff)) > 1) return false;
    return true;
  };
  for (const auto& c : checks) EXPECT_PRED2(near, pixel(px, c.x, c.y), c.colour) << c.what;
  // The blended knob: halfway between frame and background.
  std::uint32_t half = pixel(px, 180, 24);
  // For red, 0x80 over 0x20 gives (128 + 32) / 2 = 80; the tolerance of 2 takes up rounding in the
  // opacity and the blend.
  for (int sh : {0, 8, 16}) {
    int got = static_cast<int>((half >> sh) & 0xff);
    int mid = static_cast<int>((((testing::kFrame >> sh) & 0xff) + ((testing::kBackground >> sh) & 0xff)) / 2);
    EXPECT_NEAR(got, mid, 2) << sh;
  }
  window.hide_and_close();
}

TEST_F(Window, TextBoxEditsWithReturnAndEscape) {
  testing::TestEditor editor;
  WindowWin32 window({300, 200});
  window.set_background(&editor.background);
  window.set_controls(&editor.group);
  editor.background.set_position({0, 0});
  editor.group.set_position({0, 0});
  ASSERT_EQ(window.open(host), 0);
  RunIdle();
  // The order matters: Return must store XY in place of ABCD, and the second case then types ZZ
  // and expects Escape to bring back that XY.
  struct {
    UINT key;
    const char* typed;
    const char* after;
  } cases[] = {{VK_RETURN, "XY", "XY"}, {VK_ESCAPE, "ZZ", "XY"}};
  for (const auto& c : cases) {
    // Window (30, 125) lies in the centred box, which spans x 10 to 110 and y 120 to 130.
    backend->click(100 + 30, 50 + 125);
    RunIdle();
    ASSERT_TRUE(window.text_editor->is_open());
    backend->key('A', "", false, true);  // select all, if the field takes it
    backend->type(c.typed);
    RunIdle();
    backend->key(c.key, c.key == VK_RETURN ? "\r" : "\x1b");
    RunIdle();
    EXPECT_FALSE(window.text_editor->is_open());
    EXPECT_STREQ(editor.centred.get_text(), c.after);
  }
  window.hide_and_close();
}

// Receives what the line editor reports.
class Finished : public ControlInterface {
 public:
  std::int32_t on_text_input_finished(TextInputFinished* m) override {
    texts.push_back(m->text);
    accepted.push_back(m->accepted);
    return 0;
  }
  std::vector<std::string> texts;
  std::vector<bool> accepted;
};

TEST_F(Window, LineEditorReportsEachEditOnceAndCutsLongTexts) {
  WindowWin32 window({200, 100});
  CtrlGroupItem group;
  window.set_controls(&group);
  ASSERT_EQ(window.open(host), 0);
  Finished a, b;
  std::string long_text(1500, 'q');
  TextInputRequest first(&a, long_text.c_str(), {10, 10, 110, 30}, "");
  ASSERT_EQ(window.process_message(&first), 0);
  // A second request first closes and reports the open edit.
  TextInputRequest second(&b, "two", {10, 10, 110, 30}, "");
  ASSERT_EQ(window.process_message(&second), 0);
  ASSERT_EQ(a.texts.size(), 1u);
  // The edit keeps 1023 characters, so 477 of the 1500 are dropped.
  EXPECT_EQ(a.texts[0], std::string(1023, 'q'));
  EXPECT_TRUE(b.texts.empty());
  TextInputStop stop(false);
  EXPECT_EQ(window.process_message(&stop), 0);
  ASSERT_EQ(b.texts.size(), 1u);
  EXPECT_EQ(b.texts[0], "two");
  EXPECT_EQ(window.process_message(&stop), -1) << "no edit is open";
  EXPECT_EQ(a.texts.size(), 1u);
  // Opening again makes a new bitmap section in place of the old one.
  auto* buffer = static_cast<RenderingBufferWin32*>(window.renderer.get());
  window.hide_and_close();
  ASSERT_EQ(window.open(host), 0);
  // The pointer was taken before the close, so this relies on the renderer object surviving a
  // close and reopen.
  EXPECT_NE(buffer->bits, nullptr);
  window.hide_and_close();
}

class Chosen : public MenuListenerInterface {
 public:
  void on_select() override { ++count; }
  int count = 0;
};

// Items are chosen by their id, given as text through the scripted answer, also when they sit in a
// submenu; 0 chooses nothing.
TEST_F(Window, MenuChoiceCallsItsListenerOnce) {
  WindowWin32 window({200, 100});
  CtrlGroupItem group;
  window.set_controls(&group);
  ASSERT_EQ(window.open(host), 0);
  MenuList root, sub;
  MenuItem first("First", false, true, false), inner("Inner", false, true, false);
  MenuDelimiter title("MIDI");
  Chosen a, b;
  first.set_listener(&a);
  inner.set_listener(&b);
  sub.set_label("More");
  sub.push_back(&inner);
  root.push_back(&first);
  root.push_back(&title);
  root.push_back(&sub);
  // The expected counts are running totals: choosing Inner gives 0 and 1, choosing nothing leaves
  // them, choosing First gives 1 and 1.
  struct {
    std::string answer;
    int first, inner;
  } cases[] = {{std::to_string(inner.id), 0, 1}, {"0", 0, 1}, {std::to_string(first.id), 1, 1}};
  for (const auto& c : cases) {
    QueueScriptedAnswer(c.answer);
    MenuRequest request(&root, 0, 0);
    window.process_message(&request);
    // A repeated call to the listener on the second idle pass would show up in the counts.
    RunIdle();
    RunIdle();
    EXPECT_EQ(a.count, c.first) << c.answer;
    EXPECT_EQ(b.count, c.inner) << c.answer;
  }
  window.hide_and_close();
}

}  // namespace
}  // namespace pengui
