/*
 * Tests the scan window and the tip window on an offscreen display, driving them by sent key
 * events, clicks and direct calls. The scan window tests play the scanner's part themselves by
 * setting, resetting or closing the job event, and one runs a real ScanThread over two folders.
 * TipsFixture writes a small database for each tip test and opens it through DBThread. Guard must
 * be armed before ShowModal, because it ends the modal run from inside that run's event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/shell/library/scan_form.h"
#include "tracker/shell/library/tips_form.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {
namespace {

using Clock = std::chrono::steady_clock;

void Press(QWidget* window, int key) {
  // sendEvent delivers synchronously: when Press returns, the key handler has finished, including
  // the wait for the scanner that Escape starts.
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(window, &down);
}

// Ends a modal run that would otherwise never end, so that a failing test fails instead of hanging.
void Guard(Form* form, int ms = 3000) {
  // The form is also the timer's context object, so a guard still pending when the form is
  // destroyed is dropped with it.
  QTimer::singleShot(ms, form, [form] { form->SetModalResult(kModalNo); });
}

TEST(ScanForm, AJobThatEndedBeforeTheShowClosesAtTheFirstTick) {
  test::OffscreenApp();
  std::unique_ptr<TScanForm> form(CreateForm<TScanForm>());
  auto event = std::make_shared<ScanJobEvent>();
  // The event is set before Start, so the first 10 ms tick inside ShowModal finds the job ended
  // and closes with kModalOk.
  event->Set();
  form->Start(QStringLiteral("Scanning VST plugins..."), event);
  Guard(form.get());
  EXPECT_EQ(form->ShowModal(), kModalOk);
}

TEST(ScanForm, EscapeAbortsOnceAndOtherKeysDoNothing) {
  test::OffscreenApp();
  std::unique_ptr<TScanForm> form(CreateForm<TScanForm>());
  auto event = std::make_shared<ScanJobEvent>();
  form->Start(QStringLiteral("Scanning VST plugins..."), event);
  form->show();
  Press(form.get(), Qt::Key_A);
  Press(form.get(), Qt::Key_Return);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(event->IsSet());
  // The scanner's side: acknowledge the abort by a reset.
  std::thread scanner([event] {
    while (!event->IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    event->Reset();
  });
  // Press blocks in the form's wait loop until the thread above resets the event; the reset must
  // therefore come from another thread.
  Press(form.get(), Qt::Key_Escape);
  scanner.join();
  EXPECT_FALSE(form->isVisible());
  // The first Escape moved the event out of the form. Shown again, the form ignores Escape, stays
  // open and leaves the test's event unset.
  form->show();
  Press(form.get(), Qt::Key_Escape);  // no event any more
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(event->IsSet());
}

TEST(ScanForm, EscapeJustAfterTheJobEndedClosesWhenTheEventIsClosed) {
  test::OffscreenApp();
  std::unique_ptr<TScanForm> form(CreateForm<TScanForm>());
  auto event = std::make_shared<ScanJobEvent>();
  form->Start(QStringLiteral("Scanning VST plugins..."), event);
  form->show();
  // Finished: signalled, and closed 250 ms later; nobody resets it.
  event->Set();
  std::thread scanner([event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    event->Close();
  });
  const auto start = Clock::now();
  // The wait loop ends when Close comes after about 250 ms, as the event stays set all the time.
  // The bound of 1000 ms leaves room for a slow machine.
  Press(form.get(), Qt::Key_Escape);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_FALSE(form->isVisible());
  scanner.join();
}

TEST(ScanForm, TheBarIsEmptyAtZeroPercent) {
  test::OffscreenApp();
  std::unique_ptr<TScanForm> form(CreateForm<TScanForm>());
  form->Start(QStringLiteral("Scanning VST plugins..."), nullptr);
  form->SetProgress("ZamComp-vst.so", 0);
  form->show();
  QImage shot = form->grab().toImage();
  test::SaveScreenshot(shot, QStringLiteral("scan_form"));
  const QColor background(64, 72, 96);
  // The range is the bar's rectangle in the form: x from 32 to 287 and y from 96 to 111. At zero
  // percent even the two edge lines are missing.
  for (int x = 32; x < 288; ++x)
    for (int y = 96; y < 112; ++y) ASSERT_EQ(shot.pixelColor(x, y), background) << x << "," << y;
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white));  // the frame
  form->SetProgress("half", 50);
  shot = form->grab().toImage();
  EXPECT_EQ(shot.pixelColor(32 + 2, 100), QColor(Qt::white));
  // (256 - 4) x 50 / 100 = 126 pixels from x = 2, and the two edge lines.
  EXPECT_EQ(shot.pixelColor(32 + 2 + 125, 100), QColor(Qt::white));
  // The fill covers x = 34 to 159 of the form, so 160 is the first pixel after it.
  EXPECT_EQ(shot.pixelColor(32 + 2 + 126, 100), background);
  EXPECT_EQ(shot.pixelColor(32 + 255, 100), QColor(Qt::white));
  EXPECT_EQ(form->ldetails->text(), QStringLiteral("half"));
}

TEST(ScanForm, FoldersAreScannedOneAfterTheOtherWithTheWindowShown) {
  test::OffscreenApp();
  test::TempFolder folder;
  for (const char* sub : {"one", "two"}) {
    std::filesystem::create_directories(folder / sub);
    std::filesystem::copy_file(SORV_TEST_GAIN_PLUGIN, folder / sub / "Gain.so");
  }
  std::unique_ptr<TScanForm> form(CreateForm<TScanForm>());
  std::vector<std::string> status;
  {
    DBThread db(folder / "VQ2.db");
    db.WaitReady();
    ScanThread scanner(db);
    scanner.SetProbeProgram(SORV_PLUGIN_PROBE);
    // Progress work goes through the form's thread, while the status texts are collected in the
    // vector, which outlives the scanner.
    scanner.SetUserInterface(
        ScanUserInterfaceOn(form.get(), [&status](const std::string& text) { status.push_back(text); }));
    Guard(form.get(), 20000);
    const auto start = Clock::now();
    ScanFoldersWithWindow(scanner, *form, {(folder / "one").string(), (folder / "two").string()});
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(form->lscan->text(), QStringLiteral("Scanning VST plugins..."));
    EXPECT_EQ(form->ldetails->text(), QStringLiteral("Gain.so"));
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM plugins WHERE flags=0;")[0][0], "2");
  }
  // Work that was queued to the form but not yet dispatched runs here, after the scanner and the
  // database are gone.
  QApplication::processEvents();
  EXPECT_EQ(status.back(), "Ready");
}

// A library database with the given tips.
struct TipsFixture : ::testing::Test {
  test::TempFolder folder;
  std::filesystem::path file = folder / "VQ2.db";
  std::unique_ptr<DBThread> db;
  void Open(const std::vector<std::string>& tips) {
    std::string sql = "CREATE TABLE tips ( id INTEGER PRIMARY KEY,category VARCHAR(64),tip TEXT);";
    for (const std::string& tip : tips) {
      std::string quoted;
      // A quote inside an SQL string literal is doubled: It's becomes It''s.
      for (const char c : tip) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      sql += "INSERT INTO tips (tip) VALUES('" + quoted + "');";
    }
    test::SqliteShell(file, sql);
    db = std::make_unique<DBThread>(file);
    db->WaitReady();
  }
};

// The text of each paragraph, and which of its characters are bold.
std::vector<std::pair<QString, QString>> Paragraphs(QTextDocument* document) {
  std::vector<std::pair<QString, QString>> result;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    QString bold;
    // A fragment is a run of characters with one format, so the bold runs of a paragraph are
    // joined into one string.
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().fontWeight() == QFont::Bold) bold += it.fragment().text();
    result.emplace_back(block.text(), bold);
  }
  return result;
}

TEST_F(TipsFixture, TagsBecomeFormatsAndEverythingElseStaysText) {
  test::OffscreenApp();
  struct Case {
    std::string tip;
    std::vector<std::pair<QString, QString>> shown;
  };
  // Only the lower-case tags are converted, and braces and backslashes must come out as typed. The
  // last case also carries a quote through the database.
  const Case cases[] = {
      {"Press <b>F12</b>|to go back", {{"Press F12", "F12"}, {"to go back", ""}}},
      {"A <B>bold</B> tag in capitals", {{"A <B>bold</B> tag in capitals", ""}}},
      {"Type {\\b to see it", {{"Type {\\b to see it", ""}}},
      {"It's <i>one</i> \\par line", {{"It's one \\par line", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    Open({c.tip});
    std::unique_ptr<TTipsForm> form(CreateForm<TTipsForm>(db.get()));
    form->show();
    EXPECT_EQ(Paragraphs(form->etip->document()), c.shown);
    // c refers to the array element itself, so comparing addresses picks out the first case.
    if (&c == &cases[0]) {
      test::SaveScreenshot(form->grab().toImage(), QStringLiteral("tips_form"));
      form->bnextClick();  // one tip: Next shows it again
      EXPECT_EQ(Paragraphs(form->etip->document()), c.shown);
    }
    form->hide();
    // The database is closed before its file is removed, so that the next case's Open can create
    // the tips table afresh.
    db.reset();
    std::filesystem::remove(file);
  }
}

TEST_F(TipsFixture, AnEmptyTableClosesSilently) {
  test::OffscreenApp();
  Open({});
  std::unique_ptr<TTipsForm> form(CreateForm<TTipsForm>(db.get()));
  Guard(form.get());
  EXPECT_EQ(form->ShowModal(), kModalCancel);
}

TEST_F(TipsFixture, TheShowTipsSwitchIsSavedWhenTheWindowCloses) {
  test::OffscreenApp();
  Open({"One tip"});
  LoadSettings();
  // FormShow sets the check box from this switch, so it has to be 1 before the form is shown.
  OptionSwitches[23] = 1;
  std::unique_ptr<TTipsForm> form(CreateForm<TTipsForm>(db.get()));
  form->show();
  EXPECT_TRUE(form->ctipshow->isChecked());
  form->ctipshow->click();
  EXPECT_EQ(OptionSwitches[23], 0);
  form->bclose->click();
  // The value in memory is put back to 1 on purpose: only a saved 0 read by LoadSettings can make
  // the last check pass.
  OptionSwitches[23] = 1;
  LoadSettings();
  EXPECT_EQ(OptionSwitches[23], 0);
}

TEST(TipToRtf, ConvertsTheTagsInOrderAfterEscaping) {
  // Each tag becomes a control word followed by a space that ends it, and the three escaped
  // characters stay visible text.
  EXPECT_EQ(TipToRtf("a|<b>b</b><i>i</i><u>u</u>{\\}"),
            "{\\rtf1\r\na\\par\r\n\\b b\\b0 \\i i\\i0 \\ul u\\ulnone \\{\\\\\\}}\r\n");
}

}  // namespace
}  // namespace sorv
