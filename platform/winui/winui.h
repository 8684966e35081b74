// A small Win32-style window, message and GDI layer for plug-in editors. Calls, structures and message
// numbers keep their Win32 names so that editor code reads as it was written; the windows live inside the
// host's X11 window (or in memory, for tests) and everything is pumped from the editor's idle call.
//
// Linux forms: nothing blocks a host thread. TrackPopupMenu, MessageBoxA and the file dialogs return at
// once; the answer arrives as a WM_COMMAND or through a completion at a later RunIdle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace winui {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPCSTR = const char*;
using LPSTR = char*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles are numbers, never addresses: a stale handle finds nothing instead of freed memory.
struct HWND__;
struct HDC__;
struct HGDIOBJ__;
struct HMENU__;
using HWND = HWND__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HRGN = HGDIOBJ;
using HMENU = HMENU__*;
using HINSTANCE = void*;
using HCURSOR = void*;
using HICON = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
struct RECT {
  LONG left, top, right, bottom;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
};

constexpr WORD LOWORD(std::uintptr_t v) {
  return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v) {
  return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr int GET_X_LPARAM(LPARAM l) {
  return static_cast<std::int16_t>(l & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM l) {
  return static_cast<std::int16_t>((l >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(
      static_cast<DWORD>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)));
}
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) {
  return c & 0xFF;
}
constexpr BYTE GetGValue(COLORREF c) {
  return (c >> 8) & 0xFF;
}
constexpr BYTE GetBValue(COLORREF c) {
  return (c >> 16) & 0xFF;
}

// ---- messages
enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_SETCURSOR = 0x0020,
  WM_SETFONT = 0x0030,
  WM_GETFONT = 0x0031,
  WM_NCCREATE = 0x0081,
  WM_NCDESTROY = 0x0082,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_COMMAND = 0x0111,
  WM_TIMER = 0x0113,
  WM_INITMENUPOPUP = 0x0117,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A,
  WM_ENTERMENULOOP = 0x0211,
  WM_EXITMENULOOP = 0x0212,
  WM_CAPTURECHANGED = 0x0215,
  WM_CANCELMODE = 0x001F,
  WM_MOUSEACTIVATE = 0x0021,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_INITDIALOG = 0x0110,
  WM_SYSCOMMAND = 0x0112,
  WM_CTLCOLOREDIT = 0x0133,
  WM_CTLCOLORLISTBOX = 0x0134,
  WM_CTLCOLORBTN = 0x0135,
  WM_CTLCOLORDLG = 0x0136,
  WM_CTLCOLORSCROLLBAR = 0x0137,
  WM_CTLCOLORSTATIC = 0x0138,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_NEXTDLGCTL = 0x0028,
  WM_GETDLGCODE = 0x0087,
  EM_SETMARGINS = 0x00D3,
  WM_USER = 0x0400,
  EM_GETSEL = 0x00B0,
  EM_SETSEL = 0x00B1,
  EM_LIMITTEXT = 0x00C5,
};

// mouse key flags in wParam
enum : WPARAM { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 0x10 };

// virtual keys
enum : UINT {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,  // Alt
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_DELETE = 0x2E,
  VK_LSHIFT = 0xA0,
};
enum : int { MA_ACTIVATE = 1, MA_NOACTIVATE = 3 };
enum : WPARAM { EC_LEFTMARGIN = 1, EC_RIGHTMARGIN = 2 };
enum : WORD { EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300 };

// ---- window styles, classes, long pointers
enum : DWORD {
  WS_OVERLAPPED = 0x00000000,
  WS_POPUP = 0x80000000,
  WS_CHILD = 0x40000000,
  WS_VISIBLE = 0x10000000,
  WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_BORDER = 0x00800000,
  WS_TABSTOP = 0x00010000,
  WS_CAPTION = 0x00C00000,  // WS_BORDER | WS_DLGFRAME
  WS_DLGFRAME = 0x00400000,
  WS_VSCROLL = 0x00200000,
  WS_HSCROLL = 0x00100000,
  WS_GROUP = 0x00020000,
  DS_MODALFRAME = 0x00000080,
  DS_NOIDLEMSG = 0x00000100,
  DS_SETFOREGROUND = 0x00000200,
  WS_EX_DLGMODALFRAME = 0x00000001,
  WS_EX_CLIENTEDGE = 0x00000200,
  WS_SYSMENU = 0x00080000,
  WS_EX_TOPMOST = 0x00000008,
  WS_EX_TOOLWINDOW = 0x00000080,
  ES_LEFT = 0x0000,
  ES_CENTER = 0x0001,
  ES_RIGHT = 0x0002,
  ES_AUTOHSCROLL = 0x0080,
};
enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008 };
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_STYLE = -16;
constexpr int GWLP_ID = -12;
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_SHOWNA = 8 };
enum : UINT {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOACTIVATE = 0x0010,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
};
enum : UINT { RDW_INVALIDATE = 0x0001, RDW_ERASE = 0x0004, RDW_UPDATENOW = 0x0100, RDW_ALLCHILDREN = 0x0080 };

struct CREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// ---- windows and messages
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc);
// A WS_CHILD window is placed in its parent's client area; any other window is a top-level window at
// screen coordinates (a WS_POPUP window's parent is only its owner).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
inline HWND CreateWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowExA(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// `after` HWND_TOPMOST or HWND_NOTOPMOST (without SWP_NOZORDER) keeps a top-level window above the others
// or lets it go; other stacking is not changed.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
HWND GetParent(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// Siblings are in creation order, GW_HWNDNEXT towards the later ones; GW_CHILD is the first child.
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };
HWND GetWindow(HWND hwnd, UINT relation);
// Offsets 0, 8, 16 ... of Get/SetWindowLongPtrA name the window bytes its class asked for (cbWndExtra).
constexpr int DWLP_USER = 8;
// Metrics of the screen and of the frames winui draws itself (there may be no window manager).
enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CYCAPTION = 4,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CYMENU = 15,
  SM_XVIRTUALSCREEN = 76,
  SM_YVIRTUALSCREEN = 77,
  SM_CXVIRTUALSCREEN = 78,
  SM_CYVIRTUALSCREEN = 79,
};
int GetSystemMetrics(int index);
enum : UINT { SPI_GETWORKAREA = 0x0030 };
BOOL SystemParametersInfoA(UINT action, UINT param, void* out, UINT winIni);
HWND GetAncestorTopLevel(HWND hwnd);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int room);
int GetWindowTextLengthA(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// SendMessage runs the procedure at once on the window's own thread; from another thread it waits until
// that thread next pumps. PostMessage queues for the window's thread.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
DWORD GetCurrentThreadId();

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
int ShowCursor(BOOL show);
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT* point);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
inline LPCSTR const IDC_ARROW = reinterpret_cast<LPCSTR>(32512);
UINT GetDoubleClickTime();
short GetKeyState(int virtualKey);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();
DWORD timeGetTime();
void Sleep(DWORD milliseconds);

// ---- scroll bars: a window's own (WS_VSCROLL, WS_HSCROLL; drawn by winui in its frame) and the SCROLLBAR
// control (SBS_VERT or horizontal). Presses report to the window, or for the control to its parent with the
// control in lParam, as posted WM_VSCROLL / WM_HSCROLL (LOWORD: the SB_ code, HIWORD: the position for
// SB_THUMBTRACK and SB_THUMBPOSITION). The position stays where it is until the owner sets it.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
constexpr DWORD SBS_HORZ = 0;
constexpr DWORD SBS_VERT = 1;
enum : int {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};
enum : UINT { SIF_RANGE = 1, SIF_PAGE = 2, SIF_POS = 4, SIF_TRACKPOS = 0x10, SIF_ALL = 0x17 };
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);  // the new position
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the old position
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// Parts of a window's frame (winui draws captions, frames, borders and client edges: there may be no window
// manager; a caption dragged with the left button moves its window).
enum : int { HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTHSCROLL = 6, HTVSCROLL = 7, HTBORDER = 18 };

// ---- Linux additions: the host's window, the idle pump, the error of the last call
// Wraps the host's native window (an X11 window id) as a parent for WS_CHILD windows. Null when there is no
// display or the window does not exist; the host's process is never stopped by a bad id.
HWND AttachNativeParent(std::uintptr_t nativeWindow);
// The native window id of a top-level winui window or of a wrapped parent (0: none).
std::uintptr_t GetNativeWindow(HWND hwnd);
// Pumps the backend's events, fires due timers, delivers finished pop-ups and dialogs, dispatches the
// calling thread's posted messages and paints. Plug-in editors call it from their idle.
void RunIdle();
// Hands a top-level window (with its children, timers and posted messages) to another thread, whose
// RunIdle then dispatches, paints and presents it: a window that must live on while no editor idles is
// pumped by a thread of its own.
BOOL SetWindowThread(HWND hwnd, DWORD thread);
// Whether the calling thread owns windows or has messages or answers waiting: whether it has to pump.
BOOL ThreadHasWindows();
DWORD GetLastError();
// Test mode: while answers are queued, each menu, message box or file dialog takes the first one instead of
// showing itself: a menu its command id ("0": dismissed), a message box the button (IDOK, IDCANCEL, IDYES,
// IDNO or the number), a file dialog the path ("": cancelled), the colour chooser "#RRGGBB" (else cancelled).
// The answer is delivered at the next RunIdle.
void QueueScriptedAnswer(const std::string& answer);
void ClearScriptedAnswers();

// ---- GDI
enum : int {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  HOLLOW_BRUSH = 5,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8,
  SYSTEM_FONT = 13,
  DEFAULT_GUI_FONT = 17,
};
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5 };
enum : int {
  COLOR_WINDOW = 5,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_MENU = 4,
  COLOR_MENUTEXT = 7,
};
enum : int {
  R2_BLACK = 1,
  R2_NOTMERGEPEN = 2,
  R2_MASKNOTPEN = 3,
  R2_NOTCOPYPEN = 4,
  R2_MASKPENNOT = 5,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOTMASKPEN = 8,
  R2_MASKPEN = 9,
  R2_NOTXORPEN = 10,
  R2_NOP = 11,
  R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13,
  R2_MERGEPENNOT = 14,
  R2_MERGEPEN = 15,
  R2_WHITE = 16,
};
enum : DWORD {
  SRCCOPY = 0x00CC0020,
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328,
  NOTSRCCOPY = 0x00330008,
  NOTSRCERASE = 0x001100A6,
  MERGECOPY = 0x00C000CA,
  MERGEPAINT = 0x00BB0226,
  PATCOPY = 0x00F00021,
  PATPAINT = 0x00FB0A09,
  PATINVERT = 0x005A0049,
  DSTINVERT = 0x00550009,
  BLACKNESS = 0x00000042,
  WHITENESS = 0x00FF0062,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : UINT {
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
  TA_UPDATECP = 1,
};
enum : UINT {
  DT_TOP = 0x0000,
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0001,
  DT_RIGHT = 0x0002,
  DT_VCENTER = 0x0004,
  DT_BOTTOM = 0x0008,
  DT_SINGLELINE = 0x0020,
  DT_NOCLIP = 0x0100,
  DT_CALCRECT = 0x0400,
  DT_NOPREFIX = 0x0800,
  DT_END_ELLIPSIS = 0x8000,
};
enum : DWORD { BI_RGB = 0 };
enum : UINT { DIB_RGB_COLORS = 0 };
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : int { LOGPIXELSX = 88, LOGPIXELSY = 90, BITSPIXEL = 12 };
enum : int { COLORONCOLOR = 3, HALFTONE = 4 };
enum : int { NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, ERROR_REGION = 0 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// GetDC(nullptr) is the screen's DC. Its pixels are a screen-sized bitmap of this process (XOR outlines
// drawn there are kept and read back, but not shown on the display).
HDC GetDC(HWND hwnd);
// The whole window, frame included (origin at the window's top-left corner).
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
HGDIOBJ GetStockObject(int which);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
HPEN CreatePen(int style, int width, COLORREF color);
// planes 1 and 1 bit per pixel (rows padded to 16 bits, a set bit is white) or 32 bits per pixel; other forms
// give null. bits may be null (all black).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The bitmap's top-left 8 × 8 pixels, repeated from the device origin.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
struct BITMAP {
  LONG bmType, bmWidth, bmHeight, bmWidthBytes;
  WORD bmPlanes, bmBitsPixel;
  void* bmBits;
};
int GetObjectA(HGDIOBJ object, int size, void* out);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH GetSysColorBrush(int index);
DWORD GetSysColor(int index);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int SelectClipRgn(HDC hdc, HRGN region);
// RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF and RGN_COPY; dest may be a or b.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN region, RECT* box);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
// The window takes the region (window coordinates) and owns it; null removes the shape. On X11 the window
// is shaped with XShape; headless, the shape is kept (GetWindowRgnBox) and the pixels are not cut.
int GetWindowRgnBox(HWND hwnd, RECT* box);
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// Nothing is drawn in the rectangle afterwards (until the clip is selected anew or the DC restored).
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
// Mapping modes: MM_TEXT (pixels, the default), MM_ISOTROPIC (one scale on both axes: the viewport extent is
// shrunk along the axis that would scale more) and MM_ANISOTROPIC. Coordinates of the drawing calls are
// mapped; pen widths and font sizes stay in pixels.
enum : int { MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);
int GetClipBox(HDC hdc, RECT* rect);
int GetDeviceCaps(HDC hdc, int index);
int MulDiv(int number, int numerator, int denominator);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
UINT SetTextAlign(HDC hdc, UINT align);
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// Filled with the brush and outlined with the pen, in the box's bounds (right and bottom excluded).
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
// Filled by the even-odd rule with the brush and outlined with the pen.
BOOL Polygon(HDC hdc, const POINT* points, int count);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop);

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL IsRectEmpty(const RECT* rect);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);

// ---- clipboard, by format number. On X11 a format n travels as the CLIPBOARD target
// WINUI_CLIPBOARD_FORMAT_<n>; without a display it stays in this process.
enum : UINT { GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040, GHND = 0x0042 };
using HGLOBAL = void*;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null on success
std::size_t GlobalSize(HGLOBAL block);
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the block; it must not be freed by the caller afterwards.
HGLOBAL SetClipboardData(UINT format, HGLOBAL block);
// The clipboard's block, valid until the clipboard is next changed; null when the format is not there.
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// ---- menus
enum : UINT {
  MF_STRING = 0x0000,
  MF_BYCOMMAND = 0x0000,
  MF_ENABLED = 0x0000,
  MF_UNCHECKED = 0x0000,
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010,
  MF_SEPARATOR = 0x0800,
  MF_MENUBARBREAK = 0x0020,  // the item starts a new column, with a line between the columns
  MF_MENUBREAK = 0x0040,     // the item starts a new column
  MF_BYPOSITION = 0x0400,
};
enum : UINT {
  TPM_LEFTALIGN = 0x0000,
  TPM_LEFTBUTTON = 0x0000,
  TPM_RIGHTBUTTON = 0x0002,
  TPM_RETURNCMD = 0x0100,
  TPM_NONOTIFY = 0x0080,
};
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text);
int GetMenuItemCount(HMENU menu);
UINT CheckMenuItem(HMENU menu, UINT id, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable);
// Changes an item's text, flags and id in place (MF_BYPOSITION or by command id); MF_POPUP takes a sub-menu.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
enum : UINT {
  MIIM_STATE = 0x001,
  MIIM_ID = 0x002,
  MIIM_SUBMENU = 0x004,
  MIIM_DATA = 0x020,
  MIIM_STRING = 0x040,
  MIIM_FTYPE = 0x100,
  MFT_STRING = 0x000,
  MFT_SEPARATOR = 0x800,
  MFT_MENUBARBREAK = 0x020,
  MFT_MENUBREAK = 0x040,
  MFS_ENABLED = 0x000,
  MFS_GRAYED = 0x003,
  MFS_DISABLED = 0x003,
  MFS_CHECKED = 0x008,
};
struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  UINT_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  void* hbmpItem;
};
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
// Fills what fMask asks for; with MIIM_STRING, dwTypeData/cch is the room and cch the length on return.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
// Changes what fMask names: MIIM_STRING the text, MIIM_STATE, MIIM_ID, MIIM_FTYPE (breaks, separator), MIIM_DATA.
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
// Shows the menu and returns at once: TRUE, or FALSE when there is no such menu or owner. The chosen item
// comes later as one WM_COMMAND (LOWORD(wParam) = its id) to the owner, and WM_EXITMENULOOP follows in
// every case, also when nothing was chosen. With TPM_RETURNCMD the call answers 0 ("nothing chosen yet",
// never an id that could match an item) and the choice still comes as the WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL EndMenu();

// ---- message boxes
enum : UINT {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNO = 0x4,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFBUTTON4 = 0x300,
  MB_SETFOREGROUND = 0x10000,
  MB_ICONERROR = 0x10,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
using MessageBoxCompletion = std::function<void(int button)>;
// Shows the box and returns TRUE at once (FALSE: it could not be shown, the completion is not called).
// The completion gets IDOK, IDCANCEL, IDYES or IDNO at a later RunIdle; closing with Escape gives the
// Cancel or No answer, Enter the default button.
BOOL MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, MessageBoxCompletion done);

// ---- dialogs from in-memory templates without controls (the dialog's procedure creates its controls at
// WM_INITDIALOG). Only the header is read; a template that lists controls is refused. Sizes are in dialog
// units (4 across and 8 down per character of the dialog font: 6 × 13 pixels here).
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x, y, cx, cy;
};
#pragma pack(pop)
using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);  // TRUE: handled (answer in DWLP_MSGRESULT)
constexpr int DWLP_MSGRESULT = 0;  // window byte slots of a dialog: 0 the message result, 8 DWLP_USER
using DialogCompletion = std::function<void(LRESULT result)>;
// Modal, on Linux terms: the owner is disabled, the dialog is shown (WM_INITDIALOG with the init parameter
// first) and the call returns at once with the dialog's window (null: it could not be made, the completion is
// not called; a dialog that ended in its WM_INITDIALOG is already gone). EndDialog's result reaches the
// completion at a later RunIdle, after the owner is enabled again.
HWND DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init,
                             DialogCompletion done);
// Modeless: the owner stays enabled; DestroyWindow ends it.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dialog, LRESULT result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog manager's keys: Tab and Shift+Tab move the focus among the WS_TABSTOP controls, Enter chooses
// the focused push button or else the default one (IDOK when there is none), Escape sends IDCANCEL. Keys
// reaching a dialog's windows go through it by themselves; true when the key was used.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int room);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
enum : UINT { DM_GETDEFID = 0x0400, DM_SETDEFID = 0x0401, DC_HASDEFID = 0x534B };
enum : LRESULT {
  DLGC_WANTARROWS = 0x0001,
  DLGC_WANTTAB = 0x0002,
  DLGC_WANTALLKEYS = 0x0004,
  DLGC_WANTCHARS = 0x0080,
  DLGC_DEFPUSHBUTTON = 0x0010,
  DLGC_UNDEFPUSHBUTTON = 0x0020,
  DLGC_BUTTON = 0x2000,
};

// ---- BUTTON: push buttons (BS_DEFPUSHBUTTON is the default one) and check boxes. A click reports
// WM_COMMAND (id, BN_CLICKED) with the button in lParam to the parent; an automatic check box toggles first.
constexpr DWORD BS_PUSHBUTTON = 0;
constexpr DWORD BS_DEFPUSHBUTTON = 1;
constexpr DWORD BS_CHECKBOX = 2;
constexpr DWORD BS_AUTOCHECKBOX = 3;
constexpr DWORD BS_TYPEMASK = 0xF;
enum : UINT { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5 };
enum : UINT { BST_UNCHECKED = 0, BST_CHECKED = 1 };
enum : WORD { BN_CLICKED = 0 };

// ---- LISTBOX: one column of texts, one selection, its own vertical scroll bar with WS_VSCROLL. With
// LBS_NOTIFY the parent gets WM_COMMAND (id, LBN_SELCHANGE) when the user changes the selection and
// (id, LBN_DBLCLK) on a double click; colours come from WM_CTLCOLORLISTBOX.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
enum : UINT {
  LB_ADDSTRING = 0x0180,
  LB_INSERTSTRING = 0x0181,
  LB_DELETESTRING = 0x0182,
  LB_RESETCONTENT = 0x0184,
  LB_SETCURSEL = 0x0186,
  LB_GETCURSEL = 0x0188,
  LB_GETTEXT = 0x0189,
  LB_GETTEXTLEN = 0x018A,
  LB_GETCOUNT = 0x018B,
  LB_GETTOPINDEX = 0x018E,
  LB_SETTOPINDEX = 0x0197,
  LB_GETITEMDATA = 0x0199,
  LB_SETITEMDATA = 0x019A,
  LB_GETITEMHEIGHT = 0x01A1,
  LB_FINDSTRINGEXACT = 0x01A2,
};
constexpr LRESULT LB_ERR = -1;
enum : WORD { LBN_SELCHANGE = 1, LBN_DBLCLK = 2 };

// ---- Open and Save dialogs
enum : DWORD {
  OFN_HIDEREADONLY = 0x00000004,
  OFN_NOCHANGEDIR = 0x00000008,
  OFN_OVERWRITEPROMPT = 0x00000002,
  OFN_FILEMUSTEXIST = 0x00001000,
  OFN_LONGNAMES = 0x00200000,
  OFN_ENABLESIZING = 0x00800000,
};
struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and pattern, each ending in a zero, then one more zero
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;     // initial name in, nothing written: the answer comes through the completion
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
};
// ok: a file was chosen; path and the 1-based filter index then hold the choice. Not ok with
// CommDlgExtendedError() == 0: cancelled.
using FileDialogCompletion = std::function<void(BOOL ok, const std::string& path, DWORD filterIndex)>;
BOOL GetOpenFileNameA(const OPENFILENAMEA* dialog, FileDialogCompletion done);
BOOL GetSaveFileNameA(const OPENFILENAMEA* dialog, FileDialogCompletion done);
DWORD CommDlgExtendedError();

// ---- the colour chooser: basic colours, the 16 custom colours, red, green and blue fields and a preview
enum : DWORD { CC_RGBINIT = 0x00000001, CC_FULLOPEN = 0x00000002 };
struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  COLORREF rgbResult;      // the starting colour with CC_RGBINIT (else black); the answer: the completion's
  COLORREF* lpCustColors;  // 16 colours "Add to Custom Colours" writes into; must live until the completion
  DWORD Flags;             // the fields are always shown (CC_FULLOPEN is the only form)
  LPARAM lCustData;
};
// ok: the user confirmed, colour holds the choice; else colour is the starting one. The completion is dropped
// with the owner window.
using ChooseColorCompletion = std::function<void(BOOL ok, COLORREF colour)>;
BOOL ChooseColorA(const CHOOSECOLORA* chooser, ChooseColorCompletion done);

}  // namespace winui
