/*
 * Times the periodic screen refresh and applies the audio side's tempo and visual messages to what
 * the main window shows. A background thread queues each pass to the user-interface thread, waits
 * for it, then sleeps for the rest of the period. DisplayTick reads the player's state under the
 * audio lock and leaves the final painting and the editor markers until the lock is released. The
 * song header, the display mode and the termination flag are the shared state.
 */
#include "tracker/app/display.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <cmath>
#include <memory>

#include "platform/forms/prompts.h"
#include "platform/system/clock.h"
#include "tracker/app/sequences.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/shell/main_window/header_values.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "platform/system/thread_start.h"

namespace sorv {

std::function<void(const std::string&)> DisplayThread::ShowError = [](const std::string& text) {
  Prompts().MessageBox(QString::fromStdString(text), QStringLiteral("Sorvinaxel - Display"),
                       kMbOk | kMbIconError);
};

std::uint32_t DisplayPause(std::uint8_t rate, std::uint32_t t0, std::uint32_t t1) {
  // Rate 50 gives a period of 20 ms. A refresh from 100 to 107 leaves 100 + 20 - 107 = 13 ms; one
  // that ends at 118 leaves 2, which is raised to 5. The sum is signed and 64 bits wide, so a
  // refresh longer than its period goes negative and also ends at 5 instead of wrapping.
  const std::int64_t period = rate != 0 ? 1000 / rate : 20;
  const std::int64_t pause = static_cast<std::int64_t>(t0) + period - static_cast<std::int64_t>(t1);
  return static_cast<std::uint32_t>(pause < 5 ? 5 : pause);
}

DisplayThread::DisplayThread(std::function<void()> tick, DisplayThreadRunner runner)
    : tick_(std::move(tick)), runner_(std::move(runner)) {
  // Started in the constructor's body, when the flags, the mutex and the condition variable that
  // Execute uses are already built.
  thread_ = std::thread([this] {
    PrepareThread();
    Execute();
  });
}

DisplayThread::~DisplayThread() {
  Stop();
}

void DisplayThread::Terminate() {
  {
    // SleepFor tests the flag under the same mutex. Without the lock the notification could fall
    // between its test and its wait, and the thread would sleep out the whole pause.
    const std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  wake_.notify_all();
}

void DisplayThread::Stop() {
  Terminate();
  // The joinable test lets the destructor call Stop again after an explicit Stop.
  if (thread_.joinable()) thread_.join();
}

bool DisplayThread::RunQueued(const std::function<void()>& work) {
  // The refresh is queued to the user-interface thread; the wait ends when it has run or when the thread is
  // told to end, so that the user-interface thread may join this one without waiting on itself.
  struct Call {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    bool cancelled = false;
    std::exception_ptr error;
  };
  // The call owns what it uses: a refresh that runs a nested loop may outlive this wait and the thread.
  auto call = std::make_shared<Call>();
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no event loop to queue to; false makes Execute leave
  // its loop.
  if (!app) return false;
  QMetaObject::invokeMethod(
      app,
      [call, work] {
        {
          const std::lock_guard lock(call->mutex);
          // A call still queued when its waiter gave up must not start the refresh any more.
          if (call->cancelled) return;
        }
        try {
          work();
        } catch (const std::exception& e) {
          // Shown where the windows live; the loop goes on.
          ShowError(e.what());
        } catch (...) {
          // Kept for the waiting thread, which rethrows it and so ends the loop in Execute. A
          // std::exception was already shown above and counts as a finished pass.
          call->error = std::current_exception();
        }
        {
          const std::lock_guard lock(call->mutex);
          call->done = true;
        }
        call->done_changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(call->mutex);
  while (!call->done) {
    // Terminate notifies wake_, not done_changed, so the 10 ms limit on the wait below is what
    // lets this test see the flag.
    if (terminated_) {
      call->cancelled = true;
      return false;
    }
    call->done_changed.wait_for(lock, std::chrono::milliseconds(10));
  }
  lock.unlock();
  if (call->error) std::rethrow_exception(call->error);
  return true;
}

void DisplayThread::SleepFor(std::uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  // The predicate returns at once if the flag is already set, and keeps a spurious wake-up from
  // cutting the pause short.
  wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return terminated_.load(); });
}

// On Linux the nice value belongs to a single thread, so passing the thread id lowers this thread
// and not the whole process.
void DisplayThread::Execute() {
  // Below normal: never take processor time from the audio threads (best effort).
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
  EngineClock& clock = CurrentEngineClock();
  while (!terminated_) {
    try {
      const std::uint32_t t0 = clock.Milliseconds();
      const bool ran = runner_.RunOnUserThread ? runner_.RunOnUserThread(tick_) : RunQueued(tick_);
      if (!ran) break;
      const std::uint32_t t1 = clock.Milliseconds();
      // DisplayRate is read anew in each pass, so a changed setting takes effect with the next
      // pause.
      const std::uint32_t pause = DisplayPause(DisplayRate, t0, t1);
      if (runner_.Sleep)
        runner_.Sleep(pause);
      else
        SleepFor(pause);
    } catch (const std::exception& e) {
      ShowError(e.what());
    } catch (...) {
      break;
    }
  }
  ended_ = true;
}

QString TempoFieldText(double tempo) {
  // The locale is fixed so that the text does not follow the system's language: 1234.5 becomes
  // 1,234.500.
  return QLocale(QLocale::English).toString(tempo, 'f', 3);
}

QString MeasuredTempoText() {
  const double factor = TempoFactor != 0.0 ? TempoFactor : 1.0;
  return QLocale(QLocale::English).toString(static_cast<double>(MeasuredTempo) / factor, 'f', 2);
}

void DisplayTick(DisplayTargets& targets) {
  {
    // The inner block bounds the lock: PaintDrawn and everything after it run with the audio lock
    // released.
    AudioLockGuard lock;
    IdlePlugins();
    if (ASIOResetRequest.load()) HandleASIOReset();
    // Scopes, track displays and the about box's wave stand still while sound is off or suspended;
    // the mixer meters, play time and CPU meter below do not depend on this.
    if (SoundOn && SuspendCount == 0) {
      if (DisplayMode == 2) targets.DrawMasterScope();
      if (DisplayMode == 3) targets.DrawTrackScopes();
      if (targets.PatternViewExists()) targets.RepaintTrackDisplays();
      if (targets.AboutWaveAnimating()) targets.AnimateAboutWave();
    }
    if (targets.MixerExists()) targets.UpdateMixerMeters();
    if (targets.SampleEditorVisible()) targets.UpdateSamplePlayCursors();
    if (PlayRow != targets.CursorRow()) {
      targets.DrawPlayTime();
      // The measured tempo is renewed only on the first row of a beat, rows 0, 4, 8 and so on with
      // 4 lines per beat. The zero test protects the modulo.
      if (LinesPerBeat != 0 && PlayRow % LinesPerBeat == 0) targets.ShowMeasuredTempo(MeasuredTempoText());
    }
    targets.DrawCpuMeter();
    if (targets.ReWirePanelVisible()) targets.UpdateReWireScope();
  }
  targets.PaintDrawn();
  if (targets.PatternWindowExists() && PlayState != 0 && PlayState != 4) targets.UpdatePatternPlayPosition();
  if (!FT2Mode) {
    if (targets.AutomationVisible()) targets.UpdateAutomationPlayLine();
    if (targets.TrackEffectsVisible()) {
      const std::uint32_t pending = targets.TrackEffectsPending();
      if (pending != 0) targets.ShowTrackEffectParameters(pending);
    }
  }
  if (targets.InstrumentEditorVisible()) targets.UpdateInstrumentPlayMarkers();
}

bool ApplyTempoChanged(TempoFields& fields) {
  if (PlayState == 0 || PlayState == 4) return false;
  bool changed = false;
  const double b = ParseFloatText(fields.Tempo, Tempo);
  // Zero ticks or lines count as 1 here to keep the divisions defined; the fields further down
  // still show the header's real values.
  const double tpl = TicksPerLine != 0 ? TicksPerLine : 1;
  const double lpb = LinesPerBeat != 0 ? LinesPerBeat : 1;
  double s;
  if (FT2Mode) {
    const double r = std::round(b);
    s = r != 0 ? 110250.0 / r : 0.0;
  } else {
    // The samples per tick that the tempo field stands for. Tempo 125 with 6 ticks per line and 4
    // lines per beat gives 2646000 / 6 / 4 / 125 = 882.
    s = b != 0 ? 2646000.0 / tpl / lpb / b : 0.0;
  }
  // The header wins over the field. With the same 6 and 4, a header value of 735 turns the tempo
  // into 110250 / 735 = 150. A value of zero or less is left out because it is the divisor.
  if (ModuleSamplesPerTick != s && ModuleSamplesPerTick > 0) {
    Tempo = FT2Mode ? static_cast<float>(std::round(110250.0 / ModuleSamplesPerTick))
                    : static_cast<float>(2646000.0 / tpl / lpb / ModuleSamplesPerTick);
    fields.Tempo = TempoFieldText(Tempo);
    changed = true;
  }
  if (fields.LinesPerBeatShown != LinesPerBeat) {
    fields.LinesPerBeatShown = LinesPerBeat;
    changed = true;
  }
  if (fields.TicksPerLineShown != TicksPerLine) {
    fields.TicksPerLineShown = TicksPerLine;
    changed = true;
  }
  return changed;
}

void ApplyVisualEffect(std::uintptr_t wparam, const std::function<void(int mode)>& set_display_mode) {
  const int kind = static_cast<int>((wparam >> 8) & 0xFF);
  const int value = static_cast<int>(wparam & 0xFF);
  switch (kind) {
    case 1:
      // The remainder keeps the mode within 0 to 3, so a value of 7 selects mode 3.
      set_display_mode(value % 4);
      break;
    case 2:
      ScopeFade = value != 0;
      break;
    case 3:
      ModulePictureIndex = value % 16;
      // A new picture leads to a negative mode: from mode 2 the call gets -3. If the mode is
      // already -3, the stored value is first moved to -4 and -3 is set again, so that the
      // requested mode differs from the stored one.
      if (DisplayMode >= 0) {
        set_display_mode(-(DisplayMode + 1));
      } else {
        const int shown = DisplayMode;
        --DisplayMode;
        set_display_mode(shown);
      }
      break;
    default:
      break;
  }
}

void RefreshInstrumentEditor() {
  if (Hooks().RefreshInstrumentEditor) Hooks().RefreshInstrumentEditor();
}

void RefreshSampleEditor() {
  if (Hooks().RefreshSampleEditor) Hooks().RefreshSampleEditor();
}

}  // namespace sorv
