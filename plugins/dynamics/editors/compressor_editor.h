// The stereo compressor's editor: six sliders, four value displays, the Bypass switch, four LED meters
// and two clip lamps on one picture.
#pragma once

#include "plugins/dynamics/compressor_effect.h"
#include "plugins/dynamics/editors/dynamics_editor.h"

namespace sorv::dynamics {

// The displays' texts: "25%"; the attack and release times in milliseconds ("%.1f").
void CompressorEditor_PercentText(float value, char* text);
void CompressorEditor_AttackText(float value, char* text);
void CompressorEditor_ReleaseText(float value, char* text);

class CompressorEditor : public DynamicsEditor {
 public:
  explicit CompressorEditor(AudioEffect* effect);

  vstgui::CHorizontalSlider* sliders[6] = {};  // by parameter 0 to 5
  vstgui::CParamDisplay* displays[6] = {};     // 2 to 5 are made
  vstgui::COnOffButton* bypass = nullptr;
  vstgui::COnOffButton* clipLamps[2] = {};  // parameters 12, 13
  vstgui::CVuMeter* meters[4] = {};         // parameters 8 to 11

 protected:
  void UpdateControl(int index) override;
  // The clip lamps only show the effect's flags: a click on one toggles its picture and sends nothing.
  bool Automates(long tag) const override {
    return (tag >= 0 && tag <= 5) || tag == CompressorEffect::kBypass;
  }
};

// The stereo compressor with its editor, as the library creates it.
class CompressorEdit : public CompressorEffect {
 public:
  explicit CompressorEdit(audioMasterCallback audioMaster);
  ~CompressorEdit() override;
  void setParameter(std::int32_t index, float value) override;
};

}  // namespace sorv::dynamics
