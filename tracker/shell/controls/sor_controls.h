#pragma once
// The theme drawing routines: colour blending, 3-D and flat frames, separators, gradient fills, the dotted
// pen and SkinForm, which turns a form's main menu into a flat tool bar. Colours are 0x00BBGGRR.
#include <QPainter>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace sorv {

class Form;

// On only with "-usethemes", set before any window is made; every control decides at construction.
extern bool ThemedLook;
// Reads "-usethemes" from the command line into ThemedLook.
void ReadThemeSwitch(const QStringList& arguments);
// Before the first window: the themed look from the command line, and the forms' language from `Language`.
void PrepareWindows(const QStringList& arguments);

// Theme colours.
inline constexpr std::uint32_t kThemeFormColor = 0xE0E0E0;
inline constexpr std::uint32_t kThemeFace = 0x604840;      // bars, button face, selected tab, status bar
inline constexpr std::uint32_t kThemeBase = 0xD0D0D0;      // page control and bevel base, group caption
inline constexpr std::uint32_t kThemeHot = 0x906C60;       // default and hot buttons, unselected tabs
inline constexpr std::uint32_t kThemeLight = 0xFFFFFF;     // button text and frame, lines, bar texts
inline constexpr std::uint32_t kThemeSunken = 0x604840;    // sunken flat frame
inline constexpr std::uint32_t kThemeSelText = 0x80E0E0;   // focused button text, selected tab text
inline constexpr std::uint32_t kThemeText = 0x000000;      // check box, radio, edit and up-down text
inline constexpr std::uint32_t kThemeAccent = 0x604840;    // hot and focused marks, field texts and frames
inline constexpr std::uint32_t kThemeDisabled = 0x808080;  // disabled texts and marks
inline constexpr std::uint32_t kThemeFieldColor = 0xE0E0E0;
inline constexpr std::uint32_t kThemeDotted = 0xA0A0A0;  // group frame, dotted pen

// A rectangle as the drawing routines count: right and bottom are just outside.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  Rect Grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

enum class PenStyle { Solid, Dotted, Clear };

struct Pen {
  std::uint32_t color = 0;
  PenStyle style = PenStyle::Solid;
};
// One pixel, every other pixel set, in the group frame colour.
extern const Pen DottedPen;

// The drawing surface the routines draw on: a painter with a current pen, brush and font colour.
class Canvas {
 public:
  explicit Canvas(QPainter& painter);
  QPainter& Painter() { return painter_; }
  Pen pen;
  std::uint32_t brush = 0xFFFFFF;
  bool brush_clear = false;
  std::uint32_t font_color = 0;

  void FillRect(const Rect& r, std::uint32_t color);
  void FillRect(const Rect& r) { FillRect(r, brush); }
  // The outline in the pen, the inside in the brush (unless clear).
  void Rectangle(const Rect& r);
  void RoundRect(const Rect& r, int corner);
  void Polygon(std::span<const QPoint> points);
  // From the current point up to, not including, (x, y); horizontal and vertical lines are exact.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // One line, in the font colour, on a clear background.
  void Text(const Rect& r, const QString& text, int flags);

 private:
  void Line(int x0, int y0, int x1, int y1);
  QPainter& painter_;
  QPoint at_;
};

// a blended toward b by t.
std::uint32_t BlendColor(std::uint32_t a, std::uint32_t b, double t);

// The gradient service (two-vertex rectangle fills). Tests may switch it off to take the solid path.
extern bool GradientFillAvailable;

void DrawFrame3DRect(Canvas& canvas, const Rect& r, bool raised, bool fill, bool light);
void DrawFrame3D(Canvas& canvas, int x, int y, int width, int height, bool raised, bool fill, bool light);
void DrawSeparator(Canvas& canvas, int x, int y, int width, int height, bool first, bool last);
void DrawSeparator(Canvas& canvas, const Rect& r, bool first, bool last);
void FillGradient(Canvas& canvas, int x, int y, int width, int height, std::uint32_t a, std::uint32_t b,
                  bool vertical, double t);

// Themed only: the form's colour, and its main menu replaced by a flat tool bar at the top whose buttons open
// the menu's items.
void SkinForm(Form& form);

// The main window asks this first for each message; nothing is handled here.
bool MainWindowHook(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

}  // namespace sorv
