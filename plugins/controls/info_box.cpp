// The one floating value box of the process, made hidden when it is first shown and destroyed at the end.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/controls/welkor.h"

using namespace winui;

namespace {

// Shows a short text in a small topmost popup that has no parent and is shared by the whole
// process. Welkor_InfoShow creates the window on first use, stores text and position in a record
// hung on it, and gives the focus back; Welkor_InfoUpdate repaints the text in place, and
// Welkor_InfoHide hides the window but keeps it for the next show. The record is reached through
// the handle `box`, so both are cleared together in WM_DESTROY and a later show builds a new pair.
constexpr const char* kInfoClass = "C_Welkor_AutoValueView00\xC2\xA9Kadrisel";

struct InfoBox {
  HWND owner;
  HWND window;
  char text[256];
  std::int32_t hidden;
  std::int32_t lastX, lastY;
};

HWND box = nullptr;

InfoBox* record() {
  return box ? static_cast<InfoBox*>(WinUtil_GetWindowData(box)) : nullptr;
}

void paintBox(HWND w, HDC dc, const InfoBox* b) {
  RECT r{};
  GetClientRect(w, &r);
  HGDIOBJ oldBrush = SelectObject(dc, Welkor_GetBrush(14));
  HGDIOBJ oldPen = SelectObject(dc, Welkor_GetPen(14));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Welkor_GetColor(0));
  HGDIOBJ oldFont = SelectObject(dc, Welkor_GetFont(7));
  TextOutA(dc, 3, 1, b->text, static_cast<int>(std::strlen(b->text)));
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// Returns null before the library is initialised or when creation fails. WM_CREATE has set up the
// record by the time CreateWindowExA returns, so record() finds it at once.
InfoBox* ensureBox() {
  if (box) return record();
  if (!Welkor_IsInitialised()) return nullptr;
  box = CreateWindowExA(WS_EX_TOPMOST, kInfoClass, "", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 80, 20, nullptr,
                        nullptr, Welkor_GetInstance(), nullptr);
  if (box) ShowWindow(box, SW_HIDE);
  return record();
}

}  // namespace

LRESULT Welkor_InfoProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* b = static_cast<InfoBox*>(WinUtil_GetWindowData(w));
  switch (message) {
    case WM_CREATE: {
      b = static_cast<InfoBox*>(std::calloc(1, sizeof(InfoBox)));
      if (!b) return -1;
      b->window = w;
      b->hidden = 1;
      b->lastX = b->lastY = -1;
      WinUtil_SetWindowData(w, b);
      return 0;
    }
    case WM_DESTROY:
      std::free(b);
      WinUtil_SetWindowData(w, nullptr);
      if (box == w) box = nullptr;
      return 0;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (b) paintBox(w, dc, b);
      EndPaint(w, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

void Welkor_InfoShow(HWND control, int x, int y, const char* text) {
  HWND focus = GetFocus();
  InfoBox* b = ensureBox();
  if (!b) return;
  std::snprintf(b->text, sizeof b->text, "%s", text ? text : "");
  SetWindowTextA(box, b->text);
  POINT p{x, y};
  ClientToScreen(control, &p);
  b->owner = control;
  // The last position survives hiding, so a box shown again at the same spot takes the second
  // branch, without a move.
  if (p.x != b->lastX || p.y != b->lastY) {
    SetWindowPos(box, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(box);
    b->lastX = p.x;
    b->lastY = p.y;
    b->hidden = 0;
  } else if (b->hidden) {
    ShowWindow(box, SW_SHOWNA);
    UpdateWindow(box);
    b->hidden = 0;
  }
  // SetWindowPos without SWP_NOACTIVATE can activate the box, so the focus held on entry is put
  // back here.
  if (focus && focus != box) SetFocus(focus);
}

void Welkor_InfoUpdate(const char* text) {
  InfoBox* b = record();
  if (!b || b->hidden) return;
  std::snprintf(b->text, sizeof b->text, "%s", text ? text : "");
  SetWindowTextA(box, b->text);
  // Painting goes straight to the window without invalidating it; paintBox fills the client area
  // first, so the old text is covered.
  if (HDC dc = GetDC(box)) {
    paintBox(box, dc, b);
    ReleaseDC(box, dc);
  }
}

void Welkor_InfoHide() {
  InfoBox* b = record();
  if (!b) return;
  if (!b->hidden) {
    ShowWindow(box, SW_HIDE);
    b->hidden = 1;
  }
  b->owner = nullptr;
}

HWND Welkor_InfoWindow() {
  return box;
}

const char* Welkor_InfoText() {
  // The pointer leads into the live record: the next show or update changes the text, and
  // destroying the box frees it.
  InfoBox* b = record();
  return b ? b->text : "";
}


void Welkor_CloseInfoBox() {
  if (box) DestroyWindow(box);
  box = nullptr;
}
