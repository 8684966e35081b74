// The crash report dialog on its files: the texts it shows, loading the rescue copy, mailing the report to a
// local server, and the discard questions when the send fails or nothing was sent.
#include "tracker/shell/crash/crash_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/crash/crash_handler.h"
#include "tracker/shell/crash/tests/mail_server.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedPrompts::Kind;

// Uses CR LF and the exception line of a real report, which the tests look for in the dialog and
// in the mail.
constexpr const char* kReport =
    "This file contains details about errors that occured in Sorvinaxel.\r\n"
    "\r\nAccess violation (C0000005) at address 0000000000401000 in module VQ2\r\n";

class CrashFormTest : public ::testing::Test {
 protected:
  // The folders and both environment variables have to be in place before the settings are loaded,
  // so that the test works on its own files and not on the user's.
  void SetUp() override {
    test::OffscreenApp();
    folder_ = fs::temp_directory_path() / ("sorv-crashform-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "user");
    fs::create_directories(folder_ / "settings");
    setenv("SORVINAXEL_USER_DIR", (folder_ / "user").c_str(), 1);
    setenv("SORVINAXEL_REGISTRY_DIR", (folder_ / "settings").c_str(), 1);
    ResetSettingsToDefaults();
    LoadSettings();
    ApplyLanguageTexts(1);
    SetFormsEnglish(true);
    // The locks outlive a single test, so only the first one to come here without them creates
    // them.
    if (!AudioLock) CreateAudioLocks();
    FT2Mode = false;
    InitModuleData();
    auto scripted = std::make_unique<ScriptedPrompts>();
    // Ownership goes to the prompt service; the plain pointer stays behind for queuing answers and
    // reading the questions, until TearDown replaces the service.
    prompts_ = scripted.get();
    SetPromptService(std::move(scripted));
  }
  void TearDown() override {
    SetPromptService(nullptr);
    FT2Mode = false;
    InitModuleData();
    fs::remove_all(folder_);
  }
  void WriteReport() { std::ofstream(CrashReportFile(), std::ios::binary) << kReport; }
  // The song is cleared again after saving, so a later title "rescued tune" can only come from
  // loading the copy. The content is VQ2 even under the FT2 name, which is enough where the file
  // merely has to exist.
  void WriteRescue(bool ft2) {
    InitModuleData();
    ModuleTitle = "rescued tune";
    ASSERT_TRUE(SaveVQ2Module(CrashRescueFile(ft2)));
    InitModuleData();
  }
  // A shown dialog, its close query run as the close button runs it.
  std::unique_ptr<TCrashForm> Shown() {
    std::unique_ptr<TCrashForm> form(CreateForm<TCrashForm>());
    form->show();
    return form;
  }
  // Queues the reply to a coming message box; replies have to be pushed in the order of the
  // questions and before the click that raises them.
  void Answer(int button) { prompts_->Push({Kind::MessageBox, button, {}, {}}); }
  void AnswerText(const char* text) { prompts_->Push({Kind::InputBox, kIdCancel, QString(text), {}}); }
  // Returns the questions of one kind in the order asked, so a test can compare the whole
  // sequence.
  std::vector<QString> Texts(Kind kind) const {
    std::vector<QString> out;
    for (const auto& q : prompts_->Asked())
      if (q.kind == kind) out.push_back(q.text);
    return out;
  }

  fs::path folder_;
  ScriptedPrompts* prompts_ = nullptr;
};

TEST_F(CrashFormTest, ShowsTheReportAndTheBackupInBothLanguages) {
  WriteReport();
  WriteRescue(false);
  for (const bool english : {true, false}) {
    // Both language switches are set before the form is built, and a new form is made for the
    // second language.
    ApplyLanguageTexts(english ? 1 : 0);
    SetFormsEnglish(english);
    auto form = Shown();
    EXPECT_EQ(form->windowTitle(), english ? "Crash report" : "Rapport de plantage");
    EXPECT_EQ(form->loadb->text(), english ? "Load the rescue file" : "Charger la sauvegarde de secours");
    const QString message = form->crashl->text();
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(Text(TextKey::LastCrashText).data())));
    EXPECT_TRUE(message.contains(QString::fromUtf8(Text(TextKey::SendReportText).data())));
    EXPECT_TRUE(message.contains(QString::fromUtf8(Text(TextKey::BackupSavedText).data())));
    EXPECT_TRUE(form->logt->toPlainText().contains("Access violation (C0000005)"));
    EXPECT_TRUE(form->sendc->isChecked() && form->sendc->isEnabled());
    EXPECT_TRUE(form->loadb->isEnabled());
    test::SaveScreenshot(form->grab().toImage(), english ? "crash_form_en" : "crash_form_fr");
    // Hiding sends no close event, so nothing is mailed or discarded and the second pass finds
    // both files again.
    form->hide();
  }
}

TEST_F(CrashFormTest, LoadTakesTheRescueCopyAndClosingMailsTheReport) {
  test::MailServer server;
  NetworkSettings.CrashReportServer = server.Server();
  NetworkSettings.SupportAddress = "support@example.org";
  // With a stored sender no input box comes up, so the one queued answer is enough.
  StoreReportEmail("user@example.com");
  WriteReport();
  WriteRescue(false);
  auto form = Shown();
  form->commentst->setPlainText("I pressed play");
  Answer(kIdOk);  // the thank-you box
  form->loadb->click();
  EXPECT_EQ(ModuleTitle.Str(), "rescued tune");
  // The loaded copy is renamed to ".bak" instead of deleted, so the song survives on disk while
  // the next start finds no rescue file.
  EXPECT_FALSE(fs::exists(CrashRescueFile(false)));
  EXPECT_TRUE(fs::exists(fs::path(CrashRescueFile(false).string() + ".bak")));
  EXPECT_EQ(form->ModalResult(), kModalOk);
  EXPECT_FALSE(fs::exists(CrashReportFile()));
  // The thank-you box has to be the sole message: after a successful send there is no question
  // about discarding.
  EXPECT_EQ(Texts(Kind::MessageBox),
            std::vector<QString>{QString::fromUtf8(Text(TextKey::BugReportSentText).data())});
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string& m = messages[0];
  EXPECT_NE(m.find("From: user@example.com"), std::string::npos);
  EXPECT_NE(m.find("Sender: user@example.com"), std::string::npos);
  EXPECT_NE(m.find("Return-Path: <user@example.com>"), std::string::npos);
  EXPECT_NE(m.find("X-RcptTo: support@example.org"), std::string::npos);
  EXPECT_NE(m.find("Subject: VQ2 Crash Report"), std::string::npos);
  EXPECT_NE(m.find("Comments:"), std::string::npos);
  EXPECT_LT(m.find("I pressed play"), m.find("Log:"));
  EXPECT_NE(m.find("Access violation (C0000005)"), std::string::npos);
}

TEST_F(CrashFormTest, AFailedSendAsksBeforeDiscarding) {
  // Nothing is expected to listen on a free port, so the connection fails and the failure path
  // runs.
  NetworkSettings.CrashReportServer = "127.0.0.1:" + std::to_string(test::FreePort());
  StoreReportEmail("user@example.com");
  WriteReport();
  WriteRescue(true);
  auto form = Shown();
  Answer(kIdOk);  // "Failed to send report!"
  // Answering no ends the close before the rescue question, which is why the first round has two
  // boxes and the second has three.
  Answer(kIdNo);  // keep the log: the dialog stays
  form->closeb->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(fs::exists(CrashReportFile()));
  // The second close tries to send again and fails again, so the error box needs another answer.
  Answer(kIdOk);
  Answer(kIdYes);  // discard the log
  Answer(kIdYes);  // discard the rescue module
  form->closeb->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->ModalResult(), kModalCancel);
  const QString failed = "Failed to send report!";
  const QString log = QString::fromUtf8(Text(TextKey::DiscardLogQuestion).data());
  const QString rescue = QString::fromUtf8(Text(TextKey::DiscardRescueQuestion).data());
  // The exact list fixes the order: the error first, then the log, then the rescue module.
  EXPECT_EQ(Texts(Kind::MessageBox), (std::vector<QString>{failed, log, failed, log, rescue}));
  EXPECT_EQ(prompts_->Asked()[0].caption, "Error");
  EXPECT_FALSE(fs::exists(CrashReportFile()));
  EXPECT_FALSE(fs::exists(CrashRescueFile(true)));
}

TEST_F(CrashFormTest, TheSenderIsAskedForUntilItIsOnePlainAddress) {
  test::MailServer server;
  NetworkSettings.CrashReportServer = server.Server();
  WriteReport();
  auto form = Shown();
  // The line break would begin a header line of its own in the mail, so this answer must be
  // refused; the empty one after it is refused too.
  AnswerText("user@example.com\r\nBcc: victim@example.com");
  AnswerText("");
  AnswerText("user@example.com");
  Answer(kIdOk);
  form->sendbClick();
  EXPECT_EQ(Texts(Kind::InputBox).size(), 3u);
  EXPECT_EQ(prompts_->Asked()[0].caption, "E-mail");
  // Just the accepted address is stored for later reports.
  EXPECT_EQ(ReadReportEmail(), "user@example.com");
  ASSERT_EQ(server.Messages().size(), 1u);
  EXPECT_EQ(server.Messages()[0].find("victim"), std::string::npos);
}

// Without a report there is nothing to mail, so the send box is off and disabled, and closing goes
// straight to the question about the module.
TEST_F(CrashFormTest, WithOnlyARescueCopyNoLogIsShownAndOnlyTheModuleIsAskedAbout) {
  WriteRescue(true);
  auto form = Shown();
  EXPECT_EQ(form->logt->toPlainText(), "No log available.");
  EXPECT_FALSE(form->sendc->isChecked());
  EXPECT_FALSE(form->sendc->isEnabled());
  EXPECT_TRUE(form->loadb->isEnabled());
  Answer(kIdNo);
  form->closeb->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Texts(Kind::MessageBox),
            std::vector<QString>{QString::fromUtf8(Text(TextKey::DiscardRescueQuestion).data())});
  EXPECT_TRUE(fs::exists(CrashRescueFile(true)));
}

}  // namespace
}  // namespace sorv
