/*
 * Turns MIDI messages into receiver calls and parameter changes, and parameter numbers and
 * programs into outgoing packets. parse_short_message picks the channel's state by the low status
 * bits, lets it handle the message, then passes the raw form through pedal_and_raw. Each channel
 * remembers its sounding and pedal-held notes, its tuning and the number last selected for data
 * entry, so the order of messages matters. A port is bound to its manager before init, which hands
 * the receiver to the 16 channels.
 */
#include "plugins/framework/midi.h"

#include <cmath>

#include "plugins/framework/interfaces.h"
#include "plugins/framework/midi_mgr.h"

namespace mppi {

// --- channel state ---

#if SORV_FRAMEWORK_REVISION == 1
constexpr bool kTracksPedals = false;
#else
// When false, the pedal branch in pedal_and_raw is never taken, so a pedal message holds no notes.
constexpr bool kTracksPedals = true;
#endif

void MidiChannelState::init(MidiReceiverInterface* r, int c) {
  receiver = r;
  channel = c;
  on.reset();
  held.reset();
  released.reset();
  param_kind = 0;
  bank = 0;
  program_nbr = 0;
  nrpn_number = 0;
  nrpn_values.fill(0);
  bend = 0.0f;
  reset_rpn();
  // The pedals keep their state; what they hold follows it.
  if (sustain)
    held.set();
  else if (sostenuto)
    held = on;
}

void MidiChannelState::reset_rpn() {
  rpn_number = 0;
  // 8448 is 66 * 128, which recompute_bend decodes as 66 - 64 = 2; 8192 below is 64 * 128, which
  // means no detuning.
  bend_range_raw = 8448;
  tuning_raw = 8192;
  recompute_bend();
  recompute_tuning();
}

void MidiChannelState::recompute_bend() {
  bend_range = (bend_range_raw >> 7) - 64 + (bend_range_raw & 127) * 0.01;
  bend_scale = bend_range / 8192.0;
}

// The high seven bits are whole semitones around 64 and the low seven are hundredths: 8242 is 64 *
// 128 + 50 and gives 0.5.
void MidiChannelState::recompute_tuning() { tuning = (tuning_raw >> 7) - 64 + (tuning_raw & 127) * 0.01; }

void MidiChannelState::note_on(int n, int v, float detune) {
  on.set(static_cast<std::size_t>(n));
  // A note struck again under a pedal must lose its earlier release mark, or lifting the pedal
  // would end it while the key is down.
  released.reset(static_cast<std::size_t>(n));
  if (receiver)
    receiver->note_on(channel, n, static_cast<float>(n + detune + tuning), 0, static_cast<float>(v) / 64.0f, 1);
}

void MidiChannelState::note_off(int n, int v) {
  // A held note is only marked. Its on bit stays set so that pedal_and_raw can send the postponed
  // note-off later.
  if (held.test(static_cast<std::size_t>(n))) {
    released.set(static_cast<std::size_t>(n));
    return;
  }
  on.reset(static_cast<std::size_t>(n));
  if (receiver) receiver->note_off(channel, n, static_cast<float>(v) / 64.0f);
}

void MidiChannelState::poly_pressure(int n, int p) {
  if (receiver) receiver->poly_pressure(channel, n, static_cast<float>(p) / 64.0f);
}

void MidiChannelState::program(int p) {
  program_nbr = p + 128 * bank;
  if (receiver) receiver->program_change(channel, program_nbr);
}

void MidiChannelState::pitch_bend(int lsb, int msb) {
  // The centre, lsb 0 and msb 64, gives 8192 - 8192 = 0; with the default range of 2, both bytes
  // at 0 give -2.
  bend = static_cast<float>((lsb + 128 * msb - 8192) * bend_scale);
  if (receiver) receiver->pitch_bend(channel, bend);
}

void MidiChannelState::select_rpn_high(int v) {
  // Replaces one half of the number and keeps the other. Clearing param_kind makes the following
  // data entry go to this number and not to an NRPN.
  rpn_number = (rpn_number & 127) | (v << 7);
  param_kind = 0;
}
void MidiChannelState::select_rpn_low(int v) {
  rpn_number = (rpn_number & ~127) | v;
  param_kind = 0;
}
void MidiChannelState::select_nrpn_high(int v) {
  nrpn_number = (nrpn_number & 127) | (v << 7);
  param_kind = 1;
}
void MidiChannelState::select_nrpn_low(int v) {
  nrpn_number = (nrpn_number & ~127) | v;
  param_kind = 1;
}

void MidiChannelState::data_entry_msb(int v) {
  if (nrpn_selected()) {
    // Only numbers below 256 have a slot; for higher ones the value is dropped and selected_value
    // returns 0.
    if (nrpn_number < 256) {
      auto& slot = nrpn_values[static_cast<std::size_t>(nrpn_number)];
      slot = static_cast<std::uint16_t>((slot & 127) | (v << 7));
    }
    return;
  }
  switch (rpn_number) {
    case 0:
      bend_range_raw = (v << 7) | (bend_range_raw & 127);
      recompute_bend();
      break;
    case 1:
      tuning_raw = (v << 7) | (tuning_raw & 127);
      recompute_tuning();
      break;
    case 2:
      // Coarse tuning clears the hundredths as well: 65 gives exactly 1.0. data_entry_lsb has no
      // case for it, so a low byte changes nothing.
      tuning_raw = v << 7;
      tuning = v - 64;
      break;
    case 16383:
      reset_rpn();
      break;
    default:
      break;
  }
}

void MidiChannelState::data_entry_lsb(int v) {
  if (nrpn_selected()) {
    if (nrpn_number < 256) {
      auto& slot = nrpn_values[static_cast<std::size_t>(nrpn_number)];
      slot = static_cast<std::uint16_t>((slot & ~127) | v);
    }
    return;
  }
  switch (rpn_number) {
    case 0:
      bend_range_raw = (bend_range_raw & ~127) | v;
      recompute_bend();
      break;
    case 1:
      tuning_raw = (tuning_raw & ~127) | v;
      recompute_tuning();
      break;
    case 16383:
      reset_rpn();
      break;
    default:
      break;
  }
}

int MidiChannelState::selected_value() const {
  if (nrpn_selected()) return nrpn_number < 256 ? nrpn_values[static_cast<std::size_t>(nrpn_number)] : 0;
  switch (rpn_number) {
    case 0:
      return bend_range_raw;
    case 1:
      return tuning_raw;
    case 2:
      return tuning_raw >> 7;
    default:
      return 0;
  }
}

void MidiChannelState::pedal_and_raw(int kind, int d1, int d2) {
  // The older revision tracks no pedal: its notes end with their note-offs.
  if (kTracksPedals && kind == 0xB && (d1 == 64 || d1 == 66)) {
    bool& pedal = d1 == 64 ? sustain : sostenuto;
    const bool down = d2 >= 64;
    // Acts on a change of state only. A pedal sending 70 and then 100 stays down, and sostenuto
    // does not capture its notes a second time.
    if (down != pedal) {
      pedal = down;
      for (std::size_t i = 0; i < 128; ++i) {
        if (!released.test(i)) continue;
        released.reset(i);
        // Sustain sets all 128 held bits, so a note-off for a note that was not sounding also
        // leaves a mark; it must not reach the receiver.
        if (on.test(i)) {
          if (receiver) receiver->note_off(channel, static_cast<int>(i), 1.0f);
          on.reset(i);
        }
      }
      // Sustain wins and also holds notes played later, while sostenuto holds just the notes that
      // are on at this moment.
      if (sustain)
        held.set();
      else if (sostenuto)
        held = on;
      else
        held.reset();
    }
  }
  if (receiver) receiver->channel_message(channel, kind, d1, d2);
}

// --- ports ---

void MidiDevInterface::bind(MidiMgr* manager) {
  owner = manager;
  // A null manager unbinds the port and leaves all three pointers null.
  dsp = manager ? manager->get_dsp() : nullptr;
  receiver = manager ? manager->get_receiver() : nullptr;
}

int MidiInChn::init() {
  for (int i = 0; i < 16; ++i) channels[static_cast<std::size_t>(i)].init(receiver, i);
  return 0;
}

void MidiInChn::reset() {
  // With a null receiver the channels still track their state but forward nothing.
  for (auto& c : channels) c.init(nullptr, -1);
}

int MidiInCcMixin::nrpn_mode() const {
  return owner ? owner->get_options().nrpn_mode.load() : MidiMgr::get_default_nrpn_mode();
}

void MidiInCcMixin::parse_short_message(int s, int d1, int d2, float detune) {
  d1 &= 127;
  d2 &= 127;
  // Statuses from 0xF0 up carry no channel in their low bits, so they must not select a channel
  // state.
  if (s >= 0xF0) return;
  MidiChannelState& state = channels[static_cast<std::size_t>(s & 15)];
  switch (s >> 4) {
    case 0x9:
      // By MIDI convention a note-on with velocity 0 is a note-off.
      if (d2 != 0)
        state.note_on(d1, d2, detune);
      else
        state.note_off(d1, 0);
      break;
    case 0x8:
      state.note_off(d1, d2);
      break;
    case 0xA:
      state.poly_pressure(d1, d2);
      break;
    case 0xB:
      control_change(s & 15, d1, d2);
      break;
    case 0xC:
      state.program(d1);
      break;
    case 0xE:
      state.pitch_bend(d1, d2);
      break;
    default:
      break;
  }
  state.pedal_and_raw(s >> 4, d1, d2);
}

void MidiInCcMixin::control_change(int channel, int c, int v) {
  MidiChannelState& state = channels[static_cast<std::size_t>(channel & 15)];
  const bool standard = nrpn_mode() == 1;
  MidiReceiverInterface* r = state.get_receiver();
  switch (c) {
    case 6:
    case 38: {
      if (c == 6)
        state.data_entry_msb(v);
      else
        state.data_entry_lsb(v);
      // Read after the new half is stored, so each half reports the combined value: on an empty
      // NRPN slot, 64 and then 5 give 8192 and then 8197.
      const int value = state.selected_value();
      std::int32_t key = 0;
      if (state.nrpn_selected()) {
        if (r) r->nrpn(channel, state.get_nrpn_number(), value);
        key = controller_key(kNrpnController, state.get_nrpn_number());
      } else {
        if (r) r->rpn(channel, state.get_rpn_number(), value);
        key = controller_key(kRpnController, state.get_rpn_number());
      }
      apply_controller(key, value);
      // Data entry is reported as an RPN or NRPN, so it skips the plain control_change call below.
      return;
    }
    case 98:
      standard ? state.select_nrpn_low(v) : state.select_nrpn_high(v);
      break;
    case 99:
      standard ? state.select_nrpn_high(v) : state.select_nrpn_low(v);
      break;
    case 100:
      standard ? state.select_rpn_low(v) : state.select_rpn_high(v);
      break;
    case 101:
      standard ? state.select_rpn_high(v) : state.select_rpn_low(v);
      break;
    default:
      break;
  }
  if (r) r->control_change(channel, c, v);
  // 98 to 101 only select a number and so move no parameter. Other values are widened to 14 bits:
  // 127 becomes 16256.
  if (c < 98 || c > 101) apply_controller(controller_key(c, 0), v << 7);
}

void MidiInCcMixin::resolve_and_apply(std::int32_t key, int value14) {
  if (!owner) return;
  int param = -1;
  float norm = -1.0f;
  owner->handle_controller(key, value14, param, norm);
  // The index stays at -1 unless the manager supplies one, and then nothing is changed.
  if (param < 0 || !dsp) return;
  if (param >= dsp->get_nbr_param())
    dsp->set_aux_param(param, norm);
  else if (PluginCmdInterface* cmd = owner->get_cmd())
    cmd->set_param(param, norm, kPriorityVstMidi);
}

int MidiOut4BPacketMixin::program_change(int channel, int p) {
  const bool a = cc(channel, 0, (p >> 7) & 127);
  const bool b = cc(channel, 32, (p >> 14) & 127);
  const bool c = send_packet(0xC0 + (channel & 15), p & 127, 0, 0);
  // The bank controllers go out first because a receiver applies them when the program change
  // arrives. All three sends are tried even if one fails.
  return a && b && c ? 1 : 0;
}

int MidiOut4BPacketMixin::number_message(int channel, int high_cc, int low_cc, int number, int value) {
  const int mode = owner ? owner->get_options().nrpn_mode.load() : MidiMgr::get_default_nrpn_mode();
  // The old byte order exchanges the two number controllers.
  const bool a = cc(channel, mode == 1 ? high_cc : low_cc, (number >> 7) & 127);
  // In mode 1, number 300 goes out as 2 on the high controller and 44 on the low one. The number
  // must precede the data entry, which applies to the last number selected.
  const bool b = cc(channel, mode == 1 ? low_cc : high_cc, number & 127);
  const bool c = cc(channel, 6, (value >> 7) & 127);
  const bool d = cc(channel, 38, value & 127);
  return a && b && c && d ? 1 : 0;
}

int MidiOut4BPacketMixin::rpn(int channel, int number, int value) {
  return number_message(channel, 101, 100, number, value);
}

int MidiOut4BPacketMixin::nrpn(int channel, int number, int value) {
  return number_message(channel, 99, 98, number, value);
}

int MidiOut4BPacketMixin::channel_message(int channel, int kind, int d1, int d2) {
  // Rebuilds the status byte from its two halves: kind 0xB on channel 2 gives 0xB2.
  return send_packet(kind * 16 + (channel & 15), d1, d2, 0) ? 1 : 0;
}

int MidiOut4BPacketMixin::status_byte(int s) { return send_packet(s, 0, 0, 0) ? 1 : 0; }

int MidiOut4BPacketMixin::raw_message(int s, int d1, int d2) { return send_packet(s, d1, d2, 0) ? 1 : 0; }

}  // namespace mppi
