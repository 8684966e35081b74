// Reads arbitrary bytes as an envelope file into an automation envelope (first byte below 128: its number,
// 0-15) or into an instrument envelope. What is taken holds no more points than its envelope has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/formats/vqe.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);
  if (size == 0) return 0;
  const bool automation = data[0] < 128;
  const int envelope = automation ? data[0] % 16 : sorv::kInstrumentEnvelopeNumber;
  const int owner = automation ? 2 : 3;
  const int index = automation ? 100 : data[0] % 4;
  if (sorv::ReadEnvelopeFile(std::span(data + 1, size - 1), owner, index, envelope)) return 0;
  if (automation) {
    const sorv::TAutomationBlock* block = sorv::AutomationTable[owner][index].Envelopes;
    if (block != nullptr && (*block)[envelope].PointCount > sorv::kAutomationPoints) std::abort();
  } else if (sorv::InstrumentEnvelopes[owner][index].PointCount > sorv::kEnvelopePoints) {
    std::abort();
  }
  static_cast<void>(sorv::BuildEnvelopeFile(owner, index, envelope));
  return 0;
}
