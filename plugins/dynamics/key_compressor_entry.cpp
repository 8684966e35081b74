// Library entry of the side-chain compressor; the same source builds the stereo and the mono library.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/key_compressor.h"
#include "plugins/dynamics/plugin_entry_common.h"

namespace {

AEffect* createKeyCompressor(audioMasterCallback audioMaster) {
  return sorv::dynamics::createEffect<sorv::dynamics::KeyCompressor>(audioMaster,
                                                                     sorv::dynamics::kBuildChannels);
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createKeyCompressor)
