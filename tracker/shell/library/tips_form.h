#pragma once
// TTipsForm: one random tip of the day from the library database, with a few tags of its own made into
// rich text: "|" starts a paragraph, <b> <i> <u> and their closing tags switch bold, italic and underline.
#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>
#include <random>
#include <string>

#include "platform/forms/form.h"
#include "tracker/services/library/library_db.h"

namespace sorv {

// The tip as an RTF document. The characters RTF gives a meaning of their own ("\", "{", "}") are escaped
// first, so that a tip shows them as typed.
std::string TipToRtf(const std::string& tip);

class TTipsForm : public Form {
 public:
  // `database` may be nullptr: the window then closes as with an empty table.
  explicit TTipsForm(DBThread* database, QWidget* parent = nullptr);

  QTextEdit* etip;
  QCheckBox* ctipshow;
  QPushButton* bnext;
  QPushButton* bclose;

  void bnextClick();

 protected:
  std::span<const DesignText> EnglishTexts() const override;
  void FormShow() override;
  void done(int result) override;  // FormClose

 private:
  DBThread* database_;
  std::mt19937 random_;
};

}  // namespace sorv
