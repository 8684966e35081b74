// Writes the filter's two factory banks (the same bytes) from the program table:
// make_banks STATIC_FILE DEFAULT_FILE.
#include <cstdio>

#include "plugins/filter/factory_programs.h"
#include "plugins/framework/bank.h"

// Copies each factory program's name and values, narrowed to float, into a slot of one bank in
// memory, then saves that bank to both paths. It returns 2 for a wrong argument count and 1 at the
// first file that can't be written, so a failed first file means the second isn't tried.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_banks STATIC_FILE DEFAULT_FILE\n");
    return 2;
  }
  const auto& programs = sklenvoy::factory_programs();
  mppi::BankManager bank;
  bank.set_nbr_programs(static_cast<int>(programs.size()));
  for (std::size_t p = 0; p < programs.size(); ++p) {
    mppi::ProgramSlot& slot = bank.use_program(static_cast<int>(p));
    slot.set_name(programs[p].name);
    slot.resize_values(static_cast<int>(programs[p].values.size()));
    for (std::size_t i = 0; i < programs[p].values.size(); ++i)
      slot.set_value(static_cast<int>(i), static_cast<float>(programs[p].values[i]));
  }
  for (int f = 1; f <= 2; ++f) {
    if (const int r = mppi::save_bank_file(argv[f], bank); r != 0) {
      std::fprintf(stderr, "make_banks: cannot write %s (%d)\n", argv[f], r);
      return 1;
    }
  }
  return 0;
}
