// The filter chooser: the modal "Direct-X plug-in List" of the catalogue's names with OK and Cancel. It opens
// where the user clicked, keeps the size the user gave it (after OK only) and remembers the last filter chosen.
#pragma once

#include <functional>

#include "platform/winui/winui.h"

// The chosen catalogue index, or -1 when the user cancelled.
using FilterChooserDone = std::function<void(int index)>;

// Closes a chooser that is still open and shows a new one at the screen point (x, y); the font of the
// buttons is bits 8 to 11 of the style word; preselect -1 means the last choice. Answers 1 when the dialog
// is shown (the choice reaches `done` later, at an idle call) and 0 when it could not be made.
int FilterChooser_Run(winui::HWND owner, unsigned style, int x, int y, int preselect, FilterChooserDone done);

// The open chooser's window (null when none), its list box, the remembered size and the last choice.
winui::HWND FilterChooser_Window();
winui::HWND FilterChooser_List();
void FilterChooser_RememberedSize(int* width, int* height);
int FilterChooser_LastChoice();
// Back to the first-run values (260 by 480, no last choice).
void FilterChooser_Reset();
