// The strip build: the free panel, Tab navigation, the text button, held windows, and its settings without a
// selector mode.

#include <vector>

#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/welkor.h"

namespace {

using namespace winui;

// Drives the strip build through real windows and sent messages, and checks what arrives on the
// other side. Two recorders, one for a panel's callback and one for the parent's window procedure,
// append message numbers to vectors that the tests compare. Both vectors are global, so the
// fixture empties them before a test body runs. The fixture starts the library before the windows
// exist and ends it after they are gone; a test that ends the library itself has to start it again
// before returning.
std::vector<UINT> panelSaw;
LRESULT panelCallback(HWND w, UINT m, WPARAM wp, LPARAM lp, std::uintptr_t user) {
  panelSaw.push_back(m);
  // A user value of 666 turns the callback into one that refuses creation; other values fall
  // through to the default handling.
  if (m == WM_CREATE && user == 666) return -1;
  return DefWindowProcA(w, m, wp, lp);
}

std::vector<UINT> parentSaw;
LRESULT parentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CLOSE) {
    // Swallowing the message matters: DefWindowProcA would destroy the parent on WM_CLOSE, and its
    // child panels with it.
    parentSaw.push_back(m);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

class WelkorStrip : public WelkorTest {
 protected:
  void SetUp() override {
    WelkorTest::SetUp();
    ASSERT_EQ(Welkor_Init(nullptr, "Corvandel"), 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.lpszClassName = "StripParent";
    RegisterClassA(&wc);
    host = hostWindow();
    parent = CreateWindowExA(0, "StripParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, host, nullptr, nullptr,
                             nullptr);
    panelSaw.clear();
    parentSaw.clear();
  }
  void TearDown() override {
    // Destroying the host also destroys the parent and its panels, so their last messages arrive
    // while the library is still started.
    DestroyWindow(host);
    Welkor_Exit();
    WelkorTest::TearDown();
  }
  HWND host = nullptr, parent = nullptr;
};

TEST_F(WelkorStrip, PanelForwardsToItsCallbackAndClosesItselfOrThroughItsParent) {
  HWND p = Welkor_CreateFree(parent, 3, 5, 5, 50, 50, panelCallback, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(panelSaw.front(), static_cast<UINT>(WM_CREATE));
  SendMessageA(p, WM_USER + 5, 0, 0);
  EXPECT_EQ(panelSaw.back(), static_cast<UINT>(WM_USER + 5));
  panelSaw.clear();
  SendMessageA(p, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(p));
  EXPECT_EQ(panelSaw, (std::vector<UINT>{WM_DESTROY}));  // the callback does not see WM_CLOSE

  // A panel that closes through its parent stays alive.
  WelkorFreeParams block{};
  block.parent = parent;
  block.callback = panelCallback;
  block.closeViaParent = 1;
  HWND q = CreateWindowExA(0, kWelkorFreeWdbClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent, nullptr,
                           nullptr, &block);
  ASSERT_NE(q, nullptr);
  SendMessageA(q, WM_CLOSE, 0, 0);
  // The queue is drained first, so the close is seen whether the panel sends or posts it to the
  // parent.
  RunIdle();
  EXPECT_TRUE(IsWindow(q));
  EXPECT_EQ(parentSaw, (std::vector<UINT>{WM_CLOSE}));
  DestroyWindow(q);

  // −1 from the callback's WM_CREATE refuses the panel.
  EXPECT_EQ(Welkor_CreateFree(parent, 4, 0, 0, 10, 10, panelCallback, 666), nullptr);
}

TEST_F(WelkorStrip, TabWalksTheEnabledChildrenAndWrapsToTheFirst) {
  HWND a = Welkor_CreateFree(parent, 1, 0, 0, 10, 10, panelCallback, 1);
  HWND b = Welkor_CreateFree(parent, 2, 20, 0, 10, 10, panelCallback, 1);
  HWND c = Welkor_CreateFree(parent, 3, 40, 0, 10, 10, panelCallback, 1);
  EnableWindow(b, FALSE);
  struct Step {
    HWND from;
    bool shift;
    HWND to;
  } steps[] = {
      {a, false, c},       // b is disabled
      {c, false, a},       // after the last, the first
      {parent, false, a},  // the parent itself has the focus
      {nullptr, false, a},
      {c, true, a},  // Shift: previous, skipping b
      {a, true, a},  // from the first back to the first
  };
  for (const Step& s : steps) {
    // The focus is set twice: the key event only sets the Shift state, and the second call
    // restores the starting point if that key moved the focus.
    SetFocus(s.from);
    // GetKeyState reads the modifiers of the last input event.
    backend->key(s.shift ? UINT{VK_SHIFT} : UINT{'Z'}, "", s.shift);
    RunIdle();
    SetFocus(s.from);
    // 0 means the key was used for navigation; other keys, like 'A' below, return 1 and leave the
    // focus alone.
    EXPECT_EQ(Welkor_TabNavigate(parent, WM_KEYDOWN, VK_TAB, 0), 0);
    EXPECT_EQ(GetFocus(), s.to);
  }
  SetFocus(a);
  EXPECT_EQ(Welkor_TabNavigate(parent, WM_KEYDOWN, 'A', 0), 1);
  EXPECT_EQ(GetFocus(), a);
  EnableWindow(a, FALSE);
  EnableWindow(c, FALSE);
  SetFocus(a);
  Welkor_TabNavigate(parent, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), a) << "all disabled: the focus stays";
}

TEST_F(WelkorStrip, TextButtonFontByHeightAndHeldWindows) {
  struct Case {
    // The pairs 20/21 and 80/81 lie on both sides of a step: one pixel more moves the slot from 4
    // to 5 and from 13 to 15.
    int height, slot;
  } cases[] = {{20, 4}, {21, 5}, {30, 5}, {40, 7}, {45, 9}, {60, 11}, {80, 13}, {81, 15}};
  for (const Case& c : cases) EXPECT_EQ(Welkor_TextButtonFontSlot(c.height), c.slot) << c.height;
  HWND held = CreateWindowExA(0, "StripParent", "", WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr);
  // The call takes the handle's address and clears it, so a repeated call finds nothing to destroy
  // and returns 0.
  EXPECT_NE(Welkor_DestroyHeldWindow(&held), 0);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(Welkor_DestroyHeldWindow(&held), 0);
  EXPECT_EQ(Welkor_DestroyHeldWindow(nullptr), 0);
  DynArray a;
  ASSERT_EQ(DynArray_Init(&a, 100), 1);
  // Elements are 100 bytes and the room is 8192: 81 of them take 8100 and leave 92, while 82 would
  // need 8200 and are refused.
  EXPECT_EQ(DynArray_SetCount(&a, 81), 1);
  EXPECT_EQ(a.freeBytes, 8192u - 8100u);
  EXPECT_EQ(DynArray_SetCount(&a, 82), 0);
  DynArray_Free(&a);
}

TEST_F(WelkorStrip, TheStripNeitherReadsNorWritesTheSelectorMode) {
  // The fixture has already started the library; it is ended here so that the next start reads the
  // values written below.
  Welkor_Exit();
  const char* key = "Tesmond_Audio\\Welkor\\Corvandel";
  std::uint32_t two = 2;
  WinUtil_RegWriteBinary(key, "INp_Mode", &two, 4);
  WinUtil_RegWriteBinary(key, "Rot_Mode", &two, 4);
  ASSERT_EQ(Welkor_Init(nullptr, "Corvandel"), 1);
  EXPECT_EQ(Welkor_Settings().inpMode, 0u);
  EXPECT_EQ(Welkor_Settings().rotMode, 2u);
  // A value unlike the stored 2 is left in memory, so a write at exit would show up in the store.
  Welkor_Settings().inpMode = 1;
  Welkor_Exit();
  std::uint32_t v = 0;
  ASSERT_EQ(WinUtil_RegReadBinary(key, "INp_Mode", &v, 4), 1);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(Welkor_GetIcon(0), nullptr) << "no icons in the strip build";
  ASSERT_EQ(Welkor_Init(nullptr, "Corvandel"), 1);
}

}  // namespace
