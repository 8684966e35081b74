// Reads arbitrary bytes as an instrument file into instrument 1 of a song that is reset each time. What is
// taken must hold at most 64 entries and 16 points per envelope, and every sample it names has its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/formats/vqi.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);
  sorv::ResetModule(sorv::kResetAll);
  if (sorv::ReadInstrumentFile(std::span(data, size), 1)) return 0;
  const sorv::TInstrument& record = sorv::Instruments[1];
  if (record.SampleCount > sorv::kInstrumentSampleEntries) std::abort();
  for (const sorv::TEnvelope& e : sorv::InstrumentEnvelopes[1])
    if (e.PointCount > sorv::kEnvelopePoints) std::abort();
  for (int k = 0; k < record.SampleCount; ++k) {
    const int s = sorv::InstrumentSamples[1][k].Sample;
    if (sorv::Samples[s].Length != 0 && sorv::SampleData[s] == nullptr) std::abort();
  }
  static_cast<void>(sorv::BuildInstrumentFile(1, 0));
  return 0;
}
