/*
 * Turns Qt's dialog events into the virtual hooks that windows override. CreateForm calls Created
 * once the constructor has finished, which puts in the English texts and then runs FormCreate. A
 * result given to SetModalResult passes through done, which stores it and ends the exec that
 * ShowModal is waiting in. ToolWindow adds a record of its own bounds.
 */
#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QVBoxLayout>
#include <atomic>

namespace sorv {

namespace {
std::atomic<bool> forms_english{false};
}

void SetFormsEnglish(bool english) { forms_english = english; }
bool FormsEnglish() { return forms_english; }

void ApplyDesignTexts(QWidget* root, std::span<const DesignText> table) {
  for (const auto& t : table) {
    QObject* target = root;
    if (t.object && *t.object) target = root->findChild<QObject*>(QString::fromUtf8(t.object));
    if (!target) continue;
    const QString text = QString::fromUtf8(t.english);
    // A dialog has no "text" property, and setProperty would quietly add a dynamic one without
    // changing the caption, so this case goes to the window title.
    if (target == root && QByteArray(t.property) == "text") {
      root->setWindowTitle(text);
    } else {
      target->setProperty(t.property, text);
    }
  }
}

Form::Form(QWidget* parent)
    : QDialog(parent), port_(std::make_shared<MessagePort>(this)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("ClientArea"));
  layout_->addWidget(client_, 1);
  // A form is a window of its own, with the usual title bar buttons, not a dialog decoration.
  setWindowFlags(Qt::Window);
}

// port_ is shared, so another holder may keep it after the form is gone; it is closed while the
// form's members still exist.
Form::~Form() { port_->Close(); }

// Kept out of the constructor because virtual calls made there would not reach the derived class.
// The texts go in first, so FormCreate can still change them.
void Form::Created() {
  if (FormsEnglish()) ApplyDesignTexts(this, EnglishTexts());
  FormCreate();
}

int Form::ShowModal() {
  modal_result_ = kModalNone;
  return exec();
}

void Form::SetModalResult(int result) {
  modal_result_ = result;
  if (result != kModalNone) done(result);
}

void Form::done(int result) {
  // Qt's reject (Escape, the close button) ends with 0, which the windows know as Cancel.
  modal_result_ = result == QDialog::Rejected ? kModalCancel : result;
  QDialog::done(modal_result_);
}

void Form::SetMainMenu(QMenuBar* menu) {
  main_menu_ = menu;
  SetTopBar(menu);
}

// The old bar is hidden and taken out of the layout but not deleted, so it can be put back later.
// Null leaves the client area alone.
void Form::SetTopBar(QWidget* bar) {
  if (top_bar_ == bar) return;
  if (top_bar_) {
    layout_->removeWidget(top_bar_);
    top_bar_->hide();
  }
  top_bar_ = bar;
  if (bar) {
    bar->setParent(this);
    layout_->insertWidget(0, bar);
    bar->show();
  }
}

void Form::AcceptFiles(std::function<void(const QStringList&)> handler) {
  on_files_ = std::move(handler);
  setAcceptDrops(static_cast<bool>(on_files_));
}

bool Form::MessageReceived(std::uint32_t, std::uintptr_t, std::intptr_t) { return false; }

bool Form::event(QEvent* e) {
  // The answer of MessageReceived is not used: a posted message ends here whether it was handled
  // or not.
  if (e->type() == PostedMessageEvent::EventType()) {
    const auto* m = static_cast<PostedMessageEvent*>(e);
    MessageReceived(m->Message, m->WParam, m->LParam);
    return true;
  }
  return QDialog::event(e);
}

void Form::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, as when a minimised window is restored,
  // and must not run FormShow again.
  if (!e->spontaneous()) FormShow();
}

void Form::closeEvent(QCloseEvent* e) {
  bool can_close = true;
  FormCloseQuery(can_close);
  if (can_close) {
    if (modal_result_ == kModalNone) modal_result_ = kModalCancel;
    QDialog::closeEvent(e);
  } else {
    e->ignore();
  }
}

void Form::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      FormActivate();
    } else {
      FormDeactivate();
    }
  }
}

void Form::dragEnterEvent(QDragEnterEvent* e) {
  if (on_files_ && e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void Form::dropEvent(QDropEvent* e) {
  if (!on_files_) return;
  QStringList files;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  if (!files.isEmpty()) {
    e->acceptProposedAction();
    on_files_(files);
  }
}

ToolWindow::ToolWindow(QWidget* owner) : Form(owner) { setWindowFlags(Qt::Tool); }

void ToolWindow::ApplyStayOnTop(bool on_top) {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  // Changing the flags hides a window; it comes back where it was.
  if (visible) show();
}

bool ToolWindow::StaysOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void ToolWindow::KeepBounds() {
  // Moves and resizes made while the window is inactive, such as placing it before it is shown,
  // leave Layout as it was.
  if (!isActiveWindow()) return;
  const QRect g = geometry();
  Layout = {g.x(), g.y(), g.width(), g.height()};
}

void ToolWindow::moveEvent(QMoveEvent* e) {
  Form::moveEvent(e);
  KeepBounds();
}

void ToolWindow::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  KeepBounds();
}

}  // namespace sorv
