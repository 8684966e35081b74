#pragma once
// The filter editor's two parts and its small listeners: the main panel (a control and a value box per
// parameter, the routing toggle, the tone fader, the note-snap toggle) and the preset strip (program buttons,
// store toggle, morph fader and time box, bank buttons, setup button).
#include <memory>
#include <string>
#include <vector>

#include "plugins/filter/filter_params.h"
#include "plugins/framework/listeners.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/preset_mgr.h"
#include "plugins/framework/setup_mgr.h"
#include "plugins/toolkit/buttons.h"
#include "plugins/toolkit/pot.h"

namespace sklenvoy {

class PomraddleGui;
class NumValTbListener;

// A control's listener that shows the parameter's text in its partner's box after every change.
class NumValListener : public mppi::ListenerBase {
 public:
  // Runs last after a user and after a model change of the control.
  double value_changed(double value, std::int32_t source) override;
  void set_partner(NumValTbListener* p) { partner = p; }
  NumValTbListener* partner = nullptr;
};

// A value box's listener: a finished entry that parses moves the partner's control (source 200).
class NumValTbListener : public mppi::ListenerBase {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
  bool can_change(std::int32_t) override { return true; }
  bool edit_begin(std::int32_t) override { return true; }
  void edit_end(std::int32_t) override {}
  double filter_set_value(double value, std::int32_t) override { return value; }
  void set_partner(NumValListener* p) { partner = p; }
  NumValListener* partner = nullptr;
};

// The note-snap toggle: snaps the cutoff knob to note positions and makes the cutoff text a note name.
class NfsListener : public pengui::DefaultEventListener {
 public:
  NfsListener();
  double value_changed(double value, std::int32_t source) override;
  void set_knob(pengui::ControlInterface* control) { knob = dynamic_cast<pengui::Knob*>(control); }
  const std::vector<double>& get_snap_table() const { return snap_table; }

  ParamCutFreq* cutoff = nullptr;
  NumValListener* cutoff_display = nullptr;

 private:
  std::vector<double> snap_table;
  pengui::Knob* knob = nullptr;
};

class WebSiteJump : public mppi::WebSiteJumpInterface {
 public:
  const char* build_url(int action) override;
  std::string address;
};

class PomGuiPart {
 public:
  virtual ~PomGuiPart() = default;
  PomraddleGui* root = nullptr;
};

class PomGuiMain : public PomGuiPart {
 public:
  void init(PomraddleGui* r);
  int build();

  NumValListener cutoff_listener;
  NumValTbListener cutoff_box_listener;
  pengui::Knob cutoff_knob;
  pengui::TextBox cutoff_box;
  NumValListener reso_listener;
  NumValTbListener reso_box_listener;
  pengui::Knob reso_knob;
  pengui::TextBox reso_box;
  NumValListener bands_listener;
  NumValTbListener bands_box_listener;
  pengui::Spin bands_spin;
  pengui::TextBox bands_box;
  NumValListener gain_listener;
  NumValTbListener gain_box_listener;
  pengui::Knob gain_knob;
  pengui::TextBox gain_box;
  mppi::ListenerBase routing_listener;
  pengui::FlipFlop routing_toggle;
  NumValListener spacing_listener;
  NumValTbListener spacing_box_listener;
  pengui::Knob spacing_knob;
  pengui::TextBox spacing_box;
  NumValListener evolution_listener;
  NumValTbListener evolution_box_listener;
  pengui::Knob evolution_knob;
  pengui::TextBox evolution_box;
  mppi::ListenerBase tone_listener;
  pengui::Fader tone_fader;
  NfsListener snap_listener;
  pengui::FlipFlop snap_toggle;
};

class PomGuiPreset : public PomGuiPart {
 public:
  void init(PomraddleGui* r);
  int build();
  void finish();

  // The setup menu takes its listener off the button when it goes, and the preset manager stops its fades
  // through the buttons: both are destroyed before the controls.
  std::vector<std::unique_ptr<pengui::PushButton>> buttons;
  pengui::FlipFlop store_toggle;
  pengui::Fader morph_fader;
  pengui::TextBox number_box;
  mppi::ProgStLdDefault program_loader;
  pengui::PushButton setup_button;
  WebSiteJump web_jump;
  mppi::SetupMgr setup_menu{true, true};
  mppi::PresetManager presets{8};
};

}  // namespace sklenvoy
