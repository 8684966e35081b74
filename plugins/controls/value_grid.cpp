// The value grid: value zones on a zoomable, scrolled surface, dragged up and down (linearly or by a
// ratio), toggled by a click or edited by Ctrl+click; empty space pans, Ctrl+click there zooms.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "plugins/controls/welkor_lists.h"
#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

// Keeps numbered value zones in a dynamic array attached to a window and turns mouse input into
// changes of their values. Welkor_GridProc creates and frees that state and routes messages: a
// press picks a zone through hit, moves go to dragMove, and the release ends the drag or flips a
// toggle. Drags, toggles and typed answers all pass through setZoneValue, which clamps, notifies
// and redraws. Drawing is left to callbacks, which read the shared info record filled in just
// before each call. Zones are looked up again by number instead of holding pointers across
// callbacks.
ValueGridData* gridOf(HWND w) {
  return static_cast<ValueGridData*>(WinUtil_GetWindowData(w));
}

// Numbers start at 1, so 0, the result of hit on empty space, gives null. A negative int cast to
// unsigned becomes huge and is rejected by the same test.
ValueZone* zone(ValueGridData* g, std::uint32_t number) {
  return number >= 1 && number <= DynArray_Count(&g->zones)
             ? static_cast<ValueZone*>(DynArray_At(&g->zones, number))
             : nullptr;
}

// A zone's own callback takes precedence over the grid's; with neither, the result is 0.
std::int32_t callFor(ValueGridData* g, const ValueZone* z, std::int32_t code) {
  ValueGridCallback c = z && z->callback ? z->callback : g->callback;
  return c ? c(&g->info, code) : 0;
}

void fillInfo(ValueGridData* g, std::uint32_t number, ValueZone* z, HDC dc) {
  g->info.zoneNumber = static_cast<std::int32_t>(number);
  g->info.zoneId = z->zoneId;
  g->info.userValue = z->userValue;
  g->info.dc = dc;
  g->info.left = z->left;
  g->info.top = z->top;
  g->info.right = z->right;
  g->info.bottom = z->bottom;
  g->info.value = &z->value;
}

bool visible(ValueGridData* g, const ValueZone* z) {
  int l = 0, t = 0, r = 0, b = 0;
  ScrollPanel_GetVisibleRect(&g->panel, &l, &t, &r, &b);
  return z->left <= r && z->right >= l && z->top <= b && z->bottom >= t;
}

void redrawZone(ValueGridData* g, std::uint32_t number) {
  ValueZone* z = zone(g, number);
  if (!z || !visible(g, z) || !Welkor_IsInitialised()) return;
  // The record is restored afterwards so that it does not keep the released dc or lose what an
  // outer caller had put there.
  const ValueGridInfo saved = g->info;
  HDC dc = ScrollPanel_GetDC(&g->panel);
  fillInfo(g, number, z, dc);
  callFor(g, z, 3);
  ScrollPanel_ReleaseDC(&g->panel, dc);
  g->info = saved;
}

void setZoneValue(ValueGridData* g, std::uint32_t number, float v) {
  ValueZone* z = zone(g, number);
  if (!z || !Welkor_IsInitialised()) return;
  // The maximum is applied first, so if the two limits are crossed the minimum wins.
  if (v > z->max) v = z->max;
  if (v < z->min) v = z->min;
  z->value = v;
  g->info.zoneNumber = static_cast<std::int32_t>(number);
  g->info.zoneId = z->zoneId;
  g->info.userValue = z->userValue;
  g->info.value = &z->value;
  // Code 4 reports the new value to the zone's own callback only, without falling back to the
  // grid's. The callback may alter the zones, so redrawZone finds the zone again by number.
  if (z->callback) z->callback(&g->info, 4);
  redrawZone(g, number);
}

std::uint32_t hit(ValueGridData* g, int x, int y) {
  // Zones are stored in virtual coordinates, so the client point is converted before comparing.
  ScrollPanel_ToVirtual(&g->panel, &x, &y);
  for (std::uint32_t i = 1; i <= DynArray_Count(&g->zones); ++i) {
    const ValueZone* z = zone(g, i);
    // The edges themselves do not count as inside. Where zones overlap, the lowest number is hit,
    // although paint draws the higher numbers later.
    if (z->kind != kZoneInactive && z->left < x && x < z->right && z->top < y && y < z->bottom) return i;
  }
  return 0;
}

void focusFrames(ValueGridData* g, const ValueZone* z) {
  HDC dc = ScrollPanel_GetDC(&g->panel);
  // XOR drawing makes a second identical call erase the frames: buttonDown draws them and buttonUp
  // removes them. Both calls need the same zone rectangle, one reason why zones cannot be changed
  // during a drag.
  const int old = SetROP2(dc, R2_XORPEN);
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(15));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, z->left - 2, z->top - 2, z->right + 3, z->bottom + 3);
  Rectangle(dc, z->left - 4, z->top - 4, z->right + 5, z->bottom + 5);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SetROP2(dc, old);
  ScrollPanel_ReleaseDC(&g->panel, dc);
}

void paint(HWND w, ValueGridData* g) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  RECT client{};
  GetClientRect(w, &client);
  g->info.dc = dc;
  g->info.left = client.left;
  g->info.top = client.top;
  g->info.right = client.right;
  g->info.bottom = client.bottom;
  SetMapMode(dc, MM_TEXT);
  // Code 2 runs before the panel prepares the dc, so the background is drawn with the client
  // rectangle, while the zones that follow use their stored virtual rectangles.
  if (Welkor_IsInitialised() && g->callback) g->callback(&g->info, 2);
  ScrollPanel_PrepareDC(&g->panel, dc);
  if (Welkor_IsInitialised())
    for (std::uint32_t i = 1; i <= DynArray_Count(&g->zones); ++i) {
      ValueZone* z = zone(g, i);
      if (!visible(g, z)) continue;
      fillInfo(g, i, z, dc);
      callFor(g, z, 3);
    }
  EndPaint(w, &ps);
}

void applyZoom(ValueGridData* g, float zoom) {
  g->zoom = zoom;
  ScrollPanel_SetZoom(&g->panel, zoom);
}

void controlClick(HWND w, ValueGridData* g, bool left, int x, int y) {
  const std::uint32_t number = hit(g, x, y);
  ValueZone* z = zone(g, number);
  if (!z) {
    if (!g->zoomAllowed) return;
    // Left zooms out and right zooms in by 10, within 50 to 200: from 100 a left click gives 90,
    // and from 55 it gives 50.
    applyZoom(g, left ? std::max(g->zoom - 10, 50.0f) : std::min(g->zoom + 10, 200.0f));
    return;
  }
  if (!left) return;
  POINT p{x, y};
  ClientToScreen(w, &p);
  if (z->kind == kZoneLinear || z->kind == kZoneExponential) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(z->value));
    Welkor_EditText(g->parent, kWelkorEditorStyle, p.x, p.y, 150, 20, text, [w, number](char* answer) {
      // The answer can come after the grid was destroyed, so the lambda captures the window and
      // fetches the data again instead of keeping g, which WM_DESTROY deletes.
      ValueGridData* grid = gridOf(w);
      if (grid && answer && answer[0]) setZoneValue(grid, number, WinUtil_ParseFloat(answer));
      std::free(answer);
    });
  } else if (z->kind == kZoneLinearTime) {
    Welkor_TimeEntry(g->parent, kWelkorEditorStyle, p.x, p.y, z->value, [w, number](float t) {
      ValueGridData* grid = gridOf(w);
      if (grid && t != Welkor_NoValue()) setZoneValue(grid, number, t);
    });
  }
}

LRESULT buttonDown(HWND w, ValueGridData* g, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ScrollPanel_IsBusy(&g->panel)) return DefWindowProcA(w, message, wParam, lParam);
  const bool left = message == WM_LBUTTONDOWN;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // A second button pressed during a drag is ignored, which keeps the zone and the sensitivity
  // chosen by the first.
  if (g->dragging) return 0;
  if (wParam & MK_CONTROL) {
    controlClick(w, g, left, x, y);
    return 0;
  }
  const std::uint32_t number = hit(g, x, y);
  if (ValueZone* z = zone(g, number)) {
    g->leftButton = left ? 1 : 0;
    g->dragZone = number;
    g->lastX = x;
    g->lastY = y;
    g->dragging = 1;
    focusFrames(g, z);
    // Capture keeps moves and the release coming here when the pointer leaves the window.
    SetCapture(w);
  } else if (g->panAllowed) {
    ScrollPanel_BeginPan(&g->panel, x, y);
  }
  return 0;
}

// Each move applies only the distance since the previous one, and upward raises a linear value
// when the sensitivity is positive: from y 100 to 90 at 0.5 adds 5. An exponential zone multiplies
// instead: 2 pixels up at 1.1 scales by 1.21, and a value of 0 stays 0. Toggle zones do not change
// here.
void dragMove(ValueGridData* g, int x, int y) {
  ValueZone* z = zone(g, g->dragZone);
  if (!z) return;
  const float sensitivity = g->leftButton ? z->leftSensitivity : z->rightSensitivity;
  if (z->kind == kZoneLinear || z->kind == kZoneLinearTime)
    setZoneValue(g, g->dragZone, z->value - static_cast<float>(y - g->lastY) * sensitivity);
  else if (z->kind == kZoneExponential)
    setZoneValue(g, g->dragZone, z->value * std::pow(sensitivity, static_cast<float>(g->lastY - y)));
  g->lastX = x;
  g->lastY = y;
}

void buttonUp(HWND w, ValueGridData* g, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g->dragging) {
    // Cleared before the toggle's callback runs, so that callback can already change or remove
    // zones.
    g->dragging = 0;
    ReleaseCapture();
    if (ValueZone* z = zone(g, g->dragZone)) {
      focusFrames(g, z);
      // A toggle flips only if released over the zone where it was pressed. WM_CANCELMODE carries
      // no pointer position, so it is excluded before lParam is read. Any value other than 1
      // becomes 1, still subject to the zone's limits.
      if (z->kind == kZoneToggle && message != WM_CANCELMODE &&
          hit(g, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) == g->dragZone)
        setZoneValue(g, g->dragZone, z->value == 1 ? 0 : 1);
    }
  }
  ScrollPanel_OnButtonUp(&g->panel, message, wParam, lParam);
  (void)w;
}

}  // namespace

LRESULT Welkor_GridProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* g = new (std::nothrow) ValueGridData(*static_cast<const ValueGridParams*>(cs->lpCreateParams));
    if (!g) return -1;
    g->focused = 0;
    g->info.window = w;
    g->info.controlId = g->id;
    g->panel = ScrollPanel_Create(w, g->virtualWidth, g->virtualHeight);
    if (!g->panel || !DynArray_Init(&g->zones, sizeof(ValueZone))) {
      ScrollPanel_Destroy(&g->panel);
      DynArray_Free(&g->zones);
      delete g;
      return -1;
    }
    g->zoom = 100;
    g->dragging = 0;
    g->zoomAllowed = 1;
    g->panAllowed = 1;
    // Attached before the code 1 callback so that the callback can already add zones through the
    // window handle.
    WinUtil_SetWindowData(w, g);
    if (g->callback && g->callback(&g->info, 1) == 0) {
      // Detached before the delete: the failed creation still sends WM_DESTROY, which must find no
      // data or it would free the grid twice.
      WinUtil_SetWindowData(w, nullptr);
      ScrollPanel_Destroy(&g->panel);
      DynArray_Free(&g->zones);
      delete g;
      return -1;
    }
    return 0;
  }
  ValueGridData* g = gridOf(w);
  if (!g) return DefWindowProcA(w, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      paint(w, g);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      return buttonDown(w, g, message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (g->dragging)
        dragMove(g, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      else
        ScrollPanel_OnMouseMove(&g->panel, message, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_CANCELMODE:
      buttonUp(w, g, message, wParam, lParam);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollPanel_OnScroll(&g->panel, message, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      g->focused = message == WM_SETFOCUS;
      return 0;
    case WM_MOUSEACTIVATE:
      SetFocus(w);
      return MA_ACTIVATE;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      // Messages that follow, such as WM_NCDESTROY, then find no data and go to the default
      // procedure.
      WinUtil_SetWindowData(w, nullptr);
      ScrollPanel_Destroy(&g->panel);
      DynArray_Free(&g->zones);
      delete g;
      return DefWindowProcA(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

int ValueGrid_AddZone(HWND grid, const ValueZone* z) {
  ValueGridData* g = gridOf(grid);
  // Appending is allowed during a drag because existing numbers stay the same. The new zone's
  // number is the count after the append.
  if (!g || !z || !DynArray_Append(&g->zones, z)) return 0;
  InvalidateRect(grid, nullptr, TRUE);
  return static_cast<int>(DynArray_Count(&g->zones));
}

int ValueGrid_ChangeZone(HWND grid, int number, const ValueZone* z) {
  ValueGridData* g = gridOf(grid);
  // The whole record is overwritten, value included, with neither clamping nor a code 4 call.
  ValueZone* at = g && z && !g->dragging ? zone(g, static_cast<std::uint32_t>(number)) : nullptr;
  if (!at) return 0;
  *at = *z;
  InvalidateRect(grid, nullptr, TRUE);
  return 1;
}

// Later zones move down by one: after removing 2 of 4, the former 3 and 4 are 2 and 3. Numbers
// kept by the caller must be adjusted.
int ValueGrid_RemoveZone(HWND grid, int number) {
  ValueGridData* g = gridOf(grid);
  if (!g || g->dragging || !zone(g, static_cast<std::uint32_t>(number))) return 0;
  // The array has no removal: the zones are copied into a new one without it.
  DynArray kept;
  if (!DynArray_Init(&kept, sizeof(ValueZone))) return 0;
  for (std::uint32_t i = 1; i <= DynArray_Count(&g->zones); ++i)
    if (static_cast<int>(i) != number && !DynArray_Append(&kept, zone(g, i))) {
      // The grid's own array is untouched up to here, so a failed copy leaves all zones in place.
      DynArray_Free(&kept);
      return 0;
    }
  DynArray_Free(&g->zones);
  // Hands the new block over to the grid by plain struct copy, so kept must not be freed
  // afterwards.
  g->zones = kept;
  InvalidateRect(grid, nullptr, TRUE);
  return 1;
}

// The pointer leads into the array itself, so it must not be used after ValueGrid_RemoveZone
// replaces the array. Writing through it neither redraws nor notifies.
ValueZone* ValueGrid_Zone(HWND grid, int number) {
  ValueGridData* g = gridOf(grid);
  return g ? zone(g, static_cast<std::uint32_t>(number)) : nullptr;
}

int ValueGrid_ZoneCount(HWND grid) {
  ValueGridData* g = gridOf(grid);
  return g ? static_cast<int>(DynArray_Count(&g->zones)) : 0;
}
