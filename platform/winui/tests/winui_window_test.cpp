// The window layer on the headless backend: queues, painting, mouse, capture, timers, focus, the EDIT
// control, menus, message boxes and file dialogs in their non-blocking form; and bad parents on X11.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/winui/headless.h"
#include "platform/winui/tests/x11_host.h"

namespace {

using namespace winui;

// One message as recordingProc received it. The records of all windows using that procedure go
// into the same list in order of arrival, so tests tell windows apart by hwnd and may look at the
// newest entry with seen.back().
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;
// The update rectangle of the latest WM_PAINT, whichever recording window it was for.
RECT lastPaint{};

// Records messages and passes them on to DefWindowProcA. Creation, erase and cursor messages are
// left out of the list, so the expected sequences in the tests hold just what they are about.
// WM_NCCREATE has to return TRUE, or the window would not be created.
LRESULT recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    lastPaint = ps.rcPaint;
    EndPaint(h, &ps);
  }
  // Answered before the recording step, so this message never shows up in seen. The doubled wParam
  // proves that the answer of the procedure travels back to the sender.
  if (m == WM_USER + 1) return static_cast<LRESULT>(w * 2);
  if (m != WM_NCCREATE && m != WM_CREATE && m != WM_ERASEBKGND && m != WM_SETCURSOR)
    seen.push_back({h, m, w, l});
  return m == WM_NCCREATE ? TRUE : DefWindowProcA(h, m, w, l);
}

// Filters seen by window and, if the list isn't empty, by message, keeping the order of arrival.
// An empty list lets every message of the window through.
std::vector<UINT> messagesOf(HWND h, std::initializer_list<UINT> only = {}) {
  std::vector<UINT> out;
  for (const auto& s : seen)
    if (s.hwnd == h && (only.size() == 0 || std::find(only.begin(), only.end(), s.message) != only.end()))
      out.push_back(s.message);
  return out;
}

// Each test gets a host window at screen position 100,50 with the editor at its top-left corner. A
// client point x,y of the editor is therefore the screen point 100+x, 50+y, which is why the
// pointer calls below add 100 and 50.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseHeadlessBackend();
    // Answers queued by an earlier test and not used up would otherwise be taken by the first menu
    // or dialog of this one.
    ClearScriptedAnswers();
    seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "Recorder";
    RegisterClassA(&wc);
    // The same structure is registered again under another name; only the double-click style
    // differs.
    wc.style = 0;
    wc.lpszClassName = "NoDoubleClicks";
    RegisterClassA(&wc);
    host = AttachNativeParent(backend->addHostWindow(100, 50, 400, 300));
    ASSERT_NE(host, nullptr);
    editor = CreateWindowExA(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, host, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(editor, nullptr);
    // Lets the first paint and other start-up messages arrive, so the clear below removes them and
    // a test begins with an empty record.
    RunIdle();
    seen.clear();
  }
  void TearDown() override {
    // The windows go while their backend is still set. Only the host is destroyed by name, as the
    // editor is its child.
    DestroyWindow(host);
    SetBackend(nullptr);
  }
  HeadlessBackend* backend = nullptr;
  HWND host = nullptr, editor = nullptr;
};

// A posted message sits in the queue until RunIdle, while a sent one on the same thread runs
// inside the call: 21 comes back as 42 with the two posted messages still waiting.
TEST_F(Headless, PostedMessagesWaitForTheIdleAndSentOnesRunAtOnce) {
  EXPECT_TRUE(PostMessageA(editor, WM_USER + 7, 1, 2));
  EXPECT_TRUE(PostMessageA(editor, WM_USER + 8, 3, 4));
  EXPECT_TRUE(messagesOf(editor).empty());
  EXPECT_EQ(SendMessageA(editor, WM_USER + 1, 21, 0), 42);
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_USER + 7, WM_USER + 8}), (std::vector<UINT>{WM_USER + 7, WM_USER + 8}));
  // From another thread a sent message waits until the window's thread pumps, and gets its answer.
  LRESULT answer = 0;
  std::thread other([&] { answer = SendMessageA(editor, WM_USER + 1, 50, 0); });
  // This thread has to keep idling instead of joining at once: the other thread is blocked in its
  // send until the message is handled here, so an early join would wait forever. Zero means no
  // answer yet, and 50 is sent so that the real answer, 100, can't be mistaken for it.
  while (answer == 0) {
    RunIdle();
    std::this_thread::yield();
  }
  other.join();
  EXPECT_EQ(answer, 100);
  // A handle kept after its window was destroyed must be refused, not followed.
  HWND gone = CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, editor, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
  EXPECT_FALSE(IsWindow(gone));
}

// Two separate areas give a single WM_PAINT whose rectangle encloses both: 10,10,20,20 and
// 50,30,60,40 become 10,10,60,40.
TEST_F(Headless, InvalidAreasGatherIntoOnePaint) {
  const RECT a{10, 10, 20, 20}, b{50, 30, 60, 40};
  InvalidateRect(editor, &a, FALSE);
  InvalidateRect(editor, &b, FALSE);
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_PAINT}).size(), 1u);
  EXPECT_EQ(lastPaint.left, 10);
  EXPECT_EQ(lastPaint.top, 10);
  EXPECT_EQ(lastPaint.right, 60);
  EXPECT_EQ(lastPaint.bottom, 40);
  seen.clear();
  RunIdle();
  EXPECT_TRUE(messagesOf(editor, {WM_PAINT}).empty()) << "a painted window is valid";
  ShowWindow(editor, SW_HIDE);
  InvalidateRect(editor, nullptr, TRUE);
  RunIdle();
  EXPECT_TRUE(messagesOf(editor, {WM_PAINT}).empty()) << "hidden windows are not painted";
}

TEST_F(Headless, MouseMessagesCarryKeyFlagsAndDoubleClicksAreSynthesised) {
  // pause is the time in milliseconds between the two clicks and secondX the client x of the
  // second; the first is at x 20. second is the message expected for the second press, where
  // WM_LBUTTONDOWN stands for a plain press of whichever button the row uses.
  struct Case {
    const char* name;
    bool doubleClickClass;
    DWORD pause;
    int secondX;
    int button;
    UINT second;
  };
  const Case cases[] = {
      {"quick second click", true, 100, 20, 1, WM_LBUTTONDBLCLK},
      {"right button", true, 100, 20, 3, WM_RBUTTONDBLCLK},
      {"middle button", true, 100, 20, 2, WM_MBUTTONDBLCLK},
      {"too slow", true, 600, 20, 1, WM_LBUTTONDOWN},
      {"too far", true, 100, 30, 1, WM_LBUTTONDOWN},
      {"class without double clicks", false, 100, 20, 1, WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each row, lying over the whole editor so that the clicks land on it.
    HWND w = CreateWindowExA(0, c.doubleClickClass ? "Recorder" : "NoDoubleClicks", "", WS_CHILD | WS_VISIBLE,
                             0, 0, 200, 100, editor, nullptr, nullptr, nullptr);
    RunIdle();
    seen.clear();
    backend->click(100 + 20, 50 + 20, c.button);
    RunIdle();
    // Moves the backend's own clock, so the test doesn't wait for real time to pass.
    backend->advance(c.pause);
    backend->click(100 + c.secondX, 50 + 20, c.button);
    RunIdle();
    // Buttons are numbered as on X11: 1 left, 2 middle, 3 right. For each of them the down, up and
    // double-click messages have consecutive values, so down + 1 is the release and down + 2 the
    // double click.
    const UINT down = c.button == 1 ? WM_LBUTTONDOWN : c.button == 2 ? WM_MBUTTONDOWN : WM_RBUTTONDOWN;
    const UINT second = c.second == WM_LBUTTONDOWN ? down : c.second;
    // A double click replaces the second press and doesn't come on top of it, so both kinds of row
    // give four messages.
    EXPECT_EQ(messagesOf(w, {down, down + 1, down + 2}),
              (std::vector<UINT>{down, down + 1, second, down + 1}));
    DestroyWindow(w);
    // Puts the last click far enough in the past that it can't pair with the first click of the
    // next row.
    backend->advance(1000);
  }
  seen.clear();
  backend->movePointer(130, 60);
  // Presses the left button with Shift held for this event only. The later move still carries the
  // button but no longer Shift.
  backend->press(1, true, false);
  backend->movePointer(131, 61);
  RunIdle();
  std::vector<Seen> mouse;
  // The mouse messages are numbered in one run from WM_MOUSEMOVE to WM_MBUTTONDBLCLK, so a range
  // check leaves out everything else, such as focus messages.
  for (const Seen& s : seen)
    if (s.hwnd == editor && s.message >= WM_MOUSEMOVE && s.message <= WM_MBUTTONDBLCLK) mouse.push_back(s);
  ASSERT_EQ(mouse.size(), 3u);
  EXPECT_EQ(mouse[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(mouse[0].wParam, 0u);
  EXPECT_EQ(mouse[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(mouse[1].wParam, MK_LBUTTON | MK_SHIFT);
  // The screen point 130,60 less the editor's origin 100,50.
  EXPECT_EQ(GET_X_LPARAM(mouse[1].lParam), 30);
  EXPECT_EQ(GET_Y_LPARAM(mouse[1].lParam), 10);
  EXPECT_EQ(mouse[2].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(mouse[2].wParam, MK_LBUTTON) << "the shift key was let go with the press";
  // Lets the button go again so that the backend isn't left with it held.
  backend->release(1);
  RunIdle();
}

TEST_F(Headless, CaptureFollowsThePointerOutsideAndReportsItsLoss) {
  HWND other = CreateWindowExA(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, host, nullptr, nullptr,
                               nullptr);
  RunIdle();
  seen.clear();
  EXPECT_EQ(SetCapture(editor), nullptr);
  EXPECT_TRUE(backend->grabbed());
  // Screen point 600,30 lies outside the 400 by 300 host, so only the capture can bring this move
  // to the editor.
  backend->movePointer(100 + 500, 50 - 20);
  RunIdle();
  ASSERT_EQ(messagesOf(editor, {WM_MOUSEMOVE}).size(), 1u);
  // GET_X_LPARAM and GET_Y_LPARAM read signed 16-bit values. LOWORD or HIWORD would turn the -20
  // into 65516.
  EXPECT_EQ(GET_X_LPARAM(seen.back().lParam), 500);
  EXPECT_EQ(GET_Y_LPARAM(seen.back().lParam), -20);
  // Returns the previous holder and tells it about the loss during the call, which is why the next
  // check needs no RunIdle.
  EXPECT_EQ(SetCapture(other), editor);
  EXPECT_EQ(messagesOf(editor, {WM_CAPTURECHANGED}).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(messagesOf(other, {WM_CAPTURECHANGED}).size(), 1u);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(backend->grabbed());
  SetCapture(other);
  DestroyWindow(other);
  EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window gives the capture up";
  // Hidden cursor and warps.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_TRUE(backend->cursorHidden(editor));
  SetCursorPos(321, 123);
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 321);
  EXPECT_EQ(p.y, 123);
  // ShowCursor counts: hiding went from 0 to -1, and the cursor is hidden while the count is below
  // zero. This call brings it back to 0, so later tests start with a visible cursor.
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

// Sums the ids instead of counting calls, so it equals the id only if the callback ran once and
// with the right one; a second call would give twice the id.
UINT_PTR timerCalls = 0;
void timerProc(HWND, UINT, UINT_PTR id, DWORD) {
  timerCalls += id;
}

TEST_F(Headless, TimersFireOncePerDueTimeAndStopWhenKilled) {
  ASSERT_EQ(SetTimer(editor, 5, 30, nullptr), 5u);
  // One millisecond short of the period of 30, then exactly on it: the timer is due at 30, not
  // after it.
  backend->advance(29);
  RunIdle();
  EXPECT_TRUE(messagesOf(editor, {WM_TIMER}).empty());
  backend->advance(1);
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_TIMER}).size(), 1u);
  EXPECT_EQ(seen.back().wParam, 5u);
  backend->advance(500);  // a late idle gets one tick, not a backlog
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_TIMER}).size(), 2u);
  EXPECT_TRUE(KillTimer(editor, 5));
  // The first kill removed the timer, so a second one finds nothing and says so.
  EXPECT_FALSE(KillTimer(editor, 5));
  backend->advance(100);
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_TIMER}).size(), 2u);
  // Without a window SetTimer picks the id itself and ignores the one passed, so the returned
  // value is needed to check the callback and to kill the timer.
  const UINT_PTR id = SetTimer(nullptr, 0, 10, timerProc);
  ASSERT_NE(id, 0u);
  backend->advance(10);
  RunIdle();
  EXPECT_EQ(timerCalls, id);
  KillTimer(nullptr, id);
}

TEST_F(Headless, FocusMovesAndKeysReachTheFocusedWindow) {
  // Returns the window that had the focus before, here none.
  EXPECT_EQ(SetFocus(editor), nullptr);
  // One key call gives the press, its character and the release; the character comes from the text
  // passed along with the key code.
  backend->key(VK_RETURN, "\r");
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_SETFOCUS, WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
            (std::vector<UINT>{WM_SETFOCUS, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  SetFocus(nullptr);
  // No RunIdle before this check: losing the focus is reported inside SetFocus.
  EXPECT_EQ(messagesOf(editor, {WM_KILLFOCUS}).size(), 1u);
}

// The control's own procedure, saved when the test replaces it. subclassedEdit hands on to it
// whatever it doesn't deal with, so it has to be set before messages reach the replacement.
WNDPROC editOwn = nullptr;
std::vector<std::string> editResults;
// Ends an edit as an editor's value field would. Enter and Escape are used up here, so the control
// never gets them as characters. The loss of focus is noted and still passed on, because the
// control has its own work to do for it.
LRESULT subclassedEdit(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Notes the reason together with the text at that moment. GetWindowTextA cuts longer text to 63
  // characters and a terminator.
  auto finish = [&](const char* how) {
    char text[64] = {};
    GetWindowTextA(h, text, sizeof text);
    editResults.push_back(std::string(how) + " " + text);
  };
  if (m == WM_CHAR && w == VK_RETURN) return finish("enter"), 0;
  if (m == WM_CHAR && w == VK_ESCAPE) return finish("escape"), 0;
  if (m == WM_KILLFOCUS) finish("focus lost");
  return CallWindowProcA(editOwn, h, m, w, l);
}

TEST_F(Headless, EditControlTypesOverItsSelectionAndCanBeSubclassed) {
  editResults.clear();
  HWND edit = CreateWindowExA(0, "EDIT", "0.500", WS_POPUP | ES_CENTER, 300, 200, 80, 20, editor, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  editOwn = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassedEdit)));
  // 0 to -1 selects the whole text, so the first typed character replaces "0.500".
  SendMessageA(edit, EM_SETSEL, 0, -1);
  ShowWindow(edit, SW_SHOW);
  EXPECT_EQ(GetFocus(), edit) << "a shown pop-up takes the focus";
  // The x is typed only to be removed by the backspace, which leaves "0.25" when Enter arrives.
  backend->type("0.25x");
  backend->key(VK_BACK, "\b");
  backend->key(VK_RETURN, "\r");
  RunIdle();
  // Home puts the caret in front, so typing 1 gives "10.25" and shows that the caret moves and
  // that text is inserted.
  backend->key(VK_HOME);
  backend->type("1");
  backend->key(VK_ESCAPE, "\x1b");
  RunIdle();
  // Screen point 110,60 is outside the pop-up at 300,200, so the click reaches the editor and the
  // edit reports its loss of focus by itself.
  backend->click(100 + 10, 50 + 10);  // in the editor: the edit loses the focus
  RunIdle();
  EXPECT_EQ(editResults, (std::vector<std::string>{"enter 0.25", "escape 10.25", "focus lost 10.25"}));
  DestroyWindow(edit);
}

TEST_F(Headless, PopUpMenusAnswerWithOneCommandAfterReturning) {
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 30, "Inner");
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "First");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 20, "Grayed");
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 21, "Checked");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
  // The separator and the sub-menu each count as one; the item inside the sub-menu doesn't count
  // here.
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  struct Case {
    const char* name;
    std::vector<POINT> clicks;  // relative to the menu's top-left; the sub-menu opens when its row is hovered
    UINT command;               // 0: none
  };
  // Rows: First 2..22, separator 22..30, Grayed 30..50, Checked 50..70, Sub 70..90.
  const Case cases[] = {
      {"an item", {{20, 10}}, 10},
      {"a grayed item, then outside", {{20, 40}, {-50, -50}}, 0},
      {"outside", {{-50, -50}}, 0},
      {"a checked item", {{20, 60}}, 21},
      {"inside the sub-menu", {{20, 80}, {130, 78}}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // Returns before the user has chosen anything. The choice arrives later as WM_COMMAND,
    // followed by WM_EXITMENULOOP.
    ASSERT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 150, 120, 0, editor, nullptr));
    RunIdle();
    EXPECT_TRUE(messagesOf(editor, {WM_COMMAND}).empty()) << "the call returned before any choice";
    for (const POINT& p : c.clicks) {
      // The clicks are measured from 152,122, two pixels inside the pop-up position 150,120. A y
      // of 10 is therefore 12 below the menu's top, in the row First at 2..22, and a y of 80 is at
      // 82, in the row Sub. Moving and idling before the click gives the row its hover first.
      backend->movePointer(152 + p.x, 122 + p.y);
      RunIdle();
      backend->click(152 + p.x, 122 + p.y);
      RunIdle();
    }
    RunIdle();
    std::vector<UINT> expected;
    if (c.command) expected.push_back(WM_COMMAND);
    // The end of the menu is reported with or without a choice, so an owner can rely on it for
    // clean-up.
    expected.push_back(WM_EXITMENULOOP);
    EXPECT_EQ(messagesOf(editor, {WM_COMMAND, WM_EXITMENULOOP}), expected);
    if (c.command) {
      // WM_EXITMENULOOP is the last message recorded, so the command is the one before it.
      EXPECT_EQ(LOWORD(seen[seen.size() - 2].wParam), c.command);
    }
  }
  // The scripted form: the same messages without showing anything.
  seen.clear();
  // Names the item by its id, here one inside the sub-menu, so the search must go below the top
  // level.
  QueueScriptedAnswer("30");
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, editor, nullptr), 0) << "no id before the choice";
  // Only the host's surface exists, so no menu was put on screen.
  EXPECT_EQ(backend->surfaceCount(), 1u);
  RunIdle();
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_COMMAND, WM_EXITMENULOOP}),
            (std::vector<UINT>{WM_COMMAND, WM_EXITMENULOOP}));
  EXPECT_TRUE(DestroyMenu(menu));
  // Destroying the menu took the sub-menu along, so its handle is already dead here.
  EXPECT_FALSE(DestroyMenu(sub)) << "a sub-menu goes with its menu";
}

TEST_F(Headless, MenuItemsInsertedByPositionKeepTheirDataStateAndText) {
  HMENU sub = CreatePopupMenu();
  HMENU menu = CreatePopupMenu();
  // Writable arrays, because dwTypeData is a pointer to non-const char.
  char load[] = "Load && Save", title[] = "--- MIDI ---", inner[] = "Inner";
  // The mask names the fields that count; the others are ignored. The values follow the
  // structure's order: id 7 comes after the state, and 107 is the item's data.
  MENUITEMINFOA item{sizeof(MENUITEMINFOA),
                     MIIM_ID | MIIM_DATA | MIIM_STATE | MIIM_STRING,
                     MFT_STRING,
                     MFS_CHECKED,
                     7,
                     nullptr,
                     nullptr,
                     nullptr,
                     107,
                     load,
                     0,
                     nullptr};
  ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &item));
  // The mask has no MIIM_ID, so the 0 in the id field isn't taken as a setting.
  MENUITEMINFOA grayed{sizeof(MENUITEMINFOA),
                       MIIM_STATE | MIIM_STRING,
                       MFT_STRING,
                       MFS_GRAYED,
                       0,
                       nullptr,
                       nullptr,
                       nullptr,
                       0,
                       title,
                       0,
                       nullptr};
  // Inserting at 0 again pushes the first item down to position 1, so the sub-menu goes in at 2,
  // the end.
  ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &grayed));  // before the first
  AppendMenuA(sub, MF_STRING, 9, inner);
  MENUITEMINFOA popup{sizeof(MENUITEMINFOA),
                      MIIM_SUBMENU | MIIM_STRING,
                      MFT_STRING,
                      0,
                      0,
                      sub,
                      nullptr,
                      nullptr,
                      0,
                      inner,
                      0,
                      nullptr};
  ASSERT_TRUE(InsertMenuItemA(menu, 2, TRUE, &popup));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  char text[64];
  MENUITEMINFOA got{};
  got.fMask = MIIM_ID | MIIM_DATA | MIIM_STATE | MIIM_STRING;
  got.dwTypeData = text;
  // cch holds the buffer size on the way in and the text length on the way out, so it is set again
  // before the next query.
  got.cch = sizeof text;
  // FALSE looks the item up by its id, TRUE by its position.
  ASSERT_TRUE(GetMenuItemInfoA(menu, 7, FALSE, &got));
  EXPECT_EQ(got.dwItemData, 107u);
  EXPECT_EQ(got.fState, static_cast<UINT>(MFS_CHECKED));
  // The text comes back as it was given; the doubled ampersand becomes a single one only when
  // drawn.
  EXPECT_STREQ(text, "Load && Save");
  got.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &got));
  EXPECT_STREQ(text, "--- MIDI ---");
  EXPECT_EQ(got.fState & MFS_GRAYED, static_cast<UINT>(MFS_GRAYED));
  ASSERT_TRUE(GetMenuItemInfoA(menu, 9, FALSE, &got)) << "found inside the sub-menu";
  // Returns the state before the change, so an unchecked item answers MF_UNCHECKED even though it
  // is now checked. For an id that isn't found the answer is -1, seen as 0xFFFFFFFF.
  EXPECT_EQ(CheckMenuItem(menu, 9, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_CHECKED), 0xFFFFFFFFu);
  // The grayed title line cannot be chosen; the checked item can.
  seen.clear();
  ASSERT_TRUE(TrackPopupMenu(menu, 0, 150, 120, 0, editor, nullptr));
  // The first click hits the title at 12 below the menu's top and leaves the menu open. The
  // second, at 32, falls in the next row and chooses the item with id 7.
  backend->click(152 + 20, 122 + 10);
  RunIdle();
  backend->click(152 + 20, 122 + 30);
  RunIdle();
  RunIdle();
  EXPECT_EQ(messagesOf(editor, {WM_COMMAND, WM_EXITMENULOOP}),
            (std::vector<UINT>{WM_COMMAND, WM_EXITMENULOOP}));
  DestroyMenu(menu);
}

TEST_F(Headless, MessageBoxesAnswerThroughTheirCompletion) {
  // key is the key pressed and answer the button id expected. Enter takes the default button,
  // which MB_DEFBUTTON2 moves to the second one. Escape gives Cancel or No where there is such a
  // button, and OK in a box that has only OK.
  struct Case {
    UINT type;
    UINT_PTR key;
    int answer;
  };
  const Case cases[] = {{MB_OK, VK_RETURN, IDOK},
                        {MB_OK, VK_ESCAPE, IDOK},
                        {MB_OKCANCEL, VK_RETURN, IDOK},
                        {MB_OKCANCEL | MB_DEFBUTTON2, VK_RETURN, IDCANCEL},
                        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
                        {MB_YESNO, VK_RETURN, IDYES},
                        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
                        {MB_YESNO, VK_ESCAPE, IDNO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    int answer = 0;
    // The call only opens the box; the completion runs in a later idle. It writes to a local
    // variable by reference, so the answer has to come before this pass of the loop ends.
    ASSERT_TRUE(MessageBoxA(editor, "Overwrite?", "Conflict", c.type, [&](int a) { answer = a; }));
    RunIdle();
    EXPECT_EQ(answer, 0) << "nothing is answered before a key";
    // VK_RETURN is 13 and VK_ESCAPE 27, the same as their control characters, so the key code also
    // serves as the text.
    backend->key(static_cast<UINT>(c.key), std::string(1, static_cast<char>(c.key)));
    RunIdle();
    RunIdle();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(backend->surfaceCount(), 1u) << "the box is gone";
  }
  int answer = 0;
  QueueScriptedAnswer("IDYES");
  MessageBoxA(nullptr, "Sure?", "Question", MB_YESNO, [&](int a) { answer = a; });
  // A scripted answer doesn't come early either: callers see the same order as with a real box,
  // with the call returning first.
  EXPECT_EQ(answer, 0);
  RunIdle();
  EXPECT_EQ(answer, IDYES);
  // An answer for an owner that is gone by the next idle is dropped, not delivered into a closed editor.
  answer = 0;
  HWND owner = CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, editor, nullptr, nullptr, nullptr);
  QueueScriptedAnswer("IDOK");
  MessageBoxA(owner, "Closing", "Question", MB_OK, [&](int a) { answer = a; });
  // Has to happen between the call and the idle, the moment in which the answer is waiting.
  DestroyWindow(owner);
  RunIdle();
  EXPECT_EQ(answer, 0);
}

TEST_F(Headless, FileDialogsListTheFolderThroughTheFilterAndAnswerLater) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("winui-dialog-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "bank.pbk") << "x";
  std::ofstream(dir / "notes.txt") << "x";
  // Pairs of label and pattern, each ended by a zero, and one more zero to end the list, which the
  // string literal adds by itself. Filter numbers start at 1, so the first pair is filter 1.
  static const char filters[] = "Preset bank (*.pbk)\0*.pbk\0All files\0*.*\0";
  char name[1024] = "start.pbk";
  OPENFILENAMEA ofn{};
  ofn.lpstrFilter = filters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  // Kept in a variable because the structure holds only a pointer to its characters, and those are
  // needed for as long as ofn is used.
  const std::string initial = dir.string();
  ofn.lpstrInitialDir = initial.c_str();
  ofn.hwndOwner = editor;
  // -1 means no answer yet, as both TRUE and FALSE are real answers.
  BOOL ok = -1;
  std::string path;
  DWORD filter = 0;
  auto done = [&](BOOL o, const std::string& p, DWORD f) {
    ok = o;
    path = p;
    filter = f;
  };
  // Save: the typed name goes into the initial folder.
  ASSERT_TRUE(GetSaveFileNameA(&ofn, done));
  RunIdle();
  EXPECT_EQ(ok, -1);
  // End puts the caret behind "start.pbk"; four backspaces leave "start", and the typing makes it
  // "start.new". The file needn't exist, since this is the save dialog.
  backend->key(VK_END);
  backend->key(VK_BACK, "\b");
  backend->key(VK_BACK, "\b");
  backend->key(VK_BACK, "\b");
  backend->key(VK_BACK, "\b");
  backend->type(".new");
  backend->key(VK_RETURN, "\r");
  RunIdle();
  RunIdle();
  EXPECT_EQ(ok, TRUE);
  EXPECT_EQ(path, (dir / "start.new").string());
  EXPECT_EQ(filter, 1u);
  // Open, cancelled with Escape.
  ok = -1;
  // The same structure and completion serve again, with ok set back so that an old answer can't
  // pass for the new one.
  ASSERT_TRUE(GetOpenFileNameA(&ofn, done));
  RunIdle();
  backend->key(VK_ESCAPE, "\x1b");
  RunIdle();
  RunIdle();
  EXPECT_EQ(ok, FALSE);
  // Both a cancel and an error answer FALSE; this value tells them apart, and 0 stands for the
  // cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled, not failed";
  // Scripted.
  QueueScriptedAnswer((dir / "bank.pbk").string());
  ASSERT_TRUE(GetOpenFileNameA(&ofn, done));
  RunIdle();
  EXPECT_EQ(ok, TRUE);
  EXPECT_EQ(path, (dir / "bank.pbk").string());
  fs::remove_all(dir);
}

TEST_F(Headless, WindowBytesSiblingWalksAndEnabledState) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = recordingProc;
  // Room for two values of eight bytes each.
  wc.cbWndExtra = 16;
  wc.lpszClassName = "WithBytes";
  RegisterClassA(&wc);
  HWND a = CreateWindowExA(0, "WithBytes", "", WS_CHILD, 0, 0, 10, 10, editor, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, editor, nullptr, nullptr, nullptr);
  HWND c = CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, editor, nullptr, nullptr, nullptr);
  // Two slots, at 0 and at DWLP_USER; a class without bytes keeps nothing.
  EXPECT_EQ(SetWindowLongPtrA(a, 0, 11), 0);
  EXPECT_EQ(SetWindowLongPtrA(a, DWLP_USER, 22), 0);
  EXPECT_EQ(GetWindowLongPtrA(a, 0), 11);
  EXPECT_EQ(GetWindowLongPtrA(a, DWLP_USER), 22);
  // Offset 16 is the first one past the 16 bytes, so nothing is stored and both calls give 0. The
  // writes before it also returned 0, but as the old content of a fresh slot.
  EXPECT_EQ(SetWindowLongPtrA(a, 16, 33), 0);
  EXPECT_EQ(GetWindowLongPtrA(a, 16), 0);
  SetWindowLongPtrA(b, 0, 44);
  EXPECT_EQ(GetWindowLongPtrA(b, 0), 0);

  // Children are linked in order of creation: a, b, c. Walking past either end gives null.
  EXPECT_EQ(GetWindow(editor, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
  EXPECT_TRUE(IsWindowEnabled(b));
  EnableWindow(b, FALSE);
  EXPECT_FALSE(IsWindowEnabled(b));
  DestroyWindow(b);
  // Taking b out joins its neighbours, so the walk goes straight from a to c.
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
}

TEST_F(Headless, ClipboardKeepsOneBlockPerFormatUntilEmptied) {
  // GHND asks for a movable block filled with zeros, which has to be locked to get at its bytes.
  // Five bytes hold "abcd" and its terminator.
  HGLOBAL block = GlobalAlloc(GHND, 5);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 5u);
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
  EXPECT_EQ(bytes[4], 0);  // zero-filled
  std::memcpy(bytes, "abcd", 5);
  GlobalUnlock(block);
  EXPECT_EQ(SetClipboardData(128, block), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(editor));
  EXPECT_FALSE(OpenClipboard(editor));  // one opener at a time
  EXPECT_TRUE(EmptyClipboard());
  // From here the block belongs to the clipboard. The refused call before the clipboard was opened
  // left it with the test, so it could be offered again.
  EXPECT_EQ(SetClipboardData(128, block), block);
  // GlobalFree returns null on success and the handle itself on failure, so this result means the
  // block was not freed.
  EXPECT_EQ(GlobalFree(block), block);  // owned by the clipboard now
  CloseClipboard();
  // Asking whether a format is there works with the clipboard closed; reading the data doesn't.
  EXPECT_TRUE(IsClipboardFormatAvailable(128));
  EXPECT_FALSE(IsClipboardFormatAvailable(129));
  EXPECT_EQ(GetClipboardData(128), nullptr);  // only while open
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL got = GetClipboardData(128);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "abcd");
  GlobalUnlock(got);
  // Frees the block the clipboard owned, so neither block nor got may be used after this.
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(128));
}

// The headless screen has a fixed size of 1920 by 1080, so those values are checked exactly. Of
// the frame and caption sizes only the sign matters here.
TEST_F(Headless, MetricsDescribeTheScreenAndOurOwnFrames) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1080);
  EXPECT_GT(GetSystemMetrics(SM_CXDLGFRAME), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right - work.left, 1920);
  // An action that isn't supported is refused rather than answered with made-up values.
  EXPECT_FALSE(SystemParametersInfoA(0, 0, &work, 0));
}

TEST_F(Headless, BadParentsAndMissingClassesFailWithoutHarm) {
  EXPECT_EQ(AttachNativeParent(987654), nullptr);
  // A child window needs a parent, so a null one is refused.
  EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_CHILD, 0, 0, 10, 10, editor, nullptr, nullptr, nullptr),
            nullptr);
  // A handle that never came from winui. It has to be looked up before use, as following it as a
  // pointer would crash.
  EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, reinterpret_cast<HWND>(12345), nullptr,
                            nullptr, nullptr),
            nullptr);
  EXPECT_FALSE(UnregisterClassA("Recorder", nullptr)) << "its windows still exist";
}

// With no backend set, each way to open something reports failure to its caller, and nothing
// crashes.
TEST(WinuiX11, WithoutADisplayEditorsCannotOpen) {
  EXPECT_EQ(OpenX11Backend(":9999"), nullptr);
  SetBackend(nullptr);
  EXPECT_EQ(AttachNativeParent(0x200001), nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Lonely";
  RegisterClassA(&wc);
  EXPECT_EQ(CreateWindowExA(0, "Lonely", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  int answer = 0;
  // FALSE tells the caller that no answer will come: the completion isn't called now or in the
  // idle that follows.
  EXPECT_FALSE(MessageBoxA(nullptr, "text", "caption", MB_OK, [&](int a) { answer = a; }));
  RunIdle();
  EXPECT_EQ(answer, 0);
}

TEST(WinuiX11, BadOrVanishedParentsLeaveTheHostRunningWithItsErrorHandler) {
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  winui_test::X11Host host(name);
  ASSERT_TRUE(host.ok());
  // Xlib has one error handler for the whole process, and its default one ends the process. The
  // host's handler goes in before winui opens its connection, so the test can see whether winui
  // puts it back and whether errors leak into it.
  host.installErrorHandler();
  SetBackend(OpenX11Backend(name));
  // An id with no window behind it makes the server report an error, which has to end as a null
  // handle.
  EXPECT_EQ(AttachNativeParent(0x1fffff0), nullptr);
  const std::uintptr_t top = host.createWindow(0, 0, 100, 100);
  HWND parent = AttachNativeParent(top);
  ASSERT_NE(parent, nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Plain";
  RegisterClassA(&wc);
  HWND child =
      CreateWindowExA(0, "Plain", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  RunIdle();
  host.destroyWindow(top);  // the host's window goes first, with ours inside it
  // The server destroyed our native window together with the host's, while our handles still
  // exist. Painting and destroying them now sends requests for ids that are gone, and the errors
  // from these must stay inside winui.
  InvalidateRect(child, nullptr, TRUE);
  RunIdle();
  DestroyWindow(child);
  DestroyWindow(parent);
  // Closed before the checks, so they also cover what the backend does while shutting down.
  SetBackend(nullptr);
  EXPECT_TRUE(host.errorHandlerIsOurs()) << "winui put the host's handler back";
  EXPECT_EQ(host.errors(), 0) << "no X error reached the host";
}

}  // namespace
