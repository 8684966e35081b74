// The whole link: rewire-mixer loads Pallomere.vqx from a temporary installation, the device starts the
// panel (`modtool panel` behind the installation's "VQ2"), and what comes back is compared with
// `modtool render` of the same song.
#include <gtest/gtest.h>

#include "rewire_device/tests/link_fixture.h"

namespace sorv::rewire_test {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kSongFrames = 32 * 6 * 960;  // 32 rows of 6 ticks of 960 frames at 48 kHz
constexpr long kRowFrames = 6 * 960;

class LinkTest : public LinkFixture {};

TEST_F(LinkTest, TheMasterEqualsTheRenderAtTheHostsRate) {
  // Block 5 asks for more than the largest block; the device holds it to 512 frames.
  const MixerRun run =
      Mixer("--rate 48000 --block 512 --blocks 370 --play-from 0 --tempo 125 --frames-at 5:2000");
  ASSERT_EQ(run.Status, 0) << run.All;
  EXPECT_TRUE(run.Said("{\"panel\":\"launched\"}"));
  EXPECT_TRUE(run.Said("{\"panel\":\"closed\"}")) << "the quit message closes the panel";
  EXPECT_TRUE(run.Said("{\"timeouts\":0}"));
  // The first start asks the panel for its transport: the song's range comes back as a loop.
  const auto events = run.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].Int("block"), 0);
  EXPECT_EQ(events[0].Int("event"), 14);
  EXPECT_EQ(events[0].Int("value1"), 0);
  EXPECT_EQ(events[0].Int("value2"), 32 * 15360 / 4);
  EXPECT_EQ(events[0].Int("flag"), 1);
  for (const auto& block : run.Blocks()) EXPECT_EQ(block.Value("filled"), "[0,1]") << block.Text;

  const Stereo master = Pair(0);
  const Stereo render = Render(kRate);
  ASSERT_EQ(render.Frames(), kSongFrames);
  ASSERT_GE(master.Frames(), kSongFrames);
  EXPECT_GT(FirstSound(render), -1);
  EXPECT_LE(MaxDifference(master, 0, render, 0, kSongFrames), 1.0f);
}

TEST_F(LinkTest, TheMasterAndTheRequestedTracksAddUpToTheRender) {
  const MixerRun run =
      Mixer("--rate 48000 --block 480 --blocks 390 --play-from 0 --tempo 125 --channels 0,1,2,3,4,5");
  ASSERT_EQ(run.Status, 0) << run.All;
  const Stereo master = Pair(0), track0 = Pair(1), track1 = Pair(2);
  const Stereo render = Render(kRate);
  ASSERT_GE(master.Frames(), kSongFrames);
  Stereo sum = master;
  for (std::size_t i = 0; i < sum.Frames(); ++i) {
    sum.Left[i] += track0.Left[i] + track1.Left[i];
    sum.Right[i] += track0.Right[i] + track1.Right[i];
  }
  EXPECT_LE(MaxDifference(sum, 0, render, 0, kSongFrames), 1.0f);
  // The tracks were taken out of the master, not copied.
  EXPECT_GT(FirstSound(track1), 0);
  EXPECT_EQ(FirstSound(master), -1) << "both tracks go to their own pairs";
}

TEST_F(LinkTest, RowsFollowTheHostsTempo) {
  // Track 1's first note is at row 4.
  ASSERT_EQ(
      Mixer("--rate 48000 --block 512 --blocks 60 --play-from 0 --tempo 125 --channels 4,5", "song").Status,
      0);
  ASSERT_EQ(
      Mixer("--rate 48000 --block 512 --blocks 60 --play-from 0 --tempo 250 --channels 4,5", "twice").Status,
      0);
  // A tempo event of 120000 reaches the panel as 120.0 BPM.
  ASSERT_EQ(
      Mixer("--rate 48000 --block 512 --blocks 60 --play-from 0 --event 0:13:120000 --channels 4,5", "slow")
          .Status,
      0);
  const long song = FirstSound(Pair(2, "song"));
  const long twice = FirstSound(Pair(2, "twice"));
  const long slow = FirstSound(Pair(2, "slow"));
  // The sine starts at 0, so the first audible frame lags the note by the same few frames each time.
  const long lag = song - 4 * kRowFrames;
  EXPECT_GE(lag, 0);
  EXPECT_LE(lag, 8);
  EXPECT_NEAR(twice, 4 * kRowFrames / 2 + lag, 1) << "rows arrive in half the frames";
  EXPECT_NEAR(slow, 4 * kRowFrames * 125 / 120 + lag, 1);
}

TEST_F(LinkTest, EdgeCasesOfTheRequestedChannels) {
  const struct {
    const char* name;
    const char* arguments;
    int block;                 // the block checked apart, -1 none
    const char* block_filled;  // its filled set
    const char* filled;        // every other block's
    int silent_pair;           // a pair whose audio must be silence, -1 none
  } cases[] = {
      {"0 frames", "--channels 0,1 --frames-at 2:0", 2, "[]", "[0,1]", -1},
      {"Master-L alone", "--channels 0", -1, "", "[0]", -1},
      {"track 20 on its pair, silent above the song's tracks", "--channels 42,43", -1, "", "[42,43]", 21},
      {"track 63 is never filled", "--channels 0,1,128,129", -1, "", "[0,1]", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MixerRun run =
        Mixer(std::string("--rate 48000 --block 256 --blocks 8 --play-from 0 --tempo 125 ") + c.arguments);
    ASSERT_EQ(run.Status, 0) << run.All;
    EXPECT_TRUE(run.Said("{\"timeouts\":0}"));
    for (const auto& block : run.Blocks()) {
      const bool apart = block.Int("block") == c.block;
      EXPECT_EQ(block.Value("filled"), apart ? c.block_filled : c.filled) << block.Text;
      if (apart) {
        EXPECT_LT(block.Int("ms"), 900) << "a block without frames waits for nothing";
      }
    }
    if (c.silent_pair >= 0) {
      EXPECT_EQ(FirstSound(Pair(c.silent_pair)), -1);
    }
  }
}

TEST_F(LinkTest, MasterLeftAloneCarriesTheLeftSide) {
  ASSERT_EQ(Mixer("--rate 48000 --block 512 --blocks 100 --play-from 0 --tempo 125 --channels 0").Status, 0);
  const Stereo master = Pair(0);
  const Stereo render = Render(kRate);
  ASSERT_GE(master.Frames(), 100u * 512);
  float worst = 0.0f;
  for (std::size_t i = 0; i < 100u * 512; ++i) {
    worst = std::max(worst, std::fabs(master.Left[i] - render.Left[i]));
    EXPECT_EQ(master.Right[i], 0.0f);
  }
  EXPECT_LE(worst, 1.0f);
}

TEST_F(LinkTest, AHostMoveClearsTheVoicesAndLandsOnItsRow) {
  // At block 10 the host moves to row 16 (pattern 1); track 1's note from pattern 0 must not ring on.
  ASSERT_EQ(
      Mixer("--rate 48000 --block 512 --blocks 60 --play-from 0 --tempo 125 --event 10:11:61440", "moved")
          .Status,
      0);
  ASSERT_EQ(Mixer("--rate 48000 --block 512 --blocks 50 --play-from 0 --tempo 125 --position 61440", "there")
                .Status,
            0);
  const Stereo moved = Pair(0, "moved"), there = Pair(0, "there");
  ASSERT_GE(moved.Frames(), 60u * 512);
  ASSERT_GE(there.Frames(), 50u * 512);
  EXPECT_LE(MaxDifference(moved, 10 * 512, there, 0, 50 * 512), 1e-3f);
  // Without the move the song would have played on differently.
  EXPECT_GT(MaxDifference(moved, 0, there, 0, 10 * 512), 1.0f);
}

TEST_F(LinkTest, ThePanelsPlayRequestReachesTheHostAsPlayTempoLoopAndReposition) {
  // The host plays a few blocks (the panel measures its tempo), stops, and the panel asks to play while the
  // host runs its blocks 2 ms apart.
  SetPanelOptions("--request-play 600 --tempo-master");
  const MixerRun run =
      Mixer("--rate 48000 --block 512 --blocks 400 --pace 2 --play-from 0 --stop-at 5 --tempo 125");
  ASSERT_EQ(run.Status, 0) << run.All;
  std::vector<Line> request;
  for (const auto& e : run.Events()) {
    if (e.Int("block") <= 5) continue;
    if (request.empty() && e.Int("event") != 15) continue;
    if (!request.empty() && e.Int("block") != request[0].Int("block")) break;
    request.push_back(e);
  }
  ASSERT_EQ(request.size(), 4u) << run.All;
  EXPECT_EQ(request[0].Int("event"), 15);
  EXPECT_EQ(request[1].Int("event"), 13);
  EXPECT_EQ(request[1].Int("value1"), 125000);
  EXPECT_EQ(request[2].Int("event"), 14);
  EXPECT_EQ(request[2].Int("value1"), 0);
  EXPECT_EQ(request[2].Int("value2"), 32 * 15360 / 4);
  EXPECT_EQ(request[2].Int("flag"), 1);
  EXPECT_EQ(request[3].Int("event"), 11);
  EXPECT_GE(request[3].Int("value1"), 0);
}

TEST_F(LinkTest, TheFirstStartReportsSongPositionsOfTheSongsRows) {
  UseSong(TestSong(64, 1));  // SongPosToPPQ(1, 0, 0) with 64 rows at 4 lines per beat
  const MixerRun run = Mixer("--rate 44100 --block 256 --blocks 3 --play-from 1 --tempo 125");
  ASSERT_EQ(run.Status, 0) << run.All;
  const auto events = run.Events();
  ASSERT_EQ(events.size(), 1u) << run.All;
  EXPECT_EQ(events[0].Int("block"), 1);
  EXPECT_EQ(events[0].Int("event"), 14);
  EXPECT_EQ(events[0].Int("value2"), 245760);
}

}  // namespace
}  // namespace sorv::rewire_test
