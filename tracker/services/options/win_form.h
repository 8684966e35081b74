#pragma once
// The always-visible windows dialog TWinForm: which editor windows stay on top of the others, as the
// TopWindows flags of the settings. Closing it in any way applies the marks.
#include "platform/forms/form.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace sorv {

// The window number of each row: the pattern window to the track effects window, then every plug-in
// editor window (9). The browser (8) has no row.
inline constexpr int kWinFormRows = 8;
inline constexpr int kWinFormWindows[kWinFormRows] = {1, 2, 3, 4, 5, 6, 7, 9};
inline constexpr int kPluginWindowsNumber = 9;

class TWinForm : public Form {
 public:
  explicit TWinForm(QWidget* parent = nullptr);
  ~TWinForm() override;

  QLabel* winlabel;
  QListWidget* winl;
  QPushButton* okb;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;
  void done(int result) override;
  std::span<const DesignText> EnglishTexts() const override;

 private:
  void ApplyMarks();
  bool applied_ = false;
};

extern TWinForm* WinForm;

}  // namespace sorv
