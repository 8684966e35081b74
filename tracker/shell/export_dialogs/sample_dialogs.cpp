/*
 * Puts the questions of the sample functions to the user: a line of text in an input box, or a
 * delay and a channel in a small dialog near the mouse. InstallSampleFunctionDialogs registers one
 * ShellFileViews object that receives these questions. Both answers come back as unparsed text, so
 * checking the number is left to the caller, and an empty optional means the user backed out.
 */
#include "tracker/shell/export_dialogs/sample_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "platform/forms/prompts.h"
#include "tracker/shell/controls/themed_controls.h"

namespace sorv {

namespace {

const DesignText kEnglish[] = {
    {"", "windowTitle", "Delay"},
    {"captionl", "text", "Delay"},
    {"leftc", "text", "Left"},
    {"rightc", "text", "Right"},
};

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

TDelayForm::TDelayForm(QWidget* parent) : Form(parent) {
  setWindowTitle(QStringLiteral("Délai"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(128, 80);
  QWidget* c = Client();
  captionl = new QLabel(QStringLiteral("Délai"), c);
  captionl->setObjectName(QStringLiteral("captionl"));
  captionl->setGeometry(4, 6, 40, 16);
  delayt = new SorEdit(c);
  delayt->setObjectName(QStringLiteral("delayt"));
  delayt->setGeometry(48, 4, 76, 20);
  delayt->setText(QStringLiteral("441"));
  // Both radio buttons have the same parent, so Qt lets only one be checked, and reading rightc
  // alone tells the channel.
  leftc = new SorRadioButton(QStringLiteral("Gauche"), c);
  leftc->setObjectName(QStringLiteral("leftc"));
  leftc->setGeometry(4, 30, 60, 18);
  leftc->setChecked(true);
  rightc = new SorRadioButton(QStringLiteral("Droite"), c);
  rightc->setObjectName(QStringLiteral("rightc"));
  rightc->setGeometry(66, 30, 60, 18);
  okb = new SorButton(QStringLiteral("OK"), c);
  okb->setObjectName(QStringLiteral("okb"));
  okb->setGeometry(34, 54, 60, 22);
  okb->setDefault(true);
  okb->setAutoDefault(true);
  connect(okb, &QPushButton::clicked, this, [this] { SetModalResult(kModalOk); });
}

std::span<const DesignText> TDelayForm::EnglishTexts() const {
  return kEnglish;
}

QPoint DelayDialogPlace(QPoint mouse, QSize size, const QRect& work_area) {
  // With the mouse at (10, 500), a 128 by 80 dialog and a 1920 by 1080 area at the origin, the
  // start is (-22, 468) and the result (0, 468).
  QPoint at = mouse - QPoint(32, 32);
  if (work_area.isValid()) {
    // QRect::right() is the last pixel inside, hence the + 1. The inner max keeps the upper bound
    // from dropping below the lower one when the dialog is larger than the area, which std::clamp
    // does not allow.
    at.setX(std::clamp(at.x(), work_area.left(),
                       std::max(work_area.left(), work_area.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), work_area.top(),
                       std::max(work_area.top(), work_area.bottom() + 1 - size.height())));
  }
  return at;
}

std::optional<std::string> ShellFileViews::InputText(std::string_view caption, std::string_view prompt,
                                                     std::string_view preset) {
  const auto answer = Prompts().InputBox(Q(caption), Q(prompt), Q(preset));
  // Cancelling gives no value, while an empty entry that was confirmed gives an empty string.
  if (!answer) return std::nullopt;
  return answer->toStdString();
}

std::optional<DelayAnswer> ShellFileViews::AskDelay(std::string_view caption) {
  std::unique_ptr<TDelayForm> form(CreateForm<TDelayForm>(QApplication::activeWindow()));
  form->setWindowTitle(Q(caption));
  form->captionl->setText(Q(caption));
  const QPoint mouse = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(mouse);
  // screenAt finds nothing when the mouse lies on no screen. Without a primary screen either, the
  // rectangle is invalid and the dialog is placed unclamped.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect();
  form->move(DelayDialogPlace(mouse, form->frameGeometry().size().expandedTo(form->size()), work));
  form->delayt->setFocus();
  // With the preset selected, typing replaces it at once.
  form->delayt->selectAll();
  if (form->ShowModal() != kModalOk) return std::nullopt;
  return DelayAnswer{form->delayt->text().toStdString(), form->rightc->isChecked()};
}

void InstallSampleFunctionDialogs() {
  static ShellFileViews views;
  SetFileViews(&views);
}

}  // namespace sorv
