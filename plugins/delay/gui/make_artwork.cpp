// Writes the delay editor's pictures and its font as APIC files at build time; the build compiles them into
// the plug-in as resources. Every picture is an 8-bit palette picture; the round ones (knob frames,
// pointers, handles, edit rings, markers) carry an opacity plane. Text on the backgrounds and the font strip
// come from a packaged TrueType face through FreeType.
//
//   delay_make_artwork <output folder>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/delay/gui/artwork_kit.h"
#include "plugins/delay/gui/artwork_table.h"

namespace {

using namespace artwork;

// ---- colours of the editor

const Rgba kBack = rgb(52, 64, 72);
const Rgba kPanelFace = rgb(70, 86, 96);
const Rgba kDark = rgb(30, 38, 44);
const Rgba kLabel = rgb(200, 214, 222);
const Rgba kScreen = rgb(150, 176, 150);
const Rgba kMetal = rgb(170, 180, 186);
const Rgba kOrange = rgb(236, 150, 40);
const Rgba kTap[4] = {rgb(210, 60, 50), rgb(60, 110, 220), rgb(60, 180, 80), rgb(235, 145, 35)};

// ---- backgrounds, drawn from the layout of the controls

struct Lab {
  const char* text;
  int x, y;
};

void text_screen(Canvas& c, int x, int y, int w, int h) {
  c.rect(x, y, x + w, y + h, kScreen);
  c.frame(x - 1, y - 1, x + w + 1, y + h + 1, kDark);
}

// A numeric panel's value area and LFO area (the screens under the text boxes).
void value_area(Canvas& c, Face& small, int x0, int y0) {
  c.panel(x0 + 2, y0 + 2, x0 + 110, y0 + 84, kPanelFace);
  text_screen(c, x0 + 10, y0 + 30, 88, 12);
  text_screen(c, x0 + 18, y0 + 46, 72, 12);
  text_screen(c, x0 + 18, y0 + 62, 72, 12);
  label(c, small, "PARAMETER", x0 + 56, y0 + 10, kLabel);
}

void lfo_area(Canvas& c, Face& small, int x0, int y0) {
  c.panel(x0 + 2, y0 + 2, x0 + 312, y0 + 84, kPanelFace);
  label(c, small, "LFO PERIOD", x0 + 53, y0 + 8, kLabel);
  label(c, small, "LFO DEPTH", x0 + 118, y0 + 8, kLabel);
  text_screen(c, x0 + 17, y0 + 27, 72, 12);
  text_screen(c, x0 + 82, y0 + 27, 72, 12);
  // The ten waveform cells: the switch at (161, 47), cells 28.67 pixels wide, 13 high.
  static const int kWave[10] = {0, 1, 2, 7, 9, 3, 5, 4, 6, 8};
  static const char* const kNames[10] = {"SIN", "TRI", "SQR", "RUP", "CUP", "RDN", "CDN", "RND", "BRN", "RED"};
  label(c, small, "WAVEFORM", x0 + 232, y0 + 8, kLabel);
  for (int i = 0; i < 10; ++i) {
    const int cx = x0 + 161 + static_cast<int>(std::lround(28.6667 * (i % 5))), cy = y0 + 47 + 13 * (i / 5);
    c.rect(cx, cy, cx + 28, cy + 12, kDark);
    label(c, small, kNames[kWave[i]], cx + 14, cy + 1, kLabel);
  }
}

void knob_well(Canvas& c, int cx, int cy, int r) { c.ring(cx, cy, r - 2, r, kDark); }

void background_top(Face& big, Face& small) {
  Canvas c(700, 150, kBack);
  // Top row 1: setup group 0..343, tempo group 344..487, preset group 488..699 (rows 0..66).
  c.panel(2, 2, 342, 65, kPanelFace);
  label(c, big, "DRAVELIN", 90, 14, kLabel);
  label(c, small, "stereo delay", 90, 40, kLabel);
  c.panel(346, 2, 486, 65, kPanelFace);
  label(c, small, "S/BEAT", 344 + 24, 4, kLabel);
  label(c, small, "TEMPO", 344 + 67, 14, kLabel);
  text_screen(c, 344 + 31, 28, 72, 12);
  c.panel(490, 2, 698, 65, kPanelFace);
  label(c, small, "PROGRAMS", 488 + 80, 4, kLabel);
  label(c, small, "STORE", 488 + 182, 4, kLabel);
  label(c, small, "FADE", 488 + 50, 56, kLabel);
  text_screen(c, 488 + 122, 42, 24, 12);
  c.rect(488 + 10, 45 - 1, 488 + 100, 45 + 2, kDark);
  // Top row 2 (rows 67..149): dry group 0..131, tap strips 132 + 142k.
  c.panel(2, 69, 130, 148, kPanelFace);
  label(c, small, "PRE-DELAY", 83, 71, kLabel);
  label(c, small, "SUSTAIN", 34, 71 + 16, kLabel);
  knob_well(c, 83, 67 + 47, 28);
  for (int k = 0; k < 4; ++k) {
    const int x0 = 132 + 142 * k, y0 = 67;
    c.panel(x0 + 2, y0 + 2, x0 + 140, y0 + 81, kPanelFace);
    c.rect(x0 + 4, y0 + 4, x0 + 10, y0 + 79, kTap[k]);
    label(c, small, ("TAP " + std::to_string(k + 1)).c_str(), x0 + 40, y0 + 4, kLabel);
    c.rect(x0 + 75, y0 + 16 - 1, x0 + 75 + 56, y0 + 16 + 2, kDark);
    label(c, small, "TIME", x0 + 40, y0 + 34, kLabel);
    label(c, small, "LEVEL", x0 + 78, y0 + 79 - 10, kLabel);
    label(c, small, "PAN", x0 + 123, y0 + 79 - 10, kLabel);
    knob_well(c, x0 + 78, y0 + 64, 16);
    knob_well(c, x0 + 123, y0 + 64, 16);
  }
  write_picture("bkg_top", c, false);
}

void background_line(const std::string& name, int line) {
  Face big(kSansBold, 12), small(kSans, 8);
  Canvas c(700, 232, kBack);
  c.panel(2, 2, 698, 230, kPanelFace);
  label(c, big, line == 0 ? "DELAY 1" : "DELAY 2", 60, 8, kLabel);
  // Time fader track at (243, 34), 404 long.
  label(c, small, "TIME", 243 + 202, 8, kLabel);
  c.rect(243, 34 - 2, 243 + 404, 34 + 3, kDark);
  for (int i = 0; i <= 16; ++i) c.rect(243 + i * 404 / 16, 34 + 8, 243 + i * 404 / 16 + 1, 34 + 14, kLabel);
  // Filter type switch cells at (243, 66): 2 x 2 cells of 50 x 27.
  label(c, small, "FILTER", 243 + 50, 58 - 8, kLabel);
  static const Lab kMiddle[] = {{"LEVEL", 405, 95}, {"PAN", 488, 95}, {"DRIVE", 618, 94}, {"HS FREQ", 405, 183},
                                {"HS LEVEL", 488, 183}};
  for (const Lab& l : kMiddle) {
    knob_well(c, l.x, l.y, 28);
    label(c, small, l.text, l.x, l.y - 40, kLabel);
  }
  const int reso_x = line == 0 ? 103 : 53, reso_y = line == 0 ? 55 : 72, q_x = line == 0 ? 67 : 68;
  const Lab kBig[] = {{"CUTOFF", 290, 184}, {"RESONANCE", reso_x, reso_y}, {"Q", q_x, 184}};
  for (const Lab& l : kBig) {
    knob_well(c, l.x, l.y, 46);
    label(c, small, l.text, l.x + 60, l.y - 40, kLabel);
  }
  // Feedback fader at (540, 95), travel 109 down; distortion type at (620, 200), travel 69 up.
  label(c, small, "FEEDBACK", 540 + 3, 95 - 22, kLabel);
  c.rect(540 - 1, 95, 540 + 2, 95 + 110, kDark);
  label(c, small, "DIST", 620 + 3, 200 + 16, kLabel);
  c.rect(620 - 1, 200 - 69, 620 + 2, 200 + 1, kDark);
  write_picture(name, c, false);
}

void background_main(Face& big, Face& small) {
  Canvas c(700, 86, kBack);
  // Delay-2 group 0..111, value area 112..223, LFO area 224..537, separation group 538..699.
  c.panel(2, 2, 110, 84, kPanelFace);
  label(c, small, "DELAY 2", 84, 8, kLabel);
  value_area(c, small, 112, 0);
  lfo_area(c, small, 224, 0);
  c.panel(540, 2, 698, 84, kPanelFace);
  label(c, small, "FEEDBACK SEPARATION", 538 + 81, 8, kLabel);
  c.rect(538 + 13, 48 - 1, 538 + 13 + 86, 48 + 2, kDark);
  (void)big;
  write_picture("bkg_main", c, false);
}

void background_nodelay2(Face& big) {
  Canvas c(700, 232, kBack);
  c.panel(2, 2, 698, 230, rgb(44, 54, 60));
  label(c, big, "DELAY 2 OFF", 350, 108, rgb(110, 124, 132));
  write_picture("bkg_nodelay2", c, false);
}

// ---- controls

// A knob body centred at the picture's origin: rim, face and ridges, drawn for one rotation angle.
Canvas knob(int w, int h, double cx, double cy, double r, int ridges, double turn, Rgba face) {
  Canvas c(w, h);
  c.disc(cx, cy, r, rgb(20, 24, 28));
  c.disc(cx, cy, r - 1.5, face);
  for (int i = 0; i < ridges; ++i) {
    const double a = 2 * kPi * (turn + static_cast<double>(i) / ridges);
    c.line(cx + (r - 4) * std::cos(a), cy - (r - 4) * std::sin(a), cx + (r - 1.5) * std::cos(a), cy - (r - 1.5) * std::sin(a),
           1.5, rgb(40, 46, 50));
  }
  c.disc(cx, cy, r * 0.55, rgb(120, 130, 136));
  return c;
}

void knobs() {
  // Big knob: 4 frames of a 32-ridge knob, 1/128 turn apart; its shadow, pointer and edit ring.
  for (int k = 0; k < 4; ++k)
    write_picture("kn_01e_" + std::to_string(k), knob(73, 73, 36.5, 36.5, 34, 32, k / 128.0, kMetal), true);
  {
    Canvas c(87, 86);
    c.disc(43.5, 43, 42, rgb(0, 0, 0, 0.35));
    write_picture("kn_01e_p", c, true);
  }
  {
    Canvas c(12, 3);
    c.rect(0, 0, 12, 3, kOrange);
    write_picture("kn_01e_spn", c, true);
  }
  {
    Canvas c(95, 95);
    c.ring(47.5, 47.5, 44, 47, kOrange);
    write_picture("kn_01e_s", c, true);
  }
  // Middle knob: 8 frames of a 7-ridge knob, 1/56 turn apart (origins as the table gives them).
  for (int k = 0; k < 8; ++k) {
    const auto& e = dravelin::kPictureTable[static_cast<std::size_t>(15 + k)];
    write_picture(e.name, knob(41, 41, e.x + 0.5, e.y + 0.5, 19, 7, k / 56.0, kMetal), true);
  }
  {
    Canvas c(47, 47);
    c.disc(23.5, 23.5, 23, rgb(0, 0, 0, 0.35));
    write_picture("kn_02_p", c, true);
  }
  {
    Canvas c(8, 3);
    c.rect(0, 0, 8, 3, kOrange);
    write_picture("kn_02_spn", c, true);
  }
  {
    Canvas c(51, 51);
    c.ring(25.5, 25.5, 23, 25.5, kOrange);
    write_picture("kn_02_s", c, true);
  }
  // Tap knobs: one coloured frame each and a dot pointer.
  static const char* const kColour[4] = {"r", "b", "g", "o"};
  for (int k = 0; k < 4; ++k) {
    Canvas c(23, 23);
    c.disc(11.5, 11.5, 11, rgb(20, 24, 28));
    c.disc(11.5, 11.5, 9.5, kTap[k]);
    write_picture(std::string("kn_03") + kColour[k], c, true);
    Canvas p(7, 7);
    p.disc(3.5, 3.5, 2.5, rgb(245, 245, 245));
    write_picture(std::string("kn_03") + kColour[k] + "_spn", p, true);
  }
  {
    Canvas c(27, 27);
    c.ring(13.5, 13.5, 11.5, 13.5, kOrange);
    write_picture("kn_03_s", c, true);
  }
  {
    // LFO knob: one frame that turns with the value, its mark drawn upwards.
    Canvas c(33, 34);
    c.disc(16.5, 17.5, 15, rgb(20, 24, 28));
    c.disc(16.5, 17.5, 13.5, kMetal);
    c.line(16.5, 17.5, 16.5 + 12 * std::cos(2 * kPi * 0.625), 17.5 - 12 * std::sin(2 * kPi * 0.625), 2.5, kOrange);
    write_picture("kn_04", c, true);
  }
}

// A fader handle: a cap with a line across its travel.
void handle(const std::string& name, int w, int h, int ox, int oy, bool across_x, Rgba face) {
  Canvas c(w, h);
  c.rect(0, 0, w, h, rgb(20, 24, 28));
  c.rect(1, 1, w - 1, h - 1, face);
  if (across_x)
    c.rect(0, oy - 1, w, oy + 1, kDark);
  else
    c.rect(ox - 1, 0, ox + 1, h, kDark);
  write_picture(name, c, true);
}

// An edit highlight: an outline of the area.
void outline(const std::string& name, int w, int h) {
  Canvas c(w, h);
  c.frame(0, 0, w, h, kOrange);
  write_picture(name, c, true);
}

void faders() {
  handle("fd_01", 29, 17, 14, 8, true, kMetal);
  outline("fd_01_s_fdbk", 24, 127);
  handle("fd_02", 19, 49, 9, 24, false, kMetal);
  outline("fd_02_s", 110, 8);
  handle("fd_03", 9, 23, 4, 11, false, kMetal);
  outline("fd_03_s", 98, 8);
  static const char* const kColour[4] = {"r", "b", "g", "o"};
  for (int k = 0; k < 4; ++k) handle(std::string("fd_04") + kColour[k], 13, 29, 6, 14, false, kTap[k]);
  outline("fd_04_s", 68, 10);
  handle("fd_05", 19, 57, 9, 28, false, kMetal);
  outline("fd_05_s", 423, 24);
}

// A button face, raised (state 0) or pressed (state 1), with a label.
void button(const std::string& name, int w, int h, bool pressed, const std::string& text, Face& f, Rgba face) {
  Canvas c(w, h, kDark);
  c.rect(1, 1, w - 1, h - 1, pressed ? kOrange : face);
  if (!pressed) c.rect(1, 1, w - 1, 2, rgb(200, 210, 215));
  if (!text.empty()) label(c, f, text, w / 2, (h - 9) / 2, pressed ? kDark : kLabel);
  write_picture(name, c, false);
}

void buttons(Face& small) {
  for (int i = 1; i <= 8; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "pb_%02d", i);
    for (int s = 0; s < 2; ++s) button(std::string(n) + "_" + std::to_string(s), 17, 17, s == 1, std::to_string(i), small, kPanelFace);
  }
  for (int s = 0; s < 2; ++s) {
    button("pb_09_" + std::to_string(s), 37, 16, s == 1, "LOAD", small, kPanelFace);
    button("pb_10_" + std::to_string(s), 37, 16, s == 1, "SAVE", small, kPanelFace);
    button("pb_54_" + std::to_string(s), 73, 32, s == 1, "SETUP", small, kPanelFace);
  }
  // Spin: up arrow above the handle, down arrow below (pressed pictures are the same, one pixel lower right
  // through their origins).
  for (int s = 0; s < 2; ++s) {
    const Rgba face = s ? kOrange : kMetal;
    Canvas up(19, 20, kDark);
    up.rect(1, 1, 18, 19, face);
    up.line(5, 13, 9.5, 6, 2, kDark);
    up.line(9.5, 6, 14, 13, 2, kDark);
    write_picture("sp_01_up_" + std::to_string(s), up, false);
    Canvas hnd(29, 22, kDark);
    hnd.rect(1, 1, 28, 21, face);
    for (int y = 6; y < 18; y += 4) hnd.rect(5, y, 24, y + 1, kDark);
    write_picture("sp_01_hnd_" + std::to_string(s), hnd, false);
    Canvas dwn(19, 20, kDark);
    dwn.rect(1, 1, 18, 19, face);
    dwn.line(5, 7, 9.5, 14, 2, kDark);
    dwn.line(9.5, 14, 14, 7, 2, kDark);
    write_picture("sp_01_dwn_" + std::to_string(s), dwn, false);
  }
  // Flip-flops: a lamp off (state 0) and on (state 1).
  const struct {
    const char* name;
    int w, h;
  } kFlips[] = {{"ff_01", 23, 21}, {"ff_02", 37, 35}, {"ff_03", 22, 30}};
  for (const auto& f : kFlips)
    for (int s = 0; s < 2; ++s) {
      Canvas c(f.w, f.h, kDark);
      c.rect(1, 1, f.w - 1, f.h - 1, kPanelFace);
      c.disc((f.w - 1) / 2.0 + 0.5, (f.h - 1) / 2.0 + 0.5, std::min(f.w, f.h) / 2.0 - 4, s ? kOrange : rgb(60, 40, 20));
      write_picture(std::string(f.name) + "_" + std::to_string(s), c, false);
    }
  // Switch cells: the selected waveform's frame, the filter type's lit cell and the filter labels.
  outline("sw_01_0", 28, 12);
  for (int s = 0; s < 4; ++s) {
    Canvas c(50, 27, kOrange);
    c.rect(2, 2, 48, 25, rgb(250, 200, 120));
    write_picture("sw_02_" + std::to_string(s), c, true);
  }
  {
    // The four filter types in the cells of their states: 1 top left, 2 top right, 3 bottom right,
    // 0 bottom left.
    Canvas c(101, 55);
    c.frame(0, 0, 101, 55, kDark);
    static const char* const kNames[4] = {"LOW", "HIGH", "RESO", "BAND"};
    const int cell_x[4] = {0, 0, 51, 51}, cell_y[4] = {28, 0, 0, 28};
    for (int s = 0; s < 4; ++s) label(c, small, kNames[s], cell_x[s] + 25, cell_y[s] + 9, kDark);
    write_picture("sw_02_p", c, true);
  }
  // Markers.
  for (int s = 0; s < 2; ++s) {
    Canvas c(11, 11);
    c.disc(5.5, 5.5, 5, s ? rgb(60, 220, 90) : rgb(230, 60, 50));
    write_picture("tl_01_" + std::to_string(s), c, true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: delay_make_artwork <output folder>\n");
    return 2;
  }
  g_folder = argv[1];
  try {
    Face big(kSansBold, 14), small(kSans, 8);
    arrows();
    background_top(big, small);
    background_line("bkg_delay1", 0);
    background_main(big, small);
    background_line("bkg_delay2", 1);
    background_nodelay2(big);
    knobs();
    faders();
    buttons(small);
    font();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "delay_make_artwork: %s\n", e.what());
    return 1;
  }
  return 0;
}
