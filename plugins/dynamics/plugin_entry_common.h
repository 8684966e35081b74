// What every dynamics library's entry does: a host that answers version 0 gets no effect.
#pragma once

#include "platform/vst2/vst2_abi.h"
#include "plugins/dynamics/key_gate.h"

namespace sorv::dynamics {

// The channel layout of the library being built: the mono builds define SORV_DYNAMICS_MONO.
#ifdef SORV_DYNAMICS_MONO
constexpr Channels kBuildChannels = Channels::mono;
#else
constexpr Channels kBuildChannels = Channels::stereo;
#endif

template <typename Effect, typename... Arguments>
AEffect* createEffect(audioMasterCallback audioMaster, Arguments... arguments) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new Effect(audioMaster, arguments...))->getAeffect();
}

// The same for an effect with an editor: one whose editor was not made is discarded.
template <typename Effect, typename... Arguments>
AEffect* createEffectWithEditor(audioMasterCallback audioMaster, Arguments... arguments) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  auto* effect = new Effect(audioMaster, arguments...);
  if (!effect->getEditor()) {
    delete effect;
    return nullptr;
  }
  return effect->getAeffect();
}

}  // namespace sorv::dynamics
