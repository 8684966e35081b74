// The built-in windows: the one-line EDIT control, pop-up menus, message boxes and the Open and Save
// dialogs. None of them runs a modal loop: each answers through a WM_COMMAND or a completion that is
// delivered at a later RunIdle, so that a host thread never waits on a dialog.

#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

#include "platform/winui/internal.h"

namespace winui {
namespace detail {

// Shared by the built-in windows (internal.h).
HFONT uiFont() {
  // Made on first use and then shared by the callers, who must not delete it. The negative height
  // asks for a character height of 12 rather than a cell height.
  static HFONT f = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  return f;
}

// The brush lives for this one call, so callers pass plain colours and have nothing to release.
void fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void frame(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

std::string windowText(HWND h) {
  // One extra byte leaves room for the terminator. The string is then cut to the count really
  // copied, so it carries no trailing zero.
  std::string s(static_cast<std::size_t>(std::max(0, GetWindowTextLengthA(h))) + 1, '\0');
  const int n = GetWindowTextA(h, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<std::size_t>(std::max(0, n)));
  return s;
}

namespace {

constexpr COLORREF kFace = RGB(212, 208, 200);
constexpr COLORREF kHighlight = RGB(10, 36, 106);
constexpr COLORREF kGray = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A completion waiting for delivery. defer makes it and pumpPopups takes it out again on the same
// thread.
struct Deferred {
  HWND owner;  // null: none; an answer whose owner window is gone by then is dropped
  std::function<void()> run;
  DWORD thread;  // the thread whose RunIdle delivers it: the one that asked
};

// State common to the built-in windows. The scripted answers and the deferred completions are both
// queues, touched under tableLock() because several threads may use them.
struct Shared {
  std::deque<std::string> answers;
  std::vector<Deferred> deferred;
  DWORD dialogError = 0;
};

Shared& shared() {
  static Shared s;
  return s;
}

// Notes the calling thread, so the completion later runs on the thread that asked for it and not
// inside the current call.
void defer(HWND owner, std::function<void()> f) {
  std::lock_guard lock(tableLock());
  shared().deferred.push_back(Deferred{owner, std::move(f), GetCurrentThreadId()});
}

// Takes the oldest scripted answer. On false the caller's string is left as it was, and the caller
// goes on to show a real window.
bool takeAnswer(std::string& answer) {
  std::lock_guard lock(tableLock());
  if (shared().answers.empty()) return false;
  answer = shared().answers.front();
  shared().answers.pop_front();
  return true;
}

void label(HDC dc, const std::string& text, RECT r, UINT format, COLORREF color) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  SelectObject(dc, uiFont());
  // DT_NOPREFIX draws an ampersand as it stands. Menu texts have had their markers removed by
  // menuText before they get here.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
}

int textWidth(const std::string& text) {
  return measureText(uiFont(), text.data(), static_cast<int>(text.size())).width;
}

// ---- EDIT

struct EditState {
  // Offsets into the text. selStart may be the larger of the two, so the code that uses the range
  // takes their minimum and maximum first.
  int selStart = 0, selEnd = 0;  // selEnd is the caret
  // Applies to typed characters; text set through WM_SETTEXT is not measured against it.
  int limit = 30000;
  int leftMargin = 3, rightMargin = 3;
};

// EN_ notices go to the parent as WM_COMMAND (id, code) with the edit's handle.
void editNotice(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessageA(parent, WM_COMMAND,
                 static_cast<WPARAM>(MAKELPARAM(static_cast<int>(GetWindowLongPtrA(h, GWLP_ID)), code)),
                 reinterpret_cast<LPARAM>(h));
}
// Keyed by window handle. WM_CREATE makes the entry and WM_NCDESTROY removes it; indexing with an
// absent handle would add a default one.
std::map<std::uintptr_t, EditState>& edits() {
  static std::map<std::uintptr_t, EditState> m;
  return m;
}

// The text itself is kept by DefWindowProcA. This procedure adds the selection, the typing limit
// and the margins, and draws the control.
LRESULT editProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(h);
  switch (m) {
    case WM_CREATE:
      edits()[id] = EditState{};
      return 0;
    case WM_NCDESTROY:
      edits().erase(id);
      return 0;
    case EM_SETSEL: {
      EditState& e = edits()[id];
      const int n = GetWindowTextLengthA(h);
      // Both ends arrive as message parameters and are cast back to signed numbers, since -1 has a
      // meaning in each place.
      int a = static_cast<int>(static_cast<LONG_PTR>(w)), b = static_cast<int>(l);
      if (a < 0) {
        a = b = e.selEnd;  // -1 removes the selection
      }
      // A negative or too large end means the end of the text: (0, -1) on "hello" selects 0 to 5.
      if (b < 0 || b > n) b = n;
      e.selStart = std::clamp(a, 0, n);
      e.selEnd = std::clamp(b, 0, n);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case EM_GETSEL: {
      const EditState& e = edits()[id];
      // The range is reported in rising order whatever the direction of the selection. The
      // pointers are optional; the return value packs both ends into 16 bits each.
      const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(a);
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(b);
      return MAKELPARAM(a, b);
    }
    case EM_LIMITTEXT:
      // Zero restores the default limit.
      edits()[id].limit = w ? static_cast<int>(w) : 30000;
      return 0;
    case WM_SETTEXT: {
      // The text is stored first, then the caret goes to its start. Editing code that wants to
      // keep its caret therefore calls DefWindowProcA directly instead of sending this message.
      DefWindowProcA(h, m, w, l);
      EditState& e = edits()[id];
      e.selStart = e.selEnd = 0;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case WM_CHAR: {
      EditState& e = edits()[id];
      std::string text = windowText(h);
      int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
      // The stored range is fitted to the present text, since erase and replace need positions
      // inside it.
      a = std::clamp(a, 0, static_cast<int>(text.size()));
      b = std::clamp(b, 0, static_cast<int>(text.size()));
      if (w == VK_BACK) {
        // With no selection, Backspace widens the empty range by one to the left. At position 0 it
        // stays empty and nothing is erased.
        if (a == b && a > 0) --a;
        text.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
      } else if (w >= 32 && w != 127) {
        // The selected characters count as gone already. With a limit of 3 and one character of
        // "abc" selected, 3 - 1 = 2, so the new one is let in.
        if (static_cast<int>(text.size()) - (b - a) >= e.limit) return 0;
        text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), 1, static_cast<char>(w));
        ++a;
      } else {
        return 0;
      }
      // This goes past the WM_SETTEXT case above, which would send the caret back to 0. The caret
      // is set to the place of the edit afterwards.
      DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      e.selStart = e.selEnd = a;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_KEYDOWN: {
      EditState& e = edits()[id];
      const int n = GetWindowTextLengthA(h);
      // The comparison adds 1 only when nothing is selected. From caret 3, Left goes to 2; with 2
      // to 5 selected, Left collapses to 2 and Right to 5.
      if (w == VK_LEFT)
        e.selStart = e.selEnd = std::max(0, std::min(e.selStart, e.selEnd) - (e.selStart == e.selEnd));
      if (w == VK_RIGHT)
        e.selStart = e.selEnd = std::min(n, std::max(e.selStart, e.selEnd) + (e.selStart == e.selEnd));
      if (w == VK_HOME) e.selStart = e.selEnd = 0;
      if (w == VK_END) e.selStart = e.selEnd = n;
      if (w == VK_DELETE) {
        std::string text = windowText(h);
        int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
        // With no selection Delete takes the character after the caret, and at the end of the text
        // nothing.
        if (a == b && b < n) ++b;
        text.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
        DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        e.selStart = e.selEnd = a;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(h);
      return 0;
    case EM_SETMARGINS: {
      EditState& e = edits()[id];
      // The low word is the left margin and the high word the right. A side whose flag is absent
      // keeps its value.
      if (w & EC_LEFTMARGIN) e.leftMargin = LOWORD(static_cast<std::uintptr_t>(l)) + 1;
      if (w & EC_RIGHTMARGIN) e.rightMargin = HIWORD(static_cast<std::uintptr_t>(l)) + 1;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The selection and the caret are drawn only while the control has the focus, so gaining or
      // losing it needs a repaint.
      InvalidateRect(h, nullptr, TRUE);
      editNotice(h, m == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, because WM_PAINT fills the whole client area itself.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      // The parent may choose the colours: it sets the DC's text colour and answers the background brush.
      SetTextColor(dc, 0);
      HWND parent = GetParent(h);
      const LRESULT asked =
          parent ? SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h))
                 : 0;
      // SetTextColor returns the previous colour, and that is how the parent's choice is read
      // back. It was set to black before asking, so a parent that leaves it alone gives black.
      const COLORREF textColor = SetTextColor(dc, 0);
      if (asked) {
        // The brush comes from the parent and is not deleted here. With one, the control draws no
        // border of its own.
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(asked));
      } else {
        fill(dc, r, kWhite);
        frame(dc, r, kGray);
      }
      const std::string text = windowText(h);
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
      if (!font) font = uiFont();
      SelectObject(dc, font);
      const TextRun run = measureText(font, text.data(), static_cast<int>(text.size()));
      const LONG style = static_cast<LONG>(GetWindowLongPtrA(h, GWL_STYLE));
      const EditState e = edits()[reinterpret_cast<std::uintptr_t>(h)];
      int x = e.leftMargin;
      // A client width of 100 and a text 40 wide start the text at 30. Without ES_CENTER or
      // ES_RIGHT the left margin decides.
      if (style & ES_CENTER) x = (r.right - run.width) / 2;
      if (style & ES_RIGHT) x = r.right - e.rightMargin - run.width;
      const int y = (r.bottom - run.ascent - run.descent) / 2;
      const int a = std::clamp(std::min(e.selStart, e.selEnd), 0, static_cast<int>(text.size()));
      const int b = std::clamp(std::max(e.selStart, e.selEnd), 0, static_cast<int>(text.size()));
      // The pixel position of each end of the selection is the width of the text before it,
      // measured in the font used for drawing.
      const int xa = x + measureText(font, text.data(), a).width;
      const int xb = x + measureText(font, text.data(), b).width;
      const bool focused = GetFocus() == h;
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, asked ? textColor : 0);
      TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
      // The whole line is already drawn, so the selected part is painted over it in white on the
      // highlight. With no selection a one-pixel bar at xb shows the caret.
      if (a != b && focused) {
        fill(dc, RECT{xa, y, xb, y + run.ascent + run.descent}, kHighlight);
        SetTextColor(dc, kWhite);
        TextOutA(dc, xa, y, text.c_str() + a, b - a);
      } else if (focused) {
        fill(dc, RECT{xb, y, xb + 1, y + run.ascent + run.descent}, 0);
      }
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// ---- menus

struct MenuItem {
  // The MF_ bits: type, such as a separator or a column break, and state, such as checked or
  // grayed. MF_BYPOSITION is removed before storing, as it describes a request and not the item.
  UINT flags = 0;
  UINT_PTR id = 0;
  // Belongs to the menu that holds this item, and DestroyMenu on that menu destroys it too.
  HMENU sub = nullptr;
  std::string text;
  // The caller's own value: the item info functions store it and hand it back, and the menu code
  // does not interpret it.
  UINT_PTR data = 0;
};
struct MenuData {
  std::vector<MenuItem> items;
};
// A menu handle is a number from a counter and not an address. Since the counter only goes up, a
// destroyed menu's handle is simply not found.
struct MenuTable {
  std::map<std::uintptr_t, MenuData> menus;
  std::uintptr_t next = 0x300000;
};
MenuTable& menuTable() {
  static MenuTable t;
  return t;
}
// Null for an unknown handle. Callers hold tableLock() while they use the result, because another
// thread could erase the menu or change its items.
MenuData* menuOf(HMENU h) {
  auto it = menuTable().menus.find(reinterpret_cast<std::uintptr_t>(h));
  return it == menuTable().menus.end() ? nullptr : &it->second;
}

constexpr int kItemHeight = 20, kSeparatorHeight = 8;

// One open menu window. Level 0 is the pop-up itself and each later level is the sub-menu opened
// from the one before; hot is the highlighted item, or -1.
struct Level {
  HWND window = nullptr;
  HMENU menu = nullptr;
  int hot = -1;
};
// The one pop-up chain open at a time. An empty levels list means that no menu is open, and the
// mouse handling and EndMenu rely on that.
struct ActiveMenu {
  HWND owner = nullptr;
  std::vector<Level> levels;
  DWORD opened = 0;
};
ActiveMenu& active() {
  static ActiveMenu a;
  return a;
}

std::string menuText(const MenuItem& it) {
  std::string out;
  const std::string& s = it.text;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An ampersand is skipped and the character after it kept, so "&File" gives "File" and "A &&
    // B" gives "A & B". One at the very end is dropped.
    if (s[i] == '&' && i + 1 < s.size())
      ++i;
    else if (s[i] == '&')
      continue;
    // The text after a tab is left out, so it neither shows nor widens the menu.
    if (s[i] == '\t') break;
    out += s[i];
  }
  return out;
}

// Each item's box in the menu window: down one column until an item with MF_MENUBREAK or MF_MENUBARBREAK
// starts the next column to the right; a column is as wide as its widest text.
std::vector<RECT> menuLayout(HMENU menu, SIZE* size = nullptr) {
  std::lock_guard lock(tableLock());
  std::vector<RECT> boxes;
  MenuData* m = menuOf(menu);
  // The size reported for an unknown menu; a menu without items comes out the same.
  SIZE s{120, 4};
  if (m) {
    int x = 2, y = 2, tallest = 4;
    std::size_t columnStart = 0;
    int columnWidth = 116;
    // A column's width is known only after its last item, so the left and right edges are filled
    // in when it closes. Until then its boxes have no width.
    const auto closeColumn = [&](std::size_t end) {
      for (std::size_t k = columnStart; k < end; ++k) {
        boxes[k].left = x;
        boxes[k].right = x + columnWidth;
      }
    };
    for (std::size_t i = 0; i < m->items.size(); ++i) {
      const MenuItem& it = m->items[i];
      // A break on the first item is ignored, as it would leave an empty column in front.
      if (i > 0 && (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
        closeColumn(i);
        // The 3 extra pixels make room for the dividing line that menuProc draws just left of the
        // new column.
        x += columnWidth + ((it.flags & MF_MENUBARBREAK) ? 3 : 0);
        y = 2;
        columnStart = i;
        columnWidth = 116;
      }
      const int h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
      boxes.push_back(RECT{x, y, x, y + h});
      y += h;
      tallest = std::max(tallest, y + 2);
      // The 44 covers the 20 pixels kept left of the text for the check mark and the 18 kept right
      // of it for the sub-menu arrow, with 6 to spare.
      columnWidth = std::max(columnWidth, textWidth(menuText(it)) + 44);
    }
    closeColumn(m->items.size());
    // Two ordinary short items end at y = 42, so the window is 120 wide and 44 high, with a
    // 2-pixel margin round the boxes.
    s = SIZE{std::max<LONG>(120, x + columnWidth + 2), tallest};
  }
  if (size) *size = s;
  return boxes;
}

SIZE menuSize(HMENU menu) {
  SIZE s;
  menuLayout(menu, &s);
  return s;
}

int itemAt(HMENU menu, POINT p) {
  // menuLayout makes one box per item in order, so a box's index is also the item's. The point is
  // relative to the menu window, and its margin gives -1.
  const std::vector<RECT> boxes = menuLayout(menu);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (PtInRect(&boxes[i], p)) return static_cast<int>(i);
  return -1;
}

void finishMenu(UINT_PTR chosen) {
  ActiveMenu& a = active();
  if (a.levels.empty()) return;
  const HWND owner = a.owner;
  // The levels are moved out and the active menu is reset before the windows go, so messages
  // raised by their destruction find no open menu.
  std::vector<Level> levels = std::move(a.levels);
  a = ActiveMenu{};
  // Released only if the root window still holds it, so that a capture taken by another window is
  // not broken.
  if (GetCapture() == levels[0].window) ReleaseCapture();
  // Deepest first, so that a sub-menu goes before the menu it was opened from.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) DestroyWindow(it->window);
  // Posted, so the owner handles the command after the menu is gone, and before the
  // WM_EXITMENULOOP posted next. A chosen of 0 closes the menu without a command.
  if (chosen) PostMessageA(owner, WM_COMMAND, chosen & 0xFFFF, 0);
  PostMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
}

void openLevel(HMENU menu, POINT at) {
  const SIZE s = menuSize(menu);
  const HWND w = CreateWindowExA(WS_EX_TOPMOST, "winui.Menu", "", WS_POPUP, at.x, at.y, s.cx, s.cy,
                                 active().owner, nullptr, nullptr, nullptr);
  // On failure the list of levels stays as it was, and TrackPopupMenu tells from an empty list
  // that nothing opened.
  if (!w) return;
  // The size before the push is the index this level is about to get. WM_PAINT reads it back to
  // know which menu to draw.
  SetWindowLongPtrA(w, GWLP_USERDATA, static_cast<LONG_PTR>(active().levels.size()));
  active().levels.push_back(Level{w, menu, -1});
  ShowWindow(w, SW_SHOWNA);
}

// Pointer over the menu windows, the deepest first: level and item, or false when outside them all.
bool menuHit(POINT screen, std::size_t& level, int& item) {
  ActiveMenu& a = active();
  // A sub-menu may lie over its parent, so the topmost window has to be asked first. True with
  // item -1 means the margin of a menu.
  for (std::size_t i = a.levels.size(); i-- > 0;) {
    RECT r;
    if (!GetWindowRect(a.levels[i].window, &r) || !PtInRect(&r, screen)) continue;
    level = i;
    item = itemAt(a.levels[i].menu, POINT{screen.x - r.left, screen.y - r.top});
    return true;
  }
  return false;
}

LRESULT menuProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  ActiveMenu& a = active();
  switch (m) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      if (a.levels.empty()) return 0;
      // The root window has the capture and gets the mouse even over a sub-menu. Screen
      // coordinates let the level be found whichever window received the message.
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ClientToScreen(h, &p);
      std::size_t level = 0;
      int item = -1;
      const bool inside = menuHit(p, level, item);
      if (!inside) {
        // A press outside closes the whole chain. Moves and releases out there are ignored, so the
        // menu stays open.
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) finishMenu(0);
        return 0;
      }
      MenuItem it;
      {
        // The item is copied under the lock, so the rest of the case can work on it while other
        // threads change the menu.
        std::lock_guard lock(tableLock());
        MenuData* md = menuOf(a.levels[level].menu);
        if (!md || item < 0 || item >= static_cast<int>(md->items.size())) return 0;
        it = md->items[static_cast<std::size_t>(item)];
      }
      const bool usable = !(it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
      if (a.levels[level].hot != item) {
        // A separator or disabled item gets no highlight but still takes part in the change, so
        // that it also closes a sub-menu opened from its neighbour.
        a.levels[level].hot = usable ? item : -1;
        InvalidateRect(a.levels[level].window, nullptr, TRUE);
        // Windows deeper than this level belong to the item just left. With three levels open, a
        // new item on level 0 closes level 2 and then level 1.
        while (a.levels.size() > level + 1) {
          DestroyWindow(a.levels.back().window);
          a.levels.pop_back();
        }
        if (usable && it.sub) {
          RECT r;
          GetWindowRect(a.levels[level].window, &r);
          const RECT box = menuLayout(a.levels[level].menu)[static_cast<std::size_t>(item)];
          // The first row of a menu starts 2 pixels down, so opening 2 pixels higher lines it up
          // with the item it came from.
          openLevel(it.sub, POINT{r.left + box.right, r.top + box.top - 2});
        }
      }
      // Chosen on the release, as on Windows, so that the release never lands on the window below.
      if ((m == WM_LBUTTONUP || m == WM_RBUTTONUP) && usable && !it.sub) finishMenu(it.id);
      return 0;
    }
    case WM_KEYDOWN:
      if (w == VK_ESCAPE) finishMenu(0);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      fill(dc, r, kFace);
      frame(dc, r, kGray);
      const std::size_t level = static_cast<std::size_t>(GetWindowLongPtrA(h, GWLP_USERDATA));
      // The window may be asked to paint when its level is no longer listed; then only the
      // background is drawn.
      if (level < a.levels.size()) {
        std::vector<MenuItem> items;
        {
          std::lock_guard lock(tableLock());
          if (MenuData* md = menuOf(a.levels[level].menu)) items = md->items;
        }
        const std::vector<RECT> boxes = menuLayout(a.levels[level].menu);
        // The items and the boxes were read under separate locks, so the menu may have changed in
        // between. Testing both sizes keeps the index inside each.
        for (std::size_t i = 0; i < items.size() && i < boxes.size(); ++i) {
          const MenuItem& it = items[i];
          const RECT& box = boxes[i];
          const int top = box.top;
          if (i > 0 && (it.flags & MF_MENUBARBREAK))
            fill(dc, RECT{box.left - 2, 2, box.left - 1, r.bottom - 2}, kGray);
          if (it.flags & MF_SEPARATOR) {
            // A grey line above a white one gives the look of a groove.
            fill(dc, RECT{box.left + 2, top + 3, box.right - 2, top + 4}, kGray);
            fill(dc, RECT{box.left + 2, top + 4, box.right - 2, top + 5}, kWhite);
            continue;
          }
          const bool hot = static_cast<int>(i) == a.levels[level].hot;
          if (hot) fill(dc, box, kHighlight);
          // Disabled items stay grey; otherwise the text is white on the highlight and black
          // elsewhere.
          const COLORREF ink = (it.flags & (MF_GRAYED | MF_DISABLED)) ? kGray : hot ? kWhite : 0;
          if (it.flags & MF_CHECKED) {
            HPEN pen = CreatePen(PS_SOLID, 2, ink);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, box.left + 4, top + 10, nullptr);
            LineTo(dc, box.left + 7, top + 14);
            LineTo(dc, box.left + 13, top + 6);
            // The old pen goes back into the DC before the new one is deleted, since a pen must
            // not be deleted while it is selected.
            SelectObject(dc, old);
            DeleteObject(pen);
          }
          label(dc, menuText(it), RECT{box.left + 20, top, box.right - 18, top + kItemHeight},
                DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
          if (it.sub)
            label(dc, ">", RECT{box.right - 16, top, box.right - 4, top + kItemHeight},
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE, ink);
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// ---- message boxes

struct BoxButton {
  const char* text;
  int answer;
};
struct BoxState {
  std::string text;
  std::vector<BoxButton> buttons;
  // Index into buttons: the one drawn with the double border and taken by Return.
  int defaultButton = 0;
  MessageBoxCompletion done;
  HWND owner = nullptr;
  bool answered = false;
};
// Keyed by window handle. MessageBoxA adds the entry once the window exists, and WM_NCDESTROY
// removes it.
std::map<std::uintptr_t, BoxState>& boxes() {
  static std::map<std::uintptr_t, BoxState> m;
  return m;
}

// The low four bits of the type choose the set. The order matters: it is the order on screen, and
// Escape answers with the last button.
std::vector<BoxButton> buttonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
      return {{"Yes", IDYES}, {"No", IDNO}};
    default:
      return {{"OK", IDOK}};
  }
}

constexpr int kButtonWidth = 75, kButtonHeight = 23, kTitleHeight = 20;

RECT buttonRect(const RECT& client, std::size_t count, std::size_t i) {
  // The row of buttons is centred. In a client 240 wide, two buttons take 160, so they start at 40
  // and 125. The count must be at least 1, which buttonsOf ensures.
  const int total = static_cast<int>(count) * kButtonWidth + static_cast<int>(count - 1) * 10;
  const int x = (client.right - total) / 2 + static_cast<int>(i) * (kButtonWidth + 10);
  return RECT{x, client.bottom - kButtonHeight - 12, x + kButtonWidth, client.bottom - 12};
}

void answerBox(HWND h, int answer) {
  auto it = boxes().find(reinterpret_cast<std::uintptr_t>(h));
  if (it == boxes().end() || it->second.answered) return;
  // The flag keeps a second answer out while the box is closing. The completion and the owner are
  // taken out first, because DestroyWindow leads to WM_NCDESTROY, which erases the record.
  it->second.answered = true;
  MessageBoxCompletion done = std::move(it->second.done);
  const HWND owner = it->second.owner;
  DestroyWindow(h);
  // The completion waits for RunIdle, and pumpPopups drops it if the owner is gone by then.
  if (done) defer(owner, [done, answer] { done(answer); });
}

// The boxes and file dialogs are plain WS_POPUP windows, so their caption is painted inside the
// client area and the content starts below kTitleHeight.
void drawCaption(HDC dc, const RECT& client, const std::string& caption) {
  fill(dc, RECT{0, 0, client.right, kTitleHeight}, kHighlight);
  label(dc, caption, RECT{6, 0, client.right - 6, kTitleHeight}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
        kWhite);
  frame(dc, client, 0);
}

void drawButton(HDC dc, const RECT& r, const char* text, bool isDefault) {
  fill(dc, r, kFace);
  frame(dc, r, isDefault ? 0 : kGray);
  // A second frame one pixel further in makes the default button's border two pixels thick.
  if (isDefault) {
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    frame(dc, inner, 0);
  }
  label(dc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0);
}

LRESULT boxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto it = boxes().find(reinterpret_cast<std::uintptr_t>(h));
  // Messages sent while the window is being created arrive before its record exists, so they get
  // the default handling.
  if (it == boxes().end()) return DefWindowProcA(h, m, w, l);
  BoxState& box = it->second;
  switch (m) {
    case WM_LBUTTONUP: {
      RECT c;
      GetClientRect(h, &c);
      const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        const RECT r = buttonRect(c, box.buttons.size(), i);
        if (PtInRect(&r, p)) {
          // Returning at once matters: answerBox destroys the window and with it the record that
          // box refers to.
          answerBox(h, box.buttons[i].answer);
          return 0;
        }
      }
      return 0;
    }
    case WM_CHAR:
      // Return and Escape cannot both match, so box is not touched again after the first answer
      // has erased it.
      if (w == VK_RETURN) answerBox(h, box.buttons[static_cast<std::size_t>(box.defaultButton)].answer);
      if (w == VK_ESCAPE) answerBox(h, box.buttons.back().answer);  // Cancel, No, or the only OK
      return 0;
    case WM_NCDESTROY:
      // A box destroyed without an answer, for instance along with its owner, loses its completion
      // here without a call.
      boxes().erase(it);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      fill(dc, c, kFace);
      drawCaption(dc, c, windowText(h));
      label(dc, box.text, RECT{16, kTitleHeight + 12, c.right - 16, c.bottom - kButtonHeight - 20}, DT_LEFT,
            0);
      for (std::size_t i = 0; i < box.buttons.size(); ++i)
        drawButton(dc, buttonRect(c, box.buttons.size(), i), box.buttons[i].text,
                   static_cast<int>(i) == box.defaultButton);
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

POINT centredOn(HWND owner, int width, int height) {
  RECT r{0, 0, 640, 480};
  if (owner) {
    HWND top = GetAncestorTopLevel(owner);
    if (!top || !GetWindowRect(top, &r)) r = RECT{0, 0, 640, 480};
  }
  // The midpoint of the owner minus half the size, held at 0 so that the top left corner does not
  // go off the screen.
  return POINT{std::max<LONG>(0, (r.left + r.right - width) / 2),
               std::max<LONG>(0, (r.top + r.bottom - height) / 2)};
}

// ---- file dialogs

struct Filter {
  std::string description, patterns;
};
struct DialogState {
  bool save = false;
  std::vector<Filter> filters;
  // Counted from 0 here, while the caller's nFilterIndex and the index given to the completion
  // count from 1.
  std::size_t filter = 0;
  std::filesystem::path folder;
  std::vector<std::string> entries;  // folders end in '/'
  // selected is an index into entries, or -1 for none; scroll is the entry shown in the first row.
  int selected = -1, scroll = 0;
  DWORD flags = 0;
  HWND name = nullptr;
  FileDialogCompletion done;
  HWND owner = nullptr;
  bool answered = false;
};
std::map<std::uintptr_t, DialogState>& dialogs() {
  static std::map<std::uintptr_t, DialogState> m;
  return m;
}

// In a window 330 high the list runs from 50 to 230, and the name field below it starts at 233.
constexpr int kDialogWidth = 440, kDialogHeight = 330, kRowHeight = 18, kListTop = kTitleHeight + 30,
              kRows = 10;

bool matches(const std::string& name, const std::string& patterns) {
  std::size_t start = 0;
  // Each turn takes the pattern up to the next separator, so "*.txt; *.md" is tried as two.
  // Reaching the end sets start past the size, which ends the loop.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find_first_of(";,", start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
    while (!p.empty() && p.back() == ' ') p.pop_back();
    // "*.*" is treated as any name, even one without a dot, which fnmatch alone would refuse. An
    // empty pattern matches nothing.
    if (p == "*.*" || p == "*" || (!p.empty() && fnmatch(p.c_str(), name.c_str(), 0) == 0)) return true;
    start = end + 1;
  }
  return false;
}

void listFolder(DialogState& d) {
  // The entries are rebuilt from nothing, so the selection and the scroll position that referred
  // to the old ones are reset with them.
  d.entries.clear();
  d.selected = -1;
  d.scroll = 0;
  std::vector<std::string> folders, files;
  std::error_code ec;
  // With the error code a folder that cannot be opened gives an empty listing instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(d.folder, ec)) {
    const std::string n = e.path().filename().string();
    // Names that start with a dot are left out.
    if (n.empty() || n[0] == '.') continue;
    std::error_code ec2;
    if (e.is_directory(ec2))
      folders.push_back(n + "/");
    else if (d.filters.empty() || matches(n, d.filters[d.filter].patterns))
      files.push_back(n);
  }
  // Sorted apart, so that folders come before files. The order is by character code, which puts
  // capitals before small letters.
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  // The root has no parent to go up to, so it gets no such entry.
  if (d.folder.has_parent_path() && d.folder != d.folder.root_path()) d.entries.push_back("../");
  d.entries.insert(d.entries.end(), folders.begin(), folders.end());
  d.entries.insert(d.entries.end(), files.begin(), files.end());
}

void answerDialog(HWND h, bool ok, const std::string& path) {
  auto it = dialogs().find(reinterpret_cast<std::uintptr_t>(h));
  if (it == dialogs().end() || it->second.answered) return;
  // As with the message box, what the completion needs is taken out before DestroyWindow erases
  // the record. References to the dialog's state are dead after this call.
  it->second.answered = true;
  FileDialogCompletion done = std::move(it->second.done);
  const DWORD index = static_cast<DWORD>(it->second.filter + 1);
  const HWND owner = it->second.owner;
  DestroyWindow(h);
  shared().dialogError = 0;
  if (done)
    defer(owner, [done, ok, path, index] { done(ok ? TRUE : FALSE, ok ? path : std::string(), index); });
}

// Accepting the typed name: a folder is entered, a file answers (Open wants it to exist when asked to).
void acceptName(HWND h, DialogState& d) {
  std::string name = windowText(d.name);
  if (name.empty()) return;
  // A name that starts with a slash stands alone; any other is taken from the folder on show.
  std::filesystem::path p = name[0] == '/' ? std::filesystem::path(name) : d.folder / name;
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) {
    // Resolves ".." and links, so the folder shown is a plain path and going up works step by
    // step.
    d.folder = std::filesystem::weakly_canonical(p, ec);
    listFolder(d);
    SetWindowTextA(d.name, "");
    InvalidateRect(h, nullptr, TRUE);
    return;
  }
  // Nothing is answered, so the dialog stays open with the name still in the field.
  if (!d.save && (d.flags & OFN_FILEMUSTEXIST) && !std::filesystem::exists(p, ec)) return;
  // Cleans the path by its text alone, as a file to be saved need not exist: "../c.txt" in /a/b
  // answers /a/c.txt.
  answerDialog(h, true, p.lexically_normal().string());
}

LRESULT nameFieldProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CHAR && (w == VK_RETURN || w == VK_ESCAPE)) {
    // Posted and not sent: the dialog may close on this key and destroy the field, which must not
    // happen while the field's own procedure is running.
    PostMessageA(GetParent(h), WM_CHAR, w, l);
    return 0;
  }
  return editProc(h, m, w, l);
}

RECT dialogButton(const RECT& c, int i) {
  // Button 0 accepts and button 1 cancels. In a client 440 wide they start at 270 and 353.
  const int x = c.right - 2 * kButtonWidth - 20 + i * (kButtonWidth + 8);
  return RECT{x, c.bottom - kButtonHeight - 10, x + kButtonWidth, c.bottom - 10};
}
RECT filterRect(const RECT& c) {
  return RECT{70, c.bottom - 2 * kButtonHeight - 20, c.right - 12, c.bottom - kButtonHeight - 24};
}

LRESULT dialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto it = dialogs().find(reinterpret_cast<std::uintptr_t>(h));
  // The record is added after CreateWindowExA returns, so the messages of creation take this way
  // out.
  if (it == dialogs().end()) return DefWindowProcA(h, m, w, l);
  DialogState& d = it->second;
  RECT c;
  GetClientRect(h, &c);
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      const RECT list{12, kListTop, c.right - 12, kListTop + kRows * kRowHeight};
      if (PtInRect(&list, p)) {
        // With scroll at 3, a click at y = 90 is (90 - 50) / 18 = 2 rows down, which is entry 5.
        // Empty rows below the last entry are ignored.
        const int row = d.scroll + (p.y - kListTop) / kRowHeight;
        if (row < 0 || row >= static_cast<int>(d.entries.size())) return 0;
        // A copy, because entering a folder clears the list it comes from.
        const std::string entry = d.entries[static_cast<std::size_t>(row)];
        d.selected = row;
        // The slash put there by listFolder marks a folder. A single click selects it, and a
        // double click enters it; for a file the name goes into the field.
        if (entry.back() == '/') {
          if (m == WM_LBUTTONDBLCLK) {
            std::error_code ec;
            d.folder = std::filesystem::weakly_canonical(d.folder / entry.substr(0, entry.size() - 1), ec);
            listFolder(d);
          }
        } else {
          SetWindowTextA(d.name, entry.c_str());
          if (m == WM_LBUTTONDBLCLK) acceptName(h, d);
        }
        // acceptName may have answered and destroyed the window, in which case d is gone too and
        // only the handle may still be tested.
        if (IsWindow(h)) InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      const RECT f = filterRect(c);
      if (PtInRect(&f, p) && !d.filters.empty()) {
        // A click steps to the next filter, and from the last back to the first. The folder is
        // listed again because the files to show differ.
        d.filter = (d.filter + 1) % d.filters.size();
        listFolder(d);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      // The second press of a double click is left out, so it does not work a button again.
      if (m == WM_LBUTTONDOWN) {
        const RECT ok = dialogButton(c, 0), cancel = dialogButton(c, 1);
        if (PtInRect(&ok, p))
          acceptName(h, d);
        else if (PtInRect(&cancel, p))
          answerDialog(h, false, {});
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The wheel distance is signed, and the cast restores the sign that HIWORD loses.
      const int delta = static_cast<std::int16_t>(HIWORD(w));
      // Three rows for each message, stopping where the last page is full: 14 entries allow a
      // scroll of 4 at most.
      d.scroll = std::clamp(d.scroll + (delta > 0 ? -3 : 3), 0,
                            std::max(0, static_cast<int>(d.entries.size()) - kRows));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
      // Passes the keyboard on to the name field, which is null until fileDialog has created it.
      if (d.name) SetFocus(d.name);
      return 0;
    case WM_CHAR:
      if (w == VK_RETURN)
        acceptName(h, d);
      else if (w == VK_ESCAPE)
        answerDialog(h, false, {});
      return 0;
    case WM_NCDESTROY:
      // The record goes with the window, and so does a completion that has not been answered.
      dialogs().erase(it);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      fill(dc, c, kFace);
      drawCaption(dc, c, windowText(h));
      label(dc, "Look in: " + d.folder.string(), RECT{12, kTitleHeight + 6, c.right - 12, kListTop - 4},
            DT_LEFT | DT_VCENTER | DT_SINGLELINE, 0);
      const RECT list{12, kListTop, c.right - 12, kListTop + kRows * kRowHeight};
      fill(dc, list, kWhite);
      frame(dc, list, kGray);
      // Draws the ten rows from scroll on and stops at the last entry, leaving the remaining rows
      // blank.
      for (int row = 0; row < kRows; ++row) {
        const int i = d.scroll + row;
        if (i >= static_cast<int>(d.entries.size())) break;
        const RECT r{list.left + 1, list.top + row * kRowHeight, list.right - 1,
                     list.top + (row + 1) * kRowHeight};
        if (i == d.selected) fill(dc, r, kHighlight);
        label(dc, d.entries[static_cast<std::size_t>(i)], RECT{r.left + 4, r.top, r.right, r.bottom},
              DT_LEFT | DT_VCENTER | DT_SINGLELINE, i == d.selected ? kWhite : 0);
      }
      label(dc,
            "File name:", RECT{12, c.bottom - 3 * kButtonHeight - 28, 70, c.bottom - 2 * kButtonHeight - 28},
            DT_LEFT | DT_VCENTER | DT_SINGLELINE, 0);
      label(dc, "Type:", RECT{12, filterRect(c).top, 70, filterRect(c).bottom},
            DT_LEFT | DT_VCENTER | DT_SINGLELINE, 0);
      const RECT f = filterRect(c);
      fill(dc, f, kWhite);
      frame(dc, f, kGray);
      if (!d.filters.empty())
        label(dc, d.filters[d.filter].description, RECT{f.left + 4, f.top, f.right, f.bottom},
              DT_LEFT | DT_VCENTER | DT_SINGLELINE, 0);
      drawButton(dc, dialogButton(c, 0), d.save ? "Save" : "Open", true);
      drawButton(dc, dialogButton(c, 1), "Cancel", false);
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// Serves both Open and Save. The result says whether a dialog or a scripted answer is under way,
// and the path follows through the completion.
BOOL fileDialog(const OPENFILENAMEA* ofn, FileDialogCompletion done, bool save) {
  shared().dialogError = 0;
  if (!ofn || !done) {
    shared().dialogError = 0xFFFF;  // bad arguments: CDERR_DIALOGFAILURE
    return FALSE;
  }
  std::string scripted;
  std::vector<Filter> filters;
  // The filter text is a run of zero-terminated pairs closed by an empty string:
  // "Text\0*.txt\0All\0*.*\0\0" gives two filters.
  for (const char* p = ofn->lpstrFilter; p && *p;) {
    Filter f;
    f.description = p;
    p += f.description.size() + 1;
    f.patterns = p;
    p += f.patterns.size() + 1;
    filters.push_back(f);
  }
  // Counted from 1, and 0 stands for no filters at all. A caller's 0 or a number past the end is
  // brought to the nearest filter.
  const DWORD index =
      filters.empty() ? 0 : std::clamp<DWORD>(ofn->nFilterIndex, 1, static_cast<DWORD>(filters.size()));
  if (takeAnswer(scripted)) {
    // The completion of a scripted answer gets an index of at least 1, even without filters, just
    // as the real dialog reports filter + 1.
    const DWORD chosen = std::max<DWORD>(index, 1);
    defer(ofn->hwndOwner,
          [done, scripted, chosen] { done(scripted.empty() ? FALSE : TRUE, scripted, chosen); });
    return TRUE;
  }
  // Reads no further than nMaxFile, so a buffer without a terminator is not overrun.
  std::string initialName =
      ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  std::filesystem::path folder;
  std::error_code ec;
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) folder = ofn->lpstrInitialDir;
  const std::filesystem::path named(initialName);
  if (named.has_parent_path()) {
    // The caller's initial folder comes before the one in the file name. Either way only the last
    // part of the name goes into the field.
    if (folder.empty()) folder = named.parent_path();
    initialName = named.filename().string();
  }
  if (folder.empty() || !std::filesystem::is_directory(folder, ec))
    folder = std::filesystem::current_path(ec);
  const POINT at = centredOn(ofn->hwndOwner, kDialogWidth, kDialogHeight);
  const std::string title = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
  const HWND h = CreateWindowExA(WS_EX_TOPMOST, "winui.FileDialog", title.c_str(), WS_POPUP, at.x, at.y,
                                 kDialogWidth, kDialogHeight, ofn->hwndOwner, nullptr, nullptr, nullptr);
  if (!h) {
    shared().dialogError = 0xFFFF;
    return FALSE;
  }
  // The map keeps its entries in place, so this reference stays valid when other dialogs are
  // added. The record must exist before the window is shown, or the first paint would find
  // nothing.
  DialogState& d = dialogs()[reinterpret_cast<std::uintptr_t>(h)];
  d.save = save;
  d.filters = filters;
  d.filter = index ? index - 1 : 0;
  d.folder = std::filesystem::weakly_canonical(folder, ec);
  d.flags = ofn->Flags;
  d.done = std::move(done);
  d.owner = ofn->hwndOwner;
  listFolder(d);
  RECT c;
  GetClientRect(h, &c);
  d.name = CreateWindowExA(0, "EDIT", initialName.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 70,
                           c.bottom - 3 * kButtonHeight - 28, c.right - 82, kButtonHeight, h, nullptr,
                           nullptr, nullptr);
  // The edit has been created with editProc and has its state by now; from here on its keys pass
  // through nameFieldProc first.
  SetWindowLongPtrA(d.name, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&nameFieldProc));
  // The proposed name is selected as a whole, so typing replaces it.
  SendMessageA(d.name, EM_SETSEL, 0, -1);
  ShowWindow(h, SW_SHOW);
  return TRUE;
}

}  // namespace

void registerBuiltInClasses() {
  static bool done = false;
  {
    // The flag is tested and set under the lock, so only one caller goes on to register the
    // classes.
    std::lock_guard lock(tableLock());
    if (done) return;
    done = true;
  }
  WNDCLASSA wc{};
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Without this style a window gets no WM_LBUTTONDBLCLK, which the file dialog needs to enter
  // folders and accept files.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &editProc;
  wc.lpszClassName = "EDIT";
  RegisterClassA(&wc);
  wc.lpfnWndProc = &menuProc;
  wc.lpszClassName = "winui.Menu";
  RegisterClassA(&wc);
  wc.lpfnWndProc = &boxProc;
  wc.lpszClassName = "winui.MessageBox";
  RegisterClassA(&wc);
  wc.lpfnWndProc = &dialogProc;
  wc.lpszClassName = "winui.FileDialog";
  RegisterClassA(&wc);
  registerDialogClasses();
}

// Collects this thread's completions under the lock and runs them after it is released. A
// completion may therefore open another dialog, and what it defers waits for the next call.
void pumpPopups() {
  std::vector<Deferred> run;
  {
    std::lock_guard lock(tableLock());
    const DWORD thread = GetCurrentThreadId();
    auto& all = shared().deferred;
    for (auto it = all.begin(); it != all.end();) {
      if (it->thread == thread) {
        // Taken in queue order, so the completions of one thread run in the order they were
        // deferred. Those of other threads stay.
        run.push_back(std::move(*it));
        it = all.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The owner is tested just before its completion, since an earlier one in this round may have
  // destroyed it.
  for (auto& d : run)
    if (!d.owner || IsWindow(d.owner)) d.run();
}

bool hasDeferredFor(DWORD thread) {
  std::lock_guard lock(tableLock());
  // Counts an entry even when its owner is already gone; it stays queued until pumpPopups takes it
  // out.
  for (const Deferred& d : shared().deferred)
    if (d.thread == thread) return true;
  return false;
}

void deferToIdle(HWND owner, std::function<void()> f) {
  defer(owner, std::move(f));
}

}  // namespace detail

using namespace detail;

// One queue serves message boxes, file dialogs, menus and the colour chooser, so answers must be
// queued in the order in which those will be opened.
void QueueScriptedAnswer(const std::string& answer) {
  std::lock_guard lock(tableLock());
  shared().answers.push_back(answer);
}

void ClearScriptedAnswers() {
  // Answers already taken and deferred are not affected; their completions still run.
  std::lock_guard lock(tableLock());
  shared().answers.clear();
}

HMENU CreatePopupMenu() {
  std::lock_guard lock(tableLock());
  const std::uintptr_t id = menuTable().next++;
  menuTable().menus[id] = MenuData{};
  return reinterpret_cast<HMENU>(id);
}

BOOL DestroyMenu(HMENU menu) {
  std::vector<HMENU> subs;
  {
    std::lock_guard lock(tableLock());
    MenuData* m = menuOf(menu);
    if (!m) return FALSE;
    for (const MenuItem& it : m->items)
      if (it.sub) subs.push_back(it.sub);
    // The menu is erased before its sub-menus are visited, so a handle met a second time is not
    // found and the recursion stops there.
    menuTable().menus.erase(reinterpret_cast<std::uintptr_t>(menu));
  }
  for (HMENU s : subs) DestroyMenu(s);  // sub-menus belong to the menu they are in
  return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  std::lock_guard lock(tableLock());
  MenuData* m = menuOf(menu);
  if (!m) return FALSE;
  MenuItem it;
  it.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) {
    it.sub = reinterpret_cast<HMENU>(idOrSubMenu);
    // A sub-menu has to exist when it is attached; otherwise nothing is inserted.
    if (!menuOf(it.sub)) return FALSE;
  } else {
    it.id = idOrSubMenu;
  }
  if (text && !(flags & MF_SEPARATOR)) it.text = text;
  // A position at or past the end appends, and AppendMenuA relies on this by passing the largest
  // number.
  const std::size_t at = (flags & MF_BYPOSITION) && position < m->items.size() ? position : m->items.size();
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), it);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  return InsertMenuA(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, idOrSubMenu, text);
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lock(tableLock());
  MenuData* m = menuOf(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

namespace {
// The caller must hold tableLock(), and the pointer is good only until items are inserted or
// removed. By position just the given menu is looked at; by id the sub-menus are searched as well,
// and the first match wins.
MenuItem* findItem(HMENU menu, UINT id, UINT flags) {
  MenuData* m = menuOf(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return id < m->items.size() ? &m->items[id] : nullptr;
  for (MenuItem& it : m->items) {
    if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == id) return &it;
    if (it.sub)
      if (MenuItem* inner = findItem(it.sub, id, flags)) return inner;
  }
  return nullptr;
}
}  // namespace

UINT CheckMenuItem(HMENU menu, UINT id, UINT check) {
  std::lock_guard lock(tableLock());
  // The one argument carries both how to look the item up and the new state.
  MenuItem* it = findItem(menu, id, check);
  if (!it) return 0xFFFFFFFFu;
  // The earlier state is the result; all bits set means that the item was not found.
  const UINT old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  std::lock_guard lock(tableLock());
  MenuItem* it = findItem(menu, id, enable);
  if (!it) return -1;
  const UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  std::lock_guard lock(tableLock());
  MenuItem* it = findItem(menu, position, flags);
  if (!it) return FALSE;
  if ((flags & MF_POPUP) && !menuOf(reinterpret_cast<HMENU>(idOrSubMenu))) return FALSE;
  // Flags, id, sub-menu and text are replaced, while the item's data value is kept. A sub-menu
  // that was attached before is not destroyed.
  it->flags = flags & ~MF_BYPOSITION;
  it->sub = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(idOrSubMenu) : nullptr;
  it->id = (flags & MF_POPUP) ? 0 : idOrSubMenu;
  it->text = text && !(flags & MF_SEPARATOR) ? text : "";
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(tableLock());
  MenuItem* it = findItem(menu, position, flags);
  if (!it) return FALSE;
  // findItem may have found the item inside a sub-menu, so the list that holds it is looked for by
  // address through the menus.
  for (auto& [id, data] : menuTable().menus)
    for (std::size_t i = 0; i < data.items.size(); ++i)
      if (&data.items[i] == it) {
        data.items.erase(data.items.begin() + static_cast<std::ptrdiff_t>(i));  // a sub-menu is kept
        return TRUE;
      }
  return FALSE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  if (!info) return FALSE;
  std::lock_guard lock(tableLock());
  MenuItem* it = findItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it) return FALSE;
  // Each bit of fMask picks one field, and fields without their bit keep their value.
  if (info->fMask & MIIM_FTYPE) {
    constexpr UINT kinds = MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK;
    it->flags = (it->flags & ~kinds) | (info->fType & kinds);
  }
  if (info->fMask & MIIM_STATE)
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
  if ((info->fMask & MIIM_ID) && !it->sub) it->id = info->wID;
  if (info->fMask & MIIM_SUBMENU) {
    if (info->hSubMenu && !menuOf(info->hSubMenu)) return FALSE;
    it->sub = info->hSubMenu;
    // MF_POPUP follows the sub-menu handle, so the flag and the handle agree.
    it->flags = info->hSubMenu ? (it->flags | MF_POPUP) : (it->flags & ~MF_POPUP);
  }
  if (info->fMask & MIIM_DATA) it->data = info->dwItemData;
  if (info->fMask & MIIM_STRING) it->text = info->dwTypeData ? info->dwTypeData : "";
  return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  if (!info) return FALSE;
  UINT flags = MF_BYPOSITION;
  if (info->fMask & MIIM_FTYPE) flags |= info->fType & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK);
  if (info->fMask & MIIM_STATE) flags |= info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  const bool sub = (info->fMask & MIIM_SUBMENU) && info->hSubMenu;
  if (sub) flags |= MF_POPUP;
  UINT position = item;
  {
    // The lock is held just to work out the position, then released, as InsertMenuA takes it for
    // itself.
    std::lock_guard lock(tableLock());
    MenuData* m = menuOf(menu);
    if (!m) return FALSE;
    if (!byPosition) {  // before the item with that command id, at the end when there is none
      position = static_cast<UINT>(m->items.size());
      for (std::size_t i = 0; i < m->items.size(); ++i)
        if (!m->items[i].sub && m->items[i].id == item) position = static_cast<UINT>(i);
    }
  }
  const UINT_PTR idOrSub = sub                       ? reinterpret_cast<UINT_PTR>(info->hSubMenu)
                           : (info->fMask & MIIM_ID) ? info->wID
                                                     : 0;
  const char* text = (info->fMask & MIIM_STRING) ? info->dwTypeData : nullptr;
  if (!InsertMenuA(menu, position, flags, idOrSub, text)) return FALSE;
  if (info->fMask & MIIM_DATA) {
    std::lock_guard lock(tableLock());
    MenuData* m = menuOf(menu);
    // InsertMenuA has no argument for the data, so it is set afterwards. With 3 items and position
    // 10 the new item was appended at 3, and min(10, 4 - 1) finds it there.
    m->items[std::min<std::size_t>(position, m->items.size() - 1)].data = info->dwItemData;
  }
  return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
  if (!info) return FALSE;
  std::lock_guard lock(tableLock());
  MenuItem* it = findItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it) return FALSE;
  if (info->fMask & MIIM_FTYPE) info->fType = it->flags & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK);
  if (info->fMask & MIIM_STATE) info->fState = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  if (info->fMask & MIIM_ID) info->wID = static_cast<UINT>(it->id);
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
  if (info->fMask & MIIM_STRING) {
    if (info->dwTypeData && info->cch > 0) {
      // Room is kept for the terminator: "Save" with cch 3 is copied as "Sa".
      const std::size_t n = std::min<std::size_t>(it->text.size(), info->cch - 1);
      std::memcpy(info->dwTypeData, it->text.data(), n);
      info->dwTypeData[n] = '\0';
    }
    // Reports the full length even when the copy was cut short or no buffer was given, so a caller
    // can ask for the length first.
    info->cch = static_cast<UINT>(it->text.size());
  }
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  {
    std::lock_guard lock(tableLock());
    if (!menuOf(menu) || !findWindow(owner)) return FALSE;
  }
  // Closes a menu that is still open, since there is one active chain for the whole program.
  EndMenu();
  // Sent before anything shows. The ways out below each lead to a posted WM_EXITMENULOOP, so the
  // owner sees the two as a pair.
  SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
  std::string scripted;
  if (takeAnswer(scripted)) {
    // The scripted answer is a command id in decimal. Text that is not a number gives 0, which
    // chooses nothing.
    const UINT_PTR id = std::strtoul(scripted.c_str(), nullptr, 10);
    bool usable = false;
    {
      std::lock_guard lock(tableLock());
      MenuItem* it = id ? findItem(menu, static_cast<UINT>(id), MF_BYCOMMAND) : nullptr;
      // An absent or disabled item cannot be chosen by script either; the menu then just ends.
      usable = it && !(it->flags & (MF_GRAYED | MF_DISABLED));
    }
    defer(owner, [owner, id, usable] {
      if (usable) PostMessageA(owner, WM_COMMAND, id & 0xFFFF, 0);
      PostMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    });
    // The choice is not known yet when this returns, so with TPM_RETURNCMD the result is 0 and the
    // command still arrives as WM_COMMAND.
    return (flags & TPM_RETURNCMD) ? 0 : TRUE;
  }
  ActiveMenu& a = active();
  // Set before openLevel, which makes the menu window a child of this owner's chain by reading it
  // from the active menu.
  a.owner = owner;
  a.opened = GetTickCount();
  // Just below and right of the pointer, so that the release of the button that opened it chooses nothing.
  openLevel(menu, POINT{x + 2, y + 2});
  if (a.levels.empty()) {
    PostMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    return FALSE;
  }
  // The capture brings in presses outside the menu, which close it, and the focus brings in
  // Escape.
  SetCapture(a.levels[0].window);
  SetFocus(a.levels[0].window);
  return (flags & TPM_RETURNCMD) ? 0 : TRUE;
}

BOOL EndMenu() {
  if (active().levels.empty()) return FALSE;
  finishMenu(0);
  return TRUE;
}

BOOL MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, MessageBoxCompletion done) {
  std::string scripted;
  if (takeAnswer(scripted)) {
    static const std::pair<const char*, int> names[] = {
        {"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES}, {"IDNO", IDNO}};
    // A number is taken as it is. A name such as "IDYES" gives 0 here and is then replaced from
    // the table.
    int answer = std::atoi(scripted.c_str());
    for (const auto& [n, v] : names)
      if (scripted == n) answer = v;
    defer(owner, [done, answer] {
      if (done) done(answer);
    });
    return TRUE;
  }
  BoxState box;
  box.text = text ? text : "";
  box.buttons = buttonsOf(type);
  // Two bits of the type give the default button, held to the last one there is: asking for the
  // second button of a box with only OK gives the first.
  box.defaultButton =
      std::min<int>(static_cast<int>((type >> 8) & 3), static_cast<int>(box.buttons.size()) - 1);
  box.done = std::move(done);
  box.owner = owner;
  RECT extent{0, 0, 0, 0};
  {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, uiFont());
    // DT_CALCRECT measures without drawing. The memory DC stands in for the window, which does not
    // exist yet.
    DrawTextA(dc, box.text.c_str(), -1, &extent, DT_CALCRECT | DT_NOPREFIX);
    DeleteDC(dc);
  }
  // The 32 is the 16-pixel margin on each side of the text. A text of 100 by 16 would need 132 by
  // 107, which the lower limits raise to 240 by 110.
  const int width = std::clamp<int>(extent.right + 32, 240, 640);
  const int height = std::clamp<int>(extent.bottom + kTitleHeight + kButtonHeight + 48, 110, 480);
  const POINT at = centredOn(owner, width, height);
  const HWND h = CreateWindowExA(WS_EX_TOPMOST, "winui.MessageBox", caption ? caption : "", WS_POPUP, at.x,
                                 at.y, width, height, owner, nullptr, nullptr, nullptr);
  if (!h) return FALSE;
  // Stored before the window is shown, so that the first paint finds the text and the buttons.
  boxes()[reinterpret_cast<std::uintptr_t>(h)] = std::move(box);
  ShowWindow(h, SW_SHOW);
  return TRUE;
}

BOOL GetOpenFileNameA(const OPENFILENAMEA* dialog, FileDialogCompletion done) {
  return fileDialog(dialog, std::move(done), false);
}

BOOL GetSaveFileNameA(const OPENFILENAMEA* dialog, FileDialogCompletion done) {
  return fileDialog(dialog, std::move(done), true);
}

// The outcome of the latest file dialog call: cleared when one starts and when one is answered,
// and set when one could not be opened.
DWORD CommDlgExtendedError() {
  return shared().dialogError;
}

// The kind of dialog is not looked at; the next answer in the common queue is taken whatever asks
// for it.
bool detail::scriptedAnswer(const char*, std::string& answer) {
  return takeAnswer(answer);
}

}  // namespace winui
