/*
 * Builds the tracker's main window and connects its controls to the global song, player and
 * settings state. The constructor creates menus, tool bars, order pages, header and pattern panel,
 * and FormCreate then loads the current song's values into them. Many changes travel through the
 * header edits: a command or spin button writes text, and the edit's textChanged handler parses,
 * clamps and stores it. Where a value is only to be shown, a QSignalBlocker keeps that handler
 * from running. DrawOrderStrip brings the order displays up to date, and the application-wide
 * eventFilter routes wheel, hover and focus keys.
 */
#include "tracker/shell/main_window/main_window.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTextEdit>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "platform/system/opener.h"
#include "tracker/engine/player.h"
#include "tracker/engine/transport.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/main_window/header_values.h"
#include "tracker/shell/main_window/order_list.h"
#include "tracker/services/chat/chat_text.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/file_work.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/palettes.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {

bool FollowPosition = true;
bool FollowPlay = true;
bool EditMode = false;
bool EditActive = false;
std::uint8_t Octave = 3;
std::uint16_t EditStep = 1;
bool PatternFullScreen = false;
std::string StatusText = "Ready";
// Holds the play mode that was running when msoundClick turned the sound off, so that turning it
// on can resume it. Zero means that nothing was playing and nothing is restarted.
std::uint8_t SavedPlayState = 0;
bool ScopeFade = false;
int ModulePictureIndex = 0;
TVQ2Form* VQ2Form = nullptr;

StartupHintActions& StartupHints() {
  // Created at the first call and shared by later callers. The actions may be empty, so timerTimer
  // tests each one before calling it.
  static StartupHintActions actions;
  return actions;
}

SoundOutputControl& MainWindowSound() {
  static SoundOutputControl control{[] { return Engine().SoundOn(); }, [] { TransportPeers().StartSound(); },
                                    [] {}};
  return control;
}

namespace {

QString Hex2(int v) {
  // Two digits can show the low byte and no more: 256 would come out as 00. That is why the song
  // length, which may be 256, is formatted separately with at least two digits.
  return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QColor SchemeColor(int index) {
  const std::uint32_t c = SchemeColors()[static_cast<std::size_t>(index)];
  // The red part is in the low byte: 0x00FF8040 gives red 64, green 128 and blue 255.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QList<QRgb> PatternColors() {
  QList<QRgb> table;
  for (const TPaletteEntry& e : Palettes.Record.Entries) table.push_back(qRgb(e.Red, e.Green, e.Blue));
  return table;
}

// A line of the pattern font drawn into a small 8-bit picture and shown with the pattern palette.
QImage FontPicture(const IndexedImage& line) {
  // A copy is made so that setting the colour table changes this picture and not the one held by
  // the line.
  QImage image = line.Image().copy();
  image.setColorTable(PatternColors());
  return image;
}

}  // namespace

// ---- PaintBox, SequenceList -------------------------------------------------------------------------------

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (OnPaint) OnPaint(p);
}

void PaintBox::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e);
}

SequenceList::SequenceList(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
}

std::vector<int> SequenceList::SelectedRows() const {
  std::vector<int> rows;
  for (int r = 0; r < static_cast<int>(Selection.size()); ++r) {
    // The rows come out in ascending order. LoopPointPosition relies on this when it takes the
    // front element as the topmost selected row.
    if (Selection[r]) rows.push_back(r);
  }
  return rows;
}

void SequenceList::ClearSelection() {
  std::fill(Selection.begin(), Selection.end(), false);
  update();
}

int SequenceList::RowAt(int y) const {
  const int row = TopRow + y / 12;
  // The test of y is needed because integer division rounds towards zero: y = -5 would otherwise
  // count as the top row. With TopRow 4, y = 30 gives 4 + 2 = row 6.
  return y >= 0 && row < RowCount ? row : -1;
}

void SequenceList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), SchemeColor(8));
  // The loop runs until the rows cover the height, so a partly visible last row is drawn too. Rows
  // behind RowCount still get the column line but no content.
  for (int i = 0; i * 12 < height(); ++i) {
    const int row = TopRow + i;
    const QRect r(0, i * 12, width(), 12);
    if (row < RowCount && OnDrawRow) OnDrawRow(p, r, row);
    p.setPen(SchemeColor(0));
    p.drawLine(17, r.top(), 17, r.bottom());
    // A DropIndex of -1 means that no drag is running. Otherwise the line above the row shows
    // where the dragged rows would be inserted.
    if (DropIndex >= 0 && row == DropIndex) {
      p.setPen(SchemeColor(3));
      p.drawLine(0, r.top(), width(), r.top());
    }
  }
}

void SequenceList::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  press_ = e->pos();
  press_row_ = RowAt(e->pos().y());
  dragging_ = false;
  if (press_row_ < 0 || press_row_ >= static_cast<int>(Selection.size())) return;
  // Shift selects from the anchor to the pressed row and leaves the anchor where it is, so the
  // range can be changed again: with the anchor at 3, row 7 gives 3 to 7 and then row 1 gives 1 to
  // 3. Without an anchor, Shift falls through to the next branches.
  if (e->modifiers() & Qt::ShiftModifier && anchor_ >= 0) {
    ClearSelection();
    for (int r = std::min(anchor_, press_row_); r <= std::max(anchor_, press_row_); ++r) Selection[r] = true;
  } else if (e->modifiers() & Qt::ControlModifier) {
    Selection[press_row_] = !Selection[press_row_];
    anchor_ = press_row_;
  } else if (!Selection[press_row_]) {
    // This branch runs for a row that is not selected yet. A press on a selected row changes
    // nothing here, so a selection of several rows survives until it is known whether a drag
    // follows; a plain release then reduces it to one row.
    ClearSelection();
    Selection[press_row_] = true;
    anchor_ = press_row_;
  }
  update();
  if (OnRowClick) OnRowClick(press_row_, e->pos().x());
}

void SequenceList::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || press_row_ < 0) return;
  // Small movements below the system's drag distance still count as a click, so an unsteady hand
  // does not move positions.
  if (!dragging_ && (e->pos() - press_).manhattanLength() >= QApplication::startDragDistance()) {
    dragging_ = true;
    ++RowCount;  // one empty row to drop behind the last position
    setCursor(SelectedRows().size() >= 2 ? Qt::DragMoveCursor : Qt::ArrowCursor);
  }
  if (dragging_) {
    if (e->modifiers() & Qt::ControlModifier) setCursor(Qt::DragCopyCursor);
    const int row = RowAt(e->pos().y());
    // RowAt gives -1 outside the rows; the drop then goes to the last row, which during a drag is
    // the extra empty one.
    const int drop = row < 0 ? RowCount - 1 : row;
    if (drop != DropIndex) {
      DropIndex = drop;
      update();
    }
  }
}

void SequenceList::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (dragging_) {
    dragging_ = false;
    // The extra row added at the start of the drag is taken away before OnDrop runs, so the
    // handler sees the true row count. DropIndex is likewise read and cleared first.
    --RowCount;
    unsetCursor();
    const int drop = DropIndex;
    const bool copy = (e->modifiers() & Qt::ControlModifier) ||
                      (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    DropIndex = -1;
    if (OnDrop && drop >= 0) OnDrop(drop, copy);
    update();
  } else if (press_row_ >= 0 && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
    // No drag took place: the click on a row leaves just that row selected. With Control or Shift
    // held, the press has already made the selection and it is kept.
    ClearSelection();
    Selection[press_row_] = true;
    update();
  }
  press_row_ = -1;
}

void SequenceList::mouseDoubleClickEvent(QMouseEvent* e) {
  const int row = RowAt(e->pos().y());
  if (row >= 0 && OnRowDoubleClick) OnRowDoubleClick(row);
}

bool SequenceList::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int row = RowAt(help->pos().y());
    if (row >= 0 && OnInfoTip) {
      QToolTip::showText(help->globalPos(), OnInfoTip(row), this);
    } else {
      QToolTip::hideText();
    }
    // The event is reported as handled even when there is no row under the pointer, so the base
    // class does not show a tool tip of its own.
    return true;
  }
  return QWidget::event(e);
}

void SequenceList::wheelEvent(QWheelEvent* e) {
  // One wheel notch is 120, which moves the list by three rows. The upper limit keeps the last
  // page filled, and it is 0 when the rows fit into the view.
  TopRow = std::clamp(TopRow - e->angleDelta().y() / 40, 0, std::max(0, RowCount - VisibleRows()));
  update();
}

// ---- The window -------------------------------------------------------------------------------------------

TVQ2Form::TVQ2Form(QWidget* parent) : Form(parent) {
  VQ2Form = this;
  setObjectName(QStringLiteral("VQ2Form"));
  setWindowTitle(QStringLiteral("Sorvinaxel"));
  setWindowFlags(Qt::Window);
  tools_ = LoadArtwork("TOOLS");
  // Without the artwork an image of the same layout, wide enough for 48 icons, stands in, so the
  // tool bars can still cut their icons from it.
  if (tools_.isNull()) tools_ = QImage(kToolImageSize * 48, kToolImageSize, QImage::Format_RGB32);
  tools_ = tools_.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < tools_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(tools_.scanLine(y));
    for (int x = 0; x < tools_.width(); ++x) {
      // Magenta marks the transparent pixels of the strip. They are set to 0, which is fully
      // transparent in ARGB32; the conversion above has to come first, as the loop reads each line
      // as 32-bit pixels with an alpha byte.
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
    }
  }
  FillGlyphTables();
  LoadPatternFont(PatternFontRow());
  CreatePalettes(SchemeColors(), ThemedLook ? kThemedButtonFace : 0xC0C0C0);
  // The menus have to exist before the tool bars, because BuildToolBars attaches popup2 to the
  // mode button.
  BuildMenus();
  BuildToolBars();
  auto* col = new QVBoxLayout(Client());
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(maintools);
  BuildChatStatusLine();
  col->addWidget(chatstatus);
  // Created before BuildOrderPages and BuildHeader, which both place their controls in it. Its
  // fixed height leaves the rest of the window to the panel below.
  pmain = new QWidget(Client());
  pmain->setObjectName(QStringLiteral("pmain"));
  pmain->setFixedHeight(212);
  col->addWidget(pmain);
  BuildOrderPages();
  BuildHeader();
  BuildPatternPanel();
  // The pattern panel, the chat and the browser all have stretch 1 and share this area. PatternW,
  // Browser and Chat each show one of them and hide the other two.
  col->addWidget(ppatt, 1);
  pchat = new QWidget(Client());
  pchat->setObjectName(QStringLiteral("pchat"));
  pchat->hide();
  pbrowser = new QWidget(Client());
  pbrowser->setObjectName(QStringLiteral("pbrowser"));
  pbrowser->hide();
  col->addWidget(pchat, 1);
  col->addWidget(pbrowser, 1);
  states = new SorStatusBar(Client());
  states->setObjectName(QStringLiteral("states"));
  // The order of the panels matters to other methods: SetStatusText writes panel 0, octtChange
  // panel 1 and addtChange panel 2, while resizeEvent lays the progress bar over panel 3.
  states->Panels = {{QString::fromStdString(StatusText), 250},
                    {Tr("Octave : 3-4", "Octave: 3-4"), 80},
                    {Tr("Pas : 1", "Add: 1"), 64},
                    {QString(), 128}};
  states->setFixedHeight(19);
  statep = new SorProgressBar(states);
  statep->setObjectName(QStringLiteral("statep"));
  statep->setTextVisible(false);
  col->addWidget(states);
  AcceptFiles([this](const QStringList& files) { WMDropFiles(files); });
  timer = new QTimer(this);
  timer->setObjectName(QStringLiteral("timer"));
  timer->setInterval(750);
  connect(timer, &QTimer::timeout, this, [this] { timerTimer(); });
  // Installed on the application, so that eventFilter also sees the events that go to child
  // controls. The destructor must remove it again.
  qApp->installEventFilter(this);
  resize(792, 512 + (MainMenu() ? MainMenu()->sizeHint().height() : 0));
  WMGetMinMaxInfo();
}

TVQ2Form::~TVQ2Form() {
  // Undoes what the constructor and FormCreate registered: the event filter, the global window
  // pointer, the shell services and the file host. The pointer is cleared only while it still
  // refers to this window.
  qApp->removeEventFilter(this);
  if (VQ2Form == this) VQ2Form = nullptr;
  InstallShellServices(nullptr);
  SetModuleFileHost(nullptr);
  InstrumentPageView = SamplePageView = XMSamplePageView = nullptr;
}

QString TVQ2Form::Tr(const char* french, const char* english) const {
  // Captions that are the same in both languages are passed with nullptr as the English text, and
  // the first text then serves for both.
  return QString::fromUtf8(FormsEnglish() && english ? english : french);
}

QObject* TVQ2Form::Item(const QString& name) const {
  // The map is asked first because AddTool gives the action and its button the same name; the map
  // holds the action. Names found in neither place give nullptr, so callers that use static_cast
  // depend on the item having been built.
  const auto it = items_.find(name);
  if (it != items_.end()) return it->second;
  return findChild<QObject*>(name);
}

QAction* TVQ2Form::AddItem(QMenu* menu, const char* name, const char* french, const char* english,
                           const QKeySequence& keys, bool enabled) {
  QAction* a = menu->addAction(Tr(french, english));
  a->setObjectName(QString::fromUtf8(name));
  // An item added with enabled false gets no handler in BuildMenus. Its name in the map lets other
  // code find it through Item.
  a->setShortcut(keys);
  a->setEnabled(enabled);
  items_[a->objectName()] = a;
  return a;
}

QAction* TVQ2Form::AddTool(QToolBar* bar, const char* name, int image, const char* french,
                           const char* english, int tag, QActionGroup* group) {
  QAction* a =
      AddToolButton(bar, ImageListIcon(tools_, image, kToolImageSize), Tr(french, english), tag, group);
  a->setObjectName(QString::fromUtf8(name));
  items_[a->objectName()] = a;
  // The button on the bar gets the action's name too, because timerTimer looks for the QToolButton
  // itself when it marks it.
  if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(QString::fromUtf8(name));
  return a;
}

void TVQ2Form::BuildMenus() {
  auto* main1 = new QMenuBar(this);
  main1->setObjectName(QStringLiteral("main1"));
  const QKeySequence none;
  // File
  QMenu* m = main1->addMenu(Tr("&Fichier", "&File"));
  m->setObjectName(QStringLiteral("mfile"));
  QMenu* mnew = m->addMenu(Tr("&Nouveau", "&New"));
  mnew->setObjectName(QStringLiteral("mnew"));
  AddItem(mnew, "mnewvq", "Sorvinaxel module", nullptr, QKeySequence(QStringLiteral("Ctrl+N")), false);
  AddItem(mnew, "mnewft", "FastTracker module", nullptr, QKeySequence(QStringLiteral("Ctrl+Shift+N")), false)
      ->setData(1);
  AddItem(m, "mopen", "&Ouvrir...", "&Open...", QKeySequence(QStringLiteral("Ctrl+O")), false);
  AddItem(m, "msave", "&Sauver", "&Save", QKeySequence(QStringLiteral("Ctrl+S")), false);
  AddItem(m, "msaveas", "Sauver &sous...", "Save &As...", QKeySequence(QStringLiteral("Ctrl+Shift+S")),
          false);
  AddItem(m, "msavedefault", "Sauver comme module de démararge", "Save As Startup Module", none, false);
  m->addSeparator();
  connect(AddItem(m, "mbrowser", "Browser", nullptr, QKeySequence(QStringLiteral("Ctrl+B"))),
          &QAction::triggered, this, [this] { Browser(); });
  AddItem(m, "mparams", "Pa&ramètres...", "Pa&rameters...", none, false);
  QMenu* mexport = m->addMenu(Tr("&Exporter", "&Export"));
  mexport->setObjectName(QStringLiteral("mexport"));
  AddItem(mexport, "moggexport", "Ogg...", nullptr, none, false);
  AddItem(mexport, "mmidiexp", "&MIDI...", nullptr, QKeySequence(QStringLiteral("Ctrl+M")), false);
  AddItem(mexport, "mbuild", "&Wave...", nullptr, QKeySequence(QStringLiteral("Ctrl+E")), false);
  AddItem(mexport, "RTTTL1", "RTTTL...", nullptr, none, false);
  m->addMenu(Tr("Modules favoris", "Favourite modules"))->setObjectName(QStringLiteral("mfavourites"));
  m->addMenu(Tr("Modules récents", "Recent modules"))->setObjectName(QStringLiteral("mrecents"));
  m->addSeparator();
  connect(AddItem(m, "mquit", "&Quitter", "&Quit"), &QAction::triggered, this, [this] { close(); });
  // Edit
  m = main1->addMenu(Tr("&Edition", "&Edit"));
  m->setObjectName(QStringLiteral("meditm"));
  // The track, pattern and block commands; the keys that also run them are the key dispatcher's, so the
  // items carry no shortcut. The pattern editor binds them.
  for (auto [name, fr, en, letter] :
       {std::tuple{"mtrack", "Pis&te", "Trac&k", 't'}, std::tuple{"mpatt", "&Pattern", "Patter&n", 'p'},
        std::tuple{"mblock", "&Bloc", "&Block", 'b'}}) {
    QMenu* sub = m->addMenu(Tr(fr, en));
    sub->setObjectName(QString::fromUtf8(name));
    sub->setEnabled(false);
    // The letter t, p or b makes the item names of the three submenus: mtcut, mpcut and mbcut, for
    // example. The same loop body therefore builds all three, and only the block menu gets the
    // fill and interpolate items.
    const std::string l(1, letter);
    AddItem(sub, ("m" + l + "cut").c_str(), "Co&uper", "Cu&t", none, false);
    AddItem(sub, ("m" + l + "copy").c_str(), "&Copier", "&Copy", none, false);
    AddItem(sub, ("m" + l + "paste").c_str(), "C&oller", "&Paste", none, false);
    if (letter == 'b') {
      AddItem(sub, "mbfill", "&Remplir", "&Fill", none, false);
      AddItem(sub, "mbinterp", "Interpoler la colonne", "Interpolate Column", none, false);
    }
    sub->addSeparator();
    // Tags -1, +1, -12, +12: the current instrument's notes, then every instrument's ("All").
    const std::string n = "m" + l + "n";
    // The first stem is for the notes of the current instrument and the second for those of all
    // instruments. The track menu's octave names are built differently from the others: mtnod and
    // mtnou, but mpndo and mpnuo.
    const std::string o = "m" + l + "o";
    for (auto [item, caption, tag] : {std::tuple{n + "d", "Note -1", -1}, std::tuple{n + "u", "Note +1", 1},
                                      std::tuple{n + (letter == 't' ? "od" : "do"), "Octave -1", -12},
                                      std::tuple{n + (letter == 't' ? "ou" : "uo"), "Octave +1", 12}})
      AddItem(sub, item.c_str(), caption, nullptr, none, false)->setData(tag);
    for (auto [item, fr_caption, en_caption, tag] :
         {std::tuple{o + "d", "Toutes notes -1", "All Notes -1", -1},
          std::tuple{o + "u", "Toutes notes +1", "All Notes +1", 1},
          std::tuple{o + "do", "Toutes octaves -1", "All Octaves -1", -12},
          std::tuple{o + "uo", "Toutes octaves +1", "All Octaves +1", 12}})
      AddItem(sub, item.c_str(), fr_caption, en_caption, none, false)->setData(tag);
  }
  QMenu* mclr = m->addMenu(Tr("E&ffacer", "&Delete"));
  mclr->setObjectName(QStringLiteral("mclr"));
  AddItem(mclr, "mclrptn", "&Patterns", nullptr, none, false);
  AddItem(mclr, "mclrinst", "&Instruments", nullptr, none, false)->setData(1);
  AddItem(mclr, "mclrsnd", "&Échantillons", "&Samples", none, false)->setData(2);
  AddItem(m, "mcleanup", "Nettoyage...", "Cleanup...", none, false);
  m->addSeparator();
  QAction* msound =
      AddItem(m, "msound", "&Son activé", "Sound Enabled", QKeySequence(QStringLiteral("Ctrl+F12")));
  msound->setCheckable(true);
  msound->setChecked(MainWindowSound().SoundOn());
  connect(msound, &QAction::triggered, this, [this] { msoundClick(); });
  AddItem(m, "mmidi", "&MIDI activé", "MIDI Enabled", QKeySequence(QStringLiteral("Ctrl+Shift+F12")), false)
      ->setCheckable(true);
  AddItem(m, "mconfig", "&Configuration...", nullptr, QKeySequence(QStringLiteral("Ctrl+F")), false);
  // Module
  m = main1->addMenu(QStringLiteral("&Module"));
  m->setObjectName(QStringLiteral("mmodule"));
  AddItem(m, "mmoddb", "Base de données", "Database")->setVisible(false);
  QMenu* mmode = m->addMenu(QStringLiteral("&Mode"));
  mmode->setObjectName(QStringLiteral("mmode"));
  // The group makes the two modes exclude each other in the menu. ApplyModuleMode sets the ticks
  // again from FT2Mode, here and in popup2.
  auto* modes = new QActionGroup(this);
  QAction* mvq2 = AddItem(mmode, "mvq2", "&Sorvinaxel module", nullptr);
  QAction* mft2 = AddItem(mmode, "mft2", "&Fasttracker module", nullptr);
  mft2->setData(1);
  for (QAction* a : {mvq2, mft2}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  mvq2->setChecked(true);
  m->addSeparator();
  struct PlayItem {
    const char* name;
    const char* fr;
    const char* en;
    int tag;
  };
  for (const PlayItem& pi :
       {PlayItem{"mplay", "&Jouer", "&Play", 1}, PlayItem{"mplaypatt", "Jouer &pattern", "Play Pa&ttern", 2},
        PlayItem{"mloop", "Jouer bouc&le", "Play &Loop", 3}}) {
    QAction* a = AddItem(m, pi.name, pi.fr, pi.en);
    a->setData(pi.tag);
    // pi is captured by copy, because the list it comes from is gone once the loop ends while the
    // handler lives on. The action is passed along so that Play can untick it when playback does
    // not start.
    connect(a, &QAction::triggered, this, [this, a, pi] { Play(pi.tag, a); });
  }
  connect(AddItem(m, "mstop", "&Stop", nullptr), &QAction::triggered, this, [this] { Stop(); });
  QAction* medit = AddItem(m, "medit", "&Editer", "&Edit");
  medit->setCheckable(true);
  connect(medit, &QAction::triggered, this, [this] { Edition(); });
  m->addSeparator();
  connect(AddItem(m, "mrestart", "Point de &redémarrage", "&Restart point"), &QAction::triggered, this,
          [this] { Restart(false); });
  connect(AddItem(m, "mloopstart", "&Début de la boucle", "Loop &Start"), &QAction::triggered, this,
          [this] { LoopStart(false); });
  connect(AddItem(m, "mloopend", "&Fin de la boucle", "Loop &End"), &QAction::triggered, this,
          [this] { LoopEnd(false); });
  QAction* mfollowpos = AddItem(m, "mfollowpos", "Suivre position", "Follow Position");
  QAction* mfollowline = AddItem(m, "mfollowline", "Suivre ligne", "Follow Line");
  for (QAction* a : {mfollowpos, mfollowline}) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  // mfollowposClick flips the flag and does not read the item's tick, so each user action must
  // reach it once. The follow-line handler below, by contrast, stores the tick that the signal
  // delivers.
  connect(mfollowpos, &QAction::triggered, this, [this] { mfollowposClick(); });
  connect(mfollowline, &QAction::triggered, this, [](bool on) { FollowPlay = on; });
  // Pattern
  m = main1->addMenu(QStringLiteral("&Pattern"));
  m->setObjectName(QStringLiteral("mpattern"));
  AddItem(m, "mpload", "&Charger...", "&Load...", none, false);
  AddItem(m, "mpsave", "&Sauver...", "&Save...", none, false);
  m->addSeparator();
  QAction* mdrums = AddItem(m, "mdrums", "Drums Patterns", nullptr);
  mdrums->setCheckable(true);
  connect(mdrums, &QAction::triggered, this, [this] { mdrumsClick(); });
  QAction* mfull = AddItem(m, "mfull", "Full Screen", nullptr);
  mfull->setCheckable(true);
  connect(mfull, &QAction::triggered, this, [this] { mfullClick(); });
  QAction* mmainw = AddItem(m, "mmainw", "Fenêtre principale", "&Main window");
  mmainw->setCheckable(true);
  mmainw->setChecked(true);
  mmainw->setVisible(false);
  connect(mmainw, &QAction::triggered, this, [this] { mmainwClick(); });
  AddItem(m, "mpexp", "Expand", nullptr, none, false)->setData(1);
  AddItem(m, "mpshrk", "Shrink", nullptr, none, false);
  AddItem(m, "mdelmuted", "Effacer les pistes mutées", "Delete Muted Tracks", none, false);
  AddItem(m, "mnewactive", "Nouveau avec pistes actives", "New with Active Tracks", none, false);
  // Instrument, sample, plug-in: their pages bind them.
  m = main1->addMenu(QStringLiteral("&Instrument"));
  m->setObjectName(QStringLiteral("minstrument"));
  AddItem(m, "minew", "&Nouveau", "&New", none, false);
  AddItem(m, "miload", "&Charger...", "&Load...", none, false);
  AddItem(m, "misave", "&Sauver...", "&Save...", none, false);
  AddItem(m, "miedit", "&Editer", "&Edit", none, false);
  AddItem(m, "midelete", "E&ffacer", "&Delete", none, false);
  AddItem(m, "miprop", "&Propriétés", "&Properties", none, false);
  m = main1->addMenu(Tr("É&chantillon", "&Sample"));
  m->setObjectName(QStringLiteral("msample"));
  AddItem(m, "msload", "&Charger...", "&Load...", none, false);
  AddItem(m, "mssave", "&Sauver...", "&Save...", none, false);
  AddItem(m, "msrevert", "&Revenir à la version enregistrée", "&Revert to saved", none, false);
  AddItem(m, "mstoclipbrd", "Co&pier", "&Copy", QKeySequence(QStringLiteral("Ctrl+C")), false);
  AddItem(m, "msfromclipbrd", "C&oller", "&Paste", QKeySequence(QStringLiteral("Ctrl+V")), false);
  AddItem(m, "msedit", "&Editer", "&Edit", none, false);
  AddItem(m, "msdelete", "E&ffacer", "&Delete", none, false);
  AddItem(m, "mrecord", "&Recorder...", nullptr, QKeySequence(QStringLiteral("Ctrl+R")), false);
  AddItem(m, "msprop", "&Propriétés", "&Properties", none, false);
  m = main1->addMenu(QStringLiteral("Plugin"));
  m->setObjectName(QStringLiteral("mplugin"));
  AddItem(m, "mplugload", "&Charger...", "&Load...", none, false)->setData(1);
  AddItem(m, "mplugdup", "&Dupliquer", "&Duplicate", none, false);
  AddItem(m, "mplugedit", "&Editer", "&Edit", none, false);
  AddItem(m, "mplugdelete", "E&ffacer", "&Delete", none, false);
  AddItem(m, "mdlplugs1", "Télécharger des plugins", "Download plugins", none, false);
  main1->addMenu(Tr("Communauté", "Community"))->setObjectName(QStringLiteral("mcommunity"));
  // Windows
  m = main1->addMenu(Tr("&Fenêtre", "&Window"));
  m->setObjectName(QStringLiteral("mwindows"));
  AddItem(m, "miparam", "&Instruments", nullptr, QKeySequence(QStringLiteral("F9")), false);
  AddItem(m, "msparam", "&Échantillons", "&Samples", QKeySequence(QStringLiteral("F10")), false);
  AddItem(m, "mmixer", "Mi&xer", nullptr, QKeySequence(QStringLiteral("F11")), false);
  AddItem(m, "mfx", "Track E&ffects", nullptr, QKeySequence(QStringLiteral("Shift+F11")), false);
  AddItem(m, "mauto", "&Automation", nullptr, QKeySequence(QStringLiteral("Ctrl+F11")), false);
  connect(AddItem(m, "mshowpatt", "&Pattern", nullptr, QKeySequence(QStringLiteral("F12"))),
          &QAction::triggered, this, [this] { PatternW(); });
  connect(AddItem(m, "mshowdrums", "&Drums Pattern", nullptr, QKeySequence(QStringLiteral("Shift+F12"))),
          &QAction::triggered, this, [this] { DrumsW(false); });
  // ?
  m = main1->addMenu(QStringLiteral("&?"));
  m->setObjectName(QStringLiteral("minfo"));
  connect(AddItem(m, "mhelp", "Aide", "Help"), &QAction::triggered, this, [this] { Help(); });
  AddItem(m, "mtips", "Astuce du jour...", "Tip of the day", none, false);
  // One item per extension (the default one has none), each opening that extension's about box.
  QMenu* mexts = m->addMenu(QStringLiteral("E&xtensions"));
  mexts->setObjectName(QStringLiteral("mexts"));
  mexts->setEnabled(false);
  AddItem(m, "mhomepage", "Internet...", nullptr, none, false);
  AddItem(m, "mupdate", "Mise à jour...", "&Update...", none, false);
  AddItem(m, "mabout", "&A propos de Sorvinaxel...", "&About Sorvinaxel...", none, false);
  SetMainMenu(main1);

  popup1 = new QMenu(this);
  popup1->setObjectName(QStringLiteral("popup1"));
  for (auto [name, fr, en, which] : {std::tuple{"prestart", "Point de &redémarrage", "&Restart point", 0},
                                     std::tuple{"ploopstart", "&Début de la boucle", "Loop &Start", 1},
                                     std::tuple{"ploopend", "&Fin de la boucle", "Loop &End", 2}}) {
    QAction* a = AddItem(popup1, name, fr, en);
    a->setData(1);
    // The same three commands as in the Module menu, but with true: LoopPointPosition may then use
    // the selected row of the sequence list in place of the current position.
    connect(a, &QAction::triggered, this, [this, which] {
      if (which == 0) Restart(true);
      if (which == 1) LoopStart(true);
      if (which == 2) LoopEnd(true);
    });
  }
  popup2 = new QMenu(this);
  popup2->setObjectName(QStringLiteral("popup2"));
  AddItem(popup2, "pvq2", "&Sorvinaxel 2", nullptr)->setCheckable(true);
  AddItem(popup2, "pft2", "&Fasttracker 2", nullptr)->setCheckable(true);
  for (const char* name :
       {"popup3", "popup4", "fxpopup", "ipopup", "iloadpopup", "ploadpopup", "pdb", "irclevel"}) {
    auto* pm = new QMenu(this);
    pm->setObjectName(QString::fromUtf8(name));
  }
}

void TVQ2Form::BuildToolBars() {
  maintools = new QToolBar(Client());
  maintools->setObjectName(QStringLiteral("maintools"));
  maintools->setIconSize(QSize(16, 16));
  maintools->setFixedHeight(28);
  AddTool(maintools, "tnewb", kToolNew, "Nouveau", "New")->setEnabled(false);
  AddTool(maintools, "topenb", kToolOpen, "Ouvrir", "Open")->setEnabled(false);
  AddTool(maintools, "tsaveb", kToolSave, "Sauver", "Save")->setEnabled(false);
  maintools->addSeparator();
  QActionGroup* play = OptionalGroup(this);
  // The position in these arrays plus one is the play mode: 1 for the song, 2 for the pattern and
  // 3 for the loop. ShowPlayState compares the player's state with the same numbers, so the order
  // must stay the same in both places.
  const int images[3] = {kToolPlay, kToolPlayPattern, kToolPlayLoop};
  const char* names[3] = {"tplayb", "tplaypattb", "tloopb"};
  const char* fr[3] = {"Jouer", "Jouer pattern", "Jouer boucle"};
  const char* en[3] = {"Play", "Play Pattern", "Play Loop"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = AddTool(maintools, names[i], images[i], fr[i], en[i], i + 1, play);
    connect(a, &QAction::triggered, this, [this, a, i] { Play(i + 1, a); });
  }
  connect(AddTool(maintools, "tstopb", kToolStop, "Stop", "Stop"), &QAction::triggered, this,
          [this] { Stop(); });
  QAction* teditb = AddTool(maintools, "teditb", kToolRecord, "Editer", "Edit");
  teditb->setCheckable(true);
  connect(teditb, &QAction::triggered, this, [this] { Edition(); });
  maintools->addSeparator();
  QAction* tmode = AddTool(maintools, "tmode", kToolMode, "Mode", "Mode");
  tmode->setMenu(popup2);
  QAction* tfullb = AddTool(maintools, "tfullb", kToolFull, "Plein écran", "Full Screen");
  tfullb->setCheckable(true);
  connect(tfullb, &QAction::triggered, this, [this] { FullScreen(); });
  AddTool(maintools, "trewire", kToolReWire, "ReWire Panel", "ReWire Panel")->setVisible(false);
  AddTool(maintools, "tconfigb", kToolConfig, "Configuration", "Configuration")->setEnabled(false);
  connect(AddTool(maintools, "thelp", kToolHelp, "Aide", "Help"), &QAction::triggered, this,
          [this] { Help(); });
  panel = new QWidget(maintools);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setFixedSize(300, 24);
  auto* l1 = new QLabel(Tr("Octave :", "Octave:"), panel);
  l1->setGeometry(4, 4, 46, 16);
  octt = new SorEdit(panel);
  octt->setObjectName(QStringLiteral("octt"));
  octt->setGeometry(50, 2, 20, 20);
  octt->setText(QStringLiteral("3"));
  octt->setReadOnly(true);
  octs = new SorUpDown(panel);
  octs->setObjectName(QStringLiteral("octs"));
  octs->setGeometry(70, 2, 16, 20);
  auto* l2 = new QLabel(Tr("Pas :", "Add:"), panel);
  l2->setGeometry(94, 4, 30, 16);
  addt = new SorEdit(panel);
  addt->setObjectName(QStringLiteral("addt"));
  addt->setGeometry(124, 2, 24, 20);
  addt->setText(QStringLiteral("1"));
  addt->setReadOnly(true);
  adds = new SorUpDown(panel);
  adds->setObjectName(QStringLiteral("adds"));
  adds->setGeometry(148, 2, 16, 20);
  octs->OnClick = [this](UpDown::Button b) {
    // The octave stops at 0 and 6, whereas the edit step below wraps round. The sum is formed as
    // an int, so a step down from 0 is clamped and does not wrap as an unsigned byte.
    Octave = static_cast<std::uint8_t>(std::clamp(Octave + (b == UpDown::btNext ? 1 : -1), 0, 6));
    octtChange();
  };
  adds->OnClick = [this](UpDown::Button b) {
    int s = EditStep + (b == UpDown::btNext ? 1 : -1);
    // The step runs in a circle from 0 to 32: one above 32 gives 0, and one below 0 gives 32.
    EditStep = static_cast<std::uint16_t>(s > 32 ? 0 : (s < 0 ? 32 : s));
    addtChange();
  };
  cmce = new SorCheckBox(QStringLiteral("MCE"), panel);
  cmce->setObjectName(QStringLiteral("cmce"));
  cmce->setToolTip(QStringLiteral("Multi-Channel Edit"));
  cmce->setGeometry(172, 4, 50, 16);
  connect(cmce, &QCheckBox::toggled, this, [](bool on) { SetOptionSwitch(10, on); });
  ckj = new SorCheckBox(QStringLiteral("KJ"), panel);
  ckj->setObjectName(QStringLiteral("ckj"));
  ckj->setToolTip(QStringLiteral("Keyjazz"));
  ckj->setGeometry(226, 4, 44, 16);
  connect(ckj, &QCheckBox::toggled, this, [](bool on) { SetOptionSwitch(6, on); });
  maintools->addWidget(panel);
}

void TVQ2Form::BuildOrderPages() {
  page2 = new SorPageControl(pmain);
  page2->setObjectName(QStringLiteral("page2"));
  page2->setGeometry(2, 2, 204, 208);
  // With the tabs hidden the page changes through code: the sequence and transpose buttons, and
  // SelectPatternManagerPage.
  page2->tabBar()->hide();
  // Classic strip.
  mpage = new QWidget;
  mpage->setObjectName(QStringLiteral("mpage"));
  auto make_box = [this](const char* name, int x, int y, int w, int h) {
    auto* b = new PaintBox(mpage);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(x, y, w, h);
    return b;
  };
  // The strip is made of three boxes per column: four positions before the current one, the
  // current one, and four after it. A line takes 12 pixels and the frame 4, hence the heights 4 x
  // 12 + 4 = 52 and 12 + 4 = 16.
  pposl1 = make_box("pposl1", 4, 4, 32, 52);
  pposl = make_box("pposl", 4, 60, 32, 16);
  pposl2 = make_box("pposl2", 4, 80, 32, 52);
  pnbrl1 = make_box("pnbrl1", 40, 4, 48, 52);
  pnbrl = make_box("pnbrl", 40, 60, 48, 16);
  pnbrl2 = make_box("pnbrl2", 40, 80, 48, 52);
  pposl1->OnPaint = [this](QPainter& p) { PaintStrip(p, pposl1, CurPosition - 4, 4, false); };
  pposl->OnPaint = [this](QPainter& p) { PaintStrip(p, pposl, CurPosition, 1, false); };
  pposl2->OnPaint = [this](QPainter& p) { PaintStrip(p, pposl2, CurPosition + 1, 4, false); };
  pnbrl1->OnPaint = [this](QPainter& p) { PaintStrip(p, pnbrl1, CurPosition - 4, 4, true); };
  pnbrl->OnPaint = [this](QPainter& p) { PaintStrip(p, pnbrl, CurPosition, 1, true); };
  pnbrl2->OnPaint = [this](QPainter& p) { PaintStrip(p, pnbrl2, CurPosition + 1, 4, true); };
  for (PaintBox* b : {pposl1, pnbrl1}) b->OnMouseDown = [this](QMouseEvent* e) { p1MouseDown(e->pos().y()); };
  for (PaintBox* b : {pposl2, pnbrl2}) b->OnMouseDown = [this](QMouseEvent* e) { p2MouseDown(e->pos().y()); };
  pposb = new QScrollBar(Qt::Vertical, mpage);
  pposb->setObjectName(QStringLiteral("pposb"));
  pposb->setGeometry(92, 4, 16, 128);
  pposb->setPageStep(4);
  // The real range is set by ShowPositionCount or ShowModuleDisplay once the song length is known.
  pposb->setRange(0, 0);
  connect(pposb, &QScrollBar::valueChanged, this, [this] { pposbChange(); });
  pnbrs1 = new SorUpDown(mpage);
  pnbrs1->setObjectName(QStringLiteral("pnbrs1"));
  pnbrs1->setGeometry(112, 58, 16, 20);
  pnbrs1->OnClick = [this](UpDown::Button b) { pnbrs1Click(b); };
  pnbrs2 = new SorUpDown(mpage);
  pnbrs2->setObjectName(QStringLiteral("pnbrs2"));
  pnbrs2->setGeometry(130, 58, 16, 20);
  pnbrs2->OnClick = [this](UpDown::Button b) { pnbrs2Click(b); };
  followposc = new SorCheckBox(Tr("Suivre position", "Follow Position"), mpage);
  followposc->setObjectName(QStringLiteral("followposc"));
  followposc->setGeometry(4, 134, 196, 16);
  followposc->setChecked(true);
  connect(followposc, &QCheckBox::clicked, this, [this] { mfollowposClick(); });
  struct Button {
    const char* name;
    const char* caption;
    int x, y;
    std::function<void()> click;
  };
  const Button buttons[] = {{"pins2b", "Ins+", 150, 4, [this] { pins2bClick(0); }},
                            {"pinsb", "Ins", 150, 30, [this] { pinsbClick(); }},
                            {"pdelb", "Del", 150, 82, [this] { pdelbClick(); }},
                            {"pins2bb", "Ins+", 150, 108, [this] { pins2bClick(1); }}};
  for (const Button& b : buttons) {
    auto* w = new SorButton(QString::fromUtf8(b.caption), mpage);
    w->setObjectName(QString::fromUtf8(b.name));
    w->setGeometry(b.x, b.y, 46, 22);
    connect(w, &QPushButton::clicked, this, b.click);
  }
  auto label = [](const QString& text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y + 2, 30, 16);
    return l;
  };
  label(QStringLiteral("Lng:"), mpage, 4, 152);
  mlt = new SorEdit(mpage);
  mlt->setObjectName(QStringLiteral("mlt"));
  mlt->setGeometry(32, 152, 24, 20);
  mlt->setMaxLength(3);
  mls = new SorUpDown(mpage);
  mls->setObjectName(QStringLiteral("mls"));
  mls->setGeometry(56, 152, 16, 20);
  label(QStringLiteral("Rpt:"), mpage, 76, 152);
  mrt = new SorEdit(mpage);
  mrt->setObjectName(QStringLiteral("mrt"));
  mrt->setGeometry(100, 152, 24, 20);
  mrt->setMaxLength(3);
  mrs = new SorUpDown(mpage);
  mrs->setObjectName(QStringLiteral("mrs"));
  mrs->setGeometry(124, 152, 16, 20);
  for (SorEdit* e : {mlt, mrt}) {
    connect(e, &QLineEdit::textEdited, e, [e] {
      const int caret = e->cursorPosition();
      // Typed hexadecimal digits are turned into capitals. The blocker keeps this rewrite from
      // running the change handlers once more, and the caret is put back because setText moves it
      // to the end.
      const QSignalBlocker b(e);
      e->setText(e->text().toUpper());
      e->setCursorPosition(caret);
    });
  }
  connect(mlt, &QLineEdit::textChanged, this, [this] { mltChange(); });
  connect(mrt, &QLineEdit::textChanged, this, [this] { mrtChange(); });
  mls->OnClick = [this](UpDown::Button b) {
    // The length goes from 1 to 256, which is 100 in hexadecimal; that is why the edit accepts
    // three characters. Writing the text runs mltChange, which stores the value.
    const int length = std::clamp(SongLength + (b == UpDown::btNext ? 1 : -1), 1, 256);
    mlt->setText(QString::number(length, 16).toUpper().rightJustified(2, QLatin1Char('0')));
  };
  mrs->OnClick = [this](UpDown::Button b) {
    // The restart position must lie inside the song, so its highest value is one less than the
    // length. mrtChange stores it when the text changes.
    mrt->setText(Hex2(std::clamp(RestartPosition + (b == UpDown::btNext ? 1 : -1), 0, SongLength - 1)));
  };
  page2->addTab(mpage, QStringLiteral("mpage"));
  // Sequence list.
  mpage2 = new QWidget;
  mpage2->setObjectName(QStringLiteral("mpage2"));
  lseq = new SequenceList(mpage2);
  lseq->setObjectName(QStringLiteral("lseq"));
  lseq->setGeometry(0, 0, 148, 204);
  lseq->setToolTip(QString());
  lseq->OnDrawRow = [this](QPainter& p, const QRect& r, int row) { DrawSequenceRow(p, r, row); };
  lseq->OnRowClick = [this](int row, int x) { lseqClick(row, x); };
  lseq->OnRowDoubleClick = [this](int row) { lseqDblClick(row); };
  lseq->OnDrop = [this](int drop, bool copy) { lseqDragDrop(drop, copy); };
  lseq->OnInfoTip = [](int row) {
    // A row behind the song, such as the extra one shown during a drag, has no pattern and gives
    // an empty tip.
    return row < SongLength ? QString::fromStdString(std::string(PatternNames[OrderList[row]].View()))
                            : QString();
  };
  lseq->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lseq, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup1->popup(lseq->mapToGlobal(at)); });
  auto* pmp = new QWidget(mpage2);
  pmp->setObjectName(QStringLiteral("pmp"));
  pmp->setGeometry(150, 0, 50, 204);
  p2nbrs1 = new SorUpDown(pmp);
  p2nbrs1->setObjectName(QStringLiteral("p2nbrs1"));
  p2nbrs1->setGeometry(4, 4, 16, 24);
  // The flag tells p2nbrsClick which list to step: false for the patterns and true for the drum
  // patterns. Both buttons act on all selected rows, unlike those of the classic strip, which
  // change the current position.
  p2nbrs1->OnClick = [this](UpDown::Button b) { p2nbrsClick(b, false); };
  p2nbrs2 = new SorUpDown(pmp);
  p2nbrs2->setObjectName(QStringLiteral("p2nbrs2"));
  p2nbrs2->setGeometry(24, 4, 16, 24);
  p2nbrs2->OnClick = [this](UpDown::Button b) { p2nbrsClick(b, true); };
  seqtb = new QToolBar(pmp);
  seqtb->setObjectName(QStringLiteral("seqtb"));
  seqtb->setOrientation(Qt::Vertical);
  seqtb->setIconSize(QSize(16, 16));
  seqtb->setGeometry(4, 32, 40, 170);
  connect(AddTool(seqtb, "p2ins2b", kToolInsertPlus, "Ajouter une séquence au-dessus avec un nouveau pattern",
                  "Add a sequence above with a new pattern based on the active tracks"),
          &QAction::triggered, this, [this] { pins2bClick(0); });
  connect(AddTool(seqtb, "p2insb", kToolInsert, "Ajouter une séquence avec un nouveau pattern",
                  "Add a sequence with a new pattern"),
          &QAction::triggered, this, [this] { p2insbClick(); });
  connect(AddTool(seqtb, "p2insbb", kToolInsertPlus, "Ajouter une séquence avec un nouveau pattern",
                  "Add a sequence with a new pattern based on the active tracks", 1),
          &QAction::triggered, this, [this] { pins2bClick(1); });
  connect(AddTool(seqtb, "p2dupb", kToolDuplicate, "Ajouter une séquence avec le pattern courant",
                  "Add a sequence with the current pattern"),
          &QAction::triggered, this, [this] { pinsbClick(); });
  connect(AddTool(seqtb, "p2delb", kToolDelete, "Effacer la séquence sélectionnée",
                  "Delete the selected sequence"),
          &QAction::triggered, this, [this] { p2delbClick(); });
  page2->addTab(mpage2, QStringLiteral("mpage2"));
  tpage = new QWidget;
  tpage->setObjectName(QStringLiteral("tpage"));
  page2->addTab(tpage, QStringLiteral("tpage"));
  // Option switch 20 chooses between the classic strip and the sequence list. The sequence button
  // in BuildHeader asks the same switch, so both lead to the same page.
  page2->setCurrentWidget(OptionSwitchOn(20) ? mpage : mpage2);
}

void TVQ2Form::BuildHeader() {
  plogo = new QWidget(pmain);
  plogo->setObjectName(QStringLiteral("plogo"));
  plogo->setGeometry(210, 4, 260, 100);
  plogo->setAutoFillBackground(true);
  QPalette pal = plogo->palette();
  pal.setColor(QPalette::Window, SchemeColor(8));
  plogo->setPalette(pal);
  mnamet = new SorEdit(pmain);
  mnamet->setObjectName(QStringLiteral("mnamet"));
  mnamet->setGeometry(210, 108, 260, 22);
  QFont bold = mnamet->font();
  bold.setBold(true);
  mnamet->setFont(bold);
  mnamet->setMaxLength(64);
  connect(mnamet, &QLineEdit::textChanged, this, [this] { mnametChange(); });
  auto label = [this](const QString& text, int x, int y, const char* name = nullptr) {
    auto* l = new QLabel(text, pmain);
    l->setGeometry(x, y + 2, 40, 16);
    if (name) l->setObjectName(QString::fromUtf8(name));
    return l;
  };
  auto edit = [this](const char* name, int x, int y, int w) {
    auto* e = new SorEdit(pmain);
    e->setObjectName(QString::fromUtf8(name));
    e->setGeometry(x, y, w, 20);
    QFont small = e->font();
    small.setPixelSize(11);
    e->setFont(small);
    e->setTextMargins(0, 0, 0, 0);
    return e;
  };
  auto updown = [this](const char* name, int x, int y) {
    auto* u = new SorUpDown(pmain);
    u->setObjectName(QString::fromUtf8(name));
    u->setGeometry(x, y, 16, 20);
    return u;
  };
  label(QStringLiteral("BPM :"), 212, 136);
  bpmt = edit("bpmt", 248, 136, 46);
  bpmt->setAlignment(Qt::AlignRight);
  QFont tempo_font = bpmt->font();
  tempo_font.setPixelSize(10);
  bpmt->setFont(tempo_font);
  bpmt->setText(TempoText(125.0));
  bpmt->installEventFilter(this);
  // This label lies over the tempo edit. ShowPlayState shows it while playing and the edit while
  // stopped, and MouseEnter and MouseLeave swap the two while the pointer is there.
  realbpml = new QLabel(pmain);
  realbpml->setObjectName(QStringLiteral("realbpml"));
  realbpml->setGeometry(248, 136, 44, 20);
  realbpml->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  realbpml->hide();
  realbpml->setAttribute(Qt::WA_Hover);
  label(QStringLiteral("LPB :"), 300, 136);
  lpbt = edit("lpbt", 332, 136, 32);
  lpbs = updown("lpbs", 364, 136);
  Label9 = label(QStringLiteral("Ticks:"), 388, 136, "Label9");
  tempot = edit("tempot", 428, 136, 24);
  tempot->setMaxLength(2);
  tempos = updown("tempos", 452, 136);
  label(QStringLiteral("Patt :"), 212, 160);
  cpattt = edit("cpattt", 248, 160, 32);
  cpattt->setMaxLength(2);
  cpatts = updown("cpatts", 280, 160);
  label(QStringLiteral("Lng :"), 300, 160);
  lngt = edit("lngt", 332, 160, 32);
  lngs = updown("lngs", 364, 160);
  label(Tr("Pistes :", "Tracks:"), 388, 160);
  ntrackt = edit("ntrackt", 428, 160, 24);
  ntracks = updown("ntracks", 452, 160);
  ntrackt->installEventFilter(this);
  // Connected after the edit has received its default 125, so building the header does not run
  // bpmtChange and overwrite Tempo.
  connect(bpmt, &QLineEdit::textChanged, this, [this] { bpmtChange(); });
  connect(tempot, &QLineEdit::textChanged, this, [this] { tempotChange(); });
  connect(lpbt, &QLineEdit::textChanged, this, [this] { lpbtChange(); });
  connect(cpattt, &QLineEdit::textChanged, this, [this] { cpatttChange(); });
  connect(lngt, &QLineEdit::textChanged, this, [this] { lngtChange(); });
  // The track count is taken when editing ends and not at each key: on the way to 16 the text is 1
  // for a moment, which would cut the song to a single track.
  connect(ntrackt, &QLineEdit::editingFinished, this, [this] { ntracktExit(); });
  tempos->OnClick = [this](UpDown::Button b) {
    // The value written is the clamped one, so the edit's handler receives a number it accepts
    // unchanged. The line, pattern and length buttons below work in the same way.
    tempot->setText(QString::number(std::clamp(TicksPerLine + (b == UpDown::btNext ? 1 : -1), 1, 31)));
  };
  lpbs->OnClick = [this](UpDown::Button b) {
    lpbt->setText(QString::number(std::clamp(LinesPerBeat + (b == UpDown::btNext ? 1 : -1), 1, 32)));
  };
  cpatts->OnClick = [this](UpDown::Button b) {
    cpattt->setText(Hex2(std::clamp(CurPattern + (b == UpDown::btNext ? 1 : -1), 0, 255)));
  };
  lngs->OnClick = [this](UpDown::Button b) {
    const int rows = std::clamp(PatternRows[CurPattern] + (b == UpDown::btNext ? 1 : -1), 1, 256);
    // Display switch 3 selects hexadecimal lengths, so 64 rows are shown as 40. lngtChange asks
    // the same switch when it reads the text back.
    lngt->setText(DisplaySwitchOn(3) ? QString::number(rows, 16).toUpper() : QString::number(rows));
  };
  ntracks->OnClick = [](UpDown::Button b) {
    SetTrackCount(static_cast<std::uint16_t>(std::clamp(TrackCount + (b == UpDown::btNext ? 1 : -1), 1, 64)));
  };
  // Instrument, sample and plug-in pages: their own units fill them.
  page = new SorPageControl(pmain);
  page->setObjectName(QStringLiteral("page"));
  page->setGeometry(474, 2, 316, 182);
  page->tabBar()->hide();
  // ShowPage addresses these pages by index: 0 ipage, 1 spage, 2 xspage and 3 ppage. Their order
  // must not change without changing it as well.
  for (const char* name : {"ipage", "spage", "xspage", "ppage"}) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromUtf8(name));
    page->addTab(w, QString::fromUtf8(name));
  }
  // The instrument number panel; the instrument page fills it. Full screen carries it to the main tool bar.
  pinstr = new QWidget(page->widget(0));
  pinstr->setObjectName(QStringLiteral("pinstr"));
  pinstr->setGeometry(0, 0, 120, 22);
  wintools = new QToolBar(pmain);
  wintools->setObjectName(QStringLiteral("wintools"));
  wintools->setIconSize(QSize(16, 16));
  wintools->setGeometry(210, 186, 580, 26);
  timep = new PaintBox(wintools);
  timep->setObjectName(QStringLiteral("timep"));
  timep->setFixedSize(136, 22);
  timep->setToolTip(Tr("Temps / CPU", "Time / CPU"));
  timep->OnPaint = [this](QPainter& p) {
    IndexedImage line(136, 12);
    line.Fill(0);
    DrawText(line, 4, 0, "@00:00", 0);
    p.fillRect(timep->rect(), SchemeColor(8));
    p.drawImage(0, 5, FontPicture(line));
  };
  // The actions for the time display and its separator are kept, because mfullClick moves both to
  // the main tool bar and back.
  timepitem = wintools->addWidget(timep);
  timesep = wintools->addSeparator();
  timesep->setObjectName(QStringLiteral("timesep"));
  QActionGroup* pages = new QActionGroup(this);
  QAction* tmmod = AddTool(wintools, "tmmod", kToolSequence, "Séquence", "Sequence", 0, pages);
  QAction* tmtrans = AddTool(wintools, "tmtrans", kToolTranspose, "Transposer", "Transpose", 0, pages);
  tmmod->setCheckable(true);
  tmtrans->setCheckable(true);
  tmmod->setChecked(true);
  connect(tmmod, &QAction::triggered, this,
          [this] { page2->setCurrentWidget(OptionSwitchOn(20) ? mpage : mpage2); });
  connect(tmtrans, &QAction::triggered, this, [this] { page2->setCurrentWidget(tpage); });
  AddTool(wintools, "pins", kToolInstrument, "Instrument", "Instrument")->setEnabled(false);
  AddTool(wintools, "pspl", kToolSample, "Echantillon", "Sample")->setEnabled(false);
  AddTool(wintools, "pwmixer", kToolMixer, "Mixer", "Mixer")->setEnabled(false);
  AddTool(wintools, "pwfx", kToolEffects, "Track Effects", "Track Effects")->setEnabled(false);
  AddTool(wintools, "pwauto", kToolAutomation, "Automation", "Automation")->setEnabled(false);
  QAction* pwdrums = AddTool(wintools, "pwdrums", kToolDrums, "Drums", "Drums");
  pwdrums->setCheckable(true);
  connect(pwdrums, &QAction::triggered, this, [this] { DrumsW(true); });
  QActionGroup* panels = OptionalGroup(this);
  QAction* pwpattern = AddTool(wintools, "pwpattern", kToolPattern, "Pattern", "Pattern", 0, panels);
  QAction* tbrowser = AddTool(wintools, "tbrowser", kToolBrowser, "Browser", "Browser", 0, panels);
  QAction* tchat = AddTool(wintools, "tchat", kToolChat, "Chat", "Chat", 0, panels);
  pwpattern->setChecked(true);
  connect(pwpattern, &QAction::triggered, this, [this] { PatternW(); });
  connect(tbrowser, &QAction::triggered, this, [this] { Browser(); });
  connect(tchat, &QAction::triggered, this, [this] { Chat(); });
}

void TVQ2Form::BuildPatternPanel() {
  ppatt = new QWidget(Client());
  ppatt->setObjectName(QStringLiteral("ppatt"));
  auto* v = new QVBoxLayout(ppatt);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // The view's row, where full screen also puts the sequence list on the right.
  pattrow = new QWidget(ppatt);
  pattrow->setObjectName(QStringLiteral("pattrow"));
  auto* row = new QHBoxLayout(pattrow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  patt = new PaintBox(pattrow);
  patt->setObjectName(QStringLiteral("patt"));
  patt->OnPaint = [this](QPainter& p) { pattPaint(p); };
  row->addWidget(patt, 1);
  v->addWidget(pattrow, 1);
  auto* pnavig = new QWidget(ppatt);
  pnavig->setObjectName(QStringLiteral("pnavig"));
  pnavig->setFixedHeight(20);
  auto* h = new QHBoxLayout(pnavig);
  h->setContentsMargins(2, 0, 2, 0);
  cps = new QScrollBar(Qt::Horizontal, pnavig);
  cps->setObjectName(QStringLiteral("cps"));
  cps->setEnabled(false);
  connect(cps, &QScrollBar::valueChanged, this, [this] { cpsChange(); });
  h->addWidget(cps, 1);
  auto* navtools = new QToolBar(pnavig);
  navtools->setIconSize(QSize(16, 16));
  AddTool(navtools, "pdisplayb", kToolPreview, "Aperçu", "Preview")->setEnabled(false);
  QAction* pfollowb = AddTool(navtools, "pfollowb", kToolFollow, "Suivre ligne", "Follow Line");
  pfollowb->setCheckable(true);
  pfollowb->setChecked(true);
  connect(pfollowb, &QAction::triggered, this, [](bool on) { FollowPlay = on; });
  QActionGroup* heads = OptionalGroup(this);
  AddTool(navtools, "pmixerb", kToolMeter, "Mixer", "Mixer", 0, heads)->setCheckable(true);
  AddTool(navtools, "peqb", kToolEqualiser, "EQ", "EQ", 0, heads)->setCheckable(true);
  h->addWidget(navtools);
  v->addWidget(pnavig);
  pdrums = new QWidget(ppatt);
  pdrums->setObjectName(QStringLiteral("pdrums"));
  pdrums->setAutoFillBackground(true);
  pdrums->hide();
}

void TVQ2Form::FormCreate() {
  if (FormsEnglish()) SetStatusText("Ready");
  InstallShellServices(this);
  SetModuleFileHost(this);
  Octave = 3;
  EditStep = 1;
  ModuleDisplay d;
  d.FT2 = FT2Mode;
  // Sets the cell and row sizes for the mode before any text below can run a handler that works on
  // pattern data.
  ApplyModuleMode();
  // This is written with signals on: if the text changes, cpatttChange runs, makes the pattern's
  // buffer when there is none and fills in the length edit.
  cpattt->setText(Hex2(CurPattern));
  tempot->setText(QString::number(TicksPerLine));
  lpbt->setText(QString::number(LinesPerBeat));
  {
    // The signal is blocked because bpmtChange would read the tempo back from a text rounded to
    // three decimals and set the timing again.
    const QSignalBlocker b(bpmt);
    bpmt->setText(TempoText(Tempo));
  }
  ntrackt->setText(QString::number(TrackCount));
  SetSongLengthEdit();
  mrt->setText(Hex2(RestartPosition));
  mnamet->setText(QString::fromStdString(std::string(ModuleTitle.View())));
  DrawOrderStrip(true);
}

// ---- Module display ---------------------------------------------------------------------------------------

void TVQ2Form::SetSongLengthEdit() {
  // The caller has already changed SongLength, so the text is shown without running mltChange.
  // ShowPositionCount then does the part of that handler that is still needed: the scroll range
  // and the row count.
  const QSignalBlocker b(mlt);
  mlt->setText(QString::number(SongLength, 16).toUpper().rightJustified(2, QLatin1Char('0')));
  ShowPositionCount();
}

void TVQ2Form::ShowPositionCount() {
  // Positions count from 0, so the highest is one less than the length. Without the blocker, a
  // change of range or value would run pposbChange and might move the player.
  const QSignalBlocker b(pposb);
  pposb->setRange(0, std::max(0, SongLength - 1));
  pposb->setValue(CurPosition);
  lseq->RowCount = SongLength;
}

void TVQ2Form::ShowModuleDisplay(const ModuleDisplay& display) {
  {
    const QSignalBlocker b(mnamet);
    mnamet->setText(QString::fromStdString(display.Title));
  }
  {
    // With its signal blocked the scroll bar does not run pposbChange, so CurPosition is set to 0
    // by hand below.
    const QSignalBlocker b(pposb);
    pposb->setRange(0, display.PositionMax);
    pposb->setValue(0);
  }
  CurPosition = 0;
  // The length has to come before the restart position, since mrtChange limits its value to the
  // current SongLength. In the reverse order, a restart at 20 would be cut to 15 if the module
  // shown before had 16 positions.
  mlt->setText(QString::fromStdString(display.SongLengthText));
  mrt->setText(QString::fromStdString(display.RestartText));
  // The pattern has to come before its length: lngtChange stores the rows for CurPattern, which
  // cpatttChange sets. In the reverse order the new length would go to the pattern shown before.
  cpattt->setText(QString::fromStdString(display.PatternText));
  lngt->setText(QString::fromStdString(display.PatternLengthText));
  tempot->setText(QString::number(display.Speed));
  lpbt->setText(QString::number(display.LinesPerBeat));
  {
    const QSignalBlocker b(bpmt);
    bpmt->setText(QString::fromStdString(display.TempoText));
  }
  // An empty hint leaves the tool tip that is already there.
  if (!display.TempoHint.empty()) bpmt->setToolTip(QString::fromStdString(display.TempoHint));
  ntrackt->setText(QString::number(TrackCount));
  ApplyModuleMode();
  DrawOrderStrip(true);
}

void TVQ2Form::SetCaption(std::string_view caption) {
  setWindowTitle(QString::fromUtf8(caption.data(), caption.size()));
}

bool TVQ2Form::OptionSwitch(int index) {
  return OptionSwitchOn(index);
}
bool TVQ2Form::DisplaySwitch(int index) {
  return DisplaySwitchOn(index);
}

void TVQ2Form::ShowPage(int which) {
  // FT2 mode has no plug-in page, so a request for it is ignored.
  if (which == 2 && FT2Mode) return;
  // Request 1 means the sample page, which is a different one in each mode: index 2 in FT2 mode
  // and index 1 otherwise. Request 2 leads to index 3.
  const int index = which == 0 ? 0 : which == 2 ? 3 : FT2Mode ? 2 : 1;
  page->setCurrentIndex(index);
}

bool TVQ2Form::AskYesNo(std::string_view question) {
  return Prompts().MessageBox(QString::fromUtf8(question.data(), question.size()), kDefaultCaption,
                              kMbYesNo | kMbIconQuestion) == kIdYes;
}

void TVQ2Form::ShowError(std::string_view text) {
  Prompts().MessageBox(QString::fromUtf8(text.data(), text.size()), kDefaultCaption, kMbOk | kMbIconError);
}

void TVQ2Form::ShowMessage(std::string_view text, MessageIcon icon, bool) {
  // The icon's enumeration value is used as the index, so the order of this table has to follow
  // that of MessageIcon.
  const std::uint32_t icons[] = {kMbIconError, kMbIconWarning, kMbIconQuestion, kMbIconInformation};
  Prompts().MessageBox(QString::fromUtf8(text.data(), text.size()), kDefaultCaption,
                       kMbOk | icons[static_cast<int>(icon)]);
}

void TVQ2Form::PostMainWindowMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  Messages()->Post(message, wparam, lparam);
}

bool TVQ2Form::MessageReceived(std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message == 0x403) {
    MainWindowSound().StopSound();
    return true;
  }
  return false;
}

void TVQ2Form::SetStatusText(std::string_view text) {
  const QString t = QString::fromUtf8(text.data(), text.size());
  states->SetSimpleText(t);
  states->SetPanelText(0, t);
  // repaint draws at once, where update would wait for the event loop. The text is therefore
  // visible even when long work follows directly.
  states->repaint();
}

void TVQ2Form::RestoreStatusText() {
  SetStatusText(StatusText);
}

void TVQ2Form::SetRestingStatusText(std::string_view text) {
  // The resting text is kept in StatusText, which SetStatusText does not touch. A passing message
  // can thus be replaced again through RestoreStatusText.
  StatusText = std::string(text);
  RestoreStatusText();
}

void TVQ2Form::SetBusyCursor(bool busy) {
  if (busy) {
    // Qt keeps override cursors on a stack, so each call with true needs one call with false.
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TVQ2Form::SetProgressRange(int maximum, int step) {
  statep->SetMax(maximum);
  statep->SetStep(step);
  statep->SetPosition(0);
}
void TVQ2Form::RaiseProgressMaximum(int amount) {
  statep->SetMax(statep->Max() + amount);
}
void TVQ2Form::SetProgressStep(int step) {
  statep->SetStep(step);
}
void TVQ2Form::StepProgress() {
  statep->StepIt();
}
void TVQ2Form::AdvanceProgress(int amount) {
  statep->StepBy(amount);
}
void TVQ2Form::ResetProgress() {
  statep->SetPosition(0);
}

void TVQ2Form::ShowPlayState(std::uint8_t state) {
  const char* names[3] = {"tplayb", "tplaypattb", "tloopb"};
  // setChecked does not emit triggered, so showing the player's state does not start playback
  // again. State 0 unticks all three buttons.
  for (int i = 0; i < 3; ++i)
    static_cast<QAction*>(Item(QString::fromUtf8(names[i])))->setChecked(state == i + 1);
  realbpml->setVisible(state != 0);
  bpmt->setVisible(state == 0);
  lseq->update();
}

// ---- Modes and layout -------------------------------------------------------------------------------------

void TVQ2Form::ApplyModuleMode() {
  CellBytes = FT2Mode ? kXMCellBytes : kCellBytes;
  RowBytes = FT2Mode ? kXMRowBytes : kRowBytes;
  static_cast<QAction*>(Item(QStringLiteral("mvq2")))->setChecked(!FT2Mode);
  static_cast<QAction*>(Item(QStringLiteral("mft2")))->setChecked(FT2Mode);
  static_cast<QAction*>(Item(QStringLiteral("pvq2")))->setChecked(!FT2Mode);
  static_cast<QAction*>(Item(QStringLiteral("pft2")))->setChecked(FT2Mode);
  // Back to the instrument page, which both modes share; the sample page that was open may belong
  // to the other mode.
  page->setCurrentIndex(0);
  // A title longer than the new limit is cut in the edit by setMaxLength.
  mnamet->setMaxLength(FT2Mode ? 20 : 64);
  Label9->setText(FT2Mode ? QStringLiteral("Speed:") : QStringLiteral("Ticks:"));
  // The track-effect and automation windows come with their own units; their items stay off until then.
  for (const char* name : {"mdrums", "mshowdrums", "pwdrums"}) {
    if (auto* a = qobject_cast<QAction*>(Item(QString::fromUtf8(name)))) a->setEnabled(!FT2Mode);
  }
  if (FT2Mode) {
    // FT2 mode has no drum patterns. mdrumsClick is a toggle, so it is called only while they are
    // on, and it also renews the mix buffers and the controls.
    if (DrumsOn) {
      DrumsOn = true;
      mdrumsClick();
    }
    for (const char* name : {"mfx", "pwfx", "mauto", "pwauto"}) {
      if (auto* a = qobject_cast<QAction*>(Item(QString::fromUtf8(name)))) a->setEnabled(false);
    }
  } else {
    UpdateDrumsState();
  }
  // The width of a track differs between the modes, so the number of tracks that fit has to be
  // worked out again.
  ppattResize();
}

void TVQ2Form::UpdateDrumsState() {
  static_cast<QAction*>(Item(QStringLiteral("mdrums")))->setChecked(DrumsOn);
  pnbrs2->setEnabled(DrumsOn);
  p2nbrs2->setEnabled(DrumsOn);
  static_cast<QAction*>(Item(QStringLiteral("mshowdrums")))->setEnabled(DrumsOn);
  static_cast<QAction*>(Item(QStringLiteral("pwdrums")))->setEnabled(DrumsOn);
  if (!DrumsOn) pdrums->hide();
  DrawOrderStrip(false);
}

void TVQ2Form::mdrumsClick() {
  // The mix buffers are released before the flag changes and made again after it, so none that was
  // made for the old setting stays in use. The audio lock is held just for the flip itself.
  Engine().FreeMixBuffers();
  {
    const AudioLockGuard lock;
    DrumsOn = !DrumsOn;
  }
  Engine().AllocMixBuffers();
  UpdateDrumsState();
}

void TVQ2Form::ApplyTrackCount() {
  {
    // A track may not send into a track that no longer exists: it goes to the master.
    const AudioLockGuard lock;
    for (int t = 0; t < std::min<int>(TrackCount, kTrackSlots); ++t) {
      if (Tracks[t].Output >= TrackCount) Tracks[t].Output = 0;
    }
  }
  // The count may have been changed from outside the edit, so the text is brought into line here.
  // The new layout and the player's track mask follow from the same count.
  const QSignalBlocker b(ntrackt);
  ntrackt->setText(QString::number(TrackCount));
  ppattResize();
  Engine().UpdateTrackMask();
}

void TVQ2Form::ApplyColors() {
  CreatePalettes(SchemeColors(), ThemedLook ? kThemedButtonFace : 0xC0C0C0);
  DrawOrderStrip(false);
  timep->update();
  lseq->update();
}

void TVQ2Form::ApplyToolbarStyle() {
  for (QToolBar* bar : {maintools, wintools, seqtb}) bar->update();
}

void TVQ2Form::SelectPatternManagerPage(bool old) {
  // The page changes only when the other one of the two order pages is open, so an open transpose
  // page stays where it is.
  if (page2->currentWidget() == (old ? mpage2 : mpage)) page2->setCurrentWidget(old ? mpage : mpage2);
}

void TVQ2Form::TakePlayPosition() {
  // While this flag is set, pposbChange does not send the position back to the player it came
  // from, and cpatttChange does not overwrite PlayPattern. It must be cleared again at the end, or
  // the user's own moves would no longer reach the player.
  InternalUpdate = true;
  if (FollowPosition) {
    CurPosition = PlayOrder;
    CurPattern = PlayPattern;
    CurDrumPattern = PlayDrumPattern;
  }
  {
    const QSignalBlocker b(cpattt);
    cpattt->setText(Hex2(CurPattern));
  }
  pposb->setValue(CurPosition);
  // Called directly as well, because setValue emits nothing when the value stays the same, for
  // instance when only the pattern at this position has changed.
  pposbChange();
  InternalUpdate = false;
}

int KeepTrackInView(int cursor, int first, int visible) {
  // With first 4 and six visible tracks the result lies between 4 and 9, so a cursor at 12 comes
  // back as 9. A visible count of 0 is treated as 1, which keeps the upper bound from falling
  // below the lower one.
  return std::clamp(cursor, first, first + std::max(1, visible) - 1);
}

int WheelRows(int delta, int lines_per_beat) {
  // One notch of 120 moves by about one beat: with 4 lines per beat a row takes 30, and a notch
  // upwards gives -4 rows. The clamp keeps the divisor from being 0 and the quotient from falling
  // below 1.
  const int per_row = 120 / std::clamp(lines_per_beat, 1, 120);
  return -delta / per_row;
}

SizeLimits MainSizeLimits(QSize frame, QSize screen, bool docked) {
  const QSize widest(screen.width() + 2 * frame.width(), screen.height() + 2 * frame.height());
  // A docked window can grow up to the screen size. Undocked, the minimum and maximum height are
  // the same, so only the width can change: a frame 20 high gives 284 for both.
  if (docked) return {QSize(frame.width() + 768, frame.height() + 512), widest};
  return {QSize(frame.width() + 768, frame.height() + 264), QSize(widest.width(), frame.height() + 264)};
}

std::vector<QRect> PatternPanelGaps(int view_width, const QRect& upper, const QRect& lower,
                                    int visible_tracks, int track_width) {
  std::vector<QRect> gaps;
  // Four visible tracks of 144 end at 4 x 144 + 26 = 602. In a view 700 wide the gap to the right
  // starts there and is 702 - 602 = 100 wide.
  const int tracks_end = visible_tracks * track_width + 26;
  for (const QRect& area : {upper, lower}) {
    // There is a gap at the right only when the tracks stop short of the edge. The two narrow
    // strips at x = 6 and x = 24 are added in any case.
    if (tracks_end < view_width + 2)
      gaps.emplace_back(tracks_end, area.top(), view_width + 2 - tracks_end, area.height());
    gaps.emplace_back(6, area.top(), 2, area.height());
    gaps.emplace_back(24, area.top(), 2, area.height());
  }
  return gaps;
}

std::array<QRect, 2> TVQ2Form::PatternAreas() const {
  // Display switch 1 takes one line of 12 pixels from the height. With a height of 400 and the
  // switch on, 378 remain, each half gets (378 - 22) / 2 = 178, and the lower one starts at 6 +
  // 178 + 22 = 206.
  const int h = patt->height() - 12 * (DisplaySwitchOn(1) ? 1 : 0) - 10;
  const int half = std::max(0, (h - 22) / 2);
  const int width = patt->width() - 12;
  return {QRect(6, 6, width, half), QRect(6, 6 + half + 22, width, half)};
}

void TVQ2Form::ppattResize() {
  const int track_width = FT2Mode ? 98 : 144;
  const int width = patt->width() - 12;
  // At a view width of 792, (780 - 24) / 144 gives 5 tracks, or 7 with the FT2 width of 98. At
  // least one track counts as visible, however narrow the view is.
  const int fit = std::max(1, (width - 24) / track_width);
  if (TrackCount > fit) {
    PatternView.VisibleTracks = fit;
    // When the view gets wider or tracks are removed, the first track moves back so that no empty
    // space appears behind the last one. Eight tracks with five visible allow a first track of 3
    // at most.
    PatternView.FirstTrack = std::min(PatternView.FirstTrack, TrackCount - fit);
    // The blocker keeps cpsChange from running while the maximum and the value are only partly
    // set.
    const QSignalBlocker b(cps);
    cps->setEnabled(true);
    cps->setMaximum(TrackCount - fit);
    cps->setPageStep(fit);
    cps->setSingleStep(1);
    cps->setValue(PatternView.FirstTrack);
  } else {
    PatternView.VisibleTracks = std::max<int>(1, TrackCount);
    PatternView.FirstTrack = 0;
    const QSignalBlocker b(cps);
    cps->setValue(0);
    cps->setEnabled(false);
  }
  // The cursor is limited twice: first to the tracks that exist, then to those in view.
  PatternView.CursorTrack =
      KeepTrackInView(std::min<int>(PatternView.CursorTrack, std::max(0, TrackCount - 1)),
                      PatternView.FirstTrack, PatternView.VisibleTracks);
  patt->update();
}

void TVQ2Form::cpsChange() {
  if (!PatternIsDocked()) return;
  PatternView.FirstTrack = cps->value();
  // Scrolling drags the cursor along at the edge of the view, so it does not end up on a hidden
  // track.
  PatternView.CursorTrack =
      KeepTrackInView(PatternView.CursorTrack, PatternView.FirstTrack, PatternView.VisibleTracks);
  patt->update();
}

void TVQ2Form::pattPaint(QPainter& p) {
  // The pattern view draws its rows over this once it is bound; until then the areas stay empty.
  p.fillRect(patt->rect(), SchemeColor(8));
  if (!PatternIsDocked()) return;
  Canvas canvas(p);
  const std::array<QRect, 2> areas = PatternAreas();
  for (const QRect& area : areas) {
    // The frame is drawn just outside the area, starting two pixels above and to the left of it,
    // so the rows inside have the whole rectangle.
    DrawFrame3D(canvas, 4, area.top() - 2, area.width() + 5, area.height() + 5, false, false, false);
  }
  for (const QRect& gap : PatternPanelGaps(areas[0].width(), areas[0], areas[1], PatternView.VisibleTracks,
                                           FT2Mode ? 98 : 144)) {
    p.fillRect(gap, SchemeColor(8));
  }
}

void TVQ2Form::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  // The progress bar is not part of a layout; it has to be put over the last status panel after
  // each change of size.
  statep->setGeometry(states->PanelRect(3));
  ppattResize();
  WMSize();
}

void TVQ2Form::changeEvent(QEvent* e) {
  Form::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) WMSize();
  // The window may have moved to another screen in the meantime, so the size limits are worked out
  // again when it becomes active.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) WMGetMinMaxInfo();
}

void TVQ2Form::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  // Spontaneous show events come from the window system, for example after minimising, and do not
  // count as the first showing. The flag also opens WMSize, which records no bounds before it is
  // set.
  if (shown_once_ || e->spontaneous()) return;
  shown_once_ = true;
  // The start-up hints run once, after the first showing.
  HintStep = 0;
  timer->start();
}

void TVQ2Form::WMSize() {
  // Nothing is recorded for an inactive window, in full screen (display switch 15) or before the
  // first showing, as those sizes are not the user's choice for the normal window.
  if (!isActiveWindow() || DisplaySwitchOn(15) || !shown_once_) return;
  if (isMaximized()) {
    // For a maximised window just the flag is stored, so the last normal bounds remain for when it
    // is restored.
    SetMainMaximized(true);
    return;
  }
  if (isMinimized()) return;
  const QRect g = geometry();
  // An undocked window has the fixed height from MainSizeLimits, so -1 is passed in place of a
  // height.
  RecordMainBounds(g.x(), g.y(), g.width(), PatternIsDocked() ? g.height() : -1);
  SetMainMaximized(false);
}

void TVQ2Form::WMGetMinMaxInfo() {
  // The frame inside the window's border is the menu bar above the client.
  const QSize frame(0, MainMenu() ? MainMenu()->sizeHint().height() : 0);
  const QSize screen_size = screen() ? screen()->availableGeometry().size() : QSize(4096, 4096);
  const SizeLimits limits = MainSizeLimits(frame, screen_size, PatternIsDocked());
  setMinimumSize(limits.Minimum);
  // Qt accepts no widget size above QWIDGETSIZE_MAX, so the computed maximum is cut to it.
  setMaximumSize(limits.Maximum.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

void TVQ2Form::timerTimer() {
  // A hint may open a window that runs its own event loop, in which this timer goes on ticking.
  // The flag keeps such a tick from starting the next step in the middle of the current one.
  if (in_timer_ || !isVisible()) return;
  in_timer_ = true;
  StartupHintActions& hints = StartupHints();
  const char* marks[] = {"tiins", "tispl", "tiplug", "pwpattern", "tbrowser", "tchat"};
  auto mark = [this](const char* name, bool on) {
    // The names are looked up as buttons, not as actions. One that is not found is passed over
    // without an effect.
    if (auto* w = findChild<QToolButton*>(QString::fromUtf8(name))) {
      w->setProperty("marked", on);
      w->setDown(on);
    }
  };
  // One step per tick: step 0 runs the hints whose option switch is on, steps 1 to 6 mark the six
  // buttons one after another, and step 7 clears the marks and stops the timer.
  if (HintStep == 0) {
    if (OptionSwitchOn(17) && hints.CheckForUpdates) hints.CheckForUpdates();
    if (OptionSwitchOn(18) && hints.DownloadNews && hints.DownloadNews() && hints.ShowNews) hints.ShowNews();
    if (OptionSwitchOn(23) && hints.ShowTips) hints.ShowTips();
  } else if (HintStep <= 6) {
    // From step 2 on, the button of the step before is released first: step 2 clears marks[0] and
    // sets marks[1].
    if (HintStep > 1) mark(marks[HintStep - 2], false);
    mark(marks[HintStep - 1], true);
  } else {
    for (const char* name : marks) mark(name, false);
    timer->stop();
  }
  ++HintStep;
  in_timer_ = false;
}

bool TVQ2Form::FormMouseWheel(const WheelMessage& wheel) {
  // The event sent to a panel below passes through the application's filter again and comes back
  // here. Returning false that time lets it go on to its target.
  if (in_wheel_) return false;
  in_wheel_ = true;
  bool taken = false;
  const QPoint at(wheel.x, wheel.y);
  // Tag is 1 while the browser or the chat fills the lower area; Browser and Chat set it, and
  // PatternW sets it back to 0.
  if (Tag == 1) {
    // The chat and the browser take the wheel themselves once they are docked in their panels.
    for (QWidget* panel_host : {pchat, pbrowser}) {
      if (!panel_host->isVisible()) continue;
      QWidget* target = panel_host->childAt(panel_host->mapFromGlobal(at));
      // childAt finds nothing over a bare part of the panel, so the panel itself receives the
      // event.
      if (!target) target = panel_host;
      QWheelEvent e(target->mapFromGlobal(QPointF(at)), QPointF(at), QPoint(), QPoint(0, wheel.delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &e);
      taken = true;
      break;
    }
  } else {
    QWidget* under = QApplication::widgetAt(at);
    bool in_list = false;
    // The widget under the pointer may be a part deep inside a list, so its parents are searched
    // up to this window.
    for (QWidget* w = under; w && w != this; w = w->parentWidget()) {
      if (qobject_cast<QAbstractItemView*>(w) || dynamic_cast<SequenceList*>(w)) {
        in_list = true;
        break;
      }
    }
    if (!in_list) {
      // The list views scroll themselves; elsewhere the wheel moves the pattern cursor.
      taken = true;
      // While the view follows the player, the wheel event is still used up but the cursor row
      // stays, since the player determines it.
      if (!(Engine().PlayState() != 0 && FollowPlay)) {
        const int last = std::max(0, PatternRows[CurPattern] - 1);
        PatternView.CursorRow =
            std::clamp(PatternView.CursorRow + WheelRows(wheel.delta, LinesPerBeat), 0, last);
        patt->update();
      }
    }
  }
  in_wheel_ = false;
  return taken;
}

void TVQ2Form::mfullClick() {
  PatternFullScreen = !PatternFullScreen;
  static_cast<QAction*>(Item(QStringLiteral("mfull")))->setChecked(PatternFullScreen);
  auto* row = static_cast<QHBoxLayout*>(pattrow->layout());
  if (PatternFullScreen) {
    // The sequence list moves into the pattern row, the time display into the main tool bar and
    // the instrument panel beside the octave controls. All three would otherwise disappear with
    // pmain; the other branch puts them back where BuildOrderPages and BuildHeader had them.
    lseq->setParent(pattrow);
    lseq->setFixedWidth(124);
    lseq->setMinimumHeight(0);
    lseq->setMaximumHeight(QWIDGETSIZE_MAX);
    row->addWidget(lseq);
    wintools->removeAction(timesep);
    wintools->removeAction(timepitem);
    QAction* first = maintools->actions().isEmpty() ? nullptr : maintools->actions().first();
    // Both are inserted before the same first action, so the time display comes first and the
    // separator after it.
    maintools->insertAction(first, timepitem);
    maintools->insertAction(first, timesep);
    // The controls of the panel end before x = 256, so the instrument panel is put there. With its
    // width of 120 the panel becomes 256 + 120 + 4 = 380 wide, against 300 normally.
    panel->setFixedWidth(256 + pinstr->width() + 4);
    pinstr->setParent(panel);
    pinstr->move(256, (panel->height() - pinstr->height()) / 2);
    pmain->hide();
  } else {
    row->removeWidget(lseq);
    lseq->setParent(mpage2);
    // Lifts the fixed width of 124; without this, the geometry set below could not make the list
    // 148 wide.
    lseq->setMinimumWidth(0);
    lseq->setMaximumWidth(QWIDGETSIZE_MAX);
    lseq->setGeometry(0, 0, 148, 204);
    maintools->removeAction(timesep);
    maintools->removeAction(timepitem);
    QAction* first = wintools->actions().isEmpty() ? nullptr : wintools->actions().first();
    wintools->insertAction(first, timepitem);
    wintools->insertAction(first, timesep);
    pinstr->setParent(page->widget(0));
    pinstr->move(0, 0);
    panel->setFixedWidth(300);
    pmain->show();
  }
  // Qt hides a widget when its parent changes, so the moved ones have to be shown again in either
  // direction.
  lseq->show();
  pinstr->show();
  timep->show();
  for (QToolBar* bar : {maintools, wintools}) {
    bar->setIconSize(QSize(16, 16));
    bar->update();
  }
  ppattResize();
}

void TVQ2Form::FullScreen() {
  const bool full = !DisplaySwitchOn(15);
  // The switch is set before the window changes, so that WMSize already sees it and does not
  // record the full-screen size as the normal one.
  SetDisplaySwitch(15, full);
  if (full) {
    // Changing a window flag hides the window; the showMaximized or showNormal that follows makes
    // it visible again.
    setWindowFlag(Qt::FramelessWindowHint, true);
    showMaximized();
  } else {
    setWindowFlag(Qt::FramelessWindowHint, false);
    showNormal();
  }
  static_cast<QAction*>(Item(QStringLiteral("tfullb")))->setChecked(full);
}

void TVQ2Form::mmainwClick() {
  SetPatternDocked(!PatternIsDocked());
  static_cast<QAction*>(Item(QStringLiteral("mmainw")))->setChecked(PatternIsDocked());
  const int menu = MainMenu() ? MainMenu()->sizeHint().height() : 0;
  if (PatternIsDocked()) {
    ppatt->show();
    states->SimplePanel = false;
    // The limits have to change before the size does: the undocked maximum would otherwise hold
    // the window at its small height and OldHeight could not be restored.
    WMGetMinMaxInfo();
    resize(width(), OldHeight);
    ppattResize();
  } else {
    // The height is remembered before the panel goes, for the way back. The new height, 264 plus
    // the menu, equals the fixed one in MainSizeLimits.
    OldHeight = height();
    ppatt->hide();
    states->SimplePanel = true;
    states->SetSimpleText(QString::fromStdString(StatusText));
    WMGetMinMaxInfo();
    resize(width(), 264 + menu);
  }
  statep->setVisible(PatternIsDocked());
  states->update();
}

void TVQ2Form::PatternW() {
  if (PatternIsDocked()) {
    ppatt->show();
    pbrowser->hide();
    pchat->hide();
    static_cast<QAction*>(Item(QStringLiteral("pwpattern")))->setChecked(true);
    Tag = 0;
    if (ChatAway) ChatAway(0);
  }
}

void TVQ2Form::DrumsW(bool from_button) {
  auto* pwdrums = static_cast<QAction*>(Item(QStringLiteral("pwdrums")));
  // A click on the tool button has already toggled its tick. The menu item has not done so, hence
  // the toggle here.
  if (!from_button) pwdrums->setChecked(!pwdrums->isChecked());
  if (PatternIsDocked()) {
    // The drum panel needs both the tick and drum patterns in use. It covers the lower half of the
    // pattern view and is raised above it.
    const bool show = pwdrums->isChecked() && DrumsOn;
    pdrums->setGeometry(0, patt->height() / 2, patt->width(), patt->height() / 2);
    pdrums->setVisible(show);
    if (show) pdrums->raise();
  }
}

void TVQ2Form::Browser() {
  pchat->hide();
  ppatt->hide();
  pbrowser->show();
  static_cast<QAction*>(Item(QStringLiteral("tbrowser")))->setChecked(true);
  Tag = 1;
}

namespace {

// A read-only line that reports its left clicks.
class ClickableLine : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;
  std::function<void()> OnLeftClick;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Left clicks go to the handler alone, so they neither place a caret nor start a selection.
    // Other buttons, and left clicks without a handler, get the normal treatment.
    if (e->button() == Qt::LeftButton && OnLeftClick) {
      OnLeftClick();
      return;
    }
    QTextEdit::mousePressEvent(e);
  }
};

}  // namespace

void TVQ2Form::BuildChatStatusLine() {
  auto* line = new ClickableLine(Client());
  chatstatus = line;
  chatstatus->setObjectName(QStringLiteral("chatstatus"));
  chatstatus->setReadOnly(true);
  chatstatus->setFixedHeight(32);
  chatstatus->setFont(QFont(QStringLiteral("Courier New")));
  chatstatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chatstatus->hide();
  line->OnLeftClick = [this] { chatstatusMouseDown(); };
  // The line controls its own visibility: new text makes it appear, and Chat makes it vanish by
  // clearing it.
  connect(chatstatus, &QTextEdit::textChanged, this, [this] { chatstatusChange(); });
  irclevel = new QMenu(this);
  irclevel->setObjectName(QStringLiteral("irclevel"));
  for (int level = 0; level < 5; ++level) {
    QAction* a = irclevel->addAction(QString::fromUtf8(chat::NotifyLevelName(level, FormsEnglish())));
    a->setObjectName(QStringLiteral("ircl%1m").arg(level));
    a->setData(level);
    a->setCheckable(true);
    // The level is captured by value, since the loop variable is gone when the item is chosen.
    connect(a, &QAction::triggered, this,
            [level] { chat::SetNotifyLevel(level); });
  }
  chatstatus->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(chatstatus, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The current level's item is checked.
    for (QAction* a : irclevel->actions())
      a->setChecked(a->data().toInt() == chat::NotifyLevel());
    irclevel->popup(chatstatus->mapToGlobal(at));
  });
}

void TVQ2Form::chatstatusChange() {
  // The line is shown while it has text and the chat page is closed; with the chat open, the
  // messages can be read there.
  chatstatus->setVisible(!chatstatus->document()->isEmpty() && !pchat->isVisible());
}

void TVQ2Form::chatstatusMouseDown() {
  const QString named = chatstatus->toolTip();
  // The line's tool tip serves as the name of the chat tab to select. If it is empty, or no
  // ChatSelectTab is set, the chat opens on the tab it has.
  if (!named.isEmpty() && ChatSelectTab) ChatSelectTab(named);
  Chat();
}

void TVQ2Form::Chat() {
  // Clearing emits textChanged, and chatstatusChange then hides the line.
  chatstatus->clear();
  pchat->show();
  ppatt->hide();
  pbrowser->hide();
  static_cast<QAction*>(Item(QStringLiteral("tchat")))->setChecked(true);
  Tag = 1;
  if (ChatAway) ChatAway(1);
}

// ---- Mechanical handlers ----------------------------------------------------------------------------------

void TVQ2Form::Play(int tag, QObject* sender) {
  // The click has already ticked a play button, so the tick is taken back when the player does not
  // start. A menu item as sender belongs to no group and is left alone.
  if (!Engine().StartPlayback(static_cast<std::uint8_t>(tag))) {
    auto* a = qobject_cast<QAction*>(sender);
    if (a && a->actionGroup()) a->setChecked(false);
    for (const char* name : {"tplayb", "tplaypattb", "tloopb"}) {
      auto* b = static_cast<QAction*>(Item(QString::fromUtf8(name)));
      if (b == sender) b->setChecked(false);
    }
  }
}

void TVQ2Form::Stop() {
  Engine().StopPlayback(false);
}

void TVQ2Form::Edition() {
  EditMode = !EditMode;
  // EditMode is what the user has chosen, while EditActive is true only if the window is active as
  // well. FormActivate and FormDeactivate bring the second up to date when the focus changes.
  EditActive = EditMode && isActiveWindow();
  static_cast<QAction*>(Item(QStringLiteral("teditb")))->setChecked(EditMode);
  static_cast<QAction*>(Item(QStringLiteral("medit")))->setChecked(EditMode);
}

void TVQ2Form::msoundClick() {
  QCoreApplication::processEvents();
  SoundOutputControl& sound = MainWindowSound();
  if (sound.SoundOn()) {
    // The state is read before playback stops, as it would be 0 afterwards and there would be
    // nothing to resume.
    SavedPlayState = Engine().PlayState();
    Engine().StopPlayback(false);
    sound.StopSound();
  } else {
    sound.StartSound();
    if (SavedPlayState != 0) Engine().StartPlayback(SavedPlayState);
  }
  // The tick is taken from the real state, so it stays off when the sound could not be started.
  static_cast<QAction*>(Item(QStringLiteral("msound")))->setChecked(sound.SoundOn());
}

void TVQ2Form::mfollowposClick() {
  FollowPosition = !FollowPosition;
  // The menu item and the check box show the same flag, so both are written whichever of them was
  // used.
  WriteDetached(followposc, [&] { followposc->setChecked(FollowPosition); });
  auto* a = static_cast<QAction*>(Item(QStringLiteral("mfollowpos")));
  WriteDetached(a, [&] { a->setChecked(FollowPosition); });
}

void TVQ2Form::octtChange() {
  octt->setText(QString::number(Octave));
  // The keyboard covers two octaves, so the panel names the chosen one and the next: 3 gives 3-4.
  states->SetPanelText(1, Tr("Octave : %1-%2", "Octave: %1-%2").arg(Octave).arg(Octave + 1));
}

void TVQ2Form::addtChange() {
  addt->setText(QString::number(EditStep));
  states->SetPanelText(2, Tr("Pas : %1", "Add: %1").arg(EditStep));
}

void TVQ2Form::FormActivate() {
  DrawOrderStrip(false);
  octtChange();
  addtChange();
  if (PatternIsDocked()) EditActive = EditMode;
  WMActivateApp();
}

void TVQ2Form::FormDeactivate() {
  if (PatternIsDocked()) EditActive = false;
}

void TVQ2Form::Help() {
  // The help pages are HTML files in the program's folder; the desktop's opener shows them.
  const std::filesystem::path page = ProgramFolder() / "help" / "introduction.htm";
  if (!OpenFile(page)) ShowError("The help file " + page.string() + " cannot be opened.");
}

void TVQ2Form::WMDropFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  // Only the first of several dropped files is loaded.
  LoadModuleFile(std::filesystem::path(files.first().toStdString()), true);
}

void TVQ2Form::WMActivateApp() {
  for (int s = 0; s < kPoolSamples; ++s) {
    // Samples that do not carry the on-disk flag, or whose file time is unknown, have nothing to
    // compare with and are skipped.
    if (!(Samples[s].Flags & kSampleOnDisk) || SampleFileTimes[s] == 0) continue;
    const std::filesystem::path file(std::string(SampleFileNames[s].View()));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;  // cannot be opened: skipped silently
    const std::int64_t now = FileWriteTime(file);
    // Only a newer file leads to the question; the same or an older time is ignored.
    if (now <= SampleFileTimes[s]) continue;
    const QString text = QStringLiteral("%1 has been modified.\r\nDo you want to reload it?")
                             .arg(QString::fromStdString(file.string()));
    // Asked once per change, whatever the answer.
    SampleFileTimes[s] = now;
    // The new time is stored before asking, because closing the message box activates the window
    // and can bring control back here. The same change must not be asked about again then.
    if (Prompts().MessageBox(text, kDefaultCaption, kMbYesNo | kMbIconQuestion) == kIdYes) {
      LoadSampleFile(file, 0, static_cast<std::uint16_t>(s), 0, false);
    }
  }
}

void TVQ2Form::MouseEnter(QObject* control) {
  if (control != realbpml) return;
  realbpml->hide();
  bpmt->show();
}

void TVQ2Form::MouseLeave(QObject* control, QObject*) {
  // The label comes back only while playing, and not as long as the edit has the focus, so a tempo
  // being typed does not vanish when the pointer moves away.
  if (control != bpmt || Engine().PlayState() == 0 || bpmt->hasFocus()) return;
  bpmt->hide();
  realbpml->show();
}

bool TVQ2Form::eventFilter(QObject* watched, QEvent* e) {
  // The test limits the wheel to this window and its controls, because the filter sees the events
  // of the whole application. Returning true keeps the original target from receiving the event.
  if (e->type() == QEvent::Wheel && qobject_cast<QWidget*>(watched) &&
      (watched == this || isAncestorOf(static_cast<QWidget*>(watched)))) {
    if (FormMouseWheel(WheelMessageFrom(*static_cast<QWheelEvent*>(e)))) return true;
  }
  if (e->type() == QEvent::Enter && watched == realbpml) MouseEnter(watched);
  if (e->type() == QEvent::Leave && watched == bpmt) MouseLeave(watched, nullptr);
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // A result of true uses the key up, so the edit itself does not act on the arrow keys.
    if (watched == bpmt && bpmtKeyDown(k->key())) return true;
    if (watched == ntrackt && k->key() == Qt::Key_Escape) {
      // The old count is put back before the focus leaves, because leaving the edit runs
      // ntracktExit, which reads the text.
      ntrackt->setText(QString::number(TrackCount));
      setFocus();
      return true;
    }
    // Enter or Escape in an edit, a check box or the sequence list returns the focus to the
    // window, so the next keys go there and no longer to that control.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) &&
        qobject_cast<QWidget*>(watched) && isAncestorOf(static_cast<QWidget*>(watched)) &&
        (qobject_cast<QLineEdit*>(watched) || qobject_cast<QCheckBox*>(watched) || watched == lseq)) {
      static_cast<QWidget*>(watched)->clearFocus();
      setFocus();
      return true;
    }
  }
  return Form::eventFilter(watched, e);
}

// ---- Order list -------------------------------------------------------------------------------------------

void TVQ2Form::PaintStrip(QPainter& p, PaintBox* box, int first, int lines, bool numbers) {
  p.fillRect(box->rect(), SchemeColor(8));
  Canvas canvas(p);
  DrawFrame3D(canvas, 0, 0, box->width(), box->height(), false, false, false);
  // The picture is four pixels smaller each way, which leaves room for the frame of two pixels
  // around it; it is drawn at 2,2 for the same reason.
  IndexedImage pic(box->width() - 4, box->height() - 4);
  pic.Fill(0);
  for (int i = 0; i < lines; ++i) {
    const int pos = first + i;
    const int y = i * 12;
    // Near the start and end of the song some lines have no position and stay empty. The test also
    // keeps the order list from being read outside the song.
    if (pos < 0 || pos >= SongLength) continue;
    const bool playing_here = Engine().PlayState() != 0 && pos == PlayOrder;
    if (!numbers) {
      char text[8];
      std::snprintf(text, sizeof text, "%03d", pos % 1000);
      DrawText(pic, 2, y, text, playing_here ? kDrawSelected : 0);
    } else {
      DrawHexNumber(pic, 2, y, OrderList[pos], 0);
      if (DrumsOn) DrawHexNumber(pic, 26, y, DrumOrderList[pos], 0);
    }
  }
  p.drawImage(2, 2, FontPicture(pic));
}

void TVQ2Form::DrawOrderStrip(bool update) {
  // With update true, the current patterns are read from the order list at the current position,
  // as is needed after a change of position or of the list. With false, the displays are only
  // painted again.
  if (update && CurPosition < SongLength) {
    CurPattern = OrderList[CurPosition];
    CurDrumPattern = DrumOrderList[CurPosition];
    // Without the blocker cpatttChange would run and could write PlayPattern, although the pattern
    // is only being shown here.
    const QSignalBlocker b(cpattt);
    cpattt->setText(Hex2(CurPattern));
  }
  for (PaintBox* b : {pposl1, pposl, pposl2, pnbrl1, pnbrl, pnbrl2}) b->update();
  if (FollowPosition) {
    // The list scrolls before the current position reaches the bottom: with 17 visible rows and
    // top row 0, position 14 equals 0 + 17 - 3 and makes row 10 the new top, with four earlier
    // rows still in view.
    const int visible = std::max(1, lseq->VisibleRows());
    if (CurPosition < lseq->TopRow) {
      lseq->TopRow = CurPosition;
    } else if (CurPosition >= lseq->TopRow + visible - 3) {
      lseq->TopRow = std::max(0, CurPosition - 4);
    }
  }
  lseq->RowCount = std::max<int>(lseq->RowCount, 1);
  lseq->update();
}

void TVQ2Form::DrawSequenceRow(QPainter& p, const QRect& r, int row) {
  // The extra row shown during a drag has no position in the song, so nothing is drawn for it.
  if (row >= SongLength) return;
  const std::uint8_t state = Engine().PlayState();
  const bool play_row = state != 0 && row == PlayOrder;
  const bool selected = row < static_cast<int>(lseq->Selection.size()) && lseq->Selection[row];
  QColor back = SchemeColor(8);
  // The selection colour takes precedence over the colour of the playing row.
  if (selected) {
    back = SchemeColor(10);
  } else if (play_row) {
    back = palette().color(QPalette::Window);
  }
  // Gradients mark what is being played. They need display switch 8, support for gradient fills
  // and a running player, and a selected row keeps its plain colour.
  if (!selected && DisplaySwitchOn(8) && GradientFillAvailable && state != 0) {
    const QColor sel = SchemeColor(10);
    auto blend = [&](double t) {
      // The result is the selection colour at t = 0 and the row's own background at t = 1.
      return QColor::fromRgbF(sel.redF() * (1 - t) + back.redF() * t,
                              sel.greenF() * (1 - t) + back.greenF() * t,
                              sel.blueF() * (1 - t) + back.blueF() * t);
    };
    // In song mode the four rows from the restart position form one continuous fade downwards: the
    // first goes from 0 to 0.25, the second from 0.25 to 0.5, and the fourth ends at the plain
    // background.
    const int from_restart = row - RestartPosition;
    if (state == 1 && from_restart >= 0 && from_restart < 4) {
      QLinearGradient g(0, r.top(), 0, r.bottom());
      g.setColorAt(0, blend(from_restart / 4.0));
      g.setColorAt(1, blend((from_restart + 1) / 4.0));
      p.fillRect(r, g);
    } else if ((state == 2 && row == CurPosition) ||
               (state == 3 && row >= LoopStartOrder && row <= LoopEndOrder)) {
      // The playing pattern's row, or each row of the loop, gets a fade from left to right, from
      // the background to the selection colour.
      QLinearGradient g(r.left(), 0, r.right(), 0);
      g.setColorAt(0, back);
      g.setColorAt(1, sel);
      p.fillRect(r, g);
    } else {
      p.fillRect(r, back);
    }
  } else {
    p.fillRect(r, back);
  }
  const int base = selected ? kDrawSelected : 0;
  const int narrow = DrumsOn ? kDrawNarrow : 0;
  IndexedImage line(r.width(), 12);
  line.Fill(0);
  char text[8];
  std::snprintf(text, sizeof text, "%02X", row & 0xFF);
  DrawText(line, 0, 0, text, base | (play_row ? kDrawMarked : 0));
  // The pattern number is marked on the playing row and also wherever the current pattern occurs,
  // so that all its uses in the song can be seen. The drum column below follows the same rule.
  DrawHexNumber(line, 22, 0, OrderList[row],
                base | narrow | ((play_row || OrderList[row] == CurPattern) ? kDrawMarked : 0));
  if (DrumsOn) {
    DrawHexNumber(line, 31, 0, DrumOrderList[row],
                  base | narrow | ((play_row || DrumOrderList[row] == CurDrumPattern) ? kDrawMarked : 0));
  }
  QImage pic = FontPicture(line);
  // Only the first 42 pixels come from the pattern font. The rest of the row is left to the
  // pattern name, which is drawn as normal text.
  p.drawImage(QRect(r.left(), r.top(), 42, 12), pic, QRect(0, 0, 42, 12));
  p.setPen(selected ? SchemeColor(11) : SchemeColor(0));
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  p.drawText(QRect(r.left() + 42, r.top(), r.width() - 42, 12), Qt::AlignVCenter,
             QString::fromStdString(std::string(PatternNames[OrderList[row]].View())));
  p.setPen(SchemeColor(0));
  // The lines show what the play mode covers: a line above the restart position for the song,
  // lines above and below the current row for a pattern, and lines above the first and below the
  // last row for the loop.
  if (state == 1 && row == RestartPosition) p.drawLine(r.left(), r.top(), r.right(), r.top());
  if (state == 2 && row == CurPosition) {
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  }
  if (state == 3 && row == LoopStartOrder) p.drawLine(r.left(), r.top(), r.right(), r.top());
  if (state == 3 && row == LoopEndOrder) p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

void TVQ2Form::pposbChange() {
  CurPosition = static_cast<std::uint16_t>(pposb->value());
  // The player is moved only when the position follows it and the change came from the user;
  // InternalUpdate is set when the player itself caused the change. The tests stop at the first
  // that fails, so the tempo display is reset only after a successful move.
  if (FollowPosition && !InternalUpdate && SetPlayPosition(CurPosition, 0, 0) &&
      !TransportPeers().ReWireMode()) {
    ResetTempoDisplay();
  }
  DrawOrderStrip(true);
  timep->update();
}

void TVQ2Form::p1MouseDown(int y) {
  // The top line is four positions back and the bottom one a single position: y = 30 gives 4 - 2 =
  // 2. The result is kept from going below 0.
  const int n = 4 - (y - 1) / 12;
  pposb->setValue(std::max(0, CurPosition - n));
  DrawOrderStrip(true);
}

void TVQ2Form::p2MouseDown(int y) {
  // The mirror image of p1MouseDown: the first line is the next position, and y = 30 gives 2 + 1 =
  // 3. The last position of the song is the limit.
  const int n = (y + 1) / 12 + 1;
  pposb->setValue(std::min(SongLength - 1, CurPosition + n));
  DrawOrderStrip(true);
}

void TVQ2Form::pnbrs1Click(UpDown::Button b) {
  {
    const AudioLockGuard lock;
    // The entry is a byte, so the sum is formed as an int and clamped: 255 stays 255 and 0 stays
    // 0, without wrapping round.
    OrderList[CurPosition] = static_cast<std::uint8_t>(
        std::clamp(OrderList[CurPosition] + (b == UpDown::btNext ? 1 : -1), 0, 255));
  }
  DrawOrderStrip(true);
}

void TVQ2Form::pnbrs2Click(UpDown::Button b) {
  {
    const AudioLockGuard lock;
    DrumOrderList[CurPosition] = static_cast<std::uint8_t>(
        std::clamp(DrumOrderList[CurPosition] + (b == UpDown::btNext ? 1 : -1), 0, 255));
  }
  DrawOrderStrip(true);
}

void TVQ2Form::p2nbrsClick(UpDown::Button b, bool drums) {
  if (SongLength == 0) return;
  // The selected rows are stepped together, which the classic strip's buttons cannot do.
  // DrawOrderStrip then picks up the current pattern in case its row was among them.
  StepPositionPatterns(lseq->SelectedRows(), b == UpDown::btNext ? 1 : -1, drums);
  DrawOrderStrip(true);
}

void TVQ2Form::pinsbClick() {
  InsertCurrentPattern();
  // Inserting shifts the rows, so the old selection would point at other positions. The length and
  // restart edits are then written from the new values, the length first because mrtChange limits
  // the restart to it.
  lseq->ClearSelection();
  SetSongLengthEdit();
  mrt->setText(Hex2(RestartPosition));
  DrawOrderStrip(true);
}

void TVQ2Form::p2insbClick() {
  // With 256 positions and the last one current there is no next position: nothing changes.
  if (SongLength >= kMaxSongLength && CurPosition + 1 >= kMaxSongLength) return;
  InsertPositionAt(CurPosition + 1);
  const int free = FirstFreePattern();
  // Writing the free number runs cpatttChange, which makes it the current pattern and creates its
  // buffer. With no free pattern left, the new position gets the current one again.
  if (free >= 0) cpattt->setText(Hex2(free));
  {
    const AudioLockGuard lock;
    // The entries are stored before the scroll bar moves, since that runs DrawOrderStrip, which
    // reads the current patterns back from the order list.
    OrderList[CurPosition + 1] = static_cast<std::uint8_t>(CurPattern);
    DrumOrderList[CurPosition + 1] = static_cast<std::uint8_t>(CurDrumPattern);
  }
  SetSongLengthEdit();
  mrt->setText(Hex2(RestartPosition));
  pposb->setValue(CurPosition + 1);
  DrawOrderStrip(true);
}

void TVQ2Form::pins2bClick(int tag) {
  const bool inserted =
      InsertPositionAt(tag == 0 ? CurPosition : std::min(CurPosition + 1, kMaxSongLength - 1));
  // Copying the audible tracks into the new pattern is the pattern commands' part.
  SetSongLengthEdit();
  mrt->setText(Hex2(RestartPosition));
  // After an insertion above, the new entry already stands at the current position. Below it, the
  // position moves on by one, but only if something was inserted.
  if (tag == 1 && inserted) pposb->setValue(CurPosition + 1);
  DrawOrderStrip(true);
}

void TVQ2Form::pdelbClick() {
  // A song keeps at least one position.
  if (SongLength <= 1) return;
  DeleteCurrentPosition();
  SetSongLengthEdit();
  mrt->setText(Hex2(RestartPosition));
  DrawOrderStrip(true);
}

void TVQ2Form::p2delbClick() {
  if (SongLength <= 1) return;
  DeletePositions(lseq->SelectedRows());
  // The selected positions no longer exist, so their row numbers are cleared before the list is
  // drawn again.
  lseq->ClearSelection();
  SetSongLengthEdit();
  mrt->setText(Hex2(RestartPosition));
  DrawOrderStrip(true);
}

void TVQ2Form::lseqDragDrop(int drop, bool copy) {
  const std::vector<int> selected = lseq->SelectedRows();
  if (selected.empty() || SongLength == 0) return;
  const int before = SongLength;
  const std::vector<int> rows = DropPositions(selected, drop, copy);
  if (copy && SongLength != before) {
    const int grown = SongLength;
    // When copying has made the song longer, the old length is put back and the new one goes
    // through the edit. mltChange then sets the length, the scroll range and the row count
    // together.
    SongLength = static_cast<std::uint16_t>(before);
    mlt->setText(QString::number(grown, 16).toUpper());
  }
  lseq->ClearSelection();
  // The selection moves with the rows: DropPositions returns where they ended up.
  for (int r : rows) lseq->Selection[r] = true;
  if (!copy) DrawOrderStrip(true);
  lseq->update();
}

void TVQ2Form::lseqClick(int row, int x) {
  // Only a click in the number column, left of the line at x = 17, moves the current position.
  // Further right it just selects, so rows can be chosen without moving the player.
  if (row < SongLength && x < 18) pposb->setValue(row);
  if (row >= 0 && row < SongLength) setFocus();
}

void TVQ2Form::lseqDblClick(int row) {
  if (row < 0 || row >= SongLength) return;
  const int pattern = OrderList[row];
  const auto name = Prompts().InputBox(QStringLiteral("Pattern"), QStringLiteral("Pattern"),
                                       QString::fromStdString(std::string(PatternNames[pattern].View())));
  // A cancelled prompt gives no value and keeps the old name.
  if (!name) return;
  // Names belong to patterns, not positions, so the new one appears at each position that uses the
  // pattern. It is cut to 40 characters.
  PatternNames[pattern] = name->left(40).toStdString();
  lseq->update();
}

int TVQ2Form::LoopPointPosition(bool from_popup) const {
  const std::vector<int> rows = lseq->SelectedRows();
  // The popup acts on the topmost selected row, provided that the sequence list is open and the
  // row lies within the song. In other cases the current position is used.
  if (from_popup && page2->currentWidget() == mpage2 && !rows.empty() && rows.front() < SongLength) {
    return rows.front();
  }
  return CurPosition;
}

void TVQ2Form::Restart(bool from_popup) {
  // The position goes through the edit, so that mrtChange stores it under the lock and the text
  // agrees with it.
  mrt->setText(Hex2(LoopPointPosition(from_popup)));
}

void TVQ2Form::LoopStart(bool from_popup) {
  const AudioLockGuard lock;
  LoopStartOrder = static_cast<std::uint16_t>(LoopPointPosition(from_popup));
  // The end may not lie before the start, so it is moved along: a loop from 4 to 8 with a new
  // start of 10 becomes 10 to 10. LoopEnd does the same the other way round.
  if (LoopEndOrder < LoopStartOrder) LoopEndOrder = LoopStartOrder;
  LoopStartRow = 0;
  LoopEndRow = 0;
  lseq->update();
}

void TVQ2Form::LoopEnd(bool from_popup) {
  const AudioLockGuard lock;
  LoopEndOrder = static_cast<std::uint16_t>(LoopPointPosition(from_popup));
  if (LoopStartOrder > LoopEndOrder) LoopStartOrder = LoopEndOrder;
  LoopEndRow = 0;
  lseq->update();
}

// ---- Header -----------------------------------------------------------------------------------------------

void TVQ2Form::ApplyTiming(bool hint) {
  // The module's own value is kept at 44100 Hz, and the mixer gets it scaled to its rate: 882
  // samples become 960 at 48000 Hz.
  ModuleSamplesPerTick = BaseSamplesPerTick(FT2Mode, TicksPerLine, LinesPerBeat, Tempo);
  Engine().SetSamplesPerTick(MixerSamplesPerTick(ModuleSamplesPerTick, Engine().MixRate()));
  if (hint) {
    const double spt = Engine().SamplesPerTick();
    // The hint is calculated back from the value the mixer really uses: 48000 x 60 / 6 / 4 / 960 =
    // 125. If that value is 0, the tempo itself is shown and no division takes place.
    const double bpm = spt > 0 ? Engine().MixRate() * 60.0 / TicksPerLine / LinesPerBeat / spt : Tempo;
    QString text = QString::number(bpm, 'f', 4);
    text.replace(QLatin1Char('.'), DecimalSeparator());
    bpmt->setToolTip(text + QStringLiteral(" BPM"));
  }
}

void TVQ2Form::bpmtChange() {
  const AudioLockGuard lock;
  // Text without digits keeps the present tempo. While typing, the limits apply to the stored
  // value and not to the text: a lone 1 plays at tempo 10 until more digits follow.
  const double tempo = std::clamp(ParseFloatText(bpmt->text(), Tempo), kMinTempo, kMaxTempo);
  Tempo = static_cast<float>(tempo);
  ApplyTiming(true);
  MeasureOrderRange(CurPosition, SongLength - 1);
}

bool TVQ2Form::bpmtKeyDown(int key) {
  if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
  const auto step = StepTempo(bpmt->text(), bpmt->cursorPosition(), key == Qt::Key_Up);
  // The key is used up even when no step is possible at this caret position, so the edit does not
  // act on it.
  if (!step) return true;
  bpmt->setText(step->Text);
  // setText puts the caret at the end, so it has to be set afterwards. It then stands behind the
  // same digit, and a repeated key press steps by the same amount.
  bpmt->setCursorPosition(step->Caret);
  return true;
}

void TVQ2Form::tempotChange() {
  const AudioLockGuard lock;
  // A text that is no number keeps the present value; numbers outside 1 to 31 are clamped.
  TicksPerLine =
      static_cast<std::uint16_t>(std::clamp(ParseDecimalText(tempot->text(), TicksPerLine), 1, 31));
  // In FT2 mode the tick length depends on the tempo alone, so nothing has to be set again.
  if (!FT2Mode) ApplyTiming(false);
}

void TVQ2Form::lpbtChange() {
  const AudioLockGuard lock;
  LinesPerBeat = static_cast<std::uint16_t>(std::clamp(ParseDecimalText(lpbt->text(), LinesPerBeat), 1, 32));
  if (!FT2Mode) {
    ApplyTiming(true);
  }
}

void TVQ2Form::cpatttChange() {
  // An empty or unreadable text selects pattern 0.
  CurPattern = static_cast<std::uint16_t>(std::clamp(ParseHexText(cpattt->text(), 0), 0, 255));
  if (PatternData[CurPattern] == nullptr) {
    // The buffer is made first and put in place under the lock.
    const std::size_t bytes = std::size_t{kMaxRows} * (FT2Mode ? kXMRowBytes : kRowBytes);
    // The buffer has room for kMaxRows rows, whatever the pattern's length, so lngtChange can
    // alter the row count without a new allocation. The empty brackets at the end fill it with
    // zeros.
    auto* buffer = new std::uint8_t[bytes]();
    const AudioLockGuard lock;
    PatternData[CurPattern] = buffer;
    PatternRows[CurPattern] = kDefaultRows;
  }
  // A pattern chosen by the user becomes the playing one when the position is followed. It does
  // not when the change came from the player.
  if (FollowPosition && !InternalUpdate) {
    const AudioLockGuard lock;
    PlayPattern = CurPattern;
  }
  const int rows = PatternRows[CurPattern];
  lngt->setText(DisplaySwitchOn(3) ? QString::number(rows, 16).toUpper() : QString::number(rows));
  // Called directly too, because the edit emits no signal when the new pattern has the same length
  // as the last one. It stores the clamped row count for the pattern just chosen.
  lngtChange();
  // Choosing a pattern beyond the count extends the count to include it: pattern 9 makes it at
  // least 10.
  if (PatternCount <= CurPattern) PatternCount = static_cast<std::uint16_t>(CurPattern + 1);
}

void TVQ2Form::lngtChange() {
  const int fallback = 0;
  const int v =
      DisplaySwitchOn(3) ? ParseHexText(lngt->text(), fallback) : ParseDecimalText(lngt->text(), fallback);
  const AudioLockGuard lock;
  // An empty text gives 0 and is raised to 1, so a pattern has at least one row even in the middle
  // of typing.
  PatternRows[CurPattern] = static_cast<std::uint16_t>(std::clamp(v, 1, 256));
}

void TVQ2Form::ntracktExit() {
  bool ok = false;
  const int v = ntrackt->text().trimmed().toInt(&ok);
  // A text that is no number falls back to the present count, and ApplyTrackCount then writes the
  // valid number into the edit.
  SetTrackCount(static_cast<std::uint16_t>(std::clamp(ok ? v : TrackCount, 1, 64)));
  ApplyTrackCount();
}

void TVQ2Form::mltChange() {
  // The text is hexadecimal: 40 gives 64 and 100 gives 256. An empty text is read as 0 and becomes
  // 1.
  const int length = std::clamp(ParseHexText(mlt->text(), 1), 1, 256);
  {
    const AudioLockGuard lock;
    SongLength = static_cast<std::uint16_t>(length);
    // Both positions index the order list and have to stay inside the song. They are corrected
    // under the same lock as the length, so the player does not meet a restart position behind the
    // end: cutting 32 positions to 16 takes a restart at 20 to 15.
    if (RestartPosition >= SongLength) RestartPosition = SongLength - 1;
    if (CurPosition >= SongLength) CurPosition = SongLength - 1;
  }
  {
    // The restart position is already corrected, so its text is renewed without running mrtChange.
    const QSignalBlocker b(mrt);
    mrt->setText(Hex2(RestartPosition));
  }
  ShowPositionCount();
  DrawOrderStrip(true);
}

void TVQ2Form::mrtChange() {
  const AudioLockGuard lock;
  // The limit depends on SongLength, so a restart position has to be written after the length it
  // belongs to.
  RestartPosition = static_cast<std::uint16_t>(std::clamp(ParseHexText(mrt->text(), 0), 0, SongLength - 1));
  lseq->update();
}

void TVQ2Form::mnametChange() {
  // The cut to 64 characters applies in both modes; the shorter limit for FT2 titles comes from
  // the edit's maximum length.
  ModuleTitle = mnamet->text().left(64).toStdString();
}

}  // namespace sorv
