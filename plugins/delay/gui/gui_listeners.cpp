/*
 * Connects the editor's controls with the plugin's parameters and with each other. Switches for
 * unit, sustain and line count share one flag parameter: a click rewrites one bit and sends the
 * whole value to the host, and a change of that parameter is spread back to the switches. Knob
 * listeners write their value as text into the numeric panels, and the text box listeners parse
 * typed text and set the knob. A right-button drag also moves a knob's twin, using positions
 * captured at the press. Time knobs adapt their snap points and displays when the unit or tempo
 * changes.
 */
#include "plugins/delay/gui/gui_listeners.h"

#include <algorithm>
#include <cmath>

#include "plugins/delay/gui/gui_parts.h"
#include "plugins/delay/gui/kestrowan_gui.h"

namespace dravelin {
namespace {

// Bit positions, not masks: 1 << 4 is 16, 1 << 5 is 32 and 1 << 6 is 64.
constexpr int kSustainBit = 4, kTwoLinesBit = 5, kUnitBit = 6;

// Turns beat lengths into knob positions with the given scale; clamping catches rounding that
// would put an end point just outside 0 to 1.
std::vector<double> positions(std::initializer_list<double> beats, double (*map)(double)) {
  std::vector<double> out;
  for (double b : beats) out.push_back(std::clamp(map(b), 0.0, 1.0));
  return out;
}

// Formats a knob position in the parameter's own units; a missing parameter or box leaves the
// display alone.
void show_text(mppi::NormalizedParamInterface* param, pengui::TextBox* box, double normalized) {
  if (!param || !box) return;
  char text[128] = {};
  param->to_text(text, sizeof text, param->to_value(static_cast<float>(normalized)));
  box->set_text(text);
}

// The shared refresh of the time-dependent controls; `kind` 0 for the delay and tap times, 1 for an LFO period.
void refresh_time(mppi::ListenerBase& l, TimeSeen& seen, const mppi::BeatTimeConv& conv,
                  const std::vector<double>& snaps, bool lfo_period) {
  pengui::ControlInterface* c = l.get_control();
  auto* pot = dynamic_cast<pengui::PotBase*>(c);
  if (!pot) return;
  const int u = conv.get_unit();
  // The snap points are beat lengths, so they are installed only for unit 1 and removed for any
  // other. The list goes in by address; the callers pass function-local statics, whose address
  // stays valid.
  if (u != seen.unit) {
    c->on_hide();
    seen.unit = u;
    if (u == 1)
      pot->behaviour.set_option(0, &snaps);
    else
      pot->behaviour.clear_option(0);
    if (l.get_param()) l.update_control();
  }
  const double t = conv.get_tempo();
  // Remembering the last tempo makes repeated refreshes cheap: with unit and tempo unchanged
  // nothing is redrawn.
  if (t == seen.tempo) return;
  if (!lfo_period) {
    c->on_hide();
    seen.tempo = t;
    // With unit 1 a new tempo needs no new text here; in any other unit the control is updated.
    if (u != 1 && l.get_param()) l.update_control();
  } else {
    if (u != 1) {
      c->on_hide();
      if (l.get_param()) l.update_control();
    }
    seen.tempo = t;
  }
}

}  // namespace

// ---- flags

int FlagListener::shown_bits() const {
  if (!param) return 0;
  // The parameter carries a fraction above its bits, so rounding down gives the bits: 96.2 becomes
  // 96.
  return static_cast<int>(std::floor(param->value()));
}

// Spreads an incoming flag value over the three switches, passing the source on, and returns the
// value unchanged.
double FlagListener::filter_update_value(double value, std::int32_t source) {
  const int bits = param ? static_cast<int>(std::floor(param->to_value(static_cast<float>(value)))) : 0;
  if (root) {
    GuiMisc& misc = root->misc;
    misc.delay2_flip.update_value((bits >> kTwoLinesBit) & 1, source);
    misc.unit_flip.update_value((bits >> kUnitBit) & 1, source);
    misc.sust_loop_flip.update_value((bits >> kSustainBit) & 1, source);
  }
  return value;
}

int FlagListener::get_nbr_lines() const { return (shown_bits() >> kTwoLinesBit) & 1 ? 2 : 1; }

void FlagListener::send_bit(int bit, bool on) {
  if (!param || !host) return;
  // Starts from the parameter's present bits so that the other flags survive the change of one.
  int bits = static_cast<int>(std::floor(param->value() + 0.5));
  if (on)
    bits |= 1 << bit;
  else
    bits &= ~(1 << bit);
  // One step of the multiplicative generator modulo 2^31 - 1; the 64-bit product avoids overflow.
  random_state = static_cast<std::int32_t>(static_cast<std::int64_t>(random_state) * 16807 % 2147483647);
  // From a non-negative state the added fraction stays below 0.25, so both rounding down and
  // rounding to nearest recover the bits. Turning on bit 5 when the bits are 64 gives 96 plus the
  // fraction, sent as about 96 / 256 = 0.375.
  const double v = bits + random_state / (4.0 * 2147483647.0);
  host->set_and_notify(index, static_cast<float>(v / 256.0), kEditorSource);
}

// The bit goes out first, so the refresh comes after the unit change has been sent.
void FlagListener::set_unit_bit(bool on) {
  send_bit(kUnitBit, on);
  if (root) root->refresh_time_displays();
}

void FlagListener::set_sustain_bit(bool on) { send_bit(kSustainBit, on); }

void FlagListener::set_two_lines_bit(int nbr_lines) { send_bit(kTwoLinesBit, nbr_lines == 2); }

// ---- tempo

double TempoSpinListener::value_changed(double value, std::int32_t source) {
  if (param && text_box) {
    char text[128] = {};
    // Shows the parameter's current value rather than the argument.
    param->to_text(text, sizeof text, param->value());
    text_box->set_text(text);
  }
  if (root) root->refresh_time_displays();
  return mppi::ListenerBase::value_changed(value, source);
}

void TempoTextBoxListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code != 2 || !spin || !control) return;
  auto* box = dynamic_cast<pengui::TextBox*>(control);
  auto* l = dynamic_cast<mppi::ListenerBase*>(spin->get_listener());
  mppi::NormalizedParamInterface* param = l ? l->get_param() : nullptr;
  if (!box || !param) return;
  bool ok = false;
  const double plain = param->from_text(box->get_text(), &ok);
  // Text that cannot be parsed sets the spin to the parameter's present value, so the tempo is
  // kept.
  spin->set_value(ok ? param->to_norm(plain) : param->norm(), kEditorSource);
}

// The switch has no parameter of its own here: from 0.5 upwards it sets the unit bit, below that
// it clears it, and its own value passes through.
double MsBpmListener::filter_set_value(double value, std::int32_t) {
  if (root) root->get_flag_listener().set_unit_bit(value >= 0.5);
  return value;
}

double SustLoopListener::filter_set_value(double value, std::int32_t) {
  if (root) root->get_flag_listener().set_sustain_bit(value >= 0.5);
  return value;
}

double Delay2Listener::filter_set_value(double value, std::int32_t) {
  if (root) root->get_flag_listener().set_two_lines_bit(value >= 0.5 ? 2 : 1);
  return value;
}

// Setting the bit happens in the filter above; this step brings the editor to one or two lines
// whenever the switch's value changes.
double Delay2Listener::value_changed(double value, std::int32_t source) {
  if (root) root->set_nbr_lines(value >= 0.5 ? 2 : 1);
  return pengui::DefaultEventListener::value_changed(value, source);
}

// ---- numeric panels

void NumValListenerInterface::gesture_begin() {
  if (panel) panel->select();
}

double NumValListenerInterface::value_changed(double value, std::int32_t source) {
  if (panel) show_text(param, &panel->value_box, value);
  return NumericParamListener::value_changed(value, source);
}

double LfoPerKnListener::value_changed(double value, std::int32_t source) {
  if (panel) show_text(param, &panel->period_box, value);
  return NumericParamListener::value_changed(value, source);
}

double LfoDepthKnListener::value_changed(double value, std::int32_t source) {
  if (panel) show_text(param, &panel->depth_box, value);
  return NumericParamListener::value_changed(value, source);
}

void TextEntryListener::apply_text(pengui::ControlInterface* target, mppi::ListenerBase* target_listener, bool stop_first) {
  auto* box = dynamic_cast<pengui::TextBox*>(control);
  mppi::NormalizedParamInterface* p = target_listener ? target_listener->get_param() : nullptr;
  if (!box || !target || !p) return;
  bool ok = false;
  const double plain = p->from_text(box->get_text(), &ok);
  // Unreadable text leaves the target untouched.
  if (!ok) return;
  const double norm = p->to_norm(plain);
  // A number can parse and still have no finite position on the knob's scale, so infinities and
  // NaN stop here.
  if (!std::isfinite(norm)) return;
  if (stop_first) target->on_hide();
  target->set_value(norm, kEditorSource);
}

void LfoPerTbListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code != 2 || !panel) return;
  apply_text(&panel->period_knob, &panel->period_knob_listener, true);
}

void LfoDepthTbListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code != 2 || !panel) return;
  apply_text(&panel->depth_knob, &panel->depth_knob_listener, false);
}

// The panel serves whichever knob is linked to it at the moment, so the target is looked up on
// each entry.
void NumValTbListener::on_action(std::int32_t code, pengui::MessageInterface*) {
  if (code != 2 || !panel || !panel->value_listener) return;
  apply_text(panel->value_listener->get_control(), panel->value_listener, true);
}

// ---- right-button link

pengui::ControlInterface* RcListener::twin_control() const {
  if (!root) return nullptr;
  const int twin = twin_index(owner->get_index());
  auto& metas = root->get_meta_controls();
  // Covers both an index without a twin and one beyond the control list.
  if (twin < 0 || twin >= static_cast<int>(metas.size())) return nullptr;
  return metas[static_cast<std::size_t>(twin)].get_control();
}

void RcListener::read_message(pengui::MessageInterface* message) {
  auto* click = dynamic_cast<pengui::MouseClick*>(message);
  // A release is a click without buttons; the flags of the press stay for the glide that follows it.
  if (!click || click->buttons == 0) return;
  right_button = (click->buttons & 2) != 0;
  relative = (click->modifiers & 2) != 0;
  mirror = (click->modifiers & 1) != 0;
  pengui::ControlInterface* twin = twin_control();
  pengui::ControlInterface* own = owner->get_control();
  // The start positions matter only for a relative drag, so other presses stop here.
  if (!relative || !twin || !own) return;
  const double t = twin->get_value(), o = own->get_value();
  twin_start = t;
  if (mirror) {
    // A mirrored drag keeps the sum. With own 0.3 and twin 0.6 the sum is 0.9, so the twin reaches
    // 0 when own is at 0.9.
    start_offset = o + t;
    upper_bound = o + t;
    lower_bound = o + t - 1;
  } else {
    // A plain relative drag keeps the difference: own 0.3 and twin 0.6 give -0.3, so the twin
    // reaches 1 when own is at 0.7.
    start_offset = o - t;
    upper_bound = t + 1 - o;
    lower_bound = t - o;
  }
}

void RcListener::move_twin(double v, std::int32_t source) {
  // Setting the twin can lead back here through its own listener; busy ends that loop. Without the
  // right button the twin stays put.
  if (busy || !right_button) return;
  pengui::ControlInterface* twin = twin_control();
  pengui::ControlInterface* own = owner->get_control();
  if (!twin || !own) return;
  busy = true;
  const double g = twin->get_value(), h = own->get_value();
  double w;
  if (relative && mirror) {
    if (v <= start_offset - 1)
      w = 1;
    else if (v >= start_offset)
      w = 0;
    else
      w = std::clamp(g - (v - h), lower_bound, upper_bound);
    w = std::clamp(w, 0.0, 1.0);
  } else if (relative) {
    if (v <= start_offset)
      w = 0;
    else if (v >= start_offset + 1)
      w = 1;
    else
      w = std::clamp(g + (v - h), lower_bound, upper_bound);
    w = std::clamp(w, 0.0, 1.0);
  } else if (mirror) {
    w = 1 - v;
  } else {
    w = v;
  }
  // The glide after the release comes with a lower source than the drag's; the twin, claimed by the drag's
  // moves, follows it to the end with the editor's own source.
  twin->set_value(w, std::max(source, kEditorSource));
  busy = false;
}

void NumValListenerRc::before_message(pengui::MessageInterface* m) {
  // Reads buttons and modifiers before the base handles the press, so a value change it causes
  // already finds them set.
  rc.read_message(m);
  NumValListenerInterface::before_message(m);
}

double NumValListenerRc::filter_set_value(double value, std::int32_t source) {
  rc.move_twin(value, source);
  return NumValListenerInterface::filter_set_value(value, source);
}

void ListenerBaseRc::before_message(pengui::MessageInterface* m) {
  rc.read_message(m);
  mppi::ListenerBase::before_message(m);
}

double ListenerBaseRc::filter_set_value(double value, std::int32_t source) {
  rc.move_twin(value, source);
  return mppi::ListenerBase::filter_set_value(value, source);
}

void DelayTimeListener::before_message(pengui::MessageInterface* m) {
  rc.read_message(m);
  NumValListenerInterface::before_message(m);
}

double DelayTimeListener::filter_set_value(double value, std::int32_t source) {
  rc.move_twin(value, source);
  return NumValListenerInterface::filter_set_value(value, source);
}

// ---- snap points

const std::vector<double>& DelayTimeListener::snaps() {
  // Built once on first use. The scale is logarithmic over nine octaves: 1/128 beat lands at 0, 1
  // beat at 7/9 and 4 beats at 1.
  static const std::vector<double> list = positions(
      {1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2,
       2.0 / 3, 3.0 / 4, 1, 4.0 / 3, 3.0 / 2, 2, 3, 4},
      [](double b) { return (std::log2(b) + 7) / 9; });
  return list;
}

const std::vector<double>& TapTimeListener::snaps() {
  // The added 1 lets the scale start at zero beats: 0 gives 0, 1 beat gives log2(16.75) / 6, about
  // 0.68, and 4 beats give log2(64) / 6 = 1.
  static const std::vector<double> list = positions(
      {0, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1,
       4.0 / 3, 3.0 / 2, 2, 3, 4},
      [](double b) { return std::log2(1 + 63 * b / 4) / 6; });
  return list;
}

const std::vector<double>& LfoPerKnListener::snaps() {
  // Fourteen octaves from 1/64 to 256 beats; 1 beat lands at 6/14, about 0.43.
  static const std::vector<double> list = positions(
      {1.0 / 64, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3,
       3.0 / 4, 1, 4.0 / 3, 3.0 / 2, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256},
      [](double b) { return std::log(64 * b) / std::log(64.0 * 256); });
  return list;
}

void DelayTimeListener::refresh(const mppi::BeatTimeConv& conv) { refresh_time(*this, seen, conv, snaps(), false); }
void TapTimeListener::refresh(const mppi::BeatTimeConv& conv) { refresh_time(*this, seen, conv, snaps(), false); }
void LfoPerKnListener::refresh(const mppi::BeatTimeConv& conv) { refresh_time(*this, seen, conv, snaps(), true); }

}  // namespace dravelin
