#pragma once
// The map between the host's parameter order and the DSP's internal order; the identity unless a setting
// file gave another.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/framework/settings.h"

namespace mppi {

class DspInterface;

class ParamReorder : public basic::SettingClientInterface {
 public:
  // Saved as the data key "parameter_reorder_map", a list of one text per host position.
  int save_setting(basic::ConfKeyMulti& root) override;
  int load_setting(basic::ConfKeyMulti& root) override;
  void init(DspInterface* dsp);
  int to_internal(int i) const { return i < 0 || i >= count ? i : to_dsp[static_cast<std::size_t>(i)]; }
  int to_external(int i) const { return i < 0 || i >= count ? i : to_host[static_cast<std::size_t>(i)]; }

  // The saved form: one text per host position, "<internal index>_<name>" with every character that is
  // not a letter or digit made '_'.
  std::vector<std::string> saved_list() const;
  // Takes a saved list (an item that is not a text is nullopt); always leaves a complete permutation.
  void load_list(const std::vector<std::optional<std::string>>& items);

  DspInterface* dsp = nullptr;
  std::int32_t count = 0;
  std::vector<std::int32_t> to_host;
  std::vector<std::int32_t> to_dsp;
};

}  // namespace mppi
