/*
 * Translates between controllers and parameters in both directions and forwards outgoing events to
 * the selected output port. Incoming controllers reach handle_controller, which may first learn a
 * binding and then looks up the parameter in the control map; send_param_value searches the same
 * map backwards and sends through the sender methods at the end. Map changes replace the whole map
 * at once, so lookups can run beside them. init must come before the device lists are opened,
 * because the dispatcher hands its ports to this manager. Settings save the bindings and then the
 * dispatcher's devices.
 */
#include "plugins/framework/midi_mgr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include "plugins/framework/interfaces.h"
#include "plugins/framework/midi_devices.h"
#include "plugins/framework/sys.h"

namespace mppi {

// --- control map ---

ControlMap::ControlMap() : current(new Map) {}

// current is a bare owning pointer, so the last published map is deleted by hand.
ControlMap::~ControlMap() { delete current.load(); }

// Takes over next and retires the old map instead of deleting it, since a reader may still be
// walking through it. Retired maps pile up until a later publish finds no reader inside.
void ControlMap::publish(std::unique_ptr<Map> next) {
  retired.emplace_back(current.exchange(next.release(), std::memory_order_seq_cst));
  // A reader that entered after the exchange sees the new map; with none inside, no one holds an old one.
  if (readers.load(std::memory_order_seq_cst) == 0) retired.clear();
}

// Removes every key that leads to the parameter; an unbound parameter is no error.
void ControlMap::unbind(Map& map, int param) {
  std::erase_if(map, [param](const auto& entry) { return entry.second == param; });
}

// Keeps the map one to one. With parameter 5 on key A and 7 on key B, binding 7 to A removes B and
// overwrites A, which leaves 5 unbound.
void ControlMap::bind(Map& map, std::int32_t key, int param) {
  unbind(map, param);
  map[key] = param;
}

// --- manager ---

std::atomic<int> MidiMgr::default_nrpn_mode{0};

namespace {

constexpr const char* kMaker = "Quor Belle";

// Returns true only when the store held "0" or "1". For a missing or different value the current
// mode is written back, so the store then has an entry to edit.
bool read_option(const std::string& path, const char* name, std::atomic<int>& mode) {
  try {
    sys::PersistentKeyList keys(path, true);
    std::string text;
    if (keys.read_string(name, text) == 0 && (text == "0" || text == "1")) {
      mode.store(text[0] - '0');
      return true;
    }
    keys.write_string(name, mode.load() == 1 ? "1" : "0");
  } catch (const std::exception&) {
    // The store cannot be reached: the option keeps its value.
  }
  return false;
}

// A prefix (without case) and then a decimal number >= 0 with at least one digit; -1 otherwise.
long long number_after(const std::string& text, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  if (text.size() <= n) return -1;
  // Only the text is lowered, so the prefix must be given in lower case.
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return -1;
  long long value = 0;
  for (std::size_t i = n; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
    // Checking after each digit keeps the next multiplication far from overflow and makes the
    // result fit an int.
    if (value > 0x7fffffff) return -1;
  }
  return value;
}

}  // namespace

// The shared default holds until set_key_path finds a stored mode.
MidiMgr::MidiMgr() { options.nrpn_mode = default_nrpn_mode.load(); }

MidiMgr::~MidiMgr() = default;

void MidiMgr::init(MidiReceiverInterface* r, DspInterface* d, MidiDevSelectorInterface* disp,
                   PluginCmdInterface* c) {
  receiver = r;
  dsp = d;
  dispatcher = disp;
  cmd = c;
  // Without this the dispatcher's select calls return -1, as they have no manager to give a port
  // to.
  if (dispatcher) dispatcher->set_owner(this);
}

int MidiMgr::open_devices() {
  const int result = dispatcher ? dispatcher->read_lists() : -1;
  devices_ok = result == 0;
  return result;
}

void MidiMgr::close() {
  // From here save_nrpn_mode fails until set_key_path runs again.
  if (options.has_key) options.has_key = false;
  devices_ok = false;
}

void MidiMgr::set_key_path(const std::string& plugin_name) {
  options.key_path = std::string(kMaker) + "/" + plugin_name;
  // The values are compared without case; "0" and "1" have none.
  read_option(options.key_path, "NRPN Compatibility", options.nrpn_mode);
  // The autobind mode is read from the maker's own path, so plugins under that path share it,
  // while the NRPN mode is kept per plugin name.
  read_option(kMaker, "Autobind Mode", options.autobind_mode);
  options.has_key = true;
}

int MidiMgr::save_nrpn_mode(int mode) {
  if (!options.has_key) return -1;
  try {
    sys::PersistentKeyList keys(options.key_path, true);
    if (keys.write_string("NRPN Compatibility", mode == 1 ? "1" : "0") != 0) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  // The running mode changes only after the write succeeded, so a failure leaves both sides as
  // they were. Every mode other than 1 counts as 0.
  options.nrpn_mode = mode == 1 ? 1 : 0;
  return 0;
}

void MidiMgr::reset_map() {
  const int n = dsp ? dsp->get_nbr_param() : 0;
  control_map.update([n](ControlMap::Map& map) {
    map.clear();
    // By default NRPN number i drives parameter i; parameter 5 gets key (99 << 16) | 5 = 6488069.
    // Without a DSP the map ends up empty.
    for (int i = 0; i < n; ++i) map[controller_key(kNrpnController, i)] = i;
  });
}

int MidiMgr::bind_param(int param, int controller, int number) {
  // A plain control change has number 0 in its key, so any other number is dropped: controller 7
  // with number 3 gives key 7 << 16 = 458752.
  if (controller != kNrpnController && controller != kRpnController) number = 0;
  const std::int32_t key = controller_key(controller, number);
  control_map.update([&](ControlMap::Map& map) { ControlMap::bind(map, key, param); });
  return 0;
}

void MidiMgr::unbind_param(int param) {
  control_map.update([&](ControlMap::Map& map) { ControlMap::unbind(map, param); });
}

bool MidiMgr::get_learned(int& param, std::int32_t& key) const {
  // The parameter is read before the key, the reverse of the storing order in handle_controller,
  // so the key is at least as new as the parameter. On false the outputs stay untouched.
  const int p = learned_param.load();
  if (p < 0) return false;
  param = p;
  key = learned_key.load();
  return true;
}

void MidiMgr::handle_controller(std::int32_t key, int value14, int& param, float& norm) {
  const int learn = learn_param.load();
  // NRPN controllers are never learned; they only go through the lookup below.
  if (learn >= 0 && (key >> 16) != kNrpnController) {
    // Learning happens on the thread of the input; a writer busy on the GUI thread makes this event skip it.
    if (control_map.update([&](ControlMap::Map& map) { ControlMap::bind(map, key, learn); }, false)) {
      learned_key.store(key);
      learned_param.store(learn);
      // Mode 0 learns one controller and disarms. In other modes learning stays armed, and the
      // next controller takes over the same parameter.
      if (options.autobind_mode == 0) learn_param.store(-1);
    }
  }
  // The lookup follows the learning, so the event that made a binding already moves its parameter.
  param = control_map.read([key](const ControlMap::Map& map) {
    const auto it = map.find(key);
    return it == map.end() ? -1 : it->second;
  });
  // The full 14-bit value 16383 gives 1.0, and 8192 gives about 0.50003. An unbound controller
  // yields -1 in both outputs.
  norm = param >= 0 ? static_cast<float>(value14) / 16383.0f : -1.0f;
}

// The map is ordered for lookup by key, so this walks through the entries; bind leaves at most one
// key per parameter, so the first match is the only one.
std::int32_t MidiMgr::find_key(int param) const {
  return control_map.read([param](const ControlMap::Map& map) {
    for (const auto& [key, p] : map)
      if (p == param) return key;
    return std::int32_t{-1};
  });
}

// Returns -2 for an unbound parameter and -1 when the port did not send, which includes having no
// output port. norm is expected in 0 to 1; 0.5 becomes 8192.
int MidiMgr::send_param_value(int channel, int param, float norm) {
  const std::int32_t key = find_key(param);
  if (key < 0) return -2;
  const int value14 = static_cast<int>(std::floor(static_cast<double>(norm) * 16383.0 + 0.5));
  const int controller = key >> 16, number = key & 0xffff;
  bool sent = false;
  if (controller == kNrpnController) {
    sent = nrpn(channel, number, value14) != 0;
  } else if (controller == kRpnController) {
    sent = rpn(channel, number, value14) != 0;
  } else if (controller >= 32) {
    // Rounds to 7 bits. From 16320 on, adding 64 would reach 16384 and give 128, which is no valid
    // data byte, hence the cap at 127.
    const int value7 = value14 >= 16320 ? 127 : (value14 + 64) / 128;
    sent = channel_message(channel, 11, controller, value7) != 0;
  } else {
    // Controllers below 32 have a fine partner 32 higher. For controller 7 the value 10000 goes
    // out as 78 on 7 and 16 on 39, since 78 * 128 + 16 = 10000. The fine part is skipped if the
    // coarse one failed.
    sent = channel_message(channel, 11, controller, value14 / 128) != 0;
    if (sent) sent = channel_message(channel, 11, controller + 32, value14 % 128) != 0;
  }
  return sent ? 0 : -1;
}

void MidiMgr::begin_block() {
  // Each port pointer is loaded once, so the null test and the call concern the same port even if
  // the selection changes in between.
  if (MidiInCcMixin* in = midi_in.load()) in->begin_block();
  if (MidiOut4BPacketMixin* out = midi_out.load()) out->begin_block();
}

void MidiMgr::end_block() {
  if (MidiInCcMixin* in = midi_in.load()) in->end_block();
  if (MidiOut4BPacketMixin* out = midi_out.load()) out->end_block();
  // Counted after both ports have finished; the release order lets a thread that reads the new
  // count with acquire see the block's work.
  blocks.fetch_add(1, std::memory_order_release);
}

int MidiMgr::save_setting(basic::ConfKeyMulti& root) {
  basic::ConfKeyMulti map_group("control_map");
  map_group.set_comment("Bind param with cc_, rpn_ or nrpn_ as prefix + CC/(N)RPN #.");
  std::vector<std::tuple<int, int, int>> triples;
  for (const auto& [key, param] : control_map.snapshot()) triples.emplace_back(param, key >> 16, key & 0xffff);
  // The map is ordered by controller key, so the entries are sorted to list the parameters in
  // ascending order in the file.
  std::stable_sort(triples.begin(), triples.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  for (const auto& [param, controller, number] : triples) {
    std::string value;
    if (controller == kNrpnController)
      value = "nrpn_" + std::to_string(number);
    else if (controller == kRpnController)
      value = "rpn_" + std::to_string(number);
    else
      value = "cc_" + std::to_string(controller);
    basic::ConfKeyData key("id_" + std::to_string(param), value);
    // Parameters beyond the DSP's count are saved too, only without a name as comment.
    if (dsp && param < dsp->get_nbr_param())
      if (NormalizedParamInterface* p = dsp->get_param(param)) {
        char name[128] = {};
        p->get_name(name, 128);
        key.set_comment(name);
      }
    map_group.append_key(key);
  }
  basic::ConfKeyMulti midi("midi");
  midi.append_key(map_group);
  if (dispatcher)
    if (const int result = dispatcher->save_setting(midi); result != 0) return result;
  // The group is added last, so a dispatcher failure leaves root unchanged.
  root.add_key(midi);
  return 0;
}

int MidiMgr::load_setting(basic::ConfKeyMulti& root) {
  const int at = root.find_multi("midi");
  // A file without a "midi" group is no error and changes nothing.
  if (at < 0) return 0;
  auto& midi = dynamic_cast<basic::ConfKeyMulti&>(root.use_key(at));
  const int map_at = midi.find_multi("control_map");
  if (map_at >= 0) {
    auto& group = dynamic_cast<basic::ConfKeyMulti&>(midi.use_key(map_at));
    std::vector<std::pair<std::int32_t, int>> bindings;
    for (int i = 0; i < group.get_nbr_keys(); ++i) {
      const auto* data = dynamic_cast<const basic::ConfKeyData*>(&group.use_key(i));
      const auto* text = data ? dynamic_cast<const basic::ConfKeyContentString*>(&data->get_content()) : nullptr;
      // Entries of another kind, or with a malformed name or value, are skipped and the rest still
      // load.
      if (!text) continue;
      const long long param = number_after(data->get_name(), "id_");
      if (param < 0) continue;
      const std::string& value = text->get_string();
      std::int32_t key = 0;
      // The prefix must match from the first character, so "nrpn_5" is not taken for "rpn_5" and
      // the order of the tests does not matter.
      if (const long long n = number_after(value, "cc_"); n >= 0)
        key = controller_key(static_cast<int>(n), 0);
      else if (const long long r = number_after(value, "rpn_"); r >= 0)
        key = controller_key(kRpnController, static_cast<int>(r));
      else if (const long long q = number_after(value, "nrpn_"); q >= 0)
        key = controller_key(kNrpnController, static_cast<int>(q));
      else
        continue;
      bindings.emplace_back(key, static_cast<int>(param));
    }
    // All bindings go in with one update and on top of the present map. After reset_map, "id_3"
    // with "cc_7" moves parameter 3 from NRPN 3 to controller 7, while unnamed parameters keep
    // their keys unless one is taken over. For equal keys or parameters the later entry wins.
    control_map.update([&](ControlMap::Map& map) {
      for (const auto& [key, param] : bindings) ControlMap::bind(map, key, param);
    });
  }
  return dispatcher ? dispatcher->load_setting(midi) : 0;
}

// --- sender face ---

namespace {
// The single load gives each sender one pointer for both its test and its call.
MidiReceiverInterface* out_face(const std::atomic<MidiOut4BPacketMixin*>& port) {
  MidiOut4BPacketMixin* p = port.load();
  return p ? static_cast<MidiReceiverInterface*>(p) : nullptr;
}
}  // namespace

void MidiMgr::set_time(int t) {
  if (auto* o = out_face(midi_out)) o->set_time(t);
}
// Like the other senders with a result, this returns 0 without an output port, which
// send_param_value reads as not sent.
int MidiMgr::note_on(int c, int n, float p, int a, float v, int b) {
  auto* o = out_face(midi_out);
  return o ? o->note_on(c, n, p, a, v, b) : 0;
}
int MidiMgr::note_off(int c, int n, float v) {
  auto* o = out_face(midi_out);
  return o ? o->note_off(c, n, v) : 0;
}
int MidiMgr::poly_pressure(int c, int n, float p) {
  auto* o = out_face(midi_out);
  return o ? o->poly_pressure(c, n, p) : 0;
}
int MidiMgr::pitch_bend(int c, float s) {
  auto* o = out_face(midi_out);
  return o ? o->pitch_bend(c, s) : 0;
}
int MidiMgr::program_change(int c, int p) {
  auto* o = out_face(midi_out);
  return o ? o->program_change(c, p) : 0;
}
int MidiMgr::rpn(int c, int n, int v) {
  auto* o = out_face(midi_out);
  return o ? o->rpn(c, n, v) : 0;
}
int MidiMgr::nrpn(int c, int n, int v) {
  auto* o = out_face(midi_out);
  return o ? o->nrpn(c, n, v) : 0;
}
int MidiMgr::control_change(int c, int n, int v) {
  auto* o = out_face(midi_out);
  return o ? o->control_change(c, n, v) : 0;
}
int MidiMgr::channel_message(int c, int k, int d1, int d2) {
  auto* o = out_face(midi_out);
  return o ? o->channel_message(c, k, d1, d2) : 0;
}
int MidiMgr::status_byte(int s) {
  auto* o = out_face(midi_out);
  return o ? o->status_byte(s) : 0;
}
int MidiMgr::raw_message(int s, int d1, int d2) {
  auto* o = out_face(midi_out);
  return o ? o->raw_message(s, d1, d2) : 0;
}
int MidiMgr::spare_two(int a, int b) {
  auto* o = out_face(midi_out);
  return o ? o->spare_two(a, b) : 0;
}
int MidiMgr::spare_none() {
  auto* o = out_face(midi_out);
  return o ? o->spare_none() : 0;
}

}  // namespace mppi
