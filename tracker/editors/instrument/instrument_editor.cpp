/*
 * Builds the instrument editor window and ties its controls to the record that CurInstrument
 * selects. A user's edit goes from the control's signal straight into that record, while the Show
 * and Fill methods carry values back through WriteDetached, so that filling a control does not
 * count as an edit. The piano and the envelope view are widgets that pass the mouse to a TKeyboard
 * and an EnvelopePage and copy the pictures these draw. The constructor builds the three pages;
 * FormCreate must follow, since it makes the TKeyboard and gives it its key rules. A second form
 * picks samples.
 */
#include "tracker/editors/instrument/instrument_editor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "platform/audio/midi.h"
#include "platform/forms/colors.h"
#include "platform/forms/controls.h"
#include "platform/forms/prompts.h"
#include "tracker/editors/instrument/instrument_rules.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/formats/vqe.h"
#include "tracker/song/formats/vqi.h"
#include "tracker/song/formats/xi.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {

// The last envelope folder of the program settings (program_settings.h, whose colour table type clashes
// with the pattern display's).
extern std::string EnvelopeFolder;

namespace {

constexpr std::uint32_t kRedrawEnvelope = 0x400;  // WM_USER from the keys that move a point

// The first column holds the object names that Named and Item give the controls below, the second
// the property to change. A control renamed in a Build method must be renamed here too, or its
// entry no longer matches. The tab titles are not listed because they belong to the tab widget and
// not to a control of their own; FormCreate sets those.
constexpr DesignText kInstrumentEnglish[] = {
    {"filterg", "title", "Filter"},
    {"filterc", "text", "Enabled"},
    {"midic", "text", "Enabled"},
    {"ec", "text", "Enabled"},
    {"devicel", "text", "Device:"},
    {"channell", "text", "Channel:"},
    {"Label2", "text", "Program:"},
    {"eflt", "text", "Filter"},
    {"mreplace", "text", "Replace the sample..."},
    {"mapply1", "text", "Apply volume to all"},
    {"mapply2", "text", "Apply pitch to all"},
    {"mapply3", "text", "Apply loop to all"},
    {"tsopen", "toolTip", "Open"},
    {"tssave", "toolTip", "Save"},
    {"tsedit", "toolTip", "Edit"},
    {"tsdelete", "toolTip", "Delete"},
    {"tsadd", "toolTip", "Add a sample"},
    {"tssub", "toolTip", "Remove sample"},
    {"tsplus", "toolTip", "Tools"},
    {"peload", "text", "&Load..."},
    {"pesave", "text", "&Save..."},
    {"pecopy", "text", "&Copy"},
    {"pepaste", "text", "&Paste"},
    {"pescale", "text", "&Scale"},
};

constexpr DesignText kChooserEnglish[] = {
    {"", "windowTitle", "Samples"},
    {"badd", "text", "Add"},
};

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, int x, int y, int w = 60) {
  auto* l = Named(new QLabel(QString::fromUtf8(text), parent), name);
  l->setGeometry(x, y, w, 18);
  return l;
}

// The range is set while nothing is connected yet. A QSpinBox starts at 0, so a lower bound above
// that moves the value at once, for example to 1 for eloopes, without a handler seeing it.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int x, int y, int w = 56) {
  auto* s = Named(new QSpinBox(parent), name);
  s->setRange(low, high);
  s->setGeometry(x, y, w, 20);
  return s;
}

QSlider* Bar(QWidget* parent, const char* name, int low, int high, int page, int ticks, int x, int y, int w) {
  auto* b = Named(new QSlider(Qt::Horizontal, parent), name);
  b->setRange(low, high);
  b->setPageStep(page);
  b->setTickInterval(ticks);
  b->setTickPosition(QSlider::TicksBelow);
  b->setGeometry(x, y, w, 22);
  return b;
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, int chars, int x, int y, int w = 40) {
  auto* e = Named(new QLineEdit(QString::fromUtf8(text), parent), name);
  e->setMaxLength(chars);
  e->setGeometry(x, y, w, 20);
  return e;
}

QAction* Item(QMenu* menu, const char* name, const char* text, int tag = 0) {
  QAction* a = menu->addAction(QString::fromUtf8(text));
  a->setObjectName(QString::fromLatin1(name));
  a->setData(tag);
  return a;
}

// Magenta is the key colour of the artwork. The format conversion comes first because the loop
// treats each pixel as one 32-bit QRgb. The mask drops the alpha byte, so 0xFFFF00FF compares
// equal to 0xFF00FF and becomes 0, fully transparent.
QImage SeeThrough(QImage strip) {
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
  }
  return strip;
}

// The menu arrow of the Options button: a small triangle pointing right.
QIcon MenuArrow(const QColor& ink) {
  QPixmap pixmap(8, 8);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const QPoint tip[3] = {QPoint(2, 0), QPoint(6, 4), QPoint(2, 8)};
  p.drawPolygon(tip, 3);
  return QIcon(pixmap);
}

QString Hex(int value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// ---- Output list ----------------------------------------------------------------------------------------

std::vector<OutputItem> BuildOutputList() {
  // Gathers the MIDI outputs and then the plugins that accept MIDI, with one signed code for both.
  // A device is stored as ~id and so is negative (device 0 is -1, device 3 is -4), a plugin as its
  // slot number, 0 or more. The form needs only the sign to tell the two apart. A device whose
  // name cannot be read is left out, which does not shift the other codes.
  std::vector<OutputItem> items;
  audio::MidiSystem& midi = audio::CurrentMidiSystem();
  // The cap keeps the code inside 16 bits: the highest id is then 32766, and its complement is
  // -32767.
  const int devices = std::min(midi.OutDeviceCount(), 32767);
  for (int id = 0; id < devices; ++id) {
    std::string name;
    if (midi.OutDeviceName(id, name))
      items.push_back({QString::fromStdString(name), false, static_cast<std::int16_t>(~id)});
  }
  for (int slot = 0; slot < PluginCount && slot < kPluginSlots; ++slot) {
    const auto& plugin = PluginSlots[static_cast<std::size_t>(slot)].Plugin;
    if (plugin && plugin->EffectOptions.Has(TEffOption::CanMIDI))
      items.push_back(
          {QString::fromStdString(GetPluginDisplayName(slot, false)), true, static_cast<std::int16_t>(slot)});
  }
  return items;
}

// ---- KeyboardBox ----------------------------------------------------------------------------------------

KeyboardBox::KeyboardBox(QWidget* parent) : QWidget(parent), Picture(505, 48, QImage::Format_RGB32) {
  setObjectName(QStringLiteral("mtkeys"));
  setMouseTracking(true);
  // With this attribute Qt clears nothing before paintEvent, so the picture has to cover the whole
  // box; both are 505 by 48 pixels. The picture is black until a TKeyboard paints into it, and
  // Keyboard is null until BuildKeyboardImages has run.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Picture.fill(Qt::black);
}

void KeyboardBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Picture);
}

void KeyboardBox::mousePressEvent(QMouseEvent* e) {
  if (Keyboard)
    Keyboard->MouseDown(e->button() == Qt::LeftButton, e->position().toPoint().x(),
                        e->position().toPoint().y());
  update();
}
void KeyboardBox::mouseMoveEvent(QMouseEvent* e) {
  if (Keyboard) Keyboard->MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  update();
}
void KeyboardBox::mouseReleaseEvent(QMouseEvent*) {
  if (Keyboard) Keyboard->MouseUp();
}

// ---- EnvelopeBox ----------------------------------------------------------------------------------------

EnvelopeBox::EnvelopeBox(EnvelopePage& page, QWidget* parent) : QWidget(parent), page_(page) {
  setObjectName(QStringLiteral("envp"));
  setMouseTracking(true);
  // Nothing is cleared before paintEvent, so the page's picture has to cover the box. The geometry
  // set in BuildEnvelopePage matches the page's default size, 384 by 188.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void EnvelopeBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, page_.Bitmap);
  // The sunken frame round the view.
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void EnvelopeBox::mousePressEvent(QMouseEvent* e) {
  const EnvelopeButton b = e->button() == Qt::LeftButton    ? EnvelopeButton::Left
                           : e->button() == Qt::RightButton ? EnvelopeButton::Right
                                                            : EnvelopeButton::Middle;
  // The second argument tells the page that the left button was already down when another was
  // pressed. Qt's buttons() includes the button that caused the event, so a plain left press has
  // to be excluded or it would report itself.
  page_.MouseDown(b, (e->buttons() & Qt::LeftButton) != 0 && e->button() != Qt::LeftButton,
                  e->position().toPoint().x(), e->position().toPoint().y());
  if (Changed) Changed();
  update();
}
void EnvelopeBox::mouseMoveEvent(QMouseEvent* e) {
  page_.MouseMove(e->buttons() == Qt::LeftButton, e->position().toPoint().x(), e->position().toPoint().y());
  setCursor(page_.Cursor);
  if (Changed) Changed();
  update();
}
void EnvelopeBox::mouseReleaseEvent(QMouseEvent*) {
  page_.MouseUp();
  if (Changed) Changed();
  update();
}
void EnvelopeBox::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt delivers the second press of a double click as this event alone, so it is handled as an
  // ordinary press first, and DoubleClick then works on the state which that press left.
  mousePressEvent(e);
  page_.DoubleClick();
  if (Changed) Changed();
  update();
}

// ---- TSAddForm ------------------------------------------------------------------------------------------

TSAddForm::TSAddForm(QWidget* owner) : Form(owner) {
  setObjectName(QStringLiteral("SAddForm"));
  setWindowTitle(QStringLiteral("Echantillons"));
  QWidget* client = Client();
  client->setFixedSize(256, 192);
  lvspl = Named(new QListWidget(client), "lvspl");
  lvspl->setGeometry(4, 4, 248, 160);
  lvspl->setEditTriggers(QAbstractItemView::NoEditTriggers);
  badd = Named(new QPushButton(QStringLiteral("Ajouter"), client), "badd");
  badd->setGeometry(156, 168, 96, 20);
  badd->setDefault(true);
  breplace = Named(new QPushButton(QStringLiteral("Remplacer"), client), "breplace");
  breplace->setGeometry(156, 168, 96, 20);
  breplace->hide();
  connect(badd, &QPushButton::clicked, this, [this] { baddClick(); });
  connect(breplace, &QPushButton::clicked, this, [this] { breplaceClick(); });
  connect(lvspl, &QListWidget::itemDoubleClicked, this, [this] {
    if (Tag == 1)
      breplaceClick();
    else
      baddClick();
  });
}

std::span<const DesignText> TSAddForm::EnglishTexts() const {
  return kChooserEnglish;
}

void TSAddForm::FormActivate() {
  // Tag picks the mode and has to be set before the form is shown: 1 replaces one sample and so
  // allows a single selection, another value adds as many as are selected. The two buttons share
  // one place, so just one of them may be visible. The rows are rebuilt here, so that each
  // activation asks ChooserItems afresh.
  const bool replace = Tag == 1;
  lvspl->setSelectionMode(replace ? QAbstractItemView::SingleSelection
                                  : QAbstractItemView::ExtendedSelection);
  breplace->setVisible(replace);
  breplace->setDefault(replace);
  badd->setVisible(!replace);
  badd->setDefault(!replace);
  lvspl->clear();
  const QIcon icon = ImageListIcon(SeeThrough(LoadArtwork("TOOLS")), 32, kToolImageSize);
  for (const SampleListItem& item : ChooserItems()) {
    auto* row = new QListWidgetItem(icon, QString::fromStdString(item.Caption), lvspl);
    row->setData(Qt::UserRole, item.Data);
  }
}

void TSAddForm::baddClick() {
  // Walking the rows yields the chosen samples from top to bottom, in whatever order they were
  // clicked. With nothing selected an empty list is passed on and the form still closes with
  // kModalOk.
  std::vector<int> chosen;
  for (int row = 0; row < lvspl->count(); ++row)
    if (lvspl->item(row)->isSelected()) chosen.push_back(lvspl->item(row)->data(Qt::UserRole).toInt());
  AddPoolSamples(CurInstrument, chosen);
  SetModalResult(kModalOk);
  close();
}

void TSAddForm::breplaceClick() {
  const auto selected = lvspl->selectedItems();
  if (!selected.isEmpty()) ReplaceEntrySample(CurInstrument, selected.front()->data(Qt::UserRole).toInt());
  SetModalResult(kModalOk);
  close();
}

void TSAddForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  Form::keyPressEvent(e);
}

// ---- TIParamForm ----------------------------------------------------------------------------------------

TIParamForm::TIParamForm(QWidget* owner) : ToolWindow(owner) {
  setObjectName(QStringLiteral("IParamForm"));
  setWindowTitle(QStringLiteral("Instruments"));
  QWidget* client = Client();
  client->setFixedSize(528, 248);
  pages = Named(new QTabWidget(client), "pages");
  pages->setGeometry(0, 0, 528, 248);
  // The Build methods parent their controls to these three widgets, so they must exist first. The
  // order of the tabs matters too, since other methods address them by index 0, 1 and 2.
  generals = Named(new QWidget, "generals");
  synths = Named(new QWidget, "synths");
  envs = Named(new QWidget, "envs");
  pages->addTab(generals, QStringLiteral("Général"));
  pages->addTab(synths, QStringLiteral("Synthétiseur"));
  pages->addTab(envs, QStringLiteral("Enveloppes"));
  BuildGeneralPage();
  BuildSynthPage();
  BuildEnvelopePage();
}

TIParamForm::~TIParamForm() = default;

TInstrument* TIParamForm::Current() const {
  // Instruments count from 1, so 0 means that none is selected. The handlers that write to the
  // record call this anew at each signal and do nothing on null, so the controls can stay
  // connected while the selection changes.
  if (CurInstrument < 1 || CurInstrument > kInstrumentSlots) return nullptr;
  return &Instruments[CurInstrument];
}

void TIParamForm::BuildGeneralPage() {
  QWidget* g = generals;
  inamet = Edit(g, "inamet", "", 32, 4, 4, 200);
  connect(inamet, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (Current()) SetInstrumentName(static_cast<std::uint8_t>(CurInstrument), FT2Mode, text.toStdString());
  });
  const QStringList actions = {QStringLiteral("Note cut"), QStringLiteral("Continue"),
                               QStringLiteral("Note off"), QStringLiteral("Fadeout")};
  nnal = Label(g, "nnal", "NNA:", 4, 30, 36);
  nnac = Named(new QComboBox(g), "nnac");
  nnac->addItems(actions);
  nnac->setGeometry(40, 28, 96, 20);
  dtl = Label(g, "dtl", "DCT:", 4, 54, 36);
  dtc = Named(new QComboBox(g), "dtc");
  dtc->addItems({QStringLiteral("Disabled"), QStringLiteral("Note"), QStringLiteral("Sample"),
                 QStringLiteral("Instrument")});
  dtc->setGeometry(40, 52, 96, 20);
  dal = Label(g, "dal", "DCA:", 4, 78, 36);
  dac = Named(new QComboBox(g), "dac");
  dac->addItems(actions);
  dac->setGeometry(40, 76, 96, 20);
  int field = 0;
  // The three lists share one handler body. field is captured by value and is 0 for nnac, 1 for
  // dtc and 2 for dac, which tells WithActionField what part of NewNoteActions to replace.
  // ShowActions walks the lists in the same order, and the two must agree.
  for (QComboBox* list : {nnac, dtc, dac}) {
    connect(list, &QComboBox::activated, this, [this, field](int index) {
      if (TInstrument* i = Current()) i->NewNoteActions = WithActionField(i->NewNoteActions, field, index);
      setFocus();
    });
    ++field;
  }
  Label(g, "Label1", "Fadeout :", 144, 30, 70);
  fades = Spin(g, "fades", 0, 4096, 214, 28, 64);
  Label(g, "Label3", "Vib. rate :", 144, 54, 70);
  vrates = Spin(g, "vrates", 0, 64, 214, 52, 64);
  Label(g, "Label7", "Vib. depth :", 144, 78, 70);
  vdepths = Spin(g, "vdepths", 0, 16, 214, 76, 64);
  Label(g, "Label10", "Vib. sweep :", 4, 102, 70);
  vsweeps = Spin(g, "vsweeps", 0, 255, 74, 100, 62);
  // valueChanged also fires when code sets the value, unlike the clicked and activated signals
  // used elsewhere, so ShowEnvelopeSettings fills these four boxes through WriteDetached. The
  // ranges fit the target fields and the casts lose nothing: 4096 fits 16 bits, and 64, 16 and 255
  // fit 8.
  connect(fades, &QSpinBox::valueChanged, this, [this](int v) {
    if (TInstrument* i = Current()) i->Fadeout = static_cast<std::uint16_t>(v);
  });
  connect(vrates, &QSpinBox::valueChanged, this, [this](int v) {
    if (TInstrument* i = Current()) i->VibratoRate = static_cast<std::uint8_t>(v);
  });
  connect(vdepths, &QSpinBox::valueChanged, this, [this](int v) {
    if (TInstrument* i = Current()) i->VibratoDepth = static_cast<std::uint8_t>(v);
  });
  connect(vsweeps, &QSpinBox::valueChanged, this, [this](int v) {
    if (TInstrument* i = Current()) i->VibratoSweep = static_cast<std::uint8_t>(v);
  });

  lvsamples = Named(new QListWidget(g), "lvsamples");
  lvsamples->setGeometry(290, 4, 228, 92);
  lvsamples->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(lvsamples, &QListWidget::currentRowChanged, this, [this] { lvsamplesChange(); });
  connect(lvsamples, &QListWidget::itemDoubleClicked, this, [this] {
    if (Links.ShowSampleEditor) Links.ShowSampleEditor();
  });
  stools = Named(new QToolBar(g), "stools");
  stools->setIconSize(QSize(16, 16));
  stools->setGeometry(290, 98, 228, 26);
  const QImage strip = SeeThrough(LoadArtwork("TOOLS"));
  const auto tool = [&](const char* name, int image, const char* hint) {
    QAction* a = stools->addAction(ImageListIcon(strip, image, kToolImageSize), QString::fromUtf8(hint));
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromUtf8(hint));
    return a;
  };
  tsopen = tool("tsopen", kToolOpen, "Ouvrir");
  tssave = tool("tssave", kToolSave, "Sauver");
  tsedit = tool("tsedit", kToolEdit, "Editer");
  tsdelete = tool("tsdelete", kToolDelete, "Effacer");
  stools->addSeparator();
  tsadd = tool("tsadd", kToolInsertPlus, "Ajouter un échantillon");
  tssub = tool("tssub", kToolRemove, "Retirer l'échantillon");
  stools->addSeparator();
  popup4 = Named(new QMenu(this), "popup4");
  mreplace = Item(popup4, "mreplace", "Remplacer l'échantillon...");
  mar = Item(popup4, "mar", "Auto range");
  mapply1 = Item(popup4, "mapply1", "Appliquer le volume sur tous", 0);
  mapply2 = Item(popup4, "mapply2", "Appliquer le pitch sur tous", 1);
  mapply3 = Item(popup4, "mapply3", "Appliquer la boucle sur tous", 2);
  tsplus = tool("tsplus", kToolMeter, "Outils");
  tsplus->setMenu(popup4);
  if (auto* b = qobject_cast<QToolButton*>(stools->widgetForAction(tsplus)))
    b->setPopupMode(QToolButton::InstantPopup);
  lvsamples->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvsamples, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup4->popup(lvsamples->mapToGlobal(at)); });
  // The Links callbacks are supplied from outside and may be empty, so each is tested before the
  // call. Loading and deleting can change what the list shows, hence the refill after them.
  connect(tsopen, &QAction::triggered, this, [this] {
    if (Links.LoadSample) Links.LoadSample();
    FillSampleList();
  });
  connect(tssave, &QAction::triggered, this, [this] {
    if (lvsamples->currentRow() >= 0 && Links.SaveSample) Links.SaveSample();
  });
  connect(tsedit, &QAction::triggered, this, [this] {
    if (Links.ShowSampleEditor) Links.ShowSampleEditor();
  });
  connect(tsdelete, &QAction::triggered, this, [this] {
    if (lvsamples->currentRow() < 0) return;
    if (Links.DeleteSample) Links.DeleteSample();
    FillSampleList();
  });
  connect(tsadd, &QAction::triggered, this, [this] { SAdd(); });
  connect(tssub, &QAction::triggered, this, [this] { SSub(); });
  connect(mreplace, &QAction::triggered, this, [this] { mreplaceClick(); });
  connect(mar, &QAction::triggered, this, [this] { marClick(); });
  for (QAction* a : {mapply1, mapply2, mapply3})
    connect(a, &QAction::triggered, this, [this, a] { mapplyClick(a->data().toInt()); });

  voll = Label(g, "voll", "Vol:", 144, 102, 30);
  gvolb = Bar(g, "gvolb", 0, 255, 16, 32, 174, 100, 70);
  gvolb->setValue(128);
  gvolt = Edit(g, "gvolt", "128", 3, 246, 100, 38);
  pitchl = Label(g, "pitchl", "Pitch:", 4, 130, 36);
  pitchb = Bar(g, "pitchb", -128, 127, 16, 32, 40, 128, 196);
  pitcht = Edit(g, "pitcht", "+0", 4, 240, 128, 44);
  // Finds the entry to write at the moment of the edit, not when the page is built. It gives null
  // without an instrument, in FT2 mode, or when CurSampleEntry is outside the table; bar and text
  // then still follow each other, but nothing is stored.
  const auto entry = [this]() -> TInstrumentSample* {
    if (!Current() || FT2Mode || CurSampleEntry >= kInstrumentSampleEntries) return nullptr;
    return &InstrumentSamples[CurInstrument][CurSampleEntry];
  };
  connect(gvolb, &QSlider::valueChanged, this, [this, entry](int v) {
    if (TInstrumentSample* e = entry()) {
      e->Volume = static_cast<std::uint8_t>(v);
      if (ReachCurrentEntry(CurInstrument)) RefreshInstrumentList();
    }
    WriteDetached(gvolt, [&] { gvolt->setText(QString::number(v)); });
  });
  connect(gvolt, &QLineEdit::textEdited, this, [this, entry](const QString& text) {
    // Text from which HeldNumber reads nothing counts as 0 here and sets the volume to 0. The
    // signed pitch field below keeps the last value instead until a number can be read, which
    // leaves room for typing a sign first.
    const int v = HeldNumber(text.toStdString(), 0, 255, false).value_or(0);
    if (TInstrumentSample* e = entry()) {
      e->Volume = static_cast<std::uint8_t>(v);
      if (ReachCurrentEntry(CurInstrument)) RefreshInstrumentList();
    }
    WriteDetached(gvolb, [&] { gvolb->setValue(v); });
  });
  connect(pitchb, &QSlider::valueChanged, this, [this, entry](int v) {
    if (TInstrumentSample* e = entry()) {
      e->Pitch = static_cast<std::int8_t>(v);
      if (ReachCurrentEntry(CurInstrument)) RefreshInstrumentList();
    }
    WriteDetached(pitcht, [&] { pitcht->setText(QString::fromStdString(SignedText(v))); });
  });
  connect(pitcht, &QLineEdit::textEdited, this, [this, entry](const QString& text) {
    const auto v = HeldNumber(text.toStdString(), -128, 127, true);
    if (!v) return;
    if (TInstrumentSample* e = entry()) {
      e->Pitch = static_cast<std::int8_t>(*v);
      if (ReachCurrentEntry(CurInstrument)) RefreshInstrumentList();
    }
    WriteDetached(pitchb, [&] { pitchb->setValue(*v); });
  });

  mtkeys = new KeyboardBox(g);
  mtkeys->setGeometry(8, 160, 505, 48);
}

void TIParamForm::BuildSynthPage() {
  QWidget* s = synths;
  filterg = Named(new QGroupBox(QStringLiteral("Filtre"), s), "filterg");
  filterg->setGeometry(4, 2, 250, 212);
  filterc = Named(new QCheckBox(QStringLiteral("Activé"), filterg), "filterc");
  filterc->setGeometry(8, 18, 80, 18);
  hipassc = Named(new QCheckBox(QStringLiteral("Hi-pass"), filterg), "hipassc");
  hipassc->setGeometry(100, 18, 80, 18);
  connect(filterc, &QCheckBox::clicked, this, [this](bool on) {
    if (TInstrument* i = Current()) {
      // The bit is stored before the update, because UpdateInstrumentFilter is given only the
      // instrument's number and has to find the new setting in the record.
      i->KindFlags = static_cast<std::uint16_t>(on ? i->KindFlags | kInstrumentFilterOn
                                                   : i->KindFlags & ~kInstrumentFilterOn);
      UpdateInstrumentFilter(CurInstrument);
    }
  });
  connect(hipassc, &QCheckBox::clicked, this, [this](bool on) {
    if (TInstrument* i = Current()) {
      i->HighPass = on;
      UpdateInstrumentFilter(CurInstrument);
    }
  });
  // A track bar with its edit: the bar writes and the text follows, or the typed number (held to the bar's
  // range) writes and the bar follows.
  const auto pair = [this](QSlider* bar, QLineEdit* text, bool is_signed, bool plus, bool filter,
                           std::function<void(TInstrument&, int)> write) {
    // These handlers run long after pair has returned, so they copy the pointers, the flags and
    // write; captured by reference, the parameters would be gone.
    connect(bar, &QSlider::valueChanged, this, [=, this](int v) {
      if (TInstrument* i = Current()) write(*i, v);
      WriteDetached(
          text, [&] { text->setText(plus ? QString::fromStdString(SignedText(v)) : QString::number(v)); });
      // filter is true for the cutoff and the resonance, whose new value has to be worked into the
      // filter once it is stored. Attack and decay are only stored.
      if (filter) UpdateInstrumentFilter(CurInstrument);
    });
    connect(text, &QLineEdit::textEdited, this, [=, this](const QString& typed) {
      // The number is held to the bar's range during typing, but the text is left alone. Typing
      // 4000 into the cutoff field passes through 4, 40 and 400: the first two store 100, the
      // bar's minimum, and the third stores 400. When no number can be read, an unsigned field
      // stores the value nearest 0 in its range, which is 100 for the cutoff and 0 for the
      // resonance.
      auto v = HeldNumber(typed.toStdString(), bar->minimum(), bar->maximum(), is_signed);
      if (!v && is_signed) return;
      const int value = v.value_or(std::clamp(0, bar->minimum(), bar->maximum()));
      if (TInstrument* i = Current()) write(*i, value);
      WriteDetached(bar, [&] { bar->setValue(value); });
      if (filter) UpdateInstrumentFilter(CurInstrument);
    });
  };
  Label(filterg, "cutoffl", "Cutoff:", 8, 44, 50);
  cutoffb = Bar(filterg, "cutoffb", 100, 11000, 100, 1000, 58, 42, 130);
  cutofft = Edit(filterg, "cutofft", "4000", 5, 192, 42, 50);
  Label(filterg, "resol", "Reso:", 8, 84, 50);
  resob = Bar(filterg, "resob", 0, 128, 16, 16, 58, 82, 130);
  resot = Edit(filterg, "resot", "64", 3, 192, 82, 50);
  Label(filterg, "attackl", "Attack:", 8, 124, 50);
  attackb = Bar(filterg, "attackb", 0, 128, 16, 16, 58, 122, 130);
  attackt = Edit(filterg, "attackt", "0", 3, 192, 122, 50);
  Label(filterg, "decayl", "Decay:", 8, 164, 50);
  decayb = Bar(filterg, "decayb", 0, 128, 16, 16, 58, 162, 130);
  decayt = Edit(filterg, "decayt", "0", 3, 192, 162, 50);
  pair(cutoffb, cutofft, false, false, true,
       [](TInstrument& i, int v) { i.Cutoff = static_cast<std::uint16_t>(v); });
  pair(resob, resot, false, false, true,
       [](TInstrument& i, int v) { i.Resonance = static_cast<std::uint8_t>(v); });
  pair(attackb, attackt, false, false, false,
       [](TInstrument& i, int v) { i.Attack = static_cast<std::uint8_t>(v); });
  pair(decayb, decayt, false, false, false,
       [](TInstrument& i, int v) { i.Decay = static_cast<std::uint8_t>(v); });

  midig = Named(new QGroupBox(QStringLiteral("MIDI / VST Instrument"), s), "midig");
  midig->setGeometry(260, 2, 260, 212);
  midic = Named(new QCheckBox(QStringLiteral("Activé"), midig), "midic");
  midic->setGeometry(8, 18, 80, 18);
  connect(midic, &QCheckBox::clicked, this, [this](bool on) {
    TInstrument* i = Current();
    if (!i) return;
    i->KindFlags = static_cast<std::uint16_t>(on ? i->KindFlags | kInstrumentPlaysOutput
                                                 : i->KindFlags & ~kInstrumentPlaysOutput);
    if (on) StopInstrumentVoices();
    UpdateInstrumentIcon(static_cast<std::uint8_t>(CurInstrument));
  });
  Label(midig, "devicel", "Périphérique :", 8, 40, 90);
  moplist = Named(new QComboBox(midig), "moplist");
  moplist->setGeometry(8, 58, 216, 22);
  connect(moplist, &QComboBox::activated, this, [this](int index) { moplistChange(index); });
  sedit = Named(new QToolButton(midig), "sedit");
  sedit->setGeometry(228, 58, 24, 22);
  sedit->setIcon(ImageListIcon(SeeThrough(LoadArtwork("TOOLS")), kToolEdit, kToolImageSize));
  sedit->setEnabled(false);
  connect(sedit, &QToolButton::clicked, this, [this] {
    TInstrument* i = Current();
    // Only a code from 0 up names a plugin slot; a negative one is a MIDI device and has no editor
    // here. The slot may have been emptied since the output was chosen, so the pointer is tested
    // too.
    if (!i || i->Output < 0 || i->Output >= kPluginSlots) return;
    if (auto* plugin = PluginSlots[static_cast<std::size_t>(i->Output)].Plugin.get())
      OpenPluginEditor(plugin);
  });
  Label(midig, "channell", "Canal :", 8, 86, 60);
  channels = Spin(midig, "channels", 1, 16, 70, 84, 50);
  Label(midig, "Label2", "Programme :", 128, 86, 76);
  programs = Spin(midig, "programs", 1, 128, 200, 84, 52);
  // The boxes count from 1 and the record from 0; the two handlers convert. Connecting after Spin
  // has set the range keeps the starting value 1 from being written to an instrument.
  connect(channels, &QSpinBox::valueChanged, this, [this](int v) { channeltChange(v); });
  connect(programs, &QSpinBox::valueChanged, this, [this](int v) { programtChange(v); });
  Label(midig, "dvoll", "Volume:", 8, 116, 50);
  dvolb = Bar(midig, "dvolb", 0, 255, 16, 32, 58, 114, 140);
  dvolt = Edit(midig, "dvolt", "128", 3, 202, 114, 50);
  Label(midig, "transpl", "Transp:", 8, 146, 50);
  dtranspb = Bar(midig, "dtranspb", -48, 48, 6, 12, 58, 144, 140);
  dtranspt = Edit(midig, "dtranspt", "+0", 3, 202, 144, 50);
  Label(midig, "dpitchl", "Fine:", 8, 176, 50);
  dpitchb = Bar(midig, "dpitchb", -96, 96, 16, 20, 58, 174, 140);
  dpitcht = Edit(midig, "dpitcht", "+0", 3, 202, 174, 50);
  pair(dvolb, dvolt, false, false, false,
       [](TInstrument& i, int v) { i.OutputVolume = static_cast<std::uint8_t>(v); });
  pair(dtranspb, dtranspt, true, true, false,
       [](TInstrument& i, int v) { i.OutputTranspose = static_cast<std::int8_t>(v); });
  pair(dpitchb, dpitcht, true, true, false,
       [](TInstrument& i, int v) { i.OutputFineTune = static_cast<std::int8_t>(v); });
}

void TIParamForm::BuildEnvelopePage() {
  QWidget* e = envs;
  auto* kinds = new QButtonGroup(this);
  const char* names[] = {"evol", "epan", "eptc", "eflt"};
  const char* texts[] = {"Vol.", "Pan.", "Pitch", "Filtre"};
  QToolButton** buttons[] = {&evol, &epan, &eptc, &eflt};
  for (int k = 0; k < 4; ++k) {
    auto* b = Named(new QToolButton(e), names[k]);
    b->setText(QString::fromUtf8(texts[k]));
    b->setCheckable(true);
    // Fills a grid two wide: k = 0 goes to (4, 4), 1 to (62, 4), 2 to (4, 28) and 3 to (62, 28).
    // The index is also the envelope kind, because the group hands it to evolClick as the button's
    // id, so the order in the three arrays is fixed.
    b->setGeometry(4 + (k % 2) * 58, 4 + (k / 2) * 24, 56, 22);
    kinds->addButton(b, k);
    *buttons[k] = b;
  }
  evol->setChecked(true);
  eptc->setEnabled(false);
  connect(kinds, &QButtonGroup::idClicked, this, [this](int k) { evolClick(k); });
  ec = Named(new QCheckBox(QStringLiteral("Active"), e), "ec");
  ec->setGeometry(4, 54, 110, 18);
  esustc = Named(new QCheckBox(QStringLiteral("Sustain :"), e), "esustc");
  esustc->setGeometry(4, 78, 70, 18);
  esusts = Spin(e, "esusts", 0, 15, 74, 76, 44);
  eloopc = Named(new QCheckBox(QStringLiteral("Loop :"), e), "eloopc");
  eloopc->setGeometry(4, 102, 110, 18);
  eloopss = Spin(e, "eloopss", 0, 15, 14, 122, 48);
  eloopes = Spin(e, "eloopes", 1, 15, 66, 122, 48);
  ezoomc = Named(new QCheckBox(QStringLiteral("Zoom"), e), "ezoomc");
  ezoomc->setGeometry(4, 150, 110, 18);
  eoptions = Named(new QToolButton(e), "eoptions");
  eoptions->setText(QStringLiteral("Options"));
  eoptions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  eoptions->setLayoutDirection(Qt::RightToLeft);
  eoptions->setIcon(MenuArrow(palette().color(QPalette::ButtonText)));
  eoptions->setGeometry(4, 174, 110, 22);
  envp = new EnvelopeBox(Envelope, e);
  envp->setGeometry(124, 4, 384, 188);
  ex = Label(e, "ex", "", 300, 194, 96);
  ex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ey = Label(e, "ey", "", 400, 194, 96);
  ey->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  popup5 = Named(new QMenu(this), "popup5");
  peload = Item(popup5, "peload", "&Charger...");
  pesave = Item(popup5, "pesave", "&Sauver...");
  popup5->addSeparator();
  pecopy = Item(popup5, "pecopy", "Co&pier");
  pepaste = Item(popup5, "pepaste", "C&oller");
  popup5->addSeparator();
  pescale = Item(popup5, "pescale", "&Homothétie");

  connect(ec, &QCheckBox::clicked, this,
          [this](bool on) { Envelope.SetFlag(kEnvelopeOn, on), envp->update(); });
  connect(esustc, &QCheckBox::clicked, this,
          [this](bool on) { Envelope.SetFlag(kEnvelopeSustain, on), envp->update(); });
  connect(eloopc, &QCheckBox::clicked, this,
          [this](bool on) { Envelope.SetFlag(kEnvelopeLoop, on), envp->update(); });
  // After each edit all three boxes get their ranges and values again from UpDowns.
  // ShowEnvelopeSettings writes them detached; otherwise setting a box there would run these
  // handlers again from inside themselves.
  connect(esusts, &QSpinBox::valueChanged, this, [this](int v) {
    Envelope.SetSustainPoint(v);
    ShowEnvelopeSettings(1);
  });
  connect(eloopss, &QSpinBox::valueChanged, this, [this](int v) {
    Envelope.SetLoopStart(v);
    ShowEnvelopeSettings(1);
  });
  connect(eloopes, &QSpinBox::valueChanged, this, [this](int v) {
    Envelope.SetLoopEnd(v);
    ShowEnvelopeSettings(1);
  });
  connect(ezoomc, &QCheckBox::clicked, this, [this](bool on) {
    Envelope.SetZoom(on);
    envp->update();
  });
  connect(eoptions, &QToolButton::clicked, this,
          [this] { popup5->popup(eoptions->mapToGlobal(QPoint(eoptions->width(), 0))); });
  // The state is worked out as the menu opens, so no edit has to keep it up to date. Scaling
  // depends on the same condition as copying.
  connect(popup5, &QMenu::aboutToShow, this, [this] {
    pecopy->setEnabled(Envelope.CanCopy());
    pescale->setEnabled(Envelope.CanCopy());
    pepaste->setEnabled(Envelope.CanPaste());
  });
  connect(pecopy, &QAction::triggered, this, [this] { Envelope.CopyEnvelope(); });
  connect(pepaste, &QAction::triggered, this, [this] {
    if (Envelope.PasteEnvelope()) ShowEnvelopeSettings(3);
  });
  connect(pescale, &QAction::triggered, this, [this] {
    Envelope.StartScaleTool();
    envp->update();
  });
  // One lambda serves both dialogs, and the menu handlers keep their own copy of it, as this local
  // is gone when they run. A cancelled dialog or an empty choice ends here; otherwise the first
  // file goes to ESave or ELoad, which also remember its folder for the next dialog.
  const auto dialog = [this](bool save) {
    FileDialogRequest request;
    const bool english = Language == 1;
    request.title =
        save ? (english ? QStringLiteral("Save an envelope") : QStringLiteral("Sauver une envelope"))
             : (english ? QStringLiteral("Load an envelope") : QStringLiteral("Charger une envelope"));
    request.filter = QString::fromStdString(FileFilters.EnvelopeFilter);
    request.filter_index = 3;
    request.folder = QString::fromStdString(EnvelopeFolder);
    if (save)
      request.file_name = (english ? QStringLiteral("Untitled") : QStringLiteral("Sans titre")) + ".vqe";
    const auto result = save ? Prompts().SaveDialog(request) : Prompts().OpenDialog(request);
    if (!result || result->files.isEmpty()) return;
    if (save)
      ESave(result->files.front());
    else
      ELoad(result->files.front());
  };
  connect(peload, &QAction::triggered, this, [dialog] { dialog(false); });
  connect(pesave, &QAction::triggered, this, [dialog] { dialog(true); });
  // The limits of the sustain and loop boxes depend on the number of points, so the page reports a
  // changed count here and only those boxes are filled again.
  Envelope.CountChanged = [this] { ShowEnvelopeSettings(1); };
  envp->Changed = [this] {
    ex->setText(QString::fromStdString(Envelope.PositionText));
    ey->setText(QString::fromStdString(Envelope.ValueText));
  };
}

std::span<const DesignText> TIParamForm::EnglishTexts() const {
  return kInstrumentEnglish;
}

void TIParamForm::FormCreate() {
  if (FormsEnglish()) {
    pages->setTabText(0, QStringLiteral("General"));
    pages->setTabText(1, QStringLiteral("Synthesizer"));
    pages->setTabText(2, QStringLiteral("Envelopes"));
  }
  // Creates the TKeyboard, so it has to run before the callbacks below are set on it.
  BuildKeyboardImages();
  mtkeys->Keyboard->IsMarked = [](int note) { return IsKeyMapped(CurInstrument, note); };
  // Notes run from 1 to 96 and KeyStates from 0 to 95, so note 1 reads element 0. The range test
  // keeps a key outside these notes from reading past the array.
  mtkeys->Keyboard->IsLit = [this](int note) { return note >= 1 && note <= 96 && KeyStates[note - 1] != 0; };
  mtkeys->Keyboard->OnKeyClick = [this](int note) {
    AssignKey(CurInstrument, note);
    mtkeys->Keyboard->DrawKey(note);
  };
  mtkeys->Keyboard->OnKeyAltClick = [this](int note) {
    // PickKeySample yields a row number. If the list has that row, it becomes current;
    // setCurrentRow signals only on a change, so the direct call covers a row that was current
    // already. Otherwise SelectSampleListItem tries the number itself and, if it succeeds, the
    // list is filled again before the row is chosen.
    const int value = PickKeySample(CurInstrument, note);
    if (value < lvsamples->count()) {
      lvsamples->setCurrentRow(value);
      lvsamplesChange();
    } else if (SelectSampleListItem(CurInstrument, value, value, false)) {
      RefreshInstrumentList();
      FillSampleList();
      lvsamples->setCurrentRow(value);
    }
  };
  evolClick(kVolumeEnvelope);
  AcceptFiles([this](const QStringList& files) { DropFiles(files); });
  // Tracking brings mouse moves without a pressed button to the event filter, which uses them to
  // release a piano key.
  generals->setMouseTracking(true);
  for (QWidget* w : findChildren<QWidget*>())
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QListWidget*>(w) || w == generals || w == synths || w == envs || w == filterg ||
        w == midig || w == pages)
      w->installEventFilter(this);
}

bool TIParamForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Return, Enter and Escape end the editing of a field: the focus goes to the form and the key
    // is swallowed, so the field does not see it. A click on a page or group only moves the focus
    // and is then passed on as usual.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      setFocus();
      return true;
    }
  } else if (e->type() == QEvent::MouseButtonPress &&
             (watched == generals || watched == synths || watched == envs || watched == filterg ||
              watched == midig || watched == pages)) {
    setFocus();
  } else if (e->type() == QEvent::MouseMove && watched == generals && mtkeys->Keyboard) {
    // The piano gets its own mouse events, so a move that reaches the page itself means that the
    // pointer is not over the piano.
    mtkeys->Keyboard->ReleaseKey();
    mtkeys->update();
  }
  return ToolWindow::eventFilter(watched, e);
}

void TIParamForm::BuildKeyboardImages() {
  const QImage board = LoadArtwork("KEYBOARDBOARD").convertToFormat(QImage::Format_RGB32);
  const QImage outline = LoadArtwork("KEYBOARDOUTLINE").convertToFormat(QImage::Format_RGB32);
  // Keeps the board in the left 72 columns and a second, tinted copy in the right 72. The upper
  // and lower 48 rows are treated alike, as row counts from 0 to 47 in each. Where the board
  // picture is smaller, the sheet stays black.
  QImage sheet(144, 96, QImage::Format_RGB32);
  sheet.fill(Qt::black);
  const bool many_colours =
      !QGuiApplication::primaryScreen() || QGuiApplication::primaryScreen()->depth() > 14;
  for (int y = 0; y < 96 && y < board.height(); ++y) {
    for (int x = 0; x < 72 && x < board.width(); ++x) {
      const QRgb c = board.pixel(x, y);
      sheet.setPixel(x, y, c);
      const int row = y % 48;
      QRgb tinted = c;
      if (!many_colours) {
        tinted = c ^ sheet.pixel(72 + x, y);
      } else if (row >= 1 && ((x < 64 && row <= 47) || (x >= 64 && row <= 27))) {
        // Halves each channel and adds 32, which makes light colours darker and dark ones lighter:
        // 255 becomes 159 and 0 becomes 32. Row 0 of each half keeps its colour, and so do the
        // rows from 28 on in the eight rightmost columns.
        const auto shade = [](int v) { return std::min(255, v * 128 / 256 + 32); };
        tinted = qRgb(shade(qRed(c)), shade(qGreen(c)), shade(qBlue(c)));
      }
      // The outline keeps the black round the keys.
      if (row < outline.height() && x < outline.width()) tinted &= outline.pixel(x, row) | 0xFF000000u;
      sheet.setPixel(72 + x, y, tinted | 0xFF000000u);
    }
  }
  // The TKeyboard draws into the box's own Picture through this pointer, so Picture must stay in
  // place for as long as the keyboard uses it.
  mtkeys->Keyboard = std::make_unique<TKeyboard>(&mtkeys->Picture, board, sheet, LoadArtwork("KEYBOARDMASK"),
                                                 LoadArtwork("KEYBOARDPOS"));
  lvsamples->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; }")
                               .arg(ToQColor(SchemeColor(8)).name(), ToQColor(SchemeColor(0)).name()));
  mtkeys->Keyboard->Paint();
  mtkeys->update();
  DrawEnvelope();
}

void TIParamForm::ApplyToolbarStyle(bool flat) {
  stools->setStyleSheet(flat ? QString()
                             : QStringLiteral("QToolButton { border: 1px outset palette(mid); }"));
  sedit->setAutoRaise(flat);
}

void TIParamForm::ApplyModuleMode() {
  // Controls that need module mode are greyed in FT2 mode and the synthesizer page is hidden. Both
  // modes return to the first page and the volume envelope, so that no hidden page or disabled
  // filter kind stays selected. setChecked does not emit idClicked, hence the direct call of
  // evolClick.
  const bool module = !FT2Mode;
  for (QWidget* w : std::initializer_list<QWidget*>{nnal, nnac, dtl, dtc, dal, dac, voll, gvolb, gvolt,
                                                    pitchl, pitchb, pitcht, eflt})
    w->setEnabled(module);
  for (QAction* a : {tsadd, tssub, mreplace, mapply1, mapply2}) a->setEnabled(module);
  pages->setTabVisible(1, module);
  pages->setCurrentIndex(0);
  evol->setChecked(true);
  evolClick(kVolumeEnvelope);
}

void TIParamForm::FormActivate() {
  setFocus();
  ShowActions();
  ShowEnvelopeSettings(3);
  FillOutputList();
}

void TIParamForm::FormDeactivate() {
  Envelope.Deactivate();
}

void TIParamForm::ShowActions() {
  const TInstrument* i = Current();
  if (!i) return;
  int field = 0;
  for (QComboBox* list : {nnac, dtc, dac}) {
    // A stored number beyond the end of the list shows as no selection. It stays in the record,
    // since nothing is written back.
    const int v = ActionField(i->NewNoteActions, field++);
    WriteDetached(list, [&] { list->setCurrentIndex(v < list->count() ? v : -1); });
  }
}

void TIParamForm::evolClick(int kind) {
  Envelope.SelectKind(kind);
  ShowEnvelopeSettings(3);
}

void TIParamForm::DrawEnvelope() {
  Envelope.Draw(true);
  envp->update();
}

void TIParamForm::ShowEnvelopeSettings(int flags) {
  // flags chooses what is filled: 1 the sustain and loop boxes, 2 the check boxes and the
  // instrument's fadeout and vibrato values, 3 both. SelectEnvelope runs first because the page
  // may still point to the record of another instrument or kind. Without an envelope the controls
  // keep their contents; otherwise the picture is drawn again whatever the flags.
  Envelope.SelectEnvelope();
  if (Envelope.Current == nullptr) return;
  const TEnvelope& e = *Envelope.Current;
  if (flags & 2) {
    if (const TInstrument* i = Current()) {
      WriteDetached(fades, [&] { fades->setValue(i->Fadeout); });
      WriteDetached(vrates, [&] { vrates->setValue(i->VibratoRate); });
      WriteDetached(vdepths, [&] { vdepths->setValue(i->VibratoDepth); });
      WriteDetached(vsweeps, [&] { vsweeps->setValue(i->VibratoSweep); });
    }
    WriteDetached(ec, [&] { ec->setChecked(e.Flags & kEnvelopeOn); });
    WriteDetached(esustc, [&] { esustc->setChecked(e.Flags & kEnvelopeSustain); });
    WriteDetached(eloopc, [&] { eloopc->setChecked(e.Flags & kEnvelopeLoop); });
  }
  if (flags & 1) {
    const EnvelopeUpDowns u = Envelope.UpDowns();
    WriteDetached(esusts, [&] {
      // The range goes before the value, as a QSpinBox holds setValue to the range it has. With an
      // old maximum of 3 and a new sustain point 5, the reverse order would leave the box at 3.
      esusts->setRange(0, u.SustainMax);
      esusts->setValue(u.Sustain);
    });
    WriteDetached(eloopss, [&] {
      eloopss->setRange(0, u.LoopStartMax);
      eloopss->setValue(u.LoopStart);
    });
    WriteDetached(eloopes, [&] {
      eloopes->setRange(u.LoopEndMin, u.LoopEndMax);
      eloopes->setValue(u.LoopEnd);
    });
    for (QSpinBox* s : {esusts, eloopss, eloopes}) s->setEnabled(u.Enabled);
  }
  DrawEnvelope();
}

void TIParamForm::FillSampleList() {
  // Detached, because clearing and filling can move the current row and would run lvsamplesChange
  // on a half-built list. The first row is then chosen silently and handled once by the direct
  // call; with an empty list that step is skipped.
  WriteDetached(lvsamples, [&] {
    lvsamples->clear();
    const QIcon icon = ImageListIcon(SeeThrough(LoadArtwork("TOOLS")), 32, kToolImageSize);
    for (const SampleListItem& item : SampleListItems(CurInstrument)) {
      auto* row = new QListWidgetItem(icon, QString::fromStdString(item.Caption), lvsamples);
      row->setData(Qt::UserRole, item.Data);
    }
  });
  if (lvsamples->count() > 0) {
    WriteDetached(lvsamples, [&] { lvsamples->setCurrentRow(0); });
    lvsamplesChange();
  }
}

void TIParamForm::lvsamplesChange(bool from_main_window) {
  const int row = lvsamples->currentRow();
  if (row < 0) return;
  const int data = lvsamples->item(row)->data(Qt::UserRole).toInt();
  // The choice is made before anything is shown, because ShowEntry reads CurSampleEntry and the
  // FT2 branch reads CurSample. FT2 mode shows the number as at least one hex digit, so 10 is A,
  // while ShowEntry pads to two, so 10 is 0A.
  if (SelectSampleListItem(CurInstrument, row, data, from_main_window)) RefreshInstrumentList();
  if (FT2Mode) {
    if (Links.SampleNumberShown) Links.SampleNumberShown(Hex(CurSample, 1));
  } else {
    ShowEntry();
  }
  if (mtkeys->Keyboard) {
    mtkeys->Keyboard->DrawKeys();
    mtkeys->update();
  }
}

void TIParamForm::ShowEntry() {
  if (!Current() || CurSampleEntry >= kInstrumentSampleEntries) return;
  const TInstrumentSample& e = InstrumentSamples[CurInstrument][CurSampleEntry];
  WriteDetached(gvolb, [&] { gvolb->setValue(e.Volume); });
  WriteDetached(gvolt, [&] { gvolt->setText(QString::number(e.Volume)); });
  WriteDetached(pitchb, [&] { pitchb->setValue(e.Pitch); });
  WriteDetached(pitcht, [&] { pitcht->setText(QString::fromStdString(SignedText(e.Pitch))); });
  if (Links.SampleNumberShown) Links.SampleNumberShown(Hex(e.Sample, 2));
}

void TIParamForm::samplecChange() {
  if (!mtkeys->Keyboard) return;
  mtkeys->Keyboard->DrawKeys();
  mtkeys->update();
}

void TIParamForm::SSub() {
  if (FT2Mode || lvsamples->currentRow() < 0) return;
  if (RemoveSampleEntry(CurInstrument, CurSampleEntry)) FillSampleList();
}

void TIParamForm::SAdd() {
  if (FT2Mode || !Chooser) return;
  Chooser->Tag = 0;
  Chooser->ShowModal();
  FillSampleList();
}

void TIParamForm::mreplaceClick() {
  if (FT2Mode || !Chooser) return;
  Chooser->Tag = 1;
  Chooser->ShowModal();
  FillSampleList();
}

void TIParamForm::marClick() {
  if (AutoRange(CurInstrument)) samplecChange();
}

void TIParamForm::mapplyClick(int tag) {
  ApplyToAll(CurInstrument, tag);
}

void TIParamForm::FillOutputList() {
  const std::vector<OutputItem> items = BuildOutputList();
  // OutputCodes runs parallel to the rows of moplist: entry n is the code of row n, which
  // moplistChange relies on. Its size before the push is therefore the number of the row being
  // added.
  OutputCodes.clear();
  const QImage strip = SeeThrough(LoadArtwork("TOOLS"));
  const QIcon plugin_icon = ImageListIcon(strip, kToolPlugin, kToolImageSize),
              midi_icon = ImageListIcon(strip, kToolMidi, kToolImageSize);
  WriteDetached(moplist, [&] {
    moplist->clear();
    int selected = -1;
    for (const OutputItem& item : items) {
      if (Current() && item.Code == Current()->Output) selected = static_cast<int>(OutputCodes.size());
      moplist->addItem(item.Plugin ? plugin_icon : midi_icon, item.Text);
      OutputCodes.push_back(item.Code);
    }
    // Without a matching code this is -1: the box shows no choice and the instrument keeps the
    // output it has stored.
    moplist->setCurrentIndex(selected);
  });
}

void TIParamForm::moplistChange(int index) {
  TInstrument* i = Current();
  if (!i || index < 0 || index >= static_cast<int>(OutputCodes.size())) return;
  i->Output = OutputCodes[static_cast<std::size_t>(index)];
  sedit->setEnabled(i->Output >= 0);
  setFocus();
  UpdateInstrumentIcon(static_cast<std::uint8_t>(CurInstrument));
}

void TIParamForm::channeltChange(int position) {
  TInstrument* i = Current();
  if (!i) return;
  AudioLockGuard lock;
  // The notes are ended on the old channel before it is replaced; after the change the note-offs
  // would go to the new channel and miss them. The lock is held until the method returns, so both
  // steps count as one for other holders of the lock. The record holds 0 to 15: box value 10 is
  // stored as 9, and 9 + 1 is passed here.
  AllNotesOff(static_cast<std::uint8_t>(CurInstrument), static_cast<std::uint8_t>(i->MidiChannel + 1));
  i->MidiChannel = static_cast<std::uint8_t>(std::clamp(position, 1, 16) - 1);
}

void TIParamForm::programtChange(int position) {
  TInstrument* i = Current();
  if (!i) return;
  AudioLockGuard lock;
  i->MidiProgram = static_cast<std::uint8_t>(std::clamp(position, 1, 128) - 1);
}

void TIParamForm::ShowSynthSettings() {
  const TInstrument* i = Current();
  if (!i) return;
  // Written without the handlers: the instrument's values go to the bars and the texts follow them.
  const auto show = [](QSlider* bar, QLineEdit* text, int value, bool plus) {
    // The bar holds the value to its range and the text is taken from the bar, so both agree. A
    // stored cutoff of 50 shows as 100 in both, while the record keeps 50.
    WriteDetached(bar, [&] { bar->setValue(value); });
    WriteDetached(text, [&] {
      text->setText(plus ? QString::fromStdString(SignedText(bar->value())) : QString::number(bar->value()));
    });
  };
  WriteDetached(filterc, [&] { filterc->setChecked(i->KindFlags & kInstrumentFilterOn); });
  WriteDetached(hipassc, [&] { hipassc->setChecked(i->HighPass); });
  show(cutoffb, cutofft, i->Cutoff, false);
  show(resob, resot, i->Resonance, false);
  show(attackb, attackt, i->Attack, false);
  show(decayb, decayt, i->Decay, false);
  UpdateInstrumentFilter(CurInstrument);
  WriteDetached(midic, [&] { midic->setChecked(i->KindFlags & kInstrumentPlaysOutput); });
  FillOutputList();
  sedit->setEnabled(i->Output >= 0);
  WriteDetached(channels, [&] { channels->setValue(i->MidiChannel + 1); });
  WriteDetached(programs, [&] { programs->setValue(i->MidiProgram + 1); });
  show(dvolb, dvolt, i->OutputVolume, false);
  show(dtranspb, dtranspt, i->OutputTranspose, true);
  show(dpitchb, dpitcht, i->OutputFineTune, true);
}

void TIParamForm::UpdatePlayMarkers() {
  // The old marks must be erased before CollectPlayMarks replaces the positions they were drawn
  // at; the new ones are drawn at the end.
  Envelope.DrawPlayMarks(true);
  // The earlier states are kept so that only the keys that changed are drawn again. KeyStates has
  // to be complete before that loop, as IsLit answers from it.
  const std::array<std::uint8_t, 96> before = KeyStates;
  KeyStates.fill(0);
  // A key counts as played if at least one voice on some track plays it with the current
  // instrument. Voices without data, with flag 8 set or with a note outside 1 to 96 are passed
  // over; the note test also guards the index v.Note - 1.
  for (int t = 0; t < kMaxTracks; ++t)
    for (const TVoice& v : TrackVoices[static_cast<std::size_t>(t)].Voices)
      if (v.Data != nullptr && v.Instrument == CurInstrument && !(v.Flags & 8) && v.Note >= 1 && v.Note <= 96)
        KeyStates[v.Note - 1] = 1;
  Envelope.CollectPlayMarks();
  if (mtkeys->Keyboard)
    for (int n = 1; n <= 96; ++n)
      if (KeyStates[n - 1] != before[n - 1]) mtkeys->Keyboard->DrawKey(n);
  Envelope.DrawPlayMarks(false);
  mtkeys->update();
  envp->update();
}

void TIParamForm::ESave(const QString& file) {
  QString name = file;
  // The test ignores case: lead.vqe stays as it is, while lead becomes lead.VQE.
  if (!name.toUpper().endsWith(QStringLiteral(".VQE"))) name += QStringLiteral(".VQE");
  EnvelopeFolder = QFileInfo(name).absolutePath().toStdString() + "/";
  SaveEnvelopeFile(name.toStdString(), CurInstrument, Envelope.Kind, kInstrumentEnvelopeNumber);
}

void TIParamForm::ELoad(const QString& file) {
  EnvelopeFolder = QFileInfo(file).absolutePath().toStdString() + "/";
  if (!LoadEnvelopeFile(file.toStdString(), CurInstrument, Envelope.Kind, kInstrumentEnvelopeNumber)) return;
  // The tables are built from the loaded envelope, for the volume and panning kinds only: kind 0
  // passes 1 and kind 1 passes 2. A failed load has returned before this, so the tables and
  // controls then stay as they were.
  if (Envelope.Kind <= kPanningEnvelope && Current())
    BuildEnvelopeTables(static_cast<std::uint8_t>(CurInstrument),
                        static_cast<std::uint8_t>(Envelope.Kind + 1));
  ShowEnvelopeSettings(3);
}

void TIParamForm::DropFiles(const QStringList& files) {
  // Only the first dropped file counts, and its type is told by the ending without regard to case.
  // Other endings leave the instrument untouched; after a .vqi or .xi file the tables of both
  // envelope kinds are built again.
  if (files.isEmpty() || !Current()) return;
  const QString file = files.front();
  const QString upper = file.toUpper();
  const auto instrument = static_cast<std::uint8_t>(CurInstrument);
  if (upper.endsWith(QStringLiteral(".VQI")))
    LoadInstrumentFile(file.toStdString(), instrument, FT2Mode ? kVQIFT2Mode : 0);
  else if (upper.endsWith(QStringLiteral(".XI")))
    LoadXIInstrument(file.toStdString(), instrument, FT2Mode);
  else
    return;
  BuildEnvelopeTables(instrument, kBuildBothEnvelopes);
}

bool TIParamForm::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  // One message is handled here, a request to redraw the envelope, with any wparam but 0 turning
  // on Draw's fill argument; the others go to the base class. The two readout labels are copied by
  // hand, as the box's Changed callback runs only for mouse events.
  if (message != kRedrawEnvelope) return ToolWindow::MessageReceived(message, wparam, lparam);
  Envelope.Draw(wparam != 0);
  envp->update();
  if (Envelope.Manager.SelectedPoint >= 0) {
    Envelope.ShowReadouts(0, 0);
    ex->setText(QString::fromStdString(Envelope.PositionText));
    ey->setText(QString::fromStdString(Envelope.ValueText));
  }
  return true;
}

void TIParamForm::moveEvent(QMoveEvent* e) {
  ToolWindow::moveEvent(e);
  // A move is reported only while this window is the active one, so a change of place made from
  // elsewhere in the background is not passed on.
  if (isActiveWindow() && Links.BoundsKept) Links.BoundsKept(Layout);
}

}  // namespace sorv
