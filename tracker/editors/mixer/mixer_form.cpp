/*
 * Shows and edits the mixer: a canvas that paints the master and track strips, a scroll bar, and a
 * panel listing the plugins of one output. The canvas passes painting and mouse events to the
 * form, which edits song and engine globals such as Tracks and PluginSlots and then asks for a
 * repaint that reads them afresh. Screen positions become strip indices through StripAt, and
 * Strips.Map turns a strip index into a track number. FormCreate has to run before the first
 * paint, as it builds the images, colours and layout that drawing uses. Calls to other windows go
 * through the optional callbacks in Links, which are tested before use.
 */
#include "tracker/editors/mixer/mixer_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/forms/colors.h"
#include "platform/forms/key_events.h"
#include "platform/forms/prompts.h"
#include "tracker/song/audio_lock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_buffers.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/track_equaliser.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/editors/mixer/pattern_link.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

using namespace mixer;

namespace {

// Each meter image is two such columns wide, the unlit one at x 0 and the lit one at x 16. The 16
// is also written out where the images are built and drawn, so the two must change together.
constexpr int kMeterWidth = 16;
constexpr int kBoxWidth = 52;

std::int64_t Now() { return QDateTime::currentMSecsSinceEpoch(); }

QColor C(std::uint32_t bbggrr) { return ToQColor(bbggrr); }

// A frame drawn 2 pixels outside a box, sunken.
void Frame(QPainter& p, QRect box, std::uint32_t face) {
  // QRect's right edge is x + width - 1, so a box at x 8 that is 48 wide gets its lines at x 6 and
  // x 56. Dark lines above and left with light ones below and right make it look sunken.
  const QColor dark = C(BlendColor(face, 0, 0.45)), light = C(BlendColor(face, 0xFFFFFF, 0.6));
  const QRect f = box.adjusted(-2, -2, 1, 1);
  p.setPen(dark);
  p.drawLine(f.topLeft(), f.topRight());
  p.drawLine(f.topLeft(), f.bottomLeft());
  p.setPen(light);
  p.drawLine(f.bottomLeft(), f.bottomRight());
  p.drawLine(f.topRight(), f.bottomRight());
}

// A switch picture: lit or unlit face of a colour with a caption.
void Switch(QPainter& p, QRect r, bool lit, QColor on, const QString& text) {
  p.fillRect(r, lit ? on : QColor(48, 48, 48));
  p.setPen(lit ? QColor(0, 0, 0) : QColor(150, 150, 150));
  QFont f = p.font();
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.drawText(r, Qt::AlignCenter, text);
}

// The drum tracks end just below the master track, so the master itself is not one.
bool IsDrumTrack(int t) { return t >= kFirstDrumTrack && t < kMasterTrack; }

}  // namespace

MixerCanvas::MixerCanvas(TMixerForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("mixercanvas"));
  // Without tracking, Qt sends move events only while a button is held, and the hover hints would
  // not appear.
  setMouseTracking(true);
  // Qt no longer clears the background, so Paint has to cover the whole canvas; it does so with
  // its first fill.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void MixerCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  form_.Paint(p);
}
void MixerCanvas::mousePressEvent(QMouseEvent* e) {
  form_.MouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}
void MixerCanvas::mouseMoveEvent(QMouseEvent* e) {
  form_.MouseMove(e->position().toPoint(), e->globalPosition().toPoint());
}
void MixerCanvas::mouseReleaseEvent(QMouseEvent* e) { form_.MouseUp(e->button()); }
// The second press of a double click is a press as well.
void MixerCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  form_.MouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
  // The press has already gone through MouseDown, so a double click adds to the effects of a
  // single one and does not replace them.
  if (e->button() == Qt::LeftButton) form_.DoubleClick(e->position().toPoint());
}
void MixerCanvas::wheelEvent(QWheelEvent* e) {
  form_.WheelChange(e->angleDelta().y());
  e->accept();
}

TMixerForm::TMixerForm(QWidget* owner) : ToolWindow(owner), LevelTable(SharedLevelTable()) {
  setObjectName(QStringLiteral("MixerForm"));
  setWindowTitle(QStringLiteral("Mixer"));
  canvas = new MixerCanvas(*this, Client());
  scroll = new QScrollBar(Qt::Horizontal, Client());
  scroll->setObjectName(QStringLiteral("scroll"));
  scroll->setPageStep(4);
  // valueChanged also fires when code moves the bar, so KeyDown and WheelChange only set the bar's
  // value and FirstStrip follows from here.
  connect(scroll, &QScrollBar::valueChanged, this, [this](int v) {
    FirstStrip = v;
    canvas->update();
  });

  vstp = new QWidget(canvas);
  vstp->setObjectName(QStringLiteral("vstp"));
  vstp->setGeometry(272, 0, 192, 324);
  Label1 = new QLabel(QStringLiteral("VST Panel"), vstp);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setGeometry(24, 4, 160, 16);
  vsttrackc = new QComboBox(vstp);
  vsttrackc->setObjectName(QStringLiteral("vsttrackc"));
  vsttrackc->setMaxVisibleItems(16);
  vsttrackc->setGeometry(4, 24, 184, 22);
  // activated fires only for a choice made by the user. Code that sets the index itself has to
  // call vsttrackcChange, as SelectStrip and FormActivate do.
  connect(vsttrackc, &QComboBox::activated, this, [this] { vsttrackcChange(); });
  vstl = new QListWidget(vstp);
  vstl->setObjectName(QStringLiteral("vstl"));
  vstl->setGeometry(4, 50, 184, 240);
  // The actions used here are created further down, so no row may be added to the list before the
  // toolbar is built.
  connect(vstl, &QListWidget::currentRowChanged, this, [this](int row) {
    const int n = vstl->count();
    pup->setEnabled(row > 0);
    pdown->setEnabled(row >= 0 && row < n - 1);
    pedit->setEnabled(row >= 0);
    pdelete->setEnabled(row >= 0);
    if (Links.SelectMainPlugin) Links.SelectMainPlugin(SelectedSlot());
  });
  // A click on an item's state icon flips its bypass.
  connect(vstl, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // itemClicked carries no position, so the pointer is asked for it. Only the leftmost 16 pixels
    // of an item switch the bypass.
    const QPoint at = vstl->viewport()->mapFromGlobal(QCursor::pos());
    if (at.x() - vstl->visualItemRect(item).left() >= 16) return;
    const int slot = item->data(Qt::UserRole).toInt();
    TVSTPlugin* plugin = PluginSlots[slot].Plugin.get();
    if (!plugin) return;
    {
      // The lock covers only the change of the pause state; the list item is updated after it is
      // released.
      AudioLockGuard lock;
      plugin->SetPaused(!plugin->Paused);
    }
    item->setData(Qt::UserRole + 1, plugin->Paused ? 1 : 0);
    item->setText(QString::fromLatin1(plugin->Paused ? "[off] " : "[on] ") +
                  QString::fromStdString(GetPluginDisplayName(slot, false)));
  });
  connect(vstl, &QListWidget::itemDoubleClicked, this, [this] {
    if (Links.PEdit) Links.PEdit();
  });
  vsttools = new QToolBar(vstp);
  vsttools->setObjectName(QStringLiteral("vsttools"));
  vsttools->setGeometry(4, 294, 184, 26);
  pup = vsttools->addAction(QStringLiteral("Up"));
  pdown = vsttools->addAction(QStringLiteral("Dn"));
  vsttools->addSeparator();
  pload = vsttools->addAction(QStringLiteral("Load"));
  pdb = vsttools->addAction(QStringLiteral("DB"));
  pedit = vsttools->addAction(QStringLiteral("Edit"));
  pdelete = vsttools->addAction(QStringLiteral("Del"));
  for (auto [a, n] : {std::pair{pup, "pup"}, {pdown, "pdown"}, {pload, "pload"}, {pdb, "pdb"}, {pedit, "pedit"},
                      {pdelete, "pdelete"}})
    a->setObjectName(QString::fromLatin1(n));
  // Plugins move by list row and not by slot number, as neighbouring rows may have slots of other
  // outputs between them. With slots 2 and 5 in rows 0 and 1, Dn on row 0 moves slot 2 to slot 5.
  // Relisting clears the selection, so the row is chosen again afterwards.
  auto move = [this](int by) {
    const int row = vstl->currentRow();
    const int to_row = row + by;
    if (row < 0 || to_row < 0 || to_row >= vstl->count()) return;
    const int from = vstl->item(row)->data(Qt::UserRole).toInt();
    const int to = vstl->item(to_row)->data(Qt::UserRole).toInt();
    MovePluginSlot(from, to);
    RelistPlugins();
    vstl->setCurrentRow(to_row);
  };
  connect(pup, &QAction::triggered, this, [move] { move(-1); });
  connect(pdown, &QAction::triggered, this, [move] { move(1); });
  connect(pload, &QAction::triggered, this, [this] {
    // A selected plugin gets the load menu. Without a selection, or without a menu callback, the
    // plain load callback runs instead.
    if (vstl->currentRow() >= 0 && Links.LoadMenu) {
      if (QMenu* m = Links.LoadMenu()) m->popup(QCursor::pos());
    } else if (Links.Pload) {
      Links.Pload();
    }
  });
  connect(pdb, &QAction::triggered, this, [this] {
    if (Links.DatabaseMenu)
      if (QMenu* m = Links.DatabaseMenu()) m->popup(QCursor::pos());
  });
  connect(pedit, &QAction::triggered, this, [this] {
    // With no row selected the button loads a plugin, after the selection has been reported as -1.
    if (vstl->currentRow() < 0 && Links.SelectMainPlugin) Links.SelectMainPlugin(-1);
    if (vstl->currentRow() >= 0 ? bool(Links.PEdit) : bool(Links.Pload))
      (vstl->currentRow() >= 0 ? Links.PEdit : Links.Pload)();
  });
  connect(pdelete, &QAction::triggered, this, [this] {
    if (vstl->currentRow() < 0) return;
    // The callback gets no slot number; the selected slot was reported through SelectMainPlugin
    // when the row changed.
    if (Links.PDelete) Links.PDelete();
    RelistPlugins();
  });

  // The three menus live as long as the form and are emptied and refilled each time they are
  // needed.
  fxpopup = new QMenu(this);
  fxpopup->setObjectName(QStringLiteral("fxpopup"));
  outpopup = new QMenu(this);
  outpopup->setObjectName(QStringLiteral("outpopup"));
  vstpopup = new QMenu(this);
  vstpopup->setObjectName(QStringLiteral("vstpopup"));
}

TMixerForm::~TMixerForm() = default;

// ApplyModuleMode asks for a repaint, so the meter, fader and equaliser images are made before it.
// BuildStripImages also fetches the form colours.
void TMixerForm::FormCreate() {
  LevelTable = BuildLevelTable();
  BuildMeterBitmaps();
  BuildStripImages();
  ApplyModuleMode(FT2Mode);
  FillTrackCombo();
}

void TMixerForm::FormActivate() {
  // Refilling the combo does not list the plugins, so that is asked for separately.
  FillTrackCombo();
  vsttrackcChange();
}

void TMixerForm::FormDeactivate() {
  // With no strip selected, the volume keys do nothing and the wheel scrolls the strips instead of
  // changing a volume.
  Selected = kNoStrip;
  canvas->update();
}

void TMixerForm::changeEvent(QEvent* e) {
  ToolWindow::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) {
    // Only images tinted with the palette are redone; the meter images do not depend on it.
    TintStripImages();
    canvas->update();
  }
}

// ---- Images -------------------------------------------------------------------------------------------

void TMixerForm::BuildMeterBitmaps() {
  // Rows count from the top, so the 16 loudest rows are red, the next 32 yellow and the rest
  // green.
  auto band = [](int row, QColor red, QColor yellow, QColor green) {
    return row < 16 ? red : row < 48 ? yellow : green;
  };
  for (int s = 0; s < 4; ++s) MeterImages[s] = QImage(32, kMeterRows, QImage::Format_RGB32);
  for (int y = 0; y < kMeterRows; ++y) {
    // Style 0: segments of two rows, bright then dark; unlit dark then black.
    const bool first = y % 2 == 0;
    const QColor lit0 = first ? band(y, QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0))
                              : band(y, QColor(128, 0, 0), QColor(128, 128, 0), QColor(0, 128, 0));
    const QColor unlit0 = first ? band(y, QColor(128, 0, 0), QColor(128, 128, 0), QColor(0, 128, 0)) : Qt::black;
    // Style 1: blocks of three rows and a black row.
    const bool gap = y % 4 == 3;
    const QColor lit1 = gap ? Qt::black : band(y, QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0));
    const QColor unlit1 = gap ? Qt::black : band(y, QColor(128, 0, 0), QColor(128, 128, 0), QColor(0, 128, 0));
    // Style 2: blue to green over the bottom 64 rows, green to yellow, yellow to red at the top.
    const int from_bottom = kMeterRows - 1 - y;
    QColor bright;
    // The divisors fit a meter of 128 rows: from_bottom 0 is pure blue, 63 pure green, 95 yellow
    // and 127 pure red, with the colours meeting at 64 and 96.
    if (from_bottom < 64) {
      bright = QColor(0, from_bottom * 255 / 63, 255 - from_bottom * 255 / 63);
    } else if (from_bottom < 96) {
      bright = QColor((from_bottom - 64) * 255 / 31, 255, 0);
    } else {
      bright = QColor(255, 255 - (from_bottom - 96) * 255 / 31, 0);
    }
    const QColor dim(bright.red() / 3, bright.green() / 3, bright.blue() / 3);
    for (int x = 0; x < kMeterWidth; ++x) {
      MeterImages[0].setPixelColor(x, y, unlit0);
      MeterImages[0].setPixelColor(x + 16, y, lit0);
      MeterImages[1].setPixelColor(x, y, unlit1);
      MeterImages[1].setPixelColor(x + 16, y, lit1);
      MeterImages[2].setPixelColor(x, y, dim);
      MeterImages[2].setPixelColor(x + 16, y, bright);
    }
  }
  // The style strip the options dialog shows: the lit columns of styles 0-2 turned a quarter, the meter's
  // bottom at the left, by pixel copies.
  MeterStyleImage = QImage(128, 64, QImage::Format_RGB32);
  // Three bands of 16 rows are copied in, so rows 48 to 63 keep this black.
  MeterStyleImage.fill(Qt::black);
  for (int s = 0; s < 3; ++s)
    for (int y = 0; y < kMeterRows; ++y)
      for (int x = 0; x < kMeterWidth; ++x)
        MeterStyleImage.setPixel(kMeterRows - 1 - y, s * 16 + x, MeterImages[s].pixel(16 + x, y));
}

void TMixerForm::BuildStripImages() {
  // Style 3: a gradient from colour 4 at the bottom to colour 5 at the top; the unlit column greyed.
  const std::uint32_t bottom = ColorScheme[4], top = ColorScheme[5];
  MeterImages[3] = QImage(32, kMeterRows, QImage::Format_RGB32);
  // Colours are held as bbggrr, so shift 0 gives red and shift 16 blue.
  auto channel = [](std::uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
  for (int y = 0; y < kMeterRows; ++y) {
    int lit[3], unlit[3];
    for (int k = 0; k < 3; ++k) {
      const int a = channel(top, 8 * k), b = channel(bottom, 8 * k);
      // Row 0 gets the top colour and row 127 the bottom one exactly.
      lit[k] = a + y * (b - a) / 127;
    }
    // Dividing the sum of three channels by 5 gives a grey darker than their mean, and the unlit
    // colour goes three quarters of the way to it. A lit 200, 100, 0 gives grey 60 and the unlit
    // colour 95, 70, 45.
    const int grey = (lit[0] + lit[1] + lit[2]) / 5;
    for (int k = 0; k < 3; ++k) unlit[k] = static_cast<int>(lit[k] + 0.75 * (grey - lit[k]));
    for (int x = 0; x < kMeterWidth; ++x) {
      MeterImages[3].setPixelColor(x, y, QColor(unlit[0], unlit[1], unlit[2]));
      MeterImages[3].setPixelColor(x + 16, y, QColor(lit[0], lit[1], lit[2]));
    }
  }
  vstl->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; }")
                          .arg(C(ColorScheme[8]).name(), C(ColorScheme[0]).name()));
  TintStripImages();
}

void TMixerForm::TintStripImages() {
  FormColor = FromQColor(palette().color(QPalette::Window));
  TextColor = FromQColor(palette().color(QPalette::WindowText));
  const HeaderColors h = MakeHeaderColors(TextColor, FormColor);
  DimColor = h.dim;
  // The pattern editor's header is given the same two colours, so both change with the palette.
  SetPatternHeaderColors(C(h.text), C(h.dim));
  // The ramp of the form colour: black, darkened 80 % and 40 %, the colour, lightened 40 % and 80 %.
  std::array<QRgb, 256> ramp{};
  const std::uint32_t stops[6] = {0, BlendColor(FormColor, 0, 0.8), BlendColor(FormColor, 0, 0.4), FormColor,
                                  BlendColor(FormColor, 0xFFFFFF, 0.4), BlendColor(FormColor, 0xFFFFFF, 0.8)};
  // Each template grey is an index into the ramp: 192 gives the form colour itself, lower values
  // darker shades and higher values lighter ones. Segment lengths differ, so the blend is taken
  // relative to each segment's own length.
  const int starts[6] = {0, 32, 64, 192, 224, 256};
  for (int seg = 0; seg < 5; ++seg) {
    const int len = starts[seg + 1] - starts[seg];
    for (int i = 0; i < len; ++i) ramp[starts[seg] + i] = ColorToRgb(BlendColor(stops[seg], stops[seg + 1], double(i) / len));
  }
  auto tint = [&](const QImage& grey) {
    QImage out(grey.size(), QImage::Format_RGB32);
    // The templates are pure greys, so the red channel alone gives the level.
    for (int y = 0; y < grey.height(); ++y)
      for (int x = 0; x < grey.width(); ++x) out.setPixel(x, y, ramp[qRed(grey.pixel(x, y))]);
    return out;
  };
  // Grey-level templates: the fader track with its groove, the knob with its ridge, the equaliser box.
  QImage track(28, 132, QImage::Format_RGB32);
  // PaintFader draws this 2 pixels left of and above the knob area, so 28 by 132 leaves a 2 pixel
  // margin around a 24 pixel knob and 128 rows.
  track.fill(qRgb(150, 150, 150));
  for (int y = 6; y < 126; ++y) {
    track.setPixel(13, y, qRgb(10, 10, 10));
    track.setPixel(14, y, qRgb(40, 40, 40));
    track.setPixel(15, y, qRgb(230, 230, 230));
  }
  for (int y = 6; y < 126; y += 10)
    for (int x = 3; x < 9; ++x) track.setPixel(x, y, qRgb(60, 60, 60));
  QImage knob(24, 12, QImage::Format_RGB32);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) {
      // A bright top and left edge and a dark bottom and right edge make the knob look raised,
      // with a ridge in rows 5 and 6.
      const int v = y == 0 || x == 0 ? 240 : y == 11 || x == 23 ? 20 : y == 5 || y == 6 ? 50 : 200;
      knob.setPixel(x, y, qRgb(v, v, v));
    }
  QImage eq(kBoxWidth, 80, QImage::Format_RGB32);
  eq.fill(qRgb(140, 140, 140));
  for (const EQKnob& k : kEQKnobs)
    for (int y = -10; y <= 10; ++y)
      for (int x = -10; x <= 10; ++x) {
        const double r = std::hypot(x, y);
        if (r <= 10) {
          // The light falls from the upper left: at (-6, -6) from the centre the grey is 248, at
          // (6, 6) it is 152. The outermost pixel of the radius is a dark rim.
          const int v = r > 9 ? 30 : std::clamp(200 - (x + y) * 4, 100, 250);
          eq.setPixel(k.cx + x, k.cy + y, qRgb(v, v, v));
        }
      }
  FaderTrack = tint(track);
  FaderKnob = tint(knob);
  EQBack = tint(eq);
}

// ---- Layout -------------------------------------------------------------------------------------------

void TMixerForm::ApplyModuleMode(bool ft2) {
  FT2 = ft2;
  // FormResize works from L, so the layout has to be chosen before it is called.
  L = LayoutFor(ft2);
  vstp->setVisible(!ft2);
  vstp->move(82, 0);
  FormResize();
  canvas->update();
}

void TMixerForm::FormResize() {
  // The size changes made below could lead back into this method, and the flag stops such a nested
  // run.
  if (resizing_) return;
  resizing_ = true;
  Strips = BuildStripMap(TrackCount, FT2, DrumsOn, DrumsShown);
  // Until the window is visible its width is not used; a width of 16 strips beside the master part
  // is taken instead.
  const int width = Client()->width() > 0 && isVisible() ? Client()->width() : L.StripsLeft - 4 + 16 * kStripPitch;
  const StripSizing z = SizeStrips(width, L.StripsLeft, Strips.Count);
  VisibleStrips = z.Visible;
  {
    // Lowering the maximum can move the bar by itself. Blocking its signal keeps FirstStrip
    // unchanged until it is clamped against the new strip count below.
    const QSignalBlocker block(scroll);
    scroll->setMaximum(z.ScrollMax);
    scroll->setPageStep(z.LargeChange);
    scroll->setEnabled(z.ScrollEnabled);
  }
  FirstStrip = std::clamp(FirstStrip, 0, std::max(0, Strips.Count - VisibleStrips));
  scroll->setValue(FirstStrip);
  // A width of 1 << 20 pixels leaves room for more strips than there are, so the answer is the
  // width that shows them all, which becomes the upper limit.
  const int min_w = L.StripsLeft - 4, max_w = SizeStrips(1 << 20, L.StripsLeft, Strips.Count).ClientWidth;
  Client()->setMinimumSize(min_w, L.ClientHeight);
  Client()->setMaximumSize(max_w, L.ClientHeight);
  canvas->setGeometry(0, 0, z.ClientWidth, L.ClientHeight - 16);
  scroll->setGeometry(4, L.ClientHeight - 14, z.ClientWidth - 8, 10);
  Client()->resize(z.ClientWidth, L.ClientHeight);
  // The window may be taller than its client area, so that difference is added back; a negative
  // difference counts as 0.
  resize(z.ClientWidth, L.ClientHeight + (height() - Client()->height() > 0 ? height() - Client()->height() : 0));
  resizing_ = false;
}

int TMixerForm::StripAt(int x, int lo, int hi) const {
  // lo and hi are inclusive pixel columns within a strip, so with 2 and 47 a click 50 pixels into
  // a strip gives -1. The result is a strip index, not a track number, and already includes the
  // scroll position.
  if (x < L.StripsLeft) return -1;
  const int in = (x - L.StripsLeft) % kStripPitch;
  const int s = FirstStrip + (x - L.StripsLeft) / kStripPitch;
  if (in < lo || in > hi || s >= Strips.Count || s >= FirstStrip + VisibleStrips) return -1;
  return s;
}

// ---- Drawing ------------------------------------------------------------------------------------------

void TMixerForm::DrawStrip(int) { canvas->update(); }
// The whole canvas is repainted whichever strip is meant; Qt merges several pending updates into
// one paint.
void TMixerForm::DrawAllStrips() { canvas->update(); }
void TMixerForm::RedrawTrack(int track) {
  if (track == kMasterTrack || StripOfTrack(Strips, track, true) >= 0) canvas->update();
}
void TMixerForm::DrawEQKnobs(int strip, int track) {
  // A negative strip means that the caller knows only the track. Then a repaint is needed only if
  // that track has a strip or is the master.
  if (strip < 0 && StripOfTrack(Strips, track, true) < 0 && track != kMasterTrack) return;
  canvas->update();
}

void TMixerForm::Paint(QPainter& p) {
  p.fillRect(canvas->rect(), C(FormColor));
  PaintMaster(p);
  for (int s = FirstStrip; s < std::min(Strips.Count, FirstStrip + VisibleStrips); ++s) PaintStrip(p, s);
}

void TMixerForm::PaintText(QPainter& p, QRect box, const QString& text, std::uint32_t color) {
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(C(color));
  const bool fits = p.fontMetrics().horizontalAdvance(text) <= box.width();
  // A text wider than its box shows its start.
  p.drawText(box, (fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
}

void TMixerForm::PaintMeter(QPainter& p, int x, std::uint32_t level) {
  int style = std::clamp<int>(VUMeterStyle, 0, 3);
  // Styles 2 and 3 are smooth gradients, so a display with fewer than 15 bits per pixel falls back
  // to style 0.
  if (style >= 2 && QApplication::primaryScreen() && QApplication::primaryScreen()->depth() < 15) style = 0;
  const int h = MeterHeight(LevelTable, style, level);
  const QImage& img = MeterImages[style];
  // Both parts keep their own rows of the image, so the colour bands stay in place as the level
  // changes. At h 40 of 128, rows 0-87 come from the unlit column and rows 88-127 from the lit
  // one.
  p.drawImage(QPoint(x, L.MeterTop), img, QRect(0, 0, kMeterWidth, kMeterRows - h));
  p.drawImage(QPoint(x, L.MeterTop + kMeterRows - h), img, QRect(16, kMeterRows - h, kMeterWidth, h));
}

void TMixerForm::PaintFader(QPainter& p, int x, std::uint16_t volume, bool master, bool caret) {
  p.drawImage(QPoint(x - 2, L.MeterTop - 2), FaderTrack);
  const int y = L.MeterTop + FaderKnobOffset(volume, master);
  p.drawImage(QPoint(x, y), FaderKnob);
  // The grey block on the knob marks the strip that the keys and the wheel act on.
  if (caret) p.fillRect(x + 2, y + 2, 20, 8, QColor(128, 128, 128));
}

void TMixerForm::PaintEQ(QPainter& p, int x, int track) {
  // EQBack is shared by all strips, so the pointers are drawn on a copy.
  QImage box = EQBack.copy();
  QPainter b(&box);
  b.setRenderHint(QPainter::Antialiasing, false);
  for (int k = 0; k < 5; ++k) {
    const double a = EQKnobAngle(k, EQValue(track, k) - kEQKnobs[k].min);
    auto point = [&](double r, int shift) {
      // Both terms are subtracted, so angle 0 points left and a quarter turn points up. The light
      // line is drawn first and one pixel lower right, which leaves an edge beside the dark one.
      return QPoint(static_cast<int>(std::ceil(kEQKnobs[k].cx - std::cos(a) * r)) + shift,
                    static_cast<int>(std::ceil(kEQKnobs[k].cy - std::sin(a) * r)) + shift);
    };
    b.setPen(QPen(C(BlendColor(FormColor, 0xFFFFFF, 0.8)), 2));
    b.drawLine(point(3, 1), point(10, 1));
    b.setPen(QPen(C(BlendColor(FormColor, 0, 0.8)), 2));
    b.drawLine(point(3, 0), point(10, 0));
  }
  // The painter has to be finished before the image it draws on is used as a source.
  b.end();
  p.drawImage(QPoint(x, L.EQTop), box);
  Switch(p, QRect(x, L.EQTop, 20, 12), EQIndicatorOn(track), QColor(80, 220, 255), QStringLiteral("EQ"));
  Frame(p, QRect(x, L.EQTop, kBoxWidth, 80), FormColor);
}

void TMixerForm::PaintMaster(QPainter& p) {
  const TTrackSettings& master = Tracks[kMasterTrack];
  PaintText(p, QRect(8, 4, 48, 12), QStringLiteral("MASTER"), TextColor);
  if (!FT2) {
    // The drum switch is dim when there are no drum tracks, highlighted while their strips are
    // shown and in plain text colour while they are hidden.
    const std::uint32_t dr = !DrumsOn ? DimColor : DrumsShown ? 0x0000D0FF : TextColor;
    PaintText(p, QRect(60, 4, 16, 12), QStringLiteral("DR"), dr);
  }
  Switch(p, QRect(8, L.SoloTop, 48, 12), master.Solo, QColor(255, 200, 0), QStringLiteral("SOLO"));
  Frame(p, QRect(8, L.SoloTop, 48, 12), FormColor);
  Switch(p, QRect(60, L.SoloTop, 16, 12), Clipped, QColor(255, 0, 0), QStringLiteral("C"));
  Frame(p, QRect(60, L.SoloTop, 16, 12), FormColor);
  // UpdateMeters compares this with Clipped to notice that the lamp on screen is out of date.
  ClipShown = Clipped;
  if (!FT2) {
    p.fillRect(6, L.VSTTop - 2, 16, 16, QColor(90, 60, 160));
    PaintText(p, QRect(6, L.VSTTop - 2, 16, 16), QStringLiteral("V"), 0xFFFFFF);
    PaintText(p, QRect(28, L.VSTTop, kBoxWidth, 12), VSTLine(kMasterTrack),
              PluginsPerTrack[kMasterTrack] ? TextColor : DimColor);
    PaintEQ(p, 8, kMasterTrack);
  }
  Frame(p, QRect(40, L.MeterTop, 16, kMeterRows), FormColor);
  Frame(p, QRect(60, L.MeterTop, 16, kMeterRows), FormColor);
  PaintMeter(p, 40, MasterMeterLevel(DisplayedPeaks[72], OutputGain));
  PaintMeter(p, 60, MasterMeterLevel(DisplayedPeaks[73], OutputGain));
  PaintFader(p, 8, master.Volume, true, Selected == kMasterStrip);
  ShownVolumes[kMasterTrack] = master.Volume;
}

void TMixerForm::PaintStrip(QPainter& p, int s) {
  const int x = StripX(s);
  const int track = Strips.Map[s];
  const TTrackSettings& t = Tracks[track];
  const QRect number(x, L.HeaderTop, 20, 12);
  p.fillRect(number, C(ColorScheme[8]));
  // Drum tracks count from D0 at kFirstDrumTrack; other tracks show their number with two digits.
  const QString num = IsDrumTrack(track) ? QStringLiteral("D%1").arg(track - kFirstDrumTrack)
                                         : QStringLiteral("%1").arg(track, 2, 10, QLatin1Char('0'));
  PaintText(p, number, num, ColorScheme[0]);
  Frame(p, number, FormColor);
  Switch(p, QRect(x + 28, L.HeaderTop, 20, 12), t.On, QColor(0, 230, 0), QStringLiteral("ON"));
  Frame(p, QRect(x + 28, L.HeaderTop, 20, 12), FormColor);
  // A track's own solo flag lights the switch only while solo is also active on the master.
  Switch(p, QRect(x, L.SoloTop, 48, 12), t.Solo && Tracks[kMasterTrack].Solo, QColor(255, 200, 0),
         QStringLiteral("SOLO"));
  Frame(p, QRect(x, L.SoloTop, 48, 12), FormColor);
  if (!FT2) {
    PaintEQ(p, x, track);
    const QRect effect(x, L.EffectTop - 2, kBoxWidth, 16);
    // The index is held to the last slot so that it cannot read past the effect table. The short
    // name may fill all 12 characters without a terminator, hence strnlen.
    const TTrackEffect& fx = TrackEffects[std::min<int>(t.EffectIndex, kTrackEffectSlots - 1)];
    PaintText(p, effect, QString::fromLatin1(fx.ShortName, static_cast<int>(strnlen(fx.ShortName, 12))),
              TrackEffectOn[track] ? TextColor : DimColor);
    Frame(p, effect, FormColor);
    const QRect vst(x, L.VSTTop, kBoxWidth, 12);
    PaintText(p, vst, VSTLine(track), PluginsPerTrack[track] ? TextColor : DimColor);
    Frame(p, vst, FormColor);
    const QRect label(x, L.MeterTop + 132, kBoxWidth, 14), output(x, L.MeterTop + 150, kBoxWidth, 14);
    PaintText(p, label, TrackLabel(track), TextColor);
    Frame(p, label, FormColor);
    PaintText(p, output, OutputCaption(track), t.Output == 0 ? DimColor : TextColor);
    Frame(p, output, FormColor);
  }
  Frame(p, QRect(x + 32, L.MeterTop, kMeterWidth, kMeterRows), FormColor);
  // Track peaks are divided by 128 for the meter, so 16384 becomes 128; the master's peaks go
  // through the output gain instead.
  PaintMeter(p, x + 32, DisplayedPeaks[track] >> 7);
  PaintFader(p, x, t.Volume, false, Selected == s);
  ShownVolumes[track] = t.Volume;
}

// ---- Meters -------------------------------------------------------------------------------------------

void TMixerForm::UpdateMeters() {
  // The peaks are read only once this flag is set, and storing false below gives the arrays back.
  // The acquire and release order makes the decayed values visible before the flag is seen
  // cleared.
  if (PeaksTaken.load(std::memory_order_acquire)) {
    for (int i = 0; i < 74; ++i) {
      const auto v = static_cast<std::uint32_t>(TrackPeaks[i].load(std::memory_order_relaxed));
      DisplayedPeaks[i] = v;
      // The lowered peak is written back, so without new sound the meter sinks step by step and
      // does not drop at once.
      TrackPeaks[i].store(static_cast<std::int32_t>(DecayedPeak(v)), std::memory_order_relaxed);
    }
    // Each value keeps three quarters of the old one: 100 shown and 20 measured give (300 + 20) /
    // 4 = 80.
    for (int t = 0; t < kTrackSlots; ++t)
      for (int k = 0; k < 64; ++k)
        DisplayedSpectrum[t][k] = static_cast<std::int16_t>((3 * DisplayedSpectrum[t][k] + TrackSpectrum[t][k]) / 4);
    // The pattern meters are fed from here too, so this comes before the visibility test and goes
    // on while the mixer is hidden.
    for (int t = 0; t < kMaxTracks; ++t) SetPatternMeterLevel(t, static_cast<std::int32_t>(DisplayedPeaks[t]));
    PeaksTaken.store(false, std::memory_order_release);
  }
  if (!isVisible()) return;
  // The lamp needs eight clips and then stays lit until it is clicked or the automatic gain
  // reduction clears it.
  if (ClipCount.load() > 7) Clipped = true;
  if (Clipped != ClipShown) {
    canvas->update();
    if (AutoGainReduction && OutputGain > 0) {
      // A gain above the maximum is first brought down to it and then lowered by one. Clearing the
      // count means that eight new clips are needed before the next step.
      OutputGain = static_cast<std::uint8_t>(std::min<int>(OutputGain, kMaxOutputGain) - 1);
      Clipped = ClipShown = false;
      ClipCount.store(0);
      if (Links.GainChanged) Links.GainChanged(OutputGain);
    }
  }
  canvas->update();
}

// ---- Switches -----------------------------------------------------------------------------------------

void TMixerForm::ToggleTrackOn(int track) {
  // The namespace has to be named, as the member function of the same name would otherwise be
  // found first.
  if (mixer::ToggleTrackOn(Strips, track)) canvas->update();
}

void TMixerForm::ToggleTrackSolo(int track) {
  if (mixer::ToggleTrackSolo(Strips, track)) canvas->update();
}

// ---- Editing ------------------------------------------------------------------------------------------

void TMixerForm::ChangeVolume(int strip, std::uint16_t v) {
  // VolumeOf returns a reference, so this writes straight into the volume of the strip or the
  // master.
  VolumeOf(strip) = v;
  canvas->update();
}

bool TMixerForm::KeyDown(int scan) {
  if (Selected == kNoStrip) return false;
  const bool master = Selected == kMasterStrip;
  // These two codes only drop the selection. A false result, given with no selection or for an
  // unused key, lets keyPressEvent pass the key on to the base class.
  if (scan == 1 || scan == 28) {
    Selected = kNoStrip;
  } else if (scan == 75 || scan == 77) {
    int s = Selected;
    // The strips and the master form a ring. With three strips, code 77 goes 0, 1, 2, master and
    // back to 0, and code 75 runs the other way.
    if (scan == 75) s = s == kMasterStrip ? Strips.Count - 1 : s == 0 ? kMasterStrip : s - 1;
    else s = s == kMasterStrip ? 0 : s + 1 >= Strips.Count ? kMasterStrip : s + 1;
    // Without strips the steps above could give -1 or 0, neither of which exists, so the master
    // stays selected.
    Selected = Strips.Count == 0 ? kMasterStrip : s;
    if (Selected != kMasterStrip) {
      // Setting the bar updates FirstStrip at once, so the second test already sees the new
      // position. With 8 visible strips, selecting strip 10 scrolls to 3, which makes it the last
      // one shown.
      if (Selected < FirstStrip) scroll->setValue(Selected);
      if (Selected >= FirstStrip + VisibleStrips) scroll->setValue(Selected - VisibleStrips + 1);
    }
    SelectStrip(Selected);
  } else if (const auto v = VolumeAfterKey(scan, VolumeOf(Selected), master)) {
    ChangeVolume(Selected, *v);
  } else {
    return false;
  }
  canvas->update();
  return true;
}

void TMixerForm::keyPressEvent(QKeyEvent* e) {
  const auto scan = ScanCodeFromX11(e->nativeScanCode());
  if (scan && KeyDown(scan->code)) return;
  ToolWindow::keyPressEvent(e);
}

void TMixerForm::WheelChange(int delta) {
  if (Selected != kNoStrip) {
    ChangeVolume(Selected, VolumeAfterWheel(VolumeOf(Selected), delta, Selected == kMasterStrip));
  } else {
    // Qt reports 120 for one wheel notch, so a notch moves one strip; the bar itself holds the
    // value to its range.
    scroll->setValue(FirstStrip - delta / 120);
  }
}

void TMixerForm::SelectStrip(int strip) {
  // The plugin panel is hidden in FT2 mode, so there is nothing to bring in line with the strip.
  if (FT2) return;
  const int track = TrackOfStrip(strip);
  const int entry = EntryOfOutput(track, TrackCount);
  if (vsttrackc->count() == 0) FillTrackCombo();
  // The index is capped because the combo may have fewer entries than the track's number asks for.
  vsttrackc->setCurrentIndex(std::min(entry, vsttrackc->count() - 1));
  vsttrackcChange();
}

void TMixerForm::FillTrackCombo() {
  // Clearing the combo loses its index, so the choice is remembered first, with 0 standing in for
  // no choice.
  const int at = std::max(vsttrackc->currentIndex(), 0);
  const QSignalBlocker block(vsttrackc);
  vsttrackc->clear();
  for (const QString& e : OutputComboEntries(TrackCount, DrumsOn)) vsttrackc->addItem(e);
  vsttrackc->setCurrentIndex(std::min(at, vsttrackc->count() - 1));
}

void TMixerForm::vsttrackcChange() { RelistPlugins(); }

void TMixerForm::RelistPlugins() {
  const int output = OutputOfEntry(vsttrackc->currentIndex(), TrackCount);
  // Clearing also drops the selected row, which is why the four row-dependent buttons are disabled
  // below until a row is chosen again.
  vstl->clear();
  for (int s = 0; s < PluginCount; ++s) {
    const TPluginSlot& slot = PluginSlots[s];
    if (!slot.Plugin || slot.Output != output) continue;
    auto* item = new QListWidgetItem(QString::fromLatin1(slot.Plugin->Paused ? "[off] " : "[on] ") +
                                         QString::fromStdString(GetPluginDisplayName(s, false)),
                                     vstl);
    // Slots of other outputs are skipped, so a row number is not a slot number. The item carries
    // the slot for every later lookup.
    item->setData(Qt::UserRole, s);
    item->setData(Qt::UserRole + 1, slot.Plugin->Paused ? 1 : 0);
  }
  const bool any = vstl->count() > 0;
  pup->setEnabled(false);
  pdown->setEnabled(false);
  pedit->setEnabled(false);
  pdelete->setEnabled(false);
  if (!any && Links.SelectMainPlugin) Links.SelectMainPlugin(-1);
}

int TMixerForm::SelectedSlot() const {
  const int row = vstl->currentRow();
  return row < 0 ? -1 : vstl->item(row)->data(Qt::UserRole).toInt();
}

void TMixerForm::ApplyToolbarStyle(bool flat) {
  vsttools->setStyleSheet(flat ? QStringLiteral("QToolButton { border: none; }") : QString());
}

bool TMixerForm::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (message != 0x400) return ToolWindow::MessageReceived(message, wparam, lparam);
  // Redraw requests from the engine side name a track 0..72; others are dropped.
  if (!ValidMixerTrack(lparam)) return true;
  RedrawTrack(static_cast<int>(lparam));
  return true;
}

// ---- Menus --------------------------------------------------------------------------------------------

QMenu* TMixerForm::BuildEffectMenu(int track) {
  fxpopup->clear();
  // trkfxClick reads the track back from this property, so it must be set before an entry can be
  // clicked.
  fxpopup->setProperty("Tag", track);
  const bool on = TrackEffectOn[track];
  auto* active = fxpopup->addAction(on ? QStringLiteral("Disable track effect") : QStringLiteral("Enable track effect"));
  active->setObjectName(QStringLiteral("mactive"));
  connect(active, &QAction::triggered, this, [this, track] {
    // The state is read again at the click and not taken from when the menu was built.
    if (Links.SetTrackEffectOn) Links.SetTrackEffectOn(track, !TrackEffectOn[track]);
    canvas->update();
  });
  fxpopup->addSeparator();
  for (int i = 0; i < kTrackEffectSlots; ++i) {
    const TTrackEffect& fx = TrackEffects[i];
    // Entry 0 is always offered as no effect, while other slots with Id 0 are empty. Because of
    // the gaps, an action keeps its slot index and not its menu position.
    if (i != 0 && fx.Id == 0) continue;
    const QString caption = i == 0 ? QStringLiteral("0 No effect")
                                   : QString::number(fx.Id, 16).toUpper() + QLatin1Char(' ') +
                                         QString::fromLatin1(fx.Name, static_cast<int>(strnlen(fx.Name, 32)));
    auto* a = fxpopup->addAction(caption);
    a->setCheckable(true);
    a->setChecked(Tracks[track].EffectIndex == i);
    a->setEnabled(on);
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { trkfxClick(i); });
  }
  return fxpopup;
}

void TMixerForm::trkfxClick(int effect) {
  const int tag = fxpopup->property("Tag").toInt();
  if (effect < 0 || effect >= kTrackEffectSlots) return;
  // Tags from 256 up choose the effect for automation in the current pattern: 259 means track 3.
  // Lower tags are plain track numbers and change the track's effect directly.
  if (tag >= 256) {
    const int track = tag - 256;
    if (track >= kMasterTrack) return;  // the master has no track effect
    AutomationEffectIndex[CurPattern % kPatternSlots][track] = static_cast<std::uint8_t>(effect);
    if (Links.AutomatedEffectChosen) Links.AutomatedEffectChosen();
    return;
  }
  SetTrackEffect(tag, effect);
  canvas->update();
}

QMenu* TMixerForm::BuildOutputMenu(int track) {
  outpopup->clear();
  outpopup->setProperty("Tag", track);
  const auto targets = OutputTargets(track, TrackCount);
  const std::vector<std::string> channels = Links.OutputChannelNames ? Links.OutputChannelNames() : std::vector<std::string>{};
  const bool rewire = Links.ReWireIsOutput && Links.ReWireIsOutput();
  auto route = [this, track, rewire](int output) {
    {
      // The output and the send fields change under one lock. The routing update runs after the
      // lock is released.
      AudioLockGuard lock;
      Tracks[track].Output = static_cast<std::uint8_t>(output);
      // Unless ReWire is the output, routing to another target switches the track's direct send
      // off. Only tracks below kMaxTracks have one.
      if (!rewire && track < kMaxTracks) {
        TrackSendOn[track] = false;
        TrackSendBuffers[track] = nullptr;
      }
    }
    UpdateTrackRouting();
    canvas->update();
  };
  // One group spans the submenu and the main menu, so only a single destination can be checked.
  auto* group = new QActionGroup(outpopup);
  // With more than two output channels the Master entry becomes a submenu of channel pairs;
  // otherwise it is a single entry that routes to output 0.
  if (channels.size() > 2) {
    QMenu* sub = outpopup->addMenu(QStringLiteral("Master"));
    sub->setObjectName(QStringLiteral("masterpairs"));
    for (const MenuEntry& e : ChannelPairs(channels, track)) {
      auto* a = sub->addAction(e.caption);
      a->setCheckable(true);
      a->setChecked(e.checked);
      a->setActionGroup(group);
      const int tag = e.tag;
      connect(a, &QAction::triggered, this, [this, track, tag, rewire] {
        {
          AudioLockGuard lock;
          Tracks[track].Output = 0;
          Tracks[track].SecondOutput = static_cast<std::uint8_t>(tag);
          if (!rewire && track < kMaxTracks) {
            // Tag 0 means no separate pair, and tag n uses the buffers at n - 1, so tag 3 takes
            // ASIOPairBuffers[2]. A tag beyond the table switches the send off.
            const bool on = tag > 0 && tag - 1 < kMaxASIOPairs;
            TrackSendOn[track] = on;
            TrackSendBuffers[track] = on ? ASIOPairBuffers[tag - 1] : nullptr;
          }
        }
        UpdateTrackRouting();
        canvas->update();
      });
    }
  } else {
    auto* a = outpopup->addAction(targets[0].caption);
    a->setCheckable(true);
    a->setChecked(targets[0].checked);
    a->setActionGroup(group);
    connect(a, &QAction::triggered, this, [route] { route(0); });
  }
  if (targets.size() > 1) outpopup->addSeparator();
  for (std::size_t i = 1; i < targets.size(); ++i) {
    auto* a = outpopup->addAction(targets[i].caption);
    a->setData(targets[i].tag);
    a->setCheckable(true);
    a->setChecked(targets[i].checked);
    a->setActionGroup(group);
    // The loop variable is copied because the action fires long after the loop has ended.
    const int tag = targets[i].tag;
    connect(a, &QAction::triggered, this, [route, tag] { route(tag); });
  }
  return outpopup;
}

QMenu* TMixerForm::BuildVSTMenu(int track) {
  vstpopup->clear();
  int n = 1;
  // Two passes over the slots list the effects first and then the instruments, and the numbering
  // runs on from one group to the other.
  for (bool synths : {false, true}) {
    auto* header = vstpopup->addAction(synths ? QStringLiteral("Instruments") : QStringLiteral("Effects"));
    header->setEnabled(false);
    for (int s = 0; s < PluginCount; ++s) {
      const TPluginSlot& slot = PluginSlots[s];
      if (!slot.Plugin || slot.Output != track) continue;
      const bool synth = slot.Plugin->EffectOptions.Has(TEffOption::IsSynth);
      if (synth != synths) continue;
      auto* a = vstpopup->addAction(QStringLiteral("%1: %2").arg(n++).arg(QString::fromStdString(GetPluginDisplayName(s, false))));
      a->setData(s);
      // The action keeps the slot index and looks the plugin up when clicked, so the menu holds no
      // plugin pointer.
      connect(a, &QAction::triggered, this, [s] { OpenPluginEditor(PluginSlots[s].Plugin.get()); });
    }
  }
  return vstpopup;
}

// ---- Mouse --------------------------------------------------------------------------------------------

void TMixerForm::MouseDown(Qt::MouseButton button, QPoint at, QPoint global) {
  const int x = at.x(), y = at.y();
  setFocus();
  // Every press drops the selection; only a press in the fader area below sets it again.
  Selected = kNoStrip;
  const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
  // Both ends count, so an extent of 11 covers 12 rows. Each area returns once its rows match,
  // even when no strip was hit.
  auto in_rows = [y](int top, int extent) { return y >= top && y <= top + extent; };
  if (!FT2 && in_rows(L.EffectTop, 11)) {
    const int s = StripAt(x, 2, 47);
    if (s < 0) return;
    const int track = Strips.Map[s];
    if (right) {
      BuildEffectMenu(track)->popup(canvas->mapToGlobal(QPoint(StripX(s), L.EffectTop + 14)));
    } else if (left && TrackEffectOn[track] && Links.EditTrackEffect) {
      Links.EditTrackEffect(track);
    }
    return;
  }
  if (!FT2 && in_rows(L.VSTTop, 11)) {
    int s = StripAt(x, 2, 47);
    // StripAt knows only the track strips, so the master's columns are tested separately here and
    // in the areas below.
    if (s < 0 && x >= 8 && x <= 85) s = kMasterStrip;
    if (s < 0) return;
    SelectStrip(s);
    if (right && PluginCount > 0) BuildVSTMenu(TrackOfStrip(s))->popup(global);
    return;
  }
  if (!FT2 && in_rows(L.EQTop, 79)) {
    int s = StripAt(x, 0, 51);
    int bx = s >= 0 ? StripX(s) : 8;
    if (s < 0 && x >= 8 && x <= 85) s = kMasterStrip;
    if (s < 0) return;
    SelectStrip(s);
    const int track = TrackOfStrip(s);
    DragRef = DragHome = global;
    const int lx = x - bx, ly = y - L.EQTop;
    if (InEQSwitch(lx, ly)) {
      TrackEQOn[track] = !TrackEQOn[track];
      canvas->update();
      return;
    }
    const int k = EQKnobAt(lx, ly);
    if (k < 0) return;
    if (left) {
      if (Links.ShowHint)
        Links.ShowHint(canvas->mapToGlobal(QPoint(bx + kEQKnobs[k].cx + 12, L.EQTop + kEQKnobs[k].cy)),
                       EQHint(k, EQValue(track, k)), 4, 3, false);
      DragTick = Now();
      canvas->setCursor(Qt::BlankCursor);
      DragKnob = k;
      DragStrip = s;
      // The grab keeps move and release events coming when the hidden pointer leaves the canvas.
      // MouseUp has to undo both the grab and the blank cursor.
      canvas->grabMouse();
    } else if (right && k <= 2) {
      {
        AudioLockGuard lock;
        EQValue(track, k) = 0;
      }
      canvas->update();
      if (Links.RedrawPatternTrack) Links.RedrawPatternTrack(track);
    }
    return;
  }
  if (in_rows(L.MeterTop, 128)) {
    int s = StripAt(x, 0, 23);
    if (s < 0 && x >= 8 && x <= 31) s = kMasterStrip;
    if (s < 0) return;
    Selected = s;
    SelectStrip(s);
    const bool master = s == kMasterStrip;
    const int o = FaderKnobOffset(VolumeOf(s), master), yy = y - L.MeterTop;
    if (yy >= o && yy <= o + 11) {
      FaderDrag = true;
      // The distance from the knob's top to the pointer is kept so that the knob does not jump.
      // Pressed at row 45 with the knob at 40 it is 5, so moving to row 60 puts the knob at 55.
      FaderGrab = yy - o;
    } else {
      // A press beside the knob moves the volume without starting a drag; the flag tells whether
      // it was above the knob.
      ChangeVolume(s, VolumeAfterFaderClick(VolumeOf(s), yy < o, master));
    }
    canvas->update();
    return;
  }
  if (in_rows(L.HeaderTop, 11)) {
    if (const int s = StripAt(x, 24, 47); s >= 0) {
      ToggleTrackOn(Strips.Map[s]);
    } else if (!FT2 && x >= 60 && x <= 75 && DrumsOn) {
      DrumsShown = !DrumsShown;
      // Showing or hiding the drum tracks changes the number of strips, so the strip map and the
      // window limits are rebuilt.
      FormResize();
      canvas->update();
    }
    return;
  }
  if (in_rows(L.SoloTop, 11)) {
    if (const int s = StripAt(x, 2, 47); s >= 0) {
      ToggleTrackSolo(Strips.Map[s]);
    } else if (x >= 60 && x <= 75) {
      // The count goes back to 0 together with the flag, as otherwise the next UpdateMeters would
      // light the lamp again.
      ClipCount.store(0);
      Clipped = false;
      canvas->update();
    } else if (x >= 8 && x <= 55) {
      ToggleSoloActive();
      canvas->update();
    }
    return;
  }
  if (!FT2 && x >= L.StripsLeft && in_rows(L.MeterTop + 134, 11)) {
    const int s = StripAt(x, 0, 55);
    if (s < 0) return;
    const int track = Strips.Map[s];
    const auto answer = Prompts().InputBox(QStringLiteral("Track label:"), QString(),
                                           QString::fromStdString(TrackNames[track].Str()));
    // No answer leaves the label as it was; an empty answer clears it. Longer text is cut to 30
    // characters.
    if (answer) {
      TrackNames[track].Assign(answer->left(30).toStdString());
      FillTrackCombo();
      canvas->update();
    }
    return;
  }
  if (!FT2 && x >= L.StripsLeft && right && in_rows(L.MeterTop + 146, 17)) {
    const int s = StripAt(x, 0, 55);
    if (s < 0) return;
    BuildOutputMenu(Strips.Map[s])->popup(canvas->mapToGlobal(QPoint(StripX(s), L.MeterTop + 166)));
  }
}

void TMixerForm::MouseMove(QPoint at, QPoint global) {
  if (DragKnob >= 0) {
    const int track = TrackOfStrip(DragStrip);
    const QPoint now = QCursor::pos();
    // The movement is measured from DragRef, which follows the pointer below, so each event adds
    // only its own part.
    const int dx = now.x() - DragRef.x(), dy = now.y() - DragRef.y();
    if (dx != 0 || dy != 0) {
      float& v = EQValue(track, DragKnob);
      v = EQValueAfterDrag(DragKnob, v, dx, dy);
      if (Links.ShowHint) Links.ShowHint(QPoint(), EQHint(DragKnob, v), 4, 2, true);
      // The hidden pointer goes back home now and then so that it never reaches the screen's edge.
      if (Now() - DragTick >= 250) {
        QCursor::setPos(DragHome);
        DragRef = DragHome;
        DragTick = Now();
      } else {
        DragRef = now;
      }
      canvas->update();
      if (Links.RedrawPatternTrack) Links.RedrawPatternTrack(track);
    }
    return;
  }
  if (FaderDrag) {
    // Losing the window's focus can clear the selection in the middle of a drag; then no volume is
    // changed.
    if (Selected == kNoStrip) {
      if (Links.HideHint) Links.HideHint();
      return;
    }
    const std::uint16_t v = VolumeAtKnobOffset(at.y() - L.MeterTop - FaderGrab, Selected == kMasterStrip);
    ChangeVolume(Selected, v);
    if (Links.ShowHint) Links.ShowHint(QPoint(), VolumeHint(v, true), 1, 2, true);
    // repaint draws at once, while update would wait for the event loop and could let the knob lag
    // behind the pointer.
    canvas->repaint();
    return;
  }
  // Hover hints.
  if (!Links.ShowHint) return;
  const int x = at.x(), y = at.y();
  if (y >= L.MeterTop && y <= L.MeterTop + 128) {
    int s = StripAt(x, 0, 23);
    if (s < 0 && x >= 8 && x <= 31) s = kMasterStrip;
    if (s >= 0)
      Links.ShowHint(canvas->mapToGlobal(QPoint((s == kMasterStrip ? 8 : StripX(s)) + (s == kMasterStrip ? 32 : 24), y)),
                     VolumeHint(VolumeOf(s), false), 4, 3, true);
  } else if (!FT2 && y >= L.EQTop && y < L.EQTop + 80) {
    int s = StripAt(x, 0, 51);
    const int bx = s >= 0 ? StripX(s) : 8;
    if (s < 0 && x >= 8 && x <= 59) s = kMasterStrip;
    if (s < 0) return;
    const int k = EQKnobAt(x - bx, y - L.EQTop);
    if (k >= 0)
      Links.ShowHint(global, EQHint(k, EQValue(TrackOfStrip(s), k)), 4, 3, true);
  }
  (void)global;
}

void TMixerForm::MouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  if (DragKnob >= 0) {
    // The pointer wandered while hidden, so it reappears where the knob was pressed.
    QCursor::setPos(DragHome);
    canvas->unsetCursor();
    canvas->releaseMouse();
    DragKnob = -1;
  }
  if (FaderDrag) {
    FaderDrag = false;
    canvas->update();
  }
}

void TMixerForm::DoubleClick(QPoint at) {
  if (FT2) return;
  const int x = at.x(), y = at.y();
  // Only the span from the effect row to the end of the plugin row reacts to double clicks.
  if (y < L.EffectTop || y > L.VSTTop + 11) return;
  int s = StripAt(x, 0, 55);
  if (s < 0 && x >= 8 && x < L.StripsLeft) s = kMasterStrip;
  if (s < 0) return;
  const int track = TrackOfStrip(s);
  if (y >= L.VSTTop) {
    // A single plugin opens directly, while several are offered in a menu. With none, nothing
    // happens.
    if (PluginsPerTrack[track] == 1) {
      for (int i = 0; i < PluginCount; ++i)
        if (PluginSlots[i].Plugin && PluginSlots[i].Output == track) OpenPluginEditor(PluginSlots[i].Plugin.get());
    } else if (PluginsPerTrack[track] > 1) {
      BuildVSTMenu(track)->popup(QCursor::pos());
    }
    return;
  }
  if (Links.SetTrackEffectOn) Links.SetTrackEffectOn(track, !TrackEffectOn[track]);
  canvas->update();
}

}  // namespace sorv
