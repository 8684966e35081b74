// One dynamics editor in vst2host --editor on the test display, driven with xdotool: its window is the
// headless image pixel for pixel; a drag and a click reach the host as automation and the window then
// equals the headless image at the automated values; with a tone rendering in real time the meters move.
// The program is built once per editor (SORV_EDITOR names it), as each holds that editor's pictures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/dynamics/editors/compressor_editor.h"
#include "plugins/dynamics/editors/key_compressor_editor.h"
#include "plugins/dynamics/editors/key_gate_editor.h"
#include "plugins/dynamics/editors/three_band_editor.h"
#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

namespace fs = std::filesystem;
using namespace sorv::dynamics;

const char* testDisplay() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/import") &&
                 fs::exists("/usr/bin/compare")
             ? d
             : nullptr;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::intptr_t quietHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// What differs between the editors: the effect, a knob or slider to drag, a button to click, a lamp.
struct Gesture {
  int x0, y0, x1, y1;  // press at (x0, y0), release at (x1, y1)
  int tag;
};
struct EditorCase {
  std::function<AudioEffect*()> make;
  Gesture drag, click;
  int lamp = -1, lampX = 0, lampY = 0;
  std::vector<vstgui::CRect> meters;  // areas that light with the tones and change from shot to shot
  // Settings for the meter run, so that the tones reach what those meters show: vst2host arguments.
  std::vector<std::string> meterSettings;
};

EditorCase editorCase() {
  const std::string which = SORV_EDITOR;
  if (which == "gate")
    return {[] { return new KeyGateEdit(&quietHost, Channels::stereo); },
            {45, 85, 45, 65, 0},
            {70, 152, 70, 152, KeyGate::kDuck},
            -1,
            0,
            0,
            {vstgui::CRect(148, 30, 308, 35)},
            // The init program's threshold (-57 dB) and 203 ms release keep the gate open through the
            // pauses, so its meter would stand still: -30 dB, no hold and a 23 ms release close it.
            {"--param", "0=0.5", "--param", "2=0", "--param", "3=0.01"}};
  if (which == "keycomp")
    return {[] { return new KeyCompressorEdit(&quietHost, Channels::stereo); },
            {45, 85, 45, 65, 0},
            {205, 135, 205, 135, KeyCompressor::kKnee},
            -1,
            0,
            0,
            {vstgui::CRect(250, 30, 350, 35)},
            {}};
  if (which == "threeband")
    return {
        [] { return new ThreeBandCompressorEdit(&quietHost); },
        {52, 265, 52, 245, 37},
        {210, 225, 210, 225, 8},
        -1,
        0,
        0,
        // Input, the low band's level and the three reduction meters (low, mid, high); the
        // compressors are off in the default program, so their reductions stay at 0 until turned on.
        {vstgui::CRect(290, 50, 305, 150), vstgui::CRect(455, 50, 470, 150), vstgui::CRect(530, 50, 545, 150),
         vstgui::CRect(660, 50, 675, 150), vstgui::CRect(790, 50, 805, 150)},
        {"--param", "9=1", "--param", "21=1", "--param", "34=1"}};
  return {[] { return new CompressorEdit(&quietHost); },
          {120, 74, 160, 74, 1},
          {300, 150, 300, 150, CompressorEffect::kBypass},
          CompressorEffect::kLeftClip,
          470,
          110,
          // Input and left output meters and both clip lamps; Volume +12 dB makes the tones clip.
          {vstgui::CRect(30, 44, 230, 47), vstgui::CRect(278, 109, 464, 112),
           vstgui::CRect(466, 109, 478, 112), vstgui::CRect(466, 116, 478, 119)},
          {"--param", "5=0.5"}};
}

// The editor of a new effect on the headless backend, after the given parameter values, as a PNG.
void renderHeadless(const EditorCase& c, const std::vector<std::pair<int, float>>& values,
                    const fs::path& out) {
  auto& backend = winui::UseHeadlessBackend();
  std::unique_ptr<AudioEffect> effect(c.make());
  auto* editor = static_cast<DynamicsEditor*>(effect->getEditor());
  ERect* r = nullptr;
  editor->getRect(&r);
  const std::uintptr_t host = backend.addHostWindow(0, 0, r->right, r->bottom);
  // Silence through the effect first, as the host's audio thread runs before the window is grabbed: the
  // meters then show what they show in the host.
  effect->setSampleRate(44100);
  effect->resume();
  std::vector<float> zeros(4096, 0.0f), left(4096), right(4096);
  float* in[4] = {zeros.data(), zeros.data(), zeros.data(), zeros.data()};
  float* outputs[2] = {left.data(), right.data()};
  effect->getAeffect()->processReplacing(effect->getAeffect(), in, outputs, 4096);
  for (auto [index, value] : values) effect->setParameter(index, value);
  effect->getAeffect()->processReplacing(effect->getAeffect(), in, outputs, 4096);
  ASSERT_EQ(editor->open(reinterpret_cast<void*>(host)), 1);
  for (int i = 0; i < 3; ++i) editor->idle();
  int w = 0, h = 0;
  const auto px = backend.presented(editor->getFrame()->getWindow(), &w, &h);
  std::string error;
  ASSERT_TRUE(winui::WritePng(out.string(), px.data(), w, h, error)) << error;
  editor->close();
  effect.reset();
  backend.removeHostWindow(host);
  winui::SetBackend(nullptr);
}

// One vst2host --editor run in the background.
class EditorRun {
 public:
  EditorRun(const char* display, const fs::path& dir, const std::string& input, double seconds,
            const std::vector<std::string>& settings = {})
      : display_(display), dir_(dir) {
    fs::create_directories(dir_);
    fs::remove(dir_ / "window-id");
    std::vector<std::string> args = {SORV_VST2HOST,
                                     SORV_DYNAMICS_LIBRARY,
                                     "--editor",
                                     "--editor-time",
                                     std::to_string(seconds),
                                     "--window-id",
                                     (dir_ / "window-id").string(),
                                     "--log",
                                     (dir_ / "host.log").string()};
    if (!input.empty()) args.insert(args.end(), {"--input", input});
    args.insert(args.end(), settings.begin(), settings.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    env.push_back(std::string("DISPLAY=") + display);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~EditorRun() { finish(); }
  bool start() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      std::ifstream in(dir_ / "window-id");
      std::getline(in, window_);
      if (!window_.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void xdo(std::vector<std::string> args, int settleMs = 80) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    for (auto& a : args) cmd.push_back(a == "WIN" ? window_ : a);
    const auto r = sorv::vst2host::runTool(cmd, {std::string("DISPLAY=") + display_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  }
  fs::path grab(const std::string& name) {
    const fs::path out = dir_ / (name + ".png");
    const auto r =
        sorv::vst2host::runTool({"/usr/bin/import", "-window", window_, "-depth", "8", out.string()},
                                {std::string("DISPLAY=") + display_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  int finish() {
    if (pid_ > 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return code_;
  }
  std::string log() const { return readFile(dir_ / "host.log"); }
  std::string err() const { return readFile(dir_ / "stderr"); }

 private:
  std::string display_;
  fs::path dir_;
  pid_t pid_ = -1;
  int code_ = -1;
  std::string window_;
};

// compare -metric AE, optionally inside a box: the number of differing pixels (-1 when it cannot run).
long differingPixels(const fs::path& a, const fs::path& b, const vstgui::CRect* box = nullptr) {
  std::vector<std::string> cmd = {"/usr/bin/compare", "-metric", "AE"};
  std::string pa = a.string(), pb = b.string();
  if (box) {
    const std::string crop = "[" + std::to_string(box->width()) + "x" + std::to_string(box->height()) + "+" +
                             std::to_string(box->left) + "+" + std::to_string(box->top) + "]";
    pa += crop;
    pb += crop;
  }
  cmd.insert(cmd.end(), {pa, pb, "null:"});
  const auto r = sorv::vst2host::runTool(cmd, {});
  return r.exitCode <= 1 ? std::atol(r.err.c_str()) : -1;
}

// The automation the host logged: (index, value) in order.
std::vector<std::pair<int, float>> automated(const std::string& log) {
  std::vector<std::pair<int, float>> out;
  std::istringstream lines(log);
  const std::string key = "\"name\":\"automate\",\"index\":";
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(key);
    const std::size_t opt = line.find("\"opt\":");
    if (at == std::string::npos || opt == std::string::npos) continue;
    out.emplace_back(std::atoi(line.c_str() + at + key.size()),
                     static_cast<float>(std::atof(line.c_str() + opt + 6)));
  }
  return out;
}

TEST(DynamicsEditorX11, TheWindowIsTheHeadlessImageAndTheMouseAutomatesItsTags) {
  const char* display = testDisplay();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  const EditorCase c = editorCase();
  const fs::path dir = fs::current_path() / (std::string("editor-x11-") + SORV_EDITOR);
  fs::remove_all(dir);
  fs::create_directories(dir);
  renderHeadless(c, {}, dir / "headless.png");

  EditorRun run(display, dir, "", 8);
  ASSERT_TRUE(run.start()) << run.err();
  EXPECT_EQ(differingPixels(run.grab("opened"), dir / "headless.png"), 0);
  run.xdo({"mousemove", "--window", "WIN", std::to_string(c.drag.x0), std::to_string(c.drag.y0), "mousedown",
           "1"});
  run.xdo({"mousemove", "--window", "WIN", std::to_string((c.drag.x0 + c.drag.x1) / 2),
           std::to_string((c.drag.y0 + c.drag.y1) / 2)});
  run.xdo({"mousemove", "--window", "WIN", std::to_string(c.drag.x1), std::to_string(c.drag.y1)});
  run.xdo({"mouseup", "1"}, 150);
  run.xdo(
      {"mousemove", "--window", "WIN", std::to_string(c.click.x0), std::to_string(c.click.y0), "click", "1"},
      150);
  if (c.lamp >= 0)
    run.xdo({"mousemove", "--window", "WIN", std::to_string(c.lampX), std::to_string(c.lampY), "click", "1"},
            150);
  run.xdo({"mousemove", "--window", "WIN", "1", "1"}, 400);
  const fs::path after = run.grab("after");
  EXPECT_EQ(run.finish(), 0) << run.err();

  const auto log = automated(run.log());
  std::vector<std::pair<int, float>> last;  // the final value of each automated tag
  bool dragged = false, clicked = false;
  for (auto [index, value] : log) {
    EXPECT_TRUE(index == c.drag.tag || index == c.click.tag) << index;  // nothing from the lamp
    dragged |= index == c.drag.tag;
    clicked |= index == c.click.tag;
    std::erase_if(last, [&](const auto& p) { return p.first == index; });
    last.emplace_back(index, value);
  }
  EXPECT_TRUE(dragged) << run.log();
  EXPECT_TRUE(clicked) << run.log();
  // The window then shows what the headless editor shows at those values (the display texts included).
  // A clicked clip lamp toggles on screen only until the next meter values, which come every twelfth of
  // a second, reset it: by now it shows the effect's flag again.
  renderHeadless(c, last, dir / "headless-after.png");
  EXPECT_EQ(differingPixels(after, dir / "headless-after.png"), 0);
}

TEST(DynamicsEditorX11, MetersMoveWithTonesPlayingInRealTime) {
  const char* display = testDisplay();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  const EditorCase c = editorCase();
  const fs::path dir = fs::current_path() / (std::string("editor-x11-meters-") + SORV_EDITOR);
  fs::remove_all(dir);
  fs::create_directories(dir);
  renderHeadless(c, {}, dir / "headless.png");
  // Three tones, one in each of the three-band's bands, in all four channels (main and key), on for
  // 0.5 s and off for 0.5 s, so that the gates open and close and every meter rises and falls. The
  // 80 Hz tone is the loudest: the short linear-phase low band passes only about half of it.
  sorv::vst2host::Audio tone;
  tone.channels.assign(4, std::vector<float>(44100 * 6));
  for (std::size_t i = 0; i < tone.frames(); ++i) {
    const bool on = (i / 22050) % 2 == 0;
    const double t = 2.0 * M_PI * static_cast<double>(i) / 44100.0;
    const float s = on ? static_cast<float>(0.45 * std::sin(80.0 * t) + 0.25 * std::sin(1000.0 * t) +
                                            0.25 * std::sin(10000.0 * t))
                       : 0.0f;
    for (auto& ch : tone.channels) ch[i] = s;
  }
  std::string error;
  ASSERT_TRUE(sorv::vst2host::writeWav((dir / "tone.wav").string(), tone, error)) << error;

  EditorRun run(display, dir, (dir / "tone.wav").string(), 5, c.meterSettings);
  ASSERT_TRUE(run.start()) << run.err();
  std::vector<fs::path> shots;
  // Shots closer together than half a second over more than one on-off cycle: some fall in a tone
  // and some in a pause, whatever the phase they start at (shots a whole cycle apart would all look alike).
  for (int i = 0; i < 8; ++i) {
    shots.push_back(run.grab("meters-" + std::to_string(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(run.finish(), 0) << run.err();
  for (const vstgui::CRect& m : c.meters) {
    long lit = 0, moved = 0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
      lit += differingPixels(shots[i], dir / "headless.png", &m) > 0;
      if (i > 0) moved += differingPixels(shots[i], shots[i - 1], &m) > 0;
    }
    EXPECT_GT(lit, 0) << m.left << "," << m.top;
    EXPECT_GT(moved, 0) << m.left << "," << m.top;
  }
}

}  // namespace
