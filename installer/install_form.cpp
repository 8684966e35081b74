/*
 * Shows the setup window and turns what its controls hold into one InstallRequest or
 * UninstallRequest. RunSetupProgram picks the language and mode and runs the event loop;
 * BuildWindow makes the controls with French captions, and FormCreate then fills them from the
 * disk, the registry and the setup folder. Four stacked pages share path_, free_space_,
 * bundle_total_ and rows_: pathtChange keeps the first two current, while the plug-in ticks feed
 * the needed space through agreebClick. The install runs on the window's own thread, so its Step
 * callback has to process events to keep the progress bar moving.
 */
#include "installer/install_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QThread>
#include <algorithm>
#include <random>
#include <thread>

#include "installer/install.h"
#include "installer/settings.h"
#include "installer/setup_files.h"
#include "platform/forms/prompts.h"
#include "platform/forms/rtf_reader.h"
#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "platform/system/instance_lock.h"
#include "platform/system/opener.h"

// The window's pictures are compiled in; their registration lives outside any namespace.
static void InitSetupPictures() {
  // The macro declares a function at the place where it is used; inside sorv::setup it would refer
  // to a name in that namespace, and the link would fail.
  Q_INIT_RESOURCE(setup_pictures);
}

namespace sorv::setup {

namespace fs = std::filesystem;

namespace {

// Height of one plug-in row in pixels: 96 for the description and picture, 4 of gap, then 28 for
// the size label. Row 2 therefore starts at 256.
constexpr int kRowPitch = 128;
constexpr int kMaxRows = 32;

// The first column holds object names given in BuildWindow, so renaming a control there means
// changing it here too. The entries of cluninstall are not in this table; BuildWindow picks their
// language itself.
const DesignText kEnglish[] = {
    {"pathl", "text", "Install Sorvinaxel into the following folder:"},
    {"extl", "text", "Associate Sorvinaxel with:"},
    {"browseb", "text", "Browse..."},
    {"shortl", "text", "Shortcuts:"},
    {"progc", "text", "Programs menu"},
    {"startc", "text", "Start menu"},
    {"deskc", "text", "Desktop"},
    {"agreeb", "text", "I agree"},
    {"declineb", "text", "I do not agree"},
    {"quitb", "text", "Quit"},
    {"installb", "text", "&Install"},
    {"optl", "text", "Options:"},
    {"chatc", "text", "Connect to the chat on startup"},
    {"updatesc", "text", "Check for updates automatically (RECOMMENDED)"},
    {"newsc", "text", "Check for latest news automatically"},
    {"lplugdir", "text", "Install plugins in a specific directory:"},
    {"bplugbrowse", "text", "Browse..."},
    {"uninstalll", "text", "Uninstall the following items:"},
    {"bcancel", "text", "Cancel"},
    {"buninstall", "text", "&Uninstall"},
};

QString Rgb(int r, int g, int b) {
  return QStringLiteral("rgb(%1,%2,%3)").arg(r).arg(g).arg(b);
}

// The design's 11-pixel sans-serif face, in the metrics it was laid out for. Set on every control: the
// application's own fonts per class would otherwise win over the window's.
QFont Face() {
  QFont face(QStringLiteral("Liberation Sans"));
  face.setPixelSize(11);
  return face;
}

// Creates a control with the shared font, its object name and a fixed place. The parent owns the
// result, so callers keep plain pointers and never delete them.
template <class W>
W* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* w = new W(parent);
  w->setFont(Face());
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(left, top, width, height);
  return w;
}

// The style is tied to the object name, as in "QFrame#Shape1 { background: rgb(64,72,96); }", so
// it does not spread to other frames. A shape is used as a border by making it one pixel larger on
// each side than the control above it: Shape5 is 392 by 20 at 8,16 and patht 390 by 18 at 9,17.
QFrame* Shape(QWidget* parent, const char* name, int left, int top, int width, int height,
              const QString& style) {
  auto* f = Make<QFrame>(parent, name, left, top, width, height);
  f->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(QString::fromLatin1(name), style));
  return f;
}

QLabel* Label(QWidget* parent, const char* name, int left, int top, const QString& text, bool bold) {
  auto* l = Make<QLabel>(parent, name, left, top, 392, 14);
  l->setText(text);
  if (bold) {
    // Starts from the label's own font, so that face and pixel size stay and only the weight
    // changes.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

QPushButton* Button(QWidget* parent, const char* name, int left, int top, const QString& text) {
  auto* b = Make<QPushButton>(parent, name, left, top, 80, 22);
  b->setText(text);
  // Only a page's default button answers Return; a button that had the focus once does not take its place.
  b->setAutoDefault(false);
  return b;
}

QCheckBox* Check(QWidget* parent, const char* name, int left, int top, int width, const QString& text) {
  auto* c = Make<QCheckBox>(parent, name, left, top, width, 16);
  c->setText(text);
  return c;
}

// Bare declarations without a selector: each user wraps them in its own, such as QLineEdit or
// QListWidget.
const QString kEditColours = QStringLiteral("border: none; background: rgb(224,224,224);");

QListWidget* CheckList(QWidget* parent, const char* name, int left, int top, int width, int height,
                       const QStringList& items) {
  auto* list = Make<QListWidget>(parent, name, left, top, width, height);
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet(QStringLiteral("QListWidget { %1 }").arg(kEditColours));
  for (const QString& text : items) {
    // Passing the list as parent also appends the item, so no addItem call follows.
    auto* item = new QListWidgetItem(text, list);
    // Items can be ticked but not selected, as ItemIsSelectable is left out.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Needed even for an unticked item: without a check state Qt draws no tick box at all.
    item->setCheckState(Qt::Unchecked);
  }
  return list;
}

// Fills the edit from an RTF file and leaves it as it was when the file cannot be read. The
// licence and the plug-in descriptions both come through here.
void LoadRichText(QTextEdit* edit, const fs::path& file) {
  const std::optional<std::string> text = ReadWholeFile(file);
  if (!text) return;
  FillTextDocument(*edit->document(), ReadRtf(*text));
  edit->setTextColor(Qt::black);
  QTextCursor cursor(edit->document());
  cursor.select(QTextCursor::Document);
  QTextCharFormat black;
  black.setForeground(Qt::black);
  // Merging changes the text colour alone; bold, sizes and other formats read from the RTF stay.
  cursor.mergeCharFormat(black);
  // Shows the text from its beginning.
  edit->moveCursor(QTextCursor::Start);
}

// The fill colour of a row's tick box or description.
void Fill(QWidget* w, const QColor& colour) {
  // Both roles are set because the tick box paints its background with Window and the text edit
  // with Base.
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  p.setColor(QPalette::Base, colour);
  w->setPalette(p);
}

// The user's decimal separator, when it is one plain character.
char DecimalPoint() {
  const QString point = QLocale().decimalPoint();
  // The formatting functions take a single char, so a separator outside ASCII, such as the Arabic
  // one, falls back to a point.
  return point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : '.';
}

// Its signature matches SetupPrompter::Ask, so buninstallClick can assign it directly;
// installbClick wraps it to handle the cursor.
int AskBox(const std::string& text, const std::string& caption, std::uint32_t flags) {
  return Prompts().MessageBox(QString::fromStdString(text), QString::fromStdString(caption), flags);
}

}  // namespace

// setup_folder_ is computed from the member, since the parameter has already been moved from. This
// relies on program_file_ being declared before setup_folder_, because members are initialised in
// declaration order.
TInstallForm::TInstallForm(fs::path program_file, bool english, bool uninstall_mode)
    : program_file_(std::move(program_file)),
      setup_folder_(program_file_.parent_path()),
      english_(english),
      uninstall_mode_(uninstall_mode),
      texts_(LanguageTexts(english)) {
  BuildWindow();
}

std::span<const DesignText> TInstallForm::EnglishTexts() const {
  return kEnglish;
}

// Builds all four pages whatever the mode, so later code may use any control without testing for
// null. Nothing here measures a folder or reads a setting; FormCreate does that once the controls
// exist.
void TInstallForm::BuildWindow() {
  InitSetupPictures();
  setWindowTitle(QString::fromLatin1(kSetupCaption));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(514, 354);
  setFont(Face());
  setStyleSheet(
      QStringLiteral("TInstallForm, QWidget#ClientArea { background: %1; }").arg(Rgb(208, 208, 208)));
  QWidget* c = Client();
  c->setAutoFillBackground(true);
  QPalette pal = c->palette();
  pal.setColor(QPalette::Window, QColor(208, 208, 208));
  c->setPalette(pal);

  border =
      Shape(c, "border", 0, 0, 514, 354, QStringLiteral("border: 1px solid white; background: transparent;"));
  logo = Make<QLabel>(c, "logo", 1, 1, 96, 352);
  logo->setPixmap(QPixmap(QStringLiteral(":/setup/SETUPLOGO.png")));
  header = Make<QLabel>(c, "header", 97, 1, 416, 32);
  header->setPixmap(QPixmap(QStringLiteral(":/setup/SETUPHEADER.png")));
  // The window has no title bar, so the two pictures serve as its handle; eventFilter moves the
  // window when they are dragged.
  logo->installEventFilter(this);
  header->installEventFilter(this);
  pages = Make<QStackedWidget>(c, "pages", 97, 33, 416, 320);

  const QString frame = QStringLiteral("border: 1px solid %1; background: transparent;").arg(Rgb(64, 72, 96));
  const QString filled = QStringLiteral("background: %1;").arg(Rgb(64, 72, 96));
  const QString line = QStringLiteral("border: none; background: %1;").arg(Rgb(128, 128, 128));

  licenses = new QWidget;
  licenses->setObjectName(QStringLiteral("licenses"));
  Shape(licenses, "s", 3, 0, 402, 276, filled);
  licensee = Make<QTextEdit>(licenses, "licensee", 4, 1, 400, 274);
  licensee->setReadOnly(true);
  licensee->setFrameShape(QFrame::NoFrame);
  licensee->setStyleSheet(QStringLiteral("QTextEdit { %1 }").arg(kEditColours));
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  fixed.setPixelSize(11);
  licensee->setFont(fixed);
  licensee->document()->setDefaultFont(fixed);
  licensee->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  declineb = Button(licenses, "declineb", 232, 284, QStringLiteral("Je refuse"));
  agreeb = Button(licenses, "agreeb", 320, 284, QStringLiteral("J'accepte"));
  // Each page has one default button of its own: agreeb, installb, bok and buninstall.
  agreeb->setDefault(true);
  QObject::connect(declineb, &QPushButton::clicked, this, [this] { declinebClick(); });
  QObject::connect(agreeb, &QPushButton::clicked, this, [this] { agreebClick(); });

  installs = new QWidget;
  installs->setObjectName(QStringLiteral("installs"));
  pathl =
      Label(installs, "pathl", 8, 0, QStringLiteral("Installer Sorvinaxel dans le dossier suivant :"), true);
  Shape(installs, "Shape5", 8, 16, 392, 20, frame);
  patht = Make<QLineEdit>(installs, "patht", 9, 17, 390, 18);
  patht->setFrame(false);
  patht->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(kEditColours));
  patht->setMaxLength(259);
  // Set before textChanged is connected further down, so pathtChange does not run while later
  // controls such as installb are still missing.
  patht->setText(QDir::homePath() + QStringLiteral("/.local/opt/Sorvinaxel"));
  freel = Label(installs, "freel", 8, 40, QStringLiteral("Free space:"), false);
  freel->setFixedWidth(240);
  neededl = Label(installs, "neededl", 8, 56, QStringLiteral("Needed space:"), false);
  neededl->setFixedWidth(240);
  optionsb = Make<QPushButton>(installs, "optionsb", 252, 44, 72, 22);
  optionsb->setText(QStringLiteral("Options..."));
  optionsb->setAutoDefault(false);
  // Stays hidden unless FormCreate finds a Bundle folder; without one there are no plug-ins to
  // choose.
  optionsb->hide();
  browseb = Make<QPushButton>(installs, "browseb", 329, 44, 72, 22);
  browseb->setText(QStringLiteral("Parcourir..."));
  browseb->setAutoDefault(false);
  Shape(installs, "Shape3", 8, 80, 392, 2, line);
  extl = Label(installs, "extl", 8, 88, QStringLiteral("Associer Sorvinaxel avec :"), true);
  extl->setFixedWidth(180);
  Shape(installs, "Shape6", 8, 104, 176, 74, frame);
  // The order of these items matters: installbClick turns item i into bit i of the associations,
  // so a type inserted in the middle would shift the bits after it.
  ext =
      CheckList(installs, "ext", 9, 105, 174, 72,
                {QStringLiteral("*.XM (FastTracker module)"), QStringLiteral("*.IT (ImpulseTracker module)"),
                 QStringLiteral("*.S3M (ScreamTracker module)"), QStringLiteral("*.MOD (ProTracker module)"),
                 QStringLiteral("*.XI (FastTracker instrument)")});
  shortl = Label(installs, "shortl", 200, 88, QStringLiteral("Raccourcis :"), true);
  shortl->setFixedWidth(200);
  progc = Check(installs, "progc", 200, 104, 128, QStringLiteral("Menu Programmes :"));
  progc->setChecked(true);
  startc = Check(installs, "startc", 200, 120, 128, QStringLiteral("Menu Démarrer"));
  deskc = Check(installs, "deskc", 200, 136, 128, QStringLiteral("Bureau"));
  Shape(installs, "Shape2", 8, 188, 392, 2, line);
  optl = Label(installs, "optl", 8, 196, QStringLiteral("Options :"), true);
  chatc = Check(installs, "chatc", 8, 212, 320, QStringLiteral("Se connecter sur le chat au démarrage"));
  chatc->setChecked(true);
  updatesc = Check(installs, "updatesc", 8, 228, 320,
                   QStringLiteral("Vérifier les mises à jour automatiquement (RECOMMANDE)"));
  updatesc->setChecked(true);
  newsc = Check(installs, "newsc", 8, 244, 320,
                QStringLiteral("Vérifier les dernières nouvelles automatiquement"));
  newsc->setChecked(true);
  Shape(installs, "Shape4", 8, 272, 392, 2, line);
  progress = Make<QProgressBar>(installs, "progress", 8, 286, 216, 18);
  progress->setTextVisible(false);
  progress->hide();
  quitb = Button(installs, "quitb", 232, 284, QStringLiteral("Quitter"));
  installb = Button(installs, "installb", 320, 284, QStringLiteral("&Installer"));
  installb->setDefault(true);
  // Stays disabled until pathtChange has measured a usable target with free space.
  installb->setEnabled(false);
  QObject::connect(patht, &QLineEdit::textChanged, this, [this] { pathtChange(); });
  QObject::connect(optionsb, &QPushButton::clicked, this, [this] { optionsbClick(); });
  QObject::connect(browseb, &QPushButton::clicked, this, [this] { browsebClick(); });
  QObject::connect(quitb, &QPushButton::clicked, this, [this] { quitbClick(); });
  QObject::connect(installb, &QPushButton::clicked, this, [this] { installbClick(); });

  plugins = new QWidget;
  plugins->setObjectName(QStringLiteral("plugins"));
  Shape(plugins, "Shape1", 3, 0, 402, 258, filled);
  scroll = Make<QScrollArea>(plugins, "scroll", 4, 1, 400, 256);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#scrollbody { background: rgb(224,224,224); }"));
  scroll_body_ = new QWidget;
  scroll_body_->setObjectName(QStringLiteral("scrollbody"));
  // The body starts without height and grows by kRowPitch with each row. Its width of 384 is where
  // the picture column of a row ends, 256 + 128.
  scroll_body_->resize(384, 0);
  scroll->setWidget(scroll_body_);
  lplugdir = Label(plugins, "lplugdir", 4, 268,
                   QStringLiteral("Installer les plugins dans un dossier spécifique :"), true);
  Shape(plugins, "Shape7", 4, 284, 226, 20, frame);
  eplugdir = Make<QLineEdit>(plugins, "eplugdir", 5, 285, 224, 18);
  eplugdir->setFrame(false);
  eplugdir->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(kEditColours));
  eplugdir->setMaxLength(259);
  bplugbrowse = Button(plugins, "bplugbrowse", 232, 284, QStringLiteral("Parcourir..."));
  bok = Button(plugins, "bok", 320, 284, QStringLiteral("OK"));
  bok->setDefault(true);
  QObject::connect(eplugdir, &QLineEdit::textChanged, this, [this] { pathtChange(); });
  QObject::connect(bplugbrowse, &QPushButton::clicked, this, [this] { bplugbrowseClick(); });
  // OK shares the handler of the licence page's agree button: both total the ticked plug-ins and
  // go to the install page.
  QObject::connect(bok, &QPushButton::clicked, this, [this] { agreebClick(); });

  uninstalls = new QWidget;
  uninstalls->setObjectName(QStringLiteral("uninstalls"));
  uninstalll =
      Label(uninstalls, "uninstalll", 8, 0, QStringLiteral("Désinstaller les éléments suivants :"), true);
  Shape(uninstalls, "Shape9", 8, 16, 258, 130, frame);
  // buninstallClick reads these items by position: 1 is the songs, 2 the plug-ins and 3 the
  // samples. Both language lists must keep that order.
  cluninstall = CheckList(
      uninstalls, "cluninstall", 9, 17, 256, 128,
      english_ ? QStringList{QStringLiteral("Program files"), QStringLiteral("Demo songs (\"Songs\" folder)"),
                             QStringLiteral("Plugins (\"VST\" folder)"),
                             QStringLiteral("Samples (\"Samples\" folder)")}
               : QStringList{QStringLiteral("Fichiers programme"),
                             QStringLiteral("Compositions (dossier \"Songs\")"),
                             QStringLiteral("Plugins (dossier \"VST\")"),
                             QStringLiteral("Échantillons (dossier \"Samples\")")});
  Shape(uninstalls, "Shape8", 8, 272, 392, 2, line);
  bcancel = Button(uninstalls, "bcancel", 232, 284, QStringLiteral("Annuler"));
  buninstall = Button(uninstalls, "buninstall", 320, 284, QStringLiteral("&Désinstaller"));
  buninstall->setDefault(true);
  QObject::connect(bcancel, &QPushButton::clicked, this, [this] { quitbClick(); });
  QObject::connect(buninstall, &QPushButton::clicked, this, [this] { buninstallClick(); });

  for (QWidget* page : {licenses, installs, plugins, uninstalls}) pages->addWidget(page);
  border->raise();
}

// Brings the built window to its starting state. The order counts: the stored path, the program
// size and the plug-in rows have to be in place before pathtChange measures the target and
// compares the space.
void TInstallForm::FormCreate() {
  if (english_) {
    // Captions the English table cannot reach: they come from the language texts.
    agreeb->setText(Text(texts_.Agree));
    declineb->setText(Text(texts_.Decline));
    installb->setText(Text(texts_.Install));
  }
  for (int i = 0; i < cluninstall->count(); ++i) cluninstall->item(i)->setCheckState(Qt::Checked);
  // Without ItemIsEnabled the item is greyed and its tick cannot be changed.
  cluninstall->item(0)->setFlags(Qt::ItemIsUserCheckable);  // the program files always go

  pages->setCurrentWidget(licenses);
  // A depth of 16 or 24 bits counts as high colour, 8 does not. Without a primary screen the
  // member keeps its value.
  if (QScreen* screen = QGuiApplication::primaryScreen()) high_colour_ = screen->depth() >= 15;

  // The licence is looked for beside the setup program first, then in the program folder to be
  // copied. When neither exists, the window opens on the install page instead.
  fs::path license = setup_folder_ / "License.rtf";
  std::error_code ec;
  if (!fs::is_regular_file(license, ec)) license = setup_folder_ / "Sorvinaxel" / "License.rtf";
  if (fs::is_regular_file(license, ec)) {
    LoadRichText(licensee, license);
  } else {
    pages->setCurrentWidget(installs);
  }

  // Without this right the install still goes ahead, but RunInstall then stores no installation
  // values and writes no uninstall entry.
  is_admin_ = MachineRootWritable();
  if (!is_admin_) AskBox(texts_.NotAdmin, kSetupCaption, kIconWarning);

  program_size_ = 0;
  AddFolderSize(setup_folder_ / "Sorvinaxel", program_size_);
  bundle_total_ = 0;

  reg::Key key;
  std::string stored;
  if (reg::OpenKey(reg::Root::LocalMachine, kProgramKey, key) == reg::Status::Ok &&
      reg::QueryString(key, "Path", 260, stored) == reg::Status::Ok && !stored.empty()) {
    // Keeps the change from starting pathtChange now; it is called once below, after the plug-in
    // sizes are known.
    const QSignalBlocker quiet(patht);
    patht->setText(Text(stored));
  }
  places_ = CurrentDesktopPlaces();

  for (int i = 0; i < ext->count(); ++i) ext->item(i)->setCheckState(Qt::Checked);

  const fs::path bundle = setup_folder_ / "Bundle";
  if (fs::is_directory(bundle, ec)) {
    optionsb->show();
    std::vector<std::string> names;
    // An error on opening or advancing sets ec and ends the loop, and the names found so far are
    // used.
    for (fs::directory_iterator it(bundle, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // The length test drops a file named just ".rtf", which would give an empty name.
      if (name.size() > 4 && name.ends_with(".rtf")) names.push_back(name.substr(0, name.size() - 4));
    }
    // A directory is read in no fixed order; sorting gives the rows a stable one, led by the first
    // two characters of the names.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) AddBundleItem(name);
    // Every row starts ticked, so the first total takes them all. From then on agreebClick
    // recounts the ticked ones.
    for (const PluginRow& row : rows_) bundle_total_ += row.Size;
  }

  freel->setText(Text(texts_.FreeSpace));
  // Called here as well because pathtChange returns before its own call when the target is too
  // short or not usable.
  UpdateNeededSpace();
  pathtChange();
  dragging_ = false;
  // Comes last among the page choices, so uninstall mode wins over the licence and install pages.
  // path_ has been set by then and is handed to RunUninstall as the window's path.
  if (uninstall_mode_) pages->setCurrentWidget(uninstalls);
  if (QPushButton* start = pages->currentWidget() == licenses     ? agreeb
                           : pages->currentWidget() == uninstalls ? buninstall
                                                                  : nullptr) {
    start->setFocus();
  } else {
    patht->setFocus();
  }
}

// Adds one plug-in row. For the name "01Echo" the description is 01Echo.rtf, while the folder Echo
// and the files Echo.jpg, Echo.txt and Echo.web are found without the first two characters. The
// picture, the read-me and the web address are optional.
void TInstallForm::AddBundleItem(const std::string& name) {
  const int i = static_cast<int>(rows_.size());
  // Rows past the limit are left out before any control is made for them.
  if (i == kMaxRows) return;
  const int top = i * kRowPitch;
  const QColor fill = (i % 2 == 0) ? QColor(208, 208, 208) : QColor(192, 192, 192);
  PluginRow row;
  // Only row 0 gets object names, so a name never stands for several controls.
  row.Tick = Make<QCheckBox>(scroll_body_, i == 0 ? "plugselect" : "", 4, top, 20, 96);
  row.Description = Make<QTextEdit>(scroll_body_, i == 0 ? "plugdesc" : "", 24, top, 232, 96);
  row.Picture = Make<QLabel>(scroll_body_, i == 0 ? "plugimage" : "", 256, top, 128, 96);
  row.SizeLabel = Make<QLabel>(scroll_body_, i == 0 ? "lsize" : "", 24, top + 100, 64, 28);
  row.ReadmeLink = Make<QLabel>(scroll_body_, i == 0 ? "lreadme" : "", 133, top + 100, 123, 14);
  row.WebLink = Make<QLabel>(scroll_body_, i == 0 ? "lwebsite" : "", 334, top + 100, 50, 14);
  for (QWidget* w : std::initializer_list<QWidget*>{row.Tick, row.Description, row.Picture, row.SizeLabel,
                                                    row.ReadmeLink, row.WebLink}) {
    // The row number travels with the control; eventFilter reads it to find the row that was
    // pressed.
    w->setProperty("Tag", i);
    w->show();
  }
  // A check box does not paint its own background otherwise, and the colour from Fill would not
  // show.
  row.Tick->setAutoFillBackground(true);
  row.Description->setReadOnly(true);
  row.Description->setFrameShape(QFrame::NoFrame);
  row.Description->viewport()->setCursor(Qt::ArrowCursor);
  row.Description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row.Description->setFocusPolicy(Qt::NoFocus);
  // Mouse events over a text edit arrive at its viewport, not at the edit. That is why the filter
  // and the Tag below go on the viewport.
  row.Description->viewport()->installEventFilter(this);
  row.Picture->installEventFilter(this);
  row.Description->viewport()->setProperty("Tag", i);
  row.SizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QLabel* link : {row.ReadmeLink, row.WebLink}) {
    link->setAlignment(Qt::AlignRight | Qt::AlignTop);
    link->setCursor(Qt::PointingHandCursor);
    QFont f = link->font();
    f.setBold(true);
    f.setUnderline(true);
    link->setFont(f);
    link->installEventFilter(this);
  }
  row.ReadmeLink->setText(QStringLiteral("Read-me / Disclaimer"));
  row.WebLink->setText(QStringLiteral("Site web"));
  Fill(row.Tick, fill);
  Fill(row.Description, fill);
  QObject::connect(row.Tick, &QCheckBox::toggled, this, [this, i] { plugselectClick(i); });

  const fs::path bundle = setup_folder_ / "Bundle";
  LoadRichText(row.Description, bundle / (name + ".rtf"));
  row.FolderName = name.size() > 2 ? name.substr(2) : std::string();
  std::error_code ec;
  const fs::path picture = bundle / (row.FolderName + ".jpg");
  if (fs::is_regular_file(picture, ec)) {
    row.Picture->setPixmap(QPixmap(QString::fromStdString(picture.string()), "JPG"));
  } else {
    row.Picture->hide();
    // Without a picture the description takes over its space and runs to the right edge: 384 - 24
    // gives 360 pixels.
    row.Description->resize(256 + 128 - 24, 96);
  }
  row.ReadmeLink->setVisible(fs::is_regular_file(bundle / (row.FolderName + ".txt"), ec));
  if (const std::optional<std::string> web = ReadWholeFile(bundle / (row.FolderName + ".web"))) {
    row.WebAddress = *web;
    row.HasWebAddress = true;
  } else {
    row.WebLink->hide();
  }
  row.Size = 0;
  // With an empty FolderName the path would be the Bundle folder itself, and the size of all
  // plug-ins would be counted for this row.
  if (!row.FolderName.empty()) AddFolderSize(bundle / row.FolderName, row.Size);
  row.SizeLabel->setText(Text(FormatNeededSpace(row.Size, english_, DecimalPoint())));
  // The row must be stored before its box is ticked: ticking calls plugselectClick, which ignores
  // a number not yet in rows_.
  rows_.push_back(row);
  scroll_body_->resize(384, static_cast<int>(rows_.size()) * kRowPitch);
  // Ticked at the start, with the colours of a ticked row.
  rows_.back().Tick->setChecked(true);
  plugselectClick(i);
}

// Repaints a row to match its tick: darker grey when ticked, lighter when not. The needed space is
// left alone until agreebClick runs.
void TInstallForm::plugselectClick(int i) {
  if (i < 0 || i >= static_cast<int>(rows_.size())) return;
  const QColor colour = rows_[i].Tick->isChecked() ? QColor(192, 192, 192) : QColor(208, 208, 208);
  Fill(rows_[i].Tick, colour);
  Fill(rows_[i].Description, colour);
}

// A press on the description or the picture acts like one on the tick box; toggle() fires the
// signal that leads to plugselectClick.
void TInstallForm::plugdescMouseDown(int i) {
  if (i >= 0 && i < static_cast<int>(rows_.size())) rows_[i].Tick->toggle();
}

void TInstallForm::lreadmeClick(int i) {
  if (i >= 0 && i < static_cast<int>(rows_.size())) {
    OpenFile(setup_folder_ / "Bundle" / (rows_[i].FolderName + ".txt"));
  }
}

void TInstallForm::lwebsiteClick(int i) {
  // Only web addresses are opened; anything else in the file is not passed on.
  if (i >= 0 && i < static_cast<int>(rows_.size())) {
    std::string address = rows_[i].WebAddress;
    // A text file often ends with a newline, which would otherwise become part of the address.
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r' || address.back() == ' ')) {
      address.pop_back();
    }
    OpenAddress(address);
  }
}

// Handles two things: dragging the window by its pictures, and presses on the parts of a plug-in
// row. Whatever matches neither goes on to Form.
bool TInstallForm::eventFilter(QObject* watched, QEvent* event) {
  const bool mouse_event = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                           event->type() == QEvent::MouseButtonRelease;
  if ((watched == logo || watched == header) && mouse_event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      dragging_ = true;
      // Screen coordinates are used because positions relative to the picture would shift as the
      // window moves under the pointer.
      last_position_ = mouse->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseMove && dragging_) {
      const QPoint now = mouse->globalPosition().toPoint();
      move(pos() + (now - last_position_));
      // Each move is measured from the previous one. From 100,100 to 103,98 the window shifts by
      // 3,-2, and the next step starts at 103,98.
      last_position_ = now;
    } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
      dragging_ = false;
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    // A control without a Tag gives -1 and so belongs to no row; reading a missing property as a
    // number would give 0 and hit the first row.
    const int i = watched->property("Tag").isValid() ? watched->property("Tag").toInt() : -1;
    if (i >= 0 && i < static_cast<int>(rows_.size())) {
      if (watched == rows_[i].ReadmeLink) {
        lreadmeClick(i);
      } else if (watched == rows_[i].WebLink) {
        lwebsiteClick(i);
      } else {
        plugdescMouseDown(i);
      }
      // The press is used up here, so the description does not also start a text selection.
      return true;
    }
  }
  return Form::eventFilter(watched, event);
}

// Runs on each edit of the path. It clears the free space text first, so an unusable path shows no
// figure, and writes path_ without trailing slashes, the form InstallRequest asks for.
void TInstallForm::pathtChange() {
  freel->setText(Text(texts_.FreeSpace));
  QString text = patht->text();
  // A single character, such as "/" alone, is no target: path_ is emptied and installing is
  // blocked.
  if (text.size() < 2) {
    installb->setEnabled(false);
    path_.clear();
    return;
  }
  while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) text.chop(1);
  path_ = text.toStdString();
  const TargetSpace space = MeasureTarget(path_);
  if (!space.Usable) {
    // A read-only file system takes no installation.
    installb->setEnabled(false);
    return;
  }
  free_space_ = space.FreeBytes;
  freel->setText(Text(texts_.FreeSpace + FormatFreeSpace(free_space_, english_, DecimalPoint())));
  // Only a full disk blocks the button. Too little space merely turns the needed figure red and
  // leaves the decision to the user.
  installb->setEnabled(free_space_ != 0);
  // The needed space is red only against the free space of the target now chosen.
  UpdateNeededSpace();
}

void TInstallForm::UpdateNeededSpace() {
  const std::int64_t needed = static_cast<std::int64_t>(program_size_) + bundle_total_;
  neededl->setText(Text(texts_.NeededSpace + FormatNeededSpace(needed, english_, DecimalPoint())));
  QPalette p = neededl->palette();
  // Red only when more is needed than is free: 50 MB needed against 40 MB free is red, exactly 50
  // MB free stays black.
  p.setColor(QPalette::WindowText, needed > free_space_ ? QColor(255, 0, 0) : QColor(0, 0, 0));
  neededl->setPalette(p);
}

void TInstallForm::browsebClick() {
  QString folder = QFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  // A folder that already has the program's name somewhere in its path, in any case, is taken as
  // it is; otherwise a subfolder is added. "/opt" becomes "/opt/Sorvinaxel", while
  // "/opt/sorvinaxel2" stays.
  if (!folder.toLower().contains(QStringLiteral("sorvinaxel"))) folder += QStringLiteral("/Sorvinaxel");
  // Changing the text triggers pathtChange, which measures the new target.
  patht->setText(folder);
}

void TInstallForm::bplugbrowseClick() {
  QString folder = QFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  // The folder is used exactly as chosen, with no subfolder added. If the field stays empty, the
  // plug-ins go to VST below the target.
  eplugdir->setText(folder);
}

void TInstallForm::declinebClick() {
  QApplication::exit(0);
}

void TInstallForm::agreebClick() {
  // Counted afresh from the ticks each time, so going back and forth between the pages never adds
  // a plug-in twice.
  bundle_total_ = 0;
  for (const PluginRow& row : rows_) {
    if (row.Tick->isChecked()) bundle_total_ += row.Size;
  }
  UpdateNeededSpace();
  pages->setCurrentWidget(installs);
  // Return goes to the page's default button, not to a button of the page left.
  patht->setFocus();
}

void TInstallForm::optionsbClick() {
  pages->setCurrentWidget(plugins);
  scroll->setFocus();
}

void TInstallForm::quitbClick() {
  close();
}

// Gathers the request, runs the whole install and leaves the program when it is done. After a
// folder error the window stays open.
void TInstallForm::installbClick() {
  // The Step callback processes events during the install, so an enabled button could start a
  // second install inside the first.
  installb->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int ticked = 0;
  InstallRequest request;
  for (const PluginRow& row : rows_) {
    if (!row.Tick->isChecked()) continue;
    ++ticked;
    // Folder names are passed on, without the two leading characters of the description file.
    request.BundleRows.push_back(row.FolderName);
  }
  // Matches the Step calls of RunInstall: five fixed ones for the program files, system libraries,
  // shortcuts, settings and tips, plus one per ticked plug-in. Three plug-ins give 8; a step added
  // there has to be added here.
  progress->setMaximum(5 + ticked);
  progress->setValue(0);
  progress->show();
  request.SetupFolder = setup_folder_;
  request.ProgramFile = program_file_;
  request.UninstallerFolder = UserFolder();
  request.Path = path_;
  request.PluginFolderText = eplugdir->text().toStdString();
  request.HasBundleRows = !rows_.empty();
  for (int i = 0; i < ext->count(); ++i) {
    // Item i sets bit i: the first and third ticked give 1 + 4 = 5.
    if (ext->item(i)->checkState() == Qt::Checked) request.Extensions |= 1u << i;
  }
  request.Shortcuts = {progc->isChecked(), startc->isChecked(), deskc->isChecked(), english_};
  request.Chat = chatc->isChecked();
  request.Updates = updatesc->isChecked();
  request.News = newsc->isChecked();
  request.English = english_;
  request.IsAdmin = is_admin_;
  request.HighColour = high_colour_;
  request.FlatButtons = true;
  // hardware_concurrency may answer 0 when the number is unknown; at least one processor is passed
  // on.
  request.Processors = std::max(1u, std::thread::hardware_concurrency());
  request.Places = places_;
  SetupPrompter prompter;
  prompter.Ask = [](const std::string& text, const std::string& caption, std::uint32_t flags) {
    // Takes the wait cursor away while the user answers and puts it back afterwards. The calls
    // must stay in pairs, since Qt keeps override cursors on a stack.
    QApplication::restoreOverrideCursor();
    const int answer = AskBox(text, caption, flags);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return answer;
  };
  prompter.Step = [this] {
    progress->setValue(progress->value() + 1);
    // The install holds this thread, so without this call the bar would not be redrawn until the
    // end.
    QCoreApplication::processEvents();
  };
  std::random_device seed;
  // RunInstall uses the generator when it makes the uninstaller copy.
  std::mt19937 random(seed());
  const InstallResult result = RunInstall(request, prompter, random);
  QApplication::restoreOverrideCursor();
  if (result == InstallResult::Done) QApplication::exit(0);
}

// The window's path is only a fallback here, as RunUninstall prefers the stored one. The program
// files item is not read because it cannot be unticked.
void TInstallForm::buninstallClick() {
  UninstallRequest request;
  request.WindowPath = path_;
  request.Songs = cluninstall->item(1)->checkState() == Qt::Checked;
  request.Plugins = cluninstall->item(2)->checkState() == Qt::Checked;
  request.Samples = cluninstall->item(3)->checkState() == Qt::Checked;
  request.English = english_;
  request.ProgramFile = program_file_;
  request.UserFolder = UserFolder();
  request.Places = places_;
  SetupPrompter prompter;
  // Step stays empty: removal shows no progress bar.
  prompter.Ask = AskBox;
  RunUninstall(request, prompter);
  // The window closes even when the user answered No to the question.
  close();
}

// Returns the exit code of the event loop, or 0 when the user cancels while the program is still
// running.
int RunSetupProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  std::error_code ec;
  // Gives the real file even when the program was started through a link or the search path. The
  // window looks for the Sorvinaxel and Bundle folders beside it, so a wrong path would leave
  // nothing to install.
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) program = fs::absolute(argv[0]);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // OK checks the lock again, so the message returns until the program has been closed or the user
  // cancels.
  while (InstanceLock::IsHeld()) {
    if (Prompts().MessageBox(QStringLiteral("Please close Sorvinaxel before running the setup."),
                             QStringLiteral("Sorvinaxel Setup"),
                             kMbOkCancel | kMbIconInformation) == kIdCancel) {
      return 0;
    }
  }
  // French systems get French; every other language gets English.
  const bool english = QLocale::system().language() != QLocale::French;
  SetFormsEnglish(english);
  QApplication::setApplicationName(QString::fromLatin1(kSetupCaption));
  auto* form = CreateForm<TInstallForm>(program, english, IsUninstallMode(program.string(), arguments));
  // The form deletes itself on closing, so it must live on the heap and must not be used after
  // that.
  form->setAttribute(Qt::WA_DeleteOnClose);
  // Covers each way of closing the window, so the event loop ends with it.
  QObject::connect(form, &QDialog::finished, &app, [] { QApplication::exit(0); });
  form->show();
  form->raise();
  form->activateWindow();
  return app.exec();
}

}  // namespace sorv::setup
