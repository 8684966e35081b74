// The text entry box: a borderless popup holding one edit field at the place of a value. Enter accepts,
// Escape or any loss of focus cancels; the text reaches the opener when the box has closed.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/controls/welkor.h"

using namespace winui;

namespace {

constexpr const char* kEditBoxClass = "C_Welkor_EditBox\xC2\xA9Kadrisel";
constexpr int kEditId = 10;

struct EditBox {
  int x, y;
  int width, height;
  std::uint32_t style;
  const char* initial;
  char result[1024];
  std::uint16_t font;
  HWND edit;
  HWND owner;
  bool ownerWasEnabled;
  WNDPROC editProc;
  WelkorEditDone done;
};

EditBox* boxOf(HWND w) {
  return static_cast<EditBox*>(WinUtil_GetWindowUser(w));
}

void endBox(HWND dialog) {
  EditBox* b = boxOf(dialog);
  if (!b) return;
  WinUtil_SetWindowUser(dialog, nullptr);
  if (Welkor_PopupSlot(kPopupTextEntry) == dialog) Welkor_PopupSlot(kPopupTextEntry) = nullptr;
  if (b->owner && b->ownerWasEnabled) EnableWindow(b->owner, TRUE);
  if (b->edit) SetWindowLongPtrA(b->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b->editProc));
  DestroyWindow(dialog);
  char* text = static_cast<char*>(std::malloc(1024));
  if (text) std::memcpy(text, b->result, 1024);
  WelkorEditDone done = std::move(b->done);
  delete b;
  if (done) done(text);
  else std::free(text);
}

LRESULT editFieldProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(w);
  EditBox* b = boxOf(dialog);
  if (!b) return DefWindowProcA(w, message, wParam, lParam);
  if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_RETURN) {
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return 0;
  }
  if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_ESCAPE) {
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    return 0;
  }
  return CallWindowProcA(b->editProc, w, message, wParam, lParam);
}

LRESULT boxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  EditBox* b = boxOf(w);
  if (!b) return DefWindowProcA(w, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && lParam == 0) {
        GetWindowTextA(b->edit, b->result, 1024);
        endBox(w);
      } else if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_KILLFOCUS && GetFocus() != w) {
        endBox(w);
      }
      return 0;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wParam);
      if (to != w && to != b->edit) endBox(w);
      return 0;
    }
    case WM_CLOSE:
    case WM_CANCELMODE:
    case WM_SYSKEYDOWN:
    case WM_SYSCOMMAND:
      endBox(w);
      return 0;
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, Welkor_GetColor(b->style & 15));
      SetBkColor(dc, Welkor_GetColor((b->style >> 4) & 15));
      return reinterpret_cast<LRESULT>(Welkor_GetBrush((b->style >> 4) & 15));
    }
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace

int Welkor_EditText(HWND owner, std::uint32_t style, int x, int y, int width, int height, const char* initial,
                    WelkorEditDone done) {
  if (HWND open = Welkor_PopupSlot(kPopupTextEntry)) SendMessageA(open, WM_CLOSE, 0, 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = boxProc;
  wc.cbWndExtra = 16;
  wc.hInstance = Welkor_GetInstance();
  wc.lpszClassName = kEditBoxClass;
  RegisterClassA(&wc);  // once per process; a second registration fails harmlessly
  auto* b = new EditBox{};
  b->x = x;
  b->y = y;
  b->width = width;
  b->height = height;
  b->style = style;
  b->initial = initial ? initial : "";
  b->font = static_cast<std::uint16_t>((style >> 8) & 31);
  b->owner = owner;
  b->done = std::move(done);
  int frame = 0;
  WinUtil_GetFrameMetrics(&frame, nullptr, nullptr);
  HWND dialog = CreateWindowExA(0, kEditBoxClass, "", WS_POPUP | WS_CLIPCHILDREN | WS_BORDER, x, y,
                                width + 2 * frame, height + 2 * frame, owner, nullptr, Welkor_GetInstance(), nullptr);
  if (!dialog) {
    delete b;
    return 0;
  }
  WinUtil_SetWindowUser(dialog, b);
  Welkor_PopupSlot(kPopupTextEntry) = dialog;
  b->edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, width, height, dialog,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kEditId)), Welkor_GetInstance(),
                            nullptr);
  if (!b->edit) {
    endBox(dialog);
    return 0;
  }
  b->editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(b->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editFieldProc)));
  SendMessageA(b->edit, WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(b->font)), 0);
  SendMessageA(b->edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
  SetWindowTextA(b->edit, b->initial);
  SendMessageA(b->edit, EM_SETSEL, 0, -1);
  if (owner) b->ownerWasEnabled = !EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(b->edit);
  return 1;
}

HWND Welkor_EditWindow() {
  return Welkor_PopupSlot(kPopupTextEntry);
}
