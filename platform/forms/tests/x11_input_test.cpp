// Real input through the X server of the test display: keys typed by xdotool reach the event filter with
// their PC set-1 codes, and a real message box is shown and photographed.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/key_events.h"
#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"

namespace sorv {
namespace {

bool Xdotool(const QStringList& args, QString* out = nullptr) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return true;
}

class X11Input : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    if (!Xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
  }
};

// Records the activation events of a form.
class ActivationForm : public Form {
 public:
  std::vector<std::string> Events;

 protected:
  void FormActivate() override { Events.push_back("activate"); }
  void FormDeactivate() override { Events.push_back("deactivate"); }
};

TEST_F(X11Input, FormsLearnWhenTheyBecomeActiveAndWhenTheyStopBeingActive) {
  std::unique_ptr<ActivationForm> a(CreateForm<ActivationForm>()), b(CreateForm<ActivationForm>());
  a->setGeometry(50, 50, 200, 100);
  b->setGeometry(300, 50, 200, 100);
  a->show();
  b->show();
  for (ActivationForm* f : {a.get(), b.get()}) {
    test::ProcessUntil([&] { return f->windowHandle() && f->windowHandle()->isExposed(); });
    f->activateWindow();
    ASSERT_TRUE(test::ProcessUntil([&] { return f->isActiveWindow(); }));
  }
  test::ProcessUntil([&] { return !a->Events.empty() && a->Events.back() == "deactivate"; });
  ASSERT_FALSE(a->Events.empty());
  EXPECT_EQ(a->Events.front(), "activate");
  EXPECT_EQ(a->Events.back(), "deactivate");
  ASSERT_FALSE(b->Events.empty());
  EXPECT_EQ(b->Events.back(), "activate");
}

TEST_F(X11Input, TypedKeysGiveSetOneCodes) {
  std::unique_ptr<Form> form(CreateForm<Form>());
  form->setGeometry(100, 100, 300, 200);
  form->show();
  ASSERT_TRUE(test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
  const QString id = QString::number(form->winId());
  // There is no window manager on the test display: give the window the focus directly.
  ASSERT_TRUE(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}));
  test::ProcessUntil([&] { return form->isActiveWindow(); });

  KeyEventFilter filter;
  QWidget* const form_widget = form.get();
  std::vector<KeyMessage> seen;
  filter.OnKey = [&](QWidget* target, const KeyMessage& m) {
    EXPECT_EQ(target, form_widget);
    seen.push_back(m);
    return true;
  };
  filter.Install();

  // The keypad keys are named by their meaning without Num Lock, so that xdotool types them alone.
  struct Case {
    const char* keysym;
    std::uint8_t code;
    bool extended;
  };
  const Case cases[] = {
      {"a", 0x1E, false},         {"q", 0x10, false},          {"z", 0x2C, false},
      {"m", 0x32, false},         {"1", 0x02, false},          {"5", 0x06, false},
      {"0", 0x0B, false},         {"F1", 0x3B, false},         {"F2", 0x3C, false},
      {"F3", 0x3D, false},        {"F4", 0x3E, false},         {"F5", 0x3F, false},
      {"F6", 0x40, false},        {"F7", 0x41, false},         {"F8", 0x42, false},
      {"F9", 0x43, false},        {"F10", 0x44, false},        {"F11", 0x57, false},
      {"F12", 0x58, false},       {"Up", 0x48, true},          {"Down", 0x50, true},
      {"Left", 0x4B, true},       {"Right", 0x4D, true},       {"KP_Insert", 0x52, false},
      {"KP_End", 0x4F, false},    {"KP_Begin", 0x4C, false},   {"KP_Prior", 0x49, false},
      {"KP_Delete", 0x53, false}, {"KP_Left", 0x4B, false},
      {"KP_Add", 0x4E, false},    {"KP_Subtract", 0x4A, false}, {"KP_Multiply", 0x37, false},
      {"KP_Divide", 0x35, true},  {"KP_Enter", 0x1C, true},    {"Control_R", 0x1D, true},
      {"Control_L", 0x1D, false}, {"Alt_R", 0x38, true},       {"Alt_L", 0x38, false},
      {"Insert", 0x52, true},     {"Delete", 0x53, true},      {"Home", 0x47, true},
      {"End", 0x4F, true},
  };
  for (const Case& c : cases) {
    seen.clear();
    ASSERT_TRUE(Xdotool({QStringLiteral("key"), QString::fromLatin1(c.keysym)}))
        << c.keysym;
    const ScanCode want{c.code, c.extended};
    auto has = [&](bool down) {
      return std::any_of(seen.begin(), seen.end(), [&](const KeyMessage& m) {
        return m.down == down && !m.repeat && m.scan == want;
      });
    };
    test::ProcessUntil([&] { return has(true) && has(false); });
    EXPECT_TRUE(has(true)) << c.keysym;
    EXPECT_TRUE(has(false)) << c.keysym;
    // xdotool holds the left modifier of the same kind while it types a right one; nothing else may come.
    for (const KeyMessage& m : seen) {
      const bool left_modifier = !m.scan.extended && (m.scan.code == 0x1D || m.scan.code == 0x38);
      EXPECT_TRUE(m.scan == want || left_modifier) << c.keysym << " brought " << int(m.scan.code);
    }
  }
}

TEST_F(X11Input, ARealMessageBoxShowsItsCaptionAndButtons) {
  auto box = BuildMessageBox({QStringLiteral("Enregistrer les modifications ?"), QString(),
                              kMbYesNoCancel | kMbIconQuestion | kMbDefButton2});
  box->show();
  ASSERT_TRUE(test::ProcessUntil([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }));
  test::ProcessUntil([] { return false; }, 300);
  // The caption is the X window's own name; without a window manager there is no title bar to photograph,
  // so the picture shows the box and the name comes from the server.
  QString name;
  ASSERT_TRUE(Xdotool({QStringLiteral("getwindowname"), QString::number(box->winId())}, &name));
  EXPECT_EQ(name, QStringLiteral("Sorvinaxel"));
  QStringList texts;
  for (auto* b : box->buttons()) texts << b->text().remove(QLatin1Char('&'));
  texts.sort();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Yes")}));
  const QPixmap shot = box->screen()->grabWindow(0, box->x(), box->y(), box->width(), box->height());
  test::SaveScreenshot(shot.toImage(), QStringLiteral("message_box"));
  EXPECT_FALSE(shot.isNull());
  box->hide();
}

}  // namespace
}  // namespace sorv
