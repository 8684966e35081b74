// The new engine's mix block: how the tracks of a level are dealt out between the two mixing threads, what
// keeps them apart, and that two threads give the same block as one.
#include "tracker/engine/smp_mix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/tests/mix_test_helpers.h"
#include "tracker/engine/tests/voice_fixture.h"
#include "tracker/engine/voice_hooks.h"
#include "tracker/engine/voices.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

using testing::MixSetup;

struct RenderLog {
  std::mutex mutex;
  std::thread::id main_thread;
  std::vector<int> thread0;
  std::vector<int> thread1;
  std::vector<int> second_thread_flags;  // tracks whose spans said "second thread"
  std::atomic<int> inside_effect{0};
  std::atomic<int> most_inside_effect{0};
  std::atomic<int> effect_runs{0};
};
RenderLog* log_of = nullptr;

bool LoggingVoice(const VoiceSpan& s) {
  if (s.Voice != 0) return false;
  std::lock_guard lock(log_of->mutex);
  (std::this_thread::get_id() == log_of->main_thread ? log_of->thread0 : log_of->thread1).push_back(s.Track);
  if (s.SecondThread) log_of->second_thread_flags.push_back(s.Track);
  return false;
}

void SlowEffect(const TrackEffectSpan&) {
  const int now = ++log_of->inside_effect;
  int most = log_of->most_inside_effect.load();
  while (now > most && !log_of->most_inside_effect.compare_exchange_weak(most, now)) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  --log_of->inside_effect;
  ++log_of->effect_runs;
}

class SMPMixTest : public ::testing::Test {
 protected:
  SMPMixTest() {
    log.main_thread = std::this_thread::get_id();
    log_of = &log;
    MixCallbacks.RenderVoice = LoggingVoice;
    MixCallbacks.TrackAudible = [](int t) { return TrackAudible[t]; };
    TrackAudible.fill(true);
    RoutingLevel.fill(0);
    MaxRoutingLevel = 0;
    setup.shell.switches[kSwitchNewEngine] = true;
    setup.shell.switches[kSwitchMultiProcessor] = true;
    // No trial of mixing without thread 1 comes in between.
    SMPSharing = SharingChoice(std::numeric_limits<int>::max());
    SetSMPMode(true);
    SMPMinimumSharedWork = 0;  // every level with two tracks is shared, however little it renders
  }
  ~SMPMixTest() override {
    SetSMPMode(false);
    SMPSharing = SharingChoice{};
    SMPMinimumSharedWork = default_work_;
    log_of = nullptr;
    TrackAudible.fill(true);
  }

  const std::int64_t default_work_ = SMPMinimumSharedWork;

  RenderLog log;
  MixSetup setup;
};

TEST_F(SMPMixTest, SetSMPModeRunsTheSecondThreadOnlyWithBothSwitches) {
  EXPECT_NE(SMPThread, nullptr);
  SetSMPMode(false);
  EXPECT_EQ(SMPThread, nullptr);
  setup.shell.switches[kSwitchNewEngine] = false;
  SetSMPMode(true);
  EXPECT_EQ(SMPThread, nullptr);
}

TEST_F(SMPMixTest, TheAudibleTracksOfALevelAreDealtOutAlternately) {
  struct Case {
    std::vector<int> muted;
    std::vector<int> thread0, thread1;
  };
  const Case cases[] = {
      {{}, {0, 2}, {1, 3}},
      {{0}, {1, 3}, {2}},  // a muted track is neither rendered nor counted
      {{1, 2}, {0}, {3}},
  };
  TrackCount = 4;
  setup.Reallocate();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "muted " << ::testing::PrintToString(c.muted));
    TrackAudible.fill(true);
    for (int t : c.muted) TrackAudible[t] = false;
    log.thread0.clear();
    log.thread1.clear();
    log.second_thread_flags.clear();
    MixBlockSMP();
    EXPECT_EQ(log.thread0, c.thread0);
    EXPECT_EQ(log.thread1, c.thread1);
    EXPECT_EQ(log.second_thread_flags, c.thread1) << "thread 1 uses its own resampling routines";
  }
}

TEST_F(SMPMixTest, ALevelWithLittleToRenderStaysOnThreadZero) {
  TrackCount = 4;
  setup.Reallocate();
  SMPMinimumSharedWork = 1;  // the logging voices have no sample data: nothing sounds
  MixBlockSMP();
  EXPECT_EQ(log.thread0, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(log.thread1.empty());
  EXPECT_TRUE(log.second_thread_flags.empty());
}

TEST_F(SMPMixTest, LevelsAreMixedOneAfterTheOther) {
  TrackCount = 5;
  Tracks[0].Output = 2;
  Tracks[1].Output = 2;
  Tracks[2].Output = 3;
  UpdateTrackRouting();  // level 0: tracks 0, 1 and 4; level 1: track 2; level 2: track 3
  setup.Reallocate();
  MixBlockSMP();
  EXPECT_EQ(log.thread0, (std::vector<int>{0, 4, 2, 3}));
  EXPECT_EQ(log.thread1, (std::vector<int>{1}));
  RoutingLevel.fill(0);
  MaxRoutingLevel = 0;
  TrackReceives.fill(false);
}

TEST_F(SMPMixTest, TwoTracksWithTheSameEffectNeverRunItAtOnce) {
  TrackCount = 4;
  for (int t = 0; t < 4; ++t) {
    TrackEffectOn[t] = true;
    Tracks[t].EffectIndex = 5;
    Tracks[t].EffectFlags = 1;
  }
  MixCallbacks.RunTrackEffect = SlowEffect;
  setup.Reallocate();
  for (int i = 0; i < 3; ++i) MixBlockSMP();
  EXPECT_EQ(log.effect_runs, 12);
  EXPECT_EQ(log.most_inside_effect, 1);
}

TEST_F(SMPMixTest, FewerThanFourSamplesPerTickPlayWithFour) {
  std::vector<std::int32_t> ticks;
  static std::vector<std::int32_t>* seen = nullptr;
  seen = &ticks;
  MixCallbacks.PlayerTick = [] {
    seen->push_back(BlockPosition);
    NextTickPosition += SamplesPerTick * TempoFactor;
    return true;
  };
  NextTickPosition = 0.0;
  SamplesPerTick = 1.5;
  OutputFrames = 16;
  MixBlockSMP();
  EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 4, 8, 12}));
  EXPECT_EQ(SamplesPerTick, 4.0);
  seen = nullptr;
}

TEST_F(SMPMixTest, TheMetersComeFromTheFirstSpanOnly) {
  MixCallbacks.RenderVoice = [](const VoiceSpan& s) {
    if (s.Voice != 0 || s.Track != 0) return false;
    // 10 in the first span (frames 0-49), 500 afterwards.
    const std::int32_t value = BlockPosition < 50 ? 10 : 500;
    for (auto& v : s.TrackSpan) v = value;
    for (auto& v : s.TargetSpan) v += value;
    return true;
  };
  NextTickPosition = 0.0;
  SamplesPerTick = 50.0;
  MixBlockSMP();
  EXPECT_EQ(TrackPeaks[0], 10);
  EXPECT_EQ(TrackPeaks[kMasterBus], 10);
  EXPECT_TRUE(PeaksTaken);
  EXPECT_EQ(MasterMixBuffer[2 * 99], 500);
}

// The way that costs less takes over after a trial of blocks mixed the other way.
TEST(SharingChoiceTest, TheCheaperWayTakesOverAfterATrial) {
  struct Case {
    const char* what;
    double held_cost;
    double other_cost;
    bool switches;
  };
  const Case cases[] = {
      {"the other way costs half", 2.0, 1.0, true},
      {"the other way costs a little less, within the margin", 2.0, 1.8, false},
      {"the other way costs less by more than the margin", 2.0, 1.6, true},
      {"the other way costs more", 1.0, 1.5, false},
  };
  constexpr int kHeld = 20;
  // The first trial comes as soon as it has as many blocks to compare, after the thread has settled.
  constexpr int kTrial = SharingChoice::kSettleBlocks + SharingChoice::kComparedBlocks;
  for (const bool start_shared : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (start_shared ? ", sharing" : ", not sharing"));
      SharingChoice choice(kHeld);
      if (!start_shared) {
        // A first trial in which mixing alone wins.
        for (int b = 0; b < 2 * kTrial; ++b) choice.BlockMixed(choice.Share() ? 2.0 : 1.0);
        ASSERT_FALSE(choice.Share());
      }
      const bool held = choice.Share();
      const int held_blocks = start_shared ? kTrial : kHeld;
      for (int b = 0; b < held_blocks; ++b) {
        ASSERT_EQ(choice.Share(), held) << "block " << b << " before the trial";
        // Only the last blocks before the trial are compared.
        choice.BlockMixed(b < held_blocks - SharingChoice::kComparedBlocks ? 100.0 : c.held_cost);
      }
      for (int b = 0; b < kTrial; ++b) {
        ASSERT_EQ(choice.Share(), !held) << "block " << b << " of the trial";
        // The first blocks pay for the change and are not counted.
        choice.BlockMixed(b < SharingChoice::kSettleBlocks ? 100.0 : c.other_cost);
      }
      EXPECT_EQ(choice.Share(), c.switches ? !held : held);
    }
  }
}

// Real voices on a routed song: the block that two threads mix is the block that one thread mixes, and that
// the classic mix block mixes.
class SMPMixEqualityTest : public testing::VoiceSongTest {
 protected:
  void SetUp() override {
    VoiceSongTest::SetUp();
    InstallVoiceHooks();
    TrackAudible.fill(true);
    for (std::size_t i = 0; i < kFrames; ++i) data_[kMargin + i] = static_cast<std::uint8_t>((i * 37) % 251);
    Samples[0].LoopStart = 0;
    TrackCount = kTracks;
    // 0, 1 -> 6; 2 -> 7; 6, 7 -> 8; 3, 4, 5, 8, 9 -> the master.
    Tracks[0].Output = 6;
    Tracks[1].Output = 6;
    Tracks[2].Output = 7;
    Tracks[6].Output = 8;
    Tracks[7].Output = 8;
    UpdateTrackRouting();
    setup.shell.switches[kSwitchNewEngine] = true;
    setup.shell.switches[kSwitchMultiProcessor] = true;
    OutputFrames = MixSetup::kBlock;
  }
  void TearDown() override {
    SetSMPMode(false);
    SMPSharing = SharingChoice{};
    SMPMinimumSharedWork = default_work_;
    RoutingLevel.fill(0);
    TrackReceives.fill(false);
    MaxRoutingLevel = 0;
    TrackSendOn.fill(false);
    TrackSendBuffers.fill(nullptr);
    VoiceSongTest::TearDown();
  }

  void StartVoices() {
    ClearAllVoices();
    for (int t = 0; t < 10; ++t) {
      if (t == 6) continue;  // a receiver without a voice of its own
      TVoice v = PlainVoice();
      v.Instrument = 1;
      v.Panning = static_cast<std::uint8_t>(20 * t);
      v.Step = v.NoteStep = v.TargetStep = 0.5 + 0.13 * t;
      SetVoiceStep(v, v.Step);
      v.Volume = 4000 + 2500 * t;
      VoiceBlock(t).Voices[0] = v;
    }
  }

  struct Mixed {
    std::vector<std::int16_t> output;
    std::vector<std::int32_t> rings;  // every track's ring after the last block, and its position
    std::vector<std::int32_t> sent;   // what the send buffer held after each block
  };

  // Track `muted` (unless -1) is muted for blocks 3 to 6 and audible again afterwards; the voice of track
  // `stopped` (unless -1) ends before block 4. `senders` go to a send buffer instead of the master. From
  // block 5 on only the first `tracks_later` tracks (unless 0) are mixed; the others keep their rings.
  Mixed Render(bool two_threads, int blocks, int muted, int stopped, const std::vector<int>& senders,
               int tracks_later) {
    SetSMPMode(two_threads);
    EXPECT_EQ(SMPThread != nullptr, two_threads);
    setup.Reallocate();
    std::vector<std::int32_t> send(2 * static_cast<std::size_t>(HistoryFrames));
    for (int t : senders) {
      TrackSendOn[t] = true;
      TrackSendBuffers[t] = send.data();
    }
    StartVoices();
    BlockPosition = 0;
    NextTickPosition = 0.0;
    SamplesPerTick = 37.0;
    Mixed all;
    for (int b = 0; b < blocks; ++b) {
      if (muted >= 0) TrackAudible[muted] = b < 3 || b > 6;
      if (stopped >= 0 && b == 4) VoiceBlock(stopped).Voices[0].Data = nullptr;
      if (tracks_later > 0 && b == 5) TrackCount = static_cast<std::uint16_t>(tracks_later);
      if (classic_) {
        MixBlock();
      } else {
        MixBlockSMP();
      }
      const auto out = setup.Output16(MixSetup::kBlock);
      all.output.insert(all.output.end(), out.begin(), out.end());
      all.sent.insert(all.sent.end(), send.begin(), send.begin() + 2 * MixSetup::kBlock);
    }
    TrackAudible.fill(true);
    TrackSendOn.fill(false);
    TrackSendBuffers.fill(nullptr);
    TrackCount = kTracks;
    for (int t = 0; t < TrackCount; ++t) {
      all.rings.insert(all.rings.end(), TrackMixBuffers[t], TrackMixBuffers[t] + 2 * TrackBufferFrames[t]);
      all.rings.push_back(TrackBufferPos[t]);
    }
    return all;
  }

  static constexpr std::uint16_t kTracks = 10;
  MixSetup setup;
  bool classic_ = false;  // Render mixes with the classic mix block
  const std::int64_t default_work_ = SMPMinimumSharedWork;
};

TEST_F(SMPMixEqualityTest, TwoThreadsMixTheSameBlocksAsOne) {
  struct Case {
    const char* what;
    int muted;
    int stopped;
    std::vector<int> senders;
    int tracks_later = 0;
  };
  // Of the tracks on level 0, thread 0 mixes 0, 2, 4 and 9, thread 1 mixes 1, 3 and 5.
  const Case cases[] = {
      {"every track audible", -1, -1, {}},
      {"a source of the master muted for a while", 3, -1, {}},
      {"a source of a receiving track muted for a while", 1, -1, {}},
      {"a receiving track muted for a while", 7, -1, {}},
      // Its ring must fall silent, though nothing is rendered into it any more.
      {"a voice of thread 0 ends", -1, 4, {}},
      {"a voice of thread 1 ends", -1, 3, {}},
      {"tracks of both threads into one send buffer", -1, -1, {3, 4, 5}},
      // The rings of the tracks that are no longer mixed fall silent.
      {"the song loses its last four tracks", -1, -1, {}, 6},
  };
  // Every level shared, and a limit that keeps some spans on thread 0 (a span here has 37 frames at most and
  // up to 9 sounding voices).
  for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{200}})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", shared from " << limit << " voice frames");
      SMPMinimumSharedWork = limit;
      const Mixed one = Render(false, 12, c.muted, c.stopped, c.senders, c.tracks_later);
      SMPSharing = SharingChoice(std::numeric_limits<int>::max());
      const Mixed two = Render(true, 12, c.muted, c.stopped, c.senders, c.tracks_later);
      // The first trial mixes blocks 16 to 31 without thread 1.
      SMPSharing = SharingChoice{};
      const Mixed one_longer = Render(false, 36, c.muted, c.stopped, c.senders, c.tracks_later);
      const Mixed trial = Render(true, 36, c.muted, c.stopped, c.senders, c.tracks_later);
      EXPECT_EQ(one_longer.output, trial.output);
      EXPECT_EQ(one_longer.rings, trial.rings);
      EXPECT_EQ(one_longer.sent, trial.sent);
      ASSERT_EQ(one.output.size(), two.output.size());
      EXPECT_TRUE(std::any_of(one.output.begin(), one.output.end(), [](std::int16_t v) { return v != 0; }));
      for (std::size_t i = 0; i < one.output.size(); ++i) {
        ASSERT_EQ(one.output[i], two.output[i]) << "sample " << i;
      }
      // The rings hold the history that track effects read.
      EXPECT_EQ(one.rings, two.rings);
      EXPECT_EQ(one.sent, two.sent);
      EXPECT_EQ(std::any_of(one.sent.begin(), one.sent.end(), [](std::int32_t v) { return v != 0; }),
                !c.senders.empty());
      // And the new engine on one thread mixes what the classic mix block mixes.
      classic_ = true;
      const Mixed classic = Render(false, 12, c.muted, c.stopped, c.senders, c.tracks_later);
      classic_ = false;
      EXPECT_EQ(one.output, classic.output);
      // (The classic block leaves the rings of tracks it no longer mixes as they were.)
      if (c.tracks_later == 0) {
        EXPECT_EQ(one.rings, classic.rings);
      }
      EXPECT_EQ(one.sent, classic.sent);
    }
}

}  // namespace
}  // namespace sorv
