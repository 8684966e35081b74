// The entries of the older plug-in object that differ from the newer one; the shared ones are built from
// plugins/framework/vst2_plugin.cpp with this revision.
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

// Cuts the text to room - 1 characters and ends it with a zero: a room of 23 leaves 22 characters.
// A null target or a room of 0 is left alone.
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

// Takes over d and g, which release_parts deletes; the MIDI receiver is only borrowed and may be
// null, in which case no MIDI objects are made. d is used before the try block, so it must not be
// null.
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
    // The destructor does not run for an object whose constructor throws, so the parts are
    // released here. The caller must not delete d and g again.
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

// The dispatcher goes before the component it was given. dsp and gui are nulled so that a second
// call finds nothing to delete.
void Vst2Plugin::release_parts() {
  midi_dispatcher.reset();
  vst_midi_comp.reset();
  midi_mgr.reset();
  delete dsp;
  dsp = nullptr;
  delete gui;
  gui = nullptr;
}

// Needs at least one program, because the upper limit of clamp must not fall below 0; setChunk
// refuses an empty bank for that reason too.
int Vst2Plugin::current_index() const { return std::clamp(curProgram, 0, bank.get_nbr_programs() - 1); }

// --- parameter commands ---

bool Vst2Plugin::set_param(int i, float v, int priority) {
  // A refused claim leaves the bank, the parameter and the GUI as they were.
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
    // The listener comes last so that it finds the parameter already updated.
    if (p->notified) p->notified->notify(p);
  }
  if (gui) gui->on_param_changed(i, v, priority);
  return true;
}

bool Vst2Plugin::set_and_notify(int i, float v, int priority) {
  if (!set_param(i, v, priority)) return false;
  if (midi_mgr) midi_mgr->send_param_value(0, i, v);
  // The host numbers parameters in its own order, so the index is translated for it; the GUI and
  // MIDI calls take the internal one.
  if (audioMaster) callHost(audioMasterAutomate, reorder.to_external(i), 0, nullptr, v);
  updateDisplay();
  return true;
}

// Overwrites the current slot, hands it to the DSP, then announces each parameter to the GUI, to
// MIDI and, if asked, to the host. A refused claim drops only that parameter's announcements, as
// the whole program has been handed over by then.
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
    // Read back from the parameter, so the announcement carries what it now holds rather than the
    // number stored in the program.
    const float d = p ? p->norm() : 0.0f;
    if (gui) gui->on_param_changed(i, d, priority);
    if (midi_mgr) midi_mgr->send_param_value(0, i, d);
    if (notify_host && audioMaster) callHost(audioMasterAutomate, reorder.to_external(i), 0, nullptr, d);
    if (release_after) priorities.release(i, priority);
  }
  updateDisplay();
}

// --- host entries ---

template <class F>
void Vst2Plugin::run_block(F&& render) {
  HostTimeInfo info;
  info.clear();
  info.tempo_wanted = true;
  if (HostDspInterface* host = dsp->get_host()) host->get_time_info(info);
  // Tempo is passed on only when it differs from the last one, and before rendering, so the block
  // that brings a new tempo is already rendered with it.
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
  // The host passes inputs first, the DSP takes outputs first.
  guarded([&] { run_block([&] { dsp->process(outputs, inputs, frames, 0); }); });
}

void Vst2Plugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  guarded([&] { run_block([&] { dsp->process_replacing(outputs, inputs, frames, 0); }); });
}

void Vst2Plugin::select_program(std::int32_t n) {
  std::lock_guard<std::recursive_mutex> hold(bank_lock);
  if (n < 0 || n >= bank.get_nbr_programs()) return;
  // Must be set before set_program, which works on current_index(). That call takes bank_lock
  // again, which needs the mutex to be recursive.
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

// Returns the byte count and points the host at chunk_buffer, a member because the host reads it
// after the return. The bytes last until the next getChunk or resume.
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

// Returns 1 when the chunk was applied and 0 when it was refused. Both forms are read into a
// temporary first, so a refused chunk leaves the bank unchanged.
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
          // Only the claimed length is read: a 100-byte chunk that claims 80 is read up to byte 88
          // and its tail ignored.
          if (read_bank_memory(bytes, 8 + be::get32(bytes + 4), read, false) != 0 || read.get_nbr_programs() < 1)
            return 0;
          for (const ProgramSlot& program : read.programs)
            if (program.get_nbr_values() != values) return 0;
          bank.programs.swap(read.programs);
          numPrograms = bank.get_nbr_programs();
          cEffect.numPrograms = numPrograms;
          // The new bank may be shorter. An index past its end has to be brought back first, since
          // select_program ignores one that is out of range.
          if (curProgram >= numPrograms) curProgram = 0;
        }
        select_program(curProgram);
        return 1;
      },
      std::int32_t{0});
}

void Vst2Plugin::resume() {
  guarded([&] {
    // Frees the bytes handed out by getChunk, so a pointer the host still holds from there ends
    // here.
    chunk_buffer.clear();
    chunk_buffer.shrink_to_fit();
    update_param_groups();
    dsp->update_host_info();
    if (midi_receiver) wantEvents(1);
  });
}

// The category is ignored. An index outside the bank returns false and leaves text untouched.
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
        // The assignment copies values, extra bytes and name, so the destination keeps its own id.
        bank.use_program(destination) = copy;
        return true;
      },
      false);
}


// --- the plug-in object ---

Vst2WinPlugin::Vst2WinPlugin(audioMasterCallback audioMaster, DspInterface* d, GuiInterface* g,
                             MidiReceiverInterface* midi, const BankManager& b, std::int32_t id)
    : Vst2Plugin(audioMaster, d, g, midi, b, id) {
  try {
    if (gui)
      if (EditorFactory factory = editor_factory.load()) factory(this, gui);
    // The base makes the dispatcher only when there is a MIDI receiver, so going on without one
    // would use a null pointer below.
    if (!midi_receiver) return;
    std::string client = dsp->get_info_str("plugin_name");
    if (client.empty()) client = "Quor Belle plug-in";
    // The name is captured by value, so the function can still use it once this constructor's
    // local is gone.
    mme_midi_comp = std::make_unique<MciMidiDevSelComp>([client] { return sorv::audio::CreateSystemMidi(client); });
    midi_dispatcher->add_component(mme_midi_comp.get());
  } catch (...) {
    mme_midi_comp.reset();
    setEditor(nullptr);
    release_parts();
    throw;
  }
}

Vst2WinPlugin::~Vst2WinPlugin() {
  // The editor part goes before the SDK base deletes the VST editor, which must not reach it then.
  if (editor) guarded([&] { editor->close(); });
  mme_midi_comp.reset();  // its destructor closes its ports
}

void Vst2WinPlugin::process(float** inputs, float** outputs, std::int32_t frames) {
  // It has to be a named object: a temporary would end before the base renders the block.
  sorv::vst2::FloatEnvGuard guard;
  Vst2Plugin::process(inputs, outputs, frames);
}

void Vst2WinPlugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  sorv::vst2::FloatEnvGuard guard;
  Vst2Plugin::processReplacing(inputs, outputs, frames);
}

// Prefers the directory the host gives, then the one holding the module; an empty string means
// neither is known.
std::string Vst2WinPlugin::get_data_path() {
  if (const char* host = static_cast<const char*>(getDirectory())) return host;
  const std::string& module = sys::get_module_instance();
  if (!module.empty()) return sys::get_directory(module);
  return {};
}


}  // namespace mppi
