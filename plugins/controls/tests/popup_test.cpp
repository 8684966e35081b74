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
  RunIdle();  // the command, then the box's completion
  EXPECT_EQ(answers, (std::vector<std::string>{"7"}));
  EXPECT_EQ(Welkor_EditWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));

  open("12.5");
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  RunIdle();
  RunIdle();  // the command, then the box's completion
  EXPECT_EQ(answers.back(), "") << "Escape gives an empty text, not the initial one";

  open("3");
  SetFocus(owner);  // a click elsewhere
  RunIdle();
  RunIdle();  // the command, then the box's completion
  EXPECT_EQ(answers.back(), "");
  EXPECT_EQ(Welkor_EditWindow(), nullptr);

  // A second box closes the first, which answers empty.
  open("a");
  HWND first = Welkor_EditWindow();
  open("b");
  EXPECT_FALSE(IsWindow(first));
  RunIdle();
  RunIdle();  // the command, then the box's completion
  EXPECT_EQ(answers.size(), 4u);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  RunIdle();
  RunIdle();  // the command, then the box's completion
  EXPECT_EQ(answers.back(), "b");
}

TEST_F(WelkorPopups, TheLastEndClosesAnOpenBox) {
  open("x");
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  Welkor_Exit();
  EXPECT_NE(Welkor_EditWindow(), nullptr);
  Welkor_Exit();
  EXPECT_EQ(Welkor_EditWindow(), nullptr);
  RunIdle();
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

namespace {

TEST_F(WelkorPopups, RectanglesAreDraggedWithinTheirLimits) {
  RectDragger d;
  RectDragger_Init(&d, owner, 0, 0, 100, 80);
  RectDragger_Move(&d, 50, 50);
  RectDragger_End(&d);
  EXPECT_EQ(d.startX, 0) << "nothing before Begin";
  EXPECT_FALSE(RectDragger_IsActive(&d));
  struct Case {
    int toX, toY, x, y;
  } cases[] = {{95, 15, 60, 10}, {-50, -50, 0, 0}, {30, 30, 25, 25}, {500, 500, 60, 60}};
  for (const Case& c : cases) {
    RectDragger_Init(&d, owner, 0, 0, 100, 80);
    RectDragger_Begin(&d, 15, 15, 10, 10, 40, 20);  // grabbed 5 pixels in
    EXPECT_TRUE(RectDragger_IsActive(&d));
    EXPECT_EQ(GetCapture(), owner);
    RectDragger_Move(&d, c.toX, c.toY);
    RectDragger_End(&d);
    EXPECT_EQ(d.startX, c.x) << c.toX;
    EXPECT_EQ(d.startY, c.y) << c.toY;
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // A rectangle larger than the limits: the right and bottom limits win.
  RectDragger_Init(&d, owner, 0, 0, 100, 80);
  RectDragger_Begin(&d, 0, 0, 0, 0, 150, 20);
  RectDragger_Move(&d, 10, 0);
  RectDragger_End(&d);
  EXPECT_EQ(d.startX, -50);
}

TEST_F(WelkorPopups, WindowsMoveWhereTheOutlineWasAndTheOutlineLeavesNoTrace) {
  WelkorFreeParams block{};
  block.callback = callback;
  HWND top = CreateWindowExA(0, kWelkorFreeClass, "", WS_POPUP | WS_VISIBLE, 300, 200, 100, 60, nullptr, nullptr,
                             nullptr, &block);
  ASSERT_NE(top, nullptr);
  WindowMover m;
  WindowMover_Init(&m, top);
  WindowMover_Move(&m, 50, 50);
  WindowMover_End(&m, 50, 50);
  RECT r{};
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 300) << "nothing before Begin";
  WindowMover_Begin(&m, 10, 10);
  WindowMover_End(&m, 90, 90);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 300) << "a press and release without a move";
  EXPECT_EQ(r.top, 200);

  HDC screen = GetDC(nullptr);
  const COLORREF before = GetPixel(screen, 330, 230);
  WindowMover_Begin(&m, 10, 10);
  EXPECT_EQ(GetCapture(), top);
  WindowMover_Move(&m, 40, 30);  // the screen point (340, 230): the outline's horizontal line
  // The line through the pointer: the black dashes leave the screen, the white gaps invert it.
  auto changed = [&] {
    int n = 0;
    for (int x = 330; x < 431; ++x) n += GetPixel(screen, x, 230) != before;
    return n;
  };
  EXPECT_EQ(GetPixel(screen, 333, 230), before) << "a dash";
  EXPECT_EQ(GetPixel(screen, 348, 230), 0xFFFFFFu) << "a gap";
  EXPECT_GT(changed(), 20);
  WindowMover_Move(&m, 60, 50);
  EXPECT_EQ(changed(), 0) << "removed at the next move";
  WindowMover_End(&m, 0, 0);
  ReleaseDC(nullptr, screen);
  screen = GetDC(nullptr);
  for (int x = 300; x < 420; x += 3) EXPECT_EQ(GetPixel(screen, x, 250), before) << x;
  ReleaseDC(nullptr, screen);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 350);
  EXPECT_EQ(r.top, 240);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(top);
}

}  // namespace
