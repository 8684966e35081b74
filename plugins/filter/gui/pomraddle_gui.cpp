/*
 * Loads the editor's pictures and font, builds the strip and main panel into one window, and
 * carries parameter values to the controls through one meta control per parameter. Building sizes
 * its arrays from the parameter count and draws with the loaded pictures, so set_dsp() and init()
 * come before set_default_state(). A value set on the constructing thread goes straight to its
 * control. One from another thread waits in an atomic slot until the window's timer applies it.
 */
#include "plugins/filter/gui/pomraddle_gui.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace sklenvoy {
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
std::map<winui::HWND, PomraddleGui*>& timer_editors() {
  // The timer callback gets a window handle and no object pointer, so this map leads it back to
  // the editor.
  static std::map<winui::HWND, PomraddleGui*> editors;
  return editors;
}
constexpr winui::UINT_PTR kPendingTimer = 0x5047;

}  // namespace

// The constructing thread counts as the editor's thread; on_param_changed() compares callers with
// it.
PomraddleGui::PomraddleGui() : gui_thread(std::this_thread::get_id()) {}

PomraddleGui::~PomraddleGui() {
  // The timer and its map entry go first, so no tick can reach an editor that is being destroyed.
  if (timer_window) {
    winui::KillTimer(timer_window, kPendingTimer);
    timer_editors().erase(timer_window);
  }
  stop_preset_timers();
  if (window) window->hide_and_close();
  // The window and host came in as raw pointers through setters, but the editor owns them from
  // then on.
  delete window;
  window = nullptr;
  delete host;
  host = nullptr;
}

void PomraddleGui::set_dsp(mppi::DspInterface* d) {
  dsp = d;
  nbr_params = d ? d->get_nbr_param() : 0;
}

void PomraddleGui::init() {
  if (host) host->notify_init();
  if (load_resources() != 0) throw std::runtime_error("PomraddleGui::init() : Cannot initialize GUI.");
}

// Returns 0, or -1 at the first picture or font that can't be created; pictures after the failing
// one stay without data.
int PomraddleGui::load_resources() {
  int result = 0;
  picture_data.resize(kNbrPictures);
  pictures.resize(kNbrPictures);
  for (int i = 0; i < kNbrPictures; ++i) {
    const PictureEntryDef& e = kPictureTable[static_cast<std::size_t>(i)];
    std::shared_ptr<pengui::PicDataInterface> data(pengui::PicDataFactory::use_instance().create(e.name));
    if (!data) {
      result = -1;
      break;
    }
    // The picture gets only the raw pointer, so the shared owner is kept beside it.
    picture_data[static_cast<std::size_t>(i)] = data;
    pictures[static_cast<std::size_t>(i)].set_data(data.get());
    pictures[static_cast<std::size_t>(i)].set_origin({e.x, e.y});
    // The lock is taken per entry. A second editor stores the same index under the same name,
    // since all read one table.
    std::lock_guard<std::mutex> guard(picture_index_lock());
    picture_index_map()[e.name] = i;
  }
  // Only entry 0 is loaded; any further entry stays null, and get_font() returns it as null.
  fonts.resize(std::size(kFontNames));
  if (result == 0) {
    std::shared_ptr<pengui::FontInterface> font(pengui::FontFactory::use_instance().create(kFontNames[0]));
    if (!font)
      result = -1;
    else
      fonts[0] = font;
  }
  return result;
}

int PomraddleGui::find_picture_index(const std::string& name) {
  std::lock_guard<std::mutex> guard(picture_index_lock());
  auto it = picture_index_map().find(name);
  return it == picture_index_map().end() ? -1 : it->second;
}

const pengui::Picture& PomraddleGui::get_picture(const std::string& name) const {
  static const pengui::Picture absent;
  const int i = find_picture_index(name);
  // The name map is shared, so a name may be known from another editor while this one has not
  // loaded its pictures yet; the size check covers that.
  if (i < 0 || static_cast<std::size_t>(i) >= pictures.size()) return absent;
  return pictures[static_cast<std::size_t>(i)];
}

void PomraddleGui::set_default_state() {
  // A second call does nothing, and a failed build leaves the flag false.
  if (built) return;
  if (build() != 0) throw std::runtime_error("PomraddleGui::set_default_state() : Cannot build GUI.");
  built = true;
}

int PomraddleGui::build() {
  if (meta_controls.size() != static_cast<std::size_t>(nbr_params))
    meta_controls.assign(static_cast<std::size_t>(nbr_params), {});
  // Values are shown from 0 up, so -1 marks a slot with nothing waiting.
  pending.reset(new std::atomic<float>[static_cast<std::size_t>(nbr_params)]);
  for (int i = 0; i < nbr_params; ++i) pending[static_cast<std::size_t>(i)].store(-1.0f);

  main.init(this);
  preset.init(this);
  preset.build();
  const int result = main.build();
  preset.finish();
  build_ctrl_pictures();

  background_item.set_picture(get_picture("bkg_21_main"));
  background_split.push_back(&background_item, kHeight);
  background_split.set_position({0, 0});
  // The strip takes the top 50 rows and the main panel the 285 below: 50 + 285 = 335, the window's
  // height.
  control_split.push_back(&preset_group, 50);
  control_split.push_back(&main_group, 285);
  control_split.set_position({0, 0});
  if (window) {
    window->set_background(&background_split);
    window->set_controls(&control_split);
    window->set_size({kWidth, kHeight});
    window->resize({kWidth, kHeight});
  }
  pengui::Invalidate all(pengui::Rect{0, 0, kWidth, kHeight});
  control_split.process_message(&all);
  return result;
}

void PomraddleGui::build_ctrl_pictures() {
  for (int i = 0; i < nbr_params && dsp && i < dsp->get_nbr_param(); ++i) {
    pengui::ControlInterface* c = meta_controls[static_cast<std::size_t>(i)].get_control();
    if (!c) continue;
    c->set_nbr_pictures(3);
    // These are copies, so moving the origin for the routing toggle leaves the other controls'
    // markers where they were.
    pengui::Picture on = get_picture("tl_01_1"), off = get_picture("tl_01_0");
    if (i == kDistRouting) {
      on.set_origin({2, 18});
      off.set_origin({2, 18});
    }
    c->set_picture(1, on);
    c->set_picture(2, off);
    c->picture_index = 0;
  }
}

void PomraddleGui::set_ctrl_picture(int index, int picture) {
  // An index out of range, or a parameter without a control, is ignored.
  if (index < 0 || index >= static_cast<int>(meta_controls.size())) return;
  if (pengui::ControlInterface* c = meta_controls[static_cast<std::size_t>(index)].get_control())
    c->set_picture_index(picture);
}

int PomraddleGui::open(void* parent) {
  if (!window) return -1;
  window->set_resizable(host && host->get_info_num("can_resize_window") != 0.0);
  // Controls take up their current values before the window opens.
  for (auto& m : meta_controls)
    if (m.get_control()) m.update();
  const int result = window->open(static_cast<winui::HWND>(parent));
  if (result == 0) {
    // Only a Win32 window with a handle gets the timer, which fires every 20 ms.
    if (auto* w = dynamic_cast<pengui::WindowWin32*>(window); w && w->hwnd) {
      timer_window = w->hwnd;
      timer_editors()[timer_window] = this;
      winui::SetTimer(timer_window, kPendingTimer, 20, &PomraddleGui::on_timer);
    }
  }
  return result;
}

void PomraddleGui::close() {
  if (dsp) dsp->on_editor_close();
  if (timer_window) {
    winui::KillTimer(timer_window, kPendingTimer);
    timer_editors().erase(timer_window);
    // Clearing the handle keeps the destructor from stopping the same timer again.
    timer_window = nullptr;
  }
  if (window) window->hide_and_close();
}

void PomraddleGui::on_param_changed(int index, float value, int priority) {
  if (index < 0 || index >= static_cast<int>(meta_controls.size())) return;
  mppi::MetaControl& m = meta_controls[static_cast<std::size_t>(index)];
  if (!m.get_control()) return;
  if (std::this_thread::get_id() == gui_thread) {
    m.set_value(value, priority);
    return;
  }
  // The controls belong to the editor's thread; its timer shows the value there.
  pending[static_cast<std::size_t>(index)].store(value);
  // The flag goes up after the value is stored. The other way round, a tick in between could clear
  // the flag, find an empty slot and leave the value waiting for the next change.
  any_pending.store(true);
}

// Clearing the flag before reading the slots means a value stored during the loop raises it again
// for the next tick. Several changes to one parameter between ticks collapse into the last, and
// the caller's priority is replaced by the host parameter priority.
void PomraddleGui::apply_pending() {
  if (!any_pending.exchange(false)) return;
  for (int i = 0; i < static_cast<int>(meta_controls.size()); ++i) {
    const float v = pending[static_cast<std::size_t>(i)].exchange(-1.0f);
    if (v >= 0.0f) meta_controls[static_cast<std::size_t>(i)].set_value(v, mppi::kPriorityHostParam);
  }
}

void PomraddleGui::on_timer(winui::HWND hwnd, winui::UINT, winui::UINT_PTR, winui::DWORD) {
  auto it = timer_editors().find(hwnd);
  if (it != timer_editors().end()) it->second->apply_pending();
}

}  // namespace sklenvoy
