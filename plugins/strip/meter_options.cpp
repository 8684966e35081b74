/*
 * Runs the modal dialog that edits the meters' colours, brush pattern, ranges and timings on a
 * private working copy. MeterOptions_Open makes the one Dialog record that gDialog points to, and
 * WM_INITDIALOG fills its copy, builds that copy's own pens and brushes and creates the controls.
 * Colour and brush changes go into the copy at once and show in the preview, while the edit fields
 * are read when OK is clicked. Apply then exchanges the copy with the process record, and
 * WM_DESTROY frees whichever objects the dialog holds by then. The answer reaches the caller
 * through the done callback, 1 for OK and 0 for Cancel or closing.
 */
#include "plugins/strip/meter_options.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "plugins/controls/welkor.h"
#include "plugins/controls/welkor_values.h"
#include "plugins/controls/winutil.h"
#include "plugins/strip/meter_display_settings.h"

using namespace winui;

namespace {

// WM_COMMAND tells the controls apart by these ids. The edit fields use 100, 101 and 200, which
// match none of them, so their notifications change nothing.
constexpr int kOk = 1, kCancel = 2, kChange = 20, kReset = 21, kBrushList = 30, kElementList = 31;

// One edit field: its label, where it sits, which value it shows, the bit that shows it (0: always; the
// oscilloscope bit selects between two sets), its format and scale, and what "OK" accepts.
struct Field {
  // The label is also the lookup key of Typed and MeterOptions_Field, because ids repeat between
  // fields. A label changed here must change in Apply too, or its field is no longer read.
  const char* label;
  int x, y, w, h, id;
  // Index passed to MeterDisplaySettings_Value. The slot is read as a float, except index 23,
  // which is the integer frame rate.
  int value;
  std::uint32_t shownBy;  // 0 always, else the option bit
  int oscilloscope;       // 0 both modes, 1 only in it, -1 only outside
  const char* format;
  // With scale 1000 a stored 0.02 shows as 20.0, and a typed 20 is divided back to 0.02 before the
  // bounds are tested.
  float scale;     // shown = value × scale; stored = typed / scale
  float min, max;  // bounds of the stored value
};

// Max and Elec., Min and Pers., and Peak and Range share a place on the dialog, and the
// oscilloscope column is opposite in each pair, so one of the two is created. The captions beside
// the fields are drawn by Paint at fixed positions, so a field moved here needs its caption moved
// there.
const Field kFields[] = {
    {"From", 210, 238, 65, 22, 100, 15, 0, 0, "%0.1f", 1, -90, 24},
    {"To", 210, 261, 65, 22, 101, 16, 0, 0, "%0.1f", 1, -90, 24},
    {"Max", 130, 310, 48, 20, 100, 18, 0, -1, "%0.1f", 1, -200, 100},
    {"Elec.", 130, 310, 48, 20, 100, 29, 0, 1, "%0.1f", 1000, 0.005f, 0.1f},
    {"Min", 130, 333, 48, 20, 101, 17, 0, -1, "%0.1f", 1, -199, 101},
    {"Pers.", 130, 333, 48, 20, 101, 30, 0, 1, "%0.1f", 1000, 0, 0.3f},
    {"At", 225, 310, 50, 22, 200, 25, kMeterOptionZero, 0, "%0.2f", 1, -24, 24},
    {"Atck.", 240, 408, 48, 20, 200, 27, kMeterOptionAttack, 0, "%0.1f", 1, 0, 96},
    {"Reduc. Min", 35, 455, 48, 20, 100, 24, kMeterOptionReduction, 0, "%.1f", 1, -60, -6},
    {"Hz", 30, 455, 53, 20, 100, 32, kMeterOptionDiapason, 0, "%.1f", 1, 20, 15000},
    {"unity/s", 140, 455, 48, 20, 100, 28, kMeterOptionPhase, 0, "%.1f", 1, 0.0999f, 30},
    {"Sec.", 240, 455, 48, 20, 200, 26, kMeterOptionSyncDelay, 0, "%0.3f", 1, 0, 5},
    {"Range", 140, 385, 48, 20, 100, 31, 0, 1, "%0.1f", 1, 0, 100},
    {"Peak", 140, 385, 48, 20, 100, 21, 0, -1, "%0.1f", 1, 0.1f, 100},
    {"Level", 140, 408, 48, 20, 101, 22, 0, -1, "%0.1f", 1, 0.1f, 100},
    {"N :", 240, 385, 48, 20, 100, 23, 0, 0, "%i", 1, 2, 30},
};
constexpr int kFieldCount = static_cast<int>(std::size(kFields));

// The position in this list is the element number used throughout: the list box row, the index
// into kElementObjects and the result of PreviewElement. The two tables must keep the same order.
const char* const kElements[14] = {
    "Max Clip/Max Level",           "Clip/Max Level (Border)",     "Clip/Max Level (Brush)",
    "Nominal Level (Border)",       "Nominal Level (Brush)",       "Reduc./dynamic Level (Border)",
    "Reduc./dynamic Level (Brush)", "Max Average Level",           "Average Level (Border)",
    "Average Level (Brush)",        "Phase Correlator +",          "Phase Correlator -",
    "Electron Color (Oscillo)",     "Screen Persistence (Oscillo)"};
// The value each element edits and the objects made from it: a pen, the two patterned brushes of a brush
// index, a solid brush (-1: none).
struct ElementObjects {
  int value, pen, brush, solid;
};
// For example, element 4, "Nominal Level (Brush)", edits value 3 and rebuilds the nominal
// patterned brushes, while element 12 edits value 10 and rebuilds both a pen and solid brush 0.
const ElementObjects kElementObjects[14] = {{8, kPenMax, -1, -1},
                                            {4, kPenClip, -1, -1},
                                            {5, -1, kBrushClip, -1},
                                            {2, kPenNominal, -1, -1},
                                            {3, -1, kBrushNominal, -1},
                                            {6, kPenReduction, -1, -1},
                                            {7, -1, kBrushReduction, -1},
                                            {9, kPenAverageMax, -1, -1},
                                            {0, kPenAverage, -1, -1},
                                            {1, -1, kBrushAverage, -1},
                                            {12, -1, -1, 2},
                                            {13, -1, -1, 3},
                                            {10, kPenElectron, -1, 0},
                                            {11, kPenPersistence, -1, 1}};

// An element takes a new colour: its value, and the objects made from it anew.
void Recolour(MeterDisplaySettings* s, int element, COLORREF colour) {
  const ElementObjects& o = kElementObjects[element];
  *MeterDisplaySettings_Value(s, o.value) = colour;
  if (o.pen >= 0) {
    // The old pen is deleted before its handle is overwritten, since nothing else in the working
    // copy refers to it and it would leak.
    if (s->pens[o.pen]) DeleteObject(s->pens[o.pen]);
    s->pens[o.pen] = CreatePen(PS_SOLID, 0, colour);
  }
  // A patterned brush exists once per orientation, and both must take the colour, though the
  // preview here paints with orientation 0 alone.
  if (o.brush >= 0)
    for (int orientation = 0; orientation < 2; ++orientation)
      s->patterned[orientation][o.brush] = MeterDisplaySettings_MakeBrush(
          s->patterned[orientation][o.brush], &s->patterns[orientation][o.brush], s->brushType, colour,
          orientation == 0 ? 1 : 0);
  if (o.solid >= 0) {
    if (s->solid[o.solid]) DeleteObject(s->solid[o.solid]);
    s->solid[o.solid] = CreateSolidBrush(colour);
  }
}

// The row number is stored as brushType, so the order carries meaning, and the selection handler
// accepts 0 to 6 to match these seven rows.
const char* const kBrushes[7] = {"Solid Brush", "Line 1", "Line 2", "Line 3", "Line 4", "Point 1", "Point 2"};

struct Dialog {
  HWND owner = nullptr;
  int x = 0, y = 0;
  std::uint32_t options = 0;
  HWND window = nullptr;
  // Owns its pens and brushes separately from the process record. After OK it holds the previous
  // process record instead.
  MeterDisplaySettings work{};
  int element = 0;
  // Indexed like kFields. An entry stays null when the options hide that field, and the lookups by
  // label treat null as absent.
  HWND fields[kFieldCount] = {};
  WindowMover mover{};
  std::function<void(int)> done;
};

// The open dialog, or null. It doesn't own the record, which lives in the completion handed to
// DialogBoxIndirectParamA, so delayed callbacks must test it before using the dialog.
Dialog* gDialog = nullptr;

// Both conditions must hold: the mode (oscilloscope or not) and the option bit. With only the
// oscilloscope bit set, Elec. passes, Max fails on the mode and At fails on its missing bit.
bool Shown(const Field& f, std::uint32_t options) {
  const bool scope = (options & kMeterOptionOscilloscope) != 0;
  if (f.oscilloscope == 1 && !scope) return false;
  if (f.oscilloscope == -1 && scope) return false;
  return f.shownBy == 0 || (options & f.shownBy) != 0;
}

// The value slots are addressed as colours, and this reads the same 32 bits as a float. It must
// not be used for index 23, whose bits are an integer.
float& FloatValue(MeterDisplaySettings* s, int index) {
  return *reinterpret_cast<float*>(MeterDisplaySettings_Value(s, index));
}

std::string FieldText(const Field& f, MeterDisplaySettings* s) {
  char text[64];
  // The frame rate is an integer, so it bypasses FloatValue and the scale, and its "%i" format
  // must never be given the double passed below.
  if (f.value == 23)
    std::snprintf(text, sizeof text, "%i", s->framesPerSecond);
  else
    std::snprintf(text, sizeof text, f.format, static_cast<double>(FloatValue(s, f.value) * f.scale));
  return text;
}

// Needs d->window set, as it becomes the parent. The child id travels in the menu argument, as
// Windows expects for child windows.
HWND Make(Dialog* d, const char* cls, const char* text, DWORD style, DWORD ex, int x, int y, int w, int h,
          int id, unsigned font) {
  HWND c = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, d->window,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  if (c) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(font)), 0);
  return c;
}

// Runs once from WM_INITDIALOG, after the working copy is filled, because the brush selection and
// the field texts are taken from it.
void CreateControls(Dialog* d) {
  Make(d, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 110, 492, 90, 25, kOk, 5);
  Make(d, "BUTTON", "Cancel", WS_TABSTOP, 0, 205, 492, 90, 25, kCancel, 4);
  HWND elements = Make(d, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 95, 5, 200,
                       152, kElementList, 4);
  for (const char* e : kElements) SendMessageA(elements, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
  const bool scope = (d->options & kMeterOptionOscilloscope) != 0;
  // In oscilloscope mode the first selection is the electron colour, row 12, otherwise the first
  // row.
  d->element = scope ? 12 : 0;
  SendMessageA(elements, LB_SETCURSEL, static_cast<WPARAM>(d->element), 0);
  HWND brushes = Make(d, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 210, 160, 85,
                      50, kBrushList, 4);
  for (const char* b : kBrushes) SendMessageA(brushes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b));
  SendMessageA(brushes, LB_SETCURSEL, static_cast<WPARAM>(d->work.brushType), 0);
  Make(d, "BUTTON", "Change", WS_TABSTOP, 0, 155, 160, 50, 22, kChange, 4);
  Make(d, "BUTTON", "Reset", WS_TABSTOP, 0, 155, 185, 50, 22, kReset, 4);
  for (int i = 0; i < kFieldCount; ++i) {
    const Field& f = kFields[i];
    if (!Shown(f, d->options)) continue;
    d->fields[i] = Make(d, "EDIT", FieldText(f, &d->work).c_str(), ES_AUTOHSCROLL | WS_TABSTOP,
                        WS_EX_CLIENTEDGE, f.x, f.y, f.w, f.h, f.id, 6);
  }
}

// Reads a field; false when it is not shown or its value is outside its bounds.
bool Typed(Dialog* d, const char* label, float* stored) {
  for (int i = 0; i < kFieldCount; ++i) {
    if (std::strcmp(kFields[i].label, label) != 0 || !d->fields[i]) continue;
    char text[256] = {};
    GetWindowTextA(d->fields[i], text, sizeof text);
    const float v = WinUtil_ParseFloat(text) / kFields[i].scale;
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!(v >= kFields[i].min && v <= kFields[i].max)) return false;
    *stored = v;
    return true;
  }
  return false;
}

// Each field is taken on its own: a hidden or refused one keeps the working copy's value while the
// others still apply. The order matters where one value is checked against another read before it.
void Apply(Dialog* d) {
  MeterDisplaySettings& s = d->work;
  float v;
  if (Typed(d, "From", &v)) s.nominalDb = v;
  if (Typed(d, "To", &v)) s.clipDb = v;
  // Keeps the clip level at least 1 dB above the nominal level, whichever of the two was typed.
  // From 0 with To -5 ends as 0 and 1.
  if (s.clipDb - s.nominalDb < 1) s.clipDb = s.nominalDb + 1;
  if (Typed(d, "Max", &v)) s.levelMaxDb = v;
  if (Typed(d, "Elec.", &v)) s.electronDelay = v;
  if (Typed(d, "Min", &v)) {
    s.levelMinDb = v;
    // The minimum wins over the maximum: with Min -10 and Max -20, the maximum becomes -9.
    if (s.levelMaxDb - s.levelMinDb < 1) s.levelMaxDb = s.levelMinDb + 1;
  }
  if (Typed(d, "Pers.", &v)) s.persistenceDelay = v;
  if (Typed(d, "At", &v)) s.zeroOffsetDb = v;
  if (Typed(d, "Atck.", &v)) s.attack = v;
  if (Typed(d, "Reduc. Min", &v)) s.reductionMinDb = v;
  if (Typed(d, "Hz", &v)) s.diapason = v;
  if (Typed(d, "unity/s", &v)) s.phaseRelease = v;
  if (Typed(d, "Sec.", &v)) s.syncDelay = v;
  if (Typed(d, "Range", &v)) s.rangeRelease = v;
  if (Typed(d, "Peak", &v)) s.peakRelease = v;
  if (Typed(d, "Level", &v)) {
    s.levelRelease = v;
    // Read after Peak, so the comparison uses the newly typed peak release. Peak 20 with Level 10
    // stores 20 for both.
    if (s.levelRelease < s.peakRelease) s.levelRelease = s.peakRelease;
  }
  // The bounds are tested before the fraction is cut off, so 12.9 becomes 12 and the result stays
  // within 2 to 30.
  if (Typed(d, "N :", &v)) s.framesPerSecond = static_cast<std::int32_t>(std::trunc(v));
  // The working copy becomes the process record in one copy; the old record's objects go with the dialog.
  MeterDisplaySettings* process = MeterDisplaySettings_Get();
  // Without a process record the working copy keeps its own objects, which WM_DESTROY then frees.
  if (!process) return;
  const MeterDisplaySettings old = *process;
  *process = s;
  // Handing the old record to the dialog is what keeps ownership single: WM_DESTROY frees the
  // working copy's objects, and without this line it would free those the process record has just
  // taken.
  s = old;
}

// Leaves its pen and brush selected in the device context, so each drawing step selects what it
// needs rather than relying on the one before.
void Rect(HDC dc, HPEN pen, HBRUSH brush, int l, int t, int r, int b) {
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  Rectangle(dc, l, t, r, b);
}
void Line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Draws the sample meters, the selected element's swatch and the captions from the working copy.
// Later shapes cover earlier ones, so the order counts.
void Paint(Dialog* d, HDC dc) {
  const MeterDisplaySettings& s = d->work;
  HBRUSH back = Welkor_GetBrush(0);
  Rect(dc, Welkor_GetPen(13), back, 3, 3, 87, 430);
  Rect(dc, s.pens[kPenAverage], s.patterned[0][kBrushAverage], 10, 200, 40, 423);
  Rect(dc, s.pens[kPenClip], back, 10, 50, 40, 200);
  // Lies over the upper part of the clip frame just drawn (50 to 100 of 50 to 200). Drawn before
  // it, the reduction block would be covered by the frame's background fill.
  Rect(dc, s.pens[kPenReduction], s.patterned[0][kBrushReduction], 10, 50, 40, 100);
  // Three lines form a bracket open to the right. The swatch for elements 0 and 7 repeats that
  // shape.
  Line(dc, s.pens[kPenMax], 10, 50, 40, 50);
  Line(dc, s.pens[kPenMax], 10, 50, 10, 10);
  Line(dc, s.pens[kPenMax], 10, 10, 40, 10);
  Line(dc, s.pens[kPenAverageMax], 10, 200, 40, 200);
  Line(dc, s.pens[kPenAverageMax], 10, 200, 10, 160);
  Line(dc, s.pens[kPenAverageMax], 10, 160, 40, 160);
  Rect(dc, s.pens[kPenAverage], s.patterned[0][kBrushAverage], 50, 150, 80, 423);
  Rect(dc, s.pens[kPenNominal], s.patterned[0][kBrushNominal], 50, 80, 80, 150);
  Rect(dc, s.pens[kPenClip], s.patterned[0][kBrushClip], 50, 10, 80, 80);
  // The selected element's swatch.
  Rect(dc, Welkor_GetPen(13), back, 95, 160, 150, 210);
  HPEN black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  HBRUSH blackBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The background rectangle just drawn wipes the previous swatch, which is needed because Repaint
  // asks for no erase. The cases below run from special to general: elements 12 and 13 also have a
  // pen, so they must be caught before the last branch, which is left with the borders 1, 3, 5 and
  // 8.
  const int e = d->element;
  const ElementObjects& o = kElementObjects[e];
  if (e == 0 || e == 7) {
    Line(dc, s.pens[o.pen], 100, 205, 145, 205);
    Line(dc, s.pens[o.pen], 100, 205, 100, 165);
    Line(dc, s.pens[o.pen], 100, 165, 145, 165);
  } else if (o.brush >= 0) {
    Rect(dc, black, s.patterned[0][o.brush], 100, 165, 145, 205);
  } else if (e == 10 || e == 11) {
    Rect(dc, black, s.solid[o.solid], 110, 175, 135, 195);
    Line(dc, static_cast<HPEN>(GetStockObject(WHITE_PEN)), 110, 185, 135, 185);
  } else if (e >= 12) {
    // With no fill, the four ellipses show as outlines, each 5 pixels narrower on both sides: the
    // first spans x 100 to 145, the last 115 to 130.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, s.pens[o.pen]);
    for (int i = 0; i < 4; ++i) Ellipse(dc, 100 + 5 * i, 165, 145 - 5 * i, 205);
  } else if (o.pen >= 0) {
    Rect(dc, s.pens[o.pen], blackBrush, 100, 165, 145, 205);
  }
  Rect(dc, Welkor_GetPen(13), back, 95, 235, 150, 285);
  Rect(dc, s.pens[kPenNominal], s.patterned[0][kBrushNominal], 100, 240, 145, 280);
  for (int y : {215, 290, 365}) Welkor_DrawLine(dc, 0, 94, y, 295, y);
  Welkor_DrawLine(dc, 0, 4, 435, 295, 435);
  // Draws each caption twice, in white one pixel down and right, then in the theme colour on top.
  // The transparent mode keeps the second pass from painting over the first.
  auto text = [&](int x, int y, const char* t, unsigned font) {
    SelectObject(dc, Welkor_GetFont(font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, x + 1, y + 1, t, static_cast<int>(std::strlen(t)));
    SetTextColor(dc, Welkor_GetColor(0));
    TextOutA(dc, x, y, t, static_cast<int>(std::strlen(t)));
  };
  // The captions follow the same mode and option bits as Shown, so that no caption stands without
  // its edit field or the other way round.
  const bool scope = (d->options & kMeterOptionOscilloscope) != 0;
  text(95, 217, "Display nominal level as :", 6);
  text(160, 242, "From", 7);
  text(160, 265, "To", 7);
  text(280, 245, "db", 4);
  text(280, 268, "db", 4);
  if (!scope) {
    text(95, 292, "Level Range", 6);
    text(95, 312, "Max", 7);
    text(95, 336, "Min", 7);
    text(95, 367, "Release (db/s)", 6);
    text(95, 387, "Peak", 7);
    text(95, 411, "Level", 7);
  } else {
    text(95, 292, "Delay Beam", 6);
    text(95, 312, "Elec.", 7);
    text(95, 336, "Pers.", 7);
    text(182, 318, "ms", 4);
    text(182, 342, "ms", 4);
    text(95, 367, "Release (db/s)", 6);
    text(95, 387, "Range", 7);
  }
  if (d->options & kMeterOptionZero) {
    text(205, 292, "ZERO point", 6);
    text(205, 312, "At", 7);
    text(280, 320, "db", 4);
  }
  text(205, 367, "Frame / Sec", 6);
  text(205, 387, "N :", 7);
  if (d->options & kMeterOptionAttack) text(205, 411, "Atck.", 6);
  if (d->options & kMeterOptionReduction) {
    text(5, 437, "Reduc. Gain", 6);
    text(5, 457, "Min", 7);
  }
  if (d->options & kMeterOptionDiapason) {
    text(5, 437, "Diapason", 6);
    text(5, 457, "Hz", 7);
  }
  if (d->options & kMeterOptionPhase) {
    text(95, 437, "Phase Release", 6);
    text(95, 457, "unity/s", 7);
  }
  if (d->options & kMeterOptionSyncDelay) {
    text(205, 437, "Sync Delay", 6);
    text(205, 457, "Sec.", 7);
  }
}

// The element a click in the preview selects, or -1.
int PreviewElement(int x, int y) {
  struct Region {
    int x0, x1, y0, y1, element;
  };
  static const Region kRegions[] = {{10, 40, 10, 50, 0},   {10, 40, 100, 160, 1}, {50, 80, 10, 80, 2},
                                    {50, 80, 80, 150, 4},  {10, 40, 50, 100, 6},  {10, 40, 160, 200, 7},
                                    {10, 40, 200, 423, 9}, {50, 80, 150, 423, 9}};
  for (const Region& r : kRegions)
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return r.element;
  return -1;
}

void Repaint(Dialog* d) {
  // FALSE leaves out the background erase, so the tiled bitmap isn't drawn again before Paint
  // covers the changed areas.
  InvalidateRect(d->window, nullptr, FALSE);
}

LRESULT DialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the window handle, and again after WM_DESTROY, so handlers
  // that use d must test it.
  Dialog* d = gDialog && gDialog->window == w ? gDialog : nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      // The window isn't recorded yet, so the record comes from the creation parameter. Storing
      // the handle first lets CreateControls and later messages find it.
      d = reinterpret_cast<Dialog*>(lParam);
      d->window = w;
      // Clears the object handles, since the copies below bring only the values. MakeObjects then
      // gives the dialog objects of its own, and Cancel can free them without touching the process
      // record.
      std::memset(static_cast<void*>(&d->work), 0, sizeof d->work);
      if (const MeterDisplaySettings* s = MeterDisplaySettings_Get())
        std::memcpy(&d->work, s, 4 * kMeterDisplayValueCount);
      else
        std::memcpy(&d->work, &MeterDisplaySettings_Defaults(), 4 * kMeterDisplayValueCount);
      MeterDisplaySettings_MakeObjects(&d->work);
      SetWindowTextA(w, "Measure Display Options");
      WindowMover_Init(&d->mover, w);
      CreateControls(d);
      SetFocus(GetDlgItem(w, kOk));
      int frame = 0, caption = 0, menu = 0;
      WinUtil_GetFrameMetrics(&frame, &caption, &menu);
      // The size is that of a 300 by 520 client area plus borders and caption: a frame of 3 and a
      // caption of 20 give 306 by 546. The fit to the screen follows because it needs the final
      // size.
      SetWindowPos(w, nullptr, d->x, d->y, 300 + 2 * frame, 520 + 2 * frame + caption,
                   SWP_NOZORDER | SWP_SHOWWINDOW);
      Welkor_FitWindowOnScreen(w);
      // FALSE tells the dialog manager that the focus was already set, here on OK.
      return FALSE;
    }
    case WM_ERASEBKGND:
      Welkor_TileBitmap(w, reinterpret_cast<HDC>(wParam), 0, 0, Welkor_GetBitmap(12));
      return TRUE;
    case WM_PAINT: {
      if (!d) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      Paint(d, dc);
      EndPaint(w, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!d) break;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kOk && code == BN_CLICKED) {
        // Must come before EndDialog, as it reads the edit controls and swaps the records while
        // the window still exists.
        Apply(d);
        EndDialog(w, 1);
      } else if (id == kCancel && code == BN_CLICKED) {
        EndDialog(w, 0);
      } else if (id == kReset && code == BN_CLICKED) {
        Welkor_MessageBox(w, "Are you sure !?", "Reset All", 0x21, [w](int answer) {
          // The answer arrives in a callback, by which time this dialog may have closed or another
          // may have opened. Comparing the window handle drops a late answer.
          if (!gDialog || gDialog->window != w || answer != 1) return;
          // The old objects are freed before the defaults are copied in and new ones built from
          // them. The process record isn't touched here.
          MeterDisplaySettings_FreeObjects(&gDialog->work);
          std::memcpy(&gDialog->work, &MeterDisplaySettings_Defaults(), 4 * kMeterDisplayValueCount);
          MeterDisplaySettings_MakeObjects(&gDialog->work);
          SendDlgItemMessageA(w, kBrushList, LB_SETCURSEL, static_cast<WPARAM>(gDialog->work.brushType), 0);
          Repaint(gDialog);
        });
      } else if (id == kChange && code == BN_CLICKED) {
        CHOOSECOLORA chooser{};
        chooser.lStructSize = sizeof chooser;
        chooser.hwndOwner = w;
        // The chooser starts from the element's present colour, which CC_RGBINIT makes it honour.
        chooser.rgbResult = *MeterDisplaySettings_Value(&d->work, kElementObjects[d->element].value);
        chooser.lpCustColors = MeterDisplaySettings_CustomColours();
        chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
        // The chooser is modal to this dialog, so the element cannot change while it is open.
        const int element = d->element;
        ChooseColorA(&chooser, [w, element](BOOL ok, COLORREF colour) {
          if (!ok || !gDialog || gDialog->window != w) return;
          Recolour(&gDialog->work, element, colour);
          Repaint(gDialog);
        });
      } else if (id == kBrushList && code == LBN_SELCHANGE) {
        const auto type = static_cast<int>(SendDlgItemMessageA(w, kBrushList, LB_GETCURSEL, 0, 0));
        // LB_GETCURSEL gives -1 when nothing is selected, which the lower bound rejects. Choosing
        // the same type again skips the rebuild.
        if (type >= 0 && type < 7 && type != d->work.brushType) {
          d->work.brushType = type;
          MeterDisplaySettings_MakeObjects(&d->work);
        }
        Repaint(d);
      } else if (id == kElementList && code == LBN_SELCHANGE) {
        const auto e = static_cast<int>(SendDlgItemMessageA(w, kElementList, LB_GETCURSEL, 0, 0));
        if (e >= 0 && e < 14) d->element = e;
        Repaint(d);
      }
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      if (!d) break;
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // A press within the preview strip selects an element, or does nothing between the shapes. A
      // press elsewhere starts dragging the window, which the move and button-up messages continue
      // and end.
      if (x > 3 && x < 87 && y > 3 && y < 467) {
        const int e = PreviewElement(x, y);
        if (e >= 0) {
          d->element = e;
          SendDlgItemMessageA(w, kElementList, LB_SETCURSEL, static_cast<WPARAM>(e), 0);
          Repaint(d);
        }
      } else {
        WindowMover_Begin(&d->mover, x, y);
      }
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (d) WindowMover_Move(&d->mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_LBUTTONUP:
      if (d) WindowMover_End(&d->mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(w, 0);
      return TRUE;
    case WM_DESTROY:
      // Frees the dialog's own objects after Cancel or closing, and the former process objects
      // after OK.
      if (d) MeterDisplaySettings_FreeObjects(&d->work);
      // The handle goes with the window: a dialog taken down with its owner (its answer then dropped) must
      // not keep later openings away.
      if (d && gDialog == d) gDialog = nullptr;
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int MeterOptions_Open(HWND owner, std::uint32_t options, int x, int y, std::function<void(int)> done) {
  // One dialog at a time: a second call brings the open one to the front, returns 0 and drops its
  // own done without calling it.
  if (gDialog) {
    if (gDialog->window)
      SetWindowPos(gDialog->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return 0;
  }
  // The completion owns the record, so that it goes also when the answer is dropped with the owner.
  auto record = std::make_shared<Dialog>();
  Dialog* d = record.get();
  d->owner = owner;
  d->x = x;
  d->y = y;
  d->options = options;
  d->done = std::move(done);
  // Set before the window is created, because DialogProc looks the record up here for the messages
  // that follow WM_INITDIALOG.
  gDialog = d;
  static const DLGTEMPLATE kTemplate{
      WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
  HWND w = DialogBoxIndirectParamA(nullptr, &kTemplate, owner, DialogProc, reinterpret_cast<LPARAM>(d),
                                   [record](LRESULT result) {
                                     auto finished = std::move(record->done);
                                     // WM_DESTROY may already have cleared this and a newer dialog
                                     // may have taken its place, hence the comparison. It is
                                     // cleared before the callback runs, so the callback can open
                                     // the dialog again.
                                     if (gDialog == record.get()) gDialog = nullptr;
                                     if (finished) finished(static_cast<int>(result));
                                   });
  if (!w) {
    gDialog = nullptr;
    return 0;
  }
  return 1;
}

HWND MeterOptions_Window() {
  return gDialog ? gDialog->window : nullptr;
}

// Returns null when no dialog is open, the label is unknown or the options hide the field.
HWND MeterOptions_Field(const char* label) {
  if (!gDialog) return nullptr;
  for (int i = 0; i < kFieldCount; ++i)
    if (std::strcmp(kFields[i].label, label) == 0 && gDialog->fields[i]) return gDialog->fields[i];
  return nullptr;
}

// Goes through WM_CLOSE, so it ends like Cancel: the edits are dropped and the result is 0.
void MeterOptions_CloseOpen() {
  if (gDialog && gDialog->window) SendMessageA(gDialog->window, WM_CLOSE, 0, 0);
}
