/*
 * Builds the setup menu, keeps its entries in step with the objects behind them, and carries out
 * the chosen entry. init has to run before show: it hooks a listener onto the setup button and
 * fills the root menu and the device submenus. A press of the button then leads to show, which
 * refreshes labels and check marks before the menu opens. Entry listeners hold no settings
 * themselves and reach the setting manager, MIDI manager and dialogs through their owner.
 * Auto-bind puts a further listener on each parameter control, so the control touched last becomes
 * the target for MIDI learning.
 */
#include "plugins/framework/setup_mgr.h"

#include <cstdio>

#include "plugins/framework/midi_devices.h"
#include "plugins/framework/midi_mgr.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/sys.h"
#include "plugins/toolkit/messages.h"
#include "plugins/toolkit/pot.h"

namespace mppi {

namespace {

// The format must take exactly one int; text beyond 63 characters is cut off by snprintf.
std::string code_text(const char* format, int code) {
  char text[64];
  std::snprintf(text, sizeof text, format, code);
  return text;
}

constexpr const char* kSettingExtension = "cfg.txt";

}  // namespace

// --- auto-bind ---

void MidiAutoBindListener::bind(MidiAutoBindMgr* m, ListenerBase* l) {
  mgr = m;
  param_listener = l;
  // A control without a parameter listener gets index -1, which sync treats as no target.
  index = l ? l->get_index() : -1;
}

void MidiAutoBindListener::gesture_begin() {
  if (mgr) mgr->select_target(index);
}

namespace {
void remove_listener(pengui::ControlInterface* control, pengui::EventListenerInterface* listener) {
  std::erase(control->listeners, listener);
}
}  // namespace

MidiAutoBindMgr::~MidiAutoBindMgr() { detach(); }

// Controls and listeners are parallel vectors, paired by position. The listeners come off the
// controls before they are destroyed, or the controls would keep dangling pointers. The controls
// must therefore still exist when this runs.
void MidiAutoBindMgr::detach() {
  for (std::size_t i = 0; i < controls.size(); ++i) remove_listener(controls[i], listeners[i].get());
  controls.clear();
  listeners.clear();
}

int MidiAutoBindMgr::init(const std::vector<MetaControl*>& params, HostGuiInterface* h) {
  host = h;
  // Dropping the previous registrations first lets init run again without a control reporting its
  // gestures twice.
  detach();
  for (MetaControl* meta : params) {
    auto listener = std::make_unique<MidiAutoBindListener>();
    listener->bind(this, meta->get_listener());
    // It sees the control's gestures beside the parameter listener, without changing the value.
    meta->get_control()->push_back_listener(listener.get());
    controls.push_back(meta->get_control());
    // The control holds a raw pointer to the listener; ownership through unique_ptr keeps that
    // address fixed while the vector grows.
    listeners.push_back(std::move(listener));
  }
  ready = true;
  return 0;
}

void MidiAutoBindMgr::select_target(int param) {
  target = param;
  sync();
}

void MidiAutoBindMgr::set_armed(bool on) {
  armed = on;
  sync();
}

// Learning starts only when the armed flag is set and a target of 0 or above is known. The user
// may arm first or touch a control first, so both setters end here. Without a MIDI manager the
// flag and target are kept but nothing is armed.
void MidiAutoBindMgr::sync() {
  MidiMgr* m = host ? host->get_midi_mgr() : nullptr;
  if (!m) return;
  int p = 0;
  std::int32_t key = 0;
  // In mode 0 a single learned binding ends the armed state; in other modes it lasts until
  // set_armed(false).
  const bool once = m->get_options().autobind_mode == 0;
  if (armed && once && m->get_learned(p, key)) {
    armed = false;
    m->clear_learned();
  }
  // A stale binding must not disarm the next learning.
  if (armed && once) m->clear_learned();
  if (armed && target >= 0)
    m->arm_learn(target);
  else
    m->disarm_learn();
}

// Learning finishes inside the MIDI manager without a call back to here, so the result is polled.
// In mode 0 a finished binding clears the flag, and the menu then shows the entry unchecked.
bool MidiAutoBindMgr::update_state() {
  MidiMgr* m = host ? host->get_midi_mgr() : nullptr;
  int p = 0;
  std::int32_t key = 0;
  if (m && armed && m->get_options().autobind_mode == 0 && m->get_learned(p, key)) {
    armed = false;
    m->clear_learned();
  }
  return armed;
}

// Looks the target up by parameter index, not by position in the list. Returns null when nothing
// has been touched or the touched control has no parameter listener.
NormalizedParamInterface* MidiAutoBindMgr::get_selected_param() {
  for (const auto& l : listeners)
    if (ListenerBase* pl = l->get_param_listener(); pl && pl->get_index() == target && target >= 0)
      return pl->get_param();
  return nullptr;
}

// --- the menu ---

SetupMgr::SetupMgr(bool web, bool nrpn_entry) : with_web(web), with_nrpn(nrpn_entry) {
  about.set_label("About...");
  product.set_label("Product info...");
  updates.set_label("Updates...");
  documentation.set_label("Documentation...");
  presets.set_label("Presets...");
  load.set_label("Load...");
  save.set_label("Save...");
  autoload.set_label("Autoload [Undefined]");
  mouse.set_label("Enhanced mouse mode");
  auto_bind_item.set_label("Auto-bind");
  in_menu.set_label("Input device");
  out_menu.set_label("Output device");
  nrpn.set_label("Old erroneous nrpn behaviour");
  SetupComponent* components[] = {&button_listener, &about_listener, &load_listener, &save_listener,
                                  &autoload_listener, &mouse_listener, &auto_bind_listener};
  // The entry listeners use owner without a null check, so each must have it set before its entry
  // can be chosen.
  for (SetupComponent* c : components) c->owner = this;
  if (with_web) {
    // Same order as web_items in init: product 2, updates 3, documentation 5, presets 4.
    // Reordering one list alone would open the wrong pages.
    const int kinds[4] = {2, 3, 5, 4};
    for (int i = 0; i < 4; ++i) {
      web_listeners[i].owner = this;
      web_listeners[i].kind = kinds[i];
    }
  }
  if (with_nrpn) nrpn_listener.owner = this;
  about_listener.about_text = "Quor Belle\n" + sys::get_maker_web_address();
}

// Only the setup button is handled here; auto_bind takes its own listeners off when it is
// destroyed as a member. The button must still exist at this point.
SetupMgr::~SetupMgr() {
  if (button) remove_listener(button, &button_listener);
}

int SetupMgr::init(GuiInterface* g, const std::vector<MetaControl*>& p, pengui::ControlInterface* b,
                   WebSiteJumpInterface* web, bool online) {
  gui = g;
  params = p;
  button = b;
  web_jump = web;
  host = gui ? gui->get_host() : nullptr;
  if (button) button->set_listener(&button_listener);
  if (const int r = auto_bind.init(params, host); r != 0) return r;
  about.set_listener(&about_listener);
  // The root list holds pointers to member items, so it is emptied first to keep a second init
  // from listing them twice.
  root.clear();
  root.push_back(&about);
  if (with_web) {
    pengui::MenuItem* web_items[4] = {&product, &updates, &documentation, &presets};
    for (int i = 0; i < 4; ++i) web_items[i]->set_listener(&web_listeners[i]);
    root.push_back(&web_title);
    for (pengui::MenuItem* item : web_items) root.push_back(item);
    updates.set_grayed(!online);
  }
  load.set_listener(&load_listener);
  save.set_listener(&save_listener);
  autoload.set_listener(&autoload_listener);
  mouse.set_listener(&mouse_listener);
  auto_bind_item.set_listener(&auto_bind_listener);
  for (pengui::MenuNodeInterface* n : std::initializer_list<pengui::MenuNodeInterface*>{
           &settings_title, &load, &save, &autoload, &mouse, &midi_title, &auto_bind_item, &in_menu, &out_menu})
    root.push_back(n);
  if (with_nrpn) {
    nrpn.set_listener(&nrpn_listener);
    root.push_back(&nrpn);
  }
  build_device_menus();
  auto_bind_item.set_grayed(get_midi_mgr() == nullptr);
  nrpn.set_grayed(get_midi_mgr() == nullptr);
  const std::string pattern = std::string("*.") + kSettingExtension;
  selector.set_filter_list({{"Quor Belle plug-in setting file (" + pattern + ")", pattern}});
  selector.set_filter_index(0);
  return 0;
}

// Runs only from init, so the submenus show the devices known at that time. The menus are cleared
// before the vectors because they point into them. Without a dispatcher both submenus stay empty,
// with not even a "None" row.
void SetupMgr::build_device_menus() {
  in_menu.clear();
  out_menu.clear();
  in_items.clear();
  out_items.clear();
  in_listeners.clear();
  out_listeners.clear();
  MidiMgr* m = get_midi_mgr();
  MidiDevSelectorInterface* d = m ? m->get_dispatcher() : nullptr;
  if (!d) return;
  for (int port = 0; port < 2; ++port) {
    const int n = port == 0 ? d->get_nbr_in() : d->get_nbr_out();
    auto& items = port == 0 ? in_items : out_items;
    auto& listeners = port == 0 ? in_listeners : out_listeners;
    // Both vectors are sized once, so the menu's pointers into them stay valid.
    items.resize(static_cast<std::size_t>(n) + 1);
    listeners.resize(static_cast<std::size_t>(n) + 1);
    // Row 0 is "None" and row i stands for device i - 1. With two devices there are three rows,
    // for devices -1, 0 and 1.
    for (int i = 0; i <= n; ++i) {
      auto& item = items[static_cast<std::size_t>(i)];
      auto& listener = listeners[static_cast<std::size_t>(i)];
      item.set_label(i == 0 ? "None" : (port == 0 ? d->get_in(i - 1) : d->get_out(i - 1)).name.c_str());
      listener.owner = this;
      listener.port = port;
      listener.device = i - 1;
      item.set_listener(&listener);
      (port == 0 ? in_menu : out_menu).push_back(&item);
    }
  }
}

// Keeps the end of a long path, where the file name is. A path of 100 characters loses its first
// 39 and shows "..." plus the last 61, 64 in all; one of 63 is shown whole.
std::string SetupMgr::autoload_label(const std::string& path, bool has_file) {
  std::string shown = "Undefined";
  if (has_file) shown = path.size() >= 64 ? "..." + path.substr(path.size() - 61) : path;
  return "Autoload [" + shown + "]";
}

// Null when there is no setting manager or it is of another type than SettingMgr. Loading and
// saving still work then, just without autoload.
SettingAutoload* SetupMgr::get_autoload() const {
  auto* settings = dynamic_cast<SettingMgr*>(get_setting_mgr());
  return settings ? settings->get_autoload() : nullptr;
}

// Looked up on each use, not stored, so callers must handle null whenever the editor or its DSP
// side is absent.
basic::SettingMgrInterface* SetupMgr::get_setting_mgr() const {
  DspInterface* dsp = gui ? gui->get_dsp() : nullptr;
  return dsp ? dsp->get_setting_mgr() : nullptr;
}

void SetupMgr::update_entries() {
  if (MidiMgr* m = get_midi_mgr()) {
    // Polled before the label is built, so a binding learned since the last refresh already shows
    // as finished.
    const bool armed = auto_bind.update_state();
    auto_bind_item.set_checked(armed);
    std::string label = "Auto-bind";
    if (NormalizedParamInterface* p = auto_bind.get_selected_param()) {
      char name[128] = {};
      p->get_name(name, 128);
      label += std::string(" [target : ") + name + "]";
    } else if (armed) {
      label += " [now select a parameter]";
    }
    auto_bind_item.set_label(label.c_str());
    if (MidiDevSelectorInterface* d = m->get_dispatcher()) {
      // Uses the same offset as the rows: a selected device of -1 checks row 0, "None".
      for (std::size_t i = 0; i < in_items.size(); ++i)
        in_items[i].set_checked(static_cast<int>(i) - 1 == d->get_selected_in());
      for (std::size_t i = 0; i < out_items.size(); ++i)
        out_items[i].set_checked(static_cast<int>(i) - 1 == d->get_selected_out());
    }
    if (with_nrpn) nrpn.set_checked(m->get_options().nrpn_mode == 0);
  }
  SettingAutoload* a = get_autoload();
  autoload.set_checked(a && a->is_enabled());
  const bool has_file = a && a->has_file();
  autoload.set_label(autoload_label(has_file ? a->get_file() : std::string(), has_file).c_str());
  mouse.set_checked(pengui::PotBehaviour::use_mouse_setting().get_mode() == 0);
}

// Entries are refreshed even without a button; -1 then reports that no menu could open.
int SetupMgr::show() {
  update_entries();
  if (!button) return -1;
  pengui::MenuRequest request(&root, 0, 0);
  return button->process_message(&request);
}

void SetupMgr::error_box(const std::string& text) { sys::SimpleMessageBox::show("Error", text, 0, 0, nullptr); }

void SetupCtrlListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code == 0 && owner) owner->show();
}

// --- entries ---

void SetupMLAbout::on_select() {
  DspInterface* dsp = owner->get_gui() ? owner->get_gui()->get_dsp() : nullptr;
  if (!dsp) return;
  char version[64];
  std::snprintf(version, sizeof version, "\nVersion  %.2lf\n\n", dsp->get_info_num("plugin_version"));
  int year = 0, month = 0, day = 0;
  basic::parse_build_date(__DATE__, year, month, day);
  std::string text = dsp->get_info_str("plugin_name") + version + "(c) " + std::to_string(year) + " " +
                     about_text + "\n\n";
  if (!extra_text.empty()) text += extra_text + "\n\n";
  if (HostGuiInterface* h = owner->get_host()) text += h->get_info_str("interface_info");
  sys::SimpleMessageBox::show("About...", text, 0, 0, nullptr);
}

// A null jump object or a null address for this kind means nothing is opened.
void SetupMLWebSite::on_select() {
  if (WebSiteJumpInterface* web = owner->get_web_jump())
    if (const char* url = web->build_url(kind)) sys::open_url(url);
}

void SetupMLLoadSettings::on_select() {
  SetupMgr* mgr = owner;
  sys::FileSelector& selector = mgr->get_selector();
  selector.set_title("Load Setting File");
  // The callback captures the manager, which must still exist when it runs. Code 1 ends silently,
  // 0 goes on to load, and other codes go straight to the error box.
  selector.select_open([mgr](int code) {
    if (code == 1) return;
    const std::string path = mgr->get_selector().get_path();
    if (code == 0) {
      basic::SettingMgrInterface* settings = mgr->get_setting_mgr();
      // The selector's code is replaced by the loader's, so both kinds of failure share the box
      // below. A missing setting manager counts as -1.
      code = settings ? settings->load(path) : -1;
      if (code == 0) {
        if (SettingAutoload* a = mgr->get_autoload()) a->set_file(path);
        return;
      }
    }
    mgr->error_box("Can't load configuration file\n" + path + code_text("\n\nCode %d", code));
  });
}

namespace {

// Autoload takes the new path only after a successful save, so a failed one leaves its file as it
// was.
void save_settings(SetupMgr* mgr, const std::string& path) {
  basic::SettingMgrInterface* settings = mgr->get_setting_mgr();
  const int code = settings ? settings->save(path) : -1;
  if (code == 0) {
    if (SettingAutoload* a = mgr->get_autoload()) a->set_file(path);
    return;
  }
  mgr->error_box("Can't save configuration file\n" + path + code_text("\n\nCode %d", code));
}

}  // namespace

void SetupMLSaveSettings::on_select() {
  SetupMgr* mgr = owner;
  sys::FileSelector& selector = mgr->get_selector();
  selector.set_title("Save Setting File");
  selector.select_save([mgr](int code) {
    if (code == 1) return;
    const std::string path = mgr->get_selector().get_path();
    if (code != 0) {
      mgr->error_box("Can't save configuration file\n" + path + code_text("\n\nCode %d", code));
      return;
    }
    if (!sys::file_exists(path)) {
      save_settings(mgr, path);
      return;
    }
    // The path is captured by value because the local variable may be gone by the time the answer
    // arrives. Only answer 0 overwrites; otherwise the file is left alone.
    sys::SimpleMessageBox::show("Conflict", path + "\nalready exists. Overwrite ?", 1, 1, [mgr, path](int answer) {
      if (answer == 0) save_settings(mgr, path);
    });
  });
}

void SetupMLAutoloadSettings::on_select() {
  if (SettingAutoload* a = owner->get_autoload()) a->set_enabled(!a->is_enabled());
}

void SetupMLCompatibleMouse::on_select() {
  auto& setting = pengui::PotBehaviour::use_mouse_setting();
  // Mode 0 is the checked state in update_entries. Choosing the entry turns 0 into 1 and other
  // modes into 0.
  setting.set_mode(setting.get_mode() == 0 ? 1 : 0);
}

void SetupMLMidiAutoBind::on_select() {
  // The new state comes from the check mark, which show has just brought in line with the armed
  // flag.
  const bool on = !item->is_checked();
  item->set_checked(on);
  owner->get_auto_bind().set_armed(on);
}

void SetupMLMidiDevice::on_select() {
  MidiMgr* m = owner->get_midi_mgr();
  MidiDevSelectorInterface* d = m ? m->get_dispatcher() : nullptr;
  if (!d) return;
  // A device of -1 is passed on for "None". Check marks are not moved here; the next refresh reads
  // them from the dispatcher, so a failed change does not show as selected.
  const int code = port == 0 ? d->select_in(device) : d->select_out(device);
  if (code != 0) owner->error_box(std::string("Can't change MIDI device.\n") + code_text("\n\nCode %d", code));
}

void SetupMLMidiNrpnComp::on_select() {
  MidiMgr* m = owner->get_midi_mgr();
  if (!m) return;
  // Checked stands for mode 0, so a checked entry saves 1 and an unchecked one saves 0, before the
  // mark is flipped to match.
  m->save_nrpn_mode(item->is_checked() ? 1 : 0);
  item->set_checked(!item->is_checked());
}

}  // namespace mppi
