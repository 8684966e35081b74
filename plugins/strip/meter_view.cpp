#include "plugins/strip/meter_view.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "plugins/controls/welkor.h"
#include "plugins/controls/winutil.h"
#include "plugins/strip/meter_options.h"
#include "plugins/strip/periodic_thread.h"

using namespace winui;

const char* const kMeterThreadName = "KQ-Corvandel{291BC5BE-9EDF-4f27-B1E4-781EAC6A5113}";

namespace {

struct WindowState {
  std::mutex lock;
  int acquisitions = 0;
  winui::HINSTANCE instance = nullptr;
  PeriodicThread* thread = nullptr;
  std::uint32_t cellCount = 0;
  // The floating window. The meter thread draws into it under `drawing`; the window is withdrawn under the
  // same lock before it is destroyed, so that no pass draws into a window that is going away.
  std::mutex drawing;
  std::atomic<HWND> window{nullptr};
  HMENU menu = nullptr;
  RECT client{};
  RECT placement{0, 0, 200, 100};
  std::int32_t alwaysVisible = 1;
  POINT lastRightClick{};
  WindowMover mover{};
  bool classRegistered = false;
  HBITMAP icon = nullptr;  // the class's icon 101
  // The meter thread's window thread id, known from its first pass: the window is handed to it, so that it
  // is dispatched, painted and shown while no editor idles.
  std::atomic<DWORD> pumpThread{0};
};

// Frame bits winui has no names for (a sizing border, a minimise box): the window manager decorates.
constexpr DWORD kThickFrame = 0x00040000, kMinimizeBox = 0x00020000;

WindowState& state() {
  static WindowState s;
  return s;
}

// The engine's full scale, 20·log10(262143), as the single-precision constant.
constexpr float kFullScaleDb = 108.37077f;

void follow(float& bar, float& hold, float level, float floor) {
  bar = std::fmax(bar - kMeterBarFallDb, floor);
  if (level > bar) bar = level;
  hold -= kMeterHoldFallDb;
  if (level > hold) hold = level;
}

void readAlwaysVisible(WindowState& s) {
  std::int32_t flag = 0;
  if (WinUtil_RegReadBinary(kMeterWindowKey, kMeterWindowAlwaysVisible, &flag, 4))
    s.alwaysVisible = flag != 0;
}

void storeRect(const char* const names[4], const RECT& r) {
  const std::int32_t v[4] = {r.left, r.top, r.right, r.bottom};
  for (int i = 0; i < 4; ++i) WinUtil_RegWriteBinary(kMeterWindowKey, names[i], &v[i], 4);
}

constexpr const char* kPositionNames[4] = {"Window x0", "Window y0", "Window x1", "Window y1"};

// The stored rectangle; every value must be there, and the size must be positive and fit the screen,
// else the process-wide rectangle is used.
RECT openingRect(const WindowState& s) {
  std::int32_t v[4];
  for (int i = 0; i < 4; ++i)
    if (!WinUtil_RegReadBinary(kMeterWindowKey, kPositionNames[i], &v[i], 4)) return s.placement;
  const int w = v[2] - v[0], h = v[3] - v[1];
  if (w <= 0 || h <= 0 || w > GetSystemMetrics(SM_CXSCREEN) || h > GetSystemMetrics(SM_CYSCREEN))
    return s.placement;
  return RECT{v[0], v[1], v[2], v[3]};
}

// Icon 101, 32 × 32: three meter bars on black, input and output green with a white hold line, the
// reduction between them blue and hanging from the top.
HBITMAP MakeIcon() {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP icon = CreateCompatibleBitmap(nullptr, kMeterIconSize, kMeterIconSize);
  if (!dc || !icon) {
    if (dc) DeleteDC(dc);
    return icon;
  }
  HGDIOBJ old = SelectObject(dc, icon);
  auto box = [dc](int l, int t, int r, int b, COLORREF c) {
    const RECT rect{l, t, r, b};
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  };
  box(0, 0, 32, 32, RGB(0, 0, 0));
  box(3, 12, 10, 30, RGB(0, 215, 5));
  box(3, 8, 10, 10, RGB(255, 255, 255));
  box(13, 2, 19, 14, RGB(98, 169, 189));
  box(22, 18, 29, 30, RGB(0, 215, 5));
  box(22, 14, 29, 16, RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  return icon;
}

// Takes the window away from the meter thread (waiting for a pass that draws into it) and destroys it.
void withdrawAndDestroy(WindowState& s) {
  HWND w;
  {
    std::lock_guard<std::mutex> hold(s.drawing);
    w = s.window.exchange(nullptr);
  }
  if (w) DestroyWindow(w);
}

// After each pass of the meter thread: the floating window's events, paints and presentation (and those of
// the dialogs it opens), while it has any.
void Pump(void*) {
  state().pumpThread.store(GetCurrentThreadId());
  if (ThreadHasWindows()) RunIdle();
}

// The meter thread's id, once its first pass has run (0: none came in time, or there is no thread).
DWORD PumpThread(const WindowState& s) {
  if (!s.thread) return 0;
  for (int i = 0; i < 200 && !s.pumpThread.load(); ++i) Sleep(5);
  return s.pumpThread.load();
}

// Above the other windows (the window manager's "above" state) or not.
void setTopMost(HWND w, bool on) {
  SetWindowPos(w, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

}  // namespace

int MeterWindow_Acquire(winui::HINSTANCE instance) {
  WindowState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.acquisitions++ == 0) {
    s.instance = instance;
    s.cellCount = 0;
    if (!s.classRegistered) {
      WNDCLASSA wc{};
      wc.style = CS_HREDRAW | CS_VREDRAW;
      wc.cbWndExtra = 4;
      wc.lpfnWndProc = MeterWindow_Proc;
      wc.hInstance = instance;
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      if (!s.icon) s.icon = MakeIcon();
      wc.hIcon = s.icon;
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      wc.lpszClassName = kMeterWindowClass;
      s.classRegistered = RegisterClassA(&wc) != 0;
    }
    readAlwaysVisible(s);
    s.pumpThread.store(0);
    s.thread = PeriodicThread_Create(kMeterThreadName, kMeterRefreshMs);
    PeriodicThread_SetIdle(s.thread, Pump, nullptr);
  }
  return 1;
}

void MeterWindow_Release() {
  WindowState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (--s.acquisitions > 0) return;
  s.acquisitions = 0;
  PeriodicThread_Destroy(s.thread);
  s.thread = nullptr;
  s.pumpThread.store(0);
  // The thread that pumped the window has ended: the window (and what it owns) goes on this one.
  withdrawAndDestroy(s);
  if (s.classRegistered) UnregisterClassA(kMeterWindowClass, s.instance);
  s.classRegistered = false;
  if (s.icon) DeleteObject(s.icon);
  s.icon = nullptr;
}

PeriodicThread* MeterWindow_Thread() {
  WindowState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.thread;
}

void MeterWindow_Open() {
  WindowState& s = state();
  if (HWND w = s.window.load()) {
    InvalidateRect(w, nullptr, TRUE);
    return;
  }
  if (!s.classRegistered) return;
  const RECT r = openingRect(s);
  HWND w =
      CreateWindowExA(s.alwaysVisible ? DWORD{WS_EX_TOPMOST} : DWORD{0}, kMeterWindowClass, kMeterWindowTitle,
                      WS_VISIBLE | WS_DLGFRAME | WS_SYSMENU | kThickFrame | kMinimizeBox, r.left, r.top,
                      r.right - r.left, r.bottom - r.top, nullptr, nullptr, s.instance, nullptr);
  if (!w) return;
  if (s.alwaysVisible) setTopMost(w, true);
  ShowWindow(w, SW_SHOW);
  // From here on the meter thread drives the window; without that thread the editor's idle does.
  if (const DWORD pump = PumpThread(s)) SetWindowThread(w, pump);
}

std::mutex& MeterWindow_DrawLock() {
  return state().drawing;
}

HWND MeterWindow_Handle() {
  return state().window.load();
}
RECT MeterWindow_Placement() {
  WindowState& s = state();
  RECT r;
  if (HWND w = s.window.load(); w && GetWindowRect(w, &r)) s.placement = r;
  return s.placement;
}
int MeterWindow_AlwaysVisible() {
  return state().alwaysVisible;
}
HMENU MeterWindow_Menu() {
  return state().menu;
}
std::uint32_t MeterWindow_CellCount() {
  return state().cellCount;
}

RECT MeterWindow_CellRectIn(const RECT& client, std::uint32_t cells, int index) {
  const int n = static_cast<int>(cells);
  if (n <= 0) return RECT{0, 0, 0, 0};
  int W = client.right - client.left, H = client.bottom - client.top, c = n, w = W / c;
  if (w < 30 && H > 100) {
    c = (n & 1) + (n >> 1);
    H >>= 1;
    w = W / c;
  }
  const int row = index / c, column = index % c;
  RECT r;
  r.left = client.left + w * column;
  r.right = r.left + w - 1;
  r.top = client.top + (row > 0 ? H : 0);
  r.bottom = r.top + H - 15;
  return r;
}

RECT MeterWindow_CellRect(int index) {
  WindowState& s = state();
  return MeterWindow_CellRectIn(s.client, s.cellCount, index);
}

void MeterWindow_Paint(HWND w, HDC dc) {
  WindowState& s = state();
  SelectObject(dc, Welkor_GetBrush(10));
  SelectObject(dc, Welkor_GetPen(11));
  SetTextColor(dc, Welkor_GetColor(15));
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, Welkor_GetFont(4));
  // No cells (no view could attach): the background alone.
  if (s.cellCount == 0) return;
  const RECT first = MeterWindow_CellRect(0);
  if ((first.right - first.left) / 3 - 4 < 3 || first.bottom - first.top < 20) {
    TextOutA(dc, 2, 2, "Not enough", 10);
    TextOutA(dc, 2, 14, "place...", 8);
    return;
  }
  (void)w;
  for (std::uint32_t i = 0; i < s.cellCount; ++i) {
    const RECT r = MeterWindow_CellRect(static_cast<int>(i));
    RECT label{r.left, r.bottom, r.right, r.bottom + 13};
    MoveToEx(dc, r.right - 1, r.bottom + 12, nullptr);
    LineTo(dc, r.right - 1, 0);
    MoveToEx(dc, r.right - 2, r.bottom + 12, nullptr);
    LineTo(dc, r.right - 2, 0);
    Rectangle(dc, label.left, label.top, label.right, label.bottom);
    char number[16];
    std::snprintf(number, sizeof number, "%i", static_cast<int>(i + 1));
    DrawTextA(dc, number, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

LRESULT MeterWindow_Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowState& s = state();
  switch (message) {
    case WM_CREATE:
      s.window.store(w);
      s.menu = CreatePopupMenu();
      AppendMenuA(s.menu, MF_STRING, kMeterAlwaysVisibleCommand, "Always Visible");
      // A client cannot add to the window manager's menu: the finding entry and the options join this one.
      AppendMenuA(s.menu, MF_STRING, kMeterWhereCommand, "Where is this window !?");
      AppendMenuA(s.menu, MF_STRING, kMeterOptionsCommand, "Display options...");
      WindowMover_Init(&s.mover, w);
      return 0;
    case WM_DESTROY: {
      // winui reports no moves or sizes: the rectangle is taken as the window leaves.
      RECT r;
      if (GetWindowRect(w, &r)) s.placement = r;
      storeRect(kPositionNames, s.placement);
      if (s.menu) DestroyMenu(s.menu);
      s.menu = nullptr;
      std::lock_guard<std::mutex> hold(s.drawing);
      if (s.window.load() == w) s.window.store(nullptr);
      return 0;
    }
    case WM_MOVE:
    case WM_SIZE: {
      RECT r;
      if (GetWindowRect(w, &r)) s.placement = r;
      GetClientRect(w, &s.client);
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      {
        // The meter thread lays its bars out from the same rectangle.
        std::lock_guard<std::mutex> hold(s.drawing);
        GetClientRect(w, &s.client);
        MeterWindow_Paint(w, dc);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE:
      withdrawAndDestroy(s);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kMeterAlwaysVisibleCommand: {
          s.alwaysVisible = s.alwaysVisible ? 0 : 1;
          setTopMost(w, s.alwaysVisible != 0);
          const std::int32_t flag = s.alwaysVisible;
          WinUtil_RegWriteBinary(kMeterWindowKey, kMeterWindowAlwaysVisible, &flag, 4);
          break;
        }
        case kMeterWhereCommand:
          ShowWindow(w, SW_SHOW);
          SetWindowPos(w, HWND_TOPMOST, 0, 0, 200, 200, SWP_SHOWWINDOW);
          break;
        case kMeterOptionsCommand:
          MeterOptions_Open(w, kMeterOptionReduction, s.lastRightClick.x, s.lastRightClick.y);
          break;
        default:
          break;
      }
      return 1;
    case WM_LBUTTONDOWN:
      WindowMover_Begin(&s.mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 1;
    case WM_MOUSEMOVE:
      WindowMover_Move(&s.mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 1;
    case WM_LBUTTONUP:
      WindowMover_End(&s.mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 1;
    case WM_RBUTTONDOWN: {
      CheckMenuItem(s.menu, kMeterAlwaysVisibleCommand, s.alwaysVisible == 1 ? MF_CHECKED : MF_UNCHECKED);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(w, &p);
      s.lastRightClick = p;
      TrackPopupMenu(s.menu, 0, p.x, p.y, 0, w, nullptr);
      return 1;
    }
    default:
      break;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

int MeterView_Attach(MeterView* view, MeterEngine* engine, MeterViewCallback callback) {
  if (!view || !engine) return 0;
  std::memset(view, 0, sizeof *view);
  const float display[6] = {-200.0f, 0.0f, -200.0f, -200.0f, 0.0f, -200.0f};
  std::memcpy(view->display, display, sizeof display);
  view->reading.minGain = 1.0f;
  for (MeterBar& bar : view->bars) MeterBar_Init(&bar, MeterDisplaySettings_Get(), 2);
  MeterBar_SetRange(&view->bars[0], -43.0f, 6.0f);
  MeterBar_SetRange(&view->bars[1], -33.0f, 0.0f);
  MeterBar_SetRange(&view->bars[2], -43.0f, 6.0f);
  view->engine = engine;
  view->callback = callback;
  PeriodicThread* thread = MeterWindow_Thread();
  if (!thread) return 0;
  const std::int32_t slot = PeriodicThread_Add(thread, MeterView_Tick, view);
  if (slot < 1) return 0;
  view->slot = slot;
  view->cellIndex = slot - 1;
  WindowState& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.cellCount = PeriodicThread_Count(thread);
  }
  if (HWND w = s.window.load()) InvalidateRect(w, nullptr, TRUE);
  return 1;
}

void MeterView_Detach(MeterView* view) {
  if (!view || view->slot < 1) return;
  PeriodicThread* thread = MeterWindow_Thread();
  PeriodicThread_Remove(thread, view->slot);
  view->slot = 0;
  WindowState& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.cellCount = PeriodicThread_Count(thread);
  }
  if (HWND w = s.window.load()) InvalidateRect(w, nullptr, TRUE);
}

int MeterView_Tick(void* user, std::uint32_t, std::int32_t) {
  auto* view = static_cast<MeterView*>(user);
  if (!view || !view->engine) return -1;
  const std::int32_t counter = MeterEngine_ReadMeters(view->engine, view->lastFrame, &view->reading);
  if (counter == view->lastFrame) return 0;
  view->lastFrame = counter;
  MeterView_Update(view);
  return 0;
}

void MeterView_Update(MeterView* view) {
  if (!view) return;
  float* d = view->display;
  const MeterReading& r = view->reading;
  const float input = r.inputPeak < 1e-10f ? -200.0f : 20.0f * std::log10(r.inputPeak) - kFullScaleDb;
  follow(d[0], d[3], input, -200.0f);
  const float reduction = r.minGain < 1e-5f ? 100.0f : -20.0f * std::log10(r.minGain);
  follow(d[1], d[4], reduction, 0.0f);
  const float output = r.outputPeak < 1e-10f ? -200.0f : 20.0f * std::log10(r.outputPeak);
  follow(d[2], d[5], output, -200.0f);
  if (view->engine)
    for (int i = 0; i < 6; ++i) view->engine->editorMeters[i].store(d[i], std::memory_order_relaxed);
  WindowState& s = state();
  {
    std::lock_guard<std::mutex> hold(s.drawing);
    if (HWND w = s.window.load(); w && s.cellCount > 0) {
      GetClientRect(w, &s.client);
      const RECT cell = MeterWindow_CellRect(view->cellIndex);
      const int third = (cell.right - cell.left) / 3, height = cell.bottom - cell.top;
      for (int k = 0; k < 3; ++k)
        MeterBar_Layout(&view->bars[k], cell.left + 2 + k * third, cell.top, third - 4, height);
      if (HDC dc = GetDC(w)) {
        MeterBar_DrawLevel(&view->bars[0], dc, d[0], -200.0f, d[3]);
        MeterBar_DrawReduction(&view->bars[1], dc, d[1], 0.0f, d[4]);
        MeterBar_DrawLevel(&view->bars[2], dc, d[2], -200.0f, d[5]);
        ReleaseDC(w, dc);
      }
    }
  }
  if (view->callback) view->callback(view->engine);
}

void MeterView_CreateFor(MeterEngine* engine) {
  MeterWindow_Acquire(WinUtil_GetInstance());
  engine->meterView = new (std::nothrow) MeterView;
  // Without a view (no thread, no memory) the strip works without meters.
  if (engine->meterView && !MeterView_Attach(engine->meterView, engine, MeterEngine_DrawEditorMeters)) {
    delete engine->meterView;
    engine->meterView = nullptr;
  }
}

void MeterView_DestroyFor(MeterEngine* engine) {
  if (engine->meterView) {
    MeterView_Detach(engine->meterView);
    delete engine->meterView;
    engine->meterView = nullptr;
  }
  MeterWindow_Release();
}
