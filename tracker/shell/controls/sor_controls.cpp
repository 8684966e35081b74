/*
 * Draws the common look of the program's windows in two styles, themed and classic, and holds the
 * switch between them. PrepareWindows sets ThemedLook from the arguments and has to run before
 * forms are skinned or painted, because SkinForm and the frame and separator routines read it on
 * each call. Canvas keeps pen, brush, text colour and position on top of a QPainter; the drawing
 * routines go through it, with flat theme colours or with edge colours from the application
 * palette.
 */
#include "tracker/shell/controls/sor_controls.h"

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "platform/forms/colors.h"
#include "platform/forms/form.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv {

bool ThemedLook = false;
// When false, FillGradient paints one solid colour instead, or nothing at all if its t is
// negative.
bool GradientFillAvailable = true;
const Pen DottedPen{kThemeDotted, PenStyle::Dotted};

// A match turns the flag on; no argument turns it off again.
void ReadThemeSwitch(const QStringList& arguments) {
  for (const QString& a : arguments)
    if (a.compare(QStringLiteral("-usethemes"), Qt::CaseInsensitive) == 0) ThemedLook = true;
}

// Language has to be set before this call; anything but French gives English forms.
void PrepareWindows(const QStringList& arguments) {
  ReadThemeSwitch(arguments);
  SetFormsEnglish(Language != kLanguageFrench);
}

// Smoothing is off so that lines and edges cover whole pixels.
Canvas::Canvas(QPainter& painter) : painter_(painter) { painter_.setRenderHint(QPainter::Antialiasing, false); }

void Canvas::FillRect(const Rect& r, std::uint32_t color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(color));
}

// A horizontal or vertical line leaves out its end point: from (0, 0) to (5, 0) a solid pen covers
// columns 0 to 4 and a dotted one columns 0, 2 and 4. Equal points draw nothing. Slanted lines are
// left to Qt.
void Canvas::Line(int x0, int y0, int x1, int y1) {
  if (pen.style == PenStyle::Clear) return;
  const QColor c = ToQColor(pen.color);
  if (x0 == x1 || y0 == y1) {
    const int dx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
    const int dy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    if (pen.style == PenStyle::Solid) {
      // Finds the low end when the line runs left or up: from 5 to 0 there are 5 pixels and the
      // last is 1, so the filled run covers columns 1 to 5.
      const int left = std::min(x0, x0 + dx * (n - 1)), top = std::min(y0, y0 + dy * (n - 1));
      if (n > 0) painter_.fillRect(QRect(left, top, dx ? n : 1, dy ? n : 1), c);
      return;
    }
    for (int i = 0; i < n; i += 2) painter_.fillRect(QRect(x0 + dx * i, y0 + dy * i, 1, 1), c);
    return;
  }
  painter_.setPen(QPen(c, 0, pen.style == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine));
  painter_.drawLine(x0, y0, x1, y1);
}

void Canvas::MoveTo(int x, int y) { at_ = QPoint(x, y); }

void Canvas::LineTo(int x, int y) {
  Line(at_.x(), at_.y(), x, y);
  at_ = QPoint(x, y);
}

// Right and bottom are exclusive, so the far sides lie at right - 1 and bottom - 1. As Line leaves
// out its end point, each corner is drawn by the side that starts there.
void Canvas::Rectangle(const Rect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!brush_clear) FillRect(r);
  // Clockwise from the top left, each side up to the next corner, so that the dots run on round the corners.
  Line(r.left, r.top, r.right - 1, r.top);
  Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
  Line(r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
  Line(r.left, r.bottom - 1, r.left, r.top);
}

// The size is one less each way because Qt's thin outline otherwise falls one pixel past the right
// and bottom. The corner is a diameter, and Qt wants radii, hence the halves.
void Canvas::RoundRect(const Rect& r, int corner) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  painter_.setPen(pen.style == PenStyle::Clear ? QPen(Qt::NoPen) : QPen(ToQColor(pen.color), 0));
  painter_.setBrush(brush_clear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush)));
  painter_.drawRoundedRect(QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1), corner / 2.0, corner / 2.0);
}

void Canvas::Polygon(std::span<const QPoint> points) {
  painter_.setPen(pen.style == PenStyle::Clear ? QPen(Qt::NoPen) : QPen(ToQColor(pen.color), 0));
  painter_.setBrush(brush_clear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush)));
  painter_.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void Canvas::Text(const Rect& r, const QString& text, int flags) {
  painter_.setPen(ToQColor(font_color));
  painter_.drawText(QRect(r.left, r.top, r.Width(), r.Height()), flags | Qt::TextSingleLine, text);
}

// Mixes each channel in 8.8 fixed point and rounds down: halfway between 0 and 255 is 32640 >> 8 =
// 127. At or beyond either end the colour is returned unchanged, top byte included; a mixed one
// has a zero top byte.
std::uint32_t BlendColor(std::uint32_t a, std::uint32_t b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double ca = double((a >> shift) & 0xFF) * 256.0;
    const double cb = double((b >> shift) & 0xFF) * 256.0;
    const auto c = static_cast<std::uint32_t>(std::trunc((1.0 - t) * ca + t * cb)) >> 8;
    out |= (c & 0xFF) << shift;
  }
  return out;
}

namespace {

struct SystemEdges {
  std::uint32_t highlight, light, shadow, dark_shadow;
};
SystemEdges SystemColors() {
  const QPalette p = QApplication::palette();
  return {FromQColor(p.color(QPalette::Light)), FromQColor(p.color(QPalette::Midlight)),
          FromQColor(p.color(QPalette::Dark)), FromQColor(p.color(QPalette::Shadow))};
}

// One line of a 3-D frame on the edges of r: top and left in one colour, bottom and right in the other.
void Edge(Canvas& c, const Rect& r, std::uint32_t top_left, std::uint32_t bottom_right) {
  // The top and left lines stop one pixel short, which leaves the top right and bottom left
  // corners to the second colour.
  c.FillRect({r.left, r.top, r.right - 1, r.top + 1}, top_left);
  c.FillRect({r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
  c.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
  c.FillRect({r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

}  // namespace

// The themed frame is a single line on r itself and heeds light but not raised; the classic one
// heeds raised but not light and lies outside r, so callers need two free pixels all round. The
// themed branch leaves the canvas's pen changed.
void DrawFrame3DRect(Canvas& canvas, const Rect& r, bool raised, bool fill, bool light) {
  if (ThemedLook) {
    if (fill) canvas.FillRect(r.Grown(1));
    canvas.pen = {light ? kThemeLight : kThemeSunken, PenStyle::Solid};
    canvas.Rectangle(r);
    return;
  }
  if (fill) canvas.FillRect(r.Grown(2));
  const SystemEdges s = SystemColors();
  // The frame lies in the two pixels round the rectangle.
  if (raised) {
    // Two nested rings give the depth, light at the top left for raised; the sunken case swaps the
    // colours in both rings.
    Edge(canvas, r.Grown(2), s.highlight, s.dark_shadow);
    Edge(canvas, r.Grown(1), s.light, s.shadow);
  } else {
    Edge(canvas, r.Grown(2), s.dark_shadow, s.highlight);
    Edge(canvas, r.Grown(1), s.shadow, s.light);
  }
}

void DrawFrame3D(Canvas& canvas, int x, int y, int width, int height, bool raised, bool fill, bool light) {
  DrawFrame3DRect(canvas, {x, y, x + width, y + height}, raised, fill, light);
}

// The two flags are ignored. LineTo leaves out its end, so with top 10 and bottom 20 the inner
// lines cover rows 9 to 21 and the outer ones rows 10 to 20. The canvas's pen and position are
// left changed.
void DrawSeparator(Canvas& canvas, const Rect& r, bool, bool) {
  auto line = [&](std::uint32_t color, int x, int from, int to) {
    canvas.pen = {color, PenStyle::Solid};
    canvas.MoveTo(x, from);
    canvas.LineTo(x, to);
  };
  if (ThemedLook) {
    line(kThemeLight, (r.left + r.right) / 2, r.top - 1, r.bottom + 2);
    return;
  }
  const SystemEdges s = SystemColors();
  line(s.highlight, r.left, r.top, r.bottom + 1);
  line(s.light, r.left + 1, r.top - 1, r.bottom + 2);
  line(s.shadow, r.right - 2, r.top - 1, r.bottom + 2);
  line(s.dark_shadow, r.right - 1, r.top, r.bottom + 1);
}

void DrawSeparator(Canvas& canvas, int x, int y, int width, int height, bool first, bool last) {
  DrawSeparator(canvas, {x, y, x + width, y + height}, first, last);
}

void FillGradient(Canvas& canvas, int x, int y, int width, int height, std::uint32_t a, std::uint32_t b,
                  bool vertical, double t) {
  // A negative t runs the gradient all the way to b; otherwise it ends at the mix of a and b that
  // t gives, so t = 0 fills with a alone.
  const std::uint32_t end = t < 0 ? b : BlendColor(a, b, t);
  if (GradientFillAvailable) {
    GradientFill(canvas.Painter(), {x, y, x + width, y + height}, Channels16(a), Channels16(end), vertical);
  } else if (t >= 0) {
    canvas.FillRect({x, y, x + width, y + height}, end);
  }
}

namespace {

// A menu's top-level item on the skinned tool bar: flat, filled when hot or pressed.
class SkinButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Canvas c(p);
    // The open menu counts too, so the item stays lit while the pointer is down in its menu.
    const bool lit = isDown() || underMouse() || (menu() && menu()->isVisible());
    c.FillRect({0, 0, width(), height()}, lit ? kThemeHot : kThemeFace);
    c.font_color = kThemeLight;
    c.Text({0, 2, width(), height()}, text(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic);
  }
};

class SkinToolBar : public QToolBar {
 public:
  using QToolBar::QToolBar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(kThemeFace));
  }
};

}  // namespace

// Does nothing in the classic look, and without a main menu sets only the background. The menu's
// items are read once, here, so the menu must be filled before the call; a second call would build
// another bar.
void SkinForm(Form& form) {
  if (!ThemedLook) return;
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, ToQColor(kThemeFormColor));
  form.setPalette(pal);
  form.setAutoFillBackground(true);
  QMenuBar* menu = form.MainMenu();
  if (!menu) return;
  // The cool bar: a band as tall as the tool bar, in the bar colour, holding the flat tool bar.
  auto* bar = new SkinToolBar(&form);
  bar->setObjectName(QStringLiteral("SkinToolBar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->layout()->setSpacing(0);
  bar->layout()->setContentsMargins(0, 0, 0, 0);
  QPalette bar_pal = bar->palette();
  bar_pal.setColor(QPalette::Window, ToQColor(kThemeFace));
  bar_pal.setColor(QPalette::WindowText, ToQColor(kThemeLight));
  bar_pal.setColor(QPalette::ButtonText, ToQColor(kThemeLight));
  bar->setPalette(bar_pal);
  for (QAction* item : menu->actions()) {
    if (item->isSeparator()) continue;
    auto* button = new SkinButton(bar);
    button->setText(item->text());
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    if (item->menu()) {
      // The button only borrows the menu; setMenu doesn't take ownership.
      button->setMenu(item->menu());
    } else {
      QObject::connect(button, &QToolButton::clicked, item, &QAction::trigger);
    }
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, item->text());
    // Leaves 7 pixels on each side of the centred text: a text 40 wide gets a button of 54.
    button->setFixedSize(text.width() + 14, text.height() + 6);
    bar->addWidget(button);
  }
  // Hidden but kept, because the buttons go on using its menus and actions.
  menu->hide();
  form.SetTopBar(bar);
}

// Reports every message as not handled, whatever its arguments.
bool MainWindowHook(std::uint32_t, std::uintptr_t, std::intptr_t) { return false; }

}  // namespace sorv
