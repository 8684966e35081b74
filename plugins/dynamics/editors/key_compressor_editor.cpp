/*
 * Lays out the side-chain compressor's controls and ties its parameters to them. The constructor
 * builds them from the published values, UpdateControl refreshes them for parameters 0 to 8, and
 * KeyCompressorEdit tells the editor of a change after the effect has stored it. A knob's index is
 * also its parameter number and its place in the text table.
 */
#include "plugins/dynamics/editors/key_compressor_editor.h"

#include "plugins/dynamics/editors/value_display.h"

namespace sorv::dynamics {

using namespace vstgui;

KeyCompressorEditor::KeyCompressorEditor(AudioEffect* effect) : DynamicsEditor(effect, 12, 9) {
  LoadBitmaps({128, 129, 130, 131, 132, 133});
  static constexpr CParamDisplay::Converter kTexts[7] = {
      KeyCompressor_ThresholdText, KeyCompressor_RatioText,   KeyCompressor_AttackText,
      KeyCompressor_HoldText,      KeyCompressor_ReleaseText, KeyCompressor_OutputGainText,
      KeyCompressor_KeyLevelText};
  const CColor back{153, 0, 0}, text{255, 255, 255};
  CBitmap* strip = Bitmap(131);
  const int knobSize = strip->getWidth();
  for (int i = 0; i < 7; ++i) {
    // Knobs sit 50 pixels apart: for i = 2 the knob starts at 130, and its display spans 120 to
    // 170.
    knobs[i] = new CAnimKnob(CRect(30 + 50 * i, 70, 30 + 50 * i + knobSize, 70 + knobSize), this, i, 25, 30,
                             strip, CPoint(0, 0));
    knobs[i]->setValue(Value(i));
    knobs[i]->setMin(0);
    knobs[i]->setMax(1);
    knobDisplays[i] = ValueDisplay(CRect(20 + 50 * i, 55, 70 + 50 * i, 65), Value(i), kTexts[i], back, text,
                                   kNormalFontSmall);
  }
  // The list gets each display before its knob. Only controls in the list go into the frame and
  // are deleted with the editor.
  for (int i = 0; i < 7; ++i) {
    Own(knobDisplays[i]);
    Own(knobs[i]);
  }
  meter = new CVuMeter(CRect(250, 30, 250 + Bitmap(132)->getWidth(), 30 + Bitmap(133)->getHeight()),
                       Bitmap(132), Bitmap(133), 50, kHorizontal);
  meter->setDecreaseStepValue(0.035f);
  // The published value arrives through UpdateControl when the window opens.
  meter->setValue(0);
  const int trackWidth = Bitmap(129)->getWidth(), handleWidth = Bitmap(130)->getWidth();
  // With kRight the minimum lies at the right end, so the handle moves left as the value grows.
  kneeSlider =
      new CHorizontalSlider(CRect(200, 130, 200 + trackWidth, 140), this, KeyCompressor::kKnee, 200,
                            200 + trackWidth - handleWidth, Bitmap(130), Bitmap(129), CPoint(0, 0), kRight);
  kneeSlider->setOffsetHandle(CPoint(0, 0));
  kneeSlider->setValue(Value(KeyCompressor::kKnee));
  Own(kneeSlider);
  Own(meter);
}

void KeyCompressorEditor::UpdateControl(int index) {
  if (!IsOpen() || index < 0 || index > 8) return;
  const float v = Value(index);
  if (index < 7) {
    knobDisplays[index]->setValue(v);
    knobs[index]->setValue(v);
  } else if (index == KeyCompressor::kKnee) {
    kneeSlider->setValue(v);
  } else {
    // Of 7 and 8, the one that is not kKnee arrives here.
    meter->setValue(v);
  }
}

KeyCompressorEdit::KeyCompressorEdit(audioMasterCallback audioMaster, Channels channels)
    : KeyCompressor(audioMaster, channels) {
  setEditor(new KeyCompressorEditor(this));
}

KeyCompressorEdit::~KeyCompressorEdit() {
  setEditor(nullptr);
}

void KeyCompressorEdit::setParameter(std::int32_t index, float value) {
  KeyCompressor::setParameter(index, value);
  if (editor) static_cast<KeyCompressorEditor*>(editor)->setParameter(index, value);
}

}  // namespace sorv::dynamics
