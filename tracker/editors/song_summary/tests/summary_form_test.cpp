// The song summary dialog on ModuleSummary: the date it shows, what OK stores and Cancel leaves, and the
// summary travelling with a saved module into the export record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/song_summary/summary_form.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// Undoes the offsets of std::tm, so 2026 becomes 126 and January becomes 0. The other fields stay
// zero, which is enough because SummaryDateText reads just these three.
std::tm Date(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  return t;
}

// A raw copy of the whole record, so that a comparison notices a change in any field and not only
// in the texts a test looks at.
std::vector<std::uint8_t> SummaryBytes() {
  std::vector<std::uint8_t> b(sizeof(TModuleSummary));
  std::memcpy(b.data(), &ModuleSummary, b.size());
  return b;
}

class SummaryFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::OffscreenApp();
    // The locks are global to the process, so they are created only if nothing has done so before
    // this suite.
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
  }
  void SetUp() override {
    // The language is chosen before the form is created; the window title test expects the English
    // text.
    SetFormsEnglish(true);
    ResetModule(kResetAll);
    ModuleSummary = TModuleSummary{};
    form.reset(CreateForm<TSummaryForm>());
    form->LocalDate = [] { return Date(2026, 1, 5); };
  }
  // Opens the dialog modally and runs `act` in it.
  int Run(const std::function<void()>& act) {
    // ShowModal blocks until the dialog ends, so the action has to be queued beforehand and runs
    // once the modal event loop is going. The form is the timer's context object, which drops the
    // call if the form is destroyed first.
    QTimer::singleShot(0, form.get(), [this, act] {
      act();
      // An action that only inspects widgets leaves the dialog open; without this cancel ShowModal
      // would not return and the test would hang.
      if (form->isVisible()) form->SetModalResult(kModalCancel);
    });
    return form->ShowModal();
  }
  std::unique_ptr<TSummaryForm> form;
};

TEST_F(SummaryFormTest, DatesWithoutLeadingZeros) {
  EXPECT_EQ(SummaryDateText(Date(2026, 1, 5)), "2026-1-5");
  EXPECT_EQ(SummaryDateText(Date(2025, 12, 31)), "2025-12-31");
  ModuleTitle = "Bright Tune";
  Run([this] {
    EXPECT_EQ(form->icrdt->text(), "2026-1-5");
    EXPECT_EQ(form->inamt->text(), "Bright Tune");
    EXPECT_TRUE(form->inamt->isReadOnly());
  });
  EXPECT_EQ(form->windowTitle(), "Summary");
}

TEST_F(SummaryFormTest, OkStoresFlagsAndTextsCancelNothing) {
  const struct {
    QString memo;
    std::string stored;
  } comments[] = {
      {QStringLiteral("one\ntwo\nthree"), "one\r\ntwo\r\nthree"},
      {QString(300, QLatin1Char('c')), std::string(255, 'c')},
      {QStringLiteral("single"), "single"},
  };
  // One form and one record serve all rounds, so the values of the last round, with the comment
  // "single", are what the checks after the loop find.
  for (const auto& c : comments) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(Run([&] {
                form->iart->setChecked(true);
                form->icmt->setChecked(true);
                form->ignr->setChecked(false);
                form->iartt->setText(QStringLiteral("Ada Quill"));
                form->icopt->setText(QStringLiteral("(c) 2026"));
                form->ignrt->setText(QStringLiteral("Noise"));
                form->icmtt->setPlainText(c.memo);
                form->okb->click();
              }),
              kModalOk);
    EXPECT_EQ(ModuleSummary.Comments.View(), c.stored);
  }
  const std::uint8_t flags[6] = {0, 1, 0, 1, 0, 0};
  EXPECT_EQ(std::memcmp(ModuleSummary.Include, flags, 6), 0);
  EXPECT_EQ(ModuleSummary.Artist.View(), "Ada Quill");
  EXPECT_EQ(ModuleSummary.Copyright.View(), "(c) 2026");
  EXPECT_EQ(ModuleSummary.Genre.View(), "Noise");
  EXPECT_EQ(form->iartt->maxLength(), 64);

  // Cancel after changing everything leaves the summary as it was; the next opening shows what is stored.
  const std::vector<std::uint8_t> before = SummaryBytes();
  // The edits run after FormShow has loaded the stored values, so they really differ from the
  // record when Cancel is clicked.
  Run([this] {
    form->iart->setChecked(false);
    form->inam->setChecked(true);
    form->iartt->setText(QStringLiteral("Someone Else"));
    form->icmtt->setPlainText(QStringLiteral("changed"));
    form->cancelb->click();
  });
  EXPECT_EQ(SummaryBytes(), before);
  Run([this] {
    EXPECT_TRUE(form->iart->isChecked());
    EXPECT_FALSE(form->inam->isChecked());
    EXPECT_EQ(form->iartt->text(), "Ada Quill");
    EXPECT_EQ(form->icmtt->toPlainText(), "single");
  });
}

TEST_F(SummaryFormTest, ASavedModulesSummaryComesBackAtItsPlaceInTheRecord) {
  Run([this] {
    form->iart->setChecked(true);
    form->icop->setChecked(true);
    form->iartt->setText(QStringLiteral("Ada Quill"));
    form->icmtt->setPlainText(QStringLiteral("line one\nline two"));
    form->okb->click();
  });
  const std::vector<std::uint8_t> stored = SummaryBytes();
  // The process id keeps test processes that run at the same time from sharing a file.
  const fs::path file = fs::path(::testing::TempDir()) / ("summary_" + std::to_string(::getpid()) + ".vq2");
  ASSERT_TRUE(SaveVQ2Module(file));
  // Memory is cleared between saving and loading; without this the comparison would succeed on the
  // old values even if the load restored nothing.
  ModuleSummary = TModuleSummary{};
  ResetModule(kResetAll);
  ASSERT_TRUE(LoadVQ2Module(file));
  fs::remove(file);
  const auto* record = reinterpret_cast<const std::uint8_t*>(&WaveExportSettings);
  // Reads the export record as raw bytes, which pins the summary to offset 257 and its size to
  // that of TModuleSummary. A field added or resized before it fails here.
  EXPECT_EQ(std::vector<std::uint8_t>(record + 257, record + 257 + sizeof(TModuleSummary)), stored);
  EXPECT_EQ(ModuleSummary.Comments.View(), "line one\r\nline two");
}

}  // namespace
}  // namespace sorv
