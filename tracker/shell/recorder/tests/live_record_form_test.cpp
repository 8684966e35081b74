// The recorder on the sound server: a tone sox plays into the null sink is monitored on the scope (saved
// as a picture) and then recorded by the Start button into the current sample. Skipped without a server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QPixmap>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/recorder/record_form.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace test {
void MakeSchemePalettes();
}
namespace {

// Starts sox in the background and returns its process id, or -1 if it could not be started. The
// caller has to end the process and wait for it.
pid_t PlayTone(int seconds) {
  std::vector<std::string> args = {"sox",        "-q",        "-n",    "-t",
                                   "pulseaudio", "sorv_null", "synth", std::to_string(seconds),
                                   "sine",       "1000",      "vol",   "0.5"};
  // The pointers lead into the strings of args, which must stay unchanged until the spawn returns.
  // The list ends with a null pointer, as exec requires.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t sox = -1;
  if (posix_spawnp(&sox, "sox", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return sox;
}

TEST(LiveRecorder, TheToneOnTheNullSinkShowsOnTheScopeAndRecordsIntoTheSample) {
  if (std::system("pactl info >/dev/null 2>&1") != 0 ||
      std::system("pactl list short sinks 2>/dev/null | grep -q sorv_null") != 0)
    GTEST_SKIP() << "no sound server with the null sink";
  // Points the default capture source at what the null sink plays; it must be set before the input
  // opens.
  setenv("PULSE_SOURCE", "sorv_null.monitor", 1);
  test::OffscreenApp();
  CreateAudioLocks();
  test::MakeSchemePalettes();
  auto scripted = std::make_unique<ScriptedPrompts>();
  ScriptedPrompts* prompts = scripted.get();
  SetPromptService(std::move(scripted));
  FT2Mode = false;
  CurSample = 2;
  std::unique_ptr<TRecordForm> form(CreateForm<TRecordForm>());
  int device = -1;
  for (int i = 0; i < form->sourcec->count() && device < 0; ++i) {
    const QString name = form->sourcec->itemText(i);
    if (name.contains("default") || name.contains("pulse")) device = i;
  }
  if (device < 0) GTEST_SKIP() << "ALSA lists no default capture device";
  {
    // Blocked so that the explicit sourcecChange below is the one opening, even when the device
    // was already selected.
    const QSignalBlocker block(form->sourcec);
    form->sourcec->setCurrentIndex(device);
  }
  form->sourcecChange();
  ASSERT_TRUE(WaveInOpen()) << (prompts->Asked().empty() ? "" : prompts->Asked()[0].text.toStdString());
  const pid_t sox = PlayTone(4);
  ASSERT_GT(sox, 0);

  // Monitoring: the scope fills with a trace that leaves the middle row.
  auto trace_height = [&] {
    // With no trace the result is 0 - 128 = -128, so an empty scope cannot pass the test.
    int top = 128, bottom = 0;
    const IndexedImage& scope = form->Scope();
    for (int x = 0; x < kScopeWidth; ++x)
      for (int y = 0; y < 128; ++y)
        if (scope.Pixel(x, y) == kScopeTraceColor) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return bottom - top;
  };
  // At half volume the peaks reach about 32 rows to either side of row 64, a height near 64, so 40
  // leaves a margin.
  EXPECT_TRUE(test::ProcessUntil([&] { return trace_height() > 40; }, 3000));
  form->show();
  // The condition is never met; the call just runs events for 100 ms so that the window is painted
  // before the picture is taken.
  test::ProcessUntil([] { return false; }, 100);
  test::SaveScreenshot(form->grab().toImage(), "recorder_monitoring");

  form->lent->setText("1");
  form->recb->click();
  ASSERT_TRUE(RecordBusy);
  EXPECT_TRUE(test::ProcessUntil([] { return !RecordBusy; }, 5000));
  // The tone lasts longer than the recording, so sox is ended here; waitpid then reaps it.
  kill(sox, SIGTERM);
  waitpid(sox, nullptr, 0);
  form.reset();
  SetPromptService(nullptr);

  ASSERT_GE(+Samples[2].Frames, 44100u);
  int crossings = 0, peak = 0;
  std::int16_t previous = 0;
  // Skips the first quarter of a second and examines the next half: 22050 frames of 2 bytes,
  // 16-bit mono.
  for (std::uint32_t f = 11025; f < 11025 + 22050; ++f) {
    std::int16_t s;
    std::memcpy(&s, SampleData[2] + 2 * f, 2);
    if (previous < 0 && s >= 0) ++crossings;
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    previous = s;
  }
  // Upward crossings in half a second, doubled, give the frequency in hertz.
  EXPECT_NEAR(crossings * 2, 1000, 20);
  // Half of the 16-bit full scale of 32768, with the gain slider left at 128.
  EXPECT_NEAR(peak, 16384, 16384 * 0.15);
  // The sample slots are global, so they are emptied for the tests that follow.
  SampleBlock::Free(SampleData[2]);
  SampleData[2] = nullptr;
  Samples[2] = TSampleHeader{};
}

}  // namespace
}  // namespace sorv
