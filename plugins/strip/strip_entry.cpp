// Library entry of the channel strip: a host that answers version 0 gets no effect.
#include "platform/vst2/plugin_entry.h"
#include "plugins/strip/strip_effect.h"

namespace {

AEffect* createStrip(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new StripEffectEdit(audioMaster))->getAeffect();
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createStrip)
