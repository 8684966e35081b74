/*
 * Shows one plug-in in a window: a toolbar for bypass, programs, preset files, output, pan and
 * side-chain, above either the plug-in's own editor or a grid of parameter faders. AttachPlugin
 * binds the plug-in, fills the toolbar and picks the view; Tag must be set by then, because
 * SlotRecord finds the slot through it. After that the handlers write to the slot or the plug-in,
 * and the plug-in's OnUpdate hook reports changes back through PluginUpdated. The child widgets
 * only pass paint and input on to the window, which holds selection, scroll position and drag
 * state. Detach takes the hook off again.
 */
#include "tracker/editors/mixer/plugin_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/forms/key_events.h"
#include "platform/forms/prompts.h"
#include "platform/system/opener.h"
#include "tracker/editors/mixer/mixer_rules.h"
#include "tracker/engine/plugins/preset_files.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {

using namespace mixer;

// These three are static and so shared by all plug-in windows; a preset folder chosen in one is
// where the next one starts.
PluginWindowLinks TVSTWindow::Links;
QString TVSTWindow::PresetFolder;
std::string TVSTWindow::WebHost = "www.example.test";

namespace {

// Equal to kFaderTravel, by which ParamAfterDrag divides, so a dragged knob follows the pointer
// pixel for pixel.
constexpr int kKnobTravel = 116;

QString Trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

}  // namespace

BypassBox::BypassBox(TVSTWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("onp"));
  setFixedSize(32, 22);
}

void BypassBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect box(4, 3, 24, 16);
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  // The lamp is read from the plug-in at each paint, so onpClick has only to ask for an update.
  const bool lit = window_.WindowPlugin && !window_.WindowPlugin->Paused;
  const QRect face(6, 5, 20, 12);
  p.fillRect(face, lit ? QColor(0, 230, 0) : QColor(48, 48, 48));
  QFont f = font();
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.setPen(lit ? Qt::black : QColor(150, 150, 150));
  p.drawText(face, Qt::AlignCenter, QStringLiteral("ON"));
}

void BypassBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) window_.onpClick();
}

ParamView::ParamView(TVSTWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("params"));
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
}
void ParamView::keyPressEvent(QKeyEvent* e) {
  const auto scan = ScanCodeFromX11(e->nativeScanCode());
  // A key that KeyDown does not take goes to the base class, which lets it travel on to the
  // parent.
  if (scan && window_.KeyDown(scan->code)) return;
  QWidget::keyPressEvent(e);
}
void ParamView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  window_.PaintParams(p);
}
void ParamView::mousePressEvent(QMouseEvent* e) {
  // Keys reach this widget only with the focus, and they act on the parameter that the click
  // selects.
  setFocus(Qt::MouseFocusReason);
  if (e->button() == Qt::LeftButton) window_.ParamMouseDown(e->position().toPoint());
}
// Qt delivers the second of two quick presses as a double click; without this, fast clicks beside
// a knob would lose every other step.
void ParamView::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }
void ParamView::mouseMoveEvent(QMouseEvent* e) { window_.ParamMouseMove(e->position().toPoint()); }
void ParamView::mouseReleaseEvent(QMouseEvent*) { window_.ParamMouseUp(); }
void ParamView::wheelEvent(QWheelEvent* e) {
  if (window_.WheelChange(e->angleDelta().y())) e->accept();
}

EditorHost::EditorHost(TVSTWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("vstw"));
  // The plug-in's editor needs a real window handle to draw into. The next attribute keeps the
  // parents from being turned into native windows as well.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_DontCreateNativeAncestors);
}

std::uintptr_t EditorHost::WindowId() { return static_cast<std::uintptr_t>(winId()); }

void EditorHost::SetEditorSize(int width, int height) {
  // A size that is empty or negative is ignored, and the host keeps the one it had.
  if (width <= 0 || height <= 0) return;
  setFixedSize(width, height);
  (void)window_;
}

TVSTWindow::TVSTWindow(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("VSTWindow"));
  setWindowTitle(QStringLiteral("VST"));
  // The slot owns this window, so closing must not delete it behind the owner's back; closeEvent
  // hands it over first.
  setAttribute(Qt::WA_DeleteOnClose, false);
  tvst = new QToolBar(Client());
  tvst->setObjectName(QStringLiteral("tvst"));
  tvst->setIconSize(QSize(16, 16));
  onp = new BypassBox(*this, tvst);
  tvst->addWidget(onp);
  keyb = new QToolButton(tvst);
  keyb->setObjectName(QStringLiteral("keyb"));
  keyb->setText(QStringLiteral("Kbd"));
  keyb->setCheckable(true);
  keyb->setFocusPolicy(Qt::NoFocus);
  tvst->addWidget(keyb);
  presetc = new QComboBox(tvst);
  presetc->setObjectName(QStringLiteral("presetc"));
  presetc->setEditable(true);
  // Typed text is a new name for the current program, not a search or a new entry, so both
  // completion and insertion are off.
  presetc->setCompleter(nullptr);
  presetc->setInsertPolicy(QComboBox::NoInsert);
  presetc->setMaxVisibleItems(32);
  presetc->setFixedWidth(192);
  tvst->addWidget(presetc);
  // activated comes only from a choice by the user, so setting the index in code does not switch
  // the program.
  connect(presetc, &QComboBox::activated, this, [this](int i) { presetcClick(i); });
  connect(presetc->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { RenameProgram(presetc->lineEdit()->text()); });
  connect(presetc->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // Leaving the list shows the current program again.
    if (WindowPlugin) presetc->setCurrentIndex(std::min(WindowPlugin->GetProgramNr(), presetc->count() - 1));
  });
  presetprev = new QToolButton(tvst);
  presetprev->setObjectName(QStringLiteral("presetprev"));
  presetprev->setArrowType(Qt::LeftArrow);
  presetnext = new QToolButton(tvst);
  presetnext->setObjectName(QStringLiteral("presetnext"));
  presetnext->setArrowType(Qt::RightArrow);
  tvst->addWidget(presetprev);
  tvst->addWidget(presetnext);
  connect(presetprev, &QToolButton::clicked, this, [this] { StepProgram(-1); });
  connect(presetnext, &QToolButton::clicked, this, [this] { StepProgram(1); });
  loadpb = new QToolButton(tvst);
  loadpb->setObjectName(QStringLiteral("loadpb"));
  loadpb->setText(QStringLiteral("File"));
  ppopup = new QMenu(loadpb);
  ppopup->setObjectName(QStringLiteral("ppopup"));
  auto add = [this](const char* name, const QString& text, std::function<void()> run) {
    QAction* a = ppopup->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, std::move(run));
  };
  const bool english = FormsEnglish();
  add("mloadp", english ? QStringLiteral("Load a preset...") : QStringLiteral("Charger un preset..."),
      [this] { LoadPreset(false); });
  add("msavep", english ? QStringLiteral("Save the preset...") : QStringLiteral("Sauver le preset..."),
      [this] { SavePreset(false); });
  ppopup->addSeparator();
  add("mloadb", english ? QStringLiteral("Load a bank...") : QStringLiteral("Charger une banque..."),
      [this] { LoadPreset(true); });
  add("msaveb", english ? QStringLiteral("Save the bank...") : QStringLiteral("Sauver la banque..."),
      [this] { SavePreset(true); });
  loadpb->setMenu(ppopup);
  loadpb->setPopupMode(QToolButton::InstantPopup);
  tvst->addWidget(loadpb);
  vstinfob = new QToolButton(tvst);
  vstinfob->setObjectName(QStringLiteral("vstinfob"));
  vstinfob->setText(QStringLiteral("?"));
  connect(vstinfob, &QToolButton::clicked, this, [this] { vstinfobClick(); });
  tvst->addWidget(vstinfob);
  trackc = new QComboBox(tvst);
  trackc->setObjectName(QStringLiteral("trackc"));
  trackc->setFixedWidth(152);
  trackc->setMaxVisibleItems(32);
  connect(trackc, &QComboBox::activated, this, [this](int i) { trackcChange(i); });
  tvst->addWidget(trackc);
  auto* panel = new QWidget(tvst);
  panel->setObjectName(QStringLiteral("Panel1"));
  auto* pl = new QHBoxLayout(panel);
  pl->setContentsMargins(4, 0, 4, 0);
  pl->addWidget(new QLabel(QStringLiteral("Pan:"), panel));
  dpanb = new QSlider(Qt::Horizontal, panel);
  dpanb->setObjectName(QStringLiteral("dpanb"));
  // The range is that of the signed byte the slot stores; the leftmost position, -128, is the one
  // PanText shows as "P".
  dpanb->setRange(-128, 127);
  dpanb->setPageStep(16);
  dpanb->setTickInterval(32);
  dpanb->setTickPosition(QSlider::TicksBelow);
  dpanb->setFixedWidth(96);
  connect(dpanb, &QSlider::valueChanged, this, [this](int v) { dpanbChange(v); });
  pl->addWidget(dpanb);
  dpant = new QLineEdit(QStringLiteral("MID"), panel);
  dpant->setObjectName(QStringLiteral("dpant"));
  dpant->setMaxLength(4);
  dpant->setFixedWidth(36);
  // textEdited comes from typing alone, so the setText calls elsewhere need no blocker, unlike
  // changes to the slider.
  connect(dpant, &QLineEdit::textEdited, this, [this](const QString& t) { dpantChange(t); });
  pl->addWidget(dpant);
  tvst->addWidget(panel);
  pinput = new QWidget(tvst);
  pinput->setObjectName(QStringLiteral("pinput"));
  auto* il = new QHBoxLayout(pinput);
  il->setContentsMargins(4, 0, 4, 0);
  il->addWidget(new QLabel(QStringLiteral("S-C Input:"), pinput));
  linput = new QLabel(QStringLiteral("Default"), pinput);
  linput->setObjectName(QStringLiteral("linput"));
  QFont bold = linput->font();
  bold.setBold(true);
  linput->setFont(bold);
  linput->setCursor(Qt::PointingHandCursor);
  linput->setContextMenuPolicy(Qt::CustomContextMenu);
  linput->installEventFilter(this);
  il->addWidget(linput);
  // A widget in a toolbar is shown and hidden through its action, so the action gets a name by
  // which AttachPlugin can find it.
  QAction* pin = tvst->addWidget(pinput);
  pin->setObjectName(QStringLiteral("pinputaction"));
  pminput = new QMenu(this);
  pminput->setObjectName(QStringLiteral("pminput"));
  connect(linput, &QLabel::customContextMenuRequested, this,
          [this](QPoint at) { BuildSideChainMenu()->popup(linput->mapToGlobal(at)); });

  auto* body = new QWidget(Client());
  auto* bl = new QHBoxLayout(body);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  vstw = new EditorHost(*this, body);
  params = new ParamView(*this, body);
  scroll = new QScrollBar(Qt::Vertical, body);
  scroll->setObjectName(QStringLiteral("scroll"));
  // One step is a whole row, which holds two parameters.
  scroll->setSingleStep(2);
  scroll->hide();
  params->hide();
  // Runs for moves by the user and from WheelChange. FormResize and KeyDown block the signal,
  // since this handler drops the selection.
  connect(scroll, &QScrollBar::valueChanged, this, [this](int v) {
    // Kept even so that even parameters stay in the left column, as PaintParams and ParamAt both
    // assume.
    FirstParam = v & ~1;
    SelectedParam = -1;
    RedrawParams();
  });
  bl->addWidget(vstw, 0, Qt::AlignLeft | Qt::AlignTop);
  bl->addWidget(params, 1);
  bl->addWidget(scroll);
  auto* layout = new QVBoxLayout(Client());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tvst);
  layout->addWidget(body, 1);
  layout->setSizeConstraint(QLayout::SetDefaultConstraint);
}

TVSTWindow::~TVSTWindow() { Detach(); }

// Tag is the slot's index plus one, so Tag 3 means PluginSlots[2], and 0 means none. The pointers
// are only compared, never followed, so a slot that has since received another plug-in gives null
// even if the old one is gone.
TPluginSlot* TVSTWindow::SlotRecord() const {
  if (Tag <= 0 || Tag > kPluginSlots) return nullptr;
  TPluginSlot& s = PluginSlots[Tag - 1];
  return s.Plugin.get() == WindowPlugin ? &s : nullptr;
}

PluginEditorPanel& TVSTWindow::EditorPanel() { return *vstw; }

void TVSTWindow::AttachPlugin(TVSTPlugin* plugin) {
  WindowPlugin = plugin;
  // The hook captures this window, so it has to be removed before the window is destroyed; Detach
  // does that.
  plugin->OnUpdate = [this] { PluginUpdated(); };
  // Sends the stored source through sciClick to bring the label in line; the slot gets its own
  // value back.
  sciClick(SlotRecord() ? SlotRecord()->SideChain : 0);
  // The side-chain group is shown only for a plug-in with more than two inputs.
  if (QAction* a = tvst->findChild<QAction*>(QStringLiteral("pinputaction"))) a->setVisible(plugin->numInputs > 2);
  setWindowTitle(QString::fromStdString(GetPluginDisplayName(Slot(), false)));
  FillTrackCombo();
  FillPresetCombo();
  if (TPluginSlot* s = SlotRecord()) {
    // Blocked so that showing the stored pan does not run dpanbChange; the text is therefore set
    // by hand.
    const QSignalBlocker block(dpanb);
    dpanb->setValue(s->Pan);
    dpant->setText(PanText(s->Pan));
  }
  // Set before the view is built, because FormResize, KeyDown and WheelChange all test it to stay
  // out of the way of a plug-in's own editor.
  own_editor_ = plugin->EffectOptions.Has(TEffOption::HasEditor);
  if (own_editor_) {
    params->hide();
    scroll->hide();
    vstw->show();
    FollowEditor();
  } else {
    vstw->hide();
    // A zero size keeps the hidden host from holding on to the room of an earlier editor.
    vstw->setFixedSize(0, 0);
    params->show();
    scroll->show();
    setWindowFlag(Qt::Tool, true);
    // Two columns and 16 pixels for the scroll bar make 616; equal minimum and maximum fix the
    // width, so only the height can change.
    const int width = 2 * kParamColumnWidth + 16;
    setMinimumWidth(width);
    setMaximumWidth(width);
    ParamTop = 6;
    setMinimumHeight(tvst->sizeHint().height() + ParamTop + kParamRowHeight);
    // Opens with at most 12 rows, or 24 parameters. Five parameters need three rows, 96 pixels.
    resize(width, tvst->sizeHint().height() + ParamTop + kParamRowHeight * std::min(ParamRows(plugin->GetNumParams()), 12));
    FormResize();
  }
}

void TVSTWindow::FollowEditor() {
  const QSize editor = vstw->size();
  Client()->layout()->activate();
  // The window is never made narrower than the toolbar, even for a small editor.
  resize(std::max(editor.width(), tvst->sizeHint().width()), tvst->sizeHint().height() + editor.height());
}

void TVSTWindow::PlaceOnMonitor() {
  const auto screens = QGuiApplication::screens();
  QScreen* screen = QGuiApplication::primaryScreen();
  // VSTMonitor counts from 1. Zero, or a number beyond the connected screens, leaves the primary
  // screen chosen.
  if (VSTMonitor > 0 && VSTMonitor <= static_cast<std::uint32_t>(screens.size())) screen = screens[VSTMonitor - 1];
  if (!screen) return;
  const QRect area = screen->geometry();
  // The top is held at 16 or lower down, so a window taller than the screen keeps its title bar in
  // reach: 900 pixels on a 768 screen would start at -66.
  move(area.left() + (area.width() - width()) / 2, std::max(area.top() + (area.height() - height()) / 2, 16));
}

void TVSTWindow::Show() {
  // Only the first showing places the window; later ones keep the position the user gave it.
  if (!shown_) PlaceOnMonitor();
  shown_ = true;
  show();
}

void TVSTWindow::BringToFront() {
  show();
  raise();
  activateWindow();
}

void TVSTWindow::SetStayOnTop(bool on_top) {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  // Changing a window flag makes Qt hide the window, so it is shown again if it was visible
  // before.
  if (visible) show();
}

// Unlike closeEvent, this leaves the window with its slot, hidden and ready to be shown again.
void TVSTWindow::CloseWindow() {
  Detach();
  hide();
}

void TVSTWindow::Detach() {
  // The plug-in is touched only while the slot still holds it; otherwise the pointer may refer to
  // an object that no longer exists.
  if (Tag > 0 && WindowPlugin && SlotRecord()) {
    WindowPlugin->OnUpdate = nullptr;
    WindowPlugin->CloseEditor();
  }
  // The pointer is kept while Tag is set, so that SlotRecord still finds the slot; without a Tag
  // it is cleared.
  WindowPlugin = Tag > 0 ? WindowPlugin : nullptr;
}

void TVSTWindow::closeEvent(QCloseEvent* e) {
  e->accept();
  TPluginSlot* s = SlotRecord();
  Detach();
  hide();
  // The slot owns the window: it lets go of it, and the window goes once the event is over.
  if (s && s->Window.get() == this) {
    (void)s->Window.release();
    // With Tag at 0 SlotRecord answers null, so whatever reaches the window before it is deleted,
    // the Detach in the destructor included, leaves the slot alone.
    Tag = 0;
    WindowPlugin = nullptr;
    deleteLater();
  }
}

// ---- Programs ------------------------------------------------------------------------------------------

void TVSTWindow::FillPresetCombo() {
  if (!WindowPlugin) return;
  const QSignalBlocker block(presetc);
  presetc->clear();
  const int current = WindowPlugin->GetProgramNr();
  // A plug-in without a program list still gets one entry, its current name, so that the box has
  // something to show.
  if (WindowPlugin->numPrograms <= 0) {
    presetc->addItem(Trimmed(WindowPlugin->GetProgramName()));
    presetc->setCurrentIndex(0);
    return;
  }
  for (int i = 0; i < WindowPlugin->numPrograms; ++i) {
    std::string name;
    QString entry;
    // The name is looked for in three steps: by index, then the current program's own name for its
    // entry, then "Preset n" counted from 1.
    if (WindowPlugin->GetProgramNameIndexed(-1, i, name) > 0) entry = Trimmed(name);
    if (entry.isEmpty() && i == current) entry = Trimmed(WindowPlugin->GetProgramName());
    if (entry.isEmpty()) entry = QStringLiteral("Preset %1").arg(i + 1);
    presetc->addItem(entry);
  }
  presetc->setCurrentIndex(std::clamp(current, 0, presetc->count() - 1));
}

void TVSTWindow::PluginUpdated() {
  if (!WindowPlugin) return;
  const int current = WindowPlugin->GetProgramNr();
  // Only the current entry is compared, which spares asking the plug-in for every name on each
  // update; a mismatch rebuilds the whole list.
  if (current >= presetc->count() || presetc->itemText(current) != Trimmed(WindowPlugin->GetProgramName()))
    FillPresetCombo();
  if (current >= presetc->count() && WindowPlugin->numPrograms > 0) {
    // The hook is taken off during the call, so an update reported from inside SetProgramNr cannot
    // enter this method again.
    auto keep = std::move(WindowPlugin->OnUpdate);
    WindowPlugin->SetProgramNr(0);
    WindowPlugin->OnUpdate = std::move(keep);
  }
  {
    const QSignalBlocker block(presetc);
    presetc->setCurrentIndex(std::clamp(WindowPlugin->GetProgramNr(), 0, std::max(presetc->count() - 1, 0)));
  }
  RedrawParams();
}

void TVSTWindow::presetcClick(int entry) {
  if (!WindowPlugin || entry < 0) return;
  if (WindowPlugin->numPrograms > 0) WindowPlugin->SetProgramNr(entry);
  {
    const QSignalBlocker block(presetc);
    // The entry is renamed after the switch, when the plug-in can give the name of the program now
    // current. This relies on the box already standing on that entry.
    presetc->setItemText(presetc->currentIndex(), Trimmed(WindowPlugin->GetProgramName()));
  }
  if (Links.UpdatePluginItem) Links.UpdatePluginItem(Slot());
  SelectedParam = -1;
  RedrawParams();
}

void TVSTWindow::RenameProgram(const QString& typed) {
  if (!WindowPlugin) return;
  // A VST 2 program name holds 24 characters.
  WindowPlugin->SetProgramName(ProgramNameForPlugin(typed));
  const QSignalBlocker block(presetc);
  const int at = std::clamp(WindowPlugin->GetProgramNr(), 0, std::max(presetc->count() - 1, 0));
  // The list gets the same shortened text as the plug-in. It must be there before editingFinished,
  // which follows returnPressed and shows the current entry again.
  presetc->setItemText(at, QString::fromStdString(ProgramNameForPlugin(typed)));
  presetc->setCurrentIndex(at);
}

void TVSTWindow::StepProgram(int by) {
  if (!WindowPlugin || WindowPlugin->numPrograms <= 0) return;
  const int next = WindowPlugin->GetProgramNr() + by;
  // The arrows stop at the first and last program and do not wrap.
  if (next < 0 || next >= WindowPlugin->numPrograms) return;
  {
    // The box moves first because presetcClick renames whatever entry is current. Blocking keeps
    // this move silent, and the call below does the work once.
    const QSignalBlocker block(presetc);
    presetc->setCurrentIndex(next);
  }
  presetcClick(next);
}

void TVSTWindow::LoadPreset(bool bank) {
  if (!WindowPlugin) return;
  FileDialogRequest r;
  r.title = bank ? QStringLiteral("Load a bank") : QStringLiteral("Load a preset");
  r.filter = bank ? QStringLiteral("VST Bank (*.fxb)|*.fxb") : QStringLiteral("VST Preset (*.fxp)|*.fxp");
  r.folder = PresetFolder;
  const auto answer = Prompts().OpenDialog(r);
  // A cancelled dialog leaves the remembered folder as it was.
  if (!answer || answer->files.isEmpty()) return;
  PresetFolder = QFileInfo(answer->files[0]).absolutePath();
  // A file of another plug-in or of the other kind is passed over without a word.
  if (LoadPluginPresetFile(answer->files[0].toStdString(), WindowPlugin, bank)) PluginUpdated();
}

void TVSTWindow::SavePreset(bool bank) {
  if (!WindowPlugin) return;
  FileDialogRequest r;
  r.title = bank ? QStringLiteral("Save bank") : QStringLiteral("Save preset");
  r.filter = bank ? QStringLiteral("VST Bank (*.fxb)|*.fxb") : QStringLiteral("VST Preset (*.fxp)|*.fxp");
  r.folder = PresetFolder;
  r.default_extension = bank ? QStringLiteral("fxb") : QStringLiteral("fxp");
  // A bank takes the plug-in's name without its " #n", a preset the name of the current program.
  r.file_name = bank ? QString::fromStdString(WithoutNumberSuffix(GetPluginDisplayName(Slot(), false))) + ".fxb"
                     : Trimmed(WindowPlugin->GetProgramName()) + ".fxp";
  const auto answer = Prompts().SaveDialog(r);
  if (!answer || answer->files.isEmpty()) return;
  PresetFolder = QFileInfo(answer->files[0]).absolutePath();
  std::string error;
  if (!SavePluginPresetFile(answer->files[0].toStdString(), WindowPlugin, bank, error))
    Prompts().MessageBox(QString::fromStdString(error), kDefaultCaption, kMbOk | kMbIconError);
}

void TVSTWindow::vstinfobClick() {
  if (!WindowPlugin || Tag <= 0) return;
  // Kept in a member before it is opened. A callback in Links takes the place of the system opener
  // when it is set.
  LastInfoAddress = PluginInfoPage(WebHost, static_cast<std::uint32_t>(WindowPlugin->uIDi), WindowPlugin->VSTFile,
                                   WithoutNumberSuffix(GetPluginDisplayName(Slot(), false)));
  if (Links.OpenAddress) {
    Links.OpenAddress(LastInfoAddress);
  } else {
    OpenAddress(LastInfoAddress);
  }
}

// ---- Routing, panning, side-chain ------------------------------------------------------------------------

void TVSTWindow::FillTrackCombo() {
  const QSignalBlocker block(trackc);
  trackc->clear();
  for (const QString& e : OutputComboEntries(TrackCount, DrumsOn)) trackc->addItem(e);
  // The index is held to the last entry, since the stored output may lie beyond the list for the
  // present track count.
  if (TPluginSlot* s = SlotRecord()) trackc->setCurrentIndex(std::min(EntryOfOutput(s->Output, TrackCount), trackc->count() - 1));
}

void TVSTWindow::trackcChange(int entry) {
  if (!SlotRecord()) return;
  // Must use the same TrackCount that filled the box, because the drum entries begin right after
  // the tracks.
  SetPluginOutput(Slot(), OutputOfEntry(entry, TrackCount));
  if (Links.UpdatePluginItem) Links.UpdatePluginItem(Slot());
}

void TVSTWindow::dpanbChange(int position) {
  if (TPluginSlot* s = SlotRecord()) s->Pan = static_cast<std::int8_t>(position);
  dpant->setText(PanText(position));
}

void TVSTWindow::dpantChange(const QString& text) {
  const auto pan = ParsePanText(text);
  // Unfinished text changes nothing. Typing "L12" passes through "L", which is ignored, then "L1"
  // for -1 and "L12" for -12.
  if (!pan) return;
  if (TPluginSlot* s = SlotRecord()) s->Pan = static_cast<std::int8_t>(*pan);
  // Without the blocker dpanbChange would rewrite the field under the user's cursor.
  const QSignalBlocker block(dpanb);
  dpanb->setValue(*pan);
}

QMenu* TVSTWindow::BuildSideChainMenu() {
  // Rebuilt for each opening, because the allowed sources depend on the present output, the track
  // count and the drums.
  pminput->clear();
  TPluginSlot* s = SlotRecord();
  if (!s) return pminput;
  for (const SideChainEntry& e : SideChainSources(s->Output, s->SideChain, TrackCount, DrumsOn)) {
    QAction* a = pminput->addAction(e.caption);
    a->setCheckable(true);
    a->setChecked(e.checked);
    a->setEnabled(e.enabled);
    a->setData(e.tag);
    const int tag = e.tag;
    connect(a, &QAction::triggered, this, [this, tag] { sciClick(tag); });
  }
  return pminput;
}

void TVSTWindow::sciClick(int tag) {
  TPluginSlot* s = SlotRecord();
  if (!s) return;
  // Stores the source's track number plus one: tag 5 is track 4, and 72, the highest, is the last
  // drum track.
  s->SideChain = static_cast<std::uint8_t>(std::clamp(tag, 0, 72));
  linput->setText(tag == 0 ? QStringLiteral("Default") : TrackMenuCaption(tag - 1));
}

bool TVSTWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == linput && e->type() == QEvent::MouseButtonPress) {
    BuildSideChainMenu()->popup(QCursor::pos());
    // Returning true ends the press here, so the label does not handle it as well.
    return true;
  }
  return Form::eventFilter(watched, e);
}

void TVSTWindow::onpClick() {
  if (!WindowPlugin) return;
  {
    // The pause flag is flipped under the audio lock, which is let go before the repaint.
    AudioLockGuard lock;
    WindowPlugin->SetPaused(!WindowPlugin->Paused);
  }
  onp->update();
}

void TVSTWindow::ApplyToolbarStyle(bool flat) {
  tvst->setStyleSheet(flat ? QStringLiteral("QToolButton { border: none; }") : QString());
}

// ---- Generic view --------------------------------------------------------------------------------------

void TVSTWindow::RedrawParams() {
  // With the plug-in's own editor the grid is hidden, so callers can ask for a redraw without
  // testing which view is up.
  if (params->isVisible()) params->update();
}

void TVSTWindow::FormResize() {
  if (own_editor_ || !WindowPlugin) return;
  const int count = WindowPlugin->GetNumParams();
  // Whole rows, rounded: a height of 390 less the top margin of 6 gives 12 rows and 24 parameters.
  VisibleParams = RoundHalfEven((params->height() - ParamTop) / double(kParamRowHeight)) * 2;
  // Pulls the view back when the window grows at the end of the list. With 31 parameters and 24
  // visible the last start is 8, rounded up to even so that the odd last one still fits.
  if (FirstParam + VisibleParams > count) FirstParam = std::max(0, (count - VisibleParams + 1) & ~1);
  // Without the blocker a mere resize would run the scroll handler and drop the selection.
  const QSignalBlocker block(scroll);
  if (VisibleParams >= count) {
    scroll->setEnabled(false);
    scroll->setMaximum(0);
  } else {
    scroll->setEnabled(true);
    scroll->setMaximum((count - VisibleParams + 1) & ~1);
    scroll->setPageStep(VisibleParams);
  }
  scroll->setValue(FirstParam);
}

void TVSTWindow::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  FormResize();
}

void TVSTWindow::PaintParams(QPainter& p) {
  p.fillRect(params->rect(), palette().color(QPalette::Window));
  if (!WindowPlugin) return;
  const int count = WindowPlugin->GetNumParams();
  QFont f = font();
  f.setPixelSize(10);
  // One row more than counted is drawn, because rounding can leave part of a further row in sight.
  for (int i = 0; i < VisibleParams + 2; ++i) {
    const int param = FirstParam + i;
    const int x = (param % 2) * kParamColumnWidth, y = ParamTop + (i / 2) * kParamRowHeight;
    if (param >= count) continue;  // the background stays
    f.setUnderline(param == SelectedParam);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x, y + 6, 60, 14), Qt::AlignRight | Qt::AlignVCenter,
               Trimmed(WindowPlugin->GetParamName(param)));
    f.setUnderline(false);
    p.setFont(f);
    // The horizontal fader track (132 x 28) and its knob (12 x 24).
    p.fillRect(x + 64, y, 132, 28, QColor(150, 150, 150));
    p.fillRect(x + 70, y + 13, 120, 2, QColor(30, 30, 30));
    // Held to 0..1 for drawing, so a plug-in that reports more cannot push the knob off its track.
    const double value = std::clamp(WindowPlugin->GetParameter(param), 0.0, 1.0);
    // ParamMouseDown repeats this sum to find the knob, so the two must change together. Value 0.5
    // puts it at 66 + 58 = 124 within the column.
    const int kx = x + 66 + static_cast<int>(std::floor(value * kKnobTravel));
    p.fillRect(kx, y + 2, 12, 24, QColor(210, 210, 210));
    p.setPen(QColor(60, 60, 60));
    p.drawRect(kx, y + 2, 11, 23);
    if (param == SelectedParam) p.fillRect(kx + 2, y + 4, 8, 20, QColor(128, 128, 128));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x + 200, y, 104, 14), Qt::AlignLeft | Qt::AlignVCenter,
               Trimmed(WindowPlugin->GetParamDisplay(param)));
    p.drawText(QRect(x + 200, y + 14, 104, 14), Qt::AlignLeft | Qt::AlignVCenter,
               Trimmed(WindowPlugin->GetParamLabel(param)));
  }
}

void TVSTWindow::ParamMouseDown(QPoint at) {
  if (!WindowPlugin) return;
  const int count = WindowPlugin->GetNumParams();
  const int param = ParamAt(at.x(), at.y(), ParamTop, FirstParam, count);
  const int cx = at.x() % kParamColumnWidth;
  // The same 132 pixels that PaintParams fills for the fader track.
  const bool on_fader = cx >= 64 && cx <= 195;
  if (param < 0) {
    SelectedParam = -1;
    RedrawParams();
    return;
  }
  // A click beside the fader of the selected parameter takes the selection away again.
  if (!on_fader && param == SelectedParam) {
    SelectedParam = -1;
    RedrawParams();
    return;
  }
  SelectedParam = param;
  if (on_fader) {
    const double value = WindowPlugin->GetParameter(param);
    const int knob = 66 + static_cast<int>(std::floor(value * kKnobTravel));
    // Left of the knob steps down by 0.1, right of it steps up, and on its 12 pixels a drag
    // begins.
    if (cx < knob) {
      WindowPlugin->SetParameter(param, std::max(0.0, value - 0.1));
    } else if (cx <= knob + 11) {
      ParamDrag = true;
      // Value and position are frozen at the press. Each move is worked out from them, so rounding
      // inside the plug-in does not add up along the drag.
      DragValue = value;
      DragX = at.x();
    } else {
      WindowPlugin->SetParameter(param, std::min(1.0, value + 0.1));
    }
  }
  RedrawParams();
}

void TVSTWindow::ParamMouseMove(QPoint at) {
  // The selection can vanish during a drag, by key or when FormDeactivate runs, while ParamDrag
  // stays set until the button is released.
  if (!ParamDrag || !WindowPlugin || SelectedParam < 0) return;
  WindowPlugin->SetParameter(SelectedParam, ParamAfterDrag(DragValue, at.x() - DragX));
  RedrawParams();
}

void TVSTWindow::ParamMouseUp() {
  ParamDrag = false;
  RedrawParams();
}

bool TVSTWindow::KeyDown(int scan) {
  // False means the key was not used and the caller passes it on. Without a selection no key is
  // taken.
  if (!WindowPlugin || SelectedParam < 0 || own_editor_) return false;
  const int count = WindowPlugin->GetNumParams();
  if (scan == 1 || scan == 28) {
    SelectedParam = -1;
  } else if (scan == 72 || scan == 80) {
    // Both directions wrap: up from the first parameter goes to the last, down from the last to
    // the first.
    SelectedParam = scan == 72 ? (SelectedParam == 0 ? count - 1 : SelectedParam - 1)
                               : (SelectedParam + 1 >= count ? 0 : SelectedParam + 1);
    // Scrolled into view, keeping the selection (a move of the bar by the user ends it).
    int first = FirstParam;
    if (SelectedParam < first) first = SelectedParam & ~1;
    // Scrolls just far enough to make the selection's row the last one: with 24 visible, parameter
    // 24 moves the start from 0 to 2.
    if (SelectedParam >= first + VisibleParams) first = std::max(0, (SelectedParam - VisibleParams + 2) & ~1);
    // Set here because the blocked scroll handler, which would normally do it, does not run.
    FirstParam = first;
    const QSignalBlocker block(scroll);
    scroll->setValue(first);
  } else if (scan == 71 || scan == 73 || scan == 75 || scan == 77 || scan == 79 || scan == 81) {
    bool changed = false;
    const double value = ParamAfterKey(scan, WindowPlugin->GetParameter(SelectedParam), changed);
    // At either end of the range the plug-in is not called at all.
    if (changed) WindowPlugin->SetParameter(SelectedParam, value);
  } else {
    return false;
  }
  RedrawParams();
  return true;
}

void TVSTWindow::keyPressEvent(QKeyEvent* e) {
  const auto scan = ScanCodeFromX11(e->nativeScanCode());
  // Serves keys that arrive while ParamView does not have the focus; both ways lead to the same
  // KeyDown.
  if (scan && KeyDown(scan->code)) return;
  Form::keyPressEvent(e);
}

bool TVSTWindow::WheelChange(int delta) {
  if (own_editor_ || !WindowPlugin) return false;
  // With a parameter selected the wheel changes its value; otherwise it scrolls the grid.
  if (SelectedParam >= 0) {
    WindowPlugin->SetParameter(SelectedParam, ParamAfterWheel(WindowPlugin->GetParameter(SelectedParam), delta));
    RedrawParams();
    return true;
  }
  if (!scroll->isEnabled()) return false;
  // One notch moves one row of two parameters. The whole-number division means that a delta under
  // 120 does not scroll.
  scroll->setValue(FirstParam - (delta / 120) * 2);
  return true;
}

void TVSTWindow::FormDeactivate() {
  // Ends the selection, so that keys and wheel do not change a value unnoticed on return to the
  // window.
  SelectedParam = -1;
  RedrawParams();
}

}  // namespace sorv
