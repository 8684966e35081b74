/*
 * Passes the plug-in on to CreateSynthEditor and keeps nothing itself.
 */
#include "plugins/synth/editor/synth_editor.h"
#include "plugins/synth/synth_plugin.h"

namespace sorv::synth {

void AttachSynthEditor(SynthPlugin* plugin) {
  CreateSynthEditor(plugin);
}

}  // namespace sorv::synth
