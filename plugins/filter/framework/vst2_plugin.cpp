#include "plugins/framework/vst2_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/vst2/float_env_guard.h"
#include "plugins/framework/byte_order.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/sys.h"

namespace mppi {
namespace {

constexpr const char* kVendor = "Quor Belle";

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

Vst2Plugin::Vst2Plugin(audioMasterCallback audioMaster, DspInterface* d, GuiInterface* g,
                       MidiReceiverInterface* midi, const BankManager& b, std::int32_t id)
    : AudioEffectX(audioMaster, b.get_nbr_programs(), d->get_nbr_param()), bank(b), dsp(d), gui(g),
      midi_receiver(midi) {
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
    release_parts();
    throw;
  }
}

Vst2Plugin::~Vst2Plugin() {
  // The parts' end comes before any owned object goes.
  guarded([&] { dsp->cleanup(); });
  // The system MIDI component is gone already (the Win32 object deleted it); the host's one closes here.
  if (midi_mgr) {
    guarded([&] { vst_midi_comp->close(); });
    midi_mgr->close();
  }
  if (gui) guarded([&] { gui->cleanup(); });
  release_parts();
}

void Vst2Plugin::release_parts() {
  midi_dispatcher.reset();
  vst_midi_comp.reset();
  midi_mgr.reset();
  delete dsp;
  dsp = nullptr;
  delete gui;
  gui = nullptr;
}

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

int Vst2Plugin::init() {
  const int result = dsp->init();
  if (result != 0) return result;
  if (bank.get_nbr_programs() > 0) {
    curProgram = 0;
    set_program(ProgramSlot(bank.use_program(0)), kPriorityHostProgram, true, false);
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
  std::string copy = text;
  return canHostDo(copy.data());
}

int Vst2Plugin::current_index() const { return std::clamp(curProgram, 0, bank.get_nbr_programs() - 1); }

// --- parameter commands ---

bool Vst2Plugin::can_edit(int i, int priority) { return priorities.can_claim(i, sys::get_time_s(), priority); }
bool Vst2Plugin::claim_edit(int i, int priority) { return priorities.claim(i, sys::get_time_s(), priority); }
void Vst2Plugin::release_edit(int i, int priority) { priorities.release(i, priority); }

bool Vst2Plugin::set_param(int i, float v, int priority) {
  if (!priorities.claim(i, sys::get_time_s(), priority)) return false;
  {
    std::lock_guard<std::recursive_mutex> hold(bank_lock);
    ProgramSlot& current = bank.use_program(current_index());
    if (i >= 0 && i < current.get_nbr_values()) current.set_value(i, v);
  }
  if (NormalizedParamInterface* p = dsp->get_param(i)) {
    p->set_raw(p->to_value(v), v);
    p->pre_update();
    p->update();
    if (p->notified) p->notified->notify(p);
  }
  if (gui) gui->on_param_changed(i, v, priority);
  return true;
}

bool Vst2Plugin::set_and_notify(int i, float v, int priority) {
  if (!set_param(i, v, priority)) return false;
  if (midi_mgr) midi_mgr->send_param_value(0, i, v);
  if (audioMaster) callHost(audioMasterAutomate, reorder.to_external(i), 0, nullptr, v);
  updateDisplay();
  return true;
}

void Vst2Plugin::set_program(const ProgramSlot& program, int priority, bool release_after, bool notify_host) {
  const double now = sys::get_time_s();
  const int n = program.get_nbr_values();
  {
    std::lock_guard<std::recursive_mutex> hold(bank_lock);
    bank.use_program(current_index()) = program;
    dsp->set_program(bank.use_program(current_index()));
  }
  for (int i = 0; i < n && i < priorities.size(); ++i) {
    if (!priorities.claim(i, now, priority)) continue;
    NormalizedParamInterface* p = dsp->get_param(i);
    const float d = p ? p->norm() : 0.0f;
    if (gui) gui->on_param_changed(i, d, priority);
    if (midi_mgr) midi_mgr->send_param_value(0, i, d);
    if (notify_host && audioMaster) callHost(audioMasterAutomate, reorder.to_external(i), 0, nullptr, d);
    if (release_after) priorities.release(i, priority);
  }
  updateDisplay();
}

// --- host entries ---

NormalizedParamInterface* Vst2Plugin::param(std::int32_t hostIndex) {
  return dsp->get_param(reorder.to_internal(hostIndex));
}

void Vst2Plugin::setParameter(std::int32_t i, float v) {
  guarded([&] {
    if (inRange(i)) set_param(reorder.to_internal(i), v, kPriorityHostParam);
  });
}

float Vst2Plugin::getParameter(std::int32_t i) {
  return guarded([&] { return inRange(i) ? param(i)->norm() : 0.0f; }, 0.0f);
}

template <class F>
void Vst2Plugin::run_block(F&& render) {
  HostTimeInfo info;
  info.clear();
  info.tempo_wanted = true;
  if (HostDspInterface* host = dsp->get_host()) host->get_time_info(info);
  if (!info.no_time_info && info.tempo_wanted) {
    const float tempo = static_cast<float>(info.tempo);
    if (tempo != last_tempo) {
      dsp->set_tempo(tempo);
      if (gui) post_tempo(tempo);
      last_tempo = tempo;
    }
  }
  if (midi_mgr) midi_mgr->begin_block();
  render();
  if (midi_mgr) {
    if (midi_receiver) midi_receiver->set_time(0);
    midi_mgr->end_block();
  }
}

void Vst2Plugin::process(float** inputs, float** outputs, std::int32_t frames) {
  guarded([&] { run_block([&] { dsp->process(outputs, inputs, frames, 0); }); });
}

void Vst2Plugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  guarded([&] { run_block([&] { dsp->process_replacing(outputs, inputs, frames, 0); }); });
}

void Vst2Plugin::select_program(std::int32_t n) {
  std::lock_guard<std::recursive_mutex> hold(bank_lock);
  if (n < 0 || n >= bank.get_nbr_programs()) return;
  curProgram = n;
  const ProgramSlot program = bank.use_program(n);
  set_program(program, kPriorityHostProgram, true, false);
}

void Vst2Plugin::setProgram(std::int32_t n) {
  guarded([&] { select_program(n); });
}

void Vst2Plugin::setProgramName(char* name) {
  guarded([&] {
    if (!name) return;
    std::lock_guard<std::recursive_mutex> hold(bank_lock);
    bank.use_program(current_index()).set_name(name);
    dsp->set_extra_data(name);
  });
}

void Vst2Plugin::getProgramName(char* name) {
  guarded([&] {
    std::lock_guard<std::recursive_mutex> hold(bank_lock);
    copyRoom(name, bank.use_program(current_index()).get_name(), 23);
  });
}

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

std::int32_t Vst2Plugin::getChunk(void** data, bool isPreset) {
  return guarded(
      [&]() -> std::int32_t {
        std::lock_guard<std::recursive_mutex> hold(bank_lock);
        if (isPreset) {
          ProgramSlot& program = bank.use_program(current_index());
          chunk_buffer.assign(static_cast<std::size_t>(program.get_size()), 0);
          program.write(chunk_buffer.data());
        } else {
          chunk_buffer = bank_file_image(bank);
        }
        if (!chunk_buffer.empty() && data) *data = chunk_buffer.data();
        return static_cast<std::int32_t>(chunk_buffer.size());
      },
      std::int32_t{0});
}

std::int32_t Vst2Plugin::setChunk(void* data, std::int32_t byteSize, bool isPreset) {
  return guarded(
      [&]() -> std::int32_t {
        if (!data || byteSize <= 0) return 0;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        const auto size = static_cast<std::size_t>(byteSize);
        std::lock_guard<std::recursive_mutex> hold(bank_lock);
        // A program that does not hold one value per parameter cannot be applied: refused like a cut one.
        const int values = dsp->get_nbr_param();
        if (isPreset) {
          ProgramSlot read;
          if (read.read(bytes, size) != 0 || read.get_nbr_values() != values) return 0;
          bank.use_program(current_index()) = read;
        } else {
          // The image's own byte count must fit the chunk: a longer claim is a cut chunk.
          if (size < 8 || be::get32(bytes + 4) > size - 8) return 0;
          BankManager read;
          if (read_bank_memory(bytes, 8 + be::get32(bytes + 4), read, false) != 0 || read.get_nbr_programs() < 1)
            return 0;
          for (const ProgramSlot& program : read.programs)
            if (program.get_nbr_values() != values) return 0;
          bank.programs.swap(read.programs);
          numPrograms = bank.get_nbr_programs();
          cEffect.numPrograms = numPrograms;
          if (curProgram >= numPrograms) curProgram = 0;
        }
        select_program(curProgram);
        return 1;
      },
      std::int32_t{0});
}

void Vst2Plugin::setSampleRate(float rate) {
  guarded([&] {
    AudioEffectX::setSampleRate(rate);
    dsp->set_sample_freq(rate);
    dsp->update_host_info();
  });
}

void Vst2Plugin::suspend() {
  guarded([&] {
    chunk_buffer.clear();
    dsp->update_host_info();
  });
}

void Vst2Plugin::resume() {
  guarded([&] {
    chunk_buffer.clear();
    chunk_buffer.shrink_to_fit();
    update_param_groups();
    dsp->update_host_info();
    if (midi_receiver) wantEvents(1);
  });
}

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

std::int32_t Vst2Plugin::processEvents(VstEvents* events) {
  guarded([&] {
    if (!events || !vst_midi_comp || !vst_midi_comp->get_midi_in().is_active()) return;
    VstEvent* const* list = events->events;
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
      const VstEvent* e = list[i];
      if (e && e->type == kVstMidiType)
        vst_midi_comp->get_midi_in().receive_event(*reinterpret_cast<const VstMidiEvent*>(e));
    }
  });
  return 1;
}

bool Vst2Plugin::canParameterBeAutomated(std::int32_t i) {
  return guarded([&] { return !inRange(i) || param(i)->index() <= automation_limit; }, false);
}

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

bool Vst2Plugin::getProgramNameIndexed(std::int32_t, std::int32_t i, char* text) {
  return guarded(
      [&] {
        std::lock_guard<std::recursive_mutex> hold(bank_lock);
        if (i < 0 || i >= bank.get_nbr_programs()) return false;
        copyRoom(text, bank.use_program(i).get_name(), 64);
        return true;
      },
      false);
}

bool Vst2Plugin::copyProgram(std::int32_t destination) {
  return guarded(
      [&] {
        std::lock_guard<std::recursive_mutex> hold(bank_lock);
        if (destination < 0 || destination >= bank.get_nbr_programs()) return false;
        const ProgramSlot copy = bank.use_program(current_index());
        bank.use_program(destination) = copy;
        return true;
      },
      false);
}

namespace {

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
        // Digits from the version in hundredths (1.4 is a little below 1.4 in binary).
        const long cents = std::lround(dsp->get_info_num("plugin_version") * 100.0);
        const long major = cents / 100, d1 = (cents / 10) % 10, d2 = cents % 10;
        return static_cast<std::int32_t>(major * 256 + d1 * 16 + d2);
      },
      std::int32_t{0});
}

std::int32_t Vst2Plugin::canDo(char* text) {
  if (!text) return 0;
  const std::string t = text;
  if (t == "sendVstMidiEvent" || t == "sendVstEvents" || t == "receiveVstMidiEvent" || t == "receiveVstEvents")
    return get_midi_mgr() ? 1 : -1;
  if (t == "receiveVstTimeInfo") return 1;
  return 0;
}

// --- the plug-in object ---

Vst2WinPlugin::Vst2WinPlugin(audioMasterCallback audioMaster, DspInterface* d, GuiInterface* g,
                             MidiReceiverInterface* midi, const BankManager& b, std::int32_t id)
    : Vst2Plugin(audioMaster, d, g, midi, b, id) {
  try {
    if (!midi_receiver) return;
    std::string client = dsp->get_info_str("plugin_name");
    if (client.empty()) client = "Quor Belle plug-in";
    mme_midi_comp = std::make_unique<MciMidiDevSelComp>([client] { return sorv::audio::CreateSystemMidi(client); });
    midi_dispatcher->add_component(mme_midi_comp.get());
  } catch (...) {
    mme_midi_comp.reset();
    release_parts();
    throw;
  }
}

Vst2WinPlugin::~Vst2WinPlugin() {
  mme_midi_comp.reset();  // its destructor closes its ports
}

void Vst2WinPlugin::process(float** inputs, float** outputs, std::int32_t frames) {
  sorv::vst2::FloatEnvGuard guard;
  Vst2Plugin::process(inputs, outputs, frames);
}

void Vst2WinPlugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  sorv::vst2::FloatEnvGuard guard;
  Vst2Plugin::processReplacing(inputs, outputs, frames);
}

std::string Vst2WinPlugin::get_data_path() {
  if (const char* host = static_cast<const char*>(getDirectory())) return host;
  const std::string& module = sys::get_module_instance();
  if (!module.empty()) return sys::get_directory(module);
  return {};
}

// --- host adapters ---

double HostDspVst2Win::get_info_num(const char* key) {
  if (!plugin || !key) return 0;
  if (std::strcmp(key, "can_tempo") == 0) {
    const VstTimeInfo* t = plugin->host_time_info(kVstTempoValid);
    return t && (t->flags & kVstTempoValid) ? 1 : 0;
  }
  return 0;
}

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

double HostGuiVst2Win::get_info_num(const char* key) {
  if (plugin && key && std::strcmp(key, "can_resize_window") == 0) plugin->host_can_do("sizeWindow");
  return 0;
}

std::string HostGuiVst2Win::get_info_str(const char* key) {
  if (!key) return {};
  if (std::strcmp(key, "interface_standard") == 0) return "VST 2.0";
  return {};
}

int HostGuiVst2Win::resize_window(int width, int height) {
  if (std::fabs(get_info_num("can_resize_window")) >= 1e-9 && !plugin->host_size_window(width, height)) return -1;
  return 0;
}

}  // namespace mppi
