// The text entry box (Enter, Escape, focus loss, one at a time) and the value info box (made at its first
// showing, moved only when its point changes).

#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/welkor.h"

namespace {

using namespace winui;

class WelkorPopups : public WelkorTest {
 protected:
  void SetUp() override {
    WelkorTest::SetUp();
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
    host = hostWindow();
    owner = Welkor_CreateFree(host, 1, 0, 0, 200, 100, callback, 0);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    DestroyWindow(host);
    Welkor_Exit();
    WelkorTest::TearDown();
  }
  static LRESULT callback(HWND w, UINT m, WPARAM wp, LPARAM lp, std::uintptr_t) { return DefWindowProcA(w, m, wp, lp); }
  // Opens a box whose answer lands in `answers`.
  void open(const char* initial) {
    ASSERT_EQ(Welkor_EditText(owner, 0x00000F00 | 0x50, 300, 200, 80, 20, initial,
                              [this](char* text) {
                                answers.push_back(text ? text : "(null)");
                                std::free(text);
                              }),
              1);
  }
  HWND host = nullptr, owner = nullptr;
  std::vector<std::string> answers;
};

TEST_F(WelkorPopups, EnterAcceptsEscapeAndFocusLossCancel) {
  open("12.5");
  HWND box = Welkor_EditWindow();
  ASSERT_NE(box, nullptr);
  HWND edit = GetFocus();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetParent(edit), box);
  EXPECT_FALSE(IsWindowEnabled(owner));
  RECT r{};
  GetWindowRect(box, &r);
  int frame = 0;
  WinUtil_GetFrameMetrics(&frame, nullptr, nullptr);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.right - r.left, 80 + 2 * frame);
  // The initial text is selected whole: typing replaces it.
  SendMessageA(edit, WM_CHAR, '7', 0);
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  RunIdle();
  EXPECT_EQ(answers, (std::vector<std::string>{"7"}));
  EXPECT_EQ(Welkor_EditWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));

  open("12.5");
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  RunIdle();
  EXPECT_EQ(answers.back(), "") << "Escape gives an empty text, not the initial one";

  open("3");
  SetFocus(owner);  // a click elsewhere
  RunIdle();
  EXPECT_EQ(answers.back(), "");
  EXPECT_EQ(Welkor_EditWindow(), nullptr);

  // A second box closes the first, which answers empty.
  open("a");
  HWND first = Welkor_EditWindow();
  open("b");
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(answers.size(), 4u);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  RunIdle();
  EXPECT_EQ(answers.back(), "b");
}

TEST_F(WelkorPopups, TheLastEndClosesAnOpenBox) {
  open("x");
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  Welkor_Exit();
  EXPECT_NE(Welkor_EditWindow(), nullptr);
  Welkor_Exit();
  EXPECT_EQ(Welkor_EditWindow(), nullptr);
  EXPECT_EQ(answers, (std::vector<std::string>{""}));
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 0);  // the panel's class outlived the end
}

TEST_F(WelkorPopups, InfoBoxMovesOnlyWhenItsPointChanges) {
  EXPECT_EQ(Welkor_InfoWindow(), nullptr);
  Welkor_InfoUpdate("ignored");
  Welkor_InfoHide();
  EXPECT_EQ(Welkor_InfoWindow(), nullptr) << "nothing is made before the first showing";
  SetFocus(owner);
  Welkor_InfoShow(owner, 10, 10, "0.5");
  HWND box = Welkor_InfoWindow();
  ASSERT_NE(box, nullptr);
  RECT r{};
  GetWindowRect(box, &r);
  POINT p{10, 10};
  ClientToScreen(owner, &p);
  EXPECT_EQ(r.left, p.x);
  EXPECT_EQ(r.right - r.left, 80);
  EXPECT_TRUE(IsWindowVisible(box));
  EXPECT_EQ(GetFocus(), owner) << "the box never keeps the focus";
  // Put aside: a second showing at the same point does not move it back.
  SetWindowPos(box, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Welkor_InfoShow(owner, 10, 10, "0.6");
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_STREQ(Welkor_InfoText(), "0.6");
  Welkor_InfoShow(owner, 20, 10, "0.7");
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, p.x + 10);
  Welkor_InfoHide();
  EXPECT_FALSE(IsWindowVisible(box));
  Welkor_InfoUpdate("hidden");
  EXPECT_STREQ(Welkor_InfoText(), "0.7");
  SetWindowPos(box, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Welkor_InfoShow(owner, 20, 10, "0.8");
  EXPECT_TRUE(IsWindowVisible(box));
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 5) << "shown again where it is";
  Welkor_InfoUpdate("0.9");
  EXPECT_STREQ(Welkor_InfoText(), "0.9");
}

}  // namespace
