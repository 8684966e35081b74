// Library entry of the side-chain gate; the same source builds the stereo and the mono library.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/key_gate.h"
#include "plugins/dynamics/plugin_entry_common.h"

namespace {

AEffect* createKeyGate(audioMasterCallback audioMaster) {
  return sorv::dynamics::createEffect<sorv::dynamics::KeyGate>(audioMaster, sorv::dynamics::kBuildChannels);
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createKeyGate)
