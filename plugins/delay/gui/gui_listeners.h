#pragma once
// The delay editor's listeners: the flags parameter edited bit by bit through three switches, the tempo
// spin and its text box, the numeric panels' listeners, the right-button link between the two delay lines
// and the snap points of the time controls in beat mode.
#include <cstdint>
#include <vector>

#include "plugins/framework/listeners.h"
#include "plugins/framework/time_conv.h"
#include "plugins/toolkit/buttons.h"
#include "plugins/toolkit/pot.h"

namespace dravelin {

class KestrowanGui;
class NumericParamMgr;

// Editor source code of the changes the editor makes itself.
constexpr std::int32_t kEditorSource = 200;

class GuiPart {
 public:
  virtual ~GuiPart() = default;
  KestrowanGui* root = nullptr;
};

// The flags parameter (0): bit 4 sustain loop, bit 5 two delay lines, bit 6 beats as the time unit.
class FlagListener : public mppi::ListenerBase, public GuiPart {
 public:
  // The flag control never sends by itself.
  double filter_set_value(double value, std::int32_t) override { return value; }
  double filter_update_value(double value, std::int32_t source) override;
  int get_nbr_lines() const;
  void set_unit_bit(bool on);
  void set_sustain_bit(bool on);
  void set_two_lines_bit(int nbr_lines);
  // The flags as shown: the plain value rounded down.
  int shown_bits() const;
  std::int32_t random_state = 1;

 private:
  void send_bit(int bit, bool on);
};

class TempoSpinListener : public mppi::ListenerBase, public GuiPart {
 public:
  double value_changed(double value, std::int32_t source) override;
  pengui::TextBox* text_box = nullptr;
};

class TempoTextBoxListener : public pengui::DefaultEventListener {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
  pengui::Spin* spin = nullptr;
  KestrowanGui* root = nullptr;
};

class MsBpmListener : public pengui::DefaultEventListener {
 public:
  double filter_set_value(double value, std::int32_t source) override;
  KestrowanGui* root = nullptr;
};

class SustLoopListener : public pengui::DefaultEventListener {
 public:
  double filter_set_value(double value, std::int32_t source) override;
  KestrowanGui* root = nullptr;
};

class Delay2Listener : public pengui::DefaultEventListener {
 public:
  double filter_set_value(double value, std::int32_t source) override;
  double value_changed(double value, std::int32_t source) override;
  KestrowanGui* root = nullptr;
};

class NumericParamListener : public mppi::ListenerBase {
 public:
  void set_panel(NumericParamMgr* p) { panel = p; }
  NumericParamMgr* get_panel() const { return panel; }

 protected:
  NumericParamMgr* panel = nullptr;
};

// The listener of a control with a numeric panel: an edit gesture selects the panel, every value shows
// in its value box.
class NumValListenerInterface : public NumericParamListener {
 public:
  void gesture_begin() override;
  double value_changed(double value, std::int32_t source) override;
};

// Moves the same control of the other delay line while the right button drags (Ctrl mirrors, Shift keeps
// the distance).
class RcListener {
 public:
  explicit RcListener(mppi::ListenerBase* o) : owner(o) {}
  void read_message(pengui::MessageInterface* message);
  void move_twin(double v, std::int32_t source);
  // The parameter of the same control of the other line.
  static int twin_index(int index) { return index <= 87 ? index + 33 : index - 33; }

  mppi::ListenerBase* owner;
  // The editor whose meta controls lead to the twin.
  KestrowanGui* root = nullptr;
  bool busy = false, right_button = false, relative = false, mirror = false;
  double start_offset = -1.0, upper_bound = -1.0, lower_bound = -1.0, twin_start = -1.0;

 private:
  pengui::ControlInterface* twin_control() const;
};

class NumValListenerRc : public NumValListenerInterface {
 public:
  void before_message(pengui::MessageInterface* m) override;
  double filter_set_value(double value, std::int32_t source) override;
  RcListener rc{this};
};

class ListenerBaseRc : public mppi::ListenerBase {
 public:
  void before_message(pengui::MessageInterface* m) override;
  double filter_set_value(double value, std::int32_t source) override;
  RcListener rc{this};
};

// What the three time-dependent listeners share: the unit and tempo seen last.
struct TimeSeen {
  int unit = -1;
  double tempo = -1.0;
};

class DelayTimeListener : public NumValListenerInterface {
 public:
  DelayTimeListener() { snaps(); }
  void before_message(pengui::MessageInterface* m) override;
  double filter_set_value(double value, std::int32_t source) override;
  void refresh(const mppi::BeatTimeConv& conv);
  static const std::vector<double>& snaps();
  RcListener rc{this};
  TimeSeen seen;
};

class TapTimeListener : public NumValListenerInterface {
 public:
  TapTimeListener() { snaps(); }
  void refresh(const mppi::BeatTimeConv& conv);
  static const std::vector<double>& snaps();
  TimeSeen seen;
};

class LfoPerKnListener : public NumericParamListener {
 public:
  LfoPerKnListener() { snaps(); }
  double value_changed(double value, std::int32_t source) override;
  void refresh(const mppi::BeatTimeConv& conv);
  static const std::vector<double>& snaps();
  TimeSeen seen;
};

class LfoDepthKnListener : public NumericParamListener {
 public:
  double value_changed(double value, std::int32_t source) override;
};

// Text box listeners: they edit through another control, never through their own box.
class TextEntryListener : public NumericParamListener {
 public:
  bool can_change(std::int32_t) override { return true; }
  bool edit_begin(std::int32_t) override { return true; }
  void edit_end(std::int32_t) override {}
  double filter_set_value(double value, std::int32_t) override { return value; }

 protected:
  // Parses the box's text with the parameter of `target` and sets it (source 200); nothing on a bad text.
  void apply_text(pengui::ControlInterface* target, mppi::ListenerBase* target_listener, bool stop_first);
};

class LfoPerTbListener : public TextEntryListener {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
};

class LfoDepthTbListener : public TextEntryListener {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
};

class NumValTbListener : public TextEntryListener {
 public:
  void on_action(std::int32_t code, pengui::MessageInterface* message) override;
};

}  // namespace dravelin
