/*
 * Checks where the mixer's global buffer pointers land inside one shared memory block. Each test
 * sets globals such as DrumsOn, TrackEffectOn or Tracks, calls AllocMixBuffers and compares the
 * pointers with offsets worked out by hand. The settings must be in place before that call,
 * because the layout is derived from them. The fixture's destructor frees the block and restores
 * the globals, so one test's layout does not leak into the next.
 */
#include "tracker/engine/mix_buffers.h"

#include <gtest/gtest.h>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

class MixBuffersTest : public ::testing::Test {
 protected:
  MixBuffersTest() {
    MixRate = 44100;
    BytesPerFrame = 4;
    BlockBytes = 4000;  // 1000 frames; laid out as double blocks of 2000
    TrackCount = 4;
    DrumsOn = false;
    FT2Mode = false;
    TrackEffectOn.fill(false);
    ASIOPairCount = 0;
  }
  ~MixBuffersTest() override {
    FreeMixBuffers();
    TrackEffectOn.fill(false);
    for (auto& t : Tracks) t = TTrackSettings{};
    ASIOPairCount = 0;
    ASIOBufferFrames = 0;
    TrackCount = 16;
    DrumsOn = false;
    FT2Mode = false;
  }
  // Byte distance from the start of the block, meaningful only while the block is allocated and p
  // points into it.
  static std::ptrdiff_t Offset(const void* p) { return static_cast<const std::byte*>(p) - MixBufferBase; }
};

TEST_F(MixBuffersTest, OneBlockHoldsTheMasterTheTrackRingsAndTheWorkBuffersInOrder) {
  TrackEffectOn[2] = true;
  TrackBufferPos[1] = 77;
  ASSERT_TRUE(AllocMixBuffers());
  EXPECT_EQ(BlockFrames, 1000);
  // 44100 / 2000 gives 22 whole double blocks, and one more makes 23 * 2000 = 46000 frames.
  EXPECT_EQ(HistoryFrames, 44100 / 2000 * 2000 + 2000) << "one second, rounded up to double blocks";
  EXPECT_EQ(TrackBufferFrames[0], 2000);
  EXPECT_EQ(TrackBufferFrames[2], 4 * HistoryFrames);
  EXPECT_EQ(TrackBufferPos[1], 0);

  // Running byte offset of the next expected buffer. A stereo frame is two 32-bit values, hence
  // the factor 8 at each step.
  std::ptrdiff_t at = 2048;
  EXPECT_EQ(Offset(MasterMixBuffer), at);
  at += 8 * HistoryFrames;
  for (int t = 0; t < 4; ++t) {
    if (t == 2) at += 2048;  // a track effect's history in front of its ring
    EXPECT_EQ(Offset(TrackMixBuffers[t]), at) << "track " << t;
    at += 8 * TrackBufferFrames[t];
  }
  EXPECT_EQ(TrackMixBuffers[4], nullptr);
  EXPECT_EQ(TrackMixBuffers[64], nullptr) << "no drum rings without drums";
  for (int i = 0; i < kWorkBuffers; ++i) {
    EXPECT_EQ(Offset(WorkBuffers[i].data()), at) << "work buffer " << i;
    EXPECT_EQ(WorkBuffers[i].size(), 4000u);
    at += 8 * 2000;
  }
  EXPECT_LE(static_cast<std::size_t>(at), MixBufferBytes);
  for (std::size_t i = 0; i < MixBufferBytes; ++i) ASSERT_EQ(MixBufferBase[i], std::byte{0});
}

TEST_F(MixBuffersTest, DrumRingsFollowTheTracksAndFT2ModeClearsTheTrackEffects) {
  DrumsOn = true;
  ASSERT_TRUE(AllocMixBuffers());
  EXPECT_EQ(Offset(TrackMixBuffers[64]), Offset(TrackMixBuffers[3]) + 8 * 2000);
  EXPECT_NE(TrackMixBuffers[71], nullptr);

  FT2Mode = true;
  TrackEffectOn[0] = true;
  // Allocates again without a FreeMixBuffers in between, so the drum pointers of the previous
  // layout have to be cleared by the call itself.
  ASSERT_TRUE(AllocMixBuffers());
  EXPECT_FALSE(TrackEffectOn[0]);
  EXPECT_EQ(TrackBufferFrames[0], 2000);
  EXPECT_EQ(TrackMixBuffers[64], nullptr) << "FT2 mode has no drum tracks";
}

TEST_F(MixBuffersTest, ASIOPairsBecomeTheSendBuffersOfTheTracksThatChoseThem) {
  ASIOPairCount = 3;
  ASIOBufferFrames = 256;
  // A SecondOutput of 2 selects entry 1 of ASIOPairBuffers, while 3 is already out of range with
  // ASIOPairCount at 3.
  Tracks[0].SecondOutput = 2;
  Tracks[1].SecondOutput = 2;
  Tracks[2].SecondOutput = 3;  // no such pair
  ASSERT_TRUE(AllocMixBuffers());
  EXPECT_NE(ASIOPairBuffers[0], nullptr);
  EXPECT_EQ(ASIOPairBuffers[1], ASIOPairBuffers[0] + 2 * 256);
  EXPECT_TRUE(TrackSendOn[0]);
  EXPECT_EQ(TrackSendBuffers[0], ASIOPairBuffers[1]);
  EXPECT_EQ(TrackSendBuffers[1], ASIOPairBuffers[1]) << "tracks may share a pair";
  EXPECT_FALSE(TrackSendOn[2]);
  EXPECT_FALSE(TrackSendOn[3]);

  FreeMixBuffers();
  EXPECT_FALSE(TrackSendOn[0]);
  EXPECT_EQ(TrackSendBuffers[0], nullptr);
  EXPECT_EQ(ASIOPairBuffers[0], nullptr);
  EXPECT_EQ(MasterMixBuffer, nullptr);
  EXPECT_EQ(TrackMixBuffers[0], nullptr);
  EXPECT_TRUE(WorkBuffers[0].empty());
  EXPECT_EQ(MixBufferBase, nullptr);
}

}  // namespace
}  // namespace sorv
