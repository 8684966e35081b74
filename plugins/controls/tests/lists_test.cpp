// The 3-D and 2-D lists driven by messages, with their callback codes recorded: panel places, bringing a
// panel forward, the current line, the panel limit; lines drawn, End, the thumb, ranges and the menu.

#include <cstdio>
#include <string>
#include <vector>

#include "plugins/controls/tests/value_fixture.h"
#include "plugins/controls/welkor_lists.h"

namespace {

using namespace winui;

struct Seen3D {
  int code, line, panel, left, top;
  bool operator==(const Seen3D&) const = default;
};
std::vector<Seen3D> seen3d;

// Cells in the colour of their panel, with the line number; the current line inverted.
std::int32_t draw3d(std::uintptr_t, std::int32_t code, List3DCell* c) {
  seen3d.push_back({code, c->line, c->panel, c->left, c->top});
  if (code != 1) return 0;
  RECT r{c->left, c->top, c->right, c->bottom};
  const bool current = c->line != 0 && c->line == c->currentLine && c->panel != 0;
  FillRect(c->dc, &r, Welkor_GetBrush(current ? 0 : c->line == 0 ? 9 : c->panel == 0 ? 13 : 10 + c->panel));
  SetBkMode(c->dc, TRANSPARENT);
  SetTextColor(c->dc, Welkor_GetColor(current || c->line == 0 ? 15 : 0));
  SelectObject(c->dc, Welkor_GetFont(4));
  char text[32];
  if (c->line == 0)
    std::snprintf(text, sizeof text, "Panel %d", c->panel);
  else
    std::snprintf(text, sizeof text, "%d", c->line);
  TextOutA(c->dc, c->left + 3, c->top + 1, text, static_cast<int>(std::char_traits<char>::length(text)));
  return 0;
}

class Lists : public ValueControlTest {
 protected:
  HWND list3d(int panels, int lines = 30) {
    seen3d.clear();
    List3DParams p;
    p.parent = owner;
    p.width = 400;
    p.height = 200;
    p.id = 4;
    p.lineCount = lines;
    p.labelWidth = 40;
    p.headerHeight = 20;
    p.panelWidth = 200;
    p.lineHeight = 16;
    p.panelCount = panels;
    p.panelStep = 10;
    p.callback = draw3d;
    HWND l = CreateWindowExA(0, kWelkor3DListClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, owner, nullptr,
                             nullptr, &p);
    EXPECT_NE(l, nullptr);
    return l;
  }
  static List3DData* data3d(HWND l) { return static_cast<List3DData*>(WinUtil_GetWindowData(l)); }
};

TEST_F(Lists, ThreeDListStacksItsPanelsAndBringsAClickedOneForward) {
  HWND l = list3d(3);
  List3DData* d = data3d(l);
  EXPECT_EQ(d->slots[0].xOffset, 0);
  EXPECT_EQ(d->slots[1].xOffset, 80);
  EXPECT_EQ(d->slots[2].xOffset, 160);
  EXPECT_EQ(d->slots[2].key, 1) << "key 1 in front";
  // The front panel's header is drawn first of the panels, at x = 200 and the lowest place.
  Seen3D frontHeader{};
  for (const Seen3D& s : seen3d)
    if (s.code == 1 && s.line == 0) {
      frontHeader = s;
      break;
    }
  EXPECT_EQ(frontHeader, (Seen3D{1, 0, 1, 200, 20}));
  EXPECT_EQ(seen3d.back().code, 6) << "the redraw ends with code 6";
  EXPECT_EQ(d->visibleLines, (200 - 2 * 10 - 20) / 16);
  const auto px = knobPixels(l, 400, 200);
  ASSERT_FALSE(px.empty());
  saveShot("list3d", px, 400, 200);

  // A line of the back panel where no other panel covers it: forward and current in one click.
  seen3d.clear();
  SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 20 + 2 * 16 + 5));
  EXPECT_EQ(d->slots[2].key, 3);
  EXPECT_EQ(d->currentLine, 3);
  EXPECT_EQ(d->slots[2].xOffset, 0) << "it keeps its own place";
  for (const Seen3D& s : seen3d) EXPECT_NE(s.code, 2) << "not yet a click on the current line";
  seen3d.clear();
  SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 20 + 20 + 2 * 16 + 5));
  ASSERT_FALSE(seen3d.empty());
  EXPECT_EQ(seen3d.front().code, 2) << "a click on the current line goes to the callback";
  EXPECT_EQ(seen3d.front().line, 3);
  EXPECT_EQ(seen3d.front().panel, 3);
  const auto after = knobPixels(l, 400, 200);
  saveShot("list3d-forward", after, 400, 200);

  // Outside every panel: no current line; Down then selects line 1.
  SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 100));
  EXPECT_EQ(d->currentLine, 0);
  SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(d->currentLine, 1);
  // Left with the last key in front does nothing; Right brings key 2.
  SendMessageA(l, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(d->slots[2].key, 3);
  SendMessageA(l, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(d->slots[2].key, 2);
  SendMessageA(l, WM_COMMAND, 5, bits(25));
  EXPECT_EQ(d->currentLine, 25);
  EXPECT_EQ(d->firstLine, 30 - d->visibleLines + 1);
  SendMessageA(l, WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(d->slots[2].key, 1) << "Backspace puts the panels back";
}

TEST_F(Lists, ThreeDListShowsSixteenOfTwentyPanels) {
  HWND l = list3d(20);
  List3DData* d = data3d(l);
  EXPECT_EQ(d->panelCount, 16);
  int headers = 0;
  for (const Seen3D& s : seen3d) headers += s.code == 1 && s.line == 0;
  EXPECT_EQ(headers, 16);
}

struct Seen2D {
  int code, line;
  bool operator==(const Seen2D&) const = default;
};
std::vector<Seen2D> seen2d;
std::int32_t answerTo8 = 1;

std::int32_t draw2d(std::uintptr_t, std::int32_t code, List2DLine* l) {
  seen2d.push_back({code, code == 6 ? 0 : l->line});
  if (code == 1) {
    RECT r{0, l->y, 300, l->y + 16};
    FillRect(l->dc, &r, Welkor_GetBrush(l->selected ? 4 : l->line % 2 ? 15 : 14));
    SetBkMode(l->dc, TRANSPARENT);
    SetTextColor(l->dc, Welkor_GetColor(l->selected ? 15 : 0));
    SelectObject(l->dc, Welkor_GetFont(4));
    char text[32];
    std::snprintf(text, sizeof text, "Line %d", l->line);
    TextOutA(l->dc, 4, l->y + 1, text, static_cast<int>(std::char_traits<char>::length(text)));
  }
  if (code == 8) return answerTo8;
  return 0;
}

class List2D : public ValueControlTest {
 protected:
  HWND list(int lines, std::uint32_t options = 0) {
    seen2d.clear();
    List2DParams p;
    p.parent = owner;
    p.id = 5;
    p.options = options;
    p.lineCount = lines;
    p.lineHeight = 16;
    p.callback = draw2d;
    HWND l = CreateWindowExA(0, kWelkor2DListClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 200, 160,
                             owner, nullptr, nullptr, &p);
    EXPECT_NE(l, nullptr);
    return l;
  }
  static List2DData* data(HWND l) { return static_cast<List2DData*>(WinUtil_GetWindowData(l)); }
};

TEST_F(List2D, DrawsElevenLinesAndEndScrollsToTheLast) {
  HWND l = list(200);
  RunIdle();
  std::vector<Seen2D> expected;
  for (int i = 1; i <= 11; ++i) expected.push_back({1, i});
  expected.push_back({6, 0});
  EXPECT_EQ(seen2d, expected);
  const auto px = knobPixels(l, 200, 160);
  ASSERT_FALSE(px.empty());
  saveShot("list2d", px, 200, 160);
  seen2d.clear();
  SendMessageA(l, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(data(l)->selectionStart, 200);
  EXPECT_EQ(data(l)->firstLine, 191);
  ASSERT_FALSE(seen2d.empty());
  EXPECT_EQ(seen2d.back(), (Seen2D{12, 200}));
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS;
  GetScrollInfo(l, SB_VERT, &si);
  EXPECT_EQ(si.nPos, WinUtil_MulDiv(190, 1000, 199));

  HWND other = list(201);
  SendMessageA(other, WM_VSCROLL, MAKELPARAM(SB_THUMBPOSITION, 500), 0);
  EXPECT_EQ(data(other)->firstLine, 101);
  SendMessageA(other, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(data(other)->firstLine, 191);
}

TEST_F(List2D, ShiftClickExtendsOnlyWhenRangesAreAllowed) {
  struct Case {
    std::uint32_t options;
    int start, end;
  };
  for (const Case c : {Case{1, 2, 6}, Case{0, 6, 6}}) {
    SCOPED_TRACE(c.options);
    HWND l = list(50, c.options);
    SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 16 + 3));
    SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 5 * 16 + 3));
    EXPECT_EQ(data(l)->selectionStart, c.start);
    EXPECT_EQ(data(l)->selectionEnd, c.end);
    DestroyWindow(l);
  }
}

TEST_F(List2D, ContextMenuGraysItsItemsForOneLineAndTheCallbackMayRefuseIt) {
  HWND single = list(1);
  QueueScriptedAnswer("0");
  SendMessageA(single, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 5));
  RunIdle();
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  GetMenuItemInfoA(data(single)->menu, 1001, FALSE, &info);
  EXPECT_NE(info.fState & MF_GRAYED, 0u);

  HWND l = list(50);
  SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0);
  answerTo8 = 0;
  QueueScriptedAnswer("1002");
  SendMessageA(l, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 3 * 16 + 3));
  RunIdle();
  EXPECT_EQ(data(l)->selectionStart, 4) << "refused: no menu answered";
  ClearScriptedAnswers();
  answerTo8 = 1;
  QueueScriptedAnswer("1002");
  SendMessageA(l, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 3 * 16 + 3));
  RunIdle();
  RunIdle();
  EXPECT_EQ(data(l)->selectionStart, 50) << "the menu's Last line";
}

}  // namespace
