// Reads arbitrary bytes as a pattern file of the kind the first byte chooses (0-2). A pattern that is taken
// has 1 to 256 rows and a whole buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/formats/vqp.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);
  if (size == 0) return 0;
  const std::uint8_t kind = data[0] % 3;
  if (sorv::ReadPatternFile(std::span(data + 1, size - 1), 0, kind)) return 0;
  const bool drum = kind == sorv::kDrumPatternKind;
  const std::uint16_t rows = drum ? sorv::DrumPatternRows[0] : sorv::PatternRows[0];
  if (rows < 1 || rows > sorv::kMaxRows) std::abort();
  if ((drum ? sorv::DrumPatternData[0] : sorv::PatternData[0]) == nullptr) std::abort();
  static_cast<void>(sorv::BuildPatternFile(0, kind));
  return 0;
}
