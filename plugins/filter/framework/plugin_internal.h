#pragma once
// The older framework's parameter registration: the DSP's parameters in registration order, and two typed
// lists that hold only the parameters of their type (MIDI-modulated, multi-modulated). Not itself a DSP
// part: the DSP root derives from DspInterface on its own.
#include <cstdint>
#include <vector>

#include "plugins/framework/params.h"
#include "plugins/framework/time_conv.h"

namespace mppi {

class FullLfoParamBase;

class PluginInternal {
 public:
  PluginInternal() = default;
  virtual ~PluginInternal() = default;
  virtual void add_param(basic::SharedPtr<NormalizedParamInterface> param);
  virtual void add_to_list_c(std::intptr_t value) { list_c.push_back(value); }
  virtual void add_lfo(FullLfoParamBase* lfo);
  virtual void add_to_list_b(std::intptr_t value) { list_b.push_back(value); }
  virtual BeatTimeConv* get_time_conv() { return &time_conv; }
  virtual void recompute_lfo_periods();

  int get_nbr_registered() const { return nbr_params; }
  NormalizedParamInterface* registered(int i) const { return params.at(static_cast<std::size_t>(i)).get(); }
  const std::vector<MidiModParam*>& get_mod_params() const { return mod_params; }
  const std::vector<MultiModParam*>& get_multi_mod_params() const { return multi_mod_params; }
  int get_lfo_count() const { return static_cast<int>(list_a.size()); }

 protected:
  std::vector<basic::SharedPtr<NormalizedParamInterface>> params;
  std::vector<FullLfoParamBase*> list_a;  // the LFO blocks
  std::vector<std::intptr_t> list_b, list_c;
  std::vector<MidiModParam*> mod_params;
  std::vector<MultiModParam*> multi_mod_params;
  std::int32_t nbr_params = 0;
  BeatTimeConv time_conv;
};

}  // namespace mppi
