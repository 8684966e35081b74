// The options dialog's Display page: the working colours and their boxes, the named schemes, the display
// switches, the pattern font, the VU-meter styles and the refresh rate; step 9 of applying and the windows'
// refreshes that follow it.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "platform/forms/prompts.h"
#include "tracker/services/options/config_form.h"
#include "tracker/services/options/options_shell.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

// Sizes the caption table and bounds the loops in LoadDisplay and ApplyDisplay, where a list row
// and its DisplaySwitches entry share one number.
constexpr int kDisplayRows = 10;
// The gradient's two ends in the colour table. Their boxes stand apart from kBoxRows because they
// are greyed out when the chosen VU style has no gradient.
constexpr int kGradientStart = 4;
constexpr int kGradientEnd = 5;
constexpr int kFontRowHeight = 12;
constexpr int kMaxSchemeName = static_cast<int>(kColorSchemeNameLength);

struct Caption {
  const char* french;
  const char* english;
};
// The order is fixed: row n shows and stores DisplaySwitches[n], and ApplyDisplay picks out rows
// 0, 1, 2, 3 and 7 by number as those that change the pattern. A new caption belongs at the end,
// with kDisplayRows raised.
constexpr Caption kDisplaySwitchCaptions[kDisplayRows] = {
    {"Voir les zéros", "Show zeroes"},
    {"Numérotation des pistes", "Track numbering"},
    {"Encadrements", "Framework"},
    {"Hexadécimal", "Hexadecimal"},
    {"Effet de fondu", "Fading effect"},
    {"Boutons plats", "Flat buttons"},
    {"Afficher la position du curseur", "Cursor position display"},
    {"Afficher les marques", "Show marks"},
    {"Dégradés", "Gradient in envelopes"},
    {"Analyseurs de spectre", "Spectrum analyzers"},
};

// One line of the colour group: a label with one or two boxes.
struct BoxRow {
  const char* label_name;
  const char* label;
  int first, second;  // colour indices; -1 none
};
// BuildDisplay puts the IRC heading before entry 5, so a row inserted above "lirctext" must move
// that number too. An index may appear once, since color_boxes_ keeps a single box for it. Indices
// 4 and 5 get their boxes separately, while 6 and 7 have none.
constexpr BoxRow kBoxRows[] = {
    {"ltext", "Texte :", 8, 0},           {"lselection", "Sélection :", 9, 10},
    {"lcursor", "Curseur :", 1, 2},       {"lmarks", "Marques :", 3, -1},
    {"llines", "Repères :", 11, 12},      {"lirctext", "Texte :", 28, 16},
    {"lircinfo", "Info :", 18, 19},       {"lircjoin", "Join/Part :", 21, 29},
    {"lirckick", "Kick/Quit :", 22, 30},  {"lircnick", "Nick/Topic :", 24, 31},
    {"lircmode", "Mode/Autre :", 23, 27},
};

// Red sits in the low byte and blue in the third: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromBgr(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// Shift 0 takes red, 8 green and 16 blue, in the same byte order as FromBgr.
int Channel(std::uint32_t c, int shift) {
  return static_cast<int>((c >> shift) & 0xFF);
}

// Draws one picture row into list items: the VU styles (16 pixels) or the pattern font's rows (12 pixels).
class StripDelegate : public QStyledItemDelegate {
 public:
  // Keeps only the pointer, so the picture must outlive the delegate: the font picture is a static
  // and the meter styles are a member of the form. In return, a change painted into the picture
  // shows at the next repaint without touching the items.
  StripDelegate(const QImage* image, int row_height, QObject* parent)
      : QStyledItemDelegate(parent), image_(image), row_height_(row_height) {}
  // The strip row comes from the item's user data, not from its position in the list. With
  // 16-pixel rows, item data 3 copies the pixel rows 48 to 63, the band that UpdateGradientPreview
  // paints.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->fillRect(option.rect, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                                         : option.palette.base());
    const int row = index.data(Qt::UserRole).toInt();
    const QRect source(0, row * row_height_, std::min(option.rect.width(), image_->width()), row_height_);
    painter->drawImage(option.rect.topLeft(), *image_, source);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {128, row_height_};
  }

 private:
  const QImage* image_;
  int row_height_;
};

QImage PatternFontPicture() {
  static const QImage font = LoadArtwork("FONTS");
  return font;
}

}  // namespace

// A colour box: its colour from the dialog's working copy in a sunken frame; the left button opens the colour
// dialog, the right one the Copy / Paste menu.
class ColorBox : public QWidget {
 public:
  ColorBox(TConfigForm* form, int index, QWidget* parent) : QWidget(parent), form_(form), index_(index) {}
  int Index() const { return index_; }

 protected:
  // The colour is read from WorkingColors at paint time, so whoever changes the table only has to
  // call update() on the box.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const bool gradient = index_ == kGradientStart || index_ == kGradientEnd;
    const QRect r = rect();
    p.setPen(palette().dark().color());
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().light().color());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect inner = r.adjusted(2, 2, -2, -2);
    // Label21's enabled state is the one flag for whether the gradient is in use; vucChange sets
    // it, and colorClick reads it as well.
    if (gradient && !form_->Label21->isEnabled()) {
      p.fillRect(inner, palette().window());
    } else {
      p.fillRect(inner, FromBgr(form_->WorkingColors[static_cast<std::size_t>(index_)]));
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_->colorClick(index_);
    if (e->button() == Qt::RightButton) {
      // popup() returns before an entry is chosen, so the box index is left on the menu, where
      // mcopyClick and mpasteClick find it later.
      form_->cpopup->setProperty("box", index_);
      form_->cpopup->popup(e->globalPosition().toPoint());
    }
  }

 private:
  TConfigForm* form_;
  int index_;
};

// Creates the page's controls and connects them; the values come later from LoadDisplay. The
// switch captions and the menu entries are picked here by FormsEnglish, while the other texts are
// set in French.
void TConfigForm::BuildDisplay() {
  const auto label = [](QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(x, y, w, 16);
    return l;
  };
  auto* doptionsg = new QGroupBox(QStringLiteral("Options"), display);
  doptionsg->setObjectName(QStringLiteral("doptionsg"));
  doptionsg->setGeometry(4, 0, 316, 324);
  label(doptionsg, "lschemec", "Modèle de couleurs:", 8, 16, 200);
  schemec = new QComboBox(doptionsg);
  schemec->setObjectName(QStringLiteral("schemec"));
  schemec->setGeometry(8, 32, 298, 20);
  connect(schemec, &QComboBox::activated, this, [this] { schemecChange(); });
  csaveb = new QPushButton(QStringLiteral("Enregistrer sous..."), doptionsg);
  csaveb->setObjectName(QStringLiteral("csaveb"));
  csaveb->setGeometry(8, 56, 110, 24);
  connect(csaveb, &QPushButton::clicked, this, [this] { csavebClick(); });
  cdelb = new QPushButton(QStringLiteral("Supprimer"), doptionsg);
  cdelb->setObjectName(QStringLiteral("cdelb"));
  cdelb->setGeometry(232, 56, 74, 24);
  connect(cdelb, &QPushButton::clicked, this, [this] { cdelbClick(); });
  displayc = new QListWidget(doptionsg);
  displayc->setObjectName(QStringLiteral("displayc"));
  displayc->setGeometry(8, 93, 298, 136);
  const bool english = FormsEnglish();
  for (const Caption& c : kDisplaySwitchCaptions) {
    auto* item = new QListWidgetItem(QString::fromUtf8(english ? c.english : c.french), displayc);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Connected after the rows are filled, because itemChanged also fires for changes made by code
  // and would call eapply for each row being built.
  connect(displayc, &QListWidget::itemChanged, this, [this] { eapply(); });
  label(doptionsg, "lfontc", " Police ", 8, 230, 100);
  fontc = new QComboBox(doptionsg);
  fontc->setObjectName(QStringLiteral("fontc"));
  fontc->setGeometry(8, 246, 298, 20);
  static const QImage font_picture = PatternFontPicture();
  fontc->setItemDelegate(new StripDelegate(&font_picture, kFontRowHeight, fontc));
  // The picture's height decides how many fonts there are: 60 pixels would give 5 rows of 12. The
  // row number is also stored as item data for the delegate.
  for (int row = 0; row < font_picture.height() / kFontRowHeight; ++row) {
    fontc->addItem(QString::number(row), row);
  }
  connect(fontc, &QComboBox::currentIndexChanged, this, [this] { eapply(); });
  label(doptionsg, "lrefresht", " Rafraîchissement ", 8, 266, 140);
  refresht = new QSlider(Qt::Horizontal, doptionsg);
  refresht->setObjectName(QStringLiteral("refresht"));
  refresht->setGeometry(8, 284, 240, 26);
  // Positions 0 to 35 stand for 25 to 200 fps in steps of 5; LoadDisplay and refreshtChange hold
  // the two directions of that conversion and must change with this range.
  refresht->setRange(0, 35);
  refresht->setPageStep(5);
  refresht->setTickInterval(5);
  refresht->setTickPosition(QSlider::TicksBelow);
  connect(refresht, &QSlider::valueChanged, this, [this] { refreshtChange(); });
  fpsl = label(doptionsg, "fpsl", "50 fps", 252, 288, 56);

  auto* colorsg = new QGroupBox(QStringLiteral("Couleurs"), display);
  colorsg->setObjectName(QStringLiteral("colorsg"));
  colorsg->setGeometry(328, 0, 164, 324);
  // Indices that get no box below stay null, which ColorBoxOf and RepaintColorBoxes rely on.
  color_boxes_.assign(kColorCount, nullptr);
  int y = 16;
  for (std::size_t i = 0; i < std::size(kBoxRows); ++i) {
    const BoxRow& row = kBoxRows[i];
    if (i == 5) {
      label(colorsg, "lirc", " IRC ", 4, y, 60);
      y += 16;
    }
    label(colorsg, row.label_name, row.label, 4, y, 68);
    for (const int index : {row.first, row.second}) {
      if (index < 0) continue;
      auto* box = new ColorBox(this, index, colorsg);
      box->setObjectName(QStringLiteral("color%1").arg(index));
      box->setGeometry(index == row.first ? 72 : 116, y, 40, 16);
      color_boxes_[static_cast<std::size_t>(index)] = box;
    }
    y += 18;
  }
  Label21 = label(colorsg, "Label21", "Dégradé :", 4, y + 2, 68);
  for (const int index : {kGradientStart, kGradientEnd}) {
    auto* box = new ColorBox(this, index, colorsg);
    box->setObjectName(QStringLiteral("color%1").arg(index));
    box->setGeometry(index == kGradientStart ? 72 : 116, y, 40, 20);
    color_boxes_[static_cast<std::size_t>(index)] = box;
  }
  label(colorsg, "lvuc", " Vu-mètres ", 4, 248, 100);
  vuc = new QComboBox(colorsg);
  vuc->setObjectName(QStringLiteral("vuc"));
  vuc->setGeometry(8, 264, 148, 22);
  // A private copy in a 32-bit format, because UpdateGradientPreview paints into it and QPainter
  // cannot paint on a palette-indexed image.
  meter_styles_ = OptionsPeers().MeterStyles().convertToFormat(QImage::Format_RGB32);
  vuc->setItemDelegate(new StripDelegate(&meter_styles_, 16, vuc));
  // Refilling the list in LoadDisplay also changes the index; loading_ keeps that from counting as
  // the user's choice.
  connect(vuc, &QComboBox::currentIndexChanged, this, [this] {
    if (!loading_) vucChange(true);
  });
  cpopup = new QMenu(this);
  cpopup->setObjectName(QStringLiteral("cpopup"));
  QAction* mcopy = cpopup->addAction(english ? QStringLiteral("&Copy") : QStringLiteral("&Copier"));
  QAction* mpaste = cpopup->addAction(english ? QStringLiteral("&Paste") : QStringLiteral("C&oller"));
  connect(mcopy, &QAction::triggered, this, [this] { mcopyClick(); });
  connect(mpaste, &QAction::triggered, this, [this] { mpasteClick(); });
}

// Null means either an index outside the table or a colour without a box, so callers test the
// result unless the index is known to have one.
ColorBox* TConfigForm::ColorBoxOf(int index) const {
  if (index < 0 || index >= kColorCount) return nullptr;
  return color_boxes_[static_cast<std::size_t>(index)];
}

void TConfigForm::RepaintColorBoxes() {
  for (ColorBox* box : color_boxes_) {
    if (box != nullptr) box->update();
  }
}

// Copies the settings into the controls. WorkingColors has to come first: the gradient preview,
// the search for the matching scheme and the boxes all read it.
void TConfigForm::LoadDisplay() {
  WorkingColors = ColorScheme;
  for (int row = 0; row < kDisplayRows; ++row)
    displayc->item(row)->setCheckState(DisplaySwitches[static_cast<std::size_t>(row)] != 0 ? Qt::Checked
                                                                                           : Qt::Unchecked);
  vuc->clear();
  // The gradient style, number 3, is offered only when the colour depth is above 14; otherwise the
  // list stops after styles 0 and 1.
  const int styles = OptionsPeers().DesktopColorDepth() > 14 ? 4 : 2;
  for (int style = 0; style < styles; ++style) vuc->addItem(QString::number(style), style);
  // Corrects the setting itself, not just the shown choice, when the stored style is not on offer
  // at this colour depth.
  if (VUMeterStyle >= styles) VUMeterStyle = 0;
  vuc->setCurrentIndex(VUMeterStyle);
  UpdateGradientPreview();
  vucChange(false);
  FillSchemeList();
  // Integer division rounds down to a slider step: a rate of 63 gives (63 - 25) / 5 = 7, the
  // position for 60 fps. The label below therefore takes the stored rate and not the slider's.
  WriteDetached(refresht, [this] { refresht->setValue((std::clamp<int>(DisplayRate, 25, 200) - 25) / 5); });
  fpsl->setText(QString::number(DisplayRate) + QStringLiteral(" fps"));
  // The font picture may have fewer rows than the stored number, so the choice is held within the
  // list; an empty list yields 0.
  fontc->setCurrentIndex(std::clamp(FontRow, 0, std::max(fontc->count() - 1, 0)));
  RepaintColorBoxes();
}

// Changes the working copy only; ColorScheme follows in ApplyDisplay. An empty answer from the
// colour dialog leaves everything as it was, and the gradient boxes do not respond while their
// style is not chosen.
void TConfigForm::colorClick(int index) {
  const bool gradient = index == kGradientStart || index == kGradientEnd;
  if (gradient && !Label21->isEnabled()) return;
  const auto chosen = OptionsPeers().PickColor(WorkingColors[static_cast<std::size_t>(index)]);
  if (!chosen) return;
  WorkingColors[static_cast<std::size_t>(index)] = *chosen;
  if (ColorBox* box = ColorBoxOf(index)) box->update();
  eapply();
  if (gradient) UpdateGradientPreview();
}

// The copied value stays in the form, not on the system clipboard, and is 0 (black) until the
// first copy.
void TConfigForm::mcopyClick() {
  const int index = cpopup->property("box").toInt();
  if (ColorBoxOf(index) != nullptr) copied_color_ = WorkingColors[static_cast<std::size_t>(index)];
}

void TConfigForm::mpasteClick() {
  const int index = cpopup->property("box").toInt();
  if (ColorBoxOf(index) == nullptr) return;
  WorkingColors[static_cast<std::size_t>(index)] = copied_color_;
  ColorBoxOf(index)->update();
  eapply();
  if (index == kGradientStart || index == kGradientEnd) UpdateGradientPreview();
}

// Only style 3 uses the gradient colours. Both boxes are repainted because their look depends on
// Label21, and by_user separates a real choice from LoadDisplay's call, which must not mark the
// page as changed.
void TConfigForm::vucChange(bool by_user) {
  Label21->setEnabled(vuc->currentData().toInt() == 3);
  for (const int index : {kGradientStart, kGradientEnd}) ColorBoxOf(index)->update();
  if (by_user) eapply();
}

// Redraws the band of style 3 in meter_styles_ from the two working colours, so the list shows the
// gradient before it is applied. A picture smaller than 128 by 64 has no complete fourth band and
// is left alone.
void TConfigForm::UpdateGradientPreview() {
  if (meter_styles_.height() < 64 || meter_styles_.width() < 128) return;
  const std::uint32_t start = WorkingColors[kGradientStart];
  const std::uint32_t end = WorkingColors[kGradientEnd];
  QPainter p(&meter_styles_);
  for (int x = 0; x < 128; ++x) {
    const auto mix = [&](int shift) {
      const int a = Channel(start, shift);
      const int b = Channel(end, shift);
      // Dividing by 127 makes the last column reach the end colour exactly. From 0 to 255, x = 0
      // gives 0, x = 64 gives 129 and x = 127 gives 255; a falling channel works too, as the
      // difference is signed.
      return static_cast<int>(std::lround(a + x * (b - a) / 127.0));
    };
    p.setPen(QColor(mix(0), mix(8), mix(16)));
    p.drawLine(x, 48, x, 63);
  }
  // Painting must be finished before the list and its open view draw from the same picture.
  p.end();
  vuc->update();
  if (vuc->view() != nullptr) vuc->view()->viewport()->update();
}

// Writes the setting at once, without waiting for Apply. The top position gives 35 * 5 + 25 = 200,
// which still fits the 8-bit rate; a longer slider range could overflow it.
void TConfigForm::refreshtChange() {
  DisplayRate = static_cast<std::uint8_t>(refresht->value() * 5 + 25);
  fpsl->setText(QString::number(DisplayRate) + QStringLiteral(" fps"));
}

// Slots with an empty name are free and left out, so a list position is not a slot number. The
// first scheme whose whole table equals the working colours becomes the selection; with no match
// nothing is selected.
void TConfigForm::FillSchemeList() {
  schemec->clear();
  int selected = -1;
  for (const NamedColorScheme& scheme : ColorSchemes) {
    if (scheme.Name.empty()) continue;
    schemec->addItem(QString::fromStdString(scheme.Name));
    if (selected < 0 && scheme.Colors == WorkingColors) selected = schemec->count() - 1;
  }
  schemec->setCurrentIndex(selected);
}

// Connected to activated, which fires only for a choice by the user, so the selection set by
// FillSchemeList does not come back here. The scheme is looked up by name because list positions
// skip the free slots.
void TConfigForm::schemecChange() {
  if (schemec->currentIndex() < 0) return;
  const std::string name = schemec->currentText().toStdString();
  for (const NamedColorScheme& scheme : ColorSchemes) {
    if (scheme.Name != name) continue;
    WorkingColors = scheme.Colors;
    break;
  }
  RepaintColorBoxes();
  UpdateGradientPreview();
  OptionsPeers().Refresh(DisplayRefresh::KeyboardImages);
  eapply();
}

// Stores the working colours, applied or not, under the entered name. A scheme of the same name is
// overwritten, which keeps names unique for the lookups; otherwise the first free slot is taken,
// and with none free nothing is saved.
void TConfigForm::csavebClick() {
  const bool english = FormsEnglish();
  const auto answer = Prompts().InputBox(
      english ? QStringLiteral("Saving scheme") : QStringLiteral("Enregistrement du modèle"),
      english ? QStringLiteral("Save scheme as:") : QStringLiteral("Enregistrer le modèle sous :"),
      schemec->currentText().left(kMaxSchemeName));
  // A cancelled name box saves nothing (it would otherwise overwrite the scheme under the default name).
  if (!answer) return;
  // The limit applies again here, since the cut above only shortened the suggested name. An empty
  // name must not be stored, as it marks a free slot.
  const std::string name = answer->left(kMaxSchemeName).toStdString();
  if (name.empty()) return;
  NamedColorScheme* slot = nullptr;
  for (NamedColorScheme& scheme : ColorSchemes) {
    if (scheme.Name == name) {
      slot = &scheme;
      break;
    }
  }
  if (slot == nullptr) {
    const auto free = std::find_if(ColorSchemes.begin(), ColorSchemes.end(),
                                   [](const NamedColorScheme& s) { return s.Name.empty(); });
    if (free == ColorSchemes.end()) return;
    slot = &*free;
  }
  slot->Name = name;
  slot->Colors = WorkingColors;
  FillSchemeList();
  SaveColorSchemes();
}

// Removes the selected scheme from the table and saves the table at once; the working colours stay
// as they are.
void TConfigForm::cdelbClick() {
  const std::string name = schemec->currentText().toStdString();
  const auto found = std::find_if(ColorSchemes.begin(), ColorSchemes.end(), [&](const NamedColorScheme& s) {
    return !s.Name.empty() && s.Name == name;
  });
  if (name.empty() || found == ColorSchemes.end()) return;
  schemec->setCurrentIndex(-1);
  // Closes the gap by moving the later slots down one place: A, B, C, free becomes A, C, free,
  // free when B goes. The last slot is then cleared, since its content has moved down.
  std::move(found + 1, ColorSchemes.end(), found);
  ColorSchemes.back() = NamedColorScheme{};
  FillSchemeList();
  SaveColorSchemes();
}

// Compares the controls with the settings, raises the change flags and only then stores the new
// values. Flags are raised here but never lowered, so a change from an earlier apply survives
// until DisplayRefreshes has dealt with it.
void TConfigForm::ApplyDisplay() {
  const auto differs = [this](int index) {
    return WorkingColors[static_cast<std::size_t>(index)] != ColorScheme[static_cast<std::size_t>(index)];
  };
  if (!colors_changed_) {
    for (int i = 0; i < kColorCount && !colors_changed_; ++i) {
      // Colours 4 to 7 have flags of their own below: 4 and 5 count for the VU meters, 6 and 7 for
      // the envelopes.
      if (i >= 4 && i <= 7) continue;
      colors_changed_ = differs(i);
    }
  }
  const int style = std::max(vuc->currentData().toInt(), 0);
  if (!vu_changed_) vu_changed_ = style != VUMeterStyle || differs(kGradientStart) || differs(kGradientEnd);
  if (!envelope_changed_) envelope_changed_ = differs(6) || differs(7);
  if (!pattern_changed_) {
    // The switches that alter the pattern view: zeroes, track numbering, framework, hexadecimal
    // and marks. The others are stored below without raising a flag.
    for (const int row : {0, 1, 2, 3, 7}) {
      pattern_changed_ = pattern_changed_ || (displayc->item(row)->checkState() == Qt::Checked) !=
                                                 (DisplaySwitches[static_cast<std::size_t>(row)] != 0);
    }
  }
  if (!font_changed_) font_changed_ = fontc->currentIndex() != FontRow;
  // From here on the old values are gone, so a new comparison has to go above this line.
  ColorScheme = WorkingColors;
  FontRow = std::max(fontc->currentIndex(), 0);
  for (int row = 0; row < kDisplayRows; ++row)
    DisplaySwitches[static_cast<std::size_t>(row)] = displayc->item(row)->checkState() == Qt::Checked ? 1 : 0;
  VUMeterStyle = static_cast<std::uint8_t>(style);
}

// Runs the windows' refreshes according to the flags of ApplyDisplay. A flag may be lowered only
// after the last block that tests it: colors_changed_ counts in all four blocks and font_changed_
// in the last two, so both are kept until the mixer images are done.
void TConfigForm::DisplayRefreshes() {
  OptionsShell& shell = OptionsPeers();
  shell.Refresh(DisplayRefresh::SelectFontRow);
  shell.Refresh(DisplayRefresh::ToolbarStyles);
  if (envelope_changed_ || colors_changed_) {
    shell.Refresh(DisplayRefresh::KeyboardImages);
    envelope_changed_ = false;
  }
  if (colors_changed_) {
    // The old palettes are released before new ones are created, and the colours are applied once
    // the new ones exist.
    shell.Refresh(DisplayRefresh::ReleasePalettes);
    shell.Refresh(DisplayRefresh::CreatePalettes);
    shell.Refresh(DisplayRefresh::ApplyColors);
    shell.Refresh(DisplayRefresh::ChatColors);
  }
  if (colors_changed_ || pattern_changed_ || font_changed_) {
    shell.Refresh(DisplayRefresh::SelectFontRow);
    shell.Refresh(DisplayRefresh::OrderStrip);
    shell.Refresh(DisplayRefresh::PatternLayout);
    pattern_changed_ = false;
  }
  if (vu_changed_ || colors_changed_ || font_changed_) {
    shell.Refresh(DisplayRefresh::MixerImages);
    vu_changed_ = colors_changed_ = font_changed_ = false;
  }
  if (!FT2Mode) shell.Refresh(DisplayRefresh::DrumGrid);
  shell.Refresh(DisplayRefresh::InstrumentSampleList);
}

}  // namespace sorv
