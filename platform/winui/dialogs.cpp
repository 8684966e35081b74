// Dialogs from control-less in-memory templates with their dialog manager (Tab, Enter, Escape), and the
// standard controls dialogs hold: BUTTON (push buttons, check boxes), LISTBOX and SCROLLBAR. A modal
// dialog disables its owner and answers through a completion; nothing waits in a loop.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/winui/internal.h"

namespace winui {
namespace detail {
namespace {

constexpr const char* kDialogClass = "#32770";
constexpr COLORREF kFace = RGB(212, 208, 200), kShadow = RGB(128, 128, 128), kDark = RGB(64, 64, 64);
constexpr COLORREF kWhite = RGB(255, 255, 255), kSelection = RGB(10, 36, 106);

// One record for each dialog, added by makeDialog once the window exists and erased by DefDlgProcA
// on WM_NCDESTROY. Those two, EndDialog and the default-id messages share it.
struct DialogState {
  DLGPROC proc = nullptr;
  bool modal = false;
  HWND owner = nullptr;
  // Remembers whether the owner was enabled when this dialog disabled it. An owner that was
  // already disabled, say by another modal dialog, stays disabled when this one goes.
  bool ownerWasEnabled = false;
  // Set once by EndDialog. It makes a second EndDialog fail and tells the WM_NCDESTROY path that
  // the owner has been dealt with.
  bool ended = false;
  DialogCompletion done;
  // Used by DM_GETDEFID when no child reports itself as a default push button.
  LRESULT defaultId = IDOK;
};

std::map<std::uintptr_t, DialogState>& dialogs() {
  static std::map<std::uintptr_t, DialogState> m;
  return m;
}

// Null means the window is not a dialog, or its record is not stored yet or already erased. The
// pointer survives inserts of other dialogs, as map nodes do not move, but dies with this dialog's
// WM_NCDESTROY, so look it up again after sending messages.
DialogState* dialogOf(HWND h) {
  auto it = dialogs().find(reinterpret_cast<std::uintptr_t>(h));
  return it == dialogs().end() ? nullptr : &it->second;
}

HFONT fontOf(HWND h) {
  HFONT f = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
  return f ? f : uiFont();
}

// Reports a control event to the parent with the id in the low word, the code in the high word and
// the control's handle in lParam. A control without a parent reports nothing.
void command(HWND control, WORD code) {
  const HWND parent = GetParent(control);
  if (parent)
    SendMessageA(parent, WM_COMMAND, static_cast<WPARAM>(MAKELPARAM(GetDlgCtrlID(control), code)),
                 reinterpret_cast<LPARAM>(control));
}

// The brush and colours a parent asks for with WM_CTLCOLOR*; null: the control's own.
HBRUSH askColours(HWND control, UINT message, HDC dc) {
  const HWND parent = GetParent(control);
  if (!parent) return nullptr;
  return reinterpret_cast<HBRUSH>(
      SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

// Walks from the window up through its parents and returns the nearest one that has a dialog
// record. The window itself counts, so passing a dialog returns that dialog.
HWND dialogAncestor(HWND h) {
  std::lock_guard lock(tableLock());
  for (Window* w = findWindow(h); w;) {
    if (dialogOf(handleOf(*w))) return handleOf(*w);
    if (!w->parent) return nullptr;
    w = findWindow(reinterpret_cast<HWND>(w->parent));
  }
  return nullptr;
}

// ---- the dialog window

LRESULT dialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Messages sent while the window is being created find no record yet, so proc stays null and
  // they go straight to DefDlgProcA.
  DLGPROC proc = nullptr;
  if (DialogState* d = dialogOf(h)) proc = d->proc;
  // WM_NCDESTROY bypasses the dialog procedure, so a procedure that claims to have handled it
  // cannot stop DefDlgProcA from erasing the record and re-enabling the owner.
  if (proc && m != WM_NCDESTROY) {
    // Cleared before the call so that a handled message returns 0 unless the procedure stores
    // another result, rather than one left from an earlier message.
    SetWindowLongPtrA(h, DWLP_MSGRESULT, 0);
    const LRESULT handled = proc(h, m, w, l);
    // Here the return value is the answer itself: makeDialog reads it to decide whether to set the
    // focus.
    if (m == WM_INITDIALOG) return handled;
    // For the colour messages the procedure returns the brush directly, not a handled flag with
    // the result stored in DWLP_MSGRESULT.
    if ((m >= WM_CTLCOLOREDIT && m <= WM_CTLCOLORSTATIC) && handled) return handled;
    if (handled) return GetWindowLongPtrA(h, DWLP_MSGRESULT);
  }
  return DefDlgProcA(h, m, w, l);
}

// Chooses what Enter presses: the focused push button if there is one, otherwise the dialog's
// default. With the focus in a list box and a default button of id 7, the dialog gets WM_COMMAND
// for 7. Check boxes report neither push button code, so Enter on one goes to the default too.
void defaultButtonClick(HWND dialog, HWND focus) {
  LRESULT id = IDOK;
  if (focus && GetParent(focus) == dialog &&
      (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    id = GetDlgCtrlID(focus);
  } else {
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(static_cast<WPARAM>(def)) == DC_HASDEFID) id = LOWORD(static_cast<WPARAM>(def));
  }
  const HWND button = GetDlgItem(dialog, static_cast<int>(id));
  // A disabled default button swallows Enter. If no control has the id, the command is still sent,
  // with a null handle, so a dialog without an OK button can answer Enter.
  if (button && !IsWindowEnabled(button)) return;
  SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(MAKELPARAM(static_cast<int>(id), BN_CLICKED)),
               reinterpret_cast<LPARAM>(button));
}

// ---- BUTTON

struct ButtonState {
  // tracking lasts from the press until release or loss of capture; pressed follows whether the
  // pointer is inside meanwhile. A release counts as a click when both are set.
  bool pressed = false, tracking = false;
  UINT check = BST_UNCHECKED;
};
std::map<std::uintptr_t, ButtonState>& buttons() {
  static std::map<std::uintptr_t, ButtonState> m;
  return m;
}

DWORD styleOf(HWND h) {
  return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE));
}

bool isCheckBox(HWND h) {
  const DWORD type = styleOf(h) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// Shared by mouse release, the space key and BM_CLICK. The check mark flips before the parent is
// told, so a handler that sends BM_GETCHECK reads the new state. A plain BS_CHECKBOX is not
// flipped here; its parent has to set it.
void click(HWND h) {
  if ((styleOf(h) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    buttons()[reinterpret_cast<std::uintptr_t>(h)].check ^= 1;
    InvalidateRect(h, nullptr, TRUE);
  }
  command(h, BN_CLICKED);
}

void paintButton(HWND h, HDC dc) {
  // Taken as a copy, so the messages sent during painting cannot change the state halfway through.
  const ButtonState b = buttons()[reinterpret_cast<std::uintptr_t>(h)];
  RECT c;
  GetClientRect(h, &c);
  const bool enabled = IsWindowEnabled(h) != FALSE, focused = GetFocus() == h;
  SelectObject(dc, fontOf(h));
  SetBkMode(dc, TRANSPARENT);
  const std::string text = windowText(h);
  if (isCheckBox(h)) {
    // The parent may also set the text colour on this dc while answering, which is why the text
    // colour below is set only when no brush comes back.
    HBRUSH back = askColours(h, WM_CTLCOLORSTATIC, dc);
    if (back)
      FillRect(dc, &c, back);
    else
      fill(dc, c, kFace);
    // Centres the 13-pixel box: in a client area 20 high, top is (20 - 13) / 2 = 3 and the box
    // covers rows 3 to 15.
    const int top = (c.bottom - 13) / 2;
    const RECT box{0, top, 13, top + 13};
    fill(dc, box, enabled ? kWhite : kFace);
    frame(dc, box, kShadow);
    if (b.check & BST_CHECKED) {
      HPEN pen = CreatePen(PS_SOLID, 2, enabled ? 0 : kShadow);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, 3, top + 6, nullptr);
      LineTo(dc, 5, top + 9);
      LineTo(dc, 10, top + 3);
      // The pen must be out of the dc before it is deleted.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    if (!back) SetTextColor(dc, enabled ? 0 : kShadow);
    RECT r{18, c.top, c.right, c.bottom};
    DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  const bool isDefault = (styleOf(h) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  fill(dc, c, kFace);
  RECT r = c;
  if (isDefault) {
    // The default button's black outline takes the outer pixel, and r shrinks by one so that the
    // edges, text and focus rectangle are placed inside it.
    frame(dc, r, 0);
    InflateRect(&r, -1, -1);
  }
  if (b.pressed) {
    frame(dc, r, kShadow);
  } else {
    // Raised: light top-left, dark bottom-right.
    fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, kWhite);
    fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, kWhite);
    fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, kDark);
    fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, kDark);
    fill(dc, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, kShadow);
    fill(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, kShadow);
  }
  SetTextColor(dc, enabled ? 0 : kShadow);
  RECT t = r;
  // Moves the text one pixel right and down, so the button looks pushed in.
  if (b.pressed) OffsetRect(&t, 1, 1);
  DrawTextA(dc, text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (focused) focusRect(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, 0);
}

LRESULT buttonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(h);
  switch (m) {
    case WM_CREATE:
      buttons()[id] = ButtonState{};
      return 0;
    case WM_NCDESTROY:
      buttons().erase(id);
      return 0;
    // IsDialogMessageA and defaultButtonClick rely on these codes to find the button Enter should
    // press, and DM_GETDEFID looks for DLGC_DEFPUSHBUTTON among the children.
    case WM_GETDLGCODE:
      if (isCheckBox(h)) return DLGC_BUTTON;
      return DLGC_BUTTON | ((styleOf(h) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second press of a quick pair arrives as a double click.
    // Treating it as a press keeps both clicks.
    case WM_LBUTTONDBLCLK:
      buttons()[id].pressed = buttons()[id].tracking = true;
      // Capture keeps moves and the release coming here when the pointer leaves the button.
      SetCapture(h);
      if (GetFocus() != h) SetFocus(h);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (buttons()[id].tracking) {
        RECT c;
        GetClientRect(h, &c);
        const bool in = PtInRect(&c, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}) != FALSE;
        // Dragging out pops the button up and dragging back pushes it in again; it repaints just
        // on the change, not on each move.
        if (in != buttons()[id].pressed) {
          buttons()[id].pressed = in;
          InvalidateRect(h, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      // Read before the flags are cleared. They are cleared before ReleaseCapture, so a
      // WM_CAPTURECHANGED that it causes finds tracking off and does nothing.
      const bool hit = buttons()[id].tracking && buttons()[id].pressed;
      buttons()[id].pressed = buttons()[id].tracking = false;
      if (GetCapture() == h) ReleaseCapture();
      InvalidateRect(h, nullptr, TRUE);
      // Comes last because the parent's handler may destroy this button, for instance by ending
      // the dialog.
      if (hit) click(h);
      return 0;
    }
    // Losing the capture or being cancelled drops the press without a click.
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      if (buttons()[id].tracking) {
        buttons()[id].pressed = buttons()[id].tracking = false;
        InvalidateRect(h, nullptr, TRUE);
      }
      if (m == WM_CANCELMODE && GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_KEYUP:
      if (w == VK_SPACE) click(h);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_GETCHECK:
      return buttons()[id].check;
    case BM_SETCHECK:
      // Keeps the lowest bit, so the state is either unchecked or checked, which the flip in click
      // depends on.
      buttons()[id].check = static_cast<UINT>(w) & 1;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_SETSTYLE:
      // Replaces just the type bits of the style. Changing BS_PUSHBUTTON to BS_DEFPUSHBUTTON this
      // way also changes what WM_GETDLGCODE reports, and so which button Enter presses.
      SetWindowLongPtrA(h, GWL_STYLE, static_cast<LONG_PTR>((styleOf(h) & ~BS_TYPEMASK) | (w & BS_TYPEMASK)));
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      click(h);
      return 0;
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcA(h, m, w, l);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND:
      // Claims the background is erased; paintButton fills the whole client area itself, which
      // avoids flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintButton(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// ---- LISTBOX

struct ListItem {
  std::string text;
  LPARAM data = 0;
};
// selection is -1 or a valid index into items, and top is the first row shown. Code that changes
// items or top calls syncScroll afterwards to bring top back into range.
struct ListState {
  std::vector<ListItem> items;
  int selection = -1, top = 0;
};
std::map<std::uintptr_t, ListState>& lists() {
  static std::map<std::uintptr_t, ListState> m;
  return m;
}

int rowHeight(HWND h) {
  return measureText(fontOf(h), "Ag", 2).lineHeight + 2;
}

int visibleRows(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  // Counts whole rows: 100 pixels with rows of 15 give 6. The minimum of 1 keeps paging and the
  // scroll limits meaningful in a very small window.
  return std::max(1, static_cast<int>(c.bottom / rowHeight(h)));
}

// Clamps top, passes range and position to the scroll bar and requests a repaint. With 10 items
// and 4 visible rows, top may be 0 to 6, the range is 0 to 9 and the page is 4. Callers can
// therefore change top freely first.
void syncScroll(HWND h) {
  ListState& s = lists()[reinterpret_cast<std::uintptr_t>(h)];
  const int rows = visibleRows(h), count = static_cast<int>(s.items.size());
  s.top = std::clamp(s.top, 0, std::max(count - rows, 0));
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, std::max(count - 1, 0), static_cast<UINT>(rows), s.top, 0};
  SetScrollInfo(h, SB_VERT, &info, TRUE);
  InvalidateRect(h, nullptr, TRUE);
}

// Moves the selection, with -1 meaning none, and scrolls as little as needed to show it. The
// parent hears of it if notify is set, the index really changed and the list has LBS_NOTIFY.
void select(HWND h, int index, bool notify) {
  ListState& s = lists()[reinterpret_cast<std::uintptr_t>(h)];
  index = s.items.empty() ? -1 : std::clamp(index, -1, static_cast<int>(s.items.size()) - 1);
  const bool changed = index != s.selection;
  s.selection = index;
  if (index >= 0) {  // keep it in view
    const int rows = visibleRows(h);
    if (index < s.top) s.top = index;
    // Puts the row at the bottom of the view: with 4 rows and top 0, index 6 makes top 3, showing
    // rows 3 to 6.
    if (index >= s.top + rows) s.top = index - rows + 1;
  }
  syncScroll(h);
  // Sent after the state and scroll bar are up to date, so a handler that queries the list sees
  // the new selection.
  if (changed && notify && (styleOf(h) & LBS_NOTIFY)) command(h, LBN_SELCHANGE);
}

LRESULT listProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(h);
  switch (m) {
    case WM_CREATE:
      lists()[id] = ListState{};
      syncScroll(h);
      return 0;
    case WM_NCDESTROY:
      lists().erase(id);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      ListState& s = lists()[id];
      const char* text = reinterpret_cast<const char*>(l);
      ListItem item{text ? text : "", 0};
      std::size_t at = s.items.size();
      // An index that is negative or past the end leaves at as the item count, so the text is
      // appended.
      if (m == LB_INSERTSTRING && static_cast<int>(w) >= 0 && w <= s.items.size()) at = w;
      if (m == LB_ADDSTRING && (styleOf(h) & LBS_SORT)) {
        const auto lower = [](std::string v) {
          for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          return v;
        };
        // Sorting ignores case, and an equal text goes after those already there: adding "APPLE"
        // to "apple", "Pear" gives index 1. This relies on the list being in that order already;
        // LB_INSERTSTRING does not sort.
        at = static_cast<std::size_t>(std::upper_bound(s.items.begin(), s.items.end(), lower(item.text),
                                                       [&](const std::string& t, const ListItem& it) {
                                                         return t < lower(it.text);
                                                       }) -
                                      s.items.begin());
      }
      s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(at), item);
      // Keeps the same item selected: with item 2 selected, an insert at 1 moves the selection to
      // 3.
      if (s.selection >= static_cast<int>(at)) ++s.selection;
      syncScroll(h);
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING: {
      ListState& s = lists()[id];
      if (w >= s.items.size()) return LB_ERR;
      s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(w));
      // Deleting the selected item leaves none selected, while deleting an earlier one shifts the
      // index down. The parent is not notified.
      if (s.selection == static_cast<int>(w)) s.selection = -1;
      else if (s.selection > static_cast<int>(w)) --s.selection;
      syncScroll(h);
      return static_cast<LRESULT>(s.items.size());
    }
    case LB_RESETCONTENT:
      lists()[id] = ListState{};
      syncScroll(h);
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(lists()[id].items.size());
    case LB_GETCURSEL:
      return lists()[id].selection;
    case LB_SETCURSEL:
      // A selection set by message sends no LBN_SELCHANGE, unlike one made by mouse or keyboard.
      select(h, static_cast<int>(w), false);
      return lists()[id].selection == static_cast<int>(w) ? static_cast<LRESULT>(w) : LB_ERR;
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
      ListState& s = lists()[id];
      if (w >= s.items.size()) return LB_ERR;
      const std::string& t = s.items[w].text;
      // The caller's buffer must have room for the text and its terminating zero; no size is
      // passed. LB_GETTEXTLEN returns the length without the zero.
      if (m == LB_GETTEXT && l) std::memcpy(reinterpret_cast<char*>(l), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETITEMDATA:
      return w < lists()[id].items.size() ? lists()[id].items[w].data : LB_ERR;
    case LB_SETITEMDATA:
      if (w >= lists()[id].items.size()) return LB_ERR;
      lists()[id].items[w].data = l;
      return TRUE;
    case LB_GETTOPINDEX:
      return lists()[id].top;
    case LB_SETTOPINDEX:
      lists()[id].top = static_cast<int>(w);
      syncScroll(h);
      return 0;
    case LB_GETITEMHEIGHT:
      return rowHeight(h);
    case LB_FINDSTRINGEXACT: {
      const ListState& s = lists()[id];
      const char* text = reinterpret_cast<const char*>(l);
      for (std::size_t i = 0; text && i < s.items.size(); ++i)
        if (strcasecmp(s.items[i].text.c_str(), text) == 0) return static_cast<LRESULT>(i);
      return LB_ERR;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != h) SetFocus(h);
      const ListState& s = lists()[id];
      // The pixel offset counts from the first visible row: with top 3 and rows of 15, y = 40
      // gives 3 + 2 = 5. A click below the last item selects nothing.
      const int row = s.top + GET_Y_LPARAM(l) / rowHeight(h);
      if (row >= 0 && row < static_cast<int>(s.items.size())) {
        select(h, row, true);
        if (m == WM_LBUTTONDBLCLK && (styleOf(h) & LBS_NOTIFY)) command(h, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      const ListState& s = lists()[id];
      const int rows = visibleRows(h), last = static_cast<int>(s.items.size()) - 1;
      // With nothing selected this is -1, so Down goes to min(0, last) = 0 and Up to max(-2, 0) =
      // 0: either key picks the first item.
      int to = s.selection;
      switch (w) {
        case VK_UP: to = std::max(s.selection - 1, 0); break;
        case VK_DOWN: to = std::min(s.selection + 1, last); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = last; break;
        case 0x21: to = std::max(s.selection - rows, 0); break;     // VK_PRIOR
        case 0x22: to = std::min(s.selection + rows, last); break;  // VK_NEXT
        default: return 0;
      }
      // In an empty list last is -1 and the keys do nothing.
      if (last >= 0) select(h, to, true);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One wheel notch is 120, so it moves 3 rows. Turning away from the user gives a positive
      // value and moves towards the top; syncScroll stops it at the ends.
      lists()[id].top -= static_cast<std::int16_t>(HIWORD(w)) / 40;
      syncScroll(h);
      return 0;
    case WM_VSCROLL: {
      ListState& s = lists()[id];
      const int rows = visibleRows(h);
      switch (LOWORD(w)) {
        case SB_LINEUP: --s.top; break;
        case SB_LINEDOWN: ++s.top; break;
        case SB_PAGEUP: s.top -= rows; break;
        case SB_PAGEDOWN: s.top += rows; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: s.top = HIWORD(w); break;
        default: return 0;
      }
      syncScroll(h);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    // A new height changes how many rows fit, so the scroll range and top are worked out again.
    // For the focus and enable messages the repaint is what matters.
    case WM_SIZE:
      syncScroll(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      SetTextColor(dc, 0);
      SetBkColor(dc, kWhite);
      SelectObject(dc, fontOf(h));
      HBRUSH back = askColours(h, WM_CTLCOLORLISTBOX, dc);
      // SetTextColor returns the previous colour, which is how the parent's choice is read; the
      // next line puts it back.
      const COLORREF ink = SetTextColor(dc, 0);  // what the parent chose, or black
      SetTextColor(dc, ink);
      if (back)
        FillRect(dc, &c, back);
      else
        fill(dc, c, IsWindowEnabled(h) ? kWhite : kFace);
      SetBkMode(dc, TRANSPARENT);
      const ListState& s = lists()[id];
      const int rh = rowHeight(h);
      // Runs while a row starts inside the client area, so a partly visible last row is drawn
      // although visibleRows does not count it.
      for (int i = s.top, y = 0; i < static_cast<int>(s.items.size()) && y < c.bottom; ++i, y += rh) {
        const RECT row{0, y, c.right, y + rh};
        const bool selected = i == s.selection;
        if (selected) fill(dc, row, kSelection);
        SetTextColor(dc, selected ? kWhite : IsWindowEnabled(h) ? ink : kShadow);
        RECT t{2, y, c.right - 2, y + rh};
        DrawTextA(dc, s.items[static_cast<std::size_t>(i)].text.c_str(), -1, &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && GetFocus() == h) focusRect(dc, row, kWhite);
      }
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// ---- SCROLLBAR

LRESULT scrollBarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Passes a double click on as a plain press. The capture is taken only if scrollMouse
      // reports that it accepted the press, and moves are forwarded only while it is held.
      if (scrollMouse(h, SB_CTL, WM_LBUTTONDOWN, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)})) SetCapture(h);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) scrollMouse(h, SB_CTL, WM_MOUSEMOVE, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return 0;
    case WM_LBUTTONUP:
      scrollRelease(h, SB_CTL);
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      Window::Scroll sc;
      {
        // The lock covers just the copy of the scroll state; drawing works on the copy after it is
        // released. A window that is not found draws with the default state.
        std::lock_guard lock(tableLock());
        if (Window* win = findWindow(h)) sc = win->scroll[SB_CTL];
      }
      drawScrollBar(dc, c, sc, (styleOf(h) & SBS_VERT) != 0, IsWindowEnabled(h) != FALSE);
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace

void focusRect(HDC dc, const RECT& r, COLORREF c) {
  HPEN pen = CreatePen(PS_DOT, 1, c);
  // The null brush leaves the inside of the rectangle untouched, so it can be drawn over finished
  // text.
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
}

// Fills one WNDCLASSA again for each class, so a field keeps its value until it is changed.
// CS_DBLCLKS is set for BUTTON and LISTBOX and cleared again for SCROLLBAR. The dialog class must
// exist before makeDialog can create a window.
void registerDialogClasses() {
  WNDCLASSA wc{};
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.cbWndExtra = 32;  // DWLP_MSGRESULT, DWLP_USER and two more
  wc.lpfnWndProc = &dialogProc;
  wc.lpszClassName = kDialogClass;
  RegisterClassA(&wc);
  wc.cbWndExtra = 0;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &buttonProc;
  wc.lpszClassName = "BUTTON";
  RegisterClassA(&wc);
  wc.lpfnWndProc = &listProc;
  wc.lpszClassName = "LISTBOX";
  RegisterClassA(&wc);
  wc.style = 0;
  wc.lpfnWndProc = &scrollBarProc;
  wc.lpszClassName = "SCROLLBAR";
  RegisterClassA(&wc);
}

}  // namespace detail

using namespace detail;

namespace {

// Creates the window hidden, stores its record, disables a modal owner, runs WM_INITDIALOG and
// then shows the dialog and sets the focus. When it returns null, done is dropped without being
// called.
HWND makeDialog(HINSTANCE instance, const DLGTEMPLATE* t, HWND owner, DLGPROC proc, LPARAM init, bool modal,
                DialogCompletion done) {
  if (!t || t->cdit != 0) return nullptr;  // controls are made by the procedure, not listed in the template
  if (owner && !IsWindow(owner)) return nullptr;
  // Dialog units: 4 across and 8 down per character of the dialog font.
  const int x = t->x * 6 / 4, y = t->y * 13 / 8, width = t->cx * 6 / 4, height = t->cy * 13 / 8;
  // Visibility is held back so that nothing shows before WM_INITDIALOG has built the controls;
  // ShowWindow follows below if the template asked for it.
  const DWORD style = (t->style & ~WS_VISIBLE & ~WS_CHILD) | WS_POPUP;
  const HWND h = CreateWindowExA(t->dwExtendedStyle, kDialogClass, "", style, x, y, width, height, owner, nullptr,
                                 instance, nullptr);
  if (!h) return nullptr;
  {
    std::lock_guard lock(tableLock());
    DialogState& d = dialogs()[reinterpret_cast<std::uintptr_t>(h)];
    d.proc = proc;
    d.modal = modal;
    d.owner = owner;
    d.done = std::move(done);
  }
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont()), FALSE);
  if (modal && owner) {
    // EnableWindow returns nonzero if the window was disabled before the call, hence the negation.
    const bool wasEnabled = !EnableWindow(owner, FALSE);
    if (DialogState* d = dialogOf(h)) d->ownerWasEnabled = wasEnabled;
  }
  const HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
  const LRESULT focusDefault = SendMessageA(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
  // The procedure may have ended or destroyed the dialog during WM_INITDIALOG, so the record is
  // looked up afresh.
  DialogState* d = IsWindow(h) ? dialogOf(h) : nullptr;
  if (!d || d->ended) return h;  // ended during its initialisation: the completion still comes
  if (t->style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  if (focusDefault) {
    // Searched again because the controls may have been created during WM_INITDIALOG, after the
    // first search. A procedure that returns FALSE has its own choice of focus left alone.
    const HWND tab = GetNextDlgTabItem(h, nullptr, FALSE);
    SetFocus(tab ? tab : h);
  }
  return h;
}

}  // namespace

// Returns as soon as the dialog is set up, not when it closes; the result given to EndDialog
// reaches the caller through done.
HWND DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init,
                             DialogCompletion done) {
  return makeDialog(instance, tmpl, owner, proc, init, true, std::move(done));
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init) {
  return makeDialog(instance, tmpl, owner, proc, init, false, nullptr);
}

// Returns FALSE for a window that is not a dialog or has already been ended. What is needed later
// is taken from the record first, because destroying the window erases it.
BOOL EndDialog(HWND dialog, LRESULT result) {
  HWND owner = nullptr;
  bool enableOwner = false;
  DialogCompletion done;
  {
    std::lock_guard lock(tableLock());
    DialogState* d = dialogOf(dialog);
    if (!d || d->ended) return FALSE;
    d->ended = true;
    owner = d->owner;
    enableOwner = d->modal && owner && d->ownerWasEnabled;
    // Moved out while the record still exists. The completion is not called here but handed to
    // deferToIdle, so it does not run inside the dialog procedure that called EndDialog.
    done = std::move(d->done);
  }
  // The owner is enabled before the dialog goes, so that the focus can return to it.
  if (enableOwner) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  if (owner && IsWindow(owner) && enableOwner) SetFocus(owner);
  // Dropped when the owner is gone by then: nobody is left to take the answer.
  if (done) deferToIdle(owner, [done = std::move(done), result] { done(result); });
  return TRUE;
}

LRESULT DefDlgProcA(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CLOSE: {
      const HWND cancel = GetDlgItem(h, IDCANCEL);
      // Closing the window acts as Cancel: the procedure gets the same command as for Escape and
      // decides whether to end the dialog.
      SendMessageA(h, WM_COMMAND, static_cast<WPARAM>(MAKELPARAM(IDCANCEL, BN_CLICKED)), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_COMMAND:
    case WM_INITDIALOG:
      return 0;
    case DM_GETDEFID: {
      // A child that is currently a default push button wins over the id stored by DM_SETDEFID.
      for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELPARAM(GetDlgCtrlID(c), DC_HASDEFID);
      std::lock_guard lock(tableLock());
      DialogState* d = dialogOf(h);
      return d ? MAKELPARAM(static_cast<int>(d->defaultId), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      std::lock_guard lock(tableLock());
      if (DialogState* d = dialogOf(h)) d->defaultId = static_cast<LRESULT>(w);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // With lParam nonzero, wParam is the control to focus; otherwise wParam is a direction,
      // nonzero meaning the previous tab stop.
      const HWND to = l ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(h, GetFocus(), w ? TRUE : FALSE);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(w);
      RECT c;
      GetClientRect(h, &c);
      // Sent to the dialog itself so that its procedure can supply a brush. If it does not, the
      // WM_CTLCOLORDLG case below returns 0 and the standard face colour is used.
      HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(h, WM_CTLCOLORDLG, w, reinterpret_cast<LPARAM>(h)));
      if (brush)
        FillRect(dc, &c, brush);
      else
        fill(dc, c, kFace);
      return 1;
    }
    case WM_CTLCOLORDLG:
      return 0;
    case WM_NCDESTROY: {
      // A dialog destroyed without EndDialog still gives its owner back.
      HWND owner = nullptr;
      bool enable = false;
      {
        std::lock_guard lock(tableLock());
        auto it = dialogs().find(reinterpret_cast<std::uintptr_t>(h));
        if (it != dialogs().end()) {
          // After EndDialog, ended is set and the owner is left alone here. The completion goes
          // with the record, so a dialog destroyed without EndDialog gives no answer.
          enable = !it->second.ended && it->second.modal && it->second.owner && it->second.ownerWasEnabled;
          owner = it->second.owner;
          dialogs().erase(it);
        }
      }
      if (enable && IsWindow(owner)) EnableWindow(owner, TRUE);
      return 0;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// Meant to be called before a message is dispatched: TRUE means it was used up here and must not
// be dispatched as well. A null dialog means the one nearest to the message's window.
BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_CHAR)) return FALSE;
  const HWND owner = dialog ? dialog : dialogAncestor(msg->hwnd);
  if (!owner || (msg->hwnd != owner && !dialogAncestor(msg->hwnd))) return FALSE;
  const UINT key = static_cast<UINT>(msg->wParam);
  const bool isKey = msg->message == WM_KEYDOWN;
  const bool tab = isKey ? key == VK_TAB : key == '\t';
  const bool enter = isKey ? key == VK_RETURN : key == '\r';
  const bool escape = isKey ? key == VK_ESCAPE : key == 0x1B;
  if (!tab && !enter && !escape) return FALSE;
  // The control is asked first which keys it wants, with the key in wParam. One that wants all
  // keys keeps Enter and Escape as well as Tab.
  const LRESULT code = msg->hwnd != owner ? SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, 0) : 0;
  if (code & DLGC_WANTALLKEYS) return FALSE;
  if (tab && (code & DLGC_WANTTAB)) return FALSE;
  if (!isKey) return TRUE;  // the key's character is used up with its key
  if (tab) {
    // A negative key state means Shift is down, which turns Tab into a step backwards.
    const HWND to = GetNextDlgTabItem(owner, GetFocus(), GetKeyState(VK_SHIFT) < 0);
    if (to) SetFocus(to);
  } else if (enter) {
    defaultButtonClick(owner, GetFocus());
  } else {
    const HWND cancel = GetDlgItem(owner, IDCANCEL);
    SendMessageA(owner, WM_COMMAND, static_cast<WPARAM>(MAKELPARAM(IDCANCEL, BN_CLICKED)), reinterpret_cast<LPARAM>(cancel));
  }
  return TRUE;
}

// Looks at direct children only and returns the first match, so with duplicate ids the earlier one
// in window order wins.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  return static_cast<int>(GetWindowLongPtrA(control, GWLP_ID));
}

// Tab order is the order of the child windows, limited to visible, enabled ones with WS_TABSTOP. A
// control not among them, or null, gives the first stop, or the last when going backwards.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if ((styleOf(c) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  const auto at = std::find(stops.begin(), stops.end(), control);
  if (at == stops.end()) return previous ? stops.back() : stops.front();
  const std::size_t i = static_cast<std::size_t>(at - stops.begin());
  // Wraps at both ends. Adding the size first keeps the unsigned index from going below zero: with
  // 3 stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
  return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int room) {
  const HWND c = GetDlgItem(dialog, id);
  if (!c) {
    // A missing control still leaves the caller with a valid empty string.
    if (buffer && room > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(std::max(0, GetWindowTextA(c, buffer, room)));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND c = GetDlgItem(dialog, id);
  // The 0 for a missing control looks the same as a message result of 0, so IsDlgButtonChecked
  // reports a missing button as unchecked.
  return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

}  // namespace winui
