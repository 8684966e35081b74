// The library entry of a plug-in. A plug-in writes its entry as a plain function and names it once:
//
//   static AEffect* createGain(audioMasterCallback audioMaster) {
//     if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
//     return (new GainEffect(audioMaster))->getAeffect();
//   }
//   SORV_VST2_PLUGIN_ENTRY(createGain)
//
// The macro exports the function twice, as VSTPluginMain and as main (older hosts look for the latter).
// Nothing that the function throws reaches the host: an exception gives a null effect. Build the library
// with sorv_vst2_plugin (platform/vst2/Vst2Plugin.cmake), which keeps every other symbol inside it.
#pragma once

#include "platform/vst2/float_env_guard.h"
#include "platform/vst2/vst2_abi.h"

namespace sorv::vst2 {

inline AEffect* runPluginEntry(VstPluginMainProc entry, audioMasterCallback audioMaster) noexcept {
  FloatEnvGuard guard;
  try {
    return entry(audioMaster);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace sorv::vst2

#define SORV_VST2_EXPORT extern "C" __attribute__((visibility("default")))

// C++ reserves the name main, so the second export gets it only as its symbol name.
#define SORV_VST2_PLUGIN_ENTRY(entryFunction)                                                    \
  SORV_VST2_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {                     \
    return ::sorv::vst2::runPluginEntry(entryFunction, audioMaster);                             \
  }                                                                                              \
  SORV_VST2_EXPORT AEffect* sorvVst2LegacyMain(audioMasterCallback audioMaster) __asm__("main"); \
  SORV_VST2_EXPORT AEffect* sorvVst2LegacyMain(audioMasterCallback audioMaster) {                \
    return ::sorv::vst2::runPluginEntry(entryFunction, audioMaster);                             \
  }
