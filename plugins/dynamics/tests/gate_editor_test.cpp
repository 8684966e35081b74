// The side-chain gate's editor on the headless window backend: images at the defaults and at a second
// program checked against the pictures, display texts, open and close, the mouse, the meter's fall and the
// meter under processed blocks, and blocks on another thread while the editor opens and closes.
#include <cmath>

#include "plugins/dynamics/editors/key_gate_editor.h"
#include "plugins/dynamics/tests/editor_fixture.h"

namespace {

using namespace sorv::dynamics;
using namespace sorv::dynamics::test;
using vstgui::CPoint;
using vstgui::CRect;

// ---- the gate

class GateEditorTest : public EditorFixture<KeyGateEdit, KeyGateEditor> {
 protected:
  std::unique_ptr<KeyGateEdit> MakeEffect() override {
    return std::make_unique<KeyGateEdit>(&hostCallback, Channels::stereo);
  }
  // Every control shows the effect's value.
  void expectShowsTheEffect(const Image& img) {
    for (int i = 0; i < 6; ++i)
      expectKnob(img, editor->knobs[i], editor->Bitmap(131), effect->getParameter(i));
    for (int s = 0; s < 2; ++s) {
      const float v = effect->getParameter(s == 0 ? KeyGate::kLowPass : KeyGate::kHighPass);
      expectHandle(img, editor->sliders[s], editor->Bitmap(130), 158 + static_cast<int>(std::lround(v * 110)),
                   true);
    }
    expectFace(img, editor->keyListenButton, editor->Bitmap(134), effect->getParameter(KeyGate::kKeyListen));
    expectFace(img, editor->duckButton, editor->Bitmap(134), effect->getParameter(KeyGate::kDuck));
    expectFace(img, editor->routingButton, editor->Bitmap(135), effect->getParameter(KeyGate::kRouting));
  }
};

TEST_F(GateEditorTest, ShowsTheEffectAtTheDefaultsAndAtASecondProgram) {
  ERect* r = nullptr;
  editor->getRect(&r);
  EXPECT_EQ(r->right, 340);
  EXPECT_EQ(r->bottom, 205);
  open();
  Image img = shot();
  ASSERT_EQ(img.width, 340);
  ASSERT_EQ(img.height, 205);
  img.save("gate-defaults.png");
  expectShowsTheEffect(img);
  // The background with its labels: the label row above the knobs is the picture's and not one colour.
  EXPECT_EQ(img.wrong(15, 40, 310, 14, editor->Bitmap(128), 15, 40), 0);
  int label = 0;
  for (int x = 15; x < 325; ++x) label += img.at(x, 48) != img.at(15, 48);
  EXPECT_GT(label, 20);
  effect->setProgram(1);
  settle();
  img = shot();
  img.save("gate-program1.png");
  expectShowsTheEffect(img);
  // A few values set by hand reach their controls too, at the far ends.
  for (auto [index, value] :
       {std::pair{0, 1.0f}, {5, 0.0f}, {7, 1.0f}, {8, 0.0f}, {6, 1.0f}, {10, 1.0f}, {11, 1.0f}})
    effect->setParameter(index, value);
  settle();
  img = shot();
  img.save("gate-ends.png");
  expectShowsTheEffect(img);
  expectHandle(img, editor->sliders[0], editor->Bitmap(130), 268, true);
  expectFace(img, editor->routingButton, editor->Bitmap(135), 1);
}

TEST_F(GateEditorTest, DisplaysShowTheHostsTexts) {
  open();
  const struct {
    int index;
    vstgui::CParamDisplay* display;
  } displays[] = {{0, editor->knobDisplays[0]},   {1, editor->knobDisplays[1]},  {2, editor->knobDisplays[2]},
                  {3, editor->knobDisplays[3]},   {4, editor->knobDisplays[4]},  {5, editor->knobDisplays[5]},
                  {7, editor->sliderDisplays[0]}, {8, editor->sliderDisplays[1]}};
  for (const auto& d : displays)
    for (float v : {0.0f, 0.013f, 0.5f, 0.77f, 1.0f}) {
      effect->setParameter(d.index, v);
      settle();
      char host[64] = {};
      effect->getParameterDisplay(d.index, host);
      EXPECT_EQ(d.display->text(), std::string(host)) << d.index << " " << v;
    }
}

TEST_F(GateEditorTest, OpenCloseOpenShowsTheSameControlsWithCurrentValues) {
  open();
  const std::vector<vstgui::CControl*> first = editor->AttachList();
  ASSERT_EQ(first.size(), 20u);
  // In attach order: display and knob pairs, the two filter pairs, meter, the three buttons.
  EXPECT_EQ(first[0], editor->knobDisplays[0]);
  EXPECT_EQ(first[1], editor->knobs[0]);
  EXPECT_EQ(first[12], editor->sliderDisplays[0]);
  EXPECT_EQ(first[15], editor->sliders[1]);
  EXPECT_EQ(first[16], editor->meter);
  EXPECT_EQ(first[19], editor->routingButton);
  std::vector<vstgui::CView*> views(first.begin(), first.end());
  EXPECT_EQ(editor->getFrame()->views(), views);
  editor->close();
  EXPECT_EQ(editor->getFrame(), nullptr);
  // Closed: a change marks the parameter but moves no control, even through idle.
  const float before = editor->knobs[2]->getValue();
  effect->setParameter(2, 0.9f);
  effect->setParameter(KeyGate::kDuck, 1);
  editor->idle();
  EXPECT_FLOAT_EQ(editor->knobs[2]->getValue(), before);
  EXPECT_FLOAT_EQ(editor->duckButton->getValue(), 0);
  open();
  EXPECT_EQ(editor->getFrame()->views(), views);
  EXPECT_FLOAT_EQ(editor->knobs[2]->getValue(), 0.9f);
  EXPECT_FLOAT_EQ(editor->duckButton->getValue(), 1);
  const Image img = shot();
  expectShowsTheEffect(img);
}

TEST_F(GateEditorTest, MouseAutomatesTheTagAndTheDisplayFollows) {
  open();
  effect->setParameter(1, 0.5f);
  settle();
  g_log = {};
  vstgui::ScriptedInput drag;  // the Attack knob, 40 pixels up
  drag.hold(vstgui::kLButton, CPoint(95, 85), 30).hold(vstgui::kLButton, CPoint(95, 45), 30);
  vstgui::SetInputSource(&drag);
  backend->click(95, 85);
  settle();
  ASSERT_FALSE(g_log.automated.empty());
  EXPECT_EQ(g_log.automated.back().first, 1);
  EXPECT_FLOAT_EQ(g_log.automated.back().second, 0.7f);
  EXPECT_FLOAT_EQ(effect->getParameter(1), 0.7f);
  char host[64] = {};
  effect->getParameterDisplay(1, host);
  EXPECT_EQ(editor->knobDisplays[1]->text(), host);

  g_log = {};
  vstgui::ScriptedInput press;  // the high-pass slider: handle centre to x = 223, its middle
  press.hold(vstgui::kLButton, CPoint(223, 165), 20);
  vstgui::SetInputSource(&press);
  backend->click(223, 165);
  settle();
  ASSERT_EQ(g_log.automated.size(), 1u);
  EXPECT_EQ(g_log.automated[0].first, KeyGate::kHighPass);
  EXPECT_FLOAT_EQ(g_log.automated[0].second, 0.5f);

  g_log = {};
  vstgui::ScriptedInput click;
  click.hold(vstgui::kLButton, CPoint(70, 152), 20);
  vstgui::SetInputSource(&click);
  backend->click(70, 152);  // Duck
  settle();
  ASSERT_EQ(g_log.automated.size(), 1u);
  EXPECT_EQ(g_log.automated[0], (std::pair{static_cast<int>(KeyGate::kDuck), 1.0f}));
  expectFace(shot(), editor->duckButton, editor->Bitmap(134), 1);

  // A control with a tag past the effect's parameters sends nothing.
  g_log = {};
  vstgui::COnOffButton stray(CRect(0, 0, 10, 10), editor, 14, nullptr);
  vstgui::CDrawContext context(nullptr, nullptr);
  editor->valueChanged(&context, &stray);
  EXPECT_TRUE(g_log.automated.empty());
}

TEST_F(GateEditorTest, MeterFollowsTheReductionAndFallsByItsStep) {
  open();
  effect->setParameter(KeyGate::kReduction, 0.75f);
  settle();
  EXPECT_EQ(editor->meter->litLeds(), 48);
  expectLit(shot(), editor->meter, editor->Bitmap(133), editor->Bitmap(132), 48, 64);
  effect->setParameter(KeyGate::kReduction, 0.0f);
  int previous = 48;
  for (int i = 0; i < 30 && previous > 0; ++i) {
    editor->idle();
    const int lit = editor->meter->litLeds();
    EXPECT_LE(previous - lit, 4);  // 0.05 of 64 LEDs a redraw
    EXPECT_LT(lit, previous);
    previous = lit;
  }
  EXPECT_EQ(previous, 0);
  expectLit(shot(), editor->meter, editor->Bitmap(133), editor->Bitmap(132), 0, 64);
}

// The meter as processed blocks drive it: half the gain of an open gate with the tones, dark once the gate
// has closed in the pause (threshold -30 dB, no hold, 23 ms release).
TEST_F(GateEditorTest, MeterFollowsTheGateOpeningAndClosingWithTheSignal) {
  effect->setSampleRate(44100);
  effect->resume();
  effect->setParameter(KeyGate::kThreshold, 0.5f);
  effect->setParameter(KeyGate::kHold, 0.0f);
  effect->setParameter(KeyGate::kRelease, 0.01f);
  open();
  processTones(44100 / 10, true);
  settle();
  EXPECT_FLOAT_EQ(effect->getParameter(KeyGate::kReduction), 0.5f);
  expectLit(shot(), editor->meter, editor->Bitmap(133), editor->Bitmap(132), 32, 64);
  processTones(44100 / 5, false);
  EXPECT_LT(effect->getParameter(KeyGate::kReduction), 1e-3f);
  for (int i = 0; i < 12; ++i) editor->idle();  // 0.05 a redraw
  expectLit(shot(), editor->meter, editor->Bitmap(133), editor->Bitmap(132), 0, 64);
  processTones(44100 / 10, true);
  settle();
  EXPECT_EQ(editor->meter->litLeds(), 32);
}

TEST_F(GateEditorTest, BlocksOnAnotherThreadWhileTheEditorOpensIdlesAndCloses) {
  openAndCloseWhileBlocksRun(20);
  // Opened after the blocks: the meter shows what the last block published, and the tone was reduced.
  open();
  EXPECT_FLOAT_EQ(editor->meter->getValue(), effect->getParameter(KeyGate::kReduction));
}

}  // namespace
