#pragma once
// The browser window docked into the main window's browser panel, with what it asks of the main window.
namespace sorv {

class TVQ2Form;

// Makes the browser in the panel, installs it as the song's library services and rebuilds its module node
// after every load.
void CreateBrowser(TVQ2Form& window);

}  // namespace sorv
