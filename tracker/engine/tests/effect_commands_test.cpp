/*
 * Checks the pattern effect commands through RunEffectCommand, one row's ticks at a time. The
 * Command helper sends a command to track 0's voice over a range of ticks; the tests then compare
 * the voice, the track and the tempo globals, together with the messages and neighbour calls the
 * fixture recorded. Calls within a test build on each other: a zero parameter may reuse a
 * remembered one, and a row may be split over several calls.
 */
#include "tracker/engine/effect_commands.h"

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

class EffectCommandTest : public PlayerTest {
 public:
  void SetUp() override {
    PlayerTest::SetUp();
    // The voice plays sample 0, so what a test writes to Samples[0] is what the offset commands
    // work with.
    TVoice& v = PlayingVoice();
    v.Sample = 0;
    MixTrack = 0;
  }
  // Runs a command on track 0's voice 0 for the given ticks of one row.
  void Command(std::uint8_t number, std::uint16_t param, int first_tick, int last_tick,
               TPatternCell cell = TPatternCell{}) {
    cell.Command = number;
    MixTrack = 0;
    for (int tick = first_tick; tick <= last_tick; ++tick) {
      RunEffectCommand(number, param, static_cast<std::uint16_t>(tick), Voice(), cell);
    }
  }
  // Pitch relative to step 1.0: a step of 2.0 gives 12, a step of 0.5 gives -12.
  static double Semitones(double step) { return 12.0 * std::log2(step); }
};

TEST_F(EffectCommandTest, PortamentoWithoutParameterOrMemoryDoesNothing) {
  Command(kCmdPortamentoUp, 0, 0, 5);
  EXPECT_DOUBLE_EQ(Voice().Step, 1.0);
}

TEST_F(EffectCommandTest, NativeMemoryIsSharedBySlidesAndOffsets) {
  Command(kCmdPortamentoUp, 0x0100, 0, 0);  // one semitone a tick
  EXPECT_NEAR(Semitones(Voice().Step), 1.0, 1e-6);
  // Three ticks down from +1 semitone give 1 - 3 = -2; without the shared memory the zero
  // parameter would leave the pitch at +1.
  Command(kCmdPortamentoDown, 0x0000, 0, 2);  // the remembered semitone, down
  EXPECT_NEAR(Semitones(Voice().Step), -2.0, 1e-6);
  EXPECT_NEAR(Semitones(FixedStep(Voice())), -2.0, 1e-6);
  TPatternCell note{49, 1, 0, 0, 0, 0, 0};
  Command(kCmdSetOffset, 0x0000, 0, 0, note);  // 0x0100 x 256 frames from the same memory
  EXPECT_EQ(Voice().Position, 0x0100u * 256);
}

TEST_F(EffectCommandTest, GlissandoStopsAtTheTarget) {
  Voice().TargetStep = std::exp2(1.5 / 12.0);
  Command(kCmdGlissando, 0x0100, 0, 0);
  EXPECT_NEAR(Semitones(Voice().Step), 1.0, 1e-6);
  // Tick 1 would reach 2 semitones and is held at the target of 1.5; ticks 2 and 3 must not move
  // past it. The exact comparison requires the step to be set to the target, not merely brought
  // near it.
  Command(kCmdGlissando, 0x0000, 1, 3);
  EXPECT_DOUBLE_EQ(Voice().Step, Voice().TargetStep);
}

struct OffsetCase {
  const char* name;
  std::uint8_t command;
  std::uint16_t param;
  std::uint8_t note;
  std::uint32_t want;  // 7 = untouched
};

class OffsetCommands : public EffectCommandTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(OffsetCommands, SetThePositionOnlyWhereTheyApply) {
  const OffsetCase& c = GetParam();
  Samples[0].SamplesPerBeat = 512;
  // A start value that no acting case expects, so an ignored command can be told from one that
  // sets position 0.
  Voice().Position = 7;
  Command(c.command, c.param, 0, 0, TPatternCell{c.note, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Voice().Position, c.want);
}

// A plain offset counts in 256 frames, a fine one in single frames. A sync offset is the low byte
// over the high byte, taken of 999: 0x0201 is 1/2 and gives 499 in whole frames, 0x0105 is 5/1 and
// is held at 999, and 0x0005 has a zero divisor and gives 0.
const OffsetCase kOffsets[] = {
    {"OffsetWithNote", kCmdSetOffset, 2, 49, 512},
    {"OffsetWithoutNoteDoesNothing", kCmdSetOffset, 2, 0, 7},
    {"FineOffset", kCmdSetFineOffset, 300, 49, 300},
    {"SyncOffsetWithoutNoteActs", kCmdSetSyncOffset, 0x0201, 0, 999 / 2},
    {"SyncOffsetNotWithNoteOff", kCmdSetSyncOffset, 0x0201, kNoteOff, 7},
    {"SyncOffsetClampsToTheLastFrame", kCmdSetSyncOffset, 0x0105, 49, 999},
    {"SyncOffsetOverZeroIsZero", kCmdSetSyncOffset, 0x0005, 49, 0},
};

INSTANTIATE_TEST_SUITE_P(Native, OffsetCommands, ::testing::ValuesIn(kOffsets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectCommandTest, SyncOffsetOfASynchronisedSampleCountsInBeats) {
  Samples[0].Flags = kSampleSynchronised;
  Samples[0].SamplesPerBeat = 512;
  // For a synchronised sample the parameter is in 1/256 beats: 128 * 512 / 256 = 256 frames. Read
  // as a fraction of the sample, the zero high byte would give 0.
  Command(kCmdSetSyncOffset, 0x0080, 0, 0);  // half a beat
  EXPECT_EQ(Voice().Position, 256u);
}

TEST_F(EffectCommandTest, TempoCommandWithZeroKeepsTheValuesAndRecomputesTheTick) {
  // A wrong length on purpose, so that the recomputed 2646000 / 6 / 4 / 125 = 882 shows the
  // command acted although its parameter is zero.
  SamplesPerTick = 1.0;
  Command(kCmdSetTempoLpbTicks, 0x0000, 0, 0);
  EXPECT_EQ(TicksPerLine, 6);
  EXPECT_EQ(LinesPerBeat, 4);
  EXPECT_NEAR(SamplesPerTick, 2646000.0 / 6 / 4 / 125 * 44100 / 44100, 1e-6);
  EXPECT_EQ(shell.posted, (std::vector<PostedMessage>{{"main", 0x400, 0, 0}}));
}

TEST_F(EffectCommandTest, TempoCommandSetsLinesTicksAndTempo) {
  MixRate = 22050;
  // The high byte 0x78 is tempo 120, then come 2 lines per beat and 3 ticks per line. That makes
  // 2646000 / 3 / 2 / 120 = 3675 module samples per tick, and half of it, 1837.5, at 22050. Six
  // ticks run but one message is posted.
  Command(kCmdSetTempoLpbTicks, 0x7823, 0, 5);  // acts at tick 0 only
  EXPECT_EQ(LinesPerBeat, 2);
  EXPECT_EQ(TicksPerLine, 3);
  EXPECT_FLOAT_EQ(Tempo, 120.0f);
  EXPECT_NEAR(ModuleSamplesPerTick, 2646000.0 / 3 / 2 / 120, 1e-6);
  EXPECT_NEAR(SamplesPerTick, ModuleSamplesPerTick / 2, 1e-6);
  EXPECT_EQ(shell.posted.size(), 1u);
}

// The zero parameter leaves Tempo at 0, which would be a divisor in the tick length; the old
// length has to stay.
TEST_F(EffectCommandTest, TempoZeroInTheHeaderKeepsTheTickLength) {
  Tempo = 0.0f;
  SamplesPerTick = 441.0;
  ModuleSamplesPerTick = 882.0;
  Command(kCmdSetTempoLpbTicks, 0x0000, 0, 0);
  EXPECT_TRUE(std::isfinite(SamplesPerTick));
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 882.0);
}

TEST_F(EffectCommandTest, TrackOutputOnlyToALaterTrack) {
  for (const int target : {0, 1, 2}) {
    MixTrack = 1;
    // Called directly, since Command always works on track 0. Five commands run in this test but
    // only two messages are expected: a refused target neither changes Output nor notifies the
    // mixer.
    RunEffectCommand(kCmdSetTrackOutput, static_cast<std::uint16_t>(target), 0, TrackVoices[1].Voices[0],
                     TPatternCell{});
  }
  EXPECT_EQ(Tracks[1].Output, 2);
  MixTrack = 1;
  RunEffectCommand(kCmdSetTrackOutput, 4, 0, TrackVoices[1].Voices[0], TPatternCell{});  // track count 4
  RunEffectCommand(kCmdSetTrackOutput, 1, 0, TrackVoices[1].Voices[0], TPatternCell{});  // itself
  EXPECT_EQ(Tracks[1].Output, 2);
  EXPECT_EQ(shell.posted, (std::vector<PostedMessage>{{"mixer", 0x400, 1, 1}, {"mixer", 0x400, 1, 1}}));
}

TEST_F(EffectCommandTest, TrackEffectUnknownIdChangesNothing) {
  Tracks[0].EffectIndex = 2;
  Command(kCmdSetTrackEffect, 12, 0, 0);
  EXPECT_EQ(Tracks[0].EffectIndex, 2);
  EXPECT_TRUE(neighbours.calls.empty());
  EXPECT_TRUE(shell.posted.empty());
}

TEST_F(EffectCommandTest, TrackEffectSwitchesToTheStoredParameters) {
  Tracks[0].EffectIndex = 2;
  TrackEffectParams[0][5][3] = 1234;
  Command(kCmdSetTrackEffect, 77, 0, 1);
  EXPECT_EQ(Tracks[0].EffectIndex, 5);
  EXPECT_EQ(Tracks[0].EffectFlags, 0x100u);
  EXPECT_EQ(Tracks[0].Params[3], 1234);
  // The old effect is deselected before the new one is selected, and the update between them
  // carries mask 255, one bit for each of eight parameters. The second tick adds no calls.
  EXPECT_EQ(neighbours.calls, (std::vector<std::string>{"Deselect 2 0", "Update 0 255", "Select 5 0"}));
  EXPECT_EQ(shell.posted, (std::vector<PostedMessage>{{"effects", 0x401, 0, 0}}));
  Command(kCmdSetTrackEffect, 77, 0, 0);  // already there
  EXPECT_EQ(neighbours.calls.size(), 3u);
}

TEST_F(EffectCommandTest, TrackParameterKeepsTheRememberedOnes) {
  TrackEffectParamsChanged = 0;
  TrackEffectParams[0][0][2] = 9;
  // Only the live parameter changes; the stored 9 remains. Parameter index 2 sets bit 2, which
  // reaches the Update call as mask 4.
  Command(kCmdSetTrackParameter1 + 2, 500, 0, 0);
  EXPECT_EQ(Tracks[0].Params[2], 500);
  EXPECT_EQ(TrackEffectParams[0][0][2], 9);
  EXPECT_EQ(TrackEffectParamsChanged, 1u << 2);
  EXPECT_EQ(neighbours.calls, (std::vector<std::string>{"Update 0 4"}));
}

TEST_F(EffectCommandTest, VolumesAndVisualEffect) {
  Command(kCmdSetVolume, 40000, 0, 0);
  EXPECT_EQ(Voice().Volume, 40000);
  Command(kCmdSetTrackVolume, 1000, 0, 0);
  EXPECT_EQ(Tracks[0].Volume, 1000);
  Command(kCmdSetMasterVolume, 50000, 0, 0);
  // The master volume is limited to 32768, while the voice above takes 40000 as it is.
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 32768);
  Command(kCmdVisualEffect, 0x1234, 0, 3);
  EXPECT_EQ(shell.posted, (std::vector<PostedMessage>{{"main", 0x402, 0x1234, 0}}));
}

TEST_F(EffectCommandTest, ReverseWithANotePlaysFromTheLastFrame) {
  Command(kCmdReverse, 0, 0, 0, TPatternCell{49, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Voice().Position, kSampleFrames - 1);
  EXPECT_TRUE(Voice().Flags & kVoiceReverse);
  // Without a note the command turns the playing voice round again, so the flag set above is
  // cleared.
  Command(kCmdReverse, 0, 0, 0);
  EXPECT_FALSE(Voice().Flags & kVoiceReverse);
}

TEST_F(EffectCommandTest, OffsetDelayStartsTheNoteAtItsTickWithTheCellVolume) {
  Voice().Data = nullptr;
  // The volume column value 36 means volume 20 after its base of 16 is taken off, stored as 20 *
  // 256. In the parameter 0x0102 the high byte is the offset, 1 * 256 frames, and the low byte is
  // the tick to start at. Data stays null until that tick.
  TPatternCell cell{49, 1, 16 + 20, 0, kCmdSetOffsetDelay, 2, 1};
  Command(kCmdSetOffsetDelay, 0x0102, 0, 1, cell);
  EXPECT_EQ(Voice().Data, nullptr);
  Command(kCmdSetOffsetDelay, 0x0102, 2, 2, cell);
  EXPECT_NE(Voice().Data, nullptr);
  EXPECT_EQ(Voice().Volume, 20 * 256);
  EXPECT_EQ(Voice().Position, 256u);
}

TEST_F(EffectCommandTest, WeirdHaltsTheSampleInItsOffPhase) {
  // Differs from the voice's step of 1.0, so the check at tick 0 proves that the on phase plays at
  // NoteStep.
  Voice().NoteStep = 1.5;
  Command(kCmdWeird, 0x0012, 0, 0);  // on 1 tick, off 2
  EXPECT_EQ(Voice().Volume, Voice().BaseVolume);
  EXPECT_DOUBLE_EQ(FixedStep(Voice()), 1.5);
  Command(kCmdWeird, 0x0012, 1, 2);
  EXPECT_EQ(Voice().Volume, 0);
  EXPECT_EQ(Voice().StepInteger, 0);
  EXPECT_EQ(Voice().StepFraction, 0u);
}

TEST_F(EffectCommandTest, CutoffCommandRampsWhileTheFilterRuns) {
  Voice().InstrumentFlags = kVoiceFilterActive;
  Voice().FilterFreq = 0.5;
  Command(kCmdSetCutoffResonance, 0x5400, 0, 0);
  const double target = FilterFrequencyCoefficient(125.0 * std::exp2(0x54 / 42.114));
  EXPECT_DOUBLE_EQ(Voice().FilterTargetFreq, target);
  EXPECT_EQ(Voice().FilterRampLength, 882u);
  // The per-frame step has to cover the whole distance from 0.5 to the target in exactly 882
  // frames.
  EXPECT_NEAR(Voice().FilterFreq + Voice().FilterFreqStep * 882, target, 1e-12);
  // With the filter off there is nothing to ramp from: the command switches it on and the ramp
  // length is 0. The low byte 0x10 is halved to resonance 8.
  Voice().InstrumentFlags = 0;
  Command(kCmdSetCutoffResonance, 0x0010, 0, 0);
  EXPECT_TRUE(Voice().InstrumentFlags & kVoiceFilterActive);
  EXPECT_DOUBLE_EQ(Voice().FilterReso, FilterResonanceCoefficient(8));
  EXPECT_EQ(Voice().FilterRampLength, 0u);
}

TEST_F(EffectCommandTest, MidiControlChangeGoesToTheInstrumentsOutput) {
  Command(kCmdSendMidiCC, 0x0740, 0, 0);  // no instrument: nothing
  Voice().Instrument = 1;
  Instruments[1].MidiChannel = 3;
  Command(kCmdSendMidiCC, 0x0740, 0, 1);
  // 179 is the control change status 0xB0 plus channel 3, followed by controller 0x07 and value
  // 0x40. Both ticks send it.
  EXPECT_EQ(neighbours.calls, (std::vector<std::string>{"Midi 1 179 7 64 0", "Midi 1 179 7 64 0"}));
}

TEST_F(EffectCommandTest, RegistrationCutsNamesAndBuiltInsWin) {
  const auto handler = [](std::uint8_t, std::uint16_t, std::uint16_t, TVoice& v, const TPatternCell&) {
    v.Volume = 1;
  };
  ClearEffectCommands();
  RegisterEffectCommand(200, handler, std::string(40, 'x'), 7);
  RegisterEffectCommand(kCmdSetVolume, handler, "Mine", 1);
  // The built-ins are registered last and so replace "Mine" at their own number, while number 200
  // keeps its handler and its name cut to 32 characters.
  RegisterEffectCommands();
  EXPECT_EQ(EffectCommandNames[200].Name, std::string(32, 'x'));
  EXPECT_EQ(EffectCommandNames[200].Value, 7);
  EXPECT_EQ(EffectCommandNames[kCmdSetVolume].Name, "Set volume");
  EXPECT_EQ(EffectCommandHandlers[0], nullptr);
  Command(200, 0, 3, 3);
  EXPECT_EQ(Voice().Volume, 1);
  Command(13, 0, 0, 0);  // unassigned: ignored
  EXPECT_EQ(Voice().Volume, 1);
}

}  // namespace
}  // namespace sorv
