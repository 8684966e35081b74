// Reads arbitrary bytes as a MOD module. A file that is accepted must leave a song the player can use:
// notes in range, loops inside their samples, a track count the patterns hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/formats/mod.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);

  if (!sorv::ReadMODModule(std::span<const std::uint8_t>(data, size))) return 0;
  if (sorv::TrackCount < sorv::kMODMinTracks || sorv::TrackCount > sorv::kMODMaxTracks) std::abort();
  if (sorv::SongLength < 1 || sorv::SongLength > 128) std::abort();
  for (int p = 0; p < sorv::PatternCount; ++p) {
    if (sorv::PatternData[p] == nullptr) std::abort();
    for (int row = 0; row < sorv::kMODRows; ++row)
      for (int track = 0; track < sorv::TrackCount; ++track)
        if (sorv::XMPatternCellAt(sorv::PatternData[p], row, track)->Note > sorv::kLastNote) std::abort();
  }
  for (int i = 1; i <= sorv::InstrumentCount; ++i) {
    const sorv::TXMSampleHeader& h = sorv::XMSamples[i][0];
    if (h.LoopEnd > h.Frames || (h.LoopType != 0 && h.LoopStart >= h.LoopEnd)) std::abort();
    if ((sorv::XMSampleData[i][0] != nullptr) != (h.Length > 0)) std::abort();
  }
  return 0;
}
