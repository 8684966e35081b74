#include "plugins/strip/meter_view.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "plugins/controls/winutil.h"
#include "plugins/strip/periodic_thread.h"

const char* const kMeterThreadName = "KQ-Corvandel{291BC5BE-9EDF-4f27-B1E4-781EAC6A5113}";

namespace {

struct WindowState {
  std::mutex lock;
  int acquisitions = 0;
  winui::HINSTANCE instance = nullptr;
  PeriodicThread* thread = nullptr;
  std::uint32_t cellCount = 0;
};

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

}  // namespace

int MeterWindow_Acquire(winui::HINSTANCE instance) {
  WindowState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.acquisitions++ == 0) {
    s.instance = instance;
    s.cellCount = 0;
    s.thread = PeriodicThread_Create(kMeterThreadName, kMeterRefreshMs);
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
}

PeriodicThread* MeterWindow_Thread() {
  WindowState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.thread;
}

// The floating window itself comes with the editor; until then there is nothing to open.
void MeterWindow_Open() {}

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
  std::lock_guard<std::mutex> hold(s.lock);
  s.cellCount = PeriodicThread_Count(thread);
  return 1;
}

void MeterView_Detach(MeterView* view) {
  if (!view || view->slot < 1) return;
  PeriodicThread* thread = MeterWindow_Thread();
  PeriodicThread_Remove(thread, view->slot);
  view->slot = 0;
  WindowState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.cellCount = PeriodicThread_Count(thread);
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
