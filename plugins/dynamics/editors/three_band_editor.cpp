/*
 * Builds the three-band compressor's window from a table and keeps it in step with the effect.
 * layout() lists where each control goes and which pictures it uses; the constructor loads the
 * pictures, makes the controls in table order and files them in controls_ under their parameter. A
 * change then travels from ThreeBandCompressorEdit::setParameter, which stores it in the effect
 * first, to the editor, where UpdateControl sets each control filed under that index. Meter levels
 * are parameters too, and AfterIdle sets them back to 0.
 */
#include "plugins/dynamics/editors/three_band_editor.h"

#include "plugins/dynamics/editors/value_display.h"

namespace sorv::dynamics {

using namespace vstgui;

namespace {

enum class Kind { knob, button, text, slider, vertical, meter };

// The helpers below fill this by position, so the order of the fields matters. For a meter, track
// holds the unlit strip.
struct ControlPlace {
  int parameter;
  Kind kind;
  CRect r;
  long bitmap = 0, track = 0;  // knob strip, button faces, slider handle or lit LEDs; slider track
  int minPos = 0, maxPos = 0;
  long style = 0;
  CParamDisplay::Converter converter = nullptr;
};

ControlPlace knob(int p, int l, int t) {
  return {p, Kind::knob, CRect(l, t, l + 30, t + 30), 137};
}
ControlPlace text(int p, int l, int t, int r, int b, CParamDisplay::Converter c) {
  return {p, Kind::text, CRect(l, t, r, b), 0, 0, 0, 0, 0, c};
}
ControlPlace button(int p, int l, int t, int r, int b, long bitmap) {
  return {p, Kind::button, CRect(l, t, r, b), bitmap};
}
ControlPlace meter(int p, int l, long lit) {
  return {p, Kind::meter, CRect(l, 50, l + 15, 150), lit, 130};
}
// The end positions are the handle's left edge in window coordinates: the track starts at 50 and
// is 160 wide, the handle takes 20, so it travels from 50 to 190.
ControlPlace cutoff(int p, int t) {
  return {p, Kind::slider, CRect(50, t, 210, t + 10), 134, 136, 50, 190, kLeft};
}
ControlPlace knee(int p, int l) {
  return {p, Kind::slider, CRect(l, 310, l + 130, 320), 134, 135, l, l + 110, kRight};
}

// One band's controls: CompOn, cutoff slider(s) with texts, output, threshold, ratio, attack, release with
// texts, knee, meter in/out; x is the band's left edge (low 0, mid 270, high 540).
void band(std::vector<ControlPlace>& s, int x, int compOn, int output, int thres, int knee_, int meterIo,
          int meterIoX) {
  s.push_back(button(compOn, x + 230, 220, x + 270, 230, 132));
  s.push_back(knob(output, x + 237, 250));
  s.push_back(text(output, x + 230, 235, x + 270, 245, outputDisplay));
  static constexpr CParamDisplay::Converter kTexts[4] = {thresholdDisplay, ratioDisplay, attackDisplay,
                                                         releaseDisplay};
  // Threshold, ratio, attack and release must have consecutive parameter numbers from thres on: 37
  // to 40 for the low band, 25 to 28 for mid, 12 to 15 for high.
  for (int k = 0; k < 4; ++k) {
    s.push_back(knob(thres + k, x + 37 + 50 * k, 250));
    // The release text is 60 pixels wide instead of 40, 10 more on either side, centred on its
    // knob as the others are.
    s.push_back(k == 3 ? text(thres + k, x + 170, 235, x + 230, 245, kTexts[k])
                       : text(thres + k, x + 30 + 50 * k, 235, x + 70 + 50 * k, 245, kTexts[k]));
  }
  s.push_back(knee(knee_, x + 107));
  // Unlike the other positions here, meterIoX is not relative to x, because the button sits under
  // the band's meters at the top.
  s.push_back(button(meterIo, meterIoX, 160, meterIoX + 40, 170, 131));
}

// The parameters given to meter() must be the same 13 as in kMeters, or a meter would keep its
// last level between blocks.
std::vector<ControlPlace> layout() {
  std::vector<ControlPlace> s;
  s.push_back(meter(2, 290, 129));
  s.push_back(meter(3, 325, 129));
  s.push_back(meter(4, 370, 129));
  s.push_back(meter(5, 405, 129));
  s.push_back(meter(18, 790, 138));
  s.push_back(meter(19, 715, 129));
  s.push_back(meter(20, 745, 129));
  s.push_back(meter(30, 660, 138));
  s.push_back(meter(32, 585, 129));
  s.push_back(meter(33, 615, 129));
  s.push_back(meter(42, 530, 138));
  s.push_back(meter(44, 455, 129));
  s.push_back(meter(45, 485, 129));
  s.push_back(knob(0, 190, 50));
  s.push_back(button(1, 235, 100, 255, 110, 139));
  s.push_back(text(0, 225, 60, 265, 70, masterDisplay));
  s.push_back(button(6, 730, 220, 770, 230, 133));
  s.push_back(button(7, 460, 220, 500, 230, 133));
  s.push_back(button(8, 190, 220, 230, 230, 133));
  s.push_back({46, Kind::vertical, CRect(165, 60, 174, 90), 141, 140, 60, 80, kBottom});
  // High band, then mid, then low; the cutoff sliders first within each.
  s.push_back(cutoff(10, 180));
  s.push_back(text(10, 215, 180, 265, 190, cutoffDisplay));
  band(s, 540, 9, 11, 12, 16, 17, 720);
  s.push_back(cutoff(22, 160));
  s.push_back(text(22, 215, 160, 265, 170, cutoffDisplay));
  s.push_back(cutoff(23, 140));
  s.push_back(text(23, 215, 140, 265, 150, cutoffDisplay));
  band(s, 270, 21, 24, 25, 29, 31, 590);
  s.push_back(cutoff(35, 120));
  s.push_back(text(35, 215, 120, 265, 130, cutoffDisplay));
  band(s, 0, 34, 36, 37, 41, 43, 460);
  return s;
}

}  // namespace

ThreeBandEditor::ThreeBandEditor(AudioEffect* effect)
    : DynamicsEditor(effect, ThreeBandCompressor::kParameters, ThreeBandCompressor::kParameters) {
  // Must come before the loop, which fetches pictures by number; each number used in the table has
  // to be listed here, along with the panel, 128.
  LoadBitmaps({128, 129, 130, 138, 137, 139, 135, 136, 134, 132, 133, 131, 140, 141});
  const CColor light{204, 204, 204}, dark{51, 51, 51};
  for (const ControlPlace& s : layout()) {
    const float v = Value(s.parameter);
    CControl* c = nullptr;
    switch (s.kind) {
      case Kind::knob:
        c = new CAnimKnob(s.r, this, s.parameter, 25, 30, Bitmap(s.bitmap), CPoint(0, 0));
        c->setValue(v);
        c->setMin(0);
        c->setMax(1);
        break;
      case Kind::button:
        c = new COnOffButton(s.r, this, s.parameter, Bitmap(s.bitmap));
        c->setValue(v);
        break;
      case Kind::text:
        c = ValueDisplay(s.r, v, s.converter, light, dark, kNormalFontSmall);
        break;
      case Kind::slider:
      case Kind::vertical: {
        // The cast gives both arms of the conditional a common type, as the two slider classes are
        // unrelated pointers otherwise.
        CSlider* slider = s.kind == Kind::slider
                              ? static_cast<CSlider*>(new CHorizontalSlider(
                                    s.r, this, s.parameter, s.minPos, s.maxPos, Bitmap(s.bitmap),
                                    Bitmap(s.track), CPoint(0, 0), s.style))
                              : new CVerticalSlider(s.r, this, s.parameter, s.minPos, s.maxPos,
                                                    Bitmap(s.bitmap), Bitmap(s.track), CPoint(0, 0), s.style);
        slider->setOffsetHandle(CPoint(0, 0));
        slider->setValue(v);
        c = slider;
        break;
      }
      case Kind::meter: {
        auto* m = new CVuMeter(s.r, Bitmap(s.bitmap), Bitmap(s.track), 49, kVertical);
        // The bar falls by this much per step, so a drop from 1 to 0 takes about 29 steps instead
        // of jumping.
        m->setDecreaseStepValue(0.035f);
        m->setValue(0);
        c = m;
        break;
      }
    }
    controls_[s.parameter].push_back(Own(c));
  }
}

// A closed editor or an index outside the table is ignored, since controls_ has no entry to look
// up there.
void ThreeBandEditor::UpdateControl(int index) {
  if (!IsOpen() || index < 0 || index >= ThreeBandCompressor::kParameters) return;
  const float v = Value(index);
  for (CControl* c : controls_[index]) c->setValue(v);
}

void ThreeBandEditor::AfterIdle() {
  // This goes through the effect's virtual setParameter, so the 0 is stored there and also passed
  // on to the editor.
  for (int index : kMeters) effect->setParameter(index, 0.0f);
}

ThreeBandCompressorEdit::ThreeBandCompressorEdit(audioMasterCallback audioMaster)
    : ThreeBandCompressor(audioMaster) {
  setUniqueID(vst2FourCC('5', '8', '8', 'F'));
  // The editor's constructor reads parameter values for its controls, so it is made once the
  // compressor itself is complete.
  setEditor(new ThreeBandEditor(this));
}

ThreeBandCompressorEdit::~ThreeBandCompressorEdit() {
  setEditor(nullptr);
}

void ThreeBandCompressorEdit::setParameter(std::int32_t index, float value) {
  ThreeBandCompressor::setParameter(index, value);
  // Comes after the store, so an editor that reads the value back gets the new one.
  if (editor) static_cast<ThreeBandEditor*>(editor)->setParameter(index, value);
}

}  // namespace sorv::dynamics
