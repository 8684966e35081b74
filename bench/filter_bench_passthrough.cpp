// A stereo plug-in that copies its inputs to its outputs: what vst2host costs around a plug-in (reading,
// converting and writing the audio, its calls per block), measured in filter_bench beside the filter.
#include <cstring>

#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/plugin_entry.h"

namespace filter_bench_passthrough {

class Passthrough : public AudioEffectX {
 public:
  explicit Passthrough(audioMasterCallback master) : AudioEffectX(master, 1, 0) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(vst2FourCC('S', 'v', 'P', 't'));
    canProcessReplacing();
  }
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
    for (int c = 0; c < 2; ++c)
      if (outputs[c] != inputs[c])
        std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<std::size_t>(frames));
  }
  void process(float** inputs, float** outputs, std::int32_t frames) override {
    for (int c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] += inputs[c][i];
  }
};

AEffect* create(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return (new Passthrough(audioMaster))->getAeffect();
}

}  // namespace filter_bench_passthrough

SORV_VST2_PLUGIN_ENTRY(filter_bench_passthrough::create)
