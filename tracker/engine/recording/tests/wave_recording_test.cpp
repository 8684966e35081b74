/*
 * Checks wave recording in two layers. The pure steps (length, gain, scope) run from tables of
 * inputs and expected results, while the fixture tests drive opening, toggling and closing against
 * a fake input. There a capture puts bytes into the fake and then handles the notices at once on
 * the test thread, so results can be checked straight after it. The peers object stands in for the
 * window: it feeds in gain and length and remembers what it was told to show.
 */
#include "tracker/engine/recording/wave_recording.h"

#include <gtest/gtest.h>

#include "platform/audio/fake_wave_in.h"
#include "tracker/engine/output/tests/output_fixture.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// The result is the count of whole blocks plus one: 10 seconds at 176400 is 1764000 bytes, 430
// full blocks and a rest, so 431 blocks. The last case passes 32 bits and so needs the 64-bit
// product.
TEST(RecordingLengths, WholeBlocksAndAtLeastOne) {
  struct Case {
    std::uint64_t seconds;
    std::uint32_t per_second, block;
    std::uint64_t bytes;
  } cases[] = {
      {0, 88200, 2048, 2048},
      {10, 176400, 4096, 1765376},  // 431 blocks
      {1, 4096, 4096, 8192},        // an exact multiple still gets the block after it
      {999999999, 384000, 4096, 383999999616000ull + 4096 - (383999999616000ull % 4096)},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordingBytes(c.seconds, c.per_second, c.block), c.bytes) << c.seconds;
}

// The gain is in 128ths. At 256 the 8-bit value 160 lies 32 above the middle, becomes 64 above it
// and ends as 192.
TEST(InputGain, ScalesAroundTheMiddleAndWrapsAtTheTop) {
  struct Case {
    int bits, gain;
    std::vector<std::uint8_t> in, out;
  } cases[] = {
      {8, 128, {0, 128, 200, 255}, {0, 128, 200, 255}},
      {8, 256, {192, 160, 64, 128}, {0, 192, 0, 128}},   // 192 doubles past 255 and wraps
      {8, 64, {192, 0}, {160, 64}},
      // 16-bit little endian: 20000 doubled wraps to -25536; -3 stays -3 at unity.
      {16, 256, {0x20, 0x4E, 0xFD, 0xFF}, {0x40, 0x9C, 0xFA, 0xFF}},
      {16, 128, {0xFD, 0xFF}, {0xFD, 0xFF}},
  };
  // The cases are not const because the gain is applied in place.
  for (Case& c : cases) {
    ApplyInputGain(c.in.data(), c.in.size(), c.bits, c.gain);
    EXPECT_EQ(c.in, c.out) << c.bits << " bits, gain " << c.gain;
  }
}

// Stereo columns are the channel sum over 4, so {0, 128} gives 32. For 16-bit data the high byte
// alone counts: 0x7FFF gives 127 / 2 = 63.
TEST(InputScope, OneHeightPerColumnForTheFirstFrames) {
  struct Case {
    int bits, channels;
    std::vector<std::uint8_t> data;
    std::vector<int> columns;
  } cases[] = {
      {8, 1, {0, 255, 128}, {0, 127, 64}},
      {8, 2, {255, 255, 0, 128}, {127, 32}},
      {16, 1, {0x00, 0x80, 0xFF, 0x7F}, {-64, 63}},
      {16, 2, {0, 0x40, 0, 0x40, 0, 0xC0, 0, 0xC0}, {32, -32}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputScopeColumns(c.data.data(), c.data.size(), c.bits, c.channels), c.columns);
  }
  std::vector<std::uint8_t> long_buffer(1024, 128);
  EXPECT_EQ(InputScopeColumns(long_buffer.data(), long_buffer.size(), 8, 1).size(), 224u);
}

// The defaults give the plainest recording: length "0" yields a single block and slider position
// 128 leaves the level alone. A disabled button is stored with an "(off) " prefix, so one string
// comparison checks both its state and its caption.
class ButtonPeers : public RecordingNeighbours {
 public:
  void ShowWarning(const std::string& caption, const std::string& text) override {
    warnings.push_back(caption + ": " + text);
  }
  void SetStartButton(bool enabled, const std::string& caption) override {
    button = (enabled ? "" : "(off) ") + caption;
  }
  int GainPosition() override { return gain_position; }
  std::string LengthText() override { return length; }
  void DrawScope(const std::vector<int>& columns) override { scope = columns; }
  void RefreshSampleEditor() override { ++refreshed; }

  std::vector<std::string> warnings;
  std::string button, length = "0";
  int gain_position = 128, refreshed = 0;
  std::vector<int> scope;
};

class WaveRecording : public testing::OutputTest {
 protected:
  WaveRecording() {
    audio::InstallWaveIn(&wave_in);
    InstallRecordingNeighbours(&peers);
    FT2Mode = false;
    CurSample = 1;
    Samples[1] = TSampleHeader{};
    Samples[1].Length = 10;
    SampleData[1] = SampleBlock::Allocate(10).Release();
    Open("Wave A");
  }
  ~WaveRecording() override {
    // Closing calls the peers and the device, so it has to come before both are uninstalled.
    if (WaveInOpen()) CloseWaveInSource();
    SampleBlock::Free(SampleData[1]);
    Samples[1] = TSampleHeader{};
    InstallRecordingNeighbours(nullptr);
    audio::InstallWaveIn(nullptr);
  }
  void Capture(std::size_t bytes, std::uint8_t value) {
    wave_in.Capture(std::vector<std::uint8_t>(bytes, value));
    ProcessWaveInNotices();
  }

  audio::FakeWaveIn wave_in;
  ButtonPeers peers;
};

// At 8000 Hz in 8-bit mono a buffer is 1024 bytes, so each capture here fills exactly one.
TEST_F(WaveRecording, OpeningStopsTheOutputAndClosingBringsItBack) {
  ASSERT_TRUE(SoundOn);
  ASSERT_TRUE(OpenWaveInSource(0, {false, false, 8000}));
  EXPECT_FALSE(SoundOn);
  EXPECT_FALSE(backend.Wave.IsOpen());
  EXPECT_EQ(wave_in.OpenedFormat().BitsPerSample, 8);
  EXPECT_EQ(wave_in.OpenedFormat().AvgBytesPerSec, 8000u);
  EXPECT_EQ(peers.button, "&Start");
  // Monitoring: the scope shows the buffer, the sample is left alone.
  Capture(1024, 255);
  EXPECT_EQ(peers.scope, std::vector<int>(224, 127));
  EXPECT_EQ(+Samples[1].Length, 10u);
  CloseWaveInSource();
  EXPECT_TRUE(SoundOn);
  EXPECT_TRUE(backend.Wave.IsOpen());
  EXPECT_EQ(peers.button, "(off) &Start");
  EXPECT_EQ(RecordSource, kNoRecordSource);
}

// Unity gain leaves 0xC0 as it is, and flipping the top bit for signed storage makes it 0x40. The
// single block also ends the recording without a second toggle.
TEST_F(WaveRecording, AZeroLengthRecordsOneBlockStoredSigned) {
  ASSERT_TRUE(OpenWaveInSource(0, {false, false, 8000}));
  ToggleWaveRecording();
  EXPECT_TRUE(RecordBusy);
  EXPECT_EQ(peers.button, "&Stop");
  EXPECT_EQ(+Samples[1].Length, 1024u);
  EXPECT_EQ(+Samples[1].BytesPerSample, 1);
  EXPECT_EQ(+Samples[1].Rate, 8000u);
  Capture(1024, 0xC0);
  EXPECT_FALSE(RecordBusy);
  EXPECT_EQ(peers.button, "&Start");
  EXPECT_EQ(peers.refreshed, 1);
  EXPECT_EQ(SampleData[1][0], 0x40);
  EXPECT_EQ(SampleData[1][1023], 0x40);
  // Further buffers go to the scope only.
  Capture(1024, 0x00);
  EXPECT_EQ(SampleData[1][0], 0x40);
}

// Two of the eight blocks arrive before the stop, which leaves 24576 bytes outstanding; 32768 -
// 24576 gives the 8192 bytes kept, or 2048 frames of 4 bytes.
TEST_F(WaveRecording, StoppingEarlyKeepsWhatWasRecordedAtTheTopGain) {
  peers.length = "1";
  peers.gain_position = 0;
  ASSERT_TRUE(OpenWaveInSource(0, {true, true, 8000}));
  ToggleWaveRecording();
  EXPECT_EQ(+Samples[1].Length, 32768u);  // 32000 bytes in blocks of 4096
  std::vector<std::uint8_t> tone(8192);
  for (std::size_t i = 0; i < tone.size(); i += 2) {
    tone[i] = 0x10;
    tone[i + 1] = 0x01;  // 0x0110 = 272, doubled 544
  }
  wave_in.Capture(tone);
  ProcessWaveInNotices();
  ToggleWaveRecording();
  EXPECT_FALSE(RecordBusy);
  EXPECT_EQ(+Samples[1].Length, 8192u);
  EXPECT_EQ(+Samples[1].Frames, 2048u);
  std::int16_t first = 0;
  std::memcpy(&first, SampleData[1], 2);
  EXPECT_EQ(first, 544);
}

// At 192000 bytes a second the total is far beyond a 32-bit length, and the refusal comes before
// anything is allocated or detached, hence the unchanged pointer.
TEST_F(WaveRecording, ALengthTheSampleCannotHoldIsRefusedKeepingTheOldSample) {
  peers.length = "999999999";
  std::uint8_t* old = SampleData[1];
  ASSERT_TRUE(OpenWaveInSource(0, {true, true, 48000}));
  ToggleWaveRecording();
  EXPECT_FALSE(RecordBusy);
  EXPECT_EQ(SampleData[1], old);
  EXPECT_EQ(+Samples[1].Length, 10u);
  ASSERT_EQ(peers.warnings.size(), 1u);
}

// The output is stopped before the input is tried, so even after a failed open it takes the close
// to bring the sound back.
TEST_F(WaveRecording, AnInputThatFailsToOpenIsReportedAndStaysClosed) {
  wave_in.OpenError = audio::kMMAllocated;
  EXPECT_FALSE(OpenWaveInSource(0, {true, false, 44100}));
  EXPECT_FALSE(WaveInOpen());
  ASSERT_EQ(peers.warnings.size(), 1u);
  EXPECT_EQ(peers.warnings[0], "Sorvinaxel - Wave in: " + audio::WaveInErrorText(audio::kMMAllocated));
  ToggleWaveRecording();
  EXPECT_FALSE(RecordBusy);
  CloseWaveInSource();
  EXPECT_TRUE(SoundOn);
}

}  // namespace
}  // namespace sorv
