// Library entry of the stereo compressor, with its editor; the scanner's plain copy
// (SORV_DYNAMICS_NO_EDITOR) comes without it.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/plugin_entry_common.h"
#ifdef SORV_DYNAMICS_NO_EDITOR
#include "plugins/dynamics/compressor_effect.h"
#else
#include "plugins/dynamics/editors/compressor_editor.h"
#endif

namespace {

AEffect* createCompressor(audioMasterCallback audioMaster) {
#ifdef SORV_DYNAMICS_NO_EDITOR
  return sorv::dynamics::createEffect<sorv::dynamics::CompressorEffect>(audioMaster);
#else
  return sorv::dynamics::createEffectWithEditor<sorv::dynamics::CompressorEdit>(audioMaster);
#endif
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createCompressor)
