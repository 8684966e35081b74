#pragma once
// What the song library calls in subsystems that sit above it: the engine and transport, the main window and
// pattern view, the editors and the library services. Each is a small interface whose methods carry the
// names those subsystems give them; every method has a do-nothing default, so the song works (and is tested)
// without any of them. The subsystems install their implementation at start-up; nullptr puts the default
// back.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sorv {

class TVSTPlugin;

// Player, voices, mixer, plug-in host and transport.
class EngineServices {
 public:
  virtual ~EngineServices() = default;
  // 0 stopped, 1 song, 2 pattern, 3 loop, 4 offline rendering.
  virtual std::uint8_t PlayState() { return 0; }
  // An output device is open.
  virtual bool SoundOn() { return false; }
  virtual bool StartPlayback(std::uint8_t /*mode*/) { return true; }
  virtual bool StopPlayback(bool /*force*/) { return true; }
  virtual void FreeMixBuffers() {}
  virtual bool AllocMixBuffers() { return true; }
  // nullptr closes every plug-in; renumber also clears the slots' parameter maps and automation.
  virtual int ClosePlugin(TVSTPlugin* /*plugin*/, bool /*renumber*/) { return 0; }
  // The plug-in host's per-track tables (72 entries each), zeroed with the tracks.
  virtual void ClearPluginTrackTables() {}
  virtual void UpdateTrackMask() {}
  virtual void UpdateInstrumentMask() {}
  virtual void UpdateSampleMask() {}
  virtual void UpdateInstrumentFilter(std::uint8_t /*instrument*/) {}
  virtual void StopInstrumentVoices(std::uint8_t /*instrument*/) {}
  // Takes a sample's data pointer out of the song under the audio lock, silences the voices that play it, and
  // returns the pointer for the caller to free. The default only empties the slot (no voices without an
  // engine). Sample 256 is the preview sample.
  virtual std::uint8_t* DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2);
  // The player's play position, pattern and drum pattern, rows and tick 0.
  virtual void ResetPlayPosition(std::uint16_t /*order*/, std::uint16_t /*pattern*/,
                                 std::uint16_t /*drum_pattern*/) {}
  // The mixer's block counter and the meters.
  virtual void ClearMixerMeters() {}
  // The player's samples per tick at the mixing rate; without a player, the header's value at 44 100 Hz.
  virtual double SamplesPerTick();
  // Sets the player's samples per tick at the mixing rate (the module readers do, from the header's value).
  virtual void SetSamplesPerTick(double /*samples*/) {}
  virtual std::uint32_t MixRate() { return 44100; }
};

// The values that RefreshModuleDisplay brings into the main window's controls.
struct ModuleDisplay {
  bool FT2 = false;
  std::string Title;
  int PositionMax = 0;  // the position scroll bar runs from 0 to this, at 0
  std::string PatternText;
  std::string InstrumentText;
  std::string SampleText;  // empty in FT2 mode
  std::string PatternLengthText;
  std::string SongLengthText;
  std::string RestartText;
  std::string TempoText;
  std::uint16_t Speed = 0;
  std::uint16_t LinesPerBeat = 0;
  std::string TempoHint;  // empty in FT2 mode
};

// One row of the main window's instrument list.
struct InstrumentListRow {
  std::uint8_t Instrument = 0;
  std::string Caption;
  int Icon = 0;
};
inline constexpr int kSampleInstrumentIcon = 31;
inline constexpr int kMidiInstrumentIcon = 39;
inline constexpr int kVstInstrumentIcon = 40;

// The main window, the pattern view and window, the program settings and the prompts.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  virtual bool PatternWindowExists() { return false; }
  virtual void SetCaption(std::string_view /*caption*/) {}
  // Scope fading off; a module picture shown in the display area gives way to the mode it replaced.
  virtual void ResetDisplayEffects() {}
  // Pattern cursor (row, track, column), the view's current track and its horizontal scroll bar to 0.
  virtual void ResetPatternCursor() {}
  // Resizes and repaints the docked pattern or the pattern window.
  virtual void ResizePatternView() {}
  virtual void ApplyTrackCount() {}
  // Shows the values, runs the fields' change handlers, redraws the order view, refreshes the
  // mode-dependent controls.
  virtual void ShowModuleDisplay(const ModuleDisplay& /*display*/) {}
  virtual void ShowInstrumentList(std::span<const InstrumentListRow> /*rows*/, std::uint8_t /*selected*/,
                                  std::string_view /*name*/) {}
  virtual void SetInstrumentRow(std::uint8_t /*instrument*/, std::string_view /*caption*/) {}
  virtual void ShowInstrumentName(std::string_view /*name*/) {}
  virtual void SetInstrumentIcon(std::uint8_t /*instrument*/, int /*icon*/) {}
  // Shows an instrument's row greyed ("cut") or normal.
  virtual void SetInstrumentRowCut(std::uint8_t /*instrument*/, bool /*cut*/) {}
  virtual void RefreshInstrumentPage() {}
  virtual void RefreshSamplePage() {}
  virtual void RefreshXMSamplePage() {}
  // The instrument number field's change handler: shows the current instrument again.
  virtual void inbrtChange() {}
  virtual bool OptionSwitch(int /*index*/) { return false; }
  virtual bool DisplaySwitch(int /*index*/) { return false; }
  // A Yes/No question; the default answer is No.
  virtual bool AskYesNo(std::string_view /*question*/) { return false; }
  // An error box with an OK button.
  virtual void ShowError(std::string_view /*text*/) {}
  // Posts a private message (0x400 tempo or speed changed, 0x402 visual effect, 0x403 stop the output) to the
  // main window; callable from the audio threads.
  virtual void PostMainWindowMessage(std::uint32_t /*message*/, std::uintptr_t /*wparam*/,
                                     std::intptr_t /*lparam*/) {}
  // The left Shift key is held (the keyboard dispatcher's flag).
  virtual bool ShiftDown() { return false; }
  // The play buttons and menu items for a play state (1 song, 2 pattern, 3 loop down; 0 all up), repainted
  // with the sequence list; the BPM label replaces the BPM edit field while playing and the edit field comes
  // back when stopped.
  virtual void ShowPlayState(std::uint8_t /*state*/) {}
};

// The instrument, sample, effect and mixer editors.
class EditorServices {
 public:
  virtual ~EditorServices() = default;
  // Track effects window: every effect parameter of every track to the effect's default.
  virtual void ResetAllParameters() {}
  // Drum editor: refill its sample lists.
  virtual void UpdateSampleList() {}
  // Drum editor: show CurDrumPattern (allocating it when it has no buffer).
  virtual void cdpatttChange() {}
  // Posted from the audio threads: 0x401 (track in wParam) to the track effects window, 0x400 to the mixer
  // window.
  virtual void PostTrackEffectsMessage(std::uint32_t /*message*/, std::uintptr_t /*wparam*/,
                                       std::intptr_t /*lparam*/) {}
  virtual void PostMixerMessage(std::uint32_t /*message*/, std::uintptr_t /*wparam*/, std::intptr_t /*lparam*/) {
  }
};

inline constexpr int kBrowserInstrument = 1;
inline constexpr int kBrowserSample = 2;
inline constexpr int kBrowserPattern = 3;

// The library browser and the other services of the options and library.
class LibraryServices {
 public:
  virtual ~LibraryServices() = default;
  virtual void ItemChanged(int /*kind*/, int /*instrument*/, int /*sample*/) {}
  virtual void ItemDeleted(int /*kind*/, int /*number*/, int /*sample*/) {}
};

EngineServices& Engine();
ShellServices& Shell();
EditorServices& Editors();
LibraryServices& Library();

void InstallEngineServices(EngineServices* services);
void InstallShellServices(ShellServices* services);
void InstallEditorServices(EditorServices* services);
void InstallLibraryServices(LibraryServices* services);

}  // namespace sorv
