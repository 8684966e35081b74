// The strip build's message box: its layout, Enter and Escape, and a press released outside the faces.

#include <vector>

#include "plugins/controls/tests/value_fixture.h"

namespace {

using namespace winui;

class MessageBox : public ValueControlTest {
 protected:
  void open(const char* text, const char* title, std::uint32_t flags) {
    ASSERT_EQ(Welkor_MessageBox(owner, text, title, flags, [this](int a) { answers.push_back(a); }), 1);
    box = Welkor_MessageBoxWindow();
    ASSERT_NE(box, nullptr);
    RunIdle();
  }
  void answerWith(UINT key) {
    backend->key(key);
    RunIdle();
    RunIdle();
  }
  HWND box = nullptr;
  std::vector<int> answers;
};

TEST_F(MessageBox, TwoButtonsAndAnIconMakeItFourHundredWide) {
  open("Are you sure !?", "Reset All", 0x21);
  RECT r{};
  GetClientRect(box, &r);
  EXPECT_EQ(r.right, 400) << "310 + 40, plus 50 for the icon";
  int workW = 0, workH = 0;
  WinUtil_GetWorkAreaSize(&workW, &workH);
  RECT screen{};
  GetWindowRect(box, &screen);
  int frame = 0;
  WinUtil_GetFrameMetrics(&frame, nullptr, nullptr);
  EXPECT_EQ(screen.left + frame, (workW - 400) / 2) << "centred";
  EXPECT_FALSE(IsWindowEnabled(owner));
  int w = 0, h = 0;
  const auto px = backend->presented(box, &w, &h);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[static_cast<std::size_t>(w) * (frame + 2) + frame + 200], 0u) << "the black title bar";
  saveShot("message-box", px, w, h);
  answerWith(VK_RETURN);
  EXPECT_EQ(answers, (std::vector<int>{1}));
  EXPECT_EQ(Welkor_MessageBoxWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MessageBox, EscapeAnswersCancelOnlyWithTwoButtons) {
  struct Case {
    std::uint32_t flags;
    int answer;
  };
  for (const Case c : {Case{1, 2}, Case{0, 1}, Case{0x40, 1}}) {
    SCOPED_TRACE(c.flags);
    answers.clear();
    open("Text", nullptr, c.flags);
    answerWith(VK_ESCAPE);
    EXPECT_EQ(answers, (std::vector<int>{c.answer}));
  }
  answers.clear();
  open("Text", "Title", 1);
  SendMessageA(box, WM_CLOSE, 0, 0);
  RunIdle();
  EXPECT_EQ(answers, (std::vector<int>{2})) << "closed otherwise: Cancel";
}

TEST_F(MessageBox, CancelPressedAndReleasedOutsideTheFacesStillAnswersCancel) {
  open("Are you sure !?", "Reset All", 0x21);
  // Without a title area measured here, find Cancel's face from the layout: 10 after OK's 150.
  RECT client{};
  GetClientRect(box, &client);
  const int faceTop = client.bottom - 20 - 64;
  const int okLeft = (400 - 350) / 2 + 40;
  POINT cancel{okLeft + 160 + 75, faceTop + 32}, away{5, 5};
  ClientToScreen(box, &cancel);
  ClientToScreen(box, &away);
  backend->movePointer(cancel.x, cancel.y);
  backend->press(1);
  RunIdle();
  backend->movePointer(away.x, away.y);
  backend->release(1);
  RunIdle();
  RunIdle();
  RunIdle();
  EXPECT_EQ(answers, (std::vector<int>{2}));
}

}  // namespace
