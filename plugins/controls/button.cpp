// The two-state picture button: toggle, push (with auto-repeat), set on press, or a selector of positions.

#include <cstdlib>
#include <cstring>

#include "plugins/controls/welkor.h"
#include "plugins/controls/welkor_menu.h"

using namespace winui;

namespace {

// This id links SetTimer, both KillTimer calls and the WM_TIMER check, so they must all use it.
constexpr UINT_PTR kRepeatTimer = 100;
constexpr UINT kRepeatMs = 30;
constexpr int kMaskCache = 31;

// The cache owns the bitmap. Buttons of equal diameter share it and must not delete it.
struct RoundMask {
  int diameter;
  HBITMAP bitmap;
};
RoundMask masks[kMaskCache];
// Only the first maskCount entries of masks are valid.
int maskCount = 0;

// Looks the diameter up first, so known sizes still work when the cache is full. A new size then
// gets null, as does a diameter of zero or less, and paint() draws the face without a mask.
HBITMAP roundMask(int diameter) {
  for (int i = 0; i < maskCount; ++i)
    if (masks[i].diameter == diameter) return masks[i].bitmap;
  if (maskCount == kMaskCache || diameter <= 0) return nullptr;
  Welkor_ScratchBitmap();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, diameter, diameter);
  if (!bm) {
    DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bm);
  RECT all{0, 0, diameter, diameter};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The mask is a black disc on white.
  Ellipse(dc, 0, 0, diameter, diameter);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  // A bitmap can be selected into only one device context at a time, so it has to leave this one
  // before others can draw with it.
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  masks[maskCount++] = {diameter, bm};
  return bm;
}

// Gives null before WM_CREATE has stored the record and after WM_DESTROY has cleared it.
WelkorI2pParams* recordOf(HWND w) {
  return static_cast<WelkorI2pParams*>(WinUtil_GetWindowData(w));
}

// The float travels as its bit pattern under the button's own id; the receiver must turn the bits
// back.
void notifyValue(WelkorI2pParams* b) {
  Welkor_Notify(&b->notify, b->id, Welkor_FloatToBits(b->value));
}

// The start and end of an action are told apart from a value by an offset on the id, and carry 0.
void notifyBracket(WelkorI2pParams* b, std::uint32_t which) {
  Welkor_Notify(&b->notify, b->id + which, 0);
}

bool brackets(const WelkorI2pParams* b) {
  return (b->notify.flags & kWelkorNotifyBrackets) != 0;
}

// The earlier holder must be read before SetCapture replaces it; giveCaptureBack() needs it.
void capture(HWND w, WelkorI2pParams* b) {
  b->previousCapture = GetCapture();
  SetCapture(w);
}

void giveCaptureBack(WelkorI2pParams* b) {
  ReleaseCapture();
  // The earlier holder may have been destroyed during the press, hence the IsWindow test.
  if (b->previousCapture && IsWindow(b->previousCapture)) SetCapture(b->previousCapture);
  b->previousCapture = nullptr;
}

// The bracket's start for toggle, set on press and the first two selector modes.
void startAction(HWND w, WelkorI2pParams* b) {
  // Without brackets, pressed stays 0 and the mouse isn't captured, so the action is complete here
  // and release() returns at once. With them the order is start, value, and the end on release.
  if (brackets(b)) {
    notifyBracket(b, kWelkorActionStarts);
    capture(w, b);
    b->pressed = 1;
  }
  notifyValue(b);
}

void repaint(HWND w) {
  InvalidateRect(w, nullptr, FALSE);
}

int axis(const WelkorI2pParams* b, int x, int y) {
  return (b->look.mode & kI2pHorizontal) ? x : y;
}

// Must follow the same direction as axis(), since positions are found by dividing one by the
// other.
int cellSize(const WelkorI2pParams* b) {
  return (b->look.mode & kI2pHorizontal) ? b->cellWidth : b->cellHeight;
}

// Changes the value according to the mode and opens the action that release() closes. While
// pressed is set, further presses are dropped, such as the repeated WM_KEYDOWN of a held key. An
// unknown mode does nothing and doesn't even take the focus.
void press(HWND w, WelkorI2pParams* b, int x, int y) {
  if (!b->enabled || b->pressed) return;
  const std::uint32_t kind = b->look.mode & kI2pModeMask;
  if (kind != kI2pToggle && kind != kI2pPush && kind != kI2pSetOnPress && kind != kI2pSelector) return;
  SetFocus(w);
  if (kind == kI2pToggle) {
    b->value = b->value == 0 ? 1.0f : 0.0f;
    startAction(w, b);
  } else if (kind == kI2pSetOnPress) {
    // Once set, further presses send nothing; the value returns to 0 through kWelkorSetValue.
    if (b->value == 0) {
      b->value = 1;
      startAction(w, b);
    }
  } else if (kind == kI2pPush) {
    b->value = 1;
    b->pressed = 1;
    capture(w, b);
    if (brackets(b)) notifyBracket(b, kWelkorActionStarts);
    // A repeating push sends its value now and again from tick(). A plain push sends nothing but
    // the bracket here, and its value only on release.
    if (b->look.mode & kI2pRepeat) {
      b->pointerOutside = 0;
      b->repeatCount = 0;
      b->repeatTimer = SetTimer(w, kRepeatTimer, kRepeatMs, nullptr);
      notifyValue(b);
    }
  } else {
    // inpMode belongs to the shared settings, not to this button, so a change affects other
    // selectors as well.
    switch (Welkor_Settings().inpMode) {
      case 0:
        if (b->positionCount > 0) {
          // Steps on and wraps: with 4 positions, 3 is followed by 0.
          b->index = b->index + 1 >= b->positionCount ? 0 : b->index + 1;
          b->value = static_cast<float>(b->index);
          startAction(w, b);
        }
        break;
      case 1: {
        const int size = cellSize(b);
        // With a height of 50 and 4 positions a cell is 12 pixels, so y = 30 gives cell 2. At y =
        // 49 the division gives 4, which the clamp brings back to 3. The size is 0 without
        // positions or with more positions than pixels, hence the guard.
        int cell = size > 0 ? axis(b, x, y) / size : 0;
        cell = std::clamp(cell, 0, std::max(b->positionCount - 1, 0));
        if (cell == b->index) return;
        b->index = cell;
        b->value = static_cast<float>(cell);
        startAction(w, b);
        break;
      }
      case 2:
        // Pressing changes no value in this mode; move() measures the drag from here.
        b->dragOrigin = axis(b, x, y);
        capture(w, b);
        b->pressed = 1;
        if (brackets(b)) notifyBracket(b, kWelkorActionStarts);
        break;
      default:
        break;
    }
  }
  repaint(w);
}

// Closes what press() opened, and does nothing if no action is open.
void release(HWND w, WelkorI2pParams* b, int x, int y) {
  if (!b->enabled || !b->pressed) return;
  const std::uint32_t kind = b->look.mode & kI2pModeMask;
  if (kind == kI2pPush) {
    SetFocus(w);
    b->pressed = 0;
    giveCaptureBack(b);
    if (b->look.mode & kI2pRepeat) {
      // KillTimer leaves a WM_TIMER already in the queue, and this flag makes tick() ignore it.
      b->pointerOutside = 1;
      KillTimer(w, kRepeatTimer);
      b->repeatTimer = 0;
    } else if (Welkor_HitClient(w, x, y)) {
      // A plain push counts only if let go over the button. This must come before the value is
      // cleared, or 0 would be sent instead of 1.
      notifyValue(b);
    }
    b->value = 0;
    if (brackets(b)) notifyBracket(b, kWelkorActionEnds);
  } else if (kind == kI2pSelector && Welkor_Settings().inpMode == 2) {
    b->pressed = 0;
    giveCaptureBack(b);
    if (brackets(b)) notifyBracket(b, kWelkorActionEnds);
  } else {
    b->pressed = 0;
    if (brackets(b)) {
      giveCaptureBack(b);
      notifyBracket(b, kWelkorActionEnds);
    }
  }
  repaint(w);
}

// A button with positions and a picture list is drawn by index, the others by whether value is
// zero. The list must hold positionCount bitmaps. A disabled button shows no focus mark, even if
// it has the focus.
void paint(HWND w, WelkorI2pParams* b, HDC dc) {
  const int width = b->look.width, height = b->look.height;
  if (b->positionCount != 0 && b->pictures) {
    Welkor_BlitBitmap(dc, b->pictures[std::clamp(b->index, 0, b->positionCount - 1)], 0, 0, width, height);
  } else {
    HBITMAP face = b->value == 0 ? b->look.pictureOff : b->look.pictureOn;
    if (b->look.round == 1 && b->roundMask)
      Welkor_DrawMasked(dc, face, b->roundMask, 0, 0, width, height);
    else
      Welkor_BlitBitmap(dc, face, 0, 0, width, height);
  }
  if (!b->enabled) {
    if (b->look.pictureDisabled)
      Welkor_BlitBitmap(dc, b->look.pictureDisabled, 0, 0, width, height);
    else
      Welkor_DrawCross(dc, 0, 0, width, height);
  } else if (b->focus) {
    Welkor_DrawCornerMark(dc, 0, 0);
  }
  (void)w;
}

void move(HWND w, WelkorI2pParams* b, int x, int y) {
  if (!b->enabled || !b->pressed) return;
  const std::uint32_t kind = b->look.mode & kI2pModeMask;
  if (kind == kI2pSelector && Welkor_Settings().inpMode == 2) {
    const int size = cellSize(b);
    if (size <= 0) return;
    // The division drops fractions towards zero, so less than a cell either way does nothing. With
    // cells of 25 pixels, a drag from 10 to 62 gives 2 steps.
    const int steps = (axis(b, x, y) - b->dragOrigin) / size;
    const int next = std::clamp(b->index + steps, 0, std::max(b->positionCount - 1, 0));
    if (next == b->index) return;
    // The origin moves only when the position changes, so small movements add up until they make a
    // full cell.
    b->dragOrigin = axis(b, x, y);
    b->index = next;
    b->value = static_cast<float>(next);
    // Draws at once instead of invalidating, so the new picture is visible before the receiver is
    // told of the value.
    if (HDC dc = GetDC(w)) {
      paint(w, b, dc);
      ReleaseDC(w, dc);
    }
    notifyValue(b);
  } else if (kind == kI2pPush) {
    // Leaving the button pauses the repeat and coming back resumes it, with repeatCount where it
    // stood.
    b->pointerOutside = Welkor_HitClient(w, x, y) ? 0 : 1;
  }
}

// Runs on each timer tick of a repeating push and sends 1 again, either on every tick or at a
// growing pace.
void tick(WelkorI2pParams* b) {
  if (b->pointerOutside) return;
  if (b->look.mode & kI2pRepeatFull) {
    Welkor_Notify(&b->notify, b->id, Welkor_FloatToBits(1.0f));
    return;
  }
  const int c = b->repeatCount++;
  // The count starts at 0 and the ticks are 30 ms apart. Values go out at 8, 12, 16 and 20, then
  // at each even count from 22 to 40, then on every tick. The first repeat thus comes after about
  // 270 ms, and the gaps shrink from 120 to 60 to 30 ms.
  if ((c >= 5 && c <= 20 && c % 4 == 0) || (c >= 21 && c <= 40 && c % 2 == 0) || c >= 41)
    Welkor_Notify(&b->notify, b->id, Welkor_FloatToBits(1.0f));
}

// Sets the value from outside and sends no notification. With 4 positions, a value of 4 or more
// becomes 0, not 3; without positions, anything that rounds to non-zero becomes 1.
void setValue(HWND w, WelkorI2pParams* b, std::uint32_t bits) {
  float v = WinUtil_RoundFloat(Welkor_BitsToFloat(bits));
  if (v < 0) v = 0;
  if (b->positionCount > 0 && v >= static_cast<float>(b->positionCount)) v = 0;
  if (b->positionCount <= 0 && v != 0) v = 1;
  if (v == b->value) return;
  b->value = v;
  // paint() chooses the picture by index, so index has to follow value.
  if (b->positionCount > 0) b->index = static_cast<int>(v);
  repaint(w);
}

// The parent's requests arrive as WM_COMMAND with the code in wParam. The value is passed both
// ways as the bits of a float.
LRESULT command(HWND w, WelkorI2pParams* b, WPARAM code, LPARAM argument) {
  switch (code) {
    case kWelkorEnable:
    case kWelkorDisable: {
      const int enabled = code == kWelkorEnable ? 1 : 0;
      if (b->enabled != enabled) {
        b->enabled = enabled;
        repaint(w);
      }
      return 0;
    }
    case kWelkorGetValue:
      return static_cast<LRESULT>(Welkor_PassValue(Welkor_FloatToBits(b->value)));
    case kWelkorSetValue:
      setValue(w, b, static_cast<std::uint32_t>(argument));
      return 0;
    case kWelkorSelectorSequential:
    case kWelkorSelectorByPosition:
    case kWelkorSelectorGrab:
      // Relies on the three codes being consecutive and in the order of inpMode 0, 1 and 2.
      Welkor_Settings().inpMode = static_cast<std::uint32_t>(code - kWelkorSelectorSequential);
      return 0;
    default:
      return 0;
  }
}

// Offered only where there is a choice, with at least two positions.
void contextMenu(HWND w, WelkorI2pParams* b, int x, int y) {
  if (!b->enabled || b->positionCount <= 1) return;
  WelkorMenu* menu = WelkorMenu_Reset();
  if (!menu) return;
  WelkorMenu_AddItem(menu, kWelkorMenuTitle, 0, "Mouse Control mode", nullptr, nullptr, 0);
  WelkorMenu_AddItem(menu, 0, 30, "Sequential moves", nullptr, Welkor_GetIcon(17), 0);
  WelkorMenu_AddItem(menu, 0, 31, "Set By Position", nullptr, Welkor_GetIcon(18), 0);
  WelkorMenu_AddItem(menu, 0, 32, "Grap and Move", nullptr, Welkor_GetIcon(19), 0);
  WelkorMenu_AddItem(menu, kWelkorMenuExit, 0, "Exit Menu", nullptr, Welkor_GetIcon(12), 0);
  // The item ids 30 to 32 follow the order of inpMode, so the tick mark is found by adding;
  // reordering them would mark the wrong item.
  WelkorMenu_SetChecked(menu, 30 + static_cast<int>(Welkor_Settings().inpMode), 1);
  POINT p{x, y};
  ClientToScreen(w, &p);
  WelkorMenu_Show(w, kWelkorMenuPostCommand, p.x, p.y, menu, nullptr);
}

}  // namespace

HBITMAP Welkor_RoundMask(int diameter) {
  return roundMask(diameter);
}

// Forgets the masks without deleting their bitmaps, so Welkor_DeleteRoundMasks can't free them
// afterwards.
void Welkor_ClearRoundMasks() {
  maskCount = 0;
}

// Buttons keep the mask's handle in their record, so this belongs after the last round button has
// gone.
void Welkor_DeleteRoundMasks() {
  for (int i = 0; i < maskCount; ++i) DeleteObject(masks[i].bitmap);
  maskCount = 0;
  Welkor_DeleteScratchBitmap();
}

LRESULT Welkor_I2pProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // Cleared first so that messages arriving before WM_CREATE find no record and take the default
    // path.
    WinUtil_SetWindowData(w, nullptr);
    return DefWindowProcA(w, message, wParam, lParam);
  }
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* b = static_cast<WelkorI2pParams*>(std::malloc(sizeof(WelkorI2pParams)));
    if (!b || !cs || !cs->lpCreateParams) {
      std::free(b);
      // Returning -1 makes Windows give up the window, and the creating call returns null.
      return -1;
    }
    // The creator's block may live on its stack, so the window keeps its own copy, freed in
    // WM_DESTROY.
    Welkor_MemCopy(b, cs->lpCreateParams, sizeof *b);
    b->enabled = 1;
    b->focus = 0;
    if (b->look.round == 1) b->roundMask = roundMask(b->look.width);
    if (b->positionCount > 0) {
      b->cellWidth = b->look.width / b->positionCount;
      b->cellHeight = b->look.height / b->positionCount;
    }
    WinUtil_SetWindowData(w, b);
    return 0;
  }
  WelkorI2pParams* b = recordOf(w);
  if (!b) return DefWindowProcA(w, message, wParam, lParam);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_DESTROY:
      if (b->repeatTimer) KillTimer(w, kRepeatTimer);
      if (GetCapture() == w) ReleaseCapture();
      // Cleared before the free, because messages such as WM_NCDESTROY still follow and must not
      // reach the freed record.
      WinUtil_SetWindowData(w, nullptr);
      std::free(b);
      return 0;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      paint(w, b, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // paint() covers the area itself, so skipping the erase avoids flicker.
      return 1;
    case WM_LBUTTONDOWN:
    // A double click replaces the second button-down message, so it has to count as a press, or
    // quick clicks would be lost.
    case WM_LBUTTONDBLCLK:
      press(w, b, x, y);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      release(w, b, x, y);
      return 0;
    case WM_MOUSEMOVE:
      move(w, b, x, y);
      return 0;
    case WM_RBUTTONDOWN:
      contextMenu(w, b, x, y);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_TAB || wParam == VK_ESCAPE) {
        PostMessageA(b->parent, WM_KEYDOWN, wParam, lParam);
      } else if (wParam == VK_RETURN || wParam == VK_SPACE) {
        // Keys have no position, so a point just inside the corner stands in; on release a plain
        // push then counts as hit.
        press(w, b, 1, 1);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_RETURN || wParam == VK_SPACE) release(w, b, 1, 1);
      return 0;
    case WM_MOUSEACTIVATE:
      if (GetFocus() != w) SetFocus(w);
      return MA_ACTIVATE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // kI2pNoFocus suppresses only the mark; the window still receives the focus and its keys.
      if (!(b->look.mode & kI2pNoFocus)) {
        b->focus = message == WM_SETFOCUS ? 1 : 0;
        repaint(w);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) tick(b);
      return 0;
    case WM_COMMAND:
      return command(w, b, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

// Builds the block that WM_CREATE copies. The positions and picture list stay zero, so buttons
// made here have two states.
HWND Welkor_CreateI2pEx(HWND parent, int id, int x, int y, const WelkorLook* look, const WelkorNotify* notify) {
  WelkorI2pParams block;
  Welkor_MemZero(&block, sizeof block);
  block.parent = parent;
  block.x = x;
  block.y = y;
  block.id = static_cast<std::uint16_t>(id);
  if (look) Welkor_MemCopy(&block.look, look, sizeof block.look);
  if (notify) Welkor_MemCopy(&block.notify, notify, sizeof block.notify);
  // A width of 0 means the size of the off picture, and replaces the given height too.
  if (block.look.width == 0) WinUtil_GetBitmapSize(block.look.pictureOff, &block.look.width, &block.look.height);
  HWND w = CreateWindowExA(0, kWelkorButtonClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, block.look.width,
                           block.look.height, parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                           Welkor_GetInstance(), &block);
  if (w) {
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
  }
  return w;
}

HWND Welkor_CreateI2pSimple(HWND parent, int id, int x, int y, std::uint32_t flags) {
  WelkorLook look;
  look.pictureOff = Welkor_GetBitmap(0);
  look.pictureOn = Welkor_GetBitmap(1);
  // 0x8000 takes precedence over 0x1000, so 0x9000 gives set on press; with neither, the button
  // toggles.
  look.mode = (flags & 0x8000) ? kI2pSetOnPress : (flags & 0x1000) ? kI2pPush : kI2pToggle;
  WelkorNotify notify;
  notify.target = parent;
  if (flags & kWelkorNotifyBrackets) notify.flags |= kWelkorNotifyBrackets;
  return Welkor_CreateI2pEx(parent, id, x, y, &look, &notify);
}

HWND Welkor_CreateI2p(HWND parent, int id, int x, int y, std::uint32_t modeFlags, HBITMAP off, HBITMAP on,
                      HBITMAP disabled, WelkorCallback callback, std::uintptr_t userData) {
  WelkorLook look;
  look.pictureOff = off;
  look.pictureOn = on;
  look.pictureDisabled = disabled;
  look.mode = modeFlags;
  WelkorNotify notify;
  notify.target = parent;
  notify.callback = callback;
  notify.userData = userData;
  if (callback) notify.flags |= kWelkorNotifyCallback;
  // modeFlags carries the bracket bit along with the mode, so it is copied to the notification
  // flags, where brackets() looks for it.
  if (modeFlags & kWelkorNotifyBrackets) notify.flags |= kWelkorNotifyBrackets;
  return Welkor_CreateI2pEx(parent, id, x, y, &look, &notify);
}
