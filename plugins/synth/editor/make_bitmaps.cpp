// Draws the synthesizer editor's pictures at build time and writes them as 24-bit BMP files named by their
// resource numbers: the two pages with the panel's labels, the four knob strips of 55 frames, the cycle
// switches, the LED, the grid and the option-menu backgrounds. Usage: make_bitmaps <output folder>.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/winui/bitmap_canvas.h"
#include "platform/winui/winui.h"

namespace {

using namespace winui;

// kMenu is also the unlit face of the switches and the grid, and kMenuEdge the text colour on both
// the lit and unlit faces.
constexpr COLORREF kPage = RGB(30, 36, 64), kPanel = RGB(60, 72, 112), kEdge = RGB(110, 128, 178),
                   kLabel = RGB(180, 220, 250), kTitle = RGB(240, 244, 255), kMenu = RGB(214, 222, 240),
                   kMenuEdge = RGB(8, 16, 66);

using Canvas = BitmapCanvas;

// Edges in page pixels, with right and bottom exclusive. They must stay within the 724 by 266
// page.
struct Panel {
  int l, t, r, b;
  const char* title;
};

// The sections of page 1; every control sits on a panel, so knob frames carry the panel colour.
constexpr Panel kPanels[] = {{48, 4, 250, 130, "OSCILLATORS"},
                             {48, 134, 250, 236, "FILTER"},
                             {254, 4, 496, 70, "AMP ENVELOPE"},
                             {254, 74, 496, 128, "MODULATION"},
                             {254, 134, 496, 196, "FILTER ENVELOPE"},
                             {300, 200, 446, 256, "CHORUS"},
                             {500, 4, 672, 70, "LFO"},
                             {500, 74, 672, 128, "GLIDE  VOICES"},
                             {500, 134, 672, 198, "MAIN"},
                             {500, 200, 672, 232, "PROGRAM"}};

// The text box starts at x, y and is width pixels wide; drawPage1 makes it 10 pixels high.
struct Label {
  const char* text;
  int x, y, width;
};

// Names above the knobs (their top-left corners) and beside the other controls.
constexpr Label kLabels[] = {
    {"Mix", 162, 14, 25},      {"Mix", 162, 78, 25},         {"Detune", 207, 77, 40},
    {"Balance", 207, 13, 40},  {"Cutoff", 55, 142, 40},      {"Reso", 112, 142, 25},
    {"Env", 162, 142, 25},     {"Inv", 209, 153, 20},        {"Attack", 255, 14, 40},
    {"Decay", 305, 14, 40},    {"Sustain", 355, 14, 40},     {"Fade", 405, 14, 40},
    {"Release", 455, 14, 40},  {"Attack", 255, 142, 40},     {"Decay", 305, 142, 40},
    {"Sustain", 355, 142, 40}, {"Fade", 405, 142, 40},       {"Release", 455, 142, 40},
    {"Freq", 580, 13, 40},     {"Attack", 630, 13, 40},      {"Time", 580, 78, 40},
    {"Volume", 505, 142, 40},  {"Precision", 556, 153, 70},  {"MIDI", 628, 154, 30},
    {"Wet", 305, 209, 40},     {"Time", 355, 209, 40},       {"Rate", 405, 209, 40},
    {"Wave", 54, 19, 18},      {"Oct", 146, 19, 16},         {"Source", 259, 74, 98},
    {"Amount", 356, 74, 36},   {"Destination", 391, 74, 98}, {"Voices", 630, 89, 35},
    {"Type", 60, 184, 124},
};

void drawPage1(Canvas& c) {
  c.fill(0, 0, 724, 266, kPage);
  // The panels go down first, because the titles, labels and buttons are painted over them.
  for (const Panel& p : kPanels) {
    c.fill(p.l, p.t, p.r, p.b, kPanel);
    c.frame(p.l, p.t, p.r, p.b, kEdge);
  }
  c.text("Brenwick", 2, 4, 48, 130, kTitle, 10, DT_CENTER, true);
  for (const Panel& p : kPanels)
    c.text(p.title, p.l + 2, p.b - 11, p.r - 2, p.b - 1, kEdge, 9, DT_RIGHT, true);
  for (const Label& l : kLabels) c.text(l.text, l.x, l.y, l.x + l.width, l.y + 10, kLabel, 9);
  // The two row numbers lie 64 pixels apart, like the Mix labels at y 14 and 78, so the rows have
  // to be moved together.
  c.text("1", 54, 35, 72, 48, kLabel, 9);
  c.text("2", 54, 99, 72, 112, kLabel, 9);
  // The zones that lead to page 2.
  c.frame(54, 244, 298, 264, kEdge);
  c.text("Brenwick synthesizer  -  about", 54, 244, 298, 264, kLabel, 10);
  c.frame(502, 244, 724, 264, kEdge);
  c.text("settings  >", 502, 244, 720, 264, kLabel, 10);
  // The program buttons: previous, import, next, export.
  const char* marks[] = {"<", "o", ">", "s"};
  for (int i = 0; i < 4; ++i) {
    // Buttons 14 pixels wide at a pitch of 15: the first starts at 609 and the fourth ends at 668,
    // inside the PROGRAM panel's right edge of 672.
    const int x = 609 + 15 * i;
    c.fill(x, 207, x + 14, 222, kMenu);
    c.frame(x, 207, x + 14, 222, kMenuEdge);
    c.text(marks[i], x, 207, x + 14, 222, kMenuEdge, 10, DT_CENTER, true);
  }
  // Light fields under the program name and the spin buttons' texts, which are written in the dark text
  // colour; then the spin buttons' arrows (down zone, then up zone).
  c.fill(509, 208, 609, 221, kMenu);
  // The offsets follow SpinButton::Standard: text from 0 to 35, the down zone from 36 and the up
  // zone from 48 to 60. A change to one has to be made in the other, or the arrows no longer lie
  // under their click zones.
  for (auto [x, y] : {std::pair{510, 99}, {561, 164}}) {
    c.fill(x, y, x + 35, y + 15, kMenu);
    c.fill(x + 36, y, x + 48, y + 15, kMenu);
    c.text("-", x + 36, y, x + 48, y + 15, kMenuEdge, 11, DT_CENTER, true);
    c.fill(x + 48, y, x + 60, y + 15, kMenu);
    c.text("+", x + 48, y, x + 60, y + 15, kMenuEdge, 11, DT_CENTER, true);
  }
}

void drawPage2(Canvas& c) {
  c.fill(0, 0, 724, 266, kPage);
  // The header band is 70 pixels high and holds both the title and the line about going back.
  c.fill(0, 0, 724, 70, kPanel);
  c.text("BRENWICK", 0, 8, 724, 40, kTitle, 24, DT_CENTER, true);
  c.text("click here to go back", 0, 44, 724, 64, kLabel, 10);
  c.text("Version", 300, 74, 376, 86, kLabel, 10, DT_RIGHT);
  c.fill(372, 96, 560, 116, kPanel);
  c.frame(372, 96, 560, 116, kEdge);
  c.text("Knobs", 374, 100, 442, 112, kLabel, 10, DT_LEFT);
  c.text("a subtractive synthesizer with twelve voices", 0, 140, 724, 160, kLabel, 11);
}

// Frame f of a strip at column f / 11, row f % 11; the pointer turns over 300 degrees from the lower left.
void drawStrip(Canvas& c, COLORREF cap) {
  // 125 by 275 pixels hold five columns and eleven rows of 25-pixel frames, 55 in all.
  c.fill(0, 0, 125, 275, kPanel);
  for (int f = 0; f < 55; ++f) {
    // Frame 12 lands in column 1, row 1, at pixel 25, 25. StripKnob::FrameCell finds its frames in
    // the same column-first order, so the two must agree.
    const int x = (f / 11) * 25, y = (f % 11) * 25;
    const int cx = x + 12, cy = y + 12;
    c.disc(cx, cy, 11, RGB(20, 24, 44), kEdge);
    c.disc(cx, cy, 8, cap, RGB(20, 24, 44));
    // The offset is -150 degrees in radians, with 0 pointing straight up. Frame 0 points to the
    // lower left, frame 27 gives 150 - 150 = 0 and points up, and frame 54 ends at +150 degrees.
    const double a = (f / 54.0) * 300.0 / 180.0 * 3.14159265358979 - 2.61799;
    // Sine moves x and cosine y, subtracted because y grows downwards. At length 9 the pointer
    // reaches just past the cap's radius of 8.
    c.line(cx, cy, cx + static_cast<int>(std::lround(9 * std::sin(a))),
           cy - static_cast<int>(std::lround(9 * std::cos(a))), RGB(255, 255, 255), 2);
  }
}

// Stacks one frame per text from top to bottom, the order in which CycleSwitch::draw picks them.
// The canvas must be texts.size() * frameHeight high, as in 4 * 12 = 48 for the switch with four
// states.
void drawStates(Canvas& c, int width, int frameHeight, const std::vector<const char*>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int top = static_cast<int>(i) * frameHeight;
    // The first state alone is drawn plain; the later ones, three of them in a four-state switch,
    // are lit.
    const bool lit = i > 0;
    c.fill(0, top, width, top + frameHeight, lit ? RGB(250, 200, 80) : kMenu);
    c.frame(0, top, width, top + frameHeight, kMenuEdge);
    c.text(texts[i], 0, top, width, top + frameHeight, kMenuEdge, 9, DT_CENTER, true);
  }
}

void drawMenuBack(Canvas& c, int width, int height) {
  c.fill(0, 0, width, height, kMenu);
  c.frame(0, 0, width, height, kMenuEdge);
  // The small arrow is two rows, 4 and then 2 pixels wide, set near the right edge at mid height.
  // On a 98 by 10 background it starts at 92, 4.
  const int x = width - 6, y = height / 2 - 1;
  c.fill(x, y, x + 4, y + 1, kMenuEdge);
  c.fill(x + 1, y + 1, x + 3, y + 2, kMenuEdge);
}

void drawGrid(Canvas& c) {
  const char* names[] = {"LP12", "LP24", "BP12", "HP12"};
  // The upper half shows the cells unselected and the lower half the same cells selected.
  // GridSelector::draw copies the chosen cell from the lower half.
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i < 4; ++i) {
      // Four cells of 31 by two halves of 12 fill the 124 by 24 canvas exactly.
      const int l = i * 31, t = half * 12;
      c.fill(l, t, l + 31, t + 12, half ? RGB(250, 200, 80) : kMenu);
      c.frame(l, t, l + 31, t + 12, kMenuEdge);
      c.text(names[i], l, t, l + 31, t + 12, kMenuEdge, 9, DT_CENTER, half == 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bitmaps <output folder>\n");
    // Wrong usage exits with 2, to tell it from a failed write, which exits with 1.
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  auto make = [&](int id, int width, int height, auto draw) {
    Canvas c(width, height);
    draw(c);
    // write stands before the && so that it runs even after an earlier failure. The remaining
    // pictures are still made, and ok stays false.
    ok = c.write(dir + "/" + std::to_string(id) + ".bmp") && ok;
  };
  make(128, 724, 266, drawPage1);
  make(399, 724, 266, drawPage2);
  // The four strips differ only in the colour of the cap.
  make(221, 125, 275, [](Canvas& c) { drawStrip(c, RGB(200, 90, 60)); });
  make(312, 125, 275, [](Canvas& c) { drawStrip(c, RGB(80, 160, 220)); });
  make(313, 125, 275, [](Canvas& c) { drawStrip(c, RGB(90, 190, 110)); });
  make(314, 125, 275, [](Canvas& c) { drawStrip(c, RGB(200, 180, 80)); });
  make(227, 20, 24, [](Canvas& c) { drawStates(c, 20, 12, {"+", "-"}); });
  make(193, 20, 24, [](Canvas& c) { drawStates(c, 20, 12, {"off", "on"}); });
  make(285, 30, 48, [](Canvas& c) { drawStates(c, 30, 12, {"Off", "Bend", "Held", "On"}); });
  make(240, 40, 24, [](Canvas& c) { drawStates(c, 40, 12, {"Circle", "Linear"}); });
  make(274, 124, 24, drawGrid);
  // Two frames of 7 by 7, dark above bright, matching LedControl::draw, which moves down by its
  // own height when lit.
  make(310, 7, 14, [](Canvas& c) {
    c.fill(0, 0, 7, 7, RGB(20, 60, 20));
    c.fill(0, 7, 7, 14, RGB(80, 255, 80));
  });
  make(315, 23, 13, [](Canvas& c) { drawMenuBack(c, 23, 13); });
  make(316, 35, 13, [](Canvas& c) { drawMenuBack(c, 35, 13); });
  make(317, 45, 13, [](Canvas& c) { drawMenuBack(c, 45, 13); });
  make(282, 98, 10, [](Canvas& c) { drawMenuBack(c, 98, 10); });
  // Loaded by the editor but placed nowhere.
  make(134, 20, 20, [](Canvas& c) { c.fill(0, 0, 20, 20, kPanel); });
  make(280, 16, 16, [](Canvas& c) { c.fill(0, 0, 16, 16, kPanel); });
  make(311, 16, 16, [](Canvas& c) { c.fill(0, 0, 16, 16, kPanel); });
  make(286, 30, 12, [](Canvas& c) { c.fill(0, 0, 30, 12, kPanel); });
  // One failed file is enough to make the whole run fail.
  return ok ? 0 : 1;
}
