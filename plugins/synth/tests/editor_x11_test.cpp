// The synthesizer's editor in vst2host --editor on the test display, driven with xdotool: its window is the
// headless image pixel for pixel, a knob drag and a Ctrl-click reach the host as automation, a menu entry
// sets its parameter, the export dialog writes a program file another instance loads, and the bottom zone
// shows page 2 after asking the host for the window size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/synth/editor/synth_editor.h"
#include "plugins/synth/synth_plugin.h"
#include "tools/vst2host/run_tool.h"

namespace {

namespace fs = std::filesystem;

const char* test_display() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/import") &&
                 fs::exists("/usr/bin/compare")
             ? d
             : nullptr;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::intptr_t quietHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

// The editor at the defaults on the headless backend, page 1 and page 2, as PNG files.
void renderReferences(const fs::path& page1, const fs::path& page2) {
  auto& backend = winui::UseHeadlessBackend();
  const std::uintptr_t host = backend.addHostWindow(0, 0, 724, 266);
  {
    sorv::synth::SynthPlugin plugin(&quietHost);
    // Circular knobs; the setting is kept for the plug-in vst2host loads, which reads it at resume.
    plugin.setParameter(87, 0);
    auto* editor = sorv::synth::CreateSynthEditor(&plugin);
    ASSERT_EQ(editor->open(reinterpret_cast<void*>(host)), 1);
    auto save = [&](const fs::path& path) {
      for (int i = 0; i < 3; ++i) editor->idle();
      int w = 0, h = 0;
      const auto px = backend.presented(editor->getFrame()->getWindow(), &w, &h);
      std::string error;
      ASSERT_TRUE(winui::WritePng(path.string(), px.data(), w, h, error)) << error;
    };
    save(page1);
    editor->PageToggle();
    save(page2);
    editor->close();
  }
  backend.removeHostWindow(host);
  winui::SetBackend(nullptr);
}

// One vst2host --editor run of the synthesizer in the background.
class EditorRun {
 public:
  EditorRun(const char* display, const fs::path& dir) : display_(display), dir_(dir) {
    fs::create_directories(dir_);
    fs::remove(dir_ / "window-id");
    std::vector<std::string> args = {SORV_VST2HOST,
                                     SORV_SYNTH_LIBRARY,
                                     "--editor",
                                     "--editor-time",
                                     "12",
                                     "--window-id",
                                     (dir_ / "window-id").string(),
                                     "--screenshot",
                                     (dir_ / "editor.png").string(),
                                     "--log",
                                     (dir_ / "host.log").string()};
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
  void xdo(std::vector<std::string> args, int settle_ms = 60) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    for (auto& a : args) cmd.push_back(a == "WIN" ? window_ : a);
    const auto r = sorv::vst2host::runTool(cmd, {std::string("DISPLAY=") + display_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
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
  std::string log() const { return read_file(dir_ / "host.log"); }
  std::string err() const { return read_file(dir_ / "stderr"); }
  fs::path screenshot() const { return dir_ / "editor.png"; }

 private:
  std::string display_;
  fs::path dir_;
  pid_t pid_ = -1;
  int code_ = -1;
  std::string window_;
};

// compare -metric AE: the number of differing pixels (-1 when it cannot run).
long differingPixels(const fs::path& a, const fs::path& b) {
  const auto r =
      sorv::vst2host::runTool({"/usr/bin/compare", "-metric", "AE", a.string(), b.string(), "null:"}, {});
  return r.exitCode <= 1 ? std::atol(r.err.c_str()) : -1;
}

std::vector<double> automated(const std::string& log, int index) {
  std::vector<double> out;
  std::istringstream lines(log);
  const std::string key = "\"name\":\"automate\",\"index\":" + std::to_string(index) + ",";
  for (std::string line; std::getline(lines, line);) {
    if (line.find(key) == std::string::npos) continue;
    const std::size_t at = line.find("\"opt\":");
    if (at != std::string::npos) out.push_back(std::atof(line.c_str() + at + 6));
  }
  return out;
}

TEST(SynthEditorX11, TheWindowIsTheHeadlessImageAndTheMouseDrivesTheParameters) {
  const char* display = test_display();
  if (!display) GTEST_SKIP() << "no test display, xdotool or ImageMagick";
  const fs::path dir = fs::current_path() / "synth-editor-x11";
  fs::remove_all(dir);
  fs::create_directories(dir);
  renderReferences(dir / "headless-page1.png", dir / "headless-page2.png");
  const fs::path program = dir / "exported.fxp";

  EditorRun run(display, dir);
  ASSERT_TRUE(run.start()) << run.err();
  EXPECT_EQ(differingPixels(run.grab("opened"), dir / "headless-page1.png"), 0);

  // Drag the "Filter Cutoff" knob down and to the right (in either knob mode that turns it down from its
  // default at the end of its range), then Ctrl-click it back.
  run.xdo({"mousemove", "--window", "WIN", "74", "165", "mousedown", "1"});
  for (auto [x, y] : {std::pair{"80", "172"}, {"82", "176"}, {"84", "178"}})
    run.xdo({"mousemove", "--window", "WIN", x, y});
  run.xdo({"mouseup", "1"}, 150);
  run.xdo({"keydown", "ctrl", "mousemove", "--window", "WIN", "74", "165", "click", "1", "keyup", "ctrl"},
          300);
  EXPECT_EQ(differingPixels(run.grab("reset"), dir / "headless-page1.png"), 0)
      << "the knob is back at its default";

  // The "Osc 1 Wave 1" menu: its third entry.
  run.xdo({"mousemove", "--window", "WIN", "80", "25", "click", "1"}, 300);
  run.xdo({"mousemove", "--window", "WIN", "100", "84", "click", "1"}, 300);

  // Export: the save dialog (no owner: centred on 640 x 480) takes a typed path in its name field.
  run.xdo({"mousemove", "--window", "WIN", "660", "214", "click", "1"}, 400);
  run.xdo({"mousemove", "300", "319", "click", "1"}, 100);
  run.xdo({"type", program.string()}, 100);
  run.xdo({"key", "Return"}, 500);

  // The zone at (502, 244) shows page 2.
  run.xdo({"mousemove", "--window", "WIN", "503", "245", "click", "1"}, 400);
  EXPECT_EQ(run.finish(), 0) << run.err();

  const std::string log = run.log();
  const std::vector<double> cutoff = automated(log, 11);
  ASSERT_GE(cutoff.size(), 2u) << log;
  sorv::synth::SynthPlugin probe(&quietHost);
  const float defaultCutoff = probe.getParameter(11);
  EXPECT_GT(std::abs(cutoff.front() - defaultCutoff), 0.01) << "the drag moved it";
  EXPECT_NEAR(cutoff.back(), defaultCutoff, 1e-4) << "Ctrl-click put it back";
  const std::vector<double> wave = automated(log, 0);
  ASSERT_FALSE(wave.empty()) << log;
  probe.setParameter(0, static_cast<float>(wave.back()));
  char text[64] = {};
  probe.getParameterDisplay(0, text);
  EXPECT_STREQ(text, "Sawtooth");
  EXPECT_NE(log.find("\"name\":\"sizeWindow\",\"index\":724,\"value\":266"), std::string::npos) << log;
  EXPECT_EQ(differingPixels(run.screenshot(), dir / "headless-page2.png"), 0);

  // A second instance loads the exported program to the same chunk.
  ASSERT_TRUE(fs::exists(program)) << run.err();
  sorv::synth::SynthPlugin second(&quietHost);
  ASSERT_TRUE(second.ReadFxp(program.string()));
  const std::string file = read_file(program);
  ASSERT_GT(file.size(), 60u);
  const std::string stored(reinterpret_cast<const char*>(second.ProgramChunk().Data()),
                           static_cast<std::size_t>(second.ProgramChunk().Size()));
  EXPECT_EQ(stored, file.substr(60)) << "the file's program chunk (after the 60-byte header)";
  EXPECT_NEAR(second.getParameter(0), wave.back(), 1e-4) << "the exported program has the chosen wave";
}

}  // namespace
