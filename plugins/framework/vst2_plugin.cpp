/*
 * Connects a DSP part, an optional GUI part and optional MIDI parts to a VST 2 host. Host calls
 * carry the host's parameter numbers, which are mapped to internal ones before they reach a part.
 * A single parameter change must first win a claim in priorities; then the current program in the
 * bank, the DSP and the GUI are updated in turn. Audio blocks pick up posted banks and the tempo
 * before rendering, with MIDI handling around it. shutdown runs while the parts still exist, and
 * release_parts deletes them. The host adapters at the end answer the parts' questions about the
 * host.
 */
#include "plugins/framework/vst2_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/vst2/float_env_guard.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/sys.h"

// The older revision (SORV_FRAMEWORK_REVISION 1) takes the entries that both revisions share from here;
// plugins/filter/framework/vst2_plugin.cpp holds the ones that differ.
namespace mppi {
namespace {

constexpr const char* kVendor = "Quor Belle";

// room includes the terminator, so a room of 23 passes at most 22 characters. A null target or no
// room writes nothing.
void copyRoom(char* out, const std::string& text, std::size_t room) {
  if (!out || room == 0) return;
  const std::size_t n = std::min(text.size(), room - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Each entry answers its neutral value when a part throws.
template <class F, class R>
R guarded(F&& f, R neutral) {
  try {
    return f();
  } catch (...) {
    return neutral;
  }
}
template <class F>
void guarded(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

#if SORV_FRAMEWORK_REVISION != 1
Vst2Plugin::Vst2Plugin(audioMasterCallback audioMaster, DspInterface* d, GuiInterface* g,
                       MidiReceiverInterface* midi, const BankManager& b, std::int32_t id)
    : AudioEffectX(audioMaster, b.get_nbr_programs(), d->get_nbr_param()),
      bank(b),
      bank_buffer(b),
      dsp(d),
      gui(g),
      midi_receiver(midi),
      bkg_handler(d->get_bkg_handler()) {
  setVstVersion(2200);
  try {
    reorder.init(dsp);
    priorities.resize(dsp->get_nbr_param());
    build_pin_map();
    canProcessReplacing(true);
    if (dsp->get_info_num("can_mono") != 0) canMono(true);
    if (midi_receiver) {
      midi_mgr = std::make_unique<MidiMgr>();
      vst_midi_comp = std::make_unique<Vst2MidiDevSelComp>();
      midi_dispatcher = std::make_unique<MidiDevSelDispatcher>();
      midi_mgr->init(midi_receiver, dsp, midi_dispatcher.get(), this);
      midi_dispatcher->add_component(vst_midi_comp.get());
      vst_midi_comp->attach(this);
    }
    if (dsp->get_info_str("plugin_category") == "instrument") isSynth(true);
    setUniqueID(id);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the raw dsp and gui
    // pointers must be deleted here.
    release_parts();
    throw;
  }
}

Vst2Plugin::~Vst2Plugin() { release_parts(); }

// The plug-in owns dsp and gui and deletes them here. Pointers are cleared because this can run
// twice: when the Vst2WinPlugin constructor fails it calls this, and then the base destructor
// calls it again. The dispatcher goes before the component whose raw pointer it was given.
void Vst2Plugin::release_parts() {
  midi_dispatcher.reset();
  vst_midi_comp.reset();
  midi_mgr.reset();
  delete dsp;
  dsp = nullptr;
  delete gui;
  gui = nullptr;
  bkg_handler.reset();
}

#endif

// Numbers the host's channels through all pins in order. A stereo input pin followed by a mono one
// gives {0, 1} and {2, -1} and three inputs; -1 marks a channel the pin does not have. The
// connection queries and pinProperties rely on this numbering.
void Vst2Plugin::build_pin_map() {
  nbr_in_channels = nbr_out_channels = 0;
  auto number = [](std::int32_t& counter, const Pin& pin) {
    std::pair<std::int32_t, std::int32_t> entry{-1, -1};
    if (pin.size() > 0) entry.first = counter++;
    if (pin.size() > 1) entry.second = counter++;
    return entry;
  };
  in_pin_map.clear();
  out_pin_map.clear();
  for (int p = 0; p < dsp->get_nbr_in_pins(); ++p) in_pin_map.push_back(number(nbr_in_channels, dsp->get_in_pin(p)));
  for (int p = 0; p < dsp->get_nbr_out_pins(); ++p)
    out_pin_map.push_back(number(nbr_out_channels, dsp->get_out_pin(p)));
  setNumInputs(nbr_in_channels);
  setNumOutputs(nbr_out_channels);
}

// The DSP must be initialized first, since loading program 0 already writes to it. A nonzero
// result from the DSP, the MIDI components or the default device selection ends the start-up there
// and is returned; otherwise the result is that of the settings autoload, if there is one.
int Vst2Plugin::init() {
  int result = dsp->init();
  if (result != 0) return result;
  if (bank.get_nbr_programs() > 0) {
    // The DSP starts on program 0 of the bank.
    curProgram = 0;
    set_program(ProgramSlot(bank.use_program(0)), kPriorityHostProgram, true, false);
    // Extra data has no place among the parameter values, so the host is told to save and load
    // programs as chunks.
    if (bank.use_program(0).get_extra_size() > 0) programsAreChunks(true);
  }
  if (midi_mgr) {
    midi_mgr->open_devices();
    if (const int r = midi_dispatcher->open_components(); r != 0) return r;
    if (const int r = midi_dispatcher->select_default(true); r != 0) return r;
  }
  if (gui) gui->init();
  if (auto* settings = dynamic_cast<SettingMgr*>(dsp->get_setting_mgr()))
    if (SettingAutoload* autoload = settings->get_autoload()) return autoload->apply();
  return 0;
}

void Vst2Plugin::start() {
  dsp->start();
  if (gui) gui->set_default_state();
}

#if SORV_FRAMEWORK_REVISION != 1
// Backslashes in key_path become slashes: a directory "C:/fx" and the key "a\b" give "C:/fx/a/b".
// If either is empty, the directory is returned unchanged.
std::string Vst2Plugin::get_data_path() {
  std::string dir = get_plugin_dir();
  if (dir.empty() || key_path.empty()) return dir;
  std::string key = key_path;
  std::replace(key.begin(), key.end(), '\\', '/');
  return dir + "/" + key;
}

#endif

// Translates a pin and its channel, 0 or 1, to the host's channel number. An unknown pin, another
// channel or an entry of -1 counts as not connected, without asking the host.
bool Vst2Plugin::is_input_connected(int pin, int channel) {
  if (pin < 0 || pin >= static_cast<int>(in_pin_map.size())) return false;
  const auto& e = in_pin_map[static_cast<std::size_t>(pin)];
  const std::int32_t host = channel == 0 ? e.first : channel == 1 ? e.second : -1;
  return host >= 0 && isInputConnected(host);
}

bool Vst2Plugin::is_output_connected(int pin, int channel) {
  if (pin < 0 || pin >= static_cast<int>(out_pin_map.size())) return false;
  const auto& e = out_pin_map[static_cast<std::size_t>(pin)];
  const std::int32_t host = channel == 0 ? e.first : channel == 1 ? e.second : -1;
  return host >= 0 && isOutputConnected(host);
}

std::int32_t Vst2Plugin::host_can_do(const char* text) {
  // canHostDo wants a writable char pointer, so the text is copied rather than having its const
  // cast away.
  std::string copy = text;
  return canHostDo(copy.data());
}

// --- parameter commands ---

bool Vst2Plugin::can_edit(int i, int priority) { return priorities.can_claim(i, sys::get_time_s(), priority); }
bool Vst2Plugin::claim_edit(int i, int priority) { return priorities.claim(i, sys::get_time_s(), priority); }
void Vst2Plugin::release_edit(int i, int priority) { priorities.release(i, priority); }

#if SORV_FRAMEWORK_REVISION != 1
// i is the internal index and v the normalized value. If the claim is refused, nothing is changed
// and the result is false. The claim is kept afterwards; release_edit gives it up. The host is not
// told here, which suits changes that came from the host itself; set_and_notify adds that step.
bool Vst2Plugin::set_param(int i, float v, int priority) {
  if (!priorities.claim(i, sys::get_time_s(), priority)) return false;
  ProgramSlot& current = bank.use_program(std::clamp(curProgram, 0, bank.get_nbr_programs() - 1));
  if (i >= 0 && i < current.get_nbr_values()) current.values[static_cast<std::size_t>(i)] = v;
  // The parameter receives both forms of the value, its own and the normalized one, before update
  // and its observer run, so both see the new state.
  if (NormalizedParamInterface* p = dsp->get_param(i)) {
    p->set_raw(p->to_value(v), v);
    p->update();
    if (p->notified) p->notified->notify(p);
  }
  if (gui) gui->on_param_changed(i, v, priority);
  return true;
}

// Sends the change out to MIDI and to the host, which needs its own parameter number, hence
// to_external. Without a GUI part the host's display is refreshed instead.
bool Vst2Plugin::notify_param(int i, float v, int) {
  if (midi_mgr) midi_mgr->send_param_value(0, i, v);
  if (audioMaster) callHost(audioMasterAutomate, reorder.to_external(i), 0, nullptr, v);
  if (!gui) updateDisplay();
  return true;
}

bool Vst2Plugin::set_and_notify(int i, float v, int priority) {
  const bool done = set_param(i, v, priority);
  if (done) notify_param(i, v, priority);
  return done;
}

// The slot and the DSP take the whole program regardless of claims. The claims only decide which
// parameters are then announced to the GUI, to MIDI and, if notify_host is set, to the host. With
// release_after each claim won here is given up again at once, so that later edits are not blocked
// by it.
void Vst2Plugin::set_program(const ProgramSlot& program, int priority, bool release_after, bool notify_host) {
  const double now = sys::get_time_s();
  const int n = program.get_nbr_values();
  const int current = std::clamp(curProgram, 0, bank.get_nbr_programs() - 1);
  bank.use_program(current) = program;
  dsp->set_program(bank.use_program(current));
  for (int i = 0; i < n && i < priorities.size(); ++i) {
    if (!priorities.claim(i, now, priority)) continue;
    NormalizedParamInterface* p = dsp->get_param(i);
    // Read back from the DSP's parameter instead of the program, so listeners get the value the
    // parameter now reports.
    const float d = p ? p->norm() : 0.0f;
    if (gui) gui->on_param_changed(i, d, priority);
    if (midi_mgr) midi_mgr->send_param_value(0, i, d);
    if (notify_host && audioMaster) callHost(audioMasterAutomate, reorder.to_external(i), 0, nullptr, d);
    if (release_after) priorities.release(i, priority);
  }
  updateDisplay();
}

#endif

// --- host entries ---

NormalizedParamInterface* Vst2Plugin::param(std::int32_t hostIndex) {
  return dsp->get_param(reorder.to_internal(hostIndex));
}

// The range is checked on the host's number before it is mapped. A change that loses its claim is
// dropped silently, as the host's call has no result.
void Vst2Plugin::setParameter(std::int32_t i, float v) {
  guarded([&] {
    if (inRange(i)) set_param(reorder.to_internal(i), v, kPriorityHostParam);
  });
}

float Vst2Plugin::getParameter(std::int32_t i) {
  return guarded([&] { return inRange(i) ? param(i)->norm() : 0.0f; }, 0.0f);
}

#if SORV_FRAMEWORK_REVISION != 1
// Order matters: a posted bank and a new tempo reach the DSP before rendering, and MIDI begin and
// end enclose the render call. Tempo is passed on only when it differs from the last one, so a
// steady tempo costs the DSP and the editor nothing.
template <class F>
void Vst2Plugin::run_block(F&& render) {
  if (bank_buffer.has_news()) dsp->update_bank(bank_buffer);
  HostTimeInfo info;
  info.clear();
  info.tempo_wanted = true;
  if (HostDspInterface* host = dsp->get_host()) host->get_time_info(info);
  if (!info.no_time_info && info.tempo_wanted) {
    const float tempo = static_cast<float>(info.tempo);
    if (tempo != last_tempo) {
      dsp->set_tempo(tempo);
      if (gui) set_editor_tempo(tempo);
      last_tempo = tempo;
    }
  }
  if (midi_mgr) midi_mgr->begin_block();
  render();
  if (midi_mgr) {
    // Incoming events set the receiver's time to their frame offset; going back to 0 keeps that
    // offset from carrying over into the next block.
    if (midi_receiver) midi_receiver->set_time(0);
    midi_mgr->end_block();
  }
}

// The DSP takes outputs before inputs, the reverse of the host's order. This entry adds to the
// outputs, while processReplacing overwrites them.
void Vst2Plugin::process(float** inputs, float** outputs, std::int32_t frames) {
  guarded([&] { run_block([&] { dsp->process(outputs, inputs, frames, 0); }); });
}

void Vst2Plugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  guarded([&] { run_block([&] { dsp->process_replacing(outputs, inputs, frames, 0); }); });
}

void Vst2Plugin::setProgram(std::int32_t n) {
  guarded([&] {
    if (n < 0 || n >= bank.get_nbr_programs()) return;
    curProgram = n;
    // A copy, because set_program assigns to this very slot, and its source should not be the
    // object it writes to.
    const ProgramSlot program = bank.use_program(n);
    set_program(program, kPriorityHostProgram, true, false);
  });
}

void Vst2Plugin::setProgramName(char* name) {
  guarded([&] {
    bank.use_program(curProgram).set_name(name);
    dsp->set_program_name(bank.use_program(curProgram).get_name());
  });
}

void Vst2Plugin::getProgramName(char* name) {
  guarded([&] { copyRoom(name, bank.use_program(curProgram).get_name(), 23); });
}

#endif

void Vst2Plugin::getParameterLabel(std::int32_t i, char* out) {
  guarded([&] {
    if (inRange(i)) param(i)->get_label(out, 23);
  });
}

void Vst2Plugin::getParameterDisplay(std::int32_t i, char* out) {
  guarded([&] {
    if (!inRange(i)) return;
    NormalizedParamInterface* p = param(i);
    p->to_text(out, 23, p->value());
  });
}

void Vst2Plugin::getParameterName(std::int32_t i, char* out) {
  guarded([&] {
    if (inRange(i)) param(i)->get_name(out, 23);
  });
}

#if SORV_FRAMEWORK_REVISION != 1
// Pulls the DSP's present state and program name into the bank slot, so that saving includes what
// the DSP holds beyond the values set_param stored.
void Vst2Plugin::refresh_current_program() {
  ProgramSlot& current = bank.use_program(curProgram);
  dsp->get_program(current);
  current.set_name(dsp->get_program_name());
}

// A preset chunk holds the current program. A bank chunk comes from the DSP's own serializer if it
// has one, else from the bank. The host gets a pointer into chunk_buffer, which the plug-in owns;
// it holds until the next getChunk, suspend or resume. If writing fails the result is 0 and data
// is left alone.
std::int32_t Vst2Plugin::getChunk(void** data, bool isPreset) {
  return guarded(
      [&]() -> std::int32_t {
        refresh_current_program();
        basic::SerializableInterface* source = &bank;
        if (isPreset)
          source = &bank.use_program(curProgram);
        else if (basic::SerializableInterface* s = dsp->get_chunk_serializer())
          source = s;
        const int size = source->get_size();
        chunk_buffer.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
        if (size > 0 && source->write(chunk_buffer.data()) != 0) return 0;
        if (size > 0) *data = chunk_buffer.data();
        return size;
      },
      std::int32_t{0});
}

std::int32_t Vst2Plugin::setChunk(void* data, std::int32_t byteSize, bool isPreset) {
  return guarded(
      [&]() -> std::int32_t {
        if (!data || byteSize <= 0) return 0;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        const auto size = static_cast<std::size_t>(byteSize);
        if (isPreset) {
          // Reading into a copy leaves the bank's program intact when the data turns out to be
          // unreadable.
          ProgramSlot read = bank.use_program(curProgram);
          if (read.read(bytes, size) != 0) return 0;
          bank.use_program(curProgram) = read;
        } else if (basic::SerializableInterface* s = dsp->get_chunk_serializer()) {
          if (s->read(bytes, size) != 0) return 0;
          // The serializer filled the DSP directly, so the slot must be refreshed first; otherwise
          // the setProgram call below would put the old program back over the loaded state.
          refresh_current_program();
        } else {
          if (parse_bank(bytes, size, bank, false) != 0) return 0;
          // The loaded bank may have another number of programs. The host reads the count from
          // cEffect, so both copies must follow, and a current program beyond the new end falls
          // back to 0.
          numPrograms = bank.get_nbr_programs();
          cEffect.numPrograms = numPrograms;
          if (curProgram >= numPrograms) curProgram = 0;
        }
        setProgram(curProgram);
        return 1;
      },
      std::int32_t{0});
}

#endif

void Vst2Plugin::setSampleRate(float rate) {
  guarded([&] {
    AudioEffectX::setSampleRate(rate);
    dsp->set_sample_freq(rate);
    dsp->update_host_info();
  });
}

void Vst2Plugin::suspend() {
  guarded([&] {
    // clear alone would keep the capacity; shrink_to_fit asks for the memory of the last saved
    // chunk back.
    chunk_buffer.clear();
    chunk_buffer.shrink_to_fit();
    dsp->update_host_info();
  });
}

#if SORV_FRAMEWORK_REVISION != 1
void Vst2Plugin::resume() {
  guarded([&] {
    needIdle();
    chunk_buffer.clear();
    chunk_buffer.shrink_to_fit();
    update_param_groups();
    dsp->update_host_info();
    if (midi_receiver) wantEvents(1);
  });
}

#endif

// Finds the highest parameter group that still fits the host's automation limit, taking whole
// groups in ascending order. With a limit of 10 and groups 0, 1 and 2 of 6, 3 and 4 parameters,
// the sums are 6, 9 and 13, so automation_limit becomes 1. If there is no limit, or the first
// group is already too large, the earlier value stays.
void Vst2Plugin::update_param_groups() {
  const std::int32_t limit = getNumAutomatableParameters();
  if (limit <= 0) return;
  std::map<std::int32_t, std::int32_t> perGroup;
  for (int i = 0; i < dsp->get_nbr_param(); ++i)
    if (NormalizedParamInterface* p = dsp->get_param(i)) ++perGroup[p->index()];
  std::int64_t sum = 0;
  for (const auto& [group, n] : perGroup) {
    sum += n;
    if (sum > limit) break;
    automation_limit = group;
  }
}

// Events are passed on only while the VST input device is active, and entries that are null or not
// MIDI are skipped. The cast is valid only after the type check, because VstEvent is the common
// head of the different event kinds.
std::int32_t Vst2Plugin::processEvents(VstEvents* events) {
  guarded([&] {
    if (!events || !vst_midi_comp || !vst_midi_comp->get_midi_in().is_active()) return;
    VstEvent* const* list = events->events;
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
      const VstEvent* e = list[i];
      if (e && e->type == kVstMidiType) vst_midi_comp->get_midi_in().receive_event(*reinterpret_cast<const VstMidiEvent*>(e));
    }
  });
  return 1;
}

bool Vst2Plugin::canParameterBeAutomated(std::int32_t i) {
  return guarded([&] { return !inRange(i) || param(i)->index() <= automation_limit; }, false);
}

// A null text is the host asking whether text entry is supported, hence true before the range
// check. The value goes through setParameter, so the claim rules apply; the result tells only
// whether the text could be read.
bool Vst2Plugin::string2parameter(std::int32_t i, char* text) {
  return guarded(
      [&] {
        if (!text) return true;
        if (!inRange(i)) return false;
        NormalizedParamInterface* p = param(i);
        bool ok = false;
        const double v = p->from_text(text, &ok);
        if (ok) setParameter(i, p->to_norm(v));
        return ok;
      },
      false);
}

#if SORV_FRAMEWORK_REVISION != 1
bool Vst2Plugin::getProgramNameIndexed(std::int32_t, std::int32_t i, char* text) {
  return guarded(
      [&] {
        if (i < 0 || i >= bank.get_nbr_programs()) return false;
        copyRoom(text, bank.use_program(i).get_name(), 64);
        return true;
      },
      false);
}

bool Vst2Plugin::copyProgram(std::int32_t destination) {
  return guarded(
      [&] {
        if (destination < 0 || destination >= bank.get_nbr_programs()) return false;
        const ProgramSlot copy = bank.use_program(curProgram);
        bank.use_program(destination) = copy;
        return true;
      },
      false);
}

#endif

namespace {

// Searches the pin map backwards, from the host's channel to the pin. With {0, 1} and {2, -1},
// index 2 finds the first channel of the second pin. Both channels of a stereo pin carry the
// stereo flag, and each gets its own label.
bool pinProperties(const std::vector<std::pair<std::int32_t, std::int32_t>>& map, DspInterface* dsp, bool input,
                   std::int32_t index, VstPinProperties* props) {
  for (std::size_t p = 0; p < map.size(); ++p) {
    for (int c = 0; c < 2; ++c) {
      if ((c == 0 ? map[p].first : map[p].second) != index) continue;
      const Pin pin = input ? dsp->get_in_pin(static_cast<int>(p)) : dsp->get_out_pin(static_cast<int>(p));
      props->flags = pin.size() > 1 ? (kVstPinIsActive | kVstPinIsStereo) : kVstPinIsActive;
      copyRoom(props->label, static_cast<std::size_t>(c) < pin.size() ? pin[static_cast<std::size_t>(c)] : "", 64);
      return true;
    }
  }
  return false;
}

}  // namespace

bool Vst2Plugin::getInputProperties(std::int32_t i, VstPinProperties* props) {
  return guarded([&] { return props && pinProperties(in_pin_map, dsp, true, i, props); }, false);
}

bool Vst2Plugin::getOutputProperties(std::int32_t i, VstPinProperties* props) {
  return guarded([&] { return props && pinProperties(out_pin_map, dsp, false, i, props); }, false);
}

VstPlugCategory Vst2Plugin::getPlugCategory() {
  return guarded(
      [&] {
        const std::string c = dsp->get_info_str("plugin_category");
        if (c.empty() || c == "effect" || c == "hybrid") return kPlugCategEffect;
        if (c == "instrument") return kPlugCategSynth;
        if (c == "analyser") return kPlugCategAnalysis;
        return kPlugCategUnknown;
      },
      kPlugCategUnknown);
}

bool Vst2Plugin::getEffectName(char* name) {
  return guarded(
      [&] {
        copyRoom(name, dsp->get_info_str("plugin_name"), 32);
        return true;
      },
      false);
}

bool Vst2Plugin::getVendorString(char* text) {
  copyRoom(text, kVendor, 64);
  return true;
}

bool Vst2Plugin::getProductString(char* text) {
  return guarded(
      [&] {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%s %s %.2lf", kVendor, dsp->get_info_str("plugin_name").c_str(),
                      dsp->get_info_num("plugin_version"));
        copyRoom(text, buffer, 64);
        return true;
      },
      false);
}

std::int32_t Vst2Plugin::getVendorVersion() {
  return guarded(
      [&] {
        // The digits are taken from the version in hundredths: 1.42 in binary is a little below 1.42, and
        // taking the digits off the double one by one would give 1, 4, 1.
        const long cents = std::lround(dsp->get_info_num("plugin_version") * 100.0);
        const long major = cents / 100, d1 = (cents / 10) % 10, d2 = cents % 10;
        // One hexadecimal digit per decimal place: 1.42 gives 142 hundredths, then 256 + 64 + 2 =
        // 322, which is 0x142.
        return static_cast<std::int32_t>(major * 256 + d1 * 16 + d2);
      },
      std::int32_t{0});
}

// 1 means yes, -1 no and 0 unknown. The MIDI answers depend on the manager, which exists only if
// the plug-in was built with a MIDI receiver.
std::int32_t Vst2Plugin::canDo(char* text) {
  if (!text) return 0;
  const std::string t = text;
  if (t == "sendVstMidiEvent" || t == "sendVstEvents" || t == "receiveVstMidiEvent" || t == "receiveVstEvents")
    return get_midi_mgr() ? 1 : -1;
  if (t == "receiveVstTimeInfo") return 1;
  return 0;
}

bool Vst2Plugin::getParameterProperties(std::int32_t i, VstParameterProperties* props) {
  return guarded(
      [&] {
        if (!props || !inRange(i)) return false;
        NormalizedParamInterface* p = param(i);
        std::memset(props, 0, sizeof *props);
        p->get_name(props->label, 64);
        // The short label holds 8 bytes, so seven characters are copied and the terminator is set
        // by hand in case the name is longer.
        std::memcpy(props->shortLabel, props->label, 7);
        props->shortLabel[7] = '\0';
        if (!p->is_discrete()) {
          props->flags = kVstParameterCanRamp;
          return true;
        }
        // Rounds halves upwards, where lrint alone would go to the even number in the default
        // mode: 2.5 gives lrint(5.5) = 6 and, halved by the shift, 3; -1.5 gives -2 and then -1.
        auto round = [](double x) { return static_cast<std::int32_t>(std::lrint(2 * x + 0.5)) >> 1; };
        const std::int32_t a = round(p->to_value(0.0f)), b = round(p->to_value(1.0f));
        // A parameter may run downwards, with its larger value at normalized 0, so the ends are
        // sorted.
        const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (hi - lo == 1) {
          props->flags = kVstParameterIsSwitch;
        } else {
          props->minInteger = lo;
          props->maxInteger = hi;
          props->flags = kVstParameterUsesIntegerMinMax;
        }
        return true;
      },
      false);
}

#if SORV_FRAMEWORK_REVISION != 1
void Vst2Plugin::post_bank_from_gui(const BankManager& b) { bank_buffer.post(b); }

// The GUI is told at once, while the DSP gets the bank at the start of the next audio block, when
// run_block finds news in the buffer.
void Vst2Plugin::post_bank_from_dsp(const BankManager& b) {
  if (gui) gui->on_bank_changed(b);
  bank_buffer.post(b);
}

// --- the plug-in object ---

Vst2WinPlugin::Vst2WinPlugin(audioMasterCallback audioMaster, DspInterface* d, GuiInterface* g,
                             MidiReceiverInterface* midi, const BankManager& b, std::int32_t id)
    : Vst2Plugin(audioMaster, d, g, midi, b, id) {
  try {
    if (gui)
      if (EditorFactory factory = editor_factory.load()) factory(this, gui);
    // Without a receiver the base class made no dispatcher, so there is nothing to add a system
    // MIDI component to.
    if (!midi_receiver) return;
    // Each instance is a MIDI client of its own, shown under the plug-in's name.
    std::string client = dsp->get_info_str("plugin_name");
    if (client.empty()) client = "Quor Belle plug-in";
    // The lambda keeps its own copy of the name, since it may be called after this constructor has
    // returned.
    mme_midi_comp = std::make_unique<MciMidiDevSelComp>([client] { return sorv::audio::CreateSystemMidi(client); });
    midi_dispatcher->add_component(mme_midi_comp.get());
  } catch (...) {
    mme_midi_comp.reset();
    setEditor(nullptr);
    release_parts();
    throw;
  }
}

// Parts are closed but not deleted. The DSP, the MIDI components and the GUI are guarded
// separately, so an exception in one does not keep the others from being closed.
void Vst2Plugin::shutdown() {
  guarded([&] { dsp->cleanup(); });
  if (midi_mgr) {
    guarded([&] { midi_dispatcher->close_components(); });
    midi_mgr->close();
  }
  if (gui) guarded([&] { gui->cleanup(); });
}

Vst2WinPlugin::~Vst2WinPlugin() {
  // The editor part goes before the SDK base deletes the VST editor, which must not reach it then.
  if (editor) guarded([&] { editor->close(); });
  // Must come before the reset below, because the dispatcher still holds a raw pointer to that
  // component and closes it here.
  shutdown();
  mme_midi_comp.reset();
  // The thread uses the background handler, which the base destructor releases, so it has to stop
  // before that.
  bkg_thread.stop();
}

void Vst2WinPlugin::process(float** inputs, float** outputs, std::int32_t frames) {
  sorv::vst2::FloatEnvGuard guard;
  Vst2Plugin::process(inputs, outputs, frames);
}

void Vst2WinPlugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  sorv::vst2::FloatEnvGuard guard;
  Vst2Plugin::processReplacing(inputs, outputs, frames);
}

void Vst2WinPlugin::setProgram(std::int32_t program) {
  sorv::vst2::FloatEnvGuard guard;
  Vst2Plugin::setProgram(program);
}

// Called from the audio block; the editor's idle picks the value up later. Only the latest tempo
// is kept, and relaxed order is enough because no other data depends on it.
void Vst2WinPlugin::set_editor_tempo(double tempo) { pending_tempo.store(tempo, std::memory_order_relaxed); }

// The host's directory comes first, and the module's own serves when the host gives none. A
// trailing separator is removed because get_data_path adds one.
std::string Vst2WinPlugin::get_plugin_dir() {
  if (const char* host = static_cast<const char*>(getDirectory()); host && *host) {
    std::string dir = host;
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    return dir;
  }
  const std::string& module = sys::get_module_instance();
  if (!module.empty()) return sys::get_directory(module);
  return {};
}

#endif

// --- host adapters ---

double HostDspVst2Win::get_info_num(const char* key) {
  if (!plugin || !key) return 0;
  const std::string k = key;
  if (k == "can_tempo") {
    const VstTimeInfo* t = plugin->host_time_info(kVstTempoValid);
    return t && (t->flags & kVstTempoValid) ? 1 : 0;
  }
  if (k == "param_quantization") {
    const std::int32_t q = plugin->host_parameter_quantization();
    // The host gives a number of steps and the caller gets the step size: 1000 becomes 0.001. A
    // count of 1 or less means no quantization and gives 0.
    return q > 1 ? 1.0 / q : 0;
  }
  return 0;
}

// tempo_wanted is both question and answer: set by the caller, it is cleared when the host's time
// info has no valid tempo. no_time_info tells that there was no time info at all. run_block tests
// both before it uses tempo.
void HostDspVst2Win::get_time_info(HostTimeInfo& info) {
  const VstTimeInfo* t = plugin ? plugin->host_time_info(info.tempo_wanted ? kVstTempoValid : 0) : nullptr;
  if (!t) {
    info.no_time_info = true;
    return;
  }
  info.no_time_info = false;
  if (info.tempo_wanted) {
    if (t->flags & kVstTempoValid)
      info.tempo = t->tempo;
    else
      info.tempo_wanted = false;
  }
}

#if SORV_FRAMEWORK_REVISION != 1
void HostDspVst2Win::start_bkg_thread() {
  // The handler must be in place before the thread starts, so that the thread does not run without
  // one.
  plugin->get_bkg_thread().set_handler(plugin->get_bkg_handler());
  plugin->get_bkg_thread().start();
}

void HostDspVst2Win::stop_bkg_thread() { plugin->get_bkg_thread().stop(); }

#endif

double HostGuiVst2Win::get_info_num(const char* key) {
  if (plugin && key && std::strcmp(key, "can_resize_window") == 0) plugin->host_can_do("sizeWindow");
  return 0;
}

std::string HostGuiVst2Win::get_info_str(const char* key) {
  if (!key) return {};
  if (std::strcmp(key, "interface_standard") == 0) return "VST 2.0";
  if (std::strcmp(key, "interface_info") == 0)
    return "VST is a trademark of its owner.\nSee the owner's web site for the interface.";
  return {};
}

int HostGuiVst2Win::resize_window(int width, int height) {
  if (std::fabs(get_info_num("can_resize_window")) >= 1e-9 && !plugin->host_size_window(width, height)) return -1;
  return 0;
}

}  // namespace mppi
