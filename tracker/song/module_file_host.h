#pragma once
// What the module readers, the module writers and the load dispatcher ask of the program around them, beyond
// the services of song_services.h (transport, options, Yes/No questions and the caption stay there): message
// boxes, the status and progress bars, the open dialog, the module's presentation after a user load, the
// plug-in slots and the linked-sample loader. The song library knows none of these; the shell installs its
// own host at start-up, tests install a recording fake, and without either every call does nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

enum class MessageIcon : std::uint8_t { Error, Warning, Question, Information };

// Option switches of the program settings that module file work reads.
inline constexpr int kOptionPlayAfterLoading = 2;
inline constexpr int kOptionCreateBackups = 5;

class ModuleFileHost {
 public:
  virtual ~ModuleFileHost() = default;

  // Prompt service. `owned` is true when the box belongs to the main window.
  virtual void ShowMessage(std::string_view /*text*/, MessageIcon /*icon*/, bool /*owned*/) {}

  // Main window: status bar, cursor, progress bar, title, layout for the module's mode.
  virtual void SetStatusText(std::string_view /*text*/) {}
  virtual void RestoreStatusText() {}
  // The text shown and remembered as the one to restore.
  virtual void SetRestingStatusText(std::string_view /*text*/) {}
  virtual void SetBusyCursor(bool /*busy*/) {}
  virtual void SetProgressRange(int /*maximum*/, int /*step*/) {}
  virtual void StepProgress() {}
  virtual void AdvanceProgress(int /*amount*/) {}
  virtual void ResetProgress() {}
  virtual void ApplyModuleMode() {}
  // The sequence view and the browser's module node.
  virtual void RefreshAfterLoad() {}
  virtual void MeasureOrderRange(int /*first*/, int /*last*/) {}
  // The module open dialog's file name and initial folder.
  virtual void SetOpenDialogFileName(std::string_view /*name*/) {}
  virtual std::filesystem::path OpenDialogFolder() { return {}; }
  virtual void SetOpenDialogFolder(const std::filesystem::path& /*folder*/) {}
  // Asks the user for a moved linked sample, starting at `suggested`; nothing when cancelled.
  virtual std::optional<std::filesystem::path> SearchLinkedSample(const std::filesystem::path& /*suggested*/,
                                                                  std::string_view /*title*/) {
    return std::nullopt;
  }

  // After a user load: the database entry, and the module's message or pictures.
  virtual void IndexModuleNow(const std::filesystem::path& /*file*/) {}
  virtual bool ReWirePanelVisible() { return false; }
  virtual bool BatchExportRunning() { return false; }
  virtual void ShowModulePictures() {}
  virtual void ShowModuleProperties(bool /*general_page*/) {}

  virtual void UpdateHostTempo() {}

  // Loads a linked sample's file whole into pool sample `sample`, silently; false when it cannot.
  virtual bool LoadLinkedSampleFile(const std::filesystem::path& /*file*/, int /*sample*/) { return false; }

  virtual bool DebugLogOn() { return false; }
  virtual void DebugLogLine(std::string_view /*line*/) {}
};

// The installed host (a do-nothing one until SetModuleFileHost is called). The host must outlive its use;
// passing nullptr puts the do-nothing host back.
ModuleFileHost& GetModuleFileHost();
void SetModuleFileHost(ModuleFileHost* host);

}  // namespace sorv
