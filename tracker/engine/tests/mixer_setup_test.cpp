/*
 * Tests the CPU meter against a virtual clock, and the tempo, start-up and second-thread handling
 * through recording callbacks. The callbacks read their inputs from the global recorder and log
 * their calls there, so a test sets the recorder, calls the engine function and inspects both the
 * recorder and the engine globals. Every fixture resets the shared state it touches.
 */
#include "tracker/engine/mixer_setup.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/output_conversion.h"
#include "tracker/engine/tests/mix_test_helpers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

class CpuMeterTest : public ::testing::Test {
 protected:
  CpuMeterTest() : installed(clock) { ResetCpuMeter(); }
  ~CpuMeterTest() override { ResetCpuMeter(); }
  // Moves the clock to an absolute time counted from the fixture's start. The time must not lie in
  // the past, because the unsigned subtraction would wrap to a huge step.
  void At(std::uint64_t micros) { clock.AdvanceMicroseconds(micros - (clock.Microseconds() - origin)); }

  VirtualClock clock;
  ScopedEngineClock installed;
  // Read from the clock, so it has to be declared after it.
  std::uint64_t origin = clock.Microseconds();
};

// An entry is written when the next block starts, because only then is the length of the period
// known. In the second period the thread works from 100 to 160 but waits from 110 to 130, which
// leaves 40 of 100 microseconds, or 0.4.
TEST_F(CpuMeterTest, EachEntryIsTheShareOfThePreviousPeriodSpentMixingWithoutWaits) {
  CpuMeterStart(0);
  EXPECT_EQ(CpuLoadIndex[0], 0) << "the first block records nothing";
  At(50);
  CpuMeterStop(0);
  At(100);
  CpuMeterStart(0);
  EXPECT_EQ(CpuLoadIndex[0], 1);
  EXPECT_FLOAT_EQ(CpuLoadHistory[0][1], 0.5f);

  // 0.6 of the period mixing, 0.2 of it spent waiting for the second thread.
  At(110);
  CpuMeterPause(0);
  At(130);
  CpuMeterResume(0);
  At(160);
  CpuMeterStop(0);
  At(200);
  CpuMeterStart(0);
  EXPECT_EQ(CpuLoadIndex[0], 2);
  EXPECT_FLOAT_EQ(CpuLoadHistory[0][2], 0.4f);
  EXPECT_EQ(CpuLoadIndex[1], 0) << "threads are measured apart";
}

TEST_F(CpuMeterTest, TheHistoryIndexWrapsAfter256Blocks) {
  // The first start records nothing, so 257 starts write 256 entries: 1 to 255 and then entry 0.
  // Each block works 5 of its 10 microseconds.
  for (int block = 0; block < 257; ++block) {
    CpuMeterStart(1);
    At(static_cast<std::uint64_t>(block) * 10 + 5);
    CpuMeterStop(1);
    At(static_cast<std::uint64_t>(block + 1) * 10);
  }
  EXPECT_EQ(CpuLoadIndex[1], 0);
  EXPECT_FLOAT_EQ(CpuLoadHistory[1][0], 0.5f);
  EXPECT_EQ(CpuLoadIndex[0], 0);
}

struct TempoRecorder {
  BeatMeasurement beat;
  bool rewire = false;
  double host_tempo = 0.0;
  std::vector<double> plugin_tempos;
  int resampling_inits = 0;
  int smp_starts = 0;
  int smp_stops = 0;
};
// Lives at namespace scope so that the callbacks, which capture nothing, can reach it.
TempoRecorder tempo;

class MixerSetupTest : public ::testing::Test {
 protected:
  MixerSetupTest() {
    tempo = TempoRecorder{};
    MixCallbacks.MeasureBeat = [] { return tempo.beat; };
    MixCallbacks.UpdatePluginTempo = [](double t) { tempo.plugin_tempos.push_back(t); };
    MixCallbacks.ReWireHostTempo = [](double& t) {
      t = tempo.host_tempo;
      return tempo.rewire;
    };
    MixCallbacks.InitResampling = [] { ++tempo.resampling_inits; };
    MixCallbacks.StartSMPPlayer = [] { ++tempo.smp_starts; };
    MixCallbacks.StopSMPPlayer = [] { ++tempo.smp_stops; };
    MixRate = 44100;
    PlayBPM = 0.0f;
    TempoFactor = 1.0;
  }
  ~MixerSetupTest() override {
    PlayBPM = 0.0f;
    TempoFactor = 1.0;
  }

  // As a member it is built before the constructor body, so its hook reset and its 8000 Hz rate
  // come first and the callbacks and 44100 Hz set there survive.
  testing::MixSetup setup;
};

TEST_F(MixerSetupTest, AMeasuredBeatSetsTheTempoAndTellsThePlugins) {
  // 22050 samples at 44100 Hz last half a second, which makes 120 beats a minute.
  tempo.beat = {22050.0, true};
  UpdateHostTempo();
  EXPECT_FLOAT_EQ(PlayBPM, 120.0f);
  EXPECT_EQ(tempo.plugin_tempos, (std::vector<double>{120.0}));
  UpdateHostTempo();
  EXPECT_EQ(tempo.plugin_tempos.size(), 1u) << "an unchanged tempo is not sent again";
  EXPECT_EQ(TempoFactor, 1.0);
}

TEST_F(MixerSetupTest, ABeatPastThePatternEndOrOfNoLengthLeavesTheTempo) {
  PlayBPM = 90.0f;
  for (const BeatMeasurement& beat : {BeatMeasurement{22050.0, false}, BeatMeasurement{0.0, true}}) {
    tempo.beat = beat;
    UpdateHostTempo();
    EXPECT_EQ(PlayBPM, 90.0f);
  }
  EXPECT_TRUE(tempo.plugin_tempos.empty());
}

TEST_F(MixerSetupTest, TheTempoFactorFollowsAReWireHostOnly) {
  tempo.beat = {22050.0, true};
  TempoFactor = 1.3;
  UpdateHostTempo();
  EXPECT_EQ(TempoFactor, 1.0) << "exactly 1 without ReWire";

  tempo.rewire = true;
  tempo.host_tempo = 60.0;
  UpdateHostTempo();
  // The measured 120 BPM divided by the host's 60.
  EXPECT_DOUBLE_EQ(TempoFactor, 2.0);

  // A host without a tempo must not stretch ticks to nothing or to infinity.
  tempo.host_tempo = 0.0;
  UpdateHostTempo();
  EXPECT_EQ(TempoFactor, 1.0);
}

TEST_F(MixerSetupTest, InitMixerPreparesResamplingAndTheSoftClipTable) {
  // Emptied first, so the value checked below can only come from InitMixer rebuilding the table.
  SoftClipTable.fill(0);
  InitMixer();
  EXPECT_EQ(tempo.resampling_inits, 1);
  EXPECT_EQ(SoftClip(32767), 25735);
  DoneMixer();
}

TEST_F(MixerSetupTest, TheSecondMixingThreadRunsOnlyWithTheNewEngine) {
  SetSMPMode(true);
  EXPECT_EQ(tempo.smp_starts, 0);
  setup.shell.switches[kSwitchNewEngine] = true;
  SetSMPMode(true);
  // A repeated request must not start a second thread; switching off twice is held to the same
  // rule.
  SetSMPMode(true);
  EXPECT_EQ(tempo.smp_starts, 1);
  EXPECT_TRUE(SMPThreadRunning);
  SetSMPMode(false);
  SetSMPMode(false);
  EXPECT_EQ(tempo.smp_stops, 1);
  EXPECT_FALSE(SMPThreadRunning);
}

TEST_F(MixerSetupTest, TheBeatIsMeasuredFromThePlayRowOfTheCurrentPattern) {
  std::vector<std::uint8_t> pattern(kPatternBytes, 0);
  const auto saved_rows = PatternRows[0];
  const auto saved_lines = LinesPerBeat;
  PatternData[0] = pattern.data();
  PatternRows[0] = 64;
  OrderList[0] = 0;
  CurPosition = 0;
  LinesPerBeat = 4;
  SamplesPerTick = 882.0;
  // Four rows of 6 ticks at 882 samples are 21168 samples, which is 125 BPM at 44100 Hz.
  MixCallbacks.MeasureBeat = [] { return MeasureBeatFrom(8, 6); };
  UpdateHostTempo();
  EXPECT_FLOAT_EQ(PlayBPM, 44100.0f * 60 / (4 * 6 * 882));

  // A beat of 4 rows from row 61 would end at row 65 of 64, while one from row 60 ends exactly at
  // the pattern's end and still counts as inside.
  const BeatMeasurement last = MeasureBeatFrom(61, 6);
  EXPECT_FALSE(last.InsidePattern);
  EXPECT_TRUE(MeasureBeatFrom(60, 6).InsidePattern);
  LinesPerBeat = 0;
  EXPECT_EQ(MeasureBeatFrom(0, 6).Samples, 0.0);

  // The pattern belongs to the local vector, so the global pointer must be cleared before that
  // vector goes.
  PatternData[0] = nullptr;
  PatternRows[0] = saved_rows;
  LinesPerBeat = saved_lines;
  SamplesPerTick = 0.0;
}

}  // namespace
}  // namespace sorv
