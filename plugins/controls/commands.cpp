// Commands from owners to controls and notifications back: values travel as a float's bits.

#include <cstring>

#include "plugins/controls/welkor.h"

using namespace winui;

std::uint32_t Welkor_FloatToBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float Welkor_BitsToFloat(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

std::uint32_t Welkor_PassValue(std::uint32_t bits) {
  return bits;
}

void Welkor_Notify(const WelkorNotify* notify, std::uint32_t code, std::uint32_t valueBits) {
  if (!notify || !Welkor_IsInitialised()) return;
  if (notify->flags & kWelkorNotifyCallback) {
    if (notify->callback) notify->callback(notify->userData, code, valueBits);
    return;
  }
  if (notify->target)
    PostMessageA(notify->target, WM_COMMAND, code & 0xFFFF, static_cast<LPARAM>(static_cast<std::uint32_t>(valueBits)));
}

float Welkor_SendCommand(HWND window, std::uint32_t code, LPARAM argument) {
  if (!window) return 0;
  return Welkor_BitsToFloat(static_cast<std::uint32_t>(SendMessageA(window, WM_COMMAND, code, argument)));
}

void Welkor_PostCommand(HWND window, std::uint32_t code, LPARAM argument) {
  if (window) PostMessageA(window, WM_COMMAND, code, argument);
}

void Welkor_Invalidate(HWND window, int erase) {
  if (window) InvalidateRect(window, nullptr, erase);
}

#ifdef WELKOR_STRIP_BUILD
int Welkor_DestroyHeldWindow(HWND* holder) {
  if (!holder || !*holder) return 0;
  const BOOL result = DestroyWindow(*holder);
  *holder = nullptr;
  return result;
}
#endif
