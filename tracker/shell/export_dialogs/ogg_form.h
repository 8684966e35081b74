#pragma once
// The Ogg export dialog TOggForm, and the shell's answers to the Ogg export's questions: Escape looked at
// between blocks, the progress bars, the overwrite question and the save dialog.
#include <QObject>
#include <cstdint>

#include "platform/forms/form.h"
#include "tracker/song/ogg_export.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace sorv {

class SorProgressBar;

class TOggForm : public Form, public OggExportHost {
 public:
  explicit TOggForm(QWidget* parent = nullptr);
  ~TOggForm() override;

  void browsebClick();
  void oggfileChange();
  void tbbitrateChange();
  void buildbClick();

  // ---- OggExportHost ----
  bool EscapePressed() override;
  void ShowProgress(int position, int maximum) override;
  void ShowExportRunning(bool running) override;
  OverwriteAnswer AskOverwrite(std::string_view question) override;
  std::optional<std::filesystem::path> AskSaveFile(std::string_view title, std::string_view filter,
                                                   const std::filesystem::path& folder,
                                                   const std::filesystem::path& name) override;

  QLabel *Label1, *Label2, *lbitrate;
  QLineEdit* oggfile;
  QPushButton *browseb, *buildb, *cancelb;
  QSlider* tbbitrate;
  QCheckBox *cvbr, *crealtime;
  SorProgressBar* statep;

 protected:
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool escape_ = false;
};

// The one dialog, made on first use; it is the installed Ogg export host while it exists.
TOggForm& OggForm(QWidget* parent = nullptr);

}  // namespace sorv
