// Library entry of the side-chain compressor; the same source builds the stereo and the mono library. The
// scanner's plain copies (SORV_DYNAMICS_NO_EDITOR) come without the editor.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/plugin_entry_common.h"
#ifdef SORV_DYNAMICS_NO_EDITOR
#include "plugins/dynamics/key_compressor.h"
#else
#include "plugins/dynamics/editors/key_compressor_editor.h"
#endif

namespace {

AEffect* createKeyCompressor(audioMasterCallback audioMaster) {
#ifdef SORV_DYNAMICS_NO_EDITOR
  return sorv::dynamics::createEffect<sorv::dynamics::KeyCompressor>(audioMaster,
                                                                     sorv::dynamics::kBuildChannels);
#else
  return sorv::dynamics::createEffectWithEditor<sorv::dynamics::KeyCompressorEdit>(
      audioMaster, sorv::dynamics::kBuildChannels);
#endif
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createKeyCompressor)
