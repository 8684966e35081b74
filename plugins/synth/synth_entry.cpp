// Library entry of the synthesizer.
#include "platform/vst2/plugin_entry.h"
#include "plugins/synth/synth_plugin.h"

namespace {

// Builds the plugin for the host, attaches its editor and hands back its AEffect, or null when the
// host callback is missing or answers version 0.
AEffect* createSynth(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  auto* plugin = new sorv::synth::SynthPlugin(audioMaster);
  sorv::synth::AttachSynthEditor(plugin);
  return plugin->getAeffect();
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createSynth)
