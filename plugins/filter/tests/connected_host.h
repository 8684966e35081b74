#pragma once
// A host for the filter's DSP with both pins' channels connected and nothing else: for the editor tests and
// the benchmark, which drive the DSP directly.
#include "plugins/framework/interfaces.h"

namespace sklenvoy::testing {

class FakeDspHost : public mppi::HostDspInterface {
 public:
  double get_info_num(const char*) override { return 0; }
  void get_time_info(mppi::HostTimeInfo& info) override { info.no_time_info = true; }
  bool is_input_connected(int, int) override { return true; }
  bool is_output_connected(int, int) override { return true; }
  mppi::MidiMgr* get_midi_mgr() override { return nullptr; }
  mppi::ParamReorder* get_param_reorder() override { return nullptr; }
};

}  // namespace sklenvoy::testing
