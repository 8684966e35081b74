/*
 * Lays out the gate's window: six knobs and two sliders with value displays, a meter and three
 * buttons. CreateControls hands each control to the attach list as it makes it, so the order of
 * its statements is the order in the frame. On open and on idle, UpdateControl sets a parameter's
 * controls from its published copy. KeyGateEdit joins the gate and this editor and passes changes
 * on to both.
 */
#include "plugins/dynamics/editors/key_gate_editor.h"

#include "plugins/dynamics/editors/value_display.h"

namespace sorv::dynamics {

using namespace vstgui;

namespace {

constexpr CColor kBack{102, 102, 102}, kText{255, 255, 255};

CParamDisplay* valueDisplay(const CRect& r, float value, CParamDisplay::Converter converter) {
  return ValueDisplay(r, value, converter, kBack, kText, kNormalFontSmall);
}

}  // namespace

KeyGateEditor::KeyGateEditor(AudioEffect* effect) : DynamicsEditor(effect, 12, 14) {
  // CreateControls takes sizes from these pictures, so they have to be loaded before it runs.
  LoadBitmaps({128, 129, 130, 131, 132, 133, 134, 135});
  CreateControls();
}

void KeyGateEditor::CreateControls() {
  // The order follows parameters 0 to 5, since i serves as table index, control tag and parameter
  // number alike.
  static constexpr CParamDisplay::Converter kKnobTexts[6] = {KeyGate_ThresholdText, KeyGate_AttackText,
                                                             KeyGate_HoldText,      KeyGate_ReleaseText,
                                                             KeyGate_RatioText,     KeyGate_RangeText};
  CBitmap* strip = Bitmap(131);
  const int knobSize = strip->getWidth();
  for (int i = 0; i < 6; ++i) {
    knobDisplays[i] = Own(valueDisplay(CRect(20 + 50 * i, 55, 70 + 50 * i, 65), Value(i), kKnobTexts[i]));
    // The strip's width sets both sides of the knob's square; for i = 3 the knob starts at 180 and
    // its display at 170.
    knobs[i] = Own(new CAnimKnob(CRect(30 + 50 * i, 70, 30 + 50 * i + knobSize, 70 + knobSize), this, i, 25,
                                 30, strip, CPoint(0, 0)));
    knobs[i]->setValue(Value(i));
  }
  const int trackWidth = Bitmap(129)->getWidth(), handleWidth = Bitmap(130)->getWidth();
  for (int s = 0; s < 2; ++s) {
    // The rows start at 145 and 160; each display begins one pixel above its slider and is just as
    // high.
    const int y = 145 + 15 * s;
    const int index = s == 0 ? KeyGate::kLowPass : KeyGate::kHighPass;
    sliderDisplays[s] = Own(valueDisplay(CRect(289, y - 1, 339, y + 9), Value(index),
                                         s == 0 ? KeyGate_LowPassText : KeyGate_HighPassText));
    sliders[s] = Own(new CHorizontalSlider(CRect(158, y, 158 + trackWidth, y + 10), this, index, 158,
                                           158 + trackWidth - handleWidth, Bitmap(130), Bitmap(129),
                                           CPoint(0, 0), kLeft));
    sliders[s]->setOffsetHandle(CPoint(0, 0));
    sliders[s]->setValue(Value(index));
  }
  // Neither this meter nor the routing button is given a value here; open does that through
  // UpdateControl before it draws.
  meter = Own(new CVuMeter(CRect(148, 30, 148 + 160, 35), Bitmap(133), Bitmap(132), 64, kHorizontal));
  meter->setDecreaseStepValue(0.05f);
  keyListenButton = Own(new COnOffButton(CRect(16, 148, 46, 158), this, KeyGate::kKeyListen, Bitmap(134)));
  keyListenButton->setValue(Value(KeyGate::kKeyListen));
  duckButton = Own(new COnOffButton(CRect(61, 148, 91, 158), this, KeyGate::kDuck, Bitmap(134)));
  duckButton->setValue(Value(KeyGate::kDuck));
  routingButton = Own(new COnOffButton(CRect(62, 180, 176, 200), this, KeyGate::kRouting, Bitmap(135)));
}

void KeyGateEditor::UpdateControl(int index) {
  // Without a frame nothing is set; the next open goes through all the parameters.
  if (!IsOpen() || index < 0 || index > 11) return;
  const float v = Value(index);
  if (index < 6) {
    knobDisplays[index]->setValue(v);
    knobs[index]->setValue(v);
  } else if (index == KeyGate::kLowPass || index == KeyGate::kHighPass) {
    const int s = index == KeyGate::kLowPass ? 0 : 1;
    sliders[s]->setValue(v);
    sliderDisplays[s]->setValue(v);
  } else if (index == KeyGate::kReduction) {
    meter->setValue(v);
  } else if (index == KeyGate::kKeyListen) {
    keyListenButton->setValue(v);
  } else if (index == KeyGate::kDuck) {
    duckButton->setValue(v);
  } else if (index == KeyGate::kRouting) {
    routingButton->setValue(v);
  }
}

KeyGateEdit::KeyGateEdit(audioMasterCallback audioMaster, Channels channels)
    : KeyGate(audioMaster, channels) {
  // The KeyGate part is complete by now, so the editor can copy its parameter values.
  setEditor(new KeyGateEditor(this));
}

KeyGateEdit::~KeyGateEdit() {
  // The editor is taken off while the KeyGate part it reads from still exists.
  setEditor(nullptr);
}

void KeyGateEdit::setParameter(std::int32_t index, float value) {
  // The gate comes first: the editor reads the value back from it and does not use the one passed.
  KeyGate::setParameter(index, value);
  if (editor) static_cast<KeyGateEditor*>(editor)->setParameter(index, value);
}

}  // namespace sorv::dynamics
