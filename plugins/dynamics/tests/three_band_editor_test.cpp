// The three-band compressor's editor on the headless window backend: images at the defaults and at a
// second program checked against the pictures, the backwards knee sliders and the FilterSelect slider,
// display texts, the meters going dark with no blocks, the reduction meters under processed blocks, open
// and close, the mouse, and blocks on another thread while the editor opens and closes.
#include <cmath>

#include "plugins/dynamics/editors/three_band_editor.h"
#include "plugins/dynamics/tests/editor_fixture.h"

namespace {

using namespace sorv::dynamics;
using namespace sorv::dynamics::test;
using vstgui::CPoint;
using vstgui::CRect;

class ThreeBandEditorTest : public EditorFixture<ThreeBandCompressorEdit, ThreeBandEditor> {
 protected:
  std::unique_ptr<ThreeBandCompressorEdit> MakeEffect() override {
    return std::make_unique<ThreeBandCompressorEdit>(&hostCallback);
  }
  template <typename T>
  T* control(int index, int which = 0) {
    int seen = 0;
    for (vstgui::CControl* c : editor->ControlsOf(index))
      if (auto* t = dynamic_cast<T*>(c); t && seen++ == which) return t;
    return nullptr;
  }
  // Knobs, sliders and buttons of every parameter show the effect's values.
  void expectShowsTheEffect(const Image& img) {
    for (int p = 0; p < ThreeBandCompressor::kParameters; ++p) {
      const float v = effect->getParameter(p);
      if (auto* k = control<vstgui::CAnimKnob>(p)) expectKnob(img, k, editor->Bitmap(137), v);
      if (auto* b = control<vstgui::COnOffButton>(p)) {
        const long faces = p == 1 ? 139 : p <= 8 ? 133 : (p == 17 || p == 31 || p == 43) ? 131 : 132;
        expectFace(img, b, editor->Bitmap(faces), v);
      }
      if (auto* s = control<vstgui::CSlider>(p)) {
        const CRect& r = s->getViewSize();
        int at = 0;
        if (p == ThreeBandCompressor::kFilterSelect)
          at = 60 + static_cast<int>(std::lround((1 - v) * 20));  // 1 at the top
        else if (r.width() == 130)
          at = r.left + static_cast<int>(std::lround((1 - v) * 110));  // knees run backwards
        else
          at = 50 + static_cast<int>(std::lround(v * 140));
        expectHandle(img, s, editor->Bitmap(p == ThreeBandCompressor::kFilterSelect ? 141 : 134), at,
                     p != ThreeBandCompressor::kFilterSelect);
      }
    }
  }
};

TEST_F(ThreeBandEditorTest, ShowsTheEffectAtTheDefaultsAndAtASecondProgram) {
  ERect* r = nullptr;
  editor->getRect(&r);
  EXPECT_EQ(r->right, 840);
  EXPECT_EQ(r->bottom, 340);
  open();
  Image img = shot();
  ASSERT_EQ(img.width, 840);
  img.save("threeband-defaults.png");
  expectShowsTheEffect(img);
  effect->setProgram(3);
  settle();
  img = shot();
  img.save("threeband-program3.png");
  expectShowsTheEffect(img);
  // The ends: knee 1 puts the handle at the left; FilterSelect 1 (IIR) at the top, 0 (FIR) at the bottom.
  effect->setParameter(41, 1);
  effect->setParameter(ThreeBandCompressor::kFilterSelect, 1);
  settle();
  img = shot();
  expectHandle(img, control<vstgui::CSlider>(41), editor->Bitmap(134), 107, true);
  expectHandle(img, control<vstgui::CSlider>(46), editor->Bitmap(141), 60, false);
  effect->setParameter(ThreeBandCompressor::kFilterSelect, 0);
  settle();
  expectHandle(shot(), control<vstgui::CSlider>(46), editor->Bitmap(141), 80, false);
}

TEST_F(ThreeBandEditorTest, DisplayTexts) {
  open();
  struct Case {
    int index;
    float value;
    const char* text;
  };
  const Case cases[] = {{37, 1, "0.0dB"},    {37, 0, "-60.0dB"}, {38, 1, "oo:1"},
                        {38, 0.5f, "2.0:1"}, {12, 1, "0.0dB"},   {26, 1, "oo:1"}};
  for (const Case& c : cases) {
    effect->setParameter(c.index, c.value);
    settle();
    auto* d = control<vstgui::CParamDisplay>(c.index);
    ASSERT_TRUE(d) << c.index;
    EXPECT_EQ(d->text(), c.text) << c.index << " " << c.value;
  }
  // Every display shows the converter's text of the effect's value.
  for (int p = 0; p < ThreeBandCompressor::kParameters; ++p) {
    if (auto* d = control<vstgui::CParamDisplay>(p)) {
      EXPECT_FLOAT_EQ(d->getValue(), effect->getParameter(p)) << p;
    }
  }
}

TEST_F(ThreeBandEditorTest, MetersGoDarkWithNoBlocksByTheStepPerRedraw) {
  open();
  for (int m : ThreeBandEditor::kMeters) effect->setParameter(m, 0.8f);  // as a block would
  editor->idle();
  for (int m : ThreeBandEditor::kMeters) {
    EXPECT_FLOAT_EQ(effect->getParameter(m), 0.0f) << m;  // cleared after the idle
    EXPECT_EQ(control<vstgui::CVuMeter>(m)->litLeds(), 39) << m;
  }
  const Image lit = shot();
  expectLit(lit, control<vstgui::CVuMeter>(2), editor->Bitmap(129), editor->Bitmap(130), 39, 49, false);
  expectLit(lit, control<vstgui::CVuMeter>(42), editor->Bitmap(138), editor->Bitmap(130), 39, 49, false);
  int previous = 39;
  for (int i = 0; i < 40 && previous > 0; ++i) {
    editor->idle();
    const int now = control<vstgui::CVuMeter>(18)->litLeds();
    EXPECT_LE(previous - now, 2) << i;  // 0.035 of 49 LEDs a redraw
    EXPECT_LT(now, previous) << i;
    previous = now;
  }
  EXPECT_EQ(previous, 0);
  for (int m : ThreeBandEditor::kMeters) EXPECT_EQ(control<vstgui::CVuMeter>(m)->litLeds(), 0) << m;
}

// The reduction meters as processed blocks drive them: dark with the compressors off (the default
// program), lit with each band's reduction once they are on, and a band turned off goes dark again.
TEST_F(ThreeBandEditorTest, ReductionMetersShowEachBandsReductionOfTheSignal) {
  effect->setSampleRate(44100);
  effect->resume();
  open();
  constexpr int kReductions[3] = {42, 30, 18}, kCompOn[3] = {34, 21, 9};
  processTones(44100 / 5, true);
  settle();
  for (int m : kReductions) EXPECT_EQ(control<vstgui::CVuMeter>(m)->litLeds(), 0) << m;
  for (int on : kCompOn) effect->setParameter(on, 1.0f);
  processTones(44100 / 5, true);
  float reduction[3];
  for (int b = 0; b < 3; ++b) reduction[b] = effect->getParameter(kReductions[b]);
  editor->idle();
  const Image img = shot();
  img.save("threeband-reducing.png");
  for (int b = 0; b < 3; ++b) {
    // Each band's tone lies well above the -18 dB threshold at ratio 2:1.
    EXPECT_GT(reduction[b], 0.2f) << kReductions[b];
    const int lit = static_cast<int>(reduction[b] * 49 + 0.5f);
    EXPECT_EQ(control<vstgui::CVuMeter>(kReductions[b])->litLeds(), lit) << kReductions[b];
    expectLit(img, control<vstgui::CVuMeter>(kReductions[b]), editor->Bitmap(138), editor->Bitmap(130), lit,
              49, false);
  }
  effect->setParameter(21, 0.0f);  // the mid band's compressor off
  processTones(512, true);
  EXPECT_FLOAT_EQ(effect->getParameter(30), 0.0f);
  EXPECT_GT(effect->getParameter(42), 0.2f);
}

TEST_F(ThreeBandEditorTest, OpenCloseOpenShowsTheSameControlsWithCurrentValues) {
  open();
  const auto& list = editor->AttachList();
  ASSERT_EQ(list.size(), 67u);
  int kinds[5] = {};
  for (vstgui::CControl* c : list) {
    kinds[0] += dynamic_cast<vstgui::CAnimKnob*>(c) != nullptr;
    kinds[1] += dynamic_cast<vstgui::CParamDisplay*>(c) != nullptr;
    kinds[2] += dynamic_cast<vstgui::COnOffButton*>(c) != nullptr;
    kinds[3] += dynamic_cast<vstgui::CSlider*>(c) != nullptr;
    kinds[4] += dynamic_cast<vstgui::CVuMeter*>(c) != nullptr;
  }
  EXPECT_EQ((std::vector<int>(kinds, kinds + 5)), (std::vector<int>{16, 20, 10, 8, 13}));
  for (int i = 0; i < 13; ++i) EXPECT_TRUE(dynamic_cast<vstgui::CVuMeter*>(list[i])) << i;
  const std::vector<vstgui::CView*> views(list.begin(), list.end());
  EXPECT_EQ(editor->getFrame()->views(), views);
  editor->close();
  const float before = control<vstgui::CAnimKnob>(25)->getValue();
  effect->setParameter(25, 0.33f);
  editor->idle();
  EXPECT_FLOAT_EQ(control<vstgui::CAnimKnob>(25)->getValue(), before);
  open();
  EXPECT_EQ(editor->getFrame()->views(), views);
  EXPECT_FLOAT_EQ(control<vstgui::CAnimKnob>(25)->getValue(), 0.33f);
  EXPECT_FLOAT_EQ(control<vstgui::CParamDisplay>(25)->getValue(), 0.33f);
  expectShowsTheEffect(shot());
}

TEST_F(ThreeBandEditorTest, TurningLBandThresToTheTopAutomatesItAndTheTextFollows) {
  open();
  effect->setParameter(37, 0.5f);
  settle();
  g_log = {};
  vstgui::ScriptedInput drag;  // 120 pixels up from the middle passes the top
  drag.hold(vstgui::kLButton, CPoint(52, 265), 30).hold(vstgui::kLButton, CPoint(52, 145), 30);
  vstgui::SetInputSource(&drag);
  backend->click(52, 265);
  settle();
  ASSERT_FALSE(g_log.automated.empty());
  EXPECT_EQ(g_log.automated.back(), (std::pair{37, 1.0f}));
  EXPECT_EQ(control<vstgui::CParamDisplay>(37)->text(), "0.0dB");
  expectShowsTheEffect(shot());
}

TEST_F(ThreeBandEditorTest, BlocksOnAnotherThreadWhileTheEditorOpensIdlesAndCloses) {
  openAndCloseWhileBlocksRun(20);
  open();
  for (int m : ThreeBandEditor::kMeters) EXPECT_FLOAT_EQ(effect->getParameter(m), 0.0f) << m;
}

}  // namespace
