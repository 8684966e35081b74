/*
 * Checks the block mixer from its tick schedule to the 16-bit output, and the bridge between
 * integer buses and float work buffers. Recording hooks stand in for the player and the voices:
 * MixBlock cuts a block into spans at tick positions and ring ends, asks the hooks for sound,
 * routes the tracks and converts the master. The hooks share the global rec, which the fixture
 * resets before and after a test. A derived fixture adds a virtual clock for the overload guard,
 * and the last fixture calls the bridge functions directly.
 */
#include "tracker/engine/mix_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/sample_conversions.h"
#include "tracker/engine/tests/mix_test_helpers.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

using testing::MixSetup;
using testing::PlayConstant;

// What the recording hooks saw, and what the test signal voices play.
struct Recorder {
  std::vector<std::int32_t> tick_positions;       // BlockPosition at every tick
  std::vector<std::int32_t> spans;                // SpanFrames of track 0's voice 0, once per span
  std::vector<std::uint8_t> ticks_in_span;        // TicksInSpan seen by those renders
  std::array<std::int32_t, kMixTracks> signal{};  // constant bus value a track's voice 0 plays; 0 = silent
  int end_render_at_tick = -1;                    // PlayerTick reports the offline render over at this tick
  std::int64_t tick_cost_ms = 0;                  // virtual time each tick takes
  VirtualClock* clock = nullptr;
  std::vector<int> plugin_calls;
  std::vector<std::uint32_t> messages;
  int clear_voices = 0;
  std::vector<std::int32_t> hook_runs;
};
Recorder rec;

bool RecordingTick() {
  // The time passes inside the tick, so the overload guard sees it as part of the mix call's cost.
  if (rec.clock != nullptr) rec.clock->AdvanceMilliseconds(rec.tick_cost_ms);
  ++TicksInSpan;
  // The number of ticks recorded so far is the index of this one: 2 ends the render at the third
  // tick, and the default of -1 never matches. The ending tick is not recorded and leaves
  // NextTickPosition alone.
  if (static_cast<int>(rec.tick_positions.size()) == rec.end_render_at_tick) return false;
  rec.tick_positions.push_back(BlockPosition);
  // Moving the boundary is the tick's job; the mixer reads the new position to find where the next
  // span ends.
  NextTickPosition += SamplesPerTick * TempoFactor;
  return true;
}

// Plays the track's constant and records the spans of track 0.
bool SignalVoice(const VoiceSpan& s) {
  // The hook runs for every voice of a span, so a single voice does the recording and a span is
  // logged once.
  if (s.Track == 0 && s.Voice == 0) {
    rec.spans.push_back(s.Frames);
    rec.ticks_in_span.push_back(TicksInSpan);
  }
  return PlayConstant(s, rec.signal[s.Track]);
}

class MixBlockTest : public ::testing::Test {
 protected:
  MixBlockTest() {
    rec = Recorder{};
    // Members are constructed before this body runs, so these hooks replace whatever setup
    // installed.
    MixCallbacks.PlayerTick = RecordingTick;
    MixCallbacks.RenderVoice = SignalVoice;
  }
  ~MixBlockTest() override { rec = Recorder{}; }

  MixSetup setup;
};

TEST_F(MixBlockTest, KTickBoundariesInABlockGiveKPlusOneSpans) {
  struct Case {
    double next_tick;
    double samples_per_tick;
    std::vector<std::int32_t> ticks;
    std::vector<std::int32_t> spans;
  };
  // Positions count frames from the block start. In the fifth case the ticks are due at 10.5, 43.8
  // and 77.1 and run at 10, 44 and 77; the next, at 110.4, lies beyond the block of 100. In the
  // last case the second tick is due at 100, which already belongs to the next block.
  const Case cases[] = {
      {1000.0, 1000.0, {}, {100}},                     // no boundary: one span
      {0.0, 1000.0, {0}, {100}},                       // a tick on the block start runs before the span
      {30.0, 40.0, {30, 70}, {30, 40, 30}},            // two boundaries inside
      {0.0, 25.0, {0, 25, 50, 75}, {25, 25, 25, 25}},  // three inside, one on the start
      {10.5, 33.3, {10, 44, 77}, {10, 34, 33, 23}},    // positions rounded to nearest, ties to even
      {99.0, 1.0, {99}, {99, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "next tick " << c.next_tick << ", samples per tick " << c.samples_per_tick);
    rec.tick_positions.clear();
    rec.spans.clear();
    rec.ticks_in_span.clear();
    BlockPosition = 0;
    NextTickPosition = c.next_tick;
    SamplesPerTick = c.samples_per_tick;
    setup.Reallocate();
    MixBlock();
    EXPECT_EQ(rec.tick_positions, c.ticks);
    EXPECT_EQ(rec.spans, c.spans);
    EXPECT_EQ(BlockPosition, MixSetup::kBlock);
    // Every span that starts on a tick begins with exactly one.
    for (std::size_t i = 0; i < rec.spans.size(); ++i) {
      // A span starts at the sum of the lengths before it. As BlockPosition was reset to 0, that
      // sum compares directly with the tick positions.
      std::int32_t start = 0;
      for (std::size_t j = 0; j < i; ++j) start += rec.spans[j];
      const bool on_tick = std::count(c.ticks.begin(), c.ticks.end(), start) == 1;
      EXPECT_EQ(rec.ticks_in_span[i], on_tick ? 1 : 0) << "span " << i;
    }
  }
}

// A plain function cannot capture anything, so RecordVoice keeps its calls here.
std::vector<std::pair<int, int>> rendered;

bool RecordVoice(const VoiceSpan& s) {
  rendered.emplace_back(s.Track, s.Voice);
  // False reports that no sound was made; the order of the calls is all that counts.
  return false;
}

TEST_F(MixBlockTest, DrumTracksComeFirstAndPolyphonyAddsTheBackgroundVoices) {
  using Calls = std::vector<std::pair<int, int>>;
  // With drums and polyphony this gives 8 x 2 drum calls and then 2 x 4 track calls, 24 in all.
  // Without polyphony a track has just its voice 0.
  auto expected = [](bool drums, bool poly) {
    Calls calls;
    if (drums) {
      for (int d = 64; d < 72; ++d) {
        for (int v = 0; v < (poly ? 2 : 1); ++v) calls.emplace_back(d, v);
      }
    }
    for (int t = 0; t < 2; ++t) {
      for (int v = 0; v < (poly ? 4 : 1); ++v) calls.emplace_back(t, v);
    }
    return calls;
  };
  MixCallbacks.RenderVoice = RecordVoice;
  struct Case {
    bool ft2, drums, poly;
  };
  for (const Case& c : {Case{false, false, false}, Case{false, true, false}, Case{false, true, true},
                        Case{true, true, true}}) {
    SCOPED_TRACE(::testing::Message()
                 << "FT2 " << c.ft2 << ", drums " << c.drums << ", polyphony " << c.poly);
    FT2Mode = c.ft2;
    DrumsOn = c.drums;
    // The unary plus turns both lambdas into function pointers; otherwise the two arms of the
    // conditional would have no common type.
    MixCallbacks.PolyphonyOn = c.poly ? +[] { return true; } : +[] { return false; };
    setup.Reallocate();
    rendered.clear();
    MixBlock();
    // FT2 mode leaves the drum tracks out even while DrumsOn is set.
    EXPECT_EQ(rendered, expected(c.drums && !c.ft2, c.poly));
  }
  rendered.clear();
}

TEST_F(MixBlockTest, InFT2ModeEveryTrackGoesToTheMasterDirectly) {
  FT2Mode = true;
  // This route must be ignored: bus 1 stays empty and the sound still reaches the output.
  Tracks[0].Output = 1;
  rec.signal[0] = 100 << 8;
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 100);
  EXPECT_EQ(TrackMixBuffers[1][0], 0);
}

TEST_F(MixBlockTest, TicksCarryOnAcrossBlocks) {
  NextTickPosition = 60.0;
  SamplesPerTick = 80.0;
  MixBlock();
  MixBlock();
  EXPECT_EQ(rec.tick_positions, (std::vector<std::int32_t>{60, 140}));
  // The tick at 140 falls on frame 40 of the second block, so that block splits into 40 and 60.
  // The next tick, at 220, is not reached.
  EXPECT_EQ(rec.spans, (std::vector<std::int32_t>{60, 40, 40, 60}));
  EXPECT_EQ(BlockPosition, 200);
}

TEST_F(MixBlockTest, NoSpanCrossesTheEndOfATrackRing) {
  // Track rings hold 200 frames; one that stands at 150 splits the block at its end.
  TrackBufferPos[1] = 150;
  MixBlock();
  // Track 1 has 50 frames left before its ring ends. The cut applies to all tracks, which is why
  // track 0's voice sees two spans as well.
  EXPECT_EQ(rec.spans, (std::vector<std::int32_t>{50, 50}));
  EXPECT_EQ(TrackBufferPos[1], 50);
  EXPECT_EQ(TrackBufferPos[0], 100);
  // The previous position is where the last span started, here 0 after the wrap.
  EXPECT_EQ(TrackBufferPrevPos[1], 0);
}

TEST_F(MixBlockTest, TestSignalsOfTwoTracksReachTheOutputAndTheMeters) {
  rec.signal[0] = 1000 << 8;
  rec.signal[1] = 500 << 8;
  MixBlock();
  const auto out = setup.Output16(MixSetup::kBlock);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 1500; }));
  EXPECT_EQ(MasterMixBuffer[0], 1500 << 8);
  EXPECT_EQ(MasterMixBuffer[2 * MixSetup::kBlock - 1], 1500 << 8);
  // 100 frames take 400 bytes, so byte 400 is the first beyond the block and must keep the fill
  // value.
  EXPECT_EQ(setup.output[4 * MixSetup::kBlock], 0xAB) << "wrote past the block";
  EXPECT_EQ(TrackPeaks[0], 1000 << 8);
  EXPECT_EQ(TrackPeaks[1], 500 << 8);
  // The master's two slots follow those of the 64 tracks and 8 drum tracks.
  EXPECT_EQ(TrackPeaks[72], 1500 << 8);
  EXPECT_EQ(TrackPeaks[73], 1500 << 8);
  EXPECT_TRUE(PeaksTaken);
  EXPECT_FALSE(MixerBusy);
  EXPECT_EQ(ClipCount, 0);
}

TEST_F(MixBlockTest, MetersWaitUntilTheDisplayTookTheLastValues) {
  rec.signal[0] = 1000 << 8;
  // While the flag is set, meter values are still waiting to be read. The mixer sets it after
  // storing new peaks and leaves the meters alone until it is cleared.
  PeaksTaken = true;
  MixBlock();
  EXPECT_EQ(TrackPeaks[0], 0);
  EXPECT_EQ(TrackPeaks[72], 0);
  PeaksTaken = false;
  MixBlock();
  EXPECT_EQ(TrackPeaks[0], 1000 << 8);
}

TEST_F(MixBlockTest, ClippedSamplesAreCountedAndTheCounterWraps) {
  rec.signal[0] = 40000 << 8;
  MixBlock();  // 100 frames, both channels limited
  EXPECT_EQ(ClipCount, 200);
  MixBlock();
  // The second block brings the total to 400 limited samples, and 400 - 256 leaves 144.
  EXPECT_EQ(ClipCount, 400 % 256);
  // Live output is limited at 32703, a little below the 16-bit maximum of 32767.
  EXPECT_EQ(setup.Output16(1)[0], 32703);
}

TEST_F(MixBlockTest, OfflineRenderingUsesFullScaleAndRounding) {
  PlayState = kPlayOffline;
  rec.signal[0] = (40000 << 8);
  // Either track alone is beyond 16 bits, but the sum, -10000, is not. Limiting a track before the
  // addition would give a wrong result.
  rec.signal[1] = -(50000 << 8);
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], -10000);
  // 127/256 is just under half a step, so rounding gives 32767; half a step or more would go past
  // the maximum.
  rec.signal[0] = (32767 << 8) + 127;
  rec.signal[1] = 0;
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 32767);
  EXPECT_EQ(ClipCount, 0);
}

TEST_F(MixBlockTest, TheRoutingOfATrackThroughAReceivingTrackReachesTheMaster) {
  // Track 0 plays into track 1, which has no voice of its own.
  Tracks[0].Output = 1;
  rec.signal[0] = 300 << 8;
  for (bool old_routing : {false, true}) {
    for (bool receives : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "old routing " << old_routing << ", receives " << receives);
      setup.shell.switches[kSwitchOldRouting] = old_routing;
      // When track 1 does not count as receiving, its bus is not passed on, and track 0's sound is
      // lost instead of going to the master.
      MixCallbacks.TrackReceives = receives ? +[](int t) { return t == 1; } : +[](int) { return false; };
      MixBlock();
      const auto out = setup.Output16(MixSetup::kBlock);
      const std::int16_t expected = receives ? 300 : 0;
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](std::int16_t v) { return v == expected; }))
          << out[0];
    }
  }
}

TEST_F(MixBlockTest, AMutedTrackContributesNothingAndItsRingStillAdvances) {
  rec.signal[0] = 100 << 8;
  rec.signal[1] = 200 << 8;
  MixCallbacks.TrackAudible = [](int t) { return t != 1; };
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 100);
  // A ring that stood still would put the track out of step with the others once it is audible
  // again.
  EXPECT_EQ(TrackBufferPos[1], MixSetup::kBlock);
  EXPECT_EQ(TrackMixBuffers[1][0], 0);
}

TEST_F(MixBlockTest, WithoutSoundNothingIsWritten) {
  SoundOn = false;
  rec.signal[0] = 100 << 8;
  MixBlock();
  // The fill bytes are all still there: without sound the buffer is not even cleared, unlike in
  // the suspended case below.
  EXPECT_TRUE(
      std::all_of(setup.output.begin(), setup.output.end(), [](std::uint8_t b) { return b == 0xAB; }));
  EXPECT_TRUE(rec.spans.empty());
}

TEST_F(MixBlockTest, SuspendedPlaybackGivesSilence) {
  rec.signal[0] = 100 << 8;
  NextTickPosition = 0.0;
  SuspendCount = 1;
  MixBlock();
  const std::size_t bytes = 4 * MixSetup::kBlock;
  EXPECT_TRUE(
      std::all_of(setup.output.begin(), setup.output.begin() + bytes, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(setup.output[bytes], 0xAB);
  // The tick due at 0 stays pending and the position does not move, so playback can go on from the
  // same place.
  EXPECT_TRUE(rec.tick_positions.empty());
  EXPECT_EQ(BlockPosition, 0);
}

TEST_F(MixBlockTest, MissingMixMemoryGivesSilenceInsteadOfACrash) {
  rec.signal[0] = 100 << 8;
  const auto master = MasterMixBuffer;
  MasterMixBuffer = nullptr;
  MixBlock();
  // The pointer is put back before any check, because setup outlives the test body.
  MasterMixBuffer = master;
  EXPECT_EQ(setup.output[0], 0);
  EXPECT_EQ(setup.output[4 * MixSetup::kBlock - 1], 0);
  EXPECT_TRUE(rec.spans.empty());
}

TEST_F(MixBlockTest, ASecondMixCallWhileOneRunsStopsPlaybackAndWritesNothing) {
  // Setting the flag by hand imitates a mix call that is still running.
  MixerBusy = true;
  rec.signal[0] = 100 << 8;
  MixBlock();
  EXPECT_EQ(PlayState, kPlayStopped);
  EXPECT_EQ(setup.output[0], 0xAB);
  EXPECT_TRUE(MixerBusy) << "the running call clears its own flag";
}

TEST_F(MixBlockTest, AnOfflineRenderThatEndsInsideTheBlockLeavesTheRestSilent) {
  PlayState = kPlayOffline;
  rec.signal[0] = 100 << 8;
  NextTickPosition = 0.0;
  SamplesPerTick = 40.0;
  rec.end_render_at_tick = 2;  // ticks at 0 and 40 run, the one at 80 ends the render
  MixBlock();
  const auto out = setup.Output16(MixSetup::kBlock);
  // Samples are interleaved: 2 * 79 is the left one of the last frame before the end, and 2 * 99 +
  // 1 the right one of the block's last frame.
  EXPECT_EQ(out[2 * 79], 100);
  EXPECT_EQ(out[2 * 80], 0);
  EXPECT_EQ(out[2 * 99 + 1], 0);
  EXPECT_FALSE(MixerBusy);
}

void DoubleRun(std::int32_t* frames, std::int32_t count) {
  rec.hook_runs.push_back(count);
  // The count is in frames, and a frame has two samples.
  for (std::int32_t i = 0; i < 2 * count; ++i) frames[i] *= 2;
}

TEST_F(MixBlockTest, TheOutputHookSeesTheMasterFramesBeforeConversion) {
  rec.signal[0] = 100 << 8;
  OutputHook = DoubleRun;
  MixBlock();
  EXPECT_EQ(rec.hook_runs, (std::vector<std::int32_t>{MixSetup::kBlock}));
  EXPECT_EQ(setup.Output16(1)[0], 200);

  // A device that takes the master bus itself gets no conversion and no hook call.
  rec.hook_runs.clear();
  // A null output buffer means there is nothing to convert into, yet the master bus is still
  // mixed.
  OutputBuffers[0] = nullptr;
  MixBlock();
  EXPECT_TRUE(rec.hook_runs.empty());
  EXPECT_EQ(MasterMixBuffer[0], 100 << 8);
}

TEST_F(MixBlockTest, SendBuffersTakeTheTracksRoutedToTheMaster) {
  // The 77s must disappear: the first track to arrive is stored in the send buffer, not added to
  // old contents.
  std::vector<std::int32_t> send(2 * MixSetup::kBlock, 77);
  TrackSendOn[1] = true;
  TrackSendBuffers[1] = send.data();
  rec.signal[0] = 100 << 8;
  rec.signal[1] = 200 << 8;
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 100);
  EXPECT_EQ(send[0], 200 << 8);
  EXPECT_EQ(send.back(), 200 << 8);
}

// Plug-in stand-in: halves the float pair of the master, records every call.
void HalveMaster(int track, bool direct, int pair) {
  EXPECT_FALSE(direct);
  EXPECT_EQ(pair, 0);
  rec.plugin_calls.push_back(track);
  // Track 0 passes through unchanged, so the halving seen at the output can only come from the
  // master's call.
  if (track != kMasterBus) return;
  for (int i = 0; i < SpanFrames; ++i) WorkBuffers[0][i] *= 0.5f, WorkBuffers[1][i] *= 0.5f;
}

TEST_F(MixBlockTest, TheFloatPassCarriesTrackAndMasterBusesThroughThePlugins) {
  rec.signal[0] = 1000 << 8;
  rec.signal[1] = 600 << 8;
  MixCallbacks.TrackNeedsFloatPass = [](int t) { return t == 0 || t == kMasterBus; };
  MixCallbacks.ProcessTrackPlugins = HalveMaster;
  for (bool sse : {true, false}) {
    // The SSE path and the plain one must give the same results.
    UseSSE = sse;
    rec.plugin_calls.clear();
    MixBlock();
    // Track 1 is not marked for the float pass, so its plug-ins are not asked for. It still
    // reaches the master, where (1000 + 600) / 2 gives 800.
    EXPECT_EQ(rec.plugin_calls, (std::vector<int>{0, kMasterBus}));
    EXPECT_EQ(setup.Output16(1)[0], 800);
    EXPECT_EQ(TrackMixBuffers[0][0], 1000 << 8);
  }
}

TEST_F(MixBlockTest, ATrackEffectWithoutTheDirectFlagRoutesTheTrackItself) {
  struct Case {
    std::uint32_t flags;
    std::int16_t expected;  // the effect adds the track twice; a direct track also reaches the master itself
  };
  // Without the flag the master gets just the effect's 2 x 100. With it the track's own 100 is
  // added, making 300.
  for (const Case& c : {Case{0, 200}, Case{1, 300}}) {
    SCOPED_TRACE(c.flags);
    rec.signal[0] = 100 << 8;
    TrackEffectOn[0] = true;
    Tracks[0].EffectIndex = 3;
    Tracks[0].EffectFlags = c.flags;
    MixCallbacks.RunTrackEffect = [](const TrackEffectSpan& e) {
      EXPECT_EQ(e.Track, 0);
      EXPECT_EQ(e.Effect, 3);
      for (std::size_t i = 0; i < e.TargetSpan.size(); ++i) e.TargetSpan[i] += 2 * e.TrackSpan[i];
    };
    setup.Reallocate();
    MixBlock();
    EXPECT_EQ(setup.Output16(1)[0], c.expected);
  }
  // The track still has its effect assigned, but the global switch overrides it.
  TrackEffectsOn = false;
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 100) << "with track effects off the track plays dry";
}

class OverloadGuardTest : public MixBlockTest {
 protected:
  // The clock is declared before installed and so is constructed first. The base constructor has
  // already reset rec, which is why rec.clock is set here.
  OverloadGuardTest() : installed(clock) {
    rec.clock = &clock;
    setup.shell.switches[kSwitchStopOnCpuOverhead] = true;
    MixCallbacks.ClearAllVoices = [] { ++rec.clear_voices; };
    MixCallbacks.PostMainWindowMessage = [](std::uint32_t m) { rec.messages.push_back(m); };
  }
  // One block (12 ms at 8000 Hz) whose single tick takes `cost` ms.
  void Block(std::int64_t cost) {
    rec.tick_cost_ms = cost;
    // The tick is due on the block's first frame, and the next one 1000 frames later, so a block
    // of 100 is charged the cost exactly once.
    NextTickPosition = BlockPosition;
    SamplesPerTick = 1000.0;
    MixBlock();
  }

  VirtualClock clock;
  ScopedEngineClock installed;
};

TEST_F(OverloadGuardTest, TheThirdLateBlockWithoutEarlyOnesInBetweenStopsPlayback) {
  Block(30);
  Block(30);
  EXPECT_EQ(PlayState, kPlaySong);
  // Each late block takes one credit: 3, 2, 1. The third late block uses up the last one, stops
  // the song and restores the full credit.
  EXPECT_EQ(OverloadCredit, 1);
  Block(30);
  EXPECT_EQ(PlayState, kPlayStopped);
  EXPECT_EQ(rec.clear_voices, 1);
  EXPECT_TRUE(rec.messages.empty()) << "the output stays open while something was playing";
  EXPECT_EQ(OverloadCredit, kMaxOverloadCredit);
}

TEST_F(OverloadGuardTest, EarlyBlocksEarnCreditBackAndBlocksNearTheDeadlineChangeNothing) {
  // The credit runs 2, 1, 2, 1, then stays at 1 for the 15 ms block, rises to 2 and 3, stays at
  // the maximum of 3, and falls to 2 and 1. It never reaches 0, so the song plays on.
  for (std::int64_t cost : {30, 30, 0, 30, 15, 0, 0, 0, 30, 30}) Block(cost);
  EXPECT_EQ(PlayState, kPlaySong);
  EXPECT_EQ(rec.clear_voices, 0);
  EXPECT_EQ(OverloadCredit, 1);
}

TEST_F(OverloadGuardTest, LateBlocksWhileStoppedCloseTheSoundOutput) {
  PlayState = kPlayStopped;
  for (int i = 0; i < 3; ++i) Block(30);
  // With no song to stop, the guard asks the main window to close the output, and does so once for
  // the three late blocks.
  EXPECT_EQ(rec.messages, (std::vector<std::uint32_t>{kMessageStopSound}));
  EXPECT_EQ(rec.clear_voices, 1);
}

TEST_F(OverloadGuardTest, NeitherOfflineRenderingNorTheSwitchOffEverStops) {
  PlayState = kPlayOffline;
  // Six late blocks are twice as many as would stop a song.
  for (int i = 0; i < 6; ++i) Block(30);
  EXPECT_EQ(PlayState, kPlayOffline);
  PlayState = kPlaySong;
  setup.shell.switches[kSwitchStopOnCpuOverhead] = false;
  for (int i = 0; i < 6; ++i) Block(30);
  EXPECT_EQ(PlayState, kPlaySong);
  EXPECT_EQ(rec.clear_voices, 0);
}

TEST_F(OverloadGuardTest, TheDeadlineIsTheBlocksPlayingTime) {
  Block(0);
  // 100 frames at 8000 Hz last 12.5 ms, which the integer division cuts to 12.
  EXPECT_EQ(MixDeadline - MixStartTime, 1000u * MixSetup::kBlock / MixSetup::kRate);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

class FloatBridgeTest : public ::testing::Test {
 protected:
  FloatBridgeTest() {
    SpanFrames = kFrames;
    // No conversion tested here yields 99, so an entry that still holds it was not written.
    for (auto& buffer : WorkBuffers) std::fill(buffer.begin(), buffer.end(), 99.0f);
  }
  static void FillTrack(int t, std::int32_t value) {
    // Left and right are interleaved, so ring frame p starts at element 2 * p.
    std::fill_n(TrackMixBuffers[t] + 2 * TrackBufferPos[t], 2 * kFrames, value);
  }
  static constexpr int kFrames = 5;  // odd, so that both conversion steps take part
  testing::MixSetup setup;
};

TEST_F(FloatBridgeTest, ASilentSpanGivesZeroedFloatsAndFalse) {
  FillTrack(0, 0);
  // False tells the caller that the span is silent, but the floats are zeroed all the same, so old
  // work data cannot leak through.
  EXPECT_FALSE(TrackToFloat(0, 0, kFrames));
  EXPECT_EQ(WorkBuffers[0][kFrames - 1], 0.0f);
  EXPECT_EQ(WorkBuffers[1][0], 0.0f);
  // The entry right after the span must stay untouched.
  EXPECT_EQ(WorkBuffers[0][kFrames], 99.0f);

  FillTrack(1, 1 << 21);
  TrackBufferPos[1] = 7;
  // The positive values stay at ring frame 0 and the negative ones go to frame 7, so the sign of
  // the result shows which place was read.
  FillTrack(1, -(1 << 21));
  EXPECT_TRUE(TrackToFloat(1, 1, kFrames)) << "reads at the track's ring position";
  // Pair 1 uses work buffers 2 and 3. On a track 1 << 22 stands for 1.0, so -(1 << 21) becomes
  // -0.5.
  EXPECT_EQ(WorkBuffers[2][0], -0.5f);
  EXPECT_EQ(WorkBuffers[3][kFrames - 1], -0.5f);
}

TEST_F(FloatBridgeTest, TheMasterUsesItsOwnScaleAndIsStored) {
  std::fill_n(MasterMixBuffer, 2 * kFrames, 1 << 22);
  EXPECT_TRUE(TrackToFloat(kMasterBus, 0, kFrames));
  // On the master 1.0 is 1 << 23, twice the track scale, so 1 << 22 reads as 0.5.
  EXPECT_EQ(WorkBuffers[0][0], 0.5f);
  WorkBuffers[1][kFrames - 1] = -0.25f;
  FloatToTrack(kMasterBus, 0, kFrames);
  EXPECT_EQ(MasterMixBuffer[0], 1 << 22);
  // The change made to the right channel alone comes back as -0.25 x 2^23, while the left keeps
  // its old value.
  EXPECT_EQ(MasterMixBuffer[2 * kFrames - 1], -(1 << 21));
}

TEST_F(FloatBridgeTest, ATrackGoesBackIntoItsBusAndOnToItsTarget) {
  Tracks[0].Output = 1;
  for (int i = 0; i < kFrames; ++i) WorkBuffers[0][i] = 0.25f, WorkBuffers[1][i] = -0.25f;
  // The stale 1000 must be overwritten below, because the target is marked as not filled.
  FillTrack(1, 1000);

  TrackBufferFilled[1] = false;  // an empty target is stored into
  FloatToTrack(0, 0, kFrames);
  EXPECT_EQ(TrackMixBuffers[0][0], 1 << 20);
  EXPECT_TRUE(TrackBufferFilled[0]);
  EXPECT_EQ(TrackMixBuffers[1][0], 1 << 20);
  EXPECT_EQ(TrackMixBuffers[1][1], -(1 << 20));
  EXPECT_TRUE(TrackBufferFilled[1]);

  FloatToTrack(0, 0, kFrames);  // a filled one is added to
  // Two passes of 1 << 20 add up to 1 << 21.
  EXPECT_EQ(TrackMixBuffers[1][2 * kFrames - 2], 1 << 21);

  // A track effect without the direct flag routes the track itself.
  TrackEffectOn[0] = true;
  Tracks[0].EffectIndex = 2;
  FloatToTrack(0, 0, kFrames);
  // The target still holds the sum from before: FloatToTrack leaves the routing to the effect.
  EXPECT_EQ(TrackMixBuffers[1][0], 1 << 21);

  // To the master the pair is added.
  Tracks[0].Output = 0;
  TrackEffectOn[0] = false;
  std::fill_n(MasterMixBuffer, 2 * kFrames, 5);
  FloatToTrack(0, 0, kFrames);
  // The 5 already on the master survives, which shows that the pair is added and not stored.
  EXPECT_EQ(MasterMixBuffer[0], (1 << 20) + 5);
  EXPECT_EQ(MasterMixBuffer[1], -(1 << 20) + 5);
}

TEST_F(FloatBridgeTest, ForwardingPassesAReceivingTracksSpanToATrackTarget) {
  MixCallbacks.TrackReceives = [](int t) { return t == 1; };
  MixTrack = 1;
  MixTarget = 2;
  DirectMix = true;
  TrackCount = 3;
  setup.Reallocate();
  SpanFrames = kFrames;
  FillTrack(1, 40);
  // The 7 is leftover data. The first forward replaces it with 40, and the second adds another 40.
  FillTrack(2, 7);
  TrackBufferFilled[1] = true;
  TrackBufferFilled[2] = false;
  ForwardBusTrack();
  EXPECT_EQ(TrackMixBuffers[2][0], 40) << "stored into a target not yet filled";
  EXPECT_TRUE(TrackBufferFilled[2]);
  ForwardBusTrack();
  EXPECT_EQ(TrackMixBuffers[2][2 * kFrames - 1], 80);

  DirectMix = false;
  ForwardBusTrack();
  EXPECT_EQ(TrackMixBuffers[2][0], 80) << "without direct mixing the track's own pass routes it";

  // A span the track has not filled yet holds nothing valid: it is cleared, not forwarded.
  DirectMix = true;
  TrackBufferFilled[1] = false;
  // The 40 in track 1 is now stale: it is zeroed, and track 2 keeps its 80.
  ForwardBusTrack();
  EXPECT_EQ(TrackMixBuffers[1][0], 0);
  EXPECT_EQ(TrackMixBuffers[2][0], 80);
}

}  // namespace
}  // namespace sorv
