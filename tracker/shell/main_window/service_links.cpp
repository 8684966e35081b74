/*
 * Connects the main window with the chat and the small service windows. MainWindowLinks answers
 * their questions from the form's own controls, keeping just a reference to the form and the
 * unattended flag. CreateServiceForms installs the links as service shell before it makes the
 * first window, then hooks the chat's away state to the application's. FreeServiceForms deletes
 * the windows first and releases the links last, because the chat was made with a reference to
 * them.
 */
#include "tracker/shell/main_window/service_links.h"

#include <QAction>
#include <QGuiApplication>

#include "platform/forms/controls.h"
#include "tracker/services/windows/hint_window.h"
#include "tracker/services/windows/intro_window.h"
#include "tracker/services/windows/missing_plugins.h"
#include "tracker/shell/main_window/main_window.h"

namespace sorv {

MainWindowLinks::MainWindowLinks(TVQ2Form& form) : form_(form) {}
MainWindowLinks::~MainWindowLinks() = default;

QWidget* MainWindowLinks::ChatPanel() {
  return form_.pchat;
}
bool MainWindowLinks::PatternEditorShown() const {
  return form_.ppatt->isVisible();
}
QTextEdit* MainWindowLinks::ChatNotice() {
  return form_.chatstatus;
}

bool MainWindowLinks::ChatShown() const {
  return form_.pchat->isVisible();
}

void MainWindowLinks::SetChatButtonImage(int image) {
  // The cast gives null when the item is no QAction, and the icon is then left alone.
  if (auto* button = qobject_cast<QAction*>(form_.Item(QStringLiteral("tchat"))))
    button->setIcon(ToolIcon(image));
}

void MainWindowLinks::SetChatButtonDown(bool down) {
  if (auto* button = qobject_cast<QAction*>(form_.Item(QStringLiteral("tchat")))) button->setChecked(down);
}

QIcon MainWindowLinks::ToolIcon(int index) const {
  return ImageListIcon(form_.ToolImages(), index, 16);
}

bool MainWindowLinks::MainWindowVisible() const {
  return form_.isVisible();
}
QWidget* MainWindowLinks::MainWindow() {
  return &form_;
}

void MainWindowLinks::OpenModuleMessage() {
  if (form_.OpenModuleMessage) form_.OpenModuleMessage();
}

ServiceForms CreateServiceForms(TVQ2Form& form, bool unattended) {
  ServiceForms forms;
  forms.links = std::make_unique<MainWindowLinks>(form);
  forms.links->SetUnattendedRun(unattended);
  InstallServiceShell(forms.links.get());
  forms.chat = CreateForm<chat::TIRCWindow>(*forms.links);
  CreateForm<THintForm>(&form);
  CreateForm<TIntro>(&form);
  CreateForm<TPluginsForm>(&form);
  chat::TIRCWindow* chat = forms.chat;
  form.ChatAway = [chat](int state) { chat->SetAway(state); };
  form.ChatSelectTab = [chat](const QString& name) { chat->ShowTab(chat->FindTab(name, false)); };
  // The chat is the context object, so Qt drops this connection when the chat is deleted.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, chat,
                   [chat, &form](Qt::ApplicationState s) {
                     if (s == Qt::ApplicationActive) {
                       // Active gives 1 with the chat panel visible and 0 without, inactive gives
                       // -1; other application states change nothing.
                       chat->SetAway(form.pchat->isVisible() ? 1 : 0);
                     } else if (s == Qt::ApplicationInactive) {
                       chat->SetAway(-1);
                     }
                   });
  return forms;
}

void FreeServiceForms(ServiceForms& forms) {
  if (forms.chat != nullptr) {
    forms.chat->Connection().Disconnect();
    delete forms.chat;
    forms.chat = nullptr;
  }
  delete PluginsForm;
  delete Intro;
  delete HintForm;
  // The shell is withdrawn before the links behind it are destroyed, so the installed pointer does
  // not outlive them.
  InstallServiceShell(nullptr);
  forms.links.reset();
}

}  // namespace sorv
