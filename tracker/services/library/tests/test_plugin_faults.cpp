// Libraries that a plug-in scan must survive: one that crashes in its entry point, one that never returns
// from it, and one that has no entry point at all.
#include <unistd.h>

#include <csignal>

#include "platform/vst2/plugin_entry.h"

#if defined(SORV_FAULT_CRASH)
static AEffect* crashingEntry(audioMasterCallback) {
  std::raise(SIGSEGV);
  return nullptr;
}
SORV_VST2_PLUGIN_ENTRY(crashingEntry)
#elif defined(SORV_FAULT_HANG)
static AEffect* hangingEntry(audioMasterCallback) {
  for (;;) pause();
}
SORV_VST2_PLUGIN_ENTRY(hangingEntry)
#else
extern "C" __attribute__((visibility("default"))) int notAnEntryPoint() {
  return 0;
}
#endif
