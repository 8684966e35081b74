#pragma once
// The setup menu every framework editor pops up from its setup button: About, the maker's web pages,
// setting files and their autoload, the mouse mode, and MIDI: auto-bind (learning the controller of the
// control touched last), the input and output devices and the NRPN byte order. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/interfaces.h"
#include "plugins/framework/listeners.h"
#include "plugins/framework/sys_dialogs.h"
#include "plugins/toolkit/control.h"
#include "plugins/toolkit/menu.h"

namespace mppi {

class SetupMgr;
class MidiAutoBindMgr;
class SettingAutoload;

struct SetupComponent {
  SetupMgr* owner = nullptr;
};

class SetupMenuListener : public pengui::MenuListenerInterface, public SetupComponent {};

class SetupMLAbout : public SetupMenuListener {
 public:
  void on_select() override;
  std::string about_text;
  std::string extra_text;
};
class SetupMLWebSite : public SetupMenuListener {
 public:
  void on_select() override;
  int kind = 2;
};
class SetupMLLoadSettings : public SetupMenuListener {
 public:
  void on_select() override;
};
class SetupMLSaveSettings : public SetupMenuListener {
 public:
  void on_select() override;
};
class SetupMLAutoloadSettings : public SetupMenuListener {
 public:
  void on_select() override;
};
class SetupMLCompatibleMouse : public SetupMenuListener {
 public:
  void on_select() override;
};
class SetupMLMidiAutoBind : public SetupMenuListener {
 public:
  void on_select() override;
};
class SetupMLMidiDevice : public SetupMenuListener {
 public:
  void on_select() override;
  int port = -1;    // 0 input, 1 output
  int device = -1;  // list index; -1 "None"
};
class SetupMLMidiNrpnComp : public SetupMenuListener {
 public:
  void on_select() override;
};

class SetupCtrlListener : public pengui::DefaultEventListener, public SetupComponent {
 public:
  // Code 0: the setup button was pressed.
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
};

class MidiAutoBindListener : public pengui::DefaultEventListener {
 public:
  void bind(MidiAutoBindMgr* m, ListenerBase* l);
  void gesture_begin() override;
  ListenerBase* get_param_listener() const { return param_listener; }

 private:
  MidiAutoBindMgr* mgr = nullptr;
  ListenerBase* param_listener = nullptr;
  int index = -1;
};

class MidiAutoBindMgr {
 public:
  MidiAutoBindMgr() = default;
  // Takes its listeners off the controls, which may outlive the menu.
  virtual ~MidiAutoBindMgr();
  MidiAutoBindMgr(const MidiAutoBindMgr&) = delete;
  MidiAutoBindMgr& operator=(const MidiAutoBindMgr&) = delete;
  int init(const std::vector<MetaControl*>& params, HostGuiInterface* host);
  void select_target(int param);
  void set_armed(bool on);
  bool update_state();
  NormalizedParamInterface* get_selected_param();
  bool is_armed() const { return armed; }

 private:
  void sync();
  void detach();
  std::vector<std::unique_ptr<MidiAutoBindListener>> listeners;
  std::vector<pengui::ControlInterface*> controls;
  HostGuiInterface* host = nullptr;
  int target = -1;
  bool ready = false;
  bool armed = false;
};

class SetupMgr {
 public:
  SetupMgr(bool with_web, bool with_nrpn);
  // Takes its listener off the setup control.
  virtual ~SetupMgr();
  SetupMgr(const SetupMgr&) = delete;
  SetupMgr& operator=(const SetupMgr&) = delete;

  int init(GuiInterface* gui, const std::vector<MetaControl*>& params, pengui::ControlInterface* button,
           WebSiteJumpInterface* web_jump, bool online);
  // Refreshes check marks and labels, then pops the menu up at the setup control.
  int show();
  // Refreshes check marks and labels (what show does before popping up).
  void update_entries();

  // What the entries reach.
  GuiInterface* get_gui() const { return gui; }
  HostGuiInterface* get_host() const { return host; }
  WebSiteJumpInterface* get_web_jump() const { return web_jump; }
  MidiAutoBindMgr& get_auto_bind() { return auto_bind; }
  sys::FileSelector& get_selector() { return selector; }
  SettingAutoload* get_autoload() const;
  basic::SettingMgrInterface* get_setting_mgr() const;
  MidiMgr* get_midi_mgr() const { return host ? host->get_midi_mgr() : nullptr; }
  pengui::MenuList& get_root() { return root; }
  // Failures end in a message box with the caption "Error" and this text.
  virtual void error_box(const std::string& text);

  // The entries, for the editor and tests.
  pengui::MenuItem about, product, updates, documentation, presets, load, save, autoload, mouse, auto_bind_item,
      nrpn;
  pengui::MenuList in_menu, out_menu;

  static std::string autoload_label(const std::string& path, bool has_file);

 private:
  void build_device_menus();

  MidiAutoBindMgr auto_bind;
  SetupCtrlListener button_listener;
  sys::FileSelector selector;
  pengui::MenuList root;
  pengui::MenuDelimiter web_title{"Quor Belle on the web"}, settings_title{"Settings"}, midi_title{"MIDI"};
  SetupMLAbout about_listener;
  SetupMLWebSite web_listeners[4];
  SetupMLLoadSettings load_listener;
  SetupMLSaveSettings save_listener;
  SetupMLAutoloadSettings autoload_listener;
  SetupMLCompatibleMouse mouse_listener;
  SetupMLMidiAutoBind auto_bind_listener;
  SetupMLMidiNrpnComp nrpn_listener;
  std::vector<pengui::MenuItem> in_items, out_items;
  std::vector<SetupMLMidiDevice> in_listeners, out_listeners;
  GuiInterface* gui = nullptr;
  std::vector<MetaControl*> params;
  HostGuiInterface* host = nullptr;
  WebSiteJumpInterface* web_jump = nullptr;
  pengui::ControlInterface* button = nullptr;
  bool with_web;
  bool with_nrpn;
};

}  // namespace mppi
