/*
 * Runs the drawing routines on small off-screen pictures and compares single pixels with the
 * colours expected, on the edges and just outside them. Draw sets the look, runs one callback and
 * hands back the picture for ExpectPixels to read. The themed look is held to the theme constants,
 * the plain look to colours from the application palette. ThemedLook, GradientFillAvailable,
 * Language and the installed shell services are process-wide, so a test that changes one puts it
 * back or clears it at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QPainter>
#include <functional>

#include "platform/forms/colors.h"
#include "platform/forms/form.h"
#include "platform/forms/indexed_image.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

constexpr std::uint32_t kPaper = 0x123456;

// Draws on a 24 x 24 picture of kPaper with the look given, and answers the picture.
QImage Draw(bool themed, const std::function<void(Canvas&)>& draw) {
  test::OffscreenApp();
  const bool was = ThemedLook;
  ThemedLook = themed;
  QImage image(24, 24, QImage::Format_RGB32);
  // QImage keeps red in the highest of the three colour bytes, the drawing colours in the lowest,
  // so the colour is converted here and back again in At: 0x123456 goes in as red 0x56, green
  // 0x34, blue 0x12.
  image.fill(ColorToRgb(kPaper));
  {
    QPainter p(&image);
    Canvas c(p);
    draw(c);
  }
  ThemedLook = was;
  return image;
}

std::uint32_t At(const QImage& image, int x, int y) { return RgbToColor(image.pixel(x, y)); }

struct Pixel {
  int x, y;
  std::uint32_t color;
};

void ExpectPixels(const QImage& image, std::initializer_list<Pixel> pixels, const char* what) {
  for (const Pixel& p : pixels)
    EXPECT_EQ(At(image, p.x, p.y), p.color) << what << " at " << p.x << "," << p.y << std::hex << " got 0x"
                                            << At(image, p.x, p.y) << " want 0x" << p.color;
}

struct System {
  std::uint32_t highlight, light, shadow, dark;
};
// The palette roles and field names cross over: shadow comes from QPalette::Dark and dark from
// QPalette::Shadow. The braces fill the fields in declaration order, so reordering the struct
// would swap colours without a compile error.
System SystemColors() {
  test::OffscreenApp();
  const QPalette p = QApplication::palette();
  return {FromQColor(p.color(QPalette::Light)), FromQColor(p.color(QPalette::Midlight)),
          FromQColor(p.color(QPalette::Dark)), FromQColor(p.color(QPalette::Shadow))};
}

TEST(BlendColor, BlendsChannelsTruncatedOnScaledValues) {
  struct Case {
    std::uint32_t a, b;
    double t;
    std::uint32_t expected;
  };
  // In the second case the high byte 0x90 is 144, and 144 + (255 - 144) x 0.25 = 171.75, cut to
  // 171 or 0xAB. A factor below 0 answers a, one above 1 answers b.
  const Case cases[] = {
      {0x000000, 0xFFFFFF, 0.5, 0x7F7F7F},  // 0.5 x 65280 = 32640, scaled back 127
      {0x906C60, 0xFFFFFF, 0.25, 0xAB9087},
      {0x000000, 0x0000FF, 0.999, 0x0000FE},  // truncated, not rounded
      {0x112233, 0x445566, 0.0, 0x112233},
      {0x112233, 0x445566, -3.0, 0x112233},
      {0x112233, 0x445566, 1.0, 0x445566},
      {0x112233, 0x445566, 7.0, 0x445566},
      {0xFFFFFF, 0x000000, 0.5, 0x7F7F7F},
  };
  for (const Case& c : cases) EXPECT_EQ(BlendColor(c.a, c.b, c.t), c.expected) << c.t << std::hex << " " << c.a;
}

// The frame at (5, 5), 10 by 10, has its line on columns and rows 5 and 14. With fill on, a ring
// one pixel further out, at 4 and 15, takes the brush; with fill off it keeps the background.
// light picks the line colour; raised stays true throughout.
TEST(DrawFrame3D, ThemedFlatFrames) {
  constexpr std::uint32_t kBrush = 0x00FF00;
  struct Case {
    bool fill, light;
    std::uint32_t ring, line, inside;
  };
  const Case cases[] = {
      {true, true, kBrush, kThemeLight, kBrush},
      {true, false, kBrush, kThemeSunken, kBrush},
      {false, true, kPaper, kThemeLight, kBrush},  // the canvas rectangle is filled with the brush anyway
  };
  for (const Case& c : cases) {
    const QImage image = Draw(true, [&](Canvas& canvas) {
      canvas.brush = kBrush;
      DrawFrame3D(canvas, 5, 5, 10, 10, true, c.fill, c.light);
    });
    ExpectPixels(image,
                 {{3, 3, kPaper}, {4, 4, c.ring}, {15, 15, c.ring}, {16, 16, kPaper}, {5, 5, c.line},
                  {14, 5, c.line}, {5, 14, c.line}, {14, 14, c.line}, {10, 5, c.line}, {6, 6, c.inside},
                  {13, 13, c.inside}},
                 "themed frame");
  }
}

TEST(DrawFrame3D, PlainThreeDFramesInSystemColours) {
  const System s = SystemColors();
  // If these pairs were equal, raised and sunken frames would look alike and the checks below
  // could pass with the sides swapped.
  ASSERT_NE(s.highlight, s.dark);
  ASSERT_NE(s.light, s.shadow);
  constexpr std::uint32_t kBrush = 0x00FF00;
  struct Case {
    bool raised, fill;
    std::uint32_t outer_tl, outer_br, inner_tl, inner_br, inside;
  };
  // Sunken swaps the colours across each ring: highlight with dark on the outer, light with shadow
  // on the inner. Right and bottom count as just outside the rectangle, so the inner ring lies at
  // 4 and 15 and the outer at 3 and 16. With fill off the rings are still drawn.
  const Case cases[] = {
      {true, true, s.highlight, s.dark, s.light, s.shadow, kBrush},
      {false, true, s.dark, s.highlight, s.shadow, s.light, kBrush},
      {true, false, s.highlight, s.dark, s.light, s.shadow, kPaper},
  };
  for (const Case& c : cases) {
    // The rectangle (5, 5)-(15, 15): the frame takes the two pixels round it.
    const QImage image = Draw(false, [&](Canvas& canvas) {
      canvas.brush = kBrush;
      DrawFrame3DRect(canvas, {5, 5, 15, 15}, c.raised, c.fill, true);
    });
    ExpectPixels(image,
                 {{2, 2, kPaper}, {17, 17, kPaper},
                  {3, 3, c.outer_tl}, {10, 3, c.outer_tl}, {3, 10, c.outer_tl},
                  {10, 16, c.outer_br}, {16, 10, c.outer_br}, {16, 16, c.outer_br},
                  {4, 4, c.inner_tl}, {10, 4, c.inner_tl}, {4, 10, c.inner_tl},
                  {10, 15, c.inner_br}, {15, 10, c.inner_br},
                  {5, 5, c.inside}, {14, 14, c.inside}},
                 c.raised ? "raised" : "sunken");
  }
}

TEST(DrawSeparator, ThemedOneLineAndPlainFourLines) {
  const System s = SystemColors();
  // The rectangle (4, 5)-(12, 15), by position and size and as a rectangle.
  for (int form = 0; form < 2; ++form) {
    // The two forms also pass opposite first and last flags yet share one set of expected pixels,
    // so neither flag may change what is checked here. Themed, the line stands at 4 + 8 / 2 = 8.
    // Plain, the outer lines at 4 and 11 stop one row short of the inner ones, at 5 and 10, at
    // each end.
    auto draw = [&](Canvas& c) {
      if (form == 0) {
        DrawSeparator(c, 4, 5, 8, 10, false, false);
      } else {
        DrawSeparator(c, Rect{4, 5, 12, 15}, true, true);
      }
    };
    ExpectPixels(Draw(true, draw),
                 {{8, 3, kPaper}, {8, 4, kThemeLight}, {8, 10, kThemeLight}, {8, 16, kThemeLight},
                  {8, 17, kPaper}, {7, 10, kPaper}, {9, 10, kPaper}, {4, 10, kPaper}},
                 "themed separator");
    ExpectPixels(Draw(false, draw),
                 {{4, 4, kPaper}, {4, 5, s.highlight}, {4, 15, s.highlight}, {4, 16, kPaper},
                  {5, 3, kPaper}, {5, 4, s.light}, {5, 16, s.light}, {5, 17, kPaper},
                  {10, 3, kPaper}, {10, 4, s.shadow}, {10, 16, s.shadow}, {10, 17, kPaper},
                  {11, 4, kPaper}, {11, 5, s.dark}, {11, 15, s.dark}, {11, 16, kPaper},
                  {6, 10, kPaper}, {9, 10, kPaper}, {12, 10, kPaper}},
                 "plain separator");
  }
}

TEST(FillGradient, GradientOrSolidEndColour) {
  struct Case {
    bool service;
    double t;
    std::uint32_t first, last;
  };
  // From black toward 0x0000FF (red) across 16 columns.
  const Case cases[] = {
      {true, 1.0, 0x000000, 0x0000EF},   // 255 x 15 / 16: the last column stops one step short
      {true, 0.5, 0x000000, 0x000077},   // toward the blend at one half, 0x7F
      {true, -1.0, 0x000000, 0x0000EF},  // t < 0: toward b itself
      {false, 0.5, 0x00007F, 0x00007F},  // no service: the end colour, solid
      {false, -1.0, kPaper, kPaper},     // no service and t < 0: nothing
  };
  for (const Case& c : cases) {
    const bool was = GradientFillAvailable;
    GradientFillAvailable = c.service;
    const QImage image = Draw(true, [&](Canvas& canvas) { FillGradient(canvas, 4, 2, 16, 6, 0, 0x0000FF, false, c.t); });
    GradientFillAvailable = was;
    ExpectPixels(image, {{4, 2, c.first}, {19, 7, c.last}, {3, 4, kPaper}, {20, 4, kPaper}, {10, 8, kPaper}},
                 "gradient");
  }
  // Vertical: rows change, columns do not.
  const QImage v = Draw(true, [](Canvas& c) { FillGradient(c, 0, 0, 8, 16, 0, 0xFF0000, true, 1.0); });
  EXPECT_EQ(At(v, 0, 0), At(v, 7, 0));
  EXPECT_EQ(At(v, 0, 15), 0xEF0000u);
}

// Answers for the display settings: only switch 8 can be on, and only while gradient is set, so
// the gradient case below passes only if DrawGradient asks for that index.
class Switches : public ShellServices {
 public:
  bool gradient = false;
  bool DisplaySwitch(int index) override { return index == 8 && gradient; }
};

TEST(DrawGradient, BlackAndWhiteAtOneHalfFillsTheMiddleGreyOnTheSolidPath) {
  Switches switches;
  InstallShellServices(&switches);
  struct Case {
    bool display_switch, service;
    double f;
    std::uint32_t first, last;
  };
  // A gradient needs both the display switch and the service. The last case ends on 255 - (255 -
  // 127) x 15 / 16 = 135, or 0x87, because the target is the half-way grey 0x7F and the last
  // column stops one step short of it.
  const Case cases[] = {
      {false, true, 0.5, 0x7F7F7F, 0x7F7F7F},  // switch off: solid
      {true, false, 0.5, 0x7F7F7F, 0x7F7F7F},  // no gradient service: solid
      {false, true, -1.0, kPaper, kPaper},     // f < 0 on the solid path draws nothing
      {true, true, 0.5, 0xFFFFFF, 0x878787},   // from d (white) toward the end grey
  };
  for (const Case& c : cases) {
    switches.gradient = c.display_switch;
    const bool was = GradientFillAvailable;
    GradientFillAvailable = c.service;
    // The last two numbers are height, then width: the area covered is columns 2 to 17 and rows 3
    // to 12.
    const QImage image =
        Draw(false, [&](Canvas& canvas) { DrawGradient(canvas, 2, 3, c.f, false, 0x000000, 0xFFFFFF, 10, 16); });
    GradientFillAvailable = was;
    ExpectPixels(image, {{2, 3, c.first}, {17, 12, c.last}, {1, 3, kPaper}, {18, 3, kPaper}, {2, 13, kPaper}},
                 "DrawGradient");
  }
  // The stub is local to this test, so it is uninstalled before it goes out of scope.
  InstallShellServices(nullptr);
}

// Both lines start on an even coordinate, so even pixels carry the pen and odd ones keep the
// background. The end point is left out; the second line runs upwards and covers rows 20 down to
// 11.
TEST(DottedPen, SetsEveryOtherPixel) {
  const QImage image = Draw(true, [](Canvas& c) {
    c.pen = DottedPen;
    c.MoveTo(2, 2);
    c.LineTo(12, 2);
    c.MoveTo(2, 20);
    c.LineTo(2, 10);
  });
  for (int x = 2; x < 12; ++x) EXPECT_EQ(At(image, x, 2), x % 2 == 0 ? kThemeDotted : kPaper) << x;
  EXPECT_EQ(At(image, 12, 2), kPaper);
  for (int y = 11; y <= 20; ++y) EXPECT_EQ(At(image, 2, y), y % 2 == 0 ? kThemeDotted : kPaper) << y;
}

TEST(ClampToWorkArea, UsesTheScreenTheWindowIsOn) {
  test::OffscreenApp();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int left, top, width, height, want_left, want_top;
  };
  // QRect::right() is the last column inside, hence the + 1 for the edge just outside. On an area
  // from 0 to 799, a window 100 wide placed at 749 moves to 800 - 100 = 700. A window that does
  // not fit keeps its left edge on the screen.
  const Case cases[] = {
      {10, 20, 100, 50, 10, 20},
      {area.right() - 50, area.bottom() - 10, 100, 50, area.right() + 1 - 100, area.bottom() + 1 - 50},
      {-300, -200, 100, 50, area.left(), area.top()},
      // Larger than the screen: the top left corner stays on it.
      {50, 50, static_cast<int>(area.width() + 100), 50, area.left(), 50},
  };
  for (const Case& c : cases) {
    auto left = static_cast<std::int16_t>(c.left), top = static_cast<std::int16_t>(c.top);
    ClampToWorkArea(left, top, static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.height));
    EXPECT_EQ(left, c.want_left) << c.left;
    EXPECT_EQ(top, c.want_top) << c.top;
  }
}

TEST(PrepareWindows, ThemeSwitchAndFormLanguage) {
  struct Case {
    QStringList arguments;
    std::uint16_t language;
    bool themed, english;
  };
  const Case cases[] = {
      {{"VQ2"}, kLanguageFrench, false, false},
      {{"VQ2", "-usethemes"}, kLanguageEnglish, true, true},
      {{"VQ2", "song.vq2", "-UseThemes"}, 2, true, true},  // any language but French is English
  };
  const std::uint16_t was = Language;
  for (const Case& c : cases) {
    // Cleared for each case, so that a value left by an earlier one cannot pass for a switch that
    // was read.
    ThemedLook = false;
    Language = c.language;
    PrepareWindows(c.arguments);
    EXPECT_EQ(ThemedLook, c.themed) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(FormsEnglish(), c.english) << c.language;
  }
  ThemedLook = false;
  SetFormsEnglish(false);
  Language = was;
}

TEST(PaletteImages, ColourTableOfAnIndexedImageShowsTheSchemeWithTheFaceOfTheLook) {
  test::OffscreenApp();
  std::array<std::uint32_t, kSchemeColors> scheme{};
  scheme[8] = 0x102030;  // background
  scheme[3] = 0x0000FF;  // marks
  for (const bool themed : {true, false}) {
    ThemedLook = themed;
    // Called after the look is set, because index 128 of the palette must come out as the button
    // face of that look.
    CreatePalettes(scheme);
    const std::uint32_t face = themed ? kThemedButtonFace : FromQColor(QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(ButtonFaceColor(), face);
    IndexedImage image(3, 1);
    image.SetColorTable(PaletteColors(Palettes.Record));
    image.SetPixel(0, 0, 0);    // background
    image.SetPixel(1, 0, 128);  // cursor row, first shade: the face
    image.SetPixel(2, 0, 39);   // marks ramp end
    const QImage rgb = image.Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(At(rgb, 0, 0), 0x102030u);
    EXPECT_EQ(At(rgb, 1, 0), face);
    EXPECT_EQ(At(rgb, 2, 0), 0x0000FFu);
  }
  ThemedLook = false;
}

}  // namespace
}  // namespace sorv
