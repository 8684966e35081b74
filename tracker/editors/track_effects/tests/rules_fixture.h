#pragma once
// A fresh module-mode song with the built-in track effects and their default parameters.
#include <gtest/gtest.h>

#include "tracker/engine/track_effects.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv::testing {

class RulesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAudioLocks();
    FT2Mode = false;
    TrackCount = 16;
    InitModuleData();
    InitTrackEffects();
    InitTrackEffectParams();
  }
  void TearDown() override {
    ResetModule(kResetAll);
    FreeAudioLocks();
  }
};

}  // namespace sorv::testing
