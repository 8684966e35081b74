// The value grid and its scroll panel driven by messages, with the callback codes recorded: zone drags,
// toggles, the edge of a zone, zooming by Ctrl+click, adding, changing and removing zones, and the panel's
// scrolling and zoom.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "plugins/controls/tests/value_fixture.h"
#include "plugins/controls/welkor_lists.h"

namespace {

using namespace winui;

// The comparison lets whole recordings be checked against a list, order included.
struct Call {
  int code, zoneId;
  bool operator==(const Call&) const = default;
};
// Shared with the plain callback function; tests clear it just before the step whose calls they
// check.
std::vector<Call> calls;

// Draws each zone as a frame with its value as a filled part from the bottom.
std::int32_t gridCallback(ValueGridInfo* info, std::int32_t code) {
  // The zone's number is recorded for codes 3 and 4, drawing and change; for other codes a 0
  // stands in, so the background is always {2, 0}.
  calls.push_back({code, code == 3 || code == 4 ? info->zoneId : 0});
  if (code == 2) {
    RECT r{info->left, info->top, info->right, info->bottom};
    FillRect(info->dc, &r, Welkor_GetBrush(14));
  }
  if (code == 3) {
    SelectObject(info->dc, Welkor_GetPen(0));
    SelectObject(info->dc, Welkor_GetBrush(13));
    Rectangle(info->dc, info->left, info->top, info->right, info->bottom);
    // The fill needs a share from 0 to 1, but a zone's value may be larger: the exponential zone
    // starts at 10 and is drawn full.
    const float v = std::clamp(*info->value, 0.0f, 1.0f);
    // A value of 0.5 in a zone from 10 to 60 fills 25 of its 50 pixels, so the filled part starts
    // at 60 - 25 = 35.
    const int top = info->bottom - static_cast<int>(v * static_cast<float>(info->bottom - info->top));
    SelectObject(info->dc, Welkor_GetBrush(4));
    Rectangle(info->dc, info->left, top, info->right, info->bottom);
  }
  // Accepts everything; a 0 for code 1 would make the creation of the window fail, as the last
  // test shows.
  return 1;
}

class Grid : public ValueControlTest {
 protected:
  void SetUp() override {
    ValueControlTest::SetUp();
    // Emptied before the window is created, so that the question asked at creation is the first
    // entry.
    calls.clear();
    ValueGridParams p;
    p.parent = owner;
    p.id = 9;
    p.callback = gridCallback;
    // Larger than the 300 by 200 window in both directions, so there is something to scroll.
    p.virtualWidth = 1000;
    p.virtualHeight = 500;
    grid = CreateWindowExA(0, kWelkorGridClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0,
                           300, 200, owner, nullptr, nullptr, &p);
    ASSERT_NE(grid, nullptr);
    data = static_cast<ValueGridData*>(WinUtil_GetWindowData(grid));
  }
  // Adds a zone of 50 by 50 with its top at 10. The result is the zone's place counted from 1, and
  // that place, not the id, is what ValueGrid_Zone and the other calls take.
  int add(int id, ValueZoneKind kind, int left, float value, float min, float max, float sensL, float sensR) {
    ValueZone z;
    z.zoneId = id;
    z.kind = kind;
    z.left = left;
    z.top = 10;
    z.right = left + 50;
    z.bottom = 60;
    z.value = value;
    z.min = min;
    z.max = max;
    z.leftSensitivity = sensL;
    z.rightSensitivity = sensR;
    return ValueGrid_AddZone(grid, &z);
  }
  // Coordinates are client pixels; keys are the button and Ctrl flags that the real mouse message
  // would carry.
  void send(UINT m, int x, int y, WPARAM keys = 0) { SendMessageA(grid, m, keys, MAKELPARAM(x, y)); }
  HWND grid = nullptr;
  ValueGridData* data = nullptr;
};

TEST_F(Grid, ZonesAreDraggedToggledAndHitStrictlyInside) {
  EXPECT_EQ(calls.front(), (Call{1, 0})) << "asked at creation";
  ASSERT_EQ(add(1, kZoneLinear, 10, 0.7f, 0, 1, 0.01f, 0.001f), 1);
  ASSERT_EQ(add(2, kZoneExponential, 100, 10, 0, 100, 1.0f, 1.02f), 2);
  ASSERT_EQ(add(3, kZoneToggle, 200, 0, 0, 1, 0, 0), 3);
  // 50 pixels up with the left button: 0.01 a pixel, held at 1.
  send(WM_LBUTTONDOWN, 30, 40, MK_LBUTTON);
  // 20 pixels up at 0.01 each: 0.7 + 0.2 = 0.9.
  send(WM_MOUSEMOVE, 30, 20, MK_LBUTTON);
  EXPECT_NEAR(ValueGrid_Zone(grid, 1)->value, 0.9f, 1e-5);
  send(WM_MOUSEMOVE, 30, -10, MK_LBUTTON);
  send(WM_LBUTTONUP, 30, -10);
  EXPECT_EQ(ValueGrid_Zone(grid, 1)->value, 1.0f);
  // 10 pixels down with the right button on the exponential zone.
  send(WM_RBUTTONDOWN, 120, 30, MK_RBUTTON);
  send(WM_MOUSEMOVE, 120, 40, MK_RBUTTON);
  send(WM_RBUTTONUP, 120, 40);
  // This kind multiplies for each pixel instead of adding: ten pixels down give 10 / 1.02^10,
  // about 8.20. The right button uses the second sensitivity.
  EXPECT_NEAR(ValueGrid_Zone(grid, 2)->value, 10 * std::pow(1.02f, -10.0f), 1e-4);
  // A toggle released outside itself keeps its value; released on itself it toggles.
  send(WM_LBUTTONDOWN, 220, 30, MK_LBUTTON);
  send(WM_LBUTTONUP, 280, 30);
  EXPECT_EQ(ValueGrid_Zone(grid, 3)->value, 0.0f);
  send(WM_LBUTTONDOWN, 220, 30, MK_LBUTTON);
  send(WM_LBUTTONUP, 221, 31);
  EXPECT_EQ(ValueGrid_Zone(grid, 3)->value, 1.0f);
  // The mouse must be free again after each drag, also after the toggle that was released outside.
  EXPECT_EQ(GetCapture(), nullptr);
  // On the zone's left edge: no zone there, the press pans.
  send(WM_LBUTTONDOWN, 10, 30, MK_LBUTTON);
  // The zone starts at x = 10 and its edge does not count as inside, so the press goes to the
  // panel instead of a drag.
  EXPECT_EQ(data->dragging, 0u);
  EXPECT_EQ(data->panel->panActive, 1u);
  send(WM_LBUTTONUP, 10, 30);
  EXPECT_EQ(data->panel->panActive, 0u);

  calls.clear();
  RunIdle();
  const std::vector<Call> painted = {{2, 0}, {3, 1}, {3, 2}, {3, 3}};
  EXPECT_EQ(calls, painted) << "the background, then every visible zone in order";
  const auto px = knobPixels(grid, 300, 200);
  ASSERT_FALSE(px.empty());
  saveShot("grid", px, 300, 200);
}

// Code and zone in one number: 305 is a draw of zone 5, and 405 tells it of a change.
std::vector<int> zoneCalls;
std::int32_t zoneCallback(ValueGridInfo* info, std::int32_t code) {
  zoneCalls.push_back(code * 100 + info->zoneId);
  return 1;
}

TEST_F(Grid, ZoneChangesReachTheZonesCallbackAndTheGridRepaintsAfterEachEdit) {
  ValueZone own;
  own.zoneId = 5;
  own.kind = kZoneLinear;
  own.left = 10;
  own.top = 10;
  own.right = 60;
  own.bottom = 60;
  own.leftSensitivity = 0.1f;
  own.callback = zoneCallback;
  zoneCalls.clear();
  ASSERT_EQ(ValueGrid_AddZone(grid, &own), 1);
  ASSERT_EQ(add(6, kZoneLinear, 100, 0.5f, 0, 1, 0.01f, 0.01f), 2);
  calls.clear();
  RunIdle();
  EXPECT_EQ(calls, (std::vector<Call>{{2, 0}, {3, 6}})) << "zone 5 draws through its own callback";
  EXPECT_EQ(zoneCalls, (std::vector<int>{305}));
  send(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
  send(WM_MOUSEMOVE, 30, 27, MK_LBUTTON);
  send(WM_LBUTTONUP, 30, 27);
  // Three pixels up at 0.1 each, from the starting value of 0 that the zone was left with.
  EXPECT_NEAR(ValueGrid_Zone(grid, 1)->value, 0.3f, 1e-5);
  EXPECT_EQ(zoneCalls, (std::vector<int>{305, 405, 305})) << "told of the change, then redrawn";

  // A copy is edited and handed back, so the grid learns of the move through ValueGrid_ChangeZone
  // and can repaint.
  ValueZone moved = *ValueGrid_Zone(grid, 2);
  moved.left = 2000;
  moved.right = 2050;
  ASSERT_EQ(ValueGrid_ChangeZone(grid, 2, &moved), 1);
  calls.clear();
  RunIdle();
  EXPECT_EQ(calls, (std::vector<Call>{{2, 0}})) << "moved out of sight: not drawn";
  ASSERT_EQ(ValueGrid_RemoveZone(grid, 1), 1);
  EXPECT_EQ(ValueGrid_ZoneCount(grid), 1);
  // The places close up after a removal: zone 6 moves from place 2 to place 1, and place 2 no
  // longer exists.
  EXPECT_EQ(ValueGrid_Zone(grid, 1)->zoneId, 6);
  EXPECT_EQ(ValueGrid_RemoveZone(grid, 2), 0);
  zoneCalls.clear();
  calls.clear();
  RunIdle();
  EXPECT_EQ(calls, (std::vector<Call>{{2, 0}}));
  EXPECT_TRUE(zoneCalls.empty());
}

TEST_F(Grid, CtrlClicksZoomBetweenHalfAndDoubleAndEditZones) {
  ASSERT_EQ(add(1, kZoneLinear, 10, 0.25f, 0, 1, 0.01f, 0.01f), 1);
  // More clicks than are needed to reach the limit, so the test shows that the zoom stops at 50
  // and does not go on falling.
  for (int i = 0; i < 6; ++i) send(WM_LBUTTONDOWN, 200, 150, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(data->zoom, 50.0f);
  EXPECT_EQ(data->panel->zoom, 50.0f);
  // At 50 % the zone covers (5, 5) to (30, 30), so this click lands on it.
  send(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON | MK_CONTROL);
  EXPECT_EQ(data->zoom, 50.0f) << "on a zone: no zoom";
  for (int i = 0; i < 20; ++i) send(WM_RBUTTONDOWN, 200, 150, MK_RBUTTON | MK_CONTROL);
  EXPECT_EQ(data->zoom, 200.0f);
  // At 200 % the zone covers (20, 20) to (120, 120): a Ctrl+click there edits it.
  send(WM_LBUTTONDOWN, 60, 60, MK_LBUTTON | MK_CONTROL);
  ASSERT_NE(Welkor_EditWindow(), nullptr);
  char text[32] = {};
  GetWindowTextA(GetFocus(), text, sizeof text);
  // The edit field has the focus and opens with the zone's present value, written with five
  // decimals.
  EXPECT_STREQ(text, "0.25000");
  backend->type("0.75");
  backend->key(VK_RETURN);
  RunIdle();
  RunIdle();
  EXPECT_EQ(ValueGrid_Zone(grid, 1)->value, 0.75f);
}

TEST_F(Grid, ScrollPanelZoomsScrollsAndMapsVirtualUnits) {
  // The panel functions take the address of the grid's pointer, which is why both a null address
  // and a null panel are tried at the end.
  ScrollPanel** panel = &data->panel;
  ScrollPanel_SetZoom(panel, 200);
  ScrollPanel* p = *panel;
  EXPECT_EQ(p->zoomedWidth, 2000);
  EXPECT_EQ(p->zoomedHeight, 1000);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE;
  GetScrollInfo(grid, SB_HORZ, &si);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 1000);
  GetScrollInfo(grid, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 500) << "the scroll ranges stay in virtual units";
  // The thumb position is in virtual units and the scroll offset in zoomed pixels: 400 at 200 % is
  // 800.
  SendMessageA(grid, WM_HSCROLL, MAKELPARAM(SB_THUMBPOSITION, 400), 0);
  EXPECT_EQ(p->scrollX, 800);
  int x = 10, y = 10;
  ScrollPanel_ToVirtual(panel, &x, &y);
  // Scroll offset plus mouse position, divided by the zoom: (800 + 10) / 2 = 405, and (0 + 10) / 2
  // = 5 downwards.
  EXPECT_EQ(x, 405);
  EXPECT_EQ(y, 5);
  SendMessageA(grid, WM_HSCROLL, MAKELPARAM(SB_THUMBPOSITION, 5000), 0);
  EXPECT_EQ(p->scrollX, 2000) << "stops at the zoomed size";
  SendMessageA(grid, WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(p->scrollX, 0);
  ScrollPanel_SetZoom(panel, 100);
  SendMessageA(grid, WM_VSCROLL, MAKELPARAM(SB_THUMBPOSITION, 300), 0);
  EXPECT_EQ(p->scrollY, 300);
  int left = 0, top = 0, right = 0, bottom = 0;
  ScrollPanel_GetVisibleRect(panel, &left, &top, &right, &bottom);
  ScrollPanel_SetZoom(panel, 50);
  EXPECT_EQ(p->scrollY, 150) << "half the pixels";
  int left2 = 0, top2 = 0;
  ScrollPanel_GetVisibleRect(panel, &left2, &top2, nullptr, nullptr);
  EXPECT_EQ(top2, top) << "the same virtual point at the top";
  SendMessageA(grid, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(p->scrollY, 154);

  // A band follows the mouse and scrolls the view at the edge.
  ScrollPanel_SetZoom(panel, 100);
  // Back to the origin at 100 %, so that client and virtual coordinates are equal for the band.
  SendMessageA(grid, WM_VSCROLL, SB_TOP, 0);
  // A band of 50 by 50 gripped at (30, 30): it moves by as much as the mouse does, so (40, 45)
  // shifts it by 10 and 15.
  ScrollPanel_BeginBand(panel, 20, 20, 70, 70, 30, 30, nullptr, nullptr, nullptr);
  EXPECT_EQ(ScrollPanel_IsBusy(panel), 1);
  SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 45));
  EXPECT_EQ(p->bandLeft, 30);
  EXPECT_EQ(p->bandTop, 35);
  EXPECT_EQ(p->scrollX, 0);
  // The grip is now 260 pixels from its start, which puts the band's right edge at 70 + 260 = 330,
  // outside the 300 pixel window.
  SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(290, 45));
  EXPECT_GT(p->scrollX, 0) << "past the right edge the view follows";
  SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(290, 45));
  EXPECT_EQ(ScrollPanel_IsBusy(panel), 0);

  // Nothing happens to a null panel or through a null pointer.
  ScrollPanel* none = nullptr;
  ScrollPanel_SetZoom(&none, 150);
  ScrollPanel_SetZoom(nullptr, 150);
  ScrollPanel_OnScroll(&none, WM_HSCROLL, SB_LINEDOWN, 0);
  ScrollPanel_Destroy(&none);
  ScrollPanel_Destroy(nullptr);
  EXPECT_EQ(ScrollPanel_IsBusy(&none), 0);
  EXPECT_EQ(ScrollPanel_MakeVisible(nullptr, 0, 0, 1, 1), 0);
  EXPECT_EQ(ScrollPanel_GetDC(&none), nullptr);
}

// Says no to code 1 alone, so a failed creation can come from nothing but that answer.
std::int32_t refuse(ValueGridInfo*, std::int32_t code) {
  return code == 1 ? 0 : 1;
}

TEST_F(Grid, CallbackRefusingTheFirstCodeRefusesTheWindow) {
  ValueGridParams p;
  p.parent = owner;
  p.callback = refuse;
  p.virtualWidth = 100;
  p.virtualHeight = 100;
  EXPECT_EQ(CreateWindowExA(0, kWelkorGridClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, owner, nullptr,
                            nullptr, &p),
            nullptr);
}

}  // namespace
