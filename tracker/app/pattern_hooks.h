#pragma once
// Binds the pattern window and the key map into the program: the window is made beside the main window,
// the docked panel draws the grid, and the key map's commands reach the main window's.
namespace sorv {

class TVQ2Form;
void InstallPatternHooks(TVQ2Form& window);

}  // namespace sorv
