/*
 * Shows the strip's settings as a panel of knobs, buttons and a slider inside the host's window
 * and writes the user's changes back. StripEditor opens a child window whose WM_CREATE builds the
 * controls, and WM_DESTROY takes them down again. Control callbacks store new values in the
 * engine's settings and then notify the engine, while StripPanel_Refresh carries the same settings
 * back to the controls. Gains and the threshold are stored as plain factors but shown in decibels,
 * so they are converted in both directions. The threshold has two controls, a knob and a strip
 * with a marker, and a change to one updates the other.
 */
#include "plugins/strip/editor/strip_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/system/opener.h"
#include "plugins/controls/welkor.h"
#include "plugins/controls/welkor_values.h"
#include "plugins/controls/winutil.h"
#include "plugins/strip/editor/strip_pictures.h"
#include "plugins/strip/strip_effect.h"

using namespace winui;

namespace {

// Number of open editors sharing the one window class. The first open registers the class and the
// last close unregisters it.
int gClassUses = 0;

constexpr std::uint32_t kKnobStyle = 0x11000A0;
constexpr std::uint32_t kLogKnobStyle = 0x111000A0;
constexpr std::uint32_t kSliderStyle = 0x1100000;
// The strip's place and size in the panel. Its erase code uses the same numbers to pick its piece
// of the background picture, so moving the strip here keeps the two in line.
constexpr int kStripX = 70, kStripY = 2, kStripWidth = 20, kStripHeight = 215;

// Turns a factor into decibels, and Gain does the reverse: 1 is 0 dB and 0.5 is about -6 dB. A
// factor of 0 gives minus infinity.
float Db(float word) { return 20.0f * std::log10(word); }
float Gain(float db) { return std::pow(10.0f, db / 20.0f); }
// Control values travel as the raw bits of a float, so 1.0 is sent as 0x3F800000. The copy through
// memcpy keeps the exact bits, where a cast would convert the number to an integer.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
float Value(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
void Set(HWND control, float value) {
  Welkor_SendCommand(control, kWelkorSetValue, static_cast<LPARAM>(Bits(value)));
}

// Tells the engine that the settings have changed. Callers write the new value first and call this
// afterwards.
void Changed(StripPanel* p) { MeterEngine_Notify(p->engine, 0); }

// The knobs', the slider's and the plain buttons' reports.
void OnControl(std::uintptr_t user, std::uint32_t code, std::uint32_t valueBits) {
  auto* p = reinterpret_cast<StripPanel*>(user);
  if (!p->engine) return;
  StripSettings& s = p->engine->settings;
  const float v = Value(valueBits);
  // The low 16 bits are the id the control was given in StripPanel_Create, so the two lists must
  // agree.
  switch (code & 0xFFFF) {
    case 0: s.inputGain = Gain(v); break;
    // The button is lit while the equaliser works, so its value is stored inverted.
    case 1: s.eqBypass = v == 0.0f ? 1 : 0; break;
    // Band 0 is low, 1 middle and 2 treble, while the ids run the other way: 5, 4 and 2.
    case 2: s.bandGain[2] = Gain(v); break;
    case 3: s.bandFrequency[1] = v; break;
    case 4: s.bandGain[1] = Gain(v); break;
    case 5: s.bandGain[0] = Gain(v); break;
    case 6: s.compressorOn = v != 0.0f ? 1 : 0; break;
    case 7: s.autoMakeUp = v != 0.0f ? 1 : 0; break;
    case 8:
      s.threshold = Gain(v);
      // The marker is drawn from the setting, so the strip has to be repainted for it to follow
      // the knob.
      InvalidateRect(p->thresholdStrip, nullptr, TRUE);
      break;
    case 9: s.ratio = v; break;
    case 11: s.detectorBeforeEq = v != 0.0f ? 1 : 0; break;
    case 12: s.eqInDetectorOnly = v != 0.0f ? 1 : 0; break;
    case 13: s.outputGain = Gain(v); break;
    default: break;
  }
  Changed(p);
}

void OnOnOff(std::uintptr_t user, std::uint32_t, std::uint32_t valueBits) {
  auto* p = reinterpret_cast<StripPanel*>(user);
  if (!p->engine) return;
  // The button is lit while the strip works, so 0 means bypass. Only this one bit changes; the
  // other flags keep their values.
  if (Value(valueBits) == 0.0f)
    p->engine->settings.flags |= kStripBypassFlag;
  else
    p->engine->settings.flags &= ~kStripBypassFlag;
  Changed(p);
}

void OnPreset(std::uintptr_t user, std::uint32_t code, std::uint32_t) {
  auto* p = reinterpret_cast<StripPanel*>(user);
  // The buttons' ids 100, 101 and 102 become presets 0, 1 and 2. Other codes are turned away
  // below, before the result is used as an index.
  const int preset = static_cast<int>(code & 0xFFFF) - 100;
  if (!p->engine || preset < 0 || preset > 2) return;
  p->engine->settings.compressorPreset = preset;
  HWND buttons[3] = {p->soft, p->medium, p->hard};
  // Makes the three buttons act as one choice by putting out the other two. The pressed one is
  // left as it is.
  for (int i = 0; i < 3; ++i)
    if (i != preset) Set(buttons[i], 0.0f);
  Changed(p);
}

// Only the button's plain report opens the window, not its press report.
void OnDisplayMeter(std::uintptr_t user, std::uint32_t code, std::uint32_t) {
  auto* p = reinterpret_cast<StripPanel*>(user);
  if ((code & 0xFFFF) == 0) MeterEngine_Notify(p->engine, kMeterEngineOpenWindow);
}

// Sets the threshold from a height on the strip, then moves the knob and repaints the marker.
// Height 53 gives 148 / 4 - 43 = -6 dB, stored as about 0.5. The engine is not checked here, so
// callers must do that first.
void DragThreshold(StripPanel* p, int y) {
  const float db = StripPanel_ThresholdAt(y);
  p->engine->settings.threshold = Gain(db);
  Changed(p);
  Set(p->threshold, db);
  InvalidateRect(p->thresholdStrip, nullptr, TRUE);
}

LRESULT OnThresholdStrip(HWND w, UINT message, WPARAM wParam, LPARAM lParam, std::uintptr_t user) {
  auto* p = reinterpret_cast<StripPanel*>(user);
  switch (message) {
    case WM_ERASEBKGND: {
      // Copies the part of the panel's background that lies under the strip, so the strip looks
      // like a piece of the panel with just the marker on it.
      HBITMAP background = StripPicture(800);
      if (!background) return 1;
      HDC memory = CreateCompatibleDC(reinterpret_cast<HDC>(wParam));
      HGDIOBJ old = SelectObject(memory, background);
      BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, kStripWidth, kStripHeight, memory, kStripX, kStripY, SRCCOPY);
      // The old bitmap goes back in before the memory DC is deleted, so the shared picture is free
      // to be selected again at the next erase.
      SelectObject(memory, old);
      DeleteDC(memory);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (p->engine) {
        const int y = StripPanel_MarkerY(p->engine->settings.threshold);
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, Welkor_GetPen(0));
        SelectObject(dc, Welkor_GetBrush(2));
        // The triangle's tip touches the left edge at the threshold's height, and its base stands
        // 8 pixels to the right, reaching 8 up and 8 down.
        Welkor_DrawTriangle(dc, 0, y, 8, y - 8, 8, y + 8);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!p->engine) return 0;
      // The capture keeps the moves coming when the mouse leaves the 20 pixel wide strip. The
      // window that held it before is remembered and gets it back on release.
      p->previousCapture = SetCapture(w);
      p->dragging = 1;
      DragThreshold(p, GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      // With the mouse captured, y can be negative or beyond the strip's end;
      // StripPanel_ThresholdAt limits the result.
      if (p->dragging && p->engine) DragThreshold(p, GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      // A release without a drag must not touch the capture, which may belong to another window.
      if (!p->dragging) return 0;
      ReleaseCapture();
      if (p->previousCapture) SetCapture(p->previousCapture);
      p->previousCapture = nullptr;
      p->dragging = 0;
      return 0;
    case WM_RBUTTONDOWN:
      return 1;
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

// Creates a knob that reports to OnControl, so its id must be one of the cases there. The panel
// travels along as the user value.
HWND Knob(StripPanel* p, int id, int x, int y, int picture, int start, int end, float min, float max, float def,
          float step, std::uint32_t style = kKnobStyle) {
  return Welkor_CreateRotatif(p->window, id, x, y, style, StripPicture(picture), 17, 17, start, end, min, max, def,
                              step, OnControl, reinterpret_cast<std::uintptr_t>(p));
}

HWND Button(StripPanel* p, int id, int x, int y, std::uint32_t mode, HBITMAP off, HBITMAP on,
            WelkorCallback callback = OnControl) {
  return Welkor_CreateI2p(p->window, id, x, y, mode, off, on, nullptr, callback,
                          reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

// Four pixels stand for one decibel, and height 201 stands for -43 dB. A threshold of 1 is 0 dB
// and lies at 201 - 172 = 29. The fraction is cut off, so the marker sits on a whole pixel.
int StripPanel_MarkerY(float threshold) {
  return 201 - static_cast<int>(std::trunc((Db(threshold) + 43.0f) * 4.0f));
}

// The way back from a height: 101 gives 25 - 43 = -18 dB. The limits are those of the threshold
// knob, so the top of the strip, 7.25 dB by the formula, becomes -3, and its lower end becomes
// -30.
float StripPanel_ThresholdAt(int y) {
  const float db = static_cast<float>(201 - y) * 0.25f - 43.0f;
  return std::clamp(db, -30.0f, -3.0f);
}

// Clears the handles and the drag state. It must run before StripPanel_Create, since it would wipe
// the handles of existing controls without destroying them. The engine may be null.
void StripPanel_Init(StripPanel* panel, MeterEngine* engine) {
  std::memset(static_cast<void*>(panel), 0, sizeof *panel);
  panel->engine = engine;
}

void StripPanel_Create(StripPanel* p, HWND window) {
  p->window = window;
  HBITMAP on = StripPicture(832), off = StripPicture(833), small = StripPicture(830), smallOff = StripPicture(831);
  // This button and the meter button share id 0 with the input gain knob. That works because they
  // have callbacks of their own; ids need to differ only among controls reporting to OnControl.
  p->onOff = Button(p, 0, 12, 16, kI2pToggle, off, on, OnOnOff);
  p->displayMeter = Button(p, 0, 12, 66, kI2pPush, Welkor_GetBitmap(0), Welkor_GetBitmap(1), OnDisplayMeter);
  p->outputGain = Welkor_CreateSlide(window, 13, 2, 216, kSliderStyle, StripPicture(850), StripPicture(851), -48, 48,
                                     0, 0.1f, 1, 4, 0, 0, OnControl, reinterpret_cast<std::uintptr_t>(p));
  p->thresholdStrip = Welkor_CreateFree(window, 0, kStripX, kStripY, kStripWidth, kStripHeight, OnThresholdStrip,
                                        reinterpret_cast<std::uintptr_t>(p));
  p->inputGain = Knob(p, 0, 114, 22, 810, 225, 315, -24, 24, 0, 0.05f);
  p->eq = Button(p, 1, 140, 78, kI2pToggle, off, on);
  p->ratio = Knob(p, 9, 114, 579, 811, 90, 225, 1, 8, 1, 0.02f);
  p->compressor = Button(p, 6, 140, 443, kI2pToggle, off, on);
  p->autoMakeUp = Button(p, 7, 102, 552, kI2pToggle, smallOff, small);
  // The range -30 to -3 is repeated in StripPanel_ThresholdAt, so the two must change together.
  p->threshold = Knob(p, 8, 116, 467, 811, 315, 90, -30, -3, -6, 0.1f);
  // Id 11 sets detectorBeforeEq and the next button, 12, sets eqInDetectorOnly. The handles' names
  // differ from the settings', so go by the ids.
  p->eqAfterCompressor = Button(p, 11, 139, 328, kI2pToggle, smallOff, small);
  p->sideChain = Button(p, 12, 139, 350, kI2pToggle, smallOff, small);
  p->soft = Button(p, 100, 96, 420, kI2pSetOnPress, smallOff, small, OnPreset);
  p->medium = Button(p, 101, 96, 399, kI2pSetOnPress, smallOff, small, OnPreset);
  p->hard = Button(p, 102, 96, 378, kI2pSetOnPress, smallOff, small, OnPreset);
  p->lowGain = Knob(p, 5, 114, 283, 809, 225, 315, -18, 18, 0, 0.1f);
  p->middleGain = Knob(p, 4, 114, 227, 809, 225, 315, -18, 18, 0, 0.1f);
  p->trebleGain = Knob(p, 2, 114, 115, 809, 225, 315, -18, 18, 0, 0.1f);
  // The one knob with the logarithmic style. Its value is the frequency itself, so it is stored
  // and shown without the decibel conversion.
  p->middleFrequency = Knob(p, 3, 114, 167, 812, 225, 315, 150, 4000, 1000, 1.01f, kLogKnobStyle);
  // The engine is given the window last, when the controls exist, and StripPanel_Destroy takes it
  // back before the first control goes.
  MeterEngine_SetEditorWindow(p->engine, window);
}

// Brings the controls in line with the settings. Each value is converted the opposite way to its
// callback, so a new control needs a line both here and there.
void StripPanel_Refresh(StripPanel* p) {
  if (!p->engine) return;
  const StripSettings& s = p->engine->settings;
  Set(p->onOff, (s.flags & kStripBypassFlag) ? 0.0f : 1.0f);
  Set(p->inputGain, Db(s.inputGain));
  Set(p->outputGain, Db(s.outputGain));
  Set(p->eq, s.eqBypass == 0 ? 1.0f : 0.0f);
  Set(p->ratio, s.ratio);
  Set(p->compressor, s.compressorOn == 1 ? 1.0f : 0.0f);
  Set(p->autoMakeUp, s.autoMakeUp == 1 ? 1.0f : 0.0f);
  Set(p->soft, 0.0f);
  Set(p->medium, 0.0f);
  Set(p->hard, 0.0f);
  // All three lamps were put out just above, so one is lit at the end. A preset other than 0 or 2
  // shows as medium.
  Set(s.compressorPreset == 0 ? p->soft : s.compressorPreset == 2 ? p->hard : p->medium, 1.0f);
  Set(p->threshold, Db(s.threshold));
  InvalidateRect(p->thresholdStrip, nullptr, TRUE);
  Set(p->eqAfterCompressor, s.detectorBeforeEq != 0 ? 1.0f : 0.0f);
  Set(p->sideChain, s.eqInDetectorOnly != 0 ? 1.0f : 0.0f);
  Set(p->lowGain, Db(s.bandGain[0]));
  Set(p->middleGain, Db(s.bandGain[1]));
  Set(p->trebleGain, Db(s.bandGain[2]));
  Set(p->middleFrequency, s.bandFrequency[1]);
}

void StripPanel_Destroy(StripPanel* p) {
  MeterEngine_SetEditorWindow(p->engine, nullptr);
  // Holds pointers to the handles, so the loop can clear them as well as destroy the windows. A
  // control added in StripPanel_Create belongs in this list too.
  HWND* controls[] = {&p->onOff,      &p->displayMeter, &p->outputGain,  &p->thresholdStrip, &p->inputGain,
                      &p->eq,         &p->ratio,        &p->compressor,  &p->autoMakeUp,     &p->threshold,
                      &p->eqAfterCompressor, &p->sideChain, &p->soft,    &p->medium,         &p->hard,
                      &p->lowGain,    &p->middleGain,   &p->trebleGain,  &p->middleFrequency};
  for (HWND* c : controls) {
    if (*c) DestroyWindow(*c);
    *c = nullptr;
  }
}

// Registers itself with the effect, which is why StripEffectEdit can create an editor without
// keeping the pointer.
StripEditor::StripEditor(StripEffect* effect) : AEffEditor(effect), strip_(effect) {
  if (effect) {
    effect->setEditor(this);
  }
}

StripEditor::~StripEditor() { close(); }

std::int32_t StripEditor::getRect(ERect** rect) {
  // Hands out the address of the editor's own rectangle, so the pointer is good only as long as
  // the editor lives.
  if (rect) *rect = &rect_;
  return 1;
}

std::int32_t StripEditor::open(void* ptr) {
  // A second open without a close succeeds and keeps the existing window.
  if (window_) return 1;
  AEffEditor::open(ptr);
  parent_ = AttachNativeParent(reinterpret_cast<std::uintptr_t>(ptr));
  if (!parent_) return 0;
  // Counted only once parent_ is set, because close uses parent_ to decide whether to count down.
  // The failure path below goes through close and so stays balanced.
  if (++gClassUses == 1) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.cbWndExtra = 4;
    wc.lpfnWndProc = &StripEditor::WindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kStripEditorClass;
    RegisterClassA(&wc);
  }
  // The editor goes along as the creation parameter. WM_CREATE runs inside this call, so on
  // success the menu and the controls already exist when it returns.
  window_ = CreateWindowExA(0, kStripEditorClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 170, 650, parent_, nullptr,
                            nullptr, this);
  if (!window_) {
    close();
    return 0;
  }
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  opened_ = 1;
  return 1;
}

void StripEditor::close() {
  // Read before parent_ is cleared, since it decides below whether this editor still counts as a
  // user of the class.
  const bool wasOpen = parent_ != nullptr;
  if (window_) SendMessageA(window_, WM_CLOSE, 0, 0);
  window_ = nullptr;
  if (parent_) DestroyWindow(parent_);
  parent_ = nullptr;
  // The class can be unregistered only when no window of it is left, so this comes after both
  // windows are destroyed.
  if (wasOpen && --gClassUses == 0) UnregisterClassA(kStripEditorClass, nullptr);
  AEffEditor::close();
}

void StripEditor::idle() {
  AEffEditor::idle();
  RunIdle();
}

void StripEditor::update() {
  // Without an open window there are no controls to refresh. The settings are read when the next
  // window is created.
  if (opened_ == 1) StripPanel_Refresh(&panel_);
}

void StripEditor::Command(UINT command) {
  char folder[4096] = {};
  // The text files are looked for in the module's own folder, not in the host's current directory.
  WinUtil_GetModuleDir(folder);
  switch (command) {
    case kStripReadmeCommand:
      sorv::OpenFile(std::filesystem::path(folder) / "readme.txt");
      break;
    case kStripLicenseCommand:
      sorv::OpenFile(std::filesystem::path(folder) / "license.txt");
      break;
    case kStripWebCommand:
      sorv::OpenAddress(kStripWebPage);
      break;
    case kStripMailCommand:
      sorv::OpenMailAddress(kStripMailAddress);
      break;
    default:
      break;
  }
}

LRESULT StripEditor::WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_CREATE has stored the pointer and again after
  // WM_DESTROY has cleared it, so the cases that can run then check it.
  auto* self = reinterpret_cast<StripEditor*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      self = static_cast<StripEditor*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
      SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_ = w;
      self->menu_ = CreatePopupMenu();
      AppendMenuA(self->menu_, MF_STRING, kStripReadmeCommand, "Read me...");
      AppendMenuA(self->menu_, MF_STRING, kStripLicenseCommand, "License...");
      AppendMenuA(self->menu_, MF_STRING, kStripWebCommand, "See KQ's WEB Pages...");
      AppendMenuA(self->menu_, MF_STRING, kStripMailCommand, "Write to the author...");
      // Without an effect the panel gets no engine, and refreshing it does nothing.
      StripPanel_Init(&self->panel_, self->strip_ ? self->strip_->getMeterEngine() : nullptr);
      StripPanel_Create(&self->panel_, w);
      StripPanel_Refresh(&self->panel_);
      break;
    }
    case WM_DESTROY:
      if (!self) break;
      // Cleared first, so that update does not refresh controls that are being destroyed.
      self->opened_ = 0;
      self->window_ = nullptr;
      StripPanel_Destroy(&self->panel_);
      if (self->menu_) DestroyMenu(self->menu_);
      self->menu_ = nullptr;
      // Messages that still follow, such as WM_NCDESTROY, then find no editor and take the default
      // path.
      SetWindowLongPtrA(w, GWLP_USERDATA, 0);
      return 1;
    case WM_CLOSE:
      DestroyWindow(w);
      return 1;
    case WM_ERASEBKGND: {
      HBITMAP picture = StripPicture(800);
      if (!picture) break;
      HDC memory = CreateCompatibleDC(reinterpret_cast<HDC>(wParam));
      HGDIOBJ old = SelectObject(memory, picture);
      BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, 170, 650, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      // Any value but zero says that the background is done. Without the picture the case breaks
      // out instead, and the class brush fills the window.
      return -1;
    }
    case WM_KEYDOWN:
      return Welkor_TabNavigate(w, message, wParam, lParam);
    case WM_COMMAND:
      if (self) self->Command(LOWORD(wParam));
      return 1;
    case WM_LBUTTONDOWN:
      return 0;
    case WM_RBUTTONDOWN: {
      if (!self) break;
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The click comes in client coordinates, but the menu wants screen coordinates. The choice
      // comes back to this window as WM_COMMAND.
      ClientToScreen(w, &pt);
      TrackPopupMenu(self->menu_, 0, pt.x, pt.y, 0, w, nullptr);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

StripEffectEdit::StripEffectEdit(audioMasterCallback audioMaster) : StripEffect(audioMaster) {
  new StripEditor(this);
}
