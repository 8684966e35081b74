/*
 * Lays out and wires the filter editor's two control areas, the parameter controls and the preset
 * strip, and links each value box to its knob or spin. For both areas init stores the root pointer
 * that build dereferences, so init must come first; build then styles and places the controls and
 * adds them to their group. A knob's listener writes its value as text into the partner box, and a
 * typed text travels back through the box's listener to the knob. The note snap toggle stands
 * outside the parameter list and acts on the cutoff parameter and knob directly.
 */
#include "plugins/filter/gui/gui_parts.h"

#include <cmath>
#include <cstdio>

#include "plugins/filter/gui/pomraddle_gui.h"
#include "plugins/framework/sys_dialogs.h"

namespace sklenvoy {
namespace {

constexpr std::uint32_t kTextColour = 0x231E16;

// Picture names are built from the frame number, kn_11_0 to kn_11_3, so the frame count and the
// loop bound must change together and each name needs an entry in the picture table. Four frames
// at a step of 1/32 span 1/8, and the offset of 1/128 is a quarter of a step.
void style_large_knob(PomraddleGui& root, pengui::Knob& k) {
  k.set_background_picture(root.get_picture("kn_11_p"));
  k.set_frame_offset(1.0f / 128);
  k.set_frame_step(1.0f / 32);
  k.set_nbr_frames(4);
  for (int i = 0; i < 4; ++i) k.set_frame_picture(i, root.get_picture("kn_11_" + std::to_string(i)));
  k.set_rotate_frame(true);
  k.set_pointer_picture(root.get_picture("kn_11_spn"));
  k.set_drag_picture(root.get_picture("arw_middlesize"));
  k.set_drag_length(256);
  k.set_fine_factor(1.0f / 32);
  k.set_sweep(0.625f, -0.75f);
  k.set_radius(25.0f);
  k.set_sensitivity(1.0f);
  k.set_rotate_pointer(true);
  k.set_box({-48, -48, 48, 48});
}

// Unlike the large knob, eight frames with a step of 1/7 and no offset run from 0 to exactly 1
// (frame 7 is 7/7). A different frame count needs a new step as well as more pictures.
void style_small_knob(PomraddleGui& root, pengui::Knob& k) {
  k.set_background_picture(root.get_picture("kn_12_p"));
  k.set_frame_offset(0.0f);
  k.set_frame_step(1.0f / 7);
  k.set_nbr_frames(8);
  for (int i = 0; i < 8; ++i) k.set_frame_picture(i, root.get_picture("kn_12_" + std::to_string(i)));
  k.set_rotate_frame(true);
  k.set_pointer_picture(root.get_picture("kn_12_spn"));
  k.set_drag_picture(root.get_picture("arw_littlesize"));
  k.set_drag_length(256);
  k.set_fine_factor(1.0f / 32);
  k.set_sweep(0.625f, -0.75f);
  k.set_radius(15.0f);
  k.set_sensitivity(1.0f);
  k.set_rotate_pointer(true);
  k.set_box({-26, -26, 27, 27});
}

// The value box (half width 36, "1234567") or the narrow one (half width 12, "12").
void style_box(PomraddleGui& root, pengui::TextBox& b, bool narrow) {
  // The box reaches from -half to half, so the position given later is its horizontal centre: a
  // wide box placed at x 40 covers 4 to 76, centred under a knob at x 40. The text offset of half
  // puts the text's reference point in the middle of the 2 * half width.
  const int half = narrow ? 12 : 36;
  b.set_font(root.get_font(0));
  b.set_text_offset({half, 0});
  b.set_editable(true);
  b.set_size({2 * half, 12});
  b.set_alignment(1);
  b.set_colour(kTextColour);
  b.set_text(narrow ? "12" : "1234567");
  b.set_box({-half, 0, half, 12});
}

// State 0 takes the picture ending in _1 and state 1 the one ending in _0, the reverse of
// store_toggle in the preset strip, so the suffix must not be read as the state number.
void style_toggle(PomraddleGui& root, pengui::FlipFlop& f) {
  f.set_nbr_states(2);
  f.set_picture(0, root.get_picture("ff_11_1"));
  f.set_picture(1, root.get_picture("ff_11_0"));
  f.set_time(0.3);
  f.set_box({-12, -26, 16, 15});
}

void two_states(pengui::PushButton& b, const pengui::Picture& released, const pengui::Picture& pressed,
                double time) {
  b.set_nbr_states(2);
  b.set_picture(0, released);
  b.set_picture(1, pressed);
  b.set_time(time);
}

}  // namespace

// The base class goes first and may change the value, so the text is made from what it returns.
// The normalized value passes through to_value before to_text, which gives the box the parameter's
// own units. Without a parameter or partner the base result is returned and no text is written.
double NumValListener::value_changed(double value, std::int32_t source) {
  value = mppi::ListenerBase::value_changed(value, source);
  if (!param || !partner) return value;
  char text[128] = {};
  param->to_text(text, sizeof text, param->to_value(static_cast<float>(value)));
  if (auto* box = dynamic_cast<pengui::TextBox*>(partner->get_control())) box->set_text(text);
  return value;
}

// The box's listener is never bound to a parameter itself; it borrows the parameter and the
// control from its partner, the listener on the knob or spin. Action codes other than 2 are
// ignored.
void NumValTbListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code != 2 || !partner) return;
  auto* box = dynamic_cast<pengui::TextBox*>(control);
  mppi::NormalizedParamInterface* p = partner->get_param();
  if (!box || !p || !partner->get_control()) return;
  bool ok = false;
  const double v = p->from_text(box->get_text(), &ok);
  // Text that from_text rejects leaves the control where it was. An accepted value is normalized
  // first, since the control works in 0 to 1 and not in the parameter's units.
  if (ok) partner->get_control()->set_value(p->to_norm(v), 200);
}

NfsListener::NfsListener() {
  // The table holds the equal-tempered notes inside 40 to 10240 Hz, with A 440 as note 69. The
  // lower bound gives -41.5, taken to -42; adding 70 instead of 69 steps past note 27 (38.9 Hz,
  // below the range) to note 28 (41.2 Hz). The upper bound gives 54.5, just under the half, taken
  // to 54, so the last is note 123 (9956 Hz).
  const int first = static_cast<int>(round_shift(12 * std::log2(40.0 / 440))) + 70;
  const int last = static_cast<int>(round_shift(12 * std::log2(10240.0 / 440))) + 69;
  // Each frequency becomes a knob position over eight octaves, log2(f / 40) / 8: note 28 lands
  // near 0.005 and note 123 near 0.995. A change to the cutoff range must be made here too, or the
  // detents drift off the notes.
  for (int m = first; m <= last; ++m)
    snap_table.push_back(std::log2(440 * std::pow(2.0, (m - 69) / 12.0) / 40) / 8);
}

double NfsListener::value_changed(double value, std::int32_t source) {
  value = pengui::DefaultEventListener::value_changed(value, source);
  if (!cutoff) return value;
  // Written as a negation, so exactly 0.5 counts as on, and so would a NaN.
  const bool on = !(value < 0.5);
  cutoff->set_note_snap(on);
  // The knob is optional: without one the parameter still snaps. The detents are passed as a
  // pointer to this listener's own table, so the listener should live as long as the knob uses
  // them.
  if (knob) {
    if (on)
      knob->set_detents(&snap_table);
    else
      knob->clear_detents();
  }
  // Snapping can change the text for an unmoved knob, so the cutoff listener is called by hand to
  // rewrite its box.
  if (cutoff_display) cutoff_display->value_changed(cutoff->norm(), 2);
  return value;
}

// The returned pointer refers to the address member, so it holds only until the next call rebuilds
// that string or the object goes away.
const char* WebSiteJump::build_url(int action) {
  address = sys::get_maker_web_address();
  if (address.empty() || address.back() != '/') address += '/';
  address += "jump.php?type=product&";
  char keys[64];
  // The version is printed in decimal, so 0x140 appears as 320 and the keys read
  // productid=11&version=320. The action's text follows after its own separator, which is left out
  // when the text is empty.
  std::snprintf(keys, sizeof keys, "productid=%ld&version=%d", 11L, 0x140);
  address += keys;
  const std::string text = get_action(action);
  if (!text.empty()) address += "&" + text;
  return address.c_str();
}

void PomGuiMain::init(PomraddleGui* r) {
  root = r;
  // Controls are held by their common interface so that knobs and the bands spin fit one table.
  // The routing toggle and the tone fader have no value box and are wired separately below.
  const struct {
    NumValListener& listener;
    NumValTbListener& box_listener;
    pengui::ControlInterface& control;
    pengui::TextBox& box;
  } pairs[] = {{cutoff_listener, cutoff_box_listener, cutoff_knob, cutoff_box},
               {reso_listener, reso_box_listener, reso_knob, reso_box},
               {bands_listener, bands_box_listener, bands_spin, bands_box},
               {gain_listener, gain_box_listener, gain_knob, gain_box},
               {spacing_listener, spacing_box_listener, spacing_knob, spacing_box},
               {evolution_listener, evolution_box_listener, evolution_knob, evolution_box}};
  // The partner links must run both ways: the knob's listener needs the box to write text, and the
  // box's listener needs the knob's parameter and control to apply typed input.
  for (const auto& p : pairs) {
    p.control.set_listener(&p.listener);
    p.box.set_listener(&p.box_listener);
    p.listener.set_partner(&p.box_listener);
    p.box_listener.set_partner(&p.listener);
  }
  routing_toggle.set_listener(&routing_listener);
  tone_fader.set_listener(&tone_listener);
}

int PomGuiMain::build() {
  PomraddleGui& r = *root;
  mppi::HostGuiInterface* host = r.get_host();
  std::vector<mppi::MetaControl>& metas = r.get_meta_controls();
  mppi::DspInterface* dsp = r.get_dsp();
  // Ties a control, its listener and a parameter under one index i, used both for the DSP's
  // parameter and for the meta control. at() throws if the meta control list is too short for it.
  auto bind = [&](int i, pengui::ControlInterface& c, mppi::ListenerBase& l) {
    l.set_param(i, dsp->get_param(i));
    l.set_host(host);
    metas.at(static_cast<std::size_t>(i)).bind(&c, &l);
  };

  style_large_knob(r, cutoff_knob);
  cutoff_knob.set_position({150, 163});
  style_box(r, cutoff_box, false);
  cutoff_box.set_position({144, 217});
  bind(kCutoff, cutoff_knob, cutoff_listener);

  style_small_knob(r, reso_knob);
  reso_knob.set_position({40, 226});
  style_box(r, reso_box, false);
  reso_box.set_position({40, 263});
  bind(kResonance, reso_knob, reso_listener);

  bands_spin.set_up_picture(r.get_picture("sp_03_up_0"));
  bands_spin.set_up_pressed_picture(r.get_picture("sp_03_up_1"));
  bands_spin.set_handle_picture(r.get_picture("sp_03_hnd_0"));
  bands_spin.set_handle_pressed_picture(r.get_picture("sp_03_hnd_1"));
  bands_spin.set_down_picture(r.get_picture("sp_03_dwn_0"));
  bands_spin.set_down_pressed_picture(r.get_picture("sp_03_dwn_1"));
  // Steps of 1/15 divide 0 to 1 into 16 positions. The fast step is equal, so it moves by one
  // position too.
  bands_spin.set_step(1.0 / 15);
  bands_spin.set_fast_step(1.0 / 15);
  bands_spin.set_box({-21, -32, 25, 34});
  bands_spin.set_position({66, 50});
  style_box(r, bands_box, true);
  bands_box.set_position({32, 41});
  bind(kNbrBands, bands_spin, bands_listener);

  style_small_knob(r, gain_knob);
  gain_knob.set_position({260, 100});
  style_box(r, gain_box, false);
  gain_box.set_position({260, 147});
  bind(kDistGain, gain_knob, gain_listener);

  style_toggle(r, routing_toggle);
  routing_toggle.set_position({256, 40});
  bind(kDistRouting, routing_toggle, routing_listener);

  style_small_knob(r, spacing_knob);
  spacing_knob.set_position({40, 100});
  style_box(r, spacing_box, false);
  spacing_box.set_position({40, 156});
  bind(kBandSpacing, spacing_knob, spacing_listener);

  style_small_knob(r, evolution_knob);
  evolution_knob.set_position({260, 226});
  style_box(r, evolution_box, false);
  evolution_box.set_position({260, 263});
  bind(kEvolution, evolution_knob, evolution_listener);

  tone_fader.set_handle_picture(r.get_picture("fd_03"));
  tone_fader.set_vertical(false);
  tone_fader.set_drag_length(90);
  tone_fader.set_fine_factor(1.0f / 32);
  tone_fader.set_sensitivity(1.0f);
  tone_fader.set_box({-5, -14, 99, 17});
  tone_fader.set_position({100, 261});
  bind(kTone, tone_fader, tone_listener);

  // This toggle gets its listener here rather than in init, and no bind call, so it has no
  // parameter index of its own. If the cast to ParamCutFreq fails, cutoff is null and the listener
  // leaves snapping and detents alone.
  style_toggle(r, snap_toggle);
  snap_toggle.set_position({147, 87});
  snap_toggle.set_listener(&snap_listener);
  snap_listener.cutoff = dynamic_cast<ParamCutFreq*>(metas.at(kCutoff).get_param());
  snap_listener.cutoff_display = &cutoff_listener;
  snap_listener.set_knob(&cutoff_knob);

  pengui::ControlInterface* order[] = {&bands_spin,     &routing_toggle, &spacing_knob, &spacing_box,
                                       &evolution_knob, &evolution_box,  &tone_fader,   &cutoff_knob,
                                       &cutoff_box,     &reso_knob,      &reso_box,     &bands_box,
                                       &gain_knob,      &gain_box,       &snap_toggle};
  for (auto* c : order) r.get_main_group().add_control(c);
  return 0;
}

void PomGuiPreset::init(PomraddleGui* r) {
  root = r;
  // The button list holds the n program buttons first, then load at n and save at n + 1; build
  // relies on the same order. With n = 8 that makes ten buttons, load at 8 and save at 9. A
  // repeated init with an unchanged count keeps the existing buttons, so pointers to them stay
  // valid.
  const int n = presets.get_nbr_programs();
  if (static_cast<int>(buttons.size()) != n + 2) {
    buttons.clear();
    for (int i = 0; i < n + 2; ++i) buttons.push_back(std::make_unique<pengui::PushButton>());
  }
  std::vector<pengui::ControlInterface*> numbers;
  for (int i = 0; i < n; ++i) numbers.push_back(buttons[static_cast<std::size_t>(i)].get());
  presets.init(r, &program_loader, numbers.data(), &store_toggle, buttons[static_cast<std::size_t>(n)].get(),
               buttons[static_cast<std::size_t>(n + 1)].get(), &morph_fader, &number_box,
               "default_preset_bank");
  // The bank folder is replaced only when there is a host and it gives a non-empty path.
  if (mppi::HostGuiInterface* host = r->get_host()) {
    const std::string path = host->get_data_path();
    if (!path.empty()) presets.set_bank_dir(path);
  }
}

int PomGuiPreset::build() {
  PomraddleGui& r = *root;
  const int n = presets.get_nbr_programs();
  // Program pictures are found by index, not name, so the table must keep the released and pressed
  // pictures of pb_31 onwards adjacent and in order. Button 2 takes first + 4 and first + 5,
  // pb_33_0 and pb_33_1. The run ends with pb_38; a ninth program would get the load button's
  // pictures.
  const int first = PomraddleGui::find_picture_index("pb_31_0");
  for (int i = 0; i < n; ++i) {
    pengui::PushButton& b = *buttons[static_cast<std::size_t>(i)];
    two_states(b, r.get_picture_at(first + 2 * i), r.get_picture_at(first + 2 * i + 1), 0.3);
    b.set_box({-9, -9, 8, 8});
    // Buttons are 17 wide at a pitch of 20, which leaves gaps of 3.
    b.set_position({68 + 20 * i, 15});
  }
  store_toggle.set_nbr_states(2);
  store_toggle.set_time(0.3);
  store_toggle.set_picture(0, r.get_picture("ff_10_0"));
  store_toggle.set_picture(1, r.get_picture("ff_10_1"));
  store_toggle.set_box({-12, -11, 12, 10});
  store_toggle.set_position({232, 22});
  pengui::PushButton& load = *buttons[static_cast<std::size_t>(n)];
  two_states(load, r.get_picture("pb_39_0"), r.get_picture("pb_39_1"), 0.3);
  load.set_box({0, 0, 37, 16});
  load.set_position({63, 25});
  pengui::PushButton& save = *buttons[static_cast<std::size_t>(n + 1)];
  two_states(save, r.get_picture("pb_40_0"), r.get_picture("pb_40_1"), 0.3);
  save.set_box({0, 0, 37, 16});
  save.set_position({183, 25});
  morph_fader.set_handle_picture(r.get_picture("fd_07"));
  morph_fader.set_vertical(false);
  morph_fader.set_drag_length(50);
  morph_fader.set_fine_factor(1.0f / 32);
  morph_fader.set_sensitivity(1.0f);
  morph_fader.set_box({-5, -12, 59, 17});
  morph_fader.set_position({102, 33});
  number_box.set_font(r.get_font(0));
  number_box.set_text_offset({12, 0});
  number_box.set_editable(true);
  number_box.set_size({24, 12});
  number_box.set_alignment(1);
  number_box.set_colour(kTextColour);
  number_box.set_box({-12, 0, 12, 12});
  number_box.set_position({168, 28});
  two_states(setup_button, r.get_picture("pb_55_0"), r.get_picture("pb_55_1"), 0.25);
  setup_button.set_box({-15, -15, 16, 16});
  setup_button.set_position({276, 20});

  for (auto& b : buttons) r.get_preset_group().add_control(b.get());
  r.get_preset_group().add_control(&store_toggle);
  r.get_preset_group().add_control(&morph_fader);
  r.get_preset_group().add_control(&number_box);
  r.get_preset_group().add_control(&setup_button);
  return 0;
}

// The menu receives pointers into the root's meta control vector, in parameter index order. That
// vector must not grow or shrink while they are in use, since reallocation would leave them
// dangling.
void PomGuiPreset::finish() {
  std::vector<mppi::MetaControl*> list;
  for (auto& m : root->get_meta_controls()) list.push_back(&m);
  setup_menu.init(root, list, &setup_button, &web_jump, false);
}

}  // namespace sklenvoy
