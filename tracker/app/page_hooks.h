#pragma once
// The main window's plug-in page as the program runs it: made in the page control's `ppage`, kept in step
// with the plug-in slots.
namespace sorv {

class TVQ2Form;

// The instrument page's widgets into the main window's page control; the song core's list refills reach them.
void InstallInstrumentPage(TVQ2Form& window);
void InstallPluginPage(TVQ2Form& window);
// The slots' side: a slot's row goes, the whole list again. Nothing before the page is there.
void RemovePluginPageItem(int slot);
void RefreshPluginPage();

}  // namespace sorv
