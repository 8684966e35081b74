// The text entry box: a modal dialog from a control-less template holding one edit field at the place of a
// value. Enter accepts, Escape or any loss of focus cancels; the text reaches the opener through the dialog's
// completion once the box has closed.

#include <array>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/controls/welkor.h"

using namespace winui;

namespace {

constexpr int kEditId = 10;

// The box's parameter record, in the dialog's user slot.
struct EditBox {
  int x, y;
  int width, height;
  std::uint32_t style;
  const char* initial;
  char result[1024];
  std::uint16_t font;
  HWND edit;
  HGLOBAL templateBlock;
  WNDPROC editProc;
  std::shared_ptr<std::array<char, 1024>> answer;  // shared with the completion, which outlives the record
};

EditBox* boxOf(HWND w) {
  return reinterpret_cast<EditBox*>(GetWindowLongPtrA(w, DWLP_USER));
}

void endBox(HWND dialog) {
  EditBox* b = boxOf(dialog);
  if (!b) return;
  if (Welkor_PopupSlot(kPopupTextEntry) == dialog) Welkor_PopupSlot(kPopupTextEntry) = nullptr;
  std::memcpy(b->answer->data(), b->result, 1024);
  EndDialog(dialog, 1);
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
  if (message == WM_INITDIALOG) {
    auto* b = reinterpret_cast<EditBox*>(lParam);
    Welkor_PopupSlot(kPopupTextEntry) = w;
    SetWindowLongPtrA(w, DWLP_USER, lParam);
    b->edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, b->width,
                              b->height, w, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kEditId)),
                              Welkor_GetInstance(), nullptr);
    if (!b->edit) {
      endBox(w);
      return FALSE;
    }
    b->editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(b->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editFieldProc)));
    SendMessageA(b->edit, WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(b->font)), 0);
    SendMessageA(b->edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    SetWindowTextA(b->edit, b->initial);
    SendMessageA(b->edit, EM_SETSEL, 0, -1);
    int frame = 0;
    WinUtil_GetFrameMetrics(&frame, nullptr, nullptr);
    MoveWindow(w, b->x, b->y, b->width + 2 * frame, b->height + 2 * frame, FALSE);
    ShowWindow(w, SW_SHOW);
    SetFocus(b->edit);
    return FALSE;  // the focus is set
  }
  EditBox* b = boxOf(w);
  if (!b) return FALSE;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && lParam == 0) {
        GetWindowTextA(b->edit, b->result, 1024);
        endBox(w);
      } else if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_KILLFOCUS && GetFocus() != w) {
        endBox(w);
      }
      return TRUE;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wParam);
      if (to != w && to != b->edit) endBox(w);
      return TRUE;
    }
    case WM_CLOSE:
    case WM_CANCELMODE:
    case WM_SYSKEYDOWN:
    case WM_SYSCOMMAND:
      endBox(w);
      return TRUE;
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, Welkor_GetColor(b->style & 15));
      SetBkColor(dc, Welkor_GetColor((b->style >> 4) & 15));
      return reinterpret_cast<LRESULT>(Welkor_GetBrush((b->style >> 4) & 15));
    }
    case WM_DESTROY:
      if (Welkor_PopupSlot(kPopupTextEntry) == w) Welkor_PopupSlot(kPopupTextEntry) = nullptr;
      if (b->edit) SetWindowLongPtrA(b->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b->editProc));
      SetWindowLongPtrA(w, DWLP_USER, 0);
      GlobalFree(b->templateBlock);
      delete b;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int Welkor_EditText(HWND owner, std::uint32_t style, int x, int y, int width, int height, const char* initial,
                    WelkorEditDone done) {
  if (HWND open = Welkor_PopupSlot(kPopupTextEntry)) SendMessageA(open, WM_CLOSE, 0, 0);
  auto* b = new EditBox{};
  b->answer = std::make_shared<std::array<char, 1024>>();
  b->x = x;
  b->y = y;
  b->width = width;
  b->height = height;
  b->style = style;
  b->initial = initial ? initial : "";
  b->font = static_cast<std::uint16_t>((style >> 8) & 31);
  // The template: popup, visible, clip children, border, modal frame, no idle message; no controls; position
  // and size 0, in a zero-filled block of 1024 bytes.
  b->templateBlock = GlobalAlloc(GHND, 1024);
  auto* tmpl = static_cast<DLGTEMPLATE*>(GlobalLock(b->templateBlock));
  if (!tmpl) {
    GlobalFree(b->templateBlock);
    delete b;
    return 0;
  }
  tmpl->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | DS_MODALFRAME | DS_NOIDLEMSG;
  const HWND dialog = DialogBoxIndirectParamA(Welkor_GetInstance(), tmpl, owner, boxProc, reinterpret_cast<LPARAM>(b),
                                              [done = std::move(done), answer = b->answer](LRESULT) {
                                                // After the box has closed: the text in a block of its own.
                                                char* text = static_cast<char*>(std::malloc(1024));
                                                if (text) std::memcpy(text, answer->data(), 1024);
                                                if (done)
                                                  done(text);
                                                else
                                                  std::free(text);
                                              });
  GlobalUnlock(b->templateBlock);
  if (!dialog) {
    GlobalFree(b->templateBlock);
    delete b;
    return 0;
  }
  return 1;
}

HWND Welkor_EditWindow() {
  return Welkor_PopupSlot(kPopupTextEntry);
}
