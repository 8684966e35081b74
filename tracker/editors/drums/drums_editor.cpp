/*
 * Shows a drum pattern as a grid of tracks by lines and edits it by mouse, toolbar and keys; a
 * second small window edits the ticks used for the lines of a beat. DrumCanvas passes its events
 * to TDrumsForm and paints Picture, the image the drawing methods render into. The mouse handlers
 * change either the pattern in the song buffers or Block, the cells floating above it, then redraw
 * what changed. FormResize derives cell width, visible lines and scroll range, so it must run
 * before drawing and after zoom, width or length changes. GrooveTable links the windows:
 * TGrooveForm writes it, TickAt reads it.
 */
#include "tracker/editors/drums/drums_editor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "platform/forms/controls.h"
#include "platform/forms/prompts.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/text_routines.h"

namespace sorv {
namespace {

// Geometry of the grid in canvas coordinates.
constexpr int kGridLeft = 146;
// Cells begin one pixel right of the grid background, so x to line conversions subtract 147 while
// the background fill starts at 146.
constexpr int kLineLeft = 147;
constexpr int kGridTop = 50;
constexpr int kRowHeight = 20;
constexpr int kGridBottom = 209;  // last pixel row of row 7
// The vertical lines run 3 pixels below the last row, 212 against 209, so a grid redraw has to
// clear down to here and not just to kGridBottom.
constexpr int kLineBottom = 212;
// Width of a whole line in the normal view and of a single tick in the zoomed view.
constexpr int kTickWidth = 20;
constexpr int kNamesLeft = 8;
constexpr int kNamesWidth = 128;
constexpr int kRulerTop = 34;
constexpr int kRulerBottom = 48;
constexpr int kDesignClientWidth = 548;
constexpr int kDesignClientHeight = 240;

// Colour entries of the scheme.
constexpr int kHitColor = 0, kBackgroundColor = 8, kFloatingColor = 10, kGridColor = 11, kBeatColor = 12;

// Scheme entries keep red in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255. Handing the number to QColor as an RGB value would swap red and blue.
QColor SchemeColor(int entry) {
  const std::uint32_t c = ColorScheme[static_cast<std::size_t>(entry)];
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Magenta is the tool strips' see-through colour.
QImage Transparent(QImage strip) {
  // The conversion gives every pixel 32 bits with alpha, which the QRgb access below relies on.
  // The comparison masks alpha out, and writing 0 makes the pixel fully transparent.
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
  }
  return strip;
}

// Keeps the low byte and pads to two digits, so 10 becomes "0A" and 256 becomes "00".
QString Hex2(int n) {
  return QStringLiteral("%1").arg(n & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// An entry ties an object name and a property to its English text. The names must match the
// setObjectName calls in the TDrumsForm constructor, where the built-in hints are French.
constexpr DesignText kEnglish[] = {
    {"tloadb", "toolTip", "Load"}, {"tsaveb", "toolTip", "Save"},   {"tcutb", "toolTip", "Cut"},
    {"tcopyb", "toolTip", "Copy"}, {"tpasteb", "toolTip", "Paste"}, {"tmoveb", "toolTip", "Move"},
    {"tselb", "toolTip", "Select"}, {"tpenb", "toolTip", "Edit"},
};

}  // namespace

// ---- NumberSpin ----------------------------------------------------------------------------------------

NumberSpin::NumberSpin(bool hex, QWidget* parent) : QSpinBox(parent), hex_(hex) {
  // valueChanged fires while the user is still typing, so typing 1F in the hexadecimal pattern
  // field selects pattern 01 first and then 1F.
  setKeyboardTracking(true);
}

QString NumberSpin::textFromValue(int value) const {
  return hex_ ? Hex2(value) : QString::number(value);
}

// Out-of-range numbers are pulled to the nearest limit: 300 in the length field gives 256. Text
// that is no number, such as an empty field, gives 0 in hexadecimal and the minimum in decimal.
int NumberSpin::valueFromText(const QString& text) const {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, hex_ ? 16 : 10);
  return ok ? std::clamp(v, minimum(), maximum()) : (hex_ ? 0 : minimum());
}

// Limits the characters and their count but not the value, so "999" passes here and valueFromText
// clamps it. An empty field is acceptable too, otherwise the user could not delete the old digits
// before typing new ones.
QValidator::State NumberSpin::validate(QString& input, int&) const {
  for (const QChar c : input)
    if (!(hex_ ? QStringLiteral("0123456789abcdefABCDEF") : QStringLiteral("0123456789")).contains(c))
      return QValidator::Invalid;
  return input.size() <= (hex_ ? 2 : 3) ? QValidator::Acceptable : QValidator::Invalid;
}

// ---- DrumCanvas ----------------------------------------------------------------------------------------

DrumCanvas::DrumCanvas(TDrumsForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  // Moves must arrive without a pressed button as well, because the position label and the cursor
  // shape follow the pointer.
  setMouseTracking(true);
  // Qt then skips clearing the widget before paintEvent, which avoids flicker; in return the
  // picture has to cover the whole canvas, and FormResize keeps it at the canvas size.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DrumCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, form_.Picture);
}

// The canvas reports its new size so that the form can rebuild Picture before the next paint.
void DrumCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  form_.FormResize();
}

void DrumCanvas::mousePressEvent(QMouseEvent* e) {
  form_.FormMouseDown(e->position().toPoint(), e->button(), e->modifiers());
}

void DrumCanvas::mouseMoveEvent(QMouseEvent* e) {
  form_.FormMouseMove(e->position().toPoint(), e->buttons(), e->modifiers());
}

void DrumCanvas::mouseReleaseEvent(QMouseEvent* e) {
  form_.FormMouseUp(e->position().toPoint(), e->button(), e->modifiers());
}

void DrumCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) form_.FormDblClick(e->position().toPoint());
}

void DrumCanvas::wheelEvent(QWheelEvent* e) {
  form_.WheelScroll(e->angleDelta().y());
}

// ---- TDrumsForm: creation ------------------------------------------------------------------------------

TDrumsForm::TDrumsForm(QWidget* owner) : ToolWindow(owner), owner_(owner) {
  // Ranges and start values are set before the signals are connected further down, so building the
  // window does not run the change handlers on half-made state.
  setObjectName(QStringLiteral("TDrumsForm"));
  setWindowTitle(QStringLiteral("Drums Pattern - 00"));
  setSizeGripEnabled(false);
  QWidget* client = Client();
  canvas = new DrumCanvas(*this, client);
  canvas->setObjectName(QStringLiteral("canvas"));
  canvas->setFocusPolicy(Qt::ClickFocus);

  tools = new QToolBar(canvas);
  tools->setObjectName(QStringLiteral("tools"));
  tools->setIconSize(QSize(16, 16));
  tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
  panel1 = new QWidget(tools);
  panel1->setObjectName(QStringLiteral("panel1"));
  auto* pattl = new QLabel(QStringLiteral("Patt :"), panel1);
  pattl->setGeometry(2, 4, 34, 16);
  cdpattt = new NumberSpin(true, panel1);
  cdpattt->setObjectName(QStringLiteral("cdpattt"));
  cdpattt->setRange(0, 255);
  cdpattt->setGeometry(36, 1, 48, 22);
  auto* lngl = new QLabel(QStringLiteral("Lng :"), panel1);
  lngl->setGeometry(90, 4, 30, 16);
  lngt = new NumberSpin(false, panel1);
  lngt->setObjectName(QStringLiteral("lngt"));
  lngt->setRange(1, 256);
  lngt->setValue(64);
  lngt->setGeometry(120, 1, 56, 22);
  panel1->setFixedSize(180, 24);
  tools->addWidget(panel1);

  const QImage main_tools = Transparent(LoadArtwork("TOOLS"));
  const QImage own_tools = Transparent(LoadArtwork("STOOLS"));
  // Makes a picture button from one image of a strip; the object name is what the table of English
  // texts refers to.
  auto tool = [&](const char* name, const QImage& strip, int image, const char* hint, bool check) {
    QAction* a = tools->addAction(ImageListIcon(strip, image, kToolImageSize), QString::fromUtf8(hint));
    a->setObjectName(QString::fromUtf8(name));
    a->setToolTip(QString::fromUtf8(hint));
    a->setCheckable(check);
    return a;
  };
  // Mode, zoom and groove buttons have no picture in the strips: they show short texts.
  auto text_tool = [&](const char* name, const char* label, const char* hint) {
    QAction* a = tools->addAction(QString::fromUtf8(label));
    a->setObjectName(QString::fromUtf8(name));
    a->setToolTip(QString::fromUtf8(hint));
    a->setCheckable(true);
    if (auto* b = qobject_cast<QToolButton*>(tools->widgetForAction(a))) b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return a;
  };
  tloadb = tool("tloadb", main_tools, kToolOpen, "Charger", false);
  tsaveb = tool("tsaveb", main_tools, kToolSave, "Sauver", false);
  tools->addSeparator();
  tcutb = tool("tcutb", own_tools, 0, "Couper", false);
  tcopyb = tool("tcopyb", own_tools, 1, "Copier", false);
  tpasteb = tool("tpasteb", own_tools, 2, "Coller", false);
  tpasteb->setEnabled(false);
  tools->addSeparator();
  tmoveb = text_tool("tmoveb", "M", "Déplacer");
  tselb = text_tool("tselb", "S", "Sélectionner");
  tpenb = text_tool("tpenb", "E", "Editer");
  // The group makes the three mode buttons exclusive: checking one releases the others.
  auto* modes = new QActionGroup(this);
  for (QAction* a : {tmoveb, tselb, tpenb}) modes->addAction(a);
  tpenb->setChecked(true);
  tools->addSeparator();
  tzoomb = text_tool("tzoomb", "Z", "Zoom");
  tools->addSeparator();
  tgrooveb = text_tool("tgrooveb", "G", "Groove");
  panel2 = new QWidget(tools);
  panel2->setObjectName(QStringLiteral("panel2"));
  auto* voll = new QLabel(QStringLiteral("Vol :"), panel2);
  voll->setGeometry(4, 4, 30, 16);
  volt = new NumberSpin(false, panel2);
  volt->setObjectName(QStringLiteral("volt"));
  volt->setRange(0, 255);
  volt->setSingleStep(8);
  volt->setValue(128);
  volt->setGeometry(34, 1, 56, 22);
  panel2->setFixedSize(94, 24);
  tools->addWidget(panel2);

  posl = new QLabel(QStringLiteral("0 - 0"), canvas);
  posl->setObjectName(QStringLiteral("posl"));
  posl->setGeometry(8, kRulerTop, 128, 14);
  slist = new QComboBox(canvas);
  slist->setObjectName(QStringLiteral("slist"));
  slist->setGeometry(kNamesLeft, 210, kNamesWidth, 20);
  slist->setMaxVisibleItems(16);
  slist->hide();
  offset = new QScrollBar(Qt::Horizontal, canvas);
  offset->setObjectName(QStringLiteral("offset"));
  offset->setGeometry(144, 216, 397, 17);
  offset->setRange(0, 255);
  offset->setPageStep(8);

  // The filter lets Enter and Escape leave the number fields, and lets a press on the bare toolbar
  // or on panel2 take the focus away from them.
  for (QWidget* w : std::initializer_list<QWidget*>{cdpattt, lngt, volt}) w->installEventFilter(this);
  tools->installEventFilter(this);
  panel2->installEventFilter(this);
  slist->installEventFilter(this);

  connect(cdpattt, &QSpinBox::valueChanged, this, [this] { cdpatttChange(); });
  connect(lngt, &QSpinBox::valueChanged, this, [this] { lngtChange(); });
  connect(volt, &QSpinBox::valueChanged, this, [this](int v) { DrumVolume = static_cast<std::uint8_t>(v); });
  connect(offset, &QScrollBar::valueChanged, this, [this] { offsetChange(); });
  // The mode buttons use triggered, which fires on a user action and not on setChecked, so
  // checking tpenb from code does not itself change DrumEditMode.
  connect(tmoveb, &QAction::triggered, this, [this] { modeClick(0); });
  connect(tselb, &QAction::triggered, this, [this] { modeClick(1); });
  connect(tpenb, &QAction::triggered, this, [this] { modeClick(2); });
  // toggled also fires when code changes the check state, so the view follows the button however
  // it was switched. The cell width depends on DrumZoom, hence the full FormResize.
  connect(tzoomb, &QAction::toggled, this, [this](bool on) {
    DrumZoom = on;
    FormResize();
  });
  // Here toggled is needed because closing the groove window unchecks the button from code, and
  // that path has to run this handler too.
  connect(tgrooveb, &QAction::toggled, this, [this](bool on) {
    if (Groove == nullptr) return;
    if (on) {
      Groove->show();
      Groove->FormActivate();
    } else {
      Groove->hide();
    }
  });
  connect(tloadb, &QAction::triggered, this, [this] { Load(); });
  connect(tsaveb, &QAction::triggered, this, [this] { Save(); });
  connect(tcutb, &QAction::triggered, this, [this] { Cut(); });
  connect(tcopyb, &QAction::triggered, this, [this] { Copy(); });
  connect(tpasteb, &QAction::triggered, this, [this] { Paste(); });
  // activated reports only a choice made by the user, so refilling the list or preselecting an
  // entry in FormMouseDown leaves the sample map alone. The index serves directly as the sample
  // number, because UpdateSampleList adds the samples in order from 0.
  connect(slist, &QComboBox::activated, this, [this](int index) {
    if (ListRow >= 0 && ListRow < kDrumTracks && index >= 0) {
      DrumSampleMap[static_cast<std::size_t>(ListRow)] = static_cast<std::uint16_t>(index);
    }
    slist->hide();
    DrawRowNames();
    canvas->update();
  });
}

TDrumsForm::~TDrumsForm() = default;

std::span<const DesignText> TDrumsForm::EnglishTexts() const {
  return kEnglish;
}

// Minimum and maximum height are equal, so the floating window can be resized in width only.
void TDrumsForm::FormCreate() {
  Client()->resize(kDesignClientWidth, kDesignClientHeight);
  canvas->setGeometry(0, 0, kDesignClientWidth, kDesignClientHeight);
  resize(kDesignClientWidth, kDesignClientHeight);
  setMinimumSize(kDesignClientWidth, kDesignClientHeight);
  setMaximumHeight(kDesignClientHeight);
  // Qt holds back the resize event of a hidden widget until it is shown, so the picture, cell
  // width and scroll range are set up by hand here.
  FormResize();
  // Unlike the other editors this one is on screen from the start.
  show();
}

void TDrumsForm::FormShow() {
  FormActivate();
}

// The callback unchecks the button when the groove window closes, which keeps button and window in
// step. It captures this form, so the form must outlive the last close of the groove window. Null
// detaches, and the groove handlers test for it.
void TDrumsForm::AttachGroove(TGrooveForm* groove) {
  Groove = groove;
  if (groove != nullptr) groove->Closed = [this] { tgrooveb->setChecked(false); };
}

// Separators and the two number panels are no QToolButton, so the cast yields null for them and
// they are passed over.
void TDrumsForm::ApplyToolbarStyle(bool flat) {
  for (QAction* a : tools->actions())
    if (auto* b = qobject_cast<QToolButton*>(tools->widgetForAction(a))) b->setAutoRaise(flat);
  tools->update();
}

// Runs cdpatttChange first so that a pattern changed elsewhere gets its buffer, length and picture
// refreshed before the sample names are drawn again.
void TDrumsForm::FormActivate() {
  cdpatttChange();
  UpdateSampleList();
  NoFocus();
  slist->hide();
  if (Groove != nullptr && tgrooveb->isChecked()) Groove->show();
}

void TDrumsForm::NoFocus() {
  // Takes the focus away only if it lies within this window, so that calling this never disturbs a
  // field in another one.
  if (QWidget* f = QApplication::focusWidget(); f != nullptr && isAncestorOf(f)) f->clearFocus();
}

// Return value true swallows the event, false lets it go on to the watched widget. A key pressed
// in the sample list closes the list but still reaches it, while Enter and Escape in the number
// fields end there.
bool TDrumsForm::eventFilter(QObject* watched, QEvent* e) {
  // Docked, the window fills the panel it lives in.
  if (docked_ && e->type() == QEvent::Resize && watched == parentWidget()) setGeometry(parentWidget()->rect());
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (watched == slist) {
      slist->hide();
      NoFocus();
      return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      NoFocus();
      return true;
    }
  }
  if (e->type() == QEvent::FocusOut && watched == slist) slist->hide();
  if (e->type() == QEvent::MouseButtonPress && (watched == tools || watched == panel2)) NoFocus();
  return ToolWindow::eventFilter(watched, e);
}

void TDrumsForm::resizeEvent(QResizeEvent* e) {
  // While docked, the size belongs to the panel and not to the user's floating window, so Layout
  // is put back after the base class has handled the event. BoundsKept is called just for a
  // floating, active window.
  const struct WindowLayout kept = Layout;
  ToolWindow::resizeEvent(e);
  if (docked_) Layout = kept;
  canvas->setGeometry(Client()->rect());
  if (!docked_ && isActiveWindow() && Links.BoundsKept) Links.BoundsKept(Layout);
}

// A docked window has to tell its host that the panel is now free, and it takes the groove window
// down with it.
void TDrumsForm::closeEvent(QCloseEvent* e) {
  ToolWindow::closeEvent(e);
  if (docked_) {
    if (Links.DockedClosed) Links.DockedClosed();
    if (Groove != nullptr) Groove->hide();
  }
}

// Moves the window between its panel and its own frame. Docking without a panel does nothing. The
// floating layout is saved only on the change from floating to docked, so a repeated docking call
// cannot overwrite it with another one.
void TDrumsForm::SetDocked(bool docked) {
  QWidget* panel = Links.DockPanel ? Links.DockPanel() : nullptr;
  if (docked && panel == nullptr) return;
  const bool visible = isVisible();
  if (docked && !docked_) floating_layout_ = Layout;
  if (!docked && docked_) Layout = floating_layout_;
  // Set before the geometry changes, because resizeEvent and FormResize decide by this flag
  // whether Layout and the maximum width may be touched.
  docked_ = docked;
  if (docked) {
    setParent(panel, Qt::Widget);
    // The size limits of the floating window must go first, or setGeometry could not shrink the
    // window to a small panel.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(panel->rect());
    panel->installEventFilter(this);
  } else {
    if (panel != nullptr) panel->removeEventFilter(this);
    setParent(owner_, Qt::Tool);
    setMinimumSize(kDesignClientWidth, kDesignClientHeight);
    setMaximumSize(kMaxRows * DrumCellWidth + 152, kDesignClientHeight);
    // A width of 0 means no layout has been stored yet, and the window keeps the geometry it has.
    if (Layout.Width > 0) setGeometry(Layout.Left, Layout.Top, Layout.Width, Layout.Height);
  }
  // setParent hides a widget, so a window that was visible has to be shown again. Docking shows it
  // in any case.
  if (visible || docked) show();
}

// ---- Pattern, length and view --------------------------------------------------------------------------

DrumCells* TDrumsForm::Pattern() const {
  // Points straight into the song's buffer, so edits take effect in the song at once. The result
  // is null until cdpatttChange has allocated the pattern, and callers must test for that.
  std::uint8_t* data = DrumPatternData[CurDrumPattern & 0xFF];
  return data != nullptr ? AsDrumCells(data) : nullptr;
}

// A stored length of 0 counts as 1, so there is at least one line to show.
int TDrumsForm::Length() const {
  return std::clamp<int>(DrumPatternRows[CurDrumPattern & 0xFF], 1, kMaxRows);
}

int TDrumsForm::LinesPerBeat() const {
  // The sorv:: prefix is required: without it the name would mean this member function and not the
  // song setting. The result is used as a divisor in the drawing code, so it must not be 0.
  return EditorLinesPerBeat(sorv::LinesPerBeat);
}

int TDrumsForm::TicksPerLine() const {
  return EditorTicksPerLine(sorv::TicksPerLine);
}

int TDrumsForm::ClientWidth() const {
  return canvas->width();
}

// Counts the columns that hold pattern lines: with 19 visible columns, a pattern of 10 lines and
// scroll position 0 the result is 10. The lower limit catches a scroll position that lies past the
// end of a shorter pattern just selected.
int TDrumsForm::ShownLines() const {
  return std::clamp(std::min(DrumVisibleLines, Length() - DrumFirstLine), 0, kMaxRows);
}

// Makes the number in the spin box the current pattern and creates its buffer on first use. If the
// allocation fails, CurDrumPattern already holds the new number but Pattern() returns null, which
// the mouse and drawing code checks for.
void TDrumsForm::cdpatttChange() {
  const int n = cdpattt->value();
  CurDrumPattern = static_cast<std::uint16_t>(n);
  if (DrumPatternData[n] == nullptr) {
    PatternBuffer block = PatternBuffer::Allocate(kDrumPatternBytes);
    if (!block) return;
    // Release hands the block over to the table; otherwise it would be freed at the end of this
    // scope. The new pattern takes its length from the PatternRows entry of the same number,
    // limited to 1 to kMaxRows.
    DrumPatternData[n] = block.Release();
    DrumPatternRows[n] = static_cast<std::uint16_t>(std::clamp<int>(PatternRows[n], 1, kMaxRows));
  }
  // The order matters: lngtChange writes the field's value into the current pattern, so the field
  // must show the new pattern's length first, or the length of the previous pattern would be
  // stored in it. The direct call is needed because setValue emits nothing when both lengths are
  // equal.
  WriteDetached(lngt, [&] { lngt->setValue(Length()); });
  lngtChange();
  setWindowTitle(QStringLiteral("Drums Pattern - ") + Hex2(n));
  // The count covers the highest pattern selected so far: choosing pattern 5 raises a count of 3
  // to 6, and choosing a lower one leaves it.
  if (DrumPatternCount < n + 1) DrumPatternCount = static_cast<std::uint16_t>(n + 1);
  if (PlayState != 0 && Links.MayTakePlayPattern && Links.MayTakePlayPattern())
    PlayDrumPattern = static_cast<std::uint16_t>(n);
  Redraw();
}

// Stores the length alone and leaves the cells past the new end in the buffer, so they reappear
// when the pattern is made longer again. FormResize follows because the scroll range depends on
// the length.
void TDrumsForm::lngtChange() {
  if (Pattern() == nullptr) return;
  DrumPatternRows[CurDrumPattern & 0xFF] = static_cast<std::uint16_t>(lngt->value());
  if (DrumVisibleLines > 0) FormResize();
  offsetChange();
  DrawGrid();
}

void TDrumsForm::FormResize() {
  const int w = ClientWidth();
  offset->setGeometry(144, 216, std::max(w - 144 - 8, 16), 17);
  tools->setGeometry(0, 0, w, 30);
  // With 6 ticks per line a zoomed line is 120 pixels wide. A canvas of 548 pixels then holds (548
  // - 156) / 120 = 3 lines, against 19 in the normal view. The 156 is the 146 pixels left of the
  // grid plus a right margin of 10.
  DrumCellWidth = DrumZoom ? kTickWidth * TicksPerLine() : kTickWidth;
  DrumVisibleLines = std::clamp((w - 156) / DrumCellWidth, 0, kMaxRows);
  if (!docked_) setMaximumWidth(kMaxRows * DrumCellWidth + 152);
  const QSize size = canvas->size();
  // A new image loses what was drawn before; the Redraw at the end fills it again.
  if (Picture.size() != size) {
    Picture = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Picture.fill(palette().color(QPalette::Window));
  }
  {
    // Changing the maximum can change the value as well. The signal is blocked so that
    // offsetChange does not shift a picture that no longer fits the new cell width.
    const QSignalBlocker block(offset);
    if (Length() > DrumVisibleLines) {
      offset->setMaximum(Length() - DrumVisibleLines);
      offset->setPageStep(std::max(DrumVisibleLines, 1));
      offset->setEnabled(true);
    } else {
      offset->setMaximum(1);
      offset->setPageStep(1);
      offset->setEnabled(false);
    }
  }
  DrumFirstLine = Length() > DrumVisibleLines ? offset->value() : 0;
  Redraw();
}

// One wheel notch is a delta of 120 and moves one beat, or one line when zoomed. With 4 lines per
// beat the divisor is 30, so 120 gives 4 lines; turning the wheel away from the user scrolls
// towards the start.
void TDrumsForm::WheelScroll(int delta) {
  const int step = DrumZoom ? 1 : LinesPerBeat();
  offset->setValue(offset->value() - delta / (120 / step));
}

void TDrumsForm::modeClick(int mode) {
  // 0 moves, 1 selects and 2 edits; the mouse handlers branch on this number.
  DrumEditMode = static_cast<std::uint8_t>(mode);
}

// Scrolls the picture to the scroll bar's position. The selection rectangle is erased before the
// shift and drawn again afterwards, or its inverted pixels would be copied along and could not be
// erased at their old place.
void TDrumsForm::offsetChange() {
  const bool had_focus = !FocusRect.isEmpty();
  if (had_focus) DrawFocus();
  const int old_first = DrumFirstLine;
  DrumFirstLine = Length() > DrumVisibleLines ? offset->value() : 0;
  DrawRuler();
  const int moved = DrumFirstLine - old_first;
  if (moved != 0 && !Picture.isNull()) {
    // When hardly any drawn line would stay in view, copying gains nothing and the grid is drawn
    // afresh.
    if (std::abs(moved) >= DrumVisibleLines - 1) {
      DrawGrid();
    } else {
      // Copy the drawn lines sideways; only the lines that come into view are drawn.
      const int shown_width = DrumVisibleLines * DrumCellWidth;
      const QRect area(kLineLeft, kGridTop, shown_width, kLineBottom - kGridTop + 1);
      // A separate copy is taken because source and target overlap within the same image.
      const QImage part = Picture.copy(area);
      {
        // The block ends this painter before DrawCell opens its own, since an image can have only
        // one active painter at a time.
        QPainter p(&Picture);
        p.setClipRect(area);
        p.drawImage(kLineLeft - moved * DrumCellWidth, kGridTop, part);
      }
      const int shown = ShownLines();
      // Scrolling forward by 3 with 19 columns frees columns 16 to 18 on the right; scrolling back
      // by 3 frees columns 0 to 2 on the left.
      const int first_new = moved > 0 ? std::max(DrumVisibleLines - moved, 0) : 0;
      const int last_new = moved > 0 ? DrumVisibleLines - 1 : std::min(-moved, DrumVisibleLines) - 1;
      for (int v = first_new; v <= last_new; ++v) {
        if (v < shown) {
          for (int r = 0; r < kDrumTracks; ++r) DrawCell(DrumFirstLine + v, r);
        } else {
          QPainter p(&Picture);
          p.fillRect(kLineLeft + v * DrumCellWidth, kGridTop, DrumCellWidth, kLineBottom - kGridTop + 1,
                     SchemeColor(kBackgroundColor));
        }
      }
    }
  }
  if (had_focus) DrawFocus();
  canvas->update();
}

// ---- Drawing -------------------------------------------------------------------------------------------

void TDrumsForm::DrawCell(int line, int row) {
  // Draws a cell from the bottom layer up: background, grid lines, the pattern's hit, then a
  // floating hit on top. The position is not checked against the visible range, so callers must
  // pass a line that is in view.
  if (Picture.isNull()) return;
  const DrumCells* pattern = Pattern();
  QPainter p(&Picture);
  const int x0 = kLineLeft + (line - DrumFirstLine) * DrumCellWidth;
  const int y0 = kGridTop + kRowHeight * row;
  p.fillRect(x0, y0, DrumCellWidth, kRowHeight, SchemeColor(kBackgroundColor));
  p.setPen(SchemeColor(kGridColor));
  p.drawLine(x0, 61 + kRowHeight * row, x0 + DrumCellWidth - 1, 61 + kRowHeight * row);
  const int ticks = DrumZoom ? TicksPerLine() : 1;
  const bool beat_line = line % LinesPerBeat() == 0;
  for (int t = 0; t < ticks; ++t) {
    p.setPen(SchemeColor(beat_line || (DrumZoom && t == 0) ? kBeatColor : kGridColor));
    const int x = x0 + 10 + kTickWidth * t;
    // In the last row the tick lines are 3 pixels longer and reach kLineBottom.
    p.drawLine(x, y0, x, y0 + kRowHeight - 1 + (row == kDrumTracks - 1 ? kLineBottom - kGridBottom : 0));
  }
  const int cy = 60 + kRowHeight * row;
  const auto draw_hit = [&](const TDrumCell& c, int color) {
    p.setPen(SchemeColor(color));
    p.setBrush(SchemeColor(kBackgroundColor));
    // Zoomed, the outline spans the whole line, because the hit can lie on any of its ticks;
    // otherwise it is a diamond in the middle of the cell.
    if (DrumZoom) {
      const int l = x0 + 2, r = x0 + DrumCellWidth - 3;
      p.drawPolygon(QPolygon({QPoint(l, cy), QPoint(l + 8, cy - 8), QPoint(r - 8, cy - 8), QPoint(r, cy),
                              QPoint(r - 8, cy + 8), QPoint(l + 8, cy + 8)}));
    } else {
      const int cx = x0 + 10;
      p.drawPolygon(QPolygon({QPoint(cx, cy - 8), QPoint(cx + 8, cy), QPoint(cx, cy + 8), QPoint(cx - 8, cy)}));
    }
    const int tick = c.Hit & kDrumTickField;
    // A tick the current speed does not reach, or volume 0, leaves the outline empty. So does the
    // hit of 6 when a line has 6 ticks, since they count from 0.
    if (tick < TicksPerLine() && c.Volume != 0) {
      // The filled mark shows the volume: 128 gives radius 4 and 255 gives 7. Volumes from 1 to 31
      // give 0 and are shown as a single point, so they still differ from silence.
      const int radius = c.Volume / 32;
      const int cx = x0 + 10 + (DrumZoom ? kTickWidth * tick : 0);
      p.setPen(SchemeColor(color));
      p.setBrush(SchemeColor(color));
      if (radius == 0) {
        p.drawPoint(cx, cy);
      } else {
        p.drawPolygon(QPolygon({QPoint(cx, cy - radius), QPoint(cx + radius, cy), QPoint(cx, cy + radius),
                                QPoint(cx - radius, cy)}));
      }
    }
  };
  if (pattern != nullptr && line < Length() && IsHit((*pattern)[line].Cells[row]))
    draw_hit((*pattern)[line].Cells[row], kHitColor);
  if (const TDrumCell* f = FloatingCellOver(Block, Length(), line, row); f != nullptr && IsHit(*f))
    draw_hit(*f, kFloatingColor);
}

void TDrumsForm::DrawGrid() {
  if (Picture.isNull()) return;
  const bool had_focus = !FocusRect.isEmpty();
  {
    // This painter too must be gone before DrawCell starts another one on the same image. The
    // horizontal lines end at the last pattern line, leaving the space behind a short pattern
    // blank.
    QPainter p(&Picture);
    p.fillRect(kGridLeft, kGridTop, ClientWidth() - 10 - kGridLeft, kLineBottom - kGridTop + 1,
               SchemeColor(kBackgroundColor));
    p.setPen(SchemeColor(kGridColor));
    for (int r = 0; r < kDrumTracks; ++r)
      p.drawLine(kGridLeft, 61 + kRowHeight * r, kLineLeft + ShownLines() * DrumCellWidth - 1, 61 + kRowHeight * r);
  }
  if (Pattern() != nullptr)
    for (int v = 0; v < ShownLines(); ++v)
      for (int r = 0; r < kDrumTracks; ++r) DrawCell(DrumFirstLine + v, r);
  // The rectangle was drawn over the old picture: draw it again on the new one.
  if (had_focus) {
    // Emptying FocusRect marks the rectangle as not drawn. Without this DrawFocus would take its
    // call for an erase and lose track of the rectangle, which is now visible on the fresh grid.
    FocusRect = QRect();
    DrawFocus();
  }
  canvas->update();
}

void TDrumsForm::DrawRowNames() {
  if (Picture.isNull()) return;
  QPainter p(&Picture);
  p.setFont(font());
  for (int r = 0; r < kDrumTracks; ++r) {
    const QRect box(kNamesLeft, kGridTop + kRowHeight * r, kNamesWidth, kRowHeight);
    p.fillRect(box, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    // The map holds 16-bit entries, but only the low byte selects a sample.
    const int sample = DrumSampleMap[static_cast<std::size_t>(r)] & 0xFF;
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(box.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
               Hex2(sample) + QLatin1Char(' ') + QString::fromStdString(std::string(SampleNames[sample].View())));
  }
}

// Clears the whole strip first, which also wipes the play marker; DrawPlayPosition relies on that.
void TDrumsForm::DrawRuler() {
  if (Picture.isNull()) return;
  QPainter p(&Picture);
  p.fillRect(144, kRulerTop, std::max(ClientWidth() - 6 - 144, 0), kRulerBottom - kRulerTop + 1,
             palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::WindowText));
  QFont small = font();
  small.setPixelSize(10);
  p.setFont(small);
  for (int v = 0; v < ShownLines(); ++v) {
    const int line = DrumFirstLine + v;
    // The normal view has room for numbers on beat lines only: 0, 4, 8 and so on with 4 lines per
    // beat. Zoomed, the lines are wide enough for a number each.
    if (!DrumZoom && line % LinesPerBeat() != 0) continue;
    const int x = 158 + v * DrumCellWidth;
    p.drawText(QRect(x - 20, kRulerTop, 40, 46 - kRulerTop), Qt::AlignHCenter | Qt::AlignBottom,
               QString::number(line));
  }
}

void TDrumsForm::Redraw() {
  if (Picture.isNull()) return;
  {
    QPainter p(&Picture);
    p.fillRect(Picture.rect(), palette().color(QPalette::Window));
    // The sunken frame round the grid.
    const QRect frame(kGridLeft - 2, kGridTop - 2, ClientWidth() - 10 - kGridLeft + 4, kLineBottom - kGridTop + 5);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(frame.topLeft(), frame.topRight());
    p.drawLine(frame.topLeft(), frame.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(frame.bottomLeft(), frame.bottomRight());
    p.drawLine(frame.topRight(), frame.bottomRight());
  }
  // The fill above has wiped the selection rectangle, so it must no longer count as drawn, and
  // DrawGrid will not bring it back.
  FocusRect = QRect();
  DrawGrid();
  DrawRowNames();
  DrawRuler();
  canvas->update();
}

QRect TDrumsForm::SelectionRect() const {
  const int l0 = std::min(AnchorLine, CornerLine), l1 = std::max(AnchorLine, CornerLine);
  const int r0 = std::min(AnchorRow, CornerRow), r1 = std::max(AnchorRow, CornerRow);
  return QRect(kLineLeft + (l0 - DrumFirstLine) * DrumCellWidth, kGridTop + kRowHeight * r0,
               (l1 - l0 + 1) * DrumCellWidth, (r1 - r0 + 1) * kRowHeight);
}

void TDrumsForm::DrawFocus() {
  if (Picture.isNull()) return;
  // Inverting twice gives the picture back: the same call draws and erases.
  QPainter p(&Picture);
  // This mode inverts the pixels below whatever the brush colour is.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.setClipRect(QRect(kGridLeft, kGridTop, ClientWidth() - 10 - kGridLeft, kLineBottom - kGridTop + 1));
  // FocusRect is both the flag and the memory: empty means nothing is drawn, otherwise it holds
  // the exact rectangle to erase, even if the corners or the scroll position have changed since.
  const QRect r = FocusRect.isEmpty() ? SelectionRect() : FocusRect;
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(r.left(), r.top(), r.width(), 1);
  p.drawRect(r.left(), r.bottom(), r.width(), 1);
  // The sides leave out the top and bottom pixel, because corners inverted twice in one call would
  // turn back and stay unmarked.
  p.drawRect(r.left(), r.top() + 1, 1, r.height() - 2);
  p.drawRect(r.right(), r.top() + 1, 1, r.height() - 2);
  FocusRect = FocusRect.isEmpty() ? r : QRect();
  canvas->update();
}

void TDrumsForm::DrawPlayPosition() {
  // While a selection is being dragged, the view must not scroll away under the pointer.
  if (DrumButtonDown && DrumEditMode == 1) return;
  const int line = PlayDrumRow;
  if (Links.Following && Links.Following() && DrumVisibleLines > 0 &&
      (line < DrumFirstLine || line >= DrumFirstLine + DrumVisibleLines))
    offset->setValue((line / DrumVisibleLines) * DrumVisibleLines);
  DrawRuler();
  if (line >= DrumFirstLine && line < DrumFirstLine + ShownLines()) {
    QPainter p(&Picture);
    const int x = 146 + (line - DrumFirstLine) * DrumCellWidth;
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::ButtonText));
    p.drawPolygon(QPolygon({QPoint(x, 34), QPoint(x + 16, 34), QPoint(x + 8, 42)}));
  }
  canvas->update(QRect(144, kRulerTop, ClientWidth(), kRulerBottom - kRulerTop + 1));
}

void TDrumsForm::UpdateSampleList() {
  // A hidden window skips the refill; FormShow goes through FormActivate, which calls this again.
  if (!isVisible() || FT2Mode) return;
  const QSignalBlocker block(slist);
  slist->clear();
  for (int s = 0; s < kPoolSamples; ++s)
    slist->addItem(Hex2(s) + QLatin1Char(' ') + QString::fromStdString(std::string(SampleNames[s].View())));
  DrawRowNames();
  DrawGrid();
}

// ---- Mouse ---------------------------------------------------------------------------------------------

int TDrumsForm::TickAt(int x, int line) const {
  // Zoomed, the pointer picks the tick: with 6 ticks per line, x = 290 gives 144 / 20 = 7, and 7 %
  // 6 = 1. In the normal view the groove table decides, and where in the cell the pointer stands
  // does not matter.
  if (DrumZoom) return ((x - kGridLeft) / kTickWidth) % TicksPerLine();
  return GrooveTick(line, sorv::LinesPerBeat, GrooveTable);
}

// Returns nothing outside the grid, in the leftover strip right of the last full column, and past
// the end of the pattern. Pixel 146 still belongs to the first line, since -1 / 20 rounds to 0.
std::optional<std::pair<int, int>> TDrumsForm::CellAt(QPoint p) const {
  if (p.x() < kGridLeft || p.x() > ClientWidth() - 11 || p.y() < kGridTop || p.y() > kGridBottom) return {};
  const int line = DrumFirstLine + (p.x() - kLineLeft) / DrumCellWidth;
  const int row = (p.y() - kGridTop) / kRowHeight;
  if (line - DrumFirstLine >= DrumVisibleLines || line >= Length()) return {};
  return std::pair{line, row};
}

void TDrumsForm::FormMouseDown(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  DrumCells* pattern = Pattern();
  if (pattern == nullptr) return;
  NoFocus();
  slist->hide();
  HoverLine = HoverRow = -1;
  if (button == Qt::RightButton && p.x() >= kNamesLeft && p.x() <= 135 && p.y() >= kGridTop && p.y() <= 205) {
    // The rows are 20 pixels high, so y = 95 gives (95 - 50) / 20 = 2. ListRow remembers the track
    // until the user picks a sample from the list.
    ListRow = (p.y() - kGridTop) / kRowHeight;
    slist->move(kNamesLeft, kGridTop + kRowHeight * ListRow);
    slist->setCurrentIndex(DrumSampleMap[static_cast<std::size_t>(ListRow)] & 0xFF);
    slist->show();
    slist->showPopup();
    return;
  }
  const auto cell = CellAt(p);
  if (!cell) return;
  const auto [line, row] = *cell;
  HoverLine = line;
  HoverRow = row;
  const int tick = TickAt(p.x(), line);
  // Set only for a press inside a cell; moves and releases after a press elsewhere are ignored on
  // the strength of this flag.
  DrumButtonDown = true;
  const int length = Length();
  switch (DrumEditMode) {
    case 1:
      if (button == Qt::LeftButton) {
        AnchorLine = CornerLine = line;
        AnchorRow = CornerRow = row;
        // Makes the next DrawFocus draw a new rectangle at the anchor instead of erasing.
        FocusRect = QRect();
        DrawFocus();
      }
      break;
    case 2:
      if (button == Qt::RightButton) {
        ClearCell(*pattern, line, row);
      } else if (button == Qt::LeftButton && (mods & Qt::AltModifier)) {
        // Alt and the left button take the volume of the cell over as the current one; the cell
        // itself is not written.
        if (const auto v = PickVolume(*pattern, line, row)) {
          DrumVolume = *v;
          WriteDetached(volt, [&] { volt->setValue(*v); });
        }
      } else if (button == Qt::LeftButton) {
        WriteHit(*pattern, line, row, tick, DrumVolume);
      }
      DrawCell(line, row);
      canvas->update();
      break;
    default:
      // The floating cells lie above the pattern, so they are tried first. With Shift the cell
      // goes back through PutBackCell and no drag begins.
      if (FloatingHitOver(Block, length, line, row)) {
        DrumDragging = true;
        if (mods & Qt::ShiftModifier) {
          PutBackCell(Block, *pattern, length, line, row);
          DrumDragging = false;
        } else {
          AnchorLine = line;
          AnchorRow = row;
        }
      } else if (IsHit((*pattern)[line].Cells[row])) {
        if (button == Qt::RightButton) {
          DrumVolume = (*pattern)[line].Cells[row].Volume;
          WriteDetached(volt, [&] { volt->setValue(DrumVolume); });
        } else {
          // Without Shift the cells floating so far are merged before the new one is lifted; with
          // Shift the new one joins them.
          if (!(mods & Qt::ShiftModifier)) MergeFloatingSelection(Block, *pattern, length);
          LiftCell(Block, *pattern, length, line, row);
          DrumDragging = true;
          AnchorLine = line;
          AnchorRow = row;
        }
      } else {
        // A click beside any hit settles the floating cells where they are.
        MergeFloatingSelection(Block, *pattern, length);
      }
      DrawGrid();
      break;
  }
}

void TDrumsForm::FormMouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers) {
  DrumCells* pattern = Pattern();
  if (pattern == nullptr) return;
  const bool outside =
      p.x() < kGridLeft || p.x() > ClientWidth() - 10 || p.y() < kGridTop || p.y() > kGridBottom;
  if (outside) {
    // Dragging past the left or right edge scrolls by one line for each move event, so the pointer
    // has to keep moving to scroll on.
    if (DrumButtonDown && (DrumDragging || DrumEditMode == 1)) {
      if (p.x() < kGridLeft) offset->setValue(offset->value() - 1);
      if (p.x() > ClientWidth() - 10) offset->setValue(offset->value() + 1);
    }
    canvas->unsetCursor();
    return;
  }
  if (DrumEditMode == 0) {
    canvas->setCursor(Qt::ArrowCursor);
  } else if (DrumEditMode == 1) {
    canvas->setCursor(Qt::CrossCursor);
  } else {
    canvas->setCursor(Links.PenCursor ? Links.PenCursor() : QCursor(Qt::CrossCursor));
  }
  const auto cell = CellAt(p);
  if (!cell) return;
  const auto [line, row] = *cell;
  const int tick = TickAt(p.x(), line);
  // Updated before the button test, so the label follows a pointer that just hovers.
  posl->setText(QStringLiteral("%1 - %2").arg(line).arg(tick));
  if (!DrumButtonDown || buttons == Qt::NoButton) return;
  switch (DrumEditMode) {
    case 1:
      if (line != CornerLine || row != CornerRow) {
        DrawFocus();  // erase
        CornerLine = line;
        CornerRow = row;
        DrawFocus();
      }
      break;
    case 2:
      // The comparison is exact: the cell is written with the left button alone and cleared with
      // the right button alone.
      if (buttons == Qt::LeftButton) {
        WriteHit(*pattern, line, row, tick, DrumVolume);
      } else if (buttons == Qt::RightButton) {
        ClearCell(*pattern, line, row);
      }
      DrawCell(line, row);
      canvas->update();
      break;
    default:
      if (DrumDragging && (line != AnchorLine || row != AnchorRow)) {
        Block.LineOffset += line - AnchorLine;
        Block.RowOffset += row - AnchorRow;
        AnchorLine = line;
        AnchorRow = row;
        DrawGrid();
      }
      break;
  }
  HoverLine = line;
  HoverRow = row;
}

void TDrumsForm::FormMouseUp(QPoint, Qt::MouseButton, Qt::KeyboardModifiers mods) {
  if (!DrumButtonDown) return;
  DrumButtonDown = false;
  DrumCells* pattern = Pattern();
  // Releasing ends the drag, but the block keeps floating until something merges it or puts it
  // back.
  if (DrumEditMode == 0) {
    DrumDragging = false;
  } else if (DrumEditMode == 1 && pattern != nullptr) {
    // Erased before DrawGrid, which would otherwise draw the rectangle again. Ctrl puts the
    // enclosed cells back, Shift adds them to those already floating, and with neither key the
    // earlier ones are merged first.
    if (!FocusRect.isEmpty()) DrawFocus();
    const int length = Length();
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) MergeFloatingSelection(Block, *pattern, length);
    if (mods & Qt::ControlModifier) {
      PutBackRectangle(Block, *pattern, length, AnchorLine, AnchorRow, CornerLine, CornerRow);
    } else {
      LiftRectangle(Block, *pattern, length, AnchorLine, AnchorRow, CornerLine, CornerRow);
    }
    DrawGrid();
  }
  HoverRow = -1;
}

void TDrumsForm::FormDblClick(QPoint p) {
  // Reacts only over the column of sample names and opens the sample of that track.
  if (p.x() < kNamesLeft || p.x() > 135 || p.y() < kGridTop || p.y() > kGridBottom) return;
  const int row = (p.y() - kGridTop) / kRowHeight;
  if (Links.ShowSample) Links.ShowSample(DrumSampleMap[static_cast<std::size_t>(row)] & 0xFF);
}

// ---- Commands ------------------------------------------------------------------------------------------

void TDrumsForm::Copy() {
  DrumCells* pattern = Pattern();
  if (pattern == nullptr) return;
  CopyDrums(Block, *pattern);
  tpasteb->setEnabled(true);
}

void TDrumsForm::Cut() {
  DrumCells* pattern = Pattern();
  if (pattern == nullptr) return;
  CutDrums(Block, *pattern);
  tpasteb->setEnabled(true);
  DrawGrid();
}

void TDrumsForm::Paste() {
  if (!PasteDrums(Block, DrumFirstLine, DrumFirstLine + std::max(DrumVisibleLines, 1) - 1)) return;
  DrawGrid();
}

void TDrumsForm::ClearFloatingSelection() {
  // The prefix selects the free function; the plain name would find this member, which takes no
  // argument.
  sorv::ClearFloatingSelection(Block);
  DrawGrid();
}

// Returns true when the key was used. Codes 45, 46 and 47 stand for X, C and V, 211 for Delete,
// and 78 and 74 for plus and minus on the keypad, as mapped in keyPressEvent.
bool TDrumsForm::DrumEditorKey(std::uint8_t scan, bool ctrl) {
  if (ctrl) {
    switch (scan) {
      case 45: Cut(); return true;
      case 46: Copy(); return true;
      case 47: Paste(); return true;
      default: return false;
    }
  }
  switch (scan) {
    case 211: ClearFloatingSelection(); return true;
    // Steps by 8 within 0 to 255, and the spin box signal passes the new value on to DrumVolume.
    case 78: volt->stepUp(); return true;
    case 74: volt->stepDown(); return true;
    default: return false;
  }
}

// Keys that reach the window itself (the program's key dispatcher takes them first when it runs).
void TDrumsForm::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  // 0 means no key for the editor. X without Ctrl is mapped as well, but DrumEditorKey refuses it
  // and the event goes to the base class.
  std::uint8_t scan = 0;
  switch (e->key()) {
    case Qt::Key_X: scan = 45; break;
    case Qt::Key_C: scan = 46; break;
    case Qt::Key_V: scan = 47; break;
    case Qt::Key_Delete: scan = 211; break;
    case Qt::Key_Plus: scan = (e->modifiers() & Qt::KeypadModifier) ? 78 : 0; break;
    case Qt::Key_Minus: scan = (e->modifiers() & Qt::KeypadModifier) ? 74 : 0; break;
    default: break;
  }
  if (scan != 0 && DrumEditorKey(scan, ctrl)) return;
  ToolWindow::keyPressEvent(e);
}

void TDrumsForm::Load() {
  FileDialogRequest request;
  request.title = QString::fromUtf8(Text(TextKey::LoadPatternTitle));
  request.filter = QString::fromStdString(FileFilters.PatternFilter);
  request.folder = QString::fromStdString(PatternFolder);
  const auto chosen = Prompts().OpenDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  const std::filesystem::path file(chosen->files.first().toStdString());
  PatternFolder = file.parent_path().string();
  LoadPatternFile(file, static_cast<std::uint8_t>(CurDrumPattern), TrackCount, kDrumPatternKind);
  // Picks up the length and cells now stored for the current pattern and draws them.
  cdpatttChange();
}

void TDrumsForm::Save() {
  FileDialogRequest request;
  request.title = QString::fromUtf8(Text(TextKey::SavePatternTitle));
  request.filter = QString::fromStdString(FileFilters.PatternFilter);
  request.folder = QString::fromStdString(PatternFolder);
  request.file_name = QStringLiteral("Pattern") + Hex2(CurDrumPattern) + QStringLiteral(".vqp");
  const auto chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  std::filesystem::path file(chosen->files.first().toStdString());
  // A name typed without an extension gets one; an extension the user chose is kept.
  if (!file.has_extension()) file += ".VQP";
  PatternFolder = file.parent_path().string();
  SavePatternFile(file, static_cast<std::uint8_t>(CurDrumPattern), TrackCount, kDrumPatternKind);
}

// ---- TGrooveForm ---------------------------------------------------------------------------------------

TGrooveForm::TGrooveForm(QWidget* owner) : ToolWindow(owner) {
  setObjectName(QStringLiteral("TGrooveForm"));
  setWindowTitle(QStringLiteral("Groove"));
  QWidget* client = Client();
  auto* bevel = new Bevel(client);
  bevel->SetShape(Bevel::Shape::BottomLine);
  bevel->setGeometry(0, 0, 104, 20);
  auto* line = new QLabel(QStringLiteral("Line"), client);
  line->move(4, 4);
  auto* tick = new QLabel(QStringLiteral("Tick"), client);
  tick->move(40, 4);
}

void TGrooveForm::FormCreate() {
  QWidget* client = Client();
  // Builds the 32 rows once and fills them before connecting, so the first texts are not written
  // back to the table. FormActivate later shows as many as a beat has lines.
  for (int n = 0; n < 32; ++n) {
    Labels[n] = new QLabel(QString::number(n), client);
    Labels[n]->setGeometry(8, 26 + 20 * n, 28, 16);
    Ticks[n] = new QLineEdit(client);
    Ticks[n]->setObjectName(QStringLiteral("tick%1").arg(n));
    Ticks[n]->setGeometry(40, 24 + 20 * n, 32, 20);
    Ticks[n]->setText(QString::number(GrooveTable[static_cast<std::size_t>(n)]));
    Ticks[n]->installEventFilter(this);
    connect(Ticks[n], &QLineEdit::textChanged, this, [this, n] { tickChange(n); });
  }
  Client()->setFixedSize(104, 96);
}

void TGrooveForm::FormActivate() {
  const int lines = EditorLinesPerBeat(sorv::LinesPerBeat);
  for (int n = 0; n < 32; ++n) {
    const bool shown = n < lines;
    // Only visible fields are refreshed; a field that appears after the beat grows is filled at
    // that moment. WriteDetached wraps the write, as it does for the spin boxes, so that showing a
    // value is not taken for an edit.
    if (shown)
      WriteDetached(Ticks[n], [&] { Ticks[n]->setText(QString::number(GrooveTable[static_cast<std::size_t>(n)])); });
    Labels[n]->setVisible(shown);
    Ticks[n]->setVisible(shown);
  }
  // With 4 lines per beat the height is 4 * 20 + 28 = 108, and the last field ends at 24 + 3 * 20
  // + 20 = 104.
  Client()->setFixedSize(96, lines * 20 + 28);
  adjustSize();
}

void TGrooveForm::tickChange(int tag) {
  // Takes effect with each typed character and applies to hits placed from then on; hits already
  // in a pattern carry their own tick and do not move.
  GrooveTable[static_cast<std::size_t>(tag)] =
      static_cast<std::uint8_t>(ParseUnsigned(Ticks[tag]->text().toStdString()));
}

bool TGrooveForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Enter and Escape just leave the field. They are swallowed here, so the window does not act
    // on them.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
      return true;
    }
  }
  return ToolWindow::eventFilter(watched, e);
}

void TGrooveForm::mousePressEvent(QMouseEvent* e) {
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  ToolWindow::mousePressEvent(e);
}

void TGrooveForm::closeEvent(QCloseEvent* e) {
  ToolWindow::closeEvent(e);
  // The callback unchecks the groove button, whose handler then hides this window. Hiding sends no
  // close event, so the two do not call each other in a loop.
  if (Closed) Closed();
}

}  // namespace sorv
