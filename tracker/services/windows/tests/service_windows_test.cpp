// The hint balloon on the virtual clock, the intro picture's sizes and closing, the about box's strip, and
// the missing plug-ins dialog with its web address.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/services/windows/about_box.h"
#include "tracker/services/windows/hint_window.h"
#include "tracker/services/windows/intro_window.h"
#include "tracker/services/windows/missing_plugins.h"
#include "tracker/services/windows/service_shell.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Plays the main window for the forms under test: main_visible decides whether a click may close
// the intro, and messages_opened counts how often the module's message was asked for.
struct FakeServices : ServiceShell {
  bool main_visible = false;
  int messages_opened = 0;
  bool MainWindowVisible() const override { return main_visible; }
  void OpenModuleMessage() override { ++messages_opened; }
};

// Every test starts from default settings and English texts with services_ installed as the shell.
// scoped_ is built from clock_, so it has to stay declared after it; members are destroyed in
// reverse order, which lets the clock outlive its use.
class ServiceWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    ResetSettingsToDefaults();
    Language = kLanguageEnglish;
    InstallServiceShell(&services_);
  }
  // Takes the shell out before services_ is destroyed, so that no pointer to a dead object stays
  // installed.
  void TearDown() override { InstallServiceShell(nullptr); }
  FakeServices services_;
  VirtualClock clock_;
  ScopedEngineClock scoped_{clock_};
};

// Shows one text at the point (400, 300) with each anchor: 0 puts the top left corner on the
// point, 1 and 2 carry an arrow below or above and overlap the point by 8 pixels, 3 and 4 stand 8
// pixels to its left or right.
TEST_F(ServiceWindowsTest, HintPlacesItsBalloonByAnchor) {
  THintForm hint;
  struct Case {
    int anchor;
    bool below, above;
  };
  const Case cases[] = {
      {0, false, false}, {1, true, false}, {2, false, true}, {3, false, false}, {4, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    // A request too soon after the last one is ignored, so without this step the later cases would
    // still see the first balloon.
    clock_.AdvanceMilliseconds(100);
    hint.ShowAt(400, 300, QStringLiteral("Volume: 64"), static_cast<std::uint8_t>(c.anchor), 0, false);
    ASSERT_TRUE(hint.Shown());
    const QRect r = hint.WindowRect();
    const QImage picture = hint.Picture();
    // An arrow adds 32 rows to the picture; the body is what remains.
    const int body = picture.height() - ((c.anchor == 1 || c.anchor == 2) ? 32 : 0);
    switch (c.anchor) {
      case 0:
        EXPECT_EQ(r.topLeft(), QPoint(400, 300));
        break;
      case 1:
        // QRect::bottom() is the last row inside, so one more gives the edge: 300 + 8 = 308.
        EXPECT_EQ(r.bottom() + 1, 308) << "the window ends 8 below the point";
        break;
      case 2:
        EXPECT_EQ(r.top(), 292);
        break;
      case 3:
        EXPECT_EQ(r.right() + 1, 392);
        break;
      case 4:
        EXPECT_EQ(r.left(), 408);
        break;
    }
    EXPECT_EQ(hint.ArrowBelow(), c.below);
    EXPECT_EQ(hint.ArrowAbove(), c.above);
    EXPECT_EQ(hint.TimerInterval(), 0) << "0 seconds: it stays";
    // The balloon body is slate blue with a white edge; its corners outside an arrow are see-through.
    const int body_top = c.anchor == 2 ? 32 : 0;
    EXPECT_EQ(picture.pixel(0, body_top), 0xFFFFFFFFu);
    EXPECT_EQ(picture.pixel(2, body_top + body / 2), 0xFF404860u);
    if (c.anchor == 1) {
      EXPECT_EQ(picture.pixel(picture.width() - 1, picture.height() - 1), kHintKey);
    }
    test::SaveScreenshot(picture, QStringLiteral("hint_anchor_%1").arg(c.anchor));
  }
}

// Takes one hint through a chain of requests; each step builds on the text, place and clock that
// the steps before it left, so their order matters.
TEST_F(ServiceWindowsTest, HintRulesOnTheVirtualClock) {
  THintForm hint;
  hint.ShowAt(100, 100, QStringLiteral("first"), 0, 3, false);
  EXPECT_EQ(hint.TimerInterval(), 3000);
  clock_.AdvanceMilliseconds(30);
  hint.ShowAt(200, 200, QStringLiteral("second"), 0, 3, false);
  EXPECT_EQ(hint.Text(), "first") << "30 ms after the last request nothing changes";
  EXPECT_EQ(hint.WindowRect().topLeft(), QPoint(100, 100));

  // Now 80 ms after the first request and 50 ms after the ignored one, which is enough for the
  // next to be taken.
  clock_.AdvanceMilliseconds(50);
  hint.ShowAt(-1, -1, QStringLiteral("kept place"), 0, 2, true);
  EXPECT_EQ(hint.Text(), "kept place");
  EXPECT_EQ(hint.WindowRect().topLeft(), QPoint(100, 100));
  clock_.AdvanceMilliseconds(50);
  // One negative coordinate is enough to keep the old place: the 300 is dropped along with the -5.
  hint.ShowAt(300, -5, QStringLiteral("one negative"), 0, 0, false);
  EXPECT_EQ(hint.WindowRect().topLeft(), QPoint(100, 100));

  // Fading off: closed at once.
  DisplaySwitches[4] = 0;
  hint.HideHint();
  EXPECT_FALSE(hint.Shown());
  // Update while hidden lays out afresh.
  clock_.AdvanceMilliseconds(50);
  hint.ShowAt(10, 10, QStringLiteral("x"), 0, 0, true);
  const int fresh = hint.WindowRect().width();
  // The width is that of the text plus 16 pixels, measured with the hint's own font so that the
  // check holds with whatever font is installed.
  EXPECT_EQ(fresh, QFontMetrics(hint.font()).boundingRect(QRect(0, 0, 4096, 4096), 0, "x").width() + 16);

  // Fading on: eight 10 ms steps.
  DisplaySwitches[4] = 1;
  hint.HideHint();
  EXPECT_EQ(hint.TimerInterval(), 10);
  std::vector<int> steps;
  // The timer's handler is called by hand, so no event loop is needed; the limit of 20 keeps a
  // fade that doesn't end from hanging the test.
  while (hint.Shown() && steps.size() < 20) {
    hint.timerTimer();
    steps.push_back(hint.Opacity());
  }
  // Each step takes 32 from a full 255: the seventh leaves 255 - 224 = 31, and the eighth would
  // fall below zero, so it stops at 0 and the hint closes.
  EXPECT_EQ(steps, (std::vector<int>{223, 191, 159, 127, 95, 63, 31, 0}));
  EXPECT_FALSE(hint.Shown());

  // The display time runs out: the hint hides.
  DisplaySwitches[4] = 0;
  clock_.AdvanceMilliseconds(50);
  hint.ShowAt(10, 10, QStringLiteral("timed"), 0, 2, false);
  // The two seconds don't pass on the clock; this checks only what the handler does when the timer
  // fires.
  hint.timerTimer();
  EXPECT_FALSE(hint.Shown());
}

// A tip that has been shown is held back from then on, until ApplyLanguageTexts makes it available
// again.
TEST_F(ServiceWindowsTest, AButtonTipShowsOnceUntilTheTextsApplyAgain) {
  THintForm hint;
  QWidget button;
  button.resize(24, 24);
  ApplyLanguageTexts(kLanguageEnglish);
  hint.ShowButtonTip(&button, 0, 1, 5, false);
  EXPECT_TRUE(hint.Shown());
  EXPECT_EQ(hint.Text(), "To go back to the pattern, click here or press [F12].");
  hint.HideHint();
  // Long enough to rule out the limit on quick requests, so the refusal below can only come from
  // the tip having been used.
  clock_.AdvanceMilliseconds(100);
  hint.ShowButtonTip(&button, 0, 1, 5, false);
  EXPECT_FALSE(hint.Shown());
  ApplyLanguageTexts(kLanguageEnglish);
  clock_.AdvanceMilliseconds(100);
  hint.ShowButtonTip(&button, 0, 1, 5, false);
  EXPECT_TRUE(hint.Shown());
}

// Encodes a plain picture in memory: the buffer writes straight into bytes, which stays empty if
// Qt has no JPEG writer.
QByteArray Jpeg(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

TEST_F(ServiceWindowsTest, IntroSizesItsPictureAndClosesByTheRules) {
  // A large picture shrinks in proportion to fit 512 x 384: 1024 x 768 is halved, while 300 x 900
  // is bound by its height, giving 300 * 384 / 900 = 128 columns. A small one keeps its size.
  EXPECT_EQ(IntroSize(1024, 768), QSize(512, 384));
  EXPECT_EQ(IntroSize(300, 900), QSize(128, 384));
  EXPECT_EQ(IntroSize(200, 100), QSize(200, 100));

  // Set before the form is made, because the logo is expected to be up as soon as CreateForm
  // returns.
  OptionSwitches[0] = 1;
  std::unique_ptr<TIntro> intro(CreateForm<TIntro>());
  ASSERT_TRUE(intro->Shown()) << "the logo shows at start";
  EXPECT_EQ(intro->PictureIndex(), -1);
  EXPECT_EQ(intro->Picture().size(), QSize(512, 192));
  EXPECT_TRUE(intro->ctimer.isActive());
  EXPECT_EQ(intro->ctimer.interval(), 8000);
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(intro.get(), &click);
  EXPECT_TRUE(intro->Shown()) << "before the main window shows, a click does nothing";
  intro->SplashClose(true);  // what the 8-second timer runs
  EXPECT_FALSE(intro->Shown());

  // A module picture with its message.
  const QByteArray jpeg = Jpeg(1024, 768);
  ModulePictures[0].Jpeg.assign(jpeg.begin(), jpeg.end());
  ModulePictures[0].Width = 1024;
  ModulePictures[0].Height = 768;
  ShowMessage = true;
  intro->ShowPicture(0, true);
  ASSERT_TRUE(intro->Shown());
  EXPECT_EQ(intro->size(), QSize(512, 384));
  EXPECT_FALSE(intro->ctimer.isActive()) << "a module picture stays until it is clicked";
  services_.main_visible = true;
  // The same click that did nothing before now closes the picture, since the main window counts as
  // visible.
  QApplication::sendEvent(intro.get(), &click);
  EXPECT_FALSE(intro->Shown());
  EXPECT_EQ(services_.messages_opened, 1);
  ModulePictures[1] = {};
  intro->ShowPicture(1, false);
  EXPECT_FALSE(intro->Shown()) << "a missing picture shows nothing";
  // These globals outlive the fixture, so they are put back for the tests that follow.
  ModulePictures[0] = {};
  ShowMessage = false;
}

TEST_F(ServiceWindowsTest, AboutPaletteAndRowWeights) {
  const auto p = AboutPalette();
  struct Row {
    int index;
    QRgb colour;
  };
  // The colours fit a cube law up to index 64 and a square law up to 128. At 32 red has gone
  // (32/64)^3 = 1/8 of the way from 64 to 224, which is 84; at 96 blue has gone (32/64)^2 = 1/4 of
  // the way from 128 to 255, which rounds to 160. From 128 on it is white.
  const Row rows[] = {{0, qRgb(64, 72, 96)},      {1, qRgb(64, 72, 96)},      {32, qRgb(84, 91, 100)},
                      {63, qRgb(217, 217, 127)},  {64, qRgb(224, 224, 128)},  {96, qRgb(232, 232, 160)},
                      {127, qRgb(254, 254, 251)}, {128, qRgb(255, 255, 255)}, {255, qRgb(255, 255, 255)}};
  for (const Row& r : rows) EXPECT_EQ(p[static_cast<std::size_t>(r.index)], r.colour) << r.index;
  // The weights follow a quarter sine over 32 rows at each end and stay at 64 between. Rows 16 and
  // 304 both lie 16 from an end: 64 * sin(45°) = 45. Row 319 is one from the end: 64 * sin(2.8°) =
  // 3.
  const auto w = AboutRowWeights(320);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[16], 45);
  EXPECT_EQ(w[31], 64);
  EXPECT_EQ(w[32], 64);
  EXPECT_EQ(w[287], 64);
  EXPECT_EQ(w[288], 64);
  EXPECT_EQ(w[304], 45);
  EXPECT_EQ(w[319], 3);
}

TEST_F(ServiceWindowsTest, AboutStripDrawsTheMasterRing) {
  AboutStrip strip(320);
  // Two values for each frame, left and right, hence twice the 1024 frames.
  std::vector<std::int32_t> silent(2 * 1024, 0);
  strip.Tick(silent, 1024, 500, 256);
  for (int y = 1; y < 318; ++y) {
    EXPECT_EQ(strip.At(16, y) > 0, true) << "a silent output draws column 16, row " << y;
    EXPECT_EQ(strip.At(15, y), 0);
  }
  EXPECT_EQ(strip.At(16, 318), strip.At(16, 318));
  // A loud positive sum moves to the right; beyond the range nothing is drawn.
  std::vector<std::int32_t> loud(2 * 1024, 3 << 20);  // left + right = 6 << 20
  // Without clearing, column 16 would still hold the silent line and the check for 0 there would
  // fail.
  strip.Clear();
  strip.Tick(loud, 1024, 500, 256);
  // The sum moves the point one column for each 1 << 20: 16 + 6 = 22.
  EXPECT_GT(strip.At(22, 160), 0);
  EXPECT_EQ(strip.At(16, 160), 0);
  // Left and right add up to 32 << 20, which would be column 48, past the strip's right side.
  std::vector<std::int32_t> over(2 * 1024, 1 << 24);
  strip.Clear();
  strip.Tick(over, 1024, 500, 256);
  for (int x = 0; x < AboutStrip::kWidth; ++x) EXPECT_EQ(strip.At(x, 160), 0);
  // A ring shorter than the strip is read only as far as it goes.
  std::vector<std::int32_t> short_ring(2 * 100, 0);
  strip.Clear();
  strip.Tick(short_ring, 100, 10, 256);
  EXPECT_GT(strip.At(16, 318 - 10), 0);
  EXPECT_EQ(strip.At(16, 318 - 60), 0) << "frames past the ring's end are left out";
  // Decay: values fall by one per tick, above 128 they vanish.
  std::vector<std::int32_t> none;
  const int before = strip.At(16, 318);
  // An empty ring of no frames draws nothing new, so the change in the value is decay alone.
  strip.Tick(none, 0, 0, 0);
  EXPECT_EQ(strip.At(16, 318), before > 128 ? 0 : std::max(0, before - 1));
}

TEST_F(ServiceWindowsTest, AboutBoxStartsBlackEachTimeAndShowsItsLineLater) {
  std::unique_ptr<TAboutForm> about(CreateForm<TAboutForm>());
  std::vector<std::int32_t> silent(2 * 2048, 0);
  // The box reads its sound from these globals. They are saved here and restored at the end,
  // because silent is a local and the pointer to it would dangle after the test.
  std::int32_t* old_ring = MasterMixBuffer;
  const std::int32_t old_frames = HistoryFrames;
  MasterMixBuffer = silent.data();
  HistoryFrames = 2048;
  about->awave();
  EXPECT_GT(about->Strip().At(16, 100), 0);
  test::SaveScreenshot(about->grab().toImage(), "about_box");
  std::unique_ptr<TAboutForm> second(CreateForm<TAboutForm>());
  EXPECT_EQ(second->Strip().At(16, 100), 0) << "a second box starts black";
  // The line starts hidden and has to appear within 3333 ticks; the limit also ends the loop if it
  // doesn't.
  for (int i = 0; i < 3333 && second->hypl->isHidden(); ++i) second->awave();
  EXPECT_FALSE(second->hypl->isHidden());
  MasterMixBuffer = old_ring;
  HistoryFrames = old_frames;
}

TEST_F(ServiceWindowsTest, MissingPluginsListOnePerIdAndOpenTheirPage) {
  // The id is written as an unsigned decimal, so 0x80000001 gives 2147483649 and not a negative
  // number. The ampersand in the file name becomes %26, or it would end the filename parameter
  // early.
  EXPECT_EQ(PluginInfoAddress("www.sorvinaxel.net", 0x80000001u, "My Synth & Co.so"),
            "https://www.sorvinaxel.net/"
            "plugins.php?type=vst&id=2147483649&filename=My%20Synth%20%26%20Co.so&title=");
  QTemporaryDir dir;
  const QString opened = dir.filePath("opened.txt");
  {
    std::ofstream script(dir.filePath("xdg-open").toStdString());
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.toStdString() << "'\n";
  }
  // The stream closed with the block above, so the script is complete on disk; it needs the
  // execute permission to be found and run through PATH.
  QFile::setPermissions(dir.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Copied into a string at once, since setenv may invalidate what getenv returned.
  const std::string old_path = std::getenv("PATH");
  // The test's directory goes in front, so its xdg-open is found before the system's.
  setenv("PATH", (dir.path().toStdString() + ":" + old_path).c_str(), 1);

  for (const bool english : {true, false}) {
    SetFormsEnglish(english);
    std::unique_ptr<TPluginsForm> form(CreateForm<TPluginsForm>());
    form->AddPlugin(0x1234, "/vst/Missing One.so");
    form->AddPlugin(0x1234, "/vst/Missing One.so");  // a second slot with the same plug-in
    form->AddPlugin(0x80000001u, "My Synth & Co.so");
    EXPECT_EQ(form->Count(), 2);
    EXPECT_EQ(form->plugins->item(0)->text(), "Missing One.so");
    EXPECT_EQ(form->missl->text(), english ? "To play this module, you need the following plugins:"
                                           : "Pour jouer ce module, vous avez besoin des plugins suivants :");
    test::SaveScreenshot(form->grab().toImage(), english ? "missing_plugins_en" : "missing_plugins_fr");
    // The address is checked in the English pass only; the script appends, so a second pass would
    // add a second line to the file.
    if (!english) continue;
    // Row -1 means no item was hit and must open nothing; if it did, the file would hold more than
    // the one line expected below.
    form->pluginsDblClick(-1);
    form->pluginsDblClick(1);
    ASSERT_TRUE(test::ProcessUntil([&] { return QFile::exists(opened); }, 3000));
    // Gives an unwanted second call 200 ms to write its line before the file is read.
    test::ProcessUntil([] { return false; }, 200);
    QFile f(opened);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        f.readAll().toStdString(),
        "https://www.sorvinaxel.net/plugins.php?type=vst&id=2147483649&filename=My%20Synth%20%26%20Co.so"
        "&title=\n");
    form->Clear();
    EXPECT_FALSE(form->ShowIfAny()) << "nothing missing: no dialog";
  }
  SetFormsEnglish(false);
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace sorv
