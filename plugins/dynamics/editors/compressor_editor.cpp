/*
 * Builds the compressor's window and keeps its controls in step with the effect. The constructor
 * creates each control once from the published values, and UpdateControl later finds the controls
 * that show a given parameter. A change passes through CompressorEdit's setParameter to the
 * effect, then to the editor's copy and mark, and idle brings it to the control. A moved slider or
 * the switch goes the other way, through valueChanged.
 */
#include "plugins/dynamics/editors/compressor_editor.h"

#include <cmath>
#include <cstdio>

#include "plugins/dynamics/editors/value_display.h"

namespace sorv::dynamics {

using namespace vstgui;

namespace {

constexpr std::size_t kTextRoom = 32;
const float kE = std::exp(-5.0f);
// The texts' constants: 0.999 and 0.9999 where the effect's times add 0.001 and 0.0001.
const float kAttackText = 0.999f / (1.0f - kE), kReleaseText = 0.9999f / (1.0f - kE);

}  // namespace

void CompressorEditor_PercentText(float value, char* text) {
  // Adding 0.5 before the cut rounds to the nearest whole number: 0.256 shows 26%.
  std::snprintf(text, kTextRoom, "%d%%", static_cast<int>(value * 100.0f + 0.5f));
}

void CompressorEditor_AttackText(float value, char* text) {
  const float m = 1.0f - std::exp(-5.0f * (1.0f - value));
  // Position 0 leaves 1 - 0.999, shown as 1.0; position 1 makes m zero, shown as 1000.0.
  std::snprintf(text, kTextRoom, "%.1f", static_cast<double>((1.0f - m * kAttackText) * 1000.0f));
}

void CompressorEditor_ReleaseText(float value, char* text) {
  const float m = 1.0f - std::exp(-5.0f * (1.0f - value));
  // The same curve over ten seconds: 1.0 at position 0 and 10000.0 at position 1.
  std::snprintf(text, kTextRoom, "%.1f", static_cast<double>((1.0f - m * kReleaseText) * 10000.0f));
}

CompressorEditor::CompressorEditor(AudioEffect* effect)
    : DynamicsEditor(effect, CompressorEffect::kParameters, 8) {
  // The pictures are loaded first because the controls below take their sizes from them.
  LoadBitmaps({128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140});
  // Sliders: parameter, left, top, body, handle; the handle runs from the left edge to the left edge plus
  // the body's width less the handle's and one more pixel, drawn one pixel to the right.
  struct SliderSpec {
    int parameter, left, top;
    long body, handle;
  };
  static constexpr SliderSpec kSliders[6] = {{0, 28, 35, 131, 132},  {1, 28, 71, 131, 132},
                                             {3, 85, 105, 129, 130}, {4, 85, 141, 129, 130},
                                             {2, 333, 33, 129, 130}, {5, 333, 69, 129, 130}};
  for (const SliderSpec& s : kSliders) {
    CBitmap *body = Bitmap(s.body), *handle = Bitmap(s.handle);
    // For example, a body 200 wide with a handle 20 wide at left 28 lets the handle run from 28 to
    // 207.
    auto* slider = new CHorizontalSlider(
        CRect(s.left, s.top, s.left + body->getWidth(), s.top + body->getHeight()), this, s.parameter, s.left,
        s.left + body->getWidth() - handle->getWidth() - 1, handle, body, CPoint(0, 0), kLeft);
    slider->setOffsetHandle(CPoint(1, 0));
    slider->setValue(Value(s.parameter));
    sliders[s.parameter] = Own(slider);
  }
  struct DisplaySpec {
    int parameter;
    CRect r;
    CParamDisplay::Converter converter;
  };
  const DisplaySpec kDisplays[4] = {{3, CRect(29, 109, 76, 119), CompressorEditor_AttackText},
                                    {4, CRect(29, 145, 76, 155), CompressorEditor_ReleaseText},
                                    {2, CRect(277, 37, 324, 47), CompressorEditor_PercentText},
                                    {5, CRect(277, 73, 324, 83), CompressorEditor_PercentText}};
  for (const DisplaySpec& d : kDisplays)
    displays[d.parameter] = Own(ValueDisplay(d.r, Value(d.parameter), d.converter, kBlackCColor,
                                             CColor{194, 228, 255}, kNormalFontSmaller));
  bypass = Own(new COnOffButton(CRect(276, 143, 326, 157), this, CompressorEffect::kBypass, Bitmap(133)));
  bypass->setValue(Value(CompressorEffect::kBypass));
  for (int k = 0; k < 2; ++k) {
    clipLamps[k] = Own(new COnOffButton(CRect(466, 109 + 7 * k, 478, 112 + 7 * k), this,
                                        CompressorEffect::kLeftClip + k, Bitmap(140)));
    clipLamps[k]->setValue(Value(CompressorEffect::kLeftClip + k));
  }
  struct MeterSpec {
    int parameter;
    CRect r;
    long on, off;
  };
  // Picture 134 is the unlit one for parameter 9 but the lit one for parameter 8, whose value
  // drops from 1 as the reduction grows.
  const MeterSpec kMeters[4] = {{9, CRect(30, 44, 230, 47), 135, 134},
                                {10, CRect(278, 109, 464, 112), 138, 139},
                                {11, CRect(278, 116, 464, 119), 138, 137},
                                {8, CRect(30, 80, 230, 83), 134, 136}};
  for (const MeterSpec& m : kMeters) {
    auto* meter = new CVuMeter(m.r, Bitmap(m.on), Bitmap(m.off), 200, kHorizontal);
    meter->setDecreaseStepValue(0.04f);
    meter->setValue(Value(m.parameter));
    meters[m.parameter - CompressorEffect::kReductionMeter] = Own(meter);
  }
}

void CompressorEditor::UpdateControl(int index) {
  // Nothing is set without a frame, since open goes through all parameters anyway. Parameter 6
  // matches no branch below.
  if (!IsOpen() || index < 0 || index >= CompressorEffect::kParameters) return;
  const float v = Value(index);
  if (index <= 5) {
    sliders[index]->setValue(v);
    // Parameters 0 and 1 have no display, so their entries stay null.
    if (displays[index]) displays[index]->setValue(v);
  } else if (index == CompressorEffect::kBypass) {
    bypass->setValue(v);
  } else if (index >= CompressorEffect::kReductionMeter && index <= CompressorEffect::kRightMeter) {
    meters[index - CompressorEffect::kReductionMeter]->setValue(v);
  } else if (index >= CompressorEffect::kLeftClip) {
    clipLamps[index - CompressorEffect::kLeftClip]->setValue(v);
  }
}

// The effect part is complete before the editor is made, so the editor copies finished values.
// Calls to setParameter from the base constructor do not reach the override below.
CompressorEdit::CompressorEdit(audioMasterCallback audioMaster) : CompressorEffect(audioMaster) {
  setEditor(new CompressorEditor(this));
}

CompressorEdit::~CompressorEdit() {
  setEditor(nullptr);
}

void CompressorEdit::setParameter(std::int32_t index, float value) {
  // The effect stores the value first, because the editor ignores the one passed to it and reads
  // it back through getParameter.
  CompressorEffect::setParameter(index, value);
  if (editor) static_cast<CompressorEditor*>(editor)->setParameter(index, value);
}

}  // namespace sorv::dynamics
