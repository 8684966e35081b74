/*
 * Turns clicks, menu picks and text edits in a plug-in's editor into program loads, stores,
 * renames and bank file transfers. PresetManager::init ties its listeners to the controls it is
 * given and hands them one shared ref, through which they reach the strategy object, the store
 * switch, the fade time and the selected program. A load only records a start and an end state and
 * asks for a timer; the timer's Notify messages come back to process_message, which has the
 * strategy step between the two. load_program and store_program do nothing until ref and its
 * strategy are set.
 */
#include "plugins/framework/preset_mgr.h"

#include <cmath>
#include <cstdio>

#include "plugins/framework/sys.h"
#include "plugins/toolkit/messages.h"

namespace mppi {

namespace {

std::string code_text(int code) {
  char text[32];
  std::snprintf(text, sizeof text, "\n\nCode %d", code);
  return text;
}

void error_box(const std::string& text) { sys::SimpleMessageBox::show("Error", text, 0, 0, nullptr); }

// The fader position of a fade time: log100(1 + T).
double fader_position(double seconds) { return std::log(1.0 + seconds) / std::log(100.0); }

}  // namespace

// --- fade time ---

double PresetTimeFaderListener::value_changed(double x, std::int32_t) {
  // The inverse of fader_position, which gives short times more of the travel: x = 0 is 0 s, 0.5
  // is 9 s and 1 is 99 s.
  fade_time = std::pow(100.0, x) - 1.0;
  if (ref && ref->time_display) ref->time_display->display_time(fade_time);
  return x;
}

// Width and decimals go in through the stars of the format. With decimals 0 it is %0*d and the
// time is rounded, 2.5 showing as 3; left_aligned adds a minus, which cancels the zero padding.
void PresetTimeDisplayListener::display_time(double seconds) {
  auto* box = dynamic_cast<pengui::TextBox*>(control);
  if (!box) return;
  std::string format = "%";
  if (left_aligned) format += "-";
  char text[64];
  if (decimals != 0) {
    format += "0*.*lf";
    std::snprintf(text, sizeof text, format.c_str(), width, decimals, seconds);
  } else {
    format += "0*d";
    std::snprintf(text, sizeof text, format.c_str(), width, static_cast<int>(std::floor(seconds + 0.5)));
  }
  box->set_text(text);
  box->refresh();
}

void PresetTimeDisplayListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  auto* box = dynamic_cast<pengui::TextBox*>(control);
  if (code != 2 || !box || !ref || !ref->time_fader || !ref->time_fader->control) return;
  double t = 0;
  // Text without a leading number counts as 0, and so do inf and nan, which %lf accepts.
  if (std::sscanf(box->get_text(), "%lf", &t) != 1 || !std::isfinite(t)) t = 0;
  // 0 to 99 s is the range that positions 0 to 1 stand for; 50 becomes log100(51), about 0.85.
  t = t < 0 ? 0 : t > 99 ? 99 : t;
  ref->time_fader->control->set_value(fader_position(t), 200);
}

// --- bank files ---

void PresetLoadBankListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code != 0 || !selector || !bank) return;
  selector->set_title("Load preset bank");
  // The callback uses this, so the listener, its selector and its bank must still exist when it
  // runs.
  selector->select_open([this](int result) {
    if (result != 0) return;
    const std::string path = selector->get_path();
    if (const int r = load_bank_file(path, *bank, true); r != 0) {
      error_box("Can't load bank file\n" + path + code_text(r));
      return;
    }
#if SORV_FRAMEWORK_REVISION != 1
    if (host) host->post_bank(*bank);
#endif
  });
}

void PresetSaveBankListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code != 0 || !selector || !bank) return;
  selector->set_title("Save preset bank");
  selector->select_save([this](int result) {
    if (result != 0) return;
    const std::string path = selector->get_path();
    // Holds its own copy of path, so it stays valid even if the question below is answered after
    // this callback has returned.
    auto write = [this, path] {
      if (const int r = save_bank_file(path, *bank); r != 0) error_box("Can't save bank file\n" + path + code_text(r));
    };
    if (!sys::file_exists(path)) {
      write();
      return;
    }
    sys::SimpleMessageBox::show("Conflict", path + "\nalready exists. Overwrite ?", 1, 1, [write](int answer) {
      if (answer == 0) write();
    });
  });
}

// --- selection and fades ---

PresetSelectionListenerBase::~PresetSelectionListenerBase() {
  // An exception leaving a destructor would end the program, so one from the control's message
  // handling stops here.
  try {
    stop_fade();
  } catch (...) {
  }
}

void PresetSelectionListenerBase::load_program(int i) {
  if (!ref || !ref->prog_st_ld) return;
  ref->stop_fades();
  // The start is the plug-in's state at this moment, even the half-way mix of a fade just stopped,
  // so the new fade goes on from there.
  ref->prog_st_ld->read_current(fade_from);
  ref->prog_st_ld->get_program(i, fade_to);
  fade_start = sys::get_time_s();
  // timer_id is set only if the control answers 0. Otherwise it stays negative, process_message
  // ignores the ticks and no step is taken.
  std::int32_t id = -1;
  pengui::SetTimer set(this, 0.1f, &id);
  if (control && control->process_message(&set) == 0) timer_id = id;
}

void PresetSelectionListenerBase::store_program(int i) {
  if (!ref || !ref->prog_st_ld) return;
  ProgramSlot slot;
  ref->prog_st_ld->read_current(slot);
  ref->prog_st_ld->store_program(i, slot);
}

void PresetSelectionListenerBase::stop_fade() {
  if (timer_id < 0) return;
  pengui::ClearTimer clear(timer_id);
  if (control) control->process_message(&clear);
  timer_id = -1;
}

std::int32_t PresetSelectionListenerBase::process_message(pengui::MessageInterface* message) {
  auto* tick = dynamic_cast<pengui::Notify*>(message);
  if (!tick || tick->id != timer_id || timer_id < 0 || !ref || !ref->prog_st_ld) return 0;
  // Read anew on each tick, so moving the time fader changes the pace of a running fade.
  const double t = ref->time_fader ? ref->time_fader->fade_time : 0.0;
  const double elapsed = tick->time - fade_start;
  double pos = 1.0;
  // A time of practically 0 skips the division and goes straight to the target. Otherwise 0.5 s
  // into a 2 s fade gives 0.25.
  if (std::fabs(t) >= 1e-9) pos = elapsed / t < 0 ? 0 : elapsed / t > 1 ? 1 : elapsed / t;
  ref->prog_st_ld->fade_step(fade_from, fade_to, pos);
  // Tested after the step, so the target is applied in full with pos 1 before the timer goes.
  if (t <= elapsed) stop_fade();
  return 0;
}

void PresetNumberListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code == 0 && ref) {
    if (ref->mem_listener && ref->mem_listener->is_store_mode()) {
      store_program(program);
      // Store mode lasts for one store; the next press loads again.
      ref->mem_listener->set_store_mode(0);
    } else {
      load_program(program);
    }
    ref->cur_program = program;
  }
  if (name_box && ref && ref->prog_st_ld && ref->prog_st_ld->bank) {
    name_box->set_text(std::string(ref->prog_st_ld->bank->use_program(program).get_name()).c_str());
    name_box->refresh();
  }
}

// --- preset menu and name box ---

void PresetSelectorMenuListener::on_select() {
  if (selector) selector->select(program);
}

void PresetSelectorListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code == 0) open_menu();
}

void PresetSelectorListener::build_menu() {
  menu.clear();
  const bool storing = mem_listener && mem_listener->is_store_mode();
  title.set_label(storing ? "Store preset" : "Load preset");
  menu.push_back(&title);
  const int n = ref ? ref->nbr_programs : 0;
  // The menu holds bare pointers to the items, so each has its own allocation and they are made
  // anew only when the count changes, after the menu has been cleared.
  if (items.size() != static_cast<std::size_t>(n)) {
    items.clear();
    for (int i = 0; i < n; ++i) items.push_back(std::make_unique<Item>());
  }
  BankManager* bank = ref && ref->prog_st_ld ? ref->prog_st_ld->bank : nullptr;
  for (int d = 0; d < n; ++d) {
    Item& it = *items[static_cast<std::size_t>(d)];
    it.listener.set_target(d, this);
    char number[16];
    std::snprintf(number, sizeof number, "%2d - ", d + 1);
    const std::string name = bank && d < bank->get_nbr_programs() ? bank->use_program(d).get_name() : "";
    it.item.set_label((number + name).c_str());
    it.item.set_listener(&it.listener);
    it.item.set_checked(ref && d == ref->cur_program);
    menu.push_back(&it.item);
  }
}

std::int32_t PresetSelectorListener::open_menu() {
  if (!control) return -1;
  pengui::MenuStop stop;
  // Sent before build_menu, which clears and refills the very list that the request points at.
  control->process_message(&stop);
  build_menu();
  pengui::MenuRequest request(&menu, 0, 0);
  return control->process_message(&request);
}

// Does for a menu entry what a number button does for its program, but the fade runs on this
// listener's own timer.
void PresetSelectorListener::select(int i) {
  if (!ref) return;
  ref->cur_program = i;
  if (mem_listener && mem_listener->is_store_mode()) {
    store_program(i);
    mem_listener->set_store_mode(0);
  } else {
    load_program(i);
  }
  if (name_box && ref->prog_st_ld && ref->prog_st_ld->bank) {
    name_box->set_text(std::string(ref->prog_st_ld->bank->use_program(i).get_name()).c_str());
    name_box->refresh();
  }
}

void PresetNameTbListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  auto* box = dynamic_cast<pengui::TextBox*>(control);
  if (code != 2 || !box || !ref || !ref->prog_st_ld) return;
  const std::string text = box->get_text();
  if (ref->cur_program >= 0 && ref->prog_st_ld->bank && ref->cur_program < ref->prog_st_ld->bank->get_nbr_programs()) {
    ref->prog_st_ld->bank->use_program(ref->cur_program).set_name(text.c_str());
#if SORV_FRAMEWORK_REVISION == 1
    // The older form renames the selected program only.
    return;
#endif
  }
  // The slot is read, renamed and applied again as a whole, since the name travels with the
  // program's state.
  ProgramSlot current;
  ref->prog_st_ld->read_current(current);
  current.set_name(text.c_str());
  ref->prog_st_ld->apply(current);
}

// --- manager ---

PresetManager::PresetManager(int n) : nbr_programs(n) {
  load_bank.bank = &bank;
  load_bank.selector = &selector;
  save_bank.bank = &bank;
  save_bank.selector = &selector;
  ref.nbr_programs = n;
  ref.listeners.assign(static_cast<std::size_t>(n > 0 ? n : 0), nullptr);
  selector.set_filter_list({{"Quor Belle plug-in preset bank (*.pbk)", "*.pbk"}});
  selector.set_filter_index(0);
}

PresetManager::~PresetManager() {
  // The control of a button that is still fading must exist here, as stop_fade sends its
  // ClearTimer through it.
  if (initialized) ref.stop_fades();
}

void PresetManager::set_bank_dir(const std::string& folder) {
  selector.set_path(folder + "/" + sys::get_file_name(selector.get_path()));
}

int PresetManager::init(GuiInterface* g, ProgStLdInterface* strategy, pengui::ControlInterface* const* number_controls,
                        pengui::ControlInterface* store, pengui::ControlInterface* load_button,
                        pengui::ControlInterface* save_button, pengui::ControlInterface* fade_fader,
                        pengui::TextBox* fade_display, const char* factory_bank) {
  if (initialized) return 0;
  gui = g;
  prog_st_ld = strategy ? strategy : &default_strategy;
  load_bank.host = gui->get_host();
  if (numbers.size() != static_cast<std::size_t>(nbr_programs)) {
    numbers.clear();
    for (int i = 0; i < nbr_programs; ++i) numbers.push_back(std::make_unique<PresetNumberListener>());
  }
  DspInterface* dsp = gui->get_dsp();
  bank.set_nbr_programs(nbr_programs);
  // Each program starts as the DSP's present state, so the bank is filled even without a factory
  // bank.
  for (int i = 0; i < nbr_programs; ++i) {
    ProgramSlot slot;
    dsp->get_program(slot);
    bank.set_program(i, slot);
    numbers[static_cast<std::size_t>(i)]->set_program_index(i);
  }
  prog_st_ld->bank = &bank;
  prog_st_ld->host = gui->get_host();
  prog_st_ld->dsp = dsp;
  store->set_listener(&mem);
  fade_display->set_listener(&time_display);
  fade_fader->set_listener(&time_fader);
  load_button->set_listener(&load_bank);
  save_button->set_listener(&save_bank);
  for (int i = 0; i < nbr_programs; ++i) number_controls[i]->set_listener(numbers[static_cast<std::size_t>(i)].get());
  ref.prog_st_ld = prog_st_ld;
  ref.mem_listener = &mem;
  ref.time_display = &time_display;
  ref.time_fader = &time_fader;
  ref.load_bank_listener = &load_bank;
  ref.save_bank_listener = &save_bank;
  GenericPresetListener* shared[] = {&mem,       &time_display,      &time_fader,
                                     &load_bank, &save_bank, &selector_listener, &name_listener};
  for (GenericPresetListener* l : shared) l->ref = &ref;
  for (int i = 0; i < nbr_programs; ++i) {
    ref.listeners[static_cast<std::size_t>(i)] = numbers[static_cast<std::size_t>(i)].get();
    numbers[static_cast<std::size_t>(i)]->ref = &ref;
  }
  time_display.display_time(time_fader.fade_time);
  // Set before the factory bank is read: if that fails, the editor is still bound and only the
  // returned code tells of it.
  initialized = true;
  int code = 0;
  if (factory_bank) {
    std::size_t size = 0;
    const std::uint8_t* data = sys::get_resource("QBPB", factory_bank, &size);
    // Read into a bank of its own, so a resource that can't be read leaves the programs set above
    // as they are.
    BankManager factory;
    if (!data) {
      code = -1;
    } else if ((code = read_bank_memory(data, size, factory, false)) == 0) {
      for (int i = 0; i < factory.get_nbr_programs() && i < nbr_programs; ++i) bank.set_program(i, factory.use_program(i));
#if SORV_FRAMEWORK_REVISION != 1
      if (HostGuiInterface* host = gui->get_host()) host->post_bank(bank);
#endif
    }
  }
  // Puts the fader at 1 s, position log100(2), about 0.15.
  fade_fader->update_value(fader_position(1.0), 255);
  return code;
}

}  // namespace mppi
