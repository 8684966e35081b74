#pragma once
// A small song for the voice tests: pool sample 0 of 8-bit frames that all read 1 (so a rendered frame shows
// the gain itself), instrument 1 without envelopes, unity track and master volumes, one tick of 100 frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/voice_render.h"
#include "tracker/engine/voices.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv::testing {

class VoiceSongTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kFrames = 1000;
  static constexpr std::size_t kMargin = 32;

  static void SetUpTestSuite() { InitModuleData(); }

  void SetUp() override {
    FT2Mode = false;
    TrackCount = 16;
    MixTrack = 0;
    LoadingInstrument = 0;
    InstrumentOn.fill(true);
    SampleOn.fill(true);
    for (auto& on : XMSampleOn) on.fill(true);
    DrumsOn = false;
    BuildSampleHeaderPointers(false);
    InitResampling();
    ClearAllVoices();
    PolyphonyOn = true;
    VolumeRampingOn = true;
    TicksInSpan = 1;
    SamplesPerTick = 100.0;
    TempoFactor = 1.0;
    MixRate = 44100;
    TrackBufferFilled.fill(false);
    for (auto& t : Tracks) t = TTrackSettings{true, false, 32768, 0, 0, 0, 0, 0, {}};

    data_.assign(kMargin * 2 + kFrames * 4, 0);
    std::memset(data_.data() + kMargin, 1, kFrames);
    for (auto& h : Samples) h = TSampleHeader{};
    Samples[0] = TSampleHeader{kFrames, 44100, 1, 1, 0, 0, 0, 0, 128 * 256, 0, 49, 21168, kFrames, 1};
    Samples[kPreviewSample] = Samples[0];
    SampleData.fill(nullptr);
    SampleData[0] = data_.data() + kMargin;

    std::memset(static_cast<void*>(&Instruments[1]), 0, sizeof(TInstrument));
    std::memset(static_cast<void*>(&InstrumentEnvelopes[1]), 0, sizeof InstrumentEnvelopes[1]);
    std::memset(static_cast<void*>(&EnvelopeTables[1]), 0, sizeof(TEnvelopeTable));
  }

  void TearDown() override {
    SampleData.fill(nullptr);
    ClearAllVoices();
  }

  // A centred full-volume voice on pool sample 0 at its own rate.
  TVoice PlainVoice() const {
    TVoice v{};
    v.Data = data_.data() + kMargin;
    v.RestartData = v.Data;
    v.Panning = 128;
    v.SampleVolume = 128;
    v.Volume = 32768;
    v.FadeVolume = 32768;
    v.StepInteger = 1;
    v.Step = v.NoteStep = v.TargetStep = 1.0;
    v.RenderIndex = 255;
    return v;
  }

  const std::uint8_t* SampleFrames() const { return data_.data() + kMargin; }

  std::vector<std::uint8_t> data_;
};

}  // namespace sorv::testing
