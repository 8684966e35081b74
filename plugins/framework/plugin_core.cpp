/*
 * Joins a plug-in to its stored state: the remembered setting file, the checks on that file, the
 * parameter lists and the program changes. SettingMgr::init derives the section name and the
 * autoload key path from the DSP's own texts, and pre_load and pre_save then use that section name
 * to tell whose file it is. load_initial_settings runs this init before it adds the parameter
 * order and the MIDI manager as clients.
 */
#include "plugins/framework/plugin_core.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "plugins/framework/midi_mgr.h"
#include "plugins/framework/param_reorder.h"
#include "plugins/framework/sys.h"

namespace mppi {

// --- autoload ---

bool SettingAutoload::read(const char* name, std::string& out) {
  // An exception while opening or reading the keys counts as a missing value, so callers get false
  // and an empty text.
  try {
    sys::PersistentKeyList keys(key_path + "/Autoload/", true);
    if (keys.read_string(name, out) == 0) return true;
  } catch (const std::exception&) {
  }
  out.clear();
  return false;
}

int SettingAutoload::write(const char* name, const std::string& value) {
  try {
    sys::PersistentKeyList keys(key_path + "/Autoload/", true);
    return keys.write_string(name, value);
  } catch (const std::exception&) {
    return -1;
  }
}

int SettingAutoload::set_file(const std::string& file_name) { return write("LatestConfigFile", file_name); }

std::string SettingAutoload::get_file() {
  std::string file;
  read("LatestConfigFile", file);
  return file;
}

// True for a stored empty name too, since only the success of the read counts.
bool SettingAutoload::has_file() {
  std::string file;
  return read("LatestConfigFile", file);
}

int SettingAutoload::set_enabled(bool on) { return write("LatestConfigAutoload", on ? "1" : "0"); }

// Only the first character decides: "1" is on, "0" is off, and a missing or empty value is off.
bool SettingAutoload::is_enabled() {
  std::string value;
  return read("LatestConfigAutoload", value) && !value.empty() && value[0] != '0';
}

// Answers 0 when there is nothing to load, so a 0 doesn't prove that a file was read; otherwise
// the answer is the manager's.
int SettingAutoload::apply() {
  if (!is_enabled()) return 0;
  std::string file;
  if (!read("LatestConfigFile", file) || !mgr) return 0;
  return mgr->load(file);
}

// --- setting manager ---

int SettingMgr::init(DspInterface* d) {
  dsp = d;
  section = basic::to_identifier(dsp->get_info_str("plugin_name")) + "_config_section";
  char text[64];
  // Two decimals are fixed, so version 1.5 is saved as "1.50".
  std::snprintf(text, sizeof text, "%.2lf", dsp->get_info_num("plugin_version"));
  version = text;
  autoload = std::make_unique<SettingAutoload>(this);
  autoload->set_key_path(dsp->get_info_str("manufacturer") + "/" + dsp->get_info_str("plugin_name"));
  return 0;
}

// An earlier error is kept. A root with another section name, such as a different plug-in's file,
// sets -3071.
void SettingMgr::pre_load(basic::ConfKeyMulti& root, const std::string&, int* error) {
  if (*error != 0) return;
  if (root.get_name() != section) *error = -3071;
}

void SettingMgr::pre_save(basic::ConfKeyMulti& root, const std::string&, int* error) {
  if (*error != 0) return;
  root.set_name(section);
  root.add_key(basic::ConfKeyData("version", version));
}

// --- plug-in core ---

#if SORV_FRAMEWORK_REVISION != 1
void PluginInternal::add_param(basic::SharedPtr<NormalizedParamInterface> param) {
  params.push_back(param);
  ++nbr_params;
  // mod_params holds plain pointers to objects that params owns, so the two lists must be cleared
  // together, as clear_params does.
  if (auto* modulated = dynamic_cast<MidiModParam*>(param.get())) mod_params.push_back(modulated);
}

void PluginInternal::add_lfo(FullLfoParamBase* lfo) {
  // Refusing null here lets recompute_lfo_periods use each entry without a test.
  if (!lfo) throw std::invalid_argument("PluginInternal::add_lfo: no LFO block");
  list_a.push_back(lfo);
}

void PluginInternal::recompute_lfo_periods() {
  for (FullLfoParamBase* lfo : list_a) lfo->recompute_period();
}

std::intptr_t PluginInternal::get_list_c_entry(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= list_c.size())
    throw std::out_of_range("PluginInternal: list entry " + std::to_string(i) + " of " +
                            std::to_string(list_c.size()));
  return list_c[static_cast<std::size_t>(i)];
}

void PluginInternal::clear_params() {
  params.clear();
  list_a.clear();
  list_b.clear();
  list_c.clear();
  mod_params.clear();
  nbr_params = 0;
}

// Gives the unmodulated normalized values in the order of add_param, resizing the caller's vector
// to fit.
void PluginInternal::get_param_values(std::vector<float>& values) {
  values.resize(static_cast<std::size_t>(nbr_params));
  for (int i = 0; i < nbr_params; ++i) values[static_cast<std::size_t>(i)] = params[static_cast<std::size_t>(i)]->norm();
}

#endif

// Without a host only the manager is set up. The first step that fails ends the sequence and its
// code is returned, so later clients are not added.
int SettingDspMixin::load_initial_settings() {
  HostDspInterface* host = get_host();
  ParamReorder* reorder = host ? host->get_param_reorder() : nullptr;
  const int result = setting_mgr.init(this);
  if (result != 0) return result;
  if (reorder)
    if (const int r = setting_mgr.add_client(reorder); r != 0) return r;
  // With MIDI the manager keeps its control map and devices in the setting file too.
  if (MidiMgr* midi = host ? host->get_midi_mgr() : nullptr) return setting_mgr.add_client(midi);
  return 0;
}

// --- program store and load ---

void ProgStLdInterface::store_program(int i, const ProgramSlot& slot) {
  bank->set_program(i, slot);
#if SORV_FRAMEWORK_REVISION != 1
  // Posted after the slot is replaced, so the host gets the bank with the new program in it.
  if (host) host->post_bank(*bank);
#endif
}

// The step carries the target's name from the start of the fade, while its values still lie
// between the two programs.
void ProgStLdInterface::fade_step(const ProgramSlot& from, const ProgramSlot& to, double pos) {
  ProgramSlot step;
  step.set_name(to.get_name());
  load_program(step, from, to, pos);
#if SORV_FRAMEWORK_REVISION == 1
  if (host) host->set_program(step, 150);
#else
  if (host) host->set_program(step, 140);
#endif
}

// Position 0 gives the old values and 1 the new: from 0.2 to 0.6 at 0.25 gives 0.3. A discrete
// parameter takes the target at once, since a value in between would select unrelated choices.
// Where the old program has fewer values, the target's value is used for both ends.
int ProgStLdDefault::load_program(ProgramSlot& out, const ProgramSlot& from, const ProgramSlot& to, double pos) {
  const std::size_t n = to.values.size();
  out.values.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = i < from.values.size() ? from.values[i] : to.values[i], b = to.values[i];
    NormalizedParamInterface* p = dsp ? dsp->get_param(static_cast<int>(i)) : nullptr;
    out.values[i] = p && p->is_discrete() ? static_cast<float>(b) : static_cast<float>(a + pos * (b - a));
  }
  out.extra = to.extra;
  return 0;
}

}  // namespace mppi
