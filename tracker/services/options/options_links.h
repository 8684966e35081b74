#pragma once
// The main window's side of the options dialog and the windows dialog: makes both dialogs once for the main
// window, binds its Configuration command to the options dialog and answers the dialogs' questions.
#include <functional>

namespace sorv {

class TVQ2Form;

// Makes TWinForm and TConfigForm (kept for the whole run) and binds "mconfig" and "tconfigb".
// `chat_colours` gives the chat window the colours after the display settings were applied.
void CreateOptionsForms(TVQ2Form& window, std::function<void()> chat_colours);

}  // namespace sorv
