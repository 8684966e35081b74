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
    if (span.Direct) {
      for (std::int32_t& v : span.TargetSpan) v += 1000 << 8;
    }
    return true;
  };
  TrackEffectOn[0] = true;
  setup.Reallocate();
  SetTrackEffect(0, kEffectDistortion);  // 361 x 1000 on the bus, >> 8 for 16 bits
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 361000 >> 8);
  EXPECT_EQ(setup.Output16(1)[1], 361000 >> 8);

  TrackEffectsOn = false;
  MixBlock();
  EXPECT_EQ(setup.Output16(1)[0], 1000) << "without track effects the track plays dry";
  SetTrackEffect(0, kEffectNone);
}

}  // namespace
}  // namespace sorv
