/*
 * Docks the browser into the main window's panel and gives it a way back to that window. The
 * browser calls the shell object, which sets the current instrument or sample and then runs the
 * main window's own refresh handlers. CreateBrowser hands over the shell, registers the library
 * services and binds the after-load callback before the form is shown.
 */
#include "tracker/app/browser_link.h"

#include <QAction>
#include <QFileDialog>
#include <filesystem>
#include <string>

#include "tracker/services/browser/browser_form.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

class MainWindowBrowserShell : public BrowserShell {
 public:
  explicit MainWindowBrowserShell(TVQ2Form& window) : window_(window) {}
  void SelectInstrument(int instrument) override {
    CurInstrument = static_cast<std::uint16_t>(instrument);
    window_.inbrtChange();
  }
  void SelectSample(int instrument, int sample) override {
    // In FT2 mode a sample is picked together with its instrument, so both numbers are set before
    // either refresh runs. Otherwise the instrument argument is ignored and CurInstrument stays.
    if (FT2Mode) {
      CurInstrument = static_cast<std::uint16_t>(instrument);
      CurSample = static_cast<std::uint16_t>(sample);
      window_.inbrtChange();
      window_.RefreshXMSamplePage();
    } else {
      CurSample = static_cast<std::uint16_t>(sample);
      window_.RefreshSamplePage();
    }
  }
  void ShowPattern(int pattern) override {
    window_.cpattt->setText(QString::fromStdString(HexByte(static_cast<unsigned>(pattern))));
    window_.cpatttChange();
    window_.PatternW();
  }
  std::filesystem::path AskPatternFile(const std::string& title, const std::string& proposed) override {
    const QString start = QString::fromStdString((std::filesystem::path(PatternFolder) / proposed).string());
    const QString chosen = QFileDialog::getSaveFileName(&window_, QString::fromStdString(title), start,
                                                        QString::fromStdString(FileFilters.PatternFilter));
    // Cancelling gives an empty path and leaves PatternFolder alone; only a chosen file moves the
    // folder for the next dialog.
    if (chosen.isEmpty()) return {};
    const std::filesystem::path file = chosen.toStdString();
    PatternFolder = file.parent_path().string();
    return file;
  }
  // The main window's instrument and sample save commands (mssave follows the mode).
  void SaveInstrument() override { Trigger("misave"); }
  void SaveSample() override { Trigger("mssave"); }
  bool OptionSwitch(int index) override { return window_.OptionSwitch(index); }

 private:
  void Trigger(const char* name) {
    // An item that is missing or is not a QAction casts to null, and the command is skipped.
    if (auto* item = qobject_cast<QAction*>(window_.Item(QString::fromUtf8(name)))) item->trigger();
  }
  TVQ2Form& window_;
};

}  // namespace

void CreateBrowser(TVQ2Form& window) {
  // Static because InstallShell is given its address, which must stay valid after this function
  // returns. It is built once, with the window of the first call.
  static MainWindowBrowserShell shell(window);
  TBrowserForm* browser = CreateForm<TBrowserForm>(window.pbrowser);
  browser->InstallShell(&shell);
  InstallLibraryServices(browser);
  window.AfterModuleLoad = [browser] { browser->RebuildModuleNode(); };
  browser->show();
}

}  // namespace sorv
