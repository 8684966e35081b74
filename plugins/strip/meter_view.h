// The link of a strip engine to the process's meter refresh: each engine's view is served by the periodic
// thread, which turns the engine's published frames into bar values in dB and draws the bars.
#pragma once

#include <cstdint>

#include "plugins/strip/meter_engine.h"

// Called by the engine at creation and destruction: acquire the meter window and attach a view, and the
// reverse (the view is detached, and the thread has dropped it, before the engine is freed).
void MeterView_CreateFor(MeterEngine* engine);
void MeterView_DestroyFor(MeterEngine* engine);
void MeterWindow_Open();
