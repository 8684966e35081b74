#pragma once
// A fresh song in module or FT2 mode with helpers that give pool samples frames and base notes and fill an
// instrument's sample list.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tracker/editors/instrument/instrument_rules.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv::testing {

class InstrumentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAudioLocks();
    FT2Mode = false;
    TrackCount = 16;
    InitModuleData();
    ClearAllVoices();
    CurInstrument = 1;
    CurSample = 0;
    CurSampleEntry = 0;
  }
  void TearDown() override {
    ClearAllVoices();
    for (auto& s : Samples) s.Frames = 0;
    for (int i = 1; i <= kXMInstrumentSlots; ++i)
      for (auto& s : XMSamples[i]) s.Frames = 0;
    FT2Mode = false;
    ResetModule(kResetAll);
    FreeAudioLocks();
  }

  // Pool sample `s` with frames (no data block: the rules read only the header).
  static void Pool(int s, std::uint32_t frames, int base_note = kNoteC4) {
    Samples[s].Frames = frames;
    Samples[s].BaseNote = static_cast<std::uint8_t>(base_note);
  }
  // Instrument `i`'s sample list of the given pool samples.
  static void Entries(int i, std::initializer_list<int> pool) {
    int e = 0;
    for (int s : pool) {
      InstrumentSamples[i][e] = {static_cast<std::uint8_t>(s), 128, 0, {}};
      ++e;
    }
    Instruments[i].SampleCount = static_cast<std::uint16_t>(e);
  }
  // The note map as runs "from-to:entry", blank separated.
  static std::string Runs(int i) {
    std::string out;
    int from = 1;
    for (int n = 2; n <= 97; ++n) {
      if (n == 97 || Instruments[i].NoteMap[n - 1] != Instruments[i].NoteMap[n - 2]) {
        if (!out.empty()) out += ' ';
        out += std::to_string(from) + "-" + std::to_string(n - 1) + ":" +
               std::to_string(Instruments[i].NoteMap[n - 2]);
        from = n;
      }
    }
    return out;
  }
};

}  // namespace sorv::testing
