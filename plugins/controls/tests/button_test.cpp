// The two-state button driven with synthetic messages and a fake clock: each mode with and without the
// bracket reports, auto-repeat, set-value rounding, the selector modes, delivery by WM_COMMAND and by
// callback, and its faces.

#include <filesystem>
#include <vector>

#include "platform/winui/png.h"
#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/welkor.h"
#include "plugins/controls/welkor_menu.h"

namespace {

using namespace winui;

// The defaulted comparison lets whole vectors of reports be checked with EXPECT_EQ.
struct Report {
  std::uint32_t code, bits;
  bool operator==(const Report&) const = default;
};
// Global because the window procedure and the callback have no access to the fixture; SetUp
// empties both lists.
std::vector<Report> reports;
std::vector<WPARAM> keysPosted;

// Records deliveries by WM_COMMAND, with the code in wParam and the value's bits in lParam, and
// notes the keys that the button passes on to its parent.
LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) reports.push_back({static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(l)});
  if (m == WM_KEYDOWN) keysPosted.push_back(w);
  return DefWindowProcA(h, m, w, l);
}

// Adds the user data to the code, so a wrong or missing user value shows up in the comparison: id
// 7 with 1000 is recorded as 1007.
void heardByCallback(std::uintptr_t user, std::uint32_t code, std::uint32_t bits) {
  reports.push_back({code + static_cast<std::uint32_t>(user), bits});
}

// The bits of 1.0f, the value a switched-on button reports.
constexpr std::uint32_t kOne = 0x3F800000;
constexpr int kId = 7;
// Brackets are the id with a high bit added and no value; plain reports carry the bare id and the
// value's bits.
const Report kStart{kId + 0x8000, 0}, kEnd{kId + 0x4000, 0}, kOn{kId, kOne}, kOff{kId, 0};

// Each test starts with the library initialised once and with empty lists. Tests that change the
// use count must leave one start for TearDown's Welkor_Exit to undo.
class WelkorButton : public WelkorTest {
 protected:
  void SetUp() override {
    WelkorTest::SetUp();
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
    owner = ownerWindow("ButtonOwner", ownerProc, host);
    reports.clear();
    keysPosted.clear();
  }
  void TearDown() override {
    DestroyWindow(host);
    Welkor_Exit();
    WelkorTest::TearDown();
  }
  // The default point lies inside the 24 by 16 button; tests pass a far x to act outside it.
  static void down(HWND b, int x = 2, int y = 2) { SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  static void up(HWND b, int x = 2, int y = 2) { SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  // Lets pending messages run before reading, then empties the list, so each call answers only
  // what has come since the previous one.
  std::vector<Report> heard() {
    RunIdle();
    auto out = reports;
    reports.clear();
    return out;
  }
  HWND host = nullptr, owner = nullptr;
};

// A toggle changes at every press. Push mode reports only if the release is inside, and x 200 is
// well outside. The 0x8000 mode switches on and stays on, so its second press is silent. With
// brackets, start and end come even when a push is abandoned.
TEST_F(WelkorButton, ModesReportAtTheirMomentsWithAndWithoutBrackets) {
  struct Step {
    bool press;
    int x;
  };
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::vector<Step> steps;
    std::vector<Report> expected;
  } cases[] = {
      {"toggle", 0, {{true, 2}, {false, 2}, {true, 2}, {false, 2}}, {kOn, kOff}},
      {"toggle with brackets", kWelkorNotifyBrackets, {{true, 2}, {false, 2}}, {kStart, kOn, kEnd}},
      {"push released inside", 0x1000, {{true, 2}, {false, 2}}, {kOn}},
      {"push released outside", 0x1000, {{true, 2}, {false, 200}}, {}},
      {"push with brackets, inside", 0x1000 | kWelkorNotifyBrackets, {{true, 2}, {false, 2}}, {kStart, kOn, kEnd}},
      {"push with brackets, outside", 0x1000 | kWelkorNotifyBrackets, {{true, 2}, {false, 200}}, {kStart, kEnd}},
      {"set on press twice", 0x8000, {{true, 2}, {false, 2}, {true, 2}, {false, 2}}, {kOn}},
      {"set on press wins over push", 0x9000 | kWelkorNotifyBrackets, {{true, 2}, {false, 2}}, {kStart, kOn, kEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new button for each case, so the value and capture start fresh.
    HWND b = Welkor_CreateI2pSimple(owner, kId, 10, 10, c.flags);
    ASSERT_NE(b, nullptr);
    for (const Step& s : c.steps) s.press ? down(b, s.x) : up(b, s.x);
    EXPECT_EQ(heard(), c.expected);
    // Checked after every case, because a release outside must give up the capture too.
    EXPECT_EQ(GetCapture(), nullptr) << "the mouse is released";
    DestroyWindow(b);
  }
}

// Time moves in steps of 30 on the fake clock. In the first mode the first repeat comes after 9
// ticks, then three gaps of 4 up to tick 21, gaps of 2 up to 41, and after that every tick. Adding
// 0x40000 skips the slow start and reports on every tick from the first.
TEST_F(WelkorButton, AutoRepeatSlowsInThenRunsAtTheTimerRate) {
  struct Case {
    std::uint32_t mode;
    std::vector<int> ticks;  // the ticks (0: the press) that report
  } cases[] = {
      {0x1000 | 0x20000, {0, 9, 13, 17, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 42, 43, 44, 45}},
      {0x1000 | 0x20000 | 0x40000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                                    42, 43, 44, 45}},
  };
  for (const Case& c : cases) {
    HWND b = Welkor_CreateI2p(owner, kId, 10, 10, c.mode, Welkor_GetBitmap(0), Welkor_GetBitmap(1), nullptr,
                              nullptr, 0);
    down(b);
    std::vector<int> seen;
    // Tick 0 stands for the report made by the press itself, before the clock has moved.
    if (!heard().empty()) seen.push_back(0);
    for (int tick = 1; tick <= 45; ++tick) {
      // Advancing one tick at a time ties each report to its tick; a larger step would lose the
      // spacing under test.
      backend->advance(30);
      for (const Report& r : heard()) {
        EXPECT_EQ(r, kOn);
        seen.push_back(tick);
      }
    }
    EXPECT_EQ(seen, c.ticks);
    // The pointer outside pauses the repeat; the release reports nothing and stops the timer.
    SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100));
    backend->advance(300);
    EXPECT_TRUE(heard().empty());
    SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 2));
    backend->advance(30);
    // By now the repeat has reached its full rate in both modes, so a single tick after the
    // pointer's return gives exactly one report.
    EXPECT_EQ(heard().size(), 1u);
    up(b);
    backend->advance(300);
    EXPECT_TRUE(heard().empty());
    // Push mode keeps no state: after all those reports of 1 the value still reads 0.
    EXPECT_EQ(Welkor_SendCommand(b, kWelkorGetValue, 0), 0.0f);
    DestroyWindow(b);
  }
}

// The value becomes 1 only above one half: 0.5 gives 0 and 0.51 gives 1. Numbers beyond the range
// end at its limits, so 3.6 gives 1 and -2 gives 0.
TEST_F(WelkorButton, SetValueRoundsAndNeverReports) {
  HWND b = Welkor_CreateI2pSimple(owner, kId, 10, 10, 0);
  struct Case {
    float in, out;
  } cases[] = {{3.6f, 1}, {-2, 0}, {0.5f, 0}, {0.51f, 1}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    SendMessageA(b, WM_COMMAND, kWelkorSetValue, static_cast<LPARAM>(Welkor_FloatToBits(c.in)));
    EXPECT_EQ(Welkor_SendCommand(b, kWelkorGetValue, 0), c.out) << c.in;
  }
  SendMessageA(b, WM_COMMAND, kWelkorSetValue, static_cast<LPARAM>(kOne));
  // The raw message answers the float's bits, whereas Welkor_SendCommand gives the float itself.
  EXPECT_EQ(static_cast<std::uint32_t>(SendMessageA(b, WM_COMMAND, kWelkorGetValue, 0)), kOne);
  EXPECT_TRUE(heard().empty());
  // Disabled: presses are ignored, the value is still answered.
  SendMessageA(b, WM_COMMAND, kWelkorDisable, 0);
  down(b);
  up(b);
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(Welkor_SendCommand(b, kWelkorGetValue, 0), 1.0f);
  SendMessageA(b, WM_COMMAND, kWelkorEnable, 0);
  // The value was still 1, as the presses while disabled changed nothing, so this toggle goes to
  // 0. It is reported on the press, without waiting for a release.
  down(b);
  EXPECT_EQ(heard(), (std::vector<Report>{kOff}));
  DestroyWindow(b);
}

// Builds a selector of four positions across 80 pixels, so a cell is 20 wide. The block is a local
// and valid only during creation; the picture array belongs to the caller, and the tests keep it
// until the window is destroyed.
HWND createSelector(HWND owner, HBITMAP* pictures, std::uint32_t flags) {
  WelkorI2pParams block{};
  block.parent = owner;
  block.id = kId;
  block.look.width = 80;
  block.look.height = 20;
  block.look.mode = kI2pSelector | kI2pHorizontal;
  block.notify.target = owner;
  block.notify.flags = flags;
  block.pictures = pictures;
  block.positionCount = 4;
  return CreateWindowExA(0, kWelkorButtonClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, owner,
                         reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kId)), nullptr, &block);
}

// The report expected when the selector moves to position v.
Report value(float v) {
  return {kId, Welkor_FloatToBits(v)};
}

// The three parts run on the same button and build on each other: stepping ends at 0, setting by
// position ends at 3, and the grab starts from there.
TEST_F(WelkorButton, SelectorStepsSetsAndDragsByTheProcessWideMode) {
  HBITMAP pictures[4] = {Welkor_GetBitmap(0), Welkor_GetBitmap(1), Welkor_GetBitmap(0), Welkor_GetBitmap(1)};
  HWND b = createSelector(owner, pictures, 0);
  ASSERT_NE(b, nullptr);
  SendMessageA(b, WM_COMMAND, kWelkorSelectorSequential, 0);
  // Four presses go once round: 1, 2, 3 and back to 0.
  for (int i = 0; i < 4; ++i) {
    down(b);
    up(b);
  }
  EXPECT_EQ(heard(), (std::vector<Report>{value(1), value(2), value(3), value(0)}));

  SendMessageA(b, WM_COMMAND, kWelkorSelectorByPosition, 0);
  EXPECT_EQ(Welkor_Settings().inpMode, 1u);
  // 45 / 20 is cell 2, and so is 50 / 20, which is why the second click is silent; 500 is held to
  // cell 3.
  down(b, 45);  // cells of 20 pixels
  up(b, 45);
  down(b, 50);  // the same cell: nothing
  up(b, 50);
  down(b, 500);  // clamped to the last cell
  up(b, 500);
  EXPECT_EQ(heard(), (std::vector<Report>{value(2), value(3)}));

  SendMessageA(b, WM_COMMAND, kWelkorSelectorGrab, 0);
  // Grabbing counts the distance from the press, not the cell under the pointer. x 55 lies in cell
  // 2, yet 15 pixels are less than one cell and nothing is reported. At x 30 the distance is 40,
  // two cells back from 3, giving 1; far to the left it stops at 0.
  down(b, 70);
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(55, 5));  // less than one cell: nothing
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 5));  // two cells back
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-100, 5));
  up(b, -100);
  EXPECT_EQ(heard(), (std::vector<Report>{value(1), value(0)}));
  EXPECT_EQ(GetCapture(), nullptr);

  // Positions run from 0 to 3. After sending 4 the value must read 0, and 2.4 is rounded to 2.
  SendMessageA(b, WM_COMMAND, kWelkorSetValue, static_cast<LPARAM>(Welkor_FloatToBits(4)));
  EXPECT_EQ(Welkor_SendCommand(b, kWelkorGetValue, 0), 0.0f);
  SendMessageA(b, WM_COMMAND, kWelkorSetValue, static_cast<LPARAM>(Welkor_FloatToBits(2.4f)));
  EXPECT_EQ(Welkor_SendCommand(b, kWelkorGetValue, 0), 2.0f);
  DestroyWindow(b);

  // With brackets in the grab mode: start, the moves, end.
  b = createSelector(owner, pictures, kWelkorNotifyBrackets);
  // The new button is still in grab mode, since the mode is common to the process. Moving from 0
  // to 25 passes one cell, and the press alone reports only the start.
  down(b, 0);
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 5));
  up(b, 25);
  EXPECT_EQ(heard(), (std::vector<Report>{kStart, value(1), kEnd}));
  DestroyWindow(b);
}

// Opens the menu twice: closing it without a choice must leave the mode at 0, while picking a box
// must change it to 2, the grab mode.
TEST_F(WelkorButton, SelectorMenuSetsTheModeForTheWholeProcess) {
  HBITMAP pictures[4] = {Welkor_GetBitmap(0), Welkor_GetBitmap(1), Welkor_GetBitmap(0), Welkor_GetBitmap(1)};
  HWND b = createSelector(owner, pictures, 0);
  // Sets a known mode first, because the setting is shared by the whole process.
  SendMessageA(b, WM_COMMAND, kWelkorSelectorSequential, 0);
  SendMessageA(b, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  HWND menu = WelkorMenu_Window();
  ASSERT_NE(menu, nullptr);
  WelkorMenu* shared = WelkorMenu_Reset();  // closes the open one without a choice
  EXPECT_EQ(WelkorMenu_Window(), nullptr);
  EXPECT_EQ(Welkor_Settings().inpMode, 0u);
  (void)shared;
  SendMessageA(b, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  menu = WelkorMenu_Window();
  ASSERT_NE(menu, nullptr);
  // "Grap and Move" is the fourth box: 22 + 2 × 48 down.
  SendMessageA(menu, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 22 + 2 * 48 + 20));
  RunIdle();
  EXPECT_EQ(Welkor_Settings().inpMode, 2u);
  DestroyWindow(b);
}

// Covers delivery by callback and the use count. SetUp's start and the one here make two; after
// one end the button still reports, and after the second it is silent.
TEST_F(WelkorButton, CallbacksInsteadOfCommandsAndNothingAfterTheLastEnd) {
  HWND b = Welkor_CreateI2p(owner, kId, 10, 10, kI2pToggle | kWelkorNotifyBrackets, Welkor_GetBitmap(0),
                            Welkor_GetBitmap(1), nullptr, heardByCallback, 1000);
  down(b);
  // Reads the list directly instead of through heard(), which would let messages run; the callback
  // must have been called within the press.
  EXPECT_EQ(reports, (std::vector<Report>{{kId + 0x8000 + 1000, 0}, {kId + 1000, kOne}}));  // at once
  up(b);
  reports.clear();
  ASSERT_EQ(Welkor_Init(nullptr, "other", nullptr), 1);
  Welkor_Exit();
  down(b);
  up(b);
  // The toggle going off again gives three reports: start, value and end.
  EXPECT_EQ(reports.size(), 3u);  // still started once
  reports.clear();
  Welkor_Exit();
  down(b);
  up(b);
  EXPECT_TRUE(heard().empty());
  DestroyWindow(b);
  // For TearDown's end. The button's class outlived the end with its window, so it is still registered and
  // this start reports the failed registration; the use count is raised all the same.
  EXPECT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 0);
  EXPECT_EQ(Welkor_LastError(), 3);
}

// In push mode a key's down and up together count as one click, so Space and Enter give one report
// each. Tab and Escape reach the parent, and 'A' leads to neither a report nor a posted key.
TEST_F(WelkorButton, KeysActLikeClicksAndTabAndEscapeGoToTheParent) {
  HWND b = Welkor_CreateI2pSimple(owner, kId, 10, 10, 0x1000);
  SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(b, WM_KEYUP, VK_SPACE, 0);
  SendMessageA(b, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(b, WM_KEYUP, VK_RETURN, 0);
  SendMessageA(b, WM_KEYDOWN, VK_TAB, 0);
  SendMessageA(b, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageA(b, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(heard(), (std::vector<Report>{kOn, kOn}));
  EXPECT_EQ(keysPosted, (std::vector<WPARAM>{VK_TAB, VK_ESCAPE}));
  // The test never calls SetFocus, so the button must have come by the focus itself.
  EXPECT_EQ(GetFocus(), b);
  DestroyWindow(b);
}

// Compares selected pixels of the drawn button. The PNG files are only written for viewing;
// nothing is read back from them.
TEST_F(WelkorButton, FacesShowValueFocusAndDisabledState) {
  HWND b = Welkor_CreateI2pSimple(owner, kId, 0, 0, 0);
  int w = 0, h = 0;
  WinUtil_GetBitmapSize(Welkor_GetBitmap(0), &w, &h);
  RECT r{};
  GetClientRect(b, &r);
  EXPECT_EQ(r.right, 24);
  EXPECT_EQ(r.bottom, 16);
  const std::filesystem::path dir = std::filesystem::current_path() / "welkor-golden";
  std::filesystem::create_directories(dir);
  // Repaints the button and cuts its 24 by 16 pixels out of the owner's picture. The button sits
  // at 0, 0, so the cut starts at the origin, but rows are hw apart in the source. The top byte is
  // masked off to compare colour alone.
  auto face = [&](const char* name) {
    InvalidateRect(b, nullptr, FALSE);
    RunIdle();
    int hw = 0, hh = 0;
    std::vector<std::uint32_t> px = backend->presented(owner, &hw, &hh);
    // One flat colour if nothing was presented: "off" and "on" would then be equal and the
    // comparison below fails.
    if (px.empty()) return std::vector<std::uint32_t>(24 * 16, 0x123456);
    std::vector<std::uint32_t> out(24 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) out[y * 24 + x] = px[static_cast<std::size_t>(y) * hw + x] & 0xFFFFFF;
    std::string error;
    EXPECT_TRUE(WritePng((dir / (std::string("button-") + name + ".png")).string(), out.data(), 24, 16, error));
    return out;
  };
  // Moves the focus away, so the first two faces differ by value only and carry no focus mark.
  SetFocus(owner);
  const auto off = face("off");
  SendMessageA(b, WM_COMMAND, kWelkorSetValue, static_cast<LPARAM>(kOne));
  const auto on = face("on");
  EXPECT_NE(off, on);
  SetFocus(b);
  const auto focused = face("focused");
  // Index is y * 24 + x, so these look at the corner and at point 1, 1. The third check, at 20, 8,
  // makes sure that the mark leaves the rest of the face alone.
  EXPECT_EQ(focused[0], 0u) << "black corner of the mark";
  EXPECT_EQ(focused[1 * 24 + 1], 0xFC3C1Eu) << "red inside the mark";
  EXPECT_EQ(focused[8 * 24 + 20], on[8 * 24 + 20]);
  SendMessageA(b, WM_COMMAND, kWelkorDisable, 0);
  const auto disabled = face("disabled");
  EXPECT_EQ(disabled[8 * 24 + 12], 0xFFFFFFu) << "the white cross over the middle";
  DestroyWindow(b);
}

}  // namespace
