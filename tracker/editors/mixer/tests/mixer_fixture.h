/*
 * Puts the engine's shared state into a known shape before each test and resets it afterwards, so
 * that volumes, names or peaks one test writes do not reach the next. The audio locks are created
 * before anything else and freed after the module reset, so both ends run with them present.
 */
#pragma once
// A small module for the mixer's tests: eight tracks, the drum tracks, labels on a few, unity volumes.
#include <gtest/gtest.h>

#include "tracker/engine/mix_block.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv::testing {

class MixerModule : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAudioLocks();
    InitTrackEffects();
    FT2Mode = false;
    TrackCount = 16;
    InitModuleData();
    SetTrackCount(8);
    DrumsOn = true;
    for (int t = 0; t < kTrackSlots; ++t) {
      Tracks[t] = {};
      Tracks[t].On = true;
      Tracks[t].Volume = t == kMasterTrack ? 32768 : 32768;
      TrackNames[t].Clear();
      TrackEQ[t] = {0, 0, 0, 0.5f, 0.5f};
      TrackEQOn[t] = true;
      TrackEffectOn[t] = false;
    }
    TrackNames[0].Assign("Lead");
    TrackNames[3].Assign("A very long track label");
    TrackNames[64].Assign("Kick");
    UpdateTrackMask();
    // Cleared so that the first meter tick finds no old levels or clips.
    for (auto& p : TrackPeaks) p.store(0);
    PeaksTaken.store(false);
    ClipCount.store(0);
  }
  void TearDown() override {
    ResetModule(kResetAll);
    FreeAudioLocks();
  }
};

}  // namespace sorv::testing
