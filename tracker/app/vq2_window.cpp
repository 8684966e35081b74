/*
 * Takes the main window through its life in a fixed order: creation starts the database worker,
 * StartUp builds the display area and the display refresh, the first showing opens sound and
 * files, and closing stops these again. Outside services are reached through Hooks(), and each
 * hook is tested because it may be unbound. The refresh reaches other windows in pairs of methods:
 * the one that asks whether a window is there must come first, since its update partner uses the
 * pointer untested. Posted messages enter through WndProc, which passes on what it does not know.
 * closing_ and closed_ keep the shutdown from running twice.
 */
#include "tracker/app/vq2_window.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>

#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "tracker/app/instance_link.h"
#include "tracker/app/program_support.h"
#include "tracker/app/instrument_editor_hooks.h"
#include "tracker/app/mixer_hooks.h"
#include "tracker/app/sample_editor_hooks.h"
#include "tracker/app/sequences.h"
#include "tracker/app/track_effects_hooks.h"
#include "tracker/editors/instrument/instrument_editor.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/editors/sample/sample_editor.h"
#include "tracker/editors/track_effects/automation_form.h"
#include "tracker/editors/track_effects/track_effects_form.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/output/output_neighbours.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/rewire/rewire_client.h"
#include "tracker/engine/transport.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/services/windows/about_box.h"
#include "tracker/services/rewire_panel/rewire_panel.h"

namespace sorv {

// With the hook bound, DisplayMode is not written here; that is left to the hook.
void SetMainDisplayMode(int mode) {
  if (Hooks().SetDisplayMode)
    Hooks().SetDisplayMode(mode);
  else
    DisplayMode = mode;
}

VQ2MainWindow::VQ2MainWindow(QWidget* parent) : TVQ2Form(parent) {}

// Tests existence only, unlike the editors below, so it is also true for a hidden mixer.
bool VQ2MainWindow::MixerExists() { return MixerWindow() != nullptr; }

void VQ2MainWindow::UpdateMixerMeters() { MixerWindow()->UpdateMeters(); }

bool VQ2MainWindow::SampleEditorVisible() {
  return SampleEditorWindow() != nullptr && SampleEditorWindow()->isVisible();
}

void VQ2MainWindow::UpdateSamplePlayCursors() {
  SampleEditorWindow()->UpdatePlayCursors();
}

bool VQ2MainWindow::InstrumentEditorVisible() {
  return InstrumentEditorWindow() != nullptr && InstrumentEditorWindow()->isVisible();
}

void VQ2MainWindow::UpdateInstrumentPlayMarkers() {
  InstrumentEditorWindow()->UpdatePlayMarkers();
}

bool VQ2MainWindow::AutomationVisible() {
  return AutomationWindow() != nullptr && AutomationWindow()->isVisible();
}

void VQ2MainWindow::UpdateAutomationPlayLine() {
  AutomationWindow()->UpdatePlayLine();
}

bool VQ2MainWindow::TrackEffectsVisible() {
  return TrackEffectsWindow() != nullptr && TrackEffectsWindow()->isVisible();
}

// Only reads the bits and does not clear them. The lock is released on return, so the caller draws
// from its copy without holding up the player.
std::uint32_t VQ2MainWindow::TrackEffectsPending() {
  AudioLockGuard lock;  // the player sets the bits under the lock
  return TrackEffectParamsChanged;
}

void VQ2MainWindow::ShowTrackEffectParameters(std::uint32_t flags) {
  TrackEffectsWindow()->ShowParameters(flags);
}

// The refresh callback uses this window, so it must stop before the members go. After CloseProgram
// this is a second Stop on the same object; display_ is null if StartUp never ran.
VQ2MainWindow::~VQ2MainWindow() {
  if (display_) display_->Stop();
}

void VQ2MainWindow::FormCreate() {
  TraceStep("FormCreate.Panels");
  TraceStep("FormCreate.MainWindowHandle");
  // Qt keeps override cursors on a stack. This one is popped by restoreOverrideCursor in StartUp,
  // so both methods must run to get the normal cursor back.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  TraceStep("FormCreate.CreateDatabaseWorker");
  // Started ahead of the rest of the creation; StartUp waits for it only near its end.
  if (Hooks().CreateDatabaseWorker) Hooks().CreateDatabaseWorker(UserFolder() / "VQ2.db");
  TraceStep("FormCreate.ApplyModuleMode");
  TVQ2Form::FormCreate();
  TraceStep("FormCreate.ToolImages");
  TraceStep("FormCreate.AcceptFiles");
  TraceStep("FormCreate.TrackCountLimit");
  // Two characters hold the typed number to 99 at most.
  ntrackt->setMaxLength(2);
  TraceStep("FormCreate.UpdateCheck");
  if (Hooks().SetUpUpdateCheck) Hooks().SetUpUpdateCheck();
}

void VQ2MainWindow::StartUp() {
  TraceStep("StartUp.StartupSequence");
  StartupSequence();
  TraceStep("StartUp.DialogFolders");
  TraceStep("StartUp.SkinForm");
  TraceStep("StartUp.Fonts");
  TraceStep("StartUp.DisplayArea");
  // The drawing methods do nothing while this is null. It is made before the display thread so
  // that the first tick already finds it.
  display_area_ = CreateDisplayAreaLink(*this);
  TraceStep("StartUp.WindowBounds");
  TraceStep("StartUp.Colors");
  ApplyColors();
  TraceStep("StartUp.Captions");
  SetCaption(std::string("Sorvinaxel 2 - [") + std::string(Text(TextKey::UntitledText)) + "]");
  TraceStep("StartUp.OptionBoxes");
  QApplication::restoreOverrideCursor();
  TraceStep("StartUp.DisplayThread");
  // The closed_ test drops a tick that still arrives after CloseProgram has finished and the
  // things it would draw are gone.
  display_ = std::make_unique<DisplayThread>([this] {
    if (!closed_) DisplayTick(*this);
  });
  TraceStep("StartUp.UpdateCheckProxy");
  if (NetworkSettings.UseProxy && Hooks().SetUpdateCheckProxy) Hooks().SetUpdateCheckProxy();
  TraceStep("StartUp.WaitDatabaseReady");
  SelectPatternManagerPage(OptionSwitchOn(20));
  // Blocks until the database worker is ready, so the ready text below is not shown too early.
  if (Hooks().WaitDatabaseReady) Hooks().WaitDatabaseReady();
  TraceStep("StartUp.Ready");
  SetRestingStatusText(Text(TextKey::ReadyText));
  TraceStep("StartUp.HelpFile");
}

void VQ2MainWindow::FormShow() {
  TVQ2Form::FormShow();
  // The base handler runs on every showing, the steps below only on the first.
  if (shown_) return;
  shown_ = true;
  ProgramHooks& hooks = Hooks();
  TraceStep("FormShow.ToolImages");
  TraceStep("FormShow.CreateScanThread");
  // Must come before the folder scan further down, because ScanPluginFolder does nothing without a
  // scanner.
  if (hooks.CreateScanThread) hooks.CreateScanThread();
  if (ReWireAutoSelected && OutputDeviceName == kReWireDeviceName && !SoundOn) {
    // Started as a ReWire device's panel: the link is the output and must be open before a module given on
    // the command line starts playing, since playing is asked of the mixer host through it.
    TraceStep("FormShow.OpenReWireLink");
    MainWindowSound().StartSound();
  }
  TraceStep("FormShow.OpenStartupFiles");
  sound_requested_ = OpenStartupFiles();
  // The link may have been opened above, and opening the files may have started the sound, so
  // SoundOn is tested again.
  if (sound_requested_ && !SoundOn) {
    TraceStep("FormShow.StartSound");
    MainWindowSound().StartSound();
  }
  if (StartupSwitches.OggExport) {
    TraceStep("FormShow.CloseAfterExport");
    // The zero timer closes the window from the event loop, after FormShow has returned, instead
    // of in the middle of the showing. A batch export therefore never reaches the window, scan and
    // timer steps below.
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  TraceStep("FormShow.ReopenWindows");
  if (hooks.ReopenWindows) hooks.ReopenWindows();
  TraceStep("FormShow.BringToFront");
  raise();
  activateWindow();
  TraceStep("FormShow.ScanPluginFolders");
  const bool any_folder = std::any_of(VSTPluginFolders.begin(), VSTPluginFolders.end(),
                                      [](const std::string& f) { return !f.empty(); });
  // Folders are scanned only while the library knows no plug-in at all, so later starts skip this.
  // With the folders /a, an empty entry and /b, the scan runs for /a and then /b.
  if (any_folder && hooks.PluginTableEmpty && hooks.PluginTableEmpty() && hooks.ScanPluginFolder) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const std::string& folder : VSTPluginFolders)
      if (!folder.empty()) hooks.ScanPluginFolder(folder);
    QApplication::restoreOverrideCursor();
  }
  TraceStep("FormShow.SequenceRows");
  lseq->RowCount = SongLength;
  TraceStep("FormShow.MainTimer");
  if (!OutputPeers().ReWireMode()) {
    timer->start();
    if (MainMaximized) showMaximized();
    // Comes after the maximized state, so full screen wins when both are set.
    if (DisplaySwitchOn(15)) showFullScreen();
  }
}

// Once the shutdown is done this answers true at once. While it is running the answer is false, so
// a close request that arrives in the middle cannot start it again.
bool VQ2MainWindow::CloseProgram() {
  if (closed_) return true;
  if (closing_) return false;
  ProgramHooks& hooks = Hooks();
  TraceStep("Close.ReWireIsCloseOK");
  if (hooks.ReWireIsCloseOK) hooks.ReWireIsCloseOK();
  // A batch export has nobody to answer, so it goes on as if No had been chosen and saves nothing.
  int answer = kIdNo;
  if (!StartupSwitches.OggExport) {
    TraceStep("Close.SaveQuestion");
    // The third button, Cancel, is the default, so a stray Enter keeps the program open.
    answer = Prompts().MessageBox(QString::fromUtf8(Text(TextKey::SaveChangesQuestion).data()),
                                  kDefaultCaption, kMbYesNoCancel | kMbIconQuestion | kMbDefButton3);
  }
  // Returns before closing_ is set, so the window can be closed normally later.
  if (answer == kIdCancel) return false;
  closing_ = true;
  if (answer == kIdYes && hooks.SaveModule) hooks.SaveModule();
  TraceStep("Close.AbortUpdateCheck");
  if (hooks.AbortUpdateCheck) hooks.AbortUpdateCheck();
  if (hooks.DisconnectChat) hooks.DisconnectChat();
  StopPlayback(false);
  {
    // Changed under the audio lock, so it cannot fall inside work that another thread does while
    // holding that lock.
    AudioLockGuard lock;
    SuspendCount = 1;
  }
  // Must run before the window is minimized and the shutdown begins, while the windows are still
  // as the user left them.
  if (hooks.RememberVisibleWindows) hooks.RememberVisibleWindows();
  showMinimized();
  try {
    TraceStep("Close.StopDisplayThread");
    // Stopped and joined before the shutdown frees what the refresh draws.
    if (display_) display_->Stop();
    TraceStep("Close.TerminateScanThread");
    // The scanner works on the database, so it ends first and the database worker last, after the
    // shutdown sequence.
    if (hooks.TerminateScanThread) hooks.TerminateScanThread();
    TraceStep("Close.ShutdownSequence");
    ShutdownSequence();
    TraceStep("Close.TerminateDatabaseWorker");
    if (hooks.TerminateDatabaseWorker) hooks.TerminateDatabaseWorker();
  } catch (...) {
    // The program always ends.
  }
  TraceStep("Close.Terminate");
  // Also reached when a step above threw; the rest of the try block is then skipped, but the
  // program still quits.
  closed_ = true;
  QCoreApplication::quit();
  return true;
}

void VQ2MainWindow::FormCloseQuery(bool& can_close) {
  can_close = CloseProgram();
}

void VQ2MainWindow::ShowMeasuredTempo(const QString& text) {
  realbpml->setText(text);
}

bool VQ2MainWindow::AboutWaveAnimating() {
  return AboutForm != nullptr && AboutForm->isVisible();
}

void VQ2MainWindow::AnimateAboutWave() {
  AboutForm->awave();
}

bool VQ2MainWindow::ReWirePanelVisible() {
  return ReWirePanel != nullptr && ReWirePanel->isVisible();
}

void VQ2MainWindow::UpdateReWireScope() {
  ReWirePanel->UpdateScope();
}

// A list batch writes the text to stderr, so no message box halts the run; icon and owned are then
// unused.
void VQ2MainWindow::ShowMessage(std::string_view text, MessageIcon icon, bool owned) {
  if (ListBatchRunning) {
    // The length is passed explicitly because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return;
  }
  TVQ2Form::ShowMessage(text, icon, owned);
}

bool VQ2MainWindow::BatchExportRunning() {
  return StartupSwitches.OggExport;
}

bool VQ2MainWindow::DebugLogOn() {
  return DebugLogOpen();
}

void VQ2MainWindow::DebugLogLine(std::string_view line) {
  // The prefix selects the free function; the bare name would call this method again without end.
  sorv::DebugLogLine(line);
}

// Reads the three fields, lets ApplyTempoChanged alter them and writes back only those that
// differ. If just the ticks go from 6 to 5, only tempot is rewritten. Empty or non-numeric text
// reads as 0 in the two integer fields.
void VQ2MainWindow::TempoChanged() {
  // The up-downs show what their edit fields hold.
  TempoFields fields{bpmt->text(), lpbt->text().toInt(), tempot->text().toInt()};
  const TempoFields before = fields;
  if (!ApplyTempoChanged(fields)) return;
  if (fields.Tempo != before.Tempo) WriteDetached(bpmt, [&] { bpmt->setText(fields.Tempo); });
  if (fields.LinesPerBeatShown != before.LinesPerBeatShown)
    WriteDetached(lpbt, [&] { lpbt->setText(QString::number(fields.LinesPerBeatShown)); });
  if (fields.TicksPerLineShown != before.TicksPerLineShown)
    WriteDetached(tempot, [&] { tempot->setText(QString::number(fields.TicksPerLineShown)); });
}

bool VQ2MainWindow::WndProc(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (message) {
    case kMessageTempoChanged:
      TempoChanged();
      return true;
    case kMessageForwardedLine: {
      if (wparam == 0) return true;
      std::string line;
      // The line is taken before closing_ is tested, so during a shutdown it is still collected
      // but not opened.
      if (TakeForwardedLine(wparam, line) && !closing_) {
        TraceStep("Message.ForwardedLine");
        OpenCommandLineFile(line);
      }
      return true;
    }
    case kMessageVisualEffect:
      ApplyVisualEffect(wparam, SetMainDisplayMode);
      return true;
    case kMessageStopSound:
      StopSound();
      return true;
    default:
      // Names the base class on purpose: a plain virtual call would land in the override below and
      // come back here without end.
      return TVQ2Form::MessageReceived(message, wparam, lparam);
  }
}

bool VQ2MainWindow::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  return WndProc(message, wparam, lparam);
}

}  // namespace sorv
