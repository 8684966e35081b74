// The strip build's message box in the library's look: a black title bar over the tiled background, an
// optional icon, the text and one or two large drawn buttons, centred on the screen. It answers through its
// completion once it has closed: 1 for OK, 2 for Cancel (with two buttons).

#ifdef WELKOR_STRIP_BUILD

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

// Lays out, shows and answers one modal message box at a time. The layout is worked out in full
// before the window exists, and the window procedure then paints and hit-tests from the same
// stored rectangles. Mouse clicks are turned into the command messages that Enter and Escape also
// give, so those ways of answering meet in one closing step. The record belongs to the window and
// is freed when it is destroyed; the answer therefore sits in a shared integer that the completion
// holds too.
constexpr int kFaceWidth = 150, kFaceHeight = 64;

// Everything but x and y is in client coordinates; those two are the screen position of the client
// area. Welkor_MessageBox allocates the record, passes it in as the dialog's lParam, and
// WM_DESTROY deletes it.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  // Height of the title bar; 0 means there is none, and paint then skips both the bar and its
  // text.
  int titleArea = 0;
  RECT text{};
  RECT ok{}, cancel{};
  int icon = 0, iconX = 0, iconY = 0;
  // Bit 0 asks for the second button, bits 4 to 6 hold the icon number.
  std::uint32_t flags = 0;
  int pressed = 0;
  HWND previousCapture = nullptr;
  // 1 for OK, 2 for Cancel, the same values as IDOK and IDCANCEL, so it can be posted as a command
  // identifier unchanged.
  int button = 0;
  char title[512] = {};
  char message[2048] = {};
  HGLOBAL templateBlock = nullptr;
  std::shared_ptr<int> answer;
};

Box* boxOf(HWND w) {
  return static_cast<Box*>(WinUtil_GetWindowUser(w));
}

bool twoButtons(const Box* b) {
  return (b->flags & 1) != 0;
}

// The edges themselves do not count: a button from 20 to 170 takes x from 21 to 169.
bool inside(const RECT& r, int x, int y) {
  return x > r.left && x < r.right && y > r.top && y < r.bottom;
}

// Text broken at blanks into lines that fit the rectangle's width.
void drawWrapped(HDC dc, const char* text, const RECT& r) {
  const int width = r.right - r.left;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  int y = r.top;
  std::string line;
  // Also draws an empty line, so a newline in the text always moves down by one line height.
  auto flush = [&] {
    TextOutA(dc, r.left, y, line.c_str(), static_cast<int>(line.size()));
    y += tm.tmHeight;
    line.clear();
  };
  const char* p = text;
  // A line is started only while its top lies above the bottom edge; lines beyond that are
  // dropped.
  while (*p && y < r.bottom) {
    if (*p == '\n') {
      flush();
      ++p;
      continue;
    }
    const char* end = p;
    while (*end && *end != ' ' && *end != '\n') ++end;
    const std::string word(p, end);
    // A second blank in a row gives an empty word, which adds one more blank to the line; at the
    // start of a line it adds nothing, so leading blanks vanish.
    const std::string candidate = line.empty() ? word : line + " " + word;
    SIZE size{};
    GetTextExtentPoint32A(dc, candidate.c_str(), static_cast<int>(candidate.size()), &size);
    // A single word wider than the rectangle is not split: with the line still empty it is
    // accepted as it is and runs past the edge.
    if (size.cx > width && !line.empty()) {
      flush();
      line = word;
    } else {
      line = candidate;
    }
    // Only a blank is consumed here. A newline stays for the next turn, which ends the line.
    p = *end == ' ' ? end + 1 : end;
  }
  if (!line.empty() && y < r.bottom) flush();
}

// The four kinds of icon, drawn in 32 × 32 pixels: stop, question, exclamation, information.
void drawIcon(HDC dc, int kind, int x, int y) {
  static const struct {
    COLORREF face;
    const char* sign;
  } kinds[] = {
      {RGB(200, 30, 30), "X"}, {RGB(30, 80, 200), "?"}, {RGB(230, 190, 20), "!"}, {RGB(30, 80, 200), "i"}};
  if (kind < 1 || kind > 4) return;
  HBRUSH brush = CreateSolidBrush(kinds[kind - 1].face);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(0));
  if (kind == 3) {
    const POINT triangle[] = {{x + 16, y + 1}, {x + 31, y + 30}, {x + 1, y + 30}};
    Polygon(dc, triangle, 3);
  } else {
    Ellipse(dc, x, y, x + 32, y + 32);
  }
  HGDIOBJ oldFont = SelectObject(dc, Welkor_GetFont(11));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Welkor_GetColor(kind == 3 ? 0 : 15));
  // The triangle is narrow at the top, so its sign is centred in a box that starts 6 pixels lower:
  // around y + 19 instead of y + 16.
  RECT r{x, y + (kind == 3 ? 6 : 0), x + 32, y + 32};
  DrawTextA(dc, kinds[kind - 1].sign, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The old objects go back first, because GDI must not be asked to delete a brush that is still
  // selected.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

void paint(HWND w, Box* b) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  // Covers the background here, since WM_ERASEBKGND only reports it as done.
  Welkor_TileBitmap(w, dc, 0, 0, nullptr);
  if (b->titleArea) Welkor_FillBox(dc, 0x00, 0, 0, b->width, b->titleArea);
  if (b->icon) drawIcon(dc, b->icon, b->iconX, b->iconY);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, Welkor_GetFont(7));
  SetTextColor(dc, Welkor_GetColor(15));
  if (b->titleArea) drawWrapped(dc, b->title, RECT{10, 4, b->width - 10, b->titleArea - 4});
  SelectObject(dc, Welkor_GetFont(8));
  SetTextColor(dc, Welkor_GetColor(0));
  drawWrapped(dc, b->message, b->text);
  SelectObject(dc, oldFont);
  Welkor_DrawTextButton(dc, "Ok", b->ok.left, b->ok.top, kFaceWidth, kFaceHeight,
                        b->pressed && b->button == 1);
  if (twoButtons(b))
    Welkor_DrawTextButton(dc, "Cancel", b->cancel.left, b->cancel.top, kFaceWidth, kFaceHeight,
                          b->pressed && b->button == 2);
  EndPaint(w, &ps);
}

// With a single button every way of closing, Escape included, answers 1. The slot is emptied
// before EndDialog, so Welkor_MessageBoxWindow stops reporting a box that is on its way out.
void finish(HWND w, Box* b, int button) {
  *b->answer = button == 2 && twoButtons(b) ? 2 : 1;
  if (Welkor_PopupSlot(kPopupMessageBox) == w) Welkor_PopupSlot(kPopupMessageBox) = nullptr;
  EndDialog(w, *b->answer);
}

// Hands the mouse back to the window that held it before the press, if that still exists. Does
// nothing when no button is down, so WM_CLOSE may call it at any time.
void letGo(Box* b) {
  if (!b->pressed) return;
  b->pressed = 0;
  ReleaseCapture();
  if (b->previousCapture && IsWindow(b->previousCapture)) SetCapture(b->previousCapture);
  b->previousCapture = nullptr;
}

LRESULT boxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* b = reinterpret_cast<Box*>(lParam);
    Welkor_PopupSlot(kPopupMessageBox) = w;
    WinUtil_SetWindowUser(w, b);
    // Invisible standard buttons give Enter (OK, the default) and Escape (Cancel) their meaning.
    CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, -20, -20, 100, 15, w,
                    reinterpret_cast<HMENU>(std::uintptr_t{IDOK}), Welkor_GetInstance(), nullptr);
    CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 100, -20, 100, 15, w,
                    reinterpret_cast<HMENU>(std::uintptr_t{IDCANCEL}), Welkor_GetInstance(), nullptr);
    int frame = 0;
    WinUtil_GetFrameMetrics(&frame, nullptr, nullptr);
    // The layout describes the client area, so the window grows by the frame on each side and
    // starts one frame earlier.
    MoveWindow(w, b->x - frame, b->y - frame, b->width + 2 * frame, b->height + 2 * frame, FALSE);
    ShowWindow(w, SW_SHOW);
    SetFocus(GetDlgItem(w, IDOK));
    // FALSE tells the dialog manager to leave the focus where it was just put.
    return FALSE;
  }
  Box* b = boxOf(w);
  if (!b) return FALSE;
  switch (message) {
    case WM_PAINT:
      paint(w, b);
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // The Cancel rectangle is filled in even for a one-button box, hence the extra test.
      const int which = inside(b->ok, x, y) ? 1 : twoButtons(b) && inside(b->cancel, x, y) ? 2 : 0;
      if (which) {
        b->button = which;
        b->pressed = 1;
        b->previousCapture = GetCapture();
        SetCapture(w);
        InvalidateRect(w, nullptr, FALSE);
      }
      return TRUE;
    }
    case WM_LBUTTONUP:
      if (b->pressed) {
        letGo(b);
        InvalidateRect(w, nullptr, FALSE);
        // Posted, so the box closes only after this message has been dealt with.
        PostMessageA(w, WM_COMMAND, static_cast<WPARAM>(b->button), 0);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) finish(w, b, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      letGo(b);
      finish(w, b, 2);
      return TRUE;
    case WM_DESTROY:
      if (Welkor_PopupSlot(kPopupMessageBox) == w) Welkor_PopupSlot(kPopupMessageBox) = nullptr;
      // Cleared before the delete: messages that still arrive find no record and are turned away
      // above.
      WinUtil_SetWindowUser(w, nullptr);
      GlobalFree(b->templateBlock);
      delete b;
      return TRUE;
    default:
      return FALSE;
  }
}

void layout(HWND owner, Box* b, const char* text, const char* title) {
  const int row = twoButtons(b) ? 2 * kFaceWidth + 10 : kFaceWidth;
  int titleW = 0, titleH = 0, textW = 0, textH = 0;
  if (title) WinUtil_MeasureText(owner, Welkor_GetFont(7), title, &titleW, &titleH);
  WinUtil_MeasureText(owner, Welkor_GetFont(8), text, &textW, &textH);
  // Flags of 0x31 give icon 3 and two buttons; the values 5 to 7 count as no icon.
  b->icon = static_cast<int>((b->flags & 0x70) >> 4);
  if (b->icon > 4) b->icon = 0;
  const bool icon = b->icon != 0;
  b->width = std::max({row + 40, titleW + 20, textW + 20}) + (icon ? 50 : 0);
  // The icon starts 10 pixels below the top of the text and is 32 high, so 50 leaves room for it
  // beside a short text.
  if (icon) textH = std::max(textH, 50);
  b->titleArea = title ? titleH + 8 : 0;
  const int left = icon ? 60 : 10, top = b->titleArea + 10;
  b->text = RECT{left, top, left + textW, top + textH};
  b->iconX = 16;
  b->iconY = b->titleArea + 20;
  // With a title 20 high and a text 16 high, no icon: title area 28, height 64, buttons at 74, and
  // 148 in the end.
  b->height = textH + b->titleArea + 20;
  const int buttonsTop = b->height + 10;
  b->height += kFaceHeight + 20;
  const int okLeft = (b->width - (row + 40)) / 2 + (icon ? 40 : 0);
  b->ok = RECT{okLeft, buttonsTop, okLeft + kFaceWidth, buttonsTop + kFaceHeight};
  const int cancelLeft = okLeft + kFaceWidth + 10;
  b->cancel = RECT{cancelLeft, buttonsTop, cancelLeft + kFaceWidth, buttonsTop + kFaceHeight};
  int workW = 0, workH = 0, screenW = 0, screenH = 0;
  WinUtil_GetWorkAreaSize(&workW, &workH);
  WinUtil_GetScreenSize(&screenW, &screenH);
  b->x = (workW - b->width) / 2;
  b->y = (workH - b->height) / 2;
  RECT ownerRect{};
  if (owner) GetWindowRect(owner, &ownerRect);
  // An owner beyond the work area gets the box centred in the part of the screen past it: work
  // width 1920, screen 3840 and box 400 give x = 1920 + 760 = 2680. Without an owner the rectangle
  // stays zero and the work area is used.
  if (screenW > workW && ownerRect.left > workW) b->x = workW + (screenW - workW - b->width) / 2;
  if (screenH > workH && ownerRect.top > workH) b->y = workH + (screenH - workH - b->height) / 2;
}

}  // namespace

// Returns 1 once the box is up and 0 if it could not be made; the user's choice arrives only
// through done. A null text shows as empty, while a null title leaves out the bar.
int Welkor_MessageBox(HWND owner, const char* text, const char* title, std::uint32_t flags,
                      WelkorMessageDone done) {
  if (HWND open = Welkor_PopupSlot(kPopupMessageBox)) SendMessageA(open, WM_CLOSE, 0, 0);
  auto* b = new (std::nothrow) Box{};
  if (!b) return 0;
  b->flags = flags;
  std::snprintf(b->message, sizeof b->message, "%s", text ? text : "");
  if (title) std::snprintf(b->title, sizeof b->title, "%s", title);
  // Measures the stored copies, which may have been cut to the buffers, so the sizes match what is
  // painted.
  layout(owner, b, b->message, title ? b->title : nullptr);
  // Preset to Cancel, or to OK for one button, in case the dialog ends without passing through
  // finish.
  b->answer = std::make_shared<int>(twoButtons(b) ? 2 : 1);
  // GHND zeroes the block, so the template fields not set below are 0: no controls, menu or class.
  b->templateBlock = GlobalAlloc(GHND, 1024);
  auto* tmpl = static_cast<DLGTEMPLATE*>(GlobalLock(b->templateBlock));
  if (!tmpl) {
    GlobalFree(b->templateBlock);
    delete b;
    return 0;
  }
  tmpl->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | DS_MODALFRAME | DS_NOIDLEMSG;
  // Copied out because the window owns b from the next call on and may delete it.
  HGLOBAL block = b->templateBlock;
  const HWND dialog =
      DialogBoxIndirectParamA(Welkor_GetInstance(), tmpl, owner, boxProc, reinterpret_cast<LPARAM>(b),
                              [done = std::move(done), answer = b->answer](LRESULT) {
                                if (done) done(*answer);
                              });
  GlobalUnlock(block);
  if (!dialog) {
    GlobalFree(block);
    delete b;
    return 0;
  }
  return 1;
}

HWND Welkor_MessageBoxWindow() {
  return Welkor_PopupSlot(kPopupMessageBox);
}

#endif
