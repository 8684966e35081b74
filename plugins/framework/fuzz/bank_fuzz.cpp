// Arbitrary bytes read as a QBPB image, as a bare bank and as one program. A bank that was taken must be
// written again and read back to the same bytes; one that was refused must leave the target as it was.
#include <cstdlib>
#include <vector>

#include "plugins/framework/bank.h"

namespace {

std::vector<std::uint8_t> bytesOf(basic::SerializableInterface& s) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(s.get_size()));
  if (s.write(b.data()) != 0) b.clear();
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mppi::BankManager bank;
  bank.use_program(0).values = {0.5f};
  const std::vector<std::uint8_t> before = bytesOf(bank);
  const int r = mppi::read_bank_memory(data, size, bank, false);
  if (r != 0) {
    if (bytesOf(bank) != before) std::abort();
  } else if (bank.get_nbr_programs() > 0) {
    const std::vector<std::uint8_t> image = mppi::bank_file_image(bank);
    if (!image.empty()) {
      mppi::BankManager again;
      if (mppi::read_bank_memory(image.data(), image.size(), again, false) != 0) std::abort();
      if (mppi::bank_file_image(again) != image) std::abort();
    }
  }
  mppi::BankManager strict;
  mppi::parse_bank(data, size, strict, true);
  mppi::ProgramSlot program;
  program.read(data, size);
  return 0;
}
