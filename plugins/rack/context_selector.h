// The Context Selector: the modal dialog in which the user keeps, chooses or creates the context file and
// sets whether it is asked for at every start. The editor's context box reselects through it; the first
// editor of a process shows it when the context store asked for it at start.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/winui/winui.h"

struct ContextSelectorRecord {
  char path[2048];
  char previous[2048];
  int x, y, width, height;
  winui::HWND checkBox;
  std::uint32_t popup;
};

// Asks first (Yes/No); with Yes closes the context file, runs the selector, writes both settings and opens
// the file chosen. `done` (optional) runs when it is over.
void ContextStore_Reselect(void* instance, winui::HWND owner, std::function<void()> done = {});
// The selector at the first editor open, on the file in use (the default file when none could be opened).
void ContextSelector_RunAtStart(winui::HWND owner, std::function<void()> done = {});

// The open selector's window and record (null when none).
winui::HWND ContextSelector_Window();
ContextSelectorRecord* ContextSelector_Record();
