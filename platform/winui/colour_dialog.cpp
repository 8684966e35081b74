// The colour chooser: a modal dialog of ours with 48 basic colours, the caller's 16 custom colours, the
// red, green and blue fields and a preview of the colour being chosen. Like the other dialogs it returns at
// once and answers through its completion.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/winui/internal.h"
#include "platform/winui/winui.h"

namespace winui {

namespace {

using detail::fill;
using detail::frame;
using detail::uiFont;

// Child ids. They come back in the low word of WM_COMMAND, and the three field ids also serve to
// find the edits when their text is read or written.
constexpr int kRed = 706, kGreen = 707, kBlue = 708, kAddCustom = 712;
constexpr int kColumns = 8, kBasicRows = 6, kCustomRows = 2;
// A step is 4 pixels more than the swatch each way. That gap holds the ring of the picked swatch
// and the margin that swatchAt accepts.
constexpr int kSwatchW = 20, kSwatchH = 16, kStepX = 24, kStepY = 20;
// The basic rows run from 22 to 142, the custom caption is written at 150, and the two custom rows
// end at 206, where the Add button starts.
constexpr int kGridLeft = 8, kBasicTop = 22, kCustomTop = 166;
constexpr RECT kPreview{210, 22, 290, 80};
constexpr int kClientW = 300, kClientH = 264;

// Six rows of eight: hues across, from light to dark downwards, the last row the greys.
constexpr COLORREF kBasic[kColumns * kBasicRows] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// The state of one open dialog. The window reaches it through a plain pointer in DWLP_USER, while
// the completion holds the shared ownership that keeps it alive.
struct Chooser {
  COLORREF colour = 0;
  COLORREF* custom = nullptr;  // the caller's 16, or none
  COLORREF ownCustom[16] = {};
  int picked = -1;       // 0-47 basic, 48-63 custom, -1 typed
  int customSlot = 0;    // where "Add to Custom Colours" puts the colour
  bool writing = false;  // the fields are being filled by the dialog itself
  ChooseColorCompletion done;
};

// Gives the pointer that WM_INITDIALOG stored. The other message handlers test it for null before
// using it.
Chooser* chooserOf(HWND h) {
  return reinterpret_cast<Chooser*>(GetWindowLongPtrA(h, DWLP_USER));
}

// The index must lie in 0 to 63, since nothing is checked here. 0 to 47 read the table and the
// rest the custom array, so 50 gives custom[2].
COLORREF swatchColour(const Chooser& c, int index) {
  return index < kColumns * kBasicRows ? kBasic[index] : c.custom[index - kColumns * kBasicRows];
}

// Both grids count from their own first swatch. Index 10 is column 2, row 1 of the basic grid, at
// (56, 42); index 57 becomes 9, which is column 1, row 1 of the custom grid, at (32, 186).
RECT swatchRect(int index) {
  const bool custom = index >= kColumns * kBasicRows;
  const int i = custom ? index - kColumns * kBasicRows : index;
  const int x = kGridLeft + (i % kColumns) * kStepX,
            y = (custom ? kCustomTop : kBasicTop) + (i / kColumns) * kStepY;
  return RECT{x, y, x + kSwatchW, y + kSwatchH};
}

// The 2-pixel margin shares the gap between neighbours without overlap: swatch 0 answers for x
// from 6 to 29 and swatch 1 starts at 30. The result is -1 when no swatch is hit.
int swatchAt(int x, int y) {
  for (int i = 0; i < kColumns * (kBasicRows + kCustomRows); ++i) {
    const RECT r = swatchRect(i);
    if (x >= r.left - 2 && x < r.right + 2 && y >= r.top - 2 && y < r.bottom + 2) return i;
  }
  return -1;
}

// Both callers set writing around this call, so that an EN_CHANGE raised by the new text is not
// taken for typing, which would clear the picked swatch.
void writeFields(HWND h, const Chooser& c) {
  const int parts[3] = {GetRValue(c.colour), GetGValue(c.colour), GetBValue(c.colour)};
  const int ids[3] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", parts[i]);
    SetDlgItemTextA(h, ids[i], text);
  }
}

// A field's number, 0 to 255; what is not a number counts as 0.
int fieldValue(HWND h, int id) {
  // atoi stops at the first character that is not part of a number, so "12x" gives 12. The clamp
  // turns "300" into 255 and "-5" into 0.
  char text[16] = {};
  GetDlgItemTextA(h, id, text, sizeof text);
  return std::clamp(std::atoi(text), 0, 255);
}

void pick(HWND h, Chooser& c, int index) {
  c.picked = index;
  c.colour = swatchColour(c, index);
  // Picking a custom swatch also aims the Add button at it: index 53 makes slot 5 the next one to
  // be overwritten.
  if (index >= kColumns * kBasicRows) c.customSlot = index - kColumns * kBasicRows;
  c.writing = true;
  writeFields(h, c);
  c.writing = false;
  InvalidateRect(h, nullptr, FALSE);
}

void paint(HWND h, HDC dc, const Chooser& c) {
  SelectObject(dc, uiFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutA(dc, kGridLeft, 6, "Basic colours:", 14);
  TextOutA(dc, kGridLeft, kCustomTop - 16, "Custom colours:", 15);
  TextOutA(dc, 210, 92, "Red:", 4);
  TextOutA(dc, 210, 118, "Green:", 6);
  TextOutA(dc, 210, 144, "Blue:", 5);
  for (int i = 0; i < kColumns * (kBasicRows + kCustomRows); ++i) {
    const RECT r = swatchRect(i);
    fill(dc, r, swatchColour(c, i));
    frame(dc, r, RGB(128, 128, 128));
    // The ring lies in the gap outside the swatch, so it covers neither the colour nor a
    // neighbour.
    if (i == c.picked) frame(dc, RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}, RGB(0, 0, 0));
  }
  fill(dc, kPreview, c.colour);
  frame(dc, kPreview, RGB(0, 0, 0));
  (void)h;
}

HWND control(HWND h, const char* cls, const char* text, DWORD style, int x, int y, int w, int ht, int id) {
  // The first letter of the class tells an EDIT, which gets the sunken border, from a BUTTON. For
  // a child window the menu argument carries the id.
  HWND c = CreateWindowExA(cls[0] == 'E' ? DWORD{WS_EX_CLIENTEDGE} : DWORD{0}, cls, text,
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, ht, h,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  if (c) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont()), 0);
  return c;
}

LRESULT chooserProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG: {
      // The pointer is stored before anything else, because messages raised while the controls are
      // being made may look for it.
      SetWindowLongPtrA(h, DWLP_USER, l);
      Chooser& c = *reinterpret_cast<Chooser*>(l);
      control(h, "BUTTON", "OK", BS_DEFPUSHBUTTON, 130, 232, 75, 24, IDOK);
      control(h, "BUTTON", "Cancel", 0, 215, 232, 75, 24, IDCANCEL);
      control(h, "BUTTON", "Add to Custom Colours", 0, kGridLeft, 206, 188, 22, kAddCustom);
      control(h, "EDIT", "", 0, 250, 88, 40, 20, kRed);
      control(h, "EDIT", "", 0, 250, 114, 40, 20, kGreen);
      control(h, "EDIT", "", 0, 250, 140, 40, 20, kBlue);
      // The first match wins, with the basic colours ahead of the custom ones. RGB(64, 0, 64)
      // stands in the table at 38 and 46, so 38 gets the ring. With no match picked stays -1.
      for (int i = 0; i < kColumns * (kBasicRows + kCustomRows); ++i)
        if (swatchColour(c, i) == c.colour) {
          c.picked = i;
          break;
        }
      c.writing = true;
      writeFields(h, c);
      c.writing = false;
      RECT r{0, 0, kClientW, kClientH};
      const int frameW = GetSystemMetrics(SM_CXDLGFRAME), frameH = GetSystemMetrics(SM_CYDLGFRAME);
      RECT owner{};
      // Without a parent the rectangle stays zero and the dialog opens at (20, 20).
      if (HWND o = GetParent(h)) GetWindowRect(o, &owner);
      // The constants measure the client area, so the frame on both sides and the caption are
      // added to get the window size.
      MoveWindow(h, owner.left + 20, owner.top + 20, r.right + 2 * frameW,
                 r.bottom + 2 * frameH + GetSystemMetrics(SM_CYCAPTION), FALSE);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (Chooser* c = chooserOf(h)) paint(h, dc, *c);
      EndPaint(h, &ps);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      Chooser* c = chooserOf(h);
      const int i = swatchAt(GET_X_LPARAM(l), GET_Y_LPARAM(l));
      if (c && i >= 0) pick(h, *c, i);
      return TRUE;
    }
    case WM_COMMAND: {
      Chooser* c = chooserOf(h);
      if (!c) return FALSE;
      const int id = LOWORD(w), code = HIWORD(w);
      // The fields always show the colour (a picked swatch rewrites them): they hold the last word.
      if (id == IDOK || id == kAddCustom)
        c->colour = RGB(fieldValue(h, kRed), fieldValue(h, kGreen), fieldValue(h, kBlue));
      if (id == IDOK) {
        // The result reaches the completion given to DialogBoxIndirectParamA: 1 answers with the
        // chosen colour, 0 with the starting one.
        EndDialog(h, 1);
      } else if (id == IDCANCEL) {
        EndDialog(h, 0);
      } else if (id == kAddCustom && code == BN_CLICKED) {
        // This writes straight into the caller's array when there is one, so an added colour stays
        // there even if the dialog is then cancelled.
        c->custom[c->customSlot] = c->colour;
        c->picked = kColumns * kBasicRows + c->customSlot;
        // The next addition goes to the following slot, and slot 15 is followed by 0.
        c->customSlot = (c->customSlot + 1) % 16;
        InvalidateRect(h, nullptr, FALSE);
      } else if ((id == kRed || id == kGreen || id == kBlue) && code == EN_CHANGE && !c->writing) {
        // A typed change rereads the three fields together and drops the ring, as the colour no
        // longer comes from a swatch.
        c->colour = RGB(fieldValue(h, kRed), fieldValue(h, kGreen), fieldValue(h, kBlue));
        c->picked = -1;
        InvalidateRect(h, nullptr, FALSE);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// "#RRGGBB" (red first, as written elsewhere); false for anything else.
bool parseAnswer(const std::string& text, COLORREF* colour) {
  // Exactly one conversion must succeed. In "#12345g" the number stops early and %c takes the g,
  // which makes two and fails. "#FF8000" gives red 255, green 128, blue 0.
  unsigned rgb = 0;
  char rest = 0;
  if (text.size() != 7 || std::sscanf(text.c_str(), "#%6x%c", &rgb, &rest) != 1) return false;
  *colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

}  // namespace

// TRUE means that the dialog or a scripted answer is under way; the colour itself comes later
// through the completion.
BOOL ChooseColorA(const CHOOSECOLORA* chooser, ChooseColorCompletion done) {
  if (!chooser) return FALSE;
  // The mask keeps the three colour bytes, so that comparing with the swatches is not upset by the
  // top byte.
  const COLORREF start = (chooser->Flags & CC_RGBINIT) ? chooser->rgbResult & 0xFFFFFF : 0;
  std::string scripted;
  // A scripted answer takes the place of the window. Text that does not parse answers FALSE with
  // the starting colour.
  if (detail::scriptedAnswer("colour", scripted)) {
    COLORREF chosen = start;
    const BOOL ok = parseAnswer(scripted, &chosen) ? TRUE : FALSE;
    detail::deferToIdle(chooser->hwndOwner, [done, ok, chosen, start] {
      if (done) done(ok, ok ? chosen : start);
    });
    return TRUE;
  }
  // The completion owns the record: a completion dropped with its owner window frees it as well.
  auto c = std::make_shared<Chooser>();
  c->colour = start;
  // The caller's array is used in place and must outlive the dialog. The fallback keeps custom
  // from being null, which swatchColour relies on.
  c->custom = chooser->lpCustColors ? chooser->lpCustColors : c->ownCustom;
  c->done = std::move(done);
  // Position and size are zero here because WM_INITDIALOG works them out and moves the window.
  static const DLGTEMPLATE kTemplate{
      WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
  const HWND h = DialogBoxIndirectParamA(nullptr, &kTemplate, chooser->hwndOwner, chooserProc,
                                         reinterpret_cast<LPARAM>(c.get()), [c, start](LRESULT result) {
                                           // The completion is moved out of the record before it
                                           // runs, so the record no longer holds it during the
                                           // call.
                                           const ChooseColorCompletion finished = std::move(c->done);
                                           if (finished)
                                             finished(result == 1, result == 1 ? c->colour : start);
                                         });
  if (!h) return FALSE;
  SetWindowTextA(h, "Colour");
  return TRUE;
}

}  // namespace winui
