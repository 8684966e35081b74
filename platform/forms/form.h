#pragma once
// The base of every window of the program and the installer: a Qt dialog with what the windows expect of a
// form: a Tag, French design texts with an English table applied at creation, modal results as numbers, the
// form events, posted messages, a main menu and file drops.
#include <QDialog>
#include <QList>
#include <QRect>
#include <QSignalBlocker>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "platform/forms/posted_messages.h"

class QMenuBar;
class QVBoxLayout;

namespace sorv {

inline constexpr int kModalNone = 0;
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;
inline constexpr int kModalYes = 6;
inline constexpr int kModalNo = 7;

// The language the forms are created in; the program sets it from its `Language` setting before any window.
void SetFormsEnglish(bool english);
bool FormsEnglish();

// One English replacement of a design text: the control (by objectName; empty for the form itself) and the
// property that holds the text ("text", "title", "windowTitle", "toolTip" ...).
struct DesignText {
  const char* object;
  const char* property;
  const char* english;
};

// Sets each text of the table on the named objects below `root` (the form's caption for an empty name).
// Names the form does not have are passed over, so that one table may serve several versions of a form.
void ApplyDesignTexts(QWidget* root, std::span<const DesignText> table);

class Form : public QDialog {
 public:
  explicit Form(QWidget* parent = nullptr);
  ~Form() override;

  int Tag = 0;

  // Runs the window modally and answers its modal result.
  int ShowModal();
  int ModalResult() const { return modal_result_; }
  // A result other than kModalNone ends a modal run with it, as a button with that result does.
  void SetModalResult(int result);

  // The address other threads post to.
  const MessageHandle& Messages() const { return port_; }

  // The main menu sits above the client area; SkinForm may take it away.
  void SetMainMenu(QMenuBar* menu);
  QMenuBar* MainMenu() const { return main_menu_; }
  // The client area under the menu, for the controls.
  QWidget* Client() const { return client_; }
  // Replaces the widget above the client area (the main menu or what stands for it).
  void SetTopBar(QWidget* bar);

  // Files dropped on the form (local paths), once a handler is set.
  void AcceptFiles(std::function<void(const QStringList&)> handler);

 protected:
  // Called once by CreateForm after the constructor, when the design texts are in place.
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormActivate() {}
  virtual void FormDeactivate() {}
  // Clear can_close to keep the window open.
  virtual void FormCloseQuery(bool& can_close) { can_close = true; }
  // A posted message; answer true when handled.
  virtual bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // The English texts of this form; French is the design language.
  virtual std::span<const DesignText> EnglishTexts() const { return {}; }

  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void done(int result) override;

 private:
  template <class T, class... A>
  friend T* CreateForm(A&&... args);
  void Created();

  MessageHandle port_;
  QVBoxLayout* layout_;
  QWidget* top_bar_ = nullptr;
  QMenuBar* main_menu_ = nullptr;
  QWidget* client_;
  int modal_result_ = kModalNone;
  std::function<void(const QStringList&)> on_files_;
};

// Makes a form, puts the English texts in place when the forms are English, then runs its FormCreate.
template <class T, class... A>
T* CreateForm(A&&... args) {
  auto* form = new T(std::forward<A>(args)...);
  form->Created();
  return form;
}

// Runs `write` on a control with its signals blocked, so that a value set by the program does not run the
// handler meant for the user's changes.
template <class W, class F>
void WriteDetached(W* control, F&& write) {
  const QSignalBlocker block(control);
  std::forward<F>(write)();
}

// The bounds of a tool window, kept while the window is active so that they can be saved.
struct WindowLayout {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A tool window: a form without a task-bar entry, owned by the main window, that may stay on top.
class ToolWindow : public Form {
 public:
  explicit ToolWindow(QWidget* owner = nullptr);
  WindowLayout Layout;
  void ApplyStayOnTop(bool on_top);
  bool StaysOnTop() const;

 protected:
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void KeepBounds();
};

}  // namespace sorv
