// The knob in the build this test is linked with (rack or strip): mapping, mouse modes, wheel, latency,
// spring back, reports, the info box text, the needle and moved sector in pixels, and the context menus.

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plugins/controls/tests/value_fixture.h"
#include "plugins/controls/welkor_menu.h"

namespace {

using namespace winui;

constexpr float kPi = 3.14159265f;

class Knob : public ValueControlTest {
 protected:
  // A 64 × 64 knob on a plain grey picture, centre (32, 32).
  HWND knob(int startDegrees, int endDegrees, float min, float max, float def, float step,
            std::uint32_t style = 0, std::uint32_t notifyFlags = 0, int needleWidth = 2) {
    WelkorLook look;
    look.pictureOff = plate(64, 64, 0x808080);
    look.first = static_cast<std::uint16_t>(startDegrees);
    look.second = static_cast<std::uint16_t>(endDegrees);
    look.mode = style;
    look.third = 32;
    look.fourth = 32;
    WelkorNotify notify{owner, record, notifyFlags | kWelkorNotifyCallback, 0};
    WelkorNeedle needle;
    needle.length = 20;
    needle.width = needleWidth;
    needle.pen = 1;
    needle.brush = 1;
    WelkorValue value;
    value.min = min;
    value.max = max;
    value.defaultValue = def;
    value.step = step;
    value.decimals = 3;
    value.flags = style;
    HWND k = Welkor_CreateRotatifEx(owner, kId, 10, 10, &look, &notify, &needle, &value);
    EXPECT_NE(k, nullptr);
    reports.clear();
    return k;
  }
  static RotatifData* data(HWND k) { return static_cast<RotatifData*>(WinUtil_GetWindowData(k)); }
  void press(HWND k, int x, int y, WPARAM keys = MK_LBUTTON) {
    SendMessageA(k, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y));
  }
  void move(HWND k, int x, int y) { SendMessageA(k, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void up(HWND k, int x, int y) { SendMessageA(k, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
};

TEST_F(Knob, AnglesMapTheRangeOntoTheTravel) {
  struct Case {
    int start, end;
    float min, max, value;
    std::uint32_t flags;
    float span, angleDegrees;
  };
  const Case cases[] = {
      {225, 315, 0, 1, 0, 0, 270, 225},    // the usual knob: min at lower left
      {225, 315, 0, 1, 1, 0, 270, 315},    // max at lower right
      {225, 315, 0, 1, 0.5f, 0, 270, 90},  // the middle straight up
      {90, 90, 0, 10, 5, 0, 360, 270},     // equal angles: a full turn
      {90, 90, 0, 10, 10, 0, 360, 90},     //   ... whose end is the start again
      {180, 0, 150, 4000, 4000, kValueLogarithmic, 180, 0},
      {180, 0, 100, 10000, 1000, kValueLogarithmic, 180, 90},  // logarithmic: the geometric middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.end) + " value " + std::to_string(c.value));
    HWND k = knob(c.start, c.end, c.min, c.max, c.min, 1.01f, c.flags);
    SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(c.value));
    EXPECT_NEAR(data(k)->span * 180 / kPi, c.span, 0.01);
    float a = data(k)->angle * 180 / kPi;
    if (a >= 359.99f) a -= 360;
    EXPECT_NEAR(a, c.angleDegrees, 0.05);
    DestroyWindow(k);
  }
}

TEST_F(Knob, AngularModeSnapsTheDeadZoneToTheNearerEnd) {
  Welkor_Settings().rotMode = 2;
  HWND k = knob(225, 315, 0, 1, 0.5f, 0.01f, 0, kNotifyContinuous);
  press(k, 32, 10);
  struct Case {
    int pointDegrees;
    float value;
  };
  // The dead zone is the bottom quarter; its middle is straight down (270°).
  const Case cases[] = {{90, 0.5f}, {290, 1}, {275, 1}, {265, 0}, {250, 0}, {180, 1.0f / 6}, {0, 5.0f / 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointDegrees);
    const float a = static_cast<float>(c.pointDegrees) * kPi / 180;
    move(k, 32 + static_cast<int>(std::lround(25 * std::cos(a))),
         32 - static_cast<int>(std::lround(25 * std::sin(a))));
    EXPECT_NEAR(valueOf(k), c.value, 0.03);
  }
  const std::size_t before = reports.size();
  move(k, 34, 33);  // within 8 pixels of the centre: ignored
  EXPECT_EQ(reports.size(), before);
  up(k, 34, 33);
}

TEST_F(Knob, LogarithmicStepsMultiplyByTheStepAndTheWheelFollowsTheMode) {
  struct Case {
    std::uint32_t mode;
    float factor;
  };
  for (const Case c :
       {Case{0, std::pow(1.01f, 5.0f)}, Case{1, std::pow(1.01f, -5.0f)}, Case{2, std::pow(1.01f, 5.0f)}}) {
    SCOPED_TRACE(c.mode);
    Welkor_Settings().rotMode = c.mode;
    HWND k = knob(225, 315, 150, 4000, 1000, 1.01f, kValueLogarithmic);
    SendMessageA(k, WM_MOUSEWHEEL, WPARAM{120} << 16, 0);
    EXPECT_NEAR(valueOf(k), 1000 * c.factor, 0.01);
    SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(1000));
    SendMessageA(k, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_NEAR(valueOf(k), 1010, 0.01) << "one step is 1 %";
    SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(3990));
    SendMessageA(k, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(valueOf(k), 4000) << "held at max";
    DestroyWindow(k);
  }
}

TEST_F(Knob, LatencyHoldsMovesBackOnTheClock) {
  Welkor_Settings().rotMode = 0;
  Welkor_Settings().rotLatency = 300;
  HWND k = knob(225, 315, 0, 100, 50, 1);
  press(k, 30, 30);
  move(k, 30, 20);
  EXPECT_EQ(valueOf(k), 50);
  backend->advance(299);
  RunIdle();
  move(k, 30, 10);
  EXPECT_EQ(valueOf(k), 50) << "299 ms after the press";
  backend->advance(1);
  RunIdle();
  move(k, 30, 5);
  // The held-back moves were not taken: the 25 pixels from the press count now.
  EXPECT_EQ(valueOf(k), 75) << "once the latency is over, moving up raises the value";
  up(k, 30, 5);
  EXPECT_EQ(data(k)->timer, 0u);
}

TEST_F(Knob, ReportsOfDragSpringBackDoubleClickAndSetValue) {
  Welkor_Settings().rotMode = 0;
  {
    HWND k = knob(225, 315, 0, 100, 50, 1, kKnobSpringBack);
    press(k, 30, 30);
    move(k, 30, 20);
    up(k, 30, 20);
    EXPECT_EQ(reports, (Reports{{kId, 60}, {kId, 50}})) << "the dragged value, then the default";
    EXPECT_EQ(valueOf(k), 50);
    SendMessageA(k, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(valueOf(k), 50) << "no keys with spring back";
    DestroyWindow(k);
  }
  {
    HWND k = knob(225, 315, 0, 100, 50, 1, 0, kWelkorNotifyBrackets);
    SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(80));
    EXPECT_TRUE(reports.empty()) << "setting a value reports nothing";
    SendMessageA(k, WM_LBUTTONDBLCLK, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(reports, (Reports{{kId | 0x8000, 0}, {kId, 50}, {kId | 0x4000, 0}}));
    reports.clear();
    SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(100.5f));
    SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(-1));
    EXPECT_EQ(valueOf(k), 50) << "outside the range: ignored";
    EXPECT_TRUE(reports.empty());
    SendMessageA(k, WM_COMMAND, 102, 0);
    EXPECT_EQ(reports, (Reports{{kId | 0x8000, 0}, {kId, 100}, {kId | 0x4000, 0}}));
    DestroyWindow(k);
  }
}

std::vector<std::pair<UINT, WPARAM>> ownerKeys;
LRESULT keyOwner(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN || m == WM_KEYUP) ownerKeys.emplace_back(m, wp);
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(Knob, KeysStepOrGoToTheParentWithForwarding) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = keyOwner;
  wc.lpszClassName = "KnobKeyOwner";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, "KnobKeyOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, host, nullptr,
                                nullptr, nullptr);
  owner = parent;
  ownerKeys.clear();
  HWND plain = knob(225, 315, 0, 100, 50, 1);
  SendMessageA(plain, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(plain, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(valueOf(plain), 39);
  SendMessageA(plain, WM_KEYDOWN, VK_TAB, 0);
  SendMessageA(plain, WM_KEYUP, VK_TAB, 0);
  RunIdle();
  EXPECT_EQ(ownerKeys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_TAB}}))
      << "Tab goes up, its release not";
  ownerKeys.clear();
  HWND forwarding = knob(225, 315, 0, 100, 50, 1, 0, kKnobKeyForwarding);
  SendMessageA(forwarding, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageA(forwarding, WM_KEYUP, VK_LEFT, 0);
  RunIdle();
  EXPECT_EQ(valueOf(forwarding), 50);
  EXPECT_EQ(ownerKeys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}));
}

TEST_F(Knob, InfoBoxStandsAtTheChosenCorner) {
  struct Case {
    std::uint32_t place;
    int dx, dy;  // from the knob's corner (10, 10), its picture 64 × 64
  };
  for (const Case c :
       {Case{1, -80, -20}, Case{2, 64, -20}, Case{3, 64, 64}, Case{4, -80, 64}, Case{7, 64, 64}}) {
    SCOPED_TRACE(c.place);
    Welkor_Settings().infoValue = 0x80000000u | c.place;
    HWND k = knob(225, 315, 0, 1, 0.5f, 0.01f);
    press(k, 30, 30);
    RECT r{};
    GetWindowRect(Welkor_InfoWindow(), &r);
    POINT p{10 + c.dx, 10 + c.dy};
    ClientToScreen(owner, &p);
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y);
    up(k, 30, 30);
    DestroyWindow(k);
  }
  Welkor_Settings().infoValue = 0x00000003;
  HWND k = knob(225, 315, 0, 1, 0.5f, 0.01f);
  press(k, 30, 30);
  EXPECT_TRUE(Welkor_InfoWindow() == nullptr || !IsWindowVisible(Welkor_InfoWindow())) << "switched off";
  up(k, 30, 30);
}

TEST_F(Knob, InfoBoxShowsTheValueOrDecibelsWithMinusInfinity) {
  struct Case {
    float value;
    std::uint32_t style;
    const char* text;
  };
  const Case cases[] = {{0.5f, 0, "0.500"},
                        {0, kEditDecibel, "- inf"},
                        {1, kEditDecibel, "0.000"},
                        {0.1f, kEditDecibel, "-20.000"}};
  Welkor_Settings().infoValue = 0x80000003;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HWND k = knob(225, 315, 0, 1, c.value, 0.01f, c.style);
    press(k, 30, 30);
    EXPECT_STREQ(Welkor_InfoText(), c.text);
    EXPECT_TRUE(IsWindowVisible(Welkor_InfoWindow()));
    up(k, 30, 30);
    EXPECT_FALSE(IsWindowVisible(Welkor_InfoWindow()));
    DestroyWindow(k);
  }
}

// Pixels of the knob's own window in the presented picture of its owner.
TEST_F(Knob, NeedleAndMovedSectorAtTheirPixels) {
  Welkor_Settings().rotMove = 1;
  HWND k = knob(180, 0, 0, 1, 0.5f, 0.01f, 0, 0, 6);
  SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(0));  // the needle at 180°, the default at 90°
  const float angle = kPi;
  auto rnd = [](float v) { return static_cast<int>(WinUtil_RoundFloat(v)); };
  const float c = std::cos(angle), s = -std::sin(angle);
  const int hx = rnd(6 * s * 0.5f), hy = rnd(6 * c * 0.5f);
  const int tipX = rnd(20 * c), tipY = rnd(20 * s);
  const std::vector<std::pair<int, int>> needle = {{32 + hx, 32 - hy},
                                                   {32 - hx, 32 + hy},
                                                   {32 + tipX - hx, 32 + tipY + hy},
                                                   {32 + tipX + hx, 32 + tipY - hy}};
  const auto px = knobPixels(k, 64, 64);
  ASSERT_FALSE(px.empty());
  const std::uint32_t red = rgb(Welkor_GetColor(1));
  for (auto [x, y] : needle) EXPECT_EQ(px[y * 64 + x], red) << "needle vertex " << x << "," << y;
  EXPECT_EQ(px[32 * 64 + 22], red) << "inside the needle";
#ifdef WELKOR_STRIP_BUILD
  const float outer = 32, inner = 0.3f * 64;
#else
  const float outer = 0 + 20 + 2, inner = outer - 2;
#endif
  // Halfway between the default (90°) and the needle (180°): 135°.
  const float mid = 3 * kPi / 4;
  auto at = [&](float r) { return std::pair{32 + rnd(r * std::cos(mid)), 32 + rnd(-r * std::sin(mid))}; };
  auto [fx, fy] = at(inner * 0.7f);
  EXPECT_EQ(px[fy * 64 + fx], rgb(Welkor_GetColor(8))) << "filled below the default: brush 8";
  auto [ox, oy] = at(outer);
  if (ox < 64 && oy < 64 && ox >= 0 && oy >= 0) {
    EXPECT_EQ(px[oy * 64 + ox], 0x808080u ^ 0xFFFFFFu) << "the outline is drawn in XOR white";
  }
  const float other = kPi * 1.75f;  // not between the two angles
  const int qx = 32 + rnd(inner * 0.7f * std::cos(other)), qy = 32 + rnd(-inner * 0.7f * std::sin(other));
  EXPECT_EQ(px[qy * 64 + qx], 0x808080u) << "outside the sector";
  saveShot("knob", px, 64, 64);

  SendMessageA(k, WM_COMMAND, kWelkorSetValue, bits(0.75f));  // the needle at 45°
  const auto above = knobPixels(k, 64, 64);
  const float mid2 = kPi * 3 / 8;
  const int ax = 32 + rnd(inner * 0.7f * std::cos(mid2)), ay = 32 + rnd(-inner * 0.7f * std::sin(mid2));
  EXPECT_EQ(above[ay * 64 + ax], rgb(Welkor_GetColor(2))) << "above the default: brush 2";
  Welkor_Settings().rotMove = 0;
}

#ifndef WELKOR_STRIP_BUILD
TEST_F(Knob, NeedleOffsetMovesItsBase) {
  WelkorLook look;
  look.pictureOff = plate(64, 64, 0x808080);
  look.first = 225;
  look.second = 315;
  look.mode = kKnobNeedleOffset;
  look.third = 32;
  look.fourth = 32;
  WelkorNotify notify{owner, record, kWelkorNotifyCallback, 0};
  WelkorNeedle needle;
  needle.length = 12;
  needle.width = 4;
  needle.offset = 10;
  needle.pen = 1;
  needle.brush = 1;
  WelkorValue value;
  value.min = 0;
  value.max = 1;
  value.defaultValue = 0.5f;  // straight up
  HWND k = Welkor_CreateRotatifEx(owner, kId, 10, 10, &look, &notify, &needle, &value);
  const auto px = knobPixels(k, 64, 64);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[28 * 64 + 32], 0x808080u) << "nothing between the centre and the offset";
  EXPECT_EQ(px[(32 - 10) * 64 + 32], rgb(Welkor_GetColor(1))) << "the base at the offset";
  EXPECT_EQ(px[(32 - 21) * 64 + 32], rgb(Welkor_GetColor(1))) << "the tip at offset + length";
}
#else
TEST_F(Knob, StripNeedleRunsFromSevenTenthsOfItsLength) {
  HWND k = knob(225, 315, 0, 1, 0.5f, 0.01f, kKnobNeedleOffset, 0, 4);
  const auto px = knobPixels(k, 64, 64);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[(32 - 10) * 64 + 32], 0x808080u) << "nothing below 0.7 of the length (14)";
  EXPECT_EQ(px[(32 - 16) * 64 + 32], rgb(Welkor_GetColor(1)));
  EXPECT_EQ(px[(32 - 20) * 64 + 32], rgb(Welkor_GetColor(1)));
}
#endif

TEST_F(Knob, EditorsOpenOneAfterTheOther) {
  HWND k = knob(225, 315, 0, 10, 5, 0.1f, kEditPlain | kEditTime);
  SendMessageA(k, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(30, 30));
  ASSERT_NE(Welkor_EditWindow(), nullptr) << "the text entry first";
  EXPECT_EQ(Welkor_TimeEntryWindow(), nullptr);
  backend->type("7.5");
  backend->key(VK_RETURN);
  RunIdle();
  RunIdle();
  EXPECT_EQ(valueOf(k), 7.5f);
  ASSERT_NE(Welkor_TimeEntryWindow(), nullptr) << "then the time entry, with the new value";
  char text[64] = {};
  GetWindowTextA(GetDlgItem(Welkor_TimeEntryWindow(), 10), text, sizeof text);
  EXPECT_STREQ(text, "7.500000");
  typeInto(GetDlgItem(Welkor_TimeEntryWindow(), 11), "2500");
  SendMessageA(Welkor_TimeEntryWindow(), WM_COMMAND, IDOK, 0);
  RunIdle();
  RunIdle();
  EXPECT_EQ(valueOf(k), 2.5f);
  EXPECT_EQ(reports, (Reports{{kId, 7.5f}, {kId, 2.5f}}));
}

#ifndef WELKOR_STRIP_BUILD
TEST_F(Knob, LibraryMenuHasItsItemsTicksAndPresets) {
  Welkor_Settings().rotMode = 1;
  Welkor_Settings().rotLatency = 300;
  Welkor_Settings().infoValue = 0x80000002;
  WelkorLook look;
  look.pictureOff = plate(64, 64, 0x808080);
  look.first = 225;
  look.second = 315;
  look.third = look.fourth = 32;
  look.mode = kEditDecibel;
  WelkorNotify notify{owner, record, kWelkorNotifyCallback, 0};
  WelkorNeedle needle;
  needle.length = 20;
  needle.width = 2;
  WelkorValue value;
  value.min = 0.01f;
  value.max = 10;
  value.defaultValue = 1;
  HWND k = Welkor_CreateRotatifEx(owner, kId, 10, 10, &look, &notify, &needle, &value);
  RotatifData* d = data(k);
  d->presetCount = 1;
  std::strcpy(d->presets[0].name, "Unity");
  d->presets[0].value = 1;
  SendMessageA(k, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 30));
  WelkorMenu* m = WelkorMenu_Shared();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(WelkorMenu_Window(), nullptr);
  struct Case {
    int id;
    const char* text;
    int icon;
    int column;
    bool checked;
  };
  const Case cases[] = {
      {11, "Turn by right Mode", 1600, 0, true},
      {10, "Up and Down Mode", 1601, 0, false},
      {12, "Angular Mode", 1602, 0, false},
      {20, "Display Knob Moves", 1609, 0, false},
      {2000, "Enable Info Value Box", 1610, 0, false},
      {50, "Current : 0.000 db", 0, 0, false},
      {102, "Max :+20.0 db", 1613, 0, false},
      {100, "Default :0.000 db [DBCLK]", 1614, 0, true},
      {101, "Min : -40.0 db", 1615, 0, false},
      {103, "Edit [CTRL+CLK]", 1607, 0, false},
      {104, "Adjust [SHIFT+CLK]", 1608, 0, false},
      {1300, "Latency 300 ms", 1611, 1, true},
      {1500, "Latency 500 ms", 1611, 1, false},
      {2002, "Display on Right Top", 1604, 1, true},
      {2004, "Display on Left Bottom", 1606, 1, false},
      {600, "Unity", 1616, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WelkorMenuItem* it = WelkorMenu_Find(m, c.id);
    ASSERT_NE(it, nullptr);
    EXPECT_STREQ(it->text, c.text);
    EXPECT_EQ(it->icon, c.icon ? Welkor_GetIcon(static_cast<unsigned>(c.icon - 1600)) : nullptr);
    EXPECT_EQ(it->column, c.column);
    EXPECT_EQ((it->state & kWelkorMenuChecked) != 0, c.checked);
  }
  WelkorMenuItem* exit = WelkorMenu_Find(m, 0);
  ASSERT_NE(exit, nullptr);
  SendMessageA(WelkorMenu_Window(), WM_CLOSE, 0, 0);
  RunIdle();
  // A chosen id comes back as a command: the preset.
  SendMessageA(k, WM_COMMAND, 101, 0);
  SendMessageA(k, WM_COMMAND, 600, 0);
  EXPECT_EQ(valueOf(k), 1);
  SendMessageA(k, WM_COMMAND, 12, 0);
  EXPECT_EQ(Welkor_Settings().rotMode, 2u);
}
#else
std::string menuText(HMENU m, UINT id) {
  char text[128] = {};
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  info.cch = sizeof text;
  GetMenuItemInfoA(m, id, FALSE, &info);
  return text;
}
UINT menuState(HMENU m, UINT id) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  GetMenuItemInfoA(m, id, FALSE, &info);
  return info.fState;
}

TEST_F(Knob, StripMenuIsBuiltOnceAndRefreshedBeforeShowing) {
  Welkor_Settings().rotMode = 2;
  Welkor_Settings().rotMove = 1;
  Welkor_Settings().rotLatency = 200;
  Welkor_Settings().infoValue = 0x80000004;
  HWND k = knob(225, 315, 0.01f, 10, 1, 0.01f, kEditDecibel);
  RotatifData* d = data(k);
  EXPECT_EQ(d->value.decimals, 3);
  HMENU menu = d->menu;
  QueueScriptedAnswer("0");
  SendMessageA(k, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 30));
  RunIdle();
  EXPECT_EQ(d->menu, menu);
  struct Case {
    HMENU menu;
    UINT id;
    const char* text;
    bool checked, grayed;
  };
  const Case cases[] = {
      {menu, 10, "Inverse Mousemove Mode", false, true},
      {menu, 12, "Angular Mousemove Mode", true, false},
      {menu, 20, "Display Knob Moves", true, false},
      {menu, 50, "Current value : 0.000 db", false, true},
      {menu, 100, "Default value (0.0 db)\tDBLCLICK", true, false},
      {menu, 103, "Edit Value\tINS [CTRL+CLICK]", false, false},
      {menu, 104, "Adjust Value\t[SHIFT+CLICK]", false, false},
      {menu, 101, "Value Min (-40.0 db)", false, false},
      {menu, 102, "Value Max (+20.0 db)", false, false},
      {d->latencyMenu, 1200, "Latency 200 ms", true, false},
      {d->latencyMenu, 1000, "Latency 0 ms", false, false},
      {d->infoMenu, 2000, "Enable Info Value Box", true, false},
      {d->infoMenu, 2004, "Display on Left Bottom", true, false},
      {d->infoMenu, 2001, "Display on Left Top", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(menuText(c.menu, c.id), c.text);
    EXPECT_EQ((menuState(c.menu, c.id) & MF_CHECKED) != 0, c.checked);
    EXPECT_EQ((menuState(c.menu, c.id) & MF_GRAYED) != 0, c.grayed);
  }
  // Command 10 flips bit 0 only outside the angular mode; 12 flips bit 1.
  SendMessageA(k, WM_COMMAND, 10, 0);
  EXPECT_EQ(Welkor_Settings().rotMode, 2u);
  SendMessageA(k, WM_COMMAND, 12, 0);
  EXPECT_EQ(Welkor_Settings().rotMode, 0u);
  SendMessageA(k, WM_COMMAND, 10, 0);
  EXPECT_EQ(Welkor_Settings().rotMode, 1u);
  SendMessageA(k, WM_COMMAND, 600, 0);
  EXPECT_EQ(valueOf(k), 1) << "no presets in this build";
}

TEST_F(Knob, StripCreatorTakesOneStyleWord) {
  const std::uint32_t style = 0x21 | kNotifyContinuous | kKnobSpringBack;
  HWND k = Welkor_CreateRotatif(owner, kId, 5, 5, style, plate(48, 48, 0x808080), 24, 24, 225, 315, 0, 1,
                                0.5f, 0.01f, record, 0);
  ASSERT_NE(k, nullptr);
  RotatifData* d = data(k);
  EXPECT_EQ(d->needle.length, 48 / 3 + 2);
  EXPECT_EQ(d->needle.pen, 1);
  EXPECT_EQ(d->needle.brush, 2);
  EXPECT_EQ(d->look.round, 1);
  EXPECT_NE(d->mask, nullptr);
  EXPECT_EQ(d->notify.flags, style | kWelkorNotifyCallback);
  reports.clear();
  Welkor_Settings().rotMode = 0;
  SendMessageA(k, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageA(k, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 10));
  SendMessageA(k, WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  EXPECT_EQ(reports.back(), (Report{kId, 0.5f})) << "springs back";
  EXPECT_NEAR(reports.front().second, 0.6f, 1e-5);
}
#endif

}  // namespace
