// The gallery on the real X server of the test display, themed and plain, saved as pictures, and a window
// moved inside the screen's work area.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWindow>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/controls/tests/gallery.h"

namespace sorv {
namespace {

class OnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
  }
};

QImage Photograph(QWidget* w) {
  test::ProcessUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); });
  // With no window manager the window takes the focus only when asked, and the focused button shows it.
  w->activateWindow();
  test::ProcessUntil([&] { return w->isActiveWindow(); }, 1000);
  test::ProcessUntil([] { return false; }, 200);
  return w->screen()->grabWindow(w->winId()).toImage();
}

TEST_F(OnDisplay, GalleryThemedAndPlain) {
  struct Case {
    bool themed, skinned;
    const char* name;
  };
  for (const Case& c : {Case{false, false, "gallery_plain"}, Case{true, false, "gallery_themed"},
                        Case{true, true, "gallery_themed_skinned"}}) {
    ThemedLook = c.themed;
    test::Gallery g = test::BuildGallery();
    if (c.skinned) SkinForm(*g.form);
    g.form->resize(g.form->sizeHint());
    const QImage shot = Photograph(g.form.get());
    ASSERT_FALSE(shot.isNull()) << c.name;
    test::SaveScreenshot(shot, QString::fromLatin1(c.name));
    // On the screen, the themed status bar shows its colour where the plain one does not.
    const QPoint status = g.status->mapTo(g.form.get(), QPoint(110, 10));
    EXPECT_EQ(shot.pixel(status) == qRgb(0x40, 0x48, 0x60), c.themed) << c.name;
  }
  ThemedLook = false;
}

TEST_F(OnDisplay, ClampToWorkAreaMovesAWindowInsideTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->geometry(), QRect(0, 0, 1280, 1024));
  std::int16_t left = 1200, top = 1000;
  ClampToWorkArea(left, top, 300, 200);
  const QRect area = screen->availableGeometry();
  EXPECT_EQ(left, area.right() + 1 - 300);
  EXPECT_EQ(top, area.bottom() + 1 - 200);
  QWidget window;
  window.setGeometry(left, top, 300, 200);
  window.show();
  test::ProcessUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
  EXPECT_TRUE(area.contains(window.frameGeometry())) << window.frameGeometry().x() << "," << window.frameGeometry().y();
  EXPECT_EQ(window.geometry().topLeft(), QPoint(980, 824));
}

}  // namespace
}  // namespace sorv
