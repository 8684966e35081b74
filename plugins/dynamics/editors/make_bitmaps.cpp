// Draws the dynamics editors' pictures at build time and writes them as 24-bit BMP files named by their
// resource numbers. Usage: dynamics_make_bitmaps <gate|keycomp|threeband|comp> <output folder>.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/winui/bitmap_canvas.h"
#include "platform/winui/winui.h"

namespace {

using namespace winui;

// Track and knob pictures are filled with kPanel too, so their rectangles blend into the panel
// behind them.
constexpr COLORREF kPanel = RGB(64, 68, 76), kPanelEdge = RGB(120, 126, 138), kLabel = RGB(224, 228, 236),
                   kTitle = RGB(255, 200, 90), kScale = RGB(170, 176, 188), kGroove = RGB(24, 26, 30);

using Canvas = BitmapCanvas;

std::string g_folder;
// Turns false at the first failed write and stays so; main makes it the exit code.
bool g_ok = true;

// A failed write is reported and remembered rather than ending the run, so the remaining pictures
// are still tried.
void save(const Canvas& c, int id) {
  const std::string path = g_folder + "/" + std::to_string(id) + ".bmp";
  if (!c.write(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    g_ok = false;
  }
}

// A panel with a raised edge and the product's name.
void panel(Canvas& c, int width, int height, const char* title) {
  c.fill(0, 0, width, height, kPanel);
  c.frame(0, 0, width, height, kPanelEdge);
  c.text(title, 8, 4, width - 8, 20, kTitle, 14, DT_LEFT, true);
}

// A knob strip of `frames` frames of size×size: a disc with a pointer from -135° to +135°.
void knobStrip(int id, int size, int frames, COLORREF back, COLORREF body, COLORREF pointer) {
  // The frames are stacked downwards: 25 frames of 30 pixels make a picture of 30 by 750. The
  // editor's knob must be given the same frame count and height.
  Canvas c(size, size * frames);
  c.fill(0, 0, size, size * frames, back);
  const double pi = 3.14159265358979;
  for (int f = 0; f < frames; ++f) {
    const int cx = size / 2, cy = f * size + size / 2, r = size / 2 - 2;
    c.disc(cx, cy, r, body, RGB(20, 20, 24));
    // Dividing by frames - 1 puts the last frame on the end stop: of 25 frames, 0 is at -135°, 12
    // at 0° and 24 at +135°. A strip therefore needs at least two frames.
    const double angle = (-135.0 + 270.0 * f / (frames - 1)) * pi / 180.0;
    // 0° points straight up and angles grow clockwise, hence sine for x and, as y grows downwards,
    // minus cosine for y. For size 30 the radius is 13 and the pointer is 11 long.
    c.line(cx, cy, cx + static_cast<int>(std::lround(std::sin(angle) * (r - 2))),
           cy - static_cast<int>(std::lround(std::cos(angle) * (r - 2))), pointer, 2);
  }
  save(c, id);
}

// LEDs side by side (horizontal) or stacked (vertical) with a one-pixel gap; lit ones run green, amber, red.
void ledStrip(int id, int width, int height, int leds, bool lit, bool horizontal, bool reduction = false) {
  Canvas c(width, height);
  c.fill(0, 0, width, height, RGB(10, 10, 12));
  const int length = horizontal ? width : height;
  for (int i = 0; i < leds; ++i) {
    // Multiplying before dividing spreads leftover pixels along the strip, and the - 1 leaves the
    // gap. With 64 LEDs on 160 pixels, LED 0 has a = 0, b = 1 and is one pixel long; LED 1 has a =
    // 2, b = 4 and is two.
    const int a = i * length / leds, b = (i + 1) * length / leds - 1;
    // The LED's place on the scale, from 0 to just under 1, picks its colour: of 49 LEDs, 0 to 34
    // are green, 35 to 44 amber and 45 to 48 red.
    const double at = static_cast<double>(i) / leds;
    COLORREF on = at < 0.7 ? RGB(60, 230, 80) : at < 0.9 ? RGB(240, 200, 40) : RGB(250, 60, 40);
    if (reduction) on = at < 0.5 ? RGB(255, 150, 30) : RGB(255, 80, 40);
    COLORREF off = at < 0.7 ? RGB(20, 60, 26) : at < 0.9 ? RGB(64, 54, 16) : RGB(70, 20, 16);
    // A vertical strip is mirrored so that LED 0 is at the bottom: with 49 LEDs on 100 pixels it
    // lands on row 98 and row 99 is its gap.
    const int from = horizontal ? a : height - b - 1, to = horizontal ? b : height - a - 1;
    // With one pixel per LED, such as 200 on 200, from equals to. The second test lets these
    // through and the max below widens them to one pixel, so such a strip has no gaps.
    if (to <= from && length / leds > 1) continue;
    if (horizontal)
      c.fill(from, 0, std::max(to, from + 1), height, lit ? on : off);
    else
      c.fill(0, from, width, std::max(to, from + 1), lit ? on : off);
  }
  save(c, id);
}

// Two states stacked: off above, on below, with a caption each.
void twoState(int id, int width, int height, const char* offText, const char* onText, COLORREF onColour) {
  Canvas c(width, 2 * height);
  c.fill(0, 0, width, height, RGB(40, 42, 48));
  c.frame(0, 0, width, height, RGB(140, 144, 152));
  c.fill(0, height, width, 2 * height, onColour);
  c.frame(0, height, width, 2 * height, RGB(250, 250, 250));
  // Keeps the font below the height of one state: 10 pixels give 9, 14 give 13 and 20 give 12.
  const int font = height > 14 ? 12 : height - 1;
  c.text(offText, 1, 0, width - 1, height, RGB(170, 170, 176), font);
  c.text(onText, 1, height, width - 1, 2 * height, RGB(16, 16, 16), font);
  save(c, id);
}

// The groove is two pixels thick and stops two short of either end: for 130 by 10 it fills rows 4
// and 5 from x = 2 to 127.
void track(int id, int width, int height, bool horizontal) {
  Canvas c(width, height);
  c.fill(0, 0, width, height, kPanel);
  if (horizontal)
    c.fill(2, height / 2 - 1, width - 2, height / 2 + 1, kGroove);
  else
    c.fill(width / 2 - 1, 2, width / 2 + 1, height - 2, kGroove);
  save(c, id);
}

// The flag gives the direction of travel, not the handle's shape; the dark mark runs across that
// direction.
void handle(int id, int width, int height, bool horizontal) {
  Canvas c(width, height);
  c.fill(0, 0, width, height, RGB(200, 204, 212));
  c.frame(0, 0, width, height, RGB(60, 60, 64));
  if (horizontal)
    c.line(width / 2, 1, width / 2, height - 1, RGB(20, 20, 20));
  else
    c.line(1, height / 2, width - 1, height / 2, RGB(20, 20, 20));
  save(c, id);
}

// Like the other three set functions, this draws all the pictures of one editor and numbers them
// from 128. Two sets written to one folder would overwrite each other.
void gate() {
  Canvas c(340, 205);
  panel(c, 340, 205, "Side-chain gate");
  static const char* const knobs[6] = {"Threshold", "Attack", "Hold", "Release", "Ratio", "Range"};
  for (int i = 0; i < 6; ++i) c.text(knobs[i], 15 + 50 * i, 42, 75 + 50 * i, 54, kLabel, 11);
  c.text("Reduction", 60, 26, 136, 39, kLabel, 11, DT_RIGHT);
  for (int i = 0; i <= 4; ++i) {  // a scale under the meter: 0, 0.25 .. 1
    // The span is one less than the 160-pixel meter strips, so the marks run from a strip's first
    // pixel to its last: x = 148, 187, 227, 267 and 307.
    const int x = 148 + i * 159 / 4;
    c.line(x, 36, x, 39, kScale);
  }
  c.text("0", 137, 26, 147, 39, kScale, 9);
  c.text("1", 309, 26, 319, 39, kScale, 9);
  c.text("Key filter", 158, 126, 288, 140, kLabel, 11);
  c.text("LowPass", 100, 142, 156, 157, kLabel, 11, DT_RIGHT);
  c.text("HighPass", 100, 157, 156, 172, kLabel, 11, DT_RIGHT);
  c.text("KeyListen", 6, 159, 56, 171, kLabel, 10);
  c.text("Duck", 51, 159, 101, 171, kLabel, 10);
  c.text("Routing", 6, 182, 60, 198, kLabel, 11, DT_LEFT);
  save(c, 128);
  track(129, 130, 10, true);
  handle(130, 20, 10, true);
  knobStrip(131, 30, 25, kPanel, RGB(150, 156, 168), RGB(255, 255, 255));
  ledStrip(132, 160, 5, 64, false, true);
  ledStrip(133, 160, 5, 64, true, true);
  twoState(134, 30, 10, "off", "on", RGB(250, 170, 40));
  twoState(135, 114, 20, "key: own side", "key: crossed", RGB(250, 170, 40));
}

void keyCompressor() {
  Canvas c(390, 160);
  panel(c, 390, 160, "Side-chain compressor");
  static const char* const knobs[7] = {"Threshold", "Ratio",  "Attack",   "Hold",
                                       "Release",   "Output", "KeyListen"};
  for (int i = 0; i < 7; ++i) c.text(knobs[i], 15 + 50 * i, 42, 75 + 50 * i, 54, kLabel, 11);
  c.text("Reduction", 160, 26, 236, 39, kLabel, 11, DT_RIGHT);
  c.text("0", 238, 26, 249, 39, kScale, 9);
  c.text("1", 351, 26, 361, 39, kScale, 9);
  for (int i = 0; i <= 4; ++i) {
    const int x = 250 + i * 99 / 4;
    c.line(x, 36, x, 39, kScale);
  }
  c.text("Knee", 140, 126, 196, 144, kLabel, 11, DT_RIGHT);
  c.text("soft", 200, 142, 240, 156, kScale, 9, DT_LEFT);
  c.text("hard", 290, 142, 330, 156, kScale, 9, DT_RIGHT);
  save(c, 128);
  track(129, 130, 10, true);
  handle(130, 20, 10, true);
  knobStrip(131, 30, 25, kPanel, RGB(200, 150, 150), RGB(255, 255, 255));
  // The strips are numbered the other way round from the gate's: here 132 is lit and 133 dark.
  ledStrip(132, 100, 5, 50, true, true);
  ledStrip(133, 100, 5, 50, false, true);
}

// The positions repeat those in layout() and band() of three_band_editor.cpp, which place the live
// controls over this picture. Moving a control means changing both, or its label stays behind.
void threeBand() {
  Canvas c(840, 340);
  panel(c, 840, 340, "Three-band compressor");
  c.text("Master", 180, 34, 230, 48, kLabel, 11);
  c.text("Limiter", 180, 98, 232, 112, kLabel, 10, DT_RIGHT);
  c.text("IIR", 176, 56, 200, 68, kScale, 9, DT_LEFT);
  c.text("FIR", 176, 80, 200, 92, kScale, 9, DT_LEFT);
  c.text("Filters", 120, 68, 162, 82, kLabel, 10, DT_RIGHT);
  struct Meter {
    int x;
    const char* label;
  };
  static const Meter meters[] = {{290, "In L"}, {325, "In R"}, {370, "Out L"}, {405, "Out R"}, {455, "L"},
                                 {485, "R"},    {530, "GR"},   {585, "L"},     {615, "R"},     {660, "GR"},
                                 {715, "L"},    {745, "R"},    {790, "GR"}};
  for (const Meter& m : meters) {
    c.frame(m.x - 1, 49, m.x + 16, 151, kPanelEdge);
    c.text(m.label, m.x - 12, 151, m.x + 27, 159, kScale, 9);
  }
  c.text("Low band meters", 440, 34, 560, 46, kLabel, 10);
  c.text("Mid band meters", 570, 34, 690, 46, kLabel, 10);
  c.text("High band meters", 700, 34, 830, 46, kLabel, 10);
  c.text("L cut", 2, 118, 48, 132, kLabel, 10, DT_RIGHT);
  c.text("M low", 2, 138, 48, 152, kLabel, 10, DT_RIGHT);
  c.text("M high", 2, 158, 48, 172, kLabel, 10, DT_RIGHT);
  c.text("H cut", 2, 178, 48, 192, kLabel, 10, DT_RIGHT);
  static const char* const bands[3] = {"Low band", "Mid band", "High band"};
  static const char* const knobs[5] = {"Thres", "Ratio", "Attack", "Release", "Output"};
  for (int b = 0; b < 3; ++b) {
    // Bands repeat every 270 pixels and their frames are 260 wide, which leaves 10 between them:
    // 20 to 280, 290 to 550, 560 to 820.
    const int x = 270 * b;
    c.frame(x + 20, 200, x + 280, 334, kPanelEdge);
    c.text(bands[b], x + 30, 204, x + 180, 218, kTitle, 11, DT_LEFT);
    for (int k = 0; k < 5; ++k) {
      // The knob's left edge, as in the editor; the label box reaches 10 pixels past the 30-pixel
      // knob on either side.
      const int kx = x + 37 + 50 * k;
      c.text(knobs[k], kx - 10, 282, kx + 40, 294, kLabel, 10);
    }
    c.text("Knee", x + 40, 306, x + 104, 322, kLabel, 10, DT_RIGHT);
    c.text("hard", x + 240, 306, x + 276, 322, kScale, 9, DT_LEFT);
  }
  save(c, 128);
  // The three meter strips need the LED count the editor gives CVuMeter, 49, for the bar to end on
  // an LED's edge.
  ledStrip(129, 15, 100, 49, true, false);
  ledStrip(130, 15, 100, 49, false, false);
  ledStrip(138, 15, 100, 49, true, false, true);
  knobStrip(137, 30, 25, kPanel, RGB(150, 170, 190), RGB(255, 255, 255));
  twoState(139, 20, 10, "off", "on", RGB(250, 90, 60));
  twoState(133, 40, 10, "mute", "muted", RGB(250, 90, 60));
  twoState(132, 40, 10, "comp", "comp", RGB(90, 220, 120));
  twoState(131, 40, 10, "in", "out", RGB(120, 180, 250));
  // One handle serves both horizontal tracks: it has 140 pixels of travel on the 160-pixel track
  // and 110 on the 130-pixel one.
  handle(134, 20, 10, true);
  track(136, 160, 10, true);
  track(135, 130, 10, true);
  handle(141, 9, 10, false);
  track(140, 9, 30, false);
}

// A slider body: a groove with scale ticks.
void body(int id, int width, int height) {
  Canvas c(width, height);
  c.fill(0, 0, width, height, RGB(36, 40, 52));
  c.fill(2, height / 2 - 1, width - 2, height / 2 + 1, RGB(10, 12, 16));
  for (int i = 0; i <= 10; ++i) {
    // The width - 5 puts tick 0 on the groove's first pixel and tick 10 on its last: for 149 wide,
    // x = 2 and x = 146.
    const int x = 2 + i * (width - 5) / 10;
    c.line(x, 0, x, height > 10 ? 3 : 1, kScale);
  }
  save(c, id);
}

void stereoCompressor() {
  Canvas c(506, 184);
  panel(c, 506, 184, "Stereo compressor");
  c.fill(20, 24, 240, 94, RGB(52, 56, 66));
  c.text("Threshold", 28, 22, 232, 34, kLabel, 10, DT_LEFT);
  c.text("Input", 196, 22, 232, 34, kScale, 9, DT_RIGHT);
  c.text("Ratio", 28, 58, 232, 70, kLabel, 10, DT_LEFT);
  c.text("Reduction", 160, 58, 232, 70, kScale, 9, DT_RIGHT);
  c.text("Attack ms", 85, 92, 234, 104, kLabel, 10, DT_LEFT);
  c.text("Release ms", 85, 128, 234, 140, kLabel, 10, DT_LEFT);
  c.text("Stereo", 333, 20, 482, 32, kLabel, 10, DT_LEFT);
  c.text("Volume", 333, 56, 482, 68, kLabel, 10, DT_LEFT);
  c.text("Output", 278, 96, 464, 107, kLabel, 10, DT_LEFT);
  c.text("L", 266, 106, 277, 114, kScale, 8);
  c.text("R", 266, 113, 277, 121, kScale, 8);
  c.text("clip", 462, 96, 484, 107, kScale, 9);
  c.text("Bypass", 220, 143, 272, 157, kLabel, 10, DT_RIGHT);
  save(c, 128);
  body(129, 149, 18);
  handle(130, 15, 18, true);
  body(131, 204, 7);
  handle(132, 12, 6, true);
  twoState(133, 50, 14, "active", "bypass", RGB(250, 170, 40));
  // Meter strips, one LED a pixel. 134 serves twice, as the input meter's dark strip and the reduction
  // meter's lit one: a dim amber that reads as dark beside the input's green and as lit beside 136.
  {
    // A plain fill is enough here, since at one pixel per LED there are no gaps to draw.
    Canvas amber(200, 3);
    amber.fill(0, 0, 200, 3, RGB(150, 96, 30));
    save(amber, 134);
  }
  ledStrip(135, 200, 3, 200, true, true);
  ledStrip(136, 200, 3, 200, false, true, true);
  ledStrip(137, 186, 3, 186, false, true);
  ledStrip(138, 186, 3, 186, true, true);
  ledStrip(139, 186, 3, 186, false, true);
  twoState(140, 12, 3, "", "", RGB(255, 40, 30));
}

}  // namespace

// Returns 0 when the whole set was written, 1 when a file failed and 2 for a wrong call, in which
// case nothing is drawn.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <gate|keycomp|threeband|comp> <output folder>\n", argv[0]);
    return 2;
  }
  g_folder = argv[2];
  const std::string which = argv[1];
  if (which == "gate") {
    gate();
  } else if (which == "keycomp") {
    keyCompressor();
  } else if (which == "threeband") {
    threeBand();
  } else if (which == "comp") {
    stereoCompressor();
  } else {
    std::fprintf(stderr, "unknown editor %s\n", argv[1]);
    return 2;
  }
  return g_ok ? 0 : 1;
}
