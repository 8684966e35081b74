#pragma once
// What a framework DSP part inherits: the parameter list and time converter (PluginInternal), the setting
// manager that names and checks the plug-in's section of a setting file (SettingMgr, SettingDspMixin), the
// settings autoload, and the program store/load strategy of the preset manager.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/interfaces.h"
#include "plugins/framework/settings.h"
#include "plugins/framework/time_conv.h"

namespace basic {

// A shared owner of an object with a separate count; the last owner deletes both.
template <class T>
class SharedPtr {
 public:
  SharedPtr() = default;
  explicit SharedPtr(T* object) { assign(object, object ? new std::int32_t(0) : nullptr); }
  SharedPtr(const SharedPtr& other) { assign(other.object_, other.count_); }
  SharedPtr& operator=(const SharedPtr& other) {
    assign(other.object_, other.count_);
    return *this;
  }
  ~SharedPtr() { drop(); }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  std::int32_t use_count() const { return count_ ? *count_ : 0; }
  void assign(T* object, std::int32_t* count) {
    if (object == object_) return;
    drop();
    object_ = object;
    count_ = count;
    if (count_) ++*count_;
  }

 private:
  void drop() {
    if (count_ && --*count_ <= 0) {
      delete object_;
      delete count_;
    }
    object_ = nullptr;
    count_ = nullptr;
  }
  T* object_ = nullptr;
  std::int32_t* count_ = nullptr;
};

}  // namespace basic

namespace mppi {

class SettingAutoload {
 public:
  explicit SettingAutoload(basic::SettingMgrInterface* manager) : mgr(manager) {}
  void set_key_path(const std::string& path) { key_path = path; }
  const std::string& get_key_path() const { return key_path; }
  int set_file(const std::string& file_name);
  std::string get_file();
  bool has_file();
  int set_enabled(bool on);
  bool is_enabled();
  int apply();

 private:
  bool read(const char* name, std::string& out);
  int write(const char* name, const std::string& value);
  basic::SettingMgrInterface* mgr;
  std::string key_path;
};

class SettingMgr : public basic::SettingMgrInterface {
 public:
  int init(DspInterface* dsp);
  void pre_load(basic::ConfKeyMulti& root, const std::string& file_name, int* error) override;
  void pre_save(basic::ConfKeyMulti& root, const std::string& file_name, int* error) override;
  SettingAutoload* get_autoload() { return autoload.get(); }
  const std::string& get_section() const { return section; }

 private:
  DspInterface* dsp = nullptr;
  std::string section;
  std::string version;
  std::unique_ptr<SettingAutoload> autoload;
};

// An LFO block as the plug-in core sees it: its phase can be set from outside, and its period, given in
// beats, must be converted again whenever the tempo changes.
class FullLfoParamBase {
 public:
  // The amplitude rule of an LFO block: its modulation is the oscillator's value times the amount.
  struct DefaultAmpModifier {};
  virtual ~FullLfoParamBase() = default;
  // phase: 0 to 1 of a cycle.
  virtual void set_phase(float phase) = 0;
  // The period in seconds from its beats at the time converter's current tempo.
  virtual void recompute_period() = 0;
};

#if SORV_FRAMEWORK_REVISION == 1
}  // namespace mppi
#include "plugins/filter/framework/plugin_internal.h"
namespace mppi {
#else
class PluginInternal : public virtual DspInterface {
 public:
  void add_param(basic::SharedPtr<NormalizedParamInterface> param);
  // The LFO blocks stay the DSP's own; the list only points at them. A null block is refused.
  void add_lfo(FullLfoParamBase* lfo);
  // Every LFO block's recompute_period, in the order they were added (after a tempo change).
  void recompute_lfo_periods();
  // Two lists of plain entries (object pointers or numbers) that the DSP keeps for its own use.
  void add_to_list_b(std::intptr_t value) { list_b.push_back(value); }
  void add_to_list_c(std::intptr_t value) { list_c.push_back(value); }
  int get_list_c_size() const { return static_cast<int>(list_c.size()); }
  // Throws std::out_of_range for an index outside the list.
  std::intptr_t get_list_c_entry(int i) const;
  void clear_params();
  void get_param_values(std::vector<float>& values) override;
  BeatTimeConv& get_time_conv() { return time_conv; }
  std::string get_name_path() { return "Quor Belle/" + get_info_str("plugin_name"); }
  int get_nbr_registered() const { return nbr_params; }
  NormalizedParamInterface* registered(int i) const { return params.at(static_cast<std::size_t>(i)).get(); }
  // The registered parameters that MIDI can modulate, in registration order.
  const std::vector<MidiModParam*>& get_mod_params() const { return mod_params; }

 protected:
  std::vector<basic::SharedPtr<NormalizedParamInterface>> params;
  std::vector<FullLfoParamBase*> list_a;  // the LFO blocks
  std::vector<std::intptr_t> list_b, list_c;
  std::vector<MidiModParam*> mod_params;
  std::int32_t nbr_params = 0;
  BeatTimeConv time_conv;
};

#endif

class SettingDspMixin : public virtual DspInterface {
 public:
  basic::SettingMgrInterface* get_setting_mgr() override { return &setting_mgr; }
  SettingMgr& get_settings() { return setting_mgr; }
  // Called by the DSP's init: names the section and registers the host-order map; its result is the init's.
  int load_initial_settings();

 protected:
  SettingMgr setting_mgr;
};

class ProgStLdInterface {
 public:
  virtual ~ProgStLdInterface() = default;
  virtual int load_program(ProgramSlot& out, const ProgramSlot& from, const ProgramSlot& to, double pos) = 0;

  void store_program(int i, const ProgramSlot& slot);
  void get_program(int i, ProgramSlot& slot) { slot = bank->use_program(i); }
  void apply(const ProgramSlot& slot) { dsp->set_program(slot); }
  void read_current(ProgramSlot& slot) { dsp->get_program(slot); }
  void fade_step(const ProgramSlot& from, const ProgramSlot& to, double pos);

  BankManager* bank = nullptr;
  HostGuiInterface* host = nullptr;
  DspInterface* dsp = nullptr;
};

class ProgStLdDefault : public ProgStLdInterface {
 public:
  int load_program(ProgramSlot& out, const ProgramSlot& from, const ProgramSlot& to, double pos) override;
};

}  // namespace mppi
