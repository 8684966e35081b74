#pragma once
// A freshly initialised song with the recording stand-ins installed, for every test that touches the globals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/midi_test_support.h"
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

// The same, with a fresh folder for the files a test writes and loads.
class SongFileFixture : public SongFixture {
 protected:
  std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = folder_.Path() / name;
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempFolder folder_;
};

}  // namespace sorv::testing
