/*
 * Files each registered parameter in order and again under its modulated types, and recomputes the
 * periods of the LFO blocks together.
 */
#include <stdexcept>

#include "plugins/framework/plugin_core.h"

namespace mppi {

void PluginInternal::add_param(basic::SharedPtr<NormalizedParamInterface> param) {
  // These are borrowed pointers; the shared pointer stored in params keeps their object alive.
  auto* modulated = dynamic_cast<MidiModParam*>(param.get());
  auto* multi = dynamic_cast<MultiModParam*>(param.get());
  params.push_back(param);
  ++nbr_params;
  if (modulated) mod_params.push_back(modulated);
  if (multi) multi_mod_params.push_back(multi);
}

void PluginInternal::add_lfo(FullLfoParamBase* lfo) {
  if (!lfo) throw std::invalid_argument("PluginInternal::add_lfo: no LFO block");
  list_a.push_back(lfo);
}

void PluginInternal::recompute_lfo_periods() {
  for (FullLfoParamBase* lfo : list_a) lfo->recompute_period();
}

}  // namespace mppi
