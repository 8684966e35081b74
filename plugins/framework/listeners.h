#pragma once
// The editor's side of a parameter: a listener that turns a control's gestures and values into parameter
// commands on the editor's host adapter, and the pair of control and listener an editor keeps per parameter.
// GUI thread only.
#include <cstdint>
#include <string>

#include "plugins/framework/interfaces.h"
#include "plugins/toolkit/control.h"

namespace mppi {

class ListenerBase : public pengui::DefaultEventListener {
 public:
  bool can_change(std::int32_t source) override { return host->can_edit(index, source); }
  bool edit_begin(std::int32_t source) override { return host->claim_edit(index, source); }
  void edit_end(std::int32_t source) override { host->release_edit(index, source); }
  // The control's normalized value goes to the plug-in; the control shows what the user chose.
  double filter_set_value(double value, std::int32_t source) override {
    host->set_and_notify(index, static_cast<float>(value), source);
    return value;
  }
  double filter_update_value(double value, std::int32_t) override { return value; }

  virtual HostGuiInterface* get_host() { return host; }
  virtual void set_host(HostGuiInterface* h) { host = h; }
  virtual void set_param(std::int32_t i, NormalizedParamInterface* p) {
    index = i;
    param = p;
  }
  virtual NormalizedParamInterface* get_param() { return param; }
  virtual const NormalizedParamInterface* get_param() const { return param; }
  // Moves the control to the parameter's value without sending anything back.
  virtual bool update_control() { return control->update_value(param->norm(), 1); }
  std::int32_t get_index() const { return index; }

 protected:
  HostGuiInterface* host = nullptr;
  std::int32_t index = -1;
  NormalizedParamInterface* param = nullptr;
};

class MetaControl {
 public:
  virtual ~MetaControl() = default;
  void bind(pengui::ControlInterface* c, ListenerBase* l) {
    control = c;
    listener = l;
    control->set_listener(listener);
  }
  void set_value(double value, std::int32_t source) { control->update_value(value, source); }
  void update() { control->update_value(listener->get_param()->norm(), 1); }
  NormalizedParamInterface* get_param() { return listener->get_param(); }
  pengui::ControlInterface* get_control() const { return control; }
  ListenerBase* get_listener() const { return listener; }

 private:
  pengui::ControlInterface* control = nullptr;
  ListenerBase* listener = nullptr;
};

// Turns a web command of the setup menu into an address; the plug-in supplies the builder.
class WebSiteJumpInterface {
 public:
  virtual ~WebSiteJumpInterface() = default;
  // A zero-terminated address that stays valid until the next call.
  virtual const char* build_url(int kind) = 0;
  virtual std::string get_action(int kind) {
    switch (kind) {
      case 3:
        return "action=update";
      case 4:
        return "action=preset";
      case 5:
        return "action=documentation";
      default:
        return {};
    }
  }
};

}  // namespace mppi
