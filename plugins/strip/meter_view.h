// The link of a strip engine to the process's meter refresh. Every engine's view is registered with the
// one periodic thread of the process; every 10 ms it looks for a new meter frame of its engine, turns it
// into bar values in dB with fixed fall rates, stores them back in the engine and lets the engine draw the
// editor's bars.
#pragma once

#include <cstdint>
#include <mutex>

#include "plugins/strip/meter_bar.h"
#include "plugins/strip/meter_engine.h"

struct PeriodicThread;

using MeterViewCallback = void (*)(MeterEngine* engine);

struct MeterView {
  MeterEngine* engine;
  std::int32_t slot;
  std::int32_t lastFrame;
  MeterReading reading;  // the newest frame
  MeterBar bars[3];      // input, reduction, output
  std::int32_t cellIndex;
  float display[6];  // dB: input, reduction and output bars, then their holds
  MeterViewCallback callback;
};

constexpr float kMeterBarFallDb = 1.8f;
constexpr float kMeterHoldFallDb = 0.05f;
constexpr int kMeterRefreshMs = 10;
extern const char* const kMeterThreadName;

// Counted per process: the first acquisition starts the periodic thread, the last release ends it.
int MeterWindow_Acquire(winui::HINSTANCE instance);
void MeterWindow_Release();
PeriodicThread* MeterWindow_Thread();
void MeterWindow_Open();

constexpr const char* kMeterWindowClass = "Corvandel_0001\xC2\xA9Kadrisel";
constexpr const char* kMeterWindowTitle = "KQ Corvan Dell V1 meters";
constexpr int kMeterIconSize = 32;  // the class's icon (101), drawn at the first acquisition
constexpr const char* kMeterWindowKey = "Tesmond_Audio\\QELM\\Corvandel";
constexpr const char* kMeterWindowAlwaysVisible = "Always Visible";
constexpr winui::UINT kMeterWhereCommand = 1, kMeterAlwaysVisibleCommand = 500, kMeterOptionsCommand = 600;

winui::LRESULT MeterWindow_Proc(winui::HWND w, winui::UINT message, winui::WPARAM wParam,
                                winui::LPARAM lParam);
void MeterWindow_Paint(winui::HWND w, winui::HDC dc);
// The rectangle of cell `index` among `cells` in a client rectangle; all zero without cells.
winui::RECT MeterWindow_CellRectIn(const winui::RECT& client, std::uint32_t cells, int index);
winui::RECT MeterWindow_CellRect(int index);
// The window, null while it is closed; its rectangle on screen (kept across openings), the Always Visible
// flag, its menu and the cell count.
winui::HWND MeterWindow_Handle();
// Held while the meter thread draws into a window; withdrawing a window from it takes it too.
std::mutex& MeterWindow_DrawLock();
winui::RECT MeterWindow_Placement();
int MeterWindow_AlwaysVisible();
winui::HMENU MeterWindow_Menu();
std::uint32_t MeterWindow_CellCount();

int MeterView_Attach(MeterView* view, MeterEngine* engine, MeterViewCallback callback);
void MeterView_Detach(MeterView* view);
int MeterView_Tick(void* view, std::uint32_t callCount, std::int32_t index);
void MeterView_Update(MeterView* view);

// What the engine does at creation and destruction: acquire the meter window and attach a view, and the
// reverse; the view is detached, and the thread has dropped it, before the engine is freed.
void MeterView_CreateFor(MeterEngine* engine);
void MeterView_DestroyFor(MeterEngine* engine);
