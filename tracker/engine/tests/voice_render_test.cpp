/*
 * Checks how a single voice is turned into samples and how its state moves on from tick to tick.
 * RenderVoice works out target gains and pitch when a span contains a tick, ramps the gains along
 * the span and adds the result to a track bus; AdvanceVoiceEnvelopes then moves envelopes and
 * fade-out. Sample frames that all read 1 make a rendered value equal to the gain at that frame.
 * TicksInSpan and TrackBufferFilled are shared globals that decide whether a tick is taken and
 * whether a bus is cleared first. The last tests reach the same functions through the mixer's
 * hooks.
 */
#include "tracker/engine/voice_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/tests/case_names.h"
#include "tracker/engine/tests/voice_fixture.h"
#include "tracker/engine/voice_hooks.h"

namespace sorv {
namespace {

using testing::PrintTo;
using testing::VoiceSongTest;

class RenderVoiceTest : public VoiceSongTest {
 protected:
  // Renders `frames` frames of the voice on track 0 into a fresh, not yet filled track span, output to the
  // master; returns the span's left channel (one value per frame).
  std::vector<std::int32_t> Render(TVoice& v, std::uint32_t frames, int voice_index = 0) {
    // The odd fill value would show up in any frame that the renderer neither writes nor clears.
    std::vector<std::int32_t> track(frames * 2, 12345);
    std::vector<std::int32_t> target(frames * 2, 0);
    // This tells the renderer that the span holds leftovers, so it has to clear it before adding
    // the voice.
    TrackBufferFilled[0] = false;
    RenderVoice(v, 0, voice_index, 0, false, false, track, target, frames);
    std::vector<std::int32_t> left(frames);
    for (std::uint32_t i = 0; i < frames; ++i) left[i] = track[2 * i];
    return left;
  }
};

// ---- Gains and the pan law -----------------------------------------------------------------------------

struct GainCase {
  const char* name;
  std::uint8_t panning;
  // Bit 0 inverts the left side and bit 1 the right, as the cases with 1 and 3 show.
  std::uint8_t pan_flags;
  std::uint8_t sample_volume;
  std::uint16_t master;
  std::int16_t volume_envelope;  // 0 = envelope off
  int panning_envelope;          // -1 = envelope off
  std::int32_t left, right;
};

class GainCases : public RenderVoiceTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GainCases, TargetGains) {
  const GainCase& c = GetParam();
  VolumeRampingOn = false;  // the gains jump to their targets
  TVoice v = PlainVoice();
  v.Panning = c.panning;
  v.PanFlags = c.pan_flags;
  v.SampleVolume = c.sample_volume;
  Tracks[kMasterTrack].Volume = c.master;
  // Envelopes belong to an instrument, so the voice is tied to one just for the cases that use
  // them.
  if (c.volume_envelope != 0 || c.panning_envelope >= 0) v.Instrument = 1;
  if (c.volume_envelope != 0) {
    InstrumentEnvelopes[1][kVolumeEnvelope].Flags = kEnvelopeOn;
    // A constant table makes the result independent of the position within the envelope.
    EnvelopeTables[1].Volume.fill(c.volume_envelope);
    EnvelopeTables[1].VolumePositions.End = 10;
  }
  if (c.panning_envelope >= 0) {
    InstrumentEnvelopes[1][kPanningEnvelope].Flags = kEnvelopeOn;
    EnvelopeTables[1].Panning.fill(static_cast<std::uint8_t>(c.panning_envelope));
  }
  Render(v, 4);
  // Gains are fixed-point numbers; comparing their integer parts ignores the fraction.
  EXPECT_EQ(FixedInteger(v.GainLeft), c.left);
  EXPECT_EQ(FixedInteger(v.GainRight), c.right);
}

// The pan law is linear: a centred voice sends half of 32768 to each side, 16384, and a
// hard-panned one sends it all to one side. Sample volume counts to 128, master volume to 32768
// and the volume envelope to 16384, so 64, 16384 and 8192 each halve the gain to 8192. Panning
// envelope values run from 0 to 64 with 32 as the centre.
INSTANTIATE_TEST_SUITE_P(
    PanLaw, GainCases,
    ::testing::Values(GainCase{"CentreFullVolume", 128, 0, 128, 32768, 0, -1, 16384, 16384},
                      GainCase{"HardLeft", 0, 0, 128, 32768, 0, -1, 32768, 0},
                      GainCase{"HardRight", 255, 0, 128, 32768, 0, -1, 0, 32768},
                      GainCase{"HalfSampleVolume", 128, 0, 64, 32768, 0, -1, 8192, 8192},
                      GainCase{"HalfMasterVolume", 128, 0, 128, 16384, 0, -1, 8192, 8192},
                      GainCase{"LeftPhaseInverted", 128, 1, 128, 32768, 0, -1, -16384, 16384},
                      GainCase{"BothPhasesInverted", 128, 3, 128, 32768, 0, -1, -16384, -16384},
                      GainCase{"VolumeEnvelopeHalf", 128, 0, 128, 32768, 8192, -1, 8192, 8192},
                      GainCase{"PanningEnvelopeCentre", 128, 0, 128, 32768, 0, 32, 16384, 16384},
                      GainCase{"PanningEnvelopeFullLeft", 128, 0, 128, 32768, 0, 0, 32768, 0},
                      // 128 + 128 leaves the byte range and reads as hard right.
                      GainCase{"PanningEnvelopeFullRight", 128, 0, 128, 32768, 0, 64, 0, 32768}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Ramps -----------------------------------------------------------------------------------------------

struct RampCase {
  const char* name;
  std::uint8_t flags;
  // At 1 the voice is in its last tick before the next note; 255 in the table stands for no note
  // coming up.
  std::uint8_t countdown;
  bool polyphony;
  int voice_index;
  bool ramping;
  // Gain of both sides before the span, from which ramps of an already sounding voice set out.
  std::int32_t start_gain;
  // Frames of the span and the expected left value at some of them (within 1 for the truncated steps).
  std::vector<std::pair<int, std::int32_t>> expected;
  bool playing_after;
};

class RampCases : public RenderVoiceTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(RampCases, GainAlongTheSpan) {
  const RampCase& c = GetParam();
  PolyphonyOn = c.polyphony;
  VolumeRampingOn = c.ramping;
  VoiceBlock(0).NextNoteCountdown = c.countdown;
  TVoice v = PlainVoice();
  v.Flags = c.flags;
  // The gains are set directly, as if an earlier span had left them there.
  v.GainLeft = v.GainRight = FixedFromInteger(c.start_gain);
  // The span is 20 frames longer than a tick, so it also shows the level that remains after a ramp
  // over a whole tick.
  const std::vector<std::int32_t> left = Render(v, 120, c.voice_index);
  for (auto [frame, value] : c.expected) EXPECT_NEAR(left[frame], value, 1) << "frame " << frame;
  EXPECT_EQ(v.Data != nullptr, c.playing_after);
  // The trigger is used up by the first span with a tick. If it stayed set, the next tick would
  // start the note's ramp again.
  EXPECT_EQ(v.Flags & kVoiceTrigger, 0);
}

// Ramp lengths are 8 frames for a note start or quick ramp, 64 for a cut and the whole tick of 100
// for other changes. A note start climbs 16384 / 8 = 2048 per frame from 0, ignoring the old gain
// of 5000. A cut from 16384 falls 256 per frame, and one from 6400 falls 100 per frame, so it
// reads 3200 at frame 32. A note in its last tick loses 163.84 per frame and reaches 0 at frame
// 100.
INSTANTIATE_TEST_SUITE_P(
    Ramps, RampCases,
    ::testing::Values(
        RampCase{"NoteStartFadesInOverEightFrames",
                 kVoiceTrigger,
                 255,
                 true,
                 0,
                 true,
                 5000,
                 {{0, 0}, {1, 2048}, {4, 8192}, {8, 16384}, {119, 16384}},
                 true},
        RampCase{"NoteBeforeNextNoteStartsFullAndFadesWithinTheTick",
                 kVoiceTrigger,
                 1,
                 true,
                 0,
                 true,
                 0,
                 {{0, 16384}, {50, 8192}, {99, 164}, {100, 0}, {119, 0}},
                 true},
        RampCase{"CutFadesOverSixtyFourFramesThenStops",
                 kVoiceCut,
                 255,
                 true,
                 0,
                 true,
                 16384,
                 {{0, 16384}, {32, 8192}, {64, 0}, {119, 0}},
                 false},
        RampCase{"CutAtTriggerFadesFromCurrentGains",
                 kVoiceCut | kVoiceTrigger,
                 255,
                 true,
                 0,
                 true,
                 6400,
                 {{0, 6400}, {32, 3200}, {64, 0}},
                 false},
        RampCase{"WithoutPolyphonyTheNoteGivesWayInItsLastTick",
                 0,
                 1,
                 false,
                 0,
                 true,
                 16384,
                 {{0, 16384}, {50, 8192}, {100, 0}},
                 true},
        RampCase{"WithPolyphonyVoiceZeroKeepsSounding",
                 0,
                 1,
                 true,
                 0,
                 true,
                 16384,
                 {{0, 16384}, {100, 16384}},
                 true},
        RampCase{"WithPolyphonyVoiceThreeGivesWay", 0, 1, true, 3, true, 16384, {{0, 16384}, {100, 0}}, true},
        RampCase{"VolumeChangeRampsOverOneTick",
                 0,
                 255,
                 true,
                 0,
                 true,
                 0,
                 {{0, 0}, {50, 8192}, {100, 16384}},
                 true},
        RampCase{"QuickRampTakesEightFrames",
                 kVoiceQuickRamp,
                 255,
                 true,
                 0,
                 true,
                 0,
                 {{0, 0}, {4, 8192}, {8, 16384}},
                 true},
        RampCase{"WithoutVolumeRampingAChangeJumps",
                 0,
                 255,
                 true,
                 0,
                 false,
                 1000,
                 {{0, 16384}, {119, 16384}},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderVoiceTest, FadeToZeroClearsQuickRampARampToTargetsKeepsIt) {
  TVoice v = PlainVoice();
  v.Flags = kVoiceQuickRamp;
  Render(v, 10);
  // The ramp of 8 frames ended inside this span of 10, yet the flag is still set; reaching the
  // targets does not clear it.
  EXPECT_NE(v.Flags & kVoiceQuickRamp, 0);
  v.Flags |= kVoiceCut;
  Render(v, 10);
  EXPECT_EQ(v.Flags & kVoiceQuickRamp, 0);
}

TEST_F(RenderVoiceTest, WithoutATickGainsAndRampCarryOn) {
  TVoice v = PlainVoice();
  v.Flags = kVoiceTrigger;
  Render(v, 4);
  TicksInSpan = 0;
  // The 8-frame start ramp is half done after 4 frames. The next span has no tick, so it resumes
  // at 4 x 2048 = 8192 and reaches 16384 four frames later, untouched by the new volume.
  v.Volume = 0;  // would give zero targets if they were recomputed
  const std::vector<std::int32_t> left = Render(v, 8);
  EXPECT_EQ(left[0], 8192);
  EXPECT_EQ(left[4], 16384);
}

// ---- Spans, targets and ends ---------------------------------------------------------------------------

TEST_F(RenderVoiceTest, VoiceWhoseFadeOutRanOutSoundsToTheTickEndHoweverTheTickIsSplit) {
  TVoice v = PlainVoice();
  v.Flags = kVoiceTrigger;
  // This uses up the 8-frame start ramp, so the later flags meet a voice at a steady level.
  Render(v, 16);  // the trigger ramp is over: full level, no ramp left
  ASSERT_EQ(v.RampLength, 0u);
  // This is the state in which a finished fade-out leaves a voice: cut flag set, fade volume 0,
  // but the current tick still to be played.
  v.Flags |= kVoiceCut | kVoiceFadeOut;
  v.FadeVolume = 0;
  TicksInSpan = 0;
  // The mixer may split a tick into several spans. Ending the voice at the first of them would
  // make the length of its last tick depend on where the splits fall.
  for (int piece = 0; piece < 3; ++piece) {
    SCOPED_TRACE(piece);
    const std::vector<std::int32_t> left = Render(v, 5);
    EXPECT_EQ(left[4], 16384);
    ASSERT_NE(v.Data, nullptr);
    EXPECT_FALSE(EndFadedOutVoice(v)) << "the tick is not over";
  }
  TicksInSpan = 1;
  // Once a span completes the tick, the voice is ended by this separate call and not by the
  // renderer.
  EXPECT_TRUE(EndFadedOutVoice(v));
  EXPECT_EQ(v.Data, nullptr);

  // Still fading: nothing to end.
  TVoice fading = PlainVoice();
  fading.Flags = kVoiceCut | kVoiceFadeOut;
  // A fade volume of 1 is enough to keep the voice, even though both flags are set and a tick has
  // passed.
  fading.FadeVolume = 1;
  EXPECT_FALSE(EndFadedOutVoice(fading));
  EXPECT_NE(fading.Data, nullptr);

  // A cut without a fade-out ends as soon as its ramp is done, within the span.
  TVoice cut = PlainVoice();
  cut.Flags = kVoiceCut;
  TicksInSpan = 0;
  // No ramp is pending and no tick starts one, so the cut takes effect in this very span.
  Render(cut, 5);
  EXPECT_EQ(cut.Data, nullptr);
}

TEST_F(RenderVoiceTest, UnloopedSampleEndsAndTheRestOfTheSpanIsSilent) {
  VolumeRampingOn = false;
  TVoice v = PlainVoice();
  // Three frames are left: frames 0 to 2 sound, and the rest of the span has to be cleared instead
  // of keeping its old contents.
  v.Position = kFrames - 3;
  const std::vector<std::int32_t> left = Render(v, 10);
  EXPECT_EQ(left[2], 16384);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(left[i], 0) << i;
  EXPECT_EQ(v.Data, nullptr);
  EXPECT_TRUE(TrackBufferFilled[0]);
}

TEST_F(RenderVoiceTest, FilledSpanIsAddedToAndNotClearedAfterTheEnd) {
  VolumeRampingOn = false;
  TVoice v = PlainVoice();
  v.Position = kFrames - 1;
  std::vector<std::int32_t> track(8, 5), target(8, 0);
  // The bus already holds another voice's output. The single remaining frame adds 16384 to 5, and
  // the frames after the end keep their 5, since clearing them would erase the other voice.
  TrackBufferFilled[0] = true;
  RenderVoice(v, 0, 0, 0, false, false, track, target, 4);
  EXPECT_EQ(track, (std::vector<std::int32_t>{16389, 16389, 5, 5, 5, 5, 5, 5}));
}

TEST_F(RenderVoiceTest, DirectVoiceAddsIntoTheTargetUnlessItsFilterWritesIt) {
  VolumeRampingOn = false;
  for (bool filter : {false, true}) {
    TVoice v = PlainVoice();
    v.Instrument = 1;
    // A filtered voice leaves the target to the filter stage, which adds its own output there in
    // direct mode. Adding the unfiltered sound here as well would let both be heard.
    if (filter) v.InstrumentFlags = kVoiceFilterActive;
    // The 99 stands for leftovers in the target. It has to vanish in both cases, so an uncleared
    // bus would show as 16483 or 99.
    std::vector<std::int32_t> track(4, 0), target(4, 99);
    TrackBufferFilled.fill(false);
    RenderVoice(v, 0, 0, 5, true, false, track, target, 2);
    // Track 5 was not yet filled: its span is cleared first, then it is filled.
    EXPECT_EQ(target[0], filter ? 0 : 16384);
    EXPECT_TRUE(TrackBufferFilled[5]);
    EXPECT_TRUE(TrackBufferFilled[0]);
  }
}

TEST_F(RenderVoiceTest, VoiceWithItsOwnRendererIsSilentAndItsSpanValid) {
  TVoice v = PlainVoice();
  v.InstrumentFlags = kVoiceOwnRenderer;
  v.RenderIndex = 3;
  const std::vector<std::int32_t> left = Render(v, 4);
  EXPECT_EQ(left, (std::vector<std::int32_t>{0, 0, 0, 0}));
  // Marking the span as filled matters even for a silent voice: the bus now holds zeros that later
  // stages can read and add to.
  EXPECT_TRUE(TrackBufferFilled[0]);
}

// A mode whose routines only mark that they ran, to see which set a voice uses.
int marker_calls = 0;
std::uint32_t MarkerRoutine(TVoice&, const TResampleSpan& span) {
  // The routine writes no sound. It counts its call and reports the whole span as handled.
  ++marker_calls;
  return span.Frames;
}

TEST_F(RenderVoiceTest, SampleWithoutInterpolationUsesTheBuiltInRoutines) {
  TResampleRoutines marker;
  marker.fill(MarkerRoutine);
  ASSERT_TRUE(AddInterpolationMode(3, "Marker", marker));
  InterpolationMode = 1;
  // Changing InterpolationMode has no effect on its own here; this call puts the added routines
  // into use.
  SelectInterpolation();
  marker_calls = 0;
  TVoice v = PlainVoice();
  Render(v, 4);
  EXPECT_EQ(marker_calls, 1);
  // The flag belongs to the sample, so one sample can opt out while the selected mode stays in
  // force for others.
  Samples[0].Flags = kSampleNoInterpolation;
  const std::vector<std::int32_t> left = Render(v, 4);
  EXPECT_EQ(marker_calls, 1);
  // Frame 3 is checked, not frame 0, because the gain is still ramping up from zero at the start
  // of the voice.
  EXPECT_NE(left[3], 0);
}

TEST_F(RenderVoiceTest, RoutineIndexFollowsFormatStepAndThread) {
  TResampleRoutines marker{};
  // A static can be used by the lambdas without a capture, which keeps them convertible to plain
  // function pointers.
  static int seen = -1;
  // One distinct routine per index through a table of lambdas without captures.
  marker[0] = [](TVoice&, const TResampleSpan&) -> std::uint32_t {
    seen = 0;
    return 0;
  };
  marker[1] = [](TVoice&, const TResampleSpan&) -> std::uint32_t {
    seen = 1;
    return 0;
  };
  marker[3 + 4] = [](TVoice&, const TResampleSpan&) -> std::uint32_t {
    seen = 7;
    return 0;
  };
  marker[2 + 4 + 16] = [](TVoice&, const TResampleSpan&) -> std::uint32_t {
    seen = 22;
    return 0;
  };
  ASSERT_TRUE(AddInterpolationMode(3, "Index", marker));
  InterpolationMode = 1;
  SelectInterpolation();
  struct Case {
    std::uint8_t bytes, channels;
    std::uint16_t step_integer;
    std::uint32_t step_fraction;
    bool second_thread;
    int index;
  };
  // The index is a sum: 1 for stereo, 2 for 16-bit samples, 4 for a step above 1.0 and 16 for the
  // second thread. A step of exactly 1.0 adds nothing, as the first case shows, while 1.0 plus the
  // smallest fraction already adds 4. The last case is 2 + 4 + 16 = 22.
  for (const Case& c : {Case{1, 1, 1, 0, false, 0}, Case{1, 2, 0, 5, false, 1}, Case{2, 2, 1, 1, false, 7},
                        Case{2, 1, 2, 0, true, 22}}) {
    Samples[0].BytesPerSample = c.bytes;
    Samples[0].Channels = c.channels;
    TVoice v = PlainVoice();
    v.StepInteger = c.step_integer;
    v.StepFraction = c.step_fraction;
    std::vector<std::int32_t> track(8), target(8);
    // Resetting the marker keeps a routine that was not called from passing on the previous case's
    // index.
    seen = -1;
    RenderVoice(v, 0, 0, 0, false, c.second_thread, track, target, 4);
    EXPECT_EQ(seen, c.index);
  }
}

// ---- Loop bounds ---------------------------------------------------------------------------------------

struct BoundsCase {
  const char* name;
  std::uint8_t loop_type;
  std::uint32_t loop_start, loop_end, frames;
  // The type after repair, where 0 means that the whole sample is played once, from frame 0 to its
  // last frame.
  std::uint8_t want_type;
  std::uint32_t want_start, want_end;
};

class BoundsCases : public VoiceSongTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsCases, RepairedPerSpan) {
  const BoundsCase& c = GetParam();
  Samples[0].LoopType = c.loop_type;
  Samples[0].LoopStart = c.loop_start;
  Samples[0].LoopEnd = c.loop_end;
  Samples[0].Frames = c.frames;
  TVoiceSampleBounds b{};
  // The repaired bounds go into a separate record that is worked out per call. The sample header
  // keeps the user's values, as the last check confirms.
  ASSERT_TRUE(VoiceSampleBounds(PlainVoice(), b));
  EXPECT_EQ(b.LoopType, c.want_type);
  EXPECT_EQ(b.LoopStart, c.want_start);
  EXPECT_EQ(b.LoopEnd, c.want_end);
  EXPECT_EQ(Samples[0].LoopEnd, c.loop_end) << "never written back";
}

// The loop end is first cut to the sample length, then compared with the start. A loop from 100 to
// 120 in a sample of 100 frames becomes 100 to 100, which is empty, so the sample plays unlooped.
// A start at or after the end is treated in the same way.
INSTANTIATE_TEST_SUITE_P(
    Loops, BoundsCases,
    ::testing::Values(BoundsCase{"Unlooped", 0, 5, 9, 100, 0, 0, 100},
                      BoundsCase{"Forward", 1, 5, 9, 100, 1, 5, 9},
                      BoundsCase{"EndBeyondSampleIsCut", 2, 5, 900, 100, 2, 5, 100},
                      BoundsCase{"StartEqualToEndPlaysUnlooped", 1, 50, 50, 100, 0, 0, 100},
                      BoundsCase{"StartBeyondSamplePlaysUnlooped", 1, 100, 120, 100, 0, 0, 100},
                      BoundsCase{"StartAfterEndPlaysUnlooped", 1, 60, 40, 100, 0, 0, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Auto-vibrato ----------------------------------------------------------------------------------------

TEST_F(RenderVoiceTest, AutoVibratoDepthSixteenSwingsAQuarterSemitone) {
  Instruments[1].VibratoDepth = 16;
  Instruments[1].VibratoRate = 64;  // a quarter of the cosine per tick
  TVoice v = PlainVoice();
  v.Instrument = 1;
  // A semitone is a factor of 2 to the power 1/12, so a quarter of it is 2 to the power 1/48,
  // about 1.0145.
  const double quarter = std::exp2(1.0 / 48.0);
  // With a rate of 64 the cosine passes through 1, 0, -1, 0 and back to 1 in five ticks. The swing
  // therefore begins at its highest point.
  for (double factor : {quarter, 1.0, 1.0 / quarter, 1.0, quarter}) {
    Render(v, 2);
    TVoice expected{};
    SetVoiceStep(expected, factor);
    EXPECT_EQ(v.StepInteger, expected.StepInteger);
    EXPECT_NEAR(v.StepFraction, expected.StepFraction, 2.0);
  }
  // Without a sweep the full depth, kept in 1/256 units, applies from the first tick.
  EXPECT_EQ(v.AutoVibratoDepth, 16 * 256);
}

TEST_F(RenderVoiceTest, AutoVibratoSweepGrowsUntilKeyOff) {
  Instruments[1].VibratoDepth = 4;
  Instruments[1].VibratoSweep = 3;
  TVoice v = PlainVoice();
  v.Instrument = 1;
  Render(v, 1);
  // The full depth is 4 x 256 = 1024, reached over a sweep of 3 ticks in steps of 1024 / 3,
  // truncated to 341.
  EXPECT_EQ(v.AutoVibratoDepth, 341);
  Render(v, 1);
  EXPECT_EQ(v.AutoVibratoDepth, 682);
  // Key-off freezes the depth where it stands, so the vibrato goes on at 682 without growing
  // further.
  v.Flags |= kVoiceKeyOff;
  Render(v, 1);
  EXPECT_EQ(v.AutoVibratoDepth, 682);
  v.Flags &= ~kVoiceKeyOff;
  for (int i = 0; i < 5; ++i) Render(v, 1);
  // Growth resumes from 682 to 1023, and the following step is limited to 1024 instead of
  // overshooting.
  EXPECT_EQ(v.AutoVibratoDepth, 1024);
}

// ---- Envelope and fade-out advance ----------------------------------------------------------------------

struct EnvelopeCase {
  const char* name;
  std::uint8_t flags;  // volume envelope flags
  // The positions are, in order, the end, the sustain point, the loop start and the loop end, all
  // in ticks.
  TEnvelopePositions at;
  std::uint16_t pos;
  bool key_off;
  bool ft2;
  std::uint16_t want_pos;
  bool want_fade_out;
};

class EnvelopeCases : public VoiceSongTest, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(EnvelopeCases, VolumeEnvelopeStep) {
  const EnvelopeCase& c = GetParam();
  FT2Mode = c.ft2;
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags = c.flags;
  // A constant non-zero level keeps the voice alive at the end of the envelope, so position and
  // fade-out can be checked by themselves.
  EnvelopeTables[1].Volume.fill(16384);
  EnvelopeTables[1].VolumePositions = c.at;
  TVoice v = PlainVoice();
  v.Instrument = 1;
  if (c.key_off) v.Flags |= kVoiceKeyOff;
  v.VolEnvPos = c.pos;
  AdvanceVoiceEnvelopes(v);
  EXPECT_EQ(v.VolEnvPos, c.want_pos);
  EXPECT_EQ((v.Flags & kVoiceFadeOut) != 0, c.want_fade_out);
  EXPECT_NE(v.Data, nullptr);
}

constexpr std::uint8_t kOn = kEnvelopeOn;
constexpr std::uint8_t kSus = kEnvelopeOn | kEnvelopeSustain;
constexpr std::uint8_t kLoop = kEnvelopeOn | kEnvelopeLoop;
constexpr std::uint8_t kSusLoop = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;

// A jump or release is followed by the normal advance in the same tick. The loop from 4 to 9
// therefore goes from 9 to 5, and key-off takes the sustain position 5 to 7. After key-off a loop
// that was set together with sustain is no longer followed, so 9 becomes 10. At the end the
// position stays put, and a fade-out begins in module mode but not in FT2 mode.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, EnvelopeCases,
    ::testing::Values(
        EnvelopeCase{"Advances", kOn, {20, 0, 0, 0}, 3, false, false, 4, false},
        EnvelopeCase{"EndStartsFadeOutInModuleMode", kOn, {20, 0, 0, 0}, 20, false, false, 20, true},
        EnvelopeCase{"EndKeepsPlayingInFT2Mode", kOn, {20, 0, 0, 0}, 20, false, true, 20, false},
        EnvelopeCase{"SustainHolds", kSus, {20, 5, 0, 0}, 5, false, false, 5, false},
        EnvelopeCase{"KeyOffLeavesSustain", kSus, {20, 5, 0, 0}, 5, true, false, 7, false},
        EnvelopeCase{"SustainAtEndFadesOnKeyOff", kSus, {20, 20, 0, 0}, 20, true, false, 20, true},
        EnvelopeCase{"LoopJumpsBack", kLoop, {20, 0, 4, 9}, 9, false, false, 5, false},
        EnvelopeCase{"LoopOverSustainStopsAfterKeyOff", kSusLoop, {20, 2, 4, 9}, 9, true, false, 10, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceSongTest, EnvelopeEndingAtZeroWithSilentGainsStopsTheVoice) {
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags = kEnvelopeOn;
  EnvelopeTables[1].Volume.fill(0);
  EnvelopeTables[1].VolumePositions = {10, 0, 0, 0};
  TVoice v = PlainVoice();
  v.Instrument = 1;
  v.VolEnvPos = 10;
  // The envelope has ended at zero, but a gain above zero means the voice is still ramping down.
  // Ending it now would break that ramp off with a click, so both gains have to be zero first.
  v.GainLeft = FixedFromInteger(1);
  AdvanceVoiceEnvelopes(v);
  EXPECT_NE(v.Data, nullptr) << "a gain still sounds";
  v.GainLeft = 0;
  AdvanceVoiceEnvelopes(v);
  EXPECT_EQ(v.Data, nullptr);
}

TEST_F(VoiceSongTest, EnvelopePositionBeyondTheTableReadsTheLastTick) {
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags = kEnvelopeOn;
  EnvelopeTables[1].Volume.fill(0);
  // Just the last entry is non-zero. The gains of this voice are zero, so reading any other entry
  // at the envelope's end would stop the voice and fail the test.
  EnvelopeTables[1].Volume[kEnvelopeTableTicks - 1] = 1;
  EnvelopeTables[1].VolumePositions = {500, 0, 0, 0};
  TVoice v = PlainVoice();
  v.Instrument = 1;
  // The first advance reaches position 500, beyond the table; the second one evaluates the level
  // there.
  v.VolEnvPos = 499;
  AdvanceVoiceEnvelopes(v);
  AdvanceVoiceEnvelopes(v);
  EXPECT_EQ(v.VolEnvPos, 500);
  EXPECT_NE(v.Data, nullptr) << "tick 399's value stands for the ticks after it";
}

TEST_F(VoiceSongTest, FadeOutFallsPerTickAndCutsTheVoiceBelowZero) {
  TVoice v = PlainVoice();
  v.Instrument = 1;
  v.Flags = kVoiceFadeOut;
  v.FadeSpeed = 10000;
  v.FadeVolume = 32768;
  for (std::uint16_t want : {22768, 12768, 2768}) {
    AdvanceVoiceEnvelopes(v);
    EXPECT_EQ(v.FadeVolume, want);
  }
  EXPECT_NE(v.Data, nullptr);
  // 2768 - 10000 would be negative. FadeVolume is unsigned, so it is held at 0 instead of wrapping
  // to a loud value.
  AdvanceVoiceEnvelopes(v);
  EXPECT_EQ(v.FadeVolume, 0);
  // Cut, not dropped at once: it sounds to the end of this tick.
  EXPECT_NE(v.Flags & kVoiceCut, 0);
}

TEST_F(VoiceSongTest, PanningEnvelopeFollowsSustainAndLoop) {
  InstrumentEnvelopes[1][kPanningEnvelope].Flags = kEnvelopeOn | kEnvelopeLoop;
  EnvelopeTables[1].PanningPositions = {30, 0, 2, 6};
  TVoice v = PlainVoice();
  v.Instrument = 1;
  v.PanEnvPos = 6;
  AdvanceVoiceEnvelopes(v);
  // From the loop end at 6 the position returns to 2 and advances to 3 in the same tick.
  EXPECT_EQ(v.PanEnvPos, 3);
  v.PanEnvPos = 30;
  AdvanceVoiceEnvelopes(v);
  // Position 30 is the envelope's end and lies outside the loop, so it stays there instead of
  // jumping back.
  EXPECT_EQ(v.PanEnvPos, 30);
}

TEST_F(VoiceSongTest, EnvelopesAdvanceOnlyAfterATick) {
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags = kEnvelopeOn;
  EnvelopeTables[1].Volume.fill(16384);
  EnvelopeTables[1].VolumePositions = {50, 0, 0, 0};
  TVoice v = PlainVoice();
  v.Instrument = 1;
  AdvanceVoiceEnvelopes(v);
  EXPECT_EQ(v.VolEnvPos, 1);
  // The function may be called for spans that contain no tick. Ignoring those calls keeps the
  // envelope speed independent of how a tick is split into spans.
  TicksInSpan = 0;
  AdvanceVoiceEnvelopes(v);
  EXPECT_EQ(v.VolEnvPos, 1);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

class VoiceHookTest : public testing::VoiceSongTest {
 protected:
  void SetUp() override {
    VoiceSongTest::SetUp();
    // The base SetUp has to prepare the voices and resampling first; TearDown undoes the two steps
    // in reverse order.
    InstallVoiceHooks();
  }
  void TearDown() override {
    ResetMixHooks();
    VoiceSongTest::TearDown();
  }
};

TEST_F(VoiceHookTest, MixBlockRendersVoicesThatHaveSomethingToPlay) {
  struct Case {
    int track;
    std::uint8_t instrument, preview;
    bool data;
    bool rendered;
  };
  // A voice needs data to be rendered, and besides that an instrument, the preview mark or a drum
  // track. The second case has data but none of the three and is skipped.
  for (const Case& c : {Case{0, 1, 0, true, true}, Case{0, 0, 0, true, false}, Case{0, 0, 1, true, true},
                        Case{0, 1, 0, false, false}, Case{kFirstDrumTrack, 0, 0, true, true}}) {
    TVoice& v = VoiceBlock(c.track).Voices[0];
    v = PlainVoice();
    v.Instrument = c.instrument;
    v.Preview = c.preview;
    if (!c.data) v.Data = nullptr;
    // Direct output is requested, but the target span is empty. The renderer has to leave it alone
    // and must not mark track 3 as filled.
    std::vector<std::int32_t> track(8, 7), target;  // the target has no bus
    TrackBufferFilled.fill(false);
    VoiceSpan span;
    span.Track = static_cast<std::uint16_t>(c.track);
    span.Target = 3;
    span.Direct = true;
    span.TrackSpan = track;
    span.TargetSpan = target;
    span.Frames = 4;
    EXPECT_EQ(MixCallbacks.RenderVoice(span), c.rendered) << c.track << " " << int{c.instrument};
    // A skipped voice leaves its bus unmarked, so the next voice on that track still knows that
    // the bus needs clearing.
    EXPECT_EQ(TrackBufferFilled[c.track], c.rendered);
    EXPECT_FALSE(TrackBufferFilled[3]);
  }
}

TEST_F(VoiceHookTest, EnvelopeAdvanceReachesTheTrackVoice) {
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags = kEnvelopeOn;
  EnvelopeTables[1].VolumePositions = {50, 0, 0, 0};
  TVoice& v = VoiceBlock(5).Voices[2];
  v = PlainVoice();
  v.Instrument = 1;
  // The hook takes track and voice numbers and has to find the same voice that was set up above;
  // numbers other than 0 show up a mix-up of the two.
  MixCallbacks.AdvanceVoiceEnvelopes(5, 2);
  EXPECT_EQ(v.VolEnvPos, 1);
}

}  // namespace
}  // namespace sorv
