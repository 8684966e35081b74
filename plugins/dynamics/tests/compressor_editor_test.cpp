// The stereo compressor's editor on the headless window backend: images at the defaults and at a second
// program checked against the pictures, display texts, meters and clip lamps from the effect and from
// processed blocks, a click on a lamp, open and close, the mouse, and blocks on another thread while the
// editor opens and closes.
#include <cmath>

#include "plugins/dynamics/editors/compressor_editor.h"
#include "plugins/dynamics/tests/editor_fixture.h"

namespace {

using namespace sorv::dynamics;
using namespace sorv::dynamics::test;
using vstgui::CPoint;
using vstgui::CRect;

// The expected picture is worked out from the effect's current parameters, so expectShowsTheEffect
// finds an editor out of step with the effect, not a wrong value in the effect.
class CompressorEditorTest : public EditorFixture<CompressorEdit, CompressorEditor> {
 protected:
  std::unique_ptr<CompressorEdit> MakeEffect() override {
    return std::make_unique<CompressorEdit>(&hostCallback);
  }
  void expectShowsTheEffect(const Image& img) {
    for (int p = 0; p <= 5; ++p) {
      const vstgui::CSlider* s = editor->sliders[p];
      const CRect& r = s->getViewSize();
      const bool small = p <= 1;
      // The travel is the view's width less the handle and one pixel: with the 12-pixel handle a
      // 204-pixel view leaves 191.
      const int range = r.width() - (small ? 12 : 15) - 1;
      const int at = r.left + static_cast<int>(std::lround(effect->getParameter(p) * range)) + 1;
      expectHandle(img, s, editor->Bitmap(small ? 132 : 130), at, true);
    }
    expectFace(img, editor->bypass, editor->Bitmap(133), effect->getParameter(CompressorEffect::kBypass));
    // The right clip parameter has to follow the left one directly, as it is reached by kLeftClip
    // + 1.
    for (int k = 0; k < 2; ++k)
      expectFace(img, editor->clipLamps[k], editor->Bitmap(140),
                 effect->getParameter(CompressorEffect::kLeftClip + k));
  }
};

TEST_F(CompressorEditorTest, ShowsTheEffectAtTheDefaultsAndAtASecondProgram) {
  ERect* r = nullptr;
  editor->getRect(&r);
  EXPECT_EQ(r->right, 506);
  EXPECT_EQ(r->bottom, 184);
  open();
  Image img = shot();
  ASSERT_EQ(img.width, 506);
  img.save("comp-defaults.png");
  expectShowsTheEffect(img);
  effect->setProgram(1);
  effect->setParameter(CompressorEffect::kBypass, 1);
  effect->setParameter(0, 1);
  effect->setParameter(5, 0);
  settle();
  img = shot();
  img.save("comp-program1.png");
  expectShowsTheEffect(img);
  // The same position in fixed numbers, x = 220: a changed view size fails here, while
  // expectShowsTheEffect would move along with it.
  expectHandle(img, editor->sliders[0], editor->Bitmap(132), 28 + 191 + 1, true);
}

TEST_F(CompressorEditorTest, DisplayTexts) {
  open();
  struct Case {
    int index;
    float value;
    const char* text;
  };
  // Besides the ends of the scales, 0.994 and 0.995 show that percentages round to the nearest
  // whole number; cutting off would give 99% for both.
  const Case cases[] = {{2, 0, "0%"},       {2, 1, "100%"},     {5, 0.25f, "25%"}, {3, 0.06f, "3.4"},
                        {3, 0, "1.0"},      {3, 1, "1000.0"},   {4, 0, "1.0"},     {4, 1, "10000.0"},
                        {5, 0.994f, "99%"}, {5, 0.995f, "100%"}};
  for (const Case& c : cases) {
    effect->setParameter(c.index, c.value);
    settle();
    EXPECT_EQ(editor->displays[c.index]->text(), c.text) << c.index << " " << c.value;
  }
}

TEST_F(CompressorEditorTest, MetersAndLampsFollowTheEffectAndALampClickSendsNothing) {
  open();
  ASSERT_EQ(editor->AttachList().size(), 17u);
  // As the audio routine publishes them.
  effect->setParameter(CompressorEffect::kInputMeter, 0.5f);
  effect->setParameter(CompressorEffect::kLeftMeter, 1.0f);
  effect->setParameter(CompressorEffect::kReductionMeter, 0.25f);
  effect->setParameter(CompressorEffect::kRightClip, 1.0f);
  settle();
  Image img = shot();
  img.save("comp-meters.png");
  // The lit LEDs are the value times the LED count: 0.5 · 200 = 100, 1 · 186 = 186 and 0.25 · 200
  // = 50. The array has its own order: index 1 is the input, 2 the left output and 0 the
  // reduction.
  expectLit(img, editor->meters[1], editor->Bitmap(135), editor->Bitmap(134), 100, 200);
  expectLit(img, editor->meters[2], editor->Bitmap(138), editor->Bitmap(139), 186, 186);
  expectLit(img, editor->meters[0], editor->Bitmap(134), editor->Bitmap(136), 50, 200);
  expectFace(img, editor->clipLamps[1], editor->Bitmap(140), 1);
  expectFace(img, editor->clipLamps[0], editor->Bitmap(140), 0);

  g_log = {};
  // SetInputSource takes the address, so the script has to stay alive until settle has run.
  vstgui::ScriptedInput click;
  click.hold(vstgui::kLButton, CPoint(470, 110), 20);
  vstgui::SetInputSource(&click);
  backend->click(470, 110);
  settle();
  EXPECT_TRUE(g_log.automated.empty());
  EXPECT_FLOAT_EQ(effect->getParameter(CompressorEffect::kLeftClip), 0.0f);
  expectFace(shot(), editor->clipLamps[0], editor->Bitmap(140), 1);  // toggled on screen only
  // The parameter is 0 already, so the reset depends on an unchanged value still reaching the
  // lamp.
  effect->setParameter(CompressorEffect::kLeftClip, 0.0f);           // the next meter value resets it
  settle();
  expectFace(shot(), editor->clipLamps[0], editor->Bitmap(140), 0);
  // Parameter 6 has no control: nothing changes.
  const Image before = shot();
  effect->setParameter(CompressorEffect::kUnused, 0.7f);
  settle();
  EXPECT_EQ(shot().px, before.px);
}

// The clip lamps as processed blocks drive them: lit after a meter interval in which the output went
// above 1 (Volume +12 dB), dark again after one with the signal gone.
TEST_F(CompressorEditorTest, ClipLampsLightWhileTheOutputClips) {
  // The tones' amplitudes add up to 0.95, so the input alone cannot pass 1 and the lamps depend on
  // this gain.
  effect->setParameter(CompressorEffect::kVolume, 0.5f);
  open();
  // At 44.1 kHz 3676 frames are just over a twelfth of a second. processTones works in whole
  // blocks of 512, so 7352 frames become 15 blocks, or 7680 frames.
  processTones(2 * 3676, true);
  settle();
  for (int k = 0; k < 2; ++k) {
    EXPECT_FLOAT_EQ(effect->getParameter(CompressorEffect::kLeftClip + k), 1.0f) << k;
    expectFace(shot(), editor->clipLamps[k], editor->Bitmap(140), 1);
  }
  // The meter interval under way when the tones stop can still hold clipped samples; the second
  // length lets an interval of pure silence finish.
  processTones(2 * 3676, false);
  settle();
  for (int k = 0; k < 2; ++k) {
    EXPECT_FLOAT_EQ(effect->getParameter(CompressorEffect::kLeftClip + k), 0.0f) << k;
    expectFace(shot(), editor->clipLamps[k], editor->Bitmap(140), 0);
  }
}

TEST_F(CompressorEditorTest, MouseOnSlidersAndBypass) {
  open();
  g_log = {};
  vstgui::ScriptedInput drag;  // Ratio: handle centre to x = 130, then past the right end
  drag.hold(vstgui::kLButton, CPoint(130, 74), 30).hold(vstgui::kLButton, CPoint(400, 74), 30);
  vstgui::SetInputSource(&drag);
  backend->click(130, 74);
  settle();
  ASSERT_EQ(g_log.automated.size(), 2u);
  EXPECT_EQ(g_log.automated[0].first, 1);
  // The mouse holds the handle by its centre: 130 less the offset 1, half the handle 6 and the
  // left edge 28 is 95, and 95 / 191 is about 0.497.
  EXPECT_FLOAT_EQ(g_log.automated[0].second, (130.0f - 1 - 6 - 28) / 191);
  EXPECT_EQ(g_log.automated[1], (std::pair{1, 1.0f}));
  EXPECT_FLOAT_EQ(effect->getParameter(1), 1.0f);
  g_log = {};
  // Taking the expected value from the current state keeps the check independent of the program's
  // Bypass setting.
  const float bypassed = effect->getParameter(CompressorEffect::kBypass) != 0 ? 1.0f : 0.0f;
  vstgui::ScriptedInput click;
  click.hold(vstgui::kLButton, CPoint(300, 150), 20);
  vstgui::SetInputSource(&click);
  backend->click(300, 150);
  settle();
  ASSERT_EQ(g_log.automated.size(), 1u);
  EXPECT_EQ(g_log.automated[0], (std::pair{static_cast<int>(CompressorEffect::kBypass), 1 - bypassed}));
  expectShowsTheEffect(shot());
}

TEST_F(CompressorEditorTest, ClosedChangesNoControlAndTheNextOpenShowsTheValues) {
  open();
  editor->close();
  // The slider is read after close and again after idle, so the controls have to outlive the
  // closing.
  const float before = editor->sliders[4]->getValue();
  effect->setParameter(4, 0.8f);
  editor->idle();
  EXPECT_FLOAT_EQ(editor->sliders[4]->getValue(), before);
  open();
  EXPECT_FLOAT_EQ(editor->sliders[4]->getValue(), 0.8f);
  EXPECT_FLOAT_EQ(editor->displays[4]->getValue(), 0.8f);
  expectShowsTheEffect(shot());
}

TEST_F(CompressorEditorTest, BlocksOnAnotherThreadWhileTheEditorOpensIdlesAndCloses) {
  // The block thread is joined before this returns, so no new meter value can come between the two
  // reads compared below.
  openAndCloseWhileBlocksRun(40);
  open();
  EXPECT_FLOAT_EQ(editor->meters[1]->getValue(), effect->getParameter(CompressorEffect::kInputMeter));
  // Without this, two meters stuck at zero would pass the comparison above.
  EXPECT_GT(editor->meters[1]->getValue(), 0.0f);
}

}  // namespace
