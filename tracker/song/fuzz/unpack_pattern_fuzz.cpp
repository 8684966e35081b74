// Unpacks arbitrary data as a packed module-mode pattern. The first byte chooses the row count (1 to 256).
// Whatever the data, the unpacked buffer must pack and unpack to itself.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "tracker/song/pattern_packing.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int rows = data[0] + 1;
  const std::span<const std::uint8_t> packed(data + 1, size - 1);
  std::vector<std::uint8_t> buffer(sorv::kPatternBytes, 0);
  sorv::UnpackPatternCells(packed, rows, buffer);

  const std::vector<std::uint8_t> repacked = sorv::PackPatternCells(buffer, rows, sorv::kMaxTracks);
  std::vector<std::uint8_t> again(sorv::kPatternBytes, 0);
  if (!sorv::UnpackPatternCells(repacked, rows, again) || again != buffer) std::abort();

  const sorv::PatternBuffer owned = sorv::UnpackPattern(packed, static_cast<std::uint16_t>(rows));
  if (!owned) std::abort();
  return 0;
}
