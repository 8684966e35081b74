// The options dialog on the test display, answered with real keys and clicks (xdotool): OK without a change,
// typed export rates, the presets, the switch rows and the ASIO page opened with Shift held.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"
#include "tracker/services/options/tests/options_fixture.h"

namespace sorv {
namespace {

// Drives the options dialog, which lives in the test process, with real X key and mouse events
// sent by xdotool. RunModal queues the steps on a timer and then enters the modal loop, so the
// steps run while ShowModal blocks and have to close the dialog themselves by a key or a click.
// Keys and Click handle events for a moment after each xdotool run, because Qt takes them in on
// this same thread. The tests then check stored settings or texts noted during the steps; the last
// one works without a modal loop and saves pictures.
bool Xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  // A program that cannot be started also ends up false here, since waitForFinished fails; SetUp
  // uses that to detect a missing xdotool.
  return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OptionsDialogX11 : public testing::OptionsDialogTest {
 protected:
  OptionsDialogX11() : OptionsDialogTest(true, true) {}
  void SetUp() override {
    OptionsDialogTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked before
    // this one goes on.
    if (IsSkipped()) return;
    if (!Xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
  }
  // Once the dialog is up and focused, runs `steps` (each may send keys), then ends with `last` keys.
  int RunModal(std::function<void()> steps) {
    QTimer::singleShot(200, [this, steps] {
      // X refuses the focus to a window that is not yet viewable, so the exposure is awaited
      // before windowfocus, and the activation before any key is sent.
      test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
      Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(form->winId())});
      test::ProcessUntil([&] { return form->isActiveWindow(); }, 1000);
      steps();
    });
    return form->ShowModal();
  }
  void Keys(const QStringList& keys) {
    Xdotool(keys);
    // The condition never holds, so this handles events for the whole 60 ms and the widgets have
    // the keys before the caller reads them.
    test::ProcessUntil([] { return false; }, 60);
  }
  void Click(QWidget* w) {
    // xdotool moves the pointer in screen coordinates, so the widget has to be on the page
    // currently shown.
    const QPoint p = w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
             QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
    test::ProcessUntil([] { return false; }, 80);
  }
};

TEST_F(OptionsDialogX11, OkWithoutAChangeLeavesTheSettingsFileAsItWas) {
  LoadSettings();
  OpenOutput("Wave A");
  // Saving once before the dialog puts the file in the form a save gives it; any byte that differs
  // after the second save then comes from the dialog.
  SaveSettings();
  const auto file = reg::StoreFile(reg::Root::CurrentUser);
  const std::string before = FileBytes(file);
  MakeDialog(true);
  const int result = RunModal([this] { Keys({QStringLiteral("key"), QStringLiteral("Return")}); });
  EXPECT_EQ(result, kModalOk);
  EXPECT_TRUE(engine.Calls.empty());
  SaveSettings();
  EXPECT_EQ(FileBytes(file), before);
}

TEST_F(OptionsDialogX11, TypedExportRates) {
  struct Case {
    const char* typed;
    std::uint32_t stored;
  };
  MakeDialog(true);
  for (const Case c : {Case{"32000", 32000}, Case{"4000", 44100}, Case{"9999999999", 44100}}) {
    SCOPED_TRACE(c.typed);
    // Each round starts from 44100, so a refused entry shows: "32000" replaces it, while "4000",
    // under the minimum of 5000, and "9999999999", past 32 bits, leave 44100 stored.
    BuildPreferences.SamplingRate = 44100;
    RunModal([&] {
      form->config->setCurrentWidget(form->waveexport);
      test::ProcessUntil([] { return false; }, 60);
      Click(form->bfrequencyc->lineEdit());
      Keys({QStringLiteral("key"), QStringLiteral("ctrl+a")});
      Keys({QStringLiteral("type"), QString::fromUtf8(c.typed)});
      Click(form->okb);
    });
    EXPECT_EQ(std::uint32_t{BuildPreferences.SamplingRate}, c.stored);
  }
}

TEST_F(OptionsDialogX11, PresetsNewEngineAndThePluginMenuMark) {
  OptionSwitches.fill(0);
  MakeDialog(true);
  std::string after_cd, after_48000, after_96000;
  RunModal([&] {
    form->config->setCurrentWidget(form->waveexport);
    test::ProcessUntil([] { return false; }, 60);
    Click(form->presetc);
    // Home goes to the first entry and two Downs to the third, preset 2, which sets format item 3
    // at 44100 Hz.
    Keys({QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Return")});
    after_cd = (form->formatc->currentText() + " / " + form->bfrequencyc->currentText()).toStdString();
    Click(form->bfrequencyc->lineEdit());
    Keys({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    // Only the rate is typed and the format stays 16-bit stereo: 48000 then matches preset 3, "DAT
    // quality", and 96000 matches none, which shows as "(User defined)".
    Keys({QStringLiteral("type"), QStringLiteral("48000")});
    after_48000 = form->presetc->currentText().toStdString();
    Keys({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    Keys({QStringLiteral("type"), QStringLiteral("96000")});
    after_96000 = form->presetc->currentText().toStdString();
    // The switch rows: "New engine" by the keyboard (space toggles the current row).
    form->config->setCurrentWidget(form->general);
    test::ProcessUntil([] { return false; }, 60);
    Click(form->optionsc->viewport());
    // The click gives the list the keyboard focus but lands on whatever row is at the centre, so
    // row 21 is made current before space is sent.
    form->optionsc->setCurrentRow(21);
    Keys({QStringLiteral("key"), QStringLiteral("space")});
    Click(form->okb);
  });
  EXPECT_EQ(after_cd, "16-bit Stereo / 44 100 Hz");
  EXPECT_EQ(after_48000, "DAT quality");
  EXPECT_EQ(after_96000, "(User defined)");
  EXPECT_EQ(OptionSwitches[21], 1);
  EXPECT_TRUE(form->optionsc->item(22)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(form->optionsc->item(6)->text().toStdString(), "Keyjazz");
  EXPECT_EQ(std::count(shell.Calls.begin(), shell.Calls.end(), "MarkPluginMenu"), 0);
  EXPECT_EQ(std::uint32_t{BuildPreferences.SamplingRate}, 96000u);
}

TEST_F(OptionsDialogX11, ShiftHeldShowsTheAsioChannelNumbers) {
  backend.Asio.Drivers = {{"Fake ASIO", {}}};
  EnumerateSoundDevices();
  MakeDialog(true);
  QStringList plain, numbered;
  RunModal([&] {
    form->config->setCurrentWidget(form->audio);
    test::ProcessUntil([] { return false; }, 60);
    form->plist->setCurrentIndex(DeviceIndex("ASIO: Fake ASIO"));
    for (int i = 0; i < form->clasio->count(); ++i) plain << form->clasio->item(i)->text();
    // A combo box signals no change when its index stays the same, so another entry is chosen
    // first; otherwise the second choice of the driver would not fill the channel list again.
    form->plist->setCurrentIndex(0);
    // Shift is pressed by a separate command and stays down while the channel list is filled. It
    // has to be released afterwards, or the X server would keep it held for the later click.
    Keys({QStringLiteral("keydown"), QStringLiteral("shift")});
    form->plist->setCurrentIndex(DeviceIndex("ASIO: Fake ASIO"));
    Keys({QStringLiteral("keyup"), QStringLiteral("shift")});
    for (int i = 0; i < form->clasio->count(); ++i) numbered << form->clasio->item(i)->text();
    test::SaveScreenshot(form->grab().toImage(), QStringLiteral("options_asio_numbers"));
    Click(form->cancelb);
  });
  ASSERT_EQ(plain.size(), 8);
  EXPECT_EQ(plain[0].toStdString(), "Fake ASIO 1");
  ASSERT_EQ(numbered.size(), 8);
  // The number in brackets counts from zero, so channel 1 shows (0) and channel 8 shows (7).
  EXPECT_EQ(numbered[0].toStdString(), "Fake ASIO 1 (0)");
  EXPECT_EQ(numbered[7].toStdString(), "Fake ASIO 8 (7)");
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// Every page and the windows dialog as the X server shows them.
TEST_F(OptionsDialogX11, PagesOnTheDisplay) {
  backend.Asio.Drivers = {{"Fake ASIO", {}}};
  EnumerateSoundDevices();
  for (const bool english : {false, true}) {
    MakeDialog(english);
    form->show();
    ASSERT_TRUE(
        test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    for (int i = 0; i < form->config->count(); ++i) {
      form->config->setCurrentIndex(i);
      test::ProcessUntil([] { return false; }, 60);
      // This reads the pixels from the display, where form->grab() would have Qt paint the widget
      // anew. The page therefore needs the 60 ms above to be drawn first.
      const QImage shot = form->windowHandle()->screen()->grabWindow(form->winId()).toImage();
      EXPECT_FALSE(shot.isNull());
      test::SaveScreenshot(shot, QStringLiteral("options_x11_%1_%2")
                                     .arg(form->config->widget(i)->objectName(), english ? "en" : "fr"));
    }
    form->close();
  }
  windows->show();
  ASSERT_TRUE(
      test::ProcessUntil([&] { return windows->windowHandle() && windows->windowHandle()->isExposed(); }));
  test::SaveScreenshot(windows->windowHandle()->screen()->grabWindow(windows->winId()).toImage(),
                       QStringLiteral("options_x11_windows"));
  windows->close();
}

}  // namespace
}  // namespace sorv
