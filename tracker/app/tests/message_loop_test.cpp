// The wheel rules of the loop, first match wins.
#include "tracker/app/message_loop.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Runs a table of wheel situations through RouteWheel, one call per row. A positive delta turns
// the wheel away from the user, and 120 is one notch.
TEST(WheelRules, FirstMatchWins) {
  struct Case {
    const char* name;
    WheelContext context;
    WheelAction action;
    std::string field = {};
    int first_track = 0;
    int form_delta = 0;
  };
  // Instrument 0x10 and sample 0x0E are starting values whose neighbours show that the fields are
  // written in hexadecimal: one below 0x10 is "0F", not "15".
  auto ctx = [](std::uint16_t keys, int delta, WheelForm form = WheelForm::Main) {
    WheelContext c;
    c.keys = keys;
    c.delta = delta;
    c.form = form;
    c.instrument = 0x10;
    c.sample = 0x0E;
    return c;
  };
  // The same step from sample 14 to 13 reads "0D" outside ft2 and "D" within it.
  WheelContext ft2 = ctx(kMkShift, -120);
  ft2.ft2 = true;
  WheelContext ft2_top = ctx(kMkShift, 120);
  ft2_top.ft2 = true;
  ft2_top.sample = 15;
  WheelContext chat = ctx(kMkMButton, 120);
  chat.main_tag = 1;
  // Two notches from track 1 would give -1, so the expected first track is 0.
  WheelContext low = ctx(kMkMButton, 240);
  low.first_track = 1;
  // -1440 is twelve notches: from track 5 that would reach 17, and the row expects 7.
  WheelContext high = ctx(kMkMButton, -360 * 4);
  high.first_track = 5;
  WheelContext fits = ctx(kMkMButton, 120);
  fits.track_count = 8;
  WheelContext left = ctx(kMkMButton, 120);
  left.first_track = 3;
  WheelContext sample_low = ctx(kMkShift, -120);
  sample_low.sample = 0;
  // Ctrl and Shift run in opposite directions: away lowers the instrument from 0x10 to 0x0F but
  // raises the sample from 0x0E to 0x0F. Rows without a field text expect an empty one, as the
  // field is compared for every row.
  const Case cases[] = {
      {"ctrl away: previous instrument", ctx(kMkControl, 120), WheelAction::InstrumentField, "0F"},
      {"ctrl toward: next instrument", ctx(kMkControl, -120), WheelAction::InstrumentField, "11"},
      {"shift away: next sample", ctx(kMkShift, 120), WheelAction::SampleField, "0F"},
      {"shift toward: previous sample", ctx(kMkShift, -120), WheelAction::SampleField, "0D"},
      {"no sample below 0", sample_low, WheelAction::SampleField, "00"},
      {"ft2: one digit", ft2, WheelAction::SampleField, "D"},
      {"ft2: at most 15", ft2_top, WheelAction::SampleField, "F"},
      {"ctrl beats the form", ctx(kMkControl, 120, WheelForm::Mixer), WheelAction::InstrumentField, "0F"},
      {"sample editor: negated", ctx(0, 120, WheelForm::SampleEditor), WheelAction::FormHandler, "", 0, -120},
      {"mixer", ctx(kMkMButton, 120, WheelForm::Mixer), WheelAction::FormHandler, "", 0, 120},
      {"drum editor", ctx(0, -120, WheelForm::DrumEditor), WheelAction::FormHandler, "", 0, -120},
      {"plug-in window", ctx(0, 120, WheelForm::PluginWindow), WheelAction::FormHandler, "", 0, 120},
      {"browser", ctx(kMkMButton, 120, WheelForm::Browser), WheelAction::Dispatch},
      {"automation", ctx(kMkMButton, 120, WheelForm::Automation), WheelAction::Dispatch},
      {"docked chat", chat, WheelAction::Dispatch},
      {"middle up", ctx(0, 120), WheelAction::Dispatch},
      {"middle: one notch left", left, WheelAction::ScrollTracks, "", 2},
      {"middle: never below 0", low, WheelAction::ScrollTracks, "", 0},
      {"middle: one notch toward", ctx(kMkMButton, -120), WheelAction::ScrollTracks, "", 1},
      {"middle: never past the maximum", high, WheelAction::ScrollTracks, "", 16 - 8 - 1},
      {"middle: all tracks shown", fits, WheelAction::Nothing},
  };
  for (const Case& c : cases) {
    const WheelOutcome out = RouteWheel(c.context);
    EXPECT_EQ(out.action, c.action) << c.name;
    EXPECT_EQ(out.field, c.field) << c.name;
    // The first track and the form delta are compared just for the action that uses them, so other
    // rows can leave them at 0.
    if (c.action == WheelAction::ScrollTracks) {
      EXPECT_EQ(out.first_track, c.first_track) << c.name;
    }
    if (c.action == WheelAction::FormHandler) {
      EXPECT_EQ(out.form_delta, c.form_delta) << c.name;
    }
  }
  // Both forms get the FormHandler action; the flag tells them apart, as only the plug-in window's
  // wheel is to be dispatched when the handler refuses it.
  EXPECT_TRUE(RouteWheel(ctx(0, 120, WheelForm::PluginWindow)).dispatch_if_refused);
  EXPECT_FALSE(RouteWheel(ctx(0, 120, WheelForm::Mixer)).dispatch_if_refused);
}

}  // namespace
}  // namespace sorv

#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/app/sequences.h"

namespace sorv {
namespace {

// A key reaches the dispatcher with its scan code and repeat flag before any control; until the dispatcher
// takes keys, the focused control still gets them.
TEST(LoopKeys, KeysGoToTheDispatcherWithScanCodeAndRepeat) {
  test::OffscreenApp();
  QWidget top;
  auto* edit = new QLineEdit(&top);
  top.show();
  edit->setFocus();
  // The events below go to the native window, which exists only once the widget is shown.
  ASSERT_TRUE(test::ProcessUntil([&] { return top.windowHandle() && top.windowHandle()->isExposed(); }));
  ProgramLoopFilter loop;
  loop.Install();
  std::vector<std::uint32_t> seen;
  bool take = false;
  // take is captured by reference, so the same hook first lets keys through and later claims them.
  Hooks().DispatchKeyMessage = [&](bool, std::uint32_t key_data, int) {
    seen.push_back(key_data);
    return take;
  };
  // An X11 keycode is the evdev code plus 8: 38 is 30 + 8, 56 is 48 + 8, 105 is 97 + 8. In scan an
  // extended key has the top bit set, so 0x1D becomes 0x9D.
  struct Case {
    std::uint32_t x11_keycode;
    bool repeat;
    std::uint8_t scan;
  };
  // 'a' (evdev 30), a repeated 'b' (48), right Ctrl (97: extended 0x1D).
  for (const Case& c : {Case{38, false, 0x1E}, Case{56, true, 0x30}, Case{105, false, 0x9D}}) {
    // Key and text stay 'a' in every case and only the native code varies, which is why the edit
    // ends up with "aaa".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, c.x11_keycode, 0, 0, QStringLiteral("a"),
                    c.repeat);
    // sendEvent returns after delivery, so the two globals can be checked at once.
    QCoreApplication::sendEvent(top.windowHandle(), &press);
    EXPECT_EQ(KeyScanCode, c.scan);
    EXPECT_EQ(KeyRepeat, c.repeat);
  }
  ASSERT_EQ(seen.size(), 3u);
  // key_data is laid out like the lParam of a Windows key message: scan code in bits 16 to 23,
  // extended flag in bit 24, previous state in bit 30.
  EXPECT_EQ((seen[0] >> 16) & 0xFF, 0x1Eu);
  EXPECT_NE(seen[1] & (1u << 30), 0u);             // already down
  EXPECT_NE(seen[2] & (1u << 24), 0u);             // extended key
  EXPECT_EQ(edit->text(), QStringLiteral("aaa"));  // not taken: the control typed them
  take = true;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QStringLiteral("a"));
  QCoreApplication::sendEvent(top.windowHandle(), &press);
  EXPECT_EQ(edit->text(), QStringLiteral("aaa"));  // taken by the dispatcher
  // The hook refers to seen and take, so it must be gone before these locals are.
  loop.Remove();
  ResetProgramHooks();
}

}  // namespace
}  // namespace sorv

#include "platform/forms/prompts.h"
#include "tracker/app/program_support.h"

namespace sorv {
namespace {

TEST(LoopExceptions, AreShownAndTheLoopGoesOnUnlessADebuggerIsAttached) {
  // The service takes ownership; the raw pointer is kept to read what was asked and is not used
  // once the service is replaced.
  auto* prompts = new ScriptedPrompts;
  SetPromptService(std::unique_ptr<PromptService>(prompts));
  prompts->Push({ScriptedPrompts::Kind::MessageBox, kIdOk, std::nullopt, std::nullopt});
  DebuggerAttached = false;
  // A normal return passes the callable's own result through; an exception that was shown counts
  // as false.
  EXPECT_TRUE(DeliverGuarded([] { return true; }));
  EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("List index out of bounds (5)"); }));
  ASSERT_EQ(prompts->Asked().size(), 1u);
  EXPECT_EQ(prompts->Asked()[0].text, QStringLiteral("List index out of bounds (5)"));
  EXPECT_EQ(prompts->Asked()[0].caption, QStringLiteral("Sorvinaxel"));
  DebuggerAttached = true;
  // With a debugger the exception leaves DeliverGuarded, and the count below stays at 1 because no
  // box is shown.
  EXPECT_THROW(DeliverGuarded([]() -> bool { throw std::runtime_error("seen by the debugger"); }),
               std::runtime_error);
  EXPECT_EQ(prompts->Asked().size(), 1u);
  // The flag and the prompt service are global, so later tests would inherit them.
  DebuggerAttached = false;
  SetPromptService(nullptr);
}

}  // namespace
}  // namespace sorv
