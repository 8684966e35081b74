// The dynamics editors on the headless window backend: images written to the build folder and checked at
// the controls' places against their pictures, display texts, open and close, the mouse through scripted
// buttons, the meters' fall, and a processing thread publishing meters while the editor opens and closes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/vstgui/kit_controls.h"
#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/dynamics/editors/key_gate_editor.h"

namespace {

namespace fs = std::filesystem;
using namespace sorv::dynamics;
using vstgui::CBitmap;
using vstgui::CPoint;
using vstgui::CRect;

struct HostLog {
  std::vector<std::pair<int, float>> automated;
};
HostLog g_log;

std::intptr_t hostCallback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t, void*,
                           float opt) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterAutomate) g_log.automated.emplace_back(index, opt);
  return 0;
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
  void save(const std::string& name) const {
    const fs::path dir = SORV_DYNAMICS_EDITOR_PNG_DIR;
    fs::create_directories(dir);
    std::string error;
    EXPECT_TRUE(winui::WritePng((dir / name).string(), px.data(), width, height, error)) << error;
  }
  // Pixels of the box (x, y, w, h) that differ from the bitmap's piece at (sx, sy).
  int wrong(int x, int y, int w, int h, const CBitmap* b, int sx, int sy) const {
    int n = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) n += at(x + i, y + j) != b->pixel(sx + i, sy + j);
    return n;
  }
};

// Runs one editor on the headless backend inside a host window of its size.
template <typename Effect, typename Editor>
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = {};
    backend = &winui::UseHeadlessBackend();
    effect = MakeEffect();
    editor = static_cast<Editor*>(effect->getEditor());
    ASSERT_TRUE(editor);
    ERect* r = nullptr;
    editor->getRect(&r);
    host = backend->addHostWindow(0, 0, r->right, r->bottom);
  }
  void TearDown() override {
    vstgui::SetInputSource(nullptr);
    editor->close();
    effect.reset();
    backend->removeHostWindow(host);
    winui::SetBackend(nullptr);
  }
  virtual std::unique_ptr<Effect> MakeEffect() = 0;
  void open() {
    ASSERT_EQ(editor->open(reinterpret_cast<void*>(host)), 1);
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) editor->idle();
  }
  Image shot() {
    Image i;
    i.px = backend->presented(editor->getFrame()->getWindow(), &i.width, &i.height);
    return i;
  }
  // The knob shows the strip frame of its value.
  void expectKnob(const Image& img, const vstgui::CAnimKnob* knob, const CBitmap* strip, float value) {
    const CRect& r = knob->getViewSize();
    const int frame = static_cast<int>(value * 24 + 0.5f);
    EXPECT_EQ(img.wrong(r.left, r.top, r.width(), r.height(), strip, 0, frame * r.height()), 0)
        << "knob " << knob->getTag() << " value " << value;
  }
  // The handle sits at minPos + value · range (or from the other end when backwards).
  void expectHandle(const Image& img, const vstgui::CSlider* s, const CBitmap* handle, int at,
                    bool horizontal) {
    const CRect& r = s->getViewSize();
    const int x = horizontal ? at : r.left, y = horizontal ? r.top : at;
    EXPECT_EQ(img.wrong(x, y, handle->getWidth(), handle->getHeight(), handle, 0, 0), 0)
        << "slider " << s->getTag() << " at " << at;
  }
  // The first `lit` of `leds` LEDs (from the left, or from the bottom) show the lit picture, the rest the
  // unlit one.
  void expectLit(const Image& img, const vstgui::CVuMeter* m, const CBitmap* lit, const CBitmap* unlit,
                 int on, int leds, bool horizontal = true) {
    const CRect& r = m->getViewSize();
    if (horizontal) {
      const int split = on * r.width() / leds;
      EXPECT_EQ(img.wrong(r.left, r.top, split, r.height(), lit, 0, 0), 0) << on;
      EXPECT_EQ(img.wrong(r.left + split, r.top, r.width() - split, r.height(), unlit, split, 0), 0) << on;
    } else {
      const int split = r.height() - on * r.height() / leds;
      EXPECT_EQ(img.wrong(r.left, r.top, r.width(), split, unlit, 0, 0), 0) << on;
      EXPECT_EQ(img.wrong(r.left, r.top + split, r.width(), r.height() - split, lit, 0, split), 0) << on;
    }
  }
  void expectFace(const Image& img, const vstgui::COnOffButton* b, const CBitmap* faces, float value) {
    const CRect& r = b->getViewSize();
    EXPECT_EQ(img.wrong(r.left, r.top, r.width(), r.height(), faces, 0, value != 0 ? r.height() : 0), 0)
        << "button " << b->getTag() << " value " << value;
  }
  winui::HeadlessBackend* backend = nullptr;
  std::uintptr_t host = 0;
  std::unique_ptr<Effect> effect;
  Editor* editor = nullptr;
};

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

TEST_F(GateEditorTest, BlocksOnAnotherThreadWhileTheEditorOpensIdlesAndCloses) {
  effect->setSampleRate(44100);
  effect->resume();
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> buffers[4];
    float* in[4];
    float* out[2];
    for (int c = 0; c < 4; ++c) {
      buffers[c].assign(256, 0.0f);
      for (int i = 0; i < 256; ++i) buffers[c][i] = 0.5f * std::sin(0.05f * static_cast<float>(i + c));
      in[c] = buffers[c].data();
    }
    std::vector<float> o0(256), o1(256);
    out[0] = o0.data();
    out[1] = o1.data();
    while (!stop.load()) effect->getAeffect()->processReplacing(effect->getAeffect(), in, out, 256);
  });
  for (int round = 0; round < 5; ++round) {
    open();
    settle();
    editor->close();
  }
  stop = true;
  audio.join();
  SUCCEED();
}

}  // namespace
