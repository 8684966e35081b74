// Library entry of the rack.
#include "platform/vst2/plugin_entry.h"
#include "plugins/rack/rack_editor.h"

namespace {

AEffect* createRack(audioMasterCallback audioMaster) {
  // The effect is created just for a host that answers the version query with a nonzero number;
  // otherwise null.
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new RackEffectEdit(audioMaster))->getAeffect();
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createRack)
