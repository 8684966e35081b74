/*
 * Drives the track effects through their global tables and compares the results with hand-computed
 * numbers. A fixture resets those globals, gives track 0 a ring buffer of interleaved stereo
 * samples and installs a recorder for view calls. A typical test chooses an effect, writes samples
 * into the ring, runs the routine over a span and compares the target, the ring or the modulation
 * state. The integer expectations are exact, so a change of rounding or shift order in the engine
 * shows up here. Since the globals outlive each test, whatever a test points at its own locals has
 * to be unhooked before it ends.
 */
#include "tracker/engine/track_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

// Turns each view call into a short text in one shared list, so a comparison checks the order
// across the four methods as well as the track numbers.
struct RecordingViews : TrackEffectViews {
  void ShowTrackEffectsWindow(int track) override { calls.push_back("show " + std::to_string(track)); }
  void DrawMixerStrip(int track) override { calls.push_back("strip " + std::to_string(track)); }
  void ShowTrackEffect(int track) override { calls.push_back("effect " + std::to_string(track)); }
  void RefreshAutomationWindow() override { calls.push_back("automation"); }
  std::vector<std::string> calls;
};

// Keeps the message and its first argument, here the track, in posting order; the last argument is
// ignored, so no test can depend on it.
struct PostingEditors : EditorServices {
  void PostTrackEffectsMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t) override {
    posted.push_back({message, wparam});
  }
  std::vector<std::pair<std::uint32_t, std::uintptr_t>> posted;
};

// Track 0 gets a ring of its own; the engine's timing is set to 44 100 Hz with 882 frames a tick.
class TrackEffectTest : public ::testing::Test {
 protected:
  // The effect tables are initialised before anything else, because the lines after them write
  // single tracks and states directly. BlockFrames matters to the delay tests: it is what a delay
  // must leave free in the ring, so 4000 frames allow at most 3900.
  void SetUp() override {
    InitTrackEffects();
    InitTrackEffectParams();
    InstallTrackEffectViews(&views);
    for (auto& t : Tracks) t = TTrackSettings{true, false, 32768, 0, 0, 0, 0, 0, {}};
    ClearTrackEffectModulation();
    AnalogFilterState.fill(TAnalogFilterState{});
    MixRate = 44100;
    SamplesPerTick = 882.0;
    TempoFactor = 1.0;
    BlockFrames = 100;
    FT2Mode = false;
    TrackEffectsOn = true;
    TrackEffectParamGuard = false;
    UseRing(4000);
  }
  // The views and the ring are members of the fixture and die with it, so the global pointers to
  // them are dropped here. The filter half-length goes back before ResetFilterWindow, so that the
  // window is rebuilt for the default length after a test that used the longer one.
  void TearDown() override {
    InstallTrackEffectViews(nullptr);
    TrackMixBuffers[0] = nullptr;
    TrackBufferFrames[0] = 0;
    FilterHalfLength = kDefaultFilterHalfLength;
    ResetFilterWindow();
  }

  // Every frame takes two entries, left then right, and all start at zero. Assigning may move the
  // storage, so the global pointer and the frame count are set again each time.
  void UseRing(std::int32_t frames) {
    ring.assign(2 * static_cast<std::size_t>(frames), 0);
    TrackMixBuffers[0] = ring.data();
    TrackBufferFrames[0] = frames;
  }
  // Chooses the effect and its parameters on track 0 without the views.
  void Choose(int effect, std::initializer_list<std::pair<int, std::uint16_t>> params = {}) {
    SetTrackEffect(0, effect);
    for (auto [index, value] : params) SetTrackEffectParam(0, index, value);
    // Choosing an effect does reach the installed views; dropping the records here leaves only the
    // calls a test provokes afterwards.
    views.calls.clear();
  }
  // Runs the effect over `frames` frames from ring frame `position`; returns the target.
  std::vector<std::int32_t> Run(std::int32_t position, std::int32_t frames, std::int32_t fill = 0) {
    // A non-zero `fill` shows whether a routine adds to the target or overwrites it. The return
    // value of the routine's effect on the ring is not included: tests read that through Left and
    // Right.
    std::vector<std::int32_t> target(2 * static_cast<std::size_t>(frames), fill);
    RunTrackEffectRoutine(0, Tracks[0].EffectIndex, position, frames, target);
    return target;
  }
  // Both accessors return references into the ring, so tests use them to place input and to read
  // back feedback. They do no wrapping: the frame must lie inside the ring.
  std::int32_t& Left(std::int32_t frame) { return ring[2 * static_cast<std::size_t>(frame)]; }
  std::int32_t& Right(std::int32_t frame) { return ring[2 * static_cast<std::size_t>(frame) + 1]; }

  RecordingViews views;
  std::vector<std::int32_t> ring;
};

// ---- Descriptor table ---------------------------------------------------------------------------------

TEST(TrackEffectTable, DescriptorRecordKeepsTheExtensionLayoutWithPointerSizedRoutines) {
  // The 12 bytes between the two sizes are what three pointers add when they grow from 4 to 8
  // bytes. With the parameters starting at 80, eight records of 32 bytes end exactly at 336.
  EXPECT_EQ(kTrackEffectRecordBytes32, 324u);
  EXPECT_EQ(kTrackEffectRecordBytes, 336u);
  EXPECT_EQ(offsetof(TTrackEffect, Params), 80u);
  EXPECT_EQ(sizeof(TTrackEffectParam), 32u);
}

TEST_F(TrackEffectTest, BuiltInDescriptorsCarryTheirIdsNamesFlagsAndRoutines) {
  struct Row {
    int id;
    const char* name;
    const char* short_name;
    std::uint32_t flags;
    bool dsp;
    bool lfo;
  };
  const Row rows[] = {{0, "No effect", "No effect", 1, false, false},
                      {1, "Delay", "Delay", 1, true, false},
                      {2, "Stereo Delay", "St. Delay", 0x101, true, true},
                      {3, "Filter", "Filter", 0, true, false},
                      {4, "Flange", "Flange", 0x101, true, true},
                      {5, "Analog Filter", "Anlog Flt", 0x100, true, true},
                      {6, "Distortion", "Distortion", 0, true, false}};
  // The Id must equal the slot for the built-in effects. Effect 0 has neither a signal routine nor
  // a modulation, and three of the others have a signal routine alone.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const TTrackEffect& e = TrackEffects[r.id];
    EXPECT_EQ(e.Id, r.id);
    EXPECT_STREQ(e.Name, r.name);
    EXPECT_STREQ(e.ShortName, r.short_name);
    EXPECT_EQ(e.Flags, r.flags);
    EXPECT_EQ(e.Reserved, 0u);
    EXPECT_EQ(e.OnSelect, nullptr);
    EXPECT_NE(e.OnEdit, nullptr);
    EXPECT_EQ(!TrackEffectProcs[r.id].Empty(), r.dsp);
    EXPECT_EQ(TrackEffectLFOProcs[r.id] != nullptr, r.lfo);
  }
  // Slots past the built-in ones also hold Id 0, so an Id of 0 alone does not identify the "No
  // effect" entry.
  for (int e = kBuiltInTrackEffects; e < kTrackEffectSlots; ++e) {
    EXPECT_EQ(TrackEffects[e].Id, 0);
    EXPECT_TRUE(TrackEffectProcs[e].Empty());
  }
  // The edit routine has to go through the installed views and hand on the track number it was
  // given.
  TrackEffects[kEffectFilter].OnEdit(5);
  EXPECT_EQ(views.calls, std::vector<std::string>{"show 5"});
}

TEST_F(TrackEffectTest, ParameterRecordsFollowTheTable) {
  const TTrackEffectParam& period = TrackEffects[kEffectStereoDelay].Params[4];
  EXPECT_EQ(period.Default, 96);
  EXPECT_EQ(period.Min, 16);
  EXPECT_EQ(period.Max, 1024);
  EXPECT_STREQ(period.Name, "LFO Period");
  EXPECT_STREQ(TrackEffects[kEffectFilter].Params[1].Name, "Cutoff");
  EXPECT_EQ(TrackEffects[kEffectFilter].Params[1].Max, 22050);
  EXPECT_EQ(TrackEffects[kEffectAnalogFilter].Params[1].Min, 100);
  EXPECT_STREQ(TrackEffects[kEffectAnalogFilter].Params[0].Name, "");
  EXPECT_STREQ(TrackEffects[kEffectDistortion].Params[1].Name, "Thresold");
  // 361 and 8230 are the derived gain and limit for levels 63 and 48, as in the first distortion
  // case below. The stored defaults therefore have to follow any change to that derivation.
  EXPECT_EQ(TrackEffects[kEffectDistortion].Params[3].Default, 361);
  EXPECT_EQ(TrackEffects[kEffectDistortion].Params[4].Default, 8230);
  EXPECT_EQ(TrackEffectParams[71][kEffectDelay][0], 36);
  // Unused slots carry Id 0 too, so the search must settle on the first match to return 0. An Id
  // that no slot holds gives -1.
  EXPECT_EQ(FindTrackEffect(0), 0);
  EXPECT_EQ(FindTrackEffect(6), 6);
  EXPECT_EQ(FindTrackEffect(300), -1);
}

// ---- Selecting effects and parameters ----------------------------------------------------------------

std::vector<std::string> notices;
// The lambdas below capture nothing, so they report through variables outside the test. -1 is no
// valid index, which proves that the 0 found later was written by the deselect routine.
int index_seen_by_deselect = -1;

TEST_F(TrackEffectTest, SwitchingRunsDeselectWithoutAnEffectThenSelectAndRefreshesTheViews) {
  notices.clear();
  // Starting from a copy of the Delay gives the slot valid parameters and routines; only the
  // fields under test are replaced. SetTrackEffect then takes the slot number 7, not the Id 300.
  TrackEffects[7] = TrackEffects[kEffectDelay];
  TrackEffects[7].Id = 300;
  TrackEffects[7].Flags = 0x201;
  TrackEffects[7].OnSelect = [](std::int32_t t) { notices.push_back("select " + std::to_string(t)); };
  TrackEffects[7].OnDeselect = [](std::int32_t t) {
    notices.push_back("deselect " + std::to_string(t));
    index_seen_by_deselect = Tracks[t].EffectIndex;
  };
  SetTrackEffect(3, 7);
  EXPECT_EQ(Tracks[3].EffectIndex, 7);
  EXPECT_EQ(Tracks[3].EffectFlags, 0x201u);
  EXPECT_EQ(views.calls, (std::vector<std::string>{"strip 3", "effect 3", "automation"}));
  views.calls.clear();
  // Choosing the effect a track already has must do nothing at all: no view call here, and no
  // second "select" in the notices compared below.
  SetTrackEffect(3, 7);
  EXPECT_TRUE(views.calls.empty());
  SetTrackEffect(3, kEffectFilter);
  EXPECT_EQ(notices, (std::vector<std::string>{"select 3", "deselect 3"}));
  // The track is already set to effect 0 when the old effect's deselect routine runs, so that
  // routine cannot learn its own slot from the track.
  EXPECT_EQ(index_seen_by_deselect, 0);
  EXPECT_EQ(Tracks[3].EffectFlags, 0u);
}

// Each track has working parameters in Tracks and a remembered set per effect in
// TrackEffectParams. Leaving the Delay for the Flange and returning must bring back 12 and 100,
// while parameter 1, never written, keeps its default of 64.
TEST_F(TrackEffectTest, SwitchingBackRestoresThatEffectsLastParameters) {
  Choose(kEffectDelay, {{0, 12}, {2, 100}});
  Choose(kEffectFlange, {{0, 500}});
  EXPECT_EQ(Tracks[0].Params[0], 500);
  Choose(kEffectDelay);
  EXPECT_EQ(Tracks[0].Params[0], 12);
  EXPECT_EQ(Tracks[0].Params[1], 64);
  EXPECT_EQ(Tracks[0].Params[2], 100);
  Choose(kEffectFlange);
  EXPECT_EQ(Tracks[0].Params[0], 500);
}

TEST_F(TrackEffectTest, ParameterWritesClampAndWaitWhileTheWindowShowsValues) {
  Choose(kEffectDelay);
  // Parameters are 16 bits wide: without the clamp 70000 would wrap to 70000 - 65536 = 4464. Both
  // the working and the remembered copy must hold the clamped value.
  SetTrackEffectParam(0, 1, 70000);
  EXPECT_EQ(Tracks[0].Params[1], 65535);
  EXPECT_EQ(TrackEffectParams[0][kEffectDelay][1], 65535);
  // While the guard is set, a write changes nothing, so the earlier 65535 stays.
  TrackEffectParamGuard = true;
  SetTrackEffectParam(0, 1, 5);
  EXPECT_EQ(Tracks[0].Params[1], 65535);
  TrackEffectParamGuard = false;
  SetTrackEffectParam(0, 8, 5);  // no such parameter: nothing
  SetTrackEffectParam(73, 0, 5);
}

// ---- Distortion ---------------------------------------------------------------------------------------

TEST_F(TrackEffectTest, DistortionDerivesItsGainAndThresholdFromTheLevels) {
  struct Case {
    std::uint16_t level, threshold;
    std::uint16_t gain, limit;
    std::uint16_t level_after, threshold_after;
  };
  // Both levels count decibels with 60 as unity, and the results are truncated. Level 63 gives 256
  // x 10^(3/20) = 361.6, so 361; threshold 48 gives 32768 x 10^(-12/20) = 8230.9, so 8230. The
  // fourth row goes one past each range, 84 and 60, and both values fall back to 60 instead of the
  // nearest limit.
  const Case cases[] = {{63, 48, 361, 8230, 63, 48},
                        {60, 60, 256, 32768, 60, 60},
                        {84, 0, 4057, 32, 84, 0},
                        {85, 61, 256, 32768, 60, 60},
                        {0, 30, 0, 1036, 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.threshold);
    Choose(kEffectDistortion, {{0, c.level}, {1, c.threshold}});
    EXPECT_EQ(Tracks[0].Params[3], c.gain);
    EXPECT_EQ(Tracks[0].Params[4], c.limit);
    EXPECT_EQ(Tracks[0].Params[0], c.level_after);
    EXPECT_EQ(Tracks[0].Params[1], c.threshold_after);
  }
}

TEST_F(TrackEffectTest, DistortionBendsSamplesAboveTheThresholdAndKeepsTheirSign) {
  Choose(kEffectDistortion);  // 361 and 8230, curvature 16
  // Ring samples carry 8 fractional bits, so 1000 << 8 stands for a sample of 1000. That lies
  // below the limit of 8230 and is only multiplied by the gain, while 20000 lies above it and is
  // bent first.
  Left(10) = 1000 << 8;
  Right(10) = -(1000 << 8);
  Left(11) = 20000 << 8;
  Right(11) = -(20000 << 8);
  const std::vector<std::int32_t> out = Run(10, 2, 5);
  // The 5 is the previous content of the target, which the routine must add to.
  EXPECT_EQ(out[0], 5 + 1000 * 361);
  EXPECT_EQ(out[1], 5 - 1000 * 361);
  const std::int32_t bent = ((20000 - 8230) * 16 >> 7) + 8230;  // 9701
  EXPECT_EQ(out[2], 5 + bent * 361);
  // The magnitude is bent and the sign put back afterwards. Shifting the negative excess directly
  // would round down, -188320 >> 7 = -1472, and give -9702 instead of -9701.
  EXPECT_EQ(out[3], 5 - bent * 361);
}

// ---- Delays -------------------------------------------------------------------------------------------

TEST_F(TrackEffectTest, DelayLengthsFollowTheTickLengthAndTheMixingRate) {
  struct Case {
    std::int32_t rate;
    double samples_per_tick;
    std::int32_t delay_frames, flange_frames;
  };
  // 36 ticks of the Delay; a Flange of 441 samples at 44 100 Hz.
  const Case cases[] = {{44100, 882.0, 31752, 441}, {48000, 960.0, 34560, 480}, {22050, 441.0, 15876, 220}};
  // The longest delay here is 34560 frames; the ring has to exceed that by at least one block, or
  // the shortening tested below would hide the real lengths.
  UseRing(200000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    MixRate = c.rate;
    SamplesPerTick = c.samples_per_tick;
    Choose(kEffectDelay, {{0, 36}});
    EXPECT_EQ(DelayFrames(0), c.delay_frames);
    // The modulation value is still 0 from SetUp, so the length comes from the parameter alone. At
    // 22050 Hz, 441 samples become 220.5 frames and are truncated to 220.
    Choose(kEffectFlange, {{0, 441}});
    EXPECT_EQ(FlangeFrames(0), c.flange_frames);
  }
  // The tempo factor scales the tick length: 36 x 882 x 0.5 = 15876. The 36 is the remembered
  // parameter, as no new one is given.
  TempoFactor = 0.5;
  MixRate = 44100;
  SamplesPerTick = 882.0;
  Choose(kEffectDelay);
  EXPECT_EQ(DelayFrames(0), 15876);
}

// A ring of 1000 frames less a block of 100 leaves 900, well under the 36 x 882 = 31752 frames
// asked for. The Flange has the same upper limit, and its modulation cannot push it below zero
// either: 1024 - 2000 = -976 gives 0.
TEST_F(TrackEffectTest, DelaysLongerThanTheRingLessOneBlockAreShortened) {
  UseRing(1000);
  Choose(kEffectDelay, {{0, 36}});
  EXPECT_EQ(DelayFrames(0), 900);
  Choose(kEffectFlange, {{0, 1024}});
  EXPECT_EQ(FlangeFrames(0), 900);
  TrackEffectLFOValue[0] = -2000;  // below zero: no delay
  EXPECT_EQ(FlangeFrames(0), 0);
}

TEST_F(TrackEffectTest, DelayOfZeroTicksAddsTheCurrentFrameItself) {
  // Parameter 1 scales what goes to the target and parameter 2 what is fed back into the ring,
  // both in 128ths. The frame is read before the feedback is added: 1000 x 64 / 128 = 500 goes
  // out, and 1000 + 500 stays in the ring.
  Choose(kEffectDelay, {{0, 0}, {1, 64}, {2, 64}});
  Left(7) = 1000;
  Right(7) = -1000;
  const std::vector<std::int32_t> out = Run(7, 1);
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(out[1], -500);
  EXPECT_EQ(Left(7), 1500);
  EXPECT_EQ(Right(7), -1500);
}

TEST_F(TrackEffectTest, DelayEchoesAcrossTheRingEndWithFeedback) {
  UseRing(2000);
  SamplesPerTick = 10.0;
  Choose(kEffectDelay, {{0, 30}, {1, 127}, {2, 64}});  // 300 frames
  Left(1900) = 1 << 16;
  // This span holds the impulse itself, and its output is not needed. The second span continues at
  // frame 0, as playback does after the ring end, and must fetch its delayed frames from 1700
  // onwards.
  Run(1900, 100);
  const std::vector<std::int32_t> out = Run(0, 300);
  // Frame 2200 of the running signal is ring frame 200.
  EXPECT_EQ(out[2 * 200], (1 << 16) * 127 >> 7);
  EXPECT_EQ(Left(200), (1 << 16) * 64 >> 7);
  // One frame earlier and the other channel have to stay silent, which catches an offset of one
  // frame or a mix-up of the channels.
  EXPECT_EQ(out[2 * 199], 0);
  EXPECT_EQ(out[2 * 200 + 1], 0);
}

TEST_F(TrackEffectTest, StereoDelaySpreadsTheMonoEchoWithTheLFO) {
  Choose(kEffectStereoDelay, {{0, 0}, {1, 64}, {2, 0}});
  // Each call computes the value for the present counter and then advances it, so 24 calls cover n
  // = 0 to 23 and the next one lands on the quarter period. The peak of 32 moves the balance
  // around 128 to 96 on the left and 160 on the right.
  for (int n = 0; n < 24; ++n) ModulateTrackEffect(0);
  ModulateTrackEffect(0);  // n = 24 of a 96-tick period: the peak
  EXPECT_EQ(TrackEffectLFOValue[0], 32);
  Left(3) = 3000;
  Right(3) = 1000;
  // The echo is built from the mean of both channels, (3000 + 1000) / 2 = 2000, giving 750 on the
  // left and 1250 on the right.
  const std::vector<std::int32_t> out = Run(3, 1);
  EXPECT_EQ(out[0], 2000 * 24 >> 6);  // (64 x 96) >> 8 = 24
  EXPECT_EQ(out[1], 2000 * 40 >> 6);  // (64 x 160) >> 8 = 40
}

TEST_F(TrackEffectTest, FlangeWithANegativeDelayCancelsTheTrack) {
  Choose(kEffectFlange, {{0, 10}});
  // 10 - 20 is negative, so the delay is held at 0 and the routine reads the current frame. It
  // enters the target with inverted sign, exactly opposite to the track's own signal.
  TrackEffectLFOValue[0] = -20;
  Left(50) = 777;
  Right(50) = -777;
  const std::vector<std::int32_t> out = Run(50, 1);
  EXPECT_EQ(out[0], -777);
  EXPECT_EQ(out[1], 777);
}

TEST_F(TrackEffectTest, ModulationsAreSineBasedAndStartOverAfterAStop) {
  Choose(kEffectFlange, {{4, 8}, {5, 100}});
  std::vector<std::int32_t> values;
  for (int n = 0; n < 8; ++n) {
    ModulateTrackEffect(0);
    values.push_back(TrackEffectLFOValue[0]);
  }
  // The Flange values follow the magnitude of the sine, so the second half of the period repeats
  // the first: n = 5 gives 100 x |sin 225°| = 70.7, rounded to 71.
  EXPECT_EQ(values, (std::vector<std::int32_t>{0, 71, 100, 71, 0, 71, 100, 71}));
  ClearTrackEffectModulation();
  EXPECT_EQ(TrackEffectLFOCounter[0], 0);
  EXPECT_EQ(TrackEffectLFOValue[0], 0);
  Choose(kEffectStereoDelay, {{4, 2}, {5, 100}});  // a period below 4 counts as 4
  ModulateTrackEffect(0);
  // The second call is n = 1, a quarter of the smallest period 4, and reaches the full 100. With a
  // period of 2 it would fall on a zero of the sine.
  ModulateTrackEffect(0);
  EXPECT_EQ(TrackEffectLFOValue[0], 100);
}

// ---- Filter -------------------------------------------------------------------------------------------

TEST_F(TrackEffectTest, LowPassCoefficientsAreTheWindowedSincWithItsCentre) {
  Choose(kEffectFilter, {{0, 0}, {1, 4000}});
  // Only half of the symmetric filter is stored, with the centre last. 8192 stands for unity, so
  // the centre is 8192 x 2 x 4000 / 44100 = 1486.
  const std::array<std::int32_t, 13> expected = {115, -3,  -144, -265, -322, -279, -119,
                                                 150, 495, 861,  1185, 1407, 1486};
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(TrackFilterCoefficients[0][k], expected[k]) << k;
  FilterWindow[0] = 0.5;
  // The coefficients are stored results, so the changed window has no influence until they are
  // derived again.
  UpdateTrackEffect(0, 2);
  EXPECT_EQ(TrackFilterCoefficients[0][0], 57);  // 114.6 x 0.5
}

TEST_F(TrackEffectTest, FilterCoefficientCases) {
  // A negative dc_gain marks a case whose sum of taps is not checked.
  struct Case {
    const char* name;
    std::uint16_t type, cutoff, resonance, width;
    double dc_gain;  // the sum of all taps over 8192
    std::int32_t centre;
  };
  const Case cases[] = {
      {"low-pass at 0 Hz is silent", 0, 0, 32, 4000, 0.0, 0},
      {"high-pass at 0 Hz passes", 1, 0, 32, 4000, 1.0, 8192},
      {"high-pass blocks DC", 1, 4000, 32, 4000, 0.0, 8192 - 1486},
      // A band below 1/32 of the rate moves up to start at 0 Hz: centre and half-width (f + 1/32) / 2.
      {"band-pass at 441 Hz", 2, 441, 32, 4000, -1.0, 338},
      {"peak keeps unity beside the band", 5, 10000, 64, 4000, -1.0, 8192 + 1024},
      {"phaser centre", 7, 5000, 64, 4000, -1.0, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(kEffectFilter, {{0, c.type}, {1, c.cutoff}, {2, c.resonance}, {3, c.width}});
    const auto& coef = TrackFilterCoefficients[0];
    EXPECT_EQ(coef[12], c.centre);
    if (c.dc_gain >= 0.0) {
      // The centre tap counts once and the twelve stored side taps twice, as each stands for two
      // taps of the 25.
      double sum = coef[12];
      for (int k = 0; k < 12; ++k) sum += 2.0 * coef[k];
      // 25 unwindowed taps leave a few per cent of ripple at DC.
      EXPECT_NEAR(sum / 8192.0, c.dc_gain, 0.08);
    }
    // A sum of zero could also come from taps that cancel out, so silence is checked tap by tap.
    if (c.cutoff == 0 && c.type == 0) {
      for (int k = 0; k < 12; ++k) EXPECT_EQ(coef[k], 0);
    }
  }
}

TEST_F(TrackEffectTest, FilterResponseIsSymmetricAroundItsCentreTap) {
  // The half-length and its window have to be in place before the effect is chosen, because
  // choosing it derives the coefficients from them.
  FilterHalfLength = kHiQFilterHalfLength;
  ResetFilterWindow();
  Choose(kEffectFilter, {{0, 0}, {1, 11025}});
  const int n = kHiQFilterHalfLength;
  Left(20) = 1 << 20;
  // The impulse comes out as the taps themselves, delayed by n frames. The checks read up to frame
  // 20 + 2n + 1, so that must stay below the 200 frames of the target.
  const std::vector<std::int32_t> out = Run(0, 200);
  const auto& c = TrackFilterCoefficients[0];
  // An input of 1 << 20 is shifted right by 6 before the multiplication and the product by 7 after
  // it. Together that divides by 8192, the unity of the coefficients.
  EXPECT_EQ(out[2 * (20 + n)], c[n] * (1 << 14) >> 7);
  for (int d = 1; d <= n; ++d) {
    EXPECT_EQ(out[2 * (20 + n - d)], c[n - d] * (1 << 14) >> 7) << d;
    EXPECT_EQ(out[2 * (20 + n + d)], c[n - d] * (1 << 14) >> 7) << d;
  }
  EXPECT_EQ(out[2 * (20 + 2 * n + 1)], 0);
  EXPECT_EQ(out[2 * 19], 0);
  // A half-band low-pass must reject the half rate: the alternating sum of the taps is near 0.
  double nyquist = c[n];
  // At half the rate the signal changes sign every frame, so the taps at odd distance from the
  // centre count negatively.
  for (int d = 1; d <= n; ++d) nyquist += 2.0 * c[n - d] * (d % 2 ? -1.0 : 1.0);
  EXPECT_NEAR(nyquist / 8192.0, 0.0, 0.02);
  EXPECT_EQ(Left(20), 1 << 20);  // the ring is not changed
  // A span far enough from the ring start reads the ring without wrapping, with the same result.
  Left(20) = 0;
  Left(220) = 1 << 20;
  EXPECT_EQ(Run(200, 200), out);
}

TEST_F(TrackEffectTest, FilterReadsTheEndOfTheRingBeforeItsStart) {
  Choose(kEffectFilter, {{0, 1}, {1, 0}});  // high-pass at 0 Hz: only the centre tap, 12 frames back
  // Frame 3995 plus the 12 frames of delay is 4007, which is frame 7 after the wrap at 4000. The
  // unity tap returns the sample unchanged: 256 x 8192 >> 7 = 16384 = 64 << 8.
  Left(3995) = 64 << 8;
  const std::vector<std::int32_t> out = Run(0, 20);
  EXPECT_EQ(out[2 * 7], (64 << 2) * 8192 >> 7);
}

// ---- Analog Filter ------------------------------------------------------------------------------------

TEST_F(TrackEffectTest, AnalogFilterReachesItsCoefficientsWithinOneTickAndKeepsItsState) {
  Choose(kEffectAnalogFilter, {{1, 20000}, {2, 32}, {5, 0}});
  // The modulation step sets the targets and a ramp of one tick, 882 frames. The state starts at
  // zero, so step times length equals the target coefficient.
  ModulateTrackEffect(0);
  EXPECT_EQ(Tracks[0].Params[1], 11025);  // limited to a quarter of the rate
  const TAnalogFilterState& s = AnalogFilterState[0];
  EXPECT_EQ(s.RampLength, 882);
  EXPECT_NEAR(s.FreqStep * 882, 2.0, 1e-12);  // 2 - 2 cos(pi / 2)
  EXPECT_NEAR(s.ResoStep * 882, std::sqrt(std::sqrt(34.0 / 138.0)), 1e-12);
  // 1000 frames outlast the ramp of 882, so the coefficients have arrived and the ramp counter is
  // back at 0 when the run ends.
  for (int f = 0; f < 1000; ++f) Left(f) = 10000;
  Run(0, 1000);
  EXPECT_EQ(s.RampLength, 0);
  EXPECT_NEAR(s.Freq, 2.0, 1e-9);
  const double low = s.Low[0];
  EXPECT_NE(low, 0.0);
  // Changing to another effect and back must leave the filter's history alone; nothing is
  // processed in between, so the comparison can be exact.
  Choose(kEffectDelay);
  Choose(kEffectAnalogFilter);
  EXPECT_EQ(AnalogFilterState[0].Low[0], low);
}

// ---- Automation ---------------------------------------------------------------------------------------

TEST_F(TrackEffectTest, AutomationSwitchesTheEffectAtThePatternStartAndTruncatesValues) {
  auto block = std::make_unique<TAutomationBlock>();
  std::memset(static_cast<void*>(block.get()), 0, sizeof(TAutomationBlock));
  (*block)[1].PointCount = 2;
  (*block)[1].Points[0] = {0, 0};
  (*block)[1].Points[1] = {4, 10};
  TrackCount = 4;
  DrumsOn = false;
  TicksPerLine = 6;
  TrackEffectShownTrack = 2;
  AutomationTable[5][2] = {0x2u, block.get()};
  AutomationEffectIndex[5][2] = kEffectDelay;

  PostingEditors editors;
  InstallEditorServices(&editors);
  TrackEffectParamsChanged = 0;

  AutomateTrackEffects(5, 0, 0);
  EXPECT_EQ(Tracks[2].EffectIndex, kEffectDelay);
  EXPECT_EQ(Tracks[2].EffectFlags, 1u);
  EXPECT_EQ(editors.posted, (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{0x401, 2}}));
  EXPECT_EQ(TrackEffectParamsChanged, 0x2u);
  TrackEffectParamsChanged = 0;
  AutomateTrackEffects(5, 1, 3);
  EXPECT_EQ(Tracks[2].Params[1], 3);  // 10 x 9 / 24 = 3.75
  EXPECT_EQ(TrackEffectChangedMask[2], 0x2u);
  EXPECT_EQ(TrackEffectParamsChanged, 0x2u);
  EXPECT_EQ(editors.posted.size(), 1u);
  // Past the last point the parameter is left alone.
  TrackEffectParamsChanged = 0;
  // 99 lies outside the envelope's values of 0 to 10, so any automated write would be noticed.
  Tracks[2].Params[1] = 99;
  AutomateTrackEffects(5, 5, 0);
  EXPECT_EQ(Tracks[2].Params[1], 99);
  EXPECT_EQ(TrackEffectChangedMask[2], 0u);
  EXPECT_EQ(TrackEffectParamsChanged, 0u);
  // The remembered parameters keep their value; a track that is not shown changes no window bits.
  EXPECT_EQ(TrackEffectParams[2][kEffectDelay][1], 64);
  TrackEffectShownTrack = 1;
  AutomateTrackEffects(5, 1, 3);
  EXPECT_EQ(TrackEffectParamsChanged, 0u);
  FT2Mode = true;
  Tracks[2].Params[1] = 99;
  AutomateTrackEffects(5, 1, 3);
  EXPECT_EQ(Tracks[2].Params[1], 99);
  FT2Mode = false;
  // The editors and the block are locals of this test, so the globals must let go of them before
  // it returns.
  InstallEditorServices(nullptr);
  AutomationTable[5][2] = {0, nullptr};
}

// ---- Routine calls ------------------------------------------------------------------------------------

std::vector<std::int32_t> extension_args;

TEST_F(TrackEffectTest, ExtensionRoutinesGetTheirArgumentOrderAndBadSpansAreRefused) {
  TrackEffects[9].Id = 400;
  TrackEffects[9].Flags = kEffectExtensionCall;
  // An extension routine takes the frame count before the position, the reverse of
  // RunTrackEffectRoutine. Its ring pointer already stands at the start of the span, two entries
  // per frame.
  TrackEffectProcs[9].Extension = [](std::int32_t track, std::int32_t frames, std::int32_t position,
                                     std::int32_t* ring_at, std::int32_t* target) {
    extension_args = {track, frames, position, ring_at == TrackMixBuffers[0] + 2 * position ? 1 : 0};
    target[0] = 42;
  };
  Choose(9);
  std::vector<std::int32_t> out = Run(30, 4);
  EXPECT_EQ(extension_args, (std::vector<std::int32_t>{0, 4, 30, 1}));
  EXPECT_EQ(out[0], 42);

  extension_args.clear();
  // Three refusals follow: 3999 + 2 passes the ring's 4000 frames, two frames need four target
  // entries where `small` has three, and effect 0 has no routine. None may reach the lambda, so
  // the arguments stay empty.
  Run(3999, 2);  // would leave the ring
  std::vector<std::int32_t> small(3);
  RunTrackEffectRoutine(0, 9, 0, 2, small);
  RunTrackEffectRoutine(0, 0, 0, 2, out);
  EXPECT_TRUE(extension_args.empty());
}

}  // namespace
}  // namespace sorv
