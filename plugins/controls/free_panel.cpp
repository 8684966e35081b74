// The free panel hands every message to its owner's callback; Tab navigation walks a parent's children.

#include <cstdlib>

#include "plugins/controls/welkor.h"

using namespace winui;

// Serves a child window whose behaviour lives in a callback given by its creator.
// Welkor_CreateFree packs parent, position, id, callback and user data into a block on its stack,
// and WM_CREATE copies that block to the heap and hangs it on the window before the callback gets
// its first message. WM_CLOSE and WM_MOUSEACTIVATE are answered here and do not reach the
// callback. Messages that come before the copy exists or after WM_DESTROY fall through to
// DefWindowProcA. The callback is called unchecked, so it must not be null.
LRESULT Welkor_FreeProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* f = static_cast<WelkorFreeParams*>(WinUtil_GetWindowData(w));
  switch (message) {
    case WM_NCCREATE:
      WinUtil_SetWindowData(w, nullptr);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      f = static_cast<WelkorFreeParams*>(std::malloc(sizeof(WelkorFreeParams)));
      if (!f || !cs || !cs->lpCreateParams) {
        std::free(f);
        return -1;
      }
      Welkor_MemCopy(f, cs->lpCreateParams, sizeof *f);
      WinUtil_SetWindowData(w, f);
      return f->callback(w, message, wParam, lParam, f->userData);
    }
    case WM_DESTROY:
      if (f) {
        // The callback sees WM_DESTROY while its record still exists; clearing the window data
        // after the free sends later messages such as WM_NCDESTROY to the default handler.
        f->callback(w, message, wParam, lParam, f->userData);
        std::free(f);
        WinUtil_SetWindowData(w, nullptr);
      }
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_CLOSE:
      if (f && f->closeViaParent == 1)
        PostMessageA(f->parent, WM_CLOSE, 0, 0);
      else
        DestroyWindow(w);
      return 0;
    case WM_MOUSEACTIVATE:
      if (GetFocus() != w) SetFocus(w);
#ifdef WELKOR_STRIP_BUILD
      DefWindowProcA(w, message, wParam, lParam);
#endif
      return MA_ACTIVATE;
    default:
      return f ? f->callback(w, message, wParam, lParam, f->userData) : DefWindowProcA(w, message, wParam, lParam);
  }
}

HWND Welkor_CreateFree(HWND parent, int id, int x, int y, int width, int height, WelkorFreeCallback callback,
                       std::uintptr_t userData) {
  WelkorFreeParams block;
  // The zeroing leaves closeViaParent at 0, so WM_CLOSE destroys a panel made here directly.
  Welkor_MemZero(&block, sizeof block);
  block.parent = parent;
  block.x = x;
  block.y = y;
  block.id = static_cast<std::uint16_t>(id);
  block.userData = userData;
  block.callback = callback;
  HWND w = CreateWindowExA(0, kWelkorFreeClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), Welkor_GetInstance(), &block);
  if (w) {
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
  }
  return w;
}

#ifdef WELKOR_STRIP_BUILD
int Welkor_TabNavigate(HWND parent, UINT, WPARAM key, LPARAM) {
  if (key != VK_TAB) return 1;
  HWND focus = GetFocus();
  const bool shift = GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_SHIFT) < 0;
  const UINT direction = shift ? GW_HWNDPREV : GW_HWNDNEXT;
  HWND first = GetWindow(parent, GW_CHILD);
  // Without a sibling in the chosen direction the step lands on the first child, so Tab on the
  // last child wraps round.
  auto step = [&](HWND from) {
    HWND next = GetWindow(from, direction);
    return next && next != parent ? next : first;
  };
  HWND target = nullptr;
  if (focus && focus != parent) {
    target = step(focus);
    while (target && !IsWindowEnabled(target) && target != focus) target = step(target);
  } else {
    target = first;
    if (target && !IsWindowEnabled(target)) {
      HWND candidate = step(target);
      while (candidate && candidate != first && !IsWindowEnabled(candidate)) candidate = step(candidate);
      target = candidate;
    }
  }
  if (target) SetFocus(target);
  return 0;
}
#endif
