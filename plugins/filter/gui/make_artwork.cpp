// Writes the filter editor's pictures and its font as APIC files at build time; the build compiles them into
// the plug-in as resources. Every picture is an 8-bit palette picture; the round ones (knob frames, pointers,
// handles, toggles, markers) carry an opacity plane. The background's labels come from FreeType.
//
//   filter_make_artwork <output folder>
#include <string>

#include "plugins/delay/gui/artwork_kit.h"
#include "plugins/filter/gui/artwork_table.h"

namespace {

using namespace artwork;

const Rgba kBack = rgb(38, 44, 58);
const Rgba kStrip = rgb(56, 62, 80);
const Rgba kDark = rgb(16, 20, 28);
const Rgba kLabel = rgb(210, 216, 230);
const Rgba kScreen = rgb(168, 190, 200);
const Rgba kMetal = rgb(176, 182, 196);
const Rgba kLit = rgb(240, 170, 50);

// A text box's screen in window coordinates: its position, half width or offset, and size.
void screen(Canvas& c, int left, int top, int w, int h) {
  c.rect(left, top, left + w, top + h, kScreen);
  c.frame(left - 1, top - 1, left + w + 1, top + h + 1, kDark);
}

void background(Face& small) {
  Canvas c(300, 335, kBack);
  c.panel(0, 0, 300, 50, kStrip);
  c.panel(0, 50, 300, 335, kBack);
  // Preset strip: the time box; labels beside the bank buttons.
  screen(c, 156, 28, 24, 12);
  label(c, small, "LOAD", 81, 43, kLabel);
  label(c, small, "SAVE", 201, 43, kLabel);
  label(c, small, "STORE", 232, 2, kLabel);
  // Main panel: the value screens under the text boxes (main group top at y = 50).
  const struct {
    int x, y, w;
  } kBoxes[] = {{144 - 36, 217, 72}, {40 - 36, 263, 72}, {32 - 12, 41, 24},
                {260 - 36, 147, 72}, {40 - 36, 156, 72}, {260 - 36, 263, 72}};
  for (const auto& b : kBoxes) screen(c, b.x, b.y + 50, b.w, 12);
  const struct {
    const char* text;
    int x, y;
  } kLabels[] = {{"CUTOFF", 150, 100},    {"RESONANCE", 40, 236}, {"BANDS", 66, 62},
                 {"DIST GAIN", 260, 110}, {"PRE POST", 256, 56},  {"SPACING", 40, 110},
                 {"EVOLUTION", 260, 236}, {"TONE", 145, 290},     {"NOTE", 178, 131}};
  for (const auto& l : kLabels) label(c, small, l.text, l.x, l.y, kLabel);
  // The tone fader's track.
  c.rect(100, 310, 191, 312, kDark);
  write_picture("bkg_21_main", c, false);
}

Canvas knob(int w, int h, double cx, double cy, double r, int ridges, double turn) {
  Canvas c(w, h);
  c.disc(cx, cy, r, kDark);
  c.disc(cx, cy, r - 1.5, kMetal);
  for (int i = 0; i < ridges; ++i) {
    const double a = 2 * kPi * (turn + static_cast<double>(i) / ridges);
    c.line(cx + (r - 4) * std::cos(a), cy - (r - 4) * std::sin(a), cx + (r - 1.5) * std::cos(a),
           cy - (r - 1.5) * std::sin(a), 1.5, rgb(60, 66, 76));
  }
  c.disc(cx, cy, r * 0.55, rgb(120, 128, 140));
  return c;
}

// A pointer: a bar from the origin (0, 1) to the right, in the lit colour.
void pointer(const std::string& name, int length) {
  Canvas c(length, 3);
  c.rect(0, 0, length, 3, kLit);
  write_picture(name, c, true);
}

void knobs() {
  for (int k = 0; k < 4; ++k)
    write_picture("kn_11_" + std::to_string(k), knob(73, 73, 36.5, 36.5, 34, 32, k / 128.0), true);
  {
    Canvas c(87, 86);
    c.disc(43.5, 43, 42, rgb(0, 0, 0, 0.35));
    write_picture("kn_11_p", c, true);
  }
  pointer("kn_11_spn", 10);
  const int kOrigin[8][2] = {{19, 20}, {20, 20}, {20, 19}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}};
  for (int k = 0; k < 8; ++k)
    write_picture("kn_12_" + std::to_string(k),
                  knob(41, 41, kOrigin[k][0] + 0.5, kOrigin[k][1] + 0.5, 18, 7, k / 56.0), true);
  {
    Canvas c(47, 47);
    c.disc(23.5, 23.5, 23, rgb(0, 0, 0, 0.35));
    write_picture("kn_12_p", c, true);
  }
  pointer("kn_12_spn", 6);
}

void handle(const std::string& name, int w, int h, int ox) {
  Canvas c(w, h);
  c.rect(0, 0, w, h, kDark);
  c.rect(1, 1, w - 1, h - 1, kMetal);
  c.rect(ox, 1, ox + 1, h - 1, kDark);
  write_picture(name, c, true);
}

// A toggle: a lamp, lit in its "on" picture.
void toggle(const std::string& name, int w, int h, bool lit) {
  Canvas c(w, h);
  c.rect(0, 0, w, h, kDark);
  c.rect(2, 2, w - 2, h - 2, lit ? kLit : rgb(70, 76, 90));
  write_picture(name, c, true);
}

void button(const std::string& name, int w, int h, bool pressed, const std::string& text, Face& f) {
  Canvas c(w, h, kDark);
  c.rect(1, 1, w - 1, h - 1, pressed ? kLit : kMetal);
  if (!text.empty()) label(c, f, text, w / 2, (h - 9) / 2, kDark);
  write_picture(name, c, false);
}

void controls(Face& small) {
  // "ff_10": store mode (off, on); "ff_11": the two toggles ("ff_11_1" is state 0, so it is the dark one).
  toggle("ff_10_0", 24, 19, false);
  toggle("ff_10_1", 24, 19, true);
  toggle("ff_11_0", 24, 17, true);
  toggle("ff_11_1", 24, 17, false);
  for (int i = 0; i < 8; ++i)
    for (int s = 0; s < 2; ++s)
      button("pb_3" + std::to_string(i + 1) + "_" + std::to_string(s), 17, 17, s == 1, std::to_string(i + 1),
             small);
  for (int s = 0; s < 2; ++s) {
    button("pb_39_" + std::to_string(s), 37, 16, s == 1, "", small);
    button("pb_40_" + std::to_string(s), 37, 16, s == 1, "", small);
    button("pb_55_" + std::to_string(s), 31, 31, s == 1, "SET", small);
  }
  handle("fd_03", 11, 27, 5);
  handle("fd_07", 7, 20, 3);
  for (int s = 0; s < 2; ++s) {
    const std::string k = std::to_string(s);
    for (const char* part : {"sp_03_up_", "sp_03_dwn_"}) {
      Canvas c(18, 12, kDark);
      c.rect(1, 1, 17, 11, s ? kLit : kMetal);
      const bool up = part[6] == 'u';
      c.line(5, up ? 8 : 3, 9, up ? 3 : 8, 1.5, kDark);
      c.line(9, up ? 3 : 8, 13, up ? 8 : 3, 1.5, kDark);
      write_picture(part + k, c, true);
    }
    Canvas h(26, 22, kDark);
    h.rect(1, 1, 25, 21, s ? rgb(200, 150, 60) : rgb(110, 116, 130));
    write_picture("sp_03_hnd_" + k, h, true);
  }
  // Markers: off (red) and on (green).
  for (int s = 0; s < 2; ++s) {
    Canvas c(11, 11);
    c.disc(5.5, 5.5, 5, s ? rgb(60, 220, 90) : rgb(230, 60, 50));
    write_picture("tl_01_" + std::to_string(s), c, true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: filter_make_artwork <output folder>\n");
    return 2;
  }
  g_folder = argv[1];
  try {
    Face small(kSans, 8);
    arrows();
    background(small);
    knobs();
    controls(small);
    font();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "filter_make_artwork: %s\n", e.what());
    return 1;
  }
  return 0;
}
