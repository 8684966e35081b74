/*
 * Connects the options dialog to the main window. MainWindowOptions turns the dialog's requests
 * into calls on the main form, finding menu items and buttons by name and passing over those that
 * do not exist. CreateOptionsForms installs that link, creates the two dialogs and lets the main
 * window's actions open the options.
 */
#include "tracker/services/options/options_links.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <filesystem>

#include "platform/forms/controls.h"
#include "platform/system/folders.h"
#include "platform/system/opener.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/services/options/config_form.h"
#include "tracker/services/options/options_shell.h"
#include "tracker/services/options/win_form.h"
#include "tracker/shell/main_window/main_window.h"

namespace sorv {

namespace {

class MainWindowOptions final : public OptionsShell {
 public:
  MainWindowOptions(TVQ2Form& form, std::function<void()> chat_colours)
      : form_(form), chat_colours_(std::move(chat_colours)) {}
  void Refresh(DisplayRefresh step) override {
    switch (step) {
      case DisplayRefresh::ToolbarStyles:
        form_.ApplyToolbarStyle();
        break;
      case DisplayRefresh::ApplyColors:
        form_.ApplyColors();
        break;
      case DisplayRefresh::ChatColors:
        if (chat_colours_) chat_colours_();
        break;
      case DisplayRefresh::OrderStrip:
        form_.DrawOrderStrip(true);
        break;
      default:  // the editors' rebuilds belong to their own windows
        break;
    }
  }
  QWidget* MainWindow() override { return &form_; }
  QIcon ToolIcon(int index) override {
    const QImage& strip = form_.ToolImages();
    // Images are 16 pixels wide, so image 60 needs a strip of at least 61 * 16 = 976 pixels; for a
    // shorter strip the base class answers.
    if ((index + 1) * 16 > strip.width()) return OptionsShell::ToolIcon(index);
    return ImageListIcon(strip, index, 16);
  }
  void MarkPluginMenu() override {
    if (auto* menu = qobject_cast<QMenu*>(form_.Item(QStringLiteral("mplugin")))) menu->setProperty("Tag", 0);
  }
  void SelectPatternManagerPage(bool old_manager) override { form_.SelectPatternManagerPage(old_manager); }
  void SetMultichannelEditButton(bool down) override { SetChecked("cmce", down); }
  void SetKeyjazzButton(bool down) override { SetChecked("ckj", down); }
  void SetMidiMenuChecked(bool on) override {
    if (auto* item = qobject_cast<QAction*>(form_.Item(QStringLiteral("mmidi")))) item->setChecked(on);
  }
  void RestoreStatusText() override { form_.RestoreStatusText(); }
  // The qualified name reaches the free function; unqualified, the call would find this method and
  // recurse without end.
  void SetPluginWindowsOnTop(bool on_top) override { ::sorv::SetPluginWindowsOnTop(on_top); }
  void ShowHelpTopic(const std::string& topic) override {
    const std::filesystem::path page = ProgramFolder() / "help" / topic;
    if (!OpenFile(page)) form_.ShowError("The help file " + page.string() + " cannot be opened.");
  }

 private:
  void SetChecked(const char* name, bool down) {
    if (auto* box = qobject_cast<QCheckBox*>(form_.Item(QString::fromUtf8(name)))) {
      // Without the blocker, setting the button from the settings would emit its signals as if the
      // user had clicked it.
      const QSignalBlocker block(box);
      box->setChecked(down);
    }
  }
  TVQ2Form& form_;
  std::function<void()> chat_colours_;
};

}  // namespace

// The link is a static, built on the first call with that call's window and callback, so the
// window must live as long as the link is used.
void CreateOptionsForms(TVQ2Form& window, std::function<void()> chat_colours) {
  static MainWindowOptions links(window, std::move(chat_colours));
  // Installed before the dialogs are created, since building the Display page already asks the
  // shell for the meter styles.
  InstallOptionsShell(&links);
  CreateForm<TWinForm>(&window);
  CreateForm<TConfigForm>(&window);
  for (const char* name : {"mconfig", "tconfigb"}) {
    auto* action = qobject_cast<QAction*>(window.Item(QString::fromUtf8(name)));
    if (action == nullptr) continue;
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, &window, [] {
      // ConfigForm is read when the action fires, not captured here, so a dialog that is gone by
      // then is not opened.
      if (ConfigForm != nullptr) ConfigForm->ShowModal();
    });
  }
}

}  // namespace sorv
