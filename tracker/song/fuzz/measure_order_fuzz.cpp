// Measures one order position over a pattern whose cells come from the input: the first bytes choose the
// mode, the track count, the rows and the row range; the rest fills the pattern buffer. The measurement must
// end (pattern loops cannot make it run forever) and stay inside the pattern.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  static std::vector<std::uint8_t> pattern(sorv::kPatternBytes);
  std::fill(pattern.begin(), pattern.end(), 0);
  const bool ft2 = data[0] & 1;
  const std::size_t bytes = ft2 ? sorv::kXMPatternBytes : sorv::kPatternBytes;
  std::memcpy(pattern.data(), data + 8, std::min(size - 8, bytes));

  sorv::FT2Mode = ft2;
  sorv::TrackCount = static_cast<std::uint16_t>(data[1] % 70);
  sorv::PatternData[0] = pattern.data();
  sorv::PatternRows[0] = static_cast<std::uint16_t>(data[2] + 1);
  sorv::OrderList[data[3]] = 0;

  sorv::MeasureState state;
  state.OrderPosition = data[3];
  state.TicksPerLine = data[4];
  state.LinesPerBeat = static_cast<std::uint8_t>(data[4] >> 4);
  state.SamplesPerTick = static_cast<float>(data[5]) * 16.0f;
  sorv::MeasureOrderPosition(state, 44100, data[6], data[7], false);
  state.OrderPosition = data[3];
  sorv::MeasureOrderPosition(state, 48000, 0, 0, true);
  sorv::PatternData[0] = nullptr;
  return 0;
}
