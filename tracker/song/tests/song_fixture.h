#pragma once
// A freshly initialised song with the recording stand-ins installed, for every test that touches the globals.
#include <gtest/gtest.h>

#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/recording_services.h"

namespace sorv::testing {

class SongFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAudioLocks();
    SuspendCount = 0;
    FT2Mode = false;
    TrackCount = 16;
    InitModuleData();
    fake.Clear();
  }
  void TearDown() override {
    FT2Mode = false;
    ResetModule(kResetAll);
    FreeAudioLocks();
  }
  RecordingServices fake;
};

}  // namespace sorv::testing
