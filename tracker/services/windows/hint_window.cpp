/*
 * Shows one balloon at a time, sized to its text and cut out of a colour-keyed picture.
 * ShowButtonTip and ShowAtControl turn their arguments into a text and a screen point and end in
 * ShowAt, which lays out the balloon, calls Render and shows the window. A single timer serves
 * both the display time and the fade, and its interval tells which of the two is running. HintForm
 * points to the first form created until that form is destroyed.
 */
#include "tracker/services/windows/hint_window.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/system/clock.h"
#include "tracker/services/windows/service_shell.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/song/language_texts.h"

namespace sorv {

THintForm* HintForm = nullptr;

namespace {

constexpr int kRateLimitMs = 50;
constexpr int kFadeTick = 10;
constexpr QRgb kBalloon = 0xFF404860;  // 64, 72, 96
constexpr QRgb kHintText = 0xFFE0E0E0;

}  // namespace

THintForm::THintForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("HintForm"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Without tracking, Qt reports moves only while a button is held, and the hint would not vanish
  // under a passing pointer.
  setMouseTracking(true);
  Client()->setMouseTracking(true);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
  arrow_down_ = LoadArtwork("HINTDOWN").convertToFormat(QImage::Format_ARGB32);
  arrow_up_ = LoadArtwork("HINTUP").convertToFormat(QImage::Format_ARGB32);
  timer_.setInterval(kFadeTick);
  connect(&timer_, &QTimer::timeout, this, [this] { timerTimer(); });
  if (HintForm == nullptr) HintForm = this;
}

THintForm::~THintForm() {
  timer_.stop();
  if (HintForm == this) HintForm = nullptr;
}

// No word wrap is asked for, so lines break only where the text has line breaks. The size is at
// least 1 x 1, even for an empty text. Render must draw with the same font, or the text will not
// fit its balloon.
QSize THintForm::LabelSize(const QString& text) const {
  const QRect r =
      QFontMetrics(font()).boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, text);
  return {std::max(1, r.width()), std::max(1, r.height())};
}

void THintForm::ShowAt(int x, int y, const QString& text, std::uint8_t anchor, int seconds, bool update) {
  const std::uint32_t now = CurrentEngineClock().Milliseconds();
  // A request within 50 ms of the last accepted one is dropped, not queued. The unsigned
  // subtraction stays right when the millisecond counter wraps round, and accepted_once_ lets the
  // first request through whatever the clock says.
  if (accepted_once_ && now - last_accepted_ < kRateLimitMs) return;
  accepted_once_ = true;
  last_accepted_ = now;
  // Ends the display time or the fade of the previous hint, which would otherwise close the new
  // one.
  timer_.stop();

  if (shown_ && update) {
    const QSize old = label_;
    text_ = text;
    label_ = LabelSize(text);
    // Growing by the difference in label size keeps the margins around the text.
    const QSize grow = label_ - old;
    border_ += grow;
    client_ += grow;
  } else {
    if (shown_) CloseHint();
    arrow1_ = arrow2_ = false;
    label_top_ = 8;
    text_ = text;
    label_ = LabelSize(text);
    border_top_ = 0;
    border_ = QSize(label_.width() + 2 * 8, label_.height() + 2 * label_top_);
    client_ = border_;
  }

  // A negative x or y leaves the window where the last placement put it.
  if (x >= 0 && y >= 0) {
    left_ = x;
    top_ = y;
    // Anchor 1 puts the balloon above the point with an arrow below it, 2 below the point with an
    // arrow above it, 3 to the left and 4 to the right, both without an arrow. The arrows take 32
    // extra rows. A new 100 x 13 label gives a 116 x 29 balloon; anchor 1 makes the window 61
    // high, with the arrow at row 28, over the balloon's bottom line, and the top at y - 53.
    switch (anchor) {
      case 1:
        client_.rheight() += 32;
        arrow1_top_ = border_top_ + border_.height() - 1;
        arrow1_ = true;
        top_ = y + 8 - client_.height();
        break;
      case 2:
        client_.rheight() += 32;
        border_top_ += 32;
        label_top_ += 32;
        arrow2_ = true;
        top_ = y - 8;
        break;
      case 3:
        left_ = x - (client_.width() + 8);
        break;
      case 4:
        left_ = x + 8;
        break;
      default:
        break;
    }
  }

  opacity_ = 255;
  // Needs the final sizes and arrow flags, so it comes after the placement.
  Render();
  setWindowOpacity(1.0);
  setGeometry(left_, top_, client_.width(), client_.height());
  show();
  shown_ = true;
  // With zero or fewer seconds no timer is started, and the hint stays until HideHint is called.
  // Whole seconds can't equal the 10 ms of the fade, which timerTimer relies on.
  if (seconds > 0) {
    timer_.setInterval(seconds * 1000);
    timer_.start();
  }
}

// Picks the point that suits the side: the centre for 0, the bottom left corner for 2, the top
// right for 4, and the top left for the rest.
void THintForm::ShowAtControl(QWidget* control, const QString& text, std::uint8_t anchor, int seconds,
                              bool update) {
  if (control == nullptr) return;
  QPoint at(0, 0);
  if (anchor == 0) at = QPoint(control->width() / 2, control->height() / 2);
  if (anchor == 2) at = QPoint(0, control->height());
  if (anchor == 4) at = QPoint(control->width(), 0);
  const QPoint screen = control->mapToGlobal(at);
  ShowAt(screen.x(), screen.y(), text, anchor, seconds, update);
}

void THintForm::ShowButtonTip(QWidget* button, int tip, std::uint8_t anchor, int seconds, bool update) {
  if (tip < 0) return;
  const std::optional<std::string_view> text = TakeButtonTip(static_cast<std::size_t>(tip));
  if (!text) return;
  // A string_view need not end in a zero byte, so its length is passed along.
  ShowAtControl(button, QString::fromUtf8(text->data(), static_cast<int>(text->size())), anchor, seconds,
                update);
}

void THintForm::HideHint() {
  if (FadingEffect()) {
    timer_.setInterval(kFadeTick);
    timer_.start();
  } else {
    timer_.stop();
    CloseHint();
  }
}

void THintForm::timerTimer() {
  // Any other interval means the display time is over: HideHint then switches to the fade or
  // closes at once. During the fade each tick takes 32 off, so 255 reaches 0 at the eighth.
  if (timer_.interval() != kFadeTick) {
    HideHint();
    return;
  }
  opacity_ = std::max(0, opacity_ - 32);
  setWindowOpacity(opacity_ / 255.0);
  if (opacity_ == 0 || opacity_ == 255) {
    timer_.stop();
    CloseHint();
  }
}

void THintForm::CloseHint() {
  hide();
  shown_ = false;
}

// Draws into picture_, which paintEvent only copies, and cuts the window to the same shape.
// Whatever is left in the key colour is outside the window.
void THintForm::Render() {
  picture_ = QImage(client_, QImage::Format_ARGB32);
  picture_.fill(kHintKey);
  QPainter p(&picture_);
  p.setPen(Qt::white);
  p.setBrush(QColor(kBalloon));
  p.drawRect(0, border_top_, border_.width() - 1, border_.height() - 1);
  p.setFont(font());
  p.setPen(QColor(kHintText));
  p.drawText(QRect(8, label_top_, label_.width(), label_.height()), Qt::AlignLeft | Qt::AlignTop, text_);
  if (arrow1_) p.drawImage(8, arrow1_top_, arrow_down_);
  if (arrow2_) p.drawImage(8, 1, arrow_up_);
  // The painter must let go of the picture before the mask is made from it.
  p.end();
  // Fuchsia is the colour key: only the balloon and its arrow belong to the window.
  // The window's shape: every pixel but the key colour.
  QImage shape = picture_.createMaskFromColor(kHintKey, Qt::MaskOutColor);
  // Index 1 (the pixels kept) black, which a bitmap takes for its set bits.
  shape.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  setMask(QBitmap::fromImage(shape));
  update();
}

void THintForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

void THintForm::mousePressEvent(QMouseEvent*) {
  HideHint();
}
void THintForm::mouseMoveEvent(QMouseEvent*) {
  HideHint();
}

}  // namespace sorv
