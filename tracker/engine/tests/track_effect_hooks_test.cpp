/*
 * Covers how track effects are reached from outside: by the mix block through the installed hooks,
 * and by the player and the module reader through two adapter objects. The first test mixes a
 * constant voice with effects on and off and reads the 16-bit output. The second plants an entry
 * in the global effect table and checks that both adapters find and call the same entry.
 */
#include "tracker/engine/track_effect_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/tests/mix_test_helpers.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voice_filter.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Voice 0 of track 0 renders a constant into its bus; the installed hooks do the rest of the track steps.
TEST(TrackEffectHooks, TheMixBlockRunsTheChosenTrackEffect) {
  testing::MixSetup setup;
  InitTrackEffects();
  InitTrackEffectParams();
  InitVoiceFilters();
  InstallTrackEffectHooks();
  MixCallbacks.RenderVoice = [](const VoiceSpan& span) {
    if (span.Track != 0 || span.Voice != 0) return false;
    std::fill(span.TrackSpan.begin(), span.TrackSpan.end(), 1000 << 8);
    TrackBufferFilled[span.Track] = true;
    // Adds to the target because it is a sum of tracks.
    if (span.Direct) {
      for (std::int32_t& v : span.TargetSpan) v += 1000 << 8;
    }
    return true;
  };
  TrackEffectOn[0] = true;
  setup.Reallocate();
  SetTrackEffect(0, kEffectDistortion);  // 361 x 1000 on the bus, >> 8 for 16 bits
  MixBlock();
  // 361000 >> 8 is 1410. Had the dry 1000 << 8 reached the output as well, it would be 2410.
  EXPECT_EQ(setup.Output16(1)[0], 361000 >> 8);
  EXPECT_EQ(setup.Output16(1)[1], 361000 >> 8);

  TrackEffectsOn = false;
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 1000) << "without track effects the track plays dry";
  SetTrackEffect(0, kEffectNone);
}

// At namespace scope so that a lambda without captures can write to it.
int selected_track = -1;

TEST(TrackEffectHooks, PlayerAndModuleReaderReachTheEffectTable) {
  InitTrackEffects();
  InitTrackEffectParams();
  TrackEffects[8].Id = 777;
  TrackEffects[8].Flags = 0x201;
  TrackEffects[8].OnSelect = [](std::int32_t t) { selected_track = t; };
  TrackEffectPlayerNeighbours player;
  // Starts at a value that neither lookup returns, so a result that was not written shows up.
  std::uint8_t index = 99;
  std::uint32_t flags = 0;
  EXPECT_TRUE(player.FindTrackEffect(777, index, flags));
  EXPECT_EQ(index, 8);
  EXPECT_EQ(flags, 0x201u);
  EXPECT_FALSE(player.FindTrackEffect(778, index, flags));
  // ID 0 counts as found, in slot 0, whereas the unknown ID 778 is refused.
  EXPECT_TRUE(player.FindTrackEffect(0, index, flags));
  EXPECT_EQ(index, 0);
  player.TrackEffectSelected(8, 4);
  EXPECT_EQ(selected_track, 4);

  EngineTrackEffectHost host;
  EXPECT_EQ(host.EffectId(8), 777u);
  EXPECT_EQ(host.EffectFlags(2), 0x101u);
  EXPECT_EQ(host.EffectId(64), 0u);
  host.SelectEffect(8, 6);
  EXPECT_EQ(selected_track, 6);

  Tracks[1].EffectIndex = kEffectDistortion;
  TrackEffectParams[1][kEffectDistortion][0] = 84;
  // The stored 84 belongs to one track and one effect, so EffectIndex has to be set before the
  // recall; the update follows it.
  host.RecallTrackEffectParams(1);
  host.UpdateTrackEffect(1, 256);
  EXPECT_EQ(Tracks[1].Params[3], 4057);

  Tracks[1].EffectIndex = kEffectFlange;
  Tracks[1].EffectFlags = 0x101;
  player.ModulateTrackEffect(1);
  player.ModulateTrackEffect(1);
  EXPECT_EQ(TrackEffectLFOCounter[1], 2);
  player.ClearTrackEffectModulation();
  EXPECT_EQ(TrackEffectLFOCounter[1], 0);
  // Tracks is global, so the settings changed here would otherwise reach later tests.
  Tracks[1] = TTrackSettings{};
}

}  // namespace
}  // namespace sorv
