#pragma once
// The MIDI manager: the control map that binds controllers (CC, RPN, NRPN) to parameters, learning new
// bindings, sending parameter changes out as their controllers, the link to the selected devices and the two
// per-user MIDI options.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugins/framework/midi.h"
#include "plugins/framework/midi_receiver.h"
#include "plugins/framework/settings.h"

namespace mppi {

class DspInterface;
class PluginCmdInterface;
class MidiDevSelectorInterface;

// The two modes are read on the audio thread while the setup menu may change them.
struct MidiOptions {
  std::atomic<int> nrpn_mode{0};
  std::atomic<int> autobind_mode{1};
  bool has_key = false;
  std::string key_path;
};

// Controller key to parameter index. The map in use is never changed: a writer builds a new one and
// publishes it whole, so the audio thread reads it without a lock. A replaced map is freed by a later writer
// once no reader is inside any map.
class ControlMap {
 public:
  using Map = std::map<std::int32_t, std::int32_t>;
  ControlMap();
  ~ControlMap();
  ControlMap(const ControlMap&) = delete;
  ControlMap& operator=(const ControlMap&) = delete;

  template <class F>
  auto read(F&& f) const {
    readers.fetch_add(1, std::memory_order_seq_cst);
    const Map* map = current.load(std::memory_order_seq_cst);
    struct Leave {
      std::atomic<int>& r;
      ~Leave() { r.fetch_sub(1, std::memory_order_seq_cst); }
    } leave{readers};
    return f(*map);
  }
  // Copies the map, lets f change the copy and publishes it. With wait false (the audio thread) a busy
  // writer makes it give up and answer false.
  template <class F>
  bool update(F&& f, bool wait = true) {
    std::unique_lock lock(writer, std::defer_lock);
    if (wait)
      lock.lock();
    else if (!lock.try_lock())
      return false;
    auto next = std::make_unique<Map>(*current.load());
    f(*next);
    publish(std::move(next));
    return true;
  }
  Map snapshot() const {
    return read([](const Map& m) { return m; });
  }

  // Every binding of param goes; the key then binds param (a key of another parameter passes to it).
  static void bind(Map& map, std::int32_t key, int param);
  static void unbind(Map& map, int param);

 private:
  void publish(std::unique_ptr<Map> next);

  std::atomic<const Map*> current;
  mutable std::atomic<int> readers{0};
  std::mutex writer;
  std::vector<std::unique_ptr<const Map>> retired;
};

class MidiMgr : public MidiReceiverInterface, public basic::SettingClientInterface {
 public:
  MidiMgr();
  ~MidiMgr() override;

  void init(MidiReceiverInterface* receiver, DspInterface* dsp, MidiDevSelectorInterface* dispatcher,
            PluginCmdInterface* cmd);
  int open_devices();
  void close();
  void set_key_path(const std::string& plugin_name);
  void reset_map();
  int bind_param(int param, int controller, int number);
  void unbind_param(int param);
  void arm_learn(int param) { learn_param.store(param); }
  void disarm_learn() { learn_param.store(-1); }
  int get_learn_param() const { return learn_param.load(); }
  bool get_learned(int& param, std::int32_t& key) const;
  void clear_learned() { learned_param.store(-1); }
  // Learning and look-up of one arriving controller; param -1 and norm -1 when it is not bound.
  void handle_controller(std::int32_t key, int value14, int& param, float& norm);
  // 0 sent, -1 not sent, -2 the parameter is not bound.
  int send_param_value(int channel, int param, float norm);
  void begin_block();
  void end_block();
  // The key bound to param (the first in key order), or -1.
  std::int32_t find_key(int param) const;
  ControlMap::Map get_map() const { return control_map.snapshot(); }

  void set_midi_out(MidiOut4BPacketMixin* port) { midi_out.store(port); }
  MidiOut4BPacketMixin* get_midi_out() const { return midi_out.load(); }
  void set_midi_in(MidiInCcMixin* port) { midi_in.store(port); }
  MidiInCcMixin* get_midi_in() const { return midi_in.load(); }
  MidiDevSelectorInterface* get_dispatcher() const { return dispatcher; }
  MidiOptions& get_options() { return options; }
  const MidiOptions& get_options() const { return options; }
  PluginCmdInterface* get_cmd() const { return cmd; }
  DspInterface* get_dsp() const { return dsp; }
  MidiReceiverInterface* get_receiver() const { return receiver; }
  bool are_devices_ok() const { return devices_ok; }
  // Writes the registry value; the mode changes only when that worked.
  int save_nrpn_mode(int mode);
  // Counts audio blocks; a port replaced on the GUI thread is freed after the count moved on.
  std::uint64_t get_block_count() const { return blocks.load(std::memory_order_acquire); }

  static void set_default_nrpn_mode(int mode) { default_nrpn_mode.store(mode); }
  static int get_default_nrpn_mode() { return default_nrpn_mode.load(); }

  int save_setting(basic::ConfKeyMulti& root) override;
  int load_setting(basic::ConfKeyMulti& root) override;

  // The sender face: every slot goes to the selected output's receiver part; 0 without one.
  void set_time(int t) override;
  int note_on(int c, int n, float p, int a, float v, int b) override;
  int note_off(int c, int n, float v) override;
  int poly_pressure(int c, int n, float p) override;
  int pitch_bend(int c, float s) override;
  int program_change(int c, int p) override;
  int rpn(int c, int n, int v) override;
  int nrpn(int c, int n, int v) override;
  int control_change(int c, int n, int v) override;
  int channel_message(int c, int k, int d1, int d2) override;
  int status_byte(int s) override;
  int raw_message(int s, int d1, int d2) override;
  int spare_two(int a, int b) override;
  int spare_none() override;

 private:
  ControlMap control_map;
  DspInterface* dsp = nullptr;
  MidiReceiverInterface* receiver = nullptr;
  std::atomic<MidiOut4BPacketMixin*> midi_out{nullptr};
  std::atomic<MidiInCcMixin*> midi_in{nullptr};
  MidiDevSelectorInterface* dispatcher = nullptr;
  PluginCmdInterface* cmd = nullptr;
  MidiOptions options;
  std::atomic<int> learn_param{-1};
  std::atomic<int> learned_param{-1};
  std::atomic<std::int32_t> learned_key{0};
  bool devices_ok = false;
  std::atomic<std::uint64_t> blocks{0};
  static std::atomic<int> default_nrpn_mode;
};

}  // namespace mppi
