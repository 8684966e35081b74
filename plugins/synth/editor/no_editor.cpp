// For builds of the plug-in without its editor (the scanner's plain copy).
#include "plugins/synth/synth_plugin.h"

namespace sorv::synth {

void AttachSynthEditor(SynthPlugin*) {}

}  // namespace sorv::synth
