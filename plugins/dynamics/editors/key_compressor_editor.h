// The side-chain compressor's editor: seven knobs with their value displays, the knee slider and the
// reduction meter. Both builds share it.
#pragma once

#include "plugins/dynamics/editors/dynamics_editor.h"
#include "plugins/dynamics/key_compressor.h"

namespace sorv::dynamics {

class KeyCompressorEditor : public DynamicsEditor {
 public:
  explicit KeyCompressorEditor(AudioEffect* effect);

  vstgui::CAnimKnob* knobs[7] = {};
  vstgui::CParamDisplay* knobDisplays[7] = {};
  vstgui::CHorizontalSlider* kneeSlider = nullptr;
  vstgui::CVuMeter* meter = nullptr;

 protected:
  void UpdateControl(int index) override;
  // Between blocks the meter falls back to no reduction: the shown reduction is set to 0 after every idle,
  // and only a block's next value lights it again. The effect's own Reduction value is the block's to
  // write and stays as the last block left it.
  void AfterIdle() override { Publish(KeyCompressor::kReduction, 0.0f); }
};

// The side-chain compressor with its editor, as the library creates it.
class KeyCompressorEdit : public KeyCompressor {
 public:
  KeyCompressorEdit(audioMasterCallback audioMaster, Channels channels);
  ~KeyCompressorEdit() override;
  void setParameter(std::int32_t index, float value) override;
};

}  // namespace sorv::dynamics
