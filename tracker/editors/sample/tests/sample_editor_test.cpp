// The sample editor window on Qt's offscreen platform: pictures of the view in each format and zoom, the
// clipboard commands through the application clipboard, the format questions, the fields, dropped files,
// the tool menu's processes and the English texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/sample/sample_editor.h"
#include "tracker/editors/sample/tests/sample_edit_fixture.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/voice_render.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/palettes.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/sample_functions.h"

namespace sorv::testing {
namespace {

// Fixture for tests that drive the editor through its own methods and public View fields. A test
// fills the current sample with Make, calls FormActivate so the form takes the sample over, acts,
// and then checks the sample's bytes and fields or the form's picture. The sample, the voices and
// the language are program-wide state, so SetUp and TearDown bracket it around each test.
class SampleEditorTest : public SampleEditFixture {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    SampleEditFixture::SetUp();
    InitSampleFormats();
    // The texts are set before the form is built, because tests look up French words such as
    // "Renverser" and compare the French question.
    ApplyLanguageTexts(kLanguageFrench);
    CreatePalettes(ColorScheme, 0xC0C0C0);
    // The prompt service takes ownership of the script. The raw pointer is kept so that tests can
    // queue answers and read which questions were asked.
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
    // Slot 1 is the sample that the voice tests refer to with Sample = 1 and SampleData[1]; the
    // number must stay in step with them.
    CurSample = 1;
    form = CreateForm<TSParamForm>();
    form->resize(640, 300);
    form->show();
    test::ProcessUntil([&] { return form->isVisible(); });
    // The first grab polishes the window, which redraws the view.
    static_cast<void>(form->grab());
  }
  void TearDown() override {
    // The form goes first, while the prompt service and the sample data it works on are still
    // there. EnglishTexts puts its own form into this field, so that one is deleted here too.
    delete form;
    SetPromptService(nullptr);
    // Both language settings outlive the test. Left as they are, they would change the texts of
    // forms built by later tests.
    SetFormsEnglish(false);
    ApplyLanguageTexts(kLanguageEnglish);
    SampleEditFixture::TearDown();
  }
  SampleRef Current() const { return CurrentSampleRef(); }
  void Shot(const QString& name) {
    // Pending events run first, so that repaints already queued are in the grabbed picture.
    QCoreApplication::processEvents();
    const QImage picture = form->grab().toImage();
    test::SaveScreenshot(picture, name);
    // The window shows the view's picture, and the status bar its readouts.
    const QImage shown = form->wavep->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // QImage equality also compares size and pixel format. That is why the grab is converted to
    // RGB32 and the view's picture is cut to the size of the widget.
    EXPECT_TRUE(shown == form->View.Picture.copy(0, 0, shown.width(), shown.height())) << name.toStdString();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(form->wstatus->Panels[i].Text, form->View.Status[i]);
  }
  void PutOnClipboard(const std::vector<std::uint8_t>& bytes) {
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("audio/wav"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(data);
  }
  // Queues a button for a message box. It has to be called before the action that asks, since the
  // question is answered while that action runs.
  void Answer(int button) {
    ScriptedPrompts::Answer a{ScriptedPrompts::Kind::MessageBox, button, std::nullopt, std::nullopt};
    prompts->Push(a);
  }
  TSParamForm* form = nullptr;
  ScriptedPrompts* prompts = nullptr;
};

TEST_F(SampleEditorTest, PicturesOfEachFormatAndZoom) {
  struct Format {
    int bps, channels;
    const char* name;
  };
  for (const Format& fmt : {Format{1, 1, "8bit_mono"}, Format{2, 1, "16bit_mono"},
                            Format{1, 2, "8bit_stereo"}, Format{2, 2, "16bit_stereo"}}) {
    // After the bytes and their format come the rate, the loop's start and end, and the loop type.
    // The loop of 9000 to 140000 lies well inside the 200000 frames, so the whole view has both
    // ends to show.
    Make(Current(), Pluck(200000, fmt.bps, fmt.channels), fmt.bps, fmt.channels, 22050, 9000, 140000, 1);
    form->FormActivate();
    // Writing the View fields does not repaint anything by itself; the ZoomInFull or DrawWave call
    // that follows does. At one frame per column this selection is 300 columns wide.
    form->View.SelStart = 2100;
    form->View.SelEnd = 2400;
    form->View.EditCursor = 2250;
    form->ZoomInFull();
    Shot(QStringLiteral("sample_editor_%1_1to1").arg(QLatin1String(fmt.name)));
    form->View.Zoom = 128;
    form->View.ViewStart = 0;
    // At 128 frames per column the selection runs from column 78 to column 156, so it stays
    // visible in a view that starts at frame 0.
    form->View.SelStart = 10000;
    form->View.SelEnd = 20000;
    form->View.EditCursor = 15000;
    form->DrawWave(0, 0);
    Shot(QStringLiteral("sample_editor_%1_128").arg(QLatin1String(fmt.name)));
    form->ShowWholeSample();
    // The zoom is a whole number of frames per column, and the added 1 makes the sample fit. With
    // a view of 600 columns, 200000 / 600 gives 333, and 334 x 600 = 200400 covers the end.
    EXPECT_EQ(form->View.Zoom, 200000u / form->View.ViewWidth + 1);
    Shot(QStringLiteral("sample_editor_%1_whole").arg(QLatin1String(fmt.name)));
  }
}

TEST_F(SampleEditorTest, PlayCursorsOfVoicesThatPlayTheSample) {
  Make(Current(), Pluck(60000, 2, 1), 2, 1);
  form->FormActivate();
  form->ShowWholeSample();
  // A deep copy, taken before any voice plays, serves as the reference for both the inverted
  // columns and the restored picture.
  const QImage before = form->View.Picture.copy();
  // Two voices at one place, one elsewhere, one of another sample.
  for (auto [track, voice, position, sample] : {std::tuple{0, 0, 12000u, 1}, std::tuple{3, 1, 12000u, 1},
                                                std::tuple{5, 0, 40000u, 1}, std::tuple{6, 0, 30000u, 2}}) {
    TVoice& v = VoiceBlocks[track].Voices[voice];
    v.Sample = static_cast<std::uint8_t>(sample);
    // The voice of sample 2 gets the same data pointer as the others, so the sample number is what
    // must keep it out of the picture.
    v.Data = SampleData[1];
    v.Position = position;
  }
  form->UpdatePlayCursors();
  const int zoom = static_cast<int>(form->View.Zoom);
  const auto inverted = [&](int column) {
    // The complement also flips the alpha byte, so both sides are masked to the 24 colour bits.
    return (form->View.Picture.pixel(column, 5) & 0xFFFFFF) == (~before.pixel(column, 5) & 0xFFFFFF);
  };
  // Two voices share this column. Inverting it once per voice would bring back the original
  // colours, so the check holds only if a shared column is inverted once.
  EXPECT_TRUE(inverted(12000 / zoom));
  EXPECT_TRUE(inverted(40000 / zoom));
  EXPECT_FALSE(inverted(30000 / zoom));
  ClearAllVoices();
  form->UpdatePlayCursors();
  // Comparing the whole picture shows that the update took back its earlier inversions without
  // leaving a changed column behind.
  EXPECT_TRUE(form->View.Picture == before);
  // The picture, with the voices back (as the next display tick draws them).
  for (auto [track, position] : {std::pair{0, 12000u}, std::pair{5, 40000u}}) {
    TVoice& v = VoiceBlocks[track].Voices[0];
    v.Sample = 1;
    v.Data = SampleData[1];
    v.Position = position;
  }
  QCoreApplication::processEvents();
  form->UpdatePlayCursors();
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("sample_editor_play_cursors"));
}

TEST_F(SampleEditorTest, PlayCursorsFollowVoicesTheMixerPlays) {
  Make(Current(), Pluck(60000, 2, 2), 2, 2);
  // No player runs here, so the engine state for rendering is set by hand before the first block:
  // header pointers, resampling, the switches of samples and instruments, the mixing rate and the
  // ramping.
  BuildSampleHeaderPointers(false);
  InitResampling();
  SampleOn.fill(true);
  InstrumentOn.fill(true);
  MixRate = 44100;
  TicksInSpan = 1;
  VolumeRampingOn = true;
  form->FormActivate();
  form->ShowWholeSample();
  const QImage clean = form->View.Picture.copy();
  // Three voices of the sample at their own rate, one and a half and a quarter of it, as the mixer renders
  // them block by block; each display tick shows where they are.
  const std::pair<std::uint16_t, std::uint32_t> steps[] = {{1, 0}, {1, 0x80000000u}, {0, 0x40000000u}};
  for (int t = 0; t < 3; ++t) {
    TVoice& v = VoiceBlocks[t].Voices[0];
    // Starts from default values, so nothing left in the voice by earlier use can affect the
    // rendering.
    v = TVoice{};
    v.Sample = 1;
    v.Data = v.RestartData = SampleData[1];
    v.Panning = 128;
    v.SampleVolume = 128;
    v.Volume = v.FadeVolume = 32768;
    // The step is a whole part plus a fraction in units of 1/2^32. For the second voice, 1 and
    // 0x80000000 give 1 + 0.5 = 1.5 frames per output frame; for the third, 0 and 0x40000000 give
    // 0.25. The floating-point steps below must hold the same value.
    v.StepInteger = steps[t].first;
    v.StepFraction = steps[t].second;
    v.Step = v.NoteStep = v.TargetStep = steps[t].first + steps[t].second / 4294967296.0;
    v.RenderIndex = 255;
  }
  // Room for 4096 frames of two values, which matches the block length passed to RenderVoice.
  std::vector<std::int32_t> track(2 * 4096), target(2 * 4096);
  const int zoom = static_cast<int>(form->View.Zoom);
  // Eight blocks make 32768 output frames. The voices then stand near frames 32768, 49152 and
  // 8192, all inside the 60000 frames of the sample, so none should run out during the loop.
  for (int block = 0; block < 8; ++block) {
    for (int t = 0; t < 3; ++t) {
      // The track's buffer is marked as not filled again before each block is rendered into it.
      TrackBufferFilled[static_cast<std::size_t>(t)] = false;
      RenderVoice(VoiceBlocks[t].Voices[0], t, 0, 0, false, false, track, target, 4096);
    }
    form->UpdatePlayCursors();
    for (int t = 0; t < 3; ++t) {
      const TVoice& v = VoiceBlocks[t].Voices[0];
      // An ended voice has no data and no cursor to look for.
      if (v.Data == nullptr) continue;
      const int column = static_cast<int>(v.Position) / zoom;
      EXPECT_EQ(form->View.Picture.pixel(column, 4) & 0xFFFFFF, ~clean.pixel(column, 4) & 0xFFFFFF)
          << "block " << block << " voice " << t;
    }
    if (block == 5) test::SaveScreenshot(form->grab().toImage(), QStringLiteral("sample_editor_playing"));
  }
  // At a step of 1 the first voice should be near 8 x 4096 = 32768; ten frames of slack are
  // allowed. This also proves that the voice moved, since the loop above skips voices that have
  // ended.
  EXPECT_GT(VoiceBlocks[0].Voices[0].Position, 8u * 4096u - 10u);
  // When the voices end, the next tick leaves the clean picture.
  ClearAllVoices();
  form->UpdatePlayCursors();
  EXPECT_TRUE(form->View.Picture == clean);
}

TEST_F(SampleEditorTest, EmptySample) {
  Make(Current(), {}, 1, 1);
  form->FormActivate();
  Shot(QStringLiteral("sample_editor_empty"));
  EXPECT_EQ(form->View.Status[2], QStringLiteral("Sel: 00000000 - 00000000"));
}

TEST_F(SampleEditorTest, CopyCutAndPasteThroughTheClipboard) {
  const std::vector<std::uint8_t> bytes = Pluck(1000, 1, 2);
  Make(Current(), bytes, 1, 2, 11025);
  form->FormActivate();
  // Selections count frames and exclude the end, so 100 to 300 is 200 frames. With two 8-bit
  // channels that is bytes 200 to 600.
  form->View.SelStart = 100;
  form->View.SelEnd = 300;
  form->Copy();
  const QByteArray copied = QApplication::clipboard()->mimeData()->data(QStringLiteral("audio/wav"));
  const std::vector<std::uint8_t> expect = BuildClipboardWave(Current(), 100, 300);
  EXPECT_EQ(std::vector<std::uint8_t>(copied.begin(), copied.end()), expect);

  form->Cut();
  std::vector<std::uint8_t> left(bytes.begin(), bytes.begin() + 200);
  left.insert(left.end(), bytes.begin() + 600, bytes.end());
  EXPECT_EQ(Bytes(Current()), left);
  // After a cut the selection collapses to its start and the cursor stands there, which is where
  // the paste below inserts.
  EXPECT_EQ(form->View.SelStart, 100);
  EXPECT_EQ(form->View.SelEnd, 100);
  EXPECT_EQ(form->View.EditCursor, 100);

  // Cut with an empty selection changes nothing, the clipboard included.
  form->Cut();
  EXPECT_EQ(Bytes(Current()), left);
  EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("audio/wav")).size(), copied.size());

  // Paste puts the piece back and selects it.
  form->Paste();
  EXPECT_EQ(Bytes(Current()), bytes);
  EXPECT_EQ(form->View.SelStart, 100);
  EXPECT_EQ(form->View.SelEnd, 300);
}

TEST_F(SampleEditorTest, PasteOfUnusableClipboardDataChangesNothing) {
  const std::vector<std::uint8_t> bytes = Pluck(500, 2, 1);
  Make(Current(), bytes, 2, 1);
  form->FormActivate();
  // A complete image whose format tag is not the 1 of PCM, so it has to be refused for its format
  // rather than its structure.
  WaveImage non_pcm;
  non_pcm.format = 3;
  non_pcm.bits = 32;
  non_pcm.data = Pcm16({1, 2, 3, 4});
  std::vector<std::uint8_t> truncated = WaveImage{}.Build();
  // The RIFF header takes 12 bytes and a plain fmt chunk 24 more, so 30 bytes end inside the fmt
  // chunk, before any sample data.
  truncated.resize(30);
  for (const std::vector<std::uint8_t>& image : {non_pcm.Build(), truncated}) {
    PutOnClipboard(image);
    form->Paste();
    EXPECT_EQ(Bytes(Current()), bytes);
  }
  QApplication::clipboard()->clear();
  form->popup1Popup();
  EXPECT_FALSE(form->ppaste->isEnabled());
  PutOnClipboard(non_pcm.Build());
  form->popup1Popup();
  // The menu enables Paste for a WAV that Paste itself refuses: the item follows the presence of
  // the data, and the content is judged later.
  EXPECT_TRUE(form->ppaste->isEnabled());
}

TEST_F(SampleEditorTest, BitDepthAsksAndFollowsTheAnswer) {
  const std::vector<std::uint8_t> bytes = Pcm16({0x4000, -0x4000, 0x1234, 0x0100});
  Make(Current(), bytes, 2, 1);
  form->FormActivate();
  // The clicks below toggle the box, so their meaning depends on it being ticked at the start.
  ASSERT_TRUE(form->bitc->isChecked());
  // Cancel: the box goes back, nothing changes.
  Answer(kIdCancel);
  // The click has already unticked the box when the question comes, so Cancel has to tick it
  // again.
  form->bitc->click();
  EXPECT_TRUE(form->bitc->isChecked());
  EXPECT_EQ(Fields(Current()).BytesPerSample, 2);
  ASSERT_EQ(prompts->Asked().size(), 1u);
  EXPECT_EQ(prompts->Asked()[0].text, QStringLiteral("Convertir l'échantillon ?"));
  EXPECT_EQ(prompts->Asked()[0].flags, kMbYesNoCancel | kMbIconQuestion);
  // No: the same bytes as twice as many 8-bit frames.
  Answer(kIdNo);
  form->bitc->click();
  EXPECT_FALSE(form->bitc->isChecked());
  EXPECT_EQ(Bytes(Current()), bytes);
  // Four 16-bit frames are 8 bytes, which read as 8-bit mono make 8 frames.
  EXPECT_EQ(Fields(Current()).Frames, 8u);
  EXPECT_EQ(form->View.Zoom, 8u / form->View.ViewWidth + 1);
  // Yes: converted back to 16 bits, each byte b becoming b x 257.
  Answer(kIdYes);
  form->bitc->click();
  EXPECT_TRUE(form->bitc->isChecked());
  std::vector<std::uint8_t> widened;
  // The factor 257 is 0x101, which puts the byte into both halves: 0x40 becomes 0x4040, 0xC0
  // becomes 0xC0C0. The expected bytes are therefore simply each byte twice.
  for (std::uint8_t b : bytes) {
    widened.push_back(b);
    widened.push_back(b);
  }
  EXPECT_EQ(Bytes(Current()), widened);
  // Channels: Yes doubles every value.
  Answer(kIdYes);
  form->stereoc->click();
  EXPECT_EQ(Fields(Current()).Channels, 2);
  // Frames are counted per channel, so 8 mono values become 8 stereo frames holding 16 values.
  EXPECT_EQ(Fields(Current()).Frames, 8u);
}

TEST_F(SampleEditorTest, RateAndLoopFields) {
  Make(Current(), Pcm16({1, 2, 3}), 2, 1, 44100, 0, 3, 2);
  form->FormActivate();
  EXPECT_EQ(form->frequencyc->currentIndex(), 3);
  EXPECT_EQ(form->loopc->currentIndex(), 2);
  // The space between the digits and the unit must both be passed over for "22 050 Hz" to give
  // 22050.
  form->frequencyc->setEditText(QStringLiteral("22 050 Hz"));
  EXPECT_EQ(Fields(Current()).Rate, 22050u);
  Make(Current(), Pcm16({1, 2, 3}), 2, 1, 12345);
  form->FormActivate();
  // A rate that is not in the list leaves no entry selected, and the text alone shows it.
  EXPECT_EQ(form->frequencyc->currentIndex(), -1);
  EXPECT_EQ(form->frequencyc->currentText(), QStringLiteral("12345 Hz"));
  // Showing the fields did not write the rate back.
  EXPECT_EQ(Fields(Current()).Rate, 12345u);
  form->loopc->setCurrentIndex(1);
  EXPECT_EQ(Fields(Current()).LoopType, 1);
}

TEST_F(SampleEditorTest, DroppedFiles) {
  const std::vector<std::uint8_t> bytes = Pcm16({5, 6, 7});
  Make(Current(), bytes, 2, 1);
  form->FormActivate();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sorv_sample_drop";
  std::filesystem::create_directories(folder);
  const std::filesystem::path bad = folder / "broken.wav";
  std::ofstream(bad, std::ios::binary) << "RIFF\x04\x00\x00\x00WAVE";
  // Queued in advance for a message about the file that does not load.
  Answer(kIdOk);
  form->DropFiles({QString::fromStdString(bad.string())});
  // The sample stays as it was after a file that does not load.
  EXPECT_EQ(Bytes(Current()), bytes);
  WaveImage w;
  w.channels = 2;
  w.rate = 8000;
  w.data = Pcm16({1, -1, 2, -2, 3, -3});
  const std::filesystem::path good = folder / "good.wav";
  const std::vector<std::uint8_t> image = w.Build();
  std::ofstream(good, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  form->DropFiles({QString::fromStdString(good.string())});
  EXPECT_EQ(Bytes(Current()), w.data);
  // The old sample was mono, so a ticked box shows that the form took over the format of the
  // dropped file.
  EXPECT_TRUE(form->stereoc->isChecked());
  std::filesystem::remove_all(folder);
}

TEST_F(SampleEditorTest, ReverseFromTheToolMenuActsOnTheSelection) {
  InitSampleProcesses();
  const std::vector<std::uint8_t> bytes = Pcm16({1, 2, 3, 4, 5, 6, 7, 8});
  Make(Current(), bytes, 2, 1);
  form->FormActivate();
  form->View.SelStart = 2;
  form->View.SelEnd = 6;
  QAction* reverse = nullptr;
  // The action is found by its French text, which relies on the language chosen in SetUp.
  for (QAction* a : form->fxpopup->actions())
    if (a->text() == QStringLiteral("Renverser")) reverse = a;
  ASSERT_NE(reverse, nullptr);
  reverse->trigger();
  // Frames 2 up to but not including 6 hold 3, 4, 5, 6 and come back as 6, 5, 4, 3; the neighbours
  // on both sides stay.
  EXPECT_EQ(Bytes(Current()), Pcm16({1, 2, 6, 5, 4, 3, 7, 8}));
}

TEST_F(SampleEditorTest, EnglishTexts) {
  // The form from SetUp was built with French texts, so it is replaced by one created after the
  // switch.
  delete form;
  SetFormsEnglish(true);
  form = CreateForm<TSParamForm>();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Samples"));
  EXPECT_EQ(form->stereoc->text(), QStringLiteral("Stereo"));
  EXPECT_EQ(form->psel->text(), QStringLiteral("Select &All"));
  EXPECT_EQ(form->tzoomoutfullb->toolTip(), QStringLiteral("See Everything"));
  EXPECT_EQ(form->fxpopup->actions().at(1)->text(), QStringLiteral("Reverse"));
}

TEST_F(SampleEditorTest, CorpusSample) {
  const char* root = std::getenv("SORVINAXEL_CORPUS");
  if (root == nullptr) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  ASSERT_TRUE(LoadModuleFile(std::filesystem::path(root) / "xm" / "heroes01.xm", false));
  ASSERT_TRUE(FT2Mode);
  // The longest sample of the module.
  std::uint32_t longest = 0;
  // Instruments count from 1 and samples from 0. The current instrument and sample follow the
  // longest one found so far, and the strict comparison keeps the first of equals.
  for (int i = 1; i <= 128; ++i)
    for (int s = 0; s < kXMSamplesPerInstrument; ++s)
      if (XMSampleData[i][s] != nullptr && XMSamples[i][s].Frames > longest) {
        longest = XMSamples[i][s].Frames;
        CurInstrument = static_cast<std::uint16_t>(i);
        CurSample = static_cast<std::uint16_t>(s);
      }
  // Stops before the form would be shown with no sample selected by the search.
  ASSERT_GT(longest, 0u);
  form->FormActivate();
  form->ShowWholeSample();
  Shot(QStringLiteral("sample_editor_corpus_whole"));
  form->View.ViewStart = longest / 3;
  form->ZoomInFull();
  Shot(QStringLiteral("sample_editor_corpus_1to1"));
}

}  // namespace
}  // namespace sorv::testing
