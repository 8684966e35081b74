// The host's two block calls differ only in whether the effect adds to the outputs or replaces them, so
// each effect writes one run<accumulate> and this base forwards both calls to it. The effect instantiates
// both forms of run in its own source.
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect_x.h"

namespace sorv::dynamics {

template <typename Effect, typename Base = AudioEffectX>
class BlockEffect : public Base {
 public:
  using Base::Base;

  void process(float** inputs, float** outputs, std::int32_t frames) override {
    static_cast<Effect*>(this)->template run<true>(inputs, outputs, frames);
  }
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
    static_cast<Effect*>(this)->template run<false>(inputs, outputs, frames);
  }
};

}  // namespace sorv::dynamics
