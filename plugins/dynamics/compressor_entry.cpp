// Library entry of the stereo compressor.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/compressor_effect.h"

namespace {

AEffect* createCompressor(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new sorv::dynamics::CompressorEffect(audioMaster))->getAeffect();
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createCompressor)
