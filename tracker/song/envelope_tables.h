#pragma once
// Volume and panning envelopes rendered to one value per tick, so that the player never interpolates while it
// renders. Rebuilt whenever an instrument's volume or panning envelope changes.
#include <array>
#include <cstdint>

#include "tracker/song/offset_array.h"

namespace sorv {

inline constexpr int kEnvelopeTableTicks = 400;
// Segments are drawn up to this tick; later ticks always hold the last point's value.
inline constexpr int kEnvelopeLastDrawnTick = 323;

// Tick positions of an envelope's last point, sustain point and loop points.
struct TEnvelopePositions {
  std::uint16_t End;
  std::uint16_t Sustain;
  std::uint16_t LoopStart;
  std::uint16_t LoopEnd;
};

struct TEnvelopeTable {
  std::array<std::int16_t, kEnvelopeTableTicks> Volume;  // 256 x the envelope value
  std::array<std::uint8_t, kEnvelopeTableTicks> Panning;
  TEnvelopePositions VolumePositions;
  TEnvelopePositions PanningPositions;
};

extern OffsetArray<TEnvelopeTable, 1, 255> EnvelopeTables;

inline constexpr std::uint8_t kBuildBothEnvelopes = 0;
inline constexpr std::uint8_t kBuildVolumeEnvelope = 1;
inline constexpr std::uint8_t kBuildPanningEnvelope = 2;

// instrument 0 renders instruments 1 to 255; which: 0 both, 1 volume, 2 panning.
void BuildEnvelopeTables(std::uint8_t instrument, std::uint8_t which);

}  // namespace sorv
