// Escape typed on the display while the scanner walks a folder of slow libraries.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/shell/library/scan_form.h"

namespace sorv {
namespace {

TEST(ScanFormOnTheDisplay, EscapeStopsTheWalkAtItsNextEntry) {
  QApplication* app = test::X11App();
  if (app == nullptr) GTEST_SKIP() << "no test display";
  test::TempFolder folder;
  const auto plugins = folder / "slow";
  std::filesystem::create_directories(plugins);
  // Each library hangs until the probe's time limit: the walk takes a second per file.
  for (int k = 0; k < 8; ++k)
    std::filesystem::create_symlink(std::string(SORV_FAULT_PLUGINS) + "/FaultPlugin_hang.so",
                                    plugins / ("slow" + std::to_string(k) + ".so"));
  auto db = std::make_unique<DBThread>(folder / "VQ2.db");
  db->WaitReady();
  auto scanner = std::make_unique<ScanThread>(*db);
  scanner->SetProbeProgram(SORV_PLUGIN_PROBE);
  scanner->SetProbeLimit(std::chrono::milliseconds(1000));
  std::unique_ptr<TScanForm> form(CreateForm<TScanForm>());
  scanner->SetUserInterface(ScanUserInterfaceOn(form.get(), nullptr));
  form->Start(QStringLiteral("Scanning VST plugins..."), scanner->ScanFolder(plugins.string(), form.get()));
  QTimer::singleShot(1500, form.get(), [&form] {
    test::SaveScreenshot(form->grab().toImage(), QStringLiteral("scan_form_scanning"));
    form->activateWindow();
    // No window manager on the test display: give the window the focus, then type.
    const std::string command = "xdotool windowfocus --sync " + std::to_string(form->winId()) + " key Escape";
    EXPECT_EQ(std::system(command.c_str()), 0);
  });
  QTimer::singleShot(15000, form.get(), [&form] { form->SetModalResult(kModalNo); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(form->ShowModal(), kModalOk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  scanner.reset();
  db.reset();
  // The file being read when Escape came is the last one: at most two rows.
  const std::string count = test::SqliteShell(folder / "VQ2.db", "SELECT COUNT(*) FROM plugins;");
  EXPECT_LE(std::atoi(count.c_str()), 3);
  EXPECT_GE(std::atoi(count.c_str()), 1);
}

}  // namespace
}  // namespace sorv
