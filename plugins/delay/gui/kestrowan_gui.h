#pragma once
// The delay plug-in's editor: 700 x 700 pixels built from four tap strips, two delay-line panels, the misc
// panel and the parameter panel over five background pictures; one meta control per parameter carries
// parameter changes to the controls; the second delay line shows while the two-lines flag is set.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugins/delay/gui/artwork_table.h"
#include "plugins/delay/gui/gui_listeners.h"
#include "plugins/delay/gui/gui_parts.h"
#include "plugins/delay/gui/prog_interpolator.h"
#include "plugins/framework/interfaces.h"
#include "plugins/framework/listeners.h"
#include "plugins/framework/setup_mgr.h"
#include "plugins/toolkit/font.h"
#include "plugins/toolkit/layout.h"
#include "plugins/toolkit/picture.h"
#include "plugins/toolkit/window.h"

namespace dravelin {

class KestrowanGui : public mppi::GuiInterface {
 public:
  static constexpr int kWidth = 700, kHeight = 700;

  KestrowanGui();
  ~KestrowanGui() override;
  KestrowanGui(const KestrowanGui&) = delete;
  KestrowanGui& operator=(const KestrowanGui&) = delete;

  void init() override;
  void set_default_state() override;
  bool cleanup() override { return true; }
  mppi::HostGuiInterface* get_host() override { return host; }
  void set_host(mppi::HostGuiInterface* h) override { host = h; }
  mppi::DspInterface* get_dsp() override { return dsp; }
  void set_dsp(mppi::DspInterface* d) override;
  void set_window(pengui::WindowInterface* w) override { window = w; }
  pengui::WindowInterface* get_window() override { return window; }
  void get_size(int& width, int& height) override {
    width = kWidth;
    height = kHeight;
  }
  void get_max_size(int& width, int& height) override {
    width = kWidth;
    height = kHeight;
  }
  int open(void* parent) override;
  void close() override;
  void on_param_changed(int index, float value, int priority) override;
  void on_bank_changed(const mppi::BankManager&) override {}
  void on_tempo_changed(float bpm) override;
  void set_ctrl_state(int index, int state) override { set_ctrl_picture(index, state); }
  void stop_preset_timers();

  // Services of the parts and listeners.
  // Absent (a picture without data) for a name outside the table.
  const pengui::Picture& get_picture(const std::string& name) const;
  const pengui::Picture& get_picture_at(int index) const { return pictures.at(static_cast<std::size_t>(index)); }
  static int find_picture_index(const std::string& name);
  const pengui::FontInterface* get_font(int index) const { return fonts.at(static_cast<std::size_t>(index)).get(); }
  std::vector<mppi::MetaControl>& get_meta_controls() { return meta_controls; }
  FlagListener& get_flag_listener() { return flag_listener; }
  pengui::CtrlGroupSplit& get_main_row() { return main_row; }
  pengui::CtrlGroupSplit& get_main_left() { return main_left; }
  void end_other_edits(pengui::ControlInterface* control);
  void refresh_time_displays();
  void set_nbr_lines(int n);
  void style_big_knob(pengui::Knob& knob, float offset, float range);
  void style_middle_knob(pengui::Knob& knob);
  void set_ctrl_picture(int index, int state);
  // Binds a control to parameter p with its listener (parameter, host, meta control).
  void bind(int p, pengui::ControlInterface& control, mppi::ListenerBase& listener);
  int get_nbr_params() const { return nbr_params; }
  bool is_built() const { return built; }

  // The parts, trees and menu, reachable for the tests.
  GuiTapUnit taps[4];
  GuiDelayLine lines[2];
  GuiMisc misc;
  GuiParam param_panel;
  pengui::CtrlGroupSplit control_root{0};
  pengui::CtrlGroupSplit top_row1{1}, top_row2{1}, main_row{1}, main_left{1};
  pengui::CtrlGroupItem setup_group;
  pengui::BackgroundSplit background_root{0};
  pengui::BackgroundItem bkg_items[5];  // top, delay1, main, nodelay2, delay2
  pengui::ControlInterface flag_control;
  FlagListener flag_listener;
  // The menu takes its listeners off the controls when it goes, so it is destroyed before all of them.
  pengui::PushButton setup_button;
  WebSiteJump web_jump;
  mppi::SetupMgr setup_menu{true, true};

 private:
  int load_resources();
  int build();
  void build_ctrl_pictures();
  void apply_pending();
  static void on_timer(winui::HWND hwnd, winui::UINT, winui::UINT_PTR, winui::DWORD);

  mppi::HostGuiInterface* host = nullptr;
  mppi::DspInterface* dsp = nullptr;
  pengui::WindowInterface* window = nullptr;
  std::vector<std::shared_ptr<pengui::PicDataInterface>> picture_data;
  std::vector<pengui::Picture> pictures;
  std::vector<std::shared_ptr<pengui::FontInterface>> fonts;
  std::vector<mppi::MetaControl> meta_controls;
  int nbr_params = 0;
  bool built = false;
  // Parameter changes from other threads wait here for the editor's timer.
  std::thread::id gui_thread;
  std::unique_ptr<std::atomic<float>[]> pending;
  std::atomic<bool> any_pending{false};
  winui::HWND timer_window = nullptr;
};

}  // namespace dravelin
