/*
 * Runs the sample editor window: the field panel, the toolbar, the wave view with its mouse and
 * keys, and the popup menus. The constructor builds the widgets, and FormCreate then connects
 * them, so filling them at first triggers no handler. View holds the selection, zoom and drag
 * state, while the sample itself is looked up through CurrentSampleRef at the time of each action.
 * An edit typically ends a running drag, changes the sample through the song functions, then
 * rereads the fields or redraws the wave. Optional Links callbacks tell the rest of the program or
 * replace the built-in dialogs.
 */
#include "tracker/editors/sample/sample_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>

#include "platform/forms/colors.h"
#include "platform/forms/prompts.h"
#include "tracker/editors/sample/sample_edits.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/sample_functions.h"
#include "tracker/song/song_model.h"
#include "tracker/song/text_routines.h"

namespace sorv {

namespace {

// Copy writes this format, while Paste and the popup menu look for it, so the three have to agree
// on one name.
const QString kWaveMime = QStringLiteral("audio/wav");
// Heights and offsets in pixels within the client area. The toolbar starts where the panel ends,
// at 28, and LayOut gives it 64 - 28 - 4 = 32 pixels above the view.
constexpr int kPanelHeight = 28;
constexpr int kToolBarTop = 28;
constexpr int kViewLeft = 6;
constexpr int kViewTop = 64;
constexpr int kStatusHeight = 19;

// ShowFields parses these captions back into numbers to find the entry for a sample's rate, so
// each has to remain readable to ParseUnsigned.
const char* const kRateItems[] = {"8 363 Hz", "11 025 Hz", "22 050 Hz", "44 100 Hz", "48 000 Hz"};
// Indexed by process tag, in step with kSampleProcessMenuTexts; FormCreate reads
// kBuiltInSampleProcesses entries from it.
const char* const kProcessEnglish[] = {"Normalize", "Reverse", "Fade In", "Fade Out", "Resample", "Delay"};

// Each row holds an object name, a property and its English text; the names must match those set
// in the constructor. Captions that read the same in both languages, such as "Zoom In" or "Loop
// :", have no row.
constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Samples"},
    {"Label2", "text", "Frequency :"},
    {"stereoc", "text", "Stereo"},
    {"psel", "text", "Select &All"},
    {"pzsel", "text", "Zoom &Selection"},
    {"pzall", "text", "See &All"},
    {"pcut", "text", "Cu&t"},
    {"pcopy", "text", "&Copy"},
    {"ppaste", "text", "&Paste"},
    {"tloadb", "toolTip", "Load"},
    {"tsaveb", "toolTip", "Save"},
    {"trecb", "toolTip", "Record"},
    {"tcutb", "toolTip", "Cut"},
    {"tcopyb", "toolTip", "Copy"},
    {"tpasteb", "toolTip", "Paste"},
    {"tzoomselb", "toolTip", "Zoom Selection"},
    {"tzoomoutfullb", "toolTip", "See Everything"},
    {"tmodifyb", "toolTip", "Modify"},
};

// Turns magenta into full transparency. The conversion to 32-bit pixels comes first, because the
// loop reads each scan line as QRgb; the mask leaves the alpha byte out of the comparison.
QImage Transparent(QImage strip) {
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
  }
  return strip;
}

// Mixes the three colour bytes separately, from a at t = 0 to b at t = 1, and drops fractions. A
// byte of 192 mixed with 0 at 0.75 gives 48. Keep t within 0 to 1: a value outside that range
// could spill into the neighbouring byte.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<std::uint32_t>(ca + (cb - ca) * t) << shift;
  }
  return out;
}

QAction* MenuItem(QMenu* menu, const char* name, const char* text) {
  QAction* a = menu->addAction(QString::fromUtf8(text));
  a->setObjectName(QString::fromUtf8(name));
  return a;
}

}  // namespace

// Six shades from dark to light, with the button colour itself at index 3. A colour byte of 192
// gives 48, 96, 144, 192, 223 and 239.
std::array<std::uint32_t, 6> ArrowShades(const QPalette& palette) {
  const std::uint32_t base = FromQColor(palette.color(QPalette::Button));
  return {Blend(base, 0, 0.75),       Blend(base, 0, 0.5),        Blend(base, 0, 0.25), base,
          Blend(base, 0xFFFFFF, 0.5), Blend(base, 0xFFFFFF, 0.75)};
}

// ---- WavePaintBox ---------------------------------------------------------------------------------------

WavePaintBox::WavePaintBox(WaveView& view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("wavep"));
  // Without tracking, moves would arrive only while a button is held, and the cursor shape could
  // not follow the pointer over the view.
  setMouseTracking(true);
  setCursor(Qt::IBeamCursor);
  // Qt no longer clears the background for this widget, so paintEvent has to cover all of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void WavePaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The fill covers whatever part the picture leaves free, for instance when it is smaller than
  // the widget.
  p.fillRect(rect(), Qt::black);
  p.drawImage(0, 0, view_.Picture);
}

void WavePaintBox::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e);
}
void WavePaintBox::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e);
}
void WavePaintBox::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e);
}
// Qt sends the second press of a double click here instead of to mousePressEvent; if it were not
// passed on, that press would be lost.
void WavePaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
  // The press handler does its own double-click test with the press times.
  if (OnMouseDown) OnMouseDown(e);
}
// Qt counts a turn away from the user as positive, and the sign is reversed for the handler: a
// notch of 120 arrives as -120. A held middle button asks for zooming instead of scrolling.
void WavePaintBox::wheelEvent(QWheelEvent* e) {
  // The program's message loop routes the wheel before it gets here; this serves a window on its own.
  if (OnWheel) OnWheel(-e->angleDelta().y(), (e->buttons() & Qt::MiddleButton) != 0);
  e->accept();
}

// ---- TSParamForm ----------------------------------------------------------------------------------------

TSParamForm::TSParamForm(QWidget* owner) : ToolWindow(owner) {
  // Captions are set in French here, and the English ones come from the table behind EnglishTexts.
  // Nothing is connected yet: adding the first entry to a combo box already changes its index,
  // which would otherwise write a rate or loop type into the sample.
  setObjectName(QStringLiteral("SParamForm"));
  setWindowTitle(QStringLiteral("Échantillons"));
  setSizeGripEnabled(true);
  QWidget* client = Client();
  panel = new QWidget(client);
  panel->setObjectName(QStringLiteral("panel"));
  snamet = new QLineEdit(panel);
  snamet->setObjectName(QStringLiteral("snamet"));
  snamet->setMaxLength(32);
  snamet->setGeometry(4, 4, 148, 20);
  bitc = new QCheckBox(QStringLiteral("16-bit"), panel);
  bitc->setObjectName(QStringLiteral("bitc"));
  bitc->setGeometry(160, 5, 60, 18);
  stereoc = new QCheckBox(QStringLiteral("Stéréo"), panel);
  stereoc->setObjectName(QStringLiteral("stereoc"));
  stereoc->setGeometry(224, 5, 64, 18);
  Label2 = new QLabel(QStringLiteral("Fréquence :"), panel);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(292, 6, 70, 16);
  frequencyc = new QComboBox(panel);
  frequencyc->setObjectName(QStringLiteral("frequencyc"));
  frequencyc->setEditable(true);
  frequencyc->setMaxVisibleItems(5);
  for (const char* item : kRateItems) frequencyc->addItem(QString::fromUtf8(item));
  frequencyc->setGeometry(362, 4, 86, 20);
  Label1 = new QLabel(QStringLiteral("Loop :"), panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(454, 6, 36, 16);
  loopc = new QComboBox(panel);
  loopc->setObjectName(QStringLiteral("loopc"));
  loopc->addItems({QStringLiteral("No loop"), QStringLiteral("Forward"), QStringLiteral("Pingpong")});
  loopc->setGeometry(490, 4, 80, 20);

  stools = new QToolBar(client);
  stools->setObjectName(QStringLiteral("stools"));
  stools->setIconSize(QSize(16, 16));
  const QImage main_tools = Transparent(LoadArtwork("TOOLS"));
  const QImage own_tools = Transparent(LoadArtwork("STOOLS"));
  // Adds a button whose icon is the 16-pixel cell number image of the strip. The object name ties
  // the action to its row in the English table.
  auto tool = [&](const char* name, const QImage& strip, int image, const char* hint) {
    QAction* a = stools->addAction(ImageListIcon(strip, image, 16), QString::fromUtf8(hint));
    a->setObjectName(QString::fromUtf8(name));
    a->setToolTip(QString::fromUtf8(hint));
    return a;
  };
  tloadb = tool("tloadb", main_tools, kToolOpen, "Charger");
  tsaveb = tool("tsaveb", main_tools, kToolSave, "Sauver");
  trecb = tool("trecb", main_tools, kToolRecord, "Enregistrer");
  stools->addSeparator();
  tcutb = tool("tcutb", own_tools, 0, "Couper");
  tcopyb = tool("tcopyb", own_tools, 1, "Copier");
  tpasteb = tool("tpasteb", own_tools, 2, "Coller");
  stools->addSeparator();
  tzoominb = tool("tzoominb", own_tools, 3, "Zoom In");
  tzoomoutb = tool("tzoomoutb", own_tools, 4, "Zoom Out");
  tzoominfullb = tool("tzoominfullb", own_tools, 5, "Zoom 1:1");
  tzoomselb = tool("tzoomselb", own_tools, 6, "Zoom sélection");
  tzoomoutfullb = tool("tzoomoutfullb", own_tools, 7, "Tout voir");
  stools->addSeparator();
  fxpopup = new QMenu(this);
  fxpopup->setObjectName(QStringLiteral("fxpopup"));
  tmodifyb = tool("tmodifyb", own_tools, 8, "Modifier");
  tmodifyb->setMenu(fxpopup);
  // Opens the process menu on a plain click; by default a tool button with a menu waits until it
  // is held down. The action has no handler of its own.
  if (auto* button = qobject_cast<QToolButton*>(stools->widgetForAction(tmodifyb)))
    button->setPopupMode(QToolButton::InstantPopup);

  wavep = new WavePaintBox(View, client);
  wstatus = new StatusBar(client);
  wstatus->setObjectName(QStringLiteral("wstatus"));
  wstatus->setSizeGripEnabled(false);
  // The panels take View.Status by position, so their order must match it. These first texts also
  // serve as samples of the longest readout when FormCreate measures the widths.
  wstatus->Panels = {{QStringLiteral("1 : 128"), 48},
                     {QStringLiteral("00000000"), 64},
                     {QStringLiteral("Sel : 00000000 - 00000000"), 144},
                     {QStringLiteral("Loop : 00000000 - 00000000"), 144}};

  popup1 = new QMenu(this);
  popup1->setObjectName(QStringLiteral("popup1"));
  psel = MenuItem(popup1, "psel", "Sélectionner &tout");
  popup1->setDefaultAction(psel);
  popup1->addSeparator();
  pzsel = MenuItem(popup1, "pzsel", "Zoom &sélection");
  QMenu* zoom_menu = popup1->addMenu(QStringLiteral("&Zoom"));
  pzoom = zoom_menu->menuAction();
  pzoom->setObjectName(QStringLiteral("pzoom"));
  pzfull = MenuItem(zoom_menu, "pzfull", "&1:1");
  pzin = MenuItem(zoom_menu, "pzin", "&In");
  pzout = MenuItem(zoom_menu, "pzout", "&Out");
  pzall = MenuItem(popup1, "pzall", "Voir &tout");
  popup1->addSeparator();
  pcut = MenuItem(popup1, "pcut", "&Couper");
  pcopy = MenuItem(popup1, "pcopy", "Copi&er");
  ppaste = MenuItem(popup1, "ppaste", "C&oller");

  resize(556, 255);
  setMinimumSize(414, 128);
}

TSParamForm::~TSParamForm() = default;

std::span<const DesignText> TSParamForm::EnglishTexts() const {
  return kEnglish;
}

// Connects the view, the widgets and the menus, then lays the window out. It relies on the widgets
// made by the constructor.
void TSParamForm::FormCreate() {
  // In milliseconds, the unit of the event timestamps that wavepMouseDown hands to the view for
  // its own double-click test.
  View.DoubleClickTime = static_cast<std::uint32_t>(QApplication::doubleClickInterval());
  View.OnPicture = [this] { wavep->update(); };
  View.OnStatus = [this] {
    for (std::size_t i = 0; i < View.Status.size(); ++i) wstatus->SetPanelText(i, View.Status[i]);
  };
  // The sample is looked up when the loop moves, not when the callback is installed, so the change
  // goes to the sample that is current at that moment.
  View.OnLoopMoved = [](std::uint32_t start, std::uint32_t end) {
    const SampleRef r = CurrentSampleRef();
    SetSampleLoop(r.Instrument, r.Sample, r.FT2, start, end);
  };
  BuildArrowImages();
  // The designed widths fit the designed font; a larger one widens the panels so that the readouts fit.
  for (StatusBar::Panel& panel_ : wstatus->Panels)
    panel_.Width = std::max(panel_.Width, wstatus->fontMetrics().horizontalAdvance(panel_.Text) + 12);
  // The processes of the main window's menu, with the names extensions gave theirs.
  for (int tag = 0; tag < kBuiltInSampleProcesses; ++tag) {
    QAction* a = fxpopup->addAction(FormsEnglish() ? QString::fromUtf8(kProcessEnglish[tag])
                                                   : QString::fromUtf8(kSampleProcessMenuTexts[tag].data()));
    // The tag travels with the action so that the aboutToShow handler below can ask whether that
    // process is offered.
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { processClick(tag); });
  }
  // Checked at each opening, because another sample may be current by then. If no fields can be
  // read, the sample counts as mono.
  connect(fxpopup, &QMenu::aboutToShow, this, [this] {
    const std::optional<SampleFields> f = ReadSampleFields(CurrentSampleRef());
    for (QAction* a : fxpopup->actions())
      a->setEnabled(SampleProcessOffered(a->data().toInt(), f ? f->Channels : 1));
  });

  // clicked reports user clicks and not setChecked, whereas the text and index signals below also
  // fire when code changes the widget. That is why ShowFields writes through WriteDetached.
  connect(bitc, &QCheckBox::clicked, this, [this] { bitClick(); });
  connect(stereoc, &QCheckBox::clicked, this, [this] { msClick(); });
  connect(frequencyc, &QComboBox::currentTextChanged, this, [this](const QString& t) { frequcChange(t); });
  connect(loopc, &QComboBox::currentIndexChanged, this, [this](int i) { loopcChange(i); });
  connect(snamet, &QLineEdit::textChanged, this, [this](const QString& t) { snametChange(t); });
  for (QWidget* w :
       {static_cast<QWidget*>(snamet), static_cast<QWidget*>(frequencyc), static_cast<QWidget*>(loopc)})
    w->installEventFilter(this);
  // The panel and the toolbar are watched for mouse presses, which take the focus out of a field.
  panel->installEventFilter(this);
  stools->installEventFilter(this);
  connect(tloadb, &QAction::triggered, this, [this] {
    // A linked loader replaces the built-in dialog altogether. The built-in path passes the chosen
    // file to DropFiles, so loading and dropping update the view in the same way.
    if (Links.LoadSample) {
      Links.LoadSample();
      return;
    }
    FileDialogRequest request;
    request.title = FormsEnglish() ? QStringLiteral("Load") : QStringLiteral("Charger");
    request.filter = QStringLiteral("Samples|*.wav;*.aif;*.aiff;*.iff;*.8svx;*.raw;*.ogg|*.*|*.*");
    const std::optional<FileDialogResult> answer = Prompts().OpenDialog(request);
    if (!answer || answer->files.isEmpty()) return;
    DropFiles(answer->files);
  });
  connect(tsaveb, &QAction::triggered, this, [this] {
    if (Links.SaveSample) {
      Links.SaveSample();
      return;
    }
    FileDialogRequest request;
    request.title = FormsEnglish() ? QStringLiteral("Save") : QStringLiteral("Sauver");
    request.filter = QStringLiteral("WAV|*.wav");
    request.default_extension = QStringLiteral("wav");
    const std::optional<FileDialogResult> answer = Prompts().SaveDialog(request);
    if (!answer || answer->files.isEmpty()) return;
    const SampleRef r = CurrentSampleRef();
    SaveSampleFile(std::filesystem::path(answer->files.first().toStdString()), r.Instrument, r.Sample, r.FT2);
  });
  connect(trecb, &QAction::triggered, this, [this] {
    if (Links.Recorder) Links.Recorder();
  });
  // Toolbar buttons, popup entries and shortcut keys end in the same methods, so the rules for an
  // edit stand in one place.
  connect(tcutb, &QAction::triggered, this, [this] { Cut(); });
  connect(tcopyb, &QAction::triggered, this, [this] { Copy(); });
  connect(tpasteb, &QAction::triggered, this, [this] { Paste(); });
  connect(tzoominb, &QAction::triggered, this, [this] { ZoomIn(); });
  connect(tzoomoutb, &QAction::triggered, this, [this] { ZoomOut(); });
  connect(tzoominfullb, &QAction::triggered, this, [this] { ZoomInFull(); });
  connect(tzoomselb, &QAction::triggered, this, [this] { ZoomSelection(); });
  connect(tzoomoutfullb, &QAction::triggered, this, [this] { ZoomOutFull(); });
  connect(psel, &QAction::triggered, this, [this] { SelectAll(); });
  connect(pzsel, &QAction::triggered, this, [this] { ZoomSelection(); });
  connect(pzfull, &QAction::triggered, this, [this] { ZoomInFull(); });
  connect(pzin, &QAction::triggered, this, [this] { ZoomIn(); });
  connect(pzout, &QAction::triggered, this, [this] { ZoomOut(); });
  connect(pzall, &QAction::triggered, this, [this] { ZoomOutFull(); });
  connect(pcut, &QAction::triggered, this, [this] { Cut(); });
  connect(pcopy, &QAction::triggered, this, [this] { Copy(); });
  connect(ppaste, &QAction::triggered, this, [this] { Paste(); });
  connect(popup1, &QMenu::aboutToShow, this, [this] { popup1Popup(); });

  wavep->OnMouseDown = [this](QMouseEvent* e) { wavepMouseDown(e); };
  wavep->OnMouseMove = [this](QMouseEvent* e) { wavepMouseMove(e); };
  wavep->OnMouseUp = [this](QMouseEvent* e) { wavepMouseUp(e); };
  wavep->OnWheel = [this](int delta, bool middle) { WheelScroll(delta, middle); };
  repeat_.setSingleShot(false);
  // Copy, Cut and other commands can end a drag without stopping this timer, so it checks for
  // itself whether there is still something to scroll.
  connect(&repeat_, &QTimer::timeout, this, [this] {
    if (!View.DragActive || View.ScrollPart == 0) {
      repeat_.stop();
      return;
    }
    View.ScrollRepeat();
    // After the first step's pause, one step per pass of the event loop while the button is held.
    if (!repeat_started_) {
      repeat_started_ = true;
      repeat_.setInterval(0);
    }
  });
  AcceptFiles([this](const QStringList& files) { DropFiles(files); });
  LayOut();
}

void TSParamForm::FormShow() {
  ToolWindow::FormShow();
  // Saved bounds are applied at the first showing alone; later ones leave the window where the
  // user put it. A width of 0 means that no bounds were saved.
  if (shown_once_) return;
  shown_once_ = true;
  if (Layout.Width != 0) setGeometry(Layout.Left, Layout.Top, Layout.Width, Layout.Height);
}

// The arrow pictures are coloured from the palette, so they are built once in FormCreate and again
// whenever the palette changes.
void TSParamForm::BuildArrowImages() {
  const QPalette pal = palette();
  View.BuildArrowImages(LoadArtwork("CARROWS"), ArrowShades(pal), FromQColor(pal.color(QPalette::Button)),
                        FromQColor(pal.color(QPalette::ButtonText)));
}

void TSParamForm::changeEvent(QEvent* e) {
  ToolWindow::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) {
    BuildArrowImages();
    View.RenderWaveColumns(0, 0);
  }
}

// Places the children from the client size. The view gets the height less 64 above and 22 below,
// so a client 255 high leaves 169; under 86 the height is held at 0 instead of turning negative.
void TSParamForm::LayOut() {
  QWidget* client = Client();
  const int w = client->width(), h = client->height();
  panel->setGeometry(0, 0, w, kPanelHeight);
  stools->setGeometry(0, kToolBarTop, w, kViewTop - kToolBarTop - 4);
  wstatus->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
  const int view_width = WaveView::ViewWidthFor(w);
  const int view_height = std::max(0, h - kViewTop - 22);
  wavep->setGeometry(kViewLeft, kViewTop, view_width, view_height);
  // The view is resized only when its size differs, which spares needless work when the layout is
  // run again with the same size.
  if (view_width != View.ViewWidth || view_height != View.ViewHeight) View.Resize(view_width, view_height);
  // The frame around the view is drawn by the form and not by the view, so the form has to repaint
  // after the view has moved.
  update();
}

void TSParamForm::resizeEvent(QResizeEvent* e) {
  ToolWindow::resizeEvent(e);
  LayOut();
  // Bounds are reported only while the window is active, so a resize at another time does not
  // replace the ones the owner keeps. moveEvent follows the same rule.
  if (isActiveWindow() && Links.BoundsKept) Links.BoundsKept(Layout);
}

void TSParamForm::moveEvent(QMoveEvent* e) {
  ToolWindow::moveEvent(e);
  if (isActiveWindow() && Links.BoundsKept) Links.BoundsKept(Layout);
}

void TSParamForm::paintEvent(QPaintEvent* e) {
  ToolWindow::paintEvent(e);
  // The sunken frame two pixels around the view.
  QPainter p(this);
  // The view's geometry is relative to the client area and has to be moved into form coordinates.
  // QRect corners are inclusive: a view over client columns 6 to 105 gets its side lines at 4 and
  // 106. Dark lines above and left with light ones below and right make it look sunken.
  const QRect r = wavep->geometry().translated(Client()->mapTo(this, QPoint(0, 0))).adjusted(-2, -2, 1, 1);
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

bool TSParamForm::eventFilter(QObject* watched, QEvent* e) {
  // Enter or Escape in a field gives the keys back to the editor's commands.
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      // The typed value needs no saving here, since the fields write to the sample as they change.
      // Returning true keeps the key from travelling on to the form.
      ClearFocus();
      return true;
    }
  }
  // The press is not consumed, so the toolbar still handles it after the focus is gone.
  if (e->type() == QEvent::MouseButtonPress && (watched == panel || watched == stools)) ClearFocus();
  return ToolWindow::eventFilter(watched, e);
}

void TSParamForm::mousePressEvent(QMouseEvent* e) {
  ClearFocus();
  ToolWindow::mousePressEvent(e);
}

// Returns true when the key belongs to the editor, even if there was nothing to do, and false to
// let the caller pass it on.
bool TSParamForm::SampleEditorKeys(int key, Qt::KeyboardModifiers modifiers) {
  // Drops the keypad flag among others, so that Home or Page Up on the numeric keypad counts as
  // unmodified.
  const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Delete works with whatever modifiers are held, and since it goes through Cut, it also puts the
  // frames on the clipboard.
  if (key == Qt::Key_Delete) {
    Cut();
    return true;
  }
  if (mods == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_Home:
        View.EditCursor = View.SelStart = View.SelEnd = 0;
        DrawWave(0, 0);
        return true;
      case Qt::Key_End: {
        const WaveSample w = View.Source();
        if (w.Frames == 0) return true;
        // The cursor goes one past the last frame and the selection becomes empty there, so a
        // paste adds to the end.
        View.EditCursor = View.SelStart = View.SelEnd = w.Frames;
        DrawWave(0, 0);
        return true;
      }
      case Qt::Key_PageUp:
        ZoomIn();
        return true;
      case Qt::Key_PageDown:
        ZoomOut();
        return true;
      default:
        return false;
    }
  }
  if (mods == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_X:
        Cut();
        return true;
      case Qt::Key_C:
        Copy();
        return true;
      case Qt::Key_V:
        Paste();
        return true;
      case Qt::Key_A:
        SelectAll();
        return true;
      default:
        return false;
    }
  }
  return false;
}

void TSParamForm::keyPressEvent(QKeyEvent* e) {
  // A field that has the focus keeps its own editing keys.
  QWidget* focus = focusWidget();
  // An editable combo box has an inner line edit that may hold the focus, hence the ancestor test.
  // Without this check, Delete or Ctrl+V typed in a field would change the wave.
  const bool in_field = focus != nullptr && (focus == snamet || frequencyc->isAncestorOf(focus) ||
                                             focus == frequencyc || focus == loopc);
  if (!in_field && SampleEditorKeys(e->key(), e->modifiers())) {
    e->accept();
    return;
  }
  ToolWindow::keyPressEvent(e);
}

void TSParamForm::ClearFocus() {
  if (QWidget* f = focusWidget()) f->clearFocus();
}

// Copies the current sample's fields into the widgets, with their signals cut off so that showing
// a value does not write it back. Without that, clearing the rate box would send an empty text to
// SetSampleRate. If no fields can be read, the widgets stay as they are.
void TSParamForm::ShowFields() {
  const std::optional<SampleFields> f = ReadSampleFields(CurrentSampleRef());
  if (!f) return;
  WriteDetached(bitc, [&] { bitc->setChecked(f->BytesPerSample == 2); });
  WriteDetached(stereoc, [&] { stereoc->setChecked(f->Channels == 2); });
  WriteDetached(frequencyc, [&] {
    // A rate of 44100 selects the "44 100 Hz" entry. One without an entry, such as 32000, clears
    // the selection and is shown as "32000 Hz".
    int found = -1;
    for (int i = 0; i < frequencyc->count(); ++i)
      if (ParseUnsigned(frequencyc->itemText(i).toStdString()) == f->Rate) found = i;
    if (found >= 0) {
      frequencyc->setCurrentIndex(found);
    } else {
      frequencyc->setCurrentIndex(-1);
      frequencyc->setEditText(QString::number(f->Rate) + QStringLiteral(" Hz"));
    }
  });
  // A stored loop type above 2 is shown as the last entry; the sample keeps its own value.
  WriteDetached(loopc, [&] { loopc->setCurrentIndex(std::min<int>(f->LoopType, 2)); });
}

// Brings the window back in line with the current sample. processClick calls it too, because a
// process can change the fields as well as the wave.
void TSParamForm::FormActivate() {
  View.EndDrag();
  ShowFields();
  View.RenderWaveColumns(0, 0);
  ClearFocus();
}

void TSParamForm::ApplyToolbarStyle(bool flat) {
  // Separators are among the actions but have no tool button, so the cast returns null and skips
  // them.
  for (QAction* a : stools->actions())
    if (auto* b = qobject_cast<QToolButton*>(stools->widgetForAction(a))) {
      b->setAutoRaise(flat);
      b->setFixedWidth(26);
    }
  stools->update();
}

void TSParamForm::WheelScroll(int delta, bool zoom) {
  // Keeps the low 16 bits as a signed number, so a delta passed as the unsigned word 65416 counts
  // as -120.
  View.WheelScroll(static_cast<std::int16_t>(delta), zoom);
}

// Collects the positions of the voices that play the current sample, one row per track and one
// column per voice. A -1 marks a cell without a play cursor.
void TSParamForm::UpdatePlayCursors() {
  std::array<std::array<std::int64_t, 4>, kPlayCursorRows> positions;
  for (auto& row : positions) row.fill(-1);
  const SampleRef r = CurrentSampleRef();
  // The count is clamped because it bounds the indexes into VoiceBlocks and the position table.
  const int tracks = std::clamp<int>(TrackCount, 0, kMaxTracks);
  const bool drums = !r.FT2 && DrumsOn;
  // In FT2 mode a voice must match both instrument and sample. Otherwise the sample number
  // decides, and voices whose Preview is 1 are left out.
  auto plays = [&](const TVoice& v) {
    if (v.Data == nullptr) return false;
    if (r.FT2) return v.Instrument == r.Instrument && v.Sample == r.Sample;
    return v.Preview != 1 && v.Sample == r.Sample;
  };
  for (int t = 0; t < tracks; ++t)
    for (int k = 0; k < kVoicesPerTrack; ++k) {
      const TVoice& v = VoiceBlocks[t].Voices[k];
      if (plays(v)) positions[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] = v.Position;
    }
  if (drums)
    for (int d = 0; d < kDrumTracks; ++d) {
      // Drum voices are stored after the kMaxTracks track blocks, however many tracks are in use.
      // On screen they follow the used tracks, four to a row: drum 5 lands in row tracks + 1,
      // column 1.
      const TVoice& v = VoiceBlocks[kMaxTracks + d].Voices[0];
      if (plays(v))
        positions[static_cast<std::size_t>(tracks + d / 4)][static_cast<std::size_t>(d % 4)] = v.Position;
    }
  // The row count passed on covers the tracks in use, plus two rows when drums are on.
  View.SetPlayCursors(positions, tracks + (drums ? 2 : 0));
}

void TSParamForm::wavepMouseDown(QMouseEvent* e) {
  ClearFocus();
  if (e->button() == Qt::RightButton) {
    popup1->popup(e->globalPosition().toPoint());
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  const auto now = static_cast<std::uint32_t>(e->timestamp());
  // When the view asks for repeating, the first repeat waits 250 ms so that a short click makes a
  // single step. The cleared flag tells the timer handler to switch to the fast pace after that.
  if (View.MouseDown(p.x(), p.y(), now)) {
    repeat_started_ = false;
    repeat_.start(250);
  }
}

void TSParamForm::wavepMouseMove(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // The shape is set on moves without a button too, so the pointer shows what a press at that spot
  // would take hold of.
  switch (View.CursorShapeAt(p.x(), p.y())) {
    case 0:
      wavep->setCursor(Qt::ArrowCursor);
      break;
    case 1:
      wavep->setCursor(Qt::SizeHorCursor);
      break;
    default:
      wavep->setCursor(Qt::IBeamCursor);
      break;
  }
  View.MouseMove(p.x(), p.y());
}

void TSParamForm::wavepMouseUp(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  repeat_.stop();
  const QPoint p = e->position().toPoint();
  View.MouseUp(p.x(), p.y());
}

// Ends a drag first, so that the selection is settled before it is read. If no wave can be built,
// empty data still replaces the clipboard, and a later Paste finds nothing to insert.
void TSParamForm::Copy() {
  View.EndDrag();
  const SampleRef r = CurrentSampleRef();
  const std::vector<std::uint8_t> wave = BuildClipboardWave(r, static_cast<std::uint32_t>(View.SelStart),
                                                            static_cast<std::uint32_t>(View.SelEnd));
  QClipboard* clipboard = QApplication::clipboard();
  auto* data = new QMimeData;
  if (!wave.empty())
    data->setData(kWaveMime, QByteArray(reinterpret_cast<const char*>(wave.data()),
                                        static_cast<qsizetype>(wave.size())));
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  clipboard->setMimeData(data);
}

void TSParamForm::Cut() {
  View.EndDrag();
  if (View.SelStart == View.SelEnd) return;
  const SampleRef r = CurrentSampleRef();
  const std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f || f->Data == nullptr) return;
  // Copying comes first, because the frames are gone after the cut. The checks above leave the
  // clipboard untouched when there is no selection or no data.
  Copy();
  if (!CutSampleFrames(r, static_cast<std::uint32_t>(View.SelStart), static_cast<std::uint32_t>(View.SelEnd)))
    return;
  // The removed range shrinks to its start: cutting frames 100 to 300 leaves the cursor and an
  // empty selection at 100.
  View.SelEnd = View.EditCursor = View.SelStart;
  View.RenderWaveColumns(0, 0);
}

// Replaces or inserts at the selection. Each check returns before anything is changed, so foreign
// clipboard data or a refused paste leaves selection and view alone.
void TSParamForm::Paste() {
  View.EndDrag();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasFormat(kWaveMime)) return;
  // Held in a named variable because the reader is given a pointer into these bytes.
  const QByteArray bytes = data->data(kWaveMime);
  const std::optional<ClipboardWave> wave = ReadClipboardWave(
      {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
  if (!wave) return;
  const std::optional<PasteOutcome> out =
      PasteClipboardWave(CurrentSampleRef(), *wave, static_cast<std::uint32_t>(View.SelStart),
                         static_cast<std::uint32_t>(View.SelEnd));
  if (!out) return;
  View.SelStart = out->SelStart;
  View.SelEnd = out->SelEnd;
  ShowFields();
  // A paste that made a new sample shows it whole, as the old zoom has no meaning for it.
  // Otherwise the current section is kept and redrawn.
  if (out->NewSample) {
    if (Links.VolumeChanged) Links.VolumeChanged();
    View.ShowWholeSample();
  } else {
    View.RenderWaveColumns(0, 0);
  }
}

void TSParamForm::popup1Popup() {
  // Tested each time the menu opens, since other programs can change the clipboard in between.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ppaste->setEnabled(data != nullptr && data->hasFormat(kWaveMime));
}

void TSParamForm::processClick(int tag) {
  View.EndDrag();
  RunSampleProcess(tag, static_cast<std::uint32_t>(View.SelStart), static_cast<std::uint32_t>(View.SelEnd));
  FormActivate();
}

// Shared by the two format boxes. Qt has already flipped the box when this runs, so its state is
// the wanted format, and Cancel has to flip it back. An empty sample changes without a question;
// otherwise Yes converts the data and No changes the format without converting.
void TSParamForm::FormatClick(QCheckBox* box, bool bits) {
  const SampleRef r = CurrentSampleRef();
  const std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f) return;
  bool convert = false;
  if (f->Frames > 0) {
    const int answer = Prompts().MessageBox(QString::fromUtf8(Text(TextKey::ConvertSampleQuestion).data()),
                                            kDefaultCaption, kMbYesNoCancel | kMbIconQuestion);
    if (answer == kIdCancel) {
      WriteDetached(box, [&] { box->setChecked(!box->isChecked()); });
      return;
    }
    convert = answer == kIdYes;
  }
  ChangeSampleFormat(r, bits ? FormatField::Bits : FormatField::Channels, box->isChecked() ? 2 : 1, convert);
  // Rereads the sample, so the boxes show the format it really has now.
  ShowFields();
  const std::optional<SampleFields> after = ReadSampleFields(r);
  View.ViewStart = 0;
  // The smallest whole zoom plus one, so that the sample fits: 100000 frames over 544 pixels give
  // 183 + 1 = 184, which covers 100096 frames. The lower bound of 1 prevents a division by zero
  // while the view has no width.
  View.Zoom = (after ? after->Frames : 0) / static_cast<std::uint32_t>(std::max(View.ViewWidth, 1)) + 1;
  View.RenderWaveColumns(0, 0);
}

void TSParamForm::bitClick() {
  FormatClick(bitc, true);
}

void TSParamForm::msClick() {
  FormatClick(stereoc, false);
}

void TSParamForm::frequcChange(const QString& text) {
  // Runs on typing as well as on picking an entry, so the rate follows the text as it is entered.
  SetSampleRate(CurrentSampleRef(), ParseUnsigned(text.toStdString()));
}

void TSParamForm::loopcChange(int index) {
  // Qt reports -1 when no entry is selected, and the cast below would turn that into 255. The
  // other indexes are the stored loop types themselves.
  if (index < 0) return;
  SetSampleLoopType(CurrentSampleRef(), static_cast<std::uint8_t>(index));
  View.RenderWaveColumns(0, 0);
}

void TSParamForm::snametChange(const QString& text) {
  const SampleRef r = CurrentSampleRef();
  SetSampleName(r.Instrument, r.Sample, r.FT2, text.toStdString());
  if (Links.NameChanged) Links.NameChanged(text);
}

// Takes the first file and ignores the others. Dropped files and the built-in load dialog both
// arrive here.
void TSParamForm::DropFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  const SampleRef r = CurrentSampleRef();
  // The loader keeps the old sample when the file cannot be read.
  if (!LoadSampleFile(std::filesystem::path(files.first().toStdString()), r.Instrument, r.Sample, 0, r.FT2))
    return;
  // Positions from the old sample may lie beyond the end of the new one, so they are cleared
  // before the view is fitted to it.
  View.SelStart = View.SelEnd = View.EditCursor = 0;
  ShowFields();
  View.ShowWholeSample();
}

}  // namespace sorv
