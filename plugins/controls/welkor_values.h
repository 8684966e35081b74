// The value controls of the library: the knob, the slider, the precision adjust window, the time entry
// dialog and the message box. Dialogs answer later through a completion (nothing blocks the host).
#pragma once

#include <cstdint>
#include <functional>

#include "plugins/controls/welkor.h"

constexpr const char* kWelkorKnobClass = "C_Welkor_Rotatif_00\xC2\xA9Kadrisel";
constexpr const char* kWelkorSlideClass = "C_Welkor_Slide_00\xC2\xA9Kadrisel";

// Value flags and style flags of the knob and slider.
constexpr std::uint32_t kValueLogarithmic = 0x10000000;
constexpr std::uint32_t kSlideHorizontal = 0x10000;
constexpr std::uint32_t kKnobPanelFace = 0x40000;
#ifdef WELKOR_STRIP_BUILD
constexpr std::uint32_t kKnobSpringBack = 0x20000000;
constexpr std::uint32_t kKnobKeyForwarding = 0x100;
#else
constexpr std::uint32_t kKnobSpringBack = 0x80000;
constexpr std::uint32_t kKnobKeyForwarding = 0x1000;
#endif
constexpr std::uint32_t kEditPlain = 0x100000;
constexpr std::uint32_t kEditTime = 0x200000;
constexpr std::uint32_t kEditDecibel = 0x400000;
constexpr std::uint32_t kEditReciprocalTime = 0x800000;
constexpr std::uint32_t kEditNone = 0x4000000;
constexpr std::uint32_t kKnobNeedleOffset = 0x8000000;
constexpr std::uint32_t kNotifyContinuous = 0x1000000;

// The float whose bits are 0xF99A130C: the time entry's "no value" answer (about −1e35).
float Welkor_NoValue();

struct WelkorValue {
#ifdef WELKOR_STRIP_BUILD
  float min = 0, max = 1, defaultValue = 0, step = 0.01f;
  std::int32_t decimals = 3;
  std::uint32_t flags = 0;
  float value = 0;
#else
  float min = 0, max = 1, defaultValue = 0, value = 0, step = 0.01f;
  std::uint8_t decimals = 3;
  std::uint32_t flags = 0;
#endif
  // The mapping: the knob's angles in radians (the slider's positions of min and max), factor, inverse.
  float start = 0, end = 0, factor = 0, inverse = 0;
};

struct WelkorNeedle {
  std::uintptr_t reserved = 0;
  std::int32_t length = 0, width = 0;
#ifndef WELKOR_STRIP_BUILD
  std::int32_t offset = 0;
#endif
  std::uint16_t pen = 0, brush = 0;
};

struct WelkorPreset {
  char name[128];
  float value;
};

struct RotatifData {
  HWND parent = nullptr;
  HWND self = nullptr;
  std::int32_t x = 0, y = 0;
  std::uint16_t id = 0;
  std::uint32_t enabled = 0, focused = 0, dragging = 0;
  WelkorLook look;
  WelkorNotify notify;
  WelkorValue value;
  WelkorNeedle needle;
  float angle = 0, span = 0, deadMiddle = 0, referenceAngle = 0;
  std::int32_t lastX = 0, lastY = 0;
  HBITMAP mask = nullptr;
#ifndef WELKOR_STRIP_BUILD
  std::uint16_t presetCount = 0;
  WelkorPreset presets[16] = {};
#endif
  std::uint32_t timer = 0, movesEnabled = 0;
  std::int32_t border = 0;
  std::uint32_t moving = 0;
#ifdef WELKOR_STRIP_BUILD
  winui::HMENU menu = nullptr, latencyMenu = nullptr, infoMenu = nullptr;
#endif
};
using RotatifParams = RotatifData;  // the creation block is the record's leading part, state fields zero

HWND Welkor_CreateRotatifEx(HWND parent, int id, int x, int y, const WelkorLook* look,
                            const WelkorNotify* notify, const WelkorNeedle* needle, const WelkorValue* value);
HWND Welkor_CreateRotatif(HWND parent, int id, int x, int y, std::uint32_t style, HBITMAP bitmap, int centreX,
                          int centreY, int startDegrees, int endDegrees, float min, float max,
                          float defaultValue, float step, WelkorCallback callback, std::uintptr_t userData);
LRESULT Welkor_RotatifProc(HWND, UINT, WPARAM, LPARAM);
// The value text of the info box: the value (20 · log10 of it in decibel mode) with its decimals.
void Welkor_ValueText(float value, std::uint32_t styleFlags, int decimals, char* buffer, std::size_t room);

struct WelkorThumb {
  HBITMAP bitmap = nullptr;
  std::int32_t width = 0, height = 0;
#ifndef WELKOR_STRIP_BUILD
  std::uintptr_t reserved = 0;
#endif
  std::uint16_t pen = 0, brush = 0;
};

struct SlideData {
  HWND parent = nullptr;
  HWND self = nullptr;
  std::int32_t x = 0, y = 0;
  std::uint16_t id = 0;
  std::uint32_t enabled = 0, focused = 0, dragging = 0;
  WelkorLook look;
  WelkorNotify notify;
  WelkorValue value;
  WelkorThumb thumb;
  float position = 0;
  std::int32_t lastX = 0, lastY = 0;
  HBITMAP mask = nullptr;
  winui::HMENU menu = nullptr;
  std::uint16_t presetCount = 0;
  float presets[16] = {};
  winui::HMENU latencyMenu = nullptr, infoMenu = nullptr;
  std::uint32_t timer = 0, movesEnabled = 0;
};
using SlideParams = SlideData;

HWND Welkor_CreateSlideEx(HWND parent, int id, int x, int y, const WelkorLook* look,
                          const WelkorNotify* notify, const WelkorThumb* thumb, const WelkorValue* value);
HWND Welkor_CreateSlide(HWND parent, int id, int x, int y, std::uint32_t style, HBITMAP background,
                        HBITMAP thumbBitmap, float min, float max, float defaultValue, float step,
                        int decimals, int marginMin, int marginMax, int crossPosition,
                        WelkorCallback callback, std::uintptr_t userData);
LRESULT Welkor_SlideProc(HWND, UINT, WPARAM, LPARAM);

// The look of the editors the controls open: black text on light grey, font slot 4 (their own style words
// carry needle and thumb colours in those bits, not text colours).
constexpr std::uint32_t kWelkorEditorStyle = 0x04E0;

// ---- value editing shared by the knob and the slider: the editors of the flags one after the other, at
// a screen point; each editor opens with the value `current` reads then, and each accepted answer goes to
// `apply`. The chain stops when the control is gone.
void Welkor_EditValue(HWND control, HWND owner, std::uint32_t flags, int screenX, int screenY,
                      std::function<float()> current, int decimals, std::function<void(float)> apply);

// ---- precision adjust window
struct TriSliderData {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t flags = 0;
  winui::HGLOBAL templateBlock = nullptr;
  std::uint16_t closeCode = 0;
  HWND target = nullptr;
  const WelkorNotify* notify = nullptr;
  WelkorValue* valueRecord = nullptr;
  std::uint16_t controlId = 0;
  float value = 0, min = 0, max = 0;
  float increment[3] = {};
  float range = 0;
  std::int32_t column2X = 0, column3X = 0, columnWidth = 0, scaleHeight = 0, zeroRow = 0;
  HWND previousCapture = nullptr;
  std::int32_t activeColumn = 0;
  std::int32_t lastX = 0, lastY = 0;
  HBITMAP bitmap = nullptr;
  WindowMover mover;
  std::int32_t decimals = 1;
  HWND invertButton = nullptr;
};
void TriSlider_Open(HWND parent, HWND target, std::uint32_t flags, int screenX, int screenY, int closeCode,
                    const WelkorNotify* notify, int controlId, WelkorValue* valueRecord);
void TriSlider_Follow(HWND target, std::uint32_t flags, int closeCode, const WelkorNotify* notify,
                      int controlId, WelkorValue* valueRecord);
void TriSlider_Refresh(HWND target, std::uint32_t flags, int closeCode, const WelkorNotify* notify,
                       int controlId, WelkorValue* valueRecord);
void TriSlider_Close(HWND target);
HWND TriSlider_Window();
// Working value, bounds, increments and decimals of a setup for these bounds (the window's own rule).
void TriSlider_Setup(TriSliderData* data, float value, float min, float max, std::uint32_t flags);

// ---- time entry dialog
// Opens the dialog at the screen point with T in seconds and answers 1 when it is shown; `done` gets T after
// OK, or Welkor_NoValue() after Cancel or a close, once the dialog has gone.
using WelkorTimeDone = std::function<void(float seconds)>;
int Welkor_TimeEntry(HWND owner, std::uint32_t style, int x, int y, float seconds, WelkorTimeDone done);
HWND Welkor_TimeEntryWindow();
// Holds a context read from the settings store to its table's ranges (out-of-range fields take the default).
void Welkor_CheckTimeContext(std::uint8_t* context);
void Welkor_DefaultTimeContext(std::uint8_t* context);
#ifdef WELKOR_STRIP_BUILD
void Welkor_SetSampleRate(std::uint32_t rate);
#endif

// ---- message box
#ifdef WELKOR_STRIP_BUILD
using WelkorMessageDone = std::function<void(int answer)>;
// Answers 1 when the box is shown; `done` gets 1 (OK) or 2 (Cancel, or closed, with two buttons).
int Welkor_MessageBox(HWND owner, const char* text, const char* title, std::uint32_t flags,
                      WelkorMessageDone done);
HWND Welkor_MessageBoxWindow();
#endif

// ---- what the knob and the slider share
// The leading fields of a creation block: owner, place, id, look, notify record and value record; the
// look's size comes from its picture when its width is 0.
template <typename Block>
void Welkor_FillValueBlock(Block& b, HWND parent, int id, int x, int y, const WelkorLook& look,
                           const WelkorNotify& notify, const WelkorValue& value) {
  b.parent = parent;
  b.x = x;
  b.y = y;
  b.id = static_cast<std::uint16_t>(id);
  b.look = look;
  b.notify = notify;
  b.value = value;
  if (b.look.width == 0) WinUtil_GetBitmapSize(b.look.pictureOff, &b.look.width, &b.look.height);
}
// Creates, shows and paints the control's window with the block as its creation parameter.
HWND Welkor_CreateValueWindow(const char* className, HWND parent, int id, int x, int y, int width, int height,
                              void* block);
// Shows the info box at one of the four places (the low four bits of `infovalue`) around a control at
// (x, y) of size (width, height) in the parent's client area; nothing when the box is switched off.
void Welkor_ShowValueInfo(HWND parent, int x, int y, int width, int height, const char* text);
// A value text of the menus: with a sign, 20 · log10 and " db" in decibel mode (6 decimals become 1 there).
void Welkor_ValueLabel(float value, std::uint32_t styleFlags, int decimals, char* buffer, std::size_t room);
// Commands 1000-1999 (latency), 2000 (info box on or off) and 2001 and up (its place): 1 when handled.
int Welkor_SettingsCommand(UINT code);
// The standard menus' shared parts: the two sub-menus, and the value editing items with their refresh.
void Welkor_AppendSettingsMenus(winui::HMENU menu, winui::HMENU* latency, winui::HMENU* info);
void Welkor_CheckSettingsMenus(winui::HMENU latency, winui::HMENU info);
void Welkor_AppendEditingItems(winui::HMENU menu);
void Welkor_RefreshEditingItems(winui::HMENU menu, const WelkorValue& value, std::uint32_t styleFlags);
