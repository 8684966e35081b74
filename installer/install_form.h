#pragma once
// The setup window: a borderless form with four pages that only code switches between (agreement, install,
// optional plug-ins, uninstall), and the handlers that run the install and uninstall procedures.
#include <QPoint>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/desktop.h"
#include "installer/setup_texts.h"
#include "platform/forms/form.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextEdit;

namespace sorv::setup {

// One optional plug-in of the setup folder's "Bundle".
struct PluginRow {
  QCheckBox* Tick = nullptr;
  QTextEdit* Description = nullptr;
  QLabel* Picture = nullptr;
  QLabel* SizeLabel = nullptr;
  QLabel* ReadmeLink = nullptr;
  QLabel* WebLink = nullptr;
  std::int32_t Size = 0;
  std::string WebAddress;
  bool HasWebAddress = false;
  std::string FolderName;
};

class TInstallForm : public Form {
 public:
  // `program_file`: the running setup program; its folder is the setup folder. `english`: the language.
  TInstallForm(std::filesystem::path program_file, bool english, bool uninstall_mode);

  // Controls, by the names the window's design gives them.
  QFrame* border;
  QLabel* logo;
  QLabel* header;
  QStackedWidget* pages;
  QWidget *licenses, *installs, *plugins, *uninstalls;
  QTextEdit* licensee;
  QPushButton *declineb, *agreeb;
  QLabel *pathl, *freel, *neededl, *extl, *shortl, *optl;
  QLineEdit* patht;
  QPushButton *optionsb, *browseb, *quitb, *installb;
  QListWidget* ext;
  QCheckBox *progc, *startc, *deskc, *chatc, *updatesc, *newsc;
  QProgressBar* progress;
  QScrollArea* scroll;
  QLabel* lplugdir;
  QLineEdit* eplugdir;
  QPushButton *bplugbrowse, *bok;
  QLabel* uninstalll;
  QListWidget* cluninstall;
  QPushButton *bcancel, *buninstall;

  // Handlers.
  void pathtChange();
  void installbClick();
  void browsebClick();
  void declinebClick();
  void agreebClick();
  void optionsbClick();
  void plugselectClick(int row);
  void plugdescMouseDown(int row);
  void lreadmeClick(int row);
  void lwebsiteClick(int row);
  void quitbClick();
  void bplugbrowseClick();
  void buninstallClick();
  void UpdateNeededSpace();
  void AddBundleItem(const std::string& name);

  // State read by the tests.
  const std::vector<PluginRow>& Rows() const { return rows_; }
  const std::string& Path() const { return path_; }
  std::int64_t FreeSpace() const { return free_space_; }
  std::int32_t ProgramSize() const { return program_size_; }
  std::int32_t BundleTotal() const { return bundle_total_; }
  void SetProgramSize(std::int32_t size) { program_size_ = size; }
  void SetFreeSpace(std::int64_t bytes) { free_space_ = bytes; }
  bool IsAdmin() const { return is_admin_; }

 protected:
  void FormCreate() override;
  std::span<const DesignText> EnglishTexts() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  QString Text(const std::string& utf8) const { return QString::fromStdString(utf8); }

  std::filesystem::path program_file_;
  std::filesystem::path setup_folder_;
  bool english_;
  bool uninstall_mode_;
  SetupTexts texts_;
  bool is_admin_ = true;
  bool high_colour_ = true;
  std::string path_;
  std::int32_t program_size_ = 0;
  std::int32_t bundle_total_ = 0;
  std::int64_t free_space_ = 0;
  DesktopPlaces places_;
  std::vector<PluginRow> rows_;
  bool dragging_ = false;
  QPoint last_position_;
  QWidget* scroll_body_ = nullptr;
};

// The program entry: waits while the tracker runs, chooses the mode, shows the window. Answers the exit code.
int RunSetupProgram(int argc, char** argv);

}  // namespace sorv::setup
