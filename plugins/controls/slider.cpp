// The slider: a background with a thumb moving horizontally or vertically with its value, dragged by
// relative moves or to the pointer's place, with or without holding the capture, stepped by the wheel and
// the arrow keys, with the knob's editors, precision window, info box and reports.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

constexpr UINT_PTR kLatencyTimer = 1;
constexpr int kCloseCode = 105;
constexpr WPARAM kKeyInsert = 0x2D;  // the virtual key of Insert

// Null until WM_CREATE has stored the block and again once WM_DESTROY has cleared it.
SlideData* slideOf(HWND w) {
  return static_cast<SlideData*>(WinUtil_GetWindowData(w));
}

bool horizontal(const SlideData* s) {
  return (s->look.mode & kSlideHorizontal) != 0;
}
// The range may run backwards, with min above max. This and high() give the ordered bounds that
// clamping needs.
float low(const SlideData* s) {
  return std::min(s->value.min, s->value.max);
}
float high(const SlideData* s) {
  return std::max(s->value.min, s->value.max);
}
// Only the low 16 bits of the look's field count as the margin.
int marginMin(const SlideData* s) {
  return static_cast<std::uint16_t>(s->look.first);
}
int marginMax(const SlideData* s) {
  return static_cast<std::uint16_t>(s->look.second);
}
int cross(const SlideData* s) {
  return static_cast<int>(s->look.third);
}

// Linear map from value to the thumb's leading edge in pixels; valueAt is its inverse, with the
// result held inside the range.
float positionOf(const SlideData* s, float v) {
  return (v - s->value.min) * s->value.factor + s->value.start;
}

float valueAt(const SlideData* s, float p) {
  return std::clamp(s->value.min + (p - s->value.start) * s->value.inverse, low(s), high(s));
}

// Sets the default value and the thumb's travel. A horizontal slider 200 wide with margins of 10
// and a thumb of 20 runs from 10 to 170, so a range of 0 to 1 gives factor 160 and puts 0.5 at 90.
// A vertical one of the same height runs from 170 up to 10, with factor -160. The thumb's size
// must be known by now, min and max must differ, and the travel must not be zero.
void computeMapping(SlideData* s) {
  WelkorValue& m = s->value;
  m.value = m.defaultValue;
  if (horizontal(s)) {
    m.start = static_cast<float>(marginMin(s));
    m.end = static_cast<float>(s->look.width - marginMax(s) - s->thumb.width);
  } else {
    m.start = static_cast<float>(s->look.height - marginMin(s) - s->thumb.height);
    m.end = static_cast<float>(marginMax(s));
  }
  m.factor = (m.end - m.start) / (m.max - m.min);
  m.inverse = (m.max - m.min) / (m.end - m.start);
  s->position = positionOf(s, m.value);
}

// UpdateWindow paints at once instead of waiting for the message queue, so the thumb keeps up
// during a drag.
void redraw(HWND w) {
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
}

// A zero code sends the value's bits under the plain id. The start and end codes are merged into
// the id, cut to 16 bits, and go out only when brackets were asked for.
void report(SlideData* s, std::uint32_t what) {
  if (what == 0)
    Welkor_Notify(&s->notify, s->id, Welkor_FloatToBits(s->value.value));
  else if (s->notify.flags & kWelkorNotifyBrackets)
    Welkor_Notify(&s->notify, (s->id | what) & 0xFFFF, 0);
}

void follow(SlideData* s) {
  TriSlider_Follow(s->self, s->look.mode, kCloseCode, &s->notify, s->id, &s->value);
}

// Stores a value and moves the thumb; answers whether the value changed.
bool store(SlideData* s, float v) {
  if (v == s->value.value) return false;
  s->value.value = v;
  const float p = positionOf(s, v);
  // Repaints only when the thumb lands on another whole pixel: 90.2 to 90.7 changes the value but
  // not the picture. The position is stored before redraw because that paints immediately from it.
  if (static_cast<int>(p) != static_cast<int>(s->position)) {
    s->position = p;
    redraw(s->self);
  }
  s->position = p;
  return true;
}

// A value outside the range is dropped, not clamped, and the old one stays.
void setValue(SlideData* s, float v) {
  if (v < low(s) || v > high(s)) return;
  store(s, v);
}

// The reports go out even if the value was unchanged or refused; they then carry the value still
// in force.
void setWithReports(SlideData* s, float v) {
  setValue(s, v);
  report(s, kWelkorActionStarts);
  report(s, 0);
  report(s, kWelkorActionEnds);
}

// Moves by n steps, clamped to the range. Logarithmic sliders multiply: value 100, step 2 and n 3
// give 800. Others add: 0.5 with step 0.01 and n -10 gives 0.4. The owner hears of it only if the
// value changed and continuous reports are on.
void stepBy(SlideData* s, int n) {
  // On a vertical slider pixels grow downwards, so the sign is turned to make a downward drag
  // subtract steps.
  if (!(s->value.flags & kSlideHorizontal)) n = -n;
  const WelkorValue& m = s->value;
  float v = (m.flags & kValueLogarithmic) ? m.value * std::pow(m.step, static_cast<float>(n))
                                          : m.value + m.step * n;
  v = std::clamp(v, low(s), high(s));
  if (store(s, v) && (s->notify.flags & kNotifyContinuous)) report(s, 0);
}

void infoText(const SlideData* s, char* buffer, std::size_t room) {
  Welkor_ValueText(s->value.value, s->look.mode, s->value.decimals, buffer, room);
}

void updateInfo(const SlideData* s) {
  char text[64];
  infoText(s, text, sizeof text);
  Welkor_InfoUpdate(text);
}

// The look's third and fourth fields as a point in the slider's client area, converted to screen
// coordinates for the editors.
POINT anchor(const SlideData* s) {
  POINT p{cross(s), static_cast<LONG>(s->look.fourth)};
  ClientToScreen(s->self, &p);
  return p;
}

// Both callbacks hold the window handle rather than the slide pointer and look the block up when
// they run. If the slider's data is gone by then, the getter answers 0 and the setter does
// nothing.
void openEditing(SlideData* s) {
  if (!s->enabled) return;
  const POINT p = anchor(s);
  HWND self = s->self;
  Welkor_EditValue(
      self, s->parent, s->look.mode & (kEditDecibel | kEditPlain | kEditTime), p.x, p.y,
      [self] {
        const SlideData* slide = slideOf(self);
        return slide ? slide->value.value : 0.0f;
      },
      s->value.decimals,
      [self](float v) {
        SlideData* slide = slideOf(self);
        if (!slide) return;
        setWithReports(slide, v);
        follow(slide);
      });
}

void openPrecision(SlideData* s) {
  if (!s->enabled || (s->look.mode & kEditNone)) return;
  const POINT p = anchor(s);
  TriSlider_Open(s->parent, s->self, s->look.mode, p.x - 2, p.y - 2, kCloseCode, &s->notify, s->id,
                 &s->value);
}

// The value under the pointer (the thumb's centre there).
void toPointer(SlideData* s, int x, int y) {
  // Half the thumb's size is taken off so that its centre sits under the pointer: x 100 with a
  // thumb 20 wide gives position 90.
  const int p = horizontal(s) ? x - (s->thumb.width >> 1) : y - (s->thumb.height >> 1);
  store(s, valueAt(s, static_cast<float>(p)));
}

// Starts a drag in either mode. The focus is taken even if the slider is disabled; the rest is
// skipped then, or when a drag is already running. Moves stay without effect until movesEnabled is
// set, either here at once or by the latency timer.
void beginDrag(HWND w, SlideData* s, int x, int y) {
  s->movesEnabled = 0;
  SetFocus(w);
  if (!s->enabled || s->dragging) return;
  SetCapture(w);
  char text[64];
  infoText(s, text, sizeof text);
  Welkor_ShowValueInfo(s->parent, s->x, s->y, s->look.width, s->look.height, text);
  s->lastX = x;
  s->lastY = y;
  s->dragging = 1;
  // In direct mode the press itself already moves the thumb. The new value is not reported here;
  // later moves or the end of the drag do that.
  if (Welkor_Settings().sSettopos) toPointer(s, x, y);
  redraw(w);
  follow(s);
  report(s, kWelkorActionStarts);
  const std::uint32_t latency = Welkor_Settings().rotLatency;
  if (latency)
    s->timer = static_cast<std::uint32_t>(SetTimer(w, kLatencyTimer, latency, nullptr));
  else
    s->movesEnabled = 1;
}

// Kills a latency timer that is still pending, so it cannot enable moves after the drag. The final
// value is reported whether or not it changed, and before the end code, so it falls inside the
// brackets.
void endDrag(HWND w, SlideData* s) {
  s->dragging = 0;
  ReleaseCapture();
  if (s->timer) KillTimer(w, kLatencyTimer);
  s->timer = 0;
  redraw(w);
  report(s, 0);
  Welkor_InfoHide();
  follow(s);
  report(s, kWelkorActionEnds);
}

void mouseMove(HWND w, SlideData* s, WPARAM keys, int x, int y) {
  const WelkorSettings& settings = Welkor_Settings();
  if (s->dragging) {
    // beginDrag captures the mouse whatever the setting says, which is how coordinates outside the
    // slider get here. With sCapture off, leaving the area ends the drag.
    if (!settings.sCapture && (x < 0 || x > s->look.width || y < 0 || y > s->look.height)) {
      endDrag(w, s);
    } else if (settings.sSettopos) {
      if (s->movesEnabled) {
        const float before = s->value.value;
        toPointer(s, x, y);
        if (s->value.value != before) follow(s);
        updateInfo(s);
        if (s->notify.flags & kNotifyContinuous) report(s, 0);
      }
    } else if (s->movesEnabled) {
      // One step per pixel moved since the last message; stepBy turns the sign for vertical
      // sliders and sends the continuous reports itself.
      stepBy(s, horizontal(s) ? x - s->lastX : y - s->lastY);
      updateInfo(s);
      follow(s);
    }
  } else if (!settings.sCapture && (keys & MK_LBUTTON)) {
    // With sCapture off, a pointer that comes in with the left button held starts a drag without a
    // new press, so leaving and returning carries on.
    beginDrag(w, s, x, y);
  }
  // Updated even while the latency timer is pending, so movement made during the wait is not
  // applied in one jump afterwards.
  s->lastX = x;
  s->lastY = y;
}

LRESULT keyDown(SlideData* s, WPARAM key, LPARAM lParam) {
  const bool rising = s->value.min < s->value.max;
  // Up means +10 directly on a horizontal rising slider. A vertical one is given -10 here, which
  // stepBy turns into +10.
  const bool forward = horizontal(s) && rising;
  switch (key) {
    case VK_TAB:
    case VK_ESCAPE:
      // Passed on so that the parent can act on Tab and Escape while the slider has the focus.
      PostMessageA(s->parent, WM_KEYDOWN, key, lParam);
      break;
    case VK_LEFT:
      stepBy(s, rising ? -1 : 1);
      break;
    case VK_RIGHT:
      stepBy(s, rising ? 1 : -1);
      break;
    case VK_UP:
      stepBy(s, forward ? 10 : -10);
      break;
    case VK_DOWN:
      stepBy(s, forward ? -10 : 10);
      break;
    case kKeyInsert:
      openEditing(s);
      break;
    default:
      break;
  }
  return 0;
}

void drawThumb(HDC dc, const SlideData* s) {
  // Truncated just as in store, whose repaint test depends on both agreeing about the pixel.
  const int p = static_cast<int>(s->position);
  const int x = horizontal(s) ? p : cross(s), y = horizontal(s) ? cross(s) : p;
  if (s->thumb.bitmap) {
    if (s->look.round == 1 && s->mask)
      Welkor_DrawMasked(dc, s->thumb.bitmap, s->mask, x, y, s->thumb.width, s->thumb.height);
    else
      Welkor_BlitBitmap(dc, s->thumb.bitmap, x, y, s->thumb.width, s->thumb.height);
    return;
  }
  // Without a bitmap the thumb is a plain rectangle. The previous pen and brush are selected back
  // before the context is given up.
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(s->thumb.pen));
  HGDIOBJ oldBrush = SelectObject(dc, Welkor_GetBrush(s->thumb.brush));
  Rectangle(dc, x, y, x + s->thumb.width, y + s->thumb.height);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// The pressed picture is used only during a drag and only if there is one. A disabled slider
// without its own picture shows the normal one with a cross over it. The background is drawn
// before the thumb, since it covers the whole area.
void paint(HWND w, SlideData* s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  const int width = s->look.width, height = s->look.height;
  if (s->enabled) {
    HBITMAP back = s->dragging && s->look.pictureOn ? s->look.pictureOn : s->look.pictureOff;
    Welkor_BlitBitmap(dc, back, 0, 0, width, height);
    drawThumb(dc, s);
    if (s->focused) Welkor_DrawCornerMark(dc, 0, 0);
  } else if (s->look.pictureDisabled) {
    Welkor_BlitBitmap(dc, s->look.pictureDisabled, 0, 0, width, height);
    drawThumb(dc, s);
  } else {
    Welkor_BlitBitmap(dc, s->look.pictureOff, 0, 0, width, height);
    drawThumb(dc, s);
    Welkor_DrawCross(dc, 0, 0, width, height);
  }
  EndPaint(w, &ps);
}

// The ids 10 and 12 return through WM_COMMAND and must match the cases in command(). The menu is
// kept until WM_DESTROY.
void buildMenu(SlideData* s) {
  s->menu = CreatePopupMenu();
  AppendMenuA(s->menu, MF_STRING, 10, "Mouse Captured");
  AppendMenuA(s->menu, MF_STRING, 12, "Direct mouse position");
  AppendMenuA(s->menu, MF_SEPARATOR, 0, nullptr);
  Welkor_AppendSettingsMenus(s->menu, &s->latencyMenu, &s->infoMenu);
  Welkor_AppendEditingItems(s->menu);
}

// The check marks are set anew at each opening, because the settings are not the slider's own and
// may have changed since. The choice arrives as WM_COMMAND at the slider's window.
void showMenu(SlideData* s, int screenX, int screenY) {
  const WelkorSettings& settings = Welkor_Settings();
  CheckMenuItem(s->menu, 10, MF_BYCOMMAND | (settings.sCapture == 1 ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(s->menu, 12, MF_BYCOMMAND | (settings.sSettopos == 1 ? MF_CHECKED : MF_UNCHECKED));
  Welkor_CheckSettingsMenus(s->latencyMenu, s->infoMenu);
  Welkor_RefreshEditingItems(s->menu, s->value, s->look.mode);
  TrackPopupMenu(s->menu, TPM_LEFTBUTTON, screenX, screenY, 0, s->self, nullptr);
}

// Serves both the popup menu's choices and commands sent by the host. Codes not handled here go on
// to the common settings.
LRESULT command(HWND w, SlideData* s, UINT code, LPARAM lParam) {
  WelkorSettings& settings = Welkor_Settings();
  switch (code) {
    case kWelkorEnable:
    case kWelkorDisable: {
      const std::uint32_t on = code == kWelkorEnable;
      if (s->enabled != on) {
        s->enabled = on;
        redraw(w);
      }
      return 0;
    }
    case kWelkorGetValue:
      // The float travels as its bit pattern, so 0.5 is answered as 0x3F000000 and not as a
      // rounded integer.
      return static_cast<LRESULT>(Welkor_FloatToBits(s->value.value));
    case kWelkorSetValue:
      // Setting from outside sends no report to the owner, unlike the menu commands below; an
      // out-of-range value is ignored.
      setValue(s, Welkor_BitsToFloat(static_cast<std::uint32_t>(lParam)));
      TriSlider_Refresh(w, s->look.mode, kCloseCode, &s->notify, s->id, &s->value);
      return 0;
    case 10:
      settings.sCapture = !settings.sCapture;
      return 0;
    case 12:
      settings.sSettopos = !settings.sSettopos;
      return 0;
    case 100:
      setWithReports(s, s->value.defaultValue);
      return 0;
    case 101:
      setWithReports(s, s->value.min);
      return 0;
    case 102:
      setWithReports(s, s->value.max);
      return 0;
    case 103:
      openEditing(s);
      return 0;
    case 104:
      openPrecision(s);
      return 0;
    default:
      break;
  }
  if (code >= 501 && code <= 999) {
    // Preset n has code 600 + n, so 603 picks presets[3]. Codes from 501 to 599 give a negative
    // index and, like numbers past the count or past 15, do nothing.
    const int preset = static_cast<int>(code) - 600;
    if (preset >= 0 && preset < s->presetCount && preset < 16) setWithReports(s, s->presets[preset]);
    return 0;
  }
  Welkor_SettingsCommand(code);
  return 0;
}

}  // namespace

LRESULT Welkor_SlideProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    // The slide is built from the block during creation because Welkor_CreateSlideEx keeps that
    // block in a local variable. Returning -1 makes the window's creation fail.
    auto* s = new (std::nothrow) SlideData(*static_cast<const SlideParams*>(cs->lpCreateParams));
    if (!s) return -1;
    s->self = w;
    s->enabled = 1;
    if (s->look.mode & kEditDecibel) s->value.decimals = 1;
    computeMapping(s);
    if (s->look.round == 1 && s->thumb.bitmap) s->mask = Welkor_RoundMask(s->thumb.width);
    buildMenu(s);
    // Stored last, so a message that arrives during the setup gets default handling instead of a
    // half-built slide.
    WinUtil_SetWindowData(w, s);
    return 0;
  }
  SlideData* s = slideOf(w);
  if (!s) return DefWindowProcA(w, message, wParam, lParam);
  // Meaningful for the mouse button and move messages only; the wheel's coordinates are relative
  // to the screen and are not used.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_PAINT:
      paint(w, s);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erasing as done: paint covers the area itself, and a separate erase would
      // flicker.
      return 1;
    case WM_COMMAND:
      return command(w, s, LOWORD(wParam), lParam);
    case WM_LBUTTONDOWN:
      if (wParam & MK_CONTROL)
        openEditing(s);
      else if (wParam & MK_SHIFT)
        openPrecision(s);
      else
        beginDrag(w, s, x, y);
      return 0;
    case WM_TIMER:
      if (wParam == kLatencyTimer) {
        // Timers set by SetTimer repeat, so this one is stopped at its first tick.
        KillTimer(w, kLatencyTimer);
        s->timer = 0;
        s->movesEnabled = 1;
      }
      return 0;
    case WM_MOUSEMOVE:
      mouseMove(w, s, wParam, x, y);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (s->dragging) endDrag(w, s);
      return 0;
    case WM_MOUSEWHEEL:
      SetFocus(w);
      // One notch is 120 and makes -5 steps, which stepBy turns into +5 on a vertical slider. The
      // cast to short restores the sign of a backward turn, as HIWORD is unsigned.
      stepBy(s, static_cast<int>(-5.0 * static_cast<short>(HIWORD(wParam)) / 120));
      follow(s);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (s->enabled) {
        setWithReports(s, s->value.defaultValue);
        follow(s);
      }
      return 0;
    case WM_RBUTTONDOWN:
      if (s->enabled && !s->dragging) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        showMenu(s, p.x, p.y);
      }
      return 0;
    case WM_MBUTTONDOWN:
      openEditing(s);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_KEYDOWN:
      return keyDown(s, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = message == WM_SETFOCUS;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_MOUSEACTIVATE:
      SetFocus(w);
      return MA_ACTIVATE;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      // The precision window was given pointers into this block, so it is closed before the block
      // is deleted. The window data is cleared first as well, which sends later messages to the
      // default procedure.
      TriSlider_Close(w);
      if (s->timer) KillTimer(w, kLatencyTimer);
      DestroyMenu(s->menu);  // its two sub-menus go with it
      WinUtil_SetWindowData(w, nullptr);
      delete s;
      return DefWindowProcA(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

// The block may live on the stack because WM_CREATE is handled before the creation call returns. A
// null argument for any of the four structures gives a null window.
HWND Welkor_CreateSlideEx(HWND parent, int id, int x, int y, const WelkorLook* look,
                          const WelkorNotify* notify, const WelkorThumb* thumb, const WelkorValue* value) {
  if (!look || !notify || !thumb || !value) return nullptr;
  SlideParams block{};
  Welkor_FillValueBlock(block, parent, id, x, y, *look, *notify, *value);
  block.thumb = *thumb;
  // A zero width means that the thumb takes its bitmap's size. This has to be settled before
  // creation, where the travel is computed from it.
  if (block.thumb.width == 0)
    WinUtil_GetBitmapSize(block.thumb.bitmap, &block.thumb.width, &block.thumb.height);
  return Welkor_CreateValueWindow(kWelkorSlideClass, parent, id, x, y, block.look.width, block.look.height,
                                  &block);
}

// The single style word serves as the look's mode, the notify flags and the value flags, so the
// orientation bit reaches both places that test it. Its lowest four bits also choose the thumb's
// pen and the next four its brush: 0x21 gives pen 1 and brush 2.
HWND Welkor_CreateSlide(HWND parent, int id, int x, int y, std::uint32_t style, HBITMAP background,
                        HBITMAP thumbBitmap, float min, float max, float defaultValue, float step,
                        int decimals, int marginMin, int marginMax, int crossPosition,
                        WelkorCallback callback, std::uintptr_t userData) {
  WelkorLook look;
  WinUtil_GetBitmapSize(background, &look.width, &look.height);
  look.pictureOff = background;
  look.first = static_cast<std::uint16_t>(marginMin);
  look.second = static_cast<std::uint16_t>(marginMax);
  look.mode = style;
  look.third = static_cast<std::uintptr_t>(crossPosition);
  // The callback flag is added only when there is a callback.
  WelkorNotify notify{parent, callback, callback ? style | kWelkorNotifyCallback : style, userData};
  WelkorThumb thumb;
  thumb.bitmap = thumbBitmap;
  thumb.pen = static_cast<std::uint16_t>(style & 15);
  thumb.brush = static_cast<std::uint16_t>((style >> 4) & 15);
  WelkorValue value;
  value.min = min;
  value.max = max;
  value.defaultValue = defaultValue;
  value.step = step;
  value.decimals = static_cast<decltype(value.decimals)>(decimals);
  value.flags = style;
  return Welkor_CreateSlideEx(parent, id, x, y, &look, &notify, &thumb, &value);
}
