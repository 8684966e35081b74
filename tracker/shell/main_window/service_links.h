// The main window's side of the chat and of the small service windows: the chat docks into its chat panel and
// marks its chat button; the hint, intro and missing plug-ins windows learn whether it is visible.
#pragma once

#include <memory>

#include "tracker/services/chat/chat_window.h"
#include "tracker/services/windows/service_shell.h"

namespace sorv {

class TVQ2Form;

class MainWindowLinks : public ChatShell, public ServiceShell {
 public:
  explicit MainWindowLinks(TVQ2Form& form);
  ~MainWindowLinks() override;

  // ---- ChatShell ----
  QWidget* ChatPanel() override;
  bool PatternEditorShown() const override;
  bool ChatShown() const override;
  void SetChatButtonImage(int image) override;
  void SetChatButtonDown(bool down) override;
  QIcon ToolIcon(int index) const override;
  QTextEdit* ChatNotice() override;
  bool UnattendedRun() const override { return unattended_; }

  // ---- ServiceShell ----
  bool MainWindowVisible() const override;
  QWidget* MainWindow() override;
  void OpenModuleMessage() override;

  void SetUnattendedRun(bool unattended) { unattended_ = unattended; }

 private:
  TVQ2Form& form_;
  bool unattended_ = false;
};

// Makes the chat window, the hint, the intro and the missing plug-ins dialog for the main window, in that
// order, and binds the chat's away state to where the user is. `unattended`: a run without the user (no chat
// connection, no logo).
struct ServiceForms {
  std::unique_ptr<MainWindowLinks> links;
  chat::TIRCWindow* chat = nullptr;
};
ServiceForms CreateServiceForms(TVQ2Form& form, bool unattended);
void FreeServiceForms(ServiceForms& forms);

}  // namespace sorv
