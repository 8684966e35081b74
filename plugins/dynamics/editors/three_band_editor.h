// The three-band compressor's editor: 16 knobs, 20 value displays, 10 buttons, 8 sliders and 13 LED
// meters on one picture, made from one table of the controls of each parameter.
#pragma once

#include <vector>

#include "plugins/dynamics/editors/dynamics_editor.h"
#include "plugins/dynamics/three_band_effect.h"

namespace sorv::dynamics {

class ThreeBandEditor : public DynamicsEditor {
 public:
  explicit ThreeBandEditor(AudioEffect* effect);

  // The parameters whose values are meters, in the order idle clears them.
  static constexpr int kMeters[13] = {2, 3, 4, 5, 18, 19, 20, 30, 32, 33, 42, 44, 45};

  // The controls that show a parameter (a knob and its display, a slider and its display, ...).
  const std::vector<vstgui::CControl*>& ControlsOf(int index) const { return controls_[index]; }

 protected:
  void UpdateControl(int index) override;
  // Between blocks every meter falls back to 0: the effect's meter values are cleared after each idle.
  void AfterIdle() override;

 private:
  std::vector<vstgui::CControl*> controls_[ThreeBandCompressor::kParameters];
};

// The three-band compressor with its editor, as the library creates it.
class ThreeBandCompressorEdit : public ThreeBandCompressor {
 public:
  explicit ThreeBandCompressorEdit(audioMasterCallback audioMaster);
  ~ThreeBandCompressorEdit() override;
  void setParameter(std::int32_t index, float value) override;
};

}  // namespace sorv::dynamics
