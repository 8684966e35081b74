/*
 * Builds the track effects window and keeps its controls and the shown track's parameters in step
 * in both directions. A user's change runs from a control's signal through its handler to
 * SetTrackEffectParam for TrackEffectShownTrack. In the other direction ShowParameters copies the
 * track's values into the controls with writing_ set, so that the same handlers update texts
 * without storing anything. TrackMap and EffectMap translate list entries to track and effect
 * numbers; FormActivate fills both and has to run before a track can be shown. The pages are built
 * once in the constructor, and Rows describes their bar and edit pairs.
 */
#include "tracker/editors/track_effects/track_effects_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <algorithm>
#include <cstring>

#include "tracker/engine/effect_commands.h"
#include "tracker/engine/track_effects.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Controls are found by the object names given through Named, so a renamed control needs its entry
// here changed too. The window itself is built with French texts.
constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Track Effects"}, {"Label1", "text", "Track:"},
    {"onc", "text", "Effect enabled"},    {"Label20", "text", "Effect:"},
    {"pcopy", "text", "Copy Parameters"}, {"ppaste", "text", "Paste Parameters"},
};

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, int x, int y, int w = 72) {
  auto* l = Named(new QLabel(QString::fromUtf8(text), parent), name);
  l->setGeometry(x, y, w, 18);
  return l;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w) {
  auto* c = Named(new QComboBox(parent), name);
  c->addItems(items);
  c->setGeometry(x, y, w, 22);
  c->setMaxVisibleItems(16);
  return c;
}

// Drum track d is track number 64 + d; the ordinary tracks in the list stay below 64.
constexpr int kFirstDrumTarget = 64;

int Rounded(double v) {
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

TFXForm::TFXForm(QWidget* owner) : ToolWindow(owner) {
  setObjectName(QStringLiteral("FXForm"));
  setWindowTitle(QStringLiteral("Effets de piste"));
  QWidget* client = Client();
  client->setFixedSize(272, 288);
  Label(client, "Label1", "Piste :", 4, 7, 40);
  trackl = Combo(client, "trackl", {}, 48, 4, 104);
  tracks = Named(new QScrollBar(Qt::Horizontal, client), "tracks");
  tracks->setGeometry(156, 6, 36, 18);
  // A provisional range; FormActivate sets the maximum to the last entry of the track list.
  tracks->setRange(0, 64);
  onc = Named(new QCheckBox(QStringLiteral("Effet activé"), client), "onc");
  onc->setGeometry(4, 30, 180, 20);
  Label(client, "Label20", "Effet :", 4, 57, 40);
  effectc = Combo(client, "effectc", {}, 48, 54, 144);
  autob = Named(new QPushButton(QStringLiteral("Automation"), client), "autob");
  autob->setGeometry(196, 53, 72, 24);
  effectpc = Named(new QStackedWidget(client), "effectpc");
  effectpc->setGeometry(0, 82, 272, 206);
  popup1 = new QMenu(this);
  pcopy = Named(popup1->addAction(QStringLiteral("Copier les paramètres")), "pcopy");
  ppaste = Named(popup1->addAction(QStringLiteral("Coller les paramètres")), "ppaste");
  connect(pcopy, &QAction::triggered, this, [this] { pcopyClick(); });
  connect(ppaste, &QAction::triggered, this, [this] { ppasteClick(); });
  effectpc->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(effectpc, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The two entries are enabled anew each time the menu opens, because the shown track and the
    // clipboard can have changed since.
    pcopy->setEnabled(CanCopyTrackEffect(TrackEffectShownTrack));
    ppaste->setEnabled(FxClipboard.Effect != 0);
    popup1->popup(effectpc->mapToGlobal(at));
  });
  // The pages come first, since BuildComboIcons puts its pictures on the type and wave lists
  // created there.
  BuildPages();
  FillEffectList();
  BuildComboIcons();

  connect(trackl, &QComboBox::activated, this, [this] { tracklChange(); });
  // The bar can run past the list while the list is still empty, hence the check. Setting the
  // index from code does not emit activated, so tracklChange is called by hand.
  connect(tracks, &QScrollBar::valueChanged, this, [this](int v) {
    if (v < trackl->count()) {
      WriteDetached(trackl, [&] { trackl->setCurrentIndex(v); });
      tracklChange();
    }
  });
  // clicked comes from the user and not from setChecked, so showing a track's state does not
  // switch its effect.
  connect(onc, &QCheckBox::clicked, this, [this](bool on) { SetTrackEffectOn(TrackEffectShownTrack, on); });
  connect(effectc, &QComboBox::activated, this, [this] { effectcChange(true); });
  connect(autob, &QPushButton::clicked, this, [this] {
    if (Links.ShowAutomation) Links.ShowAutomation(TrackEffectShownTrack);
  });
}

void TFXForm::BuildComboIcons() {
  if (ftypec == nullptr) return;  // colours changing while the pages are built
  const QImage draw = LoadArtwork("FXICONS").convertToFormat(QImage::Format_RGB32);
  // Without artwork of the full size the lists simply stay without icons.
  if (draw.width() < 64 || draw.height() < 128) return;
  const QRgb text = palette().color(QPalette::Text).rgb();
  const QRgb selected = palette().color(QPalette::HighlightedText).rgb();
  // The left 64 columns hold the shapes in the normal text colour, the right 64 the same shapes in
  // the colour of selected text. Pixels of the artwork darker than mid-grey are drawn and the rest
  // stay transparent.
  drawp = QImage(128, 128, QImage::Format_ARGB32);
  drawp.fill(Qt::transparent);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 64; ++x)
      if (qGray(draw.pixel(x, y)) < 128) {
        drawp.setPixel(x, y, text);
        drawp.setPixel(x + 64, y, selected);
      }
  // Cells are 32 x 16: column 1, row 2 is cut at (32, 32) for the normal state and at (96, 32) for
  // the selected one.
  const auto icon = [this](int column, int row) {
    QIcon i;
    i.addPixmap(QPixmap::fromImage(drawp.copy(column * 32, row * 16, 32, 16)), QIcon::Normal);
    i.addPixmap(QPixmap::fromImage(drawp.copy(64 + column * 32, row * 16, 32, 16)), QIcon::Selected);
    return i;
  };
  for (QComboBox* combo : {ftypec, swavec, fwavec, awavec}) {
    const int column = combo == ftypec ? 0 : 1;
    combo->setIconSize(QSize(32, 16));
    // The artwork has eight rows, so further entries would have no picture.
    for (int k = 0; k < std::min(combo->count(), 8); ++k) combo->setItemIcon(k, icon(column, k));
  }
}

void TFXForm::changeEvent(QEvent* e) {
  ToolWindow::changeEvent(e);
  // The colours are baked into the icons' pixels, so a new palette needs them drawn again.
  if (e->type() == QEvent::PaletteChange) BuildComboIcons();
}

std::span<const DesignText> TFXForm::EnglishTexts() const {
  return kEnglish;
}

// Creates one bar and edit pair on a page and records which parameter it stands for. Callers set
// further fields such as Delay or OnExitOnly through the returned reference straight away, before
// the next row is added.
TFXForm::ParamRow& TFXForm::AddRow(int page, const char* bar, const char* edit, int param, int low, int high,
                                   int value, int x, int y, FxEditKind kind) {
  QWidget* p = pagesByTag[page];
  ParamRow row;
  row.Bar = Named(new QSlider(Qt::Horizontal, p), bar);
  // The range has to be set before the value: a new slider ends at 99 and would cut a start value
  // of 4000 down to that.
  row.Bar->setRange(low, high);
  row.Bar->setValue(value);
  row.Bar->setTickPosition(QSlider::TicksBelow);
  // A tenth of the range, but at least 1: 0 to 1024 gives 102.
  row.Bar->setTickInterval(std::max(1, Rounded((high - low) / 10.0)));
  row.Bar->setGeometry(x, y, 218 - x, 22);
  row.Edit = Named(new QLineEdit(p), edit);
  row.Edit->setGeometry(222, y, 46, 20);
  row.Page = page;
  row.Param = param;
  row.Kind = kind;
  row.Edit->setText(kind == FxEditKind::Decibels ? QString::fromStdString(DecibelText(value))
                                                 : QString::number(value));
  Rows.push_back(row);
  return Rows.back();
}

void TFXForm::BuildPages() {
  const char* names[] = {"noeffectp", "delayp",  "sdelayp",  "filterp",
                         "flangep",   "analogp", "distortp", "tscommon"};
  // The order of the names matters: a page's place in the stack is the number of the effect it
  // belongs to, 1 to 6, and 7 is the generic page.
  for (int tag = 0; tag < 8; ++tag) {
    pagesByTag[static_cast<std::size_t>(tag)] = Named(new QWidget, names[tag]);
    effectpc->addWidget(pagesByTag[static_cast<std::size_t>(tag)]);
  }
  const QStringList units = {QStringLiteral("ticks"), QStringLiteral("lines")};
  const QStringList waves = {QStringLiteral("Sine")};
  // Delay and St. Delay.
  for (int page : {1, 2}) {
    QWidget* p = pagesByTag[static_cast<std::size_t>(page)];
    const bool st = page == 2;
    Label(p, st ? "sLabel1" : "Label2", "Delay", 4, 8);
    QComboBox* unit = Combo(p, st ? "sdelayc" : "delayc", units, 76, 4, 64);
    (st ? sdelayc : delayc) = unit;
    ParamRow& d = AddRow(page, st ? "sdelayb" : "delayb", st ? "sdelayt" : "delayt", 0, 0, 128, 6, 76, 30);
    // Both fields must be set before the signals are connected below, since that loop looks at
    // Unit, and the handlers read Unit when Delay is set.
    d.Delay = true;
    d.Unit = unit;
    Label(p, st ? "sLabel2" : "Label3", "Depth", 4, 58);
    AddRow(page, st ? "sdepthb" : "depthb", st ? "sdeptht" : "deptht", 1, 0, 127, 96, 76, 56);
    Label(p, st ? "sLabel3" : "Label4", "Feedback", 4, 84);
    AddRow(page, st ? "sfeedb" : "feedb", st ? "sfeedt" : "feedt", 2, 0, 127, 96, 76, 82);
  }
  {
    QWidget* p = pagesByTag[2];
    Label(p, "sLabel4", "LFO Wave", 4, 112);
    swavec = Combo(p, "swavec", waves, 76, 108, 140);
    Label(p, "sLabel5", "LFO Period", 4, 138);
    // The edit acts once typing is finished. Acting on every key would store 16, the bar's
    // minimum, for the "9" of a typed "96".
    AddRow(2, "speriodb", "speriodt", 4, 16, 1024, 96, 76, 134).OnExitOnly = true;
    Label(p, "sLabel6", "LFO Ampl.", 4, 164);
    AddRow(2, "sampb", "sampt", 5, 0, 127, 32, 76, 160);
  }
  {
    QWidget* p = pagesByTag[3];
    Label(p, "Label5", "Type", 4, 8);
    // The entry's index is the stored filter type, so the order is fixed: FilterWidthEnabled
    // relies on Bi-notch being 4 and Bi-peak 6.
    ftypec = Combo(p, "ftypec",
                   {QStringLiteral("Low-pass"), QStringLiteral("Hi-pass"), QStringLiteral("Band-pass"),
                    QStringLiteral("Notch"), QStringLiteral("Bi-notch"), QStringLiteral("Peak"),
                    QStringLiteral("Bi-peak"), QStringLiteral("Phaser")},
                   76, 4, 140);
    Label(p, "Label6", "Cutoff (Hz)", 4, 34);
    // Parameter 0 of this page is the type from the list above, so the bars begin at parameter 1.
    AddRow(3, "fb", "ft", 1, 0, 22050, 4000, 76, 30);
    Label(p, "Label7", "Resonance", 4, 60);
    AddRow(3, "rb", "rt", 2, 0, 128, 32, 76, 56);
    Label(p, "Label8", "Width", 4, 86);
    AddRow(3, "wb", "wt", 3, 0, 22050, 4000, 76, 82);
  }
  {
    QWidget* p = pagesByTag[4];
    Label(p, "Label9", "Delay", 4, 8);
    AddRow(4, "fdelayb", "fdelayt", 0, 0, 1024, 0, 76, 4);
    Label(p, "Label10", "LFO Wave", 4, 34);
    fwavec = Combo(p, "fwavec", waves, 76, 30, 140);
    Label(p, "Label11", "LFO Period", 4, 60);
    AddRow(4, "fperiodb", "fperiodt", 4, 16, 1024, 96, 76, 56).OnExitOnly = true;
    Label(p, "Label12", "LFO Ampl.", 4, 86);
    AddRow(4, "fampb", "fampt", 5, 0, 127, 32, 76, 82);
  }
  {
    QWidget* p = pagesByTag[5];
    Label(p, "Label13", "Cutoff", 4, 8);
    AddRow(5, "afb", "aft", 1, 100, 11000, 4000, 76, 4);
    Label(p, "Label14", "Resonance", 4, 34);
    AddRow(5, "arb", "art", 2, 0, 128, 32, 76, 30);
    Label(p, "Label15", "LFO Wave", 4, 60);
    awavec = Combo(p, "awavec", waves, 76, 56, 140);
    Label(p, "Label16", "LFO Period", 4, 86);
    AddRow(5, "aperiodb", "aperiodt", 4, 2, 1024, 96, 76, 82).OnExitOnly = true;
    Label(p, "Label17", "LFO Ampl.", 4, 112);
    AddRow(5, "aampb", "aampt", 5, 0, 127, 32, 76, 108);
  }
  {
    QWidget* p = pagesByTag[6];
    Label(p, "Label18", "Level", 4, 8);
    // Positions lie 60 above the dB value: 0 to 84 means -60 to +24 dB, and the start value 60 is
    // 0 dB.
    AddRow(6, "dlevb", "dlevt", 0, 0, 84, 60, 76, 4, FxEditKind::Decibels).OnExitOnly = true;
    Label(p, "Label19", "Threshold", 4, 34);
    // -60 to 0 dB, starting at -6 dB.
    AddRow(6, "dthresb", "dthrest", 1, 0, 60, 54, 76, 30, FxEditKind::Decibels).OnExitOnly = true;
    Label(p, "Label21", "Curvature", 4, 60);
    AddRow(6, "dcurvb", "dcurvt", 2, 0, 128, 64, 76, 56, FxEditKind::Digits);
  }
  for (int k = 0; k < 8; ++k) {
    const std::string n = std::to_string(k + 1);
    const auto idx = static_cast<std::size_t>(k);
    lparam[idx] = Label(pagesByTag[7], ("lparam" + n).c_str(), "", 4, 4 + 25 * k, 70);
    // The range 0 to 255 is a placeholder; ShowParameters sets the real one from the effect's
    // description.
    ParamRow& r = AddRow(kGenericPage, ("tbparam" + n).c_str(), ("eparam" + n).c_str(), k, 0, 255, 0, 76,
                         2 + 25 * k, FxEditKind::Signed);
    tbparam[idx] = r.Bar;
    eparam[idx] = r.Edit;
    r.OnExitOnly = k == 3;  // the fourth generic edit acts on exit
  }

  // The handlers keep pointers to the rows, so they are connected after the last row has been
  // added and the rows no longer move.
  for (ParamRow& row : Rows) {
    ParamRow* r = &row;
    connect(r->Bar, &QSlider::valueChanged, this, [this, r] { BarChanged(*r, false); });
    if (r->OnExitOnly)
      connect(r->Edit, &QLineEdit::editingFinished, this, [this, r] { EditChanged(*r); });
    else
      connect(r->Edit, &QLineEdit::textEdited, this, [this, r] { EditChanged(*r); });
    if (r->Unit != nullptr) connect(r->Unit, &QComboBox::activated, this, [this, r] { delaycChange(*r); });
  }
  connect(ftypec, &QComboBox::activated, this, [this](int index) {
    // The type is stored as parameter 0; the bars it governs are then enabled or disabled.
    if (!writing_) SetTrackEffectParam(TrackEffectShownTrack, 0, static_cast<std::uint32_t>(index));
    FilterTypeChanged();
  });
  for (QComboBox* wave : {swavec, fwavec, awavec}) {
    connect(wave, &QComboBox::activated, this, [this](int index) {
      // All three pages with a wave list keep the wave in parameter 3.
      if (!writing_) SetTrackEffectParam(TrackEffectShownTrack, 3, static_cast<std::uint32_t>(index));
    });
  }
}

// Stores the bar's value for the shown track and brings the edit's text into line. While writing_
// is set it updates the text alone, which is how ShowRow uses it.
void TFXForm::BarChanged(ParamRow& row, bool from_edit) {
  // A hidden generic bar has no parameter behind it, so a change of its value must not be stored.
  if (row.Page == kGenericPage && !row.Bar->isVisible() && !writing_) return;
  const int pos = row.Bar->value();
  if (!writing_) {
    const bool lines = row.Delay && row.Unit->currentIndex() != 0;
    // In lines the bar counts whole lines: position 2 at 6 ticks per line is stored as 12 ticks.
    const int value = row.Delay ? DelayTicksFromTyped(pos, lines, TicksPerLine) : pos;
    // A negative value would become a huge one in the unsigned cast, so it is raised to 0 first.
    SetTrackEffectParam(TrackEffectShownTrack, row.Param, static_cast<std::uint32_t>(std::max(value, 0)));
  }
  if (!from_edit)
    row.Edit->setText(row.Kind == FxEditKind::Decibels ? QString::fromStdString(DecibelText(pos))
                                                       : QString::number(pos));
}

void TFXForm::EditChanged(ParamRow& row) {
  const int pos = BarPositionFromText(row.Edit->text().toStdString(), row.Kind);
  // The bar is moved without its handler, because BarChanged would replace the text the user is
  // still typing.
  WriteDetached(row.Bar, [&] { row.Bar->setValue(pos); });
  // The edit keeps what was typed; the parameter takes the typed value (within the bar's range).
  if (!writing_) {
    const bool lines = row.Delay && row.Unit->currentIndex() != 0;
    // Read back from the bar, which has limited the value: 200 typed for a depth stores 127 while
    // the edit still says 200.
    const int value =
        row.Delay ? DelayTicksFromTyped(row.Bar->value(), lines, TicksPerLine) : row.Bar->value();
    SetTrackEffectParam(TrackEffectShownTrack, row.Param, static_cast<std::uint32_t>(std::max(value, 0)));
  }
}

// Shows the stored delay in the chosen unit without storing anything. 14 ticks at 6 per line show
// as 2 lines, and switching back to ticks shows 14 again.
void TFXForm::delaycChange(const ParamRow& row) {
  const int track = TrackEffectShownTrack;
  if (track < 0 || track >= kTrackSlots) return;
  const bool lines = row.Unit->currentIndex() != 0;
  const DelayBarSetup s = DelayBar(Tracks[track].Params[0], lines, TicksPerLine, LinesPerBeat);
  WriteDetached(row.Bar, [&] {
    // The maximum goes first: going from lines to ticks with 100 stored, a bar still ending at 32
    // would stop there.
    row.Bar->setMaximum(s.Max);
    row.Bar->setTickInterval(s.TickFrequency);
    row.Bar->setPageStep(s.PageSize);
    row.Bar->setValue(s.Position);
  });
  // Taken from the bar and not from the setup, so a delay beyond the bar's end shows as the bar's
  // maximum.
  row.Edit->setText(QString::number(row.Bar->value()));  // shown, not written
}

void TFXForm::FilterTypeChanged() {
  const int type = ftypec->currentIndex();
  for (ParamRow& r : Rows) {
    if (r.Page != 3) continue;
    // On this page parameter 2 is the resonance and 3 the width; the cutoff stays enabled for
    // every type.
    const bool on = r.Param == 2   ? FilterResonanceEnabled(type)
                    : r.Param == 3 ? FilterWidthEnabled(type)
                                   : true;
    r.Bar->setEnabled(on);
    r.Edit->setEnabled(on);
  }
}

// Shows one parameter on the current page. ShowParameters must have set writing_ before, since
// moving the bar runs BarChanged, which would otherwise store the value again.
void TFXForm::ShowRow(int param) {
  const int track = TrackEffectShownTrack;
  const int page = effectpc->currentIndex();
  for (ParamRow& r : Rows) {
    if (r.Page != page || r.Param != param) continue;
    if (r.Delay) {
      delaycChange(r);
    } else {
      r.Bar->setValue(Tracks[track].Params[param]);
      // setValue emits nothing when the value is unchanged, so the text is refreshed by an
      // explicit call; otherwise a text left from typing could stay.
      BarChanged(r, false);
    }
  }
  if (param == 0 && page == 3) {
    // A stored type beyond the list shows as its last entry.
    ftypec->setCurrentIndex(std::min<int>(Tracks[track].Params[0], ftypec->count() - 1));
    FilterTypeChanged();
  }
  if (param == 3) {
    // On the filter page parameter 3 is the width, so there is no wave list to set.
    QComboBox* wave = page == 2 ? swavec : page == 4 ? fwavec : page == 5 ? awavec : nullptr;
    if (wave != nullptr) wave->setCurrentIndex(std::min<int>(Tracks[track].Params[3], wave->count() - 1));
  }
}

// Shows the parameters whose bits are set in the mask, bit k standing for parameter k, and takes
// those bits off the pending ones. Clearing comes before reading, so a change made in between is
// marked again and shown next time.
void TFXForm::ShowParameters(std::uint32_t mask) {
  {
    // The player sets bits under the lock meanwhile; a plain clear here could drop one it just set.
    AudioLockGuard lock;
    TrackEffectParamsChanged &= ~mask;
  }
  const int track = TrackEffectShownTrack;
  // Returning here, before the two flags below are raised, keeps them from staying set.
  if (track < 0 || track >= kTrackSlots) return;
  TrackEffectParamGuard = true;
  writing_ = true;
  // Keeps the number inside the effect table.
  const int effect = Tracks[track].EffectIndex % kTrackEffectSlots;
  if (effect >= 1 && effect <= 6) {
    for (int k = 0; k < 8; ++k)
      if (mask & (1u << k)) ShowRow(k);
  } else {
    // The generic page is redrawn whole, whatever the mask, because the effect decides which rows
    // exist and what their names and ranges are.
    for (int k = 0; k < 8; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const GenericRow g = GenericPageRow(effect, k);
      tbparam[i]->setVisible(g.Visible);
      eparam[i]->setVisible(g.Visible);
      if (!g.Visible) {
        lparam[i]->clear();
        eparam[i]->clear();
        continue;
      }
      lparam[i]->setText(QString::fromStdString(g.Label));
      // The range has to match this effect before the value is set, or the old limits would cut
      // it.
      tbparam[i]->setRange(g.Min, g.Max);
      tbparam[i]->setTickInterval(std::max(g.Step, 1));
      tbparam[i]->setPageStep(std::max(g.Step, 1));
      tbparam[i]->setValue(Tracks[track].Params[k]);
      eparam[i]->setText(QString::number(tbparam[i]->value()));
    }
  }
  writing_ = false;
  TrackEffectParamGuard = false;
}

void TFXForm::FillEffectList() {
  // EffectMap runs parallel to the list's entries; entry 0 is effect 0, "No effect".
  EffectMap = {0};
  QStringList items = {QStringLiteral("0 No effect")};
  // The first slot with Id 0 ends the list, so effects behind a gap are not offered.
  for (int e = 1; e < kTrackEffectSlots && TrackEffects[static_cast<std::size_t>(e)].Id != 0; ++e) {
    const TTrackEffect& d = TrackEffects[static_cast<std::size_t>(e)];
    // The Id is written in upper-case hexadecimal: 0x1a followed by the name gives "1A" and the
    // name.
    items << QString::number(d.Id, 16).toUpper() + QLatin1Char(' ') +
                 QString::fromLatin1(d.Name, static_cast<int>(strnlen(d.Name, sizeof d.Name)));
    EffectMap.push_back(e);
  }
  // Refilling loses the list's selection; tracklChange sets it again from the track's effect.
  WriteDetached(effectc, [&] {
    effectc->clear();
    effectc->addItems(items);
  });
}

// Rebuilds both lists from the song's current state and then shows the track. With drums on, the
// drum entries come first, so an entry's place is not its track number and TrackMap has to
// translate it.
void TFXForm::FormActivate() {
  FillEffectList();
  TrackMap.clear();
  QStringList items;
  if (DrumsOn)
    for (int d = 0; d < kDrumTracks; ++d) {
      TrackMap.push_back(kFirstDrumTarget + d);
      items << QStringLiteral("D%1").arg(d);
    }
  for (int t = 0; t < std::min<int>(TrackCount, 64); ++t) {
    TrackMap.push_back(t);
    items << QString::number(t);
  }
  WriteDetached(trackl, [&] {
    trackl->clear();
    trackl->addItems(items);
    for (int i = 0; i < trackl->count(); ++i) {
      QFont f = trackl->font();
      // Tracks whose effect is switched on stand out in bold; the fonts are set here, when the
      // list is built.
      f.setBold(TrackEffectOn[static_cast<std::size_t>(TrackMap[static_cast<std::size_t>(i)])]);
      trackl->setItemData(i, f, Qt::FontRole);
    }
    const auto at = std::find(TrackMap.begin(), TrackMap.end(), TrackEffectShownTrack);
    // A shown track that is no longer in the list gives way to the first entry, which tracklChange
    // then makes the shown one.
    trackl->setCurrentIndex(at == TrackMap.end() ? 0 : static_cast<int>(at - TrackMap.begin()));
  });
  tracks->setEnabled(!TrackMap.empty());
  // Lowering the maximum can move the bar's value, and its handler must not change the track at
  // that point.
  WriteDetached(tracks, [&] { tracks->setMaximum(std::max<int>(static_cast<int>(TrackMap.size()) - 1, 0)); });
  tracklChange();
}

void TFXForm::tracklChange() {
  if (TrackMap.empty()) return;
  // The index is -1 when nothing is selected; the first entry is taken then.
  const int entry = std::max(trackl->currentIndex(), 0);
  TrackEffectShownTrack = TrackMap[static_cast<std::size_t>(entry)];
  WriteDetached(onc,
                [&] { onc->setChecked(TrackEffectOn[static_cast<std::size_t>(TrackEffectShownTrack)]); });
  const int effect = Tracks[static_cast<std::size_t>(TrackEffectShownTrack)].EffectIndex;
  const auto at = std::find(EffectMap.begin(), EffectMap.end(), effect);
  WriteDetached(effectc, [&] {
    effectc->setCurrentIndex(at == EffectMap.end() ? 0 : static_cast<int>(at - EffectMap.begin()));
  });
  // False because the user chose a track and not an effect, so an effect that is off stays off.
  effectcChange(false);
  // The scroll bar follows without its handler, which would call this method again.
  WriteDetached(tracks, [&] { tracks->setValue(entry); });
}

void TFXForm::effectcChange(bool by_user) {
  const int track = TrackEffectShownTrack;
  const int index = std::max(effectc->currentIndex(), 0);
  const int effect =
      index < static_cast<int>(EffectMap.size()) ? EffectMap[static_cast<std::size_t>(index)] : 0;
  // True means the effect has just been switched on, so the check box has to follow.
  if (ChooseTrackEffect(track, effect, by_user)) {
    WriteDetached(onc, [&] { onc->setChecked(true); });
  }
  // Effects 1 to 6 have pages of their own and 0 has the empty one; higher numbers share the
  // generic page.
  effectpc->setCurrentIndex(effect >= 0 && effect <= 6 ? effect : kGenericPage);
  pagesByTag[kGenericPage]->setProperty("Tag", effect);
  // All bits are set, because a new effect changes every value on the page.
  ShowParameters(0xFFFFFFFFu);
}

void TFXForm::SetTrackEffectOn(int track, bool on) {
  setCursor(Qt::WaitCursor);
  SwitchTrackEffectOn(track, on);
  unsetCursor();
  // The call may concern another track, whose state the check box does not show.
  if (track == TrackEffectShownTrack) WriteDetached(onc, [&] { onc->setChecked(on); });
}

void TFXForm::ResetAllParameters() {
  InitTrackEffectParams();
}

void TFXForm::ShowTrack(int track) {
  // The track is remembered even while the window is hidden, and the next FormActivate picks it
  // up.
  TrackEffectShownTrack = track;
  if (isVisible()) FormActivate();
}

// Brings the list, page and values up to date after the effect was changed elsewhere, for example
// by a pattern command. Unlike effectcChange it does not go through ChooseTrackEffect, so nothing
// is set on the track.
void TFXForm::ShowTrackEffect(int track) {
  if (track != TrackEffectShownTrack || TrackMap.empty()) return;
  const int effect = Tracks[static_cast<std::size_t>(track)].EffectIndex;
  const auto at = std::find(EffectMap.begin(), EffectMap.end(), effect);
  WriteDetached(effectc, [&] {
    effectc->setCurrentIndex(at == EffectMap.end() ? 0 : static_cast<int>(at - EffectMap.begin()));
  });
  effectpc->setCurrentIndex(effect >= 0 && effect <= 6 ? effect : kGenericPage);
  ShowParameters(0xFFFFFFFFu);
}

void TFXForm::pcopyClick() {
  CopyTrackEffectParams(TrackEffectShownTrack);
}

void TFXForm::ppasteClick() {
  // The paste can switch the track to another effect, so the list and page are refreshed as well
  // as the values.
  if (PasteTrackEffectParams(TrackEffectShownTrack)) ShowTrackEffect(TrackEffectShownTrack);
}

bool TFXForm::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (message != kTrackEffectChangedMessage) return ToolWindow::MessageReceived(message, wparam, lparam);
  // The low byte of wparam is the track number. The shared refresh is used instead of
  // ShowTrackEffect, so that the automation editor follows the change too.
  RefreshTrackEffectViews(static_cast<int>(wparam & 0xFF));
  return true;
}

}  // namespace sorv
