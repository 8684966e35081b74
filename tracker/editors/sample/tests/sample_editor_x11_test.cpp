// The sample editor on the X server of the test display with real events (xdotool): selection drags, the
// clipboard keys, double click, wheel and middle-button zoom, the scroll bar and the loop marks. The sample
// is saved by the editor's save command and compared with pieces that sox cut from the same WAV; the
// clipboard is read and filled by xclip as another program would.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QWindow>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/sample/sample_editor.h"
#include "tracker/editors/sample/tests/sample_edit_fixture.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/palettes.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/sample_functions.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// Runs a program while the event loop goes on (the clipboard is served from this process).
bool RunProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr, int ms = 5000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(2000)) return false;
  // Blocking in waitForFinished would keep this process from answering clipboard requests, and a
  // program such as xclip would wait until the time limit.
  test::ProcessUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
  if (p.state() != QProcess::NotRunning) {
    // A program that overruns the limit is killed and waited for, so that the QProcess is not
    // destroyed while it still runs.
    p.kill();
    p.waitForFinished();
    return false;
  }
  // The output is handed over even when the exit code is not 0; the return value alone tells
  // success.
  if (out != nullptr) *out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::vector<std::uint8_t> ReadFile(const fs::path& file) {
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The PCM data of a WAV file, read with the editor's own RIFF walker.
std::vector<std::uint8_t> WavData(const fs::path& file) {
  const std::vector<std::uint8_t> image = ReadFile(file);
  const std::optional<ClipboardWave> w = ReadClipboardWave(image);
  // A refused image gives no bytes, and two such results would compare equal. That is why the cut
  // test also checks that its data are not empty.
  if (!w) return {};
  return {w->Data.begin(), w->Data.end()};
}

// Fixture for tests whose mouse and key events travel through the X server. LoadSource makes
// src.wav with sox and drops it on the form, xdotool then acts on the window, and SaveSample
// writes the result for comparison with pieces that Sox cuts from the same src.wav. The files live
// in one folder per process, and the form must be exposed before any event is sent.
class SampleEditorX11Test : public SampleEditFixture {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once, so nothing below has been built when TearDown runs.
    if (test::X11App() == nullptr) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    // "command" is built into the shell, so the lookup goes through sh instead of starting a
    // program of that name.
    for (const char* tool : {"xdotool", "xclip", "sox", "soxi"})
      if (!RunProgram(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("command -v %1").arg(tool)}))
        GTEST_SKIP() << tool << " is missing";
    SampleEditFixture::SetUp();
    InitSampleFormats();
    InitSampleProcesses();
    ApplyLanguageTexts(kLanguageFrench);
    CreatePalettes(ColorScheme, 0xC0C0C0);
    // The service owns the script; the raw pointer stays with the fixture for queueing answers.
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // files.
    folder = fs::temp_directory_path() / ("sorv_sample_x11_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    CurSample = 1;
    form = CreateForm<TSParamForm>();
    form->resize(760, 300);
    form->move(20, 20);
    form->show();
    // Events sent by xdotool go to whatever is on the screen at that point, so the window has to
    // be visible there first.
    ASSERT_TRUE(
        test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    // Set last, so it is true only when the whole setup has been completed.
    started = true;
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is no form to delete and no fixture
    // state to put back.
    if (!started) return;
    delete form;
    SetPromptService(nullptr);
    ApplyLanguageTexts(kLanguageEnglish);
    fs::remove_all(folder);
    SampleEditFixture::TearDown();
  }

  // Runs sox with OUT and SRC in the arguments replaced by the path of the named file and of
  // src.wav. For "a.wav", the list SRC OUT trim 0 100s becomes folder/src.wav folder/a.wav trim 0
  // 100s. The path is returned even if sox fails; the failure is recorded in the test.
  fs::path Sox(const QString& name, const QStringList& args) {
    const fs::path out = folder / name.toStdString();
    QStringList all = args;
    // The replacement works inside every argument, not just on whole ones, so a path passed in
    // must not contain OUT or SRC in capitals.
    all.replaceInStrings(QStringLiteral("OUT"), QString::fromStdString(out.string()));
    all.replaceInStrings(QStringLiteral("SRC"), QString::fromStdString((folder / "src.wav").string()));
    EXPECT_TRUE(RunProgram(QStringLiteral("sox"), all)) << all.join(' ').toStdString();
    return out;
  }
  // Loads a sox-made source: 16-bit mono, 22050 Hz, 4000 frames of a decaying tone.
  void LoadSource(int bits = 16, int channels = 1) {
    // In sox a number with "s" counts samples, so the length is exactly 4000 frames at any rate.
    // The fade has no rise and falls over the last 3000 frames, which makes the pieces differ from
    // one another.
    Sox(QStringLiteral("src.wav"),
        {QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"), QString::number(channels),
         QStringLiteral("-n"), QStringLiteral("-b"), QString::number(bits), QStringLiteral("OUT"),
         QStringLiteral("synth"), QStringLiteral("4000s"), QStringLiteral("sine"), QStringLiteral("300-900"),
         QStringLiteral("fade"), QStringLiteral("0"), QStringLiteral("4000s"), QStringLiteral("3000s")});
    form->DropFiles({QString::fromStdString((folder / "src.wav").string())});
    // A failed ASSERT leaves just this helper; the calling test goes on with its next line.
    ASSERT_EQ(Fields(CurrentSampleRef()).Frames, 4000u);
    form->activateWindow();
    // Keys go to the window that has the focus, so this gives it up to a second to become active.
    // The outcome is not checked here.
    test::ProcessUntil([&] { return form->isActiveWindow(); }, 1000);
    form->FormActivate();
  }
  // The sample as the save command writes it.
  fs::path SaveSample(const QString& name) {
    const fs::path out = folder / name.toStdString();
    FileDialogResult files;
    files.files = {QString::fromStdString(out.string())};
    // The answer to the save dialog carries the file name and has to be queued before the command
    // is triggered.
    ScriptedPrompts::Answer a{ScriptedPrompts::Kind::SaveDialog, kIdOk, std::nullopt, files};
    prompts->Push(a);
    form->tsaveb->trigger();
    return out;
  }
  // A point of the view in screen coordinates.
  QPoint At(int x, int y) const { return form->wavep->mapToGlobal(QPoint(x, y)); }
  void Xdo(const QStringList& args) {
    ASSERT_TRUE(RunProgram(QStringLiteral("xdotool"), args)) << args.join(' ').toStdString();
    // The condition is never true, so the event loop runs for the full 60 ms. xdotool can return
    // before the form has handled the event, and a check made at once would see the old state.
    test::ProcessUntil([] { return false; }, 60);
  }
  void MoveTo(int x, int y) {
    const QPoint p = At(x, y);
    Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
  }
  void Drag(int x0, int y0, int x1, int y1) {
    MoveTo(x0, y0);
    Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    // Moves in four steps so that the form sees motion while the button is down. Multiplying
    // before dividing makes the last step land exactly on the target: from 66 to 100 the columns
    // are 74, 83, 91 and 100.
    for (int i = 1; i <= 4; ++i) MoveTo(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  }
  // No window is named, so xdotool sends the keys to the one that has the focus.
  void Key(const char* keys) { Xdo({QStringLiteral("key"), QString::fromLatin1(keys)}); }

  TSParamForm* form = nullptr;
  ScriptedPrompts* prompts = nullptr;
  fs::path folder;
  bool started = false;
};

TEST_F(SampleEditorX11Test, PicturesOnTheDisplay) {
  struct Format {
    int bps, channels;
    const char* name;
  };
  for (const Format& fmt : {Format{1, 1, "8bit_mono"}, Format{2, 1, "16bit_mono"},
                            Format{1, 2, "8bit_stereo"}, Format{2, 2, "16bit_stereo"}}) {
    Make(CurrentSampleRef(), Pluck(200000, fmt.bps, fmt.channels), fmt.bps, fmt.channels, 22050, 9000, 140000,
         1);
    form->FormActivate();
    // A zoom of 0 is not a real zoom but stands for the whole sample: ShowWholeSample then works
    // out the value itself.
    const struct {
      std::uint32_t zoom;
      std::int64_t start, sel_start, sel_end;
      const char* name;
    } views[] = {{1, 2000, 2100, 2400, "1to1"}, {128, 0, 10000, 20000, "128"}, {0, 0, 30000, 60000, "whole"}};
    for (const auto& v : views) {
      form->View.SelStart = v.sel_start;
      form->View.SelEnd = v.sel_end;
      form->View.EditCursor = (v.sel_start + v.sel_end) / 2;
      form->View.Zoom = v.zoom;
      form->View.ViewStart = v.start;
      if (v.zoom == 0)
        form->ShowWholeSample();
      else
        form->DrawWave(0, 0);
      // Voices at two places of the sample, as the display tick shows them.
      ClearAllVoices();
      // Frame 2200 is column 200 of the 1:1 view that starts at 2000, while 15000 lies far to its
      // right. At zoom 128 they are columns 17 and 117. The views thus cover cursors both inside
      // and outside the visible part.
      for (auto [track, position] : {std::pair{0, 2200u}, std::pair{2, 15000u}}) {
        TVoice& voice = VoiceBlocks[track].Voices[0];
        voice.Sample = 1;
        voice.Data = SampleData[1];
        voice.Position = position;
      }
      form->UpdatePlayCursors();
      // Runs the event loop for 50 ms, so that the repaint has reached the widget before it is
      // grabbed.
      test::ProcessUntil([] { return false; }, 50);
      const QImage shown = form->wavep->grab().toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_TRUE(shown == form->View.Picture.copy(0, 0, shown.width(), shown.height()))
          << fmt.name << v.name;
      test::SaveScreenshot(
          form->grab().toImage(),
          QStringLiteral("sample_editor_x11_%1_%2").arg(QLatin1String(fmt.name), QLatin1String(v.name)));
    }
    // The voices point into the sample's data, so they are cleared before the next Make gives the
    // sample new content.
    ClearAllVoices();
  }
  Make(CurrentSampleRef(), {}, 1, 1);
  form->FormActivate();
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("sample_editor_x11_empty"));
}

TEST_F(SampleEditorX11Test, CutAndPasteWithTheKeysMatchSoxPieces) {
  LoadSource();
  form->View.ViewStart = 0;
  form->ZoomInFull();  // one frame per column from frame 0
  ASSERT_EQ(form->View.Zoom, 1u);
  // The start is set again after zooming, because the comparison of columns with frames below
  // needs the view to begin at frame 0.
  form->View.ViewStart = 0;
  form->DrawWave(0, 0);
  // At one frame per column from frame 0, columns and frames are the same numbers, so this selects
  // frames 100 to 300.
  Drag(100, 40, 300, 40);
  EXPECT_EQ(form->View.SelStart, 100);
  EXPECT_EQ(form->View.SelEnd, 300);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("sample_editor_x11_selection"));
  Key("ctrl+x");
  const fs::path cut = SaveSample(QStringLiteral("cut.wav"));
  // The reference is built from the file, not from the editor: frames 0 to 100 here, and the rest
  // from frame 300 below.
  const fs::path a =
      Sox(QStringLiteral("a.wav"), {QStringLiteral("SRC"), QStringLiteral("OUT"), QStringLiteral("trim"),
                                    QStringLiteral("0"), QStringLiteral("100s")});
  const fs::path b = Sox(QStringLiteral("b.wav"), {QStringLiteral("SRC"), QStringLiteral("OUT"),
                                                   QStringLiteral("trim"), QStringLiteral("300s")});
  // Given several input files, sox joins them in order, which leaves 3800 frames without the cut
  // piece.
  const fs::path ref =
      Sox(QStringLiteral("ref.wav"),
          {QString::fromStdString(a.string()), QString::fromStdString(b.string()), QStringLiteral("OUT")});
  // Just the PCM data are compared, so differences in the headers written by sox and by the editor
  // do not matter.
  EXPECT_EQ(WavData(cut), WavData(ref));
  EXPECT_FALSE(WavData(cut).empty());
  // The cut piece goes back in at the cursor.
  EXPECT_EQ(form->View.EditCursor, 100);
  Key("ctrl+v");
  EXPECT_EQ(WavData(SaveSample(QStringLiteral("pasted.wav"))), WavData(folder / "src.wav"));
  EXPECT_EQ(form->View.SelStart, 100);
  EXPECT_EQ(form->View.SelEnd, 300);
  // The first 50 frames cut and pasted at the end (End puts the cursor there): the pieces joined the
  // other way.
  form->View.PressedBefore = false;
  Drag(0, 40, 50, 40);
  EXPECT_EQ(form->View.SelStart, 0);
  EXPECT_EQ(form->View.SelEnd, 50);
  Key("ctrl+x");
  Key("End");
  // 4000 frames less the 50 cut leave 3950, and End puts the cursor behind the last of them.
  EXPECT_EQ(form->View.EditCursor, 3950);
  Key("ctrl+v");
  const fs::path head =
      Sox(QStringLiteral("h.wav"), {QStringLiteral("SRC"), QStringLiteral("OUT"), QStringLiteral("trim"),
                                    QStringLiteral("0"), QStringLiteral("50s")});
  const fs::path tail = Sox(QStringLiteral("t.wav"), {QStringLiteral("SRC"), QStringLiteral("OUT"),
                                                      QStringLiteral("trim"), QStringLiteral("50s")});
  // The piece cut from the front now comes last, so the tail goes first in the joined reference.
  const fs::path moved = Sox(
      QStringLiteral("moved.wav"),
      {QString::fromStdString(tail.string()), QString::fromStdString(head.string()), QStringLiteral("OUT")});
  EXPECT_EQ(WavData(SaveSample(QStringLiteral("moved_out.wav"))), WavData(moved));
}

TEST_F(SampleEditorX11Test, FormatBoxesClickedAnswerNoAndYes) {
  LoadSource();
  const std::vector<std::uint8_t> source = WavData(folder / "src.wav");
  auto click = [&](QWidget* box) {
    const QPoint p = box->mapToGlobal(box->rect().center());
    Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    Xdo({QStringLiteral("click"), QStringLiteral("1")});
  };
  // As with the save dialog, the answer must be waiting before the click that raises the question.
  auto answer = [&](int button) {
    ScriptedPrompts::Answer a{ScriptedPrompts::Kind::MessageBox, button, std::nullopt, std::nullopt};
    prompts->Push(a);
  };
  // "16-bit" unticked, No: the same bytes as 8000 8-bit frames; the file keeps them unsigned.
  answer(kIdNo);
  click(form->bitc);
  EXPECT_FALSE(form->bitc->isChecked());
  // 4000 frames of 2 bytes read as one byte each make 8000 frames.
  EXPECT_EQ(Fields(CurrentSampleRef()).Frames, 8000u);
  std::vector<std::uint8_t> as_8bit = source;
  // The sample holds signed bytes, while 8-bit WAV data are unsigned around 128. Adding 128 modulo
  // 256 turns 0x00 into 0x80 and 0xFF into 0x7F.
  for (std::uint8_t& b : as_8bit) b = static_cast<std::uint8_t>(b + 128);
  EXPECT_EQ(WavData(SaveSample(QStringLiteral("no.wav"))), as_8bit);
  // "Stereo" ticked, Yes: every value twice.
  answer(kIdYes);
  click(form->stereoc);
  EXPECT_TRUE(form->stereoc->isChecked());
  std::vector<std::uint8_t> doubled;
  // A mono value goes to both channels, so in the interleaved file each byte stands twice in a
  // row.
  for (std::uint8_t b : as_8bit) {
    doubled.push_back(b);
    doubled.push_back(b);
  }
  EXPECT_EQ(WavData(SaveSample(QStringLiteral("yes.wav"))), doubled);
  // Cancel leaves the box and the sample.
  answer(kIdCancel);
  click(form->bitc);
  // The box was already unticked after the earlier No; the click ticks it and Cancel takes the
  // tick away again.
  EXPECT_FALSE(form->bitc->isChecked());
  EXPECT_EQ(Fields(CurrentSampleRef()).Frames, 8000u);
  // An answer left in the queue would mean that one of the expected questions or dialogs never
  // came up.
  EXPECT_TRUE(prompts->Pending() == 0);
}

TEST_F(SampleEditorX11Test, ReverseFromTheToolMenuMatchesSox) {
  LoadSource();
  // The end is excluded, so this is 700 frames, the length given to sox for the middle piece.
  form->View.SelStart = 1000;
  form->View.SelEnd = 1700;
  QAction* reverse = nullptr;
  for (QAction* a : form->fxpopup->actions())
    if (a->text() == QStringLiteral("Renverser")) reverse = a;
  ASSERT_NE(reverse, nullptr);
  reverse->trigger();
  const auto src = QStringLiteral("SRC");
  const fs::path a = Sox(QStringLiteral("a.wav"), {src, QStringLiteral("OUT"), QStringLiteral("trim"),
                                                   QStringLiteral("0"), QStringLiteral("1000s")});
  // sox applies effects in the order given. With trim before reverse, the 700 frames are taken
  // from frame 1000 first and only then turned round.
  const fs::path p = Sox(QStringLiteral("p.wav"),
                         {src, QStringLiteral("OUT"), QStringLiteral("trim"), QStringLiteral("1000s"),
                          QStringLiteral("700s"), QStringLiteral("reverse")});
  const fs::path c = Sox(QStringLiteral("c.wav"),
                         {src, QStringLiteral("OUT"), QStringLiteral("trim"), QStringLiteral("1700s")});
  const fs::path ref =
      Sox(QStringLiteral("ref.wav"), {QString::fromStdString(a.string()), QString::fromStdString(p.string()),
                                      QString::fromStdString(c.string()), QStringLiteral("OUT")});
  EXPECT_EQ(WavData(SaveSample(QStringLiteral("reversed.wav"))), WavData(ref));
}

TEST_F(SampleEditorX11Test, DoubleClickWheelAndMiddleButtonZoom) {
  LoadSource();
  form->View.Zoom = 2;
  form->View.ViewStart = 0;
  form->DrawWave(0, 0);
  MoveTo(200, 40);
  // Two clicks 80 ms apart are close enough to count as a double click, which selects the whole
  // sample.
  Xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
       QStringLiteral("80"), QStringLiteral("1")});
  EXPECT_EQ(form->View.SelStart, 0);
  EXPECT_EQ(form->View.SelEnd, 4000);
  // Wheel towards the user: a quarter of the visible span later; away: back.
  const std::int64_t span = form->View.VisibleSpan;
  form->View.ViewStart = 1000;
  form->DrawWave(0, 0);
  // Read back instead of assuming 1000, since drawing may limit the start to what the view allows.
  const std::int64_t start = form->View.ViewStart;
  // On X11 the wheel arrives as buttons: 5 is a turn towards the user, 4 a turn away.
  Xdo({QStringLiteral("click"), QStringLiteral("5")});
  // The step of a quarter span stops at the last allowed start, so the expected value is limited
  // in the same way, here and for the way back.
  EXPECT_EQ(form->View.ViewStart, std::min(start + span / 4, form->View.MaxViewStart));
  Xdo({QStringLiteral("click"), QStringLiteral("4")});
  EXPECT_EQ(form->View.ViewStart, std::min(start + span / 4, form->View.MaxViewStart) - span / 4);
  // With the middle button held the wheel zooms.
  Xdo({QStringLiteral("mousedown"), QStringLiteral("2")});
  Xdo({QStringLiteral("click"), QStringLiteral("5")});
  Xdo({QStringLiteral("mouseup"), QStringLiteral("2")});
  // A turn towards the user doubles the frames per column from 2 to 4, and a turn away halves them
  // to 2 again.
  EXPECT_EQ(form->View.Zoom, 4u);
  Xdo({QStringLiteral("mousedown"), QStringLiteral("2")});
  Xdo({QStringLiteral("click"), QStringLiteral("4")});
  Xdo({QStringLiteral("mouseup"), QStringLiteral("2")});
  EXPECT_EQ(form->View.Zoom, 2u);
}

TEST_F(SampleEditorX11Test, ArrowsThumbAndLoopMarks) {
  LoadSource();
  SetSampleLoopType(CurrentSampleRef(), 1);
  // At zoom 3 from frame 0, the marks of 200 and 900 fall on columns 200 / 3 = 66 and 900 / 3 =
  // 300, which are the points grabbed below.
  SetSampleLoop(0, 1, false, 200, 900);
  form->View.Zoom = 3;
  form->View.ViewStart = 0;
  form->FormActivate();
  // This row lies in the scroll bar at the bottom of the view. Its arrows are hit 8 pixels from
  // the left and right edges.
  const int bar = form->View.ViewHeight - 8;
  const int width = form->View.ViewWidth;
  MoveTo(width - 8, bar);
  Xdo({QStringLiteral("click"), QStringLiteral("1")});
  // One click on the arrow scrolls by one column, which is 3 frames at this zoom.
  EXPECT_EQ(form->View.ViewStart, 3);
  MoveTo(8, bar);
  Xdo({QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_EQ(form->View.ViewStart, 0);
  // The thumb, dragged, moves in whole multiples of the zoom.
  Drag(18, bar, 60, bar);
  EXPECT_GT(form->View.ViewStart, 0);
  EXPECT_EQ(form->View.ViewStart % 3, 0);
  // Dragging the thumb moved the view. It goes back to frame 0 so that a column times 3 is a frame
  // again.
  form->View.ViewStart = 0;
  form->DrawWave(0, 0);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("sample_editor_x11_loop_marks"));
  // The loop start's mark (column 66) to column 100, the loop end's (column 300) to 250.
  Drag(66, 3, 100, 3);
  // Column 100 times 3 frames per column is frame 300.
  EXPECT_EQ(Fields(CurrentSampleRef()).LoopStart, 300u);
  // The end's mark is grabbed near the bottom, above the scroll bar, while the start's was grabbed
  // near the top. Column 250 gives frame 750.
  Drag(300, form->View.ViewHeight - 20, 250, form->View.ViewHeight - 20);
  EXPECT_EQ(Fields(CurrentSampleRef()).LoopEnd, 750u);
  // Moving the end must leave the start where the first drag put it.
  EXPECT_EQ(Fields(CurrentSampleRef()).LoopStart, 300u);
}

TEST_F(SampleEditorX11Test, CopyIsReadByAnotherProgram) {
  LoadSource(8, 2);
  form->View.SelStart = 500;
  form->View.SelEnd = 1500;
  Key("ctrl+c");
  QByteArray out;
  // xclip asks for the data by the same type name under which the editor offers them.
  ASSERT_TRUE(RunProgram(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                          QStringLiteral("audio/wav"), QStringLiteral("-o")},
                         &out));
  const fs::path got = folder / "got.wav";
  std::ofstream(got, std::ios::binary).write(out.constData(), out.size());
  // These soxi options print the rate, the channels, the bits per sample and the number of
  // samples, so the headers are compared one property at a time.
  for (const char* option : {"-r", "-c", "-b", "-s"}) {
    QByteArray a, b;
    RunProgram(QStringLiteral("soxi"), {QString::fromLatin1(option), QString::fromStdString(got.string())},
               &a);
    // The second number of trim is a length, not an end: 1000 frames from 500 are the selected
    // frames 500 to 1500.
    const fs::path piece = Sox(QStringLiteral("piece.wav"),
                               {QStringLiteral("SRC"), QStringLiteral("OUT"), QStringLiteral("trim"),
                                QStringLiteral("500s"), QStringLiteral("1000s")});
    RunProgram(QStringLiteral("soxi"), {QString::fromLatin1(option), QString::fromStdString(piece.string())},
               &b);
    EXPECT_EQ(a.trimmed().toStdString(), b.trimmed().toStdString()) << option;
  }
  const fs::path piece = folder / "piece.wav";
  // The headers agreed above; this compares the sample data themselves.
  EXPECT_EQ(WavData(got), WavData(piece));
}

TEST_F(SampleEditorX11Test, PasteFromAnotherProgram) {
  LoadSource();
  const std::vector<std::uint8_t> before = WavData(folder / "src.wav");
  // xclip serves the clipboard in the foreground until the next one takes it over; each is ended at the end.
  std::vector<std::unique_ptr<QProcess>> servers;
  auto offer = [&](const fs::path& file) {
    servers.push_back(std::make_unique<QProcess>());
    servers.back()->start(QStringLiteral("xclip"),
                          {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                           QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("audio/wav"),
                           QStringLiteral("-i"), QString::fromStdString(file.string())});
    ASSERT_TRUE(servers.back()->waitForStarted(2000));
    // Waits until the application sees WAV data on the clipboard. After the first offer this can
    // already be true because of the previous owner.
    test::ProcessUntil([] {
      const QMimeData* d = QApplication::clipboard()->mimeData();
      return d != nullptr && d->hasFormat(QStringLiteral("audio/wav"));
    });
    // The fixed 200 ms give the new xclip time to take the clipboard over from the one before it.
    test::ProcessUntil([] { return false; }, 200);
  };
  // 8-bit stereo into the 16-bit mono sample: converted (8 to 16 bits, then the channels mixed).
  const fs::path e8s =
      Sox(QStringLiteral("e8s.wav"),
          {QStringLiteral("-r"), QStringLiteral("11025"), QStringLiteral("-c"), QStringLiteral("2"),
           QStringLiteral("-n"), QStringLiteral("-b"), QStringLiteral("8"), QStringLiteral("OUT"),
           QStringLiteral("synth"), QStringLiteral("300s"), QStringLiteral("sine"), QStringLiteral("300"),
           QStringLiteral("sine"), QStringLiteral("500")});
  offer(e8s);
  // An empty selection makes the paste an insertion at frame 1000, with nothing replaced.
  form->View.SelStart = form->View.SelEnd = form->View.EditCursor = 1000;
  Key("ctrl+v");
  // 1000 frames of 16-bit mono are the 2000 bytes in front of the inserted piece.
  std::vector<std::uint8_t> expect(before.begin(), before.begin() + 2000);
  const std::vector<std::uint8_t> e8 = WavData(e8s);
  for (std::size_t f = 0; f + 1 < e8.size(); f += 2) {
    auto widen = [](std::uint8_t u) {
      // Brings the unsigned WAV byte to a signed one and repeats it in both halves: 0xC0 becomes
      // 0x40 and then 0x4040 = 16448, while 0x40 becomes 0xC0 and then 0xC0C0 = -16192.
      const auto s = static_cast<std::uint8_t>(u - 128);
      return static_cast<std::int16_t>(s * 0x101);
    };
    // Each channel is halved before adding, so the sum stays within 16 bits. With 16448 and -16192
    // this gives 8224 - 8096 = 128, stored low byte first as 0x80, 0x00.
    const int mono = (widen(e8[f]) >> 1) + (widen(e8[f + 1]) >> 1);
    expect.push_back(static_cast<std::uint8_t>(mono & 0xFF));
    expect.push_back(static_cast<std::uint8_t>((mono >> 8) & 0xFF));
  }
  expect.insert(expect.end(), before.begin() + 2000, before.end());
  EXPECT_EQ(Bytes(CurrentSampleRef()), expect);
  // The piece was made at 11025 Hz, yet its 300 frames go in unchanged and the sample keeps its
  // own rate.
  EXPECT_EQ(Fields(CurrentSampleRef()).Rate, 22050u);
  // 16-bit mono with an extra chunk before the data replaces the selection as it is.
  const fs::path m16 =
      Sox(QStringLiteral("m16.wav"),
          {QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"),
           QStringLiteral("-n"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("OUT"),
           QStringLiteral("synth"), QStringLiteral("100s"), QStringLiteral("square"), QStringLiteral("200")});
  std::vector<std::uint8_t> image = ReadFile(m16);
  // An unknown chunk of 5 data bytes. RIFF pads chunks to an even length, so a zero byte that the
  // size does not count follows, 14 bytes in all. A reader that ignored the padding would look for
  // the next chunk one byte too early.
  const std::vector<std::uint8_t> chunk = {'j', 'u', 'n', 'k', 5, 0, 0, 0, 1, 2, 3, 4, 5, 0};
  // Offset 36 is the end of the 12-byte RIFF header and the 24-byte fmt chunk, where the data
  // chunk starts.
  image.insert(image.begin() + 36, chunk.begin(), chunk.end());
  // The RIFF size covers what follows its first 8 bytes, so it has to grow with the inserted
  // chunk.
  const std::uint32_t riff = static_cast<std::uint32_t>(image.size() - 8);
  std::memcpy(image.data() + 4, &riff, 4);
  const fs::path with_chunk = folder / "chunk.wav";
  std::ofstream(with_chunk, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Checks that the hand-made file can be read at all, so that a mistake in it is not taken for a
  // fault of the paste.
  ASSERT_TRUE(ReadClipboardWave(image).has_value());
  offer(with_chunk);
  form->View.SelStart = 0;
  form->View.SelEnd = 10;
  Key("ctrl+v");
  std::vector<std::uint8_t> replaced = WavData(m16);
  const std::vector<std::uint8_t> kept = expect;
  // The 10 selected frames are 20 bytes, and the 100 pasted frames stand in their place.
  replaced.insert(replaced.end(), kept.begin() + 20, kept.end());
  EXPECT_EQ(Bytes(CurrentSampleRef()), replaced);
  // The pasted piece is selected afterwards, from 0 to its 100 frames.
  EXPECT_EQ(form->View.SelEnd, 100);
  // A float WAV and a truncated one change nothing.
  const fs::path f32 = Sox(
      QStringLiteral("f32.wav"),
      {QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-n"), QStringLiteral("-e"),
       QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("OUT"),
       QStringLiteral("synth"), QStringLiteral("100s"), QStringLiteral("sine"), QStringLiteral("200")});
  std::vector<std::uint8_t> cut_short = ReadFile(m16);
  // 30 bytes end inside the fmt chunk, before any sample data.
  cut_short.resize(30);
  const fs::path truncated = folder / "truncated.wav";
  std::ofstream(truncated, std::ios::binary)
      .write(reinterpret_cast<const char*>(cut_short.data()), static_cast<std::streamsize>(cut_short.size()));
  // Frames 0 to 100 are still selected from the paste before, so a wrongly accepted file would
  // overwrite them and show up in the comparison.
  for (const fs::path& file : {f32, truncated}) {
    offer(file);
    Key("ctrl+v");
    EXPECT_EQ(Bytes(CurrentSampleRef()), replaced) << file;
  }
  // The last xclip would go on serving the clipboard, so each is killed and waited for before its
  // QProcess is destroyed.
  for (auto& server : servers) {
    server->kill();
    server->waitForFinished(2000);
  }
}

}  // namespace
}  // namespace sorv::testing
