#pragma once
// One Qt application per test process: on the offscreen platform, or on the X server of the test display.
#include <QApplication>
#include <QImage>
#include <QString>
#include <functional>

namespace sorv::test {

// The offscreen application (made on first use).
QApplication& OffscreenApp();
// The application on $SORVINAXEL_TEST_DISPLAY; nullptr when the variable is unset or the display does not
// open, so that the caller can skip.
QApplication* X11App();
// Saves a picture as <build>/screenshots/<name>.png and answers the path.
QString SaveScreenshot(const QImage& image, const QString& name);
// Runs the event loop until `done` or about two seconds have gone.
bool ProcessUntil(const std::function<bool()>& done, int ms = 2000);

}  // namespace sorv::test
