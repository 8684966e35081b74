#pragma once
// The order in which the program brings its parts up and takes them down: StartupSequence, the files opened
// at the first showing (OpenStartupFiles, OpenCommandLineFile), and ShutdownSequence. Every step is named
// to the trace as it runs, so that the order can be checked. What later units own is reached through
// ProgramHooks, whose defaults do nothing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// The units that come later put their routines here; each default does nothing (and answers as a program
// without that unit would).
struct ProgramHooks {
  // Library database worker and its indexer.
  std::function<void(const std::filesystem::path& database)> CreateDatabaseWorker;
  std::function<void()> WaitDatabaseReady;
  std::function<void()> CreateScanThread;
  // "SELECT COUNT(*) FROM plugins" is 0.
  std::function<bool()> PluginTableEmpty;
  std::function<void(const std::string& folder)> ScanPluginFolder;
  std::function<void()> TerminateScanThread;
  // Ends the database worker, waits for it and frees it and the indexer.
  std::function<void()> TerminateDatabaseWorker;
  // Extensions.
  std::function<void()> CreateExtensionInterface;
  std::function<void()> LoadExtensions;
  std::function<void()> UnloadExtensions;
  // Crash handler and its dialog; ShowCrashForm answers true when the rescue module was loaded.
  std::function<void(bool debugger_attached)> InstallCrashHandler;
  std::function<void()> RemoveCrashHandler;
  std::function<bool()> ShowCrashForm;
  // ReWire: the client's start and end, and serving the link when a ReWire device started this program.
  std::function<void()> InitReWire;
  std::function<void()> DoneReWire;
  std::function<void()> ServeReWireLink;
  std::function<bool()> ReWireIsCloseOK;
  // In ReWire mode the panel stands in for the main window until the user double-clicks it.
  std::function<void()> ShowReWirePanel;
  // Update check and chat.
  std::function<void()> SetUpUpdateCheck;
  std::function<void()> SetUpdateCheckProxy;
  std::function<void()> AbortUpdateCheck;
  std::function<void()> DisconnectChat;
  // Windows of the editors and services.
  std::function<void()> CreateSecondaryForms;
  std::function<void()> ReopenWindows;
  std::function<void()> RememberVisibleWindows;
  std::function<void()> FreeClipboards;
  // CD drives: the list stays empty.
  std::function<void()> InitASPI;
  std::function<void()> DoneASPI;
  // The main window's save command (Yes at the save question).
  std::function<void()> SaveModule;
  // The main window's display mode (the layout unit's SetDisplayMode).
  std::function<void(int mode)> SetDisplayMode;
  std::function<void()> RefreshInstrumentEditor;
  std::function<void()> RefreshSampleEditor;
  // The keyboard dispatcher: true when it took the key; until it is there the focused control gets every
  // key. EndShiftSelection ends a keyboard block selection.
  std::function<bool(bool down, std::uint32_t key_data, int qt_key)> DispatchKeyMessage;
  std::function<void()> EndShiftSelection;
  // The instrument-number and sample-number fields of the main window, given their new text (hexadecimal);
  // the defaults select CurInstrument and CurSample directly.
  std::function<void(const std::string& hex)> SetInstrumentField;
  std::function<void(const std::string& hex)> SetSampleField;
  // The wheel handlers of the sample editor, the mixer, the drum editor and a plug-in window (the form the
  // wheel came to): true when the form took it.
  std::function<bool(int form, int delta, bool middle)> FormWheel;
  // Opens a help topic ("introduction.htm"); the default shows the page from the help folder.
  std::function<void(const std::string& topic)> ShowHelpTopic;
};
ProgramHooks& Hooks();
// Every hook back to doing nothing.
void ResetProgramHooks();

// Each step's name as it runs ("StartupSequence.InitMixer" ...), for tests and the debug log.
void SetProgramTrace(std::function<void(std::string_view)> trace);
void TraceStep(std::string_view name);

// Loads a module named on the command line or forwarded by a second start: the one way in for both, so
// that the file commands can take it over.
bool LoadCommandLineModule(const std::filesystem::path& file, bool user_load);

void StartupSequence();
// Joins InitThread (the device enumeration); StartupSequence does it after creating the secondary forms.
void WaitInitThread();
bool OpenStartupFiles();
bool OpenCommandLineFile(const std::string& name);
void ShutdownSequence();

// The shutdown sequence's writes to the settings that do not depend on "save on quit": byte 1 of "Options"
// and the chat values.
void WriteQuitSettings();

// True while the lines of a list file are exported: their failures are skipped silently (the messages go to
// the standard error output instead of a box that would hold up the batch).
extern bool ListBatchRunning;

// Whether a rescue file waits beside the program.
bool RescueFileExists();

}  // namespace sorv
