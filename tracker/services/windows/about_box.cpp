/*
 * Draws a box of credits beside a narrow strip in which the played sound rises as fading points.
 * awave hands the master ring to AboutStrip::Tick, which ages the palette indices and plots new
 * frames; ShowStrip then turns them into a pixmap through the palette. Tick also reports when the
 * hidden line is due. AboutForm points to the form created last and is cleared when that form is
 * destroyed. With the fading effect on, a timer raises the opacity after FormCreate, and
 * closeEvent lowers it in a blocking loop.
 */
#include "tracker/services/windows/about_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <cmath>
#include <numbers>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/services/windows/service_shell.h"

namespace sorv {

TAboutForm* AboutForm = nullptr;

// Index 0 is the window's own background colour, so an unlit pixel can't be told from the form. Up
// to 63 the colour climbs with a cubic curve, which keeps low indices dark: index 32 gives f =
// 0.125 and the colour 84, 91, 100. From 64 a square curve goes on from 224, 224, 128 towards
// white, and from 128 on every entry is white.
std::array<QRgb, 256> AboutPalette() {
  std::array<QRgb, 256> p{};
  p[0] = qRgb(64, 72, 96);
  for (int i = 1; i < 64; ++i) {
    const double f = std::pow(i / 64.0, 3);
    p[static_cast<std::size_t>(i)] =
        qRgb(64 + static_cast<int>(std::lround(f * 160)), 72 + static_cast<int>(std::lround(f * 152)),
             96 + static_cast<int>(std::lround(f * 32)));
  }
  for (int i = 64; i < 128; ++i) {
    const double f = std::pow((i - 64) / 64.0, 2);
    const int rg = 224 + static_cast<int>(std::lround(f * 31));
    p[static_cast<std::size_t>(i)] = qRgb(rg, rg, 128 + static_cast<int>(std::lround(f * 127)));
  }
  for (int i = 128; i < 256; ++i) p[static_cast<std::size_t>(i)] = qRgb(255, 255, 255);
  return p;
}

// Rows fade in over the first 32 and out over the last 32, with 64 between. Row 0 weighs 0 and row
// 16 weighs 45 (sin 45° * 64, rounded); the last row weighs 3. A height of zero or less gives an
// empty vector.
std::vector<int> AboutRowWeights(int height) {
  std::vector<int> w(static_cast<std::size_t>(std::max(0, height)), 64);
  for (int i = 0; i < 32 && i < height; ++i) {
    w[static_cast<std::size_t>(i)] =
        static_cast<int>(std::lround(std::sin(i / 64.0 * std::numbers::pi) * 64));
  }
  for (int j = 0; j < 32; ++j) {
    const int row = height - 32 + j;
    // In a strip lower than 64 rows the two ramps would overlap; the top ramp then keeps its rows.
    if (row >= 32 && row < height) {
      w[static_cast<std::size_t>(row)] =
          static_cast<int>(std::lround(std::cos(j / 64.0 * std::numbers::pi) * 64));
    }
  }
  return w;
}

AboutStrip::AboutStrip(int height)
    : height_(height),
      pixels_(static_cast<std::size_t>(kWidth * height), 0),
      weights_(AboutRowWeights(height)) {}

// Wipes only the pixels: the frame counter and the idle counter run on.
void AboutStrip::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
}

bool AboutStrip::Tick(std::span<const std::int32_t> ring, int ring_frames, int position, int block) {
  const int c = counter_;
  // Decay runs at every tick below 264, at every second one up to 271 and at every fourth one
  // after that, so the picture lingers towards the end of the cycle.
  const bool decay = c < 264 || (c < 272 ? c % 2 == 0 : c % 4 == 0);
  if (decay) {
    // Indices from 1 to 128 lose one step, and a higher one drops straight to 0. A point set to 64
    // thus needs 64 decaying ticks to vanish.
    for (std::uint8_t& v : pixels_) v = v == 0 ? 0 : v <= 128 ? static_cast<std::uint8_t>(v - 1) : 0;
  }
  ++counter_;
  // The cycle runs from -256 to 543. Nothing is plotted while the counter is 512 to 543, so the
  // strip only decays there; after the jump to -256 plotting resumes with decay at every tick.
  if (counter_ >= 544) counter_ = -256;
  // Two values make a frame, so the span's real length caps the count. An empty span gives 0 and
  // skips the plotting.
  ring_frames = std::min<int>(ring_frames, static_cast<int>(ring.size() / 2));
  if (counter_ < 512 && ring_frames > 0) {
    // The start lies one block behind the output position. The remainder of a negative number is
    // negative in C++, hence the second addition: position 256, block 1024 and 4096 frames give
    // -768, then 3328.
    int first = ((position - block) % ring_frames + ring_frames) % ring_frames;
    if (first + height_ > ring_frames) first = std::max(0, ring_frames - height_);
    auto put = [&](int x, int y, int value, bool neighbour) {
      if (x < 0 || x >= kWidth || y < 0 || y >= height_) return;
      std::uint8_t& px = pixels_[static_cast<std::size_t>(y * kWidth + x)];
      // The point itself overwrites what was there, while a neighbour only adds a quarter of the
      // weight to a pixel still below 64. This stops the glow from piling up: 60 plus 64 / 4 gives
      // 76, which takes no more until it has decayed below 64.
      if (!neighbour) {
        px = static_cast<std::uint8_t>(std::min(value, 255));
      } else if (px < 64) {
        px = static_cast<std::uint8_t>(std::min(255, px + value / 4));
      }
    };
    for (int row = 0; row < height_ - 2; ++row) {
      // Time runs upwards: the earliest frames go to the second lowest row, and the last pass
      // reaches row 1. Both neighbours, y - 1 and y + 1, therefore stay inside the strip.
      const int y = height_ - 2 - row;
      for (int k = 0; k < 2; ++k) {
        const int frame = first + 2 * row + k;
        if (frame >= ring_frames) break;  // only what lies inside the ring is read
        // Added in 64 bits, since two full-scale 32-bit values would overflow an int32.
        const std::int64_t sum = std::int64_t{ring[static_cast<std::size_t>(2 * frame)]} +
                                 ring[static_cast<std::size_t>(2 * frame + 1)];
        // Beyond this range the point would fall outside the 32 columns. Inside it, sum >> 20 runs
        // from -16 to 15 and x from 0 to 31; silence lands on column 16, and a sum of 3 << 20 on
        // column 19.
        if (sum < -(std::int64_t{1} << 24) || sum >= (std::int64_t{1} << 24)) continue;
        const int x = 16 + static_cast<int>(sum >> 20);
        const int weight = weights_[static_cast<std::size_t>(y)];
        put(x, y, weight, false);
        put(x, y - 1, weight, true);
        put(x, y + 1, weight, true);
      }
    }
  }
  // Every tick counts here, whether or not it plotted. The counter starts again, so true comes
  // back once per 3333 ticks.
  if (++idle_ >= 3333) {
    idle_ = 0;
    return true;
  }
  return false;
}

namespace {
constexpr DesignText kEnglish[] = {{"", "windowTitle", "About Sorvinaxel"}};
constexpr int kStripHeight = 320;
}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : Form(parent), strip_(kStripHeight), palette_(AboutPalette()) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("A propos de Sorvinaxel"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(320, 336);
  // palette() is the widget's own palette, not the strip's palette_. Its background equals index 0
  // of the strip.
  QPalette back = palette();
  back.setColor(QPalette::Window, QColor(64, 72, 96));
  back.setColor(QPalette::WindowText, QColor(224, 224, 224));
  setPalette(back);
  setAutoFillBackground(true);
  aeqp_ = new QLabel(Client());
  aeqp_->setGeometry(8, 8, AboutStrip::kWidth, kStripHeight);
  lversion = new QLabel(QStringLiteral("Sorvinaxel™ 2.6.1"), Client());
  lversion->setObjectName(QStringLiteral("lversion"));
  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(12);
  bold.setBold(true);
  lversion->setFont(bold);
  lversion->setStyleSheet(QStringLiteral("color: white"));
  lversion->setGeometry(56, 16, 256, 20);
  copl = new QLabel(Client());
  copl->setObjectName(QStringLiteral("copl"));
  copl->setWordWrap(true);
  copl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  copl->setGeometry(56, 44, 256, 220);
  copl->setText(QStringLiteral(
      "Sorvinaxel, a music tracker for Linux. Copyright the Sorvinaxel developers; all rights reserved.\n\n"
      "The VST plug-in interface is a technology of its makers, used as its interface facts describe it.\n"
      "The ASIO output stands for its makers' low-latency driver technology.\n"
      "The ReWire link follows its makers' mixer technology.\n\n"
      "Thanks to everyone who tried the program, reported faults and wrote songs with it."));
  hypl = new QLabel(QStringLiteral("Are you ready for Sorvinaxel 3?"), Client());
  hypl->setObjectName(QStringLiteral("hypl"));
  hypl->setGeometry(56, 270, 256, 18);
  hypl->hide();
  auto* okb = new QPushButton(QStringLiteral("OK"), Client());
  okb->setObjectName(QStringLiteral("okb"));
  okb->setDefault(true);
  okb->setGeometry(236, 300, 76, 24);
  connect(okb, &QPushButton::clicked, this, [this] {
    // The result is set before close(), so it is already in place when closeEvent runs its fade.
    SetModalResult(kModalOk);
    close();
  });
  // Only FormCreate starts this timer. Steps of 4 from 0 reach 252 at the 63rd tick, which is
  // rounded up to 255 and stops it, after about 0.6 seconds.
  atimer_.setInterval(10);
  connect(&atimer_, &QTimer::timeout, this, [this] {
    opacity_ += 4;
    if (opacity_ > 251) {
      opacity_ = 255;
      atimer_.stop();
    }
    setWindowOpacity(opacity_ / 255.0);
  });
  AboutForm = this;
}

TAboutForm::~TAboutForm() {
  if (AboutForm == this) AboutForm = nullptr;
}

std::span<const DesignText> TAboutForm::EnglishTexts() const {
  return kEnglish;
}

void TAboutForm::FormCreate() {
  if (FadingEffect()) {
    opacity_ = 0;
    setWindowOpacity(0.0);
    atimer_.start();
  }
  ShowStrip();
}

void TAboutForm::FormActivate() {
  strip_.Clear();
  ShowStrip();
}

// The pixels go over as bare palette indices, and the colour table gives them their colours. Each
// row is fetched with scanLine, because QImage decides the spacing of its rows.
QImage TAboutForm::StripImage() const {
  QImage image(AboutStrip::kWidth, strip_.Height(), QImage::Format_Indexed8);
  image.setColorTable(QList<QRgb>(palette_.begin(), palette_.end()));
  for (int y = 0; y < strip_.Height(); ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < AboutStrip::kWidth; ++x) line[x] = strip_.At(x, y);
  }
  return image;
}

void TAboutForm::ShowStrip() {
  aeqp_->setPixmap(QPixmap::fromImage(StripImage()));
}

void TAboutForm::awave() {
  // Without a mix buffer the span is empty, and Tick still decays the picture and counts the tick.
  const std::span<const std::int32_t> ring(MasterMixBuffer,
                                           MasterMixBuffer ? 2 * static_cast<std::size_t>(HistoryFrames) : 0);
  if (strip_.Tick(ring, HistoryFrames, MasterWritePos, OutputFrames)) hypl->show();
  ShowStrip();
}

void TAboutForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(64, 72, 96));
  p.setPen(Qt::white);
  // A one-pixel outline is drawn one pixel past the rectangle's width and height, so without the
  // -1 its right and bottom edges would be cut off.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TAboutForm::closeEvent(QCloseEvent* e) {
  if (FadingEffect()) {
    QElapsedTimer clock;
    clock.start();
    // Starts from the opacity reached so far, so a box closed during its fade-in does not flash up
    // first. From 255 it takes 31 steps of 10 ms; the clock ends the loop after 2 seconds if event
    // handling is slow. The base class gets the event only afterwards, which keeps the window up
    // during the fade.
    for (int opacity = opacity_; opacity > 7 && clock.elapsed() < 2000; opacity -= 8) {
      setWindowOpacity(opacity / 255.0);
      QApplication::processEvents();
      QThread::msleep(10);
    }
  }
  Form::closeEvent(e);
}

}  // namespace sorv
