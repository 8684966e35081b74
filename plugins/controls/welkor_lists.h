// The library's list and surface controls: the scroll panel (a zoomable, scrolled virtual surface of a
// window), the value grid on it, the 2-D list and the 3-D list. Their owners draw through callbacks.
#pragma once

#include <cstdint>

#include "plugins/controls/welkor.h"

constexpr const char* kWelkorGridClass = "C_Welkor_Vgrid_00\xC2\xA9Kadrisel";
constexpr const char* kWelkor2DListClass = "C_Welkor_2DList_00\xC2\xA9Kadrisel";
constexpr const char* kWelkor3DListClass = "C_Welkor_3DList_00\xC2\xA9Kadrisel";

// ---- scroll panel
using ScrollBandDraw = void (*)(HDC dc, int x, int y, void* context);
using ScrollBandDone = void (*)(WPARAM keyFlags, int x, int y, void* userData);

// The zoom rests at 100 where scale and factor rest at 1, so a zoom value must not be put in the
// place of a scale.
struct ScrollPanel {
  HWND window = nullptr;
  std::int32_t virtualWidth = 0, virtualHeight = 0;
  std::int32_t zoomedWidth = 0, zoomedHeight = 0;
  std::int32_t scrollX = 0, scrollY = 0;
  float zoom = 100, scale = 1, factor = 1;
  std::int32_t lineStepX = 4, lineStepY = 4;
  std::uint32_t bandActive = 0, bandHidden = 0;
  std::uint32_t panActive = 0;
  std::int32_t panLastX = 0, panLastY = 0;
  ScrollBandDraw bandDraw = nullptr;
  ScrollBandDone bandDone = nullptr;
  void* bandUserData = nullptr;
  std::int32_t bandLeft = 0, bandTop = 0, bandRight = 0, bandBottom = 0;
  std::int32_t grabX = 0, grabY = 0;
};

ScrollPanel* ScrollPanel_Create(HWND window, int virtualWidth, int virtualHeight);
void ScrollPanel_Destroy(ScrollPanel** panel);
void ScrollPanel_SetZoom(ScrollPanel** panel, float zoom);
void ScrollPanel_ScrollX(ScrollPanel* panel, int request, int position);
void ScrollPanel_ScrollY(ScrollPanel* panel, int request, int position);
void ScrollPanel_OnScroll(ScrollPanel** panel, UINT message, WPARAM wParam, LPARAM lParam);
void ScrollPanel_GetVisibleRect(ScrollPanel** panel, int* left, int* top, int* right, int* bottom);
// The pointers carry the point in and the result out, so a caller that still needs the old point
// must keep a copy.
void ScrollPanel_ToVirtual(ScrollPanel** panel, int* x, int* y);
void ScrollPanel_SetMapping(ScrollPanel* panel, HDC dc);
void ScrollPanel_PrepareDC(ScrollPanel** panel, HDC dc);
HDC ScrollPanel_GetDC(ScrollPanel** panel);
void ScrollPanel_ReleaseDC(ScrollPanel** panel, HDC dc);
int ScrollPanel_IsBusy(ScrollPanel** panel);
void ScrollPanel_BeginPan(ScrollPanel** panel, int x, int y);
// Starts dragging a band of the given virtual rectangle from a client point; `draw` null takes the frame.
void ScrollPanel_BeginBand(ScrollPanel** panel, int left, int top, int right, int bottom, int x, int y,
                           ScrollBandDraw draw, ScrollBandDone done, void* userData);
int ScrollPanel_MakeVisible(ScrollPanel** panel, int left, int top, int right, int bottom);
void ScrollPanel_OnMouseMove(ScrollPanel** panel, UINT message, WPARAM wParam, LPARAM lParam);
void ScrollPanel_OnButtonUp(ScrollPanel** panel, UINT message, WPARAM wParam, LPARAM lParam);
// Has the signature of ScrollBandDraw, so it can serve as the frame for a band started without a
// draw callback. Its untyped last argument is then the panel, not the owner's user data.
void ScrollPanel_DrawBandFrame(HDC dc, int x, int y, void* panel);

// ---- value grid
struct ValueGridInfo;
using ValueGridCallback = std::int32_t (*)(ValueGridInfo* info, std::int32_t code);

// What a grid callback is told. The list callbacks get the owner's data as an argument of their
// own; this one has to take it from userValue. The value is reached through a pointer to
// non-const, so a callback can change the number as well as read it.
struct ValueGridInfo {
  HWND window = nullptr;
  std::int32_t zoneNumber = 0, zoneId = 0;
  std::uint16_t controlId = 0;
  std::uintptr_t userValue = 0;
  HDC dc = nullptr;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  float* value = nullptr;
};

// ValueZone keeps its kind as a plain integer starting at 0, so a zone whose kind was never set is
// kZoneInactive. Add new kinds at the end: one put in earlier would renumber those behind it.
enum ValueZoneKind : std::int32_t {
  kZoneInactive,
  kZoneLinear,
  kZoneLinearTime,
  kZoneToggle,
  kZoneExponential
};

struct ValueZone {
  std::int32_t zoneId = 0, kind = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  float value = 0, min = 0, max = 1;
  float leftSensitivity = 0, rightSensitivity = 0;
  std::uintptr_t userValue = 0;
  ValueGridCallback callback = nullptr;
};

struct ValueGridData {
  HWND parent = nullptr;
  std::uintptr_t reserved[5] = {};
  std::uint16_t id = 0;
  ValueGridCallback callback = nullptr;
  std::uint32_t focused = 0;
  ValueGridInfo info;
  ScrollPanel* panel = nullptr;
  std::int32_t virtualWidth = 0, virtualHeight = 0;
  DynArray zones;
  float zoom = 100;
  std::uint32_t dragging = 0, leftButton = 0;
  // ValueGrid_AddZone keeps 0 for its failure answer, so the starting value names no zone.
  std::uint32_t dragZone = 0;  // its number in the zone array
  std::int32_t lastX = 0, lastY = 0;
  std::uint32_t zoomAllowed = 0, panAllowed = 0;
};
using ValueGridParams = ValueGridData;

LRESULT Welkor_GridProc(HWND, UINT, WPARAM, LPARAM);
// The zones of a grid: added at the end of the drawing order (its number, 0 when out of memory), changed
// or removed by number (1 done, 0 no such zone). The grid repaints after each.
int ValueGrid_AddZone(HWND grid, const ValueZone* zone);
int ValueGrid_ChangeZone(HWND grid, int number, const ValueZone* zone);
int ValueGrid_RemoveZone(HWND grid, int number);
// A write through this pointer does not repaint by itself, as ValueGrid_ChangeZone does.
ValueZone* ValueGrid_Zone(HWND grid, int number);
int ValueGrid_ZoneCount(HWND grid);

// ---- 2-D list
struct List2DLine {
  std::uint16_t id = 0;
  HWND window = nullptr;
  std::int32_t line = 0, selectionLow = 0, selectionHigh = 0;
  std::int32_t y = 0, x = 0;
  HDC dc = nullptr;
  std::int32_t selected = 0;
  std::uintptr_t key = 0;
};
using List2DCallback = std::int32_t (*)(std::uintptr_t userData, std::int32_t code, List2DLine* line);

// Also serves as List2DParams, so the creation block and the live record share one layout and a
// field added here changes both.
struct List2DData {
  HWND parent = nullptr;
  HWND self = nullptr;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint16_t id = 0;
  std::uint32_t options = 0;
  std::uint32_t focused = 0;
  List2DLine line;
  // The height starts at 1 rather than 0, so a division by it is defined even before an owner has
  // set one.
  std::int32_t lineCount = 0, lineHeight = 1;
  std::int32_t visibleLines = 0, firstLine = 1;
  std::int32_t selectionStart = 1, selectionEnd = 1;
  List2DCallback callback = nullptr;
  std::uintptr_t userData = 0;
  winui::HMENU menu = nullptr;
};
using List2DParams = List2DData;
LRESULT Welkor_List2DProc(HWND, UINT, WPARAM, LPARAM);

// ---- 3-D list
struct List3DCell {
  std::uint16_t id = 0;
  HWND window = nullptr;
  std::int32_t line = 0, panel = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  HDC dc = nullptr;
  std::int32_t panelNumber = 0, currentLine = 0;
};
using List3DCallback = std::int32_t (*)(std::uintptr_t userData, std::int32_t code, List3DCell* cell);

struct List3DData {
  HWND parent = nullptr;
  HWND self = nullptr;
  std::uintptr_t reserved1[2] = {};
  std::int32_t width = 0, height = 0;
  std::uint16_t id = 0;
  std::uint32_t reserved2 = 0;
  std::uint32_t focused = 0;
  List3DCell cell;
  std::int32_t lineCount = 0, labelWidth = 0, headerHeight = 0, panelWidth = 0, lineHeight = 1;
  std::int32_t panelCount = 1, panelStep = 0;
  std::int32_t visibleLines = 0, firstLine = 1, currentLine = 1;
  // These members have no initialisers; the empty braces after the array are what zero them. The
  // record has room for 16 slots, so an index must stay within 0 to 15.
  struct Slot {
    std::int32_t xOffset, key;
  } slots[16] = {};
  List3DCallback callback = nullptr;
  std::uintptr_t userData = 0;
  RectDragger dragger;
  HBITMAP picture = nullptr, background = nullptr;
  winui::HMENU menu = nullptr;
  HBITMAP backgroundBitmap = nullptr;
  std::int32_t backgroundX = 0, backgroundY = 0;
};
using List3DParams = List3DData;
LRESULT Welkor_List3DProc(HWND, UINT, WPARAM, LPARAM);
