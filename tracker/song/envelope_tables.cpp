/*
 * Turns the volume and panning envelopes of instruments into tables with one value per tick, while
 * the audio lock keeps the mixer out. BuildEnvelopeTables takes one instrument or the whole range,
 * BuildOne chooses which of its two envelopes to draw, and Render fills the table with straight
 * lines between neighbouring points. StoreValue brings every value into the range of the table's
 * type.
 */
#include "tracker/song/envelope_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {

OffsetArray<TEnvelopeTable, 1, 255> EnvelopeTables{};

namespace {

// Envelope values are 0 to 64 in any sane file; anything a file puts beyond what the table type holds is
// held at its limit instead of wrapping.
template <typename T>
T StoreValue(float value, float scale) {
  // With scale 256 a volume of 64 becomes 16384; a value of 200 would be 51200 and is held at
  // 32767.
  const float v = std::trunc(value * scale);
  constexpr float lo = static_cast<float>(std::numeric_limits<T>::min());
  constexpr float hi = static_cast<float>(std::numeric_limits<T>::max());
  return static_cast<T>(std::clamp(v, lo, hi));
}

std::uint16_t PointPosition(const TEnvelope& envelope, int index) {
  // An index past the point array gives tick 0 instead of a read beyond the array.
  return index < kEnvelopePoints ? envelope.Points[index].Position : 0;
}

template <typename T, std::size_t N>
void Render(const TEnvelope& envelope, float scale, std::array<T, N>& table, TEnvelopePositions& positions) {
  const int count = std::min<int>(envelope.PointCount, kEnvelopePoints);
  // Without points only the positions are cleared; the table keeps its earlier values.
  if (count == 0) {
    positions = {};
    return;
  }
  const TEnvelopePoint& last = envelope.Points[count - 1];
  // Filled first, so that every tick the segments below do not reach holds the last point's value.
  table.fill(StoreValue<T>(static_cast<float>(last.Value), scale));
  positions.End = last.Position;
  positions.Sustain = PointPosition(envelope, envelope.SustainPoint);
  positions.LoopStart = PointPosition(envelope, envelope.LoopStart);
  positions.LoopEnd = PointPosition(envelope, envelope.LoopEnd);

  for (int k = 0; k + 1 < count; ++k) {
    const TEnvelopePoint& from = envelope.Points[k];
    const TEnvelopePoint& to = envelope.Points[k + 1];
    float v = static_cast<float>(from.Value);
    int span = int{to.Position} - int{from.Position};
    // Two points on one tick would divide by zero.
    if (span == 0) span = 1;
    const float step = (static_cast<float>(to.Value) - v) / static_cast<float>(span);
    const int first = from.Position;
    const int last_tick = std::min<int>(to.Position, kEnvelopeLastDrawnTick);
    // The end tick is drawn too, but the next segment redraws it from its own point, so rounding
    // gathered in v is not carried on.
    for (int t = first; t <= last_tick; ++t) {
      table[t] = StoreValue<T>(v, scale);
      v += step;
    }
  }
}

void BuildOne(int instrument, std::uint8_t which) {
  TEnvelopeTable& table = EnvelopeTables[instrument];
  const auto& envelopes = InstrumentEnvelopes[instrument];
  // Each test shuts out only the opposite choice, so 0 draws both.
  if (which != kBuildPanningEnvelope)
    Render(envelopes[kVolumeEnvelope], 256.0f, table.Volume, table.VolumePositions);
  if (which != kBuildVolumeEnvelope)
    Render(envelopes[kPanningEnvelope], 1.0f, table.Panning, table.PanningPositions);
}

}  // namespace

void BuildEnvelopeTables(std::uint8_t instrument, std::uint8_t which) {
  // The mixer reads the tables while it plays.
  AudioLockGuard lock;
  if (instrument != 0) {
    BuildOne(instrument, which);
    return;
  }
  // An int counter can pass 255 and end the loop; a std::uint8_t would wrap to 0.
  for (int i = 1; i <= kInstrumentSlots; ++i) BuildOne(i, which);
}

}  // namespace sorv
