// Writes the test plug-in's factory bank: make_test_bank FILE EXTRA_BYTES.
#include <cstdio>
#include <cstdlib>

#include "plugins/framework/bank.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int extra = std::atoi(argv[2]);
  mppi::BankManager bank;
  const char* names[] = {"Unity", "Half", "Wide LFO"};
  const float gains[] = {0.5f, 0.25f, 0.75f};
  // The program count is set before any slot is filled.
  bank.set_nbr_programs(3);
  for (int p = 0; p < 3; ++p) {
    mppi::ProgramSlot& slot = bank.use_program(p);
    slot.set_name(names[p]);
    // Program 2 gets 0.75, 0.5, 1.0, 6/14, 1.0, 0; the MIDI and editor tests expect these numbers,
    // so change them together.
    slot.values = {gains[p], p * 0.25f, p * 0.5f, 6.0f / 14.0f, 1.0f, 0.0f};
    // Each program's extra bytes repeat its own value, 0xA0 to 0xA2, so mixed-up slots show.
    slot.extra.assign(static_cast<std::size_t>(extra), static_cast<std::uint8_t>(0xA0 + p));
  }
  const int r = mppi::save_bank_file(argv[1], bank);
  if (r != 0) std::fprintf(stderr, "make_test_bank: %d\n", r);
  return r == 0 ? 0 : 1;
}
