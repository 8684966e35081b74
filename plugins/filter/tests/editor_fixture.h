/*
 * Joins a real DSP and a real editor through a fake host, so a test can drive the editor and see
 * both sides change. An edit goes from the editor to the host, which records it, writes it to the
 * DSP and then calls back into the editor. Constructing the fixture does the set-up short of
 * opening; open() must run before images are taken or clicks are sent, since it is what sets the
 * backend and the parent window. close() undoes open() and also runs on destruction.
 */
#pragma once
// The filter editor in process: its DSP, a host adapter that comes back to the editor as the plug-in object
// does, and a window on winui's headless backend.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/filter/gui/pomraddle_gui.h"
#include "plugins/filter/pomraddle_dsp.h"
#include "plugins/filter/tests/connected_host.h"
#include "plugins/framework/bank.h"

namespace sklenvoy::testing {

namespace fs = std::filesystem;

// A parameter command sets the DSP's parameter and comes back to the editor, as the plug-in object does.
class FakeGuiHost : public mppi::HostGuiInterface {
 public:
  double get_info_num(const char*) override { return 0; }
  std::string get_info_str(const char*) override { return {}; }
  bool can_edit(int, int) override { return true; }
  bool claim_edit(int, int) override { return true; }
  void release_edit(int, int) override {}
  bool set_and_notify(int index, float value, int priority) override {
    sent.emplace_back(index, value, priority);
    dsp->get_param(index)->assign_norm(value);
    gui->on_param_changed(index, value, priority);
    return true;
  }
  // The DSP takes the program first and each value is read back from it, so the editor shows what
  // the DSP holds. The editor is told with priority 200; the caller's priority is only recorded.
  void set_program(const mppi::ProgramSlot& program, int priority) override {
    programs.emplace_back(program, priority);
    dsp->set_program(program);
    for (int i = 0; i < dsp->get_nbr_param(); ++i) gui->on_param_changed(i, dsp->get_param(i)->norm(), 200);
  }
  int resize_window(int, int) override { return 0; }
  std::string get_data_path() override { return {}; }
  mppi::MidiMgr* get_midi_mgr() override { return midi; }

  PomraddleDsp* dsp = nullptr;
  PomraddleGui* gui = nullptr;
  mppi::MidiMgr* midi = nullptr;
  std::vector<std::tuple<int, float, int>> sent;
  std::vector<std::pair<mppi::ProgramSlot, int>> programs;
};

struct Editor {
  explicit Editor(mppi::MidiMgr* midi = nullptr) {
    dsp.set_host(new FakeDspHost);
    EXPECT_EQ(dsp.init(), 0);
    dsp.start();
    host = new FakeGuiHost;
    host->dsp = &dsp;
    host->gui = &gui;
    host->midi = midi;
    gui.set_host(host);
    gui.set_dsp(&dsp);
    window = new pengui::WindowWin32({100, 100});
    gui.set_window(window);
    gui.init();
    gui.set_default_state();
  }
  ~Editor() { close(); }
  void load_factory_program(int i) {
    mppi::BankManager bank;
    ASSERT_EQ(mppi::read_bank_resource("static_presets", bank), 0);
    host->set_program(bank.use_program(i), 200);
  }
  mppi::NormalizedParamInterface& param(int i) { return *dsp.get_param(i); }
  pengui::ControlInterface* control(int i) {
    return gui.get_meta_controls()[static_cast<std::size_t>(i)].get_control();
  }

  void open() {
    backend = &winui::UseHeadlessBackend();
    parent =
        winui::AttachNativeParent(backend->addHostWindow(0, 0, PomraddleGui::kWidth, PomraddleGui::kHeight));
    ASSERT_EQ(gui.open(parent), 0);
    winui::RunIdle();
  }
  // The null check lets the destructor run this after a test that closed the editor itself or
  // never opened it. The editor closes before its parent window goes, and the backend is dropped
  // last.
  void close() {
    if (!parent) return;
    gui.close();
    winui::DestroyWindow(parent);
    parent = nullptr;
    winui::SetBackend(nullptr);
  }
  // Needs open() first. The idle pass lets pending painting finish before the pixels are read; the
  // size checks matter because callers index rows by kWidth.
  std::vector<std::uint32_t> image() {
    winui::RunIdle();
    int w = 0, h = 0;
    std::vector<std::uint32_t> px = backend->presented(window->hwnd, &w, &h);
    EXPECT_EQ(w, PomraddleGui::kWidth);
    EXPECT_EQ(h, PomraddleGui::kHeight);
    return px;
  }
  static void save(const std::vector<std::uint32_t>& px, const std::string& name) {
    const fs::path dir = fs::current_path() / "filter-editor";
    fs::create_directories(dir);
    std::string error;
    EXPECT_TRUE(
        winui::WritePng((dir / name).string(), px.data(), PomraddleGui::kWidth, PomraddleGui::kHeight, error))
        << error;
  }

  // gui is given a pointer to dsp, so dsp is declared first and outlives it.
  PomraddleDsp dsp;
  PomraddleGui gui;
  FakeGuiHost* host = nullptr;
  pengui::WindowWin32* window = nullptr;
  winui::HeadlessBackend* backend = nullptr;
  winui::HWND parent = nullptr;
};

}  // namespace sklenvoy::testing
