// The browser on the test display, driven by real mouse clicks (xdotool): a double click loads a module or
// a sample file, and the module node then shows what `modtool info` reports of the same file.
#include <gtest/gtest.h>

#include <QListView>
#include <QProcess>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/tests/temp_folder.h"
#include "tools/modtool/tests/modtool_runner.h"
#include "tools/modtool/tests/small_modules.h"
#include "tracker/services/browser/browser_form.h"
#include "tracker/services/browser/browser_load.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Blocks for up to five seconds. A program that is missing, hangs, crashes or returns a nonzero
// code all give false, so callers need only this one answer.
bool Xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Answers true for one option alone, and only while `replace` is set; a test flips the field to
// change where a sample file is loaded.
struct SwitchShell : BrowserShell {
  bool OptionSwitch(int index) override { return index == kOptionReplaceCurrentItem && replace; }
  bool replace = false;
};

// As the main window does after a load: the browser rebuilds its module node.
struct RebuildingHost : ModuleFileHost {
  // Does nothing while there is no form, so a load does not depend on the browser being open.
  void RefreshAfterLoad() override {
    if (BrowserForm != nullptr) BrowserForm->RebuildModuleNode();
  }
};

// Builds a mono 8-bit PCM file at 8000 Hz in memory, each byte of `frames` being one frame.
std::vector<std::uint8_t> Wav8(const std::vector<std::uint8_t>& frames) {
  std::vector<std::uint8_t> b;
  using modtool_test::Put16;
  using modtool_test::Put32;
  for (char c : std::string("RIFF")) b.push_back(static_cast<std::uint8_t>(c));
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
  // data header make 36, so nine frames give 45.
  Put32(b, 36 + static_cast<unsigned>(frames.size()));
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, 8000);
  // Bytes per second equal the sample rate here, because a frame is one channel of one byte.
  Put32(b, 8000);
  Put16(b, 1);
  Put16(b, 8);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, static_cast<unsigned>(frames.size()));
  b.insert(b.end(), frames.begin(), frames.end());
  return b;
}

// Gives each test a folder with one module and one sample file and a shown browser that lists it.
// The song data are globals, so SetUp resets them before the form exists.
class BrowserX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves `form` null, and TearDown still runs afterwards; resetting an empty
    // pointer is harmless.
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    if (!Xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
    if (!AudioLock) CreateAudioLocks();
    FT2Mode = false;
    InitModuleData();
    ResetModule(kResetAll);
    InitSampleFormats();
    // The host is registered by address and is a member of the fixture, so TearDown has to take it
    // out again before the fixture goes.
    SetModuleFileHost(&host);
    modtool_test::WriteBytes(folder.path() / "song.xm", modtool_test::SmallXM(2, true));
    wav = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    modtool_test::WriteBytes(folder.path() / "tone.wav", Wav8(wav));
    form.reset(CreateForm<TBrowserForm>());
    form->InstallShell(&shell);
    form->move(0, 0);
    form->show();
    // The clicks go to screen positions, not to a widget, so the window must really be on the
    // display before a test aims at it.
    ASSERT_TRUE(
        test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    QTreeWidgetItem* node = form->RevealFolder(folder.path());
    ASSERT_NE(node, nullptr);
    form->list->setCurrentItem(node);
    // The two files written above are the folder's whole content; a different count means the list
    // was not filled.
    ASSERT_EQ(form->RowCount(), 2);
  }
  void TearDown() override {
    form.reset();
    SetModuleFileHost(nullptr);
  }
  // A real double click on the row of that caption in the details view.
  void DoubleClick(const QString& caption) {
    int row = -1;
    for (int r = 0; r < form->RowCount(); ++r)
      if (form->RowText(r) == caption) row = r;
    ASSERT_GE(row, 0) << caption.toStdString();
    QTreeView* view = form->content->DetailView();
    // The rectangle is relative to the viewport, below the header, so the viewport and not the
    // view must map it to the screen.
    const QRect rect = view->visualRect(form->content->Model()->index(row, 0));
    const QPoint at = view->viewport()->mapToGlobal(rect.center());
    // Two presses of the left button 80 ms apart, close enough for the toolkit to take them as one
    // double click.
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
  }

  RebuildingHost host;
  SwitchShell shell;
  std::unique_ptr<TBrowserForm> form;
  testing::TempFolder folder;
  std::vector<std::uint8_t> wav;
};

// Uses the tool's report as the expected value for the title, the instrument count and the pattern
// count, so no numbers are written down here.
TEST_F(BrowserX11, DoubleClickOnAModuleLoadsIt) {
  const modtool_test::ModtoolRun info =
      modtool_test::RunModtool("info " + (folder.path() / "song.xm").string(), false);
  ASSERT_EQ(info.Status, 0);
  DoubleClick(QStringLiteral("song.xm"));
  ASSERT_TRUE(test::ProcessUntil([] { return ModuleTitle.Str() == "tool song"; }, 4000));
  // The condition is never met, so this just runs the event loop for 100 ms and lets work that
  // follows the title change finish.
  test::ProcessUntil([] { return false; }, 100);
  // The quotes around the caption make the whole title match, not just its beginning.
  EXPECT_NE(info.Output.find("\"title\":\"" + form->ModuleNode()->text(0).toStdString() + "\""),
            std::string::npos)
      << info.Output;
  EXPECT_NE(info.Output.find("\"instruments\":" + std::to_string(form->InstrumentsNode()->childCount())),
            std::string::npos)
      << info.Output;
  form->list->setCurrentItem(form->PatternsNode());
  EXPECT_NE(info.Output.find("\"patterns\":" + std::to_string(form->RowCount())), std::string::npos)
      << info.Output;
  form->ModuleNode()->setExpanded(true);
  test::SaveScreenshot(form->grab().toImage(), "browser_x11_module");
}

// Loads the same file twice: first into the free slot after an occupied one, then over the current
// sample.
TEST_F(BrowserX11, DoubleClickOnASampleFillsTheFirstFreeOrTheCurrentOne) {
  // Occupies slot 0 with four bytes, which makes slot 1 the first free one. The block is released
  // to the global array, which holds it from here on.
  SampleData[0] = SampleBlock::Allocate(4).Release();
  Samples[0].Length = Samples[0].Frames = 4;
  Samples[0].BytesPerFrame = Samples[0].BytesPerSample = Samples[0].Channels = 1;
  DoubleClick(QStringLiteral("tone.wav"));
  ASSERT_TRUE(test::ProcessUntil([] { return SampleData[1] != nullptr; }, 4000));
  ASSERT_EQ(Samples[1].Length, wav.size());
  const modtool_test::ModtoolRun read =
      modtool_test::RunModtool("sample " + (folder.path() / "tone.wav").string(), false);
  ASSERT_EQ(read.Status, 0);
  const std::string shape = "\"frames\":" + std::to_string(Samples[1].Frames) +
                            ",\"channels\":1,\"bits\":8,\"rate\":" + std::to_string(Samples[1].Rate);
  EXPECT_NE(read.Output.find(shape), std::string::npos) << read.Output << " / " << shape;
  // 8-bit WAV data is unsigned; the song keeps signed bytes.
  for (std::size_t i = 0; i < wav.size(); ++i)
    EXPECT_EQ(static_cast<int>(static_cast<std::int8_t>(SampleData[1][i])), wav[i] - 128) << i;
  // With the option on and slot 0 current, the second load must change slot 0 from 4 to 9 frames
  // and leave slot 2 empty.
  shell.replace = true;
  CurSample = 0;
  DoubleClick(QStringLiteral("tone.wav"));
  ASSERT_TRUE(test::ProcessUntil([] { return Samples[0].Length == 9; }, 4000));
  EXPECT_EQ(SampleData[2], nullptr);
  EXPECT_EQ(std::memcmp(SampleData[0], SampleData[1], wav.size()), 0);
}

}  // namespace
}  // namespace sorv
