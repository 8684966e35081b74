// Library entry of the three-band compressor; the plain effect until it has its editor.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/three_band_effect.h"

namespace {

AEffect* createThreeBand(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new sorv::dynamics::ThreeBandCompressor(audioMaster))->getAeffect();
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createThreeBand)
