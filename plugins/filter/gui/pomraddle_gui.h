#pragma once
// The filter plug-in's editor: one 300 x 335 window, the preset strip over the main panel, one meta control
// per parameter through which parameter changes reach the controls.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugins/filter/gui/artwork_table.h"
#include "plugins/filter/gui/gui_parts.h"
#include "plugins/framework/interfaces.h"
#include "plugins/framework/listeners.h"
#include "plugins/toolkit/font.h"
#include "plugins/toolkit/layout.h"
#include "plugins/toolkit/picture.h"
#include "plugins/toolkit/window.h"

namespace sklenvoy {

class PomraddleGui : public mppi::GuiInterface {
 public:
  static constexpr int kWidth = 300, kHeight = 335;

  PomraddleGui();
  ~PomraddleGui() override;
  PomraddleGui(const PomraddleGui&) = delete;
  PomraddleGui& operator=(const PomraddleGui&) = delete;

  void init() override;
  void set_default_state() override;
  // Stops the preset fades (called before the editor goes).
  bool cleanup() override {
    stop_preset_timers();
    return true;
  }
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
  void get_max_size(int& width, int& height) override { get_size(width, height); }
  int open(void* parent) override;
  void close() override;
  void on_param_changed(int index, float value, int priority) override;
  void spare_op(int, int) override {}
  void on_tempo_changed(float) override {}
  void set_ctrl_state(int index, int picture) override { set_ctrl_picture(index, picture); }
  void set_ctrl_picture(int index, int picture);
  void stop_preset_timers() { preset.presets.stop_timers(); }
  // Shows the values that other threads left for the editor's thread.
  void apply_pending();

  // Services of the parts.
  // Absent (a picture without data) for a name outside the table.
  const pengui::Picture& get_picture(const std::string& name) const;
  const pengui::Picture& get_picture_at(int index) const {
    return pictures.at(static_cast<std::size_t>(index));
  }
  static int find_picture_index(const std::string& name);
  const pengui::FontInterface* get_font(int index) const {
    return fonts.at(static_cast<std::size_t>(index)).get();
  }
  pengui::CtrlGroupItem& get_main_group() { return main_group; }
  pengui::CtrlGroupItem& get_preset_group() { return preset_group; }
  std::vector<mppi::MetaControl>& get_meta_controls() { return meta_controls; }
  bool is_built() const { return built; }

  pengui::BackgroundSplit background_split{0};  // stacked top to bottom
  pengui::BackgroundItem background_item;
  pengui::CtrlGroupSplit control_split{0};
  pengui::CtrlGroupItem main_group;
  pengui::CtrlGroupItem preset_group;
  // The setup menu (in the strip) takes its listeners off the main controls when it goes, so the main part
  // is destroyed after the strip.
  PomGuiMain main;
  PomGuiPreset preset;

 private:
  int load_resources();
  int build();
  void build_ctrl_pictures();
  static void on_timer(winui::HWND hwnd, winui::UINT, winui::UINT_PTR, winui::DWORD);

  bool built = false;
  mppi::HostGuiInterface* host = nullptr;
  mppi::DspInterface* dsp = nullptr;
  pengui::WindowInterface* window = nullptr;
  std::vector<mppi::MetaControl> meta_controls;
  std::vector<std::shared_ptr<pengui::PicDataInterface>> picture_data;
  std::vector<pengui::Picture> pictures;
  std::vector<std::shared_ptr<pengui::FontInterface>> fonts;
  int nbr_params = 0;
  // Parameter changes from other threads wait here for the editor's timer.
  std::thread::id gui_thread;
  std::unique_ptr<std::atomic<float>[]> pending;
  std::atomic<bool> any_pending{false};
  winui::HWND timer_window = nullptr;
};

}  // namespace sklenvoy
