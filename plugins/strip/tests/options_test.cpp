// The meter options dialog on a headless screen: typed fields and their bounds, OK against Cancel, the
// brush list, a confirmed Reset, and a second opening.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/controls/welkor.h"
#include "plugins/controls/welkor_values.h"
#include "plugins/strip/meter_display_settings.h"
#include "plugins/strip/meter_options.h"

namespace {

using namespace winui;

// Drives the meter options dialog the way a user would and then reads what reached the shared
// display settings. The fixture acquires those settings and makes an owner window. A test calls
// open(), changes fields and lists with type() and choose(), and ends with press(), which sends a
// button's command. The dialog's answer arrives through a callback into results, 1 for OK and 0
// for Cancel. Edits wait in the dialog until OK, so a check of the settings belongs after
// press(1). The settings outlast a dialog, so a second open() in one test starts from what the
// first one left.
class OptionsTest : public ::testing::Test {
 protected:
  // The directory name joins process id and test name, so test processes running side by side do
  // not share a store. The variable is set before the settings are acquired, and the backend is in
  // place before the first window is made.
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("strip-options-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
    backend = &UseHeadlessBackend();
    ASSERT_EQ(Welkor_Init(nullptr, "Corvandel"), 1);
    MeterDisplaySettings_Acquire(kMeterDisplayClient);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "OptionsOwner";
    RegisterClassA(&wc);
    owner = CreateWindowExA(0, "OptionsOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                            nullptr, nullptr, nullptr);
  }
  // Roughly SetUp in reverse. The owner is destroyed while the backend is still there, and a
  // dialog left open by a failed test goes with it.
  void TearDown() override {
    MeterDisplaySettings_Release();
    RunIdle();
    DestroyWindow(owner);
    RunIdle();
    Welkor_Exit();
    SetBackend(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // The option bits choose which optional fields exist; with the default there is a "Reduc. Min"
  // field but no "At". The callback appends, so answers from several openings add up in results
  // unless a test clears it. The handle in dialog is refreshed here and is stale once the dialog
  // has closed.
  void open(std::uint32_t options = kMeterOptionReduction) {
    ASSERT_EQ(MeterOptions_Open(owner, options, 120, 80, [this](int r) { results.push_back(r); }), 1);
    RunIdle();
    dialog = MeterOptions_Window();
    ASSERT_NE(dialog, nullptr);
  }
  // Replaces the whole text of the field. Bounds are not looked at here but when OK is pressed,
  // which is why a test can type "500" and find the old value afterwards.
  void type(const char* label, const char* text) {
    HWND f = MeterOptions_Field(label);
    ASSERT_NE(f, nullptr) << label;
    SetWindowTextA(f, text);
  }
  std::string shown(const char* label) {
    char text[64] = {};
    GetWindowTextA(MeterOptions_Field(label), text, sizeof text);
    return text;
  }
  // The control id sits in the low word and the zero high word means a plain click. The ids used
  // are 1 for OK, 2 for Cancel, 20 for changing a colour and 21 for Reset.
  void press(int id) {
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
    RunIdle();
    RunIdle();
  }
  // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE a real
  // click would cause is sent by hand. For list 30 the WPARAM is 30 | (1 << 16) = 65566: id below,
  // notification above.
  void choose(int list, int index) {
    SendDlgItemMessageA(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(list | (LBN_SELCHANGE << 16)), 0);
    RunIdle();
  }
  std::filesystem::path dir_;
  HeadlessBackend* backend = nullptr;
  HWND owner = nullptr, dialog = nullptr;
  std::vector<int> results;
};

TEST_F(OptionsTest, FieldsShowTheValuesAndOkAppliesTheirRules) {
  open();
  char title[64] = {};
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Measure Display Options");
  EXPECT_EQ(shown("From"), "-12.0");
  EXPECT_EQ(shown("N :"), "10");
  EXPECT_EQ(shown("Reduc. Min"), "-20.0");
  EXPECT_EQ(MeterOptions_Field("At"), nullptr) << "not asked for";
  EXPECT_EQ(MeterOptions_Field("Elec."), nullptr) << "oscilloscope only";
  type("From", "-10");
  type("To", "-10.5");  // at or below From: From + 1
  type("Peak", "12");
  type("Level", "3");  // below Peak: raised to it
  // The fraction is cut, not rounded: 2.9 gives 2 frames per second.
  type("N :", "2.9");
  type("Max", "500");  // out of bounds: kept
  type("Reduc. Min", "-30");
  press(1);
  EXPECT_EQ(results, (std::vector<int>{1}));
  EXPECT_EQ(MeterOptions_Window(), nullptr);
  const MeterDisplaySettings* s = MeterDisplaySettings_Get();
  EXPECT_EQ(s->nominalDb, -10.0f);
  EXPECT_EQ(s->clipDb, -9.0f);
  EXPECT_EQ(s->peakRelease, 12.0f);
  EXPECT_EQ(s->levelRelease, 12.0f);
  EXPECT_EQ(s->framesPerSecond, 2);
  EXPECT_EQ(s->levelMaxDb, 6.0f);
  EXPECT_EQ(s->reductionMinDb, -30.0f);

  // The 2 from the first round is still in the settings, so this tells keeping the old value apart
  // from cutting 31 down to the upper bound.
  open();
  type("N :", "31");
  press(1);
  EXPECT_EQ(MeterDisplaySettings_Get()->framesPerSecond, 2) << "31 is out of bounds";
}

TEST_F(OptionsTest, CancelChangesNothingAndASecondOpenAnswersZero) {
  // A plain copy: it holds the bitmap handles, not the bitmaps. An equal handle at the end
  // therefore shows that choosing a pattern and cancelling did not replace the brush.
  const MeterDisplaySettings before = *MeterDisplaySettings_Get();
  open();
  EXPECT_EQ(MeterOptions_Open(owner, 0, 0, 0), 0);
  EXPECT_EQ(MeterOptions_Window(), dialog) << "the first one stays";
  type("From", "-20");
  choose(30, 0);
  press(2);
  EXPECT_EQ(results, (std::vector<int>{0}));
  EXPECT_EQ(std::memcmp(&before, MeterDisplaySettings_Get(), 4 * kMeterDisplayValueCount), 0);
  EXPECT_EQ(MeterDisplaySettings_Get()->patterned[0][0], before.patterned[0][0]);
}

TEST_F(OptionsTest, ADialogTakenDownWithItsOwnerLetsTheNextOneOpen) {
  open();
  DestroyWindow(owner);  // the floating window goes (its last instance), the dialog with it
  RunIdle();
  RunIdle();
  EXPECT_EQ(MeterOptions_Window(), nullptr);
  EXPECT_TRUE(results.empty()) << "nobody is left to hear the answer";
  // A live owner is needed again, both for the next open() and for TearDown.
  owner = CreateWindowExA(0, "OptionsOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                          nullptr, nullptr);
  open();
  press(2);
  EXPECT_EQ(results, (std::vector<int>{0}));
}

// The pattern rows of a brush bitmap as '#' (set) and '.' (black).
std::vector<std::string> rows(HBITMAP pattern) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pattern);
  std::vector<std::string> out;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    // Anything but black counts as set, so brushes of different colours can be compared with the
    // same rows.
    for (int x = 0; x < 8; ++x) row += GetPixel(dc, x, y) == RGB(0, 0, 0) ? '.' : '#';
    out.push_back(row);
  }
  // The bitmap belongs to the settings. It is taken out of the DC before the DC goes, because a
  // bitmap can be selected into just one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

TEST_F(OptionsTest, ChoosingLineTwoRemakesTheEightBrushes) {
  open();
  // Pattern 2 is also what Reset restores, so choosing it straight away could pass without any
  // brush being remade. Going through 0 makes it a real change.
  choose(30, 0);  // solid first
  press(1);
  EXPECT_EQ(MeterDisplaySettings_Get()->brushType, 0);
  open();
  choose(30, 2);
  press(1);
  const MeterDisplaySettings* s = MeterDisplaySettings_Get();
  EXPECT_EQ(s->brushType, 2);
  const std::string full(8, '#'), none(8, '.');
  // The first set has stripes lying across, two rows on and two off; the second has them upright,
  // two columns on and two off.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows(s->patterns[0][i]),
              (std::vector<std::string>{full, full, none, none, full, full, none, none}));
    EXPECT_EQ(rows(s->patterns[1][i]), std::vector<std::string>(8, "##..##.."));
  }
}

TEST_F(OptionsTest, ConfirmedResetRestoresColoursAndPatternAndOkKeepsTheTypedNumbers) {
  MeterDisplaySettings* s = MeterDisplaySettings_Get();
  s->averageBrush = RGB(1, 2, 3);
  s->brushType = 5;
  open();
  type("From", "-20");
  // Reset asks first, so this returns with the message box open and the dialog waiting behind it.
  press(21);
  HWND box = Welkor_MessageBoxWindow();
  ASSERT_NE(box, nullptr);
  backend->key(VK_RETURN);  // the default answer: OK
  RunIdle();
  RunIdle();
  EXPECT_EQ(Welkor_MessageBoxWindow(), nullptr);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 30, LB_GETCURSEL, 0, 0), 2);
  {
    int w = 0, h = 0;
    InvalidateRect(dialog, nullptr, TRUE);
    RunIdle();
    const auto px = backend->presented(dialog, &w, &h);
    std::string error;
    std::filesystem::create_directories(SORV_STRIP_PNG_DIR);
    WritePng(std::string(SORV_STRIP_PNG_DIR) + "/options.png", px.data(), w, h, error);
  }
  press(1);
  s = MeterDisplaySettings_Get();
  EXPECT_EQ(s->averageBrush, RGB(0, 215, 5));
  EXPECT_EQ(s->brushType, 2);
  // Reset leaves the typed text alone, so the -20 entered before it is still applied by OK.
  EXPECT_EQ(s->nominalDb, -20.0f);
}

// The colour at a set pixel of a brush's pattern (row 0, column 0 is set in every pattern type).
COLORREF patternColour(HBITMAP pattern) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pattern);
  const COLORREF c = GetPixel(dc, 0, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

TEST_F(OptionsTest, ChangeRecoloursTheSelectedElementAndItsObjectsOnlyWhenConfirmed) {
  struct Case {
    const char* name;
    int element;
    const char* answer;  // the chooser's: "#RRGGBB" confirms, "" cancels
  };
  constexpr COLORREF kChosen = RGB(0x10, 0x20, 0x30);
  for (const Case c : {Case{"a brush element", 2, "#102030"}, Case{"a border element", 1, "#102030"},
                       Case{"a line element", 0, "#102030"}, Case{"a correlator", 10, "#102030"},
                       Case{"an oscilloscope element", 12, "#102030"}, Case{"cancelled", 2, ""}}) {
    SCOPED_TRACE(c.name);
    results.clear();
    open();
    choose(31, c.element);
    // Drops any answer an earlier round did not use, so that the chooser takes the one queued for
    // this case.
    ClearScriptedAnswers();
    QueueScriptedAnswer(c.answer);
    press(20);
    RunIdle();
    press(1);
    ASSERT_EQ(results, (std::vector<int>{1}));
    const MeterDisplaySettings* s = MeterDisplaySettings_Get();
    const MeterDisplaySettings& d = MeterDisplaySettings_Defaults();
    // OK is pressed in the cancelled case too, so there the default colour must survive an
    // accepted dialog.
    const bool confirmed = *c.answer != 0;
    switch (c.element) {
      case 2:
        EXPECT_EQ(s->clipBrush, confirmed ? kChosen : d.clipBrush);
        EXPECT_EQ(s->clipBorder, d.clipBorder) << "the border stays";
        // The colour must reach the bitmaps in both stripe directions, not just the stored value.
        EXPECT_EQ(patternColour(s->patterns[0][kBrushClip]), s->clipBrush);
        EXPECT_EQ(patternColour(s->patterns[1][kBrushClip]), s->clipBrush);
        break;
      case 1:
        EXPECT_EQ(s->clipBorder, kChosen);
        EXPECT_EQ(s->clipBrush, d.clipBrush);
        break;
      case 0:
        EXPECT_EQ(s->maxColour, kChosen);
        break;
      case 10:
        EXPECT_EQ(s->correlationPlus, kChosen);
        EXPECT_EQ(s->correlationMinus, d.correlationMinus);
        break;
      case 12:
        EXPECT_EQ(s->electron, kChosen);
        break;
    }
    // Whatever changed, the other colours are the ones the dialog started from.
    for (int v : {3, 6, 7, 9, 11, 13})
      EXPECT_EQ(*MeterDisplaySettings_Value(const_cast<MeterDisplaySettings*>(s), v),
                *MeterDisplaySettings_Value(const_cast<MeterDisplaySettings*>(&d), v))
          << "value " << v;
    // Back to the defaults for the next case.
    std::memcpy(MeterDisplaySettings_Get(), &d, 4 * kMeterDisplayValueCount);
    // The copy above restores the plain 4-byte values; the brushes are objects made from them and
    // have to be rebuilt to match.
    MeterDisplaySettings_MakeObjects(MeterDisplaySettings_Get());
  }
  ClearScriptedAnswers();
}

TEST_F(OptionsTest, TheRealChooserStartsFromTheElementsColourAndOwnsTheCustomColours) {
  open();
  choose(31, 4);  // "Nominal Level (Brush)"
  // No answer is queued this time, so the real chooser window opens and stays up when press()
  // returns.
  press(20);
  // The chooser has the focus (on its first button).
  HWND chooser = GetParent(GetFocus());
  ASSERT_NE(chooser, nullptr);
  char title[16] = {};
  GetWindowTextA(chooser, title, sizeof title);
  EXPECT_STREQ(title, "Colour");
  EXPECT_EQ(GetWindow(chooser, GW_OWNER), dialog) << "the chooser is owned by the dialog";
  EXPECT_FALSE(IsWindowEnabled(dialog));
  char red[8] = {}, green[8] = {};
  GetDlgItemTextA(chooser, 706, red, sizeof red);
  GetDlgItemTextA(chooser, 707, green, sizeof green);
  EXPECT_STREQ(red, "237");
  EXPECT_STREQ(green, "237");
  // Only blue is changed. Red and green stay at 237, hence RGB(237, 237, 200) below.
  SetDlgItemTextA(chooser, 708, "200");
  SendMessageA(chooser, WM_COMMAND, 712, 0);  // "Add to Custom Colours"
  // The custom colour is stored as soon as it is added, before the chooser is confirmed, while the
  // element's own colour is checked after OK in both windows.
  EXPECT_EQ(MeterDisplaySettings_CustomColours()[0], RGB(237, 237, 200));
  SendMessageA(chooser, WM_COMMAND, IDOK, 0);
  RunIdle();
  RunIdle();
  EXPECT_TRUE(IsWindowEnabled(dialog));
  press(1);
  EXPECT_EQ(MeterDisplaySettings_Get()->nominalBrush, RGB(237, 237, 200));
}

}  // namespace
