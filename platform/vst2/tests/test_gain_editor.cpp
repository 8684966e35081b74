/*
 * Shows a gain slider inside the host's window and turns mouse, menu and keyboard input into
 * automated changes of parameter 0. open() attaches to the host's window and creates a child in
 * it; windowProc() finds the editor through the window's user data and hands messages to handle().
 * Menu choices and dialog answers arrive later, as messages or callbacks, so the host has to keep
 * calling idle(). idle() also notices values set elsewhere by comparing the parameter with shown_,
 * which paint() records. close() takes everything down again, and the editor can then be opened
 * anew.
 */
#include "platform/vst2/tests/test_gain_editor.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace sorv_test_gain {

using namespace winui;

namespace {

// These ids come back in WM_COMMAND and are written to the log, where the tests look for 102, so
// changing a number changes what they see.
enum : UINT { kUnity = 101, kQuiet = 102, kLocked = 103, kChecked = 104, kHalf = 105, kWider = 106 };
// Right and bottom are exclusive: the field covers x 120 to 231 and y 8 to 29. The same rectangle
// serves painting, the hit test and the edit field's size.
constexpr RECT kValueText{120, 8, 232, 30};
constexpr RECT kHelpButton{8, 64, 28, 78};
constexpr RECT kLoadButton{36, 64, 76, 78};

int thumbX(float value) {
  return GainEditor::kTrackLeft +
         static_cast<int>(value * (GainEditor::kTrackRight - GainEditor::kTrackLeft) + 0.5f);
}

}  // namespace

// The object's address makes the class name unique among live editors in the process, so closing
// one can't unregister the class another still uses.
GainEditor::GainEditor(AudioEffectX* effect) : AEffEditor(effect), plugin_(effect) {
  char name[64];
  std::snprintf(name, sizeof name, "SorvTestGainEditor%p", static_cast<void*>(this));
  className_ = name;
}

GainEditor::~GainEditor() {
  close();
}

std::int32_t GainEditor::getRect(ERect** rect) {
  // Hands out a pointer to the member, not a copy, so it is valid as long as the editor is, and
  // later calls see the width set by "Wider".
  if (rect) *rect = &rect_;
  return 1;
}

std::int32_t GainEditor::open(void* ptr) {
  if (window_) return 1;
  AEffEditor::open(ptr);
  // Append mode lets an editor that is opened again go on in the same file, which is how the test
  // can count fifty openings. log_ may still be open from a failed attempt, as only close() closes
  // it.
  if (const char* path = std::getenv("SORV_TEST_GAIN_EDITOR_LOG"); path && *path && !log_)
    log_ = std::fopen(path, "a");
  parent_ = AttachNativeParent(reinterpret_cast<std::uintptr_t>(ptr));
  if (!parent_) {
    log("open failed: no parent window");
    return 0;
  }
  WNDCLASSA wc{};
  // Without CS_DBLCLKS the second press would arrive as another WM_LBUTTONDOWN, and
  // WM_LBUTTONDBLCLK would never come.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &GainEditor::windowProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = className_.c_str();
  RegisterClassA(&wc);
  window_ = CreateWindowExA(0, className_.c_str(), "Test Gain", WS_CHILD, 0, 0, kWidth, kHeight, parent_,
                            nullptr, nullptr, this);
  // Undoes the steps taken so far, so that a later open() starts from the beginning.
  if (!window_) {
    DestroyWindow(parent_);
    parent_ = nullptr;
    UnregisterClassA(className_.c_str(), nullptr);
    log("open failed: no window");
    return 0;
  }
  // Messages sent while the window is being created arrive before this and get the default
  // handling in windowProc().
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ShowWindow(window_, SW_SHOWNA);
  // Logged last, since the tests take this line as the sign that the window is there and shown.
  log("open");
  return 1;
}

void GainEditor::close() {
  if (window_) {
    if (edit_) DestroyWindow(edit_);
    // window_ is cleared after this call, not before: the WM_DESTROY handler still needs it to
    // find a menu that was left open.
    DestroyWindow(window_);
    window_ = nullptr;
    log("close after %ld idles", idles_);
  }
  if (parent_) DestroyWindow(parent_);
  parent_ = nullptr;
  // Has to follow the window's destruction, because a class can't be unregistered while a window
  // of it exists.
  UnregisterClassA(className_.c_str(), nullptr);
  if (log_) std::fclose(log_);
  log_ = nullptr;
  AEffEditor::close();
}

void GainEditor::idle() {
  AEffEditor::idle();
  if (!window_) return;
  ++idles_;
  // A value set by the host (possibly on its audio thread) is shown here, on the editor's own thread.
  const float value = effect->getParameter(0);
  // shown_ starts at -1, which no gain can equal, so the first idle asks for a paint. shown_
  // changes only in paint(), so a request is repeated until the window has been painted.
  if (value != shown_ && IsWindow(window_)) InvalidateRect(window_, nullptr, FALSE);
  RunIdle();
}

void GainEditor::log(const char* format, ...) {
  if (!log_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log_, format, args);
  va_end(args);
  std::fputc('\n', log_);
  // The tests read the file while the editor is still running.
  std::fflush(log_);
}

LRESULT GainEditor::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<GainEditor*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

// Maps the track to 0..1 and clamps what lies beyond: x = 60 gives 40 / 200 = 0.2, and x = 10
// gives 0. The clamp is what lets a captured drag run past either end.
void GainEditor::setFromX(int x) {
  float v = static_cast<float>(x - kTrackLeft) / (kTrackRight - kTrackLeft);
  v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
  effect->setParameterAutomated(0, v);
  InvalidateRect(window_, nullptr, FALSE);
}

LRESULT GainEditor::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // These macros keep the sign, which LOWORD would lose: one pixel left of the window is -1, not
  // 65535. For messages that don't carry a position, x and y mean nothing.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const POINT p{x, y};
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_LBUTTONDOWN: {
      if (PtInRect(&kValueText, p)) {
        openEdit();
        return 0;
      }
      if (PtInRect(&kHelpButton, p)) {
        // Remembers the idle count at the question. The callback logs the difference, which shows
        // whether idle() went on while the box was open.
        const long asked = idles_;
        MessageBoxA(window_, "Reset the gain to unity?", "Test Gain", MB_YESNO | MB_DEFBUTTON2,
                    [this, asked](int answer) {
                      log("box %d after %ld idles", answer, idles_ - asked);
                      if (answer == IDYES) effect->setParameterAutomated(0, 0.5f);
                    });
        return 0;
      }
      if (PtInRect(&kLoadButton, p)) {
        // Pairs of label and pattern, each ended by a null. The last written null and the
        // literal's own one form the double null that ends the list. nFilterIndex counts from 1,
        // so 1 is the *.gain pair.
        static const char filters[] = "Gain settings (*.gain)\0*.gain\0All files (*.*)\0*.*\0";
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = window_;
        ofn.lpstrFilter = filters;
        ofn.nFilterIndex = 1;
        ofn.lpstrInitialDir = std::getenv("SORV_TEST_GAIN_EDITOR_FOLDER");
        ofn.lpstrTitle = "Load gain";
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        const long asked = idles_;
        GetOpenFileNameA(&ofn, [this, asked](BOOL ok, const std::string& path, DWORD filter) {
          if (ok)
            log("open %s filter %u after %ld idles", path.c_str(), filter, idles_ - asked);
          else
            log("open cancelled after %ld idles", idles_ - asked);
        });
        return 0;
      }
      // The band reaches 10 pixels above and below the track, y 30 to 69, over the whole width.
      // The buttons start at y = 64 and overlap it, so they have to be tested first.
      if (y >= kTrackTop - 10 && y < kTrackBottom + 10) {
        dragging_ = true;
        // With the capture, moves and the release still arrive when the pointer leaves the window.
        // beginEdit() comes before the first value, so the host sees the whole drag as one
        // gesture.
        SetCapture(window_);
        plugin_->beginEdit(0);
        setFromX(x);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_ && (wParam & MK_LBUTTON)) {
        if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) log("drag outside %d %d", x, y);
        setFromX(x);
      }
      return 0;
    // Doesn't end the drag itself. ReleaseCapture() brings WM_CAPTURECHANGED, which does, so a
    // capture lost to another window takes the same path.
    case WM_LBUTTONUP:
      if (dragging_) {
        log("drag ends at %d %d", x, y);
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The flag pairs one endEdit() with each beginEdit(): a capture change without a drag is
      // ignored.
      if (dragging_) {
        dragging_ = false;
        plugin_->endEdit(0);
        log("capture changed");
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      log("WM_LBUTTONDBLCLK %d %d", x, y);
      if (PtInRect(&kValueText, p)) openEdit();  // a quick second click on the value still edits it
      return 0;
    case WM_RBUTTONDOWN: {
      HMENU more = CreatePopupMenu();
      AppendMenuA(more, MF_STRING, kHalf, "Half");
      HMENU menu = CreatePopupMenu();
      AppendMenuA(menu, MF_STRING, kUnity, "Unity");
      AppendMenuA(menu, MF_STRING, kQuiet, "Quiet");
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING | MF_GRAYED, kLocked, "Locked");
      AppendMenuA(menu, MF_STRING | MF_CHECKED, kChecked, "Load && Save");
      // A submenu attached with MF_POPUP belongs to its parent, so destroying menu also destroys
      // more.
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
      AppendMenuA(menu, MF_STRING, kWider, "Wider");
      POINT at;
      GetCursorPos(&at);
      TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
      // The menu must outlive this handler, as the choice comes later. The window's id slot is
      // free to hold it, since the window was created with id 0.
      SetWindowLongPtrA(window_, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));  // destroyed when the loop ends
      return 0;
    }
    case WM_COMMAND: {
      // Notices from the edit field carry its window; only menu commands come without one.
      if (lParam != 0) return 0;
      const UINT id = LOWORD(wParam);
      log("WM_COMMAND %u", id);
      if (id == kUnity) effect->setParameterAutomated(0, 0.5f);
      if (id == kQuiet) effect->setParameterAutomated(0, 0.125f);
      if (id == kHalf) effect->setParameterAutomated(0, 0.25f);
      // The host is asked first; if it refuses, nothing changes. If it agrees, the editor still
      // has to resize its own child window and the rectangle that getRect() reports.
      if (id == kWider && plugin_->sizeWindow(kWidth + 80, kHeight)) {
        rect_.right = kWidth + 80;
        MoveWindow(window_, 0, 0, kWidth + 80, kHeight, TRUE);
        log("wider");
      }
      return 0;
    }
    case WM_EXITMENULOOP:
      log("WM_EXITMENULOOP");
      // SetWindowLongPtrA returns the old value, so the menu is fetched and the slot cleared in
      // one step. WM_DESTROY then finds 0 and doesn't destroy it twice.
      DestroyMenu(reinterpret_cast<HMENU>(SetWindowLongPtrA(window_, GWLP_ID, 0)));
      return 0;
    case WM_DESTROY:
      if (HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(window_, GWLP_ID))) DestroyMenu(menu);
      return 0;
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

void GainEditor::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  // Read once, so that shown_ and the thumb agree even if the host changes the parameter during
  // the paint.
  const float value = effect->getParameter(0);
  shown_ = value;
  RECT all;
  GetClientRect(window_, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT title{8, 8, 120, 30};
  DrawTextA(dc, "Gain", -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  char display[64] = {}, label[64] = {};
  effect->getParameterDisplay(0, display);
  effect->getParameterLabel(0, label);
  char text[160];
  std::snprintf(text, sizeof text, "%s %s", display, label);
  RECT valueRect = kValueText;
  FillRect(dc, &valueRect, GetStockObject(WHITE_BRUSH));
  DrawTextA(dc, text, -1, &valueRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  // A GDI object must not be deleted while it is selected, so the old font goes back first; the
  // brush below follows the same order.
  SelectObject(dc, oldFont);
  DeleteObject(font);

  RECT track{kTrackLeft, (kTrackTop + kTrackBottom) / 2 - 2, kTrackRight, (kTrackTop + kTrackBottom) / 2 + 2};
  FillRect(dc, &track, GetStockObject(DKGRAY_BRUSH));
  // The tests find the thumb in the screenshot by exactly this colour, 0xC82828.
  HBRUSH thumb = CreateSolidBrush(RGB(200, 40, 40));
  HGDIOBJ oldBrush = SelectObject(dc, thumb);
  const int tx = thumbX(value);
  // Rectangle leaves out the right and bottom edges, so this covers tx - 4 to tx + 4: nine columns
  // centred on tx.
  Rectangle(dc, tx - 4, kTrackTop, tx + 5, kTrackBottom);
  SelectObject(dc, oldBrush);
  DeleteObject(thumb);
  for (const RECT& b : {kHelpButton, kLoadButton}) {
    RECT r = b;
    FillRect(dc, &r, GetStockObject(LTGRAY_BRUSH));
    FrameRect(dc, &r, GetStockObject(BLACK_BRUSH));
  }
  RECT help = kHelpButton, load = kLoadButton;
  DrawTextA(dc, "?", -1, &help, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  DrawTextA(dc, "Load", -1, &load, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(window_, &ps);
}

// The value field: a pop-up EDIT over the text, subclassed so that Enter and a lost focus accept the
// typed value and Escape drops it.
void GainEditor::openEdit() {
  if (edit_) closeEdit(true);
  POINT at{kValueText.left, kValueText.top};
  // A pop-up window is placed in screen coordinates, not relative to its owner.
  ClientToScreen(window_, &at);
  edit_ = CreateWindowExA(0, "EDIT", "", WS_POPUP | ES_CENTER | ES_AUTOHSCROLL, at.x, at.y,
                          kValueText.right - kValueText.left, kValueText.bottom - kValueText.top, window_,
                          nullptr, nullptr, nullptr);
  if (!edit_) return;
  editClosing_ = false;
  // The original procedure is kept because editProc() forwards to it everything it doesn't handle
  // itself.
  editOwnProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GainEditor::editProc)));
  SetWindowLongPtrA(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The height is 30 - 8 - 6 = 16 pixels. The edit control doesn't own a font given to it, so
  // closeEdit() asks for it back and deletes it.
  HFONT font = CreateFontA(-(kValueText.bottom - kValueText.top - 6), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0,
                           0, "Arial");
  SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(effect->getParameter(0)));
  SetWindowTextA(edit_, text);
  SendMessageA(edit_, EM_SETSEL, 0, -1);
  ShowWindow(edit_, SW_SHOW);
  log("edit open");
}

void GainEditor::closeEdit(bool accepted) {
  // Destroying the field can take its focus away, which would lead back here through WM_KILLFOCUS.
  // The flag and the cleared edit_ stop that second pass; openEdit() resets the flag.
  if (!edit_ || editClosing_) return;
  editClosing_ = true;
  char text[1024] = {};
  // Text and font must be fetched while the window still exists.
  GetWindowTextA(edit_, text, sizeof text);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit_, WM_GETFONT, 0, 0));
  HWND edit = edit_;
  edit_ = nullptr;
  DestroyWindow(edit);
  DeleteObject(font);
  if (!accepted) {
    log("edit cancelled");
    return;
  }
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Text that doesn't start with a number is rejected, as is 1.5. Characters after the number are
  // ignored, so "0.5 x" sets 0.5.
  if (end == text || v < 0.0 || v > 1.0) {
    log("edit rejected %s", text);
    return;
  }
  log("edit accepted %s", text);
  effect->setParameterAutomated(0, static_cast<float>(v));
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

LRESULT GainEditor::editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<GainEditor*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  const WNDPROC own = self->editOwnProc_;
  if (!self->editClosing_ && hwnd == self->edit_) {
    // WM_CHAR carries a character, not a key code, but carriage return (13) and escape (27) have
    // the same values as VK_RETURN and VK_ESCAPE.
    if (message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      self->closeEdit(wParam == VK_RETURN);
      // Not forwarded: closeEdit() has already destroyed the window.
      return 0;
    }
    if (message == WM_KILLFOCUS) {
      self->closeEdit(true);
      return 0;
    }
  }
  return CallWindowProcA(own, hwnd, message, wParam, lParam);
}

}  // namespace sorv_test_gain
