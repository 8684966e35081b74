#pragma once
// The editor side of a plug-in's presets: program buttons that fade from the current state to the chosen
// program in timer steps, a store mode, bank files loaded and saved through the file dialogs, and a fader
// and text box for the fade time (0 to 99 seconds). GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/bank.h"
#include "plugins/framework/interfaces.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/sys_dialogs.h"
#include "plugins/toolkit/buttons.h"
#include "plugins/toolkit/control.h"
#include "plugins/toolkit/menu.h"

namespace mppi {

class PresetListenerRefBase;

class GenericPresetListener : public pengui::DefaultEventListener {
 public:
  PresetListenerRefBase* ref = nullptr;
};

class PresetMemListener : public GenericPresetListener {
 public:
  void set_store_mode(int mode) { control->set_value(mode == 1 ? 1.0 : 0.0, 200); }
  bool is_store_mode() const { return control && control->get_value() >= 0.5; }
};

class PresetTimeDisplayListener : public GenericPresetListener {
 public:
  virtual void display_time(double seconds);
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
  int decimals = 0;
  int width = 0;
  bool left_aligned = false;
};

class PresetTimeFaderListener : public GenericPresetListener {
 public:
  double value_changed(double x, std::int32_t source) override;
  double fade_time = 0.0;
};

class PresetLoadBankListener : public GenericPresetListener {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
  BankManager* bank = nullptr;
  sys::FileSelector* selector = nullptr;
  HostGuiInterface* host = nullptr;
};

class PresetSaveBankListener : public GenericPresetListener {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
  BankManager* bank = nullptr;
  sys::FileSelector* selector = nullptr;
};

class PresetSelectionListenerBase : public pengui::MessageHandlerInterface, public GenericPresetListener {
 public:
  ~PresetSelectionListenerBase() override;
  void load_program(int i);
  void store_program(int i);
  void stop_fade();
  std::int32_t process_message(pengui::MessageInterface* message) override;
  bool is_fading() const { return timer_id >= 0; }

 protected:
  std::int32_t timer_id = -1;
  double fade_start = 0.0;
  ProgramSlot fade_from, fade_to;
};

class PresetNumberListener : public PresetSelectionListenerBase {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
  void set_program_index(int i) { program = i; }
  int program = -1;
  pengui::TextBox* name_box = nullptr;
};

class PresetSelectorListener;

class PresetSelectorMenuListener : public pengui::MenuListenerInterface {
 public:
  void set_target(int p, PresetSelectorListener* s) {
    program = p;
    selector = s;
  }
  void on_select() override;
  PresetSelectorListener* selector = nullptr;
  int program = -1;
};

// A pop-up menu of the programs on a push button: "%2d - name" per program, the current one checked.
class PresetSelectorListener : public PresetSelectionListenerBase {
 public:
  explicit PresetSelectorListener(PresetMemListener* mem) : mem_listener(mem) {}
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
  std::int32_t open_menu();
  void build_menu();
  void select(int i);
  pengui::MenuList& get_menu() { return menu; }
  pengui::TextBox* name_box = nullptr;

 private:
  struct Item {
    pengui::MenuItem item;
    PresetSelectorMenuListener listener;
  };
  PresetMemListener* mem_listener;
  pengui::MenuList menu;
  pengui::MenuDelimiter title;
  std::vector<std::unique_ptr<Item>> items;
};

// The current program's name in an editable text box.
class PresetNameTbListener : public PresetSelectionListenerBase {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
};

class PresetListenerRefBase {
 public:
  virtual ~PresetListenerRefBase() = default;
  virtual void stop_fades() {}
  int nbr_programs = 0;
  int cur_program = -1;
  ProgStLdInterface* prog_st_ld = nullptr;
  PresetLoadBankListener* load_bank_listener = nullptr;
  PresetSaveBankListener* save_bank_listener = nullptr;
  PresetMemListener* mem_listener = nullptr;
  PresetTimeDisplayListener* time_display = nullptr;
  PresetTimeFaderListener* time_fader = nullptr;
};

class PresetListenerRefList : public PresetListenerRefBase {
 public:
  void stop_fades() override {
    for (PresetNumberListener* l : listeners)
      if (l) l->stop_fade();
  }
  std::vector<PresetNumberListener*> listeners;
};

class PresetManager {
 public:
  explicit PresetManager(int nbr_programs);
  virtual ~PresetManager();
  PresetManager(const PresetManager&) = delete;
  PresetManager& operator=(const PresetManager&) = delete;

  // numbers: one control per program; the store button has two states; display: the fade time's text box.
  // factory_bank: the name of a QBPB resource, or null. Later calls do nothing.
  int init(GuiInterface* gui, ProgStLdInterface* strategy, pengui::ControlInterface* const* numbers,
           pengui::ControlInterface* store, pengui::ControlInterface* load_bank, pengui::ControlInterface* save_bank,
           pengui::ControlInterface* fade_fader, pengui::TextBox* fade_display, const char* factory_bank);
  void set_bank_dir(const std::string& folder);
  int get_nbr_programs() const { return nbr_programs; }
  BankManager& get_bank() { return bank; }
  sys::FileSelector& get_selector() { return selector; }
  PresetListenerRefList& get_ref() { return ref; }
  PresetTimeFaderListener& get_time_fader() { return time_fader; }
  PresetMemListener& get_mem() { return mem; }
  PresetNumberListener& get_number(int i) { return *numbers.at(static_cast<std::size_t>(i)); }
  // The two optional parts; init gives them the shared state, the editor binds them to its controls.
  PresetSelectorListener& get_selector_listener() { return selector_listener; }
  PresetNameTbListener& get_name_listener() { return name_listener; }
#if SORV_FRAMEWORK_REVISION == 1
  // Stops every fade's timer; a later init binds again.
  void stop_timers() {
    if (!initialized) return;
    ref.stop_fades();
    initialized = false;
  }
#endif

 private:
  int nbr_programs;
  PresetMemListener mem;
  PresetSelectorListener selector_listener{&mem};
  std::vector<std::unique_ptr<PresetNumberListener>> numbers;
  PresetNameTbListener name_listener;
  PresetTimeDisplayListener time_display;
  PresetTimeFaderListener time_fader;
  PresetLoadBankListener load_bank;
  PresetSaveBankListener save_bank;
  BankManager bank;
  ProgStLdDefault default_strategy;
  PresetListenerRefList ref;
  ProgStLdInterface* prog_st_ld = nullptr;
  GuiInterface* gui = nullptr;
  sys::FileSelector selector;
  bool initialized = false;
};

}  // namespace mppi
