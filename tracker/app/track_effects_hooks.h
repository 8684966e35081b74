#pragma once
// Binds the track effects window and the automation editor to the program: both are made with the
// secondary forms, the Track Effects and Automation commands show them in module mode, the engine's track
// effect views and the song model's reset and 0x401 posts reach them, and a short timer stands in for the
// display step's refresh of their parameters and play line.
namespace sorv {

class TVQ2Form;
class TFXForm;
class TAutoForm;

void InstallTrackEffectsHooks(TVQ2Form& window);
// The windows once the secondary forms exist (nullptr before and after).
TFXForm* TrackEffectsWindow();
TAutoForm* AutomationWindow();

}  // namespace sorv
