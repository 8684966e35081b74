// Routing of track buses into other tracks and on to the master, through the classic mix block (new and old
// routing) and the new engine on one and on two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/smp_mix.h"
#include "tracker/engine/tests/mix_test_helpers.h"
#include "tracker/engine/voices.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

using testing::MixSetup;
using testing::PlayConstant;

enum class Engine { Classic, ClassicOldRouting, SMPOneThread, SMPTwoThreads };

std::string EngineName(Engine e) {
  switch (e) {
    case Engine::Classic:
      return "Classic";
    case Engine::ClassicOldRouting:
      return "ClassicOldRouting";
    case Engine::SMPOneThread:
      return "SMPOneThread";
    case Engine::SMPTwoThreads:
      return "SMPTwoThreads";
  }
  return "?";
}

// The constant bus value that voice 0 of each track plays; 0 = the track has no playing voice.
std::array<std::int32_t, kMixTracks> signal_of{};

bool ConstantVoice(const VoiceSpan& s) {
  return PlayConstant(s, signal_of[s.Track]);
}

class RoutingTest : public ::testing::TestWithParam<Engine> {
 protected:
  RoutingTest() {
    signal_of.fill(0);
    TrackAudible.fill(true);
    MixCallbacks.RenderVoice = ConstantVoice;
    MixCallbacks.TrackReceives = [](int t) { return TrackReceives[t]; };
    MixCallbacks.TrackAudible = [](int t) { return TrackAudible[t]; };
    const Engine e = GetParam();
    setup.shell.switches[kSwitchOldRouting] = e == Engine::ClassicOldRouting;
    setup.shell.switches[kSwitchNewEngine] = e == Engine::SMPOneThread || e == Engine::SMPTwoThreads;
    if (e == Engine::SMPTwoThreads) StartSMPThread();
  }
  ~RoutingTest() override {
    StopSMPThread();
    TrackAudible.fill(true);
    TrackReceives.fill(false);
    RoutingLevel.fill(0);
    MaxRoutingLevel = 0;
  }

  // Sets the track count and the outputs (track -> target, 0 = master), then lays the mix memory out.
  void Route(int tracks, std::vector<std::pair<int, int>> outputs) {
    TrackCount = static_cast<std::uint16_t>(tracks);
    for (auto [from, to] : outputs) Tracks[from].Output = static_cast<std::uint8_t>(to);
    UpdateTrackRouting();
    setup.Reallocate();
  }

  void Mix() { MixBlockSelected(); }

  // The block's output must hold `value` in every sample.
  void ExpectOutput(std::int16_t value) {
    const auto out = setup.Output16(MixSetup::kBlock);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](std::int16_t v) { return v == value; }))
        << "first sample " << out[0] << ", last " << out.back() << ", expected " << value;
  }

  MixSetup setup;
};

TEST_P(RoutingTest, OneTrackIntoAnother) {
  Route(2, {{0, 1}});
  signal_of[0] = 300 << 8;
  signal_of[1] = 20 << 8;
  Mix();
  ExpectOutput(320);
  EXPECT_EQ(TrackMixBuffers[1][0], 320 << 8) << "the receiver's bus holds its own voice and its source";
  EXPECT_EQ(TrackMixBuffers[0][0], 300 << 8);
}

TEST_P(RoutingTest, TwoTracksIntoAThird) {
  Route(3, {{0, 2}, {1, 2}});
  signal_of[0] = 100 << 8;
  signal_of[1] = 40 << 8;
  signal_of[2] = 3 << 8;
  Mix();
  ExpectOutput(143);
  Mix();
  ExpectOutput(143);  // the second block routes the same way
}

TEST_P(RoutingTest, ASilentReceiverStillPassesItsSourcesOn) {
  Route(3, {{0, 2}, {1, 2}});
  signal_of[0] = 100 << 8;
  signal_of[1] = 40 << 8;
  Mix();
  ExpectOutput(140);
}

TEST_P(RoutingTest, AChainOfReceiversReachesTheMaster) {
  Route(4, {{0, 1}, {1, 3}, {2, 3}});
  signal_of[0] = 1000 << 8;
  signal_of[2] = 7 << 8;
  Mix();
  ExpectOutput(1007);
}

TEST_P(RoutingTest, AMutedTrackAddsNothing) {
  Route(3, {{0, 2}, {1, 2}});
  signal_of[0] = 100 << 8;
  signal_of[1] = 40 << 8;
  TrackAudible[1] = false;
  Mix();
  ExpectOutput(100);
  EXPECT_EQ(TrackMixBuffers[1][0], 0) << "a muted track's span is left cleared";
}

TEST_P(RoutingTest, AMutedReceiverSilencesWhatIsRoutedThroughIt) {
  Route(3, {{0, 1}});
  signal_of[0] = 100 << 8;
  signal_of[2] = 5 << 8;
  TrackAudible[1] = false;
  Mix();
  ExpectOutput(5);
}

TEST_P(RoutingTest, ATrackWithOnlyInactivePlugInsStillSounds) {
  // Plug-ins exist on track 0 but none needs the float pass: no direct mixing, and nothing else routes it.
  Route(2, {{0, 1}});
  signal_of[0] = 250 << 8;
  MixCallbacks.PluginsPerTrack = [](int t) { return t == 0 ? 2 : 0; };
  Mix();
  ExpectOutput(250);
  Route(2, {{0, 0}});
  Mix();
  ExpectOutput(250);
}

TEST_P(RoutingTest, ATrackEffectWithTheDirectFlagKeepsTheDrySignalOfAPlugInTrack) {
  Route(1, {});
  signal_of[0] = 100 << 8;
  MixCallbacks.PluginsPerTrack = [](int) { return 1; };
  TrackEffectOn[0] = true;
  Tracks[0].EffectIndex = 2;
  Tracks[0].EffectFlags = 1;
  MixCallbacks.RunTrackEffect = [](const TrackEffectSpan& e) {
    for (std::size_t i = 0; i < e.TargetSpan.size(); ++i) e.TargetSpan[i] += e.TrackSpan[i] / 2;
  };
  setup.Reallocate();
  Mix();
  ExpectOutput(150);
}

TEST_P(RoutingTest, AFloatPassOnAReceiverCarriesItsSourcesToTheMaster) {
  Route(2, {{0, 1}});
  signal_of[0] = 200 << 8;
  signal_of[1] = 10 << 8;
  MixCallbacks.TrackNeedsFloatPass = [](int t) { return t == 1; };
  MixCallbacks.ProcessTrackPlugins = [](int t, bool, int pair) {
    if (t != 1) return;
    for (int i = 0; i < SpanFrames; ++i)
      WorkBuffers[2 * pair][i] *= 2.0f, WorkBuffers[2 * pair + 1][i] *= 2.0f;
  };
  Mix();
  ExpectOutput(420);
}

TEST_P(RoutingTest, SendBuffersTakeWhatGoesToTheMaster) {
  Route(3, {{0, 1}});
  std::vector<std::int32_t> send(2 * MixSetup::kBlock, 77);
  TrackSendOn[1] = true;
  TrackSendBuffers[1] = send.data();
  signal_of[0] = 100 << 8;
  signal_of[2] = 9 << 8;
  Mix();
  ExpectOutput(9);
  EXPECT_EQ(send.front(), 100 << 8);
  EXPECT_EQ(send.back(), 100 << 8);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoutingTest,
                         ::testing::Values(Engine::Classic, Engine::ClassicOldRouting, Engine::SMPOneThread,
                                           Engine::SMPTwoThreads),
                         [](const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); });

TEST(SMPMixRoutingOrder, OnOneThreadATrackRoutedToALowerTrackArrivesAfterThatTrackWentOn) {
  MixSetup setup;
  signal_of.fill(0);
  MixCallbacks.RenderVoice = ConstantVoice;
  setup.shell.switches[kSwitchNewEngine] = true;
  // Track 2 plays into track 1, which the index order has already passed on to the master.
  TrackCount = 3;
  Tracks[2].Output = 1;
  setup.Reallocate();
  signal_of[2] = 100 << 8;
  MixBlockSelected();
  const auto out = setup.Output16(MixSetup::kBlock);
  EXPECT_EQ(out.front(), 0);
  EXPECT_EQ(out.back(), 0);
  // It went into the span of track 1 that follows, which the next span clears.
  EXPECT_EQ(TrackMixBuffers[1][2 * MixSetup::kBlock], 100 << 8);
}

}  // namespace
}  // namespace sorv
