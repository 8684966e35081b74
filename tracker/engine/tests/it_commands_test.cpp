/*
 * Checks the Impulse Tracker letter commands on one playing voice. Letter packs the letter and its
 * value into one command parameter and runs it through the engine's effect dispatcher for a range
 * of ticks. Since voice, track and tempo state carry over from call to call, the tests can show
 * which commands share a value memory and on which ticks a command acts. The forms of the volume
 * slide are covered by a table of cases.
 */
#include "tracker/engine/it_commands.h"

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

class LetterTest : public PlayerTest {
 public:
  void SetUp() override {
    PlayerTest::SetUp();
    PlayingVoice();
  }
  void Letter(char letter, std::uint8_t value, int first_tick, int last_tick, TPatternCell cell = {}) {
    // The letter's number goes in the high byte and the value in the low one, the layout that the
    // last test builds by hand.
    const std::uint16_t param = static_cast<std::uint16_t>(ITLetter(letter) << 8 | value);
    MixTrack = 0;
    for (int tick = first_tick; tick <= last_tick; ++tick) {
      RunEffectCommand(kCmdImpulseTracker, param, static_cast<std::uint16_t>(tick), Voice(), cell);
    }
  }
  // The volume after each tick of a 6-tick row.
  std::vector<int> SlideRow(char letter, std::uint8_t value) {
    std::vector<int> volumes;
    for (int tick = 0; tick < 6; ++tick) {
      // One tick per call, so that the volume can be read between ticks.
      Letter(letter, value, tick, tick);
      volumes.push_back(Voice().Volume);
    }
    return volumes;
  }
  static double Semitones(double step) { return 12.0 * std::log2(step); }
};

struct SlideCase {
  const char* name;
  std::uint8_t value;
  std::vector<int> units;  // change in units of 512 after each tick of the row
};

class VolumeSlides : public LetterTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(VolumeSlides, FormsOfD) {
  const SlideCase& c = GetParam();
  std::vector<int> want;
  // The voice starts at 16384, which is 32 units of 512. A change of -32 is therefore silence and
  // +32 is full volume at 32768, where the slides by 15 stop.
  for (const int u : c.units) want.push_back(16384 + u * 512);
  EXPECT_EQ(SlideRow('D', c.value), want);
}

const SlideCase kSlides[] = {
    {"DownByFifteenAfterTickZero", 0x0F, {0, -15, -30, -32, -32, -32}},
    {"UpByFifteenAfterTickZero", 0xF0, {0, 15, 30, 32, 32, 32}},
    {"FFIsAFineSlideUpByFifteen", 0xFF, {15, 15, 15, 15, 15, 15}},
    {"F3IsAFineSlideDownByThree", 0xF3, {-3, -3, -3, -3, -3, -3}},
    {"UpByTwo", 0x20, {0, 2, 4, 6, 8, 10}},
    {"FineUpByTwo", 0x2F, {2, 2, 2, 2, 2, 2}},
    {"BothNibblesIsNothing", 0x23, {0, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Letters, VolumeSlides, ::testing::ValuesIn(kSlides),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LetterTest, DWithoutValueTakesTheSlideMemory) {
  // A slide does not act on tick 0, so this call just stores the 2. The next one slides by 2 at
  // ticks 1 and 2, four units in all.
  Letter('D', 0x02, 0, 0);
  Letter('D', 0x00, 1, 2);
  EXPECT_EQ(Voice().Volume, 16384 - 4 * 512);
}

TEST_F(LetterTest, VolumeTrackAndGlobalSlidesShareOneMemory) {
  Letter('D', 0x03, 0, 1);  // down 3 units
  EXPECT_EQ(Voice().Volume, 16384 - 3 * 512);
  Tracks[0].Volume = 16384;
  // Value 0 takes the 3 left by D, although N moves the track's volume and not the voice's.
  Letter('N', 0x00, 0, 1);
  EXPECT_EQ(Tracks[0].Volume, 16384 - 3 * 512);
  Tracks[kMasterTrack].Volume = 16384;
  Letter('W', 0x00, 0, 1);  // the same 3, in units of 256
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 16384 - 3 * 256);
}

TEST_F(LetterTest, PortamentoSharesItsMemoryWithOffsetAndPanningSlide) {
  Letter('F', 0x02, 0, 1);  // ticks 1+: 2/16 semitone
  EXPECT_NEAR(Semitones(Voice().Step), 2.0 / 16, 1e-6);
  // The offset takes the portamento's 2 and starts the note at frame 512.
  Letter('O', 0x00, 0, 0, TPatternCell{49, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Voice().Position, 2u * 256);
  Voice().Panning = 128;
  Letter('P', 0x00, 0, 0);  // 0x02: left by 2
  EXPECT_EQ(Voice().Panning, 126);
  // The high digit F makes the slide fine: it acts once, by 4/16, and the pitch ends 2/16 below
  // the start.
  Letter('E', 0xF4, 0, 3);  // fine: tick 0 only, a quarter semitone
  EXPECT_NEAR(Semitones(Voice().Step), 2.0 / 16 - 4.0 / 16, 1e-6);
}

TEST_F(LetterTest, RetriggerEveryThirdTick) {
  std::vector<int> restarts;
  for (int tick = 0; tick < 12; ++tick) {
    // The position is moved off zero before each tick, so a zero afterwards can only come from a
    // restart.
    Voice().Position = 500;
    Letter('Q', 0x03, tick, tick);
    if (Voice().Position == 0) restarts.push_back(tick);
  }
  EXPECT_EQ(restarts, (std::vector<int>{3, 6, 9}));
}

TEST_F(LetterTest, SpeedZeroKeepsTheSpeedButPostsTheTempoMessage) {
  Letter('A', 0x00, 0, 0);
  EXPECT_EQ(TicksPerLine, 6);
  Letter('A', 0x21, 0, 0);  // above 32: nothing
  // Together with the A00 above this makes two messages; 0x21, being out of range, posts none.
  Letter('A', 0x03, 0, 0);
  EXPECT_EQ(TicksPerLine, 3);
  EXPECT_EQ(shell.posted, (std::vector<PostedMessage>{{"main", 0x400, 0, 0}, {"main", 0x400, 0, 0}}));
}

TEST_F(LetterTest, TempoFromThirtyTwo) {
  Letter('T', 0x1F, 0, 0);
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 882.0);
  EXPECT_TRUE(shell.posted.empty());
  MixRate = 48000;
  Letter('T', 150, 0, 0);
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 110250.0 / 150);
  // At tempo 150 a tick is 735 samples at 44100 Hz, which becomes 800 at 48000 Hz.
  EXPECT_DOUBLE_EQ(SamplesPerTick, 110250.0 / 150 * 48000 / 44100);
}

TEST_F(LetterTest, GlobalVolumeAndItsSlideInHalfUnits) {
  Letter('V', 0x40, 0, 0);
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 0x40 * 256);
  Letter('W', 0x02, 0, 2);  // down 2 units of 256 at ticks 1 and 2
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 0x40 * 256 - 4 * 256);
  // 0x80 x 512 is 65536, one more than 16 bits can hold, so the result must stop at 65535.
  Letter('M', 0x80, 0, 0);  // 0x80 x 512 does not wrap to silence
  EXPECT_EQ(Tracks[0].Volume, 65535);
}

TEST_F(LetterTest, ArpeggioFollowsTheTickFromTheTarget) {
  std::vector<double> semis;
  for (int tick = 0; tick < 4; ++tick) {
    Letter('J', 0x47, tick, tick);
    // Rounding to a millionth of a semitone lets the list be compared for exact equality.
    semis.push_back(std::round(Semitones(Voice().Step) * 1e6) / 1e6);
  }
  // The offsets repeat every three ticks: 0, then 4 and 7 from the two digits, then 0 again.
  EXPECT_EQ(semis, (std::vector<double>{0, 4, 7, 0}));
  EXPECT_TRUE(Voice().Flags & kVoicePitchModulated);
}

TEST_F(LetterTest, VibratoLeavesStepAndMovesTheResampler) {
  Letter('H', 0x48, 0, 0);  // position 0: the full depth of 8/192 octave
  EXPECT_DOUBLE_EQ(Voice().Step, 1.0);
  EXPECT_NEAR(FixedStep(Voice()), std::exp2(8.0 / 192), 1e-6);
  // Speed 4 moves the position by 16 a tick, and K then goes on from there to 32.
  EXPECT_EQ(Voice().VibratoPos & 0xFF, 16);
  Letter('K', 0x00, 1, 1);  // the vibrato's memories
  EXPECT_EQ(Voice().VibratoPos & 0xFF, 32);
}

TEST_F(LetterTest, NoteCutAndSpecialSettings) {
  Letter('S', 0xC2, 0, 1);
  EXPECT_FALSE(Voice().Flags & kVoiceCut);
  Letter('S', 0xC2, 2, 2);
  EXPECT_TRUE(Voice().Flags & kVoiceCut);
  // The leftmost setting gives 1 and not 0; X with value 0 below ends at the same 1.
  Letter('S', 0x80, 0, 0);
  EXPECT_EQ(Voice().Panning, 1);
  Letter('S', 0x91, 0, 0);
  EXPECT_EQ(Voice().PanFlags, 1);
  Letter('S', 0x75, 0, 0);
  EXPECT_EQ(Voice().NewNoteAction, 2);
  Letter('X', 0x00, 0, 0);
  EXPECT_EQ(Voice().Panning, 1);
}

TEST_F(LetterTest, LettersAboveZAreIgnored) {
  const TVoice before = Voice();
  MixTrack = 0;
  // 0x1B is 27, one past the 26 letters, and 0xFF is the largest number the high byte can hold.
  RunEffectCommand(kCmdImpulseTracker, 0x1B40, 0, Voice(), TPatternCell{});
  RunEffectCommand(kCmdImpulseTracker, 0xFF40, 0, Voice(), TPatternCell{});
  EXPECT_EQ(Voice().Volume, before.Volume);
  EXPECT_EQ(Voice().Panning, before.Panning);
}

}  // namespace
}  // namespace sorv
