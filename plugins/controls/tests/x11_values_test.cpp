// On a real display: a knob, a slider, both lists and a value grid over the tiled background, the time
// entry and the precision window, driven by xdotool; the values read back with command 3 match the drags.
// Screenshots go to `welkor-golden/` in the test's build folder.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/winui/png.h"
#include "platform/winui/tests/x11_host.h"
#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/tests/x11_tools.h"
#include "plugins/controls/welkor_lists.h"
#include "plugins/controls/welkor_values.h"
#include "tools/vst2host/run_tool.h"

namespace {

using namespace winui;

// Drives the value controls with real mouse and key input and compares their values with what the
// drags should give. The draw callbacks list2d, list3d and grid supply the contents of the lists
// and the grid, and tiled() paints the panel behind them. at() turns a point of a control into the
// panel coordinates that xdotool needs. A drag is a press, one or more moves and a release, with
// X11Pump between them so that the windows handle them one after the other. The steps share one
// knob, so a later check builds on the value an earlier step left.
LRESULT tiled(HWND w, UINT m, WPARAM wp, LPARAM lp, std::uintptr_t) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    Welkor_TileBitmap(w, dc, 0, 0, nullptr);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// The size comes from the window rectangle, so a frame is part of the picture. A wrong pixel count
// ends this helper without a file, but not the test.
void screenshot(winui_test::X11Host& host, HWND window, const char* name) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const auto px = host.pixels(GetNativeWindow(window), w, h);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(w * h));
  const std::filesystem::path dir = std::filesystem::current_path() / "welkor-golden";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(WritePng((dir / name).string(), px.data(), w, h, error)) << error;
}

// Children of the panel share its X window: a point of a control is given in the panel's coordinates.
struct At {
  // Kept as text because they go straight into xdotool's argument list.
  std::string window, x, y;
};
// Both rectangles are in screen coordinates, so their difference is the control's place in the
// panel. For the knob at (20, 20), the point (40, 60) becomes (60, 80).
At at(HWND panel, HWND control, int x, int y) {
  RECT p{}, c{};
  GetWindowRect(panel, &p);
  GetWindowRect(control, &c);
  return {std::to_string(GetNativeWindow(panel)), std::to_string(c.left - p.left + x),
          std::to_string(c.top - p.top + y)};
}

// Code 1 asks for one line to be drawn; other codes are answered with 1 without touching the line
// data. The 16-pixel height has to match lineHeight in List2DParams, or lines would overlap or
// leave gaps.
std::int32_t list2d(std::uintptr_t, std::int32_t code, List2DLine* l) {
  if (code != 1) return 1;
  RECT r{0, l->y, 160, l->y + 16};
  FillRect(l->dc, &r, Welkor_GetBrush(l->selected ? 4 : 14));
  SetBkMode(l->dc, TRANSPARENT);
  SetTextColor(l->dc, Welkor_GetColor(l->selected ? 15 : 0));
  SelectObject(l->dc, Welkor_GetFont(4));
  char text[32];
  // snprintf's result doubles as the length TextOutA needs; the longest text, with a three-digit
  // line number, fits the buffer easily.
  const int n = std::snprintf(text, sizeof text, "Line %d", l->line);
  TextOutA(l->dc, 4, l->y + 1, text, n);
  return 1;
}

std::int32_t list3d(std::uintptr_t, std::int32_t code, List3DCell* c) {
  if (code != 1) return 0;
  RECT r{c->left, c->top, c->right, c->bottom};
  // The heading is tested first, so it keeps brush 9 even if it is the current line. Then comes
  // the current line with 4, and the rest alternate by panel: panel 0 takes 13, panel 1 takes 14,
  // panel 2 takes 13 again.
  FillRect(c->dc, &r, Welkor_GetBrush(c->line == 0 ? 9 : c->line == c->currentLine ? 4 : 13 + c->panel % 2));
  SetBkMode(c->dc, TRANSPARENT);
  SetTextColor(c->dc, Welkor_GetColor(c->line == 0 || c->line == c->currentLine ? 15 : 0));
  SelectObject(c->dc, Welkor_GetFont(4));
  char text[32];
  const int n = c->line ? std::snprintf(text, sizeof text, "%d", c->line)
                        : std::snprintf(text, sizeof text, "Panel %d", c->panel);
  TextOutA(c->dc, c->left + 3, c->top + 1, text, n);
  return 0;
}

// Code 2 fills the background and code 3 draws one zone as a frame with a bar rising from its
// bottom; both work within the rectangle in info.
std::int32_t grid(ValueGridInfo* info, std::int32_t code) {
  if (code == 2) {
    RECT r{info->left, info->top, info->right, info->bottom};
    FillRect(info->dc, &r, Welkor_GetBrush(14));
  } else if (code == 3) {
    SelectObject(info->dc, Welkor_GetPen(0));
    SelectObject(info->dc, Welkor_GetBrush(13));
    Rectangle(info->dc, info->left, info->top, info->right, info->bottom);
    // The bar's height is the value's share of the zone's height, so values are expected between 0
    // and 1. A zone from 10 to 120 with value 0.2 gets a bar of 22 pixels, whose top is at 98.
    const int top =
        info->bottom - static_cast<int>(*info->value * static_cast<float>(info->bottom - info->top));
    SelectObject(info->dc, Welkor_GetBrush(5));
    Rectangle(info->dc, info->left, top, info->right, info->bottom);
  }
  return 1;
}

TEST(WelkorX11Values, KnobSliderListsGridAndPopupsDrivenByXdotool) {
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("welkor-x11v-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("SORVINAXEL_REGISTRY_DIR", dir.c_str(), 1);
  winui_test::X11Host host(name);
  ASSERT_TRUE(host.ok());
  const std::uintptr_t top = host.createWindow(50, 50, 700, 420);
  SetBackend(OpenX11Backend(name));
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  // The knob drag below counts on these two settings: in this mode a vertical movement changes the
  // value.
  Welkor_Settings().rotMode = 0;
  Welkor_Settings().rotLatency = 0;
  HWND parent = AttachNativeParent(top);
  ASSERT_NE(parent, nullptr);
  HWND panel = Welkor_CreateFree(parent, 1, 0, 0, 700, 420, tiled, 0);

  WelkorLook look;
  look.pictureOff = Welkor_GetBitmap(12);  // the 80 × 80 tile as the knob's face
  look.first = 225;
  look.second = 315;
  look.round = 1;
  look.mode = kEditTime;
  look.third = look.fourth = 40;
  WelkorNotify notify{panel, nullptr, 0, 0};
  WelkorNeedle needle;
  needle.length = 30;
  needle.width = 4;
  needle.pen = 0;
  needle.brush = 2;
  WelkorValue value;
  value.min = 0;
  value.max = 1;
  // The knob starts here; the later expectations are counted from 0.5 in steps of 0.01.
  value.defaultValue = 0.5f;
  value.step = 0.01f;
  HWND knob = Welkor_CreateRotatifEx(panel, 10, 20, 20, &look, &notify, &needle, &value);
  ASSERT_NE(knob, nullptr);

  WelkorLook track;
  track.pictureOff = Welkor_GetBitmap(8);  // the 17 × 128 groove; the size comes from the picture
  track.first = 4;
  track.second = 4;
  track.third = 0;
  WelkorThumb thumb;
  thumb.width = 17;
  thumb.height = 10;
  thumb.pen = 0;
  thumb.brush = 5;
  // No default is given; the drag below expects 30 after 30 steps, hence a start at 0.
  WelkorValue slide;
  slide.min = -48;
  slide.max = 48;
  slide.step = 1;
  slide.decimals = 1;
  HWND slider = Welkor_CreateSlideEx(panel, 11, 120, 20, &track, &notify, &thumb, &slide);
  ASSERT_NE(slider, nullptr);

  // The parameters travel as the last argument of CreateWindowExA, which Win32 hands to the window
  // in its creation message. They stay in scope until the test function ends.
  List2DParams l2;
  l2.parent = panel;
  l2.lineCount = 200;
  l2.lineHeight = 16;
  l2.callback = list2d;
  HWND two = CreateWindowExA(0, kWelkor2DListClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 170, 20, 180, 160,
                             panel, nullptr, nullptr, &l2);
  List3DParams l3;
  l3.parent = panel;
  l3.width = 330;
  l3.height = 200;
  l3.lineCount = 30;
  l3.labelWidth = 30;
  l3.headerHeight = 20;
  l3.panelWidth = 180;
  l3.lineHeight = 16;
  l3.panelCount = 3;
  l3.panelStep = 12;
  l3.callback = list3d;
  l3.backgroundBitmap = Welkor_GetBitmap(12);
  HWND three = CreateWindowExA(0, kWelkor3DListClass, "", WS_CHILD | WS_VISIBLE, 360, 20, 330, 200, panel,
                               nullptr, nullptr, &l3);
  ValueGridParams g;
  g.parent = panel;
  g.callback = grid;
  // The virtual area of 1000 by 500 is larger than the 330 by 170 window, so there is something to
  // scroll both ways.
  g.virtualWidth = 1000;
  g.virtualHeight = 500;
  HWND valueGrid = CreateWindowExA(0, kWelkorGridClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                   20, 230, 330, 170, panel, nullptr, nullptr, &g);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(three, nullptr);
  ASSERT_NE(valueGrid, nullptr);
  for (int i = 0; i < 5; ++i) {
    ValueZone z;
    z.zoneId = i;
    z.kind = kZoneLinear;
    // Zones are 50 wide with gaps of 10: the last one, i = 4, runs from 250 to 300 and starts at
    // the full value 1.0.
    z.left = 10 + 60 * i;
    z.top = 10;
    z.right = z.left + 50;
    z.bottom = 120;
    z.value = 0.2f * static_cast<float>(i + 1);
    z.leftSensitivity = 0.01f;
    ValueGrid_AddZone(valueGrid, &z);
  }
  // The panel was waiting for its first paint when its controls painted themselves: all of it once more.
  InvalidateRect(panel, nullptr, TRUE);
  X11Pump();
  screenshot(host, panel, "x11-values.png");

  // The knob dragged 20 pixels up (up and down mode): +20 steps of 0.01.
  auto onKnob = [&](int x, int y) { return at(panel, knob, x, y); };
  At a = onKnob(40, 60);
  // The press is pumped before the first move, so that the knob has taken the mouse when the
  // movement arrives.
  X11Xdotool(name, {"mousemove", "--window", a.window, a.x, a.y, "mousedown", "1"});
  X11Pump(3);
  // Four moves of 5 pixels, to 55, 50, 45 and 40, make up the 20 pixels; the pump between them
  // lets the knob add up several small movements.
  for (int y = 55; y >= 40; y -= 5) {
    a = onKnob(40, y);
    X11Xdotool(name, {"mousemove", "--window", a.window, a.x, a.y});
    X11Pump(2);
  }
  X11Xdotool(name, {"mouseup", "1"});
  X11Pump();
  // The tolerance allows for adding float steps of 0.01.
  EXPECT_NEAR(Welkor_SendCommand(knob, kWelkorGetValue, 0), 0.7f, 1e-4);
  screenshot(host, panel, "x11-values-knob.png");

  // The slider dragged 30 pixels up: +30 steps.
  a = at(panel, slider, 8, 80);
  X11Xdotool(name, {"mousemove", "--window", a.window, a.x, a.y, "mousedown", "1"});
  X11Pump(3);
  a = at(panel, slider, 8, 50);
  // One jump of 30 pixels instead of small moves: the slider has to count the distance, not the
  // number of events.
  X11Xdotool(name, {"mousemove", "--window", a.window, a.x, a.y});
  X11Pump(3);
  X11Xdotool(name, {"mouseup", "1"});
  X11Pump();
  // 30 pixels give exactly 30, one step a pixel, over a range of -48 to 48.
  EXPECT_EQ(Welkor_SendCommand(slider, kWelkorGetValue, 0), 30.0f);

  // The precision window by Shift+click; its coarse scale dragged 10 pixels down: +0.01.
  a = onKnob(40, 40);
  // Key down, click and key up go in one call, so Shift cannot stay pressed on the display for the
  // steps that follow.
  X11Xdotool(name, {"mousemove", "--window", a.window, a.x, a.y, "keydown", "shift", "click", "1", "keyup",
                    "shift"});
  X11Pump();
  HWND precision = TriSlider_Window();
  ASSERT_NE(precision, nullptr);
  // The precision window has an X window of its own, so its points are not given in the panel's
  // coordinates.
  const std::string precisionWindow = std::to_string(GetNativeWindow(precision));
  int frame = 0, caption = 0;
  WinUtil_GetFrameMetrics(&frame, &caption, nullptr);
  RECT client{};
  GetClientRect(precision, &client);
  POINT origin{0, 0};
  ClientToScreen(precision, &origin);
  RECT outer{};
  GetWindowRect(precision, &outer);
  // xdotool counts from the outer corner, so the frame and caption are added to the client
  // coordinates.
  const int ox = origin.x - outer.left, oy = origin.y - outer.top;
  X11Xdotool(name, {"mousemove", "--window", precisionWindow, std::to_string(ox + 30),
                    std::to_string(oy + 150), "mousedown", "1"});
  X11Pump(3);
  X11Xdotool(name,
             {"mousemove", "--window", precisionWindow, std::to_string(ox + 30), std::to_string(oy + 160)});
  X11Pump(3);
  X11Xdotool(name, {"mouseup", "1"});
  X11Pump();
  // The ten pixels from 150 to 160 are worth 0.001 each on top of the 0.7 left by the knob drag.
  EXPECT_NEAR(Welkor_SendCommand(knob, kWelkorGetValue, 0), 0.71f, 1e-4);
  screenshot(host, precision, "x11-values-precision.png");
  // The close message is sent directly; the knob has its new value by then, as just checked.
  SendMessageA(precision, WM_CLOSE, 0, 0);
  X11Pump();

  // The time entry by Ctrl+click on the knob; 250 typed into the milliseconds field, then OK.
  X11Xdotool(name,
             {"mousemove", "--window", a.window, a.x, a.y, "keydown", "ctrl", "click", "1", "keyup", "ctrl"});
  X11Pump();
  HWND entry = Welkor_TimeEntryWindow();
  ASSERT_NE(entry, nullptr);
  // Field 11 of the time entry holds milliseconds and field 10 seconds. With the old text
  // selected, the typing replaces it rather than adding to it.
  SetFocus(GetDlgItem(entry, 11));
  SendMessageA(GetDlgItem(entry, 11), EM_SETSEL, 0, -1);
  X11Pump();
  const std::string entryWindow = std::to_string(GetNativeWindow(entry));
  X11Xdotool(name, {"type", "--window", entryWindow, "250"});
  X11Pump();
  char seconds[32] = {};
  GetWindowTextA(GetDlgItem(entry, 10), seconds, sizeof seconds);
  // Checked before OK: the seconds field must already follow the typing, 250 × 0.001 written with
  // six decimals.
  EXPECT_STREQ(seconds, "0.250000");
  screenshot(host, entry, "x11-values-time-entry.png");
  X11Xdotool(name, {"key", "--window", entryWindow, "Return"});
  X11Pump();
  // Return must both close the window and hand its time to the knob.
  EXPECT_EQ(Welkor_TimeEntryWindow(), nullptr);
  EXPECT_NEAR(Welkor_SendCommand(knob, kWelkorGetValue, 0), 0.25f, 1e-6);

  // A grid zone dragged up by 20 pixels: +0.2.
  a = at(panel, valueGrid, 35, 100);
  // The press at (35, 100) falls in the zone spanning 10 to 60 across and 10 to 120 down, which
  // starts at 0.2; 20 pixels at a sensitivity of 0.01 add 0.2.
  X11Xdotool(name, {"mousemove", "--window", a.window, a.x, a.y, "mousedown", "1"});
  X11Pump(3);
  a = at(panel, valueGrid, 35, 80);
  X11Xdotool(name, {"mousemove", "--window", a.window, a.x, a.y});
  X11Pump(3);
  X11Xdotool(name, {"mouseup", "1"});
  X11Pump();
  EXPECT_NEAR(ValueGrid_Zone(valueGrid, 1)->value, 0.4f, 1e-4);
  screenshot(host, panel, "x11-values-after.png");

  // The windows go first, while the library and the backend they use are still in place; the
  // host's own window goes last.
  DestroyWindow(parent);
  Welkor_Exit();
  SetBackend(nullptr);
  host.destroyWindow(top);
  std::filesystem::remove_all(dir);
}

}  // namespace
