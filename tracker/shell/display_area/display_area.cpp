/*
 * Draws the box that shows a logo, the module's picture or live scopes of the sound, and turns
 * mouse clicks on it into track switching. The display mode decides the path: below 0 is the
 * module picture, 0 and 1 are logos, 2 is the master scope and 3 the track scopes. DrawScopes
 * reads the player's global mix buffers into an indexed image, turns that into RGB and hands it to
 * logo2 for painting. The play time, the processor load and their panel are worked out here too,
 * apart from the widget.
 */
#include "tracker/shell/display_area/display_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/forms/indexed_image.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/player.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

constexpr int kScale = 1 << 24;

bool SoundRunning() {
  return SoundOn && SuspendCount == 0;
}

// constScanLine does not detach, so the pointer leads to the pixels the image shares and not to a
// fresh copy. The caller keeps y inside the height.
std::uint8_t* Row(IndexedImage& image, int y) {
  return const_cast<uchar*>(image.Image().constScanLine(y));
}

void Plot(IndexedImage& image, int x, int y, std::uint8_t color) {
  if (x >= 0 && x < image.Width() && y >= 0 && y < image.Height()) image.SetPixel(x, y, color);
}

// The scope's colour table and the scheme's colours as the screen shows them.
QColor Scheme(const std::array<std::uint32_t, kPaletteEntries>& colors, int index) {
  // The table stores red in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
  const std::uint32_t c = colors[static_cast<std::size_t>(index)];
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The host the rest of the window reaches the logo2 picture through.
class ScopeBox : public QWidget {
 public:
  explicit ScopeBox(QWidget* parent) : QWidget(parent) {}
  QImage Picture;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, Picture);
  }
};

}  // namespace

// Tracks fill two rows, the upper one first. With 5 tracks there are (5 + 1) / 2 = 3 columns:
// tracks 0 to 2 lie above, 3 and 4 below. The division of the width rounds down, so a strip may
// stay unused at the right.
ScopeCell TrackScopeCell(int track, int tracks) {
  const int columns = std::max(1, (tracks + 1) / 2);
  const int w = kDisplayWidth / columns;
  const int h = kDisplayHeight / 2;
  const bool lower = track >= columns;
  return {(lower ? track - columns : track) * w, lower ? h : 0, w, h};
}

// The inverse of TrackScopeCell, so both must change together. It gives -1 outside the picture, in
// the bottom right corner and in the empty cell of an odd count: with 5 tracks the third lower
// cell works out as 2 + 3 = 5, which is no track.
int TrackAtPoint(int x, int y, int tracks) {
  if (x < 0 || y < 0 || x >= kDisplayWidth || y >= kDisplayHeight || tracks <= 0) return -1;
  if (x >= kDisplayWidth - kCornerWidth && y >= kDisplayHeight - kCornerHeight) return -1;
  const int columns = std::max(1, (tracks + 1) / 2);
  const int w = kDisplayWidth / columns;
  int track = x / w;
  if (track >= columns) return -1;  // the strip right of the last column
  if (y >= kDisplayHeight / 2) track += columns;
  return track < tracks ? track : -1;
}

void DrawMasterScope(IndexedImage& scope, bool fade) {
  if (scope.Width() == 0 || PlayState == kPlayOffline) return;
  // While the sound is stopped the last picture stays as it is, with no fading.
  if (!SoundRunning()) return;
  const int height = scope.Height();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = Row(scope, y);
    for (int x = 0; x < scope.Width(); ++x) {
      if (fade)
        row[x] = static_cast<std::uint8_t>((row[x] & ~7) | std::max(0, (row[x] & 7) - 1));
      else
        row[x] = 0;
    }
  }
  if (MasterMixBuffer == nullptr || HistoryFrames < kDisplayWidth) return;
  // Goes back one output block from the write position. With position 100, blocks of 512 and 4096
  // frames of history, s is -412 and becomes 3684. If the display needs more than the 412 frames
  // left there, the last kDisplayWidth frames of the buffer are taken, so the trace never runs
  // across the end.
  std::int32_t s = MasterWritePos - OutputFrames;
  if (s < 0) s += HistoryFrames;
  if (s < 0 || s + kDisplayWidth > HistoryFrames) s = HistoryFrames - kDisplayWidth;
  const int h = height / 2;
  for (int x = 0; x < kDisplayWidth; ++x) {
    const std::int32_t* frame = MasterMixBuffer + 2 * static_cast<std::ptrdiff_t>(s + x);
    // Left and right are added in 64 bits, since the sum of two samples can overflow 32. With h =
    // 32 a sum of 8388608 is divided by 524288, which puts the point 16 rows above the middle.
    const std::int64_t value = (static_cast<std::int64_t>(frame[0]) + frame[1]) / (kScale / h);
    Plot(scope, x, static_cast<int>(std::clamp<std::int64_t>(h - value, 0, height - 1)), kTraceColor);
  }
}

// Rebuilds the scope pixels, then the RGB picture with the overlay marks on top. When the sound is
// stopped the traces are cleared but numbers and marks are still drawn; offline, nothing changes
// at all.
void DrawTrackScopes(IndexedImage& scope, QImage& composition, const QImage& overlay, bool fade,
                     const std::function<bool(int)>& marked) {
  if (scope.Width() == 0 || PlayState == kPlayOffline) return;
  const int n = std::clamp<int>(TrackCount, 1, kMaxTracks);
  const bool running = SoundRunning();
  for (int y = 0; y < scope.Height(); ++y) {
    std::uint8_t* row = Row(scope, y);
    for (int x = 0; x < scope.Width(); ++x) {
      if (running && fade)
        row[x] = (row[x] == 0 || row[x] > 128) ? 0 : static_cast<std::uint8_t>(row[x] - 1);
      else
        row[x] = 0;
    }
  }
  const int number_flags = n > 32 ? 152 : 24;
  for (int t = 0; t < n; ++t) {
    const ScopeCell cell = TrackScopeCell(t, n);
    DrawDecimalNumber(scope, cell.X, cell.Y, t + 1, number_flags);
  }
  if (running) {
    for (int t = 0; t < n; ++t) {
      const std::int32_t* ring = TrackMixBuffers[static_cast<std::size_t>(t)];
      const std::int32_t length = TrackBufferFrames[static_cast<std::size_t>(t)];
      if (ring == nullptr || length <= 0 || !TrackAudible[static_cast<std::size_t>(t)]) continue;
      const ScopeCell cell = TrackScopeCell(t, n);
      const int w = cell.Width, h = cell.Height;
      // Each pixel column steps two frames, so a cell needs the 2 * w frames before the current
      // position. If they would start before the ring, its last 2 * w frames are used instead, or
      // its start when it is shorter than that.
      std::int32_t r = TrackBufferPos[static_cast<std::size_t>(t)] - 2 * w;
      if (r < 0) r = length - 2 * w;
      if (r < 0) r = 0;
      // Stopping at w - 2 leaves the last column of the cell without a trace, which keeps
      // neighbouring cells apart.
      for (int k = 0; k <= w - 2; ++k) {
        // A ring shorter than the cell's frames wraps instead of being read past its end.
        const std::int32_t* frame = ring + 2 * static_cast<std::ptrdiff_t>((r + 2 * k) % length);
        // Both channels are drawn as separate traces around the same middle line, not added up.
        for (int c = 0; c < 2; ++c) {
          const std::int64_t value = frame[c] / (kScale / h);
          const int y = static_cast<int>(std::clamp<std::int64_t>(h / 2 - value, 0, h - 1));
          Plot(scope, cell.X + k, cell.Y + y, kTraceColor);
        }
      }
    }
    // Marks the corner that TrackAtPoint excludes. It comes after the traces so that they get the
    // extra bit as well.
    for (int y = kDisplayHeight - kCornerHeight; y < kDisplayHeight && y < scope.Height(); ++y)
      for (int x = kDisplayWidth - kCornerWidth; x < kDisplayWidth && x < scope.Width(); ++x)
        scope.SetPixel(x, y, static_cast<std::uint8_t>(scope.Pixel(x, y) | 8));
  }
  // The marks go into this RGB copy and not into the scope, so they are not faded and vanish by
  // themselves once a track's state changes.
  composition = scope.Image().convertToFormat(QImage::Format_RGB32);
  if (overlay.isNull()) return;
  const QImage over = overlay.convertToFormat(QImage::Format_RGB32);
  const int ow = n > 32 ? 8 : 16;
  // The colours are joined with OR, so black parts of the overlay let the scope show through. Both
  // sides are clipped, as a mark may reach beyond a small cell or picture.
  auto combine = [&](int dx, int dy, int sx, int sy, int w, int h) {
    for (int y = 0; y < h; ++y) {
      const int ty = dy + y, fy = sy + y;
      if (ty < 0 || ty >= composition.height() || fy < 0 || fy >= over.height()) continue;
      auto* to = reinterpret_cast<QRgb*>(composition.scanLine(ty));
      const auto* from = reinterpret_cast<const QRgb*>(over.constScanLine(fy));
      for (int x = 0; x < w; ++x) {
        const int tx = dx + x, fx = sx + x;
        if (tx >= 0 && tx < composition.width() && fx >= 0 && fx < over.width()) to[tx] |= from[fx];
      }
    }
  };
  for (int t = 0; t < n; ++t) {
    const ScopeCell cell = TrackScopeCell(t, n);
    if (!TrackAudible[static_cast<std::size_t>(t)])
      combine(cell.X, cell.Y + cell.Height / 2 - 12, 0, 0, ow, 16);
    // The source is aligned to the right at column 32 of the overlay: it starts at 16 for wide
    // marks and at 24 for narrow ones.
    if (marked && marked(t)) combine(cell.X + cell.Width - ow, cell.Y + cell.Height - 12, 32 - ow, 4, ow, 12);
  }
}

void PlayTimeMeter::Seed(std::uint16_t position) {
  state_ = MeasureState{};
  state_.TicksPerLine = static_cast<std::uint8_t>(TicksPerLine);
  state_.LinesPerBeat = static_cast<std::uint8_t>(LinesPerBeat);
  state_.SamplesPerTick = static_cast<float>(SamplesPerTick);
  state_.OrderPosition = position;
}

void PlayTimeMeter::Reset(std::uint16_t position) {
  sum_ = 0;
  // No row below 0xFFFF can be the last one seen, so the next call of Seconds starts its count
  // afresh.
  last_row_ = 0xFFFF;
  Seed(position);
}

// Keeps a running sum in samples and adds just the rows passed since the last call. If the
// positions before hold 200000 samples and the rows up to here 50000, a rate of 50000 gives 5
// seconds. A rate of 0 gives 0.
std::uint32_t PlayTimeMeter::Seconds(std::uint16_t position, std::uint16_t row, std::uint32_t rate) {
  if (rate == 0) return 0;
  // Backwards (or the first time): the time of the positions before, and the tempo state at the row.
  if (row < last_row_) {
    Reset(position);
    for (std::uint16_t p = 0; p < position && p < OrderDurations.size(); ++p) sum_ += OrderDurations[p];
    // The result is dropped on purpose: this pass is for the tempo state, and the rows are added
    // to the sum below. Adding it here would count them twice.
    MeasureOrderPosition(state_, rate, 0, row, false);
  }
  // After a restart the marker stands for row 0, so the whole stretch from the top of the position
  // is measured.
  const std::uint16_t last = last_row_ == 0xFFFF ? 0 : last_row_;
  state_.OrderPosition = position;
  if (row != last) {
    if (state_.SamplesPerTick == 0) Seed(position);
    sum_ += MeasureOrderPosition(state_, rate, last, row, false);
    state_.OrderPosition = position;
    last_row_ = row;
  }
  return sum_ / rate;
}

// A weighted mean of the 64 newest entries, each counting 0.75 times as much as the one after it.
// The weights add up to 1 - 0.75^64, practically 1, so a steady load of 0.5 comes out as 0.5.
double CpuLoad() {
  double load = 0;
  double weight = 0.25;
  const int newest = CpuLoadIndex[0].load();
  for (int k = 0; k < 64; ++k) {
    // The second modulo step makes negative indexes wrap: from newest 0, one step back gives -1
    // and so the last entry.
    const int i = ((newest - k) % kCpuLoadEntries + kCpuLoadEntries) % kCpuLoadEntries;
    load += weight * CpuLoadHistory[0][static_cast<std::size_t>(i)].load();
    weight *= 0.75;
  }
  return load;
}

QImage DrawTimePanel(std::uint32_t seconds, bool meter_on, double load) {
  const auto colors = PaletteColors(Palettes.Record);
  IndexedImage text(136, 22);
  text.SetColorTable(colors);
  text.Fill(0);
  DrawText(text, 6, 4, "@", 0);
  // Hours are dropped: 3725 seconds show as 2 minutes and 5 seconds.
  DrawDecimalNumber(text, 16, 4, static_cast<int>(seconds / 60 % 60), 0);
  DrawDecimalNumber(text, 36, 4, static_cast<int>(seconds % 60), 0);
  DrawText(text, 60, 4, "?", 0);
  QImage panel = text.Image().convertToFormat(QImage::Format_RGB32);
  QPainter p(&panel);
  const QColor background = Scheme(colors, 0);
  p.setPen(background.darker(150));
  p.drawLine(0, 0, 135, 0);
  p.drawLine(0, 0, 0, 21);
  p.setPen(background.lighter(150));
  p.drawLine(0, 21, 135, 21);
  p.drawLine(135, 0, 135, 21);
  // A NaN compares false with every threshold below and would light all the bars, so it is kept
  // out here.
  if (!meter_on || !std::isfinite(load)) return panel;
  // The scheme's first and fourth colours: the trace shades of the palette's ramps.
  const QColor low = Scheme(colors, 7), high = Scheme(colors, 39);
  for (int i = 0; i <= 30; ++i) {
    // A load of 0.5 lights bars 0 to 15, because 15 / 30 is not above it. Bars from 21 on take the
    // second colour, and unlit ones are painted in the background colour.
    p.setPen(load < i / 30.0 ? background : (i <= 20 ? low : high));
    p.drawLine(72 + 2 * i, 5, 72 + 2 * i, 15);
  }
  return panel;
}

// Defined here, where IndexedImage is a complete type, as destroying scope_ requires.
DisplayArea::~DisplayArea() = default;

DisplayArea::DisplayArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("plogo"));
  setFixedSize(kDisplayWidth + 4, kDisplayHeight + 4);
  logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setGeometry(0, 0, kDisplayWidth, kDisplayHeight);
  // Both children let the mouse through, so presses arrive at DisplayArea. They sit at 0, 0, so
  // its coordinates match those of the picture.
  logo->setAttribute(Qt::WA_TransparentForMouseEvents);
  logo2 = new ScopeBox(this);
  logo2->setObjectName(QStringLiteral("logo2"));
  logo2->setGeometry(0, 0, kDisplayWidth, kDisplayHeight);
  logo2->setAttribute(Qt::WA_TransparentForMouseEvents);
  logo2->hide();
}

void DisplayArea::ShowLogo() {
  if (mode_ < 0)
    logo->setPixmap(QPixmap::fromImage(module_picture_));
  else if (mode_ < 2)
    logo->setPixmap(QPixmap::fromImage(logos_[static_cast<std::size_t>(mode_)]));
}

// Modes from 0 up wrap into 0 to 3, while negative ones are kept as given. The scope image exists
// just for modes 2 and 3, and a change between those two keeps it with its pixels. mode_ is set
// before ShowLogo, which reads it, and the callback comes last, when the new state is complete.
void DisplayArea::SetDisplayMode(int mode) {
  if (mode >= 0) mode %= 4;
  if (mode == mode_) return;
  const bool scopes_before = mode_ == 2 || mode_ == 3;
  const bool scopes_after = mode == 2 || mode == 3;
  if (scopes_before && !scopes_after) {
    ReleaseScopePalette();
    scope_.reset();
    composition_ = QImage();
    logo2->hide();
    logo->show();
  } else if (!scopes_before && scopes_after) {
    logo->hide();
    logo2->show();
    scope_ = std::make_unique<IndexedImage>(kDisplayWidth, kDisplayHeight);
    scope_->SetColorTable(PaletteColors(Palettes.Record));
    scope_->Fill(0);
    palette_released_ = false;
    composition_ = scope_->Image().convertToFormat(QImage::Format_RGB32);
  }
  mode_ = mode;
  ShowLogo();
  if (OnModeChanged) OnModeChanged(mode_);
}

// From here on DrawScopes does nothing and the last picture stays, until ApplyColors loads the
// current palette.
void DisplayArea::ReleaseScopePalette() {
  if (ScopesExist()) palette_released_ = true;
}

void DisplayArea::ApplyColors() {
  if (!ScopesExist()) return;
  scope_->SetColorTable(PaletteColors(Palettes.Record));
  palette_released_ = false;
}

void DisplayArea::DrawScopes() {
  if (!ScopesExist() || palette_released_) return;
  if (mode_ == 2) {
    DrawMasterScope(*scope_, ScopeFade);
    composition_ = scope_->Image().convertToFormat(QImage::Format_RGB32);
  } else {
    DrawTrackScopes(*scope_, composition_, overlay_, ScopeFade,
                    [this](int t) { return peers_->TrackMarked(t); });
  }
  // The cast relies on the constructor, which makes logo2 a ScopeBox.
  static_cast<ScopeBox*>(logo2)->Picture = composition_;
  logo2->update();
}

QImage DisplayArea::Shown() const {
  if (ScopesExist()) return composition_;
  return logo->pixmap().toImage();
}

// Clears the keyboard focus first, for a press of whichever button. Outside mode 3 track is -1, so
// there the left and middle buttons do nothing more. peers_ must be set before a press on a track.
void DisplayArea::mousePressEvent(QMouseEvent* e) {
  if (QWidget* focused = window()->focusWidget()) focused->clearFocus();
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  const int n = std::clamp<int>(TrackCount, 1, kMaxTracks);
  const int track = mode_ == 3 ? TrackAtPoint(x, y, n) : -1;
  // If a track is muted, all are switched on; otherwise this one's solo is toggled. The check
  // covers every possible track, or every voice block with drums on, not just the tracks in view.
  auto middle = [&] {
    bool all_audible = true;
    const int count = peers_->DrumsOn() ? kVoiceBlocks : kMaxTracks;
    for (int t = 0; t < count; ++t) all_audible = all_audible && TrackAudible[static_cast<std::size_t>(t)];
    if (!all_audible)
      peers_->SwitchAllTracksOn();
    else
      peers_->ToggleTrackSolo(track);
    peers_->RedrawTrackHeaders();
  };
  switch (e->button()) {
    case Qt::LeftButton:
      if (track < 0) return;
      {
        bool solo = false;
        for (int t = 0; t < n; ++t) solo = solo || peers_->TrackSolo(t);
        // While a visible track is soloed a left click changes solo, otherwise it switches the
        // track on or off.
        if (solo && peers_->AnySolo())
          peers_->ToggleTrackSolo(track);
        else
          peers_->ToggleTrackOn(track);
        peers_->RedrawTrackHeaders();
      }
      break;
    case Qt::MiddleButton:
      if (track >= 0) middle();
      break;
    case Qt::RightButton:
      if (track >= 0) {
        peers_->ToggleTrackMark(track);
        peers_->RedrawTrackHeaders();
      } else {
        // A negative mode holds the one to go to as its complement: -1 leads to 0 and -2 to 1.
        // Otherwise the next mode follows, with 0 after 3. In mode 3 this needs a spot that
        // belongs to no track, such as the corner.
        SetDisplayMode(mode_ < 0 ? (~mode_) % 4 : (mode_ + 1) % 4);
      }
      break;
    default:
      break;
  }
}

void DisplayArea::mouseDoubleClickEvent(QMouseEvent* e) {
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  // Qt sends the second press of a double click as this event alone, so it is passed on as a press
  // to keep quick single clicks working. mode_ is read after this call, which may have changed it.
  mousePressEvent(e);
  if (e->button() == Qt::LeftButton && mode_ == 3) {
    const int track = TrackAtPoint(x, y, std::clamp<int>(TrackCount, 1, kMaxTracks));
    if (track >= 0) {
      // A left double click on a track then acts as a middle click, following the two left
      // presses.
      QMouseEvent middle(QEvent::MouseButtonPress, e->position(), e->globalPosition(), Qt::MiddleButton,
                         Qt::MiddleButton, Qt::NoModifier);
      mousePressEvent(&middle);
    }
  }
  const bool corner = x >= kDisplayWidth - kCornerWidth && y >= kDisplayHeight - kCornerHeight;
  // In mode 3 the tracks use double clicks themselves, so there just the corner opens the about
  // box.
  if (mode_ != 3 || corner) peers_->ShowAbout();
}

}  // namespace sorv
