// Library entry of the limiter.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/limiter.h"

namespace {

AEffect* createLimiter(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new sorv::dynamics::ADelay(audioMaster))->getAeffect();
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createLimiter)
