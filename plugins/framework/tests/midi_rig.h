/*
 * Runs the real MIDI manager between small recording fakes, so that a test feeds bytes in and
 * compares text lines coming out. Input goes from Rig::feed through TestIn's parser; channel
 * events end in Recorder, parameter changes in Cmd and auxiliary ones in MidiDsp. Packets sent the
 * other way end in PacketOut. The fakes append to separate vectors, which keep the order of calls
 * within one vector but not between two. No log is cleared by itself, so a test that checks twice
 * clears it or makes a new Rig.
 */
#pragma once
// What the MIDI and setup-menu tests share: a receiver that records, a DSP of plain parameters, the command
// road, a packet output, an input, and a manager joined with them as the plug-in joins them.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/interfaces.h"
#include "plugins/framework/midi.h"
#include "plugins/framework/midi_devices.h"
#include "plugins/framework/midi_mgr.h"

namespace fw_midi_test {

using Lines = std::vector<std::string>;

// The arguments are all double, so a format may use only floating conversions such as %g; integers
// passed in convert and print without a decimal point. Arguments the format does not name are
// ignored, and text beyond 127 characters is cut.
inline std::string fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
  char t[128];
  std::snprintf(t, sizeof t, format, a, b, c, d);
  return t;
}

// Records what the channel states deliver; channel messages only when asked.
class Recorder : public mppi::MidiReceiverInterface {
 public:
  // The two unnamed arguments do not reach the log, so a test cannot notice a change in them.
  // Pitch is kept apart from the note number because tuning moves only the pitch.
  int note_on(int c, int n, float pitch, int, float v, int) override {
    log.push_back(fmt("on %g %g %.2f %.4f", c, n, pitch, v));
    return 0;
  }
  int note_off(int c, int n, float v) override {
    log.push_back(fmt("off %g %g %.4f", c, n, v));
    return 0;
  }
  int pitch_bend(int c, float s) override {
    log.push_back(fmt("bend %g %.5f", c, s));
    return 0;
  }
  int program_change(int c, int p) override {
    log.push_back(fmt("program %g %g", c, p));
    return 0;
  }
  int rpn(int c, int n, int v) override {
    log.push_back(fmt("rpn %g %g %g", c, n, v));
    return 0;
  }
  int nrpn(int c, int n, int v) override {
    log.push_back(fmt("nrpn %g %g %g", c, n, v));
    return 0;
  }
  int channel_message(int c, int k, int d1, int d2) override {
    if (raw) log.push_back(fmt("msg %g %g %g %g", c, k, d1, d2));
    return 0;
  }
  // Off by default, so that the expected lists hold only the interpreted events and not a second
  // line for the message behind them.
  bool raw = false;
  Lines log;
};

class Param : public mppi::ParamNamed {
 public:
  bool is_discrete() override { return discrete; }
  bool discrete = false;
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  // Value and normalized value are the same number here, so a logged value can be compared
  // directly with the controller's fraction of full scale.
  double to_value(float n) override { return n; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* b, std::int32_t n, double) override { mppi::copy_text(b, n, ""); }
  double from_text(const char*, bool*) override { return 0; }
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
};

// A DSP of n parameters named P0, P1, ... that records auxiliary parameters.
class MidiDsp : public virtual mppi::DspInterface {
 public:
  // The count fixed here is the limit the manager sees through get_nbr_param(): with n = 6,
  // parameter 9 can still be bound but goes to set_aux_param().
  explicit MidiDsp(int n) {
    for (int i = 0; i < n; ++i) {
      params.push_back(std::make_unique<Param>());
      params.back()->init_named(0.0, i, ("P" + std::to_string(i)).c_str());
    }
  }
  int init() override { return 0; }
  void start() override {}
  void cleanup() override {}
  mppi::HostDspInterface* get_host() override { return nullptr; }
  void set_host(mppi::HostDspInterface*) override {}
  mppi::GuiInterface* get_gui() override { return nullptr; }
  void set_gui(mppi::GuiInterface*) override {}
  int get_nbr_in_pins() override { return 0; }
  mppi::Pin get_in_pin(int) override { return {}; }
  int get_nbr_out_pins() override { return 0; }
  mppi::Pin get_out_pin(int) override { return {}; }
  int get_min_sample_freq() override { return 4000; }
  int get_max_sample_freq() override { return 384000; }
  void set_sample_freq(float) override {}
  int get_nbr_param() override { return static_cast<int>(params.size()); }
  // An index outside the list throws from at() instead of reading past the end, so a wrong index
  // fails the test at once.
  mppi::NormalizedParamInterface* get_param(int i) override { return params.at(static_cast<std::size_t>(i)).get(); }
  // Null becomes the empty string, because assigning a null pointer to a std::string is undefined.
  void set_program_name(const char* n) override { program_name = n ? n : ""; }
  const char* get_program_name() override { return program_name.c_str(); }
  void set_aux_param(int i, float v) override { log.push_back(fmt("aux %g %.4f", i, v)); }
  void update_bank(basic::LockFreeBuffer<mppi::BankManager>&) override {}
  double get_info_num(const char*) override { return 0; }
  std::string get_info_str(const char*) override { return {}; }
  void update_host_info() override {}
  void set_tempo(float) override {}
  mppi::BkgThreadHandlerInterface* get_bkg_handler() override { return nullptr; }
  basic::SerializableInterface* get_chunk_serializer() override { return nullptr; }
  void set_all_params(const mppi::ProgramSlot& p) override {
    // Copies only as many values as both sides have; a shorter slot leaves the remaining
    // parameters as they were.
    for (int i = 0; i < p.get_nbr_values() && i < get_nbr_param(); ++i)
      params[static_cast<std::size_t>(i)]->assign_norm(p.values[static_cast<std::size_t>(i)]);
  }
  void get_all_params(mppi::ProgramSlot& p) override {
    p.values.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) p.values[i] = params[i]->norm();
  }
  void get_param_values(std::vector<float>&) override {}
  bool process_replacing(float**, float**, int, int) override { return false; }
  bool process(float**, float**, int, int) override { return false; }
  std::vector<std::unique_ptr<Param>> params;
  std::string program_name;
  Lines log;
};

// The command road as far as MIDI input uses it.
class Cmd : public mppi::PluginCmdInterface {
 public:
  explicit Cmd(Lines& l) : log(l) {}
  bool can_edit(int, int) override { return true; }
  bool claim_edit(int, int) override { return true; }
  void release_edit(int, int) override {}
  // The third argument is logged as well, so tests can check what the manager passes along with
  // the value.
  bool set_param(int i, float v, int p) override {
    log.push_back(fmt("set %g %.5f %g", i, v, p));
    return true;
  }
  bool notify_param(int, float, int) override { return true; }
  bool set_and_notify(int, float, int) override { return true; }
  void set_program(const mppi::ProgramSlot&, int, bool, bool) override {}
  // A reference to the owner's list, which must outlive this object.
  Lines& log;
};

class PacketOut : public mppi::MidiOut4BPacketMixin {
 public:
  int open() override { return 0; }
  int close() override { return 0; }
  void begin_block() override {}
  void end_block() override {}
  bool send_packet(int s, int d1, int d2, int d3) override {
    // A refused packet is not recorded. Setting room to 3 lets three packets through and refuses
    // the fourth.
    if (room == 0) return false;
    --room;
    packets.push_back(fmt("%g %g %g %g", s, d1, d2, d3));
    return true;
  }
  int room = 1 << 20;
  Lines packets;
};

class TestIn : public mppi::MidiInCcMixin {
 public:
  int open() override { return 0; }
  int close() override { return 0; }
  void begin_block() override {}
  void end_block() override {}
  // Applies the value during parsing, with no queue between, so a test sees the result as soon as
  // feed() returns.
  void apply_controller(std::int32_t key, int value14) override { resolve_and_apply(key, value14); }
};

// A manager with a DSP, a recording command road, an input and an output, joined as the plug-in joins them.
struct Rig {
  explicit Rig(int nbr_params, int nrpn_mode = 1) : dsp(nbr_params), cmd(log) {
    mgr.init(&recorder, &dsp, &dispatcher, &cmd);
    mgr.get_options().nrpn_mode = nrpn_mode;
    // From here on parameter i is bound to NRPN i, the starting point that the lookup, learning
    // and setting-file tests count on.
    mgr.reset_map();
    in.bind(&mgr);
    in.init();
    out.bind(&mgr);
    mgr.set_midi_in(&in);
    mgr.set_midi_out(&out);
  }
  void feed(const std::vector<std::array<int, 3>>& messages) {
    for (const auto& m : messages) in.parse_short_message(m[0], m[1], m[2]);
  }
  // The order of the members matters. cmd takes a reference to log, so log stands above it, and
  // mgr holds the addresses of recorder, dsp, dispatcher and cmd, so it stands below them and is
  // destroyed first.
  Recorder recorder;
  MidiDsp dsp;
  Lines log;
  Cmd cmd;
  mppi::MidiDevSelDispatcher dispatcher;
  mppi::MidiMgr mgr;
  TestIn in;
  PacketOut out;
};

}  // namespace fw_midi_test
