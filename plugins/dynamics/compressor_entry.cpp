// Library entry of the stereo compressor.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/compressor_effect.h"
#include "plugins/dynamics/plugin_entry_common.h"

namespace {

AEffect* createCompressor(audioMasterCallback audioMaster) {
  return sorv::dynamics::createEffect<sorv::dynamics::CompressorEffect>(audioMaster);
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createCompressor)
