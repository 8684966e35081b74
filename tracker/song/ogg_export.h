#pragma once
// Songs rendered offline to Ogg Vorbis files: the export itself, the settings of the export dialog with the
// rules behind its controls, and the batch export of modules named on the command line or in list files.
//
// The export renders through the installed render source (song_renderer.h), writes a temporary file beside
// the target and renames it over the target once the stream is complete, so a failed export leaves an
// existing file as it was.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// Bitrates in kilobits per second.
inline constexpr int kOggLowestBitrate = 32;
inline constexpr int kOggHighestBitrate = 112;
inline constexpr int kOggSliderMin = 64;
inline constexpr int kOggSliderMax = 112;
// The slider's maximum in a batch from a list file; the export holds it to kOggHighestBitrate.
inline constexpr int kOggBatchSliderMax = 128;
// Option switch "New engine": render through the multiprocessor mix.
inline constexpr int kOptionNewEngine = 21;

// What the export dialog holds between its uses.
struct OggExportSettings {
  std::string FileName;         // the output file edit
  int Bitrate = kOggSliderMax;  // the bitrate slider's position
  int BitrateMax = kOggSliderMax;
  bool VariableBitrate = false;  // hidden check box; checked means managed bitrates
  bool RealTime = false;
  // Set when the user stopped an export or refused to overwrite; a batch stops after such a file.
  bool Cancelled = false;
  // The module file name last seen, to notice a new module.
  std::string RememberedModule;
};
extern OggExportSettings OggExport;

enum class OverwriteAnswer : std::uint8_t { Yes, No, Cancel };

// What the export needs of the windows and the plug-in host. The shell installs its own at start-up; the
// default does nothing, never sees Escape and cancels every question.
class OggExportHost {
 public:
  virtual ~OggExportHost() = default;
  // Escape pressed since the last look (the only input looked at during an export).
  virtual bool EscapePressed() { return false; }
  // Milliseconds of a monotonic clock, and a wait.
  virtual std::uint32_t TickCount();
  virtual void Sleep(std::uint32_t milliseconds);
  // The progress bars of the main window and of the dialog.
  virtual void ShowProgress(int /*position*/, int /*maximum*/) {}
  // The dialog's progress bar shown while an export runs, and the hourglass.
  virtual void ShowExportRunning(bool /*running*/) {}
  // The program's web address for the stream's comment.
  virtual std::string WebAddress() { return {}; }
  // A Yes/No/Cancel box with the application title as caption.
  virtual OverwriteAnswer AskOverwrite(std::string_view /*question*/) { return OverwriteAnswer::Cancel; }
  // The main window's save dialog; nothing when cancelled.
  virtual std::optional<std::filesystem::path> AskSaveFile(std::string_view /*title*/,
                                                           std::string_view /*filter*/,
                                                           const std::filesystem::path& /*folder*/,
                                                           const std::filesystem::path& /*name*/) {
    return std::nullopt;
  }
  // Batch: creates a plug-in by its unique identifier alone, routes its output to the master and reads the
  // preset file into it; false when no plug-in came.
  virtual bool LoadMasterPreset(std::uint32_t /*unique_id*/, const std::filesystem::path& /*preset*/) {
    return false;
  }
};

OggExportHost& GetOggExportHost();
// nullptr puts the default back; the host must outlive its use.
void SetOggExportHost(OggExportHost* host);

// The encoder's bitrates in bits per second: the bitrate held to 32..112 kbps; managed encoding bounds it
// between half of it and itself, otherwise both bounds are -1000 (none).
struct OggBitrates {
  long Nominal = 0;
  long Maximum = 0;
  long Minimum = 0;
};
OggBitrates OggExportBitrates(int bitrate, bool managed);

// Where the export's pages go.
class OggByteSink {
 public:
  virtual ~OggByteSink() = default;
  // Writes the bytes; returns how many were written.
  virtual std::size_t Write(std::span<const std::uint8_t> bytes) = 0;
};

// The page's header bytes, then its body; returns the bytes written.
std::size_t WriteOggPage(OggByteSink& file, const ogg_page& page);

// Renders the whole song (stereo, at the mixing rate) and encodes it into `file`. True when the export ran to
// its end or was cancelled with Escape (the stream is then ended properly and OggExport.Cancelled set); false
// when the library is missing, the encoder refuses the bitrate, or the file cannot be written (the message
// has been shown and an existing file is left as it was).
bool ExportOgg(const std::filesystem::path& file, int bitrate, bool managed, bool realtime);
// The same, setting `cancelled` instead of OggExport.Cancelled.
bool ExportOgg(const std::filesystem::path& file, int bitrate, bool managed, bool realtime, bool& cancelled);

// ---- The export dialog's rules --------------------------------------------------------------------------

// The slider's label: "112 kbps".
std::string OggBitrateLabel(int position);
// The file the dialog proposes: the module's file name with ".ogg"; without one, the title in `folder`
// when it makes a file name, else the language's "Untitled".
std::filesystem::path ProposedOggFileName(const std::filesystem::path& folder);
// When the dialog is shown: a new module clears the file name; an empty one gets the proposal.
void ShowOggExportDialog(OggExportSettings& settings, const std::filesystem::path& folder);
// The export button is enabled exactly while a file name is given.
bool OggExportEnabled(const OggExportSettings& settings);
// The browse button: the save dialog; a chosen name without extension gets ".ogg".
void BrowseOggExportFile(OggExportSettings& settings, const std::filesystem::path& folder,
                         const std::filesystem::path& export_folder);
// The export button: asks before replacing an existing file (Cancel sets Cancelled, No does nothing), then
// exports with the dialog's settings. False when nothing was exported or the export failed.
bool RunOggExportDialog(OggExportSettings& settings);

// ---- Batch export ---------------------------------------------------------------------------------------

struct OggBatchLine {
  std::string Module;
  std::vector<std::string> Presets;
};
// The lines of a list file's text: fields separated by tabs, lines starting with "#" left out; the text ends
// at its first zero byte.
std::vector<OggBatchLine> ParseOggBatchList(std::string_view text);

// Exports the current module as the batch does: the file name proposed afresh, the slider at its maximum
// (128 for list files), fixed bitrate.
bool ExportModuleInBatch(OggExportSettings& settings, bool list_file, const std::filesystem::path& folder);
// Loads and exports every module of a list file, each with its presets on plug-ins routed to the master.
// Relative names are taken from the list file's folder. A module that does not load is passed over; a
// cancelled export ends the list. False when the list cannot be read.
bool RunOggExportList(const std::filesystem::path& list, OggExportSettings& settings,
                      const std::filesystem::path& folder);

}  // namespace sorv
