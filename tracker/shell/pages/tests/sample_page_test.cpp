// The sample pages' widgets on the song: the typed texts of both modes store what the page shows (the
// edge cases as one table), the number edits show each sample, an FT2 sample with data beyond the
// instrument's count extends it, and Load with several files from sox fills consecutive slots.
#include "tracker/shell/pages/sample_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/forms/controls.h"
#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Both pages work on the song's globals, so the module is reset before they are built and again
// when the test ends; otherwise one test's samples and instruments would reach the next. The tests
// read and write those globals directly to see what a page stored.
class SamplePages : public ::testing::Test {
 protected:
  SamplePages() {
    test::OffscreenApp();
    CreateAudioLocks();
    InitModuleData();
    InitSampleFormats();
    BuildFileFilters();
    FT2Mode = false;
    ResetModule(kResetAll);
    host = std::make_unique<QWidget>();
    host->resize(316, 182);
    const QImage tools(16 * 48, 16, QImage::Format_ARGB32);
    // The host widget is given to both pages as their parent; the two pointers are for reaching
    // the pages, and nothing here deletes through them.
    spage = new TSamplePage(host.get(), tools);
    xspage = new TXMSamplePage(host.get(), tools);
    auto scripted = std::make_unique<ScriptedPrompts>();
    // The raw pointer is taken before the move hands the prompts to the service, so a test can
    // still queue answers and read what was asked.
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
  }
  ~SamplePages() override {
    SetPromptService(nullptr);
    FT2Mode = false;
    ResetModule(kResetAll);
  }
  std::unique_ptr<QWidget> host;
  TSamplePage* spage;
  TXMSamplePage* xspage;
  ScriptedPrompts* prompts;
};

TEST_F(SamplePages, TypedTextsStoreWhatThePageShows) {
  // The record is filled before its number goes into the edit, because a changed number is what
  // makes the page read the sample. The loop from 0 to 88200 is the one the beats check at the end
  // measures.
  CurSample = 3;
  Samples[3] = {};
  Samples[3].BaseNote = 49;
  Samples[3].Rate = 44100;
  Samples[3].LoopType = 1;
  Samples[3].LoopEnd = 88200;
  Samples[3].Frames = 100000;
  spage->snbrt->setText(QStringLiteral("03"));
  // The FT2 number is set with FT2Mode on, and the mode goes back to native afterwards. The length
  // of 10 matters: a sample without data would have its values disabled.
  FT2Mode = true;
  CurInstrument = 1;
  InstrumentUsed[1] = true;
  XMSamples[1][2] = {};
  XMSamples[1][2].Length = 10;
  xspage->xsnbrt->setText(QStringLiteral("2"));
  FT2Mode = false;

  struct Case {
    QLineEdit* edit;
    const char* typed;
    // Reads the field back from the song, so a row checks what was kept as well as what is
    // displayed.
    std::function<int()> stored;
    int expected;
    const char* shown;  // what the text becomes when the page shows the sample again
  };
  // Native panning is stored as a signed offset from 0, FT2 panning as 0 to 255 around 128, so the
  // two need readers of their own.
  const auto pan = [] { return int(Samples[3].Panning); };
  const auto xpan = [] { return int(XMSamples[1][2].Panning); };
  // Rows run in order on the same two samples: the refused R128 falls back to the 127 that the row
  // before it stored. Volume is typed in hex and kept times 256, so 40 gives 64 * 256 = 16384.
  // Notes are 12 to an octave with C-4 at 49, so c#5 is 50 + 12 = 62. The FT2 note is stored as 49
  // minus the note: C-5 is 61, which gives -12.
  const Case cases[] = {
      {spage->spant, "L64", pan, -64, "L64"},
      {spage->spant, "R127", pan, 127, "R127"},
      {spage->spant, "R128", pan, 127, "R127"},  // refused: the panning stays
      {spage->spant, "p", pan, -128, "P"},
      {spage->spant, "MID", pan, 0, "MID"},
      {spage->svolt, "40", [] { return int(Samples[3].Volume); }, 0x40 * 256, "40"},
      {spage->svolt, "FFFF", [] { return int(Samples[3].Volume); }, 128 * 256, "80"},  // held to the bar
      {spage->notet, "c#5", [] { return int(Samples[3].BaseNote); }, 62, "C#5"},
      {xspage->xspant, "L128", xpan, 0, "L128"},
      {xspage->xspant, "R127", xpan, 255, "R127"},
      {xspage->xptcht, "-5", [] { return int(XMSamples[1][2].FineTune); }, -5, "-5"},
      {xspage->xnotet, "C-5", [] { return int(XMSamples[1][2].RelativeNote); }, 49 - 61, "C-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The edit's parent tells which page a row belongs to, and FT2Mode has to agree with it before
    // that page's handlers run.
    const bool ft2 = c.edit->parent() == xspage;
    FT2Mode = ft2;
    // Each page edits the sample its number shows.
    if (ft2)
      xspage->xsnbrtChange();
    else
      spage->snbrtChange();
    c.edit->setText(QString::fromLatin1(c.typed));
    // Qt sends textEdited only for typing by the user, not for setText, so the signal is emitted
    // by hand to reach the page's edit handler.
    emit c.edit->textEdited(c.edit->text());
    EXPECT_EQ(c.stored(), c.expected);
    // The page reads the sample again, which replaces the typed text with its own form: p comes
    // back as P, and FFFF as 80.
    if (ft2)
      xspage->xsnbrtChange();
    else
      spage->snbrtChange();
    EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown));
  }
  // The last rows leave FT2Mode on, while the checks below use the native page and Samples[3].
  FT2Mode = false;
  spage->snbrtChange();
  // The octave arrows stay inside the notes.
  spage->SetBaseNote(90);
  // A full octave up from 90 would be 102, so the step ends at 96; down from 5 it would be -7, so
  // it ends at 1.
  spage->octaves->OnClick(UpDown::btNext);
  EXPECT_EQ(Samples[3].BaseNote, 96);
  spage->SetBaseNote(5);
  spage->octaves->OnClick(UpDown::btPrev);
  EXPECT_EQ(Samples[3].BaseNote, 1);
  // Four beats over the 88200-frame loop at 44100 Hz: 22050 samples a beat, 120 BPM.
  spage->sbeats->setText(QStringLiteral("4"));
  emit spage->sbeats->textEdited(spage->sbeats->text());
  EXPECT_EQ(Samples[3].SamplesPerBeat, 22050);
  EXPECT_EQ(spage->sbpm->text(), "120.0000");
}

// The count of 1 covers sample 0 alone. Choosing sample 5, which has a length, raises it to 5 + 1
// = 6 and marks the instrument as used, which the test itself does not do.
TEST_F(SamplePages, AnFT2SampleWithDataBeyondTheCountExtendsIt) {
  FT2Mode = true;
  CurInstrument = 4;
  Instruments[4].SampleCount = 1;
  XMSamples[4][5] = {};
  XMSamples[4][5].Length = 100;
  // No handler is called here: the changed text alone makes the page select the sample.
  xspage->xsnbrt->setText(QStringLiteral("5"));
  EXPECT_EQ(CurSample, 5);
  EXPECT_EQ(Instruments[4].SampleCount, 6);
  EXPECT_TRUE(InstrumentUsed[4]);
  EXPECT_TRUE(xspage->xsvolb->isEnabled());
  // An empty sample leaves the count and disables the values.
  xspage->xsnbrt->setText(QStringLiteral("9"));
  EXPECT_EQ(Instruments[4].SampleCount, 6);
  EXPECT_FALSE(xspage->xsvolb->isEnabled());
}

// Three files starting at FE are one too many. The load still returns true, since the files that
// fit were taken.
TEST_F(SamplePages, LoadWithSeveralFilesFillsConsecutiveSlots) {
  // The sound files are made by sox through the shell, so a machine without it skips the test
  // instead of failing it.
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs sox";
  test::TempFolder folder;
  QStringList files;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
    const std::string path = (folder / name).string();
    ASSERT_EQ(std::system(("sox -q -n -r 22050 -b 16 -c 1 " + test::Quoted(path) + " synth 0.05 sine 440").c_str()), 0);
    files << QString::fromStdString(path);
  }
  std::string samples_folder;
  // The page keeps a pointer to this string and SLoad writes the chosen files' folder through it,
  // so the string has to outlive both loads below.
  spage->Links.SamplesFolder = &samples_folder;
  spage->snbrt->setText(QStringLiteral("FE"));
  // The answer has to be queued before SLoad, which consumes it in place of a dialog.
  prompts->Push({ScriptedPrompts::Kind::OpenDialog, kIdOk, std::nullopt, FileDialogResult{files, 1}});
  EXPECT_TRUE(spage->SLoad());
  ASSERT_FALSE(prompts->Asked().empty());
  EXPECT_EQ(prompts->Asked().back().dialog.title, "Load a sample");
  EXPECT_TRUE(prompts->Asked().back().dialog.allow_multiple);
  // Slots FE and FF take the first two; the third has no slot left.
  EXPECT_EQ(SampleFileNames[0xFE].Str(), files[0].toStdString());
  EXPECT_EQ(SampleFileNames[0xFF].Str(), files[1].toStdString());
  EXPECT_NE(SampleData[0xFE], nullptr);
  EXPECT_EQ(samples_folder, folder.Path().string());
  // The page stays on the first slot it filled, although FF was filled after it.
  EXPECT_EQ(spage->snamet->text().toStdString(), SampleNames[0xFE].Str());
  // Cancel changes nothing.
  const std::uint8_t* data = SampleData[0xFE];
  prompts->Push({ScriptedPrompts::Kind::OpenDialog, kIdCancel, std::nullopt, std::nullopt});
  EXPECT_FALSE(spage->SLoad());
  EXPECT_EQ(SampleData[0xFE], data);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

TEST_F(SamplePages, Screenshots) {
  Samples[7] = {};
  Samples[7].Volume = 100 * 256;
  Samples[7].Panning = -20;
  Samples[7].BaseNote = 61;
  Samples[7].Rate = 44100;
  Samples[7].Frames = 44100;
  SampleNames[7].Assign("snare");
  spage->snbrt->setText(QStringLiteral("07"));
  // The pages share one host, so each is hidden while the other is grabbed.
  xspage->hide();
  host->show();
  test::SaveScreenshot(host->grab().toImage(), QStringLiteral("sample_page"));
  FT2Mode = true;
  CurInstrument = 1;
  XMSamples[1][0] = {};
  XMSamples[1][0].Length = 10;
  XMSamples[1][0].Volume = 48;
  XMSamples[1][0].Panning = 160;
  // The number's text has not changed, so no signal would come; the handler is called directly to
  // make the page read XMSamples[1][0].
  xspage->xsnbrtChange();
  spage->hide();
  xspage->show();
  test::SaveScreenshot(host->grab().toImage(), QStringLiteral("xm_sample_page"));
  // 160 lies 32 above the FT2 centre of 128, hence R32.
  EXPECT_EQ(xspage->xspant->text(), "R32");
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// An open output; records what the preview sample held each time it was taken out.
struct PreviewEngine : EngineServices {
  bool SoundOn() override { return true; }
  std::uint8_t* DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) override {
    // The frame count is read before the base class takes the sample out, as the record may not
    // describe it afterwards. A call for another sample, or for a preview slot without data,
    // passes through unrecorded.
    if (sample == kPreviewSample && SampleData[kPreviewSample] != nullptr)
      previews.push_back(std::uint32_t{Samples[kPreviewSample].Frames});
    return EngineServices::DetachSample(instrument, sample, ft2);
  }
  std::vector<std::uint32_t> previews;
};

TEST_F(SamplePages, BrowsingPreviewsEachFileAndCancelKeepsTheSample) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs sox";
  test::TempFolder folder;
  QStringList files;
  // The lengths differ so that a frame count tells which file was played: 0.05 s is 1102.5 frames,
  // made 1103, and 0.2 s is 4410. The kept file has about 2205, a count that must not turn up
  // among the previews.
  for (const auto& [name, length] : {std::pair{"short.wav", "0.05"}, {"long.wav", "0.2"}, {"kept.wav", "0.1"}}) {
    const std::string path = (folder / name).string();
    ASSERT_EQ(std::system(("sox -q -n -r 22050 -b 16 -c 1 " + test::Quoted(path) + " synth " + length +
                           " sine 440").c_str()),
              0);
    files << QString::fromStdString(path);
  }
  PreviewEngine engine;
  InstallEngineServices(&engine);
  spage->Links.PreviewTrack = [] { return 5; };
  spage->snbrt->setText(QStringLiteral("03"));
  ASSERT_TRUE(LoadSampleFile(files[2].toStdString(), 0, 3, 0, false));
  // The bytes are copied, because a pointer alone could not show that the content stayed the same.
  const std::vector<std::uint8_t> before(SampleData[3], SampleData[3] + Samples[3].Length);
  // Old notes are cleared so that entries 0 and 1 can come only from this dialog.
  for (TPreviewNote& e : PreviewNotes) e = {};

  ScriptedPrompts::Answer cancel{ScriptedPrompts::Kind::OpenDialog, kIdCancel, std::nullopt, std::nullopt};
  cancel.browsed = {files[0], files[1], folder.Path().string().c_str()};  // a folder is no file: no preview
  prompts->Push(cancel);
  EXPECT_FALSE(spage->SLoad());
  // Each file played through the preview sample in turn (sox makes 1103 and 4410 frames at 22050 Hz), on track 5.
  EXPECT_EQ(engine.previews, (std::vector<std::uint32_t>{1103, 4410}));
  EXPECT_EQ(PreviewNotes[0].Note, kPreviewNote);
  EXPECT_EQ(PreviewNotes[0].Track, 5);
  EXPECT_EQ(PreviewNotes[1].Note, kPreviewNote);
  // A preview is recorded when it is taken out, so the 4410 in the list and this empty slot both
  // show that the last one was removed before SLoad returned.
  EXPECT_EQ(SampleData[kPreviewSample], nullptr);
  ASSERT_NE(SampleData[3], nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(SampleData[3], SampleData[3] + Samples[3].Length), before);
  InstallEngineServices(nullptr);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

TEST_F(SamplePages, SamplesLoadedIntoAnInstrumentTakeOnlyFreeSlotsAndJoinItsList) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs sox";
  test::TempFolder folder;
  QStringList files;
  for (const char* name : {"a.wav", "b.wav"}) {
    const std::string path = (folder / name).string();
    ASSERT_EQ(std::system(("sox -q -n -r 22050 -b 16 -c 1 " + test::Quoted(path) + " synth 0.05 sine 440").c_str()), 0);
    files << QString::fromStdString(path);
  }
  // Slot 4 holds data already: the two files go to 3 and 5.
  ASSERT_TRUE(LoadSampleFile(files[0].toStdString(), 0, 4, 0, false));
  // The pointer is kept to show later that the occupied slot was not loaded over.
  const std::uint8_t* kept = SampleData[4];
  InstrumentUsed[2] = true;
  Instruments[2].SampleCount = 0;
  spage->snbrt->setText(QStringLiteral("03"));
  prompts->Push({ScriptedPrompts::Kind::OpenDialog, kIdOk, std::nullopt, FileDialogResult{files, 1}});
  // The argument is the instrument the samples join. The search begins at the page's slot 3,
  // passes over 4 and gives the second file 5.
  EXPECT_TRUE(spage->SLoad(2));
  EXPECT_NE(SampleData[3], nullptr);
  EXPECT_EQ(SampleData[4], kept);
  EXPECT_NE(SampleData[5], nullptr);
  EXPECT_EQ(SampleFileNames[5].Str(), files[1].toStdString());
  // The list grows from 0 to 2 in the order of loading; the entries below mean something only when
  // this count holds.
  ASSERT_EQ(Instruments[2].SampleCount, 2);
  EXPECT_EQ(InstrumentSamples[2][0].Sample, 3);
  EXPECT_EQ(InstrumentSamples[2][1].Sample, 5);
}

}  // namespace
}  // namespace sorv
