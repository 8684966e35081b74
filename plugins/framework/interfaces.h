/*
 * Declares the abstract classes through which the parts call each other, with little code beyond
 * the DSP class's two program helpers and a few empty defaults. SORV_FRAMEWORK_REVISION picks one
 * of two sets under the same class names: 1 gives the shorter set, and an undefined macro counts
 * as 0 in the test and gives the fuller one. The sets differ in their virtual functions, so all
 * code linked into one plug-in must be built with the same value. The parts are connected by
 * set_host, set_gui and set_dsp.
 */
#pragma once
// The four parts of a framework plug-in meet only through these interfaces: the DSP part, the editor part,
// and the two host adapters through which each reaches the plug-in object, which implements the parameter
// command interface. Indexes are the DSP's own (internal) parameter indexes; values are normalized.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/framework/bank.h"
#include "plugins/framework/params.h"

namespace basic {
// A forward declaration is enough because this type is passed by pointer only; code that calls
// into it needs the full definition.
class SettingMgrInterface;
}

namespace pengui {
class WindowInterface;
}

namespace mppi {

// The classes below refer to one another before they are defined: DspInterface returns a
// GuiInterface, which in turn hands back a DspInterface. MidiMgr and ParamReorder are only passed
// by pointer, so a user such as midi.cpp includes midi_mgr.h itself.
class MidiMgr;
class ParamReorder;
class HostDspInterface;
class HostGuiInterface;
class GuiInterface;

// Parameter command priorities of the host's sources.
constexpr int kPriorityHostParam = 100;
// Passed by MidiInCcMixin::resolve_and_apply when a mapped controller moves a parameter. It ranks
// between the two host sources, 100 < 125 < 200, so a new value must keep that order.
constexpr int kPriorityVstMidi = 125;
constexpr int kPriorityHostProgram = 200;

// Filled in through the reference given to HostDspInterface::get_time_info. A tempo of 0 is the
// cleared state, so a reader has to rule it out before dividing by it.
struct HostTimeInfo {
  double tempo = 0.0;
  bool no_time_info = false;
  bool tempo_wanted = false;
  // Restores the values of the member initializers so that one object can serve several queries. A
  // field added above needs a line here too, or it would carry over the previous answer.
  void clear() {
    tempo = 0.0;
    no_time_info = false;
    tempo_wanted = false;
  }
};

// One or two channel names.
using Pin = std::vector<std::string>;

class BkgThreadHandlerInterface {
 public:
  // Virtual because the plug-in object takes over the handler and knows it only by this type.
  virtual ~BkgThreadHandlerInterface() = default;
  // One step of background work; the thread calls it until stopped.
  virtual void run_step() = 0;
};

#if SORV_FRAMEWORK_REVISION == 1
// The older revision's shorter interfaces: no bank hand-over, no background thread, no chunk serializer, no
// separate host notification; the program name travels as the DSP's extra data.
class DspInterface {
 public:
  virtual ~DspInterface() = default;
  virtual int init() = 0;
  virtual void start() = 0;
  virtual void cleanup() = 0;
  virtual HostDspInterface* get_host() = 0;
  virtual void set_host(HostDspInterface* host) = 0;  // owned
  virtual GuiInterface* get_gui() = 0;
  virtual void set_gui(GuiInterface* gui) = 0;
  virtual basic::SettingMgrInterface* get_setting_mgr() = 0;
  virtual const basic::SettingMgrInterface* get_setting_mgr() const = 0;
  virtual int get_nbr_in_pins() = 0;
  // Returned by value with one string per channel, so the size of the result is the pin's channel
  // count: two names mean a stereo pin.
  virtual Pin get_in_pin(int pin) = 0;
  virtual int get_nbr_out_pins() = 0;
  virtual Pin get_out_pin(int pin) = 0;
  virtual int get_min_sample_freq() = 0;
  virtual int get_max_sample_freq() = 0;
  virtual void set_sample_freq(float hz) = 0;
  virtual void spare_op(int) = 0;
  // Also the border between ordinary and auxiliary indexes for MIDI control: with 40 parameters, a
  // mapped index of 39 goes through PluginCmdInterface::set_param and 40 goes to set_aux_param.
  virtual int get_nbr_param() = 0;
  virtual NormalizedParamInterface* get_param(int index) = 0;
  virtual void set_extra_data(const std::string& text) = 0;
  virtual std::string get_extra_data() = 0;
  // The MIDI path passes the full index, not an offset, so the first auxiliary index equals
  // get_nbr_param().
  virtual void set_aux_param(int index, float value) = 0;
  virtual double get_info_num(const char* key) = 0;
  virtual std::string get_info_str(const char* key) = 0;
  virtual void update_host_info() = 0;
  virtual void set_tempo(float bpm) = 0;
  virtual void on_editor_close() = 0;
  virtual void set_all_params(const ProgramSlot& program) = 0;
  virtual void get_all_params(ProgramSlot& program) = 0;
  virtual bool process_replacing(float** outputs, float** inputs, int frames, int flags) = 0;
  virtual bool process(float** outputs, float** inputs, int frames, int flags) = 0;

  // Not virtual: the order is fixed here and a DSP part supplies the two steps. The name goes
  // first, so set_all_params runs with the new name already handed over.
  void set_program(const ProgramSlot& program) {
    set_extra_data(program.get_name());
    set_all_params(program);
  }
  // The mirror of set_program: it fills both the name and the values, so the slot can later be
  // given back to set_program as a whole.
  void get_program(ProgramSlot& program) {
    program.set_name(get_extra_data());
    get_all_params(program);
  }
};

class GuiInterface {
 public:
  virtual ~GuiInterface() = default;
  virtual void init() = 0;
  virtual void set_default_state() = 0;
  virtual bool cleanup() = 0;  // stops the preset timers
  virtual HostGuiInterface* get_host() = 0;
  virtual void set_host(HostGuiInterface* host) = 0;  // owned
  virtual DspInterface* get_dsp() = 0;
  virtual void set_dsp(DspInterface* dsp) = 0;
  virtual void set_window(pengui::WindowInterface* window) = 0;
  virtual pengui::WindowInterface* get_window() = 0;
  virtual void get_size(int& width, int& height) = 0;
  virtual void get_max_size(int& width, int& height) = 0;
  virtual int open(void* parent) = 0;
  virtual void close() = 0;
  virtual void on_param_changed(int index, float value, int priority) = 0;
  virtual void spare_op(int, int) = 0;
  virtual void on_tempo_changed(float bpm) = 0;
  virtual void set_ctrl_state(int index, int state) = 0;
};

// In this revision the DSP part can only ask its host adapter for information and helper objects;
// it has no parameter, bank or thread calls, so code that needs those must be limited to the other
// revision.
class HostDspInterface {
 public:
  virtual ~HostDspInterface() = default;
  // The default reports 0 and does nothing, so an adapter with no start-up work can leave it out.
  virtual int notify_init() { return 0; }
  virtual double get_info_num(const char* key) = 0;
  virtual void get_time_info(HostTimeInfo& info) = 0;
  virtual bool is_input_connected(int pin, int channel) = 0;
  virtual bool is_output_connected(int pin, int channel) = 0;
  virtual MidiMgr* get_midi_mgr() = 0;
  virtual ParamReorder* get_param_reorder() = 0;
};

class HostGuiInterface {
 public:
  virtual ~HostGuiInterface() = default;
  virtual void notify_init() {}
  virtual double get_info_num(const char* key) = 0;
  virtual std::string get_info_str(const char* key) = 0;
  // ListenerBase passes its control's source number as the priority, so source numbers and
  // priorities share one scale.
  virtual bool can_edit(int index, int priority) = 0;
  // ListenerBase calls this from edit_begin and release_edit from edit_end with the same kind of
  // arguments, so each claim is expected to be paired with a release. The result goes back to the
  // control as the answer to edit_begin.
  virtual bool claim_edit(int index, int priority) = 0;
  virtual void release_edit(int index, int priority) = 0;
  // ListenerBase does not look at the result: the control keeps the value the user chose even when
  // this returns false.
  virtual bool set_and_notify(int index, float value, int priority) = 0;
  virtual void set_program(const ProgramSlot& program, int priority) = 0;
  virtual int resize_window(int width, int height) = 0;
  virtual std::string get_data_path() = 0;
  virtual MidiMgr* get_midi_mgr() = 0;
};

class PluginCmdInterface {
 public:
  virtual ~PluginCmdInterface() = default;
  virtual bool can_edit(int index, int priority) = 0;
  virtual bool claim_edit(int index, int priority) = 0;
  virtual void release_edit(int index, int priority) = 0;
  virtual bool set_param(int index, float value, int priority) = 0;
  virtual bool set_and_notify(int index, float value, int priority) = 0;
  // Takes two choices that the editor adapter's set_program does not offer, so an adapter that
  // forwards to it has to decide both.
  virtual void set_program(const ProgramSlot& program, int priority, bool release_after, bool notify_host) = 0;
};

#else
// Compared with the shorter set, the program name has calls of its own instead of travelling as
// extra data, and spare_op, on_editor_close and the const settings getter are gone.
class DspInterface {
 public:
  virtual ~DspInterface() = default;
  virtual int init() = 0;
  virtual void start() = 0;
  virtual void cleanup() = 0;
  virtual HostDspInterface* get_host() = 0;
  virtual void set_host(HostDspInterface* host) = 0;  // owned
  virtual GuiInterface* get_gui() = 0;
  virtual void set_gui(GuiInterface* gui) = 0;
  // Optional in this revision: a DSP part without settings keeps the default, so a caller must
  // check for null.
  virtual basic::SettingMgrInterface* get_setting_mgr() { return nullptr; }
  virtual int get_nbr_in_pins() = 0;
  virtual Pin get_in_pin(int pin) = 0;
  virtual int get_nbr_out_pins() = 0;
  virtual Pin get_out_pin(int pin) = 0;
  virtual int get_min_sample_freq() = 0;
  virtual int get_max_sample_freq() = 0;
  virtual void set_sample_freq(float hz) = 0;
  virtual int get_nbr_param() = 0;
  virtual NormalizedParamInterface* get_param(int index) = 0;
  virtual void set_program_name(const char* name) = 0;
  // A plain pointer whose lifetime is set by the implementation; get_program passes it straight on
  // to the slot and does not keep it.
  virtual const char* get_program_name() = 0;
  virtual void set_aux_param(int index, float value) = 0;
  virtual void update_bank(basic::LockFreeBuffer<BankManager>& buffer) = 0;
  virtual double get_info_num(const char* key) = 0;
  virtual std::string get_info_str(const char* key) = 0;
  virtual void update_host_info() = 0;
  virtual void set_tempo(float bpm) = 0;
  virtual BkgThreadHandlerInterface* get_bkg_handler() = 0;  // taken over by the plug-in object
  virtual basic::SerializableInterface* get_chunk_serializer() = 0;
  virtual void set_all_params(const ProgramSlot& program) = 0;
  virtual void get_all_params(ProgramSlot& program) = 0;
  // The caller owns the vector, so its storage can be reused from one call to the next.
  virtual void get_param_values(std::vector<float>& values) = 0;
  virtual bool process_replacing(float** outputs, float** inputs, int frames, int flags) = 0;
  virtual bool process(float** outputs, float** inputs, int frames, int flags) = 0;

  // A program change: its name, then every value.
  void set_program(const ProgramSlot& program) {
    // Swapping these two lines would let set_all_params run while the DSP part still holds the
    // previous program's name.
    set_program_name(program.get_name());
    set_all_params(program);
  }
  // Reads the name and values in two separate calls, so the pair is consistent only if no program
  // change comes between them.
  void get_program(ProgramSlot& program) {
    program.set_name(get_program_name());
    get_all_params(program);
  }
};

class GuiInterface {
 public:
  virtual ~GuiInterface() = default;
  virtual void init() = 0;
  virtual void set_default_state() = 0;
  virtual bool cleanup() = 0;
  virtual HostGuiInterface* get_host() = 0;
  virtual void set_host(HostGuiInterface* host) = 0;  // owned
  virtual DspInterface* get_dsp() = 0;
  virtual void set_dsp(DspInterface* dsp) = 0;
  virtual void set_window(pengui::WindowInterface* window) = 0;
  virtual pengui::WindowInterface* get_window() = 0;
  virtual void get_size(int& width, int& height) = 0;
  virtual void get_max_size(int& width, int& height) = 0;
  virtual int open(void* parent) = 0;
  virtual void close() = 0;
  virtual void on_param_changed(int index, float value, int priority) = 0;
  virtual void on_bank_changed(const BankManager& bank) = 0;
  virtual void on_tempo_changed(float bpm) = 0;
  virtual void set_ctrl_state(int index, int state) = 0;
};

// Here the DSP part can issue parameter commands itself, with the same claim, set and release
// calls that the editor has, and it can also post a bank and control the background thread.
class HostDspInterface {
 public:
  // The DSP part owns its adapter and holds it by this type, so deleting it depends on the virtual
  // destructor.
  virtual ~HostDspInterface() = default;
  // Called by the DSP at the start of its init.
  virtual int notify_init() { return 0; }
  virtual double get_info_num(const char* key) = 0;
  virtual void get_time_info(HostTimeInfo& info) = 0;
  virtual bool is_input_connected(int pin, int channel) = 0;
  virtual bool is_output_connected(int pin, int channel) = 0;
  virtual MidiMgr* get_midi_mgr() = 0;
  virtual bool can_edit(int index, int priority) = 0;
  virtual bool claim_edit(int index, int priority) = 0;
  virtual void release_edit(int index, int priority) = 0;
  virtual bool set_and_notify(int index, float value, int priority) = 0;
  virtual bool notify_param(int index, float value, int priority) = 0;
  virtual bool set_param(int index, float value, int priority) = 0;
  virtual void set_program(const ProgramSlot& program, int priority) = 0;
  virtual ParamReorder* get_param_reorder() = 0;
  virtual void post_bank(const BankManager& bank) = 0;
  virtual void start_bkg_thread() = 0;
  // The handler must stay alive until the thread has stopped, because run_step may be called up to
  // then.
  virtual void stop_bkg_thread() = 0;
  virtual std::string get_data_path() = 0;
};

class HostGuiInterface {
 public:
  // The editor part owns this adapter in the same way as the DSP part owns its own.
  virtual ~HostGuiInterface() = default;
  // Called by the editor at the start of its init.
  virtual void notify_init() {}
  virtual double get_info_num(const char* key) = 0;
  virtual std::string get_info_str(const char* key) = 0;
  virtual bool can_edit(int index, int priority) = 0;
  virtual bool claim_edit(int index, int priority) = 0;
  virtual void release_edit(int index, int priority) = 0;
  virtual bool set_and_notify(int index, float value, int priority) = 0;
  virtual void set_program(const ProgramSlot& program, int priority) = 0;
  virtual void post_bank(const BankManager& bank) = 0;
  virtual int resize_window(int width, int height) = 0;
  virtual std::string get_data_path() = 0;
  virtual MidiMgr* get_midi_mgr() = 0;
};

// Each editing call carries its priority explicitly, because one object serves the host, MIDI and
// the editor.
class PluginCmdInterface {
 public:
  virtual ~PluginCmdInterface() = default;
  virtual bool can_edit(int index, int priority) = 0;
  virtual bool claim_edit(int index, int priority) = 0;
  virtual void release_edit(int index, int priority) = 0;
  virtual bool set_param(int index, float value, int priority) = 0;
  virtual bool notify_param(int index, float value, int priority) = 0;
  virtual bool set_and_notify(int index, float value, int priority) = 0;
  virtual void set_program(const ProgramSlot& program, int priority, bool release_after, bool notify_host) = 0;
};

#endif

}  // namespace mppi
