// The clean-up dialog: its texts in both languages, the "Everything" box, and the button that runs the chosen
// steps on the song and closes the dialog.
#include "tracker/services/cleanup/cleanup_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

class CleanupFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    // The clean-up steps take the audio lock, so the locks must exist before a test runs;
    // TearDown() frees them last, after the song is reset.
    CreateAudioLocks();
    FT2Mode = false;
    InitModuleData();
  }
  void TearDown() override {
    // The language is shared by all forms and one test ends in French, so it is set back for the
    // tests that follow.
    SetFormsEnglish(true);
    ResetModule(kResetAll);
    FreeAudioLocks();
  }
  std::vector<QCheckBox*> Steps(TCleanupForm& f) { return {f.pattc, f.instrc, f.splc, f.silencec, f.loopc}; }
};

TEST_F(CleanupFormTest, TextsInBothLanguages) {
  struct Texts {
    bool english;
    const char* caption;
    const char* all;
    const char* samples;
    const char* button;
  };
  const Texts cases[] = {
      {true, "Cleanup", "Everything", "Unused samples", "Cleanup!"},
      {false, "Nettoyage", "Tout", "Echantillons non-utilisés", "Nettoyer !"},
  };
  for (const Texts& c : cases) {
    // Set before CreateForm(), so that the form is created in the language under test.
    SetFormsEnglish(c.english);
    std::unique_ptr<TCleanupForm> form(CreateForm<TCleanupForm>());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(form->allc->text(), QString::fromUtf8(c.all));
    EXPECT_EQ(form->splc->text(), QString::fromUtf8(c.samples));
    EXPECT_EQ(form->cleanupb->text(), QString::fromUtf8(c.button));
    EXPECT_TRUE(form->cleanupb->isDefault());
    const CleanupChoice choice = form->Choice();
    // These are the constructor's defaults: the three unused-item steps on, the two sample cuts
    // off.
    EXPECT_TRUE(choice.Patterns && choice.Instruments && choice.Samples);
    EXPECT_FALSE(choice.Silences || choice.Loops);
    form->show();
    test::ProcessUntil([&] { return form->isVisible(); });
    test::SaveScreenshot(form->grab().toImage(), c.english ? "cleanup_en" : "cleanup_fr");
  }
}

TEST_F(CleanupFormTest, EverythingOnThenOffLeavesAllOnAndEnabled) {
  std::unique_ptr<TCleanupForm> form(CreateForm<TCleanupForm>());
  // Starts from a cleared box, so finding it checked later shows that "Everything" switched it on.
  form->silencec->setChecked(false);
  // click() toggles the box and emits clicked, which runs allcClick(); setChecked() would skip
  // that handler.
  form->allc->click();
  for (QCheckBox* box : Steps(*form)) {
    EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  }
  form->allc->click();
  for (QCheckBox* box : Steps(*form)) {
    EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
  }
  // Once enabled again the boxes are independent, so clearing this one must change only Loops in
  // the choice.
  form->loopc->setChecked(false);
  const CleanupChoice choice = form->Choice();
  EXPECT_TRUE(choice.Patterns && choice.Instruments && choice.Samples && choice.Silences);
  EXPECT_FALSE(choice.Loops);
}

TEST_F(CleanupFormTest, TheButtonCleansTheSongAndClosesTheDialog) {
  // Both slots get a real buffer, so a null pointer afterwards can only come from the clean-up.
  // Any earlier buffer is freed first, and Release() hands the new one to the song.
  for (int p : {0, 7}) {
    PatternBuffer::Free(PatternData[p]);
    PatternData[p] = PatternBuffer::Allocate(kPatternBytes).Release();
  }
  OrderList[0] = 0;
  // One order position naming pattern 0 leaves pattern 7 unplayed, which makes it the one to be
  // freed.
  SongLength = 1;
  std::unique_ptr<TCleanupForm> form(CreateForm<TCleanupForm>());
  // ShowModal() does not return until the dialog closes, so the click is queued beforehand and
  // fires once the dialog's event loop runs.
  QTimer::singleShot(0, form.get(), [&] { form->cleanupb->click(); });
  EXPECT_EQ(form->ShowModal(), kModalOk);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(PatternData[7], nullptr);
  EXPECT_NE(PatternData[0], nullptr);
}

}  // namespace
}  // namespace sorv
