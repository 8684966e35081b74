#pragma once
// The song summary dialog TSummaryForm: which of the six RIFF INFO items (title, artist, copyright,
// comments, creation date, genre) an exported audio file carries, and the texts of four of them. It edits
// ModuleSummary, which is the Summary field of the wave export's record; OK stores, Cancel stores nothing.
#include <QString>
#include <ctime>
#include <functional>
#include <string>

#include "platform/forms/form.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sorv {

struct TModuleSummary;

// "2026-1-5": year, month and day in decimal without leading zeros.
std::string SummaryDateText(const std::tm& local);
// The memo's lines joined with CR LF, cut to 255 characters.
std::string SummaryComments(const QString& memo_text);

class TSummaryForm : public Form {
 public:
  explicit TSummaryForm(QWidget* parent = nullptr);

  void okbClick();

  // Today's local date; tests set a fixed one.
  std::function<std::tm()> LocalDate;

  QCheckBox *inam, *iart, *icop, *icmt, *icrd, *ignr;
  QLineEdit *inamt, *iartt, *icopt, *icrdt, *ignrt;
  QPlainTextEdit* icmtt;
  QPushButton *okb, *cancelb;

 protected:
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;
};

// The one dialog, made on first use.
TSummaryForm& SummaryForm(QWidget* parent = nullptr);

}  // namespace sorv
