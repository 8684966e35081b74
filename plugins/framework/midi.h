#pragma once
// MIDI bytes to events and back. The input side keeps one running state per channel (pedals, selected RPN or
// NRPN number, data entry, bend range, tuning) and hands every controller to the MIDI manager's control map;
// the output side turns events into 4-byte packets for its device.
#include <array>
#include <bitset>
#include <cstdint>

#include "plugins/framework/midi_receiver.h"
#include "plugins/framework/settings.h"

namespace mppi {

class MidiMgr;
class DspInterface;

// Controller keys: (controller << 16) | number; controller 99 is an NRPN, 101 an RPN, anything else a
// control change (number 0).
constexpr int kNrpnController = 99;
constexpr int kRpnController = 101;
constexpr std::int32_t controller_key(int controller, int number) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(controller) << 16) |
                                   static_cast<std::uint32_t>(number));
}

class MidiChannelState {
 public:
  virtual ~MidiChannelState() = default;
  // Binds the state to a receiver and channel; everything but the pedals returns to its default.
  void init(MidiReceiverInterface* receiver, int channel);

  void note_on(int note, int velocity, float detune);
  void note_off(int note, int velocity);
  void poly_pressure(int note, int pressure);
  void program(int program);
  void pitch_bend(int lsb, int msb);
  void data_entry_msb(int value);
  void data_entry_lsb(int value);
  // The number selectors: bits 7-13 or bits 0-6 of the selected number; each selects its kind.
  void select_rpn_high(int value);
  void select_rpn_low(int value);
  void select_nrpn_high(int value);
  void select_nrpn_low(int value);
  void pedal_and_raw(int kind, int data1, int data2);

  bool nrpn_selected() const { return param_kind == 1; }
  int get_rpn_number() const { return rpn_number; }
  int get_nrpn_number() const { return nrpn_number; }
  // The value data entry reports for the selected number.
  int selected_value() const;
  double get_bend_range() const { return bend_range; }
  double get_tuning() const { return tuning; }
  bool is_on(int note) const { return on.test(static_cast<std::size_t>(note)); }
  MidiReceiverInterface* get_receiver() const { return receiver; }
  int get_channel() const { return channel; }

 private:
  void recompute_bend();
  void recompute_tuning();
  void reset_rpn();

  MidiReceiverInterface* receiver = nullptr;
  int channel = -1;
  std::bitset<128> on, held, released;
  bool sustain = false, sostenuto = false;
  int param_kind = 0;  // 0 RPN, 1 NRPN
  int bank = 0;
  int program_nbr = 0;
  int rpn_number = 0;
  int bend_range_raw = 8448;
  int tuning_raw = 8192;
  int nrpn_number = 0;
  std::array<std::uint16_t, 256> nrpn_values{};
  float bend = 0.0f;
  double bend_range = 2.0;
  double bend_scale = 2.0 / 8192.0;
  double tuning = 0.0;
};

// The base of every MIDI port.
class MidiDevInterface : public basic::SettingClientInterface {
 public:
  int save_setting(basic::ConfKeyMulti&) override { return 0; }
  int load_setting(basic::ConfKeyMulti&) override { return 0; }
  virtual int init() { return 0; }
  virtual void reset() {}
  virtual int open() = 0;
  virtual int close() = 0;
  virtual void begin_block() = 0;
  virtual void end_block() = 0;
  // Takes the manager and its DSP and receiver.
  void bind(MidiMgr* manager);
  MidiMgr* get_owner() const { return owner; }

 protected:
  DspInterface* dsp = nullptr;
  MidiMgr* owner = nullptr;
  MidiReceiverInterface* receiver = nullptr;
};

class MidiInInterface : public MidiDevInterface {
 public:
  // A per-block hint that no given port acts on.
  virtual void prepare(int) {}
};

class MidiInChn : public MidiInInterface {
 public:
  int init() override;
  void reset() override;
  MidiChannelState& use_channel(int c) { return channels[static_cast<std::size_t>(c & 15)]; }

 protected:
  std::array<MidiChannelState, 16> channels;
};

class MidiInCcMixin : public MidiInChn {
 public:
  // One complete short message (the parser keeps no running status); detune in semitones for a note on.
  void parse_short_message(int status, int data1, int data2, float detune = 0.0f);
  void control_change(int channel, int controller, int value);
  // Resolves a controller through the manager's map and applies it to its parameter.
  virtual void apply_controller(std::int32_t key, int value14) = 0;

 protected:
  // What both given ports do in apply_controller: a negative parameter ends here, one beyond the host's
  // parameters goes to the DSP's auxiliary parameters, any other takes the command road with MIDI's priority.
  void resolve_and_apply(std::int32_t key, int value14);
  int nrpn_mode() const;
};

class MidiOut4BPacketMixin : public MidiDevInterface, public MidiReceiverInterface {
 public:
  virtual bool send_packet(int status, int data1, int data2, int data3) = 0;

  int program_change(int channel, int program) override;
  int rpn(int channel, int number, int value) override;
  int nrpn(int channel, int number, int value) override;
  int channel_message(int channel, int kind, int data1, int data2) override;
  int status_byte(int status) override;
  int raw_message(int status, int data1, int data2) override;

 private:
  int number_message(int channel, int high_cc, int low_cc, int number, int value);
  bool cc(int channel, int controller, int value) { return send_packet(0xB0 + (channel & 15), controller, value, 0); }
};

}  // namespace mppi
