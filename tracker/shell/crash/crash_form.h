#pragma once
// The crash report dialog TCrashForm: shown at start when the last run left a crash report or a rescue copy;
// it shows the report, takes the user's comments, mails both, saves the report elsewhere, loads the rescue
// copy and on closing offers to discard what is left.
#include "platform/forms/form.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace sorv {

class TCrashForm : public Form {
 public:
  explicit TCrashForm(QWidget* parent = nullptr);

  void loadbClick();
  void savebClick();
  void sendbClick();
  // Closes with `result` when the close query lets it (loadb: OK; closeb, Escape, the close box: Cancel).
  void Finish(int result);
  void reject() override;

  QLabel* crashl;
  QPlainTextEdit* logt;
  QLabel* commentsl;
  QPlainTextEdit* commentst;
  QCheckBox* sendc;
  QPushButton* saveb;
  QPushButton* loadb;
  QPushButton* closeb;
  QFrame* b;

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& can_close) override;
  void closeEvent(QCloseEvent* e) override;
  std::span<const DesignText> EnglishTexts() const override;
};

// The start-up's look at the crash files: when any exists, shows TCrashForm modally and frees it. Answers its
// modal result, kModalNone when nothing was shown.
int ShowCrashFormIfNeeded();

// The crash notice of the short-lived process that the crash handler starts: a message box without owner,
// caption "Error", error icon, with the text it was given.
void ShowCrashNotice(const QString& text);

}  // namespace sorv
