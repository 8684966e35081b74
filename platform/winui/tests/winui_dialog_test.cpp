// Dialogs from control-less templates with their dialog manager, the standard controls in them, frames
// drawn by winui, window scroll bars, cancel mode, menu item changes and column breaks, region operations.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "platform/winui/tests/x11_host.h"
#include "tools/vst2host/run_tool.h"

namespace {

using namespace winui;

// Exercises dialogs, their controls, menus and regions by feeding input to a backend and checking
// handles, pixels and recorded messages. The window procedures are plain functions that cannot
// reach the fixture, so they write into the global logged, which SetUp resets for each fixture
// test. Input takes effect in RunIdle, and a modal dialog's result arrives one idle after the
// dialog has closed, which is why many steps pump twice. The dialog tests share the layout that
// testDialog builds, and their click points are derived from it.
struct Log {
  std::vector<std::pair<WPARAM, LPARAM>> commands;  // WM_COMMAND
  std::vector<WPARAM> scrolls;                      // WM_VSCROLL
  LPARAM init = 0;
  int cancelModes = 0;
} logged;

constexpr int kOk = IDOK, kCheck = 5, kList = 7;
// Screen position and outer size of the test dialog. The templates that open it in most tests
// carry no size, so these numbers decide the frame and pixel checks.
constexpr int kLeft = 300, kTop = 200, kWidth = 220, kHeight = 160;

// For a child window the menu argument of CreateWindowExA carries the control id, hence the cast.
// The id is widened to pointer size first.
HWND child(HWND dialog, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog,
                         reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}

// A dialog procedure answers TRUE for what it handled and FALSE to leave the message to the dialog
// manager, so it must not call DefWindowProcA itself.
LRESULT testDialog(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG:
      logged.init = l;
      // Kept in the window as well as in the log, so a test can check that each dialog has its own
      // user slot.
      SetWindowLongPtrA(h, DWLP_USER, l);
      MoveWindow(h, kLeft, kTop, kWidth, kHeight, FALSE);
      // The creation order is the tab order: OK, check box, list. OK comes first and so receives
      // the initial focus.
      child(h, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 100, 60, 22, kOk);
      child(h, "BUTTON", "Always", WS_TABSTOP | BS_AUTOCHECKBOX, 10, 70, 100, 18, kCheck);
      // LBS_NOTIFY is what makes the list send LBN_SELCHANGE to the dialog. With LBS_SORT an
      // item's index follows the alphabet and not the order of adding.
      child(h, "LISTBOX", "", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 120, 10, 80, 82, kList);
      return TRUE;
    case WM_COMMAND:
      // Recorded before EndDialog, so the last entry is the command that closed the dialog.
      logged.commands.emplace_back(w, l);
      // 42 differs from both IDOK and IDCANCEL, so a result of 42 proves that this value travelled
      // through EndDialog.
      if (LOWORD(w) == IDOK) EndDialog(h, 42);
      if (LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Records the message and still passes it on. The default handling is needed, for example, to
// release the capture on WM_CANCELMODE.
LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CANCELMODE) ++logged.cancelModes;
  if (m == WM_VSCROLL) logged.scrolls.push_back(w);
  if (m == WM_COMMAND) logged.commands.emplace_back(w, l);
  return DefWindowProcA(h, m, w, l);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseHeadlessBackend();
    logged = Log{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "DialogOwner";
    RegisterClassA(&wc);
    // The host adopts a native window of the backend, and the owner is a child inside it. The
    // backend must therefore be set first.
    host = AttachNativeParent(backend->addHostWindow(100, 50, 400, 300));
    ASSERT_NE(host, nullptr);
    owner = CreateWindowExA(0, "DialogOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, host, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(owner, nullptr);
    RunIdle();
  }
  void TearDown() override {
    // The host is null when a test has already torn it down. Destroying it takes the owner along,
    // and this must happen before the backend goes.
    if (host) DestroyWindow(host);
    SetBackend(nullptr);
  }
  // The result pointer is written when the completion runs, after this call has returned, so the
  // caller's variable must outlive the dialog.
  HWND open(LRESULT* result, DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME) {
    const DLGTEMPLATE t{style, 0, 0, 0, 0, 0, 0};
    return DialogBoxIndirectParamA(nullptr, &t, owner, testDialog, 0x1234, [result](LRESULT r) { *result = r; });
  }
  // A point of the dialog's client area on the screen.
  POINT at(HWND dialog, int x, int y) {
    POINT p{x, y};
    ClientToScreen(dialog, &p);
    return p;
  }
  HeadlessBackend* backend = nullptr;
  HWND host = nullptr, owner = nullptr;
};

TEST_F(Dialogs, ModalDialogDisablesItsOwnerAndAnswersThroughItsCompletion) {
  struct Case {
    const char* name;
    UINT key;       // 0: a close message instead
    LRESULT result;
  };
  for (const Case c : {Case{"Enter chooses the default button", VK_RETURN, 42},
                       Case{"Escape cancels", VK_ESCAPE, IDCANCEL}, Case{"closing cancels", 0, IDCANCEL}}) {
    SCOPED_TRACE(c.name);
    // No case answers -7, so finding it unchanged shows that the completion has not run yet.
    LRESULT result = -7;
    const HWND dialog = open(&result);
    ASSERT_NE(dialog, nullptr) << "the call returns at once with the dialog";
    EXPECT_EQ(logged.init, 0x1234);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 0x1234) << "the user slot";
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kOk)) << "WM_INITDIALOG's TRUE focuses the first tab stop";
    RunIdle();
    // Moves the focus off OK, so Enter has to find the default button by itself instead of
    // pressing the focused one.
    SetFocus(GetDlgItem(dialog, kList));
    if (c.key) {
      backend->key(c.key);
    } else {
      PostMessageA(dialog, WM_CLOSE, 0, 0);
    }
    RunIdle();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(result, -7) << "the result comes at the next idle";
    RunIdle();
    EXPECT_EQ(result, c.result);
    ASSERT_FALSE(logged.commands.empty());
    EXPECT_EQ(LOWORD(logged.commands.back().first), c.result == 42 ? IDOK : IDCANCEL);
    // Emptied so that the next case cannot pass on this case's command.
    logged.commands.clear();
  }
}

TEST_F(Dialogs, TabWalksTheTabStopsBothWaysAndEnterPressesTheFocusedButton) {
  LRESULT result = 0;
  const HWND dialog = open(&result);
  ASSERT_NE(dialog, nullptr);
  const HWND ok = GetDlgItem(dialog, kOk), check = GetDlgItem(dialog, kCheck), list = GetDlgItem(dialog, kList);
  // Starts with the focus on OK. Tab goes to the check box, the list and round to OK; Shift+Tab
  // then wraps back to the list and the check box.
  const std::pair<bool, HWND> walk[] = {{false, check}, {false, list}, {false, ok}, {true, list}, {true, check}};
  for (const auto& [shift, expected] : walk) {
    backend->key(VK_TAB, "\t", shift);
    RunIdle();
    EXPECT_EQ(GetFocus(), expected) << (shift ? "Shift+Tab" : "Tab");
  }
  // The walk ended on the check box, whose next stop would be the list. With the list disabled,
  // Tab has to skip on to OK.
  EnableWindow(list, FALSE);
  backend->key(VK_TAB, "\t");
  RunIdle();
  EXPECT_EQ(GetFocus(), ok) << "a disabled control is no tab stop";
  EnableWindow(list, TRUE);
  // Space on the check box toggles it; Enter on it still chooses the default button.
  SetFocus(check);
  backend->key(VK_SPACE, " ");
  RunIdle();
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
  ASSERT_FALSE(logged.commands.empty());
  // The low word of WM_COMMAND's wParam is the control id and the high word the notification code;
  // lParam is the control's handle.
  EXPECT_EQ(logged.commands.back().first, static_cast<WPARAM>(MAKELPARAM(kCheck, BN_CLICKED)));
  EXPECT_EQ(logged.commands.back().second, reinterpret_cast<LPARAM>(check));
  backend->key(VK_RETURN, "\r");
  // The first idle closes the dialog and the second delivers the result.
  RunIdle();
  RunIdle();
  EXPECT_EQ(result, 42);
}

TEST_F(Dialogs, TemplatesWithControlsAreRefusedAndModelessDialogsLeaveTheOwnerEnabled) {
  // The third value is the control count. With 1 the call must fail without disabling the owner
  // and without ever calling the completion, which is checked further down.
  const DLGTEMPLATE listed{WS_POPUP | WS_VISIBLE, 0, 1, 0, 0, 50, 50};
  bool called = false;
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &listed, owner, testDialog, 0, [&](LRESULT) { called = true; }),
            nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
  const DLGTEMPLATE plain{WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, 50, 50};
  const HWND modeless = CreateDialogIndirectParamA(nullptr, &plain, owner, testDialog, 9);
  ASSERT_NE(modeless, nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetWindowLongPtrA(modeless, DWLP_USER), 9);
  DestroyWindow(modeless);
  RunIdle();
  EXPECT_FALSE(called);
  // A modal dialog destroyed without EndDialog gives its owner back.
  LRESULT result = 0;
  const HWND modal = open(&result);
  DestroyWindow(modal);
  // Checked without an idle in between: the owner has to be enabled as soon as DestroyWindow
  // returns.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Dialogs, FramesAreDrawnByWinuiAndTheCaptionMovesTheWindow) {
  LRESULT result = 0;
  const HWND dialog = open(&result);
  RunIdle();
  RECT client, window;
  GetClientRect(dialog, &client);
  GetWindowRect(dialog, &window);
  const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  // The outer width loses a frame on both sides; the height also loses the caption, which lies
  // inside the top frame.
  EXPECT_EQ(client.right, kWidth - 2 * frame);
  EXPECT_EQ(client.bottom, kHeight - 2 * frame - caption);
  EXPECT_EQ(window.left, kLeft);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  EXPECT_EQ(origin.x, kLeft + frame);
  EXPECT_EQ(origin.y, kTop + frame + caption);
  int w = 0, h = 0;
  // Pixels come row by row for the whole window including its frame, so a point is at row times w
  // plus column.
  const auto px = backend->presented(dialog, &w, &h);
  ASSERT_EQ(w, kWidth);
  EXPECT_EQ(px[0], 0x404040u) << "the frame's outer line";
  EXPECT_EQ(px[static_cast<std::size_t>(frame + 2) * w + 40], 0x0A246Au) << "the caption";
  // Two rows into the client area at column 40, above the check box and left of the list, so
  // nothing but the background is there.
  EXPECT_EQ(px[static_cast<std::size_t>(frame + caption + 2) * w + 40], 0xD4D0C8u) << "the dialog's face";
  // Dragged by its caption (no window manager needed).
  backend->movePointer(kLeft + 60, kTop + 8);
  backend->press(1);
  RunIdle();
  // The pointer moves by (30, 20) from where it was pressed, and the window must move by the same
  // amount.
  backend->movePointer(kLeft + 90, kTop + 28);
  RunIdle();
  backend->release(1);
  RunIdle();
  GetWindowRect(dialog, &window);
  EXPECT_EQ(window.left, kLeft + 30);
  EXPECT_EQ(window.top, kTop + 20);
}

TEST_F(Dialogs, ListBoxesCheckBoxesAndScrollBarsAnswerTheMouse) {
  LRESULT result = 0;
  const HWND dialog = open(&result);
  const HWND list = GetDlgItem(dialog, kList);
  for (const char* t : {"delta", "Alpha", "charlie", "bravo"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  char text[16];
  // Sorted, the items are Alpha, bravo, charlie, delta, so index 1 is bravo and the search for
  // CHARLIE finds 2.
  SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "bravo") << "sorted without regard to case";
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("CHARLIE")), 2);
  RunIdle();
  // The row height is asked for and not assumed. The click then goes two pixels into the third
  // row, which is index 2.
  const int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  RECT listRect;
  GetWindowRect(list, &listRect);
  POINT p{5, row * 2 + 2};
  ClientToScreen(list, &p);
  backend->click(p.x, p.y);
  RunIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  ASSERT_FALSE(logged.commands.empty());
  EXPECT_EQ(logged.commands.back().first, static_cast<WPARAM>(MAKELPARAM(kList, LBN_SELCHANGE)));
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(logged.commands.back().first, static_cast<WPARAM>(MAKELPARAM(kList, LBN_SELCHANGE)))
      << "the program's own change is not reported";
  // Enough lines to scroll: the bar's range and page follow the content.
  for (int i = 0; i < 20; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("zz"));
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
  // Four names and twenty more lines make 24, numbered 0 to 23.
  EXPECT_EQ(info.nMax, 23);
  EXPECT_GT(info.nPage, 0u);
  RunIdle();
  // The down arrow at the bottom of the frame's bar scrolls one line.
  backend->click(listRect.right - 8, listRect.bottom - 6);
  RunIdle();
  RunIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
  // The check box by the mouse.
  const POINT box = at(dialog, 15, 79);
  backend->click(box.x, box.y);
  RunIdle();
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
  EndDialog(dialog, 0);
}

TEST_F(Dialogs, ScrollBarControlsReportToTheirParentAndTrackTheThumb) {
  const HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 80, owner,
                                   nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  // Range 0 to 99 with a page of 10 and a position of 500, far past the end. The last position
  // that still shows a full page is 99 - 10 + 1 = 90.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 90) << "the position stops at max - page + 1";
  // Back to 0, so the thumb sits right below the up arrow for the drag further down.
  SetScrollPos(bar, SB_CTL, 0, TRUE);
  RunIdle();
  POINT p{8, 75};  // the down arrow
  ClientToScreen(bar, &p);
  backend->click(p.x, p.y);
  RunIdle();
  RunIdle();
  // One click gives two messages: the line step and the end of scrolling.
  ASSERT_EQ(logged.scrolls.size(), 2u);
  EXPECT_EQ(LOWORD(logged.scrolls[0]), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(logged.scrolls[1]), SB_ENDSCROLL);
  logged.scrolls.clear();
  // The up arrow takes the first 16 pixels and the thumb begins there, so this grabs it 4 pixels
  // below its top. That offset has to be kept during the drag.
  POINT thumb{8, 20};
  ClientToScreen(bar, &thumb);
  backend->movePointer(thumb.x, thumb.y);
  backend->press(1);
  RunIdle();
  // Of the bar's 80 pixels the arrows take 32 and the thumb 8, which leaves the 40. Moving by 34
  // gives 34 · 90 / 40 = 76.5, cut to 76.
  backend->movePointer(thumb.x, thumb.y + 34);  // 40 pixels of travel for 90 positions
  RunIdle();
  backend->release(1);
  RunIdle();
  RunIdle();
  // The number of track messages may vary, so the last two are counted from the end.
  ASSERT_GE(logged.scrolls.size(), 3u);
  EXPECT_EQ(LOWORD(logged.scrolls[0]), SB_THUMBTRACK);
  EXPECT_EQ(HIWORD(logged.scrolls[0]), 76);  // (20 + 34 - 16 - 4) · 90 / 40
  EXPECT_EQ(LOWORD(logged.scrolls[logged.scrolls.size() - 2]), SB_THUMBPOSITION);
  EXPECT_EQ(LOWORD(logged.scrolls.back()), SB_ENDSCROLL);
  // The bar only reports. ownerProc records the messages without calling SetScrollPos, so the
  // position is still 0.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the owner sets the position";
}

TEST_F(Dialogs, DisablingAWindowThatTracksTheMouseCancelsIt) {
  SetCapture(owner);
  EnableWindow(owner, FALSE);
  EXPECT_EQ(logged.cancelModes, 1);
  EXPECT_EQ(GetCapture(), nullptr) << "the default cancel mode releases the capture";
  // Enabled again so that the next disabling is a real change. The capture is gone by now, so no
  // second cancel may arrive.
  EnableWindow(owner, TRUE);
  EnableWindow(owner, FALSE);
  EXPECT_EQ(logged.cancelModes, 1) << "nothing to cancel";
  EnableWindow(owner, TRUE);
}

TEST_F(Dialogs, MenuItemsChangeInPlaceAndBreaksStartColumns) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "One");
  AppendMenuA(menu, MF_STRING, 11, "Two");
  AppendMenuA(menu, MF_STRING | MF_MENUBREAK, 12, "Three");
  // Finds the item by its id 11 and gives it the new id 21. It keeps its place, so the checks look
  // it up by position 1.
  ASSERT_TRUE(ModifyMenuA(menu, 11, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 21, "Twenty-one"));
  char text[32];
  MENUITEMINFOA info{};
  info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE;
  info.dwTypeData = text;
  // GetMenuItemInfoA takes the buffer size here and puts the text length in its place. It has to
  // be set again before each call, or the 3 left by "Uno" would cut "Three" short.
  info.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 1, TRUE, &info));
  EXPECT_STREQ(text, "Twenty-one");
  EXPECT_EQ(info.wID, 21u);
  EXPECT_TRUE(info.fState & MFS_CHECKED);
  MENUITEMINFOA change{};
  // Only the text is named in the mask, so the item's other properties are left as they are.
  change.fMask = MIIM_STRING;
  change.dwTypeData = const_cast<char*>("Uno");
  ASSERT_TRUE(SetMenuItemInfoA(menu, 10, FALSE, &change));
  info.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
  EXPECT_STREQ(text, "Uno");
  info.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 2, TRUE, &info));
  // MFT_STRING is zero, so a text item with a break has just the break bit.
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_MENUBREAK));
  // "Three" heads a second column: at the first row's height, right of the first column.
  ASSERT_TRUE(TrackPopupMenu(menu, 0, 150, 120, 0, owner, nullptr));
  RunIdle();
  // The menu opens at (150, 120). Going 160 right and 10 down from just inside its edge reaches
  // the second column at the height of the first row.
  backend->movePointer(152 + 160, 122 + 10);
  RunIdle();
  backend->click(152 + 160, 122 + 10);
  RunIdle();
  RunIdle();
  ASSERT_FALSE(logged.commands.empty());
  // The choice reaches the owner as a WM_COMMAND with the item's id.
  EXPECT_EQ(LOWORD(logged.commands.back().first), 12);
  DestroyMenu(menu);
}

// The dialog with its frame, caption, buttons, check box and scrolled list, as the headless backend draws it.
void showDialog(HWND owner, HWND& dialog) {
  const DLGTEMPLATE t{WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
  // No completion is passed because nobody waits for a result. The handle goes back through the
  // reference, since an ASSERT in the caller has to check it.
  dialog = DialogBoxIndirectParamA(nullptr, &t, owner, testDialog, 0, nullptr);
  if (!dialog) return;
  SetWindowTextA(dialog, "Context Selector");
  const HWND list = GetDlgItem(dialog, kList);
  for (const char* name : {"Default", "Strings", "Drums", "Bass", "Pads", "Voices", "Keys"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // The list sorts its items into Bass, Default, Drums and so on, so index 1 selects Default.
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  CheckDlgButton(dialog, kCheck, BST_CHECKED);
  // Several rounds with pauses give timers and the display server's events time to arrive before
  // the pixels are read.
  for (int i = 0; i < 3; ++i) {
    RunIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(Dialogs, X11BackendGivesTheHeadlessPixels) {
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  if (!std::filesystem::exists("/usr/bin/compare")) GTEST_SKIP() << "ImageMagick's compare is not installed";
  const std::filesystem::path dir = std::filesystem::current_path() / "winui-golden";
  std::filesystem::create_directories(dir);
  const std::string headlessPng = (dir / "headless-dialog.png").string(), x11Png = (dir / "x11-dialog.png").string();
  HWND dialog = nullptr;
  showDialog(owner, dialog);
  ASSERT_NE(dialog, nullptr);
  int w = 0, h = 0;
  // Copied into a vector here, because the headless backend is replaced before the comparison.
  const std::vector<std::uint32_t> expected = backend->presented(dialog, &w, &h);
  ASSERT_EQ(w, kWidth);
  std::string error;
  ASSERT_TRUE(WritePng(headlessPng, expected.data(), w, h, error)) << error;
  // The headless windows have to go before SetBackend puts another backend in their place.
  DestroyWindow(dialog);
  DestroyWindow(host);

  winui_test::X11Host x11(name);
  ASSERT_TRUE(x11.ok());
  const std::uintptr_t top = x11.createWindow(700, 700, 200, 120);
  SetBackend(OpenX11Backend(name));
  host = AttachNativeParent(top);
  ASSERT_NE(host, nullptr);
  // Uses the window class that SetUp registered; only the windows are made anew.
  owner = CreateWindowExA(0, "DialogOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, host, nullptr, nullptr, nullptr);
  showDialog(owner, dialog);
  ASSERT_NE(dialog, nullptr);
  MoveWindow(dialog, 950, 600, kWidth, kHeight, TRUE);  // away from the other tests' windows
  for (int i = 0; i < 3; ++i) {
    RunIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  const std::vector<std::uint32_t> shown = x11.pixels(GetNativeWindow(dialog), kWidth, kHeight);
  ASSERT_EQ(shown.size(), expected.size());
  ASSERT_TRUE(WritePng(x11Png, shown.data(), kWidth, kHeight, error)) << error;
  // With the AE metric, compare writes the number of differing pixels to its error stream, so "0"
  // there means equal images. "null:" drops the difference picture.
  const auto result = sorv::vst2host::runTool({"/usr/bin/compare", "-metric", "AE", headlessPng, x11Png, "null:"});
  EXPECT_EQ(result.err, "0") << "pixels that differ";
  DestroyWindow(dialog);
  DestroyWindow(host);
  // Cleared so that TearDown does not destroy the host a second time.
  host = nullptr;
  SetBackend(nullptr);
  // The native window belongs to x11 and not to winui, so it is destroyed separately, after the
  // adopted host and the backend are gone.
  x11.destroyWindow(top);
}

TEST(Regions, SetOperationsGiveTheExpectedPiecesAndKinds) {
  // Rectangles leave out their right and bottom edges, so (9, 9) is in the overlap and (10, 5) is
  // not. XOR cuts the overlap out and leaves two pieces, x 0 to 5 and 10 to 15, hence
  // COMPLEXREGION. DIFF leaves one piece, x 0 to 5. COPY takes a and ignores b.
  struct Case {
    int mode;
    int kind;
    std::vector<POINT> in, out;
  };
  // a = (0,0)-(10,10), b = (5,0)-(15,10): side by side with an overlap.
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{4, 5}, {10, 5}}},
      {RGN_OR, SIMPLEREGION, {{0, 0}, {14, 9}}, {{15, 5}}},
      {RGN_XOR, COMPLEXREGION, {{0, 0}, {14, 9}}, {{5, 5}, {9, 0}}},
      {RGN_DIFF, SIMPLEREGION, {{0, 0}, {4, 9}}, {{5, 5}, {14, 5}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0}}, {{12, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The destination d must be an existing region before CombineRgn, which replaces its contents.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 0, 15, 10), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind);
    for (const POINT& p : c.in) EXPECT_TRUE(PtInRegion(d, p.x, p.y)) << p.x << "," << p.y;
    for (const POINT& p : c.out) EXPECT_FALSE(PtInRegion(d, p.x, p.y)) << p.x << "," << p.y;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(0, 0, 10, 10);
  // The destination is also a source here, and taking away an equal rectangle leaves nothing.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), NULLREGION);
  // Both corners shift by 5, so the box runs from 5 to 15.
  EXPECT_EQ(OffsetRgn(b, 5, 5), SIMPLEREGION);
  RECT box;
  GetRgnBox(b, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 15);
  DeleteObject(a);
  DeleteObject(b);
}

}  // namespace
