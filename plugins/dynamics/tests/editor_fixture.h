// What the dynamics editors' headless tests share: a host that logs automation, the editor opened in a
// host window of its size on the headless backend, images written to the build folder and checks of
// controls against their pictures.
#pragma once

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
#include "plugins/dynamics/editors/dynamics_editor.h"

namespace sorv::dynamics::test {

namespace fs = std::filesystem;
using namespace sorv::dynamics;
using vstgui::CBitmap;
using vstgui::CPoint;
using vstgui::CRect;

struct HostLog {
  std::vector<std::pair<int, float>> automated;
};
inline HostLog g_log;

inline std::intptr_t hostCallback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t, void*,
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

// Runs blocks of a steady tone through the effect on its own thread until stopped.
class BlockThread {
 public:
  BlockThread(AudioEffect* effect, int inputs) {
    for (int c = 0; c < 4; ++c) {
      buffers_[c].assign(256, 0.0f);
      for (int i = 0; i < 256; ++i) buffers_[c][i] = 0.5f * std::sin(0.05f * static_cast<float>(i + c));
      in_[c] = buffers_[c].data();
    }
    (void)inputs;
    out_[0] = o0_.data();
    out_[1] = o1_.data();
    thread_ = std::thread([this, effect] {
      AEffect* e = effect->getAeffect();
      while (!stop_.load()) {
        e->processReplacing(e, in_, out_, 256);
        blocks.fetch_add(1);
      }
    });
  }
  ~BlockThread() {
    stop_ = true;
    thread_.join();
  }
  std::atomic<int> blocks{0};

 private:
  std::vector<float> buffers_[4];
  std::vector<float> o0_ = std::vector<float>(256), o1_ = std::vector<float>(256);
  float* in_[4] = {};
  float* out_[2] = {};
  std::atomic<bool> stop_{false};
  std::thread thread_;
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
  // Processes `frames` frames in blocks of 512 on this thread, the same signal in every input: three
  // tones, one in each of the three-band's bands (80 Hz at 0.45, 1 kHz and 10 kHz at 0.25), or silence.
  void processTones(int frames, bool on) {
    std::vector<float> in(512), left(512), right(512);
    float* inputs[4] = {in.data(), in.data(), in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    AEffect* e = effect->getAeffect();
    for (int done = 0; done < frames; done += 512) {
      for (int i = 0; i < 512; ++i, ++toneFrame_) {
        const double t = 2.0 * M_PI * static_cast<double>(toneFrame_) / 44100.0;
        in[i] = on ? static_cast<float>(0.45 * std::sin(80.0 * t) + 0.25 * std::sin(1000.0 * t) +
                                        0.25 * std::sin(10000.0 * t))
                   : 0.0f;
      }
      e->processReplacing(e, inputs, outputs, 512);
    }
  }
  // Opens, idles and closes the editor a few times while another thread processes blocks (and publishes
  // meters through setParameter), then waits for at least that many blocks and stops the thread.
  void openAndCloseWhileBlocksRun(int minBlocks) {
    effect->setSampleRate(44100);
    effect->resume();
    BlockThread blocks(effect.get(), 4);
    for (int round = 0; round < 5; ++round) {
      open();
      settle();
      editor->close();
    }
    while (blocks.blocks.load() < minBlocks) std::this_thread::yield();
  }
  winui::HeadlessBackend* backend = nullptr;
  std::uintptr_t host = 0;
  std::unique_ptr<Effect> effect;
  Editor* editor = nullptr;

 private:
  long toneFrame_ = 0;
};

}  // namespace sorv::dynamics::test
