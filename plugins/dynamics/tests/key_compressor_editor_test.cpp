// The side-chain compressor's editor on the headless window backend: images at the defaults and at a
// second program checked against the pictures, display texts, the meter falling back between blocks,
// open and close, the mouse, and blocks on another thread while the editor opens and closes.
#include <cmath>

#include "plugins/dynamics/editors/key_compressor_editor.h"
#include "plugins/dynamics/tests/editor_fixture.h"

namespace {

using namespace sorv::dynamics;
using namespace sorv::dynamics::test;
using vstgui::CPoint;
using vstgui::CRect;

class KeyCompressorEditorTest : public EditorFixture<KeyCompressorEdit, KeyCompressorEditor> {
 protected:
  std::unique_ptr<KeyCompressorEdit> MakeEffect() override {
    return std::make_unique<KeyCompressorEdit>(&hostCallback, Channels::stereo);
  }
  void expectShowsTheEffect(const Image& img) {
    for (int i = 0; i < 7; ++i)
      expectKnob(img, editor->knobs[i], editor->Bitmap(131), effect->getParameter(i));
    // The knee slider runs backwards: 0 at the right end.
    const float knee = effect->getParameter(KeyCompressor::kKnee);
    expectHandle(img, editor->kneeSlider, editor->Bitmap(130),
                 200 + static_cast<int>(std::lround((1 - knee) * 110)), true);
  }
};

TEST_F(KeyCompressorEditorTest, ShowsTheEffectAtTheDefaultsAndAtASecondProgram) {
  ERect* r = nullptr;
  editor->getRect(&r);
  EXPECT_EQ(r->right, 390);
  EXPECT_EQ(r->bottom, 160);
  open();
  Image img = shot();
  ASSERT_EQ(img.width, 390);
  img.save("keycomp-defaults.png");
  expectShowsTheEffect(img);
  expectLit(img, editor->meter, editor->Bitmap(132), editor->Bitmap(133), 0, 50);
  effect->setProgram(2);  // "hard2": knee 0.8, ratio 0.8
  settle();
  img = shot();
  img.save("keycomp-program2.png");
  expectShowsTheEffect(img);
  effect->setParameter(KeyCompressor::kKnee, 0);
  settle();
  expectHandle(shot(), editor->kneeSlider, editor->Bitmap(130), 310, true);
}

TEST_F(KeyCompressorEditorTest, DisplayTexts) {
  open();
  struct Case {
    int index;
    float value;
    const char* text;
  };
  // "default" first, then the ends.
  const Case cases[] = {{0, 0.7f, "-18.0dB"}, {1, 0.5f, "2.00:1"}, {2, 0.1f, "10.1msec"}, {3, 0, "0msec"},
                        {4, 0.1f, "102msec"}, {5, 0.5f, "0.0dB"},  {6, 0, "-oodB"},       {1, 1, "oo:1"},
                        {5, 0, "-oodB"},      {5, 1, "24.0dB"},    {4, 0, "ShortRel"},    {0, 0, "-60.0dB"},
                        {0, 1, "0.0dB"},      {6, 1, "0.0dB"},     {3, 1, "500msec"}};
  for (const Case& c : cases) {
    effect->setParameter(c.index, c.value);
    settle();
    EXPECT_EQ(editor->knobDisplays[c.index]->text(), c.text) << c.index << " " << c.value;
  }
}

TEST_F(KeyCompressorEditorTest, MeterFallsBackWhenNoBlockComes) {
  open();
  effect->setParameter(KeyCompressor::kReduction, 0.6f);  // as a block would
  editor->idle();
  EXPECT_EQ(editor->meter->litLeds(), 30);
  expectLit(shot(), editor->meter, editor->Bitmap(132), editor->Bitmap(133), 30, 50);
  int previous = 30;
  for (int i = 0; i < 40 && previous > 0; ++i) {
    editor->idle();
    const int lit = editor->meter->litLeds();
    EXPECT_LE(previous - lit, 2) << i;  // 0.035 of 50 LEDs a redraw
    EXPECT_LT(lit, previous) << i;
    previous = lit;
  }
  EXPECT_EQ(previous, 0);
  expectLit(shot(), editor->meter, editor->Bitmap(132), editor->Bitmap(133), 0, 50);
  // A block's next value lights it again at once.
  effect->setParameter(KeyCompressor::kReduction, 0.2f);
  editor->idle();
  EXPECT_EQ(editor->meter->litLeds(), 10);
}

TEST_F(KeyCompressorEditorTest, ClosedChangesNoControlAndTheNextOpenShowsTheValues) {
  open();
  ASSERT_EQ(editor->AttachList().size(), 16u);
  EXPECT_EQ(editor->AttachList()[14], editor->kneeSlider);
  EXPECT_EQ(editor->AttachList()[15], editor->meter);
  editor->close();
  const float before = editor->knobs[4]->getValue();
  effect->setParameter(4, 0.95f);
  editor->idle();
  EXPECT_FLOAT_EQ(editor->knobs[4]->getValue(), before);
  open();
  EXPECT_FLOAT_EQ(editor->knobs[4]->getValue(), 0.95f);
  expectShowsTheEffect(shot());
}

TEST_F(KeyCompressorEditorTest, MouseAutomatesTheTag) {
  open();
  g_log = {};
  vstgui::ScriptedInput press;  // the knee slider's left end is 1 (backwards)
  press.hold(vstgui::kLButton, CPoint(205, 135), 20);
  vstgui::SetInputSource(&press);
  backend->click(205, 135);
  settle();
  ASSERT_EQ(g_log.automated.size(), 1u);
  EXPECT_EQ(g_log.automated[0], (std::pair{static_cast<int>(KeyCompressor::kKnee), 1.0f}));
  expectShowsTheEffect(shot());
  g_log = {};
  vstgui::COnOffButton stray(CRect(0, 0, 10, 10), editor, 9, nullptr);
  vstgui::CDrawContext context(nullptr, nullptr);
  editor->valueChanged(&context, &stray);
  EXPECT_TRUE(g_log.automated.empty());
}

TEST_F(KeyCompressorEditorTest, BlocksOnAnotherThreadWhileTheEditorOpensIdlesAndCloses) {
  openAndCloseWhileBlocksRun(20);
  // The blocks reduced the tone; with none coming any more the open editor's meter is back at 0.
  EXPECT_GT(effect->getParameter(KeyCompressor::kReduction), 0.0f);
  open();
  EXPECT_FLOAT_EQ(editor->meter->getValue(), 0.0f);
}

}  // namespace
