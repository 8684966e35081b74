// Library entry of the limiter.
#include "platform/vst2/plugin_entry.h"
#include "plugins/dynamics/limiter.h"
#include "plugins/dynamics/plugin_entry_common.h"

namespace {

AEffect* createLimiter(audioMasterCallback audioMaster) {
  // No ADelay is constructed for a null callback or a host reporting version 0; the result is then
  // null.
  return sorv::dynamics::createEffect<sorv::dynamics::ADelay>(audioMaster);
}

}  // namespace

SORV_VST2_PLUGIN_ENTRY(createLimiter)
