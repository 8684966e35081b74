/*
 * Declares the delay editor's building blocks, which hold their controls, listeners and numeric
 * panels as direct members. A part is given its parameter block by init, after which build fills
 * its groups and binds its controls. Groups, listeners and panels refer to each other by plain
 * pointers into these objects, so the objects must stay at their addresses while the editor uses
 * them. GuiParam keeps the current selection that the numeric panels share.
 */
#pragma once
// The parts of the delay editor: tap strips, delay-line panels, the misc panel (tempo, presets, dry level,
// flag switches, feedback separation), the parameter panel and the numeric panel of each numeric control.
#include <cstdint>
#include <memory>

#include "plugins/delay/gui/gui_listeners.h"
#include "plugins/delay/gui/prog_interpolator.h"
#include "plugins/framework/preset_mgr.h"
#include "plugins/toolkit/layout.h"

namespace dravelin {

class GuiParam;

// Shows one numeric parameter as name, value and unit, plus the controls of its LFO if it has one.
// Call init, then build, then bind_lfo where there is an LFO; select puts the panel on show.
class NumericParamMgr {
 public:
  virtual ~NumericParamMgr() = default;
  void init(GuiParam* panel, int value_index, NumericParamListener* value_listener, int period_index, int depth_index,
            int waveform_index);
  void build(KestrowanGui* root);
  void bind_lfo(KestrowanGui* root, mppi::NormalizedParamInterface* period, mppi::NormalizedParamInterface* depth,
                mppi::NormalizedParamInterface* waveform);
  void select();
  void refresh(const mppi::BeatTimeConv& conv);
  // Only the period index is tested, so an LFO must be given with all three of its indices or with
  // none.
  bool has_lfo() const { return period_index >= 0; }
  pengui::CtrlGroupItem& get_value_group() { return value_group; }

  GuiParam* panel = nullptr;
  pengui::CtrlGroupItem value_group, lfo_group;
  int value_index = -1, period_index = -1, depth_index = -1, waveform_index = -1;
  // Points to the listener held by the part that owns the control, not by this panel. It stays
  // null if init has not run, and select and refresh then skip the parameter texts.
  NumericParamListener* value_listener = nullptr;
  pengui::Switch waveform_switch;
  pengui::Knob period_knob, depth_knob;
  pengui::TextBox value_box, name_box, unit_box, period_box, depth_box;
  NumValTbListener value_box_listener;
  LfoDepthKnListener depth_knob_listener;
  LfoDepthTbListener depth_box_listener;
  LfoPerKnListener period_knob_listener;
  LfoPerTbListener period_box_listener;
  mppi::ListenerBase waveform_listener;
};

// Remembers which panel and control are selected and shows that panel's groups in the main layout.
// It owns neither the panel nor the control.
class GuiParam : public GuiPart {
 public:
  void init(KestrowanGui* r) { root = r; }
  // Nothing to do here, as the groups shown are built by the numeric panels themselves.
  void build() {}
  void select(NumericParamMgr* panel, pengui::ControlInterface* control);
  pengui::ControlInterface* current_control = nullptr;
  NumericParamMgr* current_panel = nullptr;
  pengui::CtrlGroupItem empty_value_group, empty_lfo_group;
};

// One tap's time, level and pan, in a block of 12 parameters starting at first. Both tap and first
// are -1 until init.
class GuiTapUnit : public GuiPart {
 public:
  void init(KestrowanGui* r, int k);
  void build();
  void end_edits(pengui::ControlInterface* except);
  void refresh(const mppi::BeatTimeConv& conv);
  pengui::CtrlGroupItem& get_group() { return group; }

  int tap = -1, first = -1;
  pengui::CtrlGroupItem group;
  NumericParamMgr time_panel;
  TapTimeListener time_listener;
  pengui::Fader time_fader;
  NumericParamMgr level_panel;
  NumValListenerInterface level_listener;
  pengui::Knob level_knob;
  NumericParamMgr pan_panel;
  NumValListenerInterface pan_listener;
  pengui::Knob pan_knob;
};

class GuiDelayLine : public GuiPart {
 public:
  // Offsets of the controls from the line's first parameter, in table order.
  enum Ctrl { kLevel, kPan, kTime, kFeedback, kFilterType, kCutoff, kResonance, kQ, kDistType, kDistLevel, kHsCutoff,
              kHsLevel, kNbrCtrls };
  // A control with an LFO is followed by three LFO parameters, which explains the gaps: pan at 1
  // is followed by 2 to 4, so time starts at 5. The last offset, 32, makes 33 parameters per line.
  static constexpr int kOffset[kNbrCtrls] = {0, 1, 5, 9, 13, 14, 18, 22, 26, 27, 31, 32};
  // Must agree with the gaps in kOffset: true exactly where three free offsets follow the control.
  static constexpr bool kHasLfo[kNbrCtrls] = {false, true, true, true, false, true, true, true, false, true, false, false};

  void init(KestrowanGui* r, int k);
  void build();
  void end_edits(pengui::ControlInterface* except);
  void refresh(const mppi::BeatTimeConv& conv);
  pengui::CtrlGroupItem& get_group() { return group; }
  // Both lookups take a Ctrl value and return members of this object, so a loop over the enum can
  // treat knobs, faders and the switch alike.
  pengui::ControlInterface& control(int c);
  mppi::ListenerBase& listener(int c);

  int line = -1, first = -1;
  pengui::CtrlGroupItem group;
  // The filter type switch has no numeric panel; its slot stays unused.
  NumericParamMgr panels[kNbrCtrls];
  NumValListenerRc level_listener, pan_listener;
  pengui::Knob level_knob, pan_knob;
  DelayTimeListener time_listener;
  pengui::Fader time_fader;
  NumValListenerRc feedback_listener;
  pengui::Fader feedback_fader;
  ListenerBaseRc filter_type_listener;
  pengui::Switch filter_type_switch;
  NumValListenerRc cutoff_listener, resonance_listener, q_listener;
  pengui::Knob cutoff_knob, resonance_knob, q_knob;
  NumValListenerRc dist_type_listener;
  pengui::Fader dist_type_fader;
  NumValListenerRc dist_level_listener, hs_cutoff_listener, hs_level_listener;
  pengui::Knob dist_level_knob, hs_cutoff_knob, hs_level_knob;
};

class GuiMisc : public GuiPart {
 public:
  GuiMisc() : presets(8) {}
  void init(KestrowanGui* r);
  void build();
  void update_tempo_mode();
  void end_edits(pengui::ControlInterface* except);
  void refresh(const mppi::BeatTimeConv& conv);
  // Returns the tempo group alone; the preset, dry, second-line and separation groups are separate
  // members.
  pengui::CtrlGroupItem& get_group() { return tempo_group; }
  int nbr_buttons() const { return nbr_preset_buttons; }

  int first = -1;
  pengui::CtrlGroupItem tempo_group;
  TempoSpinListener tempo_spin_listener;
  pengui::Spin tempo_spin;
  TempoTextBoxListener tempo_box_listener;
  pengui::TextBox tempo_box;
  MsBpmListener ms_bpm_listener;
  pengui::FlipFlop unit_flip;
  mppi::PresetManager presets;
  pengui::CtrlGroupItem preset_group;
  // Holds the numbered buttons first, then load and save. Other objects keep pointers into it, so
  // it must not be reallocated while they are in use.
  std::unique_ptr<pengui::PushButton[]> preset_buttons;
  int nbr_preset_buttons = 0;
  pengui::FlipFlop store_flip;
  pengui::Fader fade_fader;
  pengui::TextBox fade_box;
  pengui::CtrlGroupItem dry_group;
  NumericParamMgr dry_panel;
  NumValListenerInterface dry_listener;
  pengui::Knob dry_knob;
  SustLoopListener sust_loop_listener;
  pengui::FlipFlop sust_loop_flip;
  pengui::CtrlGroupItem delay2_group;
  Delay2Listener delay2_listener;
  pengui::FlipFlop delay2_flip;
  pengui::CtrlGroupItem separation_group;
  NumericParamMgr separation_panel;
  NumValListenerInterface separation_listener;
  pengui::Fader separation_fader;
  ProgInterpolator interpolator;
  bool host_has_tempo = false;
  // True while the tempo spin is in tempo_group; the tempo box can be edited only then.
  bool spin_shown = false;
};

}  // namespace dravelin
