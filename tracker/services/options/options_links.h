#pragma once
// The main window's side of the options dialog and the windows dialog: makes both dialogs once for the main
// window, binds its Configuration command to the options dialog and answers the dialogs' questions.
namespace sorv {

class TVQ2Form;

// Makes TWinForm and TConfigForm (kept for the whole run) and binds "mconfig" and "tconfigb".
void CreateOptionsForms(TVQ2Form& window);

}  // namespace sorv
