#pragma once
// The mixer window and the plug-in windows in the program: made with the secondary forms, shown by the
// Mixer command, fed by the display tick, the wheel, the key dispatcher and the pattern window's switches.
#include <memory>

#include "tracker/engine/plugins/plugin_slots.h"

namespace sorv {

class TVQ2Form;
class TMixerForm;

void InstallMixerHooks(TVQ2Form& window);
TMixerForm* MixerWindow();
// What the plug-in slots ask of the windows.
std::unique_ptr<PluginWindow> MakePluginWindow();
void RedrawMixerTrack(int track);
void RefreshMixerPlugins();
// The pattern window's on and solo switches go through the mixer.
void LinkPatternSwitchesToMixer();

}  // namespace sorv
