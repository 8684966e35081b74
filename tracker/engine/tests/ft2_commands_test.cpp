/*
 * Runs FastTracker effects tick by tick on one playing voice and checks the volume, pitch, panning
 * and tempo they leave behind. Effect and Column build a pattern cell and call the engine's
 * dispatcher for a range of ticks. Voice state and effect memories survive between calls, so later
 * lines of a test often depend on the values that earlier ones stored.
 */
#include "tracker/engine/ft2_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tracker/engine/command_support.h"
#include "tracker/engine/tests/player_fixture.h"

namespace sorv {
namespace {

using testing::PlayerTest;
using testing::PostedMessage;

class FastTrackerTest : public PlayerTest {
 public:
  void SetUp() override {
    PlayerTest::SetUp();
    TVoice& v = PlayingVoice();
    v.Instrument = 1;
  }
  // A module-mode cell with command 0 through the player's own dispatch, for the ticks of one row.
  void Effect(std::uint8_t effect, std::uint8_t value, int first_tick, int last_tick, std::uint8_t note = 0) {
    // The note goes in the cell because some effects need one: the sample offset below is tested
    // with note 49.
    TPatternCell cell{note, 0, 0, 0, kCmdFastTracker, value, effect};
    MixTrack = 0;
    for (int tick = first_tick; tick <= last_tick; ++tick) {
      FastTrackerEffect(effect, 0, value, static_cast<std::uint16_t>(tick), Voice(), {&cell, nullptr});
    }
  }
  void Column(std::uint8_t volume, int first_tick, int last_tick) {
    TXMPatternCell cell{0, 0, volume, 0, 0};
    MixTrack = 0;
    // Both ends are included, so 0 to 5 is a full row of six ticks, and an effect that skips tick
    // 0 acts five times.
    for (int tick = first_tick; tick <= last_tick; ++tick) {
      FastTrackerEffect(0, volume, 0, static_cast<std::uint16_t>(tick), Voice(), {nullptr, &cell});
    }
  }
  // Step is a playback ratio: 1.0 gives 0 semitones and 2.0 gives 12.
  static double Semitones(double step) { return 12.0 * std::log2(step); }
};

TEST_F(FastTrackerTest, EmptyCellAfterVibratoReturnsToTheTarget) {
  Effect(kFTPortamentoUp, 0x10, 0, 5);  // a semitone a tick at ticks 1+
  EXPECT_NEAR(Semitones(Voice().Step), 5.0, 1e-6);
  Effect(kFTVibrato, 0x44, 0, 5);
  EXPECT_TRUE(Voice().Flags & kVoicePitchModulated);
  // Arpeggio with value 0 is what an empty cell sends. It drops the vibrato and also the five
  // semitones of portamento, as the target pitch is still 1.0.
  Effect(kFTArpeggio, 0x00, 0, 0);
  EXPECT_FALSE(Voice().Flags & kVoicePitchModulated);
  EXPECT_DOUBLE_EQ(Voice().Step, 1.0);
  EXPECT_DOUBLE_EQ(FixedStep(Voice()), 1.0);
}

TEST_F(FastTrackerTest, OffsetSharesItsMemoryWithTheVolumeSlide) {
  Effect(kFTVolumeSlide, 0x05, 0, 1);
  EXPECT_EQ(Voice().Volume, 16384 - 5 * 512);
  // A zero value takes the 5 kept by the slide, so the sample starts at 5 x 256 = 1280.
  Effect(kFTSampleOffset, 0x00, 0, 0, 49);
  EXPECT_EQ(Voice().Position, 5u * 256);
}

TEST_F(FastTrackerTest, NoteDelayZeroDoesNothing) {
  // With the sample data cleared, a note started by the delay effect would show as a pointer that
  // is no longer null.
  Voice().Data = nullptr;
  Effect(kFTExtended, 0xD0, 0, 5, 49);
  EXPECT_EQ(Voice().Data, nullptr);
}

TEST_F(FastTrackerTest, MultiRetriggerWithoutIntervalEveryTickAndItsVolumeTable) {
  std::vector<int> volumes;
  for (int tick = 0; tick < 3; ++tick) {
    Voice().Position = 100;
    Effect(kFTMultiRetrigger, 0x60, tick, tick);  // x 6: times 11/16, every tick
    EXPECT_EQ(Voice().Position, 0u) << tick;
    volumes.push_back(Voice().Volume);
  }
  // The factor applies to the previous result: 16384, 11264, 7744, 5324.
  EXPECT_EQ(volumes, (std::vector<int>{16384 * 11 / 16, 7744, 5324}));
  EXPECT_TRUE(TrackVoices[0].Voices[1].Flags & kVoiceCut);  // the old sound fades out on voice 1
}

TEST_F(FastTrackerTest, SpeedAndTempo) {
  Effect(kFTSpeedTempo, 0x00, 0, 0);
  EXPECT_EQ(TicksPerLine, 6);
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 882.0);
  // 0x1F is the highest value read as a speed; from 0x20 on the value is a tempo. A tempo of 125
  // gives 110250 / 125 = 882 samples per tick.
  Effect(kFTSpeedTempo, 0x1F, 0, 0);
  EXPECT_EQ(TicksPerLine, 31);
  Effect(kFTSpeedTempo, 0x7D, 0, 0);
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 882.0);
  Effect(kFTSpeedTempo, 0x20, 0, 0);
  EXPECT_DOUBLE_EQ(SamplesPerTick, 110250.0 / 32);
  // The value 0, which changes nothing, still posts its message.
  EXPECT_EQ(shell.posted.size(), 4u);
}

TEST_F(FastTrackerTest, VolumeColumnAboveFullScale) {
  Column(0x55, 0, 0);
  // 0x55 - 16 is 69 units, or 35328: the column is not limited to the usual 64 units.
  EXPECT_EQ(Voice().Volume, (0x55 - 16) * 512);
  EXPECT_GT(Voice().Volume, 32768);
  Column(0x62, 0, 2);  // down 2 units at ticks 1+, not below 0
  EXPECT_EQ(Voice().Volume, (0x55 - 16) * 512 - 4 * 512);
  Voice().Panning = 128;
  Column(0xE0 | 3, 0, 1);  // right by 3 at every tick
  EXPECT_EQ(Voice().Panning, 134);
  Column(0xF2, 0, 0);  // tone portamento acts at ticks 1+ only
  // The low digit is kept in the high one, 2 becoming 0x20, even on tick 0 when the pitch does not
  // move yet.
  EXPECT_EQ(Voice().TonePortaMemory, 0x20);
}

TEST_F(FastTrackerTest, GlobalVolumeAndKeyOff) {
  Effect(kFTGlobalVolume, 0x40, 0, 0);
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 32768);
  Effect(kFTGlobalVolume, 0xFF, 0, 0);
  // 0xFF x 512 would not fit in 16 bits, so the volume stops at 65535.
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 65535);
  Effect(kFTGlobalVolumeSlide, 0x01, 0, 1);  // every tick
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 65535 - 1024);
  Effect(kFTKeyOff, 0x00, 0, 0);  // no volume envelope: silent
  EXPECT_EQ(Voice().Volume, 0);
  EXPECT_TRUE(Voice().Flags & kVoiceKeyOff);
  EXPECT_TRUE(Voice().Flags & kVoiceFadeOut);
}

TEST_F(FastTrackerTest, TremorOnPhaseLastsTwoTicksMore) {
  std::vector<int> on;
  for (int tick = 0; tick < 8; ++tick) {
    Effect(kFTTremor, 0x11, tick, tick);
    on.push_back(Voice().Volume != 0);
  }
  // With both digits at 1 the sound is on for three ticks and off for two, then the cycle starts
  // again.
  EXPECT_EQ(on, (std::vector<int>{1, 1, 1, 0, 0, 1, 1, 1}));
}

TEST_F(FastTrackerTest, ExtraFinePortamentoMovesASixtyFourthSemitone) {
  // Four ticks give one step of 4/64, so the effect acts once a row.
  Effect(kFTExtraFinePorta, 0x14, 0, 3);
  EXPECT_NEAR(Semitones(Voice().Step), 4.0 / 64, 1e-6);
  Effect(kFTExtraFinePorta, 0x20, 0, 0);  // the kept 4
  EXPECT_NEAR(Semitones(Voice().Step), 0.0, 1e-6);
}

TEST_F(FastTrackerTest, FinePortamentoAndFineVolumeMemories) {
  Effect(kFTExtended, 0x18, 0, 3);  // tick 0 only: half a semitone up
  EXPECT_NEAR(Semitones(Voice().Step), 0.5, 1e-6);
  Effect(kFTExtended, 0x20, 0, 0);  // the kept 8, down
  EXPECT_NEAR(Semitones(Voice().Step), 0.0, 1e-6);
  Effect(kFTExtended, 0xA3, 0, 2);
  // 0xB0 has no amount of its own and takes back the 3 units added by 0xA3.
  Effect(kFTExtended, 0xB0, 0, 0);
  EXPECT_EQ(Voice().Volume, 16384);
  Effect(kFTExtended, 0xC2, 0, 2);
  // The row runs through tick 2, where the note cut sets the volume to 0.
  EXPECT_EQ(Voice().Volume, 0);
}

}  // namespace
}  // namespace sorv
