// The filter windows: one modeless window per slot hosting the filter's first property page under a strip
// with BYPASS and OPTION (information, presets, the choice of page, the "Windows" submenu and the filter's
// own presets). They are installed as the engine's filter-window functions when an editor opens.
//
// A window belongs to the editor's thread: a slot emptied on another thread (a host loading a state) posts
// its window a close message and lets go of it at once.
#pragma once

#include "platform/winui/winui.h"
#include "plugins/rack/rack_engine.h"

// Installs the window functions for the calling (user-interface) thread.
void FilterWindows_Install();

struct FilterWindowGeometry {
  winui::RECT pageArea;
  int optionX;
  int fullWidth, fullHeight;
};
// The window's geometry for a first page of cx by cy.
FilterWindowGeometry FilterWindow_Geometry(int cx, int cy, int frame, int caption);

// 0 when the window opened (or was brought back), -1 when the slot has no filter with pages.
int FilterWindow_ShowAt(RackEngine* engine, int slot, int x, int y, winui::HWND owner);
// Closes the slot's window, remembering its place; 0, or -1 when there is none.
int FilterWindow_CloseWindow(RackEngine* engine, int slot);
void FilterWindow_MinimizeAll(RackEngine* engine);
void FilterWindow_RestoreAll(RackEngine* engine);
// Arrangements on a screen of width by height (the full-screen area when both are 0).
void FilterWindow_Cascade(RackEngine* engine, int diagonal, int width = 0, int height = 0);
void FilterWindow_Tile(RackEngine* engine, int width = 0, int height = 0);
void FilterWindow_ToggleBypass(RackSlot* slot);
// The text of the "Filter Info" box.
std::string FilterWindow_InfoText(RackEngine* engine, int slot);

// For the editor and tests: the slot's window, its OPTION menu, its remembered place and full size.
winui::HWND FilterWindow_Of(RackSlot* slot);
winui::HMENU FilterWindow_OptionMenu(RackSlot* slot);
void FilterWindow_Place(RackSlot* slot, int* left, int* top, int* fullWidth, int* fullHeight);
