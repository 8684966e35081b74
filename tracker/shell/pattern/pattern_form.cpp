/*
 * Runs the window around the pattern grid: mouse input, a 20 ms timer and posted messages become
 * changes to the cursor, the block marks, the tracks and the cells, after which the display object
 * redraws and the showing widget is updated. The grid appears either in the window's own view or
 * in a docked panel, and both feed the same mouse handlers. FormCreate builds the display object;
 * until then most handlers return at once. A small popup edits a copy of the column switches and
 * writes it back when it closes.
 */
#include "tracker/shell/pattern/pattern_form.h"

#include <QApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/forms/colors.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_services.h"

namespace sorv {

// Set by FormCreate and cleared by the destructor, so other code has to test it for null.
TPatternForm* PatternForm = nullptr;

namespace {

constexpr int kRenameOnlyFromMixer = 14, kGoToPositionOnClick = 24;

// The constructor writes French captions; the first string of each entry matches an object name
// set there, the second names the Qt property that holds the caption.
constexpr DesignText kEnglish[] = {
    {"pfx", "title", "&Effect"}, {"pfollowb", "text", "Follow"}, {"ptcut", "text", "Cut"},
    {"ptcopy", "text", "Copy"},  {"ptpaste", "text", "Paste"},
};

bool English() {
  return Language == 1;
}

int TrackTotalCount() {
  // At least 1, so that the count minus one is a valid track index and an upper bound for the
  // clamps even when TrackCount is 0.
  return std::max<int>(1, TrackCount);
}

}  // namespace

// Callbacks held in one static object that is filled on the first call. ToggleFullScreen and
// SetInstrumentField get no default here, so their callers test them before the call.
PatternFormServices& PatternServices() {
  static PatternFormServices services = [] {
    PatternFormServices s;
    s.ToggleTrackOn = [](int t) {
      {
        // The flag flips under the audio lock, and the inner braces release the lock before
        // UpdateTrackMask runs.
        AudioLockGuard lock;
        Tracks[t].On = !Tracks[t].On;
      }
      UpdateTrackMask();
    };
    s.ToggleTrackSolo = [](int t) {
      {
        AudioLockGuard lock;
        Tracks[t].Solo = !Tracks[t].Solo;
      }
      UpdateTrackMask();
    };
    s.AskTrackName = [](const QString& current) -> std::optional<QString> {
      bool ok = false;
      const QString name = QInputDialog::getText(
          QApplication::activeWindow(), QStringLiteral("Sorvinaxel"),
          English() ? QStringLiteral("Track label:") : QStringLiteral("Nom de la piste :"), QLineEdit::Normal,
          current, &ok);
      // Cancel gives no value and leaves the name alone; OK on an empty field gives an empty name,
      // which does replace it.
      if (!ok) return std::nullopt;
      return name;
    };
    return s;
  }();
  return services;
}

// ---- The view widget
// ---------------------------------------------------------------------------------------

PatternViewBox::PatternViewBox(TPatternForm* form, QWidget* parent) : QWidget(parent), form_(form) {
  // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves arrive with no button held too, so MouseMove has to tell a drag by the form's own state.
  setMouseTracking(true);
  setObjectName(QStringLiteral("pattview"));
}

void PatternViewBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ToQColor(SchemeColor(8)));
  // While docked the panel draws the grid through PaintDocked, and this widget shows just its
  // background.
  if (PatternDisplay != nullptr && !PatternIsDocked()) PaintPatternView(p, *PatternDisplay, false);
}
void PatternViewBox::mousePressEvent(QMouseEvent* e) {
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  form_->MouseDown(e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
}
void PatternViewBox::mouseMoveEvent(QMouseEvent* e) {
  form_->MouseMove(e->buttons(), e->position().toPoint().x(), e->position().toPoint().y());
}
void PatternViewBox::mouseReleaseEvent(QMouseEvent* e) {
  form_->MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}
void PatternViewBox::mouseDoubleClickEvent(QMouseEvent* e) {
  form_->FormDblClick(e->position().toPoint().x(), e->position().toPoint().y());
}
void PatternViewBox::resizeEvent(QResizeEvent*) {
  form_->FormResize();
}

// ---- The window
// --------------------------------------------------------------------------------------------

TPatternForm::TPatternForm(QWidget* owner) : ToolWindow(owner) {
  setObjectName(QStringLiteral("TPatternForm"));
  setWindowTitle(QStringLiteral("Pattern - 00"));
  auto* v = new QVBoxLayout(Client());
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  ptb = new QToolBar(Client());
  ptb->setObjectName(QStringLiteral("ptb"));
  pdisplayb = ptb->addAction(QStringLiteral("Aperçu"));
  pdisplayb->setObjectName(QStringLiteral("pdisplayb"));
  pfollowb = ptb->addAction(QStringLiteral("Suivre"));
  pfollowb->setObjectName(QStringLiteral("pfollowb"));
  pfollowb->setCheckable(true);
  pfollowb->setChecked(true);
  pmixerb = ptb->addAction(QStringLiteral("Vu-mètres"));
  pmixerb->setObjectName(QStringLiteral("pmixerb"));
  pmixerb->setCheckable(true);
  peqb = ptb->addAction(QStringLiteral("Égaliseurs"));
  peqb->setObjectName(QStringLiteral("peqb"));
  peqb->setCheckable(true);
  v->addWidget(ptb);
  view = new PatternViewBox(this, Client());
  v->addWidget(view, 1);
  cps = new QScrollBar(Qt::Horizontal, Client());
  cps->setObjectName(QStringLiteral("cps"));
  cps->setPageStep(6);
  cps->setMaximum(10);
  v->addWidget(cps);
  status = new StatusBar(Client());
  status->setObjectName(QStringLiteral("status"));
  status->Panels = {{QStringLiteral("Octave : 3-4"), 80}, {QStringLiteral("Pas : 1"), 64}, {QString(), 50}};
  v->addWidget(status);
  popup2 = new QMenu(this);
  popup2->setObjectName(QStringLiteral("popup2"));
  pfx = popup2->addMenu(QStringLiteral("&Effet"));
  pfx->setObjectName(QStringLiteral("pfx"));
  trackpopup = new QMenu(this);
  trackpopup->setObjectName(QStringLiteral("trackpopup"));
  pton = trackpopup->addAction(QStringLiteral("On"));
  pton->setObjectName(QStringLiteral("pton"));
  pton->setCheckable(true);
  ptsolo = trackpopup->addAction(QStringLiteral("Solo"));
  ptsolo->setObjectName(QStringLiteral("ptsolo"));
  ptsolo->setCheckable(true);
  trackpopup->addSeparator();
  ptcut = trackpopup->addAction(QStringLiteral("Couper"));
  ptcut->setObjectName(QStringLiteral("ptcut"));
  ptcopy = trackpopup->addAction(QStringLiteral("Copier"));
  ptcopy->setObjectName(QStringLiteral("ptcopy"));
  ptpaste = trackpopup->addAction(QStringLiteral("Coller"));
  ptpaste->setObjectName(QStringLiteral("ptpaste"));
  trackpopup->addSeparator();
  ptrkfx = trackpopup->addMenu(QStringLiteral("Track effect"));
  ptrkfx->setObjectName(QStringLiteral("ptrkfx"));
  toggle_timer = new QTimer(this);
  // Started by a press on a track header; the toggle itself happens in the timeout handler below,
  // for the track stored in PendingToggleTrack.
  toggle_timer->setSingleShot(true);
  refresh_timer = new QTimer(this);
  // Fifty polls a second of the player's position; the timer starts at the end of FormCreate, once
  // the display exists.
  refresh_timer->setInterval(20);
  connect(refresh_timer, &QTimer::timeout, this, [this] { UpdatePlayPosition(); });
  connect(toggle_timer, &QTimer::timeout, this, [this] {
    ToggleTimerActive = false;
    if (PendingToggleTrack >= 0) ToggleTrack(PendingToggleTrack);
    PendingToggleTrack = -1;
  });
  connect(cps, &QScrollBar::valueChanged, this, [this] { cpsChange(); });
  connect(pfollowb, &QAction::triggered, this, [this] { pfollowbClick(); });
  connect(pmixerb, &QAction::triggered, this, [this] { pmixerbClick(pmixerb); });
  connect(peqb, &QAction::triggered, this, [this] { pmixerbClick(peqb); });
  connect(pdisplayb, &QAction::triggered, this, [this] { pdisplaybClick(); });
  connect(ptcut, &QAction::triggered, this, [] { RunCommand("mbcutClick"); });
  connect(ptcopy, &QAction::triggered, this, [] { RunCommand("mbcopyClick"); });
  connect(ptpaste, &QAction::triggered, this, [] { RunCommand("mbpasteClick"); });
  // Both switches act on PopupTrack, which trackpopupPopup stores just before the menu opens, and
  // not on the cursor's track.
  connect(pton, &QAction::triggered, this, [this] {
    if (PopupTrack >= 0) PatternServices().ToggleTrackOn(PopupTrack);
    Repaint();
  });
  connect(ptsolo, &QAction::triggered, this, [this] {
    if (PopupTrack >= 0) PatternServices().ToggleTrackSolo(PopupTrack);
    Repaint();
  });
  resize(900, 400);
}

TPatternForm::~TPatternForm() {
  // The globals are cleared only where they still point at this window or its display.
  // PatternViewChanged captures this, so it must not outlive the window.
  if (PatternDisplay == display_.get()) PatternDisplay = nullptr;
  if (PatternForm == this) PatternForm = nullptr;
  PatternViewChanged = nullptr;
}

std::span<const DesignText> TPatternForm::EnglishTexts() const {
  return kEnglish;
}

void TPatternForm::FormCreate() {
  PatternForm = this;
  // The glyph tables, the font and the settings are ready before the display object is created.
  // The size passed to it is a first estimate that FormResize replaces below.
  FillGlyphTables();
  LoadPatternFont(PatternFontRow());
  SyncSettings();
  display_ =
      std::make_unique<TPatternDisplay>(std::max(0, view->width() - 12), std::max(0, view->height() - 22), 6);
  PatternDisplay = display_.get();
  PatternViewChanged = [this] { Repaint(); };
  for (int c = 0; c < 256; ++c) {
    // Only commands with a handler get a menu entry. The command number is stored as the action's
    // data, so that MouseDown can tick the entry that matches the cell.
    if (!EffectCommandHandlers[c]) continue;
    QAction* a = pfx->addAction(QString::fromStdString(EffectCommandNames[c].Name));
    a->setCheckable(true);
    a->setData(c);
    connect(a, &QAction::triggered, this, [this, c] { fxClick(c); });
  }
  for (int e = 0; e < kTrackEffectSlots; ++e) {
    // Slots with Id 0 are left out. The caption shows the Id in hexadecimal, but the action passes
    // on the slot index e.
    if (TrackEffects[e].Id == 0) continue;
    const QString caption =
        QStringLiteral("%1 %2").arg(TrackEffects[e].Id, 0, 16).arg(QString::fromLatin1(TrackEffects[e].Name));
    QAction* a = ptrkfx->addAction(caption);
    a->setData(e);
    connect(a, &QAction::triggered, this, [this, e] {
      if (PopupTrack >= 0) SetTrackEffect(PopupTrack, e);
    });
  }
  ShowEditStep();
  ShowOctave();
  FormResize();
  refresh_timer->start();
}

// Copies the display switches and the play state into the settings of the pattern view. FormResize
// and UpdatePlayPosition call it before they draw, so that the drawing sees current values.
void TPatternForm::SyncSettings() {
  for (int i = 0; i < 16; ++i) PatternViewSettings.Switches[i] = DisplaySwitchOn(i);
  PatternViewSettings.Playing = PlayState != 0;
  PatternViewSettings.Following = FollowPlay;
  PatternViewSettings.PlayRow = PlayRow;
}

QWidget* TPatternForm::Target() const {
  // Falls back to the own view while docked until AttachDocked has supplied a panel.
  return PatternIsDocked() && docked_ != nullptr ? docked_ : view;
}

void TPatternForm::Repaint() {
  Target()->update();
}

void TPatternForm::resizeEvent(QResizeEvent* e) {
  ToolWindow::resizeEvent(e);
  FormResize();
}

// Recomputes the layout after a change of size, pattern, track count or display mode: size first,
// then the visible track range, then the cursor limits, and the drawing last because it depends on
// all of them.
void TPatternForm::FormResize() {
  if (!display_) return;
  SyncSettings();
  QWidget* box = Target();
  const int numbering = DisplaySwitchOn(1) ? 1 : 0;
  // Display switch 1 costs 12 pixels of height; the same switch makes the track header clickable
  // in MouseDown.
  display_->SetSize(box->width() - 12, box->height() - 12 * numbering - 10);
  TPatternDisplay& d = *display_;
  if (!PatternIsDocked()) {
    if (d.LastVisibleTrack > TrackTotalCount() - 1) d.LastVisibleTrack = TrackTotalCount() - 1;
    // LastVisibleTrack counts from FirstTrack, starting at 0. With 8 tracks and LastVisibleTrack
    // 5, six tracks show, the scroll maximum is 8 - 5 - 1 = 2 and the page step is 6.
    const int maximum = std::max(0, TrackTotalCount() - d.LastVisibleTrack - 1);
    // Without the blocker, setMaximum or setValue could enter cpsChange while the layout is half
    // updated.
    const QSignalBlocker block(cps);
    cps->setMaximum(maximum);
    cps->setPageStep(d.LastVisibleTrack + 1);
    cps->setEnabled(maximum > 0);
    d.FirstTrack = std::min(d.FirstTrack, maximum);
    cps->setValue(d.FirstTrack);
  } else {
    d.LastVisibleTrack = std::min(d.LastVisibleTrack, TrackTotalCount() - 1);
    d.FirstTrack = std::clamp(d.FirstTrack, 0, std::max(0, TrackTotalCount() - d.LastVisibleTrack - 1));
  }
  // The cursor stays within the visible tracks, so scrolling or shrinking the window can move it.
  CursorTrack = std::clamp(CursorTrack, d.FirstTrack, d.FirstTrack + d.LastVisibleTrack);
  // A shorter pattern pulls the cursor back: row 40 in a pattern of 32 rows becomes 31.
  if (CursorRow >= CurrentPatternRows()) CursorRow = CurrentPatternRows() - 1;
  d.DrawAll();
  Repaint();
}

void TPatternForm::cpsChange() {
  // The scroll bar drives the own view only; the docked view keeps the first track that FormResize
  // clamped.
  if (!display_ || PatternIsDocked()) return;
  display_->FirstTrack = cps->value();
  CursorTrack =
      std::clamp(CursorTrack, display_->FirstTrack, display_->FirstTrack + display_->LastVisibleTrack);
  display_->DrawAll();
  Repaint();
}

void TPatternForm::FormActivate() {
  pfollowb->setChecked(FollowPlay);
  ShowOctave();
  ShowEditStep();
}

void TPatternForm::FormDeactivate() {
  // Leaving the window ends editing, which also stops kMidiStepMessage from moving the cursor.
  EditActive = false;
}

void TPatternForm::ShowOctave() {
  status->SetPanelText(0, QStringLiteral("Octave : %1-%2").arg(Octave).arg(Octave + 1));
}

void TPatternForm::ShowEditStep() {
  status->SetPanelText(
      1, English() ? QStringLiteral("Add: %1").arg(EditStep) : QStringLiteral("Pas : %1").arg(EditStep));
}

void TPatternForm::ShowColumnName() {
  static const char* const kEnglishNames[6] = {"Note",           "Instrument",    "Volume column",
                                               "Panning column", "Effect number", "Effect parameter"};
  static const char* const kFrenchNames[6] = {"Note",
                                              "Instrument",
                                              "Colonne de volume",
                                              "Colonne de panoramique",
                                              "Numéro de l'effet",
                                              "Paramètre de l'effet"};
  // The field number 0-5 indexes both name tables, so their order must follow ColumnField. The
  // same column can mean another field in FT2 mode.
  const int field = ColumnField(CursorColumn, FT2Mode);
  const QString name = QString::fromUtf8(English() ? kEnglishNames[field] : kFrenchNames[field]);
  status->SetPanelText(2, name);
  if (VQ2Form != nullptr) VQ2Form->SetStatusText(name.toStdString());
}

void TPatternForm::ShowFollow(bool on) {
  // setChecked does not emit triggered, so updating the button here cannot call pfollowbClick
  // again.
  pfollowb->setChecked(on);
  if (VQ2Form != nullptr) {
    if (QObject* item = VQ2Form->Item(QStringLiteral("mfollowline"))) {
      if (auto* a = qobject_cast<QAction*>(item)) a->setChecked(on);
    }
  }
}

void TPatternForm::pfollowbClick() {
  FollowPlay = pfollowb->isChecked();
  ShowFollow(FollowPlay);
}

void TPatternForm::pmixerbClick(QAction* sender) {
  // Grouped buttons that may all be up.
  if (sender == pmixerb && pmixerb->isChecked()) peqb->setChecked(false);
  if (sender == peqb && peqb->isChecked()) pmixerb->setChecked(false);
  // Mode 1 is the meters, 2 the equalisers and 0 neither; the equaliser handles react to the mouse
  // in mode 2 only.
  SetTrackDisplayMode(pmixerb->isChecked() ? 1 : peqb->isChecked() ? 2 : 0);
}

void TPatternForm::SetTrackDisplayMode(int mode) {
  if (!display_) return;
  display_->SetTrackDisplayMode(mode);
  FormResize();
}

void TPatternForm::UpdateMarkedTracks() {
  // AnyMarkedTrack caches the OR of the marks, so this has to run after a change to MarkedTracks.
  // Marks beyond the current track count are ignored.
  AnyMarkedTrack = false;
  for (int t = 0; t < TrackTotalCount(); ++t) AnyMarkedTrack = AnyMarkedTrack || MarkedTracks[t];
  Repaint();
}

// Polls the globals instead of being told of changes. It relayouts when the pattern's shape
// differs from the last poll, then either moves the cursor with playback or redraws just the two
// rows affected.
void TPatternForm::UpdatePlayPosition() {
  if (!display_) return;
  SyncSettings();
  // A load, a new pattern number, the mode switch or a track count change: the whole view again.
  const std::array<int, 4> shape{CurPattern, CurrentPatternRows(), TrackCount, FT2Mode ? 1 : 0};
  if (shape != shape_) {
    shape_ = shape;
    // Pattern 26 gives "Pattern - 1A": toUpper is there for the hexadecimal digits, and the
    // replace restores the word it capitalised as well.
    setWindowTitle(QStringLiteral("Pattern - %1")
                       .arg(CurPattern, 2, 16, QLatin1Char('0'))
                       .toUpper()
                       .replace(QStringLiteral("PATTERN"), QStringLiteral("Pattern")));
    FormResize();
  }
  if (PlayState != 0 && FollowPlay) {
    // The comparison avoids a cursor move on each of the polls that fall within one row.
    if (PlayRow != CursorRow) MoveCursorTo(PlayRow);
  } else if (PlayRow != last_play_row_) {
    // The old row is redrawn to lose the play mark and the new one to gain it; last_play_row_ is
    // updated only afterwards.
    display_->DrawRow(last_play_row_);
    display_->DrawRow(PlayRow);
    Repaint();
  }
  last_play_row_ = PlayRow;
  // The strip above the rows can change between two row steps, so it is repainted at every poll
  // while shown.
  if (display_->TrackDisplayMode != 0) Repaint();
}

bool TPatternForm::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  return HandleMessage(message, wparam, lparam);
}

// Returns true for each message it knows, even when the contents are then ignored, and false for
// the others.
bool TPatternForm::HandleMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (message) {
    case kRedrawRowMessage:
      if (display_) display_->DrawRow(static_cast<int>(wparam));
      Repaint();
      return true;
    case kMidiNoteMessage: {
      // For example 0x31020F05 unpacks to note 49, track 2, row 15 and pattern 5.
      const int note = (wparam >> 24) & 0xFF, track = (wparam >> 16) & 0xFF, row = (wparam >> 8) & 0xFF,
                pattern = wparam & 0xFF;
      // The MIDI thread read the row and track before the pattern may have changed: both are checked here.
      if (PatternData[pattern] == nullptr || row >= PatternRows[pattern] || track >= TrackTotalCount())
        return true;
      // From the low end: 8 bits of velocity, 8 bits of effect command and 16 bits of effect word.
      // 0x04100540 gives velocity 0x40, command 5 and word 0x0410.
      const std::uint32_t l = static_cast<std::uint32_t>(lparam);
      const NoteResult r = EnterNote(
          CurrentEditOptions(), pattern, row, track, static_cast<std::uint8_t>(note), l & 0xFF,
          static_cast<std::uint8_t>((l >> 8) & 0xFF), static_cast<std::uint16_t>(l >> 16), false, true);
      // The note may have gone to a pattern that is not on show; then there is nothing to redraw.
      if (pattern == CurPattern) ShowPatternChange(r.Change);
      return true;
    }
    case kMidiStepMessage:
      // While playback is followed the play row moves the cursor, so the step is skipped.
      // Otherwise it wraps at the end: row 62 plus step 4 in 64 rows gives row 2.
      if (EditActive && EditStep != 0 && !(PlayState != 0 && FollowPlay)) {
        MoveCursorTo((CursorRow + EditStep) % CurrentPatternRows());
      }
      return true;
    case kRemoteKeyMessage:
      switch (wparam) {
        case 0:
          RunCommand("Edition");
          break;
        case 1:
        case 2:
        case 3:
          Engine().StartPlayback(static_cast<std::uint8_t>(wparam));
          break;
        case 4:
          Engine().StopPlayback(false);
          break;
        case 5:
          // The step runs through 0 to 32 as a ring: down from 0 gives 32, and up from 32 gives 0
          // in the case below.
          EditStep = static_cast<std::uint16_t>(EditStep <= 0 ? 32 : EditStep - 1);
          ShowEditStep();
          break;
        case 6:
          EditStep = static_cast<std::uint16_t>(EditStep >= 32 ? 0 : EditStep + 1);
          ShowEditStep();
          break;
        case 7:
          Engine().StartPlayback(5);
          break;
        default:
          break;
      }
      return true;
    default:
      return false;
  }
}

// ---- Mouse
// -------------------------------------------------------------------------------------------------

int TPatternForm::HeaderTop() const {
  // The top of the track header; the header, the strip below it and the corner button are all
  // hit-tested from this height.
  return display_->UpperTop - display_->HeaderHeight;
}

void TPatternForm::ToggleTrack(int track) {
  // Once some track is solo, a toggle changes the solo flag instead of the on flag: with track 3
  // solo, toggling track 5 adds it to the solo tracks.
  bool any_solo = false;
  for (int t = 0; t < TrackTotalCount(); ++t) any_solo = any_solo || Tracks[t].Solo;
  if (any_solo) {
    PatternServices().ToggleTrackSolo(track);
  } else {
    PatternServices().ToggleTrackOn(track);
  }
  Repaint();
}

void TPatternForm::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, int x, int y) {
  if (!display_) return;
  TPatternDisplay& d = *display_;
  // The zones are tested from top to bottom and each one returns: the docked corner, the track
  // header, the equaliser strip, and finally the rows.
  const int T = HeaderTop();
  const bool docked = PatternIsDocked();
  if (button == Qt::LeftButton && x < 30 && y < T + 16 && docked) {
    if (PatternServices().ToggleFullScreen) PatternServices().ToggleFullScreen();
    return;
  }
  // Presses on the row numbers count as x = 30, and the clamp keeps the index within the existing
  // tracks, since it is used on the track arrays below.
  const int track = std::clamp(d.TrackAt(std::max(x, 30)), 0, TrackTotalCount() - 1);
  if (DisplaySwitchOn(1) && y >= T - 4 && y < T + 16) {
    if (button == Qt::LeftButton) {
      toggle_timer->stop();
      ToggleTimerActive = false;
      // With this option the press toggles the track at once, without the timer.
      if (OptionSwitchOn(kRenameOnlyFromMixer)) {
        ToggleTrack(track);
        return;
      }
      const qint64 now = QDateTime::currentMSecsSinceEpoch();
      if (track == LastHeaderClickTrack && now - LastHeaderClickTime < QApplication::doubleClickInterval()) {
        LastHeaderClickTime = 0;
        PendingToggleTrack = -1;
        if (const auto name =
                PatternServices().AskTrackName(QString::fromStdString(TrackNames[track].Str()))) {
          TrackNames[track] = name->left(30).toStdString();
        }
        Repaint();
      } else {
        LastHeaderClickTrack = track;
        LastHeaderClickTime = now;
        PendingToggleTrack = track;
        ToggleTimerActive = true;
        toggle_timer->start(QApplication::doubleClickInterval());
      }
    } else if (button == Qt::RightButton) {
      MarkedTracks[track] = !MarkedTracks[track];
      UpdateMarkedTracks();
    }
    return;
  }
  if (y >= T + 16 && y < d.UpperTop) {
    // The strip swallows presses in the other modes as well, so they never reach the rows.
    if (d.TrackDisplayMode != 2) return;
    const EQStrip s = ComputeEQStrip(TrackEQ[track], d.TrackWidth, d.TrackDisplayHeight);
    // Handle positions are relative to the strip: 28 pixels of row numbers, the tracks to the left
    // and a margin of 2 are taken off. With FirstTrack 2, track 4 and width 100, x = 240 gives 240
    // - 228 - 2 = 10.
    const int sx = x - (28 + (track - d.FirstTrack) * d.TrackWidth) - 2,
              sy = y - (d.UpperTop - d.TrackDisplayHeight);
    for (int i = 0; i < 5; ++i) {
      // A handle is hit within 2 pixels in each direction, and the first match wins.
      if (std::abs(s.Handles[i][0] - sx) > 2 || std::abs(s.Handles[i][1] - sy) > 2) continue;
      if (button == Qt::LeftButton) {
        // Storing the handle starts the drag; MouseMove changes the values until MouseUp sets both
        // back to -1.
        EQTrack = track;
        EQHandle = i;
      } else if (button == Qt::RightButton && i % 2 == 0) {
        AudioLockGuard lock;
        (i == 0 ? TrackEQ[track].LowGain : i == 2 ? TrackEQ[track].MidGain : TrackEQ[track].HighGain) = 0;
        EQHandle = -1;
      }
      break;
    }
    Repaint();
    return;
  }
  const int row = d.RowAt(y);
  // RowAt reports a height outside the rows as INT_MIN.
  if (row == INT_MIN) return;
  if (button == Qt::LeftButton) {
    if (keys & Qt::ControlModifier) {
      ShowPatternChange(CopyCellToCursor(row, track, CursorRow, CursorTrack));
      MoveCursorTo((CursorRow + EditStep) % CurrentPatternRows());
    } else {
      // Only remembers the press. MouseMove turns it into a selection after 4 pixels, otherwise
      // MouseUp treats it as a click.
      PressX = x;
      PressY = y;
    }
  } else if (button == Qt::RightButton) {
    // On the cursor's row in module mode the effect menu opens, and it works on the cursor cell
    // whatever track was pressed. Elsewhere the track menu opens for the pressed track.
    if (row == CursorRow && !FT2Mode) {
      const std::uint8_t command =
          CurrentPatternData() ? CellOf(CurrentPatternData(), CursorRow, CursorTrack)[4] : 0;
      for (QAction* a : pfx->actions()) a->setChecked(a->data().toInt() == command);
      popup2->popup(QCursor::pos());
    } else {
      trackpopupPopup(track);
      trackpopup->popup(QCursor::pos());
    }
  }
}

void TPatternForm::trackpopupPopup(int track) {
  PopupTrack = track;
  pton->setChecked(Tracks[track].On);
  ptsolo->setChecked(Tracks[track].Solo);
  ptrkfx->setEnabled(!FT2Mode);
  const bool block = display_ && display_->Block.Active;
  // Cut and copy need a marked block, and paste needs rows in the block clipboard.
  ptcut->setEnabled(block);
  ptcopy->setEnabled(block);
  ptpaste->setEnabled(BlockClipboardData.Rows > 0);
}

void TPatternForm::fxClick(int command) {
  std::uint8_t* data = CurrentPatternData();
  if (data == nullptr || FT2Mode) return;
  {
    AudioLockGuard lock;
    // Byte 4 is the effect number; the rest of the cell, the parameter included, stays as it was.
    CellOf(data, CursorRow, CursorTrack)[4] = static_cast<std::uint8_t>(command);
  }
  ShowPatternChange(PatternChange::OneRow(CursorRow));
}

// Handles one of three states, in this order: a dragged equaliser handle, a running selection, or
// a press that has not yet moved far enough to become one.
void TPatternForm::MouseMove(Qt::MouseButtons buttons, int x, int y) {
  if (!display_) return;
  TPatternDisplay& d = *display_;
  if (EQHandle >= 0 && EQTrack >= 0) {
    TTrackEQ& eq = TrackEQ[EQTrack];
    const double W = d.TrackWidth - 4;
    const double sx = x - (28 + (EQTrack - d.FirstTrack) * d.TrackWidth) - 2;
    if (EQHandle == 1 || EQHandle == 3) {
      const double o = std::clamp(sx, 0.0, W) / W;
      // The mid centre 0 to 1 is drawn between 0.25 and 0.75 of the strip's width; line F is that
      // position.
      const double F = 0.5 * eq.MidCentre + 0.25;
      // The width follows from the handle's distance to the centre: 0.08 gives 1 and 0.32 gives 0.
      // With F = 0.5 and the handle at 0.3, (0.8 - 0.2 / 0.4) / 0.6 = 0.5.
      const double w = EQHandle == 1 ? (0.8 - (F - o) / 0.4) / 0.6 : (0.8 - (o - F) / 0.4) / 0.6;
      eq.MidWidth = static_cast<float>(std::clamp(w, 0.0, 1.0));
    } else {
      // The middle of the strip is gain 0 and 1.5 pixels make one unit. With UpperTop 100, height
      // 60 and y = 55 the gain is 15 / 1.5 = 10.
      const double g = std::clamp((d.UpperTop - d.TrackDisplayHeight / 2.0 - y) / 1.5, -18.0, 18.0);
      AudioLockGuard lock;
      (EQHandle == 0 ? eq.LowGain : EQHandle == 2 ? eq.MidGain : eq.HighGain) = static_cast<float>(g);
      // Only the mid handle also moves sideways; this is the inverse of F above, so half the width
      // gives centre 0.5.
      if (EQHandle == 2) eq.MidCentre = static_cast<float>(std::clamp((sx / W - 0.25) * 2, 0.0, 1.0));
    }
    Repaint();
    return;
  }
  if (MouseSelecting) {
    // Beyond the left or right edge each mouse move scrolls by one track and leaves the block as
    // it is; it grows again once the pointer is back over the tracks.
    if (x < 30) {
      if (d.FirstTrack > 0) {
        --d.FirstTrack;
        d.DrawAll();
      }
    } else if (x >= 28 + (d.LastVisibleTrack + 1) * d.TrackWidth) {
      if (d.FirstTrack + d.LastVisibleTrack + 1 < TrackTotalCount()) {
        ++d.FirstTrack;
        d.DrawAll();
      }
    } else if (d.Block.Active) {
      // The height is held inside the grid so that a row is found even with the pointer above or
      // below it, and the result is then limited to the pattern's rows.
      const int row = d.RowAt(std::clamp(y, d.UpperTop, d.LowerBottom));
      d.ExtendSelection(d.Block.StartTrack, d.Block.StartRow, d.TrackAt(x),
                        std::clamp(row, 0, CurrentPatternRows() - 1));
    }
    if (!(PlayState != 0 && FollowPlay)) {
      // One row for every 12 pixels beyond the edge: 30 pixels above move the cursor up by 2,
      // fewer than 12 not at all. Following playback owns the cursor, hence the test.
      if (y < d.UpperTop) MoveCursorTo(CursorRow - (d.UpperTop - y) / 12);
      if (y > d.LowerBottom) MoveCursorTo(CursorRow + (y - d.LowerBottom) / 12);
    }
    Repaint();
    return;
  }
  if ((buttons & Qt::LeftButton) && PressX >= 0 && (std::abs(x - PressX) >= 4 || std::abs(y - PressY) >= 4)) {
    const int row = d.RowAt(PressY);
    // The block starts where the button went down, not where the pointer is after the 4 pixels.
    if (row >= 0 && row != INT_MIN) d.StartSelection(std::max(0, d.TrackAt(PressX)), row);
    MouseSelecting = true;
    PressX = PressY = -1;
    Repaint();
  }
}

void TPatternForm::MouseUp(int, int) {
  if (!display_) return;
  TPatternDisplay& d = *display_;
  if (EQHandle >= 0) {
    EQHandle = -1;
    EQTrack = -1;
    Repaint();
  }
  if (MouseSelecting) {
    MouseSelecting = false;
  } else if (PressX >= 0) {
    const int row = d.RowAt(PressY);
    if (OptionSwitchOn(kGoToPositionOnClick)) {
      CursorTrack = std::max(0, d.TrackAt(PressX));
      if (row >= 0 && row != INT_MIN) MoveCursorTo(row);
      d.DrawAll();
      Repaint();
    }
  }
  PressX = PressY = -1;
  // Dragging up or left leaves the marks reversed; they are put in order once the button is
  // released.
  d.NormalizeSelection();
}

void TPatternForm::FormDblClick(int x, int y) {
  if (!display_) return;
  TPatternDisplay& d = *display_;
  // Forgets the press, so that the release after the double click does not act as a click.
  PressX = PressY = -1;
  const int rows = CurrentPatternRows();
  const int row = d.RowAt(y);
  // The row numbers mark the whole pattern, the area below the rows marks one track, and a cell
  // passes its instrument to the instrument field without marking anything.
  if (x < 30) {
    d.Block = {true, 0, 0, TrackTotalCount() - 1, rows - 1};
  } else if (row == INT_MIN || row < 0) {
    if (y < d.UpperTop) return;
    const int track = d.TrackAt(x);
    d.Block = {true, track, 0, track, rows - 1};
  } else if (row < rows && CurrentPatternData() != nullptr) {
    // Byte 1 is the instrument and 0 means none. Instrument 10 is passed on as "0A".
    const int instrument = CellOf(CurrentPatternData(), row, d.TrackAt(x))[1];
    if (instrument != 0 && PatternServices().SetInstrumentField) {
      PatternServices().SetInstrumentField(
          QStringLiteral("%1").arg(instrument, 2, 16, QLatin1Char('0')).toUpper());
    }
    return;
  }
  d.DrawAll();
  Repaint();
}

// ---- Docking
// -----------------------------------------------------------------------------------------------

void TPatternForm::AttachDocked(QWidget* panel) {
  // The panel is only referred to, not owned. Its mouse and resize events come in through
  // eventFilter, and its painting has to call PaintDocked.
  docked_ = panel;
  panel->setMouseTracking(true);
  panel->installEventFilter(this);
}

bool TPatternForm::eventFilter(QObject* watched, QEvent* e) {
  // After undocking the filter stays installed, so events of the panel are passed on untouched
  // unless the pattern is docked.
  if (watched != docked_ || !PatternIsDocked()) return ToolWindow::eventFilter(watched, e);
  auto* m = dynamic_cast<QMouseEvent*>(e);
  if (m == nullptr) {
    // The layout follows the panel's new size, but the event is still passed on.
    if (e->type() == QEvent::Resize) FormResize();
    return ToolWindow::eventFilter(watched, e);
  }
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      // A click on the grid gives the keys back to the editor.
      if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
      MouseDown(m->button(), m->modifiers(), m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    case QEvent::MouseMove:
      MouseMove(m->buttons(), m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    case QEvent::MouseButtonRelease:
      MouseUp(m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    case QEvent::MouseButtonDblClick:
      FormDblClick(m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    default:
      break;
  }
  return ToolWindow::eventFilter(watched, e);
}

void TPatternForm::PaintDocked(QPainter& p) {
  if (display_ && PatternIsDocked()) PaintPatternView(p, *display_, true);
}

void TPatternForm::ResizeDocked() {
  FormResize();
}

// ---- Column preview
// ----------------------------------------------------------------------------------------

void TPatternForm::pdisplaybClick() {
  auto* preview = CreateForm<TPreviewForm>(this);
  // The popup frees itself when it closes, so the pointer must not be kept.
  preview->setAttribute(Qt::WA_DeleteOnClose);
  const QPoint at = ptb->mapToGlobal(QPoint(ptb->width(), 0));
  preview->move(at);
  preview->show();
}

namespace {

class PreviewBox : public QWidget {
 public:
  PreviewBox(TPreviewForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("disp"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (PatternDisplay == nullptr) return;
    TPatternDisplay& d = *PatternDisplay;
    int x = 0;
    // Borrows the display's own line bitmap to compose the first cell, then dims the columns that
    // are switched off.
    d.DrawCell(0, 0, x, 0, true);
    const bool ft2 = FT2Mode;
    const auto grey = [&](int from, int to) {
      for (int c = from; c <= to; ++c) d.MarkColumn(c);
    };
    if (!form_->PreviewColumns[kVolumeColumns]) grey(3, 4);
    if (!ft2 && !form_->PreviewColumns[kPanningColumns]) grey(5, 6);
    // Module mode has the effect in columns 7 to 12; FT2 mode has no panning, so there it lies in
    // 5 to 7.
    if (!form_->PreviewColumns[kEffectColumns]) grey(ft2 ? 5 : 7, ft2 ? 7 : 12);
    p.drawImage(0, 0, d.Line.Image());
  }
  void mousePressEvent(QMouseEvent* e) override { form_->dispMouseDown(e->position().toPoint().x()); }

 private:
  TPreviewForm* form_;
};

}  // namespace

TPreviewForm::TPreviewForm(QWidget* owner) : Form(owner) {
  setObjectName(QStringLiteral("TPreviewForm"));
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  disp = new PreviewBox(this, Client());
  auto* v = new QVBoxLayout(Client());
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(disp);
}

void TPreviewForm::FormCreate() {
  // Clicks change this copy; the real switches stay as they are until FormClose.
  PreviewColumns = PatternColumnsShown;
  setFixedSize(FT2Mode ? 98 : 144, 12);
}

void TPreviewForm::dispMouseDown(int x) {
  // The first 48 pixels hold the columns in front of the volume, which cannot be hidden.
  if (x < 48) return;
  const bool ft2 = FT2Mode;
  // Offsets are taken with all columns shown, because the preview keeps hidden ones in place and
  // only dims them. The 8 added to a last column is the width of its glyph.
  const std::array<bool, 3> all{true, true, true};
  const auto at = [&](int column) { return ColumnOffset(column, ft2, all); };
  if (x >= at(3) && x < at(4) + 8) {
    PreviewColumns[kVolumeColumns] = !PreviewColumns[kVolumeColumns];
  } else if (!ft2 && x >= at(5) && x < at(6) + 8) {
    PreviewColumns[kPanningColumns] = !PreviewColumns[kPanningColumns];
  } else if (x >= at(ft2 ? 5 : 7) && x < at(ft2 ? 7 : 12) + 8) {
    PreviewColumns[kEffectColumns] = !PreviewColumns[kEffectColumns];
  }
  disp->update();
}

// Losing activation is what accepts the choice; there is no way to cancel it.
void TPreviewForm::FormDeactivate() {
  FormClose();
  close();
}

void TPreviewForm::FormClose() {
  PatternColumnsShown = PreviewColumns;
  // The display takes over the new columns first, since FormResize then works out from its layout
  // how many tracks fit.
  if (PatternDisplay != nullptr) PatternDisplay->UpdateLayout();
  if (PatternForm != nullptr) PatternForm->FormResize();
}

}  // namespace sorv
