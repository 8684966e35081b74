#pragma once
// The questions of the sample functions, answered by the shell: the resample rate in an input box and the
// delay dialog (frames and channel), shown at the mouse and kept on the work area.
#include <QPoint>
#include <QRect>
#include <optional>
#include <string>

#include "platform/forms/form.h"
#include "tracker/song/file_work.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sorv {

class TDelayForm : public Form {
 public:
  explicit TDelayForm(QWidget* parent = nullptr);
  QLabel* captionl;
  QLineEdit* delayt;
  QRadioButton *leftc, *rightc;
  QPushButton* okb;

 protected:
  std::span<const DesignText> EnglishTexts() const override;
};

// Where the delay dialog of `size` goes for the mouse at `mouse`: 32 pixels up and left of it, moved inside
// the work area.
QPoint DelayDialogPlace(QPoint mouse, QSize size, const QRect& work_area);

class ShellFileViews : public SongFileViews {
 public:
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view preset) override;
  std::optional<DelayAnswer> AskDelay(std::string_view caption) override;
};

// Installs the shell's answers for the sample functions (once; they live for the run).
void InstallSampleFunctionDialogs();

}  // namespace sorv
