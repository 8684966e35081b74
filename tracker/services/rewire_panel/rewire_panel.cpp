/*
 * Runs a small draggable panel with a fading oscilloscope that takes the place of the program's
 * other visible forms. Activate hides those forms and records them in hidden_; bopenClick, reached
 * by a double click, hides the panel, shows them again and rearms Activate. UpdateScope hands the
 * master ring to ReWireScope::Tick, which changes palette indices that ScopeImage turns into the
 * picture on aeqp. Mouse and menu events of both labels pass through eventFilter, and the module
 * menus are refilled whenever pload is about to open.
 */
#include "tracker/services/rewire_panel/rewire_panel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/services/windows/intro_window.h"
#include "tracker/services/windows/service_shell.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/file_commands/file_commands.h"
#include "tracker/shell/file_commands/module_library.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {

TReWirePanel* ReWirePanel = nullptr;

namespace {

constexpr QRgb kScopeBrush = qRgb(64, 72, 96);
// How far the cursor must go from the press before the panel follows it.
constexpr int kDragThreshold = 3;
// How close to a screen edge the panel snaps to it.
constexpr int kSnapDistance = 10;

constexpr DesignText kEnglish[] = {
    {"mopen", "text", "&Open..."},
    {"mfavourites", "title", "Favourite modules"},
    {"mrecents", "title", "Recent modules"},
};

QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

std::array<QRgb, 16> ReWireScopePalette() {
  std::array<QRgb, 16> palette{};
  palette[0] = kScopeBrush;
  // The cube keeps the low indices near the background and lets the brightness rise late. For k =
  // 7, x is about 0.1016, so red is 16 + 64 = 80, green 15 + 72 = 87 and blue 3 + 96 = 99.
  for (int k = 1; k <= 14; ++k) {
    const float f = static_cast<float>(k) / 15.0f;
    const float x = f * f * f;
    palette[static_cast<std::size_t>(k)] =
        qRgb(static_cast<int>(std::lround(x * 160.0f)) + 64, static_cast<int>(std::lround(x * 152.0f)) + 72,
             static_cast<int>(std::lround(x * 32.0f)) + 96);
  }
  palette[15] = qRgb(224, 224, 128);
  return palette;
}

std::array<std::uint8_t, 256> ReWireColumnBrightness() {
  // The rising edge; the middle columns are 15 and the falling edge mirrors the rising one.
  static constexpr std::uint8_t kRamp[] = {1,  2,  4,  6,  8,  9,  10, 10, 11, 11, 12, 12, 12, 12,
                                           13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14};
  // The size in bytes equals the number of entries because each entry is one byte. Both edges take
  // 28 columns, which leaves 200 columns at 15.
  constexpr int kRampLength = static_cast<int>(sizeof kRamp);
  std::array<std::uint8_t, 256> table{};
  table.fill(15);
  for (int i = 0; i < kRampLength; ++i) {
    table[static_cast<std::size_t>(i)] = kRamp[i];
    table[static_cast<std::size_t>(255 - i)] = kRamp[i];
  }
  return table;
}

bool ReWireScopeFades(int c) {
  // Negative values count as below 256, so after the wrap to -256 the fade runs on 512 ticks in a
  // row before it slows down.
  if (c < 256) return true;
  if (c < 264) return c % 2 == 0;
  if (c < 272) return c % 4 == 0;
  return c % 8 == 0;
}

void ReWireScope::Tick(std::span<const std::int32_t> ring, int ring_frames, int position, int block,
                       bool sound_on) {
  // The fade is chosen by the value before the increment, while the wrap and the pause below test
  // the value after it.
  const int c = counter_++;
  if (ReWireScopeFades(c)) {
    // The test for zero matters: an unsigned 0 would wrap to 255, far outside the 16 palette
    // entries.
    for (std::uint8_t& p : pixels_)
      if (p > 0) --p;
  }
  // Returning before the wrap lets the counter run on past 544 while no output is open; the first
  // tick with an output then brings it back to -256.
  if (!sound_on) return;
  if (counter_ >= 544) counter_ = -256;
  // Counter values 512 to 543 draw nothing, so the old trace fades out for 32 ticks. The wrap is
  // tested first, so the tick that reaches 544 draws again.
  if (counter_ >= 512) return;
  const int frames = std::min<int>(ring_frames, static_cast<int>(ring.size() / 2));
  if (frames <= 0) return;
  // The remainder keeps the sign of a negative difference, hence the correction. With position
  // 100, block 256 and 1024 frames, -156 becomes 868, which is then moved back to 512 so that 512
  // frames fit.
  int start = (position - block) % frames;
  if (start < 0) start += frames;
  // The frames read lie inside the ring: the start moves back when they would pass its end.
  start = std::max(0, std::min(start, frames - kFramesRead));
  static const std::array<std::uint8_t, 256> brightness = ReWireColumnBrightness();
  for (int x = 0; x < kWidth; ++x) {
    for (int k = 0; k < 2; ++k) {
      const int frame = start + 2 * x + k;
      if (frame >= frames) return;  // a ring shorter than the frames read: the rest is left out
      // Added in 64 bits, since two loud 32-bit channels could overflow.
      const std::int64_t sum = static_cast<std::int64_t>(ring[static_cast<std::size_t>(2 * frame)]) +
                               ring[static_cast<std::size_t>(2 * frame + 1)];
      // One row covers 2^20 units of the sum, and silence lands on row 16. Sums from -2^24 to 2^24
      // - 1 fit the 32 rows; others are skipped, not clamped to the border.
      const std::int64_t row = (sum >> 20) + 16;
      if (row < 0 || row >= kHeight) continue;
      pixels_[static_cast<std::size_t>((kHeight - 1 - row) * kWidth + x)] =
          brightness[static_cast<std::size_t>(x)];
    }
  }
}

TReWirePanel::TReWirePanel(QWidget* parent) : Form(parent), palette_(ReWireScopePalette()) {
  setObjectName(QStringLiteral("ReWirePanel"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(352, 88);
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPixelSize(11);
  setFont(f);
  panel = new QLabel(Client());
  panel->setObjectName(QStringLiteral("panel"));
  panel->setGeometry(0, 0, 352, 88);
  panel->setCursor(Qt::PointingHandCursor);
  aeqp = new QLabel(Client());
  aeqp->setObjectName(QStringLiteral("aeqp"));
  aeqp->setGeometry(80, 31, ReWireScope::kWidth, ReWireScope::kHeight);
  aeqp->setCursor(Qt::PointingHandCursor);
  pload = new QMenu(this);
  pload->setObjectName(QStringLiteral("pload"));
  mopen = pload->addAction(QStringLiteral("Ouvrir..."));
  mopen->setObjectName(QStringLiteral("mopen"));
  N1 = pload->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  mfavourites = pload->addMenu(QStringLiteral("Modules favoris"));
  mfavourites->setObjectName(QStringLiteral("mfavourites"));
  mrecents = pload->addMenu(QStringLiteral("Modules récents"));
  mrecents->setObjectName(QStringLiteral("mrecents"));
  connect(mopen, &QAction::triggered, this, [this] { mopenClick(); });
  connect(pload, &QMenu::aboutToShow, this, [this] { ploadPopup(); });
  // The labels lie over the client area and get the mouse events first, so the panel has to watch
  // them through a filter.
  for (QLabel* l : {panel, aeqp}) {
    l->installEventFilter(this);
    l->setContextMenuPolicy(Qt::DefaultContextMenu);
  }
}

std::span<const DesignText> TReWirePanel::EnglishTexts() const {
  return kEnglish;
}

void TReWirePanel::FormCreate() {
  const QImage picture = LoadArtwork("REWIREPANEL");
  // Without the picture the label keeps the 352 x 88 size from the constructor.
  if (!picture.isNull()) {
    panel->setPixmap(QPixmap::fromImage(picture));
    panel->resize(picture.size());
  }
  scope_.Clear();
  ShowScope();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void TReWirePanel::FormShow() {
  Activate();
}

void TReWirePanel::FormActivate() {
  Activate();
}

// On the first showing or activation, whichever comes first (a display without a window manager may never
// activate the window); later activations (a menu closing) leave the recorded forms alone.
void TReWirePanel::Activate() {
  if (activated_) return;
  activated_ = true;
  scope_.Clear();
  ShowScope();
  dragging_ = moved_ = false;
  hidden_.clear();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible() || dynamic_cast<Form*>(w) == nullptr) continue;
    if (dynamic_cast<TIntro*>(w) != nullptr) continue;
    hidden_.push_back(w);
    w->hide();
  }
  if (QWidget* main = Services().MainWindow()) setWindowTitle(main->windowTitle());
}

void TReWirePanel::bopenClick() {
  // The list is copied and the activation state cleared before any form is shown, so the next
  // showing of the panel records the visible forms afresh.
  const std::vector<QWidget*> shown = hidden_;
  hidden_.clear();
  activated_ = false;
  SetModalResult(kModalOk);
  hide();
  // The recorded pointers are not owned, and a form may have been destroyed meanwhile. They are
  // compared with the live top-level widgets before being used.
  const QList<QWidget*> alive = QApplication::topLevelWidgets();
  for (QWidget* w : shown)
    if (alive.contains(w)) w->show();
  // The main window is shown even if it was already hidden at activation and so was not recorded.
  if (QWidget* main = Services().MainWindow()) main->show();
}

void TReWirePanel::mopenClick() {
  OpenModule();
}

void TReWirePanel::FillModules(QMenu* menu, std::string_view sql) {
  menu->clear();
  // LastFilesCount is the one value bound to the statement. Each row must give an id and a path;
  // shorter rows are skipped, and a null query leaves the menu empty.
  std::unique_ptr<ModuleQuery> query =
      ModuleDatabase().Query(sql, {LibraryValue{static_cast<std::int64_t>(LastFilesCount)}}, true);
  if (!query) return;
  std::vector<std::string> row;
  while (query->Next(row)) {
    if (row.size() < 2) continue;
    char* end = nullptr;
    long long id = std::strtoll(row[0].c_str(), &end, 10);
    if (end == row[0].c_str()) id = 0;
    QAction* item = menu->addAction(Q(std::filesystem::path(row[1]).filename().string()));
    item->setData(static_cast<qlonglong>(id));
    // The id is captured by value, since the row is gone by the time of the click. The file
    // commands are looked up at the click too and may be absent.
    connect(item, &QAction::triggered, this, [id] {
      if (FileCommands* commands = InstalledFileCommands()) commands->lastclick(id);
    });
  }
}

void TReWirePanel::ploadPopup() {
  FillModules(mfavourites, kFavouriteModulesQuery);
  FillModules(mrecents, kRecentModulesQuery);
}

bool TReWirePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != panel && watched != aeqp) return Form::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      dragging_ = true;
      moved_ = false;
      // Each move is worked out from these two fixed points, not from the last position, so a snap
      // does not add up: once the cursor goes further, the panel leaves the edge.
      press_form_ = pos();
      press_cursor_ = e->globalPosition().toPoint();
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!dragging_ || !(e->buttons() & Qt::LeftButton)) break;
      const QPoint d = e->globalPosition().toPoint() - press_cursor_;
      // The threshold holds until the first real move; after that, small offsets from the press
      // are followed too.
      if (!moved_ && std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold) return true;
      moved_ = true;
      QPoint at = press_form_ + d;
      if (const QScreen* screen = QGuiApplication::screenAt(e->globalPosition().toPoint())) {
        const QRect area = screen->availableGeometry();
        if (std::abs(at.x() - area.left()) <= kSnapDistance) at.setX(area.left());
        if (std::abs(at.y() - area.top()) <= kSnapDistance) at.setY(area.top());
        // QRect::right() is the last column inside the area, hence the ones. With right at 1919
        // and a width of 352, the snapped x is 1568.
        if (std::abs(at.x() + width() - 1 - area.right()) <= kSnapDistance) at.setX(area.right() + 1 - width());
        if (std::abs(at.y() + height() - 1 - area.bottom()) <= kSnapDistance)
          at.setY(area.bottom() + 1 - height());
      }
      move(at);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) dragging_ = false;
      return true;
    case QEvent::MouseButtonDblClick:
      // The drag is ended before the panel hides, so a later move does not continue it.
      dragging_ = false;
      bopenClick();
      return true;
    case QEvent::ContextMenu:
      pload->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    default:
      break;
  }
  return Form::eventFilter(watched, event);
}

QImage TReWirePanel::ScopeImage() const {
  QImage image(ReWireScope::kWidth, ReWireScope::kHeight, QImage::Format_Indexed8);
  image.setColorTable(QList<QRgb>(palette_.begin(), palette_.end()));
  for (int y = 0; y < ReWireScope::kHeight; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < ReWireScope::kWidth; ++x) line[x] = scope_.At(x, y);
  }
  return image;
}

void TReWirePanel::ShowScope() {
  aeqp->setPixmap(QPixmap::fromImage(ScopeImage()));
}

void TReWirePanel::UpdateScope() {
  // A null master buffer becomes an empty span, with which Tick still fades but draws nothing.
  const std::span<const std::int32_t> ring(MasterMixBuffer,
                                           MasterMixBuffer ? 2 * static_cast<std::size_t>(HistoryFrames) : 0);
  scope_.Tick(ring, HistoryFrames, MasterWritePos, OutputFrames, SoundOn);
  ShowScope();
}

}  // namespace sorv
