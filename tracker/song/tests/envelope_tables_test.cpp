/*
 * Checks how envelope points are turned into tables with one value per tick. The tests set up
 * InstrumentEnvelopes, call BuildEnvelopeTables for an instrument and compare the matching entry
 * of EnvelopeTables. Volume values are stored times 256, panning values as they are, and the
 * position fields hold ticks, not point indices.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "tracker/song/envelope_tables.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv {
namespace {

using testing::SongFixture;

// Sets the count and the given points only; flags, sustain and loop fields and later points keep
// what they had. The envelope has 16 points, so the list must not be longer.
void SetPoints(TEnvelope& envelope, std::initializer_list<std::pair<int, int>> points) {
  envelope.PointCount = static_cast<std::uint8_t>(points.size());
  int k = 0;
  for (const auto& [position, value] : points) {
    envelope.Points[k].Position = static_cast<std::uint16_t>(position);
    envelope.Points[k].Value = static_cast<std::uint16_t>(value);
    ++k;
  }
}

TEST_F(SongFixture, VolumeSegmentsAreDrawnTickByTickAndTruncated) {
  // The value falls from 64 to 0 in 10 ticks, 6.4 a tick. Scaling by 256 happens before the
  // fraction is dropped, so tick 1 gives 14745 and not 57 x 256.
  SetPoints(InstrumentEnvelopes[1][kVolumeEnvelope], {{0, 64}, {10, 0}});
  BuildEnvelopeTables(1, kBuildVolumeEnvelope);
  const auto& table = EnvelopeTables[1].Volume;
  EXPECT_EQ(table[0], 16384);
  EXPECT_EQ(table[1], 14745);  // 57.6 x 256 = 14745.6
  EXPECT_EQ(table[5], 8191);   // the value grows by single-precision steps: 31.999998 x 256
  EXPECT_EQ(table[10], 0);
  for (int t = 11; t < kEnvelopeTableTicks; ++t) ASSERT_EQ(table[t], 0) << t;
  EXPECT_EQ(EnvelopeTables[1].VolumePositions.End, 10);
}

TEST_F(SongFixture, OnePointFillsTheWholeTable) {
  SetPoints(InstrumentEnvelopes[2][kPanningEnvelope], {{5, 32}});
  BuildEnvelopeTables(2, kBuildPanningEnvelope);
  // The value also fills the ticks before the point's own position 5.
  for (int t = 0; t < kEnvelopeTableTicks; ++t) ASSERT_EQ(EnvelopeTables[2].Panning[t], 32) << t;
  EXPECT_EQ(EnvelopeTables[2].PanningPositions.End, 5);
}

TEST_F(SongFixture, SegmentsStopAtTick323) {
  SetPoints(InstrumentEnvelopes[3][kVolumeEnvelope], {{0, 0}, {500, 64}});
  BuildEnvelopeTables(3, kBuildBothEnvelopes);
  const auto& table = EnvelopeTables[3].Volume;
  EXPECT_EQ(table[0], 0);
  EXPECT_LT(table[323], 16384);
  // 323 x 64 / 500 is 41.344, times 256 about 10584. The tolerance of 2 covers the rounding that
  // adds up over the single-precision steps. From tick 324 the table jumps to the last point's
  // value.
  EXPECT_NEAR(table[323], 323 * 64.0 / 500 * 256, 2.0);
  for (int t = 324; t < kEnvelopeTableTicks; ++t) ASSERT_EQ(table[t], 16384) << t;
  EXPECT_EQ(EnvelopeTables[3].VolumePositions.End, 500);
}

TEST_F(SongFixture, AnEmptyEnvelopeKeepsItsTableButLosesItsPositions) {
  // 77 and 9 are markers: the table must still hold the first after the build, while the positions
  // must all be cleared to 0.
  EnvelopeTables[4].Volume.fill(77);
  EnvelopeTables[4].VolumePositions = {9, 9, 9, 9};
  InstrumentEnvelopes[4][kVolumeEnvelope].PointCount = 0;
  BuildEnvelopeTables(4, kBuildVolumeEnvelope);
  EXPECT_EQ(EnvelopeTables[4].Volume[0], 77);
  EXPECT_EQ(EnvelopeTables[4].Volume[399], 77);
  const TEnvelopePositions& p = EnvelopeTables[4].VolumePositions;
  EXPECT_EQ(p.End + p.Sustain + p.LoopStart + p.LoopEnd, 0);
}

TEST_F(SongFixture, SustainAndLoopPositionsComeFromTheirPoints) {
  struct Case {
    int sustain, loop_start, loop_end;
    TEnvelopePositions want;
  };
  // The points lie at ticks 0, 20 and 40, so sustain point 1 gives 20 and loop points 0 and 2 give
  // 0 and 40. End is the last point's tick in each case.
  const Case cases[] = {
      {1, 0, 2, {40, 20, 0, 40}},
      {2, 1, 1, {40, 40, 20, 20}},
      {200, 16, 255, {40, 0, 0, 0}},  // indices beyond the 16 points give position 0
  };
  for (const Case& c : cases) {
    TEnvelope& envelope = InstrumentEnvelopes[5][kPanningEnvelope];
    SetPoints(envelope, {{0, 10}, {20, 30}, {40, 50}});
    envelope.Flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    envelope.SustainPoint = static_cast<std::uint8_t>(c.sustain);
    envelope.LoopStart = static_cast<std::uint8_t>(c.loop_start);
    envelope.LoopEnd = static_cast<std::uint8_t>(c.loop_end);
    BuildEnvelopeTables(5, kBuildPanningEnvelope);
    const TEnvelopePositions& p = EnvelopeTables[5].PanningPositions;
    EXPECT_EQ(p.End, c.want.End);
    EXPECT_EQ(p.Sustain, c.want.Sustain) << c.sustain;
    EXPECT_EQ(p.LoopStart, c.want.LoopStart) << c.loop_start;
    EXPECT_EQ(p.LoopEnd, c.want.LoopEnd) << c.loop_end;
  }
  // Both segments rise by 1 a tick: from 10 at tick 0 to 20 at tick 10, and from 30 at tick 20 to
  // 40 at tick 30.
  EXPECT_EQ(EnvelopeTables[5].Panning[10], 20);
  EXPECT_EQ(EnvelopeTables[5].Panning[30], 40);
}

TEST_F(SongFixture, FadeOutDownToSilenceAndBackwardPointsAreSafe) {
  // Two points at one tick: the step divides by 1; a point before its predecessor is skipped.
  SetPoints(InstrumentEnvelopes[6][kVolumeEnvelope], {{0, 64}, {0, 0}, {30, 32}, {10, 8}});
  BuildEnvelopeTables(6, kBuildVolumeEnvelope);
  const auto& table = EnvelopeTables[6].Volume;
  EXPECT_EQ(table[0], 0);  // the second segment redraws tick 0 with its own start value
  EXPECT_EQ(table[30], 8192);
  // The skipped point at tick 10 draws no segment, but as the last point it still supplies the
  // value for the rest of the table.
  EXPECT_EQ(table[31], 8 * 256);
  EXPECT_EQ(table[399], 8 * 256);
}

TEST_F(SongFixture, ValuesBeyondTheTableRangeAreHeldAtItsLimits) {
  SetPoints(InstrumentEnvelopes[7][kVolumeEnvelope], {{0, 1000}});
  SetPoints(InstrumentEnvelopes[7][kPanningEnvelope], {{0, 1000}});
  InstrumentEnvelopes[7][kVolumeEnvelope].PointCount = 200;  // counts above 16 read as 16
  BuildEnvelopeTables(7, kBuildBothEnvelopes);
  EXPECT_EQ(EnvelopeTables[7].Volume[399], 0);  // point 15, never set, is the last
  InstrumentEnvelopes[7][kVolumeEnvelope].PointCount = 1;
  BuildEnvelopeTables(7, kBuildBothEnvelopes);
  // 1000 x 256 is 256000, which is held at 32767, the largest signed 16-bit value; panning is held
  // at 255, the largest byte.
  EXPECT_EQ(EnvelopeTables[7].Volume[0], 32767);
  EXPECT_EQ(EnvelopeTables[7].Panning[0], 255);
}

TEST_F(SongFixture, InstrumentZeroRendersEveryInstrumentAndWhichChoosesTheEnvelope) {
  SetPoints(InstrumentEnvelopes[1][kVolumeEnvelope], {{0, 1}});
  SetPoints(InstrumentEnvelopes[255][kVolumeEnvelope], {{0, 2}});
  SetPoints(InstrumentEnvelopes[255][kPanningEnvelope], {{0, 3}});
  // The marker 99 shows that a volume-only build leaves the panning table alone, although
  // instrument 255 has a panning point waiting.
  EnvelopeTables[255].Panning.fill(99);
  BuildEnvelopeTables(0, kBuildVolumeEnvelope);
  EXPECT_EQ(EnvelopeTables[1].Volume[0], 256);
  EXPECT_EQ(EnvelopeTables[255].Volume[0], 512);
  EXPECT_EQ(EnvelopeTables[255].Panning[0], 99);
  BuildEnvelopeTables(0, kBuildBothEnvelopes);
  EXPECT_EQ(EnvelopeTables[255].Panning[0], 3);
}

}  // namespace
}  // namespace sorv
