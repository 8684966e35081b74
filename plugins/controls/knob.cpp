// The knob: a bitmap with a needle at the angle of its value, turned with the mouse (up and down, turn by
// right, angular), the wheel and the arrow keys, with the info box while turned, value editing, the precision
// window and a context menu that also sets the library-wide knob settings.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "plugins/controls/welkor_menu.h"
#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

// Turns mouse, wheel, key and menu input into a value between min and max and draws that value as
// a needle angle. Welkor_CreateRotatif fills the parameter blocks for Welkor_CreateRotatifEx,
// WM_CREATE copies them into a RotatifData, and computeMapping derives the value-to-angle scale
// that the other functions rely on. Input ends in setValue, stepBy or moveAngular, which keep
// value and angle in step; report tells the owner, and follow passes the value on to the precision
// window. Drag settings come from Welkor_Settings, which the knobs share, and WM_DESTROY ends the
// record.
constexpr float kTwoPi = 6.2831853f;
constexpr float kDegree = 0.017453292f;
constexpr UINT_PTR kLatencyTimer = 1;
constexpr int kCloseCode = 105;
constexpr WPARAM kKeyInsert = 0x2D;  // the virtual key of Insert

RotatifData* knobOf(HWND w) {
  return static_cast<RotatifData*>(WinUtil_GetWindowData(w));
}

bool logarithmic(const RotatifData* k) {
  return (k->value.flags & kValueLogarithmic) != 0;
}
bool springBack(const RotatifData* k) {
  return (k->look.mode & kKnobSpringBack) != 0;
}
bool editingAllowed(const RotatifData* k) {
  return (k->look.mode & kEditNone) == 0;
}

// Angles are in radians, counted anticlockwise from the right, and shrink as the value grows. With
// a start of 225 degrees, a span of 270 and a range of 0 to 100, the value 50 has travelled 135
// degrees and gives 90, straight up; 100 gives 225 - 270 = -45, which wraps to 315. In logarithmic
// mode both the value and min must be above zero.
float angleOf(const RotatifData* k, float v) {
  const WelkorValue& m = k->value;
  const float t = logarithmic(k) ? std::log(v / m.min) / std::log(m.factor) : (v - m.min) * m.factor;
  float a = m.start - t;
  if (a < 0) a += kTwoPi;
  return a;
}

float valueOfAngle(const RotatifData* k, float a) {
  const WelkorValue& m = k->value;
  const float p = a <= m.start ? m.start - a : m.start + kTwoPi - a;
  return logarithmic(k) ? m.min * std::pow(m.factor, p) : m.min + p * m.inverse;
}

// Must run before the angle or scale is used elsewhere, and sets the value to its default. An end
// angle not below the start means that the travel crosses zero: 225 to 315 degrees gives 225 - 315
// + 360 = 270, and equal angles give a full turn. The linear scale divides by max - min, so the
// two must differ; the logarithmic one needs both above zero.
void computeMapping(RotatifData* k) {
  WelkorValue& m = k->value;
  m.value = m.defaultValue;
  m.start = static_cast<float>(static_cast<std::uint16_t>(k->look.first)) * kDegree;
  m.end = static_cast<float>(static_cast<std::uint16_t>(k->look.second)) * kDegree;
  k->span = m.end < m.start ? m.start - m.end : m.start - m.end + kTwoPi;
  if (logarithmic(k)) {
    // The factor is the growth per radian, so equal turns multiply the value equally: for 20 to
    // 20000 the middle of the travel is 20 * sqrt(1000), about 632.
    m.factor = std::pow(m.max / m.min, 1.0f / k->span);
  } else {
    m.factor = k->span / (m.max - m.min);
    m.inverse = (m.max - m.min) / k->span;
  }
  k->angle = angleOf(k, m.value);
  k->referenceAngle = k->angle;
  // The middle of the gap that the needle can't reach, measured as travel: for a span of 270
  // degrees it is 270 + 90 / 2 = 315. moveAngular uses it to choose the nearer end.
  k->deadMiddle = k->span + (kTwoPi - k->span) / 2;
}

void redraw(HWND w) {
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
}

// A zero `what` sends the value as raw float bits. Other codes are ORed into the id, cut to 16
// bits and sent if the owner asked for brackets, so an id must leave those bits free.
void report(RotatifData* k, std::uint32_t what) {
  if (what == 0) {
    Welkor_Notify(&k->notify, k->id, Welkor_FloatToBits(k->value.value));
  } else if (k->notify.flags & kWelkorNotifyBrackets) {
    Welkor_Notify(&k->notify, (k->id | what) & 0xFFFF, 0);
  }
}

void follow(RotatifData* k) {
  TriSlider_Follow(k->self, k->look.mode, kCloseCode, &k->notify, k->id, &k->value);
}

// Value set from outside the drag: out of range is ignored, an equal value does nothing.
void setValue(RotatifData* k, float v) {
  // Unlike stepBy, this doesn't clamp and sends no report; callers that must tell the owner do so
  // themselves.
  if (v < k->value.min || v > k->value.max || v == k->value.value) return;
  k->value.value = v;
  const float a = angleOf(k, v);
  if (a != k->angle) {
    k->angle = a;
    redraw(k->self);
  }
}

// The reports go out even when setValue ignored v; the owner then receives the unchanged value.
void setWithReports(RotatifData* k, float v) {
  setValue(k, v);
  report(k, kWelkorActionStarts);
  report(k, 0);
  report(k, kWelkorActionEnds);
}

// Steps by n; answers whether the value changed.
bool stepBy(RotatifData* k, int n) {
  const WelkorValue& m = k->value;
  // A logarithmic step multiplies: with a step of 1.1, two steps up give value * 1.21. A linear
  // step of 0.5 taken ten times adds 5.
  float v = logarithmic(k) ? m.value * std::pow(m.step, static_cast<float>(n)) : m.value + m.step * n;
  if (v >= m.max) v = m.max;
  if (v <= m.min) v = m.min;
  if (v == m.value) return false;
  k->value.value = v;
  k->angle = angleOf(k, v);
  redraw(k->self);
  if (k->notify.flags & kNotifyContinuous) report(k, 0);
  return true;
}

void infoText(const RotatifData* k, char* buffer, std::size_t room) {
  Welkor_ValueText(k->value.value, k->look.mode, k->value.decimals, buffer, room);
}

void showInfo(RotatifData* k) {
  char text[64];
  infoText(k, text, sizeof text);
  Welkor_ShowValueInfo(k->parent, k->x, k->y, k->look.width, k->look.height, text);
}

void updateInfo(const RotatifData* k) {
  char text[64];
  infoText(k, text, sizeof text);
  Welkor_InfoUpdate(text);
}

// The needle's centre is stored relative to the picture; the border is added because the picture
// starts that far inside the window. The result is in screen coordinates.
POINT anchor(const RotatifData* k) {
  POINT p{static_cast<LONG>(k->look.third) + k->border, static_cast<LONG>(k->look.fourth) + k->border};
  ClientToScreen(k->self, &p);
  return p;
}

void openEditing(RotatifData* k) {
  if (!k->enabled || !editingAllowed(k)) return;
  const POINT p = anchor(k);
  // The callbacks hold the window handle and look the record up again, because the knob may be
  // destroyed while the edit is open; WM_DESTROY clears the pointer, and they then answer 0 or do
  // nothing.
  HWND self = k->self;
  Welkor_EditValue(
      self, k->parent, k->look.mode, p.x, p.y,
      [self] {
        const RotatifData* knob = knobOf(self);
        return knob ? knob->value.value : 0.0f;
      },
      k->value.decimals,
      [self](float v) {
        RotatifData* knob = knobOf(self);
        if (!knob) return;
        setWithReports(knob, v);
        follow(knob);
      });
}

void openPrecision(RotatifData* k) {
  if (!k->enabled || !editingAllowed(k)) return;
  const POINT p = anchor(k);
  // The pointers lead into this record, so WM_DESTROY has to call TriSlider_Close before it
  // deletes the record.
  TriSlider_Open(k->parent, k->self, k->look.mode, p.x - 2, p.y - 2, kCloseCode, &k->notify, k->id,
                 &k->value);
}

// ---- drawing

int rnd(float v) {
  return static_cast<int>(WinUtil_RoundFloat(v));
}

void drawNeedle(HDC dc, const RotatifData* k) {
  const float c = std::cos(k->angle), s = -std::sin(k->angle);
  const int cx = static_cast<int>(k->look.third) + k->border,
            cy = static_cast<int>(k->look.fourth) + k->border;
  const float length = static_cast<float>(k->needle.length);
  POINT base{cx, cy}, tip{rnd(length * c), rnd(length * s)};
#ifdef WELKOR_STRIP_BUILD
  if (k->look.mode & kKnobNeedleOffset) {
    // The needle covers the outer 30 percent: for a length of 30 it starts 21 from the centre and
    // is 9 long, so the tip stays at 30.
    base = {cx + rnd(0.7f * length * c), cy + rnd(0.7f * length * s)};
    tip = {rnd(0.3f * length * c), rnd(0.3f * length * s)};
  }
#else
  if (k->look.mode & kKnobNeedleOffset) {
    const float offset = static_cast<float>(k->needle.offset);
    base = {cx + rnd(offset * c), cy + rnd(offset * s)};
  }
#endif
  // Half the width, at right angles to the needle. Pointing right with a width of 2, c is 1 and s
  // is 0, so hx is 0 and hy is 1, and the corners lie one pixel above and below the axis.
  const int hx = rnd(static_cast<float>(k->needle.width) * s * 0.5f);
  const int hy = rnd(static_cast<float>(k->needle.width) * c * 0.5f);
  const POINT points[4] = {{base.x + hx, base.y - hy},
                           {base.x - hx, base.y + hy},
                           {base.x + tip.x - hx, base.y + tip.y + hy},
                           {base.x + tip.x + hx, base.y + tip.y - hy}};
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(k->needle.pen));
  HGDIOBJ oldBrush = SelectObject(dc, Welkor_GetBrush(k->needle.brush));
  Polygon(dc, points, 4);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// The sector between the default's angle and the needle's, as a polygon along the travel.
void sectorPolygon(const RotatifData* k, int cx, int cy, float radius, POINT* points, int* count) {
  const float s = k->value.start;
  // Both angles are first turned into clockwise travel from the start, so the sector follows the
  // knob's arc and doesn't cut through the gap.
  auto travel = [&](float a) { return a <= s ? s - a : s + kTwoPi - a; };
  float from = travel(k->referenceAngle), to = travel(k->angle);
  if (from > to) std::swap(from, to);
  // 32 segments need 33 arc points plus the centre, 34 in all; the caller's array of 40 must grow
  // if this is raised much.
  constexpr int kSegments = 32;
  points[0] = {cx, cy};
  for (int i = 0; i <= kSegments; ++i) {
    const float a = s - (from + (to - from) * static_cast<float>(i) / kSegments);
    points[i + 1] = {cx + rnd(radius * std::cos(a)), cy + rnd(-radius * std::sin(a))};
  }
  *count = kSegments + 2;
}

void drawMovedSector(HDC dc, const RotatifData* k) {
  if (!Welkor_Settings().rotMove || k->angle == k->referenceAngle) return;
  const int cx = static_cast<int>(k->look.third) + k->border,
            cy = static_cast<int>(k->look.fourth) + k->border;
#ifdef WELKOR_STRIP_BUILD
  const float outer = static_cast<float>(k->look.width) / 2, inner = 0.3f * static_cast<float>(k->look.width);
#else
  const float outer = static_cast<float>(k->needle.offset + k->needle.length + 2), inner = outer - 2;
#endif
  auto onCircle = [&](float a, float r) {
    return POINT{cx + rnd(r * std::cos(a)), cy + rnd(-r * std::sin(a))};
  };
  const POINT p1 = onCircle(k->angle, outer), p2 = onCircle(k->referenceAngle, outer);
  if (p1.x == p2.x && p1.y == p2.y) return;
  POINT points[40];
  int n = 0;
  sectorPolygon(k, cx, cy, outer, points, &n);
  // The wider sector is an XOR outline without fill; the drawing mode must be restored before the
  // filled one is drawn, or that would be XORed too.
  const int oldRop = SetROP2(dc, R2_XORPEN);
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(15));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Polygon(dc, points, n);
  SetROP2(dc, oldRop);
  sectorPolygon(k, cx, cy, inner, points, &n);
  SelectObject(dc, Welkor_GetPen(0));
  SelectObject(dc, Welkor_GetBrush(k->value.value > k->value.defaultValue ? 2 : 8));
  Polygon(dc, points, n);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// WM_ERASEBKGND is swallowed, so this draws over the old picture. The sector comes before the
// needle so that the needle stays on top; a disabled knob shows neither.
void paint(HWND w, RotatifData* k) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  const int b = k->border, width = k->look.width, height = k->look.height;
  HBITMAP face = k->dragging && k->look.pictureOn ? k->look.pictureOn : k->look.pictureOff;
  if (k->look.round == 1 && k->mask) {
    Welkor_DrawMasked(dc, face, k->mask, b, b, width, height);
  } else {
#ifndef WELKOR_STRIP_BUILD
    if (k->look.mode & kKnobPanelFace)
      Welkor_BlitBitmapPart(dc, face, 0, 0, k->x, k->y, width, height);
    else
#endif
      Welkor_BlitBitmap(dc, face, b, b, width, height);
  }
  if (k->enabled) {
    if (k->focused) {
      if (k->look.round == 1)
        Welkor_DrawDot(dc, b + static_cast<int>(k->look.third), b + height * 3 / 4);
      else
        Welkor_DrawCornerMark(dc, b, b);
    }
    drawMovedSector(dc, k);
    drawNeedle(dc, k);
  } else if (k->look.pictureDisabled) {
    // Without the round flag there is no mask: the disabled face is copied as it is.
    if (k->mask)
      Welkor_DrawMasked(dc, k->look.pictureDisabled, k->mask, b, b, width, height);
    else
      Welkor_BlitBitmap(dc, k->look.pictureDisabled, b, b, width, height);
  } else {
    Welkor_DrawCross(dc, b + 4, b + 4, b + width - 4, b + height - 4);
  }
  EndPaint(w, &ps);
}

// ---- context menus

#ifndef WELKOR_STRIP_BUILD
void valueLabel(const RotatifData* k, float v, int decimals, char* out, std::size_t room) {
  Welkor_ValueLabel(v, k->look.mode, decimals, out, room);
}

void showMenu(RotatifData* k, int screenX, int screenY) {
  WelkorMenu* m = WelkorMenu_Reset();
  if (!m) return;
  const WelkorSettings& s = Welkor_Settings();
  if (k->look.mode & kEditDecibel) k->value.decimals = 3;
  // Icon numbers in this menu start at 1600, so 1613 asks for icon 13; an item with number 0 gets
  // no icon.
  auto icon = [](int number) { return Welkor_GetIcon(static_cast<unsigned>(number - 1600)); };
  auto item = [&](std::uint32_t kind, int id, const char* text, int iconNumber, int column, bool ticked) {
    WelkorMenu_AddItem(m, kind, id, text, nullptr, iconNumber ? icon(iconNumber) : nullptr, column);
    if (ticked) WelkorMenu_SetChecked(m, id, 1);
  };
  item(kWelkorMenuTitle, 0, "Mouse Move Behavior", 0, 0, false);
  item(0, 11, "Turn by right Mode", 1600, 0, s.rotMode == 1);
  item(0, 10, "Up and Down Mode", 1601, 0, s.rotMode == 0);
  item(0, 12, "Angular Mode", 1602, 0, s.rotMode > 1);
  item(kWelkorMenuTitle, 0, "Display Extra Info", 0, 0, false);
  item(0, 20, "Display Knob Moves", s.rotMove ? 1610 : 1609, 0, false);
  // The top bit of infoValue is the on/off switch, and the low four bits hold the corner, 1 to 4.
  item(0, 2000, "Enable Info Value Box", (s.infoValue & 0x80000000u) ? 1610 : 1609, 0, false);
  if (editingAllowed(k)) {
    char text[160], number[96];
    const WelkorValue& v = k->value;
    item(kWelkorMenuTitle, 0, "Value Editing", 0, 0, false);
    valueLabel(k, v.value, v.decimals, number, sizeof number);
    std::snprintf(text, sizeof text, "Current : %s", number);
    item(0, 50, text, 0, 0, false);
    valueLabel(k, v.max, 6, number, sizeof number);
    std::snprintf(text, sizeof text, "Max :%s", number);
    item(0, 102, text, 1613, 0, v.value == v.max);
    valueLabel(k, v.defaultValue, 3, number, sizeof number);
    std::snprintf(text, sizeof text, "Default :%s [DBCLK]", number);
    item(0, 100, text, 1614, 0, v.value == v.defaultValue);
    valueLabel(k, v.min, 6, number, sizeof number);
    std::snprintf(text, sizeof text, "Min : %s", number);
    item(0, 101, text, 1615, 0, v.value == v.min);
    item(0, 103, "Edit [CTRL+CLK]", 1607, 0, false);
    item(0, 104, "Adjust [SHIFT+CLK]", 1608, 0, false);
  }
  item(kWelkorMenuTitle, 0, "Mouse Reaction Rate", 0, 1, false);
  for (int ms = 0; ms <= 500; ms += 100) {
    char text[32];
    std::snprintf(text, sizeof text, "Latency %d ms", ms);
    // The id carries the setting itself: 300 ms becomes 1300. command() has no case for it and
    // hands it to Welkor_SettingsCommand.
    item(0, 1000 + ms, text, 1611, 1, s.rotLatency == static_cast<std::uint32_t>(ms));
  }
  item(kWelkorMenuTitle, 0, "Display Value in Info Box", 0, 1, false);
  static const char* const places[] = {"Display on Left Top", "Display on Right Top",
                                       "Display on Right Bottom", "Display on Left Bottom"};
  for (int i = 1; i <= 4; ++i)
    item(0, 2000 + i, places[i - 1], 1602 + i, 1, (s.infoValue & 15) == static_cast<std::uint32_t>(i));
  item(kWelkorMenuExit, 0, "Exit Menu", 1612, 1, false);
  if (k->presetCount) {
    item(kWelkorMenuTitle, 0, "Predefined value(s)", 0, 2, false);
    for (int i = 0; i < k->presetCount && i < 16; ++i)
      item(0, 600 + i, k->presets[i].name, 1616, 2, k->value.value == k->presets[i].value);
  }
  WelkorMenu_Show(k->self, kWelkorMenuPostCommand, screenX, screenY, m, nullptr);
}
#else
void buildMenu(RotatifData* k) {
  k->menu = CreatePopupMenu();
  AppendMenuA(k->menu, MF_STRING, 10, "Inverse Mousemove Mode");
  AppendMenuA(k->menu, MF_STRING, 12, "Angular Mousemove Mode");
  AppendMenuA(k->menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(k->menu, MF_STRING, 20, "Display Knob Moves");
  Welkor_AppendSettingsMenus(k->menu, &k->latencyMenu, &k->infoMenu);
  if (editingAllowed(k)) {
    AppendMenuA(k->menu, MF_SEPARATOR, 0, nullptr);
    Welkor_AppendEditingItems(k->menu);
  }
}

void check(HMENU menu, UINT id, bool on) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void refreshMenu(RotatifData* k) {
  const WelkorSettings& s = Welkor_Settings();
  check(k->menu, 10, s.rotMode & 1);
  // Bit 1 of rotMode is the angular mode and bit 0 the inverse direction; while angular is on, the
  // direction can't be chosen.
  EnableMenuItem(k->menu, 10, MF_BYCOMMAND | ((s.rotMode & 2) ? MF_GRAYED : MF_ENABLED));
  check(k->menu, 12, s.rotMode & 2);
  check(k->menu, 20, s.rotMove != 0);
  Welkor_CheckSettingsMenus(k->latencyMenu, k->infoMenu);
  if (editingAllowed(k)) Welkor_RefreshEditingItems(k->menu, k->value, k->look.mode);
}

void showMenu(RotatifData* k, int screenX, int screenY) {
  refreshMenu(k);
  TrackPopupMenu(k->menu, TPM_LEFTBUTTON, screenX, screenY, 0, k->self, nullptr);
}
#endif

// ---- messages

LRESULT command(HWND w, RotatifData* k, UINT code, LPARAM lParam) {
  WelkorSettings& s = Welkor_Settings();
  switch (code) {
    case kWelkorEnable:
      if (!k->enabled) {
        k->enabled = 1;
        redraw(w);
      }
      return 0;
    case kWelkorDisable:
      if (k->enabled) {
        k->enabled = 0;
        redraw(w);
      }
      return 0;
    case kWelkorGetValue:
      return static_cast<LRESULT>(Welkor_FloatToBits(k->value.value));
    case kWelkorSetValue:
      setValue(k, Welkor_BitsToFloat(static_cast<std::uint32_t>(lParam)));
      TriSlider_Refresh(w, k->look.mode, kCloseCode, &k->notify, k->id, &k->value);
      return 0;
#ifdef WELKOR_STRIP_BUILD
    case 10:
      if (s.rotMode == 0)
        s.rotMode = 1;
      else if (s.rotMode == 1)
        s.rotMode = 0;
      return 0;
    case 12:
      // Flips the angular bit and keeps the direction: 1 becomes 3, and then 1 again.
      s.rotMode ^= 2;
      return 0;
#else
    case 10:
    case 11:
    case 12:
      s.rotMode = code - 10;
      return 0;
#endif
    case 20:
      s.rotMove = !s.rotMove;
      InvalidateRect(w, nullptr, TRUE);
      UpdateWindow(w);
      return 0;
    case 100:
      setWithReports(k, k->value.defaultValue);
      return 0;
    case 101:
      setWithReports(k, k->value.min);
      return 0;
    case 102:
      setWithReports(k, k->value.max);
      return 0;
    case 103:
      openEditing(k);
      return 0;
    case 104:
      openPrecision(k);
      return 0;
    default:
      break;
  }
#ifndef WELKOR_STRIP_BUILD
  if (code >= 501 && code <= 999) {
    const int preset = static_cast<int>(code) - 600;
    if (preset >= 0 && preset < k->presetCount && preset < 16) setWithReports(k, k->presets[preset].value);
    return 0;
  }
#endif
  Welkor_SettingsCommand(code);
  return 0;
}

// Takes the focus even when the knob is disabled, then starts a drag that endDrag finishes. The
// position of the press is stored as the base for the first linear move.
void beginDrag(HWND w, RotatifData* k, int x, int y) {
  k->movesEnabled = 0;
  SetFocus(w);
  bool started = false;
  if (k->enabled && !k->dragging) {
    SetCapture(w);
    showInfo(k);
    k->dragging = 1;
    k->lastX = x;
    k->lastY = y;
    redraw(w);
    follow(k);
    report(k, kWelkorActionStarts);
    started = true;
  }
  if (!started) return;
  // With a latency, moves are ignored until WM_TIMER sets movesEnabled. moveLinear measures from
  // the press, so 5 pixels moved during the wait are made up at the first move after it.
  const std::uint32_t latency = Welkor_Settings().rotLatency;
  if (latency) {
    k->timer = static_cast<std::uint32_t>(SetTimer(w, kLatencyTimer, latency, nullptr));
  } else {
    k->movesEnabled = 1;
  }
}

void endDrag(HWND w, RotatifData* k) {
  k->dragging = 0;
  ReleaseCapture();
  if (k->timer) KillTimer(w, kLatencyTimer);
  k->timer = 0;
  redraw(w);
  report(k, 0);
  // The owner gets the released value first, then the default, and the end bracket last.
  if (springBack(k)) {
    setValue(k, k->value.defaultValue);
    report(k, 0);
  }
  Welkor_InfoHide();
  follow(k);
  report(k, kWelkorActionEnds);
}

void moveAngular(HWND w, RotatifData* k, int x, int y) {
  const float dx = static_cast<float>(x - (static_cast<int>(k->look.third) + k->border));
  const float dy = static_cast<float>((static_cast<int>(k->look.fourth) + k->border) - y);
  const float distance = std::sqrt(dx * dx + dy * dy);
  // Close to the centre one pixel swings the angle widely, so the pointer must be more than 8
  // pixels away.
  if (distance <= 8) return;
  // acos covers the upper half circle, 0 to 180 degrees; below the centre the angle is mirrored,
  // so 90 becomes 270.
  float a = std::acos(dx / distance);
  if (dy <= 0) a = kTwoPi - a;
  const float s = k->value.start;
  const float d = a >= s ? s - a + kTwoPi : s - a;
  // In the gap the needle snaps to the nearer end. With 225 to 315 degrees, a pointer at 280 has d
  // = 305, not above the middle of 315, and gives the end angle, the maximum; at 250 d is 335 and
  // gives the start, the minimum.
  if (d > k->span) a = d <= k->deadMiddle ? k->value.end : s;
  if (a != k->angle) {
    const float v = valueOfAngle(k, a);
    if (v != k->value.value) {
      k->value.value = v;
      k->angle = a;
      redraw(w);
      follow(k);
    }
  }
  updateInfo(k);
  if (k->notify.flags & kNotifyContinuous) report(k, 0);
  k->lastX = x;
  k->lastY = y;
}

void moveLinear(RotatifData* k, int x, int y) {
  const int dx = x - k->lastX, dy = y - k->lastY;
  int steps = dx;
  // The longer axis decides, and a tie goes to the horizontal. From (50, 50) to (52, 40) dy is
  // -10: mode 0 gives 10 steps up, mode 1 gives 10 down.
  if (std::abs(dy) > std::abs(dx)) steps = Welkor_Settings().rotMode != 0 ? dy : -dy;
  stepBy(k, steps);
  updateInfo(k);
  follow(k);
  k->lastX = x;
  k->lastY = y;
}

LRESULT keyDown(HWND w, RotatifData* k, WPARAM key, LPARAM lParam) {
  switch (key) {
    case VK_TAB:
    case VK_ESCAPE:
      PostMessageA(k->parent, WM_KEYDOWN, key, lParam);
      return 0;
    case kKeyInsert:
      if (!k->dragging) openEditing(k);
      return 0;
    default:
      break;
  }
  // Nothing after a key step would bring a spring-back knob to its default, so it ignores the
  // arrows.
  if (k->dragging || springBack(k)) return 0;
  const int steps = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : key == VK_UP ? 10 : key == VK_DOWN ? -10 : 0;
  if (steps) stepBy(k, steps);
  (void)w;
  return 0;
}

}  // namespace

void Welkor_ValueText(float value, std::uint32_t styleFlags, int decimals, char* buffer, std::size_t room) {
  if (styleFlags & kEditDecibel) {
    const float db = 20 * std::log10(value);
    // A value of 1 gives 0 dB and 0.5 about -6. Zero gives minus infinity and a negative value
    // NaN; the negated comparison catches both, where db < -500 would miss NaN.
    if (!(db >= -500)) {
      std::snprintf(buffer, room, "- inf");
      return;
    }
    value = db;
  }
  WinUtil_FormatFloat(value, buffer, room, decimals, 0, 0);
}

LRESULT Welkor_RotatifProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* k = new (std::nothrow) RotatifData(*static_cast<const RotatifParams*>(cs->lpCreateParams));
    if (!k) return -1;
    k->self = w;
    k->enabled = 1;
    computeMapping(k);
    if (k->look.round == 1) k->mask = Welkor_RoundMask(k->look.width);
#ifdef WELKOR_STRIP_BUILD
    if (k->look.mode & kEditDecibel) k->value.decimals = 3;
    buildMenu(k);
#endif
    WinUtil_SetWindowData(w, k);
    return 0;
  }
  RotatifData* k = knobOf(w);
  // No record exists before WM_CREATE or after WM_DESTROY, so messages at those times take the
  // default path.
  if (!k) return DefWindowProcA(w, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      paint(w, k);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND:
      return command(w, k, LOWORD(wParam), lParam);
    case WM_LBUTTONDOWN:
      if (wParam & MK_CONTROL) {
        openEditing(k);
      } else if (wParam & MK_SHIFT) {
        openPrecision(k);
      } else {
        beginDrag(w, k, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      }
      return 0;
    case WM_TIMER:
      if (wParam == kLatencyTimer) {
        KillTimer(w, kLatencyTimer);
        k->timer = 0;
        k->movesEnabled = 1;
      }
      return 0;
    case WM_MOUSEMOVE:
      if (!k->dragging || !k->movesEnabled) return 0;
      if (Welkor_Settings().rotMode & 2)
        moveAngular(w, k, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      else
        moveLinear(k, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (k->dragging) endDrag(w, k);
      return 0;
    case WM_MOUSEWHEEL: {
      SetFocus(w);
      const int delta = static_cast<short>(HIWORD(wParam));
      // One wheel notch is 120, which gives -5 and, with bit 0 of rotMode clear, is turned into 5
      // steps up. The cast cuts towards zero, so a delta smaller than 24 does nothing.
      int steps = static_cast<int>(-5.0 * delta / 120);
      if (!(Welkor_Settings().rotMode & 1)) steps = -steps;
      stepBy(k, steps);
      follow(k);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (k->enabled) {
        setWithReports(k, k->value.defaultValue);
        follow(k);
      }
      return 0;
    case WM_RBUTTONDOWN:
      if (k->enabled && !k->dragging) {
        if (wParam & MK_SHIFT) {
          openPrecision(k);
        } else {
          POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          ClientToScreen(w, &p);
          showMenu(k, p.x, p.y);
        }
      }
      return 0;
    case WM_MBUTTONDOWN:
      if (k->dragging) return DefWindowProcA(w, message, wParam, lParam);
      if (wParam & MK_SHIFT)
        openPrecision(k);
      else
        openEditing(k);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (k->notify.flags & kKnobKeyForwarding) {
        PostMessageA(k->parent, message, wParam, lParam);
        return 0;
      }
      return message == WM_KEYDOWN ? keyDown(w, k, wParam, lParam) : 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      k->focused = message == WM_SETFOCUS;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_MOUSEACTIVATE:
      SetFocus(w);
#ifdef WELKOR_STRIP_BUILD
      return DefWindowProcA(w, message, wParam, lParam);
#else
      return MA_ACTIVATE;
#endif
    case WM_MOVE:
      // x and y keep the position asked for, and the window is moved out by the border so that the
      // picture lands there: at 100 with a border of 4 the window goes to 96. SetWindowPos sends
      // WM_MOVE again before it returns, and `moving` stops that one from shifting the window
      // further.
      if (!k->moving) {
        k->x = static_cast<short>(LOWORD(lParam));
        k->y = static_cast<short>(HIWORD(lParam));
        if (k->border) {
          k->moving = 1;
          SetWindowPos(w, nullptr, k->x - k->border, k->y - k->border, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
          k->moving = 0;
        }
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      TriSlider_Close(w);
#ifndef WELKOR_STRIP_BUILD
      if (HWND open = WelkorMenu_Window()) SendMessageA(open, WM_CLOSE, 0, 0);
      WelkorMenu_Reset();
#else
      DestroyMenu(k->menu);  // its sub-menus go with it
#endif
      if (k->timer) KillTimer(w, kLatencyTimer);
      // Cleared before the delete so that later messages such as WM_NCDESTROY don't reach a dead
      // record.
      WinUtil_SetWindowData(w, nullptr);
      delete k;
      return DefWindowProcA(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

HWND Welkor_CreateRotatifEx(HWND parent, int id, int x, int y, const WelkorLook* look,
                            const WelkorNotify* notify, const WelkorNeedle* needle,
                            const WelkorValue* value) {
  if (!look || !notify || !needle || !value) return nullptr;
  RotatifParams block{};
  Welkor_FillValueBlock(block, parent, id, x, y, *look, *notify, *value);
  block.needle = *needle;
  return Welkor_CreateValueWindow(kWelkorKnobClass, parent, id, x, y, block.look.width, block.look.height,
                                  &block);
}

// The short form: one style word serves as look mode, notify flags and value flags, and its low
// byte also picks the needle's pen and brush. Angles pass through 16 unsigned bits, so one below
// zero must be given as its positive equal, 315 rather than -45.
HWND Welkor_CreateRotatif(HWND parent, int id, int x, int y, std::uint32_t style, HBITMAP bitmap, int centreX,
                          int centreY, int startDegrees, int endDegrees, float min, float max,
                          float defaultValue, float step, WelkorCallback callback, std::uintptr_t userData) {
  WelkorLook look;
  WinUtil_GetBitmapSize(bitmap, &look.width, &look.height);
  look.pictureOff = bitmap;
  look.first = static_cast<std::uint16_t>(startDegrees);
  look.second = static_cast<std::uint16_t>(endDegrees);
  look.round = 1;
  look.mode = style;
  look.third = static_cast<std::uintptr_t>(centreX);
  look.fourth = static_cast<std::uintptr_t>(centreY);
  WelkorNotify notify{parent, callback, callback ? style | kWelkorNotifyCallback : style, userData};
  WelkorNeedle needle;
  needle.length = look.width / 3 + 2;
  needle.width = 2;
  // Bits 0 to 3 pick the pen and bits 4 to 7 the brush: 0x25 gives pen 5 and brush 2.
  needle.pen = static_cast<std::uint16_t>(style & 15);
  needle.brush = static_cast<std::uint16_t>((style >> 4) & 15);
  WelkorValue value;
  value.min = min;
  value.max = max;
  value.defaultValue = defaultValue;
  value.step = step;
  value.decimals = 3;
  value.flags = style;
  return Welkor_CreateRotatifEx(parent, id, x, y, &look, &notify, &needle, &value);
}
