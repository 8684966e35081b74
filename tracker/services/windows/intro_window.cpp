/*
 * Shows a centred picture, either the logo or one stored with the module, and takes it away on a
 * timer, a click or a pointer move. ShowPicture loads, sizes and fades in; SplashClose fades out,
 * hides and may go on to the module's message. Both fades block in Fade but keep handling events,
 * so handlers can run in the middle of either. Intro points to the first form created until that
 * form is destroyed.
 */
#include "tracker/services/windows/intro_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include "tracker/services/windows/service_shell.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"

namespace sorv {

TIntro* Intro = nullptr;

namespace {
constexpr int kOptionLogoAtStart = 0;
constexpr int kLogoMs = 8000;
}  // namespace

// Limits the width first, then the height, and never enlarges. 600 x 900 becomes 512 x 768 and
// then 256 x 384.
QSize IntroSize(int w, int h) {
  if (w > 512) {
    h = h * 512 / w;
    w = 512;
  }
  if (h > 384) {
    w = w * 384 / h;
    h = 384;
  }
  return {w, h};
}

TIntro::TIntro(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("Intro"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setMouseTracking(true);
  Client()->setMouseTracking(true);
  auto* column = new QVBoxLayout(Client());
  column->setContentsMargins(0, 0, 0, 0);
  logo_ = new QLabel(Client());
  logo_->setObjectName(QStringLiteral("logo"));
  logo_->setScaledContents(true);
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setMouseTracking(true);
  // Lets mouse events pass through the label, which covers the whole window.
  logo_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(logo_);
  resize(512, 192);
  setWindowOpacity(0.0);
  ctimer.setSingleShot(true);
  ctimer.setInterval(kLogoMs);
  connect(&ctimer, &QTimer::timeout, this, [this] { SplashClose(true); });
  if (Intro == nullptr) Intro = this;
}

TIntro::~TIntro() {
  if (Intro == this) Intro = nullptr;
}

void TIntro::FormCreate() {
  open_message_ = true;
  if (OptionSwitches[kOptionLogoAtStart] != 0 && !Services().UnattendedRun()) ShowPicture(-1, true);
}

// The sign of step gives the direction, and step must not be 0. A most_ms of 0 means no time
// limit. As events are handled in the loop, a click can enter SplashClose before the fade has
// returned.
void TIntro::Fade(int from, int to, int step, int most_ms) {
  QElapsedTimer clock;
  clock.start();
  for (int opacity = from; step > 0 ? opacity < to : opacity > to; opacity += step) {
    if (most_ms > 0 && clock.elapsed() > most_ms) break;
    setWindowOpacity(opacity / 255.0);
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

void TIntro::ShowPicture(int index, bool open_message) {
  // Passing false removes the old picture without opening the module's message.
  if (shown_) SplashClose(false);
  picture_index_ = index;
  open_message_ = open_message;
  QImage picture;
  if (index < 0) {
    picture = LoadArtwork("VQ2LOGO");
    ctimer.start();
  } else {
    // An index past the end, a width below 1 or data that can't be decoded ends the call here,
    // with the former picture already hidden.
    if (index >= static_cast<int>(ModulePictures.size())) return;
    const TModulePicture& stored = ModulePictures[static_cast<std::size_t>(index)];
    if (stored.Width < 1) return;
    picture = QImage::fromData(stored.Jpeg.data(), static_cast<int>(stored.Jpeg.size()));
    if (picture.isNull()) return;
  }
  shown_picture_ = picture;
  logo_->setPixmap(QPixmap::fromImage(picture));
  const QSize size = IntroSize(picture.width(), picture.height());
  setFixedSize(size);
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  show();
  shown_ = true;
  repaint();
  if (FadingEffect()) {
    // The fade handles pointer moves too; without this flag, one of them could close the logo
    // while it is still appearing.
    watching_moves_ = false;
    Fade(0, 252, 4, 0);
    watching_moves_ = true;
  }
  // The fade's last step sets 248, and without the effect the constructor's opacity of 0 would
  // still hold.
  setWindowOpacity(1.0);
}

void TIntro::SplashClose(bool by_event) {
  ctimer.stop();
  if (FadingEffect()) Fade(255, 7, -8, 2000);
  hide();
  shown_ = false;
  if (!by_event) return;
  // Only the first module picture leads on to the message, and only if the caller and ShowMessage
  // both ask for it.
  if (picture_index_ == 0 && open_message_ && ShowMessage) Services().OpenModuleMessage();
}

void TIntro::mousePressEvent(QMouseEvent*) {
  if (shown_ && Services().MainWindowVisible()) SplashClose(true);
}

// Moves close only the logo; a module picture waits for a click. The ReWire panel counts here as
// well as the main window, whereas a click needs the main window.
void TIntro::mouseMoveEvent(QMouseEvent*) {
  if (!watching_moves_ || !shown_ || picture_index_ >= 0) return;
  if (Services().MainWindowVisible() || Services().ReWirePanelVisible()) SplashClose(true);
}

}  // namespace sorv
