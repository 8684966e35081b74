// The display thread's pauses on virtual time, the refresh's gating, and the tempo and visual-effect
// messages.
#include "tracker/app/display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

TEST(DisplayPause, FollowsTheRateWithAFloorOfFiveMilliseconds) {
  struct Case {
    std::uint8_t rate;
    std::uint32_t refresh_ms;
    std::uint32_t pause;
  };
  const Case cases[] = {
      {75, 4, 9},   // 1000 div 75 = 13
      {75, 12, 5},  // 1 would be left: the floor
      {0, 3, 17},   // 20 ms period
      {0, 30, 5},   // a refresh longer than the period
      {200, 0, 5}, {25, 10, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayPause(c.rate, 1000, 1000 + c.refresh_ms), c.pause) << int(c.rate) << " " << c.refresh_ms;
  }
  // Across the clock's wrap.
  EXPECT_EQ(DisplayPause(75, 0xFFFFFFFEu, 2), 9u);
}

TEST(DisplayThread, SleepsWhatTheRefreshLeftOfThePeriodOnVirtualTime) {
  VirtualClock clock;
  ScopedEngineClock installed(clock);
  const std::uint8_t saved_rate = DisplayRate;
  struct Case {
    std::uint8_t rate;
    std::uint32_t refresh_ms;
    std::uint32_t pause;
  };
  for (const Case& c : {Case{75, 4, 9}, Case{75, 12, 5}, Case{0, 3, 17}}) {
    DisplayRate = c.rate;
    std::mutex m;
    std::vector<std::uint32_t> pauses;
    std::atomic<int> ticks{0};
    DisplayThreadRunner runner;
    runner.RunOnUserThread = [&](const std::function<void()>& tick) {
      tick();
      clock.AdvanceMilliseconds(c.refresh_ms);
      return true;
    };
    DisplayThread* self = nullptr;
    std::atomic<bool> ready{false};
    runner.Sleep = [&](std::uint32_t ms) {
      clock.AdvanceMilliseconds(ms);
      const std::lock_guard lock(m);
      pauses.push_back(ms);
      if (pauses.size() == 3) {
        while (!ready) std::this_thread::yield();
        self->Terminate();
      }
    };
    DisplayThread thread([&] { ++ticks; }, runner);
    self = &thread;
    ready = true;
    for (int i = 0; i < 400 && !thread.Ended(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    thread.Stop();
    EXPECT_TRUE(thread.Ended());
    ASSERT_EQ(pauses.size(), 3u);
    for (std::uint32_t p : pauses) EXPECT_EQ(p, c.pause) << int(c.rate);
    EXPECT_EQ(ticks.load(), 3);
  }
  DisplayRate = saved_rate;
}

TEST(DisplayThread, ShowsProgramErrorsAndGoesOnButEndsOnOthers) {
  std::vector<std::string> shown;
  auto saved = DisplayThread::ShowError;
  DisplayThread::ShowError = [&](const std::string& text) { shown.push_back(text); };
  std::atomic<int> calls{0};
  DisplayThreadRunner runner;
  runner.RunOnUserThread = [&](const std::function<void()>& tick) {
    tick();
    return true;
  };
  runner.Sleep = [](std::uint32_t) {};
  DisplayThread thread(
      [&] {
        const int n = ++calls;
        if (n <= 2) throw std::runtime_error("refresh failed");
        throw 42;  // not of the program's family: the thread ends
      },
      runner);
  for (int i = 0; i < 200 && !thread.Ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(thread.Ended());
  thread.Stop();
  EXPECT_EQ(calls.load(), 3);
  EXPECT_EQ(shown, (std::vector<std::string>{"refresh failed", "refresh failed"}));
  DisplayThread::ShowError = saved;
}

class RecordingTargets : public DisplayTargets {
 public:
  std::vector<std::string> calls;
  bool pattern = true, mixer = true;
  int cursor = 0;
  void DrawMasterScope() override { calls.push_back("MasterScope"); }
  void DrawTrackScopes() override { calls.push_back("TrackScopes"); }
  bool PatternViewExists() override { return pattern; }
  void RepaintTrackDisplays() override { calls.push_back("TrackDisplays"); }
  bool MixerExists() override { return mixer; }
  void UpdateMixerMeters() override {
    // Drawn under the audio lock.
    calls.push_back(AudioLock && AudioLock->try_lock() ? (AudioLock->unlock(), "Meters") : "Meters?");
  }
  int CursorRow() override { return cursor; }
  void DrawPlayTime() override { calls.push_back("PlayTime"); }
  void ShowMeasuredTempo(const QString& text) override { calls.push_back("Tempo " + text.toStdString()); }
  void DrawCpuMeter() override { calls.push_back("Cpu"); }
  void PaintDrawn() override { calls.push_back("Paint"); }
};

TEST(DisplayTick, DrawsScopesOnlyWithTheOutputOpenAndNothingSuspended) {
  CreateAudioLocks();
  const auto saved_mode = DisplayMode;
  struct Case {
    bool sound;
    int suspend;
    int mode;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {true, 0, 2, {"MasterScope", "TrackDisplays", "Meters", "Cpu", "Paint"}},
      {true, 0, 3, {"TrackScopes", "TrackDisplays", "Meters", "Cpu", "Paint"}},
      {true, 1, 2, {"Meters", "Cpu", "Paint"}},
      {false, 0, 3, {"Meters", "Cpu", "Paint"}},
  };
  for (const Case& c : cases) {
    SoundOn = c.sound;
    SuspendCount = c.suspend;
    DisplayMode = c.mode;
    PlayRow = 0;
    RecordingTargets targets;
    DisplayTick(targets);
    EXPECT_EQ(targets.calls, c.calls) << c.sound << c.suspend << c.mode;
  }
  // The play row away from the cursor: the play time, and on a beat the measured tempo.
  SoundOn = false;
  SuspendCount = 0;
  LinesPerBeat = 4;
  MeasuredTempo = 1234.5f;
  TempoFactor = 1.0;
  PlayRow = 8;
  RecordingTargets targets;
  targets.mixer = false;
  DisplayTick(targets);
  EXPECT_EQ(targets.calls, (std::vector<std::string>{"PlayTime", "Tempo 1,234.50", "Cpu", "Paint"}));
  PlayRow = 0;
  DisplayMode = saved_mode;
  FreeAudioLocks();
}

TEST(TempoMessage, TheHeaderTempoFollowsItsSamplesPerTickWhilePlaying) {
  const bool ft2 = FT2Mode;
  struct Case {
    const char* name;
    bool ft2;
    std::uint8_t state;
    double samples_per_tick;
    const char* text;
    bool changed;
    const char* shown;
    float tempo;
  };
  const Case cases[] = {
      {"stopped", false, 0, 1102.5, "125.000", false, "125.000", 125.0f},
      {"offline", false, 4, 1102.5, "125.000", false, "125.000", 125.0f},
      {"same pace", false, 1, 882.0, "125.000", false, "125.000", 125.0f},
      {"tempo command", false, 1, 1102.5, "125.000", true, "100.000", 100.0f},
      {"ft2", true, 1, 882.0, "100.000", true, "125.000", 125.0f},
  };
  for (const Case& c : cases) {
    FT2Mode = c.ft2;
    PlayState = c.state;
    TicksPerLine = 6;
    LinesPerBeat = 4;
    Tempo = 125.0f;
    ModuleSamplesPerTick = c.samples_per_tick;
    TempoFields fields{QString::fromUtf8(c.text), 4, 6};
    EXPECT_EQ(ApplyTempoChanged(fields), c.changed) << c.name;
    EXPECT_EQ(fields.Tempo.toStdString(), c.shown) << c.name;
    EXPECT_FLOAT_EQ(Tempo, c.tempo) << c.name;
  }
  // The up-downs follow the header.
  PlayState = 1;
  FT2Mode = false;
  ModuleSamplesPerTick = 882.0;
  Tempo = 125.0f;
  TempoFields fields{QStringLiteral("125.000"), 8, 3};
  EXPECT_TRUE(ApplyTempoChanged(fields));
  EXPECT_EQ(fields.LinesPerBeatShown, 4);
  EXPECT_EQ(fields.TicksPerLineShown, 6);
  PlayState = 0;
  FT2Mode = ft2;
}

TEST(VisualEffectMessage, KindsSetTheModeFadingAndPicture) {
  const auto saved_mode = DisplayMode;
  std::vector<int> modes;
  auto set_mode = [&](int mode) {
    modes.push_back(mode);
    DisplayMode = mode;
  };
  DisplayMode = 0;
  ApplyVisualEffect(0x0106, set_mode);
  EXPECT_EQ(DisplayMode, 2);
  ScopeFade = false;
  ApplyVisualEffect(0x0201, set_mode);
  EXPECT_TRUE(ScopeFade);
  ApplyVisualEffect(0x0200, set_mode);
  EXPECT_FALSE(ScopeFade);
  ApplyVisualEffect(0x030C, set_mode);
  EXPECT_EQ(ModulePictureIndex, 12);
  EXPECT_EQ(DisplayMode, -3);
  ApplyVisualEffect(0x030C, set_mode);  // a picture already shown: redrawn, same mode to return to
  EXPECT_EQ(DisplayMode, -3);
  EXPECT_EQ(modes, (std::vector<int>{2, -3, -3}));
  ApplyVisualEffect(0x031D, set_mode);  // 29 mod 16
  EXPECT_EQ(ModulePictureIndex, 13);
  modes.clear();
  ApplyVisualEffect(0x0407, set_mode);
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(DisplayMode, -3);
  DisplayMode = saved_mode;
}

}  // namespace
}  // namespace sorv
