// The export and sample-function dialogs on the X server of the test display: their pictures, Escape during
// a real-time Ogg export, and the delay and resample dialogs answered with real keys (xdotool).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tools/modtool/render_tool.h"
#include "tracker/engine/song_render_source.h"
#include "tracker/shell/export_dialogs/midi_form.h"
#include "tracker/shell/export_dialogs/ogg_form.h"
#include "tracker/shell/export_dialogs/sample_dialogs.h"
#include "tracker/shell/file_commands/tests/run_command.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_functions.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// True only when xdotool ends normally with exit code 0 within 5 seconds. A program that cannot be
// started gives false as well, which is how SetUp notices that it is not installed.
bool Xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using test::RunCommand;

// Once the modal window `find` gives is shown and focused, sends the keys.
void KeysToModal(const std::vector<QStringList>& keys) {
  // The shot must be armed before the call that opens the dialog: that call blocks, and the lambda
  // then runs inside the dialog's own event loop. The keys are captured by copy because this
  // function has returned by then. If no modal window is up after 300 ms, nothing is sent.
  QTimer::singleShot(300, [keys] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    test::ProcessUntil([&] { return modal->windowHandle() && modal->windowHandle()->isExposed(); });
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(modal->winId())});
    test::ProcessUntil([&] { return modal->isActiveWindow(); }, 500);
    for (const QStringList& k : keys) {
      Xdotool(k);
      // The condition is never true, so this runs the event loop for the whole time limit and lets
      // the dialog handle one key before the next is sent.
      test::ProcessUntil([] { return false; }, 80);
    }
  });
}

class ExportDialogsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    if (!Xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
    // SetUp runs for each test of the process, so the locks are created only when there are none
    // yet.
    if (!AudioLock) CreateAudioLocks();
    SetFormsEnglish(true);
    Language = 1;
    InitModuleData();
    FT2Mode = false;
    ResetModule(kResetAll);
    SetPromptService(nullptr);
    // The process id keeps test runs going on at the same time out of each other's folder, and
    // clearing it first drops leftovers of a run that had the same id.
    folder = fs::path(::testing::TempDir()) / ("filecmds_x11_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    ResetModule(kResetAll);
  }
  void Show(QWidget* w) {
    w->move(40, 40);
    w->show();
    // The keys of xdotool go to the focused window, so the window must be on screen before it can
    // be given the focus. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    ASSERT_TRUE(test::ProcessUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w->winId())});
    test::ProcessUntil([&] { return w->isActiveWindow(); }, 500);
  }
  fs::path folder;
};

TEST_F(ExportDialogsX11, PicturesOfTheMidiAndOggDialogs) {
  // Three unlike rows for the picture: instrument 1 has channel 10 without the output flag, 2 has
  // the flag with Output -1, and 5 has the flag with channel 0.
  for (int i : {1, 2, 5}) {
    InstrumentUsed[i] = true;
    InstrumentNames[i] = "Instrument " + std::to_string(i);
  }
  Instruments[1].ExportChannel = 10;
  Instruments[2].KindFlags = kInstrumentPlaysOutput;
  Instruments[2].Output = -1;
  Instruments[5].KindFlags = kInstrumentPlaysOutput;
  Instruments[5].ExportChannel = 0;
  TMIDIForm& midi = MidiForm();
  Show(&midi);
  midi.lins->setCurrentItem(midi.lins->topLevelItem(0));
  test::ProcessUntil([] { return false; }, 100);
  // This checks only that a picture was saved; its content is not compared with anything.
  EXPECT_FALSE(test::SaveScreenshot(midi.grab().toImage(), QStringLiteral("midi_export_dialog")).isEmpty());
  midi.hide();

  ModuleFileName = (folder / "tune.vq2").string();
  TOggForm& ogg = OggForm();
  Show(&ogg);
  EXPECT_EQ(ogg.lbitrate->text(), "112 kbps");
  EXPECT_FALSE(test::SaveScreenshot(ogg.grab().toImage(), QStringLiteral("ogg_export_dialog")).isEmpty());
  ogg.hide();
}

TEST_F(ExportDialogsX11, EscapeEndsARealTimeExportWithAValidStream) {
  if (RunCommand("command -v ogginfo").empty()) GTEST_SKIP() << "ogginfo is not installed";
  modtool::InstallRenderEngine();
  InstallEngineRenderSource();
  // Offline first: the whole song, a stream the checker accepts, the range set for the wave export too.
  ModuleFileName = (folder / "short.vq2").string();
  TOggForm& first = OggForm();
  Show(&first);
  first.crealtime->setChecked(false);
  first.buildbClick();
  EXPECT_FALSE(OggExport.Cancelled);
  // 2>&1 brings the checker's error output into the same text, so a warning is found whichever
  // stream it was written to.
  const std::string short_info = RunCommand("ogginfo '" + (folder / "short.ogg").string() + "' 2>&1");
  EXPECT_NE(short_info.find("Vorbis stream 1"), std::string::npos) << short_info;
  EXPECT_EQ(short_info.find("WARNING"), std::string::npos) << short_info;
  first.hide();

  // A song long enough that the real-time export is still running when Escape comes.
  SongLength = 4;
  ModuleFileName = (folder / "long.vq2").string();
  TOggForm& ogg = OggForm();
  Show(&ogg);
  ogg.crealtime->setChecked(true);
  // The key has to come from another process, because buildbClick keeps this thread busy until the
  // export ends. The 1.5 seconds let the export get under way first.
  QProcess::startDetached(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("sleep 1.5; xdotool key Escape")});
  const auto started = std::chrono::steady_clock::now();
  ogg.buildbClick();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(OggExport.Cancelled);
  EXPECT_LT(took, std::chrono::seconds(10)) << "four positions take about 31 s in real time";
  const fs::path file = folder / "long.ogg";
  ASSERT_TRUE(fs::exists(file));
  const std::string info = RunCommand("ogginfo '" + file.string() + "' 2>&1");
  EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
  EXPECT_NE(info.find("Vorbis stream 1"), std::string::npos) << info;
  // Positions count from 0, so the last of the four is 3.
  EXPECT_EQ(std::uint16_t{WaveExportSettings.ToPosition}, 3);
  ogg.hide();
}

void StereoSample(std::uint32_t frames) {
  // Two channels of two bytes make 4 bytes a frame, so 1000 frames take 4000 bytes. Left and right
  // get different values so that a test can tell which channel was changed.
  SampleBlock block = SampleBlock::Allocate(frames * 4);
  auto* v = reinterpret_cast<std::int16_t*>(block.Frames());
  for (std::uint32_t f = 0; f < frames; ++f) {
    v[2 * f] = 1000;
    v[2 * f + 1] = 2000;
  }
  SampleBlock::Free(SampleData[0]);
  // Release hands the block over to SampleData[0], which is why the sample that was there is freed
  // first.
  SampleData[0] = block.Release();
  Samples[0] = TSampleHeader{};
  Samples[0].Length = frames * 4;
  Samples[0].Frames = frames;
  Samples[0].BytesPerSample = 2;
  Samples[0].Channels = 2;
  Samples[0].BytesPerFrame = 4;
  Samples[0].Rate = 44100;
  Samples[0].LoopEnd = frames;
  CurInstrument = 1;
  CurSample = 0;
}

TEST_F(ExportDialogsX11, DelayAndResampleAnsweredWithKeys) {
  InstallSampleFunctionDialogs();
  InitSampleProcesses();
  auto owner = std::make_unique<QWidget>();
  Show(owner.get());

  // The delay dialog: 441 frames, the right channel.
  StereoSample(1000);
  // Ctrl+A selects the number already in the field so that 441 replaces it; Tab and Right then
  // move to the channel choice and change it, and Return accepts.
  KeysToModal({{"key", "ctrl+a"}, {"type", "441"}, {"key", "Tab"}, {"key", "Right"}, {"key", "Return"}});
  RunSampleProcess(kDelayProcess, 0, 0);
  // The delayed channel needs 1000 + 441 frames. Frames are interleaved, so the right value of
  // frame 441 is at index 883 and the left value of frame 1000 at index 2000.
  ASSERT_EQ(std::uint32_t{Samples[0].Frames}, 1441u);
  const auto* v = reinterpret_cast<const std::int16_t*>(SampleData[0]);
  EXPECT_EQ(v[0], 1000);
  EXPECT_EQ(v[1], 0) << "the right channel is silent for the first 441 frames";
  EXPECT_EQ(v[2 * 441 + 1], 2000);
  EXPECT_EQ(v[2 * 1000], 0) << "the left channel ends where it ended";

  // The resample box: 44100 to 22050 Hz halves the frames (plus one).
  StereoSample(1000);
  KeysToModal({{"key", "ctrl+a"}, {"type", "22050"}, {"key", "Return"}});
  RunSampleProcess(kResampleProcess, 0, 0);
  EXPECT_EQ(std::uint32_t{Samples[0].Rate}, 22050u);
  EXPECT_EQ(std::uint32_t{Samples[0].Frames}, 501u);
  // The loop end is scaled without the extra frame: 1000 * 22050 / 44100 = 500.
  EXPECT_EQ(std::uint32_t{Samples[0].LoopEnd}, 500u);

  // Escape on the delay dialog changes nothing.
  StereoSample(1000);
  KeysToModal({{"key", "Escape"}});
  RunSampleProcess(kDelayProcess, 0, 0);
  EXPECT_EQ(std::uint32_t{Samples[0].Frames}, 1000u);
  SetFileViews(nullptr);
}

}  // namespace
}  // namespace sorv
