#include "plugins/strip/meter_view.h"

void MeterView_CreateFor(MeterEngine*) {}
void MeterView_DestroyFor(MeterEngine*) {}
void MeterWindow_Open() {}
