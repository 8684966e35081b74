// Library entry of the side-chain gate; the same source builds the stereo and the mono library.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/key_gate.h"

namespace {

AEffect* createKeyGate(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
#ifdef SORV_DYNAMICS_MONO
  constexpr auto channels = sorv::dynamics::Channels::mono;
#else
  constexpr auto channels = sorv::dynamics::Channels::stereo;
#endif
  return (new sorv::dynamics::KeyGate(audioMaster, channels))->getAeffect();
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createKeyGate)
