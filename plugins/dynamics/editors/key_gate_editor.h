// The side-chain gate's editor: six knobs with their value displays, the two key filter sliders with
// theirs, the reduction meter and the KeyListen, Duck and Routing buttons. Both builds share it.
#pragma once

#include "plugins/dynamics/editors/dynamics_editor.h"
#include "plugins/dynamics/key_gate.h"

namespace sorv::dynamics {

class KeyGateEditor : public DynamicsEditor {
 public:
  explicit KeyGateEditor(AudioEffect* effect);

  vstgui::CAnimKnob* knobs[6] = {};
  vstgui::CParamDisplay* knobDisplays[6] = {};
  vstgui::CHorizontalSlider* sliders[2] = {};  // low-pass, high-pass
  vstgui::CParamDisplay* sliderDisplays[2] = {};
  vstgui::CVuMeter* meter = nullptr;
  vstgui::COnOffButton *keyListenButton = nullptr, *duckButton = nullptr, *routingButton = nullptr;

 protected:
  void UpdateControl(int index) override;

 private:
  void CreateControls();
};

// The gate with its editor, as the library creates it.
class KeyGateEdit : public KeyGate {
 public:
  KeyGateEdit(audioMasterCallback audioMaster, Channels channels);
  ~KeyGateEdit() override;
  void setParameter(std::int32_t index, float value) override;
};

}  // namespace sorv::dynamics
