// The recorder window on the fake capture devices and the fake output: the source list, the format the
// controls choose, the button captions, the scope and what a refused input leaves.
#include "tracker/shell/recorder/record_form.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <memory>

#include "platform/audio/fake_wave_in.h"
#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/engine/output/tests/output_fixture.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace test {
void MakeSchemePalettes();
}
namespace {

// Puts the window on fake devices, with warnings collected in prompts instead of shown. The
// current sample is slot 3, empty at the start of each test.
class RecordWindow : public testing::OutputTest {
 protected:
  RecordWindow() {
    test::OffscreenApp();
    // The devices must be in place before Make, since the window reads the list once, when it is
    // created.
    wave_in.Devices = {"Capture One", "Capture Two"};
    audio::InstallWaveIn(&wave_in);
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
    test::MakeSchemePalettes();
    FT2Mode = false;
    CurSample = 3;
    Samples[3] = TSampleHeader{};
    Open("Wave A");
  }
  ~RecordWindow() override {
    // The form goes first: its destructor closes the input, which still needs the fake device. The
    // sample and the services follow.
    form.reset();
    SampleBlock::Free(SampleData[3]);
    SampleData[3] = nullptr;
    Samples[3] = TSampleHeader{};
    SetPromptService(nullptr);
    audio::InstallWaveIn(nullptr);
    SetFormsEnglish(false);
  }
  // Left to each test rather than the constructor, so that a test can first set an open error or
  // the language.
  void Make() {
    form.reset(CreateForm<TRecordForm>());
    form->OnRefreshSampleEditor = [this] { ++refreshed; };
  }
  void Capture(std::size_t bytes, std::uint8_t value) {
    wave_in.Capture(std::vector<std::uint8_t>(bytes, value));
    // Processes the buffers directly, so the tests need not wait for the window's timer.
    ProcessWaveInNotices();
  }

  audio::FakeWaveIn wave_in;
  ScriptedPrompts* prompts = nullptr;
  std::unique_ptr<TRecordForm> form;
  int refreshed = 0;
};

TEST_F(RecordWindow, ListsTheInputsAndOpensTheFirstWithTheChosenFormat) {
  Make();
  ASSERT_EQ(form->sourcec->count(), 2);
  EXPECT_EQ(form->sourcec->itemText(1), "Capture Two");
  EXPECT_EQ(form->frequencyc->currentText(), "44 100 Hz");
  // Creating the window lists the inputs but opens none.
  EXPECT_EQ(RecordSource, kNoRecordSource);
  EXPECT_FALSE(form->recb->isEnabled());
  EXPECT_FALSE(form->volb->isEnabled());

  form->sourcecChange();
  ASSERT_TRUE(WaveInOpen());
  EXPECT_EQ(RecordSource, 0);
  // An open input turns the output off; closing it below turns it on again.
  EXPECT_FALSE(SoundOn);
  EXPECT_TRUE(form->recb->isEnabled());
  EXPECT_TRUE(form->volb->isEnabled());
  EXPECT_EQ(form->recb->text(), "&Start");

  // Each control that changes the format opens the input again with it.
  struct Case {
    // The changes add up: each row keeps those before it, so the 8363 Hz row is still 8-bit
    // stereo.
    const char* change;
    std::uint16_t bits, channels;
    std::uint32_t rate;
  } cases[] = {
      {"start", 16, 1, 44100}, {"stereo", 16, 2, 44100},     {"8-bit", 8, 2, 44100},
      {"8363 Hz", 8, 2, 8363}, {"second input", 8, 2, 8363},
  };
  for (const Case& c : cases) {
    const std::string change = c.change;
    // click() emits the signal the window listens to; setChecked would change the box without
    // opening the input again.
    if (change == "stereo") form->stereoc->click();
    if (change == "8-bit") form->bitc->click();
    if (change == "8363 Hz") form->frequencyc->setCurrentIndex(0);
    if (change == "second input") form->sourcec->setCurrentIndex(1);
    ASSERT_TRUE(WaveInOpen()) << c.change;
    const audio::WaveFormat f = wave_in.OpenedFormat();
    EXPECT_EQ(f.BitsPerSample, c.bits) << c.change;
    EXPECT_EQ(f.Channels, c.channels) << c.change;
    EXPECT_EQ(f.SamplesPerSec, c.rate) << c.change;
    // Bytes per frame: 16-bit stereo gives 16 / 8 * 2 = 4, 8-bit stereo gives 2.
    EXPECT_EQ(f.BlockAlign, c.bits / 8 * c.channels) << c.change;
  }
  EXPECT_EQ(RecordSource, 1);
  EXPECT_FALSE(SoundOn);
  form->close();
  EXPECT_FALSE(WaveInOpen());
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(RecordSource, kNoRecordSource);
  EXPECT_TRUE(prompts->Asked().empty());
}

TEST_F(RecordWindow, StartRecordsTheLengthIntoTheCurrentSampleAndStopKeepsWhatCame) {
  Make();
  form->bitc->click();  // 8-bit mono at 44100: blocks of 1024 bytes
  ASSERT_TRUE(WaveInOpen());
  // A length of 0 still records one whole block, hence the 1024 bytes expected below.
  form->lent->setText("0");
  form->recb->click();
  EXPECT_TRUE(RecordBusy);
  EXPECT_EQ(form->recb->text(), "&Stop");
  EXPECT_EQ(+Samples[3].Length, 1024u);
  // Silence at the top of the gain slider stays silence; stored signed.
  form->volb->setValue(0);
  // Fills the one block, which ends the recording without a second click. 0x80 is silence in
  // unsigned 8-bit and becomes 0 when stored signed.
  Capture(1024, 0x80);
  EXPECT_FALSE(RecordBusy);
  EXPECT_EQ(form->recb->text(), "&Start");
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(SampleData[3][0], 0x00);
  EXPECT_EQ(SampleData[3][1023], 0x00);

  form->lent->setText("1");
  form->volb->setValue(128);
  form->recb->click();
  EXPECT_EQ(+Samples[3].Length, 45056u);  // 44100 bytes: 43 whole blocks of 1024 and one more
  // Two of the 44 blocks have come, so the recording still runs and the next click stops it. The
  // length then shrinks from 45056 to the 2048 bytes captured.
  Capture(2048, 0xC0);
  form->recb->click();
  EXPECT_FALSE(RecordBusy);
  EXPECT_EQ(+Samples[3].Length, 2048u);
  EXPECT_EQ(+Samples[3].Frames, 2048u);
  // 0xC0 - 0x80 = 0x40: with the slider at 128 the level is unchanged.
  EXPECT_EQ(SampleData[3][2047], 0x40);
  EXPECT_EQ(refreshed, 2);
}

TEST_F(RecordWindow, DeactivatingStopsARecordingAndClosesTheInput) {
  Make();
  form->sourcecChange();
  form->recb->click();
  ASSERT_TRUE(RecordBusy);
  // Far less than the 10 seconds asked for by default, so the recording is still running when the
  // window is deactivated.
  Capture(4096, 0x10);
  QEvent deactivate(QEvent::ActivationChange);  // the window is not active
  QCoreApplication::sendEvent(form.get(), &deactivate);
  EXPECT_FALSE(RecordBusy);
  EXPECT_FALSE(WaveInOpen());
  // What was captured before the deactivation is kept.
  EXPECT_EQ(+Samples[3].Length, 4096u);
  EXPECT_TRUE(SoundOn);
  EXPECT_FALSE(form->recb->isEnabled());
}

TEST_F(RecordWindow, TheScopeDrawsEachColumnAroundTheMiddleRow) {
  struct Case {
    bool sixteen;
    std::uint8_t value;
    int row;
  } cases[] = {
      {false, 0x80, 64},                                        // 8-bit silence
      {false, 0xFF, 1},  {false, 0x00, 128}, {true, 0x00, 64},  // 16-bit silence (both bytes 0)
      {true, 0x40, 32},                                         // 0x4040: high byte 64, half of it up
      {true, 0xC0, 96},
  };
  Make();
  for (const Case& c : cases) {
    // Either branch opens the input exactly once: the click changes the format and opens it, while
    // a box already in the right state needs the direct call.
    if (form->bitc->isChecked() != c.sixteen)
      form->bitc->click();
    else
      form->sourcecChange();
    // 1024 frames in either format, since a 16-bit mono frame takes 2 bytes.
    Capture(c.sixteen ? 2048 : 1024, c.value);
    const IndexedImage& scope = form->Scope();
    // Both edges and a column between them, to show that the trace spans the full width.
    for (int x : {0, 100, kScopeWidth - 1}) {
      EXPECT_EQ(scope.Pixel(x, c.row), kScopeTraceColor) << int(c.value) << " at " << x;
      // A second row of the same column must be blank, so a column filled from top to bottom would
      // fail. Row 63 stands in when the trace itself is on row 64.
      EXPECT_NE(scope.Pixel(x, c.row == 64 ? 63 : 64), kScopeTraceColor) << int(c.value);
    }
  }
  // The limits of both formats, computed without a window: 64 - (127 - 64) = 1 and 64 + 64 = 128.
  EXPECT_EQ(ScopeRow(127, 8), 1);
  EXPECT_EQ(ScopeRow(-64, 16), 128);
}

TEST_F(RecordWindow, ARefusedInputWarnsAndGivesTheOutputBackAtOnce) {
  // Set before the window exists, so the first opening is already refused.
  wave_in.OpenError = audio::kMMAllocated;
  Make();
  form->sourcecChange();
  EXPECT_FALSE(WaveInOpen());
  EXPECT_FALSE(form->recb->isEnabled());
  EXPECT_TRUE(SoundOn);
  ASSERT_EQ(prompts->Asked().size(), 1u);
  EXPECT_EQ(prompts->Asked()[0].caption, "Sorvinaxel - Wave in");
  EXPECT_EQ(prompts->Asked()[0].text.toStdString(), audio::WaveInErrorText(audio::kMMAllocated));
  // A second refused try still keeps the output that was on before either.
  form->sourcec->setCurrentIndex(1);
  // Had the first refusal left the output off, the second opening would have saved that as the
  // state to restore.
  EXPECT_TRUE(SoundOn);
  wave_in.OpenError = audio::kMMNoError;
  // The same window recovers once the device accepts: the output goes off for the input and
  // returns on close.
  form->sourcecChange();
  EXPECT_FALSE(SoundOn);
  form->close();
  EXPECT_TRUE(SoundOn);
}

TEST_F(RecordWindow, EnterOrEscapeInAFieldLeavesItAndTheLabelsFollowTheLanguage) {
  Make();
  // A widget can take the focus only in a window that is shown.
  form->show();
  form->lent->setFocus();
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    form->lent->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(form->lent, &press);
    EXPECT_FALSE(form->lent->hasFocus()) << key;
  }
  EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), "Longueur :");
  form.reset();
  // The language is switched while no form exists, so the next one gets its English texts as it is
  // created.
  SetFormsEnglish(true);
  Make();
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"Label1", "Length:"}, {"Label2", "Frequency:"}, {"Label3", "Start:"}, {"Label4", "Length:"}};
  for (const Case& c : cases) EXPECT_EQ(form->findChild<QLabel*>(c.name)->text(), c.text) << c.name;
  EXPECT_EQ(form->stereoc->text(), "Stereo");
  EXPECT_EQ(form->windowTitle(), "Recorder");
}

}  // namespace
}  // namespace sorv
