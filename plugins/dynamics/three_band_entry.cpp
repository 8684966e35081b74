// Library entry of the three-band compressor, with its editor; the scanner's plain copy
// (SORV_DYNAMICS_NO_EDITOR) comes without it.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/plugin_entry_common.h"
#ifdef SORV_DYNAMICS_NO_EDITOR
#include "plugins/dynamics/three_band_effect.h"
#else
#include "plugins/dynamics/editors/three_band_editor.h"
#endif

namespace {

AEffect* createThreeBand(audioMasterCallback audioMaster) {
#ifdef SORV_DYNAMICS_NO_EDITOR
  return sorv::dynamics::createEffect<sorv::dynamics::ThreeBandCompressor>(audioMaster);
#else
  return sorv::dynamics::createEffectWithEditor<sorv::dynamics::ThreeBandCompressorEdit>(audioMaster);
#endif
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createThreeBand)
