/*
 * Shows what a crash left behind, a report and a rescue copy of the module, and lets the user
 * send, save, load or discard it. ShowCrashFormIfNeeded opens the form, FormShow fills it from the
 * files found, and the ways of closing it go through Finish to FormCloseQuery. Two widgets hold
 * the state: sendc stays enabled while a report is undecided, loadb while a rescue file is.
 * Sending, loading or discarding disables the matching widget, and the close query asks only about
 * what is still enabled.
 */
#include "tracker/shell/crash/crash_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "platform/forms/prompts.h"
#include "tracker/shell/crash/crash_handler.h"
#include "tracker/shell/crash/crash_mail.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// The names match the object names set in the constructor, so a widget renamed there has to be
// renamed here too. crashl and logt are absent because FormShow fills them.
constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Crash report"},
    {"commentsl", "text", "Comments / Description of what you were doing before the crash:"},
    {"sendc", "text", "Send the report"},
    {"saveb", "text", "Save log in a file"},
    {"loadb", "text", "Load the rescue file"},
    {"closeb", "text", "Close"},
};

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

bool Exists(const fs::path& file) {
  // With an error code the call does not throw; a path that cannot be examined counts as missing.
  std::error_code ec;
  return fs::exists(file, ec);
}

void Remove(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

// The hourglass for the lifetime of the object.
struct BusyCursor {
  // Qt stacks override cursors, so each set needs exactly one restore; the destructor gives it on
  // every way out of the scope.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TCrashForm::TCrashForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("CrashForm"));
  setWindowTitle(QStringLiteral("Rapport de plantage"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(540, 408);
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  crashl = new QLabel(Client());
  crashl->setObjectName(QStringLiteral("crashl"));
  crashl->setGeometry(4, 4, 532, 64);
  crashl->setWordWrap(true);
  crashl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  logt = new QPlainTextEdit(Client());
  logt->setObjectName(QStringLiteral("logt"));
  logt->setGeometry(4, 72, 532, 160);
  logt->setReadOnly(true);
  logt->setFont(fixed);
  logt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  logt->setLineWrapMode(QPlainTextEdit::NoWrap);
  commentsl = new QLabel(
      QStringLiteral("Commentaires / Description de ce que vous faisiez avant le plantage :"), Client());
  commentsl->setObjectName(QStringLiteral("commentsl"));
  commentsl->setGeometry(4, 238, 532, 16);
  commentst = new QPlainTextEdit(Client());
  commentst->setObjectName(QStringLiteral("commentst"));
  commentst->setGeometry(4, 256, 532, 84);
  commentst->setFont(fixed);
  commentst->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  b = new QFrame(Client());
  b->setObjectName(QStringLiteral("b"));
  b->setGeometry(4, 366, 532, 2);
  b->setFrameShape(QFrame::HLine);
  b->setFrameShadow(QFrame::Sunken);
  sendc = new QCheckBox(QStringLiteral("Envoyer le rapport"), Client());
  sendc->setObjectName(QStringLiteral("sendc"));
  sendc->setGeometry(4, 344, 300, 20);
  sendc->setChecked(true);
  saveb = new QPushButton(QStringLiteral("Sauver le log dans un fichier"), Client());
  saveb->setObjectName(QStringLiteral("saveb"));
  saveb->setGeometry(4, 374, 184, 28);
  loadb = new QPushButton(QStringLiteral("Charger la sauvegarde de secours"), Client());
  loadb->setObjectName(QStringLiteral("loadb"));
  loadb->setGeometry(192, 374, 220, 28);
  loadb->setDefault(true);
  closeb = new QPushButton(QStringLiteral("Fermer"), Client());
  closeb->setObjectName(QStringLiteral("closeb"));
  closeb->setGeometry(416, 374, 120, 28);
  connect(saveb, &QPushButton::clicked, this, [this] { savebClick(); });
  connect(loadb, &QPushButton::clicked, this, [this] {
    // Loading comes first because it disables loadb; the close query in Finish would otherwise ask
    // whether to discard the rescue file just loaded.
    loadbClick();
    Finish(kModalOk);
  });
  connect(closeb, &QPushButton::clicked, this, [this] { Finish(kModalCancel); });
}

// Every way of closing passes the close query once.
void TCrashForm::Finish(int result) {
  bool can_close = true;
  FormCloseQuery(can_close);
  // Without a result the form stays open, so a refused query brings the user back to it.
  if (can_close) SetModalResult(result);
}

void TCrashForm::reject() {
  Finish(kModalCancel);
}

void TCrashForm::closeEvent(QCloseEvent* e) {
  // Ignored so that Qt does not close the window by itself; only the modal result set in Finish
  // ends the form.
  e->ignore();
  Finish(kModalCancel);
}

std::span<const DesignText> TCrashForm::EnglishTexts() const {
  return kEnglish;
}

void TCrashForm::FormShow() {
  QString message = Q(Text(TextKey::LastCrashText));
  const fs::path report = CrashReportFile();
  if (!Exists(report)) {
    logt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(window); }"));
    logt->setPlainText(QStringLiteral("No log available."));
    sendc->setChecked(false);
    // Disabled, not just unchecked: this tells FormCloseQuery that there is no report to ask
    // about.
    sendc->setEnabled(false);
  } else {
    message += Q(Text(TextKey::SendReportText));
    logt->setStyleSheet(QString());
    QFile file(QString::fromStdString(report.string()));
    // Latin-1 turns each byte into one character, so no byte of the log can fail to decode.
    if (file.open(QIODevice::ReadOnly)) logt->setPlainText(QString::fromLatin1(file.readAll()));
    logt->selectAll();
    commentst->setFocus();
    sendc->setChecked(true);
    sendc->setEnabled(true);
  }
  const bool rescue = Exists(CrashRescueFile(false)) || Exists(CrashRescueFile(true));
  if (rescue) message += Q(Text(TextKey::BackupSavedText));
  loadb->setEnabled(rescue);
  crashl->setText(message);
}

void TCrashForm::loadbClick() {
  fs::path file = CrashRescueFile(false);
  // The second rescue file is tried only when the first does not exist, not when the first fails
  // to load.
  if (!Exists(file)) file = CrashRescueFile(true);
  // Only a loaded file is renamed, with .bak added after its whole name. After a failed load it
  // stays in place, and as loadb is disabled below, the close query does not delete it either.
  if (Exists(file) && LoadModuleFile(file, false)) {
    fs::path backup = file;
    backup += ".bak";
    Remove(backup);
    std::error_code ec;
    fs::rename(file, backup, ec);
  }
  loadb->setEnabled(false);
}

void TCrashForm::savebClick() {
  FileDialogRequest request;
  request.default_extension = QStringLiteral("txt");
  request.filter = QStringLiteral("Text Files (*.txt)|*.txt");
  request.confirm_overwrite = true;
  const auto chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  std::error_code ec;
  // Copies the report file itself, not the text shown. Overwriting is allowed because the dialog
  // has already asked about it.
  fs::copy_file(CrashReportFile(), chosen->files.front().toStdString(), fs::copy_options::overwrite_existing,
                ec);
}

void TCrashForm::sendbClick() {
  const BusyCursor busy;
  // Only one plain address may become the sender; anything else is asked for again.
  std::string from = ReadReportEmail();
  while (!IsPlainAddress(from)) {
    const auto answer =
        Prompts().InputBox(QStringLiteral("E-mail"), Q(Text(TextKey::SupportEmailPrompt)), {});
    // Cancelling leaves the address unusable, so the check before sending fails and the failure
    // message follows.
    if (!answer) break;
    from = answer->trimmed().toStdString();
    StoreReportEmail(from);
  }
  const QByteArray comments = commentst->toPlainText().toLatin1();
  const QByteArray log = logt->toPlainText().toLatin1();
  const std::string body = CrashMailBody(comments.toStdString(), log.toStdString());
  std::string error;
  if (IsPlainAddress(from) &&
      SendCrashMail(NetworkSettings.CrashReportServer, from, NetworkSettings.SupportAddress, body, error)) {
    Prompts().MessageBox(Q(Text(TextKey::BugReportSentText)), kDefaultCaption, kMbIconInformation);
    // Settles the report for the close query. After a failure the box stays enabled, and the user
    // is asked whether to discard the log.
    sendc->setChecked(false);
    sendc->setEnabled(false);
    Remove(CrashReportFile());
  } else {
    Prompts().MessageBox(QStringLiteral("Failed to send report!"), QStringLiteral("Error"), kMbIconError);
  }
}

void TCrashForm::FormCloseQuery(bool& can_close) {
  can_close = true;
  // Sending goes first because its success decides whether the next question is needed. With an
  // unsent report and a rescue file there are two questions; a yes and then a no keeps the form
  // open with the report already deleted, so the next attempt asks only about the rescue file.
  if (sendc->isChecked()) sendbClick();
  if (sendc->isEnabled()) {
    if (Prompts().MessageBox(Q(Text(TextKey::DiscardLogQuestion)), kDefaultCaption,
                             kMbYesNo | kMbIconQuestion) != kIdYes) {
      can_close = false;
      return;
    }
    Remove(CrashReportFile());
    sendc->setEnabled(false);
  }
  if (loadb->isEnabled()) {
    if (Prompts().MessageBox(Q(Text(TextKey::DiscardRescueQuestion)), kDefaultCaption,
                             kMbYesNo | kMbIconQuestion) != kIdYes) {
      can_close = false;
      return;
    }
    Remove(CrashRescueFile(false));
    Remove(CrashRescueFile(true));
    loadb->setEnabled(false);
  }
}

int ShowCrashFormIfNeeded() {
  // Nothing to show gives kModalNone without creating a form, which a caller can tell from the
  // kModalOk and kModalCancel of a closed one.
  if (!CrashFilesExist()) return kModalNone;
  std::unique_ptr<TCrashForm> form(CreateForm<TCrashForm>());
  return form->ShowModal();
}

void ShowCrashNotice(const QString& text) {
  QtPrompts().MessageBox(text, QStringLiteral("Error"), kMbIconError);
}

}  // namespace sorv
