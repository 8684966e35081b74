// The drawn popup menu: layout of boxes and columns, one menu at a time, the choice and the ways out.

#include <string>
#include <vector>

#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/welkor_menu.h"

namespace {

using namespace winui;

std::vector<WPARAM> commands;
LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) commands.push_back(w);
  return DefWindowProcA(h, m, w, l);
}

class WelkorMenuTest : public WelkorTest {
 protected:
  void SetUp() override {
    WelkorTest::SetUp();
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
    owner = ownerWindow("MenuOwner", ownerProc, host);
    commands.clear();
  }
  void TearDown() override {
    DestroyWindow(host);
    Welkor_Exit();
    WelkorTest::TearDown();
  }
  WelkorMenu* fiveBoxes() {
    WelkorMenu* m = WelkorMenu_Reset();
    WelkorMenu_AddItem(m, kWelkorMenuTitle, 0, "Mode", nullptr, nullptr, 0);
    WelkorMenu_AddItem(m, 0, 30, "One", nullptr, Welkor_GetIcon(17), 0);
    WelkorMenu_AddItem(m, 0, 31, "Two", nullptr, nullptr, 0);
    WelkorMenu_AddItem(m, 0, 32, "Three", nullptr, nullptr, 0);
    WelkorMenu_AddItem(m, kWelkorMenuExit, 99, "Exit Menu", nullptr, nullptr, 0);
    return m;
  }
  int textWidth(const char* text) {
    int w = 0;
    WinUtil_MeasureText(owner, Welkor_GetFont(11), text, &w, nullptr);
    return w;
  }
  HWND host = nullptr, owner = nullptr;
};

TEST_F(WelkorMenuTest, BoxesStackInColumnsWithTheirShadow) {
  WelkorMenu* m = fiveBoxes();
  int width = 0, height = 0;
  ASSERT_EQ(WelkorMenu_Layout(owner, m, &width, &height), 1);
  EXPECT_EQ(height, 22 + 4 * 48 + 10);
  EXPECT_EQ(width, std::max(100, textWidth("Exit Menu") + 70) + 10);
  EXPECT_EQ(WelkorMenu_Find(m, 32)->y, 22 + 2 * 48);

  // A column is as wide as its widest text plus 70, and at least 100.
  std::string wide = "W";
  while (textWidth(wide.c_str()) < 200) wide += "W";
  WelkorMenu_Clear(m);
  WelkorMenu_AddItem(m, 0, 1, "ab", nullptr, nullptr, 0);
  WelkorMenu_AddItem(m, 0, 2, wide.c_str(), nullptr, nullptr, 1);
  WelkorMenu_AddItem(m, 0, 3, nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(WelkorMenu_Layout(owner, m, &width, &height), 1);
  ASSERT_LT(textWidth("ab") + 70, 100);
  EXPECT_EQ(WelkorMenu_Find(m, 1)->width, 100);
  EXPECT_EQ(WelkorMenu_Find(m, 2)->x, 100);
  EXPECT_EQ(WelkorMenu_Find(m, 2)->width, textWidth(wide.c_str()) + 70);
  EXPECT_EQ(WelkorMenu_Find(m, 3)->y, 48);
  EXPECT_EQ(width, 100 + textWidth(wide.c_str()) + 70 + 10);
  EXPECT_EQ(height, 2 * 48 + 10);

  // A title takes the title font whatever is given; a long text is cut to 127 characters.
  WelkorMenu_Clear(m);
  WelkorMenu_AddItem(m, kWelkorMenuTitle, 5, std::string(300, 'x').c_str(), Welkor_GetFont(1), nullptr, 0);
  EXPECT_EQ(WelkorMenu_Find(m, 5)->font, Welkor_GetFont(7));
  EXPECT_EQ(std::string(WelkorMenu_Find(m, 5)->text).size(), 127u);
  EXPECT_EQ(WelkorMenu_SetChecked(m, 6, 1), 0);
}

TEST_F(WelkorMenuTest, AChoiceComesBackOnceAndTheOwnerIsDisabledMeanwhile) {
  WelkorMenu* m = fiveBoxes();
  int chosen = -5;
  ASSERT_EQ(WelkorMenu_Show(owner, kWelkorMenuPostCommand, 50, 60, m, [&](int id) { chosen = id; }), 0);
  HWND window = WelkorMenu_Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_EQ(GetFocus(), window);
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  // Shaped to the boxes and their shadows: the shadow of the last box reaches 10 pixels past it.
  RECT shape{};
  EXPECT_EQ(GetWindowRgnBox(window, &shape), COMPLEXREGION);
  EXPECT_EQ(shape.right, r.right - r.left);
  EXPECT_EQ(shape.bottom, 22 + 4 * 48 + 10);
  // Another menu while this one is open: −1, and nothing changes.
  EXPECT_EQ(WelkorMenu_Show(owner, 0, 0, 0, m, nullptr), -1);
  EXPECT_EQ(WelkorMenu_Window(), window);
  // A click on the edge of a box chooses nothing; inside "Two" it does.
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 22 + 48));
  EXPECT_EQ(WelkorMenu_Window(), window);
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 22 + 48 + 10));
  EXPECT_EQ(WelkorMenu_Window(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(chosen, -5) << "the dialog's result comes at the next idle";
  RunIdle();
  EXPECT_EQ(chosen, 31);
  RunIdle();
  EXPECT_EQ(commands, (std::vector<WPARAM>{31}));
}

TEST_F(WelkorMenuTest, EveryWayOutWithoutAChoiceGivesZeroAndNoCommand) {
  struct Way {
    const char* name;
    UINT message;
    WPARAM wParam;
  } ways[] = {{"Escape", WM_KEYDOWN, VK_ESCAPE}, {"any key", WM_KEYDOWN, 'A'},  {"close", WM_CLOSE, 0},
              {"cancel mode", WM_CANCELMODE, 0},  {"right button", WM_RBUTTONDOWN, 0},
              {"Cancel", WM_COMMAND, IDCANCEL}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    int chosen = -5;
    ASSERT_EQ(WelkorMenu_Show(owner, kWelkorMenuPostCommand, 10, 10, fiveBoxes(), [&](int id) { chosen = id; }), 0);
    SendMessageA(WelkorMenu_Window(), w.message, w.wParam, 0);
    EXPECT_EQ(WelkorMenu_Window(), nullptr);
    RunIdle();
    EXPECT_EQ(chosen, 0);
  }
  // The exit item chooses nothing either.
  int chosen = -5;
  WelkorMenu_Show(owner, kWelkorMenuPostCommand, 10, 10, fiveBoxes(), [&](int id) { chosen = id; });
  SendMessageA(WelkorMenu_Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 22 + 3 * 48 + 10));
  RunIdle();
  EXPECT_EQ(chosen, 0);
  RunIdle();
  EXPECT_TRUE(commands.empty());
  WelkorMenu bad{};
  EXPECT_EQ(WelkorMenu_Show(owner, 0, 0, 0, &bad, nullptr), -1);
  EXPECT_EQ(WelkorMenu_Show(owner, 0, 0, 0, WelkorMenu_Reset(), nullptr), -1);  // no items
}

TEST_F(WelkorMenuTest, AMenuNearTheScreenEdgeIsMovedOntoIt) {
  ASSERT_EQ(WelkorMenu_Show(owner, kWelkorMenuTopMost, 1900, 1000, fiveBoxes(), nullptr), 0);
  RECT r{};
  GetWindowRect(WelkorMenu_Window(), &r);
  EXPECT_LE(r.right, 1921);
  EXPECT_LE(r.bottom, 1081);
  SendMessageA(WelkorMenu_Window(), WM_CLOSE, 0, 0);
}

}  // namespace
