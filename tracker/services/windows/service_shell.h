// What the small service windows (hint, intro, about box, missing plug-ins) ask of the main window.
#pragma once

#include <QIcon>

class QWidget;

namespace sorv {

class ServiceShell {
 public:
  virtual ~ServiceShell() = default;
  virtual bool MainWindowVisible() const { return false; }
  virtual bool ReWirePanelVisible() const { return false; }
  // A run without the user (the Ogg batch export).
  virtual bool UnattendedRun() const { return false; }
  // The module properties dialog on the module's message.
  virtual void OpenModuleMessage() {}
  virtual QIcon ToolIcon(int /*index*/) const { return {}; }
  virtual QWidget* MainWindow() { return nullptr; }
};

// The shell the windows use; one that does nothing until the program installs its own.
ServiceShell& Services();
void InstallServiceShell(ServiceShell* shell);

// Display switch 4: windows fade in and out.
bool FadingEffect();

}  // namespace sorv
