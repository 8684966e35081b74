// The filter windows belong to the editor. The engine reaches them only through these calls, which do
// nothing until the editor installs its functions.
#pragma once

struct RackEngine;
struct RackSlot;

struct FilterWindowHooks {
  void (*show)(RackSlot* slot, int x, int y, void* owner);
  void (*close)(RackSlot* slot);
  void (*closeAll)(RackEngine* engine);
  void (*redraw)(RackSlot* slot);
  void (*enable)(RackSlot* slot, int enabled);
  void (*setTitle)(RackSlot* slot);
};

void FilterWindow_SetHooks(const FilterWindowHooks* hooks);
void FilterWindow_Show(RackSlot* slot, int x, int y, void* owner);
void FilterWindow_Close(RackSlot* slot);
void FilterWindow_CloseAll(RackEngine* engine);
void FilterWindow_Redraw(RackSlot* slot);
void FilterWindow_Enable(RackSlot* slot, int enabled);
void FilterWindow_SetTitle(RackSlot* slot);
