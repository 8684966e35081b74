/*
 * Builds the delay editor's window from shared picture and font resources, ties each part's
 * controls to the dsp's parameters, and keeps them current while the window is open. The dsp, host
 * and window must be set and init() must have loaded the pictures before set_default_state()
 * builds the trees, and open() comes last. Parameter changes on the editor's own thread reach the
 * controls directly. Those from other threads go into an array of atomics that a window timer
 * empties. Picture indices and the table of timer windows are shared between editors, while
 * pictures, fonts and controls belong to one editor.
 */
#include "plugins/delay/gui/kestrowan_gui.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "plugins/delay/algo.h"

namespace dravelin {
namespace {

// Picture name -> index, shared by every editor of the library.
std::map<std::string, int>& picture_index_map() {
  static std::map<std::string, int> map;
  return map;
}
std::mutex& picture_index_lock() {
  static std::mutex lock;
  return lock;
}

// Editors by the window their timer runs on.
std::map<winui::HWND, KestrowanGui*>& timer_editors() {
  static std::map<winui::HWND, KestrowanGui*> editors;
  return editors;
}
// A timer id only has to be unique within its window, so every editor can use the same one.
constexpr winui::UINT_PTR kPendingTimer = 0x4b47;

// LFO waveform parameters, whose markers sit left of the switch.
bool is_waveform_param(int i) {
  if (i == 6) return true;
  // Groups of four, the last of each matching: 10, 14 and so on up to 54.
  if (i >= 7 && i <= 54) return (i - 7) % 4 == 3;
  if (i >= 55 && i <= 120) {
    // Two blocks of 33 parameters, 55 to 87 and 88 to 120, share one layout. Offset 4, for
    // instance, gives 59 in the first and 92 in the second.
    const int off = (i - 55) % 33;
    return off == 4 || off == 8 || off == 12 || off == 17 || off == 21 || off == 25 || off == 30;
  }
  return false;
}

}  // namespace

// The constructing thread is taken as the editor's thread, so construct the editor on the thread
// that will run its window.
KestrowanGui::KestrowanGui() : gui_thread(std::this_thread::get_id()) {}

KestrowanGui::~KestrowanGui() {
  // The table entry goes with the timer, so on_timer() can no longer find an editor that is being
  // destroyed.
  if (timer_window) {
    winui::KillTimer(timer_window, kPendingTimer);
    timer_editors().erase(timer_window);
  }
  // The controls outlive nothing that points at them: the window goes first, then the host adapter.
  if (window) window->hide_and_close();
  // The editor owns the window and the host adapter handed to it, but not the dsp.
  delete window;
  window = nullptr;
  delete host;
  host = nullptr;
}

void KestrowanGui::set_dsp(mppi::DspInterface* d) {
  dsp = d;
  // build() sizes the meta controls and the pending array from this count, so the dsp has to be
  // set before set_default_state().
  nbr_params = d ? d->get_nbr_param() : 0;
}

void KestrowanGui::init() {
  if (host) host->notify_init();
  if (load_resources() != 0) throw std::runtime_error("KestrowanGui::init() : Cannot initialize GUI.");
}

int KestrowanGui::load_resources() {
  int result = 0;
  // Both vectors get their full size first, so after a failure the remaining entries are empty
  // pictures rather than missing ones.
  picture_data.assign(kNbrPictures, nullptr);
  pictures.assign(kNbrPictures, pengui::Picture{});
  for (int i = 0; i < kNbrPictures; ++i) {
    const PictureEntryDef& e = kPictureTable[static_cast<std::size_t>(i)];
    std::shared_ptr<pengui::PicDataInterface> data(pengui::PicDataFactory::use_instance().create(e.name));
    if (!data) {
      result = -1;
      break;
    }
    picture_data[static_cast<std::size_t>(i)] = data;
    // The picture is given a raw pointer; picture_data holds the shared pointer that keeps the
    // data alive beside it.
    pictures[static_cast<std::size_t>(i)].set_data(data.get());
    pictures[static_cast<std::size_t>(i)].set_origin({e.x, e.y});
    std::lock_guard<std::mutex> guard(picture_index_lock());
    // Every editor loads the same table, so a second editor writes the same index again under each
    // name.
    picture_index_map()[e.name] = i;
  }
  fonts.assign(std::size(kFontNames), nullptr);
  for (std::size_t i = 0; i < std::size(kFontNames); ++i) {
    // A missing picture or font ends the loading; the font slots not reached stay null.
    if (result == -1) break;
    std::shared_ptr<pengui::FontInterface> font(pengui::FontFactory::use_instance().create(kFontNames[i]));
    if (!font)
      result = -1;
    else
      fonts[i] = font;
  }
  return result;
}

int KestrowanGui::find_picture_index(const std::string& name) {
  std::lock_guard<std::mutex> guard(picture_index_lock());
  auto it = picture_index_map().find(name);
  return it == picture_index_map().end() ? -1 : it->second;
}

const pengui::Picture& KestrowanGui::get_picture(const std::string& name) const {
  // Static because the function returns a reference, which must stay valid after the call.
  static const pengui::Picture absent;
  const int i = find_picture_index(name);
  // The index map may have been filled by another editor, so an index can be found before this
  // editor has loaded its own pictures.
  if (i < 0 || static_cast<std::size_t>(i) >= pictures.size()) return absent;
  return pictures[static_cast<std::size_t>(i)];
}

void KestrowanGui::set_default_state() {
  if (built) return;
  if (build() != 0) throw std::runtime_error("KestrowanGui::set_default_state() : Cannot build GUI.");
  std::vector<mppi::MetaControl*> list;
  // These are addresses of vector elements, so the list can only be made after build() has given
  // the vector its final size.
  for (auto& m : meta_controls) list.push_back(&m);
  if (setup_menu.init(this, list, &setup_button, &web_jump, false) != 0)
    throw std::runtime_error("KestrowanGui::set_default_state() : Cannot post-build GUI.");
  built = true;
}

void KestrowanGui::bind(int p, pengui::ControlInterface& control, mppi::ListenerBase& listener) {
  // Needs a dsp. The listener also gets the host as it is now, so the host must be set before the
  // parts are built. An index outside the parameters makes at() throw.
  listener.set_param(p, dsp->get_param(p));
  listener.set_host(host);
  meta_controls.at(static_cast<std::size_t>(p)).bind(&control, &listener);
}

int KestrowanGui::build() {
  if (meta_controls.size() != static_cast<std::size_t>(nbr_params)) meta_controls.assign(static_cast<std::size_t>(nbr_params), {});
  pending.reset(new std::atomic<float>[static_cast<std::size_t>(nbr_params)]);
  // -1 marks an empty slot; real values are zero or above, so 0.0 still counts as a change.
  for (int i = 0; i < nbr_params; ++i) pending[static_cast<std::size_t>(i)].store(-1.0f);
  flag_listener.root = this;
  bind(0, flag_control, flag_listener);

  setup_button.set_nbr_states(2);
  setup_button.set_picture(0, get_picture("pb_54_0"));
  setup_button.set_picture(1, get_picture("pb_54_1"));
  setup_button.set_time(0.25);
  setup_button.set_box({0, 0, 73, 32});
  setup_button.set_position({178, 34});
  setup_group.add_control(&setup_button);

  misc.init(this);
  param_panel.init(this);
  for (int k = 0; k < 4; ++k) taps[k].init(this, k);
  for (int k = 0; k < 2; ++k) lines[k].init(this, k);
  misc.build();
  param_panel.build();
  for (auto& t : taps) t.build();
  for (auto& l : lines) l.build();

  // Comes after the parts, because parameters with no control bound by now are skipped and get no
  // marker.
  build_ctrl_pictures();

  static const char* const kBackgrounds[5] = {"bkg_top", "bkg_delay1", "bkg_main", "bkg_nodelay2", "bkg_delay2"};
  for (int i = 0; i < 5; ++i) bkg_items[i].set_picture(get_picture(kBackgrounds[i]));
  // The four background rows add up to the window height: 150 + 232 + 86 + 232 = 700. The fourth
  // stays in place even with one line, showing the other picture.
  const bool two = flag_listener.get_nbr_lines() == 2;
  background_root.push_back(&bkg_items[0], 150);
  background_root.push_back(&bkg_items[1], 232);
  background_root.push_back(&bkg_items[2], 86);
  pengui::BackgroundItem& lower = bkg_items[two ? 4 : 3];
  background_root.push_back(&lower, 232);
  background_root.set_position({0, 0});
  window->set_background(&background_root);

  // Widths in each row add up to 700: 344 + 144 + 212 here, 132 + 4 * 142 in the second row, 224 +
  // 314 + 162 in the main row. The first two rows, 67 + 83, cover the 150 pixels of the top
  // background.
  top_row1.push_back(&setup_group, 344);
  top_row1.push_back(&misc.tempo_group, 144);
  top_row1.push_back(&misc.preset_group, 212);
  top_row2.push_back(&misc.dry_group, 132);
  for (auto& t : taps) top_row2.push_back(&t.group, 142);
  main_left.push_back(&misc.delay2_group, 112);
  main_left.push_back(&param_panel.empty_value_group, 112);
  main_row.push_back(&main_left, 224);
  main_row.push_back(&param_panel.empty_lfo_group, 314);
  main_row.push_back(&misc.separation_group, 162);
  control_root.push_back(&top_row1, 67);
  control_root.push_back(&top_row2, 83);
  control_root.push_back(&lines[0].group, 232);
  control_root.push_back(&main_row, 86);
  if (two) control_root.push_back(&lines[1].group, 232);
  control_root.set_position({0, 0});
  window->set_controls(&control_root);
  window->set_size({kWidth, kHeight});
  // A resizable window opens at its size, not its frame size.
  window->resize({kWidth, kHeight});

  set_nbr_lines(flag_listener.get_nbr_lines());
  // Only an Algo supplies the time conversion; with another dsp the time displays are left as
  // built.
  if (auto* algo = dynamic_cast<Algo*>(dsp)) {
    const mppi::BeatTimeConv& conv = algo->get_time_conv();
    for (auto& t : taps) t.refresh(conv);
    for (auto& l : lines) l.refresh(conv);
    misc.refresh(conv);
  }
  return 0;
}

void KestrowanGui::build_ctrl_pictures() {
  for (int i = 0; i < nbr_params; ++i) {
    pengui::ControlInterface* c = meta_controls[static_cast<std::size_t>(i)].get_control();
    if (!c) continue;
    c->set_nbr_pictures(3);
    pengui::Picture a = get_picture("tl_01_0"), b = get_picture("tl_01_1");
    if (is_waveform_param(i)) {
      a.set_origin({-69, 19});
      b.set_origin({-69, 19});
    }
    // The same offset, 13, in the two blocks of 33: 55 + 13 and 88 + 13.
    if (i == 68 || i == 101) {
      a.set_origin({-46, -22});
      b.set_origin({-46, -22});
    }
    // The order is swapped: state 1 shows tl_01_1, the green marker, and state 2 shows tl_01_0,
    // the red one. Picture 0 is left unset, so state 0 shows no marker.
    c->set_picture(1, b);
    c->set_picture(2, a);
    c->picture_index = 0;
  }
}

void KestrowanGui::set_ctrl_picture(int index, int state) {
  if (index < 0 || index >= static_cast<int>(meta_controls.size())) return;
  if (pengui::ControlInterface* c = meta_controls[static_cast<std::size_t>(index)].get_control()) c->set_picture_index(state);
}

void KestrowanGui::set_nbr_lines(int n) {
  int w = 0, h = 0;
  get_max_size(w, h);
  // When the host answers with an error, both trees stay as they were.
  if (host && host->resize_window(w, h) != 0) return;
  if (n == 2) {
    background_root.replace(3, &bkg_items[4], 232);
    // The child count tells whether the second line is already there, so repeated calls with the
    // same n neither add it twice nor erase another row.
    if (control_root.get_nbr_children() < 5) control_root.push_back(&lines[1].group, 232);
  } else {
    background_root.replace(3, &bkg_items[3], 232);
    if (control_root.get_nbr_children() == 5) control_root.erase(4);
  }
  if (window) {
    // Only the lower panel changes; it starts at 150 + 232 + 86 = 468.
    pengui::Invalidate redraw(pengui::Rect{0, 468, 700, 700});
    window->process_message(&redraw);
  }
}

void KestrowanGui::end_other_edits(pengui::ControlInterface* control) {
  for (auto& t : taps) t.end_edits(control);
  for (auto& l : lines) l.end_edits(control);
  misc.end_edits(control);
}

void KestrowanGui::refresh_time_displays() {
  auto* algo = dynamic_cast<Algo*>(dsp);
  if (!algo) return;
  const mppi::BeatTimeConv& conv = algo->get_time_conv();
  for (auto& t : taps) t.refresh(conv);
  for (auto& l : lines) l.refresh(conv);
  misc.refresh(conv);
}

void KestrowanGui::style_big_knob(pengui::Knob& knob, float offset, float range) {
  knob.set_background_picture(get_picture("kn_01e_p"));
  knob.set_nbr_frames(4);
  for (int i = 0; i < 4; ++i) knob.set_frame_picture(i, get_picture("kn_01e_" + std::to_string(i)));
  knob.set_frame_offset(1.0f / 128);
  // The four frames are drawn 1/128 turn apart on a 32-ridge knob, so together they cover one
  // ridge, 4/128 = 1/32 turn, after which the picture repeats.
  knob.set_frame_step(1.0f / 32);
  knob.set_rotate_frame(true);
  knob.set_pointer_picture(get_picture("kn_01e_spn"));
  knob.set_edit_picture(get_picture("kn_01e_s"));
  knob.set_drag_picture(get_picture("arw_bigsize"));
  knob.set_drag_length(256);
  knob.set_fine_factor(1.0f / 32);
  knob.set_sweep(offset, range);
  knob.set_radius(25);
  knob.set_sensitivity(1.0f);
  knob.set_rotate_pointer(true);
  knob.set_box({-48, -48, 48, 48});
}

void KestrowanGui::style_middle_knob(pengui::Knob& knob) {
  knob.set_background_picture(get_picture("kn_02_p"));
  knob.set_nbr_frames(8);
  for (int i = 0; i < 8; ++i) knob.set_frame_picture(i, get_picture("kn_02_" + std::to_string(i)));
  knob.set_frame_offset(0);
  // Here eight frames 1/56 turn apart cover one ridge of seven: 8/56 = 1/7.
  knob.set_frame_step(1.0f / 7);
  knob.set_rotate_frame(true);
  knob.set_pointer_picture(get_picture("kn_02_spn"));
  knob.set_edit_picture(get_picture("kn_02_s"));
  knob.set_drag_picture(get_picture("arw_middlesize"));
  knob.set_drag_length(256);
  knob.set_fine_factor(1.0f / 32);
  knob.set_sweep(0.625f, -0.75f);
  knob.set_radius(15);
  knob.set_sensitivity(1.0f);
  knob.set_rotate_pointer(true);
  knob.set_box({-26, -26, 27, 27});
}

int KestrowanGui::open(void* parent) {
  if (!window) return -1;
  window->set_resizable(host && host->get_info_num("can_resize_window") != 0);
  // Brings the bound controls up to date before the window appears.
  for (auto& m : meta_controls)
    if (m.get_control()) m.update();
  misc.update_tempo_mode();
  const int result = window->open(static_cast<winui::HWND>(parent));
  if (result == 0) {
    if (auto* w = dynamic_cast<pengui::WindowWin32*>(window); w && w->hwnd) {
      timer_window = w->hwnd;
      timer_editors()[timer_window] = this;
      // The callback receives the window handle but no editor pointer, hence the table entry made
      // first. It runs about every 20 ms from the window thread's message loop.
      winui::SetTimer(timer_window, kPendingTimer, 20, &KestrowanGui::on_timer);
    }
  }
  return result;
}

void KestrowanGui::close() {
  if (timer_window) {
    winui::KillTimer(timer_window, kPendingTimer);
    timer_editors().erase(timer_window);
    // Cleared so that a second close() or the destructor doesn't stop the timer again.
    timer_window = nullptr;
  }
  if (window) window->hide_and_close();
}

void KestrowanGui::stop_preset_timers() { misc.presets.get_ref().stop_fades(); }

void KestrowanGui::on_param_changed(int index, float value, int priority) {
  // The pending array has the same length as meta_controls, so this check covers both.
  if (index < 0 || index >= static_cast<int>(meta_controls.size())) return;
  mppi::MetaControl& m = meta_controls[static_cast<std::size_t>(index)];
  if (!m.get_control()) return;
  if (std::this_thread::get_id() == gui_thread) {
    m.set_value(value, priority);
    return;
  }
  // The controls belong to the editor's thread; the timer shows the value there.
  pending[static_cast<std::size_t>(index)].store(value);
  // Raised after the value is stored. apply_pending() lowers it before scanning, so a value
  // arriving during the scan is either picked up there or leaves the flag up for the next tick.
  any_pending.store(true);
}

void KestrowanGui::apply_pending() {
  if (!any_pending.exchange(false)) return;
  for (int i = 0; i < static_cast<int>(meta_controls.size()); ++i) {
    // Taking the value empties the slot. If 0.2 and then 0.7 arrive between two ticks, only 0.7 is
    // shown.
    const float v = pending[static_cast<std::size_t>(i)].exchange(-1.0f);
    if (v >= 0.0f) meta_controls[static_cast<std::size_t>(i)].set_value(v, mppi::kPriorityHostParam);
  }
}

void KestrowanGui::on_timer(winui::HWND hwnd, winui::UINT, winui::UINT_PTR, winui::DWORD) {
  auto it = timer_editors().find(hwnd);
  if (it != timer_editors().end()) it->second->apply_pending();
}

void KestrowanGui::on_tempo_changed(float) {
  // The tempo passed in is not used; parameter 1's meta control is updated instead, once a control
  // is bound to it.
  if (meta_controls.size() > 1 && meta_controls[1].get_control()) meta_controls[1].update();
}

}  // namespace dravelin
