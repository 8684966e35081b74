/*
 * Builds and runs the Wave Export dialog, which collects what to export and how; writing the wave
 * file is left to the caller of RunBuildDialog. FormShow fills the controls from
 * WaveExportSettings at each opening, and closebClick writes them back. In between, the handlers
 * keep preset, format and rate in step, and keep from_ at or below to_ within 0 to max_. Range
 * changes pass through the two text fields, whose change handlers set from_ and to_. Export checks
 * the target first, then stores the settings as Close does, and CloseAction tells the caller which
 * of the two it was.
 */
#include "tracker/editors/wave_export/build_form.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "platform/system/opener.h"
#include "tracker/editors/song_summary/summary_form.h"
#include "tracker/engine/player.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/controls/themed_controls.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/text_routines.h"
#include "tracker/song/track_model.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {

namespace {

namespace fs = std::filesystem;

constexpr int kOptionConfirmOverwriting = 4;
// Taps on each side of the centre one: 12 gives 2 * 12 + 1 = 25 points, 48 gives 97 and 64 gives
// 129, in the order of the names the constructor puts in cfilters.
constexpr int kFilterHalfLengths[] = {12, 48, 64};
// The row number in formatc indexes this table, kFormatBytes and kFormatChannels alike, so the
// three must keep one order. Row 3, 16-bit Stereo, is 2 bytes and 2 channels.
constexpr const char* kFormatItems[] = {"8-bit Mono",    "8-bit Stereo", "16-bit Mono",
                                        "16-bit Stereo", "24-bit Mono",  "24-bit Stereo"};
constexpr int kFormatBytes[] = {1, 1, 2, 2, 4, 4};
constexpr int kFormatChannels[] = {1, 2, 1, 2, 1, 2};
constexpr const char* kRateItems[] = {"11 025 Hz", "22 050 Hz", "44 100 Hz", "48 000 Hz", "96 000 Hz"};

// The first column repeats the object names given through Named in the constructor, so renaming a
// control means changing its row here too. The constructor itself sets the French texts.
const DesignText kEnglish[] = {
    {"Label1", "text", "File:"},
    {"browseb", "text", "Browse"},
    {"summaryb", "text", "Summary..."},
    {"qualityg", "title", "Quality"},
    {"Label3", "text", "Fil&ters:"},
    {"infoc", "text", "Save Summary"},
    {"realtimec", "text", "Export in real-time"},
    {"tracksg", "title", "Tracks"},
    {"mall", "text", "Select &all"},
    {"mnothing", "text", "Select &nothing"},
    {"minvert", "text", "&Invert selection"},
    {"mactive", "text", "&Active tracks"},
    {"allc", "text", "All"},
    {"loopc", "text", "Loop"},
    {"patternc", "text", "Pattern"},
    {"rangec", "text", "Range:"},
    {"Label9", "text", "Size:"},
    {"tplayb", "toolTip", "Play"},
    {"tstopb", "toolTip", "Stop"},
    {"tprevb", "toolTip", "Previous position"},
    {"tnextb", "toolTip", "Next position"},
    {"helpb", "text", "&Help"},
    {"buildb", "text", "&Export"},
    {"closeb", "text", "&Close"},
    {"cancelb", "text", "Ca&ncel"},
};

// Created by the first BuildForm call and used again for later openings, which is why FormShow has
// to refill the controls and reset CloseAction.
TBuildForm* the_form = nullptr;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Two upper-case hex digits of the low byte: 10 gives 0A and 255 gives FF.
QString Hex2(int value) {
  return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // can take in UTF-8 names.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Whether the track list starts with the drum tracks. FormShow, mactiveClick and closebClick must
// all go by this answer, or rows and tracks would no longer match.
bool DrumRows() {
  return !FT2Mode && DrumsOn;
}

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* NewLabel(const char* name, const char* text, QWidget* parent, int x, int y, int w) {
  QLabel* l = Named(new QLabel(QString::fromUtf8(text), parent), name);
  l->setGeometry(x, y, w, 16);
  return l;
}

QComboBox* NewCombo(const char* name, QWidget* parent, int x, int y, int w, bool editable) {
  QComboBox* c = Named(new SorComboBox(parent), name);
  c->setEditable(editable);
  c->setGeometry(x, y, w, 22);
  return c;
}

QPushButton* NewButton(const char* name, const char* text, QWidget* parent, int x, int y, int w) {
  QPushButton* b = Named(new SorButton(QString::fromUtf8(text), parent), name);
  b->setGeometry(x, y, w, 24);
  return b;
}

}  // namespace

// Row 0 is the answer when no preset has this format and rate, so the search starts at 1.
// presetcChange treats row 0 the same way and leaves format and rate alone.
int PresetOf(int format, std::uint32_t rate) {
  for (int i = 1; i < static_cast<int>(std::size(kQualityPresets)); ++i) {
    if (kQualityPresets[i].Format == format && kQualityPresets[i].Rate == rate) return i;
  }
  return 0;
}

// Reads the digits and skips everything else, so "44 100 Hz" gives 44100. Text without digits
// gives 0, which callers take as no rate.
std::uint32_t DigitsValue(const QString& text) {
  std::uint64_t value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
    // Held at the 32-bit maximum after each digit. The next step, at most that value times 10 plus
    // 9, still fits in 64 bits, so a long run of digits cannot wrap round to a small rate.
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c.unicode() - '0'), 0xFFFFFFFFu);
  }
  return static_cast<std::uint32_t>(value);
}

// "1F" gives 31. Empty text, text that is not hex and negative numbers give the caller's own
// fallback instead.
int HexPosition(const QString& text, int invalid) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 16);
  return ok && value >= 0 ? value : invalid;
}

QString SizeEstimateText(std::uint64_t frames, int bytes_per_frame, std::uint32_t rate, bool english) {
  // 64-bit: a long song at a high rate passes 2 GiB.
  const std::uint64_t size = frames * static_cast<std::uint64_t>(bytes_per_frame);
  QString text = Q(FormatByteSize(size)) + QLatin1Char('\n');
  text +=
      QStringLiteral("(%1 %2)").arg(size).arg(english ? QStringLiteral("bytes") : QStringLiteral("octets"));
  text += QLatin1Char('\n');
  if (rate > 0) {
    // Rounded to the nearest second: 4 432 050 frames at 44 100 Hz are 100.5 s, and adding 22 050
    // before the division makes 101, shown as 1 min 41 s. A rate of 0 leaves the duration out and
    // avoids dividing by zero.
    const std::uint64_t seconds = (frames + rate / 2) / rate;
    text += QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  }
  return text;
}

TBuildForm::TBuildForm(QWidget* parent) : Form(parent) {
  setWindowTitle(QStringLiteral("Wave Export"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(472, 366);
  QWidget* c = Client();
  Label1 = NewLabel("Label1", "Fichier :", c, 8, 12, 54);
  wavefile = Named(new SorEdit(c), "wavefile");
  wavefile->setGeometry(64, 8, 246, 22);
  wavefile->setMaxLength(255);
  browseb = NewButton("browseb", "Parcourir", c, 316, 7, 72);
  summaryb = NewButton("summaryb", "Résumé...", c, 392, 7, 72);

  qualityg = Named(new SorGroupBox(QStringLiteral("Qualité"), c), "qualityg");
  qualityg->setGeometry(8, 38, 228, 128);
  Label5 = NewLabel("Label5", "&Preset :", qualityg, 8, 22, 62);
  presetc = NewCombo("presetc", qualityg, 72, 18, 148, false);
  // Added in table order, so the row number is the preset's index for PresetOf and presetcChange.
  for (const QualityPreset& p : kQualityPresets) presetc->addItem(QString::fromLatin1(p.Name));
  Label2 = NewLabel("Label2", "For&mat :", qualityg, 8, 48, 62);
  formatc = NewCombo("formatc", qualityg, 72, 44, 148, false);
  for (const char* f : kFormatItems) formatc->addItem(QString::fromLatin1(f));
  Label4 = NewLabel("Label4", "&Frequ. :", qualityg, 8, 74, 62);
  frequencyc = NewCombo("frequencyc", qualityg, 72, 70, 148, true);
  for (const char* r : kRateItems) frequencyc->addItem(QString::fromLatin1(r));
  Label3 = NewLabel("Label3", "Fil&tres :", qualityg, 8, 100, 62);
  cfilters = NewCombo("cfilters", qualityg, 72, 96, 148, false);
  const char* filters[] = {"25-point (Playback)", "97-point (Hi-Q)", "129-point"};
  // The half length travels as item data: SelectFilter finds the row by it and closebClick stores
  // it, so neither depends on the wording of the names.
  for (int i = 0; i < 3; ++i) cfilters->addItem(QString::fromLatin1(filters[i]), kFilterHalfLengths[i]);
  Label5->setBuddy(presetc);
  Label2->setBuddy(formatc);
  Label4->setBuddy(frequencyc);
  Label3->setBuddy(cfilters);

  optionsg = Named(new SorGroupBox(QStringLiteral("Options"), c), "optionsg");
  optionsg->setGeometry(8, 170, 228, 100);
  gainl = NewLabel("gaint", "Gain :", optionsg, 8, 24, 44);
  gains = Named(new QSpinBox(optionsg), "gains");
  gains->setGeometry(52, 20, 52, 22);
  gains->setRange(1, 16);
  gains->setValue(4);
  mixc = NewCombo("mixc", optionsg, 110, 20, 110, false);
  infoc = Named(new SorCheckBox(QStringLiteral("Enregistrer le résumé"), optionsg), "infoc");
  infoc->setGeometry(8, 48, 212, 18);
  realtimec = Named(new SorCheckBox(QStringLiteral("Exporter en temps-réel"), optionsg), "realtimec");
  realtimec->setGeometry(8, 72, 212, 18);

  tracksg = Named(new SorGroupBox(QStringLiteral("Pistes"), c), "tracksg");
  tracksg->setGeometry(244, 38, 220, 150);
  trackl = Named(new QListWidget(tracksg), "trackl");
  trackl->setGeometry(8, 20, 204, 122);
  trackl->setContextMenuPolicy(Qt::CustomContextMenu);
  popup1 = Named(new QMenu(this), "popup1");
  mall = Named(popup1->addAction(QStringLiteral("&Tout sélectionner")), "mall");
  mnothing = Named(popup1->addAction(QStringLiteral("Ne &rien sélectionner")), "mnothing");
  minvert = Named(popup1->addAction(QStringLiteral("&Inverser la sélection")), "minvert");
  mactive = Named(popup1->addAction(QStringLiteral("Pistes &actives")), "mactive");

  positionsg = Named(new SorGroupBox(QStringLiteral("Positions"), c), "positionsg");
  positionsg->setGeometry(244, 192, 220, 78);
  allc = Named(new SorRadioButton(QStringLiteral("Tout"), positionsg), "allc");
  allc->setGeometry(8, 20, 64, 18);
  loopc = Named(new SorRadioButton(QStringLiteral("Boucle"), positionsg), "loopc");
  loopc->setGeometry(72, 20, 70, 18);
  patternc = Named(new SorRadioButton(QStringLiteral("Pattern"), positionsg), "patternc");
  patternc->setGeometry(144, 20, 72, 18);
  rangec = Named(new SorRadioButton(QStringLiteral("Rang :"), positionsg), "rangec");
  rangec->setGeometry(8, 48, 70, 18);
  fromt = Named(new SorEdit(positionsg), "fromt");
  fromt->setGeometry(80, 46, 30, 22);
  fromt->setMaxLength(2);
  froms = Named(new SorUpDown(positionsg), "froms");
  froms->setGeometry(110, 46, 16, 22);
  tot = Named(new SorEdit(positionsg), "tot");
  tot->setGeometry(140, 46, 30, 22);
  tot->setMaxLength(2);
  tos = Named(new SorUpDown(positionsg), "tos");
  tos->setGeometry(170, 46, 16, 22);
  fromt->setText(QStringLiteral("00"));
  tot->setText(QStringLiteral("00"));

  Label9 = NewLabel("Label9", "Taille :", c, 8, 280, 50);
  sizet = Named(new QPlainTextEdit(c), "sizet");
  sizet->setGeometry(60, 276, 176, 52);
  sizet->setReadOnly(true);
  sizet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  tools = Named(new QToolBar(c), "tools");
  tools->setGeometry(244, 278, 220, 28);
  // The main window's tool images where it has them.
  const QImage strip = LoadArtwork("TOOLS");
  auto tool_icon = [&strip](int index) {
    // Cuts out one square of the strip: image 2 starts at x = 2 * kToolImageSize. The conversion
    // gives the copy an alpha channel, without which the transparent pixels set below could not be
    // kept.
    QImage image = strip.copy(index * kToolImageSize, 0, kToolImageSize, kToolImageSize)
                       .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Opaque magenta marks the background and becomes fully transparent.
        if (image.pixel(x, y) == qRgb(255, 0, 255)) image.setPixel(x, y, qRgba(0, 0, 0, 0));
      }
    }
    return QIcon(QPixmap::fromImage(image));
  };
  // The symbol is the action's text and remains as its face when the artwork did not load. The
  // previous and next buttons get no image and keep theirs.
  tplayb = Named(tools->addAction(QStringLiteral("\u25B6")), "tplayb");
  if (!strip.isNull()) tplayb->setIcon(tool_icon(kToolPlay));
  tplayb->setToolTip(QStringLiteral("Jouer"));
  tstopb = Named(tools->addAction(QStringLiteral("\u25A0")), "tstopb");
  tstopb->setToolTip(QStringLiteral("Stop"));
  if (!strip.isNull()) tstopb->setIcon(tool_icon(kToolStop));
  tools->addSeparator();
  tprevb = Named(tools->addAction(QStringLiteral("\u25C0\u25C0")), "tprevb");
  tprevb->setToolTip(QStringLiteral("Position précédente"));
  tnextb = Named(tools->addAction(QStringLiteral("\u25B6\u25B6")), "tnextb");
  tnextb->setToolTip(QStringLiteral("Position suivante"));

  helpb = NewButton("helpb", "&Aide", c, 8, 336, 74);
  resetb = NewButton("resetb", "&Reset", c, 86, 336, 74);
  buildb = NewButton("buildb", "&Exporter", c, 232, 336, 74);
  buildb->setDefault(true);
  closeb = NewButton("closeb", "&Fermer", c, 310, 336, 74);
  cancelb = NewButton("cancelb", "A&nnuler", c, 388, 336, 76);

  ShowHelp = [](const std::string& topic) { OpenFile(ProgramFolder() / "help" / topic); };
  // Moves the song through the main window's own position control, and does nothing while there is
  // no main window.
  MovePosition = [](int position) {
    if (VQ2Form != nullptr) VQ2Form->pposb->setValue(position);
  };
  ShowSummary = [this] { SummaryForm(this).ShowModal(); };

  // Connected only after the lists and first texts are in place. Filling presetc selects its first
  // row, and presetcChange would then read combos that do not exist yet.
  connect(presetc, &QComboBox::currentIndexChanged, this, [this] { presetcChange(); });
  connect(formatc, &QComboBox::currentIndexChanged, this, [this] { change(); });
  connect(frequencyc, &QComboBox::currentTextChanged, this, [this] { change(); });
  connect(wavefile, &QLineEdit::textChanged, this, [this] { wavefileChange(); });
  connect(browseb, &QPushButton::clicked, this, [this] { browsebClick(); });
  connect(summaryb, &QPushButton::clicked, this, [this] { summarybClick(); });
  // The numbers are the cases of rangecClick. The signal is clicked, which setChecked does not
  // emit, so FormShow and the arrow handlers can mark a button without rewriting the range.
  connect(allc, &QRadioButton::clicked, this, [this] { rangecClick(0); });
  connect(patternc, &QRadioButton::clicked, this, [this] { rangecClick(1); });
  connect(loopc, &QRadioButton::clicked, this, [this] { rangecClick(2); });
  connect(rangec, &QRadioButton::clicked, this, [this] { rangecClick(3); });
  connect(fromt, &QLineEdit::textChanged, this, [this] { fromtChange(); });
  connect(tot, &QLineEdit::textChanged, this, [this] { totChange(); });
  froms->OnClick = [this](UpDown::Button b) { fromsClick(b == UpDown::btNext ? 1 : -1); };
  tos->OnClick = [this](UpDown::Button b) { tosClick(b == UpDown::btNext ? 1 : -1); };
  connect(trackl, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { popup1->popup(trackl->viewport()->mapToGlobal(p)); });
  connect(mall, &QAction::triggered, this, [this] { mallClick(); });
  connect(mnothing, &QAction::triggered, this, [this] { mnothingClick(); });
  connect(minvert, &QAction::triggered, this, [this] { minvertClick(); });
  connect(mactive, &QAction::triggered, this, [this] { mactiveClick(); });
  connect(tplayb, &QAction::triggered, this, [] { Engine().StartPlayback(1); });
  connect(tstopb, &QAction::triggered, this, [] { Engine().StopPlayback(false); });
  connect(tprevb, &QAction::triggered, this, [this] {
    if (CurPosition >= 1) MovePosition(CurPosition - 1);
  });
  connect(tnextb, &QAction::triggered, this, [this] {
    // Stops at the last position: in a song of 8 positions, 6 moves on to 7 and 7 stays.
    if (CurPosition + 1 <= SongLength - 1) MovePosition(CurPosition + 1);
  });
  connect(helpb, &QPushButton::clicked, this, [this] { ShowHelp("f_waveexport.htm"); });
  connect(resetb, &QPushButton::clicked, this, [this] { resetbClick(); });
  connect(closeb, &QPushButton::clicked, this, [this] { closebClick(); });
  connect(buildb, &QPushButton::clicked, this, [this] { buildbClick(); });
  // Cancel bypasses closebClick, so changed track marks, format, gain and range are not stored.
  connect(cancelb, &QPushButton::clicked, this, [this] { SetModalResult(kModalCancel); });
}

std::span<const DesignText> TBuildForm::EnglishTexts() const {
  return kEnglish;
}

// Starting choices are preset row 2, 44 100 Hz and 16-bit Stereo; FormShow later replaces rate and
// format with the stored ones.
void TBuildForm::FormCreate() {
  WriteDetached(presetc, [this] { presetc->setCurrentIndex(2); });
  WriteDetached(frequencyc, [this] { frequencyc->setCurrentIndex(2); });
  WriteDetached(formatc, [this] { formatc->setCurrentIndex(3); });
  for (int m = 0; m < InterpolationModeCount && m < kMaxInterpolationModes; ++m) {
    // Modes without this flag get no row, so rows and mode numbers differ. If only modes 0 and 2
    // pass, row 1 is mode 2. ModeOfItem holds the mode of each row and must grow together with
    // mixc.
    if ((InterpolationModes[m].Flags & 2) == 0) continue;
    mixc->addItem(Q(InterpolationModes[m].Name.View()));
    ModeOfItem.push_back(m);
  }
  ApplyToolbarStyle();
}

// One control, qualityg, is asked for the look of the whole form. In the plain look the empty
// style sheet of the flat setting also removes a border set by an earlier call.
void TBuildForm::ApplyToolbarStyle() {
  // The themed look draws its own buttons.
  if (const auto* themed = dynamic_cast<const ThemeState*>(qualityg); themed != nullptr && themed->Themed())
    return;
  const bool flat = Shell().DisplaySwitch(5);
  tools->setStyleSheet(flat ? QString() : QStringLiteral("QToolButton { border: 1px outset palette(mid); }"));
  tools->update();
}

// Rows of the track list: the drum tracks, when shown, plus the ordinary ones.
int TBuildForm::RowCount() const {
  return (DrumRows() ? kDrumTracks : 0) + TrackCount;
}

void TBuildForm::FormShow() {
  if (EndShiftSelection) EndShiftSelection();
  // Reset here because the form is reused: an earlier Export would otherwise still be read by
  // RunBuildDialog after a Cancel.
  CloseAction = kCloseActionNone;
  const TWaveExportSettings& s = WaveExportSettings;
  // The track list.
  trackl->setVisible(false);
  trackl->clear();
  auto add_row = [this](const QString& text, bool checked) {
    // Giving the list as parent appends the item and makes the list its owner, so clear() above
    // deletes the items of the previous opening.
    auto* item = new QListWidgetItem(text, trackl);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  };
  // Drum tracks lie behind the kMaxTracks ordinary ones in TrackNames and TrackAudible but come
  // first in the list. mactiveClick and closebClick walk the rows in this same order.
  if (DrumRows()) {
    for (int n = 0; n < kDrumTracks; ++n) {
      const auto& name = TrackNames[static_cast<std::size_t>(kMaxTracks + n)];
      add_row(name.Empty() ? QStringLiteral("Drums %1").arg(n)
                           : QStringLiteral("D%1 %2").arg(n).arg(Q(name.View())),
              TrackAudible[static_cast<std::size_t>(kMaxTracks + n)]);
    }
  }
  for (int t = 0; t < TrackCount; ++t) {
    const auto& name = TrackNames[static_cast<std::size_t>(t)];
    add_row(name.Empty() ? Q(Text(TextKey::TrackPrefix)) + QString::number(t)
                         : QStringLiteral("%1 %2").arg(t).arg(Q(name.View())),
            TrackAudible[static_cast<std::size_t>(t)]);
  }
  trackl->setVisible(true);

  WriteDetached(wavefile, [&] { wavefile->setText(Q(s.FileName.View())); });
  // Called directly because the detached write above does not run the handler, and infoc and
  // buildb depend on the name.
  wavefileChange();

  // The range: the up-downs reach the song's last position.
  max_ = std::max(SongLength - 1, 0);
  // Limited to 255, the most that the two hex digits of the fields can show.
  from_ = std::min<int>(s.FromPosition, 255);
  to_ = std::min<int>(s.ToPosition, 255);
  WriteDetached(fromt, [&] { fromt->setText(Hex2(from_)); });
  WriteDetached(tot, [&] { tot->setText(Hex2(to_)); });
  // SetTo changes to_ through totChange. With 8 positions and a stored range of 2 to 20, the field
  // goes from 14 to 07 and to_ becomes 7. A stored start above the end is then lowered to the end.
  if (to_ >= SongLength) SetTo(max_);
  if (to_ < from_) SetFrom(to_);
  from_ = std::clamp(from_, 0, max_);
  const int song_last = SongLength - 1;
  // Several buttons can fit the same range, and the first match wins: in a song of one position, 0
  // to 0 shows as All even when that position is the current pattern. Anything that fits none of
  // the three is Range.
  if (s.FromPosition == 0 && s.ToPosition == song_last) {
    allc->setChecked(true);
  } else if (s.FromPosition == CurPosition && s.ToPosition == CurPosition) {
    patternc->setChecked(true);
  } else if (s.FromPosition == LoopStartOrder && s.ToPosition == LoopEndOrder) {
    loopc->setChecked(true);
  } else {
    rangec->setChecked(true);
  }

  gains->setValue(std::clamp<int>(s.Gain, 1, 16));
  SelectMode(s.InterpolationMode);
  SelectRate(s.Rate);
  SelectFormat(s.BytesPerSample, s.Channels);
  SelectFilter(s.FilterHalfLength);
  realtimec->setChecked(s.RealTime != 0);
  // SelectRate and SelectFormat write without running the handlers, so one call here finds the
  // preset that the two make up together.
  change();
  buildb->setEnabled(!s.FileName.Empty());
  // Needed besides change(), which returns before the estimate when the stored rate is 0.
  UpdateSizeEstimate();
  buildb->setFocus();
}

void TBuildForm::SelectMode(int mode) {
  const auto it = std::find(ModeOfItem.begin(), ModeOfItem.end(), mode);
  // A mode that is not in the list leaves nothing selected, and closebClick then keeps the stored
  // mode.
  mixc->setCurrentIndex(it == ModeOfItem.end() ? -1 : static_cast<int>(it - ModeOfItem.begin()));
}

void TBuildForm::SelectRate(std::uint32_t rate) {
  WriteDetached(frequencyc, [&] {
    // Clearing the row also clears the edit text, so the text has to follow. A rate such as 32000
    // stays as free text, while 44100 finds the row "44 100 Hz" by its digits.
    frequencyc->setCurrentIndex(-1);
    frequencyc->setEditText(QStringLiteral("%1 Hz").arg(rate));
    for (int i = 0; i < frequencyc->count(); ++i) {
      if (DigitsValue(frequencyc->itemText(i)) == rate) {
        frequencyc->setCurrentIndex(i);
        break;
      }
    }
  });
}

void TBuildForm::SelectFormat(int bytes_per_sample, int channels) {
  WriteDetached(formatc, [&] {
    // Row 3, 16-bit Stereo, stands when no row has this pair of bytes and channels.
    formatc->setCurrentIndex(3);
    for (int i = 0; i < 6; ++i) {
      if (kFormatBytes[i] == bytes_per_sample && kFormatChannels[i] == channels) {
        formatc->setCurrentIndex(i);
        break;
      }
    }
  });
}

void TBuildForm::SelectFilter(int half_length) {
  const int index = cfilters->findData(half_length);
  // A half length outside the list falls back on row 0, the 25-point filter.
  cfilters->setCurrentIndex(index < 0 ? 0 : index);
}

void TBuildForm::presetcChange() {
  const int p = presetc->currentIndex();
  if (p > 0 && p < static_cast<int>(std::size(kQualityPresets))) {
    // Written detached: otherwise change() would run with the new format and the old rate, and
    // could move presetc off the preset just chosen.
    WriteDetached(formatc, [&] { formatc->setCurrentIndex(kQualityPresets[p].Format); });
    SelectRate(kQualityPresets[p].Rate);
  }
  UpdateSizeEstimate();
}

void TBuildForm::change() {
  const std::uint32_t rate = DigitsValue(frequencyc->currentText());
  // While the rate field holds no digits, the last preset and estimate stay on display.
  if (rate == 0) return;
  WriteDetached(presetc, [&] { presetc->setCurrentIndex(PresetOf(formatc->currentIndex(), rate)); });
  UpdateSizeEstimate();
}

void TBuildForm::UpdateSizeEstimate() {
  const std::uint32_t rate = DigitsValue(frequencyc->currentText());
  const int f = std::clamp(formatc->currentIndex(), 0, 5);
  std::uint64_t total = 0;
  // Both ends count, so equal positions still give one pattern; the loop also stays inside the
  // order table.
  for (int p = from_; p <= to_ && p < kOrderSlots; ++p) total += OrderDurations[static_cast<std::size_t>(p)];
  // The record carries 24-bit samples in 4 bytes; the file holds 3 of them.
  const int file_bytes = kFormatBytes[f] == 4 ? 3 : kFormatBytes[f];
  // Samples only, without a file header. 24-bit Stereo counts 3 * 2 = 6 bytes a frame, so 441 000
  // frames at 44 100 Hz give 2 646 000 bytes and 0 min 10 s.
  sizet->setPlainText(SizeEstimateText(total, file_bytes * kFormatChannels[f], rate, Language != 0));
}

void TBuildForm::wavefileChange() {
  // The name is stored at each edit rather than in closebClick, cut to 255 characters.
  WaveExportSettings.FileName = wavefile->text().left(255).toStdString();
  if (wavefile->text().isEmpty()) {
    buildb->setEnabled(false);
    return;
  }
  buildb->setEnabled(true);
  // Compared in upper case, so .WAV and .wav find the same entry. The first match decides whether
  // a summary can be saved; an unknown extension leaves infoc as it was.
  const std::string ext = Upper(fs::path(wavefile->text().toStdString()).extension().string());
  for (int i = 0; i < ExportFormatTable.Count; ++i) {
    const TSampleFormat& format = ExportFormatTable.Entries[static_cast<std::size_t>(i)];
    if (Upper(format.Extension.Str()) != ext) continue;
    infoc->setEnabled((ExportFormatFlags(format) & kExportCarriesSummary) != 0);
    break;
  }
}

void TBuildForm::browsebClick() {
  const std::string first_ext =
      ExportFormatTable.Count > 0 ? ExportFormatTable.Entries[0].Extension.Str() : std::string(".wav");
  fs::path proposed;
  // The proposal is the name already typed, else the module's file name with the first export
  // extension, else the module's title if it can be a file name, else the untitled text.
  if (!wavefile->text().isEmpty()) {
    proposed = wavefile->text().toStdString();
  } else if (!ModuleFileName.empty()) {
    proposed = fs::path(ModuleFileName).replace_extension(first_ext);
  } else if (IsValidFileName(ModuleTitle.View())) {
    proposed = ProgramFolder() / (ModuleTitle.Str() + first_ext);
  } else {
    proposed = ProgramFolder() / (std::string(Text(TextKey::UntitledText)) + first_ext);
  }
  FileDialogRequest request;
  request.title = Q(Text(TextKey::ExportAsTitle));
  request.filter = Q(FileFilters.ExportFilter);
  request.folder = Q(FolderSettings.Samples);
  request.file_name = Q(proposed.string());
  const auto chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  QString name = chosen->files.first();
  // Only a name without an extension gets .wav; one that the user typed is kept.
  if (!fs::path(name.toStdString()).has_extension()) name += QStringLiteral(".wav");
  // Setting the text runs wavefileChange, which stores the name and updates buildb and infoc.
  wavefile->setText(name);
}

void TBuildForm::summarybClick() {
  if (ShowSummary) ShowSummary();
}

// Writes only the field; from_ follows when the text change reaches fromtChange. Text that is
// already the same sends no signal and changes nothing.
void TBuildForm::SetFrom(int position) {
  fromt->setText(Hex2(position));
}

void TBuildForm::SetTo(int position) {
  tot->setText(Hex2(position));
}

void TBuildForm::rangecClick(int tag) {
  int first = 0, last = 0;
  switch (tag) {
    case 0:
      first = 0;
      last = std::max(SongLength - 1, 0);
      break;
    case 1:
      first = last = CurPosition;
      break;
    case 2:
      first = LoopStartOrder;
      last = LoopEndOrder;
      break;
    default:
      // Range keeps the positions as they are.
      return;
  }
  // The last position first, so that the first one never finds it below itself on the way.
  SetTo(last);
  // Going from 5..6 to pattern 2, SetTo(2) already pulls from_ down to 2 through totChange. Going
  // from 2..3 to pattern 7, SetTo(7) gives 2..7 and this call makes it 7..7.
  SetFrom(first);
  SetTo(last);
}

void TBuildForm::fromtChange() {
  // Text that is not a position counts as 0, and one past the end as max_; the field itself is not
  // rewritten.
  from_ = std::clamp(HexPosition(fromt->text(), 0), 0, max_);
  if (to_ < from_) {
    // A start above the end takes the end along: with 4..6, typing 09 gives 9..9 in a long enough
    // song. The size is then updated by totChange, hence the separate branch.
    SetTo(from_);
  } else {
    UpdateSizeEstimate();
  }
}

void TBuildForm::totChange() {
  // Text that is not a position counts as 2 here, or as max_ in a shorter song.
  to_ = std::clamp(HexPosition(tot->text(), 2), 0, max_);
  if (to_ < from_) {
    SetFrom(to_);
  } else {
    UpdateSizeEstimate();
  }
}

void TBuildForm::fromsClick(int step) {
  // Steps from from_, not from the text, and stops at 0 and max_. A start raised past the end
  // moves the end too, through fromtChange.
  SetFrom(std::clamp(from_ + step, 0, max_));
  rangec->setChecked(true);
}

void TBuildForm::tosClick(int step) {
  SetTo(std::clamp(to_ + step, 0, max_));
  rangec->setChecked(true);
}

void TBuildForm::mallClick() {
  for (int i = 0; i < trackl->count(); ++i) trackl->item(i)->setCheckState(Qt::Checked);
}

void TBuildForm::mnothingClick() {
  for (int i = 0; i < trackl->count(); ++i) trackl->item(i)->setCheckState(Qt::Unchecked);
}

void TBuildForm::minvertClick() {
  for (int i = 0; i < trackl->count(); ++i) {
    QListWidgetItem* item = trackl->item(i);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

// Marks the rows whose track is switched on in the song. The row counter advances with each track,
// so the calls must follow the order in which FormShow added them.
void TBuildForm::mactiveClick() {
  int row = 0;
  auto set = [this, &row](int track) {
    if (row < trackl->count())
      trackl->item(row++)->setCheckState(Tracks[static_cast<std::size_t>(track)].On ? Qt::Checked
                                                                                    : Qt::Unchecked);
  };
  if (DrumRows()) {
    for (int n = 0; n < kDrumTracks; ++n) set(kMaxTracks + n);
  }
  for (int t = 0; t < TrackCount; ++t) set(t);
}

// Puts the preferred quality back into the controls only; name, gain, tracks and range stay, and
// the settings change when the form is closed by Close or Export.
void TBuildForm::resetbClick() {
  const TBuildPreferences& d = BuildPreferences;
  SelectMode(d.InterpolationMode);
  SelectFilter(d.FilterHalfLength);
  SelectRate(d.SamplingRate);
  SelectFormat(d.BytesPerSample, d.Channels);
  change();
}

// Stores the controls in the export settings and the list's marks in TrackAudible. buildbClick
// calls it as well, so Close and Export store the same values.
void TBuildForm::closebClick() {
  CloseAction = kCloseActionClose;
  TWaveExportSettings& s = WaveExportSettings;
  int row = 0;
  auto take = [this, &row](int track) {
    // The test keeps a track without a row from reading past the list; such a track keeps its
    // earlier mark.
    if (row < trackl->count())
      TrackAudible[static_cast<std::size_t>(track)] = trackl->item(row++)->checkState() == Qt::Checked;
  };
  if (DrumRows()) {
    for (int n = 0; n < kDrumTracks; ++n) take(kMaxTracks + n);
  }
  for (int t = 0; t < TrackCount; ++t) take(t);
  s.Gain = static_cast<std::uint8_t>(gains->value());
  const int f = std::clamp(formatc->currentIndex(), 0, 5);
  s.BytesPerSample = static_cast<std::uint8_t>(kFormatBytes[f]);
  s.Channels = static_cast<std::uint8_t>(kFormatChannels[f]);
  // Uses the 4-byte size of 24-bit samples, so 24-bit Stereo gives 8 here, not the 6 of the size
  // estimate.
  s.BytesPerFrame = static_cast<std::uint8_t>(s.BytesPerSample * s.Channels);
  // A rate field without digits keeps the rate stored before.
  if (const std::uint32_t rate = DigitsValue(frequencyc->currentText()); rate > 0) s.Rate = rate;
  const int item = mixc->currentIndex();
  if (item >= 0 && item < static_cast<int>(ModeOfItem.size()))
    s.InterpolationMode = static_cast<std::uint8_t>(ModeOfItem[static_cast<std::size_t>(item)]);
  // The form has no controls for these two; both are set to 1 at each close.
  s.Polyphony = 1;
  s.TrackEffects = 1;
  s.FilterHalfLength = static_cast<std::uint8_t>(cfilters->currentData().toInt());
  s.RealTime = realtimec->isChecked() ? 1 : 0;
  s.SaveSummary = infoc->isChecked() ? 1 : 0;
  s.FromPosition = static_cast<std::uint16_t>(from_);
  s.ToPosition = static_cast<std::uint16_t>(std::max(to_, from_));
  SetModalResult(kModalNo);
}

bool TBuildForm::ProbeTarget(const fs::path& file) const {
  // The folder must take a new file, and an existing target must open for writing; neither probe changes
  // what is there (the export writes a new file and renames it over the target).
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::string probe = (folder / ".sorvinaxel-probe-XXXXXX").string();
  // mkstemp replaces the six X characters in the string itself, so the same buffer then names the
  // file to remove.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  std::error_code ec;
  if (fs::exists(file, ec)) {
    // Opened without O_CREAT or O_TRUNC, so the existing contents stay as they are.
    const int existing = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (existing < 0) return false;
    ::close(existing);
  }
  return true;
}

void TBuildForm::buildbClick() {
  CloseAction = kCloseActionNone;
  const fs::path file(wavefile->text().toStdString());
  std::error_code ec;
  // The overwrite question comes before any test of the disk. A refusal, like a failed probe,
  // leaves the form open with the name field focused and the other settings not yet stored.
  if (Shell().OptionSwitch(kOptionConfirmOverwriting) && fs::exists(file, ec) &&
      Prompts().MessageBox(Q(FormatText(TextKey::ConfirmOverwriteFormat, file.string())), kDefaultCaption,
                           kMbYesNo | kMbIconQuestion) != kIdYes) {
    wavefile->setFocus();
    return;
  }
  if (!ProbeTarget(file)) {
    Prompts().MessageBox(Q(FormatText(TextKey::UnableToCreateFormat, file.string())), kDefaultCaption,
                         kMbOk | kMbIconError);
    wavefile->setFocus();
    return;
  }
  closebClick();
  // Set after closebClick, which has just put its own Close action and result in place; the later
  // values are the ones that count.
  CloseAction = kCloseActionExport;
  SetModalResult(kModalYes);
}

TBuildForm& BuildForm(QWidget* parent) {
  // The parent matters only in the first call; later calls return the same form whatever they
  // pass.
  if (the_form == nullptr) the_form = CreateForm<TBuildForm>(parent);
  return *the_form;
}

bool RunBuildDialog() {
  TBuildForm& form = BuildForm(VQ2Form);
  form.ShowModal();
  // True only after Export: Close leaves kCloseActionClose, and Cancel leaves the none set by
  // FormShow.
  return form.CloseAction == kCloseActionExport;
}

}  // namespace sorv
