#pragma once
// Binds the track effects window and the automation editor to the program: both are made with the
// secondary forms, the Track Effects and Automation commands show them in module mode, and the engine's track
// effect views and the song model's reset and 0x401 posts reach them. The display tick (the main window's
// display targets) shows the parameters the engine changed and moves the automation editor's play line.
namespace sorv {

class TVQ2Form;
class TFXForm;
class TAutoForm;

void InstallTrackEffectsHooks(TVQ2Form& window);
// The windows once the secondary forms exist (nullptr before and after).
TFXForm* TrackEffectsWindow();
TAutoForm* AutomationWindow();

}  // namespace sorv
