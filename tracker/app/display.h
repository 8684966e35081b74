#pragma once
// The display refresh: DisplayThread times it, DisplayTick runs on the user-interface thread and draws what
// moves while the song plays, and the main window's messages from the audio threads (0x400 tempo changed,
// 0x402 visual effect) are applied here.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sorv {

inline constexpr std::uint32_t kMessageTempoChanged = 0x400;
inline constexpr std::uint32_t kMessageForwardedLine = 0x401;
inline constexpr std::uint32_t kMessageVisualEffect = 0x402;
inline constexpr std::uint32_t kMessageStopSound = 0x403;

// The pause after a refresh that started at t0 and ended at t1 (milliseconds): one period (1000 div rate, or
// 20 ms for rate 0) from the start, never below 5 ms.
std::uint32_t DisplayPause(std::uint8_t rate, std::uint32_t t0, std::uint32_t t1);

// How the thread reaches the user-interface thread and waits; tests drive both on virtual time.
struct DisplayThreadRunner {
  // Runs the refresh on the user-interface thread and waits for it; false when the thread was told to end
  // meanwhile.
  std::function<bool(const std::function<void()>&)> RunOnUserThread;
  std::function<void(std::uint32_t milliseconds)> Sleep;
};

class DisplayThread {
 public:
  // Starts at once. Runs `tick` until Terminate; the refresh rate is read from DisplayRate each pass.
  explicit DisplayThread(std::function<void()> tick, DisplayThreadRunner runner = {});
  ~DisplayThread();
  DisplayThread(const DisplayThread&) = delete;
  DisplayThread& operator=(const DisplayThread&) = delete;

  void Terminate();
  // Terminate, then wait until the thread has ended.
  void Stop();
  bool Terminated() const { return terminated_; }
  bool Ended() const { return ended_; }

  // Shows a refresh's exception text (the prompt service by default).
  static std::function<void(const std::string&)> ShowError;

 private:
  void Execute();
  bool RunQueued(const std::function<void()>& work);
  void SleepFor(std::uint32_t milliseconds);

  std::function<void()> tick_;
  DisplayThreadRunner runner_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

// What the refresh draws. The windows of the units that own them override these; every default does nothing
// and answers that the window is not there.
class DisplayTargets {
 public:
  virtual ~DisplayTargets() = default;
  virtual void DrawMasterScope() {}
  virtual void DrawTrackScopes() {}
  virtual bool PatternViewExists() { return false; }
  virtual void RepaintTrackDisplays() {}
  virtual bool AboutWaveAnimating() { return false; }
  virtual void AnimateAboutWave() {}
  virtual bool MixerExists() { return false; }
  virtual void UpdateMixerMeters() {}
  virtual bool SampleEditorVisible() { return false; }
  virtual void UpdateSamplePlayCursors() {}
  virtual int CursorRow() { return 0; }
  virtual void DrawPlayTime() {}
  virtual void ShowMeasuredTempo(const QString& /*text*/) {}
  virtual void DrawCpuMeter() {}
  virtual bool ReWirePanelVisible() { return false; }
  virtual void UpdateReWireScope() {}
  // After the lock: what was drawn into off-screen images is painted.
  virtual void PaintDrawn() {}
  virtual bool PatternWindowExists() { return false; }
  virtual void UpdatePatternPlayPosition() {}
  virtual bool AutomationVisible() { return false; }
  virtual void UpdateAutomationPlayLine() {}
  virtual bool TrackEffectsVisible() { return false; }
  virtual std::uint32_t TrackEffectsPending() { return 0; }
  virtual void ShowTrackEffectParameters(std::uint32_t /*flags*/) {}
  virtual bool InstrumentEditorVisible() { return false; }
  virtual void UpdateInstrumentPlayMarkers() {}
};

// One refresh. Steps up to the CPU meter and the ReWire scope run under the audio lock.
void DisplayTick(DisplayTargets& targets);

// The header's measured tempo divided by TempoFactor, with thousands separators and 2 decimals.
QString MeasuredTempoText();
// A tempo with thousands separators and 3 decimals.
QString TempoFieldText(double tempo);

// The main window's tempo fields as message 0x400 reads and writes them.
struct TempoFields {
  QString Tempo;              // bpmt
  int LinesPerBeatShown = 0;  // lpbs
  int TicksPerLineShown = 0;  // tempos
};
// Message 0x400, only while the song plays (PlayState neither 0 nor 4): the header's tempo follows its
// samples per tick when the tempo field stands for another value, and the fields show the header.
// True when anything was changed.
bool ApplyTempoChanged(TempoFields& fields);

// Message 0x402: kind in bits 8-15 of wparam, value in bits 0-7. `set_display_mode` is the main window's
// SetDisplayMode.
void ApplyVisualEffect(std::uintptr_t wparam, const std::function<void(int mode)>& set_display_mode);

// The current instrument in the instrument editor and the current sample in the sample editor; the editors
// bind these when they come (ProgramHooks), until then nothing is shown.
void RefreshInstrumentEditor();
void RefreshSampleEditor();

}  // namespace sorv
