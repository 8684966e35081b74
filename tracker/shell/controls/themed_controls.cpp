/*
 * Draws the flat look of the themed controls and keeps the state that drawing needs. For the
 * controls built on Hovered, mouse, focus, font and enabling events reach ThemeState::ChangesLook,
 * which keeps the hot flag and tells whether to repaint; paintEvent then draws the control afresh
 * from that flag, the widget's state and the kTheme colours. With the themed look off, painting is
 * left to the base class. The progress bar also keeps a range, position and step of its own,
 * changed through Perform. Rect ends are exclusive but QRect's right() and bottom() are inclusive,
 * hence the + 1 where one becomes the other.
 */
#include "tracker/shell/controls/themed_controls.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTabBar>
#include <array>
#include <cmath>
#include <utility>

#include "platform/forms/colors.h"
#include "tracker/shell/controls/sor_controls.h"

namespace sorv {

namespace {

// The size of a menu check mark, the mark box of check boxes and radio buttons.
constexpr int kMenuCheckSize = 13;
constexpr int kOneLine = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic;

Rect ClientRect(const QWidget* w) { return {0, 0, w->width(), w->height()}; }

// Sets the text colour under three roles, because the role a widget draws its text with depends on
// its kind. Roles not named here keep their values; the combo box takes its button colours from
// two of them.
void SetColors(QWidget* w, std::uint32_t text, std::uint32_t base) {
  QPalette p = w->palette();
  p.setColor(QPalette::Text, ToQColor(text));
  p.setColor(QPalette::WindowText, ToQColor(text));
  p.setColor(QPalette::ButtonText, ToQColor(text));
  p.setColor(QPalette::Base, ToQColor(base));
  w->setPalette(p);
}

// Check boxes and radio buttons: the text colour for the state, the client filled, the caption after the
// mark box, the mark box and, when checked or pushed, its inside.
void PaintMarkButton(QAbstractButton* b, bool hot, bool round) {
  QPainter p(b);
  Canvas c(p);
  const std::uint32_t text = !b->isEnabled() ? kThemeDisabled : (hot || b->hasFocus()) ? kThemeAccent : kThemeText;
  c.FillRect(ClientRect(b), FromQColor(b->palette().color(b->backgroundRole())));
  c.font_color = text;
  c.Text({kMenuCheckSize + 4, 0, b->width(), b->height()}, b->text(), kOneLine);
  // Centres the mark box: at a height of 20 it runs from (20 - 13) / 2 = 3 to 16.
  const int top = (b->height() - kMenuCheckSize) / 2;
  const Rect box{0, top, kMenuCheckSize, top + kMenuCheckSize};
  c.pen = {text, PenStyle::Solid};
  c.brush_clear = true;
  if (round) {
    c.RoundRect(box, 10);
  } else {
    c.Rectangle(box);
  }
  if (b->isChecked() || b->isDown()) {
    // While pressed, the mark shows in the disabled colour even if the button is not checked yet.
    const std::uint32_t mark = !b->isEnabled() || b->isDown() ? kThemeDisabled : kThemeAccent;
    c.brush_clear = false;
    c.brush = mark;
    if (round) {
      // Drawn without a pen, a round rectangle fills one pixel short at the right and bottom: the dot
      // inset by 1 there sits as far from the ring as the inset by 2 at the left and top.
      c.pen = {mark, PenStyle::Clear};
      c.RoundRect({box.left + 2, box.top + 2, box.right - 1, box.bottom - 1}, 6);
    } else {
      c.FillRect(box.Grown(-2), mark);
    }
  }
}

// Paints without asking for the theme, since SorPageControl creates it only with the themed look
// on.
class SorTabBar : public QTabBar {
 public:
  explicit SorTabBar(QWidget* control) : QTabBar(control), control_(control) {
    setDrawBase(false);
    setExpanding(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Canvas c(p);
    c.FillRect(ClientRect(this), kThemeHot);
    const QPoint at = pos();
    for (int i = 0; i < count(); ++i) {
      if (!isTabVisible(i)) continue;
      // Tabs stay inside the control: top and left at least 1, right at most its width - 1.
      QRect r = tabRect(i).translated(at);
      r.setLeft(std::max(r.left(), 1));
      r.setTop(std::max(r.top(), 1));
      r.setRight(std::min(r.right(), control_->width() - 2));
      r.translate(-at);
      const bool selected = i == currentIndex();
      const Rect tab{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
      c.FillRect(tab, selected ? kThemeFace : kThemeHot);
      c.font_color = selected ? kThemeSelText : kThemeLight;
      c.Text({tab.left + 4, tab.top + 2, tab.right, tab.bottom}, tabText(i),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic);
    }
  }

 private:
  QWidget* control_;
};

}  // namespace

// The look is copied once and stays fixed for the life of the control, and the constructor bodies
// of derived classes can already ask Themed().
ThemeState::ThemeState() : themed_(ThemedLook) {}

bool ThemeState::ChangesLook(const QEvent* e) {
  switch (e->type()) {
    // exchange stores the new flag and hands back the old one, so a second Enter without a Leave
    // between them answers false and costs no repaint.
    case QEvent::Enter: return !std::exchange(hot_, true);
    case QEvent::Leave: return std::exchange(hot_, false);
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::FocusIn:
    case QEvent::FocusOut: return true;
    default: return false;
  }
}

void SorBevel::paintEvent(QPaintEvent* e) {
  if (!Themed()) return Bevel::paintEvent(e);
  // Only the top line is drawn with the themed look; a bevel of another shape paints nothing.
  if (BevelShape() != Shape::TopLine) return;
  QPainter p(this);
  Canvas(p).FillRect({0, 0, width(), 1}, kThemeLight);
}

void SorButton::paintEvent(QPaintEvent* e) {
  if (!Themed()) return QPushButton::paintEvent(e);
  QPainter p(this);
  Canvas c(p);
  c.pen = {kThemeLight, PenStyle::Solid};
  c.font_color = hasFocus() ? kThemeSelText : kThemeLight;
  if (isDefault()) {
    c.brush = kThemeHot;
  } else {
    c.brush = !isEnabled() || !Hot() ? kThemeFace : kThemeHot;
  }
  if (!isEnabled()) c.font_color = kThemeHot;
  c.Rectangle(ClientRect(this));
  // While down, the caption's rectangle starts at 5, 3 instead of 4, 2; its right and bottom stay.
  const int in = isDown() ? 1 : 0;
  c.Text({4 + in, 2 + in, width() - 2, height() - 2}, text(), kOneLine);
}

void SorCheckBox::paintEvent(QPaintEvent* e) {
  if (!Themed()) return QCheckBox::paintEvent(e);
  PaintMarkButton(this, Hot(), false);
}

void SorRadioButton::paintEvent(QPaintEvent* e) {
  if (!Themed()) return QRadioButton::paintEvent(e);
  PaintMarkButton(this, Hot(), true);
}

SorComboBox::SorComboBox(QWidget* parent) : QComboBox(parent) {
  if (!Themed()) return;
  SetColors(this, kThemeAccent, kThemeFieldColor);
  SetColors(view(), kThemeAccent, kThemeFieldColor);
}

// Ends the pushed look however the list closes. The release that follows the press may go to the
// list and not to this control, so mouseReleaseEvent alone could leave the button drawn pushed.
void SorComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (pushed_) {
    pushed_ = false;
    update();
  }
}

void SorComboBox::mousePressEvent(QMouseEvent* e) {
  if (Themed() && e->button() == Qt::LeftButton && isEnabled()) {
    // Set before the base class handles the press, since that can open the list; set afterwards,
    // the flag could miss the hidePopup that clears it.
    pushed_ = true;
    update();
  }
  QComboBox::mousePressEvent(e);
}

void SorComboBox::mouseReleaseEvent(QMouseEvent* e) {
  if (Themed() && e->button() == Qt::LeftButton && pushed_) {
    pushed_ = false;
    update();
  }
  QComboBox::mouseReleaseEvent(e);
}

void SorComboBox::paintEvent(QPaintEvent* e) {
  if (!Themed()) return QComboBox::paintEvent(e);
  QPainter p(this);
  Canvas c(p);
  const int w = width(), h = height();
  // With a width of 100 and an extent of 17 the button spans 82 to 99, and the text is clipped to
  // 1 to 82.
  const int button = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // The content, clipped inside the edges and left of the button.
  c.FillRect({1, 1, w - 1, h - 1}, kThemeFieldColor);
  p.save();
  // max keeps the clip width from going negative in a very narrow control. The restore below lifts
  // the clip, or the frame and the button would be cut off.
  p.setClipRect(QRect(1, 1, std::max(0, w - 2 - button), h - 2));
  c.font_color = isEnabled() ? kThemeAccent : kThemeDisabled;
  c.Text({4, 1, w - 1 - button, h - 1}, currentText(), kOneLine);
  p.restore();
  c.pen = {kThemeAccent, PenStyle::Solid};
  c.brush_clear = true;
  c.Rectangle(ClientRect(this));
  // The flat drop-down button.
  const Rect b{w - 1 - button, 1, w - 1, h - 1};
  c.FillRect(b, FromQColor(palette().color(QPalette::Button)));
  c.pen = {FromQColor(palette().color(QPalette::Dark)), PenStyle::Solid};
  c.Rectangle(b);
  QStyleOption arrow;
  arrow.initFrom(this);
  const int shift = pushed_ ? 1 : 0;
  arrow.rect = QRect(b.left + 3 + shift, b.top + 3 + shift, b.Width() - 6, b.Height() - 6);
  if (!isEnabled()) arrow.state &= ~QStyle::State_Enabled;
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

SorEdit::SorEdit(QWidget* parent) : QLineEdit(parent) {
  if (!Themed()) return;
  SetColors(this, kThemeText, kThemeFieldColor);
  // Qt's frame is off because paintEvent draws one over the finished field; the margins keep the
  // text clear of it.
  setFrame(false);
  setTextMargins(2, 1, 2, 1);
}

void SorEdit::paintEvent(QPaintEvent* e) {
  QLineEdit::paintEvent(e);
  if (!Themed()) return;
  QPainter p(this);
  Canvas c(p);
  c.pen = {kThemeAccent, PenStyle::Solid};
  c.brush_clear = true;
  c.Rectangle(ClientRect(this));
}

void SorGroupBox::paintEvent(QPaintEvent* e) {
  if (!Themed()) return QGroupBox::paintEvent(e);
  QPainter p(this);
  Canvas c(p);
  const QFontMetrics fm(font());
  const int text_height = fm.height();
  c.pen = DottedPen;
  c.brush_clear = true;
  // The top line runs through the middle of the title, at 7 for a text height of 16. It comes
  // first so that the title's fill can break it.
  c.Rectangle({0, text_height / 2 - 1, width(), height()});
  if (title().isEmpty()) return;
  const int text_width = fm.horizontalAdvance(title());
  // Right to left, the title ends 8 from the right edge: a text of 60 in a width of 200 runs from
  // 132 to 192.
  const int x = layoutDirection() == Qt::RightToLeft ? width() - 8 - text_width : 8;
  c.FillRect({x, 0, x + text_width, text_height}, kThemeBase);
  c.font_color = kThemeAccent;
  c.Text({x, 0, x + text_width, text_height}, title(), Qt::AlignLeft | Qt::AlignTop);
}

SorPageControl::SorPageControl(QWidget* parent) : QTabWidget(parent) {
  if (!Themed()) return;
  // QTabWidget needs its tab bar replaced before the first page is added, hence here.
  setTabBar(new SorTabBar(this));
  setDocumentMode(true);
}

void SorPageControl::paintEvent(QPaintEvent* e) {
  if (!Themed()) return QTabWidget::paintEvent(e);
  QPainter p(this);
  Canvas c(p);
  // A bar at the top with a height of 22 has bottom() 21, so the page frame starts at 22. With the
  // bar hidden it starts at 0 and takes the whole control.
  const int band = tabBar()->isVisible() ? tabBar()->geometry().bottom() + 1 : 0;
  c.FillRect({0, 0, width(), band}, kThemeHot);
  c.pen = {kThemeLight, PenStyle::Solid};
  c.brush = kThemeBase;
  c.brush_clear = false;
  c.Rectangle({0, band, width(), height()});
}

SorStatusBar::SorStatusBar(QWidget* parent) : StatusBar(parent) {}

void SorStatusBar::paintEvent(QPaintEvent* e) {
  if (!Themed()) return StatusBar::paintEvent(e);
  QPainter p(this);
  Canvas c(p);
  c.FillRect(ClientRect(this), kThemeFace);
  c.font_color = kThemeLight;
  if (SimplePanel) {
    c.Text({2, 0, width(), height()}, SimpleText, kOneLine);
    return;
  }
  for (std::size_t i = 0; i < Panels.size(); ++i) {
    const QRect r = PanelRect(i);
    c.Text({r.left() + 2, r.top(), r.right() + 1, r.bottom() + 1}, Panels[i].Text, kOneLine);
  }
}

SorProgressBar::SorProgressBar(QWidget* parent) : QProgressBar(parent) {
  if (!Themed()) {
    // With the plain look only StepIt reads this, as Qt's bar has no step of its own.
    step_ = 10;
    return;
  }
  // The themed bar is a plain window: the arrow cursor, nothing erased before painting.
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  step_ = 1;
}

// The setters of the themed bar end here, so clamping and repainting happen in one place. The
// answer is 0 for each message, not the previous value; an unknown message changes nothing and
// asks for no repaint.
std::intptr_t SorProgressBar::Perform(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  const auto clamp = [this](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, max_)); };
  switch (message) {
    // The maximum is the high half of lparam: 0x00640000 gives 100. The low half is not read, as
    // the range starts at 0.
    case kSetRange: max_ = static_cast<int>(static_cast<std::uint32_t>(lparam) >> 16); break;
    case kSetRange32: max_ = static_cast<int>(lparam); break;
    case kSetPos: position_ = clamp(static_cast<int>(wparam)); break;
    // Added as long long, so the sum cannot overflow before it is clamped. The cast to int brings
    // back the sign of a delta passed as unsigned: 30 with -50 gives -20, clamped to 0.
    case kDeltaPos: position_ = clamp(static_cast<long long>(position_) + static_cast<int>(wparam)); break;
    case kStepIt: position_ = clamp(static_cast<long long>(position_) + step_); break;
    case kSetStep: step_ = static_cast<int>(wparam); break;
    default: return 0;
  }
  // Matters after a range change: a position of 80 drops to 50 when the maximum becomes 50.
  position_ = clamp(position_);
  update();
  return 0;
}

int SorProgressBar::Max() const { return Themed() ? max_ : maximum(); }
int SorProgressBar::Position() const { return Themed() ? position_ : value(); }

void SorProgressBar::SetMax(int max) {
  if (Themed()) {
    Perform(kSetRange32, 0, max);
  } else {
    setMaximum(max);
  }
}

void SorProgressBar::SetPosition(int position) {
  if (Themed()) {
    Perform(kSetPos, static_cast<std::uintptr_t>(position), 0);
  } else {
    // QProgressBar ignores a value outside its range, so without the clamp the bar would stay
    // where it was instead of going to the end.
    setValue(std::clamp(position, minimum(), maximum()));
  }
}

void SorProgressBar::SetStep(int step) {
  if (Themed()) {
    Perform(kSetStep, static_cast<std::uintptr_t>(step), 0);
  } else {
    step_ = step;
  }
}

void SorProgressBar::StepBy(int delta) {
  if (Themed()) {
    Perform(kDeltaPos, static_cast<std::uintptr_t>(delta), 0);
  } else {
    setValue(std::clamp(value() + delta, minimum(), maximum()));
  }
}

void SorProgressBar::StepIt() {
  if (Themed()) {
    Perform(kStepIt, 0, 0);
  } else {
    StepBy(step_);
  }
}

void SorProgressBar::paintEvent(QPaintEvent* e) {
  if (!Themed()) return QProgressBar::paintEvent(e);
  QPainter p(this);
  Canvas c(p);
  const int w = width(), h = height();
  // Qt erases nothing behind this bar, so the fills must cover the whole client: two rows at the
  // top and bottom, the bar, and the rest to its right.
  c.FillRect({0, 0, w, 2}, kThemeFace);
  c.FillRect({0, h - 2, w, h}, kThemeFace);
  int bar = 0;
  // A maximum of 0 would divide by zero. At 25 of 100 in a width of 201 the bar is 50.25, rounded
  // to 50.
  if (max_ != 0 && position_ != 0) {
    const double f = double(position_) / max_;
    bar = static_cast<int>(std::lround(w * f));
    FillGradient(c, 0, 2, bar, h - 4, kThemeHot, kThemeLight, false, f);
  }
  c.FillRect({bar, 2, w, h - 2}, kThemeFace);
}

void SorUpDown::paintEvent(QPaintEvent* e) {
  if (!Themed()) return UpDown::paintEvent(e);
  QPainter p(this);
  Canvas c(p);
  c.FillRect(ClientRect(this), FromQColor(palette().color(backgroundRole())));
  const std::uint32_t color = !isEnabled() ? kThemeDisabled : (Hot() || hasFocus()) ? kThemeAccent : kThemeText;
  const int w = width(), h = height();
  std::array<QPoint, 3> first, second;  // the up (right) and the down (left) triangle
  if (!Horizontal()) {
    // b is the height of a triangle and half its base. At 16 by 24, b and x0 are 4 and m is 11:
    // the upper triangle has its base at row 10 and its tip at 6, the lower its base at 13 and its
    // tip at 17.
    const int b = w / 4, x0 = (w - 2 * b) / 2, m = (h - 2) / 2;
    first = {QPoint(x0, m - 1), QPoint(x0 + b, m - b - 1), QPoint(x0 + 2 * b, m - 1)};
    second = {QPoint(x0, m + 2), QPoint(x0 + b, m + 2 + b), QPoint(x0 + 2 * b, m + 2)};
  } else {
    const int b = h / 4, y0 = (h - 2 * b) / 2, m = (w - 2) / 2;
    first = {QPoint(m + 1, y0), QPoint(m + 1 + b, y0 + b), QPoint(m + 1, y0 + 2 * b)};
    second = {QPoint(m - 2, y0), QPoint(m - 2 - b, y0 + b), QPoint(m - 2, y0 + 2 * b)};
  }
  for (int half = 1; half <= 2; ++half) {
    // PressedHalf counts as this loop does: 1 is up or right, 2 is down or left.
    const std::uint32_t fill = PressedHalf() == half ? kThemeAccent : color;
    c.pen = {fill, PenStyle::Solid};
    c.brush = fill;
    c.brush_clear = false;
    c.Polygon(half == 1 ? first : second);
  }
}

}  // namespace sorv
