// The colour chooser on a headless screen: swatches, typed fields, the custom colours, and its answers.

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "platform/winui/headless.h"

namespace {

using namespace winui;

// Drives the colour chooser as a user would, over a fresh owner window on the headless backend.
// ChooseColorA returns while the chooser is still open, so each test clicks, types or sends
// commands, lets RunIdle deliver them, and then reads what the completion stored in the fixture's
// answer. The custom array is shared with the chooser by pointer, so added colours show up there
// directly.
constexpr int kRed = 706, kGreen = 707, kBlue = 708, kAddCustom = 712;

class ColourChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseHeadlessBackend();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ChooserOwner";
    RegisterClassA(&wc);
    owner = CreateWindowExA(0, "ChooserOwner", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // Each slot's grey equals its index, so a colour read back tells which slot it came from.
    for (int i = 0; i < 16; ++i) custom[i] = RGB(i, i, i);
  }
  void TearDown() override {
    // A test may already have destroyed the owner; the idle then runs while the backend is still
    // set.
    if (IsWindow(owner)) DestroyWindow(owner);
    RunIdle();
    SetBackend(nullptr);
  }
  // Opens the chooser at the colour and returns its window (it has the focus on its first button).
  HWND open(COLORREF start) {
    CHOOSECOLORA c{};
    c.lStructSize = sizeof c;
    c.hwndOwner = owner;
    c.rgbResult = start;
    c.lpCustColors = custom;
    c.Flags = CC_RGBINIT | CC_FULLOPEN;
    // The completion runs after this function has returned, so it captures the fixture and not a
    // local. The struct c is gone by then, but the custom slots are a member and stay valid.
    EXPECT_TRUE(ChooseColorA(&c, [this](BOOL ok, COLORREF colour) { answer = std::make_pair(ok, colour); }));
    RunIdle();
    // ChooseColorA gives back no window handle, so the chooser is found as the parent of the
    // focused control.
    return GetParent(GetFocus());
  }
  std::string field(HWND chooser, int id) {
    char text[16] = {};
    GetDlgItemTextA(chooser, id, text, sizeof text);
    return text;
  }
  void clickClient(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    backend->click(p.x, p.y);
    RunIdle();
  }
  // One idle closes the chooser and the next one delivers its answer, so both are needed before
  // answer is checked.
  void finish() {
    RunIdle();
    RunIdle();
  }
  HeadlessBackend* backend = nullptr;
  HWND owner = nullptr;
  COLORREF custom[16] = {};
  std::optional<std::pair<BOOL, COLORREF>> answer;
};

TEST_F(ColourChooser, StartsFromTheColourIsModalAndAnswersWhatWasChosen) {
  struct Case {
    const char* name;
    int x, y;          // a client point to click first (0: none)
    const char* blue;  // typed into the blue field (null: nothing typed)
    UINT key;          // VK_RETURN confirms, VK_ESCAPE cancels
    BOOL ok;
    COLORREF colour;
  };
  // Three different channel values, so a mixed-up channel would show in the fields or in the
  // answer.
  const COLORREF start = RGB(10, 20, 30);
  // Basic colours: the first row's first swatch at (8, 22); the third row starts with dark red.
  for (const Case c :
       {Case{"Enter keeps the start", 0, 0, nullptr, VK_RETURN, TRUE, start},
        Case{"a basic swatch", 10, 24, nullptr, VK_RETURN, TRUE, RGB(255, 128, 128)},
        Case{"a swatch of the third row, then a typed blue", 12, 64, "77", VK_RETURN, TRUE, RGB(128, 64, 77)},
        Case{"a typed number beyond 255 counts as 255", 0, 0, "999", VK_RETURN, TRUE, RGB(10, 20, 255)},
        Case{"Escape answers the start", 10, 24, nullptr, VK_ESCAPE, FALSE, start}}) {
    SCOPED_TRACE(c.name);
    answer.reset();
    HWND chooser = open(start);
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(IsWindowEnabled(owner)) << "modal to its owner";
    EXPECT_EQ(field(chooser, kRed), "10");
    EXPECT_EQ(field(chooser, kGreen), "20");
    EXPECT_EQ(field(chooser, kBlue), "30");
    if (c.x) clickClient(chooser, c.x, c.y);
    if (c.blue) {
      SetFocus(GetDlgItem(chooser, kBlue));
      // Selects the whole "30", so that the typed digits replace it instead of joining it.
      SendDlgItemMessageA(chooser, kBlue, EM_SETSEL, 0, -1);
      backend->type(c.blue);
      RunIdle();
    }
    // Puts the key on a known button whatever was clicked or typed before. In the Escape case a
    // swatch was picked first, yet the start colour must come back.
    SetFocus(GetDlgItem(chooser, IDOK));
    backend->key(c.key);
    finish();
    EXPECT_FALSE(IsWindow(chooser));
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->first, c.ok);
    EXPECT_EQ(answer->second, c.colour);
  }
}

TEST_F(ColourChooser, AddToCustomColoursFillsTheCallersSlotsInTurnFromTheClickedOne) {
  HWND chooser = open(RGB(1, 2, 3));
  ASSERT_NE(chooser, nullptr);
  SendMessageA(chooser, WM_COMMAND, kAddCustom, 0);
  SendMessageA(chooser, WM_COMMAND, kAddCustom, 0);
  EXPECT_EQ(custom[0], RGB(1, 2, 3));
  EXPECT_EQ(custom[1], RGB(1, 2, 3));
  EXPECT_EQ(custom[2], RGB(2, 2, 2)) << "untouched";
  // The custom rows start at y 166; the sixth swatch of the second row is slot 13.
  clickClient(chooser, 8 + 5 * 24 + 4, 166 + 20 + 4);
  // The click lands at (132, 190): column 5 of the second row of eight, so slot 8 + 5 = 13, which
  // SetUp filled with RGB(13, 13, 13).
  EXPECT_EQ(field(chooser, kRed), "13") << "a custom swatch is picked like a basic one";
  // Only red changes, so the colour added next is (200, 13, 13). It goes to slot 13 because the
  // click also moved the place where adding continues.
  SetDlgItemTextA(chooser, kRed, "200");
  SendMessageA(chooser, WM_COMMAND, kAddCustom, 0);
  EXPECT_EQ(custom[13], RGB(200, 13, 13));
  SendMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
  finish();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->first);
  EXPECT_EQ(custom[13], RGB(200, 13, 13)) << "the custom colours stay added";
}

TEST_F(ColourChooser, AnOwnerThatGoesTakesTheChooserAndItsAnswerWithIt) {
  HWND chooser = open(RGB(1, 2, 3));
  ASSERT_NE(chooser, nullptr);
  DestroyWindow(owner);
  finish();
  EXPECT_FALSE(IsWindow(chooser));
  EXPECT_FALSE(answer.has_value()) << "nobody is left to hear it";
}

TEST_F(ColourChooser, ScriptedAnswersConfirmAColourOrCancel) {
  // A full "#RRGGBB" confirms. "#12345" is one digit short and counts as a cancel, which answers
  // with the rgbResult passed in.
  for (const auto& [script, ok, colour] :
       {std::tuple{"#1E90FF", TRUE, RGB(0x1E, 0x90, 0xFF)}, std::tuple{"", FALSE, RGB(1, 2, 3)},
        std::tuple{"#12345", FALSE, RGB(1, 2, 3)}}) {
    SCOPED_TRACE(script);
    answer.reset();
    // Must be queued before ChooseColorA, which then answers from the script without any input
    // from the test.
    QueueScriptedAnswer(script);
    CHOOSECOLORA c{};
    c.hwndOwner = owner;
    c.rgbResult = RGB(1, 2, 3);
    c.Flags = CC_RGBINIT;
    ASSERT_TRUE(ChooseColorA(&c, [this](BOOL k, COLORREF v) { answer = std::make_pair(k, v); }));
    EXPECT_FALSE(answer.has_value()) << "the answer comes at the next idle";
    RunIdle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->first, ok);
    EXPECT_EQ(answer->second, colour);
  }
}

}  // namespace
