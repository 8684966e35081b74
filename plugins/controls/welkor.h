// The control library: its start and end with the user's settings, the shared drawing tables, the drawing
// primitives, the commands and notifications of its controls, the dynamic array, the two-state button, the
// free panel with Tab navigation, the popup menu, the value info box, dragging and the text entry box.
//
// One source tree makes two libraries: the rack build and the strip build (WELKOR_STRIP_BUILD), which differ
// where the functions below say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "plugins/controls/winutil.h"
#include "platform/winui/winui.h"

using winui::COLORREF;
using winui::HBRUSH;
using winui::HDC;
using winui::HICON;
using winui::HPEN;
using winui::LPARAM;
using winui::LRESULT;
using winui::UINT;
using winui::WPARAM;

// ---- frame
struct WelkorSettings {
  std::uint32_t rotMode = 1;
  std::uint32_t inpMode = 0;
  std::uint32_t rotMove = 0;
  std::uint32_t rotLatency = 0;
  std::uint32_t reserved = 2;
  std::uint32_t infoValue = 0x80000003;
  std::uint32_t keyboardType = 0;
  std::uint32_t aImode = 0;
  std::uint32_t sCapture = 1;
  std::uint32_t sSettopos = 0;
};
static_assert(sizeof(WelkorSettings) == 40);

constexpr int kWelkorTimeContextSize = 44;
constexpr int kWelkorBitmapCount = 19;  // resources 1500 to 1518
constexpr int kWelkorIconCount = 20;    // resources 1600 to 1619

#ifdef WELKOR_STRIP_BUILD
int Welkor_Init(HINSTANCE instance, const char* clientName);
#else
int Welkor_Init(HINSTANCE instance, const char* clientName, const WelkorSettings* settings);
#endif
int Welkor_Exit();

COLORREF Welkor_GetColor(unsigned index);
HBRUSH Welkor_GetBrush(unsigned index);
HPEN Welkor_GetPen(unsigned index);
HFONT Welkor_GetFont(unsigned index);
HBITMAP Welkor_GetBitmap(unsigned index);
HICON Welkor_GetIcon(unsigned index);
HINSTANCE Welkor_GetInstance();
HPEN Welkor_GetDashDotPen();
HBRUSH Welkor_GetCheckerBrush();

// The process-wide state tests and controls read.
WelkorSettings& Welkor_Settings();
std::uint8_t* Welkor_TimeContext();  // 44 bytes
int Welkor_IsInitialised();
int Welkor_LastError();
const char* Welkor_ErrorText(int code);
enum WelkorPopup { kPopupTextEntry, kPopupTimeEntry, kPopupMenu, kPopupPrecision, kPopupMessageBox, kPopupCount };
HWND& Welkor_PopupSlot(WelkorPopup which);

// ---- drawing (style word: bits 0-3 colour, 4-7 second colour, 8-12 font slot, 31 raised/3-D)
void Welkor_BlitBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height);
void Welkor_BlitBitmapPart(HDC dc, HBITMAP bitmap, int x, int y, int sourceX, int sourceY, int width, int height);
void Welkor_DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap);
void Welkor_TileBitmap(HWND window, HDC dc, int x, int y, HBITMAP bitmap);
void Welkor_DrawMasked(HDC dc, HBITMAP image, HBITMAP mask, int x, int y, int width, int height);
int Welkor_HitClient(HWND window, int x, int y);
void Welkor_FitWindowOnScreen(HWND window);
void Welkor_DrawText(HDC dc, std::uint32_t style, int x, int y, const char* text);
void Welkor_DrawLine(HDC dc, std::uint32_t style, int x1, int y1, int x2, int y2);
void Welkor_FillBox(HDC dc, std::uint32_t style, int left, int top, int right, int bottom);
void Welkor_DrawBox(HDC dc, std::uint32_t style, int left, int top, int right, int bottom);
void Welkor_DrawChecker(HDC dc, int left, int top, int right, int bottom);
void Welkor_DrawCross(HDC dc, int left, int top, int right, int bottom);
void Welkor_DrawCornerMark(HDC dc, int x, int y);
void Welkor_DrawDot(HDC dc, int x, int y);
#ifdef WELKOR_STRIP_BUILD
void Welkor_DrawTriangle(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3);
void Welkor_DrawTextButton(HDC dc, const char* text, int left, int top, int width, int height, int pressed);
#endif
// The font slot the text button takes for a face of that height.
int Welkor_TextButtonFontSlot(int height);
// The library's 128 × 128 scratch bitmap, made on first use.
HBITMAP Welkor_ScratchBitmap();

// ---- commands and notification
using WelkorCallback = void (*)(std::uintptr_t userData, std::uint32_t code, std::uint32_t valueBits);

struct WelkorLook {
  std::int32_t width = 0, height = 0;
  HBITMAP pictureOff = nullptr, pictureOn = nullptr, pictureDisabled = nullptr;
  std::uintptr_t reserved = 0;
  // The knob's start and end angles in whole degrees; the slider's margins at its minimum and maximum ends.
  std::uintptr_t first = 0, second = 0;
  std::int32_t round = 0;
  std::uint32_t mode = 0;
  // The knob's centre inside its bitmap; the slider's cross position and the y of its editors' anchor.
  std::uintptr_t third = 0, fourth = 0;
};

constexpr std::uint32_t kWelkorNotifyCallback = 0x2000000;
constexpr std::uint32_t kWelkorNotifyBrackets = 0x40000000;
constexpr std::uint32_t kWelkorActionStarts = 0x8000;
constexpr std::uint32_t kWelkorActionEnds = 0x4000;

struct WelkorNotify {
  HWND target = nullptr;
  WelkorCallback callback = nullptr;
  std::uint32_t flags = 0;
  std::uintptr_t userData = 0;
};

enum WelkorCommand : std::uint32_t {
  kWelkorEnable = 1,
  kWelkorDisable = 2,
  kWelkorGetValue = 3,
  kWelkorSetValue = 4,
  kWelkorSelectorSequential = 30,
  kWelkorSelectorByPosition = 31,
  kWelkorSelectorGrab = 32,
};

void Welkor_Notify(const WelkorNotify* notify, std::uint32_t code, std::uint32_t valueBits);
float Welkor_SendCommand(HWND window, std::uint32_t code, LPARAM argument);
void Welkor_PostCommand(HWND window, std::uint32_t code, LPARAM argument);
void Welkor_Invalidate(HWND window, int erase);
#ifdef WELKOR_STRIP_BUILD
int Welkor_DestroyHeldWindow(HWND* holder);
#endif
std::uint32_t Welkor_PassValue(std::uint32_t bits);
float Welkor_BitsToFloat(std::uint32_t bits);
std::uint32_t Welkor_FloatToBits(float value);

// ---- dynamic array
struct DynArray {
  std::uint8_t* block = nullptr;
  std::uint32_t count = 0;
  std::uint32_t allocated = 0;
  std::uint32_t elementSize = 0;
  std::uint32_t used = 0;
  std::uint32_t freeBytes = 0;
};
int DynArray_Init(DynArray* array, std::uint32_t elementSize);
void DynArray_Free(DynArray* array);
int DynArray_Reset(DynArray* array);
void* DynArray_At(const DynArray* array, std::uint32_t index);
void* DynArray_Append(DynArray* array, const void* element);
std::uint32_t DynArray_Count(const DynArray* array);
#ifdef WELKOR_STRIP_BUILD
int DynArray_SetCount(DynArray* array, std::uint32_t count);
#endif
void Welkor_MemCopy(void* destination, const void* source, std::size_t n);
void Welkor_MemZero(void* destination, std::size_t n);

// ---- two-state button
constexpr const char* kWelkorButtonClass = "C_Welkor_I2p_00\xC2\xA9Kadrisel";
constexpr std::uint32_t kI2pModeMask = 0xF100;
constexpr std::uint32_t kI2pToggle = 0x2000;
constexpr std::uint32_t kI2pPush = 0x1000;
constexpr std::uint32_t kI2pSetOnPress = 0x8000;
constexpr std::uint32_t kI2pSelector = 0x100;
constexpr std::uint32_t kI2pHorizontal = 0x10000;
constexpr std::uint32_t kI2pRepeat = 0x20000;
constexpr std::uint32_t kI2pRepeatFull = 0x40000;
constexpr std::uint32_t kI2pNoFocus = 0x4000;

struct WelkorI2pParams {
  HWND parent = nullptr;
  std::int32_t x = 0, y = 0;
  std::uint16_t id = 0;
  std::int32_t enabled = 0, focus = 0;
  WelkorLook look;
  WelkorNotify notify;
  float value = 0;
  HBITMAP roundMask = nullptr;
  std::int32_t pressed = 0;
  HWND previousCapture = nullptr;
  std::int32_t repeatCount = 0;
  std::uintptr_t repeatTimer = 0;
  std::int32_t pointerOutside = 0;
  HBITMAP* pictures = nullptr;
  std::int32_t positionCount = 0;
  std::int32_t index = 0;
  std::int32_t cellWidth = 0, cellHeight = 0;
  std::int32_t dragOrigin = 0;
};

HWND Welkor_CreateI2pEx(HWND parent, int id, int x, int y, const WelkorLook* look, const WelkorNotify* notify);
HWND Welkor_CreateI2pSimple(HWND parent, int id, int x, int y, std::uint32_t flags);
HWND Welkor_CreateI2p(HWND parent, int id, int x, int y, std::uint32_t modeFlags, HBITMAP pictureOff,
                      HBITMAP pictureOn, HBITMAP pictureDisabled, WelkorCallback callback, std::uintptr_t userData);

// ---- free panel and Tab navigation
constexpr const char* kWelkorFreeClass = "C_Welkor_Free_00\xC2\xA9Kadrisel";
constexpr const char* kWelkorFreeWdbClass = "C_Welkor_Free_00_wdb\xC2\xA9Kadrisel";
using WelkorFreeCallback = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       std::uintptr_t userData);
struct WelkorFreeParams {
  HWND parent = nullptr;
  std::int32_t x = 0, y = 0;
  std::uint16_t id = 0;
  std::uintptr_t userData = 0;
  WelkorFreeCallback callback = nullptr;
  std::uint32_t closeViaParent = 0;
};
HWND Welkor_CreateFree(HWND parent, int id, int x, int y, int width, int height, WelkorFreeCallback callback,
                       std::uintptr_t userData);
#ifdef WELKOR_STRIP_BUILD
int Welkor_TabNavigate(HWND parent, UINT message, WPARAM key, LPARAM lParam);
#endif

// ---- dragging a window or a rectangle with an XOR outline
struct WindowMover {
  HWND window = nullptr;
  std::int32_t dragging = 0, drawn = 0;
  std::int32_t lastX = 0, lastY = 0;
  std::int32_t grabX = 0, grabY = 0;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  HWND previousCapture = nullptr;
};
void WindowMover_Init(WindowMover* mover, HWND window);
void WindowMover_Begin(WindowMover* mover, int x, int y);
void WindowMover_Move(WindowMover* mover, int x, int y);
void WindowMover_End(WindowMover* mover, int x, int y);

struct RectDragger {
  HWND window = nullptr;
  std::int32_t dragging = 0, drawn = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t grabX = 0, grabY = 0;
  std::int32_t startX = 0, startY = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t limitLeft = 0, limitTop = 0, limitRight = 0, limitBottom = 0;
};
void RectDragger_Init(RectDragger* dragger, HWND window, int left, int top, int right, int bottom);
int RectDragger_IsActive(const RectDragger* dragger);
void RectDragger_Begin(RectDragger* dragger, int pointerX, int pointerY, int x, int y, int width, int height);
void RectDragger_Move(RectDragger* dragger, int x, int y);
void RectDragger_End(RectDragger* dragger);

// ---- text entry box
// Shows the box at (x, y) on the screen and answers 1 at once (0: it could not be made). When it closes,
// `done` gets a 1024-byte text from malloc, which it frees: the accepted text, or empty when cancelled
// (null when that allocation failed). Opening a box closes one that is open.
using WelkorEditDone = std::function<void(char* text)>;
int Welkor_EditText(HWND owner, std::uint32_t style, int x, int y, int width, int height, const char* initial,
                    WelkorEditDone done);
HWND Welkor_EditWindow();

// ---- value info box (made hidden when first shown)
void Welkor_InfoShow(HWND control, int x, int y, const char* text);
void Welkor_InfoUpdate(const char* text);
void Welkor_InfoHide();
HWND Welkor_InfoWindow();
const char* Welkor_InfoText();

// ---- window classes of the frame (the procedures of the controls that are not built yet refuse creation)
LRESULT Welkor_I2pProc(HWND, UINT, WPARAM, LPARAM);
LRESULT Welkor_FreeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT Welkor_InfoProc(HWND, UINT, WPARAM, LPARAM);

// ---- internal to the library: round masks of the button
void Welkor_ClearRoundMasks();
// The shared round mask of a diameter (made on first use; null when the cache is full).
HBITMAP Welkor_RoundMask(int diameter);
void Welkor_DeleteRoundMasks();
void Welkor_DeleteScratchBitmap();
