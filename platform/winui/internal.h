// State shared by the parts of the window layer: the window table, pixel targets and the built-in classes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winui/backend.h"
#include "platform/winui/winui.h"

namespace winui::detail {

// Pixels are 0x00RRGGBB words (blue in byte 0), the layout of a 32-bit top-down DIB and of a 24-bit X11
// visual; colours become pixels only through these two functions.
constexpr std::uint32_t pixelOf(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF colorOf(std::uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> data;
};

struct Window {
  std::uintptr_t id = 0;
  std::string className;
  WNDPROC proc = nullptr;
  UINT classStyle = 0;
  HBRUSH background = nullptr;
  DWORD style = 0, exStyle = 0;
  std::string text;
  std::uintptr_t parent = 0;  // WS_CHILD: the parent window; otherwise the owner
  bool child = false;
  bool foreign = false;  // a wrapped host window
  RECT rect{};           // child: in the parent's client area; top-level: on the screen
  LONG_PTR userData = 0;
  std::vector<LONG_PTR> extra;
  HRGN shape = nullptr;  // SetWindowRgn's region, owned by the window  // the class's window bytes, one slot per 8 bytes
  LONG_PTR controlId = 0;
  bool visible = false;
  bool enabled = true;
  DWORD thread = 0;
  RECT update{};  // bounding box of the invalid area, client coordinates
  bool hasUpdate = false;
  bool erase = false;
  SurfaceId surface = 0;           // top-level and foreign windows
  std::unique_ptr<Pixels> pixels;  // top-level windows: what is presented
  RECT dirty{};
  bool hasDirty = false;
  HFONT font = nullptr;
  std::vector<std::uintptr_t> children;  // in creation order, later ones on top
  bool destroying = false;
  // The window's own scroll bars (WS_HSCROLL: 0, WS_VSCROLL: 1) and a SCROLLBAR control's bar (2).
  struct Scroll {
    int min = 0, max = 100, page = 0, pos = 0;
  } scroll[3];
};

// What winui draws around a window's client area (caption, frame, border, scroll bars), in pixels per side.
RECT frameInsets(const Window& w);
// The part of the frame a point (window coordinates) is on: HTCLIENT, HTCAPTION, HTVSCROLL, HTHSCROLL, HTBORDER.
int frameHit(const Window& w, POINT p);
// Frames and scroll bars (frame.cpp). paintFrame runs before each WM_PAINT of a window with a frame.
void paintFrame(HWND w);
void drawScrollBar(HDC dc, const RECT& bar, const Window::Scroll& scroll, bool vertical, bool enabled);
// A press (true: on the thumb, which is then dragged) or a drag move on a scroll bar, p in window
// coordinates; the release ends it. The reports are posted as WM_VSCROLL or WM_HSCROLL.
bool scrollMouse(HWND w, int bar, UINT message, POINT p);
void scrollRelease(HWND w, int bar);

// The one lock of the layer's tables. Window procedures are never called with it held.
std::recursive_mutex& tableLock();
Window* findWindow(HWND hwnd);  // with tableLock held
HWND handleOf(const Window& w);
Window* topLevelOf(Window* w);  // with tableLock held
// Client rectangle's offset inside the top-level window's pixels, and the visible part, in top-level
// coordinates.
bool placement(Window* w, POINT& offset, RECT& visible);
void markDirty(Window* top, const RECT& area);

// Drawing target of a DC, resolved at each call.
struct Target {
  std::uint32_t* bits = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;  // pixels from one row to the next; negative for bottom-up bitmaps
  POINT origin{};             // device position of logical (0, 0)
  RECT clip{};                // device coordinates
  Window* top = nullptr;      // window DCs: the top-level window to present
  // Pixels under the clip's holes as they were before the call; put back whenever something is drawn.
  struct Kept {
    RECT area;
    std::vector<std::uint32_t> pixels;
  };
  std::shared_ptr<std::vector<Kept>> kept;
  std::uint32_t* row(int y) const { return bits + (stride >= 0 ? y * stride : (height - 1 - y) * -stride); }
};

// Built-in window classes and services of the pop-ups (controls.cpp).
void registerBuiltInClasses();
void registerDialogClasses();  // dialogs.cpp: the dialog window, BUTTON, LISTBOX, SCROLLBAR
void pumpPopups();             // the calling thread's finished pop-ups and dialogs
bool hasDeferredFor(DWORD thread);
bool scriptedAnswer(const char* kind, std::string& answer);
// Drawing helpers of the built-in windows (controls.cpp): the dialog font (Arial 12 pixels), a filled and a
// framed rectangle of one colour, a window's text; and a dotted focus rectangle (dialogs.cpp).
HFONT uiFont();
void fill(HDC dc, const RECT& r, COLORREF c);
void frame(HDC dc, const RECT& r, COLORREF c);
std::string windowText(HWND h);
void focusRect(HDC dc, const RECT& r, COLORREF c);
// Runs f at the next RunIdle (dropped when the owner window is gone by then; null owner: always runs).
void deferToIdle(HWND owner, std::function<void()> f);

// Text (text.cpp)
struct FontFace;
struct TextRun {
  int width = 0, ascent = 0, descent = 0, lineHeight = 0;
};
TextRun measureText(HFONT font, const char* text, int length);
void drawText(const Target& t, HFONT font, int x, int baseline, const char* text, int length, COLORREF color);
HFONT defaultFont();

// A region's rectangles (gdi.cpp owns the table); false when the handle is no region.
bool regionPieces(HRGN region, std::vector<RECT>& pieces);

// Font parameters kept for a HFONT (gdi.cpp owns the table).
bool fontInfo(HFONT font, LOGFONTA& info);

}  // namespace winui::detail
