/*
 * Shows a checkable list of editor windows and, when the dialog ends, writes the ticks to
 * TopWindows and applies them to the windows. The constructor makes seven rows; FormCreate adds
 * the VST row and stores each row's window number in its user data, which FormShow and ApplyMarks
 * use to get from row to flag. FormShow rearms ApplyMarks, which closeEvent and done share.
 */
#include "tracker/services/options/win_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "tracker/services/options/options_shell.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {

TWinForm* WinForm = nullptr;

namespace {
// The order must match kWinFormWindows, which is paired by index: "Automation" at row 4 gets
// window 5 and "Mixer" at row 5 gets window 6.
constexpr const char* kRowTexts[kWinFormRows - 1] = {"Patterns",   "Drums", "Instruments",  "Samples",
                                                     "Automation", "Mixer", "Track effects"};
constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Windows"},
    {"winlabel", "text", "Always visible windows:"},
};
}  // namespace

TWinForm::TWinForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("WinForm"));
  setWindowTitle(QStringLiteral("Fenêtres"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setFixedSize(200, 208);
  winlabel = new QLabel(QStringLiteral("Fenêtres toujours visibles :"), Client());
  winlabel->setObjectName(QStringLiteral("winlabel"));
  winlabel->setGeometry(8, 6, 184, 16);
  winl = new QListWidget(Client());
  winl->setObjectName(QStringLiteral("winl"));
  winl->setGeometry(8, 24, 184, 148);
  for (const char* text : kRowTexts) new QListWidgetItem(QString::fromUtf8(text), winl);
  okb = new QPushButton(QStringLiteral("OK"), Client());
  okb->setObjectName(QStringLiteral("okb"));
  okb->setGeometry(64, 178, 72, 24);
  okb->setDefault(true);
  connect(okb, &QPushButton::clicked, this, [this] {
    SetModalResult(kModalOk);
    close();
  });
  if (WinForm == nullptr) WinForm = this;
}

TWinForm::~TWinForm() {
  if (WinForm == this) WinForm = nullptr;
}

std::span<const DesignText> TWinForm::EnglishTexts() const {
  return kEnglish;
}

void TWinForm::FormCreate() {
  // The eighth row has to exist before the loop, which would otherwise get a null item for row 7.
  // That row carries window number 9, not 8.
  new QListWidgetItem(QStringLiteral("VST"), winl);
  for (int row = 0; row < kWinFormRows; ++row) {
    QListWidgetItem* item = winl->item(row);
    item->setData(Qt::UserRole, kWinFormWindows[row]);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TWinForm::FormShow() {
  applied_ = false;
  for (int row = 0; row < winl->count(); ++row) {
    const int window = winl->item(row)->data(Qt::UserRole).toInt();
    winl->item(row)->setCheckState(TopWindows[static_cast<std::size_t>(window)] != 0 ? Qt::Checked
                                                                                     : Qt::Unchecked);
  }
}

void TWinForm::ApplyMarks() {
  // The OK button sets a modal result and then closes, so one ending can come here from both done
  // and closeEvent; the first call writes and later ones return.
  if (applied_) return;
  applied_ = true;
  for (int row = 0; row < winl->count(); ++row) {
    const int window = winl->item(row)->data(Qt::UserRole).toInt();
    TopWindows[static_cast<std::size_t>(window)] = winl->item(row)->checkState() == Qt::Checked ? -1 : 0;
  }
  // Window 8 has no row, so the loop leaves its flag as it was, though it is applied with the
  // rest. Window 9 goes through SetPluginWindowsOnTop instead.
  OptionsShell& shell = OptionsPeers();
  // The pattern window, drums, instruments, samples, mixer, automation, track effects, browser.
  for (const int window : {1, 2, 3, 4, 6, 5, 7, 8}) shell.ApplyStayOnTop(window);
  shell.SetPluginWindowsOnTop(TopWindows[kPluginWindowsNumber] != 0);
}

void TWinForm::closeEvent(QCloseEvent* e) {
  ApplyMarks();
  Form::closeEvent(e);
}

// Escape and the modal result end the dialog without a close event; they apply as well.
void TWinForm::done(int result) {
  ApplyMarks();
  Form::done(result);
}

}  // namespace sorv
