// The precision adjust window: three tape scales (coarse, fine, very fine) that set the value of one knob or
// slider while dragged; one window per process, which follows the control the user last moved.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

// Runs a single small window that edits whichever control it is currently pointed at. Opening or
// following stores the control in the window's record and derives the step sizes from its range;
// the scales are then drawn into an off-screen bitmap that painting only copies. A drag changes
// the value, redraws, sends the value to the control and then tells its host. Sending can retarget
// or close the window, so the record is looked up again afterwards. When the window goes, the
// control receives its close code.
constexpr int kInvertButton = 100;
constexpr int kTitleStrip = 20;

// Returned by reference, so assigning to the call fills or empties the slot.
HWND& openWindow() {
  return Welkor_PopupSlot(kPopupPrecision);
}

TriSliderData* dataOf(HWND w) {
  return w ? static_cast<TriSliderData*>(WinUtil_GetWindowUser(w)) : nullptr;
}

// The value record is kept as a pointer and read again later by reread, so it must not be null and
// must stay valid while the control is the target.
void target(TriSliderData* d, HWND window, std::uint32_t flags, int closeCode, const WelkorNotify* notify,
            int controlId, WelkorValue* valueRecord) {
  d->target = window;
  d->closeCode = static_cast<std::uint16_t>(closeCode);
  d->notify = notify;
  d->controlId = static_cast<std::uint16_t>(controlId);
  d->valueRecord = valueRecord;
  TriSlider_Setup(d, valueRecord->value, valueRecord->min, valueRecord->max, flags);
}

// Value, min and max of the control as the window shows them: min ≤ max, in decibels in decibel mode.
void workingValues(TriSliderData* d, float value, float min, float max) {
  // Swapped before the logarithm, which keeps the order of its arguments.
  if (max < min) std::swap(min, max);
  if (d->flags & kEditDecibel) {
    value = 20 * std::log10(value);
    // Cutting off the fraction puts the ends on whole decibels: a maximum of 4 is 12.04 dB and
    // becomes 12.
    min = std::trunc(20 * std::log10(min));
    max = std::trunc(20 * std::log10(max));
  }
  d->value = value;
  d->min = min;
  d->max = max;
  d->range = max - min;
}

// Value, min and max again from the control, without new increments.
void reread(TriSliderData* d) {
  workingValues(d, d->valueRecord->value, d->valueRecord->min, d->valueRecord->max);
}

// Redraws the whole bitmap from the record. It must run before the window is invalidated, since
// paint draws no scale itself.
void drawScales(TriSliderData* d) {
  if (!d->bitmap) return;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, d->bitmap);
  const int width = d->columnWidth * 3 + 3;
  Welkor_FillBox(dc, 0xEE, 0, 0, width + 1, d->scaleHeight);
  SetBkMode(dc, TRANSPARENT);
  struct Scale {
    int x, label, tick;
  };
  // Left edge of each column, then how many steps lie between two labels and between two tick
  // marks.
  const Scale scales[3] = {{0, 50, 10}, {d->column2X, 25, 5}, {d->column3X, 20, 4}};
  char text[64];
  for (int s = 0; s < 3; ++s) {
    const int X = scales[s].x, cw = d->columnWidth;
    const float inc = d->increment[s];
    // The number of steps above the minimum for the first row. Each row down is one step less, so
    // values grow upwards: a value 12 steps up with the middle row at 140 starts at 152.
    long long n = d->zeroRow + static_cast<long long>(std::trunc((d->value - d->min) / inc));
    for (int i = 1; i <= d->scaleHeight - 2; ++i, --n) {
      const float v = d->min + static_cast<float>(n) * inc;
      if (v >= d->min && v <= d->max) {
        if (n % scales[s].label == 0) {
          Welkor_DrawLine(dc, 10, X + 2, i, X + 6, i);
          WinUtil_FormatFloat(v, text, sizeof text, d->decimals, 0, 0);
          Welkor_DrawText(dc, (4u << 8) | (v > 0 ? 0u : 12u), X + 9, i - 8, text);
        }
        // Rows are one step apart, so the first column has a tick every 10 pixels and a label
        // every 50.
        if (n % scales[s].tick == 0) Welkor_DrawLine(dc, 11, X + cw - 4, i, X + cw, i);
      } else if (n % 2 == 0) {
        Welkor_DrawLine(dc, 13, X + 2, i, X + cw, i);
      }
    }
    // Drawn after the scale so that the band with the current value covers the marks behind it.
    Welkor_FillBox(dc, 0x80000000u | 0xD0, X + 1, d->zeroRow - 10, X + cw - 1, d->zeroRow + 10);
    WinUtil_FormatFloat(d->value, text, sizeof text, d->decimals, 0, 0);
    Welkor_DrawText(dc, 6u << 8, X + 5, d->zeroRow - 8, text);
    Welkor_DrawBox(dc, 0x80000000u | 9 | (15 << 4), X, 0, X + cw, d->scaleHeight - 1);
  }
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
}

void refresh(HWND w, TriSliderData* d) {
  drawScales(d);
  InvalidateRect(w, nullptr, FALSE);
  // Neither moves nor resizes; with a null insert-after window and no SWP_NOZORDER it raises the
  // window to the top.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// A code of 0 sends the value itself. The start and end of a drag carry no value and go only to
// hosts whose flags ask for them.
void notifyTarget(const TriSliderData* d, std::uint32_t what, float value) {
  if (!d->notify) return;
  if (what == 0)
    Welkor_Notify(d->notify, d->controlId, Welkor_FloatToBits(value));
  else if (d->notify->flags & kWelkorNotifyBrackets)
    Welkor_Notify(d->notify, (d->controlId | what) & 0xFFFF, 0);
}

void paint(HWND w, TriSliderData* d) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  RECT client{};
  GetClientRect(w, &client);
  SetBkMode(dc, TRANSPARENT);
  Welkor_DrawText(dc, 0x80000000u | (7u << 8), 5, 2, "Adjust Value");
  Welkor_DrawText(dc, 0x80000000u | (6u << 8), client.right - 186, client.bottom - 18,
                  "Inverse mousemove mode");
  if (d->bitmap) Welkor_BlitBitmap(dc, d->bitmap, 0, kTitleStrip, client.right, d->scaleHeight);
  EndPaint(w, &ps);
}

LRESULT dialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    openWindow() = w;
    // The caller's record is a local variable of TriSlider_Open, so the window needs a copy of its
    // own.
    auto* d = new (std::nothrow) TriSliderData(*reinterpret_cast<const TriSliderData*>(lParam));
    if (!d) {
      openWindow() = nullptr;
      return -1;
    }
    WinUtil_SetWindowUser(w, d);
    SetWindowTextA(w, "Precision Tri Slider");
    int frame = 0, caption = 0;
    WinUtil_GetFrameMetrics(&frame, &caption, nullptr);
    SetWindowPos(w, nullptr, d->x, d->y, d->width + 2 * frame, d->height + 2 * frame,
                 SWP_NOZORDER | SWP_HIDEWINDOW);
    Welkor_FitWindowOnScreen(w);
    ShowWindow(w, SW_SHOW);
    WindowMover_Init(&d->mover, w);
    RECT client{};
    GetClientRect(w, &client);
    // Fitting on the screen may have changed the size, so it is read back. A client area of 231 by
    // 320 gives columns at 0, 77 and 154, each 76 wide, and scales 280 high with the middle at row
    // 140.
    d->width = client.right;
    d->height = client.bottom;
    d->column2X = d->width / 3;
    d->column3X = 2 * d->width / 3;
    d->columnWidth = d->width / 3 - 1;
    // The 40 pixels are the title strip of 20 above the scales and as much below them.
    d->scaleHeight = d->height - 40;
    d->zeroRow = (d->height - 40) >> 1;
    HDC screen = GetDC(nullptr);
    if (d->width > 0 && d->scaleHeight > 0)
      d->bitmap = CreateCompatibleBitmap(screen, d->width, d->scaleHeight);
    ReleaseDC(nullptr, screen);
    drawScales(d);
    d->invertButton = Welkor_CreateI2pSimple(w, kInvertButton, d->width - 30, d->height - 18, 0);
    // The setting outlives the window, so a new button is brought into line with it.
    if (Welkor_Settings().aImode == 1 && d->invertButton)
      SendMessageA(d->invertButton, WM_COMMAND, kWelkorSetValue,
                   static_cast<LPARAM>(Welkor_FloatToBits(1.0f)));
    return FALSE;
  }
  TriSliderData* d = dataOf(w);
  if (!d) return FALSE;
  switch (message) {
    case WM_PAINT:
      paint(w, d);
      return TRUE;
    case WM_ERASEBKGND:
      Welkor_TileBitmap(w, reinterpret_cast<HDC>(wParam), 0, 0, nullptr);
      return 1;
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (x > d->width - 30 && x < d->width - 6 && y > d->height - 30 && y < d->height - 5) {
        if (d->invertButton) {
          POINT p{x, y};
          // The button expects its own client coordinates, so the point goes there by way of the
          // screen.
          ClientToScreen(w, &p);
          ScreenToClient(d->invertButton, &p);
          SendMessageA(d->invertButton, WM_LBUTTONDOWN, wParam, MAKELPARAM(p.x, p.y));
        }
        return TRUE;
      }
      d->lastX = x;
      d->lastY = y;
      // Counted from 1, because 0 means that no scale is being dragged.
      d->activeColumn = x < d->column2X ? 1 : x < d->column3X ? 2 : 3;
      // A press above or below the scales moves the window instead of the value.
      if (y < kTitleStrip || y > d->scaleHeight + kTitleStrip) {
        d->activeColumn = 0;
        WindowMover_Begin(&d->mover, x, y);
        return TRUE;
      }
      // Remembered so that the release can give the mouse back to its earlier holder.
      d->previousCapture = GetCapture();
      SetCapture(w);
      notifyTarget(d, kWelkorActionStarts, 0);
      return TRUE;
    }
    case WM_MOUSEMOVE: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (d->mover.dragging) {
        WindowMover_Move(&d->mover, x, y);
        return TRUE;
      }
      if (d->activeColumn == 0) return TRUE;
      const int dx = x - d->lastX, dy = y - d->lastY;
      // The axis with the larger movement decides, the horizontal one on a tie. Moving down raises
      // the value: larger numbers stand higher, so the tape follows the pointer at one step a
      // pixel.
      int delta = std::abs(dx) < std::abs(dy) ? dy : dx;
      d->lastX = x;
      d->lastY = y;
      if (Welkor_Settings().aImode == 1) delta = -delta;
      d->value = std::clamp(d->value + d->increment[d->activeColumn - 1] * static_cast<float>(delta), d->min,
                            d->max);
      drawScales(d);
      InvalidateRect(w, nullptr, FALSE);
      // Back from decibels to a factor, 0.05 being 1/20: 6 dB is sent as about 1.995.
      const float sent = (d->flags & kEditDecibel) ? std::pow(10.0f, d->value * 0.05f) : d->value;
      const HWND t = d->target;
      SendMessageA(t, WM_COMMAND, kWelkorSetValue, static_cast<LPARAM>(Welkor_FloatToBits(sent)));
      // The control may have closed this window or pointed it elsewhere while handling the
      // message; the host is told only if the same control is still the target.
      if ((d = dataOf(w)) && d->target == t) notifyTarget(d, 0, sent);
      return TRUE;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (d->mover.dragging) {
        WindowMover_End(&d->mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      } else if (d->activeColumn) {
        d->activeColumn = 0;
        ReleaseCapture();
        if (d->previousCapture && IsWindow(d->previousCapture)) SetCapture(d->previousCapture);
        d->previousCapture = nullptr;
        // Closes the bracket opened on the press, once the mouse has been handed back.
        notifyTarget(d, kWelkorActionEnds, 0);
      }
      d->activeColumn = 0;
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kInvertButton) Welkor_Settings().aImode = Welkor_Settings().aImode ? 0 : 1;
      return TRUE;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(w);
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(w);
      return TRUE;
    case WM_DESTROY: {
      if (d->bitmap) DeleteObject(d->bitmap);
      GlobalFree(d->templateBlock);
      // Taken out before the record is deleted, as both are needed for the last message.
      const HWND t = d->target;
      const int closeCode = d->closeCode;
      WinUtil_SetWindowUser(w, nullptr);
      delete d;
      // Emptied before the control is told, so while handling its close code it no longer finds
      // this window open.
      if (openWindow() == w) openWindow() = nullptr;
      if (Welkor_IsInitialised() && IsWindow(t))
        SendMessageA(t, WM_COMMAND, static_cast<WPARAM>(closeCode), 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void TriSlider_Setup(TriSliderData* d, float value, float min, float max, std::uint32_t flags) {
  // Must come first: workingValues reads the decibel flag from the record.
  d->flags = flags;
  workingValues(d, value, min, max);
  // A range of zero (or not a number) would give no finite exponent: it takes the scales of a range of 1.
  const double l = d->range > 0 && std::isfinite(d->range) ? std::log10(static_cast<double>(d->range)) : 0.0;
  // Rounded away from zero. A range of 150 gives p = 3, so 3 decimals and steps of 1, 0.01 and
  // 0.0001; a range of 0.5 gives p = -1 and 5 decimals, the upper limit.
  const int p = static_cast<int>(l >= 0 ? std::ceil(l) : std::floor(l));
  d->decimals = std::clamp(6 - p, 1, 5);
  const double scale = std::pow(10.0, p);
  d->increment[0] = static_cast<float>(0.001 * scale);
  d->increment[1] = static_cast<float>(0.00001 * scale);
  d->increment[2] = static_cast<float>(0.0000001 * scale);
}

// If the window is already open it is pointed at the new control and stays where it is; the screen
// position counts only for a new one. Without a value record nothing happens.
void TriSlider_Open(HWND parent, HWND targetWindow, std::uint32_t flags, int screenX, int screenY,
                    int closeCode, const WelkorNotify* notify, int controlId, WelkorValue* valueRecord) {
  if (!valueRecord) return;
  if (HWND w = openWindow()) {
    TriSliderData* d = dataOf(w);
    if (d) {
      target(d, targetWindow, flags, closeCode, notify, controlId, valueRecord);
      refresh(w, d);
    }
    return;
  }
  TriSliderData initial;
  initial.x = screenX;
  initial.y = screenY;
  initial.width = 231;
  initial.height = 320;
  target(&initial, targetWindow, flags, closeCode, notify, controlId, valueRecord);
  // The handle is copied into the window's record along with the rest, and WM_DESTROY frees it
  // from there.
  initial.templateBlock = GlobalAlloc(GHND, 1024);
  auto* tmpl = static_cast<DLGTEMPLATE*>(GlobalLock(initial.templateBlock));
  if (!tmpl) {
    GlobalFree(initial.templateBlock);
    return;
  }
  tmpl->style = 0x92C80180u;
  HWND w = CreateDialogIndirectParamA(Welkor_GetInstance(), tmpl, parent, dialogProc,
                                      reinterpret_cast<LPARAM>(&initial));
  GlobalUnlock(initial.templateBlock);
  if (!w) GlobalFree(initial.templateBlock);
}

// Does nothing while no window is open. For the same control and host only the value and range are
// read again, so the step sizes and flags stay; any other control is set up from scratch.
void TriSlider_Follow(HWND targetWindow, std::uint32_t flags, int closeCode, const WelkorNotify* notify,
                      int controlId, WelkorValue* valueRecord) {
  HWND w = openWindow();
  TriSliderData* d = dataOf(w);
  if (!d || !valueRecord) return;
  if (d->target == targetWindow && d->notify == notify)
    reread(d);
  else
    target(d, targetWindow, flags, closeCode, notify, controlId, valueRecord);
  refresh(w, d);
}

// Unlike TriSlider_Follow, never draws the window over to another control.
void TriSlider_Refresh(HWND targetWindow, std::uint32_t flags, int closeCode, const WelkorNotify* notify,
                       int controlId, WelkorValue* valueRecord) {
  const TriSliderData* d = dataOf(openWindow());
  if (d && d->target == targetWindow)
    TriSlider_Follow(targetWindow, flags, closeCode, notify, controlId, valueRecord);
}

// Sent rather than posted, so the window has handled the close by the time this returns. A window
// that serves another control is left alone.
void TriSlider_Close(HWND targetWindow) {
  const TriSliderData* d = dataOf(openWindow());
  if (d && d->target == targetWindow) SendMessageA(openWindow(), WM_CLOSE, 0, 0);
}

HWND TriSlider_Window() {
  return openWindow();
}
