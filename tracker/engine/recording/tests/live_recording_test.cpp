// A tone that sox plays into the sound server's null sink, captured from its monitor through ALSA's default
// device, lands in the sample at its frequency and level. Skipped without a server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tracker/engine/recording/wave_recording.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Runs the real capture path from start to stop: it picks an input by name, opens it as 16-bit
// mono at 44100 Hz, starts a tone in a child process and toggles a one-second recording. The test
// thread itself handles the full-buffer notices until the recording ends on its own, then measures
// pitch and peak in the stored sample. The peers object supplies the length and gathers warnings
// for the failure message.
class LengthPeers : public RecordingNeighbours {
 public:
  std::string LengthText() override { return "1"; }
  void ShowWarning(const std::string& caption, const std::string& text) override {
    warnings += caption + ": " + text + "\n";
  }
  std::string warnings;
};

TEST(LiveRecording, AToneOnTheNullSinkLandsInTheSampleAtItsFrequencyAndLevel) {
  if (std::system("pactl info >/dev/null 2>&1") != 0 ||
      std::system("pactl list short sinks 2>/dev/null | grep -q sorv_null") != 0)
    GTEST_SKIP() << "no sound server with the null sink";
  setenv("PULSE_SOURCE", "sorv_null.monitor", 1);
  int device = -1;
  const std::vector<std::string> names = ListWaveInSources();
  for (std::size_t i = 0; i < names.size() && device < 0; ++i) {
    if (names[i].find("default") != std::string::npos || names[i].find("pulse") != std::string::npos)
      device = static_cast<int>(i);
  }
  if (device < 0) GTEST_SKIP() << "ALSA lists no default capture device";
  CreateAudioLocks();
  LengthPeers peers;
  InstallRecordingNeighbours(&peers);
  FT2Mode = false;
  CurSample = 1;
  ASSERT_TRUE(OpenWaveInSource(device, {true, false, 44100})) << peers.warnings;

  std::vector<std::string> args = {"sox", "-q", "-n", "-t", "pulseaudio", "sorv_null", "synth", "3", "sine", "1000",
                                   "vol", "0.5"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t sox = -1;
  ASSERT_EQ(posix_spawnp(&sox, "sox", nullptr, nullptr, argv.data(), environ), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ToggleWaveRecording();
  ASSERT_TRUE(RecordBusy);
  // One second takes 44 blocks of 2048 bytes, well inside the three-second tone; the limit of 5000
  // rounds keeps a silent device from hanging the test.
  for (int i = 0; i < 5000 && RecordBusy; ++i) {
    ProcessWaveInNotices();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(RecordBusy);
  kill(sox, SIGTERM);
  waitpid(sox, nullptr, 0);
  CloseWaveInSource();
  InstallRecordingNeighbours(nullptr);

  const std::uint32_t frames = Samples[1].Frames;
  ASSERT_GE(frames, 44100u);
  int crossings = 0;
  int peak = 0;
  std::int16_t previous = 0;
  // The middle half second, away from any start-up gap.
  for (std::uint32_t f = 11025; f < 11025 + 22050; ++f) {
    std::int16_t s;
    std::memcpy(&s, SampleData[1] + 2 * f, 2);
    if (previous < 0 && s >= 0) ++crossings;
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    previous = s;
  }
  // Half a second of 1000 Hz has about 500 rising zero crossings, so doubling the count gives
  // hertz.
  EXPECT_NEAR(crossings * 2, 1000, 20);
  // Volume 0.5 is half of 32768, and the default slider position of 128 leaves the level
  // unchanged.
  EXPECT_NEAR(peak, 16384, 16384 * 0.15);
  SampleBlock::Free(SampleData[1]);
  Samples[1] = TSampleHeader{};
}

}  // namespace
}  // namespace sorv
