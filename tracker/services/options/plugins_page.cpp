// The options dialog's Plugins page: the three VST folders and the plug-ins table of the library database,
// with categories, deletions, "Clear all" and the rescans.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "tracker/services/options/config_form.h"
#include "tracker/services/options/options_shell.h"
#include "tracker/shell/settings/engine_setting_globals.h"
#include "tracker/song/language_texts.h"

namespace sorv {

namespace {

constexpr int kDeleteToolImage = 34;
constexpr int kIdRole = Qt::UserRole;
constexpr int kPluginFolderKind = 3;

// Rows sort by the text of the sort column, without regard to case.
class PluginRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Both rows are compared on the tree's current sort column, so a new sort column needs no change
  // to the rows. A row outside a tree uses column 0.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

QString FromText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An id that is absent, not a number or too large for 64 bits becomes 0 instead of an exception,
// so one bad row doesn't stop the list from being filled.
std::int64_t RowId(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    return std::stoll(*text);
  } catch (...) {
    return 0;
  }
}

// Keeps the category list sorted and free of repeats. The comparison respects case, so "Synth" and
// "synth" are two entries.
void AddCategory(QComboBox* ecat, const QString& category) {
  if (ecat->findText(category, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
    // Adding to the combo box and sorting it can change the text in its edit field, so the text is
    // taken first and put back. lplugsSelectItem and StoreCategory depend on that text staying as
    // typed.
    const QString shown = ecat->currentText();
    ecat->addItem(category);
    ecat->model()->sort(0);
    ecat->setEditText(shown);
  }
}

}  // namespace

void TConfigForm::BuildPlugins() {
  auto* vstg = new QGroupBox(QStringLiteral("Dossiers VST"), plugins);
  vstg->setObjectName(QStringLiteral("vstg"));
  vstg->setGeometry(4, 0, 488, 92);
  for (int tag = 0; tag < 3; ++tag) {
    vstp[tag] = new QLineEdit(vstg);
    vstp[tag]->setObjectName(QStringLiteral("vstp%1").arg(tag));
    vstp[tag]->setGeometry(8, 16 + 24 * tag, 400, 20);
    // textEdited comes only from the user's typing. The setText in LoadPlugins therefore doesn't
    // count as a change.
    connect(vstp[tag], &QLineEdit::textEdited, this, [this] { eapply(); });
    vstb[tag] = new QPushButton(QStringLiteral("Parcourir..."), vstg);
    vstb[tag]->setObjectName(QStringLiteral("vstb%1").arg(tag));
    vstb[tag]->setGeometry(416, 16 + 24 * tag, 64, 20);
    connect(vstb[tag], &QPushButton::clicked, this, [this, tag] { selectvstfolder(tag); });
  }
  lplugs = new QTreeWidget(plugins);
  lplugs->setObjectName(QStringLiteral("lplugs"));
  lplugs->setGeometry(0, 100, 496, 192);
  lplugs->setRootIsDecorated(false);
  lplugs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lplugs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lplugs->setHeaderLabels({QStringLiteral("Plugin"), QStringLiteral("Category"), QStringLiteral("File")});
  lplugs->setColumnWidth(0, 128);
  lplugs->setColumnWidth(1, 64);
  lplugs->header()->setStretchLastSection(true);
  lplugs->header()->setSectionsClickable(true);
  lplugs->sortItems(0, Qt::AscendingOrder);
  connect(lplugs->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { lplugsColumnClick(column); });
  connect(
      lplugs, &QTreeWidget::currentItemChanged, this,
      [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { lplugsSelectItem(current, previous); });
  auto* tplugs = new QWidget(plugins);
  tplugs->setObjectName(QStringLiteral("tplugs"));
  tplugs->setGeometry(0, 294, 496, 28);
  auto* lcat = new QLabel(QStringLiteral("Category:"), tplugs);
  lcat->setObjectName(QStringLiteral("lcat"));
  lcat->setGeometry(8, 6, 60, 16);
  ecat = new QComboBox(tplugs);
  ecat->setObjectName(QStringLiteral("ecat"));
  ecat->setGeometry(72, 2, 145, 22);
  ecat->setEditable(true);
  // The combo box adds no typed text by itself; new categories enter through AddCategory, which
  // keeps the order and refuses repeats.
  ecat->setInsertPolicy(QComboBox::NoInsert);
  ecat->setEnabled(false);
  connect(ecat, &QComboBox::activated, this, [this] { ecatSelect(); });
  bdel = new QPushButton(tplugs);
  bdel->setObjectName(QStringLiteral("bdel"));
  bdel->setGeometry(222, 2, 26, 22);
  bdel->setIcon(OptionsPeers().ToolIcon(kDeleteToolImage));
  bdel->setEnabled(false);
  connect(bdel, &QPushButton::clicked, this, [this] { bdelClick(); });
  brescan = new QPushButton(QStringLiteral("Re-parcourir les VST"), tplugs);
  brescan->setObjectName(QStringLiteral("brescan"));
  brescan->setGeometry(267, 2, 144, 22);
  connect(brescan, &QPushButton::clicked, this, [this] { brescanClick(); });
  bvstclear = new QPushButton(QStringLiteral("Tout effacer"), tplugs);
  bvstclear->setObjectName(QStringLiteral("bvstclear"));
  bvstclear->setGeometry(411, 2, 80, 22);
  connect(bvstclear, &QPushButton::clicked, this, [this] { bvstclearClick(); });
}

void TConfigForm::LoadPlugins() {
  for (int tag = 0; tag < 3; ++tag)
    vstp[tag]->setText(QString::fromStdString(VSTPluginFolders[static_cast<std::size_t>(tag)]));
  FillPluginList();
}

void TConfigForm::FillPluginList() {
  // Clearing the tree would otherwise report a change of the current row, and lplugsSelectItem
  // would store the edit field's text as a category while the list is being rebuilt.
  const QSignalBlocker block(lplugs);
  lplugs->setUpdatesEnabled(false);
  // Sorting is off while the rows go in and sorts them once when switched on again below, by the
  // column the header shows.
  lplugs->setSortingEnabled(false);
  lplugs->clear();
  ecat->clear();
  for (const OptionsLibrary::Row& row : OptionsPlugins().PluginList()) {
    const auto column = [&](std::size_t i) {
      // A row that is too short and a null column both give an empty text, so incomplete database
      // rows are still listed.
      return i < row.size() && row[i] ? QString::fromStdString(*row[i]) : QString();
    };
    auto* item = new PluginRow(lplugs, {column(1), column(2), column(3)});
    // The id travels with column 0 of the row, because sorting moves rows and their position can't
    // identify a plug-in.
    item->setData(0, kIdRole, QVariant::fromValue<qlonglong>(RowId(row.empty() ? std::nullopt : row[0])));
    AddCategory(ecat, column(2));
  }
  lplugs->setSortingEnabled(true);
  lplugs->setUpdatesEnabled(true);
  // No row is current after a refill, so there is nothing for the category field or the delete
  // button to act on.
  ecat->setEnabled(false);
  bdel->setEnabled(false);
  ecat->setEditText(QString());
}

void TConfigForm::StoreCategory(QTreeWidgetItem* row, const QString& category) {
  // An unchanged category sends nothing to the library. This also covers a category picked from
  // the list and then met again when the selection moves on: the row already holds it.
  if (row == nullptr || category == row->text(1)) return;
  OptionsPlugins().SetPluginCategory(row->data(0, kIdRole).toLongLong(), row->text(2).toStdString(),
                                     category.toStdString());
  row->setText(1, category);
  OptionsPeers().MarkPluginMenu();
  AddCategory(ecat, category);
}

void TConfigForm::lplugsSelectItem(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // The category typed for the row left behind is stored as the selection moves on.
  if (previous != nullptr) StoreCategory(previous, ecat->currentText());
  ecat->setEnabled(current != nullptr);
  bdel->setEnabled(current != nullptr);
  if (current != nullptr) ecat->setEditText(current->text(1));
}

void TConfigForm::ecatSelect() {
  StoreCategory(lplugs->currentItem(), ecat->currentText());
}

void TConfigForm::bdelClick() {
  QTreeWidgetItem* row = lplugs->currentItem();
  if (row == nullptr) return;
  // The id and file name are read from the row, so the library is told before the row is deleted.
  OptionsPlugins().DeletePlugin(row->data(0, kIdRole).toLongLong(), row->text(2).toStdString());
  // Deleting the current row makes the tree choose another one. With the signals blocked,
  // lplugsSelectItem doesn't run and can't store the deleted row's category on a neighbour.
  const QSignalBlocker block(lplugs);
  delete row;
  // With no current row left, the next selection arrives without a previous row and stores
  // nothing.
  lplugs->setCurrentItem(nullptr);
  ecat->setEnabled(false);
  bdel->setEnabled(false);
  OptionsPeers().MarkPluginMenu();
}

void TConfigForm::lplugsColumnClick(int column) {
  // The order is set to ascending at each click, so a second click on the same column doesn't
  // leave it reversed.
  lplugs->sortItems(column, Qt::AscendingOrder);
}

void TConfigForm::selectvstfolder(int tag) {
  const auto chosen = OptionsPeers().SelectFolder(std::string(Text(TextKey::SelectPluginsPathTitle)),
                                                  vstp[tag]->text().toStdString());
  if (!chosen) return;
  vstp[tag]->setText(QString::fromStdString(*chosen));
  // setText doesn't send textEdited, so the change is reported by hand.
  eapply();
}

// Purges the entries of missing plug-ins first, then scans the program's own VST folder and the
// three stored folders. Folders typed but not yet applied are not scanned, since the loop reads
// VSTPluginFolders and not the edit fields.
void TConfigForm::brescanClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  OptionsPeers().MarkPluginMenu();
  OptionsLibrary& library = OptionsPlugins();
  library.PurgeMissingPlugins();
  library.ScanFolder((ProgramFolder() / "VST").string(), true);
  for (const std::string& folder : VSTPluginFolders) {
    if (!folder.empty()) library.ScanFolder(folder, true);
  }
  QApplication::restoreOverrideCursor();
  FillPluginList();
}

void TConfigForm::bvstclearClick() {
  if (Prompts().MessageBox(FromText(Text(TextKey::DeleteEverythingQuestion)), kDefaultCaption,
                           kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  OptionsPlugins().ClearPlugins();
  lplugs->clear();
  OptionsPeers().MarkPluginMenu();
}

// Stores the three folders and rescans, but only if at least one differs. One changed folder is
// enough to scan all the non-empty ones again. Unlike brescanClick, this neither purges entries
// nor scans the program's own folder.
void TConfigForm::ApplyPluginFolders() {
  bool changed = false;
  for (int tag = 0; tag < 3; ++tag)
    changed = changed || vstp[tag]->text().toStdString() != VSTPluginFolders[static_cast<std::size_t>(tag)];
  if (!changed) return;
  for (int tag = 0; tag < 3; ++tag)
    VSTPluginFolders[static_cast<std::size_t>(tag)] = vstp[tag]->text().toStdString();
  // Only the first of the three folders becomes the plug-in file dialogs' default.
  OptionsPeers().DefaultFolderChanged(kPluginFolderKind, VSTPluginFolders[0]);
  for (const std::string& folder : VSTPluginFolders) {
    if (folder.empty()) continue;
    OptionsPeers().MarkPluginMenu();
    OptionsPlugins().ScanFolder(folder, false);
  }
  FillPluginList();
}

}  // namespace sorv
