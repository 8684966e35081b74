#pragma once
// What the options dialog and the windows dialog reach outside themselves. OptionsShell is the main window
// and the other windows (each default does nothing, as a program without that window would); OptionsEngine
// is the sound output and the MIDI devices, whose defaults run the engine's own routines. Tests install
// their own to record the calls.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>
#include <QImage>

class QWidget;

namespace sorv {

// The windows' rebuilds after the display settings were applied, in the order the dialog asks for them.
enum class DisplayRefresh {
  SelectFontRow,    // the pattern window takes the font row
  ToolbarStyles,    // main window, instrument, sample and drum editors, mixer, plug-in windows
  KeyboardImages,   // the instrument editor's keyboard
  ReleasePalettes,  // main window scope, pattern window, sample editor, recording window
  CreatePalettes,
  ApplyColors,    // main window, pattern window and sample editor palettes, recording window, automation
  ChatColors,     // the chat's panes and lists: background colour 8, text colour 0
  OrderStrip,     // the main window's order strip
  PatternLayout,  // the pattern view laid out again
  MixerImages,    // the mixer's strip images, then a repaint
  DrumGrid,       // the drum editor's grid
  InstrumentSampleList,  // the instrument editor's sample list
};

class OptionsShell {
 public:
  virtual ~OptionsShell() = default;
  virtual QWidget* MainWindow() { return nullptr; }
  // An image of the main window's tool strip; the default takes it from the program's artwork.
  virtual QIcon ToolIcon(int index);
  // The main window's plug-in menu is rebuilt at its next showing.
  virtual void MarkPluginMenu() {}
  virtual void SelectPatternManagerPage(bool /*old_manager*/) {}
  virtual void SetMultichannelEditButton(bool /*down*/) {}
  virtual void SetKeyjazzButton(bool /*down*/) {}
  virtual void SetMidiMenuChecked(bool /*on*/) {}
  virtual void RestoreStatusText() {}
  virtual void ClearPatternStatusPanel() {}
  // A default folder changed (0 modules, 1 samples, 2 instruments, 3 plug-ins): the file dialogs of that kind
  // open there.
  virtual void DefaultFolderChanged(int /*kind*/, const std::string& /*folder*/) {}
  // The pattern editor finishes a pending block selection before the dialog shows.
  virtual void NormalizeSelection() {}
  // Opens a page of the help folder ("c_audio.htm").
  virtual void ShowHelpTopic(const std::string& /*topic*/) {}
  // The folder browser; none when closed without a choice.
  virtual std::optional<std::string> SelectFolder(const std::string& title, const std::string& start);
  // Window `number` (1 pattern window .. 8 browser) takes its TopWindows flag.
  virtual void ApplyStayOnTop(int /*number*/) {}
  // Every open plug-in editor window takes TopWindows[9].
  virtual void SetPluginWindowsOnTop(bool /*on_top*/) {}
  // Records which tool windows are visible into WindowLayout (before a save).
  virtual void RememberVisibleWindows() {}
  virtual void Refresh(DisplayRefresh /*step*/) {}
  // The desktop's colour depth in bits per pixel; the default asks the primary screen.
  virtual int DesktopColorDepth();
  // The colour dialog (full, any colour) on a 0x00BBGGRR colour; none when cancelled.
  virtual std::optional<std::uint32_t> PickColor(std::uint32_t color);
  // The mixer's meter-style picture: four strips of 128 x 16, style n at row n x 16.
  virtual QImage MeterStyles();
};
OptionsShell& OptionsPeers();
void InstallOptionsShell(OptionsShell* shell);

class OptionsEngine {
 public:
  virtual ~OptionsEngine() = default;
  virtual bool StopPlayback(bool force);
  virtual bool StartPlayback(std::uint8_t mode);
  virtual void StopSound();
  virtual void StartSound();
  virtual void SyncWaveOutPosition();
  virtual void SelectInterpolation();
  virtual void ResetFilterWindow();
  virtual void UpdateTrackEffect(int track, std::uint32_t changed);
  virtual void CloseMidiDevices();
  virtual void OpenMidiDevices();
  virtual void SetSMPMode(bool on);
  virtual void LoadSettings();
  virtual void SaveSettings();
};
OptionsEngine& OptionsOutput();

// The library database and the scanner as the plug-ins page uses them; the default has no database (the
// list stays empty, nothing is scanned).
class OptionsLibrary {
 public:
  using Row = std::vector<std::optional<std::string>>;
  virtual ~OptionsLibrary() = default;
  // (id, name, category, filename) of the readable plug-ins, by name.
  virtual std::vector<Row> PluginList() { return {}; }
  // The changes are sent without waiting for them.
  virtual void SetPluginCategory(std::int64_t /*id*/, const std::string& /*file*/,
                                 const std::string& /*category*/) {}
  virtual void DeletePlugin(std::int64_t /*id*/, const std::string& /*file*/) {}
  virtual void ClearPlugins() {}
  // Each job runs with the scan status window shown modally, titled "Scanning VST plugins..." (not shown when
  // the scanner's queue is full); `details`: the window names each file read.
  virtual void PurgeMissingPlugins() {}
  virtual void ScanFolder(const std::string& /*folder*/, bool /*details*/) {}
};
OptionsLibrary& OptionsPlugins();
void InstallOptionsLibrary(OptionsLibrary* library);
void InstallOptionsEngine(OptionsEngine* engine);

}  // namespace sorv
