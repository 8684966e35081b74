#pragma once
// The extension host: loads the .vqx libraries of the Extensions folders, files the features they describe
// into the program's tables (sample and export formats, effect commands, track effects, interpolation modes,
// menu items), builds the interface record of host functions and serves the variables that extensions read
// and write. The program calls CreateExtensionInterface, then LoadExtensions at start-up and
// UnloadExtensions at shutdown, and exports the three VQ2 functions of extensions/vq2_extension.h.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/vq2_extension.h"

namespace sorv {

inline constexpr int kExtensionSlots = 32;

struct ExtensionSlot {
  void* Handle = nullptr;  // nullptr = slot empty
  TVQ2Initialize Initialize = nullptr;
  TVQ2Initialize2 Initialize2 = nullptr;
  TVQ2Terminate Terminate = nullptr;
  TVQ2About About = nullptr;
  TVQ2Notify Notify = nullptr;  // kept, never called
  std::uint32_t Word1 = 0;
  std::uint32_t Word2 = 0;
  std::string Name;  // the display name the extension gave
  std::filesystem::path Path;
};

extern std::array<ExtensionSlot, kExtensionSlots> ExtensionSlots;
extern int ExtensionSlotCount;

// What the host asks of the program's windows and commands. Every call has a do-nothing default, so that the
// loader and the variables also run without windows.
class ExtensionHostCalls {
 public:
  virtual ~ExtensionHostCalls() = default;
  // The extension's item in the Extensions menu (slots 1 and up); a click calls AboutExtension(slot).
  virtual void AddExtensionItem(int /*slot*/, std::string_view /*name*/) {}
  virtual void AddPatternSeparator() {}
  // routine nullptr: an item that does nothing.
  virtual void AddPatternItem(std::string_view /*caption*/, TVQ2MenuRoutine /*routine*/) {}
  virtual void AddExportItem(std::string_view /*caption*/, TVQ2MenuRoutine /*routine*/) {}
  virtual void AddSampleProcessItem(std::string_view /*caption*/, std::int32_t /*process*/) {}
  // The track effect editor that a descriptor without OnEdit gets.
  virtual TVQ2TrackEffectNotify TrackEffectEditor() { return nullptr; }
  // An exception that ended the initialisation of the extensions: the standard exception message box.
  virtual void ShowException(std::string_view /*text*/) {}

  // The entries of TVQ2Interface.
  virtual void Open() {}
  virtual void StartPlayback(std::uint8_t /*mode*/) {}
  virtual void StopPlayback() {}  // the unforced stop
  virtual void RefreshModuleDisplay() {}
  virtual void ResetModule(std::uint8_t /*flags*/) {}
  virtual void SetPlayPosition(std::uint8_t /*order*/) {}
  virtual void AllocMixBuffers() {}
  virtual void FreeMixBuffers() {}
  virtual void Repaint() {}
  virtual void SetProgressRange(std::int32_t /*maximum*/, std::int32_t /*step*/) {}
  virtual void SetProgress(std::int32_t /*position*/) {}
  virtual void StepProgress() {}

  // The last step after a Set of the output state.
  virtual void ResizePluginBuffers() {}
  // The track shown in the Track Effects window.
  virtual std::int32_t ShownTrackEffectTrack() { return 0; }
  virtual std::uintptr_t MainWindowHandle() { return 0; }
};

// The calls go to `calls` from now on (nullptr: the defaults). The object must outlive its installation.
void InstallExtensionHostCalls(ExtensionHostCalls* calls);

// The 1306-byte Wave export settings that variable 78/76 hands out; nullptr while the program has none.
using ExportSettingsAccessor = std::uint8_t* (*)();
void SetExportSettingsAccessor(ExportSettingsAccessor accessor);

// Fills the interface record once; later calls return the same record.
TVQ2Interface* CreateExtensionInterface();

// ProgramFolder/Extensions, then the per-user Extensions folder.
std::vector<std::filesystem::path> ExtensionFolders();

// Loads, initialises and files every extension of `folders` (each in name order, one sub-folder level),
// DEFAULT.vqx into slot 0. False when no DEFAULT.vqx was found: the caller shows "Unable to read
// Default.vqx!" and shuts down (UnloadExtensions still unloads what was loaded).
bool LoadExtensions(const std::vector<std::filesystem::path>& folders);
bool LoadExtensions();
// The About routine of the slot's extension (the Extensions menu item).
void AboutExtension(int slot);
// Terminates and unloads every slot, in slot order.
void UnloadExtensions();

}  // namespace sorv
