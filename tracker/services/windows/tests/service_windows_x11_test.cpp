// The hint balloon on the X server of the test display: the fuchsia of its picture lets the root window
// through (the window is shaped by its mask), and the pointer moving over the balloon hides it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/windows/hint_window.h"
#include "tracker/services/windows/service_shell.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

std::string Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return "!";
  return p.readAllStandardOutput().trimmed().toStdString();
}

class HintX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    for (const char* tool : {"xdotool", "xsetroot", "import", "convert"})
      if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << tool << " is not installed";
    ResetSettingsToDefaults();
    Language = kLanguageEnglish;
  }
  void TearDown() override { Tool(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("black")}); }
};

TEST_F(HintX11, TheRootShowsWhereTheBalloonIsFuchsiaAndThePointerHidesIt) {
  ASSERT_NE(Tool(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#20C040")}), "!");
  // The pointer away from where the balloon comes.
  Tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
  THintForm hint;
  hint.ShowAt(300, 300, QStringLiteral("Volume: 64"), 1, 0, false);
  ASSERT_TRUE(hint.Shown());
  ASSERT_TRUE(test::ProcessUntil([&] { return hint.windowHandle() && hint.windowHandle()->isExposed(); }));
  test::ProcessUntil([] { return false; }, 300);
  const QRect r = hint.WindowRect();
  const QImage picture = hint.Picture();
  // A see-through pixel (the corner beside the arrow) and one of the balloon's body.
  const QPoint key(picture.width() - 1, picture.height() - 1);
  ASSERT_EQ(picture.pixel(key), kHintKey);
  const QPoint body(2, (picture.height() - 32) / 2);
  const QString shot = test::SaveScreenshot(QImage(), QStringLiteral("hint_over_root"));
  ASSERT_NE(Tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                           QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.left()).arg(r.top()),
                                           QStringLiteral("+repage"), shot}),
            "!");
  auto pixel = [&](QPoint at) {
    return Tool(QStringLiteral("convert"),
               {shot, QStringLiteral("-format"), QStringLiteral("%[pixel:p{%1,%2}]").arg(at.x()).arg(at.y()),
                QStringLiteral("info:")});
  };
  EXPECT_EQ(pixel(key), "srgb(32,192,64)") << "the root colour where the picture is fuchsia";
  EXPECT_EQ(pixel(body), "srgb(64,72,96)") << "the balloon's own colour";

  // The pointer moving onto the balloon hides it.
  const QPoint inside = r.topLeft() + QPoint(r.width() / 2, (r.height() - 32) / 2);
  Tool(QStringLiteral("xdotool"),
      {QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())});
  Tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"), QStringLiteral("2"), QStringLiteral("1")});
  EXPECT_TRUE(test::ProcessUntil([&] { return !hint.Shown(); }));
}

}  // namespace
}  // namespace sorv
