#pragma once
// The receiver of decoded MIDI events. Every slot of the base does nothing and answers 0; a DSP that takes
// MIDI overrides what it uses. Pitches and pressures are floats (semitones, value / 64).
namespace mppi {

class MidiReceiverInterface {
 public:
  virtual ~MidiReceiverInterface() = default;
  virtual void set_time(int) {}
  virtual int note_on(int, int, float, int, float, int) { return 0; }
  virtual int note_off(int, int, float) { return 0; }
  virtual int poly_pressure(int, int, float) { return 0; }
  virtual int pitch_bend(int, float) { return 0; }
  virtual int program_change(int, int) { return 0; }
  virtual int rpn(int, int, int) { return 0; }
  virtual int nrpn(int, int, int) { return 0; }
  virtual int control_change(int, int, int) { return 0; }
  virtual int channel_message(int, int, int, int) { return 0; }
  virtual int status_byte(int) { return 0; }
  virtual int raw_message(int, int, int) { return 0; }
  virtual int spare_two(int, int) { return 0; }
  virtual int spare_none() { return 0; }
};

}  // namespace mppi
