// The track effects window and the automation editor on the X server of the test display, with real mouse
// and key events (xdotool).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QWindow>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/track_effects/automation_form.h"
#include "tracker/editors/track_effects/tests/rules_fixture.h"
#include "tracker/editors/track_effects/track_effects_form.h"

namespace sorv {
namespace {

// Waits by running the event loop instead of blocking, so that the window can handle the mouse and
// key events while xdotool is still sending them. True needs a start within 2 seconds, an end
// within 5 and exit code 0.
bool RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(2000)) return false;
  test::ProcessUntil([&] { return p.state() == QProcess::NotRunning; }, 5000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    // The killed process is waited for, so that it has ended before its QProcess goes out of
    // scope.
    p.waitForFinished();
    return false;
  }
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class TrackEffectsX11 : public testing::RulesFixture {
 protected:
  void SetUp() override {
    if (test::X11App() == nullptr) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    // The check goes through sh because `command -v` is built into the shell and is not a program
    // of its own.
    if (!RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xdotool")}))
      GTEST_SKIP() << "xdotool is missing";
    RulesFixture::SetUp();
    TicksPerLine = 6;
    LinesPerBeat = 4;
    PatternRows[0] = 64;
    CurPattern = 0;
    TrackEffectShownTrack = 0;
    // Set last, so that a skipped SetUp leaves it false. The test framework calls TearDown even
    // after a skip, and the base must not be torn down without having been set up.
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    RulesFixture::TearDown();
  }
  void Show(QWidget* w) {
    w->move(40, 40);
    w->show();
    // Input sent before the window is exposed could miss it, so the wait comes before any xdotool
    // call.
    ASSERT_TRUE(test::ProcessUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    w->activateWindow();
    // The condition never holds, so events are simply processed for the whole 100 ms, which gives
    // the activation time to arrive.
    test::ProcessUntil([] { return false; }, 100);
  }
  void Xdo(const QStringList& args) {
    // A failed assertion leaves this helper but not the test that called it; the test goes on to
    // its own checks.
    ASSERT_TRUE(RunProgram(QStringLiteral("xdotool"), args)) << args.join(' ').toStdString();
    test::ProcessUntil([] { return false; }, 60);
  }
  void MoveTo(QWidget* w, QPoint p) {
    // xdotool moves the pointer in screen coordinates, not in those of the widget.
    const QPoint g = w->mapToGlobal(p);
    Xdo({QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y())});
  }
  void Button(const char* what, int button) { Xdo({QString::fromLatin1(what), QString::number(button)}); }
  void ClickAt(QWidget* w, QPoint p, int button) {
    MoveTo(w, p);
    Button("mousedown", button);
    Button("mouseup", button);
  }
  // Clicks into the edit, replaces its text by typing and presses Enter.
  void TypeInto(QLineEdit* edit, const char* text) {
    // The click gives the edit the keyboard focus; the keys that follow go to whichever widget has
    // it.
    ClickAt(edit, {10, 10}, 1);
    Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    QString rest = QString::fromLatin1(text);
    if (rest.startsWith(QLatin1Char('-'))) {  // xdotool would read it as an option
      Xdo({QStringLiteral("key"), QStringLiteral("minus")});
      rest.remove(0, 1);
    }
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), rest});
    // The distortion level edit acts on editingFinished, so without Return its value would not be
    // stored.
    Xdo({QStringLiteral("key"), QStringLiteral("Return")});
  }
  bool started = false;
};

TEST_F(TrackEffectsX11, TypedValuesOnThePages) {
  TFXForm* form = CreateForm<TFXForm>();
  Show(form);
  form->FormActivate();
  form->effectc->setCurrentIndex(kEffectDistortion);
  form->effectcChange(true);
  auto* level = form->findChild<QSlider*>(QStringLiteral("dlevb"));
  for (const char* text : {"-12 dB", "-12"}) {
    SCOPED_TRACE(text);
    // Puts the bar back to 0 dB, so the second text cannot pass on the 48 (-12 + 60) left by the
    // first.
    level->setValue(60);
    TypeInto(form->findChild<QLineEdit*>(QStringLiteral("dlevt")), text);
    EXPECT_EQ(level->value(), 48);
    EXPECT_EQ(Tracks[0].Params[0], 48);
  }

  form->effectc->setCurrentIndex(kEffectAnalogFilter);
  form->effectcChange(true);
  auto* cutoff = form->findChild<QLineEdit*>(QStringLiteral("aft"));
  // This edit acts on every key: "7" and "70" are held at the bar's minimum of 100, then 700 and
  // 7000 are taken as typed. The edit's own text is left alone meanwhile.
  TypeInto(cutoff, "7000");
  EXPECT_EQ(Tracks[0].Params[1], 7000);
  EXPECT_EQ(cutoff->text(), "7000");

  form->effectc->setCurrentIndex(kEffectDelay);
  form->effectcChange(true);
  TypeInto(form->findChild<QLineEdit*>(QStringLiteral("delayt")), "14");
  EXPECT_EQ(Tracks[0].Params[0], 14);
  auto* unit = form->findChild<QComboBox*>(QStringLiteral("delayc"));
  // The click opens the list, Down moves from ticks to lines and Return picks the entry, which
  // emits activated.
  ClickAt(unit, {10, 10}, 1);
  Xdo({QStringLiteral("key"), QStringLiteral("Down")});
  Xdo({QStringLiteral("key"), QStringLiteral("Return")});
  test::ProcessUntil([&] { return unit->currentIndex() == 1; });
  EXPECT_EQ(unit->currentIndex(), 1);
  EXPECT_EQ(form->findChild<QSlider*>(QStringLiteral("delayb"))->value(), 2);  // round(14 / 6)
  // Two lines would be 12 ticks, but changing the unit only changes what is shown; the stored 14
  // stays.
  EXPECT_EQ(Tracks[0].Params[0], 14);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("track_effects_x11_delay_lines"));
  delete form;
}

TEST_F(TrackEffectsX11, AutomationClicks) {
  TAutoForm* form = CreateForm<TAutoForm>();
  form->resize(640, 320);
  Show(form);
  form->SelectTarget(0);
  const auto at = [&](int line, int value) {
    // The 64 must match the rows SetUp gives pattern 0, or the clicks would land on other lines.
    return QPoint(GraphX(line, 64, form->Manager.Width), GraphY(value, {0, 65535}, form->Manager.Height));
  };
  ClickAt(form->envp, at(30, 40000), 3);
  const TAutomationEnvelope* env = AutomationEnvelopeAt(0, 0, kAutoVolumeEnvelope);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(env->PointCount, 1u);
  EXPECT_EQ(env->Points[0].Position, 0);
  ClickAt(form->envp, at(32, 20000), 3);
  ASSERT_EQ(env->PointCount, 2u);
  // Right while left holds the point deletes it.
  MoveTo(form->envp, at(32, 20000));
  // The buttons are pressed one by one instead of through ClickAt, because the left one has to be
  // still down when the right one is pressed.
  Button("mousedown", 1);
  Button("mousedown", 3);
  Button("mouseup", 3);
  Button("mouseup", 1);
  EXPECT_EQ(env->PointCount, 1u);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("automation_x11_one_point"));
  // The middle button on the only point frees the block.
  ClickAt(form->envp, at(0, env->Points[0].Value), 2);
  // From here on `env` points into a freed block and must not be read.
  EXPECT_EQ(AutomationTable[0][0].Envelopes, nullptr);
  delete form;
}

}  // namespace
}  // namespace sorv
