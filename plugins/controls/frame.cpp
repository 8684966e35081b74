// The library's start and end: settings from and back to the settings store, the drawing tables, the
// window classes. Process-wide and unguarded: the plug-ins start and end it on their constructing thread.

#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/controls/pictures.h"
#include "plugins/controls/welkor.h"
#include "plugins/controls/welkor_lists.h"
#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

struct Frame {
  int useCount = 0;
  int initialised = 0;
  HINSTANCE instance = nullptr;
  char clientName[128] = {};
  std::string key;
  int lastError = 1;
  WelkorSettings settings;
  std::uint8_t timeContext[kWelkorTimeContextSize] = {};
  HWND popups[kPopupCount] = {};
  COLORREF colors[16] = {};
  HBRUSH brushes[16] = {};
  HPEN pens[16] = {};
  HPEN dashDot = nullptr;
  HBITMAP checkerBitmap = nullptr;
  HBRUSH checkerBrush = nullptr;
  HFONT fonts[32] = {};
  HBITMAP bitmaps[kWelkorBitmapCount] = {};
  HICON icons[kWelkorIconCount] = {};
};

Frame& frame() {
  static Frame f;
  return f;
}

constexpr COLORREF kColorTable[16] = {0x000000, 0x1428CC, 0x1E3CFC, 0x36EBF0, 0x9D1C06, 0xE25F0F,
                                      0xE4938C, 0x7A6B03, 0x31A724, 0x404040, 0x545454, 0x6E6E6E,
                                      0x828282, 0xB4B4B4, 0xE6E6E6, 0xFFFFFF};
constexpr struct {
  int height, weight;
} kFonts[16] = {{10, 400}, {10, 700}, {12, 400}, {12, 700}, {14, 400}, {14, 700}, {16, 400}, {16, 700},
                {18, 400}, {18, 700}, {20, 400}, {20, 700}, {26, 800}, {26, 800}, {38, 400}, {38, 800}};

struct ClassEntry {
  const char* name;
  UINT style;
  WNDPROC proc;
  int error;
};
const ClassEntry kClasses[] = {
    {kWelkorKnobClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, Welkor_RotatifProc, 2},
    {kWelkorButtonClass, CS_HREDRAW | CS_VREDRAW, Welkor_I2pProc, 3},
    {kWelkorFreeClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, Welkor_FreeProc, 4},
    {kWelkorFreeWdbClass, CS_HREDRAW | CS_VREDRAW, Welkor_FreeProc, 4},
    {kWelkorSlideClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, Welkor_SlideProc, 5},
    {kWelkor3DListClass, CS_HREDRAW | CS_VREDRAW, Welkor_List3DProc, 6},
    {kWelkorGridClass, CS_HREDRAW | CS_VREDRAW, Welkor_GridProc, 7},
    {kWelkor2DListClass, CS_HREDRAW | CS_VREDRAW, Welkor_List2DProc, 8},
    {"C_Welkor_AutoValueView00\xC2\xA9Kadrisel", CS_HREDRAW | CS_VREDRAW, Welkor_InfoProc, 9},
};

void readSetting(const char* name, std::uint32_t& field, int rule) {
  std::uint32_t v = 0;
  if (!WinUtil_RegReadBinary(frame().key.c_str(), name, &v, 4)) return;
  if (rule == 1) v = v != 0;          // non-zero becomes 1
  if (rule == 2 && v > 500) v = 0;    // latency above 500 ms
  field = v;
}

void writeSetting(const char* name, std::uint32_t value) {
  WinUtil_RegWriteBinary(frame().key.c_str(), name, &value, 4);
}

template <typename T, std::size_t N>
void deleteAll(T (&objects)[N]) {
  for (T& o : objects) {
    if (o) DeleteObject(o);
    o = nullptr;
  }
}

}  // namespace

#ifdef WELKOR_STRIP_BUILD
int Welkor_Init(HINSTANCE instance, const char* clientName) {
  const WelkorSettings* settings = nullptr;
#else
int Welkor_Init(HINSTANCE instance, const char* clientName, const WelkorSettings* settings) {
#endif
  Frame& f = frame();
  if (f.useCount++ != 0) return 1;
  f.instance = instance;
  f.lastError = 0;
  f.settings = settings ? *settings : WelkorSettings{};
  f.initialised = 1;
  for (HWND& p : f.popups) p = nullptr;
  std::snprintf(f.clientName, sizeof f.clientName, "%s", clientName ? clientName : "");
  f.key = std::string("Tesmond_Audio\\Welkor\\") + f.clientName;
  WelkorSettings& s = f.settings;
  readSetting("Rot_Mode", s.rotMode, 0);
#ifndef WELKOR_STRIP_BUILD
  readSetting("INp_Mode", s.inpMode, 0);
#endif
  readSetting("infovalue", s.infoValue, 0);
  readSetting("KeyboardType", s.keyboardType, 0);
  readSetting("Rot_Move", s.rotMove, 1);
  readSetting("Rot_Latency", s.rotLatency, 2);
  readSetting("S_capture", s.sCapture, 1);
  readSetting("S_settopos", s.sSettopos, 1);
  readSetting("A_imode", s.aImode, 1);
  s.reserved &= 0xFFFF;
  std::uint8_t context[kWelkorTimeContextSize];
  Welkor_DefaultTimeContext(f.timeContext);
  if (WinUtil_RegReadBinary(f.key.c_str(), "Dial_tCtx", context, sizeof context))
    std::memcpy(f.timeContext, context, sizeof context);
  // A stored context is held to its ranges: the dialog divides by its rates and indexes its note table.
  Welkor_CheckTimeContext(f.timeContext);
  Welkor_ClearRoundMasks();
  for (int i = 0; i < kWelkorBitmapCount; ++i) f.bitmaps[i] = WelkorPictures_Bitmap(1500 + i);
#ifndef WELKOR_STRIP_BUILD
  for (int i = 0; i < kWelkorIconCount; ++i) f.icons[i] = WelkorPictures_Icon(1600 + i);
#endif
  // Colours are kept as given: the screen shows every 24-bit colour, so each is its own nearest one.
  for (int i = 0; i < 16; ++i) {
    f.colors[i] = kColorTable[i];
    f.brushes[i] = CreateSolidBrush(f.colors[i]);
    f.pens[i] = CreatePen(PS_SOLID, 0, f.colors[i]);
  }
  f.dashDot = CreatePen(PS_DASHDOT, 0, f.colors[0]);
  // 8 × 8, black with white wherever x + y is even.
  std::uint8_t checker[16] = {};
  for (int y = 0; y < 8; ++y) checker[y * 2] = y % 2 == 0 ? 0xAA : 0x55;
  f.checkerBitmap = CreateBitmap(8, 8, 1, 1, checker);
  f.checkerBrush = CreatePatternBrush(f.checkerBitmap);
  for (int i = 0; i < 16; ++i) {
    LOGFONTA lf{};
    lf.lfHeight = kFonts[i].height;
    lf.lfWeight = kFonts[i].weight;
    std::strcpy(lf.lfFaceName, "Arial");
    f.fonts[i] = CreateFontIndirectA(&lf);
  }
  for (const ClassEntry& c : kClasses) {
    WNDCLASSA wc{};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = 8;  // the record pointer, in its 64-bit form
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = c.name;
    if (!RegisterClassA(&wc)) {
      f.lastError = c.error;
      return 0;
    }
  }
  // The value info box is made when it is first shown: starting opens no display and makes no window.
  return 1;
}

void Welkor_CloseInfoBox();
void WelkorMenu_FreeShared();

int Welkor_Exit() {
  Frame& f = frame();
  if (f.useCount <= 0) return 0;
  if (--f.useCount > 0) return 1;
  f.initialised = 0;
  Welkor_CloseInfoBox();
  for (HWND& p : f.popups)
    if (p) SendMessageA(p, WM_CLOSE, 0, 0);
  WelkorMenu_FreeShared();
  deleteAll(f.bitmaps);
  for (HICON& i : f.icons) {
    if (i) DeleteObject(static_cast<HBITMAP>(i));
    i = nullptr;
  }
  deleteAll(f.brushes);
  deleteAll(f.pens);
  deleteAll(f.fonts);
  for (HGDIOBJ* o : {&f.dashDot, &f.checkerBrush, &f.checkerBitmap}) {
    if (*o) DeleteObject(*o);
    *o = nullptr;
  }
  for (const ClassEntry& c : kClasses) UnregisterClassA(c.name, f.instance);
  Welkor_DeleteRoundMasks();
  const WelkorSettings& s = f.settings;
  writeSetting("Rot_Mode", s.rotMode);
#ifndef WELKOR_STRIP_BUILD
  writeSetting("INp_Mode", s.inpMode);
#endif
  writeSetting("infovalue", s.infoValue);
  writeSetting("KeyboardType", s.keyboardType);
  writeSetting("Rot_Latency", s.rotLatency);
  writeSetting("Rot_Move", s.rotMove);
  writeSetting("S_capture", s.sCapture);
  writeSetting("S_settopos", s.sSettopos);
  writeSetting("A_imode", s.aImode);
  WinUtil_RegWriteBinary(f.key.c_str(), "Dial_tCtx", f.timeContext, sizeof f.timeContext);
  return 1;
}

COLORREF Welkor_GetColor(unsigned i) {
  return frame().colors[static_cast<std::uint16_t>(i) & 15];
}
HBRUSH Welkor_GetBrush(unsigned i) {
  return frame().brushes[static_cast<std::uint16_t>(i) & 15];
}
HPEN Welkor_GetPen(unsigned i) {
  return frame().pens[static_cast<std::uint16_t>(i) & 15];
}
HFONT Welkor_GetFont(unsigned i) {
  return frame().fonts[static_cast<std::uint16_t>(i) & 31];
}
HBITMAP Welkor_GetBitmap(unsigned i) {
  return i < kWelkorBitmapCount ? frame().bitmaps[i] : nullptr;
}
HICON Welkor_GetIcon(unsigned i) {
  return i < kWelkorIconCount ? frame().icons[i] : nullptr;
}
HINSTANCE Welkor_GetInstance() {
  return frame().instance;
}
HPEN Welkor_GetDashDotPen() {
  return frame().dashDot;
}
HBRUSH Welkor_GetCheckerBrush() {
  return frame().checkerBrush;
}
WelkorSettings& Welkor_Settings() {
  return frame().settings;
}
std::uint8_t* Welkor_TimeContext() {
  return frame().timeContext;
}
int Welkor_IsInitialised() {
  return frame().initialised;
}
int Welkor_LastError() {
  return frame().lastError;
}
HWND& Welkor_PopupSlot(WelkorPopup which) {
  return frame().popups[which];
}

const char* Welkor_ErrorText(int code) {
  static const char* const texts[] = {"[Welkor] No error",
                                      "[Welkor] Module not initialized !",
                                      "[Welkor] Failed to register rotatif class",
                                      "[Welkor] Failed to register I2P class",
                                      "[Welkor] Failed to register FREE class",
                                      "[Welkor] Failed to register slide class",
                                      "[Welkor] Failed to register 3Dlist class",
                                      "[Welkor] Failed to register Vgrid class",
                                      "[Welkor] Failed to register 2Dgrid class",
                                      "[Welkor] Failed to register AutoViewValue class"};
  return code >= 0 && code < 10 ? texts[code] : "";
}
