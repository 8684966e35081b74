#include "platform/forms/tests/qt_test_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <memory>

// Fontconfig and D-Bus keep caches that Qt never frees; only allocations made inside those two libraries are
// not reported as leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace sorv::test {

namespace {

// Kept to the end of the process and never destroyed: Qt's own statics go away before ours would.
QApplication*& App() {
  static QApplication* app = nullptr;
  return app;
}

QApplication* Make(const char* platform) {
  auto& app = App();
  if (app) return app;
  qputenv("QT_QPA_PLATFORM", platform);
  static int argc = 1;
  static char name[] = "sorvinaxel-test";
  static char* argv[] = {name, nullptr};
  app = new QApplication(argc, argv);
  // Text without smoothing keeps exact colours in glyphs, so that pixel checks can read text colours.
  QFont font(QStringLiteral("DejaVu Sans"), 9);
  font.setStyleStrategy(QFont::NoAntialias);
  QApplication::setFont(font);
  return app;
}

}  // namespace

QApplication& OffscreenApp() { return *Make("offscreen"); }

QApplication* X11App() {
  if (App()) return App();
  const char* display = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  qputenv("DISPLAY", display);
  return Make("xcb");
}

QString SaveScreenshot(const QImage& image, const QString& name) {
  const QString dir = QStringLiteral(SORV_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".png");
  image.save(path);
  return path;
}

bool ProcessUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace sorv::test
