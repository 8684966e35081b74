/*
 * Sets up, places and binds the delay editor's controls and keeps its numeric panels up to date.
 * Each part runs init first, which fixes parameter indices and links listeners to panels, and then
 * build, which loads pictures, places the controls, binds them and fills the groups from what init
 * stored. A selected numeric panel hands itself to the one GuiParam of the editor, which swaps the
 * panel's two groups into the main layout and ends edits elsewhere. The refresh methods pass one
 * time conversion down to the time listeners and panels, so that unit labels are read again.
 * Parameters lie in blocks: 0 to 6 for the misc panel, 12 per tap from 7, and 33 per delay line
 * from 55.
 */
#include "plugins/delay/gui/gui_parts.h"

#include <cmath>
#include <string>

#include "plugins/delay/gui/kestrowan_gui.h"

namespace dravelin {
namespace {

// Packs the channels as 0xRRGGBB, so colour(22, 30, 35) gives 0x161E23. Each channel must lie in 0
// to 255, since a larger one would spill into its neighbour.
constexpr std::uint32_t colour(int r, int g, int b) { return static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

// The box is given relative to the position: a knob at {83, 47} with the box {-26, -26, 27, 27}
// covers x from 57 to 110.
void place(pengui::ControlInterface& c, pengui::Point position, pengui::Rect box) {
  c.set_position(position);
  c.set_box(box);
}

// The font comes from the editor, so root must be able to supply fonts before any part is built. A
// null prompt leaves the box without one, as for the name and unit boxes, which are not editable.
void text_box(KestrowanGui* root, pengui::TextBox& box, pengui::Point offset, pengui::Point size, std::uint32_t rgb,
              bool editable, const char* prompt) {
  box.set_font(root->get_font(0));
  box.set_alignment(1);
  box.set_text_offset(offset);
  box.set_size(size);
  box.set_colour(rgb);
  box.set_editable(editable);
  if (prompt) box.set_text_str(prompt);
  box.set_text("1234567");
}

// The length sets the drag travel and may be negative, as for the distortion type fader. Position,
// box and edit picture are left to the caller because they differ from fader to fader.
void fader(pengui::Fader& f, const pengui::Picture& handle, bool vertical, int length) {
  f.set_handle_picture(handle);
  f.set_vertical(vertical);
  f.set_drag_length(length);
  f.set_fine_factor(1.0f / 32);
  f.set_sensitivity(1.0f);
}

// A template because flip-flops and push buttons share these setters. The pictures are found by
// name: the stem "ff_03" loads "ff_03_0" for state 0 and "ff_03_1" for state 1.
template <class Button>
void two_states(KestrowanGui* root, Button& b, const std::string& stem, double time = 0.3) {
  b.set_nbr_states(2);
  b.set_picture(0, root->get_picture(stem + "_0"));
  b.set_picture(1, root->get_picture(stem + "_1"));
  b.set_time(time);
}

// Ends the edit gesture of every control in the list but `except`.
void end_edits_of(std::initializer_list<pengui::ControlInterface*> controls, pengui::ControlInterface* except) {
  // Controls that are not being edited are passed over, so no end is sent without its begin. With
  // a null exception every active edit in the list is ended.
  for (pengui::ControlInterface* c : controls)
    if (c != except && c->is_editing()) {
      c->end_edit(kEditorSource);
      c->end_gesture();
    }
}

}  // namespace

// ---- numeric panel

void NumericParamMgr::init(GuiParam* p, int value, NumericParamListener* listener, int period, int depth, int waveform) {
  // A period index of -1 marks a panel without LFO, and build and refresh test for it, so init
  // must come before both. The listener gets a pointer back to this panel, through which an edit
  // gesture can select it; the panel must therefore stay at its address.
  panel = p;
  value_index = value;
  value_listener = listener;
  period_index = period;
  depth_index = depth;
  waveform_index = waveform;
  if (listener) listener->set_panel(this);
  value_box.set_listener(&value_box_listener);
  value_box_listener.set_panel(this);
}

// The three text boxes exist for every numeric control, the LFO controls only where init was given
// a period index. Without one, lfo_group stays empty.
void NumericParamMgr::build(KestrowanGui* root) {
  const std::uint32_t light = colour(44, 60, 70), dark = colour(22, 30, 35), lfo = colour(16, 22, 25);
  text_box(root, name_box, {44, 0}, {88, 12}, light, false, nullptr);
  place(name_box, {54, 30}, {-44, 0, 44, 12});
  text_box(root, value_box, {36, 0}, {72, 12}, dark, true, "Parameter Value :");
  place(value_box, {54, 46}, {-36, 0, 36, 12});
  text_box(root, unit_box, {36, 0}, {72, 12}, light, false, nullptr);
  place(unit_box, {54, 62}, {-36, 0, 36, 12});
  value_group.add_control(&name_box);
  value_group.add_control(&value_box);
  value_group.add_control(&unit_box);
  // Everything below belongs to the LFO, so a panel such as the dry level's stops here and its
  // knobs, boxes and switch remain unset.
  if (period_index < 0) return;

  for (pengui::Knob* k : {&period_knob, &depth_knob}) {
    k->set_nbr_frames(1);
    k->set_frame_picture(0, root->get_picture("kn_04"));
    k->set_rotate_frame(true);
    k->set_drag_picture(root->get_picture("arw_littlesize"));
    k->set_drag_length(256);
    k->set_fine_factor(1.0f / 32);
    k->set_sweep(0.625f, -0.75f);
    k->set_radius(0);
    k->set_sensitivity(1.0f);
    k->set_rotate_pointer(false);
  }
  place(period_knob, {53, 60}, {-25, -25, 25, 25});
  text_box(root, period_box, {36, 0}, {72, 12}, lfo, true, "LFO Period :");
  place(period_box, {53, 27}, {-36, 0, 36, 12});
  place(depth_knob, {118, 60}, {-25, -25, 25, 25});
  text_box(root, depth_box, {36, 0}, {72, 12}, lfo, true, "LFO Depth :");
  place(depth_box, {118, 27}, {-36, 0, 36, 12});

  // Ten cells, five to a row; the state of cell i is waveform W[i].
  static const int kWaveOfCell[10] = {0, 1, 2, 7, 9, 3, 5, 4, 6, 8};
  waveform_switch.set_nbr_states(10);
  // The same picture serves all cells and only its origin moves, in steps of 28.6667 rounded to
  // whole pixels. Cell 3 gets the origin {-86, 0} and shows state 7; cell 7 lies in the second row
  // at {-57, -13} and shows state 4.
  for (int i = 0; i < 10; ++i) {
    pengui::Picture p = root->get_picture("sw_01_0");
    p.set_origin({static_cast<int>(std::lround(-28.6667 * (i % 5))), i / 5 == 0 ? 0 : -13});
    waveform_switch.set_picture(kWaveOfCell[i], p);
  }
  place(waveform_switch, {161, 47}, {0, -19, 142, 25});

  lfo_group.add_control(&period_knob);
  lfo_group.add_control(&period_box);
  lfo_group.add_control(&depth_knob);
  lfo_group.add_control(&depth_box);
  lfo_group.add_control(&waveform_switch);
}

// Binding goes by the indices kept by init, so call this only on a panel that has an LFO: without
// one they are all -1. The knobs and the switch are bound to parameters, while the two text boxes
// merely get listeners, as they edit through the knobs' parameters.
void NumericParamMgr::bind_lfo(KestrowanGui* root, mppi::NormalizedParamInterface*, mppi::NormalizedParamInterface*,
                               mppi::NormalizedParamInterface*) {
  root->bind(period_index, period_knob, period_knob_listener);
  root->bind(depth_index, depth_knob, depth_knob_listener);
  root->bind(waveform_index, waveform_switch, waveform_listener);
  period_box.set_listener(&period_box_listener);
  depth_box.set_listener(&depth_box_listener);
  // The waveform listener is left out: it is a plain ListenerBase and has no panel pointer to set.
  for (NumericParamListener* l : std::initializer_list<NumericParamListener*>{&period_knob_listener, &depth_knob_listener,
                                                                             &period_box_listener, &depth_box_listener})
    l->set_panel(this);
}

// The layout is switched first, then the name and unit are written into the boxes now on show. A
// panel whose init had no listener does nothing, and a listener without a parameter leaves the old
// texts standing.
void NumericParamMgr::select() {
  if (!panel || !value_listener) return;
  panel->select(this, value_listener->get_control());
  char text[128] = {};
  if (mppi::NormalizedParamInterface* p = value_listener->get_param()) {
    p->get_name(text, sizeof text);
    name_box.set_text(text);
    // The buffer is emptied between the two calls so that a label call that writes nothing gives
    // an empty unit rather than the parameter's name.
    text[0] = 0;
    p->get_label(text, sizeof text);
    unit_box.set_text(text);
  }
}

// The unit is read again because the label of a time parameter can change with the time unit. The
// name does not depend on it and is written in select alone.
void NumericParamMgr::refresh(const mppi::BeatTimeConv& conv) {
  if (has_lfo()) period_knob_listener.refresh(conv);
  if (value_listener && value_listener->get_param()) {
    char text[128] = {};
    value_listener->get_param()->get_label(text, sizeof text);
    unit_box.set_text(text);
  }
}

// ---- parameter panel

void GuiParam::select(NumericParamMgr* panel, pengui::ControlInterface* control) {
  // The new selection is stored before the other edits are ended, so code reached from
  // end_other_edits already sees it. The control passed in is spared, which lets the gesture that
  // caused the selection go on.
  current_panel = panel;
  current_control = control;
  root->end_other_edits(control);
  if (panel && control) {
    // Slot 1 of both layouts is the exchangeable one. The widths 112 and 314 are the same as those
    // of the areas invalidated below.
    root->get_main_left().replace(1, &panel->value_group, 112);
    root->get_main_row().replace(1, &panel->lfo_group, 314);
    // With an LFO both groups hold controls, and refreshing them is enough. Without one lfo_group
    // is empty, so the code goes on to invalidate the whole areas and the previous panel's LFO
    // controls do not stay on screen.
    if (panel->has_lfo()) {
      panel->value_group.refresh();
      panel->lfo_group.refresh();
      return;
    }
  }
  if (panel) {
    // The positions are read after the replacement, so they are those of the groups in their new
    // place. A value group at {10, 20} invalidates x from 10 to 122 and y from 20 to 106.
    const pengui::Point v = panel->value_group.position, l = panel->lfo_group.position;
    pengui::Invalidate value_area(pengui::Rect{v.x, v.y, v.x + 112, v.y + 86});
    panel->value_group.process_message(&value_area);
    pengui::Invalidate lfo_area(pengui::Rect{l.x, l.y, l.x + 314, l.y + 86});
    panel->lfo_group.process_message(&lfo_area);
  }
}

// ---- tap strip

void GuiTapUnit::init(KestrowanGui* r, int k) {
  root = r;
  tap = k;
  // A tap owns 12 parameters: time, level and pan, each followed by its LFO period, depth and
  // waveform. Tap 0 has 7 to 18 and tap 3 has 43 to 54, just below the first delay line at 55.
  first = 7 + 12 * k;
  time_panel.init(&r->param_panel, first, &time_listener, first + 1, first + 2, first + 3);
  level_panel.init(&r->param_panel, first + 4, &level_listener, first + 5, first + 6, first + 7);
  pan_panel.init(&r->param_panel, first + 8, &pan_listener, first + 9, first + 10, first + 11);
}

void GuiTapUnit::build() {
  static const char* const kColour[4] = {"r", "b", "g", "o"};
  // The letter picks the tap's set of pictures, so tap 1 loads "fd_04b" and "kn_03b". The table
  // has four entries, hence tap must be 0 to 3 and init must have run.
  const std::string c = kColour[tap];
  mppi::DspInterface* dsp = root->get_dsp();

  fader(time_fader, root->get_picture("fd_04" + c), false, 56);
  time_fader.set_edit_picture(root->get_picture("fd_04_s"));
  place(time_fader, {75, 16}, {-7, -15, 66, 21});
  root->bind(first, time_fader, time_listener);
  time_panel.build(root);
  time_panel.bind_lfo(root, dsp->get_param(first + 1), dsp->get_param(first + 2), dsp->get_param(first + 3));

  const pengui::Point positions[2] = {{78, 64}, {123, 64}};
  pengui::Knob* knobs[2] = {&level_knob, &pan_knob};
  NumValListenerInterface* listeners[2] = {&level_listener, &pan_listener};
  NumericParamMgr* panels[2] = {&level_panel, &pan_panel};
  for (int i = 0; i < 2; ++i) {
    pengui::Knob& k = *knobs[i];
    pengui::Picture frame = root->get_picture("kn_03" + c);
    const pengui::Point o = frame.get_origin();
    // The box is made symmetric about the picture's origin with one extra pixel for the centre: an
    // origin of {13, 13} gives -13 to 14 on both axes, 27 pixels wide.
    frame.set_box({-o.x, -o.y, o.x + 1, o.y + 1});
    k.set_nbr_frames(1);
    k.set_frame_picture(0, frame);
    k.set_rotate_frame(false);
    k.set_pointer_picture(root->get_picture("kn_03" + c + "_spn"));
    k.set_edit_picture(root->get_picture("kn_03_s"));
    k.set_drag_length(256);
    k.set_fine_factor(1.0f / 32);
    k.set_sweep(0.625f, -0.75f);
    k.set_radius(6);
    k.set_sensitivity(1.0f);
    k.set_rotate_pointer(false);
    k.set_shadow_offset({2, 2});
    place(k, positions[i], {-14, -14, 15, 15});
    // Level sits at offset 4 and pan at offset 8, each with its LFO in the next three. For tap 1,
    // first is 19, so pan is 27 and its LFO takes 28 to 30. These must match the indices given to
    // the panels in init.
    const int p = first + 4 + 4 * i;
    root->bind(p, k, *listeners[i]);
    panels[i]->build(root);
    panels[i]->bind_lfo(root, dsp->get_param(p + 1), dsp->get_param(p + 2), dsp->get_param(p + 3));
  }
  group.add_control(&time_fader);
  group.add_control(&level_knob);
  group.add_control(&pan_knob);
}

// Covers the strip's own three controls; the LFO knobs of its panels are not in the list.
void GuiTapUnit::end_edits(pengui::ControlInterface* except) {
  end_edits_of({&time_fader, &level_knob, &pan_knob}, except);
}

// The time listener is refreshed apart from its panel because the panel's refresh reaches only the
// LFO period listener and the unit label, not the listener of the fader itself.
void GuiTapUnit::refresh(const mppi::BeatTimeConv& conv) {
  time_listener.refresh(conv);
  time_panel.refresh(conv);
  level_panel.refresh(conv);
  pan_panel.refresh(conv);
}

// ---- delay-line panel

pengui::ControlInterface& GuiDelayLine::control(int c) {
  // The order must be that of the Ctrl enum and of the table in listener(), because build pairs
  // the two by index with kOffset. The index is not checked and must lie in 0 to kNbrCtrls - 1.
  pengui::ControlInterface* controls[kNbrCtrls] = {&level_knob,  &pan_knob,        &time_fader,      &feedback_fader,
                                                   &filter_type_switch, &cutoff_knob, &resonance_knob, &q_knob,
                                                   &dist_type_fader, &dist_level_knob, &hs_cutoff_knob, &hs_level_knob};
  return *controls[c];
}

mppi::ListenerBase& GuiDelayLine::listener(int c) {
  mppi::ListenerBase* listeners[kNbrCtrls] = {&level_listener,     &pan_listener,       &time_listener,
                                              &feedback_listener,  &filter_type_listener, &cutoff_listener,
                                              &resonance_listener, &q_listener,         &dist_type_listener,
                                              &dist_level_listener, &hs_cutoff_listener, &hs_level_listener};
  return *listeners[c];
}

void GuiDelayLine::init(KestrowanGui* r, int k) {
  root = r;
  line = k;
  first = 55 + 33 * k;
  for (RcListener* rc : {&level_listener.rc, &pan_listener.rc, &time_listener.rc, &feedback_listener.rc,
                         &filter_type_listener.rc, &cutoff_listener.rc, &resonance_listener.rc, &q_listener.rc,
                         &dist_type_listener.rc, &dist_level_listener.rc, &hs_cutoff_listener.rc, &hs_level_listener.rc})
    rc->root = r;
  for (int c = 0; c < kNbrCtrls; ++c) {
    // This skip must come before the cast: the filter type listener is a ListenerBaseRc and not a
    // NumericParamListener, so casting it would be invalid.
    if (c == kFilterType) continue;
    const int p = first + kOffset[c];
    auto* l = static_cast<NumericParamListener*>(&listener(c));
    if (kHasLfo[c])
      panels[c].init(&r->param_panel, p, l, p + 1, p + 2, p + 3);
    else
      panels[c].init(&r->param_panel, p, l, -1, -1, -1);
  }
}

void GuiDelayLine::build() {
  // The resonance and q knobs are the two controls placed differently on the second line; the
  // other positions are common to both.
  const bool second = line == 1;
  root->style_middle_knob(level_knob);
  place(level_knob, {405, 95}, {-26, -26, 27, 27});
  root->style_middle_knob(pan_knob);
  place(pan_knob, {488, 95}, {-26, -26, 27, 27});
  fader(time_fader, root->get_picture("fd_05"), false, 404);
  time_fader.set_edit_picture(root->get_picture("fd_05_s"));
  place(time_fader, {243, 34}, {-10, -29, 420, 32});
  fader(feedback_fader, root->get_picture("fd_01"), true, 109);
  feedback_fader.set_edit_picture(root->get_picture("fd_01_s_fdbk"));
  place(feedback_fader, {540, 95}, {-15, -9, 20, 123});
  filter_type_switch.set_label_picture(root->get_picture("sw_02_p"));
  filter_type_switch.set_nbr_states(4);
  // The four state pictures are shifted by 51 across and 28 down, so each falls in its own quarter
  // of the 101 by 55 box.
  const pengui::Point origins[4] = {{0, -28}, {0, 0}, {-51, 0}, {-51, -28}};
  for (int s = 0; s < 4; ++s) {
    pengui::Picture p = root->get_picture("sw_02_" + std::to_string(s));
    p.set_origin(origins[s]);
    filter_type_switch.set_picture(s, p);
  }
  place(filter_type_switch, {243, 66}, {0, 0, 101, 55});
  root->style_big_knob(cutoff_knob, 0.625f, -0.75f);
  place(cutoff_knob, {290, 184}, {-48, -48, 48, 48});
  root->style_big_knob(resonance_knob, -0.195f, -0.9f);
  place(resonance_knob, second ? pengui::Point{53, 72} : pengui::Point{103, 55}, {-48, -48, 48, 48});
  root->style_big_knob(q_knob, 0.625f, -0.75f);
  place(q_knob, second ? pengui::Point{68, 184} : pengui::Point{67, 184}, {-48, -48, 48, 48});
  fader(dist_type_fader, root->get_picture("fd_01"), true, -69);
  place(dist_type_fader, {620, 200}, {-15, -78, 20, 14});
  root->style_middle_knob(dist_level_knob);
  place(dist_level_knob, {618, 94}, {-26, -26, 27, 27});
  root->style_middle_knob(hs_cutoff_knob);
  place(hs_cutoff_knob, {405, 183}, {-26, -26, 27, 27});
  root->style_middle_knob(hs_level_knob);
  place(hs_level_knob, {488, 183}, {-26, -26, 27, 27});

  mppi::DspInterface* dsp = root->get_dsp();
  // One pass binds control, listener and parameter by the shared index. The filter type is bound
  // like the rest but leaves before the panel calls, and bind_lfo runs only where kHasLfo agrees
  // with the indices init gave the panel.
  for (int c = 0; c < kNbrCtrls; ++c) {
    const int p = first + kOffset[c];
    root->bind(p, control(c), listener(c));
    if (c == kFilterType) continue;
    panels[c].build(root);
    if (kHasLfo[c]) panels[c].bind_lfo(root, dsp->get_param(p + 1), dsp->get_param(p + 2), dsp->get_param(p + 3));
  }
  for (int c = 0; c < kNbrCtrls; ++c) group.add_control(&control(c));
}

// The filter type switch is left out, so an edit of it is not ended from here.
void GuiDelayLine::end_edits(pengui::ControlInterface* except) {
  for (int c = 0; c < kNbrCtrls; ++c)
    if (c != kFilterType) end_edits_of({&control(c)}, except);
}

void GuiDelayLine::refresh(const mppi::BeatTimeConv& conv) {
  time_listener.refresh(conv);
  for (int c = 0; c < kNbrCtrls; ++c)
    if (c != kFilterType) panels[c].refresh(conv);
}

// ---- misc panel

void GuiMisc::init(KestrowanGui* r) {
  root = r;
  interpolator.root = r;
  first = 0;
  // The spin and its text box know each other: the spin's listener holds the box and the box's
  // listener holds the spin, so a change to one can reach the other.
  tempo_spin_listener.text_box = &tempo_box;
  tempo_spin_listener.root = r;
  tempo_box_listener.spin = &tempo_spin;
  tempo_box_listener.root = r;
  ms_bpm_listener.root = r;
  sust_loop_listener.root = r;
  delay2_listener.root = r;

  const int n = presets.get_nbr_programs();
  // The buttons are allocated again only when their number changes. A repeated init with the same
  // count keeps the addresses that build has handed to the preset group.
  if (nbr_preset_buttons != n + 2) {
    preset_buttons.reset(new pengui::PushButton[static_cast<std::size_t>(n + 2)]);
    nbr_preset_buttons = n + 2;
  }
  std::vector<pengui::ControlInterface*> numbers;
  // The first n buttons are the numbered presets, button n loads and button n + 1 saves. With 8
  // programs that makes 10 buttons, load at index 8 and save at 9; build uses the same split.
  for (int i = 0; i < n; ++i) numbers.push_back(&preset_buttons[static_cast<std::size_t>(i)]);
  presets.init(r, &interpolator, numbers.data(), &store_flip, &preset_buttons[static_cast<std::size_t>(n)],
               &preset_buttons[static_cast<std::size_t>(n + 1)], &fade_fader, &fade_box, "default_preset_bank");
  if (mppi::HostGuiInterface* host = r->get_host()) {
    const std::string folder = host->get_data_path();
    // An empty path from the host leaves the preset manager's own directory setting untouched.
    if (!folder.empty()) presets.set_bank_dir(folder);
  }
  dry_panel.init(&r->param_panel, 2, &dry_listener, -1, -1, -1);
  separation_panel.init(&r->param_panel, 3, &separation_listener, 4, 5, 6);
}

void GuiMisc::build() {
  mppi::DspInterface* dsp = root->get_dsp();
  mppi::HostDspInterface* dsp_host = dsp ? dsp->get_host() : nullptr;
  // A missing processor or host counts as having no tempo, in which case the user gets the spin.
  host_has_tempo = dsp_host && dsp_host->get_info_num("can_tempo") != 0;

  tempo_spin.set_up_picture(root->get_picture("sp_01_up_0"));
  tempo_spin.set_up_pressed_picture(root->get_picture("sp_01_up_1"));
  tempo_spin.set_handle_picture(root->get_picture("sp_01_hnd_0"));
  tempo_spin.set_handle_pressed_picture(root->get_picture("sp_01_hnd_1"));
  tempo_spin.set_down_picture(root->get_picture("sp_01_dwn_0"));
  tempo_spin.set_down_pressed_picture(root->get_picture("sp_01_dwn_1"));
  tempo_spin.set_step(1.0 / 180);
  tempo_spin.set_fast_step(1.0 / 36);
  place(tempo_spin, {110, 33}, {-21, -32, 25, 34});
  text_box(root, tempo_box, {36, 0}, {72, 12}, colour(22, 30, 35), true, "Tempo :");
  place(tempo_box, {67, 28}, {-36, 0, 36, 12});
  two_states(root, unit_flip, "ff_03");
  place(unit_flip, {22, 33}, {-12, -16, 11, 15});
  tempo_box.set_listener(&tempo_box_listener);
  // The unit, sustain and second-line switches get listeners but are not bound to parameters,
  // since all three edit bits of the single flags parameter 0.
  unit_flip.set_listener(&ms_bpm_listener);
  root->bind(1, tempo_spin, tempo_spin_listener);
  tempo_group.add_control(&unit_flip);
  tempo_group.add_control(&tempo_box);
  // spin_shown records whether the spin is in the group, not whether the host has a tempo.
  // update_tempo_mode compares the two and acts only on a difference.
  spin_shown = false;
  if (!host_has_tempo) {
    tempo_group.add_control(&tempo_spin);
    spin_shown = true;
  }
  tempo_box.set_editable(spin_shown);
  if (!spin_shown) tempo_box.hide();

  const int n = presets.get_nbr_programs();
  for (int i = 0; i < n; ++i) {
    pengui::PushButton& b = preset_buttons[static_cast<std::size_t>(i)];
    b.set_nbr_states(2);
    // Each button takes two neighbouring pictures: button 3 uses 55 and 56. The buttons are 17
    // pixels wide at a pitch of 19, which leaves 2 between them.
    b.set_picture(0, root->get_picture_at(49 + 2 * i));
    b.set_picture(1, root->get_picture_at(50 + 2 * i));
    b.set_time(0.3);
    place(b, {15 + 19 * i, 22}, {-9, -9, 8, 8});
  }
  two_states(root, store_flip, "ff_01");
  place(store_flip, {182, 24}, {-12, -11, 12, 10});
  pengui::PushButton& load = preset_buttons[static_cast<std::size_t>(n)];
  pengui::PushButton& save = preset_buttons[static_cast<std::size_t>(n + 1)];
  two_states(root, load, "pb_09");
  place(load, {160, 38}, {0, 0, 37, 16});
  two_states(root, save, "pb_10");
  place(save, {160, 54}, {0, 0, 37, 16});
  fader(fade_fader, root->get_picture("fd_03"), false, 90);
  place(fade_fader, {10, 45}, {-5, -12, 99, 17});
  text_box(root, fade_box, {12, 0}, {24, 12}, colour(22, 30, 35), true, "Preset Fade Time :");
  place(fade_box, {134, 42}, {-12, 0, 12, 12});
  for (int i = 0; i < n + 2; ++i) preset_group.add_control(&preset_buttons[static_cast<std::size_t>(i)]);
  preset_group.add_control(&store_flip);
  preset_group.add_control(&fade_fader);
  preset_group.add_control(&fade_box);

  root->style_middle_knob(dry_knob);
  place(dry_knob, {83, 47}, {-26, -26, 27, 27});
  root->bind(2, dry_knob, dry_listener);
  dry_panel.build(root);
  two_states(root, sust_loop_flip, "ff_02");
  place(sust_loop_flip, {34, 62}, {-20, -18, 20, 19});
  sust_loop_flip.set_listener(&sust_loop_listener);
  dry_group.add_control(&dry_knob);
  dry_group.add_control(&sust_loop_flip);

  two_states(root, delay2_flip, "ff_02");
  place(delay2_flip, {84, 52}, {-20, -18, 20, 19});
  delay2_flip.set_listener(&delay2_listener);
  delay2_group.add_control(&delay2_flip);

  fader(separation_fader, root->get_picture("fd_02"), false, 86);
  separation_fader.set_edit_picture(root->get_picture("fd_02_s"));
  place(separation_fader, {13, 48}, {-10, -25, 104, 31});
  root->bind(3, separation_fader, separation_listener);
  separation_panel.build(root);
  separation_panel.bind_lfo(root, dsp->get_param(4), dsp->get_param(5), dsp->get_param(6));
  separation_group.add_control(&separation_fader);
}

// Asks the host again and brings the spin and box into line with the answer. Repeated calls with
// an unchanged answer neither add nor remove the spin twice. It needs build to have run, as that
// sets the first state.
void GuiMisc::update_tempo_mode() {
  mppi::DspInterface* dsp = root->get_dsp();
  mppi::HostDspInterface* dsp_host = dsp ? dsp->get_host() : nullptr;
  host_has_tempo = dsp_host && dsp_host->get_info_num("can_tempo") != 0;
  if (host_has_tempo) {
    if (spin_shown) {
      tempo_group.remove_control(&tempo_spin);
      tempo_box.hide();
      spin_shown = false;
    }
  } else if (!spin_shown) {
    tempo_group.add_control(&tempo_spin);
    // A control added after the group was placed takes its place from the group.
    tempo_group.set_position(tempo_group.position);
    tempo_box.show();
    spin_shown = true;
  }
  tempo_box.set_editable(spin_shown);
}

// The tempo spin and the flag switches are not ended here; only the two controls with numeric
// panels are.
void GuiMisc::end_edits(pengui::ControlInterface* except) {
  end_edits_of({&dry_knob, &separation_fader}, except);
}

void GuiMisc::refresh(const mppi::BeatTimeConv& conv) {
  dry_panel.refresh(conv);
  separation_panel.refresh(conv);
}

}  // namespace dravelin
