#include "plugins/rack/filter_window.h"

namespace {
FilterWindowHooks gHooks{};
}

void FilterWindow_SetHooks(const FilterWindowHooks* hooks) { gHooks = hooks ? *hooks : FilterWindowHooks{}; }
void FilterWindow_Show(RackSlot* slot, int x, int y, void* owner) {
  if (gHooks.show && slot) gHooks.show(slot, x, y, owner);
}
void FilterWindow_Close(RackSlot* slot) {
  if (gHooks.close && slot) gHooks.close(slot);
}
void FilterWindow_CloseAll(RackEngine* engine) {
  if (gHooks.closeAll && engine) gHooks.closeAll(engine);
}
void FilterWindow_Redraw(RackSlot* slot) {
  if (gHooks.redraw && slot) gHooks.redraw(slot);
}
void FilterWindow_Enable(RackSlot* slot, int enabled) {
  if (gHooks.enable && slot) gHooks.enable(slot, enabled);
}
void FilterWindow_SetTitle(RackSlot* slot) {
  if (gHooks.setTitle && slot) gHooks.setTitle(slot);
}
