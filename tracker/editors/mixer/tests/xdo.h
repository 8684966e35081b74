#pragma once
// Runs xdotool while the event loop goes on, so that the windows see the events it sends.
#include <QProcess>
#include <QStringList>

#include "platform/forms/tests/qt_test_app.h"

namespace sorv::testing {

inline bool RunXdo(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(2000)) return false;
  test::ProcessUntil([&] { return p.state() == QProcess::NotRunning; }, 5000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace sorv::testing
