#pragma once
// Binds the update check to the program's hooks and the web page items to the main window's menus.
namespace sorv {

class TVQ2Form;

void InstallOnlineHooks(TVQ2Form& window);

}  // namespace sorv
