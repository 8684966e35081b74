// Writes the delay's factory banks from the program table: make_banks STATIC_FILE DEFAULT_FILE.
// Each program starts from the defaults of a freshly started DSP and takes the table's plain values
// through the parameters' own mappings, so program 0 holds exactly the defaults.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "plugins/delay/algo.h"
#include "plugins/delay/factory_programs.h"
#include "plugins/framework/bank.h"

// Returns 2 for a wrong argument count and 1 for a failed start, a bad table entry or a failed
// write. The whole table is checked before the first file is written, so a bad entry leaves both
// files untouched.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_banks STATIC_FILE DEFAULT_FILE\n");
    return 2;
  }
  dravelin::Algo dsp;
  if (dsp.init() != 0) return 1;
  dsp.start();
  // The table refers to parameters by name, so their positions are looked up here and the table
  // need not follow their order.
  std::map<std::string, int> index;
  for (int i = 0; i < dsp.get_nbr_param(); ++i) {
    char name[129];
    dsp.get_param(i)->get_name(name, sizeof name);
    index[name] = i;
  }
  mppi::ProgramSlot defaults;
  dsp.get_all_params(defaults);

  const auto& programs = dravelin::static_programs();
  mppi::BankManager bank;
  bank.set_nbr_programs(static_cast<int>(programs.size()));
  for (std::size_t p = 0; p < programs.size(); ++p) {
    mppi::ProgramSlot& slot = bank.use_program(static_cast<int>(p));
    // Copying all the defaults first means that a program's settings need to list just what
    // differs from them.
    slot.values = defaults.values;
    slot.set_name(programs[p].name);
    for (const auto& [parameter, value] : programs[p].settings) {
      const auto found = index.find(parameter);
      if (found == index.end()) {
        std::fprintf(stderr, "make_banks: program \"%s\": no parameter \"%s\"\n", programs[p].name,
                     parameter);
        return 1;
      }
      const float n = dsp.get_param(found->second)->to_norm(value);
      // Written as a negated range test so that a NaN, which fails both comparisons, is refused
      // too.
      if (!(n >= 0.0f && n <= 1.0f)) {
        std::fprintf(stderr, "make_banks: program \"%s\": %s %g is out of range\n", programs[p].name,
                     parameter, value);
        return 1;
      }
      slot.values[static_cast<std::size_t>(found->second)] = n;
    }
  }
  int r = mppi::save_bank_file(argv[1], bank);
  if (r != 0) {
    std::fprintf(stderr, "make_banks: cannot write %s (%d)\n", argv[1], r);
    return 1;
  }
  const auto& chosen = dravelin::default_bank_programs();
  mppi::BankManager second;
  second.set_nbr_programs(static_cast<int>(chosen.size()));
  // The slots are copied from the finished first bank, so a chosen program has the same values in
  // both files.
  for (std::size_t i = 0; i < chosen.size(); ++i)
    second.use_program(static_cast<int>(i)) = bank.use_program(chosen[i]);
  r = mppi::save_bank_file(argv[2], second);
  if (r != 0) {
    std::fprintf(stderr, "make_banks: cannot write %s (%d)\n", argv[2], r);
    return 1;
  }
  return 0;
}
