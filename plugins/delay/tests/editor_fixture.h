/*
 * Builds a complete delay editor inside the test process and closes the loop between editor and
 * DSP. A change made in a control goes to FakeGuiHost, which writes it to the DSP's parameter and
 * reports it back to the editor, so a test can check the control, the parameter and the recorded
 * call. Editor's constructor wires the parts without a window; open() must come before image(),
 * because it sets the backend the pixels are read from.
 */
#pragma once
// The delay editor in process: its DSP, a host adapter that comes back to the editor as the plug-in object
// does, and a window on winui's headless backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/delay/algo.h"
#include "plugins/delay/gui/kestrowan_gui.h"
#include "plugins/delay/tests/fake_dsp_host.h"
#include "plugins/framework/bank.h"

namespace dravelin::testing {

namespace fs = std::filesystem;

// The editor's host: a parameter command sets the DSP's parameter and comes back to the editor, as the
// plug-in object does.
class FakeGuiHost : public mppi::HostGuiInterface {
 public:
  double get_info_num(const char*) override { return 0; }
  std::string get_info_str(const char*) override { return {}; }
  bool can_edit(int, int) override { return true; }
  bool claim_edit(int, int) override { return true; }
  void release_edit(int, int) override {}
  bool set_and_notify(int index, float value, int priority) override {
    // The call is recorded before the lookup, so an index without a parameter is still listed and
    // still reported to the editor.
    sent.emplace_back(index, value, priority);
    if (mppi::NormalizedParamInterface* p = dsp->get_param(index)) {
      p->set_raw(p->to_value(value), value);
      p->update();
    }
    gui->on_param_changed(index, value, priority);
    return true;
  }
  void set_program(const mppi::ProgramSlot& program, int) override {
    dsp->set_program(program);
    // Each value is read back from the DSP, so the editor shows what the parameter holds after the
    // load. These reports are not added to sent.
    for (int i = 0; i < program.get_nbr_values(); ++i) gui->on_param_changed(i, dsp->get_param(i)->norm(), 200);
  }
  void post_bank(const mppi::BankManager&) override {}
  int resize_window(int, int) override { return resize_result; }
  std::string get_data_path() override { return {}; }
  mppi::MidiMgr* get_midi_mgr() override { return nullptr; }

  Algo* dsp = nullptr;
  KestrowanGui* gui = nullptr;
  std::vector<std::tuple<int, float, int>> sent;
  // Returned from resize_window as it is; a test sets -1 to play a host that refuses the new size.
  int resize_result = 0;
};

struct Editor {
  explicit Editor(bool host_tempo = true) {
    dsp.set_host(new FakeHost(host_tempo));
    // EXPECT rather than ASSERT, because a failed ASSERT returns from the function, which a
    // constructor does not allow.
    EXPECT_EQ(dsp.init(), 0);
    dsp.start();
    host = new FakeGuiHost;
    host->dsp = &dsp;
    host->gui = &gui;
    gui.set_host(host);
    gui.set_dsp(&dsp);
    window = new pengui::WindowWin32({100, 100});
    gui.set_window(window);
    gui.init();
    gui.set_default_state();
  }
  // The first factory program, as the plug-in starts with it.
  void load_factory_program() {
    mppi::BankManager bank;
    ASSERT_EQ(mppi::read_bank_resource("static_presets", bank), 0);
    host->set_program(bank.use_program(0), 200);
  }
  ~Editor() { close(); }
  mppi::NormalizedParamInterface& param(int i) { return *dsp.get_param(i); }
  pengui::ControlInterface* control(int i) { return gui.get_meta_controls()[static_cast<std::size_t>(i)].get_control(); }

  // Opens the editor in a host window of the headless backend.
  void open() {
    backend = &winui::UseHeadlessBackend();
    parent = winui::AttachNativeParent(backend->addHostWindow(0, 0, 700, 700));
    ASSERT_EQ(gui.open(parent), 0);
    winui::RunIdle();
  }
  void close() {
    // A null parent means the editor is not open, so the destructor can call this after a test has
    // already closed it.
    if (!parent) return;
    gui.close();
    winui::DestroyWindow(parent);
    parent = nullptr;
    winui::SetBackend(nullptr);
  }
  std::vector<std::uint32_t> image() {
    winui::RunIdle();
    int w = 0, h = 0;
    std::vector<std::uint32_t> px = backend->presented(window->hwnd, &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 700);
    return px;
  }
  void save(const std::vector<std::uint32_t>& px, const std::string& name) {
    const fs::path dir = fs::current_path() / "delay-editor";
    save_to(px, dir / name);
  }
  static void save_to(const std::vector<std::uint32_t>& px, const fs::path& file) {
    const fs::path dir = file.parent_path();
    fs::create_directories(dir);
    std::string error;
    EXPECT_TRUE(winui::WritePng(file.string(), px.data(), 700, 700, error)) << error;
  }

  // Members are destroyed in reverse order, so gui goes before the dsp it was given a pointer to.
  Algo dsp;
  KestrowanGui gui;
  FakeGuiHost* host = nullptr;
  pengui::WindowWin32* window = nullptr;
  winui::HeadlessBackend* backend = nullptr;
  winui::HWND parent = nullptr;
};

}  // namespace dravelin::testing
