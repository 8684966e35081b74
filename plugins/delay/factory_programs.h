#pragma once
// The factory programs as a table that people read: each program names the parameters it changes from
// the defaults, with plain values (beats, Hz, linear gains, -1..1 pans, flag bits). make_banks turns the
// table into the two QBPB bank resources.
#include <vector>

namespace dravelin {

struct ProgramSetting {
  const char* parameter;
  double value;
};

struct FactoryProgram {
  const char* name;
  std::vector<ProgramSetting> settings;
};

// The 34 programs of the bank "static_presets", in bank order.
const std::vector<FactoryProgram>& static_programs();
// The 8 programs of the bank "DEFAULT_PRESET_BANK", as numbers of static programs.
const std::vector<int>& default_bank_programs();

}  // namespace dravelin
