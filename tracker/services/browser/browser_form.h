// The browser window TBrowserForm: a tree of the current module (instruments, samples, patterns) and of the
// machine's file systems, beside a list of the selected node's contents. Docked into the main window's
// browser panel; selecting makes an item current, opening shows its editor or loads the file.
#pragma once

#include <QIcon>
#include <QList>
#include <QStandardItemModel>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "tracker/services/browser/browser_items.h"
#include "tracker/song/song_services.h"

class QAction;
class QLabel;
class QListView;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorv {

// What the browser asks of the main window; each does nothing until the program installs its own.
class BrowserShell {
 public:
  virtual ~BrowserShell() = default;
  // The main window's instrument number field (two hexadecimal digits) and its change handler.
  virtual void SelectInstrument(int /*instrument*/) {}
  // Module mode: the sample number (two digits); FT2 mode: instrument and sample (one digit) numbers. The
  // sample editor is refreshed.
  virtual void SelectSample(int /*instrument*/, int /*sample*/) {}
  virtual void ShowInstrumentEditor() {}
  virtual void ShowSampleEditor() {}
  // The current pattern number, and the pattern view shown (docked or the pattern window).
  virtual void ShowPattern(int /*pattern*/) {}
  virtual void SaveInstrument() {}
  virtual void SaveSample() {}
  // The pattern save dialog titled `title` on the pattern folder with the proposed name; the chosen path, or
  // an empty one when cancelled. The folder is remembered by the caller.
  virtual std::filesystem::path AskPatternFile(const std::string& /*title*/,
                                               const std::string& /*proposed*/) {
    return {};
  }
  virtual bool OptionSwitch(int /*index*/) { return false; }
};

// The list of the browser in its four view styles over one model: large icons, small icons, list (icon
// views) and details (a report with columns).
class BrowserContent : public QWidget {
 public:
  explicit BrowserContent(QWidget* parent = nullptr);
  QStandardItemModel* Model() const { return model_; }
  QListView* IconView() const { return icons_; }
  QTreeView* DetailView() const { return details_; }
  // 0 large icons, 1 small icons, 2 list, 3 details.
  void SetViewStyle(int style);
  int ViewStyle() const { return style_; }
  // The view the user sees.
  QWidget* Shown() const;
  // Selected rows in list order.
  std::vector<int> SelectedRows() const;
  void SelectRow(int row, bool add = false);
  void ClearSelection();

 private:
  QStandardItemModel* model_;
  QStackedWidget* stack_;
  QListView* icons_;
  QTreeView* details_;
  int style_ = 3;
};

class TBrowserForm : public ToolWindow, public LibraryServices {
 public:
  // `panel`: the main window's browser panel that the form docks into (none in a floating test).
  explicit TBrowserForm(QWidget* panel = nullptr);
  ~TBrowserForm() override;

  void InstallShell(BrowserShell* shell);

  // ---- Operations other units call ----
  void RebuildModuleNode();
  void ItemChanged(int kind, int instrument, int sample) override;
  void ItemDeleted(int kind, int index, int sample) override;
  void ApplyStayOnTop();
  static std::uint32_t FileTypeOf(std::string_view upper_extension) {
    return sorv::FileTypeOf(upper_extension);
  }

  // ---- Handlers ----
  void listChange(QTreeWidgetItem* node);
  void listDblClick(QTreeWidgetItem* node);
  void listExpanding(QTreeWidgetItem* node);
  void contentChange();
  void contentDblClick(int row);
  void contentColumnClick(int column);
  // The pop-up that a right click at `pos` (in the shown view) opens: ipopup over selected rows, else cpopup.
  QMenu* contentMouseDown(const QPoint& pos);
  void pdisplayClick();
  void Display(int style);
  void CheckSelected();
  void Load();
  void Save();
  void Delete();

  // ---- State for the units and the tests ----
  ContentKind Kind() const { return kind_; }
  const std::filesystem::path& CurrentFolder() const { return folder_; }
  int SortState() const { return sort_; }
  std::uint32_t RowCode(int row) const;
  QString RowText(int row, int column = 0) const;
  int RowCount() const;
  QTreeWidgetItem* ModuleNode() const { return module_node_; }
  QTreeWidgetItem* InstrumentsNode() const;
  QTreeWidgetItem* SamplesNode() const;
  QTreeWidgetItem* PatternsNode() const;
  QTreeWidgetItem* DrivesNode() const { return drives_node_; }
  QTreeWidgetItem* HomeNode() const { return home_node_; }
  // The node of a folder path below the drives' node, expanding the way to it; nullptr when not found.
  QTreeWidgetItem* RevealFolder(const std::filesystem::path& folder);
  QString StatusText() const;

  QTreeWidget* list;
  QSplitter* split;
  BrowserContent* content;
  QLabel* status;
  QMenu *cpopup, *ipopup, *pdisplay;
  QAction *plarge, *psmall, *plist, *pdetail, *pload, *psave, *pdelete;
  std::vector<QIcon> icons;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  std::span<const DesignText> EnglishTexts() const override;

 private:
  // While active, a floating browser's bounds are the stored ones of window 8.
  void KeepBounds();
  void FillIcons();
  void BuildShellNodes();
  void FillContent(QTreeWidgetItem* node);
  void ShowRows(const std::vector<BrowserRow>& rows, ContentKind kind);
  void SetColumns(ContentKind kind);
  void UpdateStatus();
  void Select(std::uint32_t code, bool open);
  void SortRows();
  std::filesystem::path NodePath(QTreeWidgetItem* node) const;
  QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* parent, const QString& name,
                                 const std::filesystem::path& path);
  int AddIcon(const QIcon& icon);
  QTreeWidgetItem* InstrumentNode(int instrument) const;
  void RemoveRowsWithCode(std::uint32_t code);

  BrowserShell* shell_;
  std::vector<BrowserRow> rows_;
  QTreeWidgetItem* home_node_ = nullptr;
  QTreeWidgetItem* drives_node_ = nullptr;
  QTreeWidgetItem* module_node_ = nullptr;
  ContentKind kind_ = ContentKind::Nothing;
  QTreeWidgetItem* shown_node_ = nullptr;
  std::filesystem::path folder_;
  int sort_ = 0;
  int client_width_ = 0;
  int tree_width_ = 0;
  bool filling_ = false;
  bool first_column_sized_ = false;
  bool shown_once_ = false;
};

extern TBrowserForm* BrowserForm;

}  // namespace sorv
