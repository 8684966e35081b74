/*
 * Shows a two-pane browser: a tree of folders and of the open module's parts, and beside it a list
 * of what the chosen tree node holds. Choosing a node fills the list through FillContent and
 * ShowRows, which keep the row records and the item model in the same order. A 32-bit code on the
 * rows and instrument nodes says what an entry is, and clicks, menus, saving and deleting act by
 * decoding it. Changes to the program's current instrument, sample or pattern go out through the
 * installed shell; ItemChanged and ItemDeleted bring changes back in. FormCreate must run before
 * the tree is used, since it loads the icons and builds the nodes.
 */
#include "tracker/services/browser/browser_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "tracker/services/browser/browser_load.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {

// The first form constructed registers itself here, and its destructor clears the pointer again. A
// later form leaves the entry alone, so test for null before use.
TBrowserForm* BrowserForm = nullptr;

namespace {

// Holds the entry's code, both on instrument nodes of the tree and on the first cell of a content
// row. RowCode and InstrumentNode read it back.
constexpr int kCodeRole = Qt::UserRole;
// The browser's entry in the window layout and the stay-on-top flags.
constexpr int kBrowserWindow = 8;
// Holds the NodeKind of a tree node, which decides what a click or an expansion does.
constexpr int kNodeRole = Qt::UserRole + 1;
// Holds a folder's path with a trailing slash. Nodes that stand for no folder have no such entry,
// and NodePath gives an empty path for them.
constexpr int kPathRole = Qt::UserRole + 2;

// The kinds start at 1, so a node without the role, which reads as 0, matches none of them.
enum NodeKind : int { kHomeNode = 1, kDrivesNode, kFolderNode, kModuleNode, kGroupNode, kItemNode };

// The constructor builds the menus with French captions; this table carries the English ones. The
// first field of an entry equals the object name given in the constructor, so rename both
// together.
constexpr DesignText kEnglish[] = {
    {"pdisplay", "title", "&View"}, {"plarge", "text", "Lar&ge Icons"}, {"psmall", "text", "S&mall Icons"},
    {"plist", "text", "&List"},     {"pdetail", "text", "&Details"},    {"pload", "text", "&Load"},
    {"psave", "text", "&Save..."},  {"pdelete", "text", "&Delete"},
};

// Stands in until InstallShell supplies another shell, and again after it is passed nullptr, so
// that shell_ can be called without a null test.
BrowserShell default_shell;

// Any language other than French counts as English.
bool English() {
  return Language != kLanguageFrench;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Program icon resource n is the artwork "VQ2" (1) or "VQ2_<n - 1>".
QIcon ProgramIcon(int resource) {
  // The artwork number is one less than the resource number: resource 2 gives "VQ2_1" and resource
  // 11 gives "VQ2_10".
  const std::string name = resource == 1 ? "VQ2" : "VQ2_" + std::to_string(resource - 1);
  QImage image = LoadArtwork(name.c_str());
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Takes the desktop theme's icon if it has one of that name, otherwise the widget style's standard
// icon.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromUtf8(name), QApplication::style()->standardIcon(fallback));
}

// A mounted file system worth showing: a real device or a network share, not a kernel or memory mount.
bool RealVolume(const QStorageInfo& volume) {
  if (!volume.isValid()) return false;
  const QByteArray type = volume.fileSystemType();
  static const char* const kHidden[] = {
      "proc",        "sysfs",   "devtmpfs", "devpts",   "cgroup",    "cgroup2",  "securityfs", "pstore",
      "bpf",         "tracefs", "debugfs",  "mqueue",   "hugetlbfs", "configfs", "fusectl",    "autofs",
      "binfmt_misc", "tmpfs",   "overlay",  "squashfs", "nsfs",      "efivarfs", "ramfs",      "rpc_pipefs"};
  // The type is tested before the device and the path, so a listed type stays hidden whatever it
  // is mounted on.
  for (const char* hidden : kHidden)
    if (type == hidden) return false;
  // The prefix test on "nfs" also takes in "nfs4". Such shares need a test of their own because
  // their device reads like "host:/dir" and does not begin with a slash.
  return volume.device().startsWith("/") || type.startsWith("nfs") || type == "cifs" || type == "smb3" ||
         volume.rootPath() == "/";
}

// The closing slash lets RevealFolder compare paths by prefix without mixing up similar names:
// "/home/an/" is no prefix of "/home/anna/", while "/home/an" would be. An empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

// ---- BrowserContent ----

BrowserContent::BrowserContent(QWidget* parent) : QWidget(parent) {
  model_ = new QStandardItemModel(this);
  stack_ = new QStackedWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  icons_ = new QListView(stack_);
  icons_->setObjectName(QStringLiteral("contenticons"));
  details_ = new QTreeView(stack_);
  details_->setObjectName(QStringLiteral("contentdetails"));
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
    view->setModel(model_);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
  }
  // Both views share one selection model, so the selection survives a change of view and one
  // connection is enough to follow it. This has to come after setModel, which gives a view a fresh
  // selection model of its own.
  details_->setSelectionModel(icons_->selectionModel());
  details_->setRootIsDecorated(false);
  details_->setItemsExpandable(false);
  details_->setUniformRowHeights(true);
  details_->setIconSize(QSize(16, 16));
  details_->header()->setSectionsClickable(true);
  // Sorting is done on the row records by SortRows, not by the view, so the header shows no arrow
  // of its own.
  details_->header()->setSortIndicatorShown(false);
  details_->header()->setStretchLastSection(false);
  stack_->addWidget(icons_);
  stack_->addWidget(details_);
  // Runs last because the stack can only show a widget that has already been added to it.
  SetViewStyle(3);
}

// Styles are 0 large icons, 1 small icons, 2 list and 3 details; other numbers are brought into
// that range. Styles 0 to 2 are one list view with different settings, and style 3 switches the
// stack to the tree view.
void BrowserContent::SetViewStyle(int style) {
  style_ = std::clamp(style, 0, 3);
  switch (style_) {
    case 0:
      icons_->setViewMode(QListView::IconMode);
      icons_->setIconSize(QSize(32, 32));
      icons_->setGridSize(QSize(76, 64));
      icons_->setFlow(QListView::LeftToRight);
      break;
    case 1:
      icons_->setViewMode(QListView::ListMode);
      icons_->setIconSize(QSize(16, 16));
      icons_->setGridSize(QSize(112, 20));
      icons_->setFlow(QListView::LeftToRight);
      break;
    case 2:
      icons_->setViewMode(QListView::ListMode);
      icons_->setIconSize(QSize(16, 16));
      icons_->setGridSize(QSize(160, 18));
      icons_->setFlow(QListView::TopToBottom);
      break;
    default:
      break;
  }
  if (style_ < 3) {
    // Set explicitly because the view mode brings defaults of its own; icon mode, for one, would
    // let the user drag the items about.
    icons_->setWrapping(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    icons_->setWordWrap(style_ == 0);
  }
  stack_->setCurrentWidget(style_ == 3 ? static_cast<QWidget*>(details_) : icons_);
}

QWidget* BrowserContent::Shown() const {
  return style_ == 3 ? static_cast<QWidget*>(details_) : icons_;
}

// Sorted because the selection model returns rows in the order of its ranges, not from top to
// bottom. Save relies on this when it takes the first entry as the topmost row.
std::vector<int> BrowserContent::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : icons_->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// With add the row joins the present selection, otherwise it replaces it. The current index is
// then moved with NoUpdate, which leaves the selection just made as it is.
void BrowserContent::SelectRow(int row, bool add) {
  const QModelIndex index = model_->index(row, 0);
  icons_->selectionModel()->select(
      index,
      (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
  icons_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void BrowserContent::ClearSelection() {
  icons_->selectionModel()->clearSelection();
}

// ---- TBrowserForm ----

TBrowserForm::TBrowserForm(QWidget* panel) : ToolWindow(panel), shell_(&default_shell) {
  setObjectName(QStringLiteral("BrowserForm"));
  setWindowTitle(QStringLiteral("Browser"));
  resize(608, 299);
  auto* layout = new QVBoxLayout(Client());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  split = new QSplitter(Qt::Horizontal, Client());
  split->setObjectName(QStringLiteral("split"));
  split->setChildrenCollapsible(false);
  list = new QTreeWidget(split);
  list->setObjectName(QStringLiteral("list"));
  list->setHeaderHidden(true);
  list->setRootIsDecorated(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setMinimumWidth(128);
  list->setIconSize(QSize(16, 16));
  content = new BrowserContent(split);
  content->setObjectName(QStringLiteral("content"));
  split->addWidget(list);
  split->addWidget(content);
  split->setStretchFactor(1, 1);
  // These widths add up to 608, the designed width of the form, and seed the proportion that
  // resizeEvent keeps.
  split->setSizes({192, 416});
  // The tree's share of the designed client width, kept as the form is resized.
  tree_width_ = 192;
  client_width_ = 608;
  // The signal comes from dragging the handle, not from setSizes, so the resizing code does not
  // feed back into these two values. With a single handle its position is the width of the tree.
  connect(split, &QSplitter::splitterMoved, this, [this](int pos, int) {
    tree_width_ = pos;
    client_width_ = Client()->width();
  });
  layout->addWidget(split, 1);
  status = new QLabel(Client());
  status->setObjectName(QStringLiteral("status"));
  status->setFrameShape(QFrame::StyledPanel);
  status->setContentsMargins(4, 1, 4, 1);
  layout->addWidget(status);

  cpopup = new QMenu(this);
  cpopup->setObjectName(QStringLiteral("cpopup"));
  pdisplay = cpopup->addMenu(QStringLiteral("A&ffichage"));
  pdisplay->setObjectName(QStringLiteral("pdisplay"));
  auto* views = new QActionGroup(this);
  const char* names[] = {"plarge", "psmall", "plist", "pdetail"};
  const char* french[] = {"&Grandes icônes", "&Petites icônes", "&Liste", "&Détails"};
  // Addresses of the four members, so that the loop can store each new action in its own field.
  // The order is that of the view styles, and the loop index doubles as the style number.
  QAction** actions[] = {&plarge, &psmall, &plist, &pdetail};
  for (int tag = 0; tag < 4; ++tag) {
    QAction* a = pdisplay->addAction(QString::fromUtf8(french[tag]));
    a->setObjectName(QString::fromUtf8(names[tag]));
    a->setCheckable(true);
    a->setData(tag);
    views->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { Display(tag); });
    *actions[tag] = a;
  }
  connect(pdisplay, &QMenu::aboutToShow, this, [this] { pdisplayClick(); });
  ipopup = new QMenu(this);
  ipopup->setObjectName(QStringLiteral("ipopup"));
  pload = ipopup->addAction(QStringLiteral("&Charger"));
  pload->setObjectName(QStringLiteral("pload"));
  ipopup->setDefaultAction(pload);
  psave = ipopup->addAction(QStringLiteral("&Sauver..."));
  psave->setObjectName(QStringLiteral("psave"));
  ipopup->addSeparator();
  pdelete = ipopup->addAction(QStringLiteral("&Effacer"));
  pdelete->setObjectName(QStringLiteral("pdelete"));
  // The commands are enabled or greyed just before the menu opens, so they match the selection at
  // that moment.
  connect(ipopup, &QMenu::aboutToShow, this, [this] { CheckSelected(); });
  connect(pload, &QAction::triggered, this, [this] { Load(); });
  connect(psave, &QAction::triggered, this, [this] { Save(); });
  connect(pdelete, &QAction::triggered, this, [this] { Delete(); });

  connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { listChange(node); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { listDblClick(node); });
  connect(list, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { listExpanding(node); });
  // The icon view's model serves for both views, since the details view was given the same one.
  // ShowRows empties and refills the item model without replacing it, so this connection lasts.
  connect(content->IconView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { contentChange(); });
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(content->IconView()),
                                  static_cast<QAbstractItemView*>(content->DetailView())}) {
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { contentDblClick(i.row()); });
    // The position arrives in viewport coordinates, which is also what indexAt expects in
    // contentMouseDown; it is mapped to the screen only for the popup.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
      if (QMenu* menu = contentMouseDown(pos)) menu->popup(view->viewport()->mapToGlobal(pos));
    });
  }
  connect(content->DetailView()->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { contentColumnClick(column); });
  if (BrowserForm == nullptr) BrowserForm = this;
}

TBrowserForm::~TBrowserForm() {
  if (BrowserForm == this) BrowserForm = nullptr;
}

std::span<const DesignText> TBrowserForm::EnglishTexts() const {
  return kEnglish;
}

// The shell is borrowed: the destructor does not delete it, so it has to outlive the form or be
// taken out first with nullptr.
void TBrowserForm::InstallShell(BrowserShell* shell) {
  shell_ = shell != nullptr ? shell : &default_shell;
  ApplyStayOnTop();
}

// Builds what the constructor leaves out. The icons come first because the nodes index into them,
// and the home node comes before the module node because new top-level nodes are appended. Run it
// once: a second run would add another home node.
void TBrowserForm::FormCreate() {
  if (QWidget* panel = parentWidget()) {
    // Docked: the form is a plain child that fills the main window's browser panel.
    setWindowFlags(Qt::Widget);
    // A panel that already has a layout keeps it and its margins; the form is just added to it.
    if (panel->layout() == nullptr) {
      auto* fill = new QVBoxLayout(panel);
      fill->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(this);
  } else {
    setMinimumSize(256, 192);
  }
  ApplyStayOnTop();
  setWindowIcon(ProgramIcon(1));
  FillIcons();
  BuildShellNodes();
  RebuildModuleNode();
  UpdateStatus();
}

// Places a floating form at its stored bounds on the first showing only, so hiding and showing it
// later leaves it where the user put it. A stored width or height of 0 or less counts as no
// bounds, and the designed size stays.
void TBrowserForm::FormShow() {
  if (shown_once_) return;
  shown_once_ = true;
  TWindowBounds bounds = WindowLayout.Bounds[kBrowserWindow];
  if (parentWidget() != nullptr || bounds.Width <= 0 || bounds.Height <= 0) return;
  ClampToWorkArea(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
  setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

void TBrowserForm::ApplyStayOnTop() {
  // A docked browser is part of the main window; only the floating one can stay on top.
  if (parentWidget() == nullptr) ToolWindow::ApplyStayOnTop(TopWindows[kBrowserWindow] != 0);
}

// Records the position only while the window is active, so moves and resizes made before it has
// the focus do not overwrite the stored bounds. A docked form has no bounds of its own to record.
void TBrowserForm::KeepBounds() {
  if (parentWidget() != nullptr || !isActiveWindow()) return;
  const QRect r = frameGeometry();
  WindowLayout.Bounds[kBrowserWindow] = {
      static_cast<std::int16_t>(r.left()), static_cast<std::int16_t>(r.top()),
      static_cast<std::int16_t>(r.width()), static_cast<std::int16_t>(r.height())};
}

void TBrowserForm::moveEvent(QMoveEvent* e) {
  ToolWindow::moveEvent(e);
  KeepBounds();
}

void TBrowserForm::resizeEvent(QResizeEvent* e) {
  ToolWindow::resizeEvent(e);
  KeepBounds();
  const int width = Client()->width();
  // Guards the division below and ignores events that come before the client area has a width.
  if (width <= 0 || client_width_ <= 0) return;
  // Scales the tree with the form and rounds to the nearest pixel. Going from 608 to 800 wide with
  // a tree of 192 gives 800 * 192 / 608 = 252.6, so the tree becomes 253.
  int tree = static_cast<int>(static_cast<double>(width) * tree_width_ / client_width_ + 0.5);
  if (tree < 128) {
    tree = 128;
  } else {
    client_width_ = width;
  }
  tree_width_ = tree;
  split->setSizes({tree, std::max(0, width - tree - split->handleWidth())});
}

// Accepting the event also keeps Qt from passing it to the parent, which for a docked browser is
// the main window's panel.
void TBrowserForm::wheelEvent(QWheelEvent* e) {
  // The browser leaves the wheel to the views under the pointer and takes none itself.
  e->accept();
}

int TBrowserForm::AddIcon(const QIcon& icon) {
  icons.push_back(icon);
  return static_cast<int>(icons.size()) - 1;
}

// The order is a contract, as rows and nodes refer to icons by index: 0 closed folder, 1 open
// folder, 2 to 10 the program icons, 11 the hard disk. New fixed icons belong at the end, before
// the ones BuildShellNodes appends from 12 onwards.
void TBrowserForm::FillIcons() {
  icons.clear();
  AddIcon(ThemeIcon("folder", QStyle::SP_DirClosedIcon));
  AddIcon(ThemeIcon("folder-open", QStyle::SP_DirOpenIcon));
  for (int resource : {2, 3, 4, 5, 11, 6, 7, 8, 10}) AddIcon(ProgramIcon(resource));
  AddIcon(ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon));
}

// Builds the home node with the file systems node beneath it and one folder node for each mounted
// volume that RealVolume accepts. The list is read once, so volumes mounted later do not appear by
// themselves.
void TBrowserForm::BuildShellNodes() {
  const QString home = QDir::homePath();
  home_node_ = new QTreeWidgetItem(list, {QDir(home).dirName()});
  home_node_->setIcon(
      0, icons[static_cast<std::size_t>(AddIcon(ThemeIcon("user-home", QStyle::SP_DirHomeIcon)))]);
  home_node_->setData(0, kNodeRole, kHomeNode);
  home_node_->setData(0, kPathRole, Q(WithSlash(home.toStdString())));
  drives_node_ = new QTreeWidgetItem(
      home_node_, {English() ? QStringLiteral("File systems") : QStringLiteral("Systèmes de fichiers")});
  drives_node_->setIcon(
      0, icons[static_cast<std::size_t>(AddIcon(ThemeIcon("computer", QStyle::SP_ComputerIcon)))]);
  drives_node_->setData(0, kNodeRole, kDrivesNode);
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!RealVolume(volume)) continue;
    QString name = volume.displayName();
    if (name.isEmpty()) name = volume.rootPath();
    auto* node = new QTreeWidgetItem(drives_node_, {name});
    // Affects the icon only. A volume that is not ready counts as removable too, like an empty
    // disc drive.
    const bool removable = !volume.isReady() || volume.rootPath().startsWith("/media") ||
                           volume.rootPath().startsWith("/run/media");
    node->setIcon(0, icons[static_cast<std::size_t>(
                         AddIcon(removable ? ThemeIcon("drive-removable-media", QStyle::SP_DriveFDIcon)
                                           : ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon)))]);
    node->setData(0, kNodeRole, kFolderNode);
    node->setData(0, kPathRole, Q(WithSlash(volume.rootPath().toStdString())));
    // The expander is shown without looking into the volume; its folders are read when the user
    // opens it.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  // Expanding sends itemExpanded, but listExpanding returns at once for nodes that are not
  // folders, so the children added above stay.
  home_node_->setExpanded(true);
  drives_node_->setExpanded(true);
}

// Adds one folder below parent without reading its contents beyond the question whether it has
// subfolders, which decides on the expander. Deeper levels come from listExpanding.
QTreeWidgetItem* TBrowserForm::AddFolderNode(QTreeWidgetItem* parent, const QString& name,
                                             const std::filesystem::path& path) {
  auto* node = new QTreeWidgetItem(parent, {name});
  QIcon folder = icons[kFolderIcon];
  // The icon is a copy, so adding the open-folder picture for the selected state does not change
  // the shared entry in icons.
  folder.addPixmap(icons[kOpenFolderIcon].pixmap(16, 16), QIcon::Selected);
  node->setIcon(0, folder);
  node->setData(0, kNodeRole, kFolderNode);
  node->setData(0, kPathRole, Q(WithSlash(path.string())));
  node->setChildIndicatorPolicy(HasSubFolders(path) ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicator);
  return node;
}

std::filesystem::path TBrowserForm::NodePath(QTreeWidgetItem* node) const {
  return node->data(0, kPathRole).toString().toStdString();
}

// Reads the folder again at each expansion and replaces the old child nodes, so folders created or
// removed since then show up correctly. Pointers to the former children are invalid afterwards.
void TBrowserForm::listExpanding(QTreeWidgetItem* node) {
  if (node == nullptr || node->data(0, kNodeRole).toInt() != kFolderNode) return;
  // Taking the children out can move the current item, and without the block listChange would run
  // on a half-rebuilt branch.
  const QSignalBlocker block(list);
  for (QTreeWidgetItem* child : node->takeChildren()) delete child;
  std::vector<std::string> names;
  const std::filesystem::path path = NodePath(node);
  if (!ListSubFolders(path, names) || names.empty()) {
    node->setExpanded(false);
    // A volume that is not ready (a drive without its disc) may be tried again later.
    std::error_code ec;
    const bool volume = node->parent() == drives_node_;
    node->setChildIndicatorPolicy(volume ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicator);
    return;
  }
  for (const std::string& name : names) AddFolderNode(node, Q(name), path / name);
}

// Opens the tree down to the given folder and returns its node, or nullptr if no volume holds it
// or a step on the way is missing. It searches below the file systems node, so that must have been
// built. The caller has to select the node itself.
QTreeWidgetItem* TBrowserForm::RevealFolder(const std::filesystem::path& folder) {
  const std::string target = WithSlash(folder.lexically_normal().string());
  QTreeWidgetItem* best = nullptr;
  for (int i = 0; i < drives_node_->childCount(); ++i) {
    QTreeWidgetItem* volume = drives_node_->child(i);
    const std::string root = NodePath(volume).string();
    // The longest matching root wins. With volumes at "/" and "/home/", the folder
    // "/home/anna/songs/" matches both and is sought under "/home/".
    if (target.rfind(root, 0) == 0 && (best == nullptr || root.size() > NodePath(best).string().size()))
      best = volume;
  }
  QTreeWidgetItem* node = best;
  while (node != nullptr && NodePath(node).string() != target) {
    node->setExpanded(true);
    // A node that was already open sends no signal, so it is filled by this direct call. The
    // second setExpanded leaves it open once its children have been replaced.
    listExpanding(node);
    node->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
      const std::string child = NodePath(node->child(i)).string();
      // Because of the closing slashes only the child on the way to the target matches; if there
      // is none, next stays null and the search ends.
      if (target.rfind(child, 0) == 0) next = node->child(i);
    }
    node = next;
  }
  return node;
}

// The fixed positions 0, 1 and 2 follow the groups array in RebuildModuleNode, and FillContent
// uses the same numbers. Change the order in all of these places together.
QTreeWidgetItem* TBrowserForm::InstrumentsNode() const {
  return module_node_ != nullptr ? module_node_->child(0) : nullptr;
}
QTreeWidgetItem* TBrowserForm::SamplesNode() const {
  return module_node_ != nullptr ? module_node_->child(1) : nullptr;
}
QTreeWidgetItem* TBrowserForm::PatternsNode() const {
  return module_node_ != nullptr ? module_node_->child(2) : nullptr;
}

// Searches by code, because a node's position is not its instrument number: ItemDeleted takes
// nodes out and the rest move up.
QTreeWidgetItem* TBrowserForm::InstrumentNode(int instrument) const {
  QTreeWidgetItem* group = InstrumentsNode();
  if (group == nullptr) return nullptr;
  for (int i = 0; i < group->childCount(); ++i)
    if (group->child(i)->data(0, kCodeRole).toUInt() ==
        kInstrumentCode + static_cast<std::uint32_t>(instrument))
      return group->child(i);
  return nullptr;
}

// Replaces the whole module branch after a change of song or instruments. The old nodes are
// destroyed, so the selection is remembered as a group index or an instrument code and looked up
// again among the new nodes. If that instrument is gone, or the module node itself was current,
// nothing is selected again.
void TBrowserForm::RebuildModuleNode() {
  int group = -1;
  std::uint32_t selected_code = 0;
  if (QTreeWidgetItem* current = list->currentItem(); current != nullptr && module_node_ != nullptr) {
    if (current->parent() == module_node_) group = module_node_->indexOfChild(current);
    if (current->data(0, kNodeRole).toInt() == kItemNode)
      selected_code = current->data(0, kCodeRole).toUInt();
  }
  {
    // Without the block, deleting the branch could make a neighbouring node current and start
    // listChange in the middle of the rebuild.
    const QSignalBlocker block(list);
    if (module_node_ != nullptr && list->currentItem() != nullptr &&
        (list->currentItem() == module_node_ || list->currentItem()->parent() == module_node_ ||
         (list->currentItem()->parent() != nullptr &&
          list->currentItem()->parent()->parent() == module_node_)))
      list->setCurrentItem(nullptr);
    // The branch is three levels deep, so the node, its parent and its grandparent are compared.
    // The pointer must be cleared before the delete, or Delete would later refill the list from a
    // destroyed node.
    if (shown_node_ != nullptr &&
        (shown_node_ == module_node_ || shown_node_->parent() == module_node_ ||
         (shown_node_->parent() != nullptr && shown_node_->parent()->parent() == module_node_)))
      shown_node_ = nullptr;
    delete module_node_;
  }
  const std::string title = ModuleTitle.Str();
  module_node_ =
      new QTreeWidgetItem(list, {title.empty() ? Q(std::string(Text(TextKey::UntitledText))) : Q(title)});
  module_node_->setIcon(0, icons[static_cast<std::size_t>(ModuleIcon(ModuleFileName, FT2Mode))]);
  module_node_->setData(0, kNodeRole, kModuleNode);
  const char* groups[] = {"Instruments", English() ? "Samples" : "Échantillons", "Patterns"};
  for (const char* name : groups) {
    auto* node = new QTreeWidgetItem(module_node_, {QString::fromUtf8(name)});
    QIcon folder = icons[kFolderIcon];
    folder.addPixmap(icons[kOpenFolderIcon].pixmap(16, 16), QIcon::Selected);
    node->setIcon(0, folder);
    node->setData(0, kNodeRole, kGroupNode);
  }
  QTreeWidgetItem* reselect = nullptr;
  for (const BrowserRow& row : InstrumentRows()) {
    auto* node = new QTreeWidgetItem(InstrumentsNode(), {Q(row.Caption)});
    node->setIcon(0, icons[kInstrumentIcon]);
    node->setData(0, kNodeRole, kItemNode);
    node->setData(0, kCodeRole, row.Code);
    if (row.Code == selected_code) reselect = node;
  }
  module_node_->setExpanded(false);
  // Signals are live again here, so restoring the current item runs listChange. That refills the
  // content list and, for an instrument, also selects it in the shell.
  if (reselect != nullptr) {
    list->setCurrentItem(reselect);
  } else if (group >= 0) {
    list->setCurrentItem(module_node_->child(group));
  }
}

void TBrowserForm::listChange(QTreeWidgetItem* node) {
  // The current item can be cleared, and the signal then carries a null node; the list keeps its
  // rows in that case.
  if (node == nullptr) return;
  list->scrollToItem(node);
  FillContent(node);
  if (node->data(0, kNodeRole).toInt() == kItemNode) Select(node->data(0, kCodeRole).toUInt(), false);
}

void TBrowserForm::listDblClick(QTreeWidgetItem* node) {
  if (node != nullptr && node->data(0, kNodeRole).toInt() == kItemNode)
    Select(node->data(0, kCodeRole).toUInt(), true);
}

// Chooses the rows by kind of node. The module node and the file systems node have nothing to list
// and empty the pane.
void TBrowserForm::FillContent(QTreeWidgetItem* node) {
  shown_node_ = node;
  const int kind = node->data(0, kNodeRole).toInt();
  if (kind == kGroupNode) {
    const int index = module_node_->indexOfChild(node);
    if (index == 0) ShowRows(InstrumentRows(), ContentKind::Instruments);
    if (index == 1) ShowRows(SampleRows(), ContentKind::Samples);
    if (index == 2) ShowRows(PatternListRows(), ContentKind::Patterns);
  } else if (kind == kItemNode) {
    // The low 16 bits of an instrument's code are its number, so the list shows the samples of
    // that instrument.
    ShowRows(SampleRows(static_cast<int>(node->data(0, kCodeRole).toUInt() & 0xFFFF)), ContentKind::Samples);
  } else if (kind == kFolderNode || kind == kHomeNode) {
    // Kept because file rows carry a bare name: Load joins it to this folder to get the full path.
    folder_ = NodePath(node);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    sort_ = 2;
    ShowRows(FolderRows(folder_), ContentKind::Files);
    QApplication::restoreOverrideCursor();
  } else {
    ShowRows({}, ContentKind::Nothing);
  }
}

// Replaces the list's contents. It must leave rows_ and the model with the same rows in the same
// order, since later edits address both by one row number. The previous selection is lost.
void TBrowserForm::ShowRows(const std::vector<BrowserRow>& rows, ContentKind kind) {
  filling_ = true;
  {
    // Clearing the model drops the selection; with the signal blocked and filling_ set,
    // contentChange does not react to rows that are only half there.
    const QSignalBlocker block(content->IconView()->selectionModel());
    rows_ = rows;
    kind_ = kind;
    QStandardItemModel* model = content->Model();
    // Has to be read before the model is cleared, because clearing removes the columns along with
    // their widths.
    const int first_width = content->DetailView()->columnWidth(0);
    model->clear();
    SetColumns(kind);
    for (const BrowserRow& row : rows_) {
      QList<QStandardItem*> items;
      auto* first = new QStandardItem(icons[static_cast<std::size_t>(row.Icon)], Q(row.Caption));
      first->setData(row.Code, kCodeRole);
      items.push_back(first);
      for (const std::string& sub : row.SubItems) items.push_back(new QStandardItem(Q(sub)));
      model->appendRow(items);
    }
    // The first column keeps the width the user gave it.
    if (first_column_sized_ && first_width > 0 && model->columnCount() > 0)
      content->DetailView()->setColumnWidth(0, first_width);
    first_column_sized_ = true;
  }
  filling_ = false;
  // The selection went away silently, so the counts are refreshed by hand.
  UpdateStatus();
}

// Runs on a cleared model, as clearing also removes the headings. Columns after the first return
// to their design width at each fill.
void TBrowserForm::SetColumns(ContentKind kind) {
  const std::vector<BrowserColumn> columns = ContentColumns(kind, English());
  QStandardItemModel* model = content->Model();
  model->setColumnCount(static_cast<int>(columns.size()));
  // The first column keeps the width the user gave it once it has had its design width.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    model->setHorizontalHeaderItem(static_cast<int>(c), new QStandardItem(Q(columns[c].Caption)));
    if (c > 0 || !first_column_sized_)
      content->DetailView()->setColumnWidth(static_cast<int>(c), columns[c].Width);
  }
}

void TBrowserForm::UpdateStatus() {
  status->setText(Q(BrowserStatus(RowCount(), static_cast<int>(content->SelectedRows().size()), English())));
}

QString TBrowserForm::StatusText() const {
  return status->text();
}

int TBrowserForm::RowCount() const {
  return content->Model()->rowCount();
}

// The row must exist, as the cell is used without a test. RowText differs here and gives an empty
// string for a missing cell.
std::uint32_t TBrowserForm::RowCode(int row) const {
  return content->Model()->item(row, 0)->data(kCodeRole).toUInt();
}

QString TBrowserForm::RowText(int row, int column) const {
  const QStandardItem* item = content->Model()->item(row, column);
  return item != nullptr ? item->text() : QString();
}

// A single selected instrument or sample becomes current in the shell. Several rows, files and
// patterns only change the counts in the status line.
void TBrowserForm::contentChange() {
  if (filling_) return;
  UpdateStatus();
  const std::vector<int> rows = content->SelectedRows();
  if (rows.size() == 1 && !IsFileCode(RowCode(rows[0])) && CodeKind(RowCode(rows[0])) != kPatternCode)
    Select(RowCode(rows[0]), false);
}

void TBrowserForm::contentDblClick(int row) {
  if (row < 0 || row >= RowCount()) return;
  const std::uint32_t code = RowCode(row);
  if (IsFileCode(code)) {
    // Load works on the selection, so narrowing it to this row makes a double click load this one
    // file.
    content->SelectRow(row);
    Load();
  } else {
    Select(code, true);
  }
}

// Decodes a code and passes it to the shell; open also brings up the matching editor or pattern. A
// pattern without open does nothing.
void TBrowserForm::Select(std::uint32_t code, bool open) {
  const int index = static_cast<int>(code & 0xFFFF);
  switch (CodeKind(code)) {
    case kInstrumentCode:
      shell_->SelectInstrument(index);
      if (open) shell_->ShowInstrumentEditor();
      break;
    case kSampleCode:
      // In FT2 mode the low 16 bits hold instrument * 256 + sample: 773 is instrument 3, sample 5.
      // Otherwise they are the sample number as a whole and the instrument is given as 0.
      if (FT2Mode)
        shell_->SelectSample(index >> 8, index & 0xFF);
      else
        shell_->SelectSample(0, index);
      if (open) shell_->ShowSampleEditor();
      break;
    case kPatternCode:
      if (open) shell_->ShowPattern(index);
      break;
    default:
      break;
  }
}

void TBrowserForm::contentColumnClick(int column) {
  sort_ = NextSort(sort_, column);
  SortRows();
}

// Sorts a copy of the records and shows it again, so rows_ and the model stay in step. The stable
// sort keeps rows that compare equal in the order of the previous sort.
void TBrowserForm::SortRows() {
  std::vector<BrowserRow> rows = rows_;
  const int sort = sort_;
  const ContentKind kind = kind_;
  std::stable_sort(rows.begin(), rows.end(), [sort, kind](const BrowserRow& a, const BrowserRow& b) {
    return CompareRows(a, b, sort, kind) < 0;
  });
  ShowRows(rows, kind);
}

// A row outside the selection is selected alone before the menu opens, while a click on a selected
// row keeps the whole selection. The item menu is returned if anything is selected, otherwise the
// view menu.
QMenu* TBrowserForm::contentMouseDown(const QPoint& pos) {
  QAbstractItemView* view = static_cast<QAbstractItemView*>(content->Shown());
  const QModelIndex under = view->indexAt(pos);
  if (under.isValid() && !view->selectionModel()->isRowSelected(under.row(), {}))
    content->SelectRow(under.row());
  return content->SelectedRows().empty() ? cpopup : ipopup;
}

void TBrowserForm::pdisplayClick() {
  QAction* items[] = {plarge, psmall, plist, pdetail};
  // The array follows the style numbers. The actions share an exclusive group, so checking one
  // clears the others.
  items[content->ViewStyle()]->setChecked(true);
}

void TBrowserForm::Display(int style) {
  content->SetViewStyle(style);
  pdisplayClick();
}

void TBrowserForm::CheckSelected() {
  std::vector<std::uint32_t> codes;
  for (int row : content->SelectedRows()) codes.push_back(RowCode(row));
  // The qualified name is needed because this method hides the free function of the same name.
  const SelectionCommands commands = sorv::CheckSelected(codes);
  pload->setEnabled(commands.Load);
  psave->setEnabled(commands.Save);
  pdelete->setEnabled(commands.Delete);
}

// Collects the paths and types before the first load, so that changes to the rows or the folder
// while loading do not disturb the files still to come. Selected rows that are not files are
// skipped.
void TBrowserForm::Load() {
  const bool replace = shell_->OptionSwitch(kOptionReplaceCurrentItem);
  std::vector<std::pair<std::filesystem::path, std::uint32_t>> files;
  for (int row : content->SelectedRows()) {
    const std::uint32_t code = RowCode(row);
    if (IsFileCode(code)) files.emplace_back(folder_ / RowText(row).toStdString(), FileTypeOfCode(code));
  }
  for (const auto& [path, type] : files) LoadBrowserFile(path, type, replace);
}

// Saves the topmost selected row only. The instrument and sample calls carry no number:
// contentChange has already passed the row to the shell when it was selected on its own.
void TBrowserForm::Save() {
  const std::vector<int> rows = content->SelectedRows();
  if (rows.empty()) return;
  const std::uint32_t code = RowCode(rows[0]);
  const int index = static_cast<int>(code & 0xFFFF);
  switch (CodeKind(code)) {
    case kInstrumentCode:
      shell_->SaveInstrument();
      break;
    case kSampleCode:
      shell_->SaveSample();
      break;
    case kPatternCode: {
      std::filesystem::path file =
          shell_->AskPatternFile(std::string(Text(TextKey::SavePatternTitle)), ProposedPatternFile(index));
      // An empty path means no file was chosen, and nothing is written.
      if (file.empty()) return;
      // The ending is added only to a name without one: "intro" becomes "intro.VQP", while
      // "intro.old" stays as typed.
      if (!file.has_extension()) file += ".VQP";
      SavePatternFile(file, static_cast<std::uint8_t>(index), TrackCount,
                      FT2Mode ? kXMPatternKind : kModulePatternKind);
      break;
    }
    default:
      break;
  }
}

// Deletes the selected instruments and samples; rows of other kinds are passed over. The shell and
// the tree are brought up to date once after the loop instead of after each item.
void TBrowserForm::Delete() {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  std::vector<std::uint32_t> codes;
  for (int row : content->SelectedRows()) codes.push_back(RowCode(row));
  bool instruments = false;
  bool samples = false;
  // Deleting reports back through ItemDeleted, which takes rows away: the codes are walked, not the rows.
  for (std::uint32_t code : codes) {
    const int index = static_cast<int>(code & 0xFFFF);
    if (CodeKind(code) == kInstrumentCode) {
      DeleteInstrument(static_cast<std::uint8_t>(index), FT2Mode, kDeleteQuiet);
      ItemDeleted(kBrowserInstrument, index, 0);
      instruments = true;
    } else if (CodeKind(code) == kSampleCode) {
      // The same split as in Select: instrument and sample share the 16 bits in FT2 mode,
      // otherwise the number is the sample alone.
      const int instrument = FT2Mode ? index >> 8 : 0;
      const int sample = FT2Mode ? index & 0xFF : index;
      DeleteSample(static_cast<std::uint8_t>(instrument), static_cast<std::uint16_t>(sample), FT2Mode,
                   kDeleteQuiet);
      ItemDeleted(kBrowserSample, instrument, sample);
      samples = true;
    }
  }
  if (instruments) {
    RefreshInstrumentList();
    shell_->SelectInstrument(CurInstrument);
    RebuildModuleNode();
  }
  if (samples) shell_->SelectSample(FT2Mode ? CurInstrument : 0, CurSample);
  // ItemDeleted and RebuildModuleNode set the pointer to null when its node goes away, so the list
  // is refilled only from a node that still exists.
  if (shown_node_ != nullptr) FillContent(shown_node_);
  QApplication::restoreOverrideCursor();
}

void TBrowserForm::RemoveRowsWithCode(std::uint32_t code) {
  // Goes from the bottom up, so removing a row does not shift the ones still to be tested.
  for (int row = RowCount() - 1; row >= 0; --row) {
    if (RowCode(row) != code) continue;
    content->Model()->removeRow(row);
    rows_.erase(rows_.begin() + row);
  }
  UpdateStatus();
}

// Renames an entry in place, which keeps the selection and the scroll position. An instrument has
// a tree node as well, updated whatever the list shows; a sample appears in the list only.
void TBrowserForm::ItemChanged(int kind, int instrument, int sample) {
  if (kind == kBrowserInstrument) {
    const std::uint32_t code = kInstrumentCode + static_cast<std::uint32_t>(instrument);
    if (QTreeWidgetItem* node = InstrumentNode(instrument))
      node->setText(0, Q(InstrumentCaption(instrument)));
    if (kind_ != ContentKind::Instruments) return;
    for (int row = 0; row < RowCount(); ++row)
      if (RowCode(row) == code) {
        content->Model()->item(row, 0)->setText(Q(InstrumentCaption(instrument)));
        // The record changes along with the cell, otherwise the next sort would bring the old name
        // back.
        rows_[static_cast<std::size_t>(row)].Caption = InstrumentCaption(instrument);
      }
  } else if (kind == kBrowserSample && kind_ == ContentKind::Samples) {
    const std::uint32_t code =
        kSampleCode + static_cast<std::uint32_t>(FT2Mode ? 256 * instrument + sample : sample);
    for (int row = 0; row < RowCount(); ++row)
      if (RowCode(row) == code) {
        content->Model()->item(row, 0)->setText(Q(SampleCaption(instrument, sample)));
        rows_[static_cast<std::size_t>(row)].Caption = SampleCaption(instrument, sample);
      }
  }
}

// Takes a deleted entry out of the tree and the list. For a sample, index is its instrument, which
// counts towards the code in FT2 mode only.
void TBrowserForm::ItemDeleted(int kind, int index, int sample) {
  if (kind == kBrowserInstrument) {
    if (QTreeWidgetItem* node = InstrumentNode(index)) {
      // The current item moves up to the Instruments group without running listChange, so the list
      // is not refilled in the middle of a deletion.
      const QSignalBlocker block(list);
      if (list->currentItem() == node) list->setCurrentItem(InstrumentsNode());
      if (shown_node_ == node) shown_node_ = nullptr;
      delete node;
    }
    if (kind_ == ContentKind::Instruments)
      RemoveRowsWithCode(kInstrumentCode + static_cast<std::uint32_t>(index));
  } else if (kind == kBrowserSample && kind_ == ContentKind::Samples) {
    RemoveRowsWithCode(kSampleCode + static_cast<std::uint32_t>(FT2Mode ? 256 * index + sample : sample));
  } else if (kind == kBrowserPattern && kind_ == ContentKind::Patterns) {
    RemoveRowsWithCode(kPatternCode + static_cast<std::uint32_t>(index));
  }
}

}  // namespace sorv
