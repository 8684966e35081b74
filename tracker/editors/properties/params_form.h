#pragma once
// The module properties dialog TParamsForm: the module file's name, type icon and dates, the packed-patterns
// switch, the module message with its show-when-loaded switch, and the module's 16 pictures (a cover and 15
// more, JPEG). The memo applies its text at every change, so Cancel keeps message edits and drops only the
// switches not yet applied.
#include <QImage>
#include <QString>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/forms/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace sorv {

// The dates shown for the module's file: none for a file that cannot be read; no creation date where the
// file system keeps no birth time.
struct ModuleFileDates {
  bool Readable = false;
  std::optional<std::time_t> Created;
  std::time_t Modified = 0;
};
ModuleFileDates ReadModuleFileDates(const std::filesystem::path& file);

// "Untitled.vq2" / "Sans titre.xm2" for a module without file, else the file's name.
QString ModuleFileLabel(const std::string& file_name, bool ft2, bool english);
// The artwork name of the module type's icon, by the file's extension.
const char* ModuleTypeIcon(const std::filesystem::path& file);

// The page choice flag: set before the dialog is opened for the message, cleared by the Parameters command.
extern bool ParamsOpenOnMessage;

class TParamsForm : public Form {
 public:
  explicit TParamsForm(QWidget* parent = nullptr);

  void eaply();
  void applybClick();
  void okbClick();
  void lpictClick();
  void lpictDblClick();
  void ipictDblClick();
  void bdel1Click();
  void bdelallClick();

  // What the dialog asks of the program; tests replace them.
  std::function<ModuleFileDates(const std::filesystem::path&)> FileDates;
  std::function<QString(std::time_t)> FormatDate;
  std::function<void(int picture)> ShowPicture;
  // Ends a keyboard block selection in the pattern view.
  std::function<void()> EndShiftSelection;

  QTabWidget* parameters;
  QWidget *general, *message, *cover;
  QLabel *micon, *filel, *Label2, *Label3, *ipict;
  QLineEdit *createdt, *modifiedt;
  QCheckBox *packpattc, *showc;
  QPlainTextEdit* messaget;
  QListWidget* lpict;
  QPushButton *bdel1, *bdelall, *okb, *cancelb, *applyb;

 protected:
  void FormCreate() override;
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowChosenPicture(int index);
  int Chosen() const;
  bool showing_ = false;
};

// The one dialog, made on first use.
TParamsForm& ParamsForm(QWidget* parent = nullptr);
// The Parameters command: the General page.
void ShowParamsDialog();
// After a load or the intro's picture: the Message page (General in FT2 mode).
void ShowParamsOnMessage();

}  // namespace sorv
