// Unpacks arbitrary data as an XM-packed FT2-mode pattern. The first byte chooses the track count (0 to 64
// and beyond, which reads as 64). Whatever the data, the unpacked buffer must pack and unpack to itself.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "tracker/song/pattern_packing.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int tracks = data[0] % 80;
  const std::span<const std::uint8_t> packed(data + 1, size - 1);
  std::vector<std::uint8_t> buffer(sorv::kXMPatternBytes, 0);
  sorv::UnpackXMPatternCells(packed, tracks, buffer);

  if (tracks > 0) {
    const int used = tracks < sorv::kMaxTracks ? tracks : sorv::kMaxTracks;
    const std::vector<std::uint8_t> repacked = sorv::PackXMPatternCells(buffer, sorv::kMaxRows, used);
    std::vector<std::uint8_t> again(sorv::kXMPatternBytes, 0);
    if (!sorv::UnpackXMPatternCells(repacked, used, again) || again != buffer) std::abort();
  }

  const sorv::PatternBuffer owned = sorv::UnpackXMPattern(packed, tracks);
  if (!owned) std::abort();
  return 0;
}
