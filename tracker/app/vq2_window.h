#pragma once
// The main window as the program runs it: TVQ2Form with its creation, start-up, first showing and closing
// in the program's order, the messages the audio threads and a second start post to it, and the display
// refresh it owns.
#include <memory>

#include "tracker/app/display.h"
#include "tracker/app/display_area_link.h"
#include "tracker/shell/main_window/main_window.h"

namespace sorv {

class VQ2MainWindow : public TVQ2Form, public DisplayTargets {
 public:
  explicit VQ2MainWindow(QWidget* parent = nullptr);
  ~VQ2MainWindow() override;

  // Run by the body right after the window exists.
  void StartUp();
  // The close handling; false when the window stays open.
  bool CloseProgram();
  // The window procedure: the program's messages, then the window's own.
  bool WndProc(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

  DisplayThread* Display() const { return display_.get(); }
  bool Closing() const { return closing_; }
  // What FormShow did: whether the sound output was asked for.
  bool SoundRequested() const { return sound_requested_; }

  // DisplayTargets
  int CursorRow() override { return PatternView.CursorRow; }
  void ShowMeasuredTempo(const QString& text) override;
  bool AboutWaveAnimating() override;
  void AnimateAboutWave() override;
  bool ReWirePanelVisible() override;
  void UpdateReWireScope() override;
  bool MixerExists() override;
  void UpdateMixerMeters() override;
  bool SampleEditorVisible() override;
  void UpdateSamplePlayCursors() override;
  bool InstrumentEditorVisible() override;
  void UpdateInstrumentPlayMarkers() override;
  bool AutomationVisible() override;
  void UpdateAutomationPlayLine() override;
  bool TrackEffectsVisible() override;
  std::uint32_t TrackEffectsPending() override;
  void ShowTrackEffectParameters(std::uint32_t flags) override;
  void DrawMasterScope() override { DrawScopes(); }
  void DrawTrackScopes() override { DrawScopes(); }
  void DrawPlayTime() override {
    if (display_area_) display_area_->DrawPlayTime(PatternView.CursorRow);
  }
  void DrawCpuMeter() override {
    if (display_area_) display_area_->DrawCpuMeter();
  }

  // ModuleFileHost
  void ShowMessage(std::string_view text, MessageIcon icon, bool owned) override;
  bool BatchExportRunning() override;
  bool DebugLogOn() override;
  void DebugLogLine(std::string_view line) override;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& can_close) override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;

 private:
  void TempoChanged();
  void DrawScopes() {
    if (display_area_) display_area_->DrawScopes();
  }
  std::unique_ptr<DisplayAreaLink> display_area_;
  std::unique_ptr<DisplayThread> display_;
  bool shown_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool sound_requested_ = false;
};

// The main window's SetDisplayMode until the layout unit binds its own: the mode is remembered.
void SetMainDisplayMode(int mode);

}  // namespace sorv
